// A bitmap's record of what was written on it since it was last cleared.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace {

// One write and the area it must leave on record. It runs on a cleared 20 x 10 bitmap, with an 8 x
// 6 bitmap as the other operand; right and bottom edges are exclusive.
struct ChangeCase {
  std::string what;
  std::function<void(TBitmap& bitmap, const TBitmap& other)> write;
  TRect changed;
};

TEST(BitmapChanged, EveryWriteAddsTheAreaItDrewOnClippedToTheBitmap) {
  TBitmap other;
  other.SetSize(8, 6);
  const ChangeCase cases[] = {
      {"fill", [](TBitmap& b, const TBitmap&) { b.Canvas().FillRect(Rect(-3, 2, 5, 4)); }, Rect(0, 2, 5, 4)},
      {"draw", [](TBitmap& b, const TBitmap& o) { b.Canvas().Draw(16, 8, o); }, Rect(16, 8, 20, 10)},
      {"copy with an operation",
       [](TBitmap& b, const TBitmap& o) { b.Canvas().CopyRect(Rect(1, 1, 3, 2), o, Rect(0, 0, 2, 1), cmSrcAnd); },
       Rect(1, 1, 3, 2)},
      {"stretch", [](TBitmap& b, const TBitmap& o) { b.Canvas().StretchDraw(Rect(2, 3, 18, 30), o); },
       Rect(2, 3, 18, 10)},
      {"mask", [](TBitmap& b, const TBitmap& o) { b.Canvas().MaskDraw(-2, -1, o, o); }, Rect(0, 0, 6, 5)},
      {"pixel", [](TBitmap& b, const TBitmap&) { b.SetPixel(7, 9, clRed); }, Rect(7, 9, 8, 10)},
      {"ellipse", [](TBitmap& b, const TBitmap&) { b.Canvas().Ellipse(4, 4, 9, 12); }, Rect(4, 4, 9, 10)},
      {"line",
       [](TBitmap& b, const TBitmap&) {
         // The recorded area spans both end points, columns 3 to 12 and rows 1 to 5, although
         // LineTo leaves its end point undrawn.
         b.Canvas().MoveTo(12, 1);
         b.Canvas().LineTo(3, 5);
       },
       Rect(3, 1, 13, 6)},
      {"flood fill",
       [](TBitmap& b, const TBitmap&) {
         // The new bitmap is all white, so the fill spreads from the seed over all 20 x 10 pixels.
         b.Canvas().Brush().SetColor(clRed);
         b.Canvas().FloodFill(1, 1, clWhite, fsSurface);
       },
       Rect(0, 0, 20, 10)},
      {"two writes", [](TBitmap& b, const TBitmap&) {
         // The record is one rectangle, not a list: two separate fills give the smallest rectangle
         // around both, gap included.
         b.Canvas().FillRect(Rect(1, 1, 2, 2));
         b.Canvas().FillRect(Rect(10, 5, 12, 7));
       },
       Rect(1, 1, 12, 7)},
      {"assign", [](TBitmap& b, const TBitmap& o) { b.Assign(o); }, Rect(0, 0, 8, 6)},
      {"resize", [](TBitmap& b, const TBitmap&) { b.SetSize(21, 10); }, Rect(0, 0, 21, 10)},
      {"format", [](TBitmap& b, const TBitmap&) { b.SetPixelFormat(pf24bit); }, Rect(0, 0, 20, 10)},
      {"same size", [](TBitmap& b, const TBitmap&) { b.SetSize(20, 10); }, TRect{}},
      {"off the bitmap", [](TBitmap& b, const TBitmap&) { b.Canvas().FillRect(Rect(30, 0, 40, 5)); }, TRect{}},
  };
  for (const ChangeCase& c : cases) {
    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    EXPECT_FALSE(bitmap.Changed().IsEmpty()) << "a new size is a change";
    // Sizing has already marked the bitmap, so without this the area of the write under test would
    // drown in it.
    bitmap.ClearChanged();
    EXPECT_TRUE(bitmap.Changed().IsEmpty());
    c.write(bitmap, other);
    EXPECT_EQ(bitmap.Changed(), c.changed) << c.what;
  }
}

TEST(BitmapChanged, LoadingAFileChangesTheWholeBitmap) {
  TBitmap source;
  source.SetSize(5, 4);
  TMemoryStream stream;
  source.SaveToStream(stream);
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.SetSize(5, 4);
  // Both bitmaps are plain white and equally large. The load still counts as a change, since the
  // record follows writes and does not compare pixels.
  loaded.ClearChanged();
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Changed(), Rect(0, 0, 5, 4));
}

}  // namespace
