// Wipes, diagonals, splits and boxes: step counts and what each step reveals.

#include <gtest/gtest.h>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

using Rows = std::vector<std::string>;

// Runs the transition to its end, collecting the map after every step.
std::vector<Rows> Stages(EffectFixture& f, int limit = 1000) {
  std::vector<Rows> stages;
  for (int i = 0; i < limit; ++i) {
    const bool running = f.fx.Step();
    stages.push_back(Map(f.fx));
    if (!running) break;
  }
  return stages;
}

TEST(Wipes, WipeRightGrowsByStepAndIsCutAtTheEdge) {
  EffectFixture f({.effect = 2, .frame = {10, 2}, .picture = {10, 2}});
  const std::vector<Rows> stages = Stages(f);
  const std::vector<Rows> expected = {
      {"..........", ".........."},
      {"####......", "####......"},
      {"########..", "########.."},
      {"##########", "##########"},
  };
  EXPECT_EQ(stages, expected);
  EXPECT_FALSE(f.fx.Running());
}

struct WipeCase {
  int effect;
  int w, h, step;
  const char* afterSecondStep[3];  // 3 rows of a region at most 6 wide
};

TEST(Wipes, EachWipeGrowsFromItsEdgeAndTakesCeilPlusOneSteps) {
  const WipeCase cases[] = {
      {2, 6, 3, 4, {"####..", "####..", "####.."}},
      {3, 6, 3, 4, {"..####", "..####", "..####"}},
      {4, 6, 3, 2, {"######", "######", "......"}},
      {5, 6, 3, 2, {"......", "######", "######"}},
  };
  for (const WipeCase& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {c.w, c.h}, .picture = {c.w, c.h}, .step = {c.step, c.step}});
    EXPECT_TRUE(f.fx.Step());
    EXPECT_TRUE(f.fx.Step());
    EXPECT_EQ(Map(f.fx), (Rows{c.afterSecondStep[0], c.afterSecondStep[1], c.afterSecondStep[2]}))
        << "effect " << c.effect;
    const int size = c.effect <= 3 ? c.w : c.h;
    EXPECT_EQ(2 + f.RunToEnd(), (size + c.step - 1) / c.step + 1) << "effect " << c.effect;
    EXPECT_EQ(Count(Map(f.fx), '#'), c.w * c.h);
  }
}

TEST(Wipes, WipeUpOfAnEmptyPictureEndsOnTheFirstStepDrawingNothing) {
  EffectFixture f({.effect = 5, .frame = {6, 3}, .picture = {6, 0}});
  EXPECT_FALSE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '.'), 18);
}

TEST(Wipes, OnlyThePictureRectangleChanges) {
  EffectFixture f({.effect = 4, .frame = {8, 5}, .picture = {3, 2}, .step = {4, 1}, .pos = {4, 2}});
  EXPECT_EQ(f.RunToEnd(), 3);
  const Rows expected = {"........", "........", "....###.", "....###.", "........"};
  EXPECT_EQ(Map(f.fx), expected);
}

TEST(Diagonals, FromTopLeftMovesAStaircaseAndEndsAtWPlusH) {
  // Row offsets s = 0 and 4 (4 <= H); cx = 0, 4, 8, 12.
  EffectFixture f({.effect = 6, .frame = {8, 4}, .picture = {8, 4}});
  const std::vector<Rows> stages = Stages(f);
  ASSERT_EQ(stages.size(), 4u);
  EXPECT_EQ(stages[0], (Rows{"####....", "####....", "####....", "####...."}));
  EXPECT_EQ(stages[1], (Rows{"########", "########", "########", "########"}));
  EXPECT_EQ(stages[3], stages[1]);
}

TEST(Diagonals, StairsStepOnePixelSidewaysPerRow) {
  // One-pixel bands: each row's block lies one pixel further left than the
  // row above it; the blocks accumulate.
  EffectFixture f({.effect = 6, .frame = {6, 3}, .picture = {6, 3}, .step = {2, 1}});
  const std::vector<Rows> stages = Stages(f);
  EXPECT_EQ(stages[0], (Rows{"##....", "#.....", "......"}));
  EXPECT_EQ(stages[1], (Rows{"####..", "###...", "##...."}));
  EXPECT_EQ(stages.size(), 6u);  // cx = 0, 2, 4, 6, 8, 10 >= 9
  EXPECT_EQ(Count(stages.back(), '#'), 18);
}

