// The first step of a transition builds the new frame and the picture
// region from a 24-bit picture of any height, wherever it is placed.

#include <gtest/gtest.h>

#include <climits>

#include "show/bgeffect.h"
#include "show/bgeffect_test_util.h"

using namespace bgtest;

namespace {

struct PlacementCase {
  const char* name;
  int w, h;          // the picture, 24-bit
  int posX, posY;
};

// A 24 x 40 frame with BgColor red. The pictures are taller than a few
// dozen rows and lie inside, across every edge or wholly off the frame.
TEST(Prepare, TargetHoldsTheBackgroundAndThePictureAtItsPlace) {
  const PlacementCase cases[] = {
      {"Inside", 10, 35, 3, 2},
      {"TallerThanTheFrame", 20, 70, 1, -9},
      {"AcrossTheRightAndBottom", 17, 33, 15, 20},
      {"AcrossTheLeftAndTop", 17, 50, -5, -31},
      {"OffTheFrame", 9, 20, 40, 5},
      {"FarOffTheCoordinateRange", 9, 20, INT_MAX - 3, INT_MAX - 3},
      {"FarOffToTheLeft", 9, 20, INT_MIN, INT_MIN},
  };
  const TColor background = clRed;
  for (const PlacementCase& c : cases) {
    EffectFixture f({.effect = 1, .frame = {24, 40}, .picture = {c.w, c.h}, .pos = {c.posX, c.posY}});
    f.fx.SourceBitmap().SetPixelFormat(pf24bit);
    f.fx.SetBgColor(background);
    EXPECT_FALSE(f.fx.Step()) << c.name;

    const TBitmap& region = f.fx.RegionBitmap();
    ASSERT_EQ(region.Width(), c.w) << c.name;
    ASSERT_EQ(region.Height(), c.h) << c.name;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(region.Pixel(x, y), PictureColor(x, y)) << c.name;

    const TBitmap& target = f.fx.TargetBitmap();
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 24; ++x) {
        const long long px = static_cast<long long>(x) - c.posX, py = static_cast<long long>(y) - c.posY;
        const bool onPicture = px >= 0 && py >= 0 && px < c.w && py < c.h;
        ASSERT_EQ(target.Pixel(x, y),
                  onPicture ? PictureColor(static_cast<int>(px), static_cast<int>(py)) : background)
            << c.name << " at " << x << "," << y;
      }
    }
    // Effect 1 shows the new frame's picture over the old frame.
    EXPECT_EQ(Count(Map(f.fx), '?'), 0) << c.name;
  }
}

// With FullScreen the region is the whole new frame, a copy of
// TargetBitmap, and the frame shows exactly that.
TEST(Prepare, FullScreenRegionIsTheWholeNewFrame) {
  const PlacementCase cases[] = {
      {"Inside", 10, 35, 3, 2},
      {"CoversTheFrame", 30, 45, -2, -3},
      {"AcrossTheRightAndBottom", 17, 33, 15, 20},
      {"AcrossTheLeftAndTop", 17, 50, -5, -31},
      {"OffTheFrame", 9, 20, 2, 41},
      {"FarOffTheCoordinateRange", 9, 20, INT_MAX - 3, INT_MAX - 3},
      {"FarOffToTheLeft", 9, 20, INT_MIN, INT_MIN},
  };
  const TColor background = clBlue;
  for (const PlacementCase& c : cases) {
    EffectFixture f({.effect = 1, .frame = {24, 40}, .picture = {c.w, c.h}, .pos = {c.posX, c.posY}});
    f.fx.SourceBitmap().SetPixelFormat(pf24bit);
    f.fx.SetBgColor(background);
    f.fx.SetFullScreen(true);
    EXPECT_FALSE(f.fx.Step()) << c.name;
    EXPECT_EQ(f.fx.PosX(), 0) << c.name;
    EXPECT_EQ(f.fx.PosY(), 0) << c.name;
    ASSERT_EQ(f.fx.RegionWidth(), 24) << c.name;
    ASSERT_EQ(f.fx.RegionHeight(), 40) << c.name;
    const TBitmap* frames[] = {&f.fx.TargetBitmap(), &f.fx.RegionBitmap(), &f.fx.OutputBitmap()};
    for (const TBitmap* frame : frames) {
      ASSERT_EQ(frame->Width(), 24) << c.name;
      ASSERT_EQ(frame->Height(), 40) << c.name;
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 24; ++x) {
          const long long px = static_cast<long long>(x) - c.posX, py = static_cast<long long>(y) - c.posY;
          const bool onPicture = px >= 0 && py >= 0 && px < c.w && py < c.h;
          ASSERT_EQ(frame->Pixel(x, y),
                    onPicture ? PictureColor(static_cast<int>(px), static_cast<int>(py)) : background)
              << c.name << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
