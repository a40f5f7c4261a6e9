// The pattern dissolve and the block reveals: stages, block order, step
// counts and block size 0.

#include <gtest/gtest.h>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

using Rows = std::vector<std::string>;

TEST(PatternDissolve, TheFirstStageShowsExactlyTheBlackPixelsOfTheFirstPattern) {
  EffectFixture f({.effect = 10, .frame = {16, 16}, .picture = {16, 16}});
  EXPECT_TRUE(f.fx.Step());
  const Rows map = Map(f.fx);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool black = (x % 8 == 1 || x % 8 == 5) && (y % 8 == 1 || y % 8 == 5);
      EXPECT_EQ(map[y][x], black ? '#' : '.') << x << "," << y;
    }
  }
}

TEST(PatternDissolve, EightEverDenserStagesThenTheWholePictureOnTheNinthStep) {
  // A place at multiples of 8 inside a larger frame; StepX and StepY play
  // no part.
  EffectFixture f({.effect = 10, .frame = {40, 24}, .picture = {16, 16}, .step = {0, -3}, .pos = {8, 8}});
  const int perCell[8] = {4, 8, 16, 32, 40, 48, 56, 60};
  Rows before = Map(f.fx.PreviousBitmap(), 0, 0, 40, 24, 8, 8);
  for (int k = 0; k < 8; ++k) {
    ASSERT_TRUE(f.fx.Step());
    const Rows map = Map(f.fx);
    EXPECT_EQ(Count(map, '#'), 4 * perCell[k]) << "stage " << k;
    EXPECT_EQ(Count(map, '?'), 0) << "stage " << k;
    // A stage keeps every new pixel of the one before.
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (before[y][x] == '#') {
          EXPECT_EQ(map[y][x], '#') << k << ": " << x << "," << y;
        }
      }
    }
    before = map;
  }
  EXPECT_FALSE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '#'), 256);
  EXPECT_EQ(Count(Map(f.fx), '.'), 40 * 24 - 256);
}

TEST(PatternDissolve, OffTheEightPixelGridTheStagesAreMixedButTheEndIsClean) {
  EffectFixture f({.effect = 10, .frame = {20, 20}, .picture = {16, 16}, .pos = {3, 2}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_GT(Count(Map(f.fx), '?'), 0);  // cleared and kept pixels do not coincide
  EXPECT_EQ(1 + f.RunToEnd(), 9);
  EXPECT_EQ(Count(Map(f.fx), '#'), 256);
  EXPECT_EQ(Count(Map(f.fx), '?'), 0);
}

TEST(PatternDissolve, ACounterLeftOutsideTheStagesFinishesInsteadOfReadingPastThePatterns) {
  // The effect number changes during a running wipe, whose counter is 20.
  EffectFixture f({.effect = 2, .frame = {100, 2}, .picture = {100, 2}});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(f.fx.Step());
  ASSERT_EQ(f.fx.CountX(), 24);
  f.fx.SetEffectType(10);
  EXPECT_FALSE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '#'), 200);
}

// The step on which each pixel of the output first showed the new picture,
// 0 for never.
std::vector<std::vector<int>> RevealSteps(EffectFixture& f, int w, int h, int* steps) {
  std::vector<std::vector<int>> when(h, std::vector<int>(w, 0));
  int step = 0;
  for (bool running = true; running && step < 10000;) {
    running = f.fx.Step();
    ++step;
    const Rows map = Map(f.fx);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (map[y][x] == '#' && when[y][x] == 0) when[y][x] = step;
  }
  *steps = step;
  return when;
}

TEST(Blocks, EachBlockEffectRevealsItsBlocksInOrder) {
  struct Probe {
    int x, y, step;
  };
  struct Case {
    int effect;
    int w, h;
    int steps;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Rows from the top, left to right: (0,0), (25,0), (0,25), (25,25).
      {29, 50, 30, 4, {{0, 0, 1}, {24, 24, 1}, {25, 0, 2}, {49, 24, 2}, {0, 25, 3}, {49, 29, 4}}},
      // Right to left with W = 60: x = (35,60), (10,35), (-15,10) per row.
      {30, 60, 30, 6, {{59, 0, 1}, {35, 0, 1}, {34, 0, 2}, {10, 0, 2}, {9, 0, 3}, {0, 0, 3},
                       {59, 29, 4}, {34, 25, 5}, {0, 29, 6}}},
      // Columns from the left, top to bottom: y = 0 and 25 in each.
      {31, 50, 30, 4, {{0, 0, 1}, {0, 25, 2}, {25, 0, 3}, {49, 29, 4}}},
      // Columns from the left, bottom to top: y = (5,30), then (-20,5).
      {32, 50, 30, 4, {{0, 29, 1}, {0, 5, 1}, {0, 4, 2}, {0, 0, 2}, {25, 29, 3}, {49, 0, 4}}},
  };
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {c.w, c.h}, .picture = {c.w, c.h}, .step = {25, 25}});
    int steps = 0;
    const auto when = RevealSteps(f, c.w, c.h, &steps);
    EXPECT_EQ(steps, c.steps) << "effect " << c.effect;
    for (const Probe& p : c.probes)
      EXPECT_EQ(when[p.y][p.x], p.step) << "effect " << c.effect << " at " << p.x << "," << p.y;
    for (const auto& row : when)
      for (int s : row) EXPECT_GT(s, 0) << "effect " << c.effect << " leaves a pixel out";
  }
}

TEST(Blocks, StepCountIsTheNumberOfBlocks) {
  struct Size {
    int w, h, sx, sy;
  };
  const Size sizes[] = {{50, 30, 25, 25}, {7, 5, 2, 3}, {1, 1, 5, 5}, {12, 12, 1, 4}};
  for (int effect = 29; effect <= 32; ++effect) {
    for (const Size& s : sizes) {
      EffectFixture f({.effect = effect, .frame = {s.w, s.h}, .picture = {s.w, s.h}, .step = {s.sx, s.sy}});
      const int blocks = ((s.w + s.sx - 1) / s.sx) * ((s.h + s.sy - 1) / s.sy);
      EXPECT_EQ(f.RunToEnd(), blocks) << effect << ": " << s.w << "x" << s.h;
      EXPECT_EQ(Count(Map(f.fx), '#'), s.w * s.h) << effect << ": " << s.w << "x" << s.h;
    }
  }
}

TEST(Blocks, ABlockSizeOfZeroNeverFinishesButEveryStepReturns) {
  for (int effect = 29; effect <= 32; ++effect) {
    for (auto [sx, sy] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
      EffectFixture f({.effect = effect, .frame = {10, 10}, .picture = {10, 10}, .step = {sx, sy}});
      for (int i = 0; i < 500; ++i) ASSERT_TRUE(f.fx.Step()) << effect << " " << sx << "x" << sy;
    }
  }
}

}  // namespace