TEST(Diagonals, EachCornerStartsItsStaircaseAndFinishesTheRegion) {
  struct Case {
    int effect;
    int cornerX, cornerY;  // a pixel the second step shows
  };
  const Case cases[] = {{6, 0, 0}, {7, 9, 5}, {8, 0, 5}, {9, 9, 0}};
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {10, 6}, .picture = {10, 6}, .step = {2, 2}});
    EXPECT_TRUE(f.fx.Step());
    EXPECT_TRUE(f.fx.Step());
    const Rows second = Map(f.fx);
    EXPECT_EQ(second[c.cornerY][c.cornerX], '#') << "effect " << c.effect;
    EXPECT_EQ(second[5 - c.cornerY][9 - c.cornerX], '.') << "effect " << c.effect;
    EXPECT_EQ(2 + f.RunToEnd(), 9) << "effect " << c.effect;  // cx = 0 .. 16
    EXPECT_EQ(Count(Map(f.fx), '#'), 60) << "effect " << c.effect;
  }
}

TEST(Diagonals, ABandHeightOfZeroOrLessEndsAndShowsThePictureOnTheLastStep) {
  // The rows of the staircase would never pass the bottom: no staircase is
  // drawn, the transition keeps its length and ends complete.
  for (int effect : {6, 7, 8, 9}) {
    for (int stepY : {0, -3}) {
      EffectFixture f({.effect = effect, .frame = {8, 4}, .picture = {8, 4}, .step = {4, stepY}});
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.fx.Step());
        EXPECT_EQ(Count(Map(f.fx), '.'), 32);
      }
      EXPECT_FALSE(f.fx.Step());  // cx = 12 >= 12
      EXPECT_EQ(Count(Map(f.fx), '#'), 32) << effect << " " << stepY;
    }
  }
}

TEST(Diagonals, AStepXOfZeroNeverFinishesButEveryStepReturns) {
  EffectFixture f({.effect = 7, .frame = {8, 4}, .picture = {8, 4}, .step = {0, 1}});
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(f.fx.Step());
  EXPECT_EQ(f.fx.CountX(), 0);
}

TEST(Splits, SplitOutVerticalEndsOnceTheCounterPassesHalfTheHeight) {
  // H = 100, StepY = 4: cy = 0, 4, ..., 52 (52 > 50), the fourteenth step.
  EffectFixture f({.effect = 11, .frame = {3, 100}, .picture = {3, 100}});
  EXPECT_TRUE(f.fx.Step());
  const Rows first = Map(f.fx);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(first[y], y >= 46 && y < 54 ? "###" : "...") << y;
  EXPECT_EQ(1 + f.RunToEnd(), 14);
  EXPECT_EQ(Count(Map(f.fx), '#'), 300);
}

TEST(Splits, SplitInHorizontalMeetsInTheMiddleColumnAndEndsOnTheThirdStep) {
  EffectFixture f({.effect = 14, .frame = {9, 1}, .picture = {9, 1}});
  const std::vector<Rows> stages = Stages(f);
  const std::vector<Rows> expected = {{"####.####"}, {"#########"}, {"#########"}};
  EXPECT_EQ(stages, expected);
}

TEST(Splits, EachSplitCoversTheRegion) {
  struct Case {
    int effect;
    int steps;
    Rows first;
  };
  // A 6 x 6 region in steps of 2: hh = hw = 3, the counters run 0, 2, 4 > 3.
  const Case cases[] = {
      {11, 3, {"......", "######", "######", "######", "######", "......"}},
      {12, 3, {"######", "######", "......", "......", "######", "######"}},
      {13, 3, {".####.", ".####.", ".####.", ".####.", ".####.", ".####."}},
      {14, 3, {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##"}},
  };
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {6, 6}, .picture = {6, 6}, .step = {2, 2}});
    const std::vector<Rows> stages = Stages(f);
    EXPECT_EQ(stages.front(), c.first) << "effect " << c.effect;
    EXPECT_EQ(static_cast<int>(stages.size()), c.steps) << "effect " << c.effect;
    EXPECT_EQ(Count(stages.back(), '#'), 36) << "effect " << c.effect;
  }
}

TEST(Splits, TheEndTestIsStrictlyGreaterThanHalf) {
  // An 8 x 8 region in steps of 2: the counter reaches half (4) on the third
  // step, where the bands already cover the region, and ends on the fourth.
  for (int effect = 11; effect <= 14; ++effect) {
    EffectFixture f({.effect = effect, .frame = {8, 8}, .picture = {8, 8}, .step = {2, 2}});
    const std::vector<Rows> stages = Stages(f);
    EXPECT_EQ(stages.size(), 4u) << "effect " << effect;
    EXPECT_EQ(Count(stages[2], '#'), 64) << "effect " << effect;
  }
}

TEST(Boxes, BoxOutRunsUntilBothCountersPassTheWholeRegion) {
  // Covered once cx >= 50, but it runs until cx = cy = 104: 27 steps.
  EffectFixture f({.effect = 16, .frame = {100, 50}, .picture = {100, 50}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '#'), 0);
  EXPECT_TRUE(f.fx.Step());
  const Rows second = Map(f.fx);
  EXPECT_EQ(Count(second, '#'), 8 * 8);
  EXPECT_EQ(second[21].substr(46, 8), "########");
  EXPECT_EQ(second[20][50], '.');
  EXPECT_EQ(2 + f.RunToEnd(), 27);
  EXPECT_EQ(Count(Map(f.fx), '#'), 5000);
}

