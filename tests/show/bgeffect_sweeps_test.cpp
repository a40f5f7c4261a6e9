// The sweeping hands (35..39) frame by frame: the frames of pictures whose
// hand already reached past every corner are kept as hashes and must not
// change; on tall pictures the hand reaches the far corners and the clock
// is revealed step by step.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

// FNV-1a over every output pixel of every step, in step order, with the
// number of steps.
struct Frames {
  uint64_t hash = 14695981039346656037ull;
  int steps = 0;
};

Frames HashEveryStep(int effect, int w, int h, int stepX) {
  EffectFixture f({.effect = effect, .frame = {w, h}, .picture = {w, h}, .step = {stepX, stepX}});
  Frames frames;
  for (bool running = true; running && frames.steps < 100000;) {
    running = f.fx.Step();
    ++frames.steps;
    const TBitmap& out = f.fx.OutputBitmap();
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) {
        uint32_t c = out.Pixel(x, y);
        for (int b = 0; b < 4; ++b, c >>= 8) {
          frames.hash ^= c & 0xFF;
          frames.hash *= 1099511628211ull;
        }
      }
    }
  }
  return frames;
}

struct KeptFrames {
  int effect, w, h, stepX;
  int steps;
  uint64_t hash;
};

// Recorded before the hands were lengthened on tall pictures and before the
// clock's first hand was set straight: landscape and square pictures of
// every sweep, portrait ones whose hand already reached every corner, and
// every picture of the side sweeps (35, 37), whose pivot lies on a long
// side of a portrait picture.
constexpr KeptFrames kKept[] = {
    {35, 40, 30, 4, 91, 0x6cf54b6c9e8d09d1ull},
    {35, 41, 31, 4, 91, 0x943213fd51f4f924ull},
    {35, 64, 64, 1, 361, 0x1d3f61dd5b507fd1ull},
    {35, 33, 33, 3, 121, 0x2b244802afc5bb62ull},
    {35, 160, 90, 4, 91, 0xcac1a53a0cd11ee0ull},
    {35, 200, 100, 1, 361, 0x227c4e4827a1ac15ull},
    {35, 121, 77, 6, 61, 0x503f446f1bf42fd1ull},
    {35, 100, 110, 4, 91, 0xdf5abf9f353a12f3ull},
    {35, 60, 70, 1, 361, 0x98ba066ff4c6cba5ull},
    {35, 50, 200, 4, 91, 0x8011a2684936f8daull},
    {36, 40, 30, 4, 91, 0x2ca52980606e834bull},
    {36, 41, 31, 4, 91, 0x28291f1a005fee3eull},
    {36, 64, 64, 1, 361, 0x5c44108f0f829419ull},
    {36, 33, 33, 3, 121, 0xf20d8cbaf39e8fe6ull},
    {36, 160, 90, 4, 91, 0x8789ce353171d313ull},
    {36, 200, 100, 1, 361, 0xc67d1fa01b43ac09ull},
    {36, 121, 77, 6, 61, 0x0a3afaedc6d0b157ull},
    {36, 100, 110, 4, 91, 0x7fbcc15894ade49eull},
    {36, 60, 70, 1, 361, 0xdf3a67b7c6e72255ull},
    {37, 40, 30, 4, 91, 0xabd3f3e3eb79b6c4ull},
    {37, 41, 31, 4, 91, 0x2adfcef6a51a340dull},
    {37, 64, 64, 1, 361, 0xc3525af025a46af9ull},
    {37, 33, 33, 3, 121, 0xec58bbc494e1ae3aull},
    {37, 160, 90, 4, 91, 0x731d445390129ecbull},
    {37, 200, 100, 1, 361, 0x600ba3f686a8409dull},
    {37, 121, 77, 6, 61, 0xcf40b7c58d7e49e6ull},
    {37, 100, 110, 4, 91, 0x79b03a1d170c5cffull},
    {37, 60, 70, 1, 361, 0x02ecd7c70d4882b5ull},
    {37, 50, 200, 4, 91, 0x305ce4c456a02944ull},
    {38, 40, 30, 4, 91, 0xc8bb08a2d229290aull},
    {38, 41, 31, 4, 91, 0x057c8c0c78ec6eecull},
    {38, 64, 64, 1, 361, 0xa40ef52528509d6dull},
    {38, 33, 33, 3, 121, 0x959d90817cc8cb8eull},
    {38, 160, 90, 4, 91, 0xfc8f6e12426ba1b6ull},
    {38, 200, 100, 1, 361, 0xff81ea12c8cc5e79ull},
    {38, 121, 77, 6, 61, 0x26af412d6e5b61c4ull},
    {38, 100, 110, 4, 91, 0xe01595020b5698b9ull},
    {38, 60, 70, 1, 361, 0x33eb9e064cee2319ull},
    {39, 40, 30, 4, 91, 0x554fedf3badc970full},
    {39, 41, 31, 4, 91, 0x514dfb4fdb97a7fcull},
    {39, 64, 64, 1, 360, 0xf881f673cfe78f88ull},
    {39, 33, 33, 3, 121, 0x88e442d875cba889ull},
    {39, 160, 90, 4, 91, 0x4848b6268bcc6208ull},
    {39, 200, 100, 1, 360, 0xb6f6d5f6515b7cc2ull},
    {39, 121, 77, 6, 61, 0xd4414f9bc3f4a755ull},
    {39, 100, 110, 4, 91, 0x6551120a0f7f32ddull},
    {39, 60, 70, 1, 360, 0x567243bad23d322bull},
};

