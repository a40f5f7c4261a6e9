// The logos on whole headless shows: box placement, masks, the frame cycle,
// motion ticks, the user's options, overlap order, logos partly off the
// screen, and the counts at and beyond the tables.

#include <gtest/gtest.h>

#include <algorithm>

#include "show/JpgImg.h"
#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show/logo.h"
#include "show/package.h"
#include "show/thdtimer.h"
#include "vcl/Timer.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kRed = RGBColor(220, 30, 30);
constexpr TColor kGreen = RGBColor(30, 200, 40);
constexpr TColor kBlue = RGBColor(30, 40, 210);
constexpr TColor kYellow = RGBColor(230, 220, 20);

// A show whose background is blue all over and stays.
ShowBuilder BlueShow() { return StillBackgroundShow(kBlue); }

LogoFrame Frame(TColor color, int width, int height) { return SolidLogoFrame(width, height, color); }

// Bounces 5 pixels right and 3 down a tick, a tick every 100 ms; no frames.
Logo BouncingLogo() {
  Logo logo;
  logo.motionMode = 1;
  logo.options[3] = 5;
  logo.options[4] = 3;
  logo.options[8] = 100;
  return logo;
}

TEST(SaverLogo, OpaqueBoxShowsItsBlackBorderAtTheTopLeft) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;  // motion mode 0: the box stays at 0,0
  logo.boxWidth = 40;
  logo.boxHeight = 30;
  logo.frames.push_back(Frame(kRed, 20, 10));  // at 20 - 10 = 10, 15 - 5 = 10
  show.AddLogo(logo);
  const RunResult run = Play(show.Write(dir), {100});
  ASSERT_TRUE(run.messages.empty());
  const auto& shot = run.shots.at(100);
  EXPECT_EQ(At(shot, 0, 0), clBlack);
  EXPECT_EQ(At(shot, 9, 10), clBlack);
  EXPECT_EQ(At(shot, 39, 29), clBlack);
  EXPECT_TRUE(Near(At(shot, 10, 10), kRed));
  EXPECT_TRUE(Near(At(shot, 29, 19), kRed));
  EXPECT_EQ(At(shot, 30, 19), clBlack);
  EXPECT_TRUE(Near(At(shot, 40, 0), kBlue));
  EXPECT_TRUE(Near(At(shot, 0, 30), kBlue));
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverLogo, MasksLetTheBackgroundThrough) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo rectangular;  // no mask picture: opaque exactly over the frame
  rectangular.masked = true;
  rectangular.frames.push_back(Frame(kRed, 20, 10));
  show.AddLogo(rectangular);
  Logo pictured;  // a mask picture: the left half opaque, the right half not
  pictured.masked = true;
  pictured.motionMode = 1;  // bounce to the right by 100 on the first tick
  pictured.options[3] = 100;
  pictured.options[4] = 0;
  pictured.options[8] = 50;
  LogoFrame f;
  f.picture = Jpeg(20, 10, [](int x, int) { return x < 10 ? kYellow : clBlack; });
  f.mask = Jpeg(20, 10, [](int x, int) { return x < 10 ? clBlack : clWhite; });
  f.width = 20;
  f.height = 10;
  pictured.frames.push_back(f);
  show.AddLogo(pictured);
  const RunResult run = Play(show.Write(dir), {100});
  ASSERT_TRUE(run.messages.empty());
  const auto& shot = run.shots.at(100);
  // Logo 0 at 0,0: the frame at 10..29 x 10..19, blue around it.
  EXPECT_TRUE(Near(At(shot, 5, 5), kBlue));
  EXPECT_TRUE(Near(At(shot, 10, 10), kRed));
  EXPECT_TRUE(Near(At(shot, 29, 19), kRed));
  EXPECT_TRUE(Near(At(shot, 30, 19), kBlue));
  // Logo 1 at 200,0 after its first tick (100 from the start step, 100 more).
  EXPECT_TRUE(Near(At(shot, 205, 5), kBlue));
  // Saturated colours come back from JPEG a little further off.
  EXPECT_TRUE(Near(At(shot, 214, 15), kYellow, 16));
  EXPECT_TRUE(Near(At(shot, 225, 15), kBlue));
}

