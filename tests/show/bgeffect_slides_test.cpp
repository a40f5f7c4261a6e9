// Slides, stretches, pushes and the zoom: positions, overshoot and step
// counts.

#include <gtest/gtest.h>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

// True when output pixel (x, y) belongs to the picture at all (any of its
// pixels: the stretches repeat and drop them).
bool IsPicturePixel(const TBitmap& out, int x, int y) { return BlueOf(out.Pixel(x, y)) == 0xC0; }

// The left edge of the picture in row y: the first column whose pixel is
// picture column 0, or INT32_MIN when none.
int PictureLeft(const TBitmap& out, int y) {
  for (int x = 0; x < out.Width(); ++x)
    if (IsPicturePixel(out, x, y) && RedOf(out.Pixel(x, y)) == 0) return x;
  return INT32_MIN;
}

TEST(Slides, SlideFromLeftEndsOnTheFirstPositionPastItsPlace) {
  // PosX = 10, W = 100, StepX = 4: drawn at x = -100, -96, ..., 8, 12; the
  // step at 12 ends it (cx = 112 >= 110) and the picture stays at 12.
  EffectFixture f({.effect = 17, .frame = {200, 2}, .picture = {100, 2}, .pos = {10, 0}});
  int steps = 0;
  for (bool running = true; running; ++steps) {
    running = f.fx.Step();
    const int x = steps * 4 - 100;
    const auto map = Map(f.fx.OutputBitmap(), 0, 0, 200, 2, x, 0);
    // Exactly the visible part of the picture shows, and the old frame
    // everywhere else: no trail.
    const int visible = std::max(0, std::min(200, x + 100) - std::max(0, x));
    ASSERT_EQ(Count(map, '#'), 2 * visible) << "x " << x;
    ASSERT_EQ(Count(map, '.'), 2 * (200 - visible)) << "x " << x;
  }
  EXPECT_EQ(steps, 29);
  EXPECT_EQ(PictureLeft(f.fx.OutputBitmap(), 0), 12);
  EXPECT_EQ(PictureLeft(f.fx.PreviousBitmap(), 1), 12);
}

TEST(Slides, EachSlideStartsOutsideTheFrameAndEndsAtItsPlace) {
  struct Case {
    int effect;
    int posX, posY;
    int steps;
    int endX, endY;
  };
  // Frame 40 x 30, picture 10 x 6, steps 4.
  const Case cases[] = {
      {17, 12, 5, 7, 14, 5},    // cx = 0..24 >= 22, drawn at 24 - 10
      {17, 10, 5, 6, 10, 5},    // cx = 20 >= 20: exactly at its place
      {19, 12, 6, 4, 12, 6},    // cy = 12 >= 12: exactly at its place
      {18, 12, 5, 8, 12, 5},    // 40 - cx <= 12: cx = 28, exactly at 12
      {19, 12, 5, 4, 12, 6},    // cy = 0..12 >= 11, drawn at 12 - 6
      {20, 12, 5, 8, 12, 2},    // 30 - cy <= 5: cy = 28, drawn at 2
  };
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {40, 30}, .picture = {10, 6}, .pos = {c.posX, c.posY}});
    EXPECT_TRUE(f.fx.Step());
    EXPECT_EQ(Count(Map(f.fx.OutputBitmap(), 0, 0, 40, 30, c.endX, c.endY), '#'), 0)
        << "effect " << c.effect << ": the first step leaves the picture outside";
    EXPECT_EQ(1 + f.RunToEnd(), c.steps) << "effect " << c.effect;
    EXPECT_EQ(Count(Map(f.fx.OutputBitmap(), 0, 0, 40, 30, c.endX, c.endY), '#'), 60)
        << "effect " << c.effect;
  }
}

TEST(Slides, SlideFromRightEndsExactlyAtItsPlaceWhenTheStepFits) {
  // Width = 800, PosX = 200, StepX = 4: drawn at 800, 796, ..., 200.
  EffectFixture f({.effect = 18, .frame = {800, 1}, .picture = {100, 1}, .pos = {200, 0}});
  EXPECT_EQ(f.RunToEnd(), 151);
  EXPECT_EQ(PictureLeft(f.fx.OutputBitmap(), 0), 200);
}

TEST(Slides, APlacePartlyOutsideTheFrameEndsAsSoonAsTheCounterPassesIt) {
  // PosX = -50, W = 100: ends once cx >= 50, at cx = 52, drawn at -48.
  EffectFixture f({.effect = 17, .frame = {200, 1}, .picture = {100, 1}, .pos = {-50, 0}});
  EXPECT_EQ(f.RunToEnd(), 14);
  EXPECT_EQ(Count(Map(f.fx.OutputBitmap(), 0, 0, 200, 1, -48, 0), '#'), 52);
}

