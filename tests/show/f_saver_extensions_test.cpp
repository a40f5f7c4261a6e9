// The slideshow's optional settings on whole headless shows: pictures
// fitted to the window (BgFit{n}, StartUpFit), the step of the plain
// effects (BgStepX{n}, BgStepY{n}), the shuffled order (BgOrder,
// BgOrderSeed), and shows without them playing frame for frame as before.

#include <gtest/gtest.h>

#include "show/bgeffect.h"
#include "show/bgorder.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kBlue = RGBColor(30, 40, 210);
constexpr TColor kRed = RGBColor(220, 30, 30);

// A blue picture with a red border of a fiftieth of its width.
const std::vector<uint8_t>& FramedJpeg(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
  auto& jpeg = made[{width, height}];
  if (jpeg.empty()) {
    const int border = width / 50;
    jpeg = Jpeg(width, height, [=](int x, int y) {
      const bool edge = x < border || y < border || x >= width - border || y >= height - border;
      return edge ? kRed : kBlue;
    });
  }
  return jpeg;
}

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right, bottom inclusive
};

// The smallest rectangle holding every pixel that is not black.
Box LitBox(const platform::HeadlessImage& shot) {
  Box box;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const TColor c = At(shot, x, y);
      if (RedOf(c) + GreenOf(c) + BlueOf(c) < 60) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

struct FitRun {
  int width, height;          // the picture
  int screenWidth, screenHeight;
  const char* fit;
  int left, top, right, bottom;  // the expected rectangle, right and bottom exclusive
};

TEST(SaverFit, PicturesFillTheirFittedRectangleOnEveryWindow) {
  const FitRun runs[] = {
      {4000, 3000, 1920, 1080, "contain", 240, 0, 1680, 1080},
      {4000, 3000, 1920, 1080, "cover", 0, -180, 1920, 1260},
      {4000, 3000, 1280, 1024, "contain", 0, 32, 1280, 992},
      {4000, 3000, 1280, 1024, "cover", -42, 0, 1323, 1024},
      {1050, 1400, 1920, 1080, "contain", 555, 0, 1365, 1080},
      {1050, 1400, 1920, 1080, "cover", 0, -740, 1920, 1820},
      {1050, 1400, 1280, 1024, "contain", 256, 0, 1024, 1024},
      {1050, 1400, 1280, 1024, "cover", 0, -341, 1280, 1366},
  };
  for (const FitRun& r : runs) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " " + r.fit + " on " +
                 std::to_string(r.screenWidth) + "x" + std::to_string(r.screenHeight));
    TempDir dir;
    ShowBuilder show;
    Background b;
    b.jpeg = FramedJpeg(r.width, r.height);
    b.displayTime = 10000;
    show.AddBackground(b);
    show.Set("BgFit0", r.fit);
    RunOptions options;
    options.width = r.screenWidth;
    options.height = r.screenHeight;
    const RunResult run = RunShow(show.Write(dir), options, {100});
    ASSERT_TRUE(run.messages.empty());
    const auto& shot = run.shots.at(100);
    // What the screen shows of the expected rectangle.
    const Box lit = LitBox(shot);
    EXPECT_NEAR(lit.left, std::max(r.left, 0), 1);
    EXPECT_NEAR(lit.top, std::max(r.top, 0), 1);
    EXPECT_NEAR(lit.right + 1, std::min(r.right, r.screenWidth), 1);
    EXPECT_NEAR(lit.bottom + 1, std::min(r.bottom, r.screenHeight), 1);
    // The picture's border shows where its edge is on the screen, and is
    // cut away where the window is smaller than the fitted picture.
    const int midX = (lit.left + lit.right) / 2, midY = (lit.top + lit.bottom) / 2;
    EXPECT_TRUE(Near(At(shot, midX, midY), kBlue, 12));
    EXPECT_TRUE(Near(At(shot, lit.left + 2, midY), r.left >= 0 ? kRed : kBlue, 40));
    EXPECT_TRUE(Near(At(shot, lit.right - 2, midY), r.right <= r.screenWidth ? kRed : kBlue, 40));
    EXPECT_TRUE(Near(At(shot, midX, lit.top + 2), r.top >= 0 ? kRed : kBlue, 40));
    EXPECT_TRUE(Near(At(shot, midX, lit.bottom - 2), r.bottom <= r.screenHeight ? kRed : kBlue, 40));
  }
}

