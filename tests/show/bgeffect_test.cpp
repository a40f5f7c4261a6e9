// TBgEffect as a component: start values, frame size, Step's life cycle,
// placement (FullScreen, Tiled, Moved, MovedHV) and the pattern brushes.

#include "show/bgeffect.h"

#include <gtest/gtest.h>

#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

TEST(BgEffectComponent, StartsWithItsDefaultProperties) {
  TBgEffect fx(nullptr);
  EXPECT_EQ(fx.EffectType(), 0);
  EXPECT_EQ(fx.StepX(), 1);
  EXPECT_EQ(fx.StepY(), 1);
  EXPECT_EQ(fx.Width(), 0);
  EXPECT_EQ(fx.Height(), 0);
  EXPECT_FALSE(fx.Tiled());
  EXPECT_FALSE(fx.Moved());
  EXPECT_FALSE(fx.MovedHV());
  EXPECT_FALSE(fx.FullScreen());
  EXPECT_EQ(fx.PosX(), 0);
  EXPECT_EQ(fx.PosY(), 0);
  EXPECT_EQ(fx.BgColor(), clBlack);
  EXPECT_FALSE(fx.Running());
  EXPECT_TRUE(fx.RestoreOutput());
  EXPECT_TRUE(fx.OutputBitmap().Empty());
  EXPECT_TRUE(fx.PreviousBitmap().Empty());
  EXPECT_TRUE(fx.SourceBitmap().Empty());
}

TEST(BgEffectComponent, OwnerFreesIt) {
  TComponent owner(nullptr);
  new TBgEffect(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(BgEffectComponent, FrameSizeResizesTheFrameBitmapsKeepingTheOldFrame) {
  TBgEffect fx(nullptr);
  fx.SetHeight(4);
  fx.SetWidth(6);
  EXPECT_EQ(fx.PreviousBitmap().Width(), 6);
  EXPECT_EQ(fx.PreviousBitmap().Height(), 4);
  EXPECT_EQ(fx.OutputBitmap().Width(), 6);
  EXPECT_EQ(fx.TargetBitmap().Height(), 4);
  EXPECT_EQ(fx.PreviousBitmap().Pixel(5, 3), clWhite);  // a fresh frame is white

  fx.PreviousBitmap().SetPixel(5, 3, clRed);
  fx.OutputBitmap().SetPixel(0, 0, clBlue);
  fx.SetWidth(10);
  EXPECT_EQ(fx.PreviousBitmap().Pixel(5, 3), clRed);
  EXPECT_EQ(fx.OutputBitmap().Pixel(0, 0), clBlue);
  EXPECT_EQ(fx.PreviousBitmap().Pixel(9, 3), clWhite);
  EXPECT_EQ(fx.OutputBitmap().Width(), 10);
}

TEST(BgEffectComponent, ShowAtOnceOnAFreshComponentTakesOneStep) {
  TBgEffect fx(nullptr);
  fx.SetHeight(6);
  fx.SetWidth(8);
  PaintPicture(fx.SourceBitmap(), 3, 2);
  fx.SetEffectType(1);
  fx.SetPosX(4);
  fx.SetPosY(1);
  EXPECT_FALSE(fx.Step());
  const TBitmap& out = fx.OutputBitmap();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inPicture = x >= 4 && x < 7 && y >= 1 && y < 3;
      EXPECT_EQ(out.Pixel(x, y), inPicture ? PictureColor(x - 4, y - 1) : clWhite) << x << "," << y;
    }
  }
  EXPECT_TRUE(SamePixels(fx.PreviousBitmap(), out));
  EXPECT_FALSE(fx.Running());
  EXPECT_EQ(fx.CountX(), 0);
  EXPECT_EQ(fx.CountY(), 0);
}

TEST(BgEffectComponent, EffectNumbersOutsideTheTableNeverFinishAndShowTheOldFrame) {
  for (int effect : {0, 63, 1000, -1}) {
    EffectFixture f({.effect = effect, .frame = {8, 4}, .picture = {4, 4}});
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(f.fx.Step()) << effect;
    EXPECT_EQ(Count(Map(f.fx), '.'), 32) << effect;
    EXPECT_TRUE(f.fx.Running());
  }
}