TEST(Stretches, StretchFromTopEndsOneStepPastThePicture) {
  // H = 10, StepY = 4: heights 0, 4, 8, 12; the last stretch is 12 rows.
  EffectFixture f({.effect = 23, .frame = {3, 16}, .picture = {3, 10}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '.'), 48);  // an empty rectangle
  EXPECT_TRUE(f.fx.Step());
  const TBitmap& out = f.fx.OutputBitmap();
  EXPECT_TRUE(IsPicturePixel(out, 0, 3));
  EXPECT_FALSE(IsPicturePixel(out, 0, 4));
  EXPECT_EQ(GreenOf(out.Pixel(0, 0)), 0);
  EXPECT_EQ(GreenOf(out.Pixel(0, 3)), 7);  // rows dropped: 4 of 10 kept
  EXPECT_TRUE(f.fx.Step());
  EXPECT_FALSE(f.fx.Step());
  for (int y = 0; y < 12; ++y) EXPECT_TRUE(IsPicturePixel(out, 1, y)) << y;
  EXPECT_FALSE(IsPicturePixel(out, 1, 12));
  EXPECT_EQ(GreenOf(out.Pixel(2, 0)), 0);
  EXPECT_EQ(GreenOf(out.Pixel(2, 11)), 9);  // rows repeated: 10 into 12
  EXPECT_EQ(RedOf(out.Pixel(2, 11)), 2);     // columns untouched
}

TEST(Stretches, EachStretchGrowsFromItsEdgeOfThePlace) {
  struct Case {
    int effect;
    int probeX, probeY;  // inside the place, on the edge the stretch grows from
    int farX, farY;      // inside the place, on the opposite edge
  };
  // Frame 20 x 20, picture 8 x 8 at (6, 4), steps 4: sizes 0, 4, 8.
  const Case cases[] = {
      {21, 6, 8, 13, 8},
      {22, 13, 8, 6, 8},
      {23, 9, 4, 9, 11},
      {24, 9, 11, 9, 4},
  };
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {20, 20}, .picture = {8, 8}, .pos = {6, 4}});
    f.fx.Step();
    f.fx.Step();
    const TBitmap& out = f.fx.OutputBitmap();
    EXPECT_TRUE(IsPicturePixel(out, c.probeX, c.probeY)) << "effect " << c.effect;
    EXPECT_FALSE(IsPicturePixel(out, c.farX, c.farY)) << "effect " << c.effect;
    EXPECT_FALSE(f.fx.Step()) << "effect " << c.effect;
    EXPECT_EQ(Count(Map(f.fx), '#'), 64) << "effect " << c.effect;
    EXPECT_EQ(Count(Map(f.fx), '.'), 400 - 64) << "effect " << c.effect;
  }
}

TEST(Pushes, PushRightTakesWidthOverStepPlusOneSteps) {
  // Width = 800, StepX = 4: 201 steps; the last draws the old frame at 800
  // and the new one at 0.
  EffectFixture f({.effect = 25, .frame = {800, 1}, .picture = {800, 1}});
  EXPECT_EQ(f.RunToEnd(), 201);
  EXPECT_TRUE(SamePixels(f.fx.OutputBitmap(), f.fx.TargetBitmap()));
}

TEST(Pushes, TheNewFrameEntersAndPushesTheOldOneOut) {
  // A frame-sized picture: the target frame is the picture itself.
  struct Case {
    int effect;
    int dx, dy;  // where the new frame lies after the second step (cx or cy = 4)
  };
  const Case cases[] = {{25, -8, 0}, {26, 8, 0}, {27, 0, -4}, {28, 0, 4}};
  for (const Case& c : cases) {
    EffectFixture f({.effect = c.effect, .frame = {12, 8}, .picture = {12, 8}});
    f.fx.Step();
    f.fx.Step();
    const auto map = Map(f.fx.OutputBitmap(), 0, 0, 12, 8, c.dx, c.dy);
    const int newPixels = (12 - std::abs(c.dx)) * (8 - std::abs(c.dy));
    EXPECT_EQ(Count(map, '#'), newPixels) << "effect " << c.effect;
    EXPECT_EQ(Count(map, '.'), 96 - newPixels) << "effect " << c.effect;
    EXPECT_EQ(2 + f.RunToEnd(), c.effect <= 26 ? 4 : 3) << "effect " << c.effect;
    EXPECT_TRUE(SamePixels(f.fx.OutputBitmap(), f.fx.TargetBitmap())) << "effect " << c.effect;
  }
}

