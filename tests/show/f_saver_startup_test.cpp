// The start-up picture and the saver form's life cycle around it: the
// timeline from the black second to the first background, a show without
// start-up picture, the decoding options per display, and the error paths
// that are shown against those that end the program.

#include <gtest/gtest.h>

#include "show/JpgImg.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kRed = RGBColor(220, 30, 30);
constexpr TColor kBlue = RGBColor(30, 40, 210);

// A 100 x 50 red start-up picture, then a full-screen blue background.
ShowBuilder StartupShow(int displayTime) {
  ShowBuilder show;
  show.SetStartup(SolidJpeg(100, 50, kRed), displayTime);
  Background b;
  b.jpeg = SolidJpeg(320, 200, kBlue);
  b.displayTime = 5000;
  show.AddBackground(b);
  return show;
}

TEST(SaverStartup, BlackSecondThenCentredPictureThenFirstBackground) {
  TempDir dir;
  const std::string scr = StartupShow(2000).Write(dir);
  // The picture comes at 1000 ms, the show starts 2000 ms later, and the
  // first background is composed with the first frame tick 25 ms after that.
  const RunResult run = Play(scr, {500, 1001, 2990, 3010, 3030});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messages.empty());
  ASSERT_EQ(run.shots.size(), 5u);

  const auto& black = run.shots.at(500);
  EXPECT_EQ(At(black, 0, 0), clBlack);
  EXPECT_EQ(At(black, 160, 100), clBlack);

  // Centred: x from 160 - 50 = 110 to 210, y from 100 - 25 = 75 to 125.
  for (int64_t t : {1001, 2990, 3010}) {
    const auto& shot = run.shots.at(t);
    SCOPED_TRACE(t);
    EXPECT_TRUE(Near(At(shot, 110, 75), kRed));
    EXPECT_TRUE(Near(At(shot, 209, 124), kRed));
    EXPECT_EQ(At(shot, 109, 75), clBlack);
    EXPECT_EQ(At(shot, 210, 124), clBlack);
    EXPECT_EQ(At(shot, 110, 74), clBlack);
    EXPECT_EQ(At(shot, 0, 0), clBlack);
  }
  const auto& background = run.shots.at(3030);
  EXPECT_TRUE(Near(At(background, 0, 0), kBlue));
  EXPECT_TRUE(Near(At(background, 160, 100), kBlue));
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverStartup, DisplayTimeCountsInSixteenBits) {
  TempDir dir;
  // 70000 modulo 65536 = 4464: the show starts at 1000 + 4464 ms.
  const std::string scr = StartupShow(70000).Write(dir);
  const RunResult run = Play(scr, {5460, 5500});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Near(At(run.shots.at(5460), 160, 100), kRed));
  EXPECT_EQ(At(run.shots.at(5460), 0, 0), clBlack);
  EXPECT_TRUE(Near(At(run.shots.at(5500), 0, 0), kBlue));
}

TEST(SaverStartup, DisplayTimeOfZeroInSixteenBitsKeepsThePicture) {
  TempDir dir;
  // 65536 is 0 in 16 bits: a threaded timer with interval 0 never fires, so
  // the show stays on its start-up picture, as a background with display
  // time 0 stays on its picture.
  const std::string scr = StartupShow(65536).Write(dir);
  const RunResult run = Play(scr, {20000});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(Near(At(run.shots.at(20000), 160, 100), kRed));
  EXPECT_EQ(At(run.shots.at(20000), 0, 0), clBlack);
}

TEST(SaverStartup, WithoutStartupPictureTheShowStartsInsideFormShow) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = SolidJpeg(320, 200, kBlue);
  show.AddBackground(b);
  const std::string scr = show.Write(dir);
  bool startedAtOnce = false;
  // No black second: the frame composition runs from the first tick on.
  const RunResult run = Play(scr, {30}, {{1, [&](platform::HeadlessPlatform&) {
                                               startedAtOnce = SaverForm != nullptr &&
                                                               !SaverForm->Show.StartUpImageOn && SaverForm->Show.BgSlotCount == 1;
                                             }}});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(startedAtOnce);
  EXPECT_TRUE(Near(At(run.shots.at(30), 160, 100), kBlue));
}