TEST(SaverFit, StartUpPictureIsFittedAndOffsetsAndColoursStillCount) {
  TempDir dir;
  ShowBuilder show;
  show.SetStartup(FramedJpeg(1050, 1400), 500);
  show.Set("StartUpFit", "contain");
  Background b;
  b.jpeg = SolidJpeg(40, 20, kBlue);  // a stamp, made to fill the height
  b.posX = 10;
  b.red = 0, b.green = 200, b.blue = 0;
  b.fullScreen = true;
  b.displayTime = 10000;
  show.AddBackground(b);
  show.Set("BgFit0", "contain");
  // Start-up 810 x 1080 of 1920 x 1080 -> on 320 x 200: 150 x 200 at 85.
  const RunResult run = Play(show.Write(dir), {1200, 1700});
  const Box startup = LitBox(run.shots.at(1200));
  EXPECT_NEAR(startup.left, 85, 1);
  EXPECT_NEAR(startup.right + 1, 235, 1);
  EXPECT_EQ(startup.top, 0);
  EXPECT_EQ(startup.bottom, 199);
  // The background: 320 x 160 would be the contain size by width... its
  // aspect 2:1 is wider than 8:5, so 320 x 160, at 0 + 20 and 20, green
  // around it (FullScreen).
  const auto& shot = run.shots.at(1700);
  EXPECT_TRUE(Near(At(shot, 25, 100), kBlue));
  EXPECT_TRUE(Near(At(shot, 160, 21), kBlue));
  EXPECT_TRUE(Near(At(shot, 160, 178), kBlue));
  EXPECT_TRUE(Near(At(shot, 160, 10), RGBColor(0, 200, 0)));
  EXPECT_TRUE(Near(At(shot, 160, 190), RGBColor(0, 200, 0)));
  EXPECT_TRUE(Near(At(shot, 10, 100), RGBColor(0, 200, 0)));
}

// A palette display scales in true colour and then maps the picture to 256
// colours: the slot holds an 8-bit picture of the fitted size whose colour
// is right on average.
TEST(SaverFit, PaletteDisplayMapsTheFittedPicture) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = SolidJpeg(1600, 1000, RGBColor(180, 90, 40));
  b.displayTime = 10000;
  show.AddBackground(b);
  show.Set("BgFit0", "contain");
  RunOptions options;
  options.colorCount = platform::kPaletteColors;
  int width = 0, height = 0;
  bool eightBit = false;
  const RunResult run = RunShow(show.Write(dir), options, {100}, {{50, [&](platform::HeadlessPlatform&) {
                                                                    width = SaverForm->Show.BgSlots[0].Bitmap->Width();
                                                                    height = SaverForm->Show.BgSlots[0].Bitmap->Height();
                                                                    eightBit = SaverForm->Show.BgSlots[0].Bitmap->PixelFormat() == pf8bit;
                                                                  }}});
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_TRUE(eightBit);
  int r = 0, g = 0, bl = 0;
  for (int y = 96; y < 104; ++y)
    for (int x = 156; x < 164; ++x) {
      const TColor c = At(run.shots.at(100), x, y);
      r += RedOf(c), g += GreenOf(c), bl += BlueOf(c);
    }
  EXPECT_TRUE(Near(RGBColor(r / 64, g / 64, bl / 64), RGBColor(180, 90, 40), 16));
}

TEST(SaverFit, UserFullScreenOptionStretchesTheFittedPictureAsBefore) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = SolidJpeg(100, 50, kBlue);
  b.displayTime = 10000;
  show.AddBackground(b);
  show.Set("BgFit0", "contain");
  RunOptions options;
  options.saverValues["BgFullScreen"] = 1;
  const RunResult run = RunShow(show.Write(dir), options, {100});
  const Box lit = LitBox(run.shots.at(100));
  EXPECT_EQ(lit.left, 0);
  EXPECT_EQ(lit.top, 0);
  EXPECT_EQ(lit.right, 319);
  EXPECT_EQ(lit.bottom, 199);
}