TEST(SaverLogo, FramesCycleWithTheirTransitionSpeedAndDisplayTime) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  LogoFrame first = Frame(kRed, 40, 30);
  first.effect = 2;  // a wipe from the left, 2 pixels a step: 21 steps
  first.speed = 100;
  first.displayTime = 2000;
  LogoFrame second = Frame(kGreen, 40, 30);
  second.effect = 2;
  second.speed = 100;
  second.displayTime = 2000;
  logo.frames = {first, second};
  show.AddLogo(logo);
  // Frame 0 at once; frame 1 wipes in from 2000 with a step every 100 ms
  // until 4100; frame 0 wipes in again from 6100 until 8200.
  const RunResult run = Play(show.Write(dir), {1900, 3030, 4200, 6090, 7130, 8300});
  auto colour = [&](int64_t t, int x) { return At(run.shots.at(t), x, 15); };
  EXPECT_TRUE(Near(colour(1900, 39), kRed));
  // Ten steps by 3030: the strip is 18 pixels wide.
  EXPECT_TRUE(Near(colour(3030, 17), kGreen));
  EXPECT_TRUE(Near(colour(3030, 19), kRed));
  EXPECT_TRUE(Near(colour(4200, 39), kGreen));
  EXPECT_TRUE(Near(colour(6090, 0), kGreen));
  EXPECT_TRUE(Near(colour(7130, 17), kRed));
  EXPECT_TRUE(Near(colour(7130, 21), kGreen));
  EXPECT_TRUE(Near(colour(8300, 39), kRed));
}

TEST(SaverLogo, OneFrameComesBackOverItselfAfterEachDisplayTime) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  LogoFrame only = Frame(kRed, 40, 30);
  only.effect = 3;
  only.speed = 50;
  only.displayTime = 500;
  logo.frames = {only};
  show.AddLogo(logo);
  std::vector<int32_t> frames;
  std::vector<bool> transitions;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t : {100, 600, 1700}) {
    probes.emplace(t, [&](platform::HeadlessPlatform&) {
      frames.push_back(SaverForm->Show.Logos[0]->CurrentFrame);
      transitions.push_back(SaverForm->Show.Logos[0]->TransitionTimer->Enabled());
    });
  }
  Play(show.Write(dir), {}, probes);
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 0}));
  // Displayed, then in its own transition (21 steps of 50 ms from 500),
  // then displayed again.
  EXPECT_EQ(transitions, (std::vector<bool>{false, true, false}));
}

TEST(SaverLogo, MotionTicksMoveTheBoxAtTheirInterval) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo = BouncingLogo();
  logo.frames.push_back(Frame(kRed, 40, 30));
  show.AddLogo(logo);
  std::vector<std::pair<int32_t, int32_t>> positions;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t : {50, 150, 250})
    probes.emplace(t, [&](platform::HeadlessPlatform&) { positions.emplace_back(SaverForm->Show.Logos[0]->Left, SaverForm->Show.Logos[0]->Top); });
  const RunResult run = Play(show.Write(dir), {260}, probes);
  // Start makes one step without placing the box; each tick places it.
  EXPECT_EQ(positions, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {10, 6}, {15, 9}}));
  EXPECT_TRUE(Near(At(run.shots.at(260), 15, 9), kRed));
  EXPECT_TRUE(Near(At(run.shots.at(260), 14, 9), kBlue));
}

TEST(SaverLogo, UserOptionsFromTheRegistryReplaceSpeedAndSteps) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  logo.motionMode = 1;
  logo.options[3] = 5;
  logo.options[4] = 3;
  logo.options[8] = 100;
  logo.frames.push_back(Frame(kRed, 40, 30));
  show.AddLogo(logo);
  RunOptions options;
  options.saverValues = {{"BgFullScreen", 0}, {"Option3Logo0", 7}, {"Option4Logo0", 1}, {"Option8Logo0", 40}};
  std::pair<int32_t, int32_t> position;
  RunShow(show.Write(dir), options, {},
          {{50, [&](platform::HeadlessPlatform&) { position = {SaverForm->Show.Logos[0]->Left, SaverForm->Show.Logos[0]->Top}; }}});
  // One tick of 40 ms by 50 ms, after the start step: 2 x (7, 1).
  EXPECT_EQ(position, (std::pair<int32_t, int32_t>{14, 2}));
}

