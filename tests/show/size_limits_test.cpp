// Boxes, panels and frames whose sizes a show cannot draw: refused where
// the element is set up, with the key in the message, before anything of
// that size is allocated; sizes at the bound still play.

#include "show/size_limits.h"

#include <gtest/gtest.h>

#include "show/f_saver.h"
#include "show_fixture.h"
#include "vcl/ExtCtrls.h"

namespace {

using namespace showfixture;

constexpr TColor kBlue = RGBColor(30, 40, 210);
constexpr TColor kRed = RGBColor(220, 30, 30);

// A show whose background is blue all over and stays.
ShowBuilder BlueShow() { return StillBackgroundShow(kBlue); }

// The show stops at its start with this one message and leaves no file.
void ExpectRefused(const std::string& scr, const std::string& message) {
  const RunResult run = Play(scr, {500});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, message);
  EXPECT_TRUE(run.leftFiles.empty());
}

LogoFrame RedFrame(int width, int height) {
  LogoFrame f;
  f.picture = SolidJpeg(8, 8, kRed);
  f.width = width;
  f.height = height;
  return f;
}

TEST(SizeLimits, TheBoundIsFourScreensASideBetweenTheFloorAndTheCeiling) {
  EXPECT_EQ(DrawnSideLimit(0), kMaxDrawnSide);
  EXPECT_EQ(DrawnSideLimit(-5), kMaxDrawnSide);
  EXPECT_EQ(DrawnSideLimit(320), 2048);    // 1280 is below the floor
  EXPECT_EQ(DrawnSideLimit(1920), 7680);
  EXPECT_EQ(DrawnSideLimit(3840), 15360);
  EXPECT_EQ(DrawnSideLimit(7680), kMaxDrawnSide);
  EXPECT_EQ(DrawnSideLimit(2147483647), kMaxDrawnSide);
  EXPECT_NO_THROW(CheckDrawnSide("VidHSize", 2048, 320));
  EXPECT_THROW(CheckDrawnSide("VidHSize", 2049, 320), ESizeError);
}

TEST(SizeLimits, ALogoBoxOrFrameBeyondTheBoundIsRefusedNamingItsKey) {
  struct Case {
    const char* name;
    int boxWidth, boxHeight, frameWidth, frameHeight;
    const char* message;
  };
  // Before the bound, the first of these took 5 GB.
  const Case cases[] = {
      {"box", 10000, 10000, 20, 10,
       "BigWidthLogo0: 10000 pixels is more than the 2048 a side a show draws on this screen."},
      {"tall box", 40, 2147483647, 20, 10,
       "BigHeightLogo0: 2147483647 pixels is more than the 2048 a side a show draws on this screen."},
      {"frame", 40, 30, 20, 100000,
       "LogoHeight0Logo0: 100000 pixels is more than the 2048 a side a show draws on this screen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ShowBuilder show = BlueShow();
    Logo logo;
    logo.boxWidth = c.boxWidth;
    logo.boxHeight = c.boxHeight;
    logo.frames.push_back(RedFrame(c.frameWidth, c.frameHeight));
    logo.frames.push_back(RedFrame(c.frameWidth, c.frameHeight));
    show.AddLogo(logo);
    ExpectRefused(show.Write(dir), c.message);
  }
}

TEST(SizeLimits, ALogoBoxAtTheBoundPlays) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  logo.boxWidth = 2048;  // 4 x 320 is below the floor of 2048
  logo.boxHeight = 30;
  logo.frames.push_back(RedFrame(2048, 30));
  show.AddLogo(logo);
  const RunResult run = Play(show.Write(dir), {100});
  ASSERT_TRUE(run.messages.empty());
  EXPECT_TRUE(Near(At(run.shots.at(100), 319, 29), kRed));
  EXPECT_TRUE(Near(At(run.shots.at(100), 0, 30), kBlue));
}

TEST(SizeLimits, AVideoPanelBeyondTheBoundIsRefusedNamingItsKey) {
  struct Case {
    int width, height;
    const char* message;
  };
  // Before the bound: std::bad_alloc, and an empty panel 2^31 rows high
  // walked at every capture.
  const Case cases[] = {
      {64, 2147483647, "VidVSize: 2147483647 pixels is more than the 2048 a side a show draws on this screen."},
      {-2147483647 - 1, 2147483647,
       "VidVSize: 2147483647 pixels is more than the 2048 a side a show draws on this screen."},
      {16384, 48, "VidHSize: 16384 pixels is more than the 2048 a side a show draws on this screen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    ShowBuilder show = BlueShow();
    Video video;
    video.clip = AviClip(32, 24, 10, 10, [](int) { return kRed; });
    video.width = c.width;
    video.height = c.height;
    show.SetVideo(video);
    ExpectRefused(show.Write(dir), c.message);
  }
}

TEST(SizeLimits, APanelPlacedAtTheEndOfTheRangeIsSimplyOffTheScreen) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Video video;
  video.clip = AviClip(32, 24, 10, 10, [](int) { return kRed; });
  video.posX = 2147483646;  // left + width passes INT32_MAX
  show.SetVideo(video);
  const RunResult run = Play(show.Write(dir), {500});
  ASSERT_TRUE(run.messages.empty());
  const auto& shot = run.shots.at(500);
  for (int x = 0; x < 320; x += 7) ASSERT_TRUE(Near(At(shot, x, 100), kBlue)) << x;
}

}  // namespace