// The pictures and effects of a show, played with the optional keys absent
// and with them set to values that mean "as before": the frames are the
// same, byte for byte; a real fit changes them.
TEST(SaverFit, ShowsWithoutTheNewKeysPlayFrameForFrameAsBefore) {
  auto build = [](const std::map<std::string, std::string>& extra) {
    ShowBuilder show;
    show.SetStartup(Jpeg(400, 300, [](int x, int y) { return RGBColor(x % 256, y % 256, 90); }), 500);
    Background b;
    b.jpeg = Jpeg(500, 150, [](int x, int y) { return RGBColor(200, x % 256, y % 256); });
    b.effect = 2;  // WipeRight
    b.displayTime = 300;
    b.posX = -7;
    show.AddBackground(b);
    b.jpeg = Jpeg(90, 260, [](int x, int y) { return RGBColor(y % 256, 40, x % 256); });
    b.effect = 16;  // BoxOut
    show.AddBackground(b);
    for (const auto& [key, value] : extra) show.Set(key, value);
    return show;
  };
  std::vector<int64_t> times;
  for (int64_t t = 1000; t <= 6000; t += 125) times.push_back(t);
  TempDir dir;
  const RunResult plain = Play(build({}).Write(dir, "Plain.scr"), times);
  const RunResult same = Play(build({{"BgFit0", "none"},
                                     {"BgFit1", "Contain"},
                                     {"StartUpFit", ""},
                                     {"BgOrder", "sequential"}})
                                  .Write(dir, "Same.scr"),
                              times);
  const RunResult fitted = Play(build({{"BgFit1", "contain"}}).Write(dir, "Fitted.scr"), times);
  ASSERT_EQ(plain.shots.size(), times.size());
  int differing = 0;
  for (int64_t t : times) {
    EXPECT_EQ(plain.shots.at(t).pixels, same.shots.at(t).pixels) << t;
    differing += plain.shots.at(t).pixels != fitted.shots.at(t).pixels;
  }
  EXPECT_GT(differing, 0);
  // A step of 4 written out is the step the effects take without the key.
  const RunResult four = Play(build({{"BgStepX0", "4"}, {"BgStepY0", "4"}, {"BgStepX1", "4"}, {"BgStepY1", "4"}})
                                  .Write(dir, "Four.scr"),
                              times);
  for (int64_t t : times) EXPECT_EQ(plain.shots.at(t).pixels, four.shots.at(t).pixels) << t;
}

TEST(SaverStep, StepKeysSetThePaceOfThePlainEffects) {
  struct Case {
    const char* stepX;
    const char* stepY;
    int effect;
    int steps;
  };
  // 320 x 200: a WipeRight of 16 a step takes ceil(320 / 16) + 1 steps, a
  // WipeDown of 50 ceil(200 / 50) + 1; a step below 1 counts as 1; block
  // effects keep their block sizes (32 x 32 blocks: 10 x 7).
  const Case cases[] = {
      {"16", nullptr, 2, 21}, {nullptr, "50", 4, 5}, {"0", nullptr, 2, 321}, {"16", "16", 29, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    TempDir dir;
    ShowBuilder show;
    Background b;
    b.jpeg = SolidJpeg(320, 200, kRed);
    b.displayTime = 1000;
    show.AddBackground(b);
    b.jpeg = SolidJpeg(320, 200, kBlue);
    b.effect = c.effect;
    b.blockX = b.blockY = 32;
    show.AddBackground(b);
    if (c.stepX) show.Set("BgStepX1", c.stepX);
    if (c.stepY) show.Set("BgStepY1", c.stepY);
    int64_t transitionEnd = -1;
    std::multimap<int64_t, Probe> probes;
    for (int64_t t = 1025; t <= 30000; t += 25) {
      probes.emplace(t + 1, [t, &transitionEnd](platform::HeadlessPlatform&) {
        if (transitionEnd < 0 && !SaverForm->Show.BackgroundEffect->Running()) transitionEnd = t;
      });
    }
    Play(show.Write(dir), {}, probes, 26000);
    EXPECT_EQ(transitionEnd, 1000 + c.steps * 25);
  }
}

// Under the user's full-screen option the steps of the slot loaded before
// stay (4 here) unless the slot has step keys of its own.
TEST(SaverStep, FullScreenOptionTakesOnlyTheSlotsOwnStep) {
  for (const char* step : {"16", ""}) {
    SCOPED_TRACE(step);
    TempDir dir;
    ShowBuilder show;
    show.AddBackground(Background{SolidJpeg(100, 60, kRed)});
    Background b;
    b.jpeg = SolidJpeg(100, 60, kBlue);
    b.effect = 2;
    show.AddBackground(b);
    if (*step) show.Set("BgStepX1", step);
    RunOptions options;
    options.saverValues["BgFullScreen"] = 1;
    int64_t transitionEnd = -1;
    std::multimap<int64_t, Probe> probes;
    for (int64_t t = 1025; t <= 4000; t += 25) {
      probes.emplace(t + 1, [t, &transitionEnd](platform::HeadlessPlatform&) {
        if (transitionEnd < 0 && !SaverForm->Show.BackgroundEffect->Running()) transitionEnd = t;
      });
    }
    RunShow(show.Write(dir), options, {}, probes, 4001);
    // The stretched picture is the whole 320-pixel frame.
    EXPECT_EQ(transitionEnd, 1000 + (*step ? 21 : 81) * 25);
  }
}

TEST(SaverStep, MalformedStepKeyIsAConversionError) {
  TempDir dir;
  ShowBuilder show;
  show.AddBackground(Background{SolidJpeg(32, 20, kRed)});
  show.Set("BgStepX0", "4 ");
  const RunResult run = Play(show.Write(dir), {100});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "'4 ' is not a valid integer value.");
}