TEST(Pushes, TheStripUncoveredByTheLastStepKeepsThePreviousStepsPixels) {
  // Width = 10, StepX = 4: cx = 0, 4, 8, 12. The last step draws the new
  // frame at x = 2; columns 0 and 1 keep what the step at cx = 8 drew there,
  // new-frame columns 2 and 3.
  EffectFixture f({.effect = 25, .frame = {10, 1}, .picture = {10, 1}});
  EXPECT_EQ(f.RunToEnd(), 4);
  const TBitmap& out = f.fx.OutputBitmap();
  EXPECT_EQ(out.Pixel(0, 0), PictureColor(2, 0));
  EXPECT_EQ(out.Pixel(1, 0), PictureColor(3, 0));
  for (int x = 2; x < 10; ++x) EXPECT_EQ(out.Pixel(x, 0), PictureColor(x - 2, 0)) << x;
}

TEST(Pushes, PushDownBringsBgColorOverTheWholeFrame) {
  EffectFixture f({.effect = 27, .frame = {6, 6}, .picture = {2, 2}, .pos = {1, 1}});
  f.fx.SetBgColor(clLime);
  EXPECT_EQ(f.RunToEnd(), 3);  // cy = 0, 4, 8 >= 6
  const TBitmap& out = f.fx.OutputBitmap();
  // The last step drew the new frame 2 rows low; rows 0 and 1 keep the step
  // before (new frame rows 2 and 3).
  int lime = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) lime += out.Pixel(x, y) == clLime;
  EXPECT_EQ(lime, 36 - 6);
  EXPECT_EQ(out.Pixel(1, 3), PictureColor(0, 0));
  EXPECT_EQ(out.Pixel(2, 4), PictureColor(1, 1));
  EXPECT_EQ(out.Pixel(1, 0), PictureColor(0, 1));  // the kept strip: new-frame row 2
}

TEST(Zoom, GrowsFromTheCentreKeepingTheProportions) {
  // W = 200, H = 100, steps 4: first rectangle (100, 50, 100, 50), at
  // cx = cy = 40 (60, 30, 140, 70), the end at cx = 100 (0, 0, 200, 100).
  EffectFixture f({.effect = 33, .frame = {200, 100}, .picture = {200, 100}});
  EXPECT_TRUE(f.fx.Step());
  EXPECT_EQ(Count(Map(f.fx), '.'), 20000);
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(f.fx.Step());
  const TBitmap& out = f.fx.OutputBitmap();
  EXPECT_TRUE(IsPicturePixel(out, 60, 30));
  EXPECT_TRUE(IsPicturePixel(out, 139, 69));
  EXPECT_FALSE(IsPicturePixel(out, 59, 30));
  EXPECT_FALSE(IsPicturePixel(out, 60, 29));
  EXPECT_FALSE(IsPicturePixel(out, 140, 69));
  EXPECT_FALSE(IsPicturePixel(out, 139, 70));
  EXPECT_EQ(out.Pixel(60, 30), PictureColor(0, 0));
  EXPECT_EQ(11 + f.RunToEnd(), 26);
  EXPECT_EQ(Count(Map(f.fx), '#'), 20000);
}

TEST(Zoom, WidthFollowsCxAndHeightFollowsCy) {
  // StepX = 4, StepY = 8: on the eleventh step cx = 40 and cy = 80, so
  // k = 0.5 * 80 = 40: the rectangle (60, 10, 140, 90).
  EffectFixture f({.effect = 33, .frame = {200, 100}, .picture = {200, 100}, .step = {4, 8}});
  for (int i = 1; i <= 11; ++i) ASSERT_TRUE(f.fx.Step());
  const TBitmap& out = f.fx.OutputBitmap();
  EXPECT_TRUE(IsPicturePixel(out, 60, 10));
  EXPECT_TRUE(IsPicturePixel(out, 139, 89));
  EXPECT_FALSE(IsPicturePixel(out, 60, 9));
  EXPECT_FALSE(IsPicturePixel(out, 59, 50));
  EXPECT_FALSE(IsPicturePixel(out, 100, 90));
  EXPECT_FALSE(IsPicturePixel(out, 140, 50));
}

TEST(Zoom, AZeroWidthRegionEndsOnTheFirstStepDrawingNothing) {
  for (int h : {0, 7}) {
    EffectFixture f({.effect = 33, .frame = {6, 8}, .picture = {0, h}, .pos = {2, 1}});
    EXPECT_FALSE(f.fx.Step()) << h;
    EXPECT_EQ(Count(Map(f.fx), '.'), 48) << h;
  }
}

TEST(Zoom, AHeightFarBeyondTheIntegerRangeIsClampedNotWrapped) {
  // A tall picture and a huge StepY: k = 25 * (2^31 - 1) rows.
  EffectFixture f({.effect = 33, .frame = {4, 100}, .picture = {4, 100}, .step = {1, INT32_MAX}});
  EXPECT_EQ(f.RunToEnd(), 3);  // left = 2, 1, 0
  const TBitmap& out = f.fx.OutputBitmap();
  for (int y = 0; y < 100; y += 9)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(IsPicturePixel(out, x, y)) << x << "," << y;
}

}  // namespace