TEST(SaverLogo, LaterLogosLieOverEarlierOnes) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo below;
  below.frames.push_back(Frame(kRed, 40, 30));
  Logo above;
  above.boxWidth = 20;
  above.boxHeight = 10;
  above.frames.push_back(Frame(kGreen, 20, 10));
  show.AddLogo(below);
  show.AddLogo(above);
  const RunResult run = Play(show.Write(dir), {100});
  const auto& shot = run.shots.at(100);
  EXPECT_TRUE(Near(At(shot, 5, 5), kGreen));
  EXPECT_TRUE(Near(At(shot, 19, 9), kGreen));
  EXPECT_TRUE(Near(At(shot, 30, 20), kRed));
}

TEST(SaverLogo, BoxPartlyOffTheScreenShowsOnlyItsVisiblePart) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  logo.motionMode = 2;     // orbit round the centre
  logo.options[1] = 141;   // radius trunc(320 x 141 / 281) = 160
  logo.options[3] = 1;
  logo.options[8] = 100;
  logo.frames.push_back(Frame(kRed, 40, 30));
  show.AddLogo(logo);
  int32_t left = 0, top = 0;
  const RunResult run = Play(show.Write(dir), {150}, {{120, [&](platform::HeadlessPlatform&) {
                                                        left = SaverForm->Show.Logos[0]->Left;
                                                        top = SaverForm->Show.Logos[0]->Top;
                                                      }}});
  ASSERT_TRUE(run.messages.empty());
  // The box runs from x 299 to 339 on a screen 320 wide.
  ASSERT_EQ(left, 299);
  const auto& shot = run.shots.at(150);
  EXPECT_TRUE(Near(At(shot, left, top + 15), kRed));
  EXPECT_TRUE(Near(At(shot, 319, top + 15), kRed));
  EXPECT_TRUE(Near(At(shot, left - 1, top + 15), kBlue));
  EXPECT_TRUE(Near(At(shot, 319, top + 30), kBlue));
  EXPECT_TRUE(Near(At(shot, 0, 0), kBlue));
}

TEST(SaverLogo, FrameIsCentredInTheBoxWithHalvesTakenByIntegerDivision) {
  struct Case {
    int box;
    int frame;
    int firstColumn;
    int lastColumn;
  };
  // 160 and 75: 80 - 37 = 43, the picture covers 43..117. 161 and 74:
  // 80 - 37 = 43 again, 44 columns left on the right.
  for (const Case& c : {Case{160, 75, 43, 117}, Case{161, 74, 43, 116}}) {
    SCOPED_TRACE(c.box);
    TempDir dir;
    ShowBuilder show = BlueShow();
    Logo logo;
    logo.boxWidth = c.box;
    logo.boxHeight = 20;
    logo.masked = true;
    logo.frames.push_back(Frame(kRed, c.frame, 20));
    show.AddLogo(logo);
    bool checked = false;
    Play(show.Write(dir), {}, {{10, [&](platform::HeadlessPlatform&) {
                                 const TLogo& l = *SaverForm->Show.Logos[0];
                                 const TBitmap& image = *l.Images[0];
                                 const TBitmap& mask = *l.Masks[0];
                                 EXPECT_EQ(image.Pixel(c.firstColumn - 1, 10), clBlack);
                                 EXPECT_TRUE(Near(image.Pixel(c.firstColumn, 10), kRed));
                                 EXPECT_TRUE(Near(image.Pixel(c.lastColumn, 10), kRed));
                                 EXPECT_EQ(image.Pixel(c.lastColumn + 1, 10), clBlack);
                                 EXPECT_EQ(mask.Pixel(c.firstColumn - 1, 10), clWhite);
                                 EXPECT_EQ(mask.Pixel(c.firstColumn, 10), clBlack);
                                 EXPECT_EQ(mask.Pixel(c.lastColumn, 10), clBlack);
                                 EXPECT_EQ(mask.Pixel(c.lastColumn + 1, 10), clWhite);
                                 // After set-up every frame is a whole box.
                                 EXPECT_EQ(l.FrameWidths[0], c.box);
                                 EXPECT_EQ(l.FrameHeights[0], 20);
                                 checked = true;
                               }}});
    EXPECT_TRUE(checked);
  }
}

