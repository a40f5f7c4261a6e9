// The saver form's frame composition: what each tick draws, and that a tick
// in which nothing stepped or moved draws and presents nothing.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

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
  ShowBuilder show = StillBackgroundShow(kBlue);
  Logo logo;  // standing still, one frame that never changes again
  logo.frames = {SolidLogoFrame(40, 30, kRed, /*displayTime=*/0)};
  show.AddLogo(logo);
  // 5 s of 25 ms ticks: 200 of them, one with something new.
  const RunResult run = Play(show.Write(dir), {5000});
  EXPECT_EQ(run.presents, 1);
  EXPECT_TRUE(Near(At(run.shots.at(5000), 10, 10), kRed));
  EXPECT_TRUE(Near(At(run.shots.at(5000), 100, 100), kBlue));
}

TEST(SaverFrame, TicksPresentOnlyWhatChanged) {
  TempDir dir;
  ShowBuilder show = StillBackgroundShow(kBlue);
  Logo logo;
  logo.motionMode = 1;  // one step every 100 ms
  logo.options[3] = 1;
  logo.options[4] = 1;
  logo.options[8] = 100;
  logo.frames = {SolidLogoFrame(40, 30, kRed, /*displayTime=*/0)};
  show.AddLogo(logo);
  // The first frame, then one per motion step: 10 steps in 1000 ms.
  const RunResult run = Play(show.Write(dir), {}, {}, 1010);
  EXPECT_EQ(run.presents, 11);
}

TEST(SaverFrame, ShowWithoutLogosDrawsTheBackgroundOnly) {
  TempDir dir;
  ShowBuilder show = StillBackgroundShow(kBlue);
  // Logos are defined, but the element is off.
  Logo logo;
  logo.frames = {SolidLogoFrame(40, 30, kRed)};
  show.AddLogo(logo);
  show.Set("ImageScr", "TRUE");
  int32_t logos = -1;
  const RunResult run = Play(show.Write(dir), {100}, {{50, [&](platform::HeadlessPlatform&) { logos = SaverForm->Show.LogoCount; }}});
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
  logo.frames = {SolidLogoFrame(40, 30, kRed)};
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
                                                                 posX = SaverForm->Show.BackgroundEffect->PosX();
                                                                 logoRadius = SaverForm->Show.Logos[0]->Motion.Orbit.RadiusX;
                                                                 videoRadius = SaverForm->Show.VideoMotion.Orbit.RadiusX;
                                                               }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(posX, kMax);
  EXPECT_EQ(logoRadius, kMax);
  EXPECT_EQ(videoRadius, kMax);
}

// Runs zembra-render show on scr; returns the exit code and fills err with
// what it wrote to standard error.
int RenderShow(const std::string& scr, const std::string& times, const std::string& outDir, std::string& err) {
  const std::string errFile = outDir + ".err";
  const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render show '" + scr + "' --at " +
                              times + " --out '" + outDir + "' 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  if (FILE* f = std::fopen(errFile.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) err.append(buffer, n);
    std::fclose(f);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaverRender, RenderedShowEndsWithTheEnginesExitCode) {
  TempDir dir;
  ShowBuilder good;
  good.SetStartup(SolidJpeg(40, 20, kRed), 1000);
  good.AddBackground(StillBlue());
  std::string err;
  EXPECT_EQ(RenderShow(good.Write(dir, "Good.scr"), "1500,2500", dir.File("good"), err), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("good/frame-0001500.png")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("good/frame-0002500.png")));

  // An error in the start sequence after the start-up picture ends the
  // program from StartupTimer's event.
  ShowBuilder bad = good;
  bad.Set("BgImgTrnTime0", "soon");
  err.clear();
  EXPECT_EQ(RenderShow(bad.Write(dir, "Bad.scr"), "1500,2500", dir.File("bad"), err), 1);
  EXPECT_NE(err.find("message: Application Error: "), std::string::npos) << err;
  EXPECT_NE(err.find("'soon' is not a valid integer value"), std::string::npos) << err;

  // The same error without a start-up picture is shown, and the show stays.
  ShowBuilder shown;
  shown.AddBackground(StillBlue());
  shown.Set("BgImgTrnTime0", "soon");
  err.clear();
  EXPECT_EQ(RenderShow(shown.Write(dir, "Shown.scr"), "500", dir.File("shown"), err), 0);
  EXPECT_NE(err.find("'soon' is not a valid integer value."), std::string::npos) << err;
  EXPECT_EQ(err.find("Application Error"), std::string::npos) << err;
}

TEST(SaverFrame, HalfAMinuteOfAShowWithEveryElement) {
  TempDir dir;
  const RunResult run = Play(EveryElementShow().Write(dir), {30000});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_GT(run.presents, 300);
  EXPECT_TRUE(run.leftFiles.empty());
}

}  // namespace
