// The blended effects 40..62: their first step is the old frame and their
// last the new one, exactly; the cross-fade and the fades reach their
// middle colours half way; easing shapes the progress; on a palette display
// every mixed pixel is a colour of the cube.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bgeffect_test_util.h"
#include "show/bgeffect.h"
#include "show/effect_names.h"

namespace {

using namespace bgtest;

// Whether the device pixels of two bitmaps of the same size are equal.
bool SameFrame(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// A frame whose every pixel differs from its neighbours: what it was.
void PaintOld(TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, RGBColor(255 - (x & 0xFF), 40, y & 0xFF));
}

struct Frames {
  int frameW, frameH, picW, picH, posX, posY;
  bool fullScreen;
};

TEST(BgEffectBlends, EveryBlendedEffectStartsOnTheOldFrameAndEndsExactlyOnTheNewOne) {
  const Frames sizes[] = {
      {97, 61, 97, 61, 0, 0, false},    // the picture covers the frame (odd sizes)
      {160, 90, 60, 80, 50, 5, false},  // a portrait on a wide frame, colour around it
      {64, 48, 40, 30, 12, 9, true},    // FullScreen
  };
  for (int effect = TBgEffect::kFirstBlendEffect; effect <= TBgEffect::kLastEffect; ++effect) {
    for (const Frames& s : sizes) {
      SCOPED_TRACE(std::string(EffectName(effect)) + " " + std::to_string(s.frameW) + "x" + std::to_string(s.frameH));
      TBgEffect fx(nullptr);
      fx.SetHeight(s.frameH);
      fx.SetWidth(s.frameW);
      PaintOld(fx.PreviousBitmap());
      TBitmap old;
      old.Assign(fx.PreviousBitmap());
      PaintPicture(fx.SourceBitmap(), s.picW, s.picH);
      fx.SetPosX(s.posX);
      fx.SetPosY(s.posY);
      fx.SetFullScreen(s.fullScreen);
      fx.SetBgColor(RGBColor(9, 200, 9));
      fx.SetEffectType(effect);
      fx.SetTransitionTime(300);
      ASSERT_EQ(TBgEffect::BlendSteps(300), 13);
      ASSERT_TRUE(fx.Step());
      EXPECT_TRUE(SameFrame(fx.OutputBitmap(), old)) << "first step";
      int steps = 1;
      bool changed = false;
      while (fx.Step()) {
        ++steps;
        changed = changed || !SameFrame(fx.OutputBitmap(), old);
        ASSERT_LT(steps, 100);
      }
      ++steps;
      EXPECT_EQ(steps, 13);
      EXPECT_TRUE(changed) << "the steps between show something of the new frame";
      EXPECT_TRUE(SameFrame(fx.OutputBitmap(), fx.TargetBitmap())) << "last step";
      EXPECT_TRUE(SameFrame(fx.PreviousBitmap(), fx.TargetBitmap()));
      // The new frame: the colour around the picture, the picture at its place.
      const int px = s.posX, py = s.posY;
      EXPECT_EQ(fx.OutputBitmap().Pixel(px + 3, py + 4), PictureColor(3, 4));
      if (s.picW < s.frameW) {
        EXPECT_EQ(fx.OutputBitmap().Pixel(0, 0), RGBColor(9, 200, 9));
      }
      EXPECT_EQ(fx.CountX(), 0);
    }
  }
}

// A black frame turning white through effect in timeMs; the output after
// step calls.
struct BlackToWhite {
  TBgEffect fx{nullptr};
  BlackToWhite(int effect, int timeMs, TEasing easing = TEasing::Ease, int size = 64) {
    fx.SetHeight(size);
    fx.SetWidth(size);
    FillBitmap(fx.PreviousBitmap(), clBlack);
    fx.SourceBitmap().SetSize(size, size);
    FillBitmap(fx.SourceBitmap(), clWhite);
    fx.SetEffectType(effect);
    fx.SetTransitionTime(timeMs);
    fx.SetEasing(easing);
  }
  // The frame after the step at atMs from the first step.
  const TBitmap& At(int atMs) {
    for (int t = 0; t <= atMs; t += 25) fx.Step();
    return fx.OutputBitmap();
  }
};

TEST(BgEffectBlends, ACrossFadeOfASecondIsHalfGreyHalfWayAndWhiteAtItsEnd) {
  for (TEasing easing : {TEasing::Ease, TEasing::Linear}) {
    BlackToWhite run(40, 1000, easing);
    const TBitmap& half = run.At(500);
    for (auto [x, y] : {std::pair{0, 0}, {31, 17}, {63, 63}}) {
      const TColor c = half.Pixel(x, y);
      EXPECT_NEAR(RedOf(c), 128, 2);
      EXPECT_EQ(RedOf(c), GreenOf(c));
      EXPECT_EQ(RedOf(c), BlueOf(c));
    }
    int more = 0;
    while (run.fx.Step()) ++more;
    EXPECT_EQ(more, 19);  // 41 steps in all: the old frame and one every 25 ms for 1000 ms
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(run.fx.OutputBitmap().Pixel(x, y), clWhite);
  }
}

TEST(BgEffectBlends, EasingShapesTheProgressAndKeepsItsEnds) {
  struct Case {
    TEasing easing;
    int quarter;  // the grey a quarter of the way
  };
  // 0.25 ** 2 = 0.0625; 1 - 0.75 ** 2 = 0.4375; smoothstep 0.15625.
  const Case cases[] = {{TEasing::Linear, 64}, {TEasing::EaseIn, 16}, {TEasing::EaseOut, 112}, {TEasing::Ease, 40}};
  for (const Case& c : cases) {
    BlackToWhite run(40, 1000, c.easing);
    EXPECT_NEAR(RedOf(run.At(250).Pixel(5, 5)), c.quarter, 1) << static_cast<int>(c.easing);
    EXPECT_EQ(EaseProgress(c.easing, 0), 0);
    EXPECT_EQ(EaseProgress(c.easing, 65536), 65536);
    int last = -1;
    for (int p = 0; p <= 65536; p += 512) {
      const int e = EaseProgress(c.easing, p);
      EXPECT_GE(e, last);
      last = e;
    }
  }
  EXPECT_EQ(ParseEasing("linear"), TEasing::Linear);
  EXPECT_EQ(ParseEasing("ease-in"), TEasing::EaseIn);
  EXPECT_EQ(ParseEasing("ease-out"), TEasing::EaseOut);
  EXPECT_EQ(ParseEasing(""), TEasing::Ease);
  EXPECT_EQ(ParseEasing("Linear"), TEasing::Ease);
}

TEST(BgEffectBlends, FadesThroughAColourReachItHalfWay) {
  struct Case {
    int effect;
    TColor middle;
  };
  for (const Case& c : {Case{41, clBlack}, Case{42, clWhite}}) {
    BlackToWhite run(c.effect, 1000);
    // From white to black or white and then to black: start from white.
    FillBitmap(run.fx.PreviousBitmap(), RGBColor(200, 100, 50));
    const TBitmap& half = run.At(500);
    EXPECT_EQ(half.Pixel(10, 10), c.middle) << c.effect;
    EXPECT_EQ(half.Pixel(63, 0), c.middle) << c.effect;
  }
  // Through grey: half way the colours are gone.
  BlackToWhite grey(43, 1000);
  FillBitmap(grey.fx.PreviousBitmap(), RGBColor(250, 0, 0));
  grey.fx.SourceBitmap().Canvas().Brush().SetColor(RGBColor(0, 0, 250));
  grey.fx.SourceBitmap().Canvas().FillRect(Rect(0, 0, 64, 64));
  const TColor g = grey.At(500).Pixel(20, 20);
  EXPECT_EQ(RedOf(g), GreenOf(g));
  EXPECT_EQ(GreenOf(g), BlueOf(g));
}

TEST(BgEffectBlends, MotionEffectsMoveOneWayAndSoftEdgesMixTheirBand) {
  // CoverRight: the new (white) frame's edge moves right from step to step.
  BlackToWhite cover(49, 1000, TEasing::Linear, 200);
  int lastEdge = -1;
  while (cover.fx.Step()) {
    int edge = 0;
    while (edge < 200 && cover.fx.OutputBitmap().Pixel(edge, 100) == clWhite) ++edge;
    EXPECT_GE(edge, lastEdge);
    for (int x = edge; x < 200; ++x) ASSERT_EQ(cover.fx.OutputBitmap().Pixel(x, 100), clBlack);
    lastEdge = edge;
  }
  EXPECT_GT(lastEdge, 180);
  // SmoothRight half way: white on the left, black on the right, greys between.
  BlackToWhite smooth(45, 1000, TEasing::Linear, 200);
  const TBitmap& half = smooth.At(500);
  EXPECT_EQ(half.Pixel(0, 0), clWhite);
  EXPECT_EQ(half.Pixel(199, 0), clBlack);
  std::set<int> greys;
  for (int x = 0; x < 200; ++x) greys.insert(RedOf(half.Pixel(x, 7)));
  EXPECT_GT(greys.size(), 20u);
  // IrisSoft half way: white at the middle, black in the corners.
  BlackToWhite iris(61, 1000, TEasing::Linear, 200);
  const TBitmap& open = iris.At(400);
  EXPECT_EQ(open.Pixel(100, 100), clWhite);
  EXPECT_EQ(open.Pixel(0, 0), clBlack);
}

TEST(BgEffectBlends, OnAPaletteDisplayMixedPixelsAreColoursOfTheCube) {
  BlackToWhite run(40, 1000, TEasing::Linear);
  FillBitmap(run.fx.PreviousBitmap(), RGBColor(0, 51, 102));
  run.fx.SetPaletteDither(true);
  const TBitmap& half = run.At(500);
  std::set<TColor> seen;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const TColor c = half.Pixel(x, y);
      ASSERT_EQ(RedOf(c) % 51, 0);
      ASSERT_EQ(GreenOf(c) % 51, 0);
      ASSERT_EQ(BlueOf(c) % 51, 0);
      seen.insert(c);
    }
  // Ordered dither: more than one colour where the mix falls between levels.
  EXPECT_GT(seen.size(), 1u);
  // The average stays the mix (128, 153, 179 for the half way mix).
  long red = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) red += RedOf(half.Pixel(x, y));
  EXPECT_NEAR(red / (64.0 * 64.0), 128, 8);
  while (run.fx.Step()) {
  }
  EXPECT_EQ(run.fx.OutputBitmap().Pixel(3, 3), clWhite);
}

}  // namespace