TEST(BgOrder, GeneratorIsSplitMix32) {
  TOrderRandom random(0);
  EXPECT_EQ(random.Next(), 0x92ca2f0eu);
  EXPECT_EQ(random.Next(), 0x3cd6e3f3u);
  EXPECT_EQ(random.Next(), 0x1b147dccu);
  TOrderRandom other(12345);
  EXPECT_EQ(other.Next(), 1200724404u);
  for (uint32_t bound : {1u, 2u, 3u, 7u, 1000u}) {
    for (int i = 0; i < 100; ++i) EXPECT_LT(other.Below(bound), bound);
  }
}

TEST(BgOrder, PlainOrderRunsRoundWithoutTheKey) {
  TBgOrder order;
  order.Start(3);
  int32_t slot = order.First();
  std::vector<int32_t> seen{slot};
  for (int i = 0; i < 6; ++i) seen.push_back(slot = order.Next(slot));
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  order.Start(1);
  EXPECT_EQ(order.First(), 0);
  EXPECT_EQ(order.Next(0), 0);
}

// The colour of picture n of the shuffle show.
TColor Shade(int n) { return RGBColor(40 + 50 * n, 200 - 40 * n, (n * 90) % 256); }

std::vector<int> ShuffledRun(const std::string& seed, int pictures, int shown, bool startup) {
  TempDir dir;
  ShowBuilder show;
  if (startup) show.SetStartup(SolidJpeg(64, 40, clWhite), 200);
  for (int n = 0; n < pictures; ++n) {
    Background b;
    b.jpeg = SolidJpeg(64, 40, Shade(n));
    b.displayTime = 100;
    show.AddBackground(b);
  }
  show.Set("BgOrder", "shuffle");
  if (!seed.empty()) show.Set("BgOrderSeed", seed);
  // Each picture stays 100 ms plus its one step of 25 ms. Without a
  // start-up picture the first is shown at once; with one, after its black
  // second and display time, one step later.
  const int64_t first = startup ? 1000 + 200 + 25 : 0;
  std::vector<int64_t> times;
  if (startup) times.push_back(1100);
  for (int k = 0; k < shown; ++k) times.push_back(first + 125 * k + 60);
  const RunResult run = Play(show.Write(dir), times);
  std::vector<int> order;
  for (int64_t t : times) {
    const TColor c = At(run.shots.at(t), 160, 100);
    int found = -1;
    if (Near(c, clWhite)) found = 99;
    for (int n = 0; n < pictures; ++n)
      if (Near(c, Shade(n))) found = n;
    order.push_back(found);
  }
  return order;
}

TEST(BgOrder, ShuffleVisitsEveryPictureOnceACycleNeverTwiceInARow) {
  constexpr int kPictures = 5, kCycles = 5;
  const std::vector<int> order = ShuffledRun("77", kPictures, kPictures * kCycles, false);
  bool plain = true;
  for (int c = 0; c < kCycles; ++c) {
    std::vector<int> cycle(order.begin() + c * kPictures, order.begin() + (c + 1) * kPictures);
    std::vector<int> sorted = cycle;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4})) << "cycle " << c;
    plain = plain && cycle == std::vector<int>{0, 1, 2, 3, 4};
  }
  EXPECT_FALSE(plain);
  for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
  // The same seed, the same order; another seed, another.
  EXPECT_EQ(ShuffledRun("77", kPictures, kPictures * kCycles, false), order);
  EXPECT_NE(ShuffledRun("78", kPictures, kPictures * kCycles, false), order);
}

TEST(BgOrder, StartUpPictureStaysFirstAndTwoPicturesAlternate) {
  const std::vector<int> order = ShuffledRun("5", 2, 8, true);
  EXPECT_EQ(order[0], 99);
  for (size_t i = 2; i < order.size(); ++i) {
    EXPECT_NE(order[i], order[i - 1]) << i;
    EXPECT_TRUE(order[i] == 0 || order[i] == 1);
  }
  // Without a seed the order still holds every picture once a cycle.
  const std::vector<int> unseeded = ShuffledRun("", 3, 9, false);
  for (int c = 0; c < 3; ++c) {
    std::vector<int> cycle(unseeded.begin() + 3 * c, unseeded.begin() + 3 * c + 3);
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, (std::vector<int>{0, 1, 2}));
  }
}

}  // namespace
