// A show made the way a new user makes one, from a folder of holiday
// media: a PNG, a WebP, a HEIC or AVIF picture (where libheif encodes one),
// a portrait JPEG stored on its side with EXIF orientation 6, a 12-bit
// JPEG, MP3, Ogg and FLAC tracks and an MP4 clip. It packs, passes
// inspect, and plays headless with every picture upright and every track
// for its own length.

#include <gtest/gtest.h>

#include <fstream>

#include "ffmpeg_media.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "pack/lib/package_writer.h"
#include "show/f_saver.h"
#include "show_fixture.h"
#include "picture_fixture.h"
#include "vcl/MPlayer.h"

namespace {

using namespace showfixture;
namespace pf = picturefixture;

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kGreen = RGBColor(0, 128, 0);

void Save(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  ASSERT_FALSE(bytes.empty()) << name;
  std::ofstream(dir.File(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where a picture of width x height stands on the 320 x 200 screen.
struct Placed {
  std::string file;
  int width, height;
  bool grey;  // the 12-bit picture: two grey levels instead of red and blue
};

TEST(PeopleMediaShow, PacksPassesInspectAndPlaysUprightForEveryLength) {
  TempDir dir;
  std::vector<Placed> pictures = {{"holiday.png", 80, 40, false}, {"beach.webp", 80, 40, false},
                                  {"portrait.jpg", 40, 80, false}, {"scan.jpg", 80, 40, true}};
  Save(dir, "config.jpg", pf::Encode(pf::HalfRedHalfBlue(16, 8), "jpg"));
  Save(dir, "holiday.png", pf::Encode(pf::HalfRedHalfBlue(80, 40), "png"));
  Save(dir, "beach.webp", pf::Encode(pf::HalfRedHalfBlue(80, 40), "webp"));
  // Shown as 40 x 80 once turned upright.
  Save(dir, "portrait.jpg", pf::JpegOnItsSide(pf::HalfRedHalfBlue(40, 80), 6));
  Save(dir, "scan.jpg", pf::TwelveBitJpeg(80, 40, [](int x, int) { return x < 40 ? 3600 : 400; }));
  for (const char* format : {"heic", "avif"}) {
    const std::vector<uint8_t> heif = pf::Encode(pf::HalfRedHalfBlue(80, 40), format);
    if (heif.empty()) continue;
    Save(dir, std::string("phone.") + format, heif);
    pictures.push_back({std::string("phone.") + format, 80, 40, false});
  }
  Save(dir, "a.mp3", ToneFile(".mp3", 1000));
  Save(dir, "b.ogg", ToneFile(".ogg", 1500));
  Save(dir, "c.flac", ToneFile(".flac", 2000));
  Save(dir, "clip.mp4", RedThenGreenClip(".mp4", 32, 24, 1000));

  std::string manifest = "[config]\npicture = \"config.jpg\"\n";
  for (const Placed& p : pictures)
    manifest += "[[background]]\npicture = \"" + p.file + "\"\neffect = \"ShowAtOnce\"\ndisplay_time = 1000\n";
  manifest += "[[track]]\nfile = \"a.mp3\"\n[[track]]\nfile = \"b.ogg\"\n[[track]]\nfile = \"c.flac\"\n";
  // The panel in the top-left corner: 160 - 16 - 140 = 4, 100 - 12 - 80 = 8.
  manifest += "[video]\nfile = \"clip.mp4\"\nsize = [32, 24]\noffset = [-140, -80]\n";
  std::ofstream(dir.File("show.toml")) << manifest;

  PackageWriter writer;
  ReadManifest(dir.File("show.toml"), writer);
  WriteFileAtomically(dir.File("Holiday.scr"), writer.Build("MZ stand-in engine"), 0600);
  const InspectReport report = InspectPackage(dir.File("Holiday.scr"));
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();

  // Each picture's own second: background n is shown from about n x 1000
  // ms (a ShowAtOnce transition takes one 25 ms step).
  std::vector<int64_t> shots;
  for (size_t n = 0; n < pictures.size(); ++n) shots.push_back(static_cast<int64_t>(n) * 1000 + 500);
  // Tracks of 1, 1.5 and 2 s with pauses of 100 ms: 0 until 1000, 1 from
  // 1100 to 2600, 2 from 2700 to 4700, then 0 again.
  struct Sample {
    int64_t at;
    int32_t track;
  };
  const Sample expected[] = {{900, 0}, {1300, 1}, {2500, 1}, {2900, 2}, {4500, 2}, {4900, 0}};
  std::vector<int32_t> heard;
  std::vector<int64_t> lengths;
  std::multimap<int64_t, Probe> probes;
  for (const Sample& s : expected) {
    probes.emplace(s.at, [&heard, &lengths](platform::HeadlessPlatform&) {
      heard.push_back(SaverForm->Show.AudioPlayer != nullptr ? SaverForm->Show.TrackIndex : -1);
      lengths.push_back(SaverForm->Show.AudioPlayer != nullptr ? SaverForm->Show.AudioPlayer->Length() : -1);
    });
  }
  const RunResult run = Play(dir.File("Holiday.scr"), shots, probes);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();

  for (size_t n = 0; n < pictures.size(); ++n) {
    const Placed& p = pictures[n];
    SCOPED_TRACE(p.file);
    const platform::HeadlessImage& shot = run.shots.at(shots[n]);
    const int left = 160 - p.width / 2, top = 100 - p.height / 2;
    const TColor leftColour = p.grey ? RGBColor(224, 224, 224) : kRed;
    const TColor rightColour = p.grey ? RGBColor(25, 25, 25) : kBlue;
    // Upright: the left half one colour and the right half the other, from
    // the top row to the bottom one.
    for (const int y : {top + 2, top + p.height / 2, top + p.height - 3}) {
      EXPECT_TRUE(Near(At(shot, left + 3, y), leftColour, 40)) << y;
      EXPECT_TRUE(Near(At(shot, left + p.width - 4, y), rightColour, 40)) << y;
    }
    EXPECT_TRUE(Near(At(shot, left - 3, top + 3), RGBColor(0, 0, 0), 8));
    // The clip in its corner: red in the first half of each second.
    EXPECT_TRUE(Near(At(shot, 12, 16), kRed, 24));
  }
  EXPECT_TRUE(Near(At(run.shots.at(shots[0]), 12, 16), kRed, 24));

  std::vector<int32_t> tracks;
  for (const Sample& s : expected) tracks.push_back(s.track);
  EXPECT_EQ(heard, tracks);
  const int64_t lengthOf[] = {1000, 1500, 2000};
  for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], lengthOf[tracks[i]], 60) << i;
  EXPECT_TRUE(run.leftFiles.empty());
}

}  // namespace