TEST(SaverLogo, MotionSettingsAreScaledAndGivenInTenths) {
  struct Case {
    int mode;
    int options[6];  // Option1..Option5 at [1..5]
    std::function<void(const TMotion&)> check;
  };
  const Case cases[] = {
      // 800 x 600: trunc(800 x 9 / 281) = 25, trunc(600 x 9 / 193) = 27.
      {2, {0, 9, 9, 1, 0, 0}, [](const TMotion& m) {
         EXPECT_EQ(m.Orbit.RadiusX, 25);
         EXPECT_EQ(m.Orbit.RadiusY, 27);
         // The sweep line takes the same values; the flags (all off) made
         // it vertical before it was prepared.
         EXPECT_EQ(m.Sweep.X1, 25);
         EXPECT_EQ(m.Sweep.X2, 27);
       }},
      {4, {0, 9, 9, 1, 2, 3}, [](const TMotion& m) {
         EXPECT_FLOAT_EQ(m.Lissajous.FrequencyY, 0.1f);
         EXPECT_FLOAT_EQ(m.Lissajous.FrequencyX, 0.2f);
         EXPECT_EQ(m.Lissajous.CounterStep, 3);
       }},
      {3, {0, 0, 0, 4, 20, 0}, [](const TMotion& m) {
         EXPECT_EQ(m.Ball.HopCount, 4);
         EXPECT_FLOAT_EQ(m.Ball.Damping, 2.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    ShowBuilder show = BlueShow();
    Logo logo;
    logo.motionMode = c.mode;
    for (int o = 1; o <= 5; ++o) logo.options[o] = c.options[o];
    logo.options[8] = 1000;
    logo.frames.push_back(Frame(kRed, 40, 30));
    show.AddLogo(logo);
    RunOptions options;
    options.width = 800;
    options.height = 600;
    bool checked = false;
    RunShow(show.Write(dir), options, {}, {{10, [&](platform::HeadlessPlatform&) {
                                              c.check(SaverForm->Show.Logos[0]->Motion);
                                              checked = true;
                                            }}});
    EXPECT_TRUE(checked);
  }
}

TEST(SaverLogo, BlockEffectsUseATenthOfTheBoxWidth) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  logo.boxWidth = 160;
  logo.boxHeight = 40;
  LogoFrame a = Frame(kRed, 160, 40);
  a.displayTime = 100;
  LogoFrame b = Frame(kGreen, 160, 40);
  b.effect = 30;
  logo.frames = {a, b};
  show.AddLogo(logo);
  int32_t stepX = 0, stepY = 0;
  Play(show.Write(dir), {}, {{110, [&](platform::HeadlessPlatform&) {
                                stepX = SaverForm->Show.Logos[0]->ImageEffect->StepX();
                                stepY = SaverForm->Show.Logos[0]->MaskEffect->StepY();
                              }}});
  EXPECT_EQ(stepX, 16);
  EXPECT_EQ(stepY, 16);
}

TEST(SaverLogo, LogoWithoutFramesIsCountedButNeverStarted) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo empty;
  empty.motionMode = 1;
  empty.options[3] = 5;
  empty.options[8] = 10;
  show.AddLogo(empty);
  int32_t count = -1;
  bool idle = false;
  const RunResult run = Play(show.Write(dir), {200}, {{150, [&](platform::HeadlessPlatform&) {
                                                        count = SaverForm->Show.LogoCount;
                                                        const TLogo& l = *SaverForm->Show.Logos[0];
                                                        idle = l.Left == 0 && l.Top == 0 && !l.MotionTimer->Enabled() &&
                                                               l.ImageEffect->OutputBitmap().Empty();
                                                      }}});
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(idle);
  EXPECT_TRUE(Near(At(run.shots.at(200), 0, 0), kBlue));
}

TEST(SaverLogo, CountsBeyondTheTablesUseTheFirstThatFit) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  for (int l = 0; l < 12; ++l) {
    Logo logo;
    logo.boxWidth = 4;
    logo.boxHeight = 4;
    for (int f = 0; f < (l == 0 ? 12 : 1); ++f) logo.frames.push_back(Frame(kRed, 4, 4));
    show.AddLogo(logo);
  }
  int32_t logos = -1, frames = -1;
  const RunResult run = Play(show.Write(dir), {}, {{10, [&](platform::HeadlessPlatform&) {
                                                     logos = SaverForm->Show.LogoCount;
                                                     frames = SaverForm->Show.Logos[0]->FrameCount;
                                                   }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(logos, kMaxLogos);
  EXPECT_EQ(frames, kMaxFrames);
}

TEST(SaverLogo, MissingSettingStopsTheSetUpAndTheCompositionWithAMessage) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo first;
  first.motionMode = 1;
  first.options[3] = 5;
  first.options[8] = 100;
  first.frames.push_back(Frame(kRed, 40, 30));
  show.AddLogo(first);
  Logo second;
  second.frames.push_back(Frame(kGreen, 40, 30));
  show.AddLogo(second);
  show.Set("BigHeightLogo1", "");
  int32_t movedLeft = -1;
  const RunResult run = Play(show.Write(dir), {}, {{350, [&](platform::HeadlessPlatform&) {
                                                     movedLeft = SaverForm->Show.Logos[0]->Left;
                                                   }}});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "'' is not a valid integer value.");
  // The logo already started keeps moving; nothing is composed.
  EXPECT_EQ(movedLeft, 20);
  EXPECT_EQ(run.presents, 0);
}

// Every logo is read before the first one starts; a logo whose picture
// does not decode still leaves the ones before it started and moving, and
// the ones after it unread.
TEST(SaverLogo, PictureThatDoesNotDecodeLeavesTheLogosBeforeItStarted) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  for (int l = 0; l < 4; ++l) {
    Logo logo = BouncingLogo();
    logo.frames.push_back(Frame(kRed, 40, 30));
    if (l == 2) logo.frames[0].picture = std::vector<uint8_t>(300, 'x');
    show.AddLogo(logo);
  }
  std::vector<int32_t> lefts;
  std::vector<bool> moving;
  int32_t count = -1;
  bool unread = false;
  const RunResult run = Play(show.Write(dir), {}, {{350, [&](platform::HeadlessPlatform&) {
                                                     count = SaverForm->Show.LogoCount;
                                                     for (int l = 0; l < 3; ++l) {
                                                       const TLogo& logo = *SaverForm->Show.Logos[l];
                                                       lefts.push_back(logo.Left);
                                                       moving.push_back(logo.MotionTimer->Enabled());
                                                     }
                                                     unread = !SaverForm->Show.Logos[3];
                                                   }}});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(count, 4);
  // Three ticks of 5 pixels, after the step the start made, for the two
  // started logos; the broken one stays where it was made.
  EXPECT_EQ(lefts, (std::vector<int32_t>{20, 20, 0}));
  EXPECT_EQ(moving, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(unread);
  EXPECT_EQ(run.presents, 0);
}

}  // namespace