TEST(BgEffectComponent, TheNextStepAfterTheEndStartsANewTransition) {
  EffectFixture f({.effect = 2, .frame = {10, 2}, .picture = {10, 2}, .step = {5, 4}});
  EXPECT_EQ(f.RunToEnd(), 3);  // widths 0, 5, 10
  // A second picture, a different effect: the transition starts from the
  // finished frame, which is now the previous one.
  FillBitmap(f.fx.SourceBitmap(), clBlack);
  f.fx.SetEffectType(3);
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '#'), 20);  // width 0: the old picture still shows
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(f.fx.OutputBitmap().Pixel(9, 0), clBlack);
  EXPECT_EQ(f.fx.OutputBitmap().Pixel(4, 0), PictureColor(4, 0));
}

TEST(BgEffectComponent, FullScreenCoversTheFrameWithBgColorAndPlacesAtZero) {
  EffectFixture f({.effect = 2, .frame = {12, 6}, .picture = {4, 2}, .pos = {5, 3}});
  f.fx.SetFullScreen(true);
  f.fx.SetBgColor(clLime);
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(f.fx.PosX(), 0);
  EXPECT_EQ(f.fx.PosY(), 0);
  EXPECT_EQ(f.fx.RegionWidth(), 12);
  EXPECT_EQ(f.fx.RegionHeight(), 6);
  EXPECT_EQ(f.RunToEnd(), 3);  // widths 4, 8, 12 after the first step's 0
  const TBitmap& out = f.fx.OutputBitmap();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inPicture = x >= 5 && x < 9 && y >= 3 && y < 5;
      EXPECT_EQ(out.Pixel(x, y), inPicture ? PictureColor(x - 5, y - 3) : clLime) << x << "," << y;
    }
  }
}

TEST(BgEffectComponent, WithoutFullScreenTheOldPictureStaysAroundASmallerOne) {
  EffectFixture f({.effect = 1, .frame = {10, 4}, .picture = {3, 2}, .pos = {2, 1}});
  f.fx.SetBgColor(clLime);
  EXPECT_FALSE(f.fx.Step());
  const std::vector<std::string> expected = {
      "..........",
      "..###.....",
      "..###.....",
      "..........",
  };
  EXPECT_EQ(Map(f.fx), expected);
}

TEST(BgEffectComponent, ReadsPlacementOnTheFirstStepOnly) {
  EffectFixture f({.effect = 4, .frame = {4, 8}, .picture = {4, 8}, .step = {4, 2}});
  EXPECT_TRUE(f.fx.Step());
  f.fx.SetFullScreen(true);  // read on the first step only: no effect now
  f.fx.SetBgColor(clLime);
  EXPECT_EQ(f.RunToEnd(), 4);  // heights 2, 4, 6, 8
  EXPECT_EQ(Count(Map(f.fx), '#'), 32);
}

