// The saver form's frame composition: what each tick draws, and that a tick
// in which nothing stepped or moved draws and presents nothing.

#include <gtest/gtest.h>

#include <limits>

#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show/logo.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kRed = RGBColor(220, 30, 30);
constexpr TColor kBlue = RGBColor(30, 40, 210);

Background StillBlue() {
  Background b;
  b.jpeg = SolidJpeg(320, 200, kBlue);
  b.displayTime = 60000;
  return b;
}

TEST(SaverFrame, IdleShowIsPresentedOnce) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(StillBlue());
  Logo logo;  // standing still, one frame that never changes again
  LogoFrame frame;
  frame.picture = SolidJpeg(40, 30, kRed);
  frame.width = 40;
  frame.height = 30;
  frame.displayTime = 0;
  logo.frames = {frame};
  show.AddLogo(logo);
  // 5 s of 25 ms ticks: 200 of them, one with something new.
  const RunResult run = Play(show.Write(dir), {5000});
  EXPECT_EQ(run.presents, 1);
  EXPECT_TRUE(Near(At(run.shots.at(5000), 10, 10), kRed));
  EXPECT_TRUE(Near(At(run.shots.at(5000), 100, 100), kBlue));
}

TEST(SaverFrame, TicksPresentOnlyWhatChanged) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(StillBlue());
  Logo logo;
  logo.motionMode = 1;  // one step every 100 ms
  logo.options[3] = 1;
  logo.options[4] = 1;
  logo.options[8] = 100;
  LogoFrame frame;
  frame.picture = SolidJpeg(40, 30, kRed);
  frame.width = 40;
  frame.height = 30;
  frame.displayTime = 0;
  logo.frames = {frame};
  show.AddLogo(logo);
  // The first frame, then one per motion step: 10 steps in 1000 ms.
  const RunResult run = Play(show.Write(dir), {}, {}, 1010);
  EXPECT_EQ(run.presents, 11);
}

TEST(SaverFrame, ShowWithoutLogosDrawsTheBackgroundOnly) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(StillBlue());
  // Logos are defined, but the element is off.
  Logo logo;
  LogoFrame frame;
  frame.picture = SolidJpeg(40, 30, kRed);
  frame.width = 40;
  frame.height = 30;
  logo.frames = {frame};
  show.AddLogo(logo);
  show.Set("ImageScr", "TRUE");
  int32_t logos = -1;
  const RunResult run = Play(show.Write(dir), {100}, {{50, [&](platform::HeadlessPlatform&) { logos = LogoCount; }}});
  EXPECT_EQ(logos, 0);
  EXPECT_TRUE(Near(At(run.shots.at(100), 10, 10), kBlue));
}

TEST(SaverFrame, HugeNumbersSaturateInsteadOfOverflowing) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  TempDir dir;
  ShowBuilder show;
  Background b = StillBlue();
  b.posX = kMax;  // 2 x offset does not fit 32 bits
  show.AddBackground(b);
  Logo logo;
  logo.motionMode = 2;
  logo.options[1] = kMax;  // 320 x Option1 / 281 does not fit either
  logo.options[3] = 1;
  logo.options[8] = 100;
  LogoFrame frame;
  frame.picture = SolidJpeg(40, 30, kRed);
  frame.width = 40;
  frame.height = 30;
  logo.frames = {frame};
  show.AddLogo(logo);
  Video video;
  video.clip = AviClip(8, 8, 2, 10, [](int) { return kRed; });
  video.options[1] = kMax / 2 + 1;  // (1024 div 281) x it = 3 x it
  show.SetVideo(video);
  RunOptions options;
  options.width = 1024;
  options.height = 768;
  int32_t posX = 0, logoRadius = 0, videoRadius = 0;
  const RunResult run = RunShow(show.Write(dir), options, {}, {{10, [&](platform::HeadlessPlatform&) {
                                                                 posX = BackgroundEffect->PosX();
                                                                 logoRadius = Logos[0]->Motion.Orbit.RadiusX;
                                                                 videoRadius = VideoMotion.Orbit.RadiusX;
                                                               }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(posX, kMax);
  EXPECT_EQ(logoRadius, kMax);
  EXPECT_EQ(videoRadius, kMax);
}

}  // namespace