TEST(SaverStartup, OnlyTheExactTextFalseTurnsThePictureOff) {
  struct Case {
    const char* value;
    bool pictureShown;
  };
  const Case cases[] = {{"false", false}, {"False", true}, {"true", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    ShowBuilder show = StartupShow(2000);
    show.Set("StartUpImage", c.value);
    const RunResult run = Play(show.Write(dir), {1500});
    ASSERT_EQ(run.exitCode, 0);
    // With the picture: red in the middle at 1500 ms; without: already the
    // background.
    EXPECT_TRUE(Near(At(run.shots.at(1500), 160, 100), c.pictureShown ? kRed : kBlue));
  }
}

TEST(SaverStartup, PictureLargerThanTheScreenIsCentredAndCut) {
  TempDir dir;
  ShowBuilder show;
  // 400 x 300 on 320 x 200: left half green, right half red.
  show.SetStartup(Jpeg(400, 300, [](int x, int) { return x < 200 ? RGBColor(0, 200, 0) : kRed; }), 2000);
  const RunResult run = Play(show.Write(dir), {1500});
  const auto& shot = run.shots.at(1500);
  // The picture starts at x = 160 - 200 = -40, so its middle is at x 160.
  EXPECT_TRUE(Near(At(shot, 150, 100), RGBColor(0, 200, 0)));
  EXPECT_TRUE(Near(At(shot, 170, 100), kRed));
  EXPECT_TRUE(Near(At(shot, 0, 0), RGBColor(0, 200, 0)));
  EXPECT_TRUE(Near(At(shot, 319, 199), kRed));
}

TEST(SaverStartup, DecodingOptionsFollowTheDisplay) {
  struct Case {
    int64_t colors;
    const char* quality;
    TNumOfColors numOfColors;
    TDCTMethod dct;
    TDither dither;
    bool fast;
  };
  const Case cases[] = {
      {platform::kTrueColors, "true", TNumOfColors::TrueColor, TDCTMethod::FastInteg, TDither::None, true},
      {platform::kTrueColors, "false", TNumOfColors::TrueColor, TDCTMethod::FastInteg, TDither::None, true},
      {platform::kPaletteColors, "true", TNumOfColors::_256, TDCTMethod::Integ, TDither::FS, false},
      {platform::kPaletteColors, "false", TNumOfColors::_256, TDCTMethod::FastInteg, TDither::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + " colours, Quality " + c.quality);
    TempDir dir;
    ShowBuilder show = StartupShow(2000);
    show.Set("Quality", c.quality);
    RunOptions options;
    options.colorCount = c.colors;
    bool checked = false;
    RunShow(show.Write(dir), options, {}, {{10, [&](platform::HeadlessPlatform&) {
                                              const TJPEGImage& jpeg = *SaverForm->JPEGImage;
                                              EXPECT_EQ(jpeg.NumOfColors(), c.numOfColors);
                                              EXPECT_EQ(jpeg.DCTMethod(), c.dct);
                                              EXPECT_EQ(jpeg.Dither(), c.dither);
                                              EXPECT_EQ(jpeg.FastProcessing(), c.fast);
                                              EXPECT_EQ(jpeg.NoSmooth(), c.fast);
                                              EXPECT_TRUE(jpeg.OnePass());
                                              EXPECT_FALSE(jpeg.GrayScale());
                                              checked = true;
                                            }}});
    EXPECT_TRUE(checked);
  }
}

TEST(SaverStartup, ReadingErrorInFormShowIsShownAndTheWindowStays) {
  struct Case {
    const char* name;
    std::function<void(ShowBuilder&)> plant;
    const char* message;
    TColor windowColor;
  };
  const Case cases[] = {
      // Before the form's colour is set: the design colour green stays.
      {"no DataPointer", [](ShowBuilder& s) { s.SetDirectory("DataPointer", "x"); },
       "'x' is not a valid integer value.", RGBColor(0, 128, 0)},
      {"no AudioNo", [](ShowBuilder& s) { s.Set("AudioNo", ""); },
       "'' is not a valid integer value.", clBlack},
      {"start-up display time with a blank", [](ShowBuilder& s) { s.Set("StartUpDisplayTime", "2000 "); },
       "'2000 ' is not a valid integer value.", clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ShowBuilder show = StartupShow(2000);
    c.plant(show);
    const RunResult run = Play(show.Write(dir), {4000});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, c.message);
    // Nothing was drawn and the show never started.
    EXPECT_EQ(At(run.shots.at(4000), 160, 100), c.windowColor);
    EXPECT_EQ(run.presents, 0);
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

TEST(SaverStartupDeathTest, ErrorInTheStartSequenceAfterThePictureEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  ShowBuilder show = StartupShow(2000);
  show.Set("BgImgCount", "many");
  const std::string scr = show.Write(dir);
  RunOptions options;
  options.echoMessages = true;
  // The start sequence runs from StartupTimer's second event.
  EXPECT_EXIT(RunShow(scr, options, {5000}), ::testing::ExitedWithCode(1),
              "Application Error.*'many' is not a valid integer value");
}

TEST(SaverStartup, ErrorInTheStartSequenceInsideFormShowIsShown) {
  TempDir dir;
  ShowBuilder show;
  show.Set("BgImgCount", "many");
  const RunResult run = Play(show.Write(dir), {1000});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "'many' is not a valid integer value.");
  // The frame composition never started.
  EXPECT_EQ(run.presents, 0);
}

TEST(SaverStartup, ClosingDuringTheStartupPhaseFreesOnlyWhatWasMade) {
  TempDir dir;
  const std::string scr = StartupShow(2000).Write(dir);
  // The show's state as FormDestroy left it, just before the form goes.
  int32_t slotsAfter = -1;
  bool bitmapAfter = true;
  const RunResult run = Play(scr, {1500}, {{1550, [&](platform::HeadlessPlatform&) {
                                         const TNotifyEvent formDestroy = SaverForm->OnDestroy();
                                         SaverForm->SetOnDestroy([formDestroy, &slotsAfter, &bitmapAfter](TComponent* sender) {
                                           formDestroy(sender);
                                           slotsAfter = SaverForm->Show.BgSlotCount;
                                           bitmapAfter = SaverForm->Show.CompositionBitmap != nullptr;
                                         });
                                       }}},
                             1600);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.leftFiles.empty());
  // FormDestroy put the show's state back, and the form is gone.
  EXPECT_EQ(SaverForm, nullptr);
  EXPECT_EQ(slotsAfter, 0);
  EXPECT_FALSE(bitmapAfter);
}

}  // namespace