TEST(BgEffectComponent, ReadsPositionAndStepsOnEveryStep) {
  EffectFixture f({.effect = 2, .frame = {12, 4}, .picture = {6, 2}, .step = {2, 4}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_TRUE(f.fx.Step());  // width 2 at (0, 0)
  f.fx.SetPosX(6);
  f.fx.SetPosY(2);
  f.fx.SetStepX(10);
  EXPECT_TRUE(f.fx.Step());  // width 4 at the new place; the restore drops the old one
  const std::vector<std::string> third = {
      "............",
      "............",
      "......####..",
      "......####..",
  };
  EXPECT_EQ(Map(f.fx), third);
  EXPECT_FALSE(f.fx.Step());  // cx = 14
  const std::vector<std::string> expected = {
      "............",
      "............",
      "......######",
      "......######",
  };
  EXPECT_EQ(Map(f.fx), expected);
}

TEST(BgEffectComponent, TheNewFrameKeepsBgColorAsItsBrushForLaterResizes) {
  EffectFixture f({.effect = 1, .frame = {6, 2}, .picture = {6, 2}});  // the picture covers the frame
  f.fx.SetBgColor(clLime);
  EXPECT_FALSE(f.fx.Step());
  f.fx.SetWidth(8);
  EXPECT_EQ(f.fx.TargetBitmap().Pixel(7, 1), clLime);
  EXPECT_EQ(f.fx.OutputBitmap().Pixel(7, 1), clWhite);
  EXPECT_EQ(f.fx.PreviousBitmap().Pixel(7, 1), kOld);  // the caller's own fill
}

// Tiles: pixel column x of row y of TargetBitmap comes from tile column
// (x - tileLeft) of the picture.
int TileColumn(const TBgEffect& fx, int x, int y) { return RedOf(fx.TargetBitmap().Pixel(x, y)); }
int TileRow(const TBgEffect& fx, int x, int y) { return GreenOf(fx.TargetBitmap().Pixel(x, y)); }

TEST(BgEffectTiles, AnchorTheGridAtThePicturePositionWithoutColour) {
  EffectFixture f({.effect = 1, .frame = {300, 60}, .picture = {100, 50}, .pos = {10, 5}});
  f.fx.SetTiled(true);
  f.fx.SetBgColor(clLime);
  EXPECT_FALSE(f.fx.Step());
  EXPECT_EQ(f.fx.PosX(), 0);
  EXPECT_EQ(f.fx.PosY(), 0);
  EXPECT_EQ(f.fx.RegionWidth(), 300);
  // Tiles start at x = -90, 10, 110, 210 and y = -45, 5, 55.
  for (int x : {0, 9, 10, 109, 110, 209, 210, 299}) {
    EXPECT_EQ(TileColumn(f.fx, x, 20), ((x + 90) % 100)) << x;
  }
  for (int y : {0, 4, 5, 54, 55, 59}) EXPECT_EQ(TileRow(f.fx, 50, y), ((y + 45) % 50)) << y;
  EXPECT_TRUE(SamePixels(f.fx.OutputBitmap(), f.fx.TargetBitmap()));
}

TEST(BgEffectTiles, MovedHVShiftsTheFirstRowHalfATileRight) {
  EffectFixture f({.effect = 1, .frame = {250, 100}, .picture = {100, 50}});
  f.fx.SetTiled(true);
  f.fx.SetMoved(true);
  f.fx.SetMovedHV(true);
  f.fx.Step();
  // First row: tiles at x = -50, 50, 150; second row: -100, 0, 100, 200.
  for (int x : {0, 49, 50, 149, 150, 249}) EXPECT_EQ(TileColumn(f.fx, x, 10), (x + 50) % 100) << x;
  for (int x : {0, 99, 100, 199, 200, 249}) EXPECT_EQ(TileColumn(f.fx, x, 60), x % 100) << x;
  EXPECT_EQ(TileRow(f.fx, 10, 10), 10);
  EXPECT_EQ(TileRow(f.fx, 10, 60), 10);
}

TEST(BgEffectTiles, MovedAloneShiftsEveryOtherColumnDown) {
  EffectFixture f({.effect = 1, .frame = {300, 100}, .picture = {100, 50}});
  f.fx.SetTiled(true);
  f.fx.SetMoved(true);
  f.fx.Step();
  // y0 = 25 - 50 = -25: columns 0 and 2 start at y = -25, 25, 75; column 1
  // (x = 100..199) lies half a tile higher, at y = -50, 0, 50.
  for (int y : {0, 24, 25, 74, 75, 99}) EXPECT_EQ(TileRow(f.fx, 10, y), (y + 25) % 50) << y;
  for (int y : {0, 49, 50, 99}) EXPECT_EQ(TileRow(f.fx, 110, y), y % 50) << y;
  for (int y : {0, 24, 25, 99}) EXPECT_EQ(TileRow(f.fx, 210, y), (y + 25) % 50) << y;
  EXPECT_EQ(TileColumn(f.fx, 150, 30), 50);
}

TEST(BgEffectTiles, AFarAnchorIsFoundWithoutWalkingTileByTile) {
  EffectFixture f({.effect = 1, .frame = {20, 10}, .picture = {3, 3}, .pos = {2000000000, 2000000001}});
  f.fx.SetTiled(true);
  EXPECT_FALSE(f.fx.Step());
  // 2000000000 = 3 * 666666666 + 2, 2000000001 = 3 * 666666667: the grid
  // lies at x = 2 + 3k and y = 3k.
  EXPECT_EQ(TileColumn(f.fx, 2, 0), 0);
  EXPECT_EQ(TileColumn(f.fx, 1, 0), 2);
  EXPECT_EQ(TileRow(f.fx, 0, 3), 0);
  EXPECT_EQ(TileRow(f.fx, 0, 2), 2);
}

TEST(BgEffectTiles, AFarAnchorLeftAndAboveStartsAtTheFirstTileThatReachesTheFrame) {
  // -2147483647 = 2 - 3 * 715827883 and -2000000001 = -3 * 666666667:
  // before the walk began at the first tile that reaches the frame, this
  // drew 7 * 10^8 tiles a row.
  EffectFixture f({.effect = 1, .frame = {20, 10}, .picture = {3, 3}, .pos = {-2147483647, -2000000001}});
  f.fx.SetTiled(true);
  EXPECT_FALSE(f.fx.Step());
  EXPECT_EQ(TileColumn(f.fx, 2, 0), 0);
  EXPECT_EQ(TileColumn(f.fx, 1, 0), 2);
  EXPECT_EQ(TileRow(f.fx, 0, 3), 0);
  EXPECT_EQ(TileRow(f.fx, 0, 2), 2);
}

TEST(BgEffectTiles, AFarAnchorKeepsTheStaggerOfTheColumnsAndRowsItSkips) {
  // Moved alone: y0 = -2000000001 + 1 = 1 - 3 * 666666667. The column at
  // x = 2 is the 715827883rd from the anchor, an odd one, so it lies half a
  // tile (1 pixel) higher than the column at x = -1.
  EffectFixture down({.effect = 1, .frame = {20, 10}, .picture = {3, 3}, .pos = {-2147483647, -2000000001}});
  down.fx.SetTiled(true);
  down.fx.SetMoved(true);
  EXPECT_FALSE(down.fx.Step());
  EXPECT_EQ(TileRow(down.fx, 0, 0), 2);
  EXPECT_EQ(TileRow(down.fx, 2, 0), 0);
  EXPECT_EQ(TileRow(down.fx, 5, 0), 2);
  // Moved and MovedHV: the grid moves half a tile right, to x = 2 + 3k
  // (-2147483648 + 1 = 2 - 3 * 715827883), and every other row lies back
  // on x = 1 + 3k. Row y = 0 is the 666666667th from the anchor, an odd
  // one, so it is such a row.
  EffectFixture right({.effect = 1, .frame = {20, 10}, .picture = {3, 3}, .pos = {-2147483648, -2000000001}});
  right.fx.SetTiled(true);
  right.fx.SetMoved(true);
  right.fx.SetMovedHV(true);
  EXPECT_FALSE(right.fx.Step());
  EXPECT_EQ(TileColumn(right.fx, 1, 0), 0);
  EXPECT_EQ(TileColumn(right.fx, 2, 0), 1);
  EXPECT_EQ(TileColumn(right.fx, 2, 3), 0);
  EXPECT_EQ(TileColumn(right.fx, 1, 6), 0);
}

TEST(BgEffectTiles, AnEmptyPictureMakesNoTilesAndTheStepEnds) {
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    EffectFixture f({.effect = 2, .frame = {8, 4}, .picture = {w, h}, .pos = {3, 2}});
    f.fx.SetTiled(true);
    f.fx.SetMoved(true);
    // The frame becomes the region, and the target keeps its fresh white.
    EXPECT_EQ(f.RunToEnd(), 3) << w << "x" << h;  // widths 0, 4, 8
    EXPECT_EQ(f.fx.PosX(), 0);
    EXPECT_EQ(f.fx.OutputBitmap().Pixel(7, 3), clWhite);
  }
}

TEST(BgEffectPatterns, EachPatternAddsBlackPixelsAndTheInvertedOnesAreTheirComplement) {
  TBgEffect fx(nullptr);
  const int blackCounts[8] = {4, 8, 16, 32, 40, 48, 56, 60};
  for (int k = 0; k < 8; ++k) {
    const TBitmap* pattern = fx.Patterns(k).Bitmap();
    const TBitmap* inverted = fx.InvertedPatterns(k).Bitmap();
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(inverted, nullptr);
    int black = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const TColor p = pattern->Pixel(x, y);
        ASSERT_TRUE(p == clBlack || p == clWhite);
        EXPECT_EQ(inverted->Pixel(x, y), p == clBlack ? clWhite : clBlack);
        black += p == clBlack;
        if (k > 0 && fx.Patterns(k - 1).Bitmap()->Pixel(x, y) == clBlack) {
          EXPECT_EQ(p, clBlack) << "pattern " << k << " keeps the black of " << k - 1;
        }
      }
    }
    EXPECT_EQ(black, blackCounts[k]) << k;
  }
  // The first pattern: rows 1 and 5, columns 1 and 5.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(fx.Patterns(0).Bitmap()->Pixel(x, y) == clBlack, (x == 1 || x == 5) && (y == 1 || y == 5));
}

}  // namespace