TEST(Boxes, BoxInOnAPortraitPictureUsesTheLargerSideAndHalfSum) {
  // W = 50, H = 100: R = 100, B = 75, x0 = -25, y0 = 0; the top band alone
  // covers the region by the end; cx = cy = 104 ends it after 27 steps.
  EffectFixture f({.effect = 15, .frame = {50, 100}, .picture = {50, 100}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_TRUE(f.fx.Step());
  const Rows second = Map(f.fx);
  EXPECT_EQ(second[0], std::string(50, '#'));  // top band, rows 0..3
  EXPECT_EQ(second[3], std::string(50, '#'));
  EXPECT_EQ(second[4], std::string(50, '.'));  // the left band lies outside (x < 0)
  EXPECT_EQ(second[71], std::string(50, '#'));  // bottom band, rows 71..74
  EXPECT_EQ(second[75], std::string(50, '.'));
  EXPECT_EQ(2 + f.RunToEnd(), 27);
  EXPECT_EQ(Count(Map(f.fx), '#'), 5000);
}

TEST(Boxes, BoxInOnALandscapePictureClosesInFromTheFourSides) {
  // W = 8, H = 4: R = 8, B = 2 + 4 = 6, x0 = 0, y0 = 2 - 4 = -2.
  EffectFixture f({.effect = 15, .frame = {8, 4}, .picture = {8, 4}, .step = {1, 1}});
  f.fx.Step();
  f.fx.Step();
  f.fx.Step();  // cx = cy = 2
  const Rows expected = {"##....##", "##....##", "##....##", "##....##"};
  EXPECT_EQ(Map(f.fx), expected);  // top and bottom bands lie outside the region
  f.fx.Step();  // cx = cy = 3: the top band reaches row 0, the bottom band row 3
  const Rows third = {"########", "###..###", "###..###", "########"};
  EXPECT_EQ(Map(f.fx), third);
}

}  // namespace

namespace {

// A wipe or the growing box that draws only the strips its band adds gives,
// at every step, what drawing the whole band gives: the old frame with the
// band over it (the box: with every band so far), through steps that grow,
// stand, shrink and jump, a picture that moves, and the caller drawing on
// the frame in between.
TEST(BgEffectWipes, EveryStepShowsWhatTheWholeBandGives) {
  const int steps[] = {4, 7, 0, 5, -3, 9, 1, 40, -50, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
  constexpr int kW = 30, kH = 24, kPicW = 26, kPicH = 20, kPicY = 3;
  for (int effect : {2, 3, 4, 5, 16}) {
    SCOPED_TRACE(effect);
    EffectFixture f({.effect = effect, .frame = {kW, kH}, .picture = {kPicW, kPicH}, .pos = {2, kPicY}});
    int count = 0;  // the band the next step draws
    int posX = 2;
    // The box keeps every band it drew; a wipe shows its band alone.
    std::vector<std::vector<bool>> shown(kH, std::vector<bool>(kW, false));
    for (int i = 0; i < 20; ++i) {
      // The picture moves one pixel (the box would leave its earlier bands
      // where they were, which Map cannot tell).
      if (i == 11 && effect != 16) posX = 3;
      f.fx.SetPosX(posX);
      if (i == 14) {
        FillBitmap(f.fx.OutputBitmap(), kOld);  // the caller draws
        for (auto& row : shown) row.assign(kW, false);
      }
      const bool running = f.fx.Step();
      // The band of the picture this step draws, in the picture.
      int64_t l = 0, t = 0, r = kPicW, b = kPicH;
      switch (effect) {
        case 2: r = count; break;
        case 3: l = kPicW - count; break;
        case 4: b = count; break;
        case 5: t = kPicH - count; break;
        default: l = kPicW / 2 - count, r = kPicW / 2 + count, t = kPicH / 2 - count, b = kPicH / 2 + count;
      }
      if (r < l) std::swap(l, r);
      if (b < t) std::swap(t, b);
      Rows expected;
      for (int y = 0; y < kH; ++y) {
        std::string row;
        for (int x = 0; x < kW; ++x) {
          const int px = x - posX, py = y - kPicY;
          const bool inBand = px >= 0 && px < kPicW && py >= 0 && py < kPicH && px >= l && px < r && py >= t && py < b;
          if (effect != 16) shown[y][x] = false;
          if (inBand) shown[y][x] = true;
          row += shown[y][x] ? '#' : '.';
        }
        expected.push_back(row);
      }
      ASSERT_EQ(Map(f.fx.OutputBitmap(), 0, 0, kW, kH, posX, kPicY), expected) << "step " << i;
      if (!running) break;
      f.fx.SetStepX(steps[i]);
      f.fx.SetStepY(steps[i]);
      count += i == 0 ? 4 : steps[i - 1];
    }
  }
}

}  // namespace