namespace {

TEST(SaverLogo, PicturesAndMasksAreKeptInTheDeviceFormatOnce) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo;
  logo.masked = true;
  logo.frames.push_back(Frame(kRed, 20, 10));
  LogoFrame second = Frame(kGreen, 30, 20);
  second.mask = SolidJpeg(30, 20, clBlack);
  second.displayTime = 300;
  logo.frames.push_back(second);
  logo.frames[0].displayTime = 300;
  show.AddLogo(logo);
  // At the start and after two whole frame cycles: the same bitmaps, made
  // once at set-up in the format the composition draws, box-sized.
  std::vector<const TBitmap*> first, later;
  bool device = true;
  auto collect = [&device](std::vector<const TBitmap*>& into) {
    const TLogo* l = SaverForm->Show.Logos[0].get();
    for (int f = 0; f < l->FrameCount; ++f) {
      for (const TBitmap* b : {l->Images[f].get(), l->Masks[f].get()}) {
        into.push_back(b);
        device = device && b != nullptr && b->PixelFormat() == pfDevice && b->Width() == l->BigWidth &&
                 b->Height() == l->BigHeight;
      }
    }
  };
  const RunResult run = Play(show.Write(dir), {},
                             {{10, [&](platform::HeadlessPlatform&) { collect(first); }},
                              {2000, [&](platform::HeadlessPlatform&) { collect(later); }}});
  ASSERT_TRUE(run.messages.empty());
  ASSERT_EQ(first.size(), 4u);
  EXPECT_TRUE(device);
  EXPECT_EQ(later, first);
}

