// The first step of a transition builds the new frame and the picture
// region from a 24-bit picture of any height, wherever it is placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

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

// A region that lies wholly in the new frame is that frame's memory, not a
// copy of it; one across an edge has memory of its own. Either way it holds
// the picture, and a resized frame leaves the region's pixels as they were.
TEST(Prepare, ARegionInsideTheFrameIsAViewOfTheNewFrame) {
  struct ViewCase {
    const char* name;
    int w, h, posX, posY;
    bool fullScreen, tiled;
    bool view;        // the region's memory is the new frame's
    int viewX, viewY; // where in the frame it starts
  };
  const ViewCase cases[] = {
      {"Inside", 10, 30, 3, 2, false, false, true, 3, 2},
      {"CoversTheFrameExactly", 24, 40, 0, 0, false, false, true, 0, 0},
      {"AcrossTheRightEdge", 17, 33, 15, 2, false, false, false, 0, 0},
      {"AcrossTheTopEdge", 10, 20, 3, -1, false, false, false, 0, 0},
      {"LargerThanTheFrame", 30, 45, -2, -3, false, false, false, 0, 0},
      {"FullScreenAcrossAnEdge", 17, 33, 15, 20, true, false, true, 0, 0},
      {"Tiled", 7, 9, 3, 4, false, true, true, 0, 0},
  };
  for (const ViewCase& c : cases) {
    EffectFixture f({.effect = 34, .frame = {24, 40}, .picture = {c.w, c.h}, .pos = {c.posX, c.posY}});
    f.fx.SourceBitmap().SetPixelFormat(pf24bit);
    f.fx.SetFullScreen(c.fullScreen);
    f.fx.SetTiled(c.tiled);
    f.fx.SetBgColor(clBlue);
    ASSERT_GT(f.RunToEnd(), 0) << c.name;
    const TBitmap& region = f.fx.RegionBitmap();
    const TBitmap& target = f.fx.TargetBitmap();
    if (c.view) {
      EXPECT_EQ(region.AttachedPixels(), target.DeviceLine(c.viewY) + c.viewX) << c.name;
      EXPECT_EQ(region.RowBytes(), target.RowBytes()) << c.name;
    } else {
      EXPECT_EQ(region.AttachedPixels(), nullptr) << c.name;
    }
    // The region is the picture (or, FullScreen and Tiled, the new frame).
    const bool whole = c.fullScreen || c.tiled;
    ASSERT_EQ(region.Width(), whole ? 24 : c.w) << c.name;
    ASSERT_EQ(region.Height(), whole ? 40 : c.h) << c.name;
    for (int y = 0; y < region.Height(); ++y)
      for (int x = 0; x < region.Width(); ++x)
        ASSERT_EQ(region.Pixel(x, y), whole ? target.Pixel(x, y) : PictureColor(x, y)) << c.name;
    // The frame keeps the picture's pixels when the frame is resized; the
    // region keeps them in memory of its own.
    std::vector<TColor> before;
    for (int y = 0; y < region.Height(); ++y)
      for (int x = 0; x < region.Width(); ++x) before.push_back(region.Pixel(x, y));
    f.fx.SetWidth(50);
    f.fx.SetHeight(7);
    EXPECT_EQ(region.AttachedPixels(), nullptr) << c.name;
    std::vector<TColor> after;
    for (int y = 0; y < region.Height(); ++y)
      for (int x = 0; x < region.Width(); ++x) after.push_back(region.Pixel(x, y));
    EXPECT_EQ(after, before) << c.name;
  }
}

// A view is given up for memory of the region's own when the next picture
// does not lie inside the frame, and taken again when one does; the frames
// are those of pictures drawn afresh.
TEST(Prepare, TheRegionChangesBetweenAViewAndItsOwnMemoryFromPictureToPicture) {
  EffectFixture f({.effect = 1, .frame = {24, 40}, .picture = {10, 30}, .pos = {3, 2}});
  const TPoint places[] = {{3, 2}, {-4, 5}, {0, 0}, {20, 30}, {1, 1}};
  for (const TPoint& at : places) {
    PaintPicture(f.fx.SourceBitmap(), 10, 30);
    f.fx.SetPosX(at.X);
    f.fx.SetPosY(at.Y);
    EXPECT_FALSE(f.fx.Step());
    const bool inside = at.X >= 0 && at.Y >= 0 && at.X + 10 <= 24 && at.Y + 30 <= 40;
    EXPECT_EQ(f.fx.RegionBitmap().AttachedPixels() != nullptr, inside) << at.X << "," << at.Y;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(f.fx.RegionBitmap().Pixel(x, y), PictureColor(x, y));
    // The frame shows the picture at its place.
    for (int y = std::max(at.Y, 0); y < std::min(at.Y + 30, 40); ++y)
      for (int x = std::max(at.X, 0); x < std::min(at.X + 10, 24); ++x)
        ASSERT_EQ(f.fx.OutputBitmap().Pixel(x, y), PictureColor(x - at.X, y - at.Y)) << at.X << "," << at.Y;
  }
}

}  // namespace