namespace {

// The effects that reveal the picture in place (no slide, stretch, push or
// zoom past it).
bool RevealsInPlace(int effect) {
  return effect <= 16 || (effect >= 29 && effect <= 32) || effect >= 34;
}

TEST(BgEffectExtremes, HugeStepsFinishQuicklyWithoutOverflow) {
  for (int effect = 1; effect <= 39; ++effect) {
    EffectFixture f(
        {.effect = effect, .frame = {24, 16}, .picture = {12, 8}, .step = {INT32_MAX, INT32_MAX}, .pos = {6, 4}});
    const int steps = f.RunToEnd(20);
    EXPECT_GE(steps, 1) << "effect " << effect;
    EXPECT_LE(steps, effect == 10 ? 9 : 2) << "effect " << effect;
    if (RevealsInPlace(effect)) {
      EXPECT_EQ(Count(Map(f.fx), '#'), 96) << "effect " << effect;
    }
  }
}

TEST(BgEffectExtremes, NegativeStepsNeverFinishButEveryStepReturns) {
  // Only the two effects whose length does not depend on the steps end.
  for (int effect = 1; effect <= 39; ++effect) {
    for (int step : {-7, INT32_MIN}) {
      EffectFixture f({.effect = effect, .frame = {24, 16}, .picture = {12, 8}, .step = {step, step}, .pos = {6, 4}});
      const int steps = f.RunToEnd(60);
      EXPECT_EQ(steps, effect == 1 ? 1 : effect == 10 ? 9 : -1) << "effect " << effect;
    }
  }
}

TEST(BgEffectExtremes, PositionsAtTheEndsOfTheRangeDrawNothingInsideTheFrame) {
  for (int effect = 1; effect <= 39; ++effect) {
    for (int pos : {INT32_MAX, INT32_MIN}) {
      EffectFixture f({.effect = effect, .frame = {24, 16}, .picture = {12, 8}, .step = {5, 5}, .pos = {pos, pos}});
      f.RunToEnd(200);
      // Pushes bring in the whole new frame (BgColor black); everything else
      // leaves the frame as it was.
      const TColor expected = effect >= 25 && effect <= 28 ? clBlack : kOld;
      int changed = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) changed += f.fx.OutputBitmap().Pixel(x, y) != expected;
      EXPECT_EQ(changed, 0) << "effect " << effect << " at " << pos;
    }
  }
}

}  // namespace