TEST(Sweeps, FramesOfPicturesTheHandAlreadyCoveredAreKept) {
  for (const KeptFrames& k : kKept) {
    const Frames f = HashEveryStep(k.effect, k.w, k.h, k.stepX);
    EXPECT_EQ(f.steps, k.steps) << "effect " << k.effect << " on " << k.w << " x " << k.h;
    EXPECT_EQ(f.hash, k.hash) << "effect " << k.effect << " on " << k.w << " x " << k.h;
  }
}

// The share of the picture that shows the new picture.
double NewShare(const TBgEffect& fx) {
  const std::vector<std::string> map = Map(fx);
  return static_cast<double>(Count(map, '#')) / (map.size() * map[0].size());
}

TEST(Sweeps, TopAndBottomHandsReachTheFarCornersOfTallPictures) {
  // On 50 x 200 the far corners lie 200 pixels from the pivot, further than
  // the square root of hh^2 + W^2 (about 112); a shorter hand would end in
  // the picture and the fill would run round it into the swept half.
  struct Size {
    int w, h;
  };
  for (int effect : {36, 38}) {
    for (const Size s : {Size{50, 200}, Size{100, 130}, Size{20, 301}}) {
      EffectFixture f({.effect = effect, .frame = {s.w, s.h}, .picture = {s.w, s.h}});
      int steps = 0;
      while (f.fx.CountX() <= 180) {
        ASSERT_TRUE(f.fx.Step());
        ++steps;
      }
      // The hand points straight down or up: half the picture is swept.
      EXPECT_NEAR(NewShare(f.fx), steps / 91.0, 0.05)
          << "effect " << effect << " on " << s.w << " x " << s.h;
      EXPECT_EQ(Count(Map(f.fx), '?'), 0) << "effect " << effect;
      EXPECT_EQ(steps + f.RunToEnd(), 91) << "effect " << effect;
      EXPECT_EQ(NewShare(f.fx), 1.0) << "effect " << effect;
    }
  }
}

TEST(ClockSweep, RevealsTallPicturesStepByStep) {
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{50, 200}, Size{100, 130}, Size{64, 300}, Size{121, 160}}) {
    EffectFixture f({.effect = 39, .frame = {s.w, s.h}, .picture = {s.w, s.h}});
    ASSERT_TRUE(f.fx.Step());
    double last = NewShare(f.fx);
    EXPECT_LT(last, 0.01) << s.w << " x " << s.h << ": the hand at twelve o'clock";
    for (int step = 2; step <= 91; ++step) {
      const bool running = f.fx.Step();
      EXPECT_EQ(running, step < 91) << s.w << " x " << s.h << " step " << step;
      const double share = NewShare(f.fx);
      EXPECT_GT(share, last) << s.w << " x " << s.h << " step " << step;
      if (step < 91) {
        EXPECT_LT(share, 1.0) << s.w << " x " << s.h << " step " << step;
      }
      last = share;
    }
    EXPECT_EQ(last, 1.0) << s.w << " x " << s.h;
  }
}

}  // namespace
