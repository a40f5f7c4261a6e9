// What build and inspect say about the media of a show: every picture
// decoded with the engine's own control, every track and the clip opened
// as the devices open them, with container, codec and length listed; what
// cannot play is a problem (inspect) or refused with file, line and reason
// (build); what needs more on Windows than every Windows has is noted.

#include "pack/lib/media_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "pack/lib/package_writer.h"
#include "picture_fixture.h"
#include "media_makers.h"
#include "ffmpeg_media.h"
#include "vcl/Classes.h"
#include "temp_dir.h"

namespace {

using picturefixture::Encode;
using picturefixture::HalfRedHalfBlue;

class MediaCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("config.jpg", Encode(HalfRedHalfBlue(16, 8), "jpg"));
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Manifest(const std::string& text) {
    const std::string path = dir_ + "/show.toml";
    std::ofstream(path) << "[config]\npicture = \"config.jpg\"\n" << text;
    return path;
  }
  // Packs the manifest and inspects the result.
  InspectReport PackAndInspect(const std::string& text) {
    PackageWriter writer;
    ReadManifest(Manifest(text), writer);
    const std::vector<uint8_t> bytes = writer.Build("ENGINE");
    return InspectPackage(Write("show.scr", bytes));
  }
  std::string BuildError(const std::string& text) {
    PackageWriter writer;
    try {
      ReadManifest(Manifest(text), writer);
    } catch (const ManifestError& e) {
      return e.what();
    }
    return "";
  }

  showfixture::TempDir temp_{"zembra-media-check"};
  const std::string dir_ = temp_.Path();
};

// GCC 12 reports a false overflow when the MIDI maker's vectors are
// inlined into this short function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
std::vector<uint8_t> Midi() {
  media_test::Track track;
  track.NoteOn(0).NoteOff(960).End(0);
  return media_test::Midi(0, 480, {track});
}
#pragma GCC diagnostic pop

// A MIDI header cut short.
std::vector<uint8_t> BrokenMidi() {
  std::vector<uint8_t> bytes = Midi();
  bytes.resize(10);
  return bytes;
}

TEST_F(MediaCheckTest, InspectListsEachTrackAndTheClipWithWhatWindowsNeeds) {
  Write("a.mid", Midi());
  Write("b.mp3", showfixture::ToneFile(".mp3", 1500));
  Write("c.ogg", showfixture::ToneFile(".ogg", 2000));
  Write("clip.mp4", showfixture::RedThenGreenClip(".mp4", 32, 24, 1000));
  const InspectReport report = PackAndInspect(
      "[[track]]\nfile = \"a.mid\"\n[[track]]\nfile = \"b.mp3\"\n[[track]]\nfile = \"c.ogg\"\n"
      "[video]\nfile = \"clip.mp4\"\nsize = [32, 24]\n");
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  for (const char* line : {"media files (4):\n", "  track 0 (.mid): midi (midi), 1.000 s\n", "  track 1 (.mp3): mp3 (mp3), 1.5",
                           "  track 2 (.ogg): ogg (vorbis), 2.0", "  the clip (.mp4): mov,mp4,m4a,3gp,3g2,mj2 (h264), 1.0"}) {
    EXPECT_NE(report.listing.find(line), std::string::npos) << line << "\n" << report.listing;
  }
  ASSERT_EQ(report.windows.size(), 3u);
  EXPECT_EQ(report.windows[0].rfind("track 1 (.mp3) plays on Windows through the system's MPEG device", 0), 0u);
  EXPECT_EQ(report.windows[1].rfind("track 2 (.ogg) needs a Windows machine with a device and codec for .ogg files", 0), 0u);
  EXPECT_EQ(report.windows[2].rfind("the clip (.mp4) needs a Windows machine", 0), 0u);
}

TEST_F(MediaCheckTest, AviWithTheCodecsWindowsShipsIsSafeForWindows) {
  for (const char* codec : {"cinepak", "msvideo1", "rawvideo"}) {
    SCOPED_TRACE(codec);
    Write("clip.avi", showfixture::RedThenGreenClip(".avi", 32, 24, 1000, codec));
    const InspectReport report = PackAndInspect("[video]\nfile = \"clip.avi\"\nsize = [32, 24]\n");
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_TRUE(report.windows.empty()) << report.windows.front();
  }
  Write("clip.avi", showfixture::RedThenGreenClip(".avi", 32, 24, 1000, "mjpeg"));
  const InspectReport mjpeg = PackAndInspect("[video]\nfile = \"clip.avi\"\nsize = [32, 24]\n");
  EXPECT_TRUE(mjpeg.problems.empty());
  ASSERT_EQ(mjpeg.windows.size(), 1u);
  EXPECT_NE(mjpeg.windows[0].find("(mjpeg)"), std::string::npos) << mjpeg.windows[0];
}

