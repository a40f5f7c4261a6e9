// Music and clips in the formats people have, on whole headless shows:
// each track plays for its own length, each clip shows its pictures and
// loops, whatever container and codec FFmpeg reads.

#include <gtest/gtest.h>

#include "ffmpeg_media.h"
#include "show/f_saver.h"
#include "show_fixture.h"
#include "vcl/MPlayer.h"

namespace {

using namespace showfixture;

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 128, 0);  // ffmpeg's "green"
constexpr TColor kBlue = RGBColor(30, 40, 210);

TEST(SaverMediaFormats, TrackOfEveryFormatPlaysForItsLength) {
  for (const char* extension : {".mp3", ".ogg", ".flac", ".opus", ".wav"}) {
    SCOPED_TRACE(extension);
    const std::vector<uint8_t> tone = ToneFile(extension, 1500);
    ASSERT_FALSE(tone.empty()) << "ffmpeg made no " << extension;
    TempDir dir;
    ShowBuilder show;
    // 1.5 s of the tone, 100 ms of pause, then half a second of MIDI.
    show.AddTrack({tone, std::string("C:\\Music\\tone") + extension, 0});
    show.AddTrack({MidiFile(500), "b.mid", 0});
    int64_t length = 0;
    int32_t at1300 = -1, at1750 = -1;
    const RunResult run = Play(show.Write(dir), {}, {{100, [&](platform::HeadlessPlatform&) {
                                                        length = SaverForm->Show.AudioPlayer ? SaverForm->Show.AudioPlayer->Length() : -1;
                                                      }},
                                                     {1300, [&](platform::HeadlessPlatform&) {
                                                        at1300 = SaverForm->Show.AudioPlayer ? SaverForm->Show.TrackIndex : -1;
                                                      }},
                                                     {1750, [&](platform::HeadlessPlatform&) {
                                                        at1750 = SaverForm->Show.AudioPlayer ? SaverForm->Show.TrackIndex : -1;
                                                      }}});
    EXPECT_TRUE(run.messages.empty());
    EXPECT_TRUE(run.reports.empty()) << run.reports.front();
    // Encoders add a few milliseconds of their own at the edges.
    EXPECT_NEAR(length, 1500, 60);
    EXPECT_EQ(at1300, 0);
    EXPECT_EQ(at1750, 1);
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

TEST(SaverMediaFormats, TrackerModulePlaysForItsLength) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({ModuleFile(), "tune.mod", 0});
  int64_t length = 0;
  int32_t at7600 = -1, at7750 = -1;
  const RunResult run = Play(show.Write(dir), {}, {{100, [&](platform::HeadlessPlatform&) {
                                                      length = SaverForm->Show.AudioPlayer ? SaverForm->Show.AudioPlayer->Length() : -1;
                                                    }},
                                                   {7600, [&](platform::HeadlessPlatform&) { at7600 = SaverForm->Show.AudioPlayer != nullptr; }},
                                                   {7750, [&](platform::HeadlessPlatform&) { at7750 = SaverForm->Show.AudioPlayer != nullptr; }}});
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();
  // 64 rows of 6 ticks at 50 ticks a second; then 100 ms of pause.
  EXPECT_EQ(length, 7680);
  EXPECT_EQ(at7600, 1);
  EXPECT_EQ(at7750, 0);
}

TEST(SaverMediaFormats, ClipOfEveryContainerShowsItsPicturesAndLoops) {
  struct Case {
    const char* extension;
    const char* codec;
    bool typed;  // the package names the clip's type
  };
  const Case cases[] = {
      {".mp4", "", true}, {".webm", "", true}, {".mkv", "", true}, {".mov", "", true},
      {".avi", "mjpeg", false},
      // An MP4 clip under the AVI name of a package without "VideoType".
      {".mp4", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " " + c.codec + (c.typed ? " typed" : ""));
    const std::vector<uint8_t> clip = RedThenGreenClip(c.extension, 32, 24, 1000, c.codec);
    ASSERT_FALSE(clip.empty()) << "ffmpeg made no " << c.extension;
    TempDir dir;
    ShowBuilder show = StillBackgroundShow(kBlue);
    Video video;
    video.clip = clip;
    show.SetVideo(video);
    if (c.typed) show.Set("VideoType", c.extension);
    std::string playing;
    const RunResult run = Play(show.Write(dir), {250, 750, 1250, 1750, 3250},
                               {{100, [&](platform::HeadlessPlatform&) { playing = SaverForm->VideoPlayer->FileName(); }}});
    EXPECT_TRUE(run.messages.empty());
    EXPECT_TRUE(run.reports.empty()) << run.reports.front();
    EXPECT_EQ(playing.substr(playing.rfind('/') + 1), std::string("video") + (c.typed ? c.extension : ".avi"));
    const TColor expected[] = {kRed, kGreen, kRed, kGreen, kRed};
    int i = 0;
    for (const auto& [t, shot] : run.shots) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(Near(At(shot, 160, 100), expected[i++], 24));
      EXPECT_TRUE(Near(At(shot, 20, 20), kBlue));
    }
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

}  // namespace

namespace {

TEST(SaverMediaFormats, VideoTypeNamesTheFileAndLeavesTheFramesAsTheyWere) {
  // The same AVI clip with and without VideoType, and the same MP4 clip:
  // each pair plays frame for frame alike; only the file's name differs.
  for (const char* extension : {".avi", ".mp4"}) {
    SCOPED_TRACE(extension);
    const std::vector<uint8_t> clip =
        RedThenGreenClip(extension, 32, 24, 1000, std::string(extension) == ".avi" ? "mjpeg" : "");
    ASSERT_FALSE(clip.empty());
    std::map<int64_t, platform::HeadlessImage> shots[2];
    for (int typed = 0; typed < 2; ++typed) {
      TempDir dir;
      ShowBuilder show;
      Video video;
      video.clip = clip;
      video.mode = 1;  // moving, so that every frame differs
      video.options[3] = 3;
      video.options[4] = 2;
      video.options[8] = 25;
      show.SetVideo(video);
      if (typed == 1) show.Set("VideoType", extension);
      shots[typed] = Play(show.Write(dir), {100, 400, 700, 1300, 2600}).shots;
    }
    for (const auto& [t, shot] : shots[0]) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(shot.pixels == shots[1].at(t).pixels);
    }
  }
}

}  // namespace
