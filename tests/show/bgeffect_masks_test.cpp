// The iris and the sweeping hands: step counts, what shows at known hand
// positions, and that the mask composition shows only new or old pixels.

#include <gtest/gtest.h>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

using Rows = std::vector<std::string>;

// Steps until CountX reaches cx (the counter the next step draws with).
void StepTo(EffectFixture& f, int cx) {
  while (f.fx.CountX() < cx) ASSERT_TRUE(f.fx.Step());
}

TEST(Iris, GrowsFromTheCentreAndEndsWithTheQuarterWidthMargin) {
  // W = 200, H = 100, steps 4: ends on the step with cx = cy = 152
  // (152 >= 100 + 50 and 152 >= 50 + 50), the 39th.
  EffectFixture f({.effect = 34, .frame = {200, 100}, .picture = {200, 100}});
  StepTo(f, 40);
  ASSERT_TRUE(f.fx.Step());  // drawn with radius 40
  const Rows map = Map(f.fx);
  EXPECT_EQ(map[50][100], '#');
  EXPECT_EQ(map[50][100 + 30], '#');
  EXPECT_EQ(map[50 - 30][100], '#');
  EXPECT_EQ(map[50][100 + 45], '.');
  EXPECT_EQ(map[50 + 30][100 + 30], '.');  // 42.4 from the centre
  EXPECT_EQ(map[0][0], '.');
  EXPECT_EQ(Count(map, '?'), 0);
  EXPECT_EQ(11 + f.RunToEnd(), 39);
  EXPECT_EQ(Count(Map(f.fx), '#'), 20000);
}

TEST(Iris, OnAPortraitPictureBothCountersUseTheQuarterOfTheWidth) {
  // W = 40, H = 100: ends once cx >= 20 + 10 and cy >= 50 + 10, so at
  // cx = cy = 60, the 16th step; the ellipse then covers the region.
  EffectFixture f({.effect = 34, .frame = {40, 100}, .picture = {40, 100}});
  EXPECT_EQ(f.RunToEnd(), 16);
  EXPECT_EQ(Count(Map(f.fx), '#'), 4000);
}

TEST(Sweeps, EachHandSweepsHalfATurnIn91StepsAndEndsWithTheWholePicture) {
  struct Case {
    int effect;
    // After the step with cx = 180 (the hand half-way): a pixel on the swept
    // side and one on the side still to come.
    int sweptX, sweptY, unsweptX, unsweptY;
  };
  // Region 40 x 30: the pivot halves are hw = 20, hh = 15.
  const Case cases[] = {
      {35, 20, 5, 20, 25},   // up through right to down: the upper half is swept
      {36, 30, 15, 10, 15},  // right through down to left: the right half
      {37, 20, 25, 20, 5},   // down through left to up: the lower half
      {38, 10, 15, 30, 15},  // left through up to right: the left half
  };
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {40, 30}, .picture = {40, 30}});
    ASSERT_TRUE(f.fx.Step());
    EXPECT_EQ(Count(Map(f.fx), '#'), 0) << "effect " << c.effect << ": nothing swept yet";
    StepTo(f, 180);
    ASSERT_TRUE(f.fx.Step());
    const Rows map = Map(f.fx);
    EXPECT_EQ(map[c.sweptY][c.sweptX], '#') << "effect " << c.effect;
    EXPECT_EQ(map[c.unsweptY][c.unsweptX], '.') << "effect " << c.effect;
    EXPECT_GT(Count(map, '#'), 1200 / 2 - 60) << "effect " << c.effect;
    EXPECT_GT(Count(map, '.'), 1200 / 2 - 60) << "effect " << c.effect;
    EXPECT_EQ(Count(map, '?'), 0) << "effect " << c.effect;
    EXPECT_EQ(46 + f.RunToEnd(), 91) << "effect " << c.effect;
    EXPECT_EQ(Count(Map(f.fx), '#'), 1200) << "effect " << c.effect;
  }
}

TEST(Sweeps, TheSweptPartOnlyGrows) {
  for (int effect = 35; effect <= 39; ++effect) {
    EffectFixture f({.effect = effect, .frame = {30, 20}, .picture = {30, 20}, .step = {6, 6}});
    int last = 0;  // the hand itself shows the old picture, so allow its length
    for (bool running = true; running;) {
      running = f.fx.Step();
      const int shown = Count(Map(f.fx), '#');
      EXPECT_GE(shown, last - 40) << "effect " << effect << " at cx " << f.fx.CountX();
      last = shown;
    }
    EXPECT_EQ(last, 600) << "effect " << effect;
  }
}

TEST(ClockSweep, TurnsOnceFromTwelveOClockAndEndsOnThe360thStep) {
  // StepX = 1: hands at cx = 0 to 358; the step with cx = 359 ends it.
  EffectFixture f({.effect = 39, .frame = {40, 40}, .picture = {40, 40}, .step = {1, 1}});
  ASSERT_TRUE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '#'), 0);
  StepTo(f, 90);
  ASSERT_TRUE(f.fx.Step());  // the hand at three o'clock
  Rows map = Map(f.fx);
  EXPECT_EQ(map[10][30], '#');  // the top-right quarter is swept
  EXPECT_EQ(map[10][10], '.');
  EXPECT_EQ(map[30][30], '.');
  EXPECT_EQ(map[30][10], '.');
  StepTo(f, 270);
  ASSERT_TRUE(f.fx.Step());  // nine o'clock: all but the top-left quarter
  map = Map(f.fx);
  EXPECT_EQ(map[10][30], '#');
  EXPECT_EQ(map[30][30], '#');
  EXPECT_EQ(map[30][10], '#');
  EXPECT_EQ(map[10][10], '.');
  EXPECT_EQ(Count(map, '?'), 0);
  EXPECT_EQ(271 + f.RunToEnd(), 360);
  EXPECT_EQ(Count(Map(f.fx), '#'), 1600);
}

TEST(MaskEffects, ComposeOnlyTheRegionAndKeepTheFrameAroundIt) {
  for (int effect = 34; effect <= 39; ++effect) {
    EffectFixture f({.effect = effect, .frame = {30, 20}, .picture = {10, 8}, .step = {3, 3}, .pos = {12, 6}});
    for (bool running = true; running;) {
      running = f.fx.Step();
      const Rows map = Map(f.fx);
      ASSERT_EQ(Count(map, '?'), 0) << "effect " << effect;
    }
    EXPECT_EQ(Count(Map(f.fx), '#'), 80) << "effect " << effect;
  }
}

}  // namespace