// A logo needs no saver form: ReadLogo reads it from the package, and what
// the logo changes on the screen reaches the frame composition only through
// its hooks.
TEST(Logo, ReadWithoutAFormTellsItsHooksOfEveryStepAndMove) {
  TempDir dir;
  ShowBuilder show = BlueShow();
  Logo logo = BouncingLogo();
  logo.frames.push_back(Frame(kRed, 20, 10));
  logo.frames.push_back(Frame(kGreen, 30, 20));
  show.AddLogo(logo);
  platform::HeadlessOptions options;
  options.modulePath = show.Write(dir);
  platform::HeadlessPlatform headless(options);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  TComponent owner(nullptr);
  TJPEGImage jpeg(nullptr);
  std::string calls;  // b: BeforeChange, c: Changed
  TLogo read(&owner, TLogoHooks{[&] { calls += 'b'; }, [&] { calls += 'c'; }});
  std::vector<int> userReads;
  ReadLogo(TLogoSource{package.SettingsList, package, jpeg, 320, 200,
                       [&](int l, TLogo& target) {
                         userReads.push_back(l);
                         // The user's steps are read before the frames'.
                         EXPECT_EQ(target.FrameWidths[0], 0);
                         target.MotionSettings.Speed1 = 7;
                       }},
           0, read);
  EXPECT_EQ(userReads, std::vector<int>{0});
  EXPECT_EQ(read.MotionSettings.Speed1, 7);
  EXPECT_EQ(read.MotionSettings.Speed2, 3);
  ASSERT_EQ(read.FrameCount, 2);
  EXPECT_EQ(read.BigWidth, 40);
  EXPECT_EQ(read.FrameWidths[1], 40);  // every frame a whole box from here on
  ASSERT_TRUE(read.Images[1]);
  EXPECT_TRUE(Near(read.Images[1]->Pixel(20, 15), kGreen));
  EXPECT_EQ(read.Images[1]->Pixel(4, 4), clBlack);  // outside its 30 x 20 picture
  EXPECT_TRUE(calls.empty()) << "reading changes nothing on the screen";

  // Preparing the start changes nothing on the screen and runs no timer;
  // the motion timer starts on its own, and then frame 0 appears at once:
  // a pending frame is composed first, then the composition is told.
  read.PrepareStart();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(read.MotionTimer->Enabled());
  EXPECT_FALSE(read.DisplayTimer->Enabled());
  read.StartMotion();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(read.MotionTimer->Enabled());
  read.StartFrames();
  EXPECT_EQ(calls, "bc");
  calls.clear();
  headless.Loop().RunUntil(250);
  // Two motion ticks (at 100 and 200 ms) moved the box, each after the
  // step Start made, by the user's 7 across and the show's 3 down; no
  // transition ran.
  EXPECT_EQ(calls, "cc");
  EXPECT_EQ(read.Left, 3 * 7);
  EXPECT_EQ(read.Top, 3 * 3);
}

}  // namespace