TEST_F(MediaCheckTest, BuildRefusesWhatCannotPlayWithFileLineReasonAndWhatWould) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* table;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"song.mp3", std::vector<uint8_t>(400, 'x'), "[[track]]\nfile = \"song.mp3\"\n", "cannot be read as media"},
      {"tune.mid", BrokenMidi(), "[[track]]\nfile = \"tune.mid\"\n", "MIDI"},
      {"song.m4a", showfixture::ToneFile(".m4a", 500), "[[track]]\nfile = \"song.m4a\"\n",
       "the Linux host's mixer has no decoder for its aac sound"},
      {"clip.mp4", showfixture::RedThenGreenClip(".mp4", 32, 24, 1000), "[[track]]\nfile = \"clip.mp4\"\n",
       "it is a video clip, not music"},
      {"tone.ogg", showfixture::ToneFile(".ogg", 500), "[video]\nfile = \"tone.ogg\"\nsize = [8, 8]\n",
       "it has no pictures"},
      // One frame of 10 ms, read by FFmpeg: shorter than one frame of the
      // show, as for an AVI file's own header.
      {"flash.mp4", showfixture::OneFrameClip(".mp4", 16, 16, 100), "[video]\nfile = \"flash.mp4\"\nsize = [16, 16]\n",
       "less than one frame of the show (25 ms)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const std::string path = Write(c.name, c.bytes);
    const std::string error = BuildError(c.table);
    const bool track = std::string(c.table).rfind("[[track]]", 0) == 0;
    const std::string expected =
        dir_ + "/show.toml:4: " + (track ? "track[0].file: " : "video.file: ") + path + " cannot be played: ";
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
    EXPECT_NE(error.find(track ? "; convert it to Ogg Vorbis, MP3 or WAV" : "; convert it to MP4"), std::string::npos)
        << error;
  }
}

TEST_F(MediaCheckTest, AClipOfExactlyOneFrameOfTheShowIsTaken) {
  // One frame at 40 a second: 25 ms.
  const std::vector<uint8_t> clip = showfixture::OneFrameClip(".mp4", 16, 16, 40);
  ASSERT_FALSE(clip.empty());
  Write("flash.mp4", clip);
  EXPECT_EQ(BuildError("[video]\nfile = \"flash.mp4\"\nsize = [16, 16]\n"), "");
}

TEST_F(MediaCheckTest, InspectFindsPicturesAndTracksTheEngineCannotUse) {
  // Planted past the packer: a 12-bit JPEG as the background and bytes
  // that are no music as the track. The same files in the same order give
  // the same offsets, so a first build tells where the planted ones lie.
  Write("a.mid", Midi());
  const std::string manifest = "[[track]]\nfile = \"a.mid\"\n[[background]]\npicture = \"config.jpg\"\n";
  auto build = [&](PackageWriter& writer) {
    ReadManifest(Manifest(manifest), writer);
    writer.AddFile("Planted", "PlantedSize", picturefixture::TwelveBitJpeg(16, 8, [](int, int) { return 2000; }));
    writer.AddFile("PlantedTrack", "PlantedTrackSize", std::vector<uint8_t>(500, 'x'));
  };
  PackageWriter first;
  build(first);
  const std::vector<uint8_t> bytes = first.Build("ENGINE");
  TStringList directory;
  directory.LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                             .substr(PackageWriter::kDirectoryOffset));
  PackageWriter again;
  build(again);
  again.SetDirectory("BgPointer0", directory.Values("Planted"));
  again.SetDirectory("BgSize0", directory.Values("PlantedSize"));
  again.SetDirectory("AudioPointer0", directory.Values("PlantedTrack"));
  again.SetDirectory("AudioCount0", directory.Values("PlantedTrackSize"));
  const InspectReport report = InspectPackage(Write("again.scr", again.Build("ENGINE")));
  ASSERT_EQ(report.problems.size(), 2u) << report.listing;
  EXPECT_EQ(report.problems[0].rfind("BgPointer0: the engine cannot decode the picture (Unsupported JPEG data precision 12)", 0), 0u)
      << report.problems[0];
  EXPECT_EQ(report.problems[1].rfind("AudioPointer0: track 0 (.mid) cannot be played: ", 0), 0u) << report.problems[1];
  EXPECT_NE(report.listing.find("  track 0 (.mid): cannot be played\n"), std::string::npos);
}

}  // namespace
