// ShowAtOnce over frames of several bands of rows: the region wherever it
// lies, the old frame around it, and PreviousBitmap left equal to the frame
// shown, for the next transition to start from.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "show/bgeffect_test_util.h"

namespace {

using bgtest::EffectFixture;
using bgtest::kOld;
using bgtest::Map;
using bgtest::SamePixels;

struct Placement {
  const char* name;
  int w, h, posX, posY;
  bool fullScreen;
};

// 37 rows: two whole bands of 16 and a part of one.
constexpr int kFrameW = 23, kFrameH = 37;

TEST(BgEffectShowAtOnce, DrawsTheRegionOverTheOldFrameAndKeepsItAsPrevious) {
  const Placement cases[] = {
      {"larger than the frame", 40, 50, -5, -6, false},
      {"exactly the frame", kFrameW, kFrameH, 0, 0, false},
      {"one row short", kFrameW, kFrameH - 1, 0, 1, false},
      {"across the top edge", 10, 20, 5, -3, false},
      {"across the bottom right corner", 10, 20, 18, 30, false},
      {"outside the frame", 10, 20, 30, 40, false},
      {"at the ends of the range", 10, 20, INT_MAX - 5, INT_MIN + 5, false},
      {"full screen", 10, 20, 4, 9, true},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    EffectFixture f({.effect = 1, .frame = {kFrameW, kFrameH}, .picture = {c.w, c.h}, .pos = {c.posX, c.posY}});
    f.fx.SetFullScreen(c.fullScreen);
    f.fx.SetBgColor(kOld);
    // What the caller showed last: only the restore puts the old frame
    // back where the region does not reach.
    bgtest::FillBitmap(f.fx.OutputBitmap(), clLime);

    EXPECT_FALSE(f.fx.Step());
    std::vector<std::string> expected;
    for (int y = 0; y < kFrameH; ++y) {
      std::string row;
      for (int x = 0; x < kFrameW; ++x) {
        const int64_t px = int64_t{x} - c.posX, py = int64_t{y} - c.posY;
        const bool inPicture = px >= 0 && px < c.w && py >= 0 && py < c.h;
        row += inPicture ? '#' : '.';
      }
      expected.push_back(row);
    }
    EXPECT_EQ(Map(f.fx.OutputBitmap(), 0, 0, kFrameW, kFrameH, c.posX, c.posY), expected);
    EXPECT_TRUE(SamePixels(f.fx.PreviousBitmap(), f.fx.OutputBitmap()));

    // The next transition starts from that frame: a wipe's first step
    // restores it and draws a strip 4 pixels wide.
    // The picture lies outside the frame, so the step shows that frame only.
    f.fx.SetFullScreen(false);
    bgtest::PaintPicture(f.fx.SourceBitmap(), 2, 2);
    f.fx.SetPosX(-10);
    f.fx.SetPosY(-10);
    f.fx.SetEffectType(2);
    bgtest::FillBitmap(f.fx.OutputBitmap(), clLime);
    EXPECT_TRUE(f.fx.Step());
    EXPECT_EQ(Map(f.fx.OutputBitmap(), 0, 0, kFrameW, kFrameH, c.posX, c.posY), expected);
  }
}

}  // namespace
