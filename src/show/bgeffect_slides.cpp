// TBgEffect: the effects in which the new picture moves or changes size:
// slides (17..20), stretches from an edge (21..24), pushes of the whole
// frame (25..28) and the zoom from the centre (33).
//
// Every routine draws with the counters as they are, then tests its end
// condition, then advances the counters. The step that ends a slide,
// stretch, push or zoom draws at the first position on or past the goal, so
// the picture may end up to one step less one pixel beyond its place.

#include "show/bgeffect.h"
#include "show/bgeffect_internal.h"

using bgeffect_detail::Advance;
using bgeffect_detail::Coord;
using bgeffect_detail::CoordRect;
using bgeffect_detail::TruncCoord;

// Slides: the whole region drawn at a moving position over the restored old
// frame (RestoreOutput stays true), from entirely outside the frame.

void TBgEffect::SlideFromLeft() {
  const int64_t cx = countX_;
  outputBitmap_.Canvas().Draw(Coord(cx - regionWidth_), Coord(posY_), regionBitmap_, cmSrcCopy);
  if (cx >= int64_t{posX_} + regionWidth_) running_ = false;
  countX_ = Advance(countX_, stepX_);
}

void TBgEffect::SlideFromRight() {
  const int64_t x = int64_t{width_} - countX_;
  outputBitmap_.Canvas().Draw(Coord(x), Coord(posY_), regionBitmap_, cmSrcCopy);
  if (x <= posX_) running_ = false;
  countX_ = Advance(countX_, stepX_);
}

void TBgEffect::SlideFromTop() {
  const int64_t cy = countY_;
  outputBitmap_.Canvas().Draw(Coord(posX_), Coord(cy - regionHeight_), regionBitmap_, cmSrcCopy);
  if (cy >= int64_t{posY_} + regionHeight_) running_ = false;
  countY_ = Advance(countY_, stepY_);
}

void TBgEffect::SlideFromBottom() {
  const int64_t y = int64_t{height_} - countY_;
  outputBitmap_.Canvas().Draw(Coord(posX_), Coord(y), regionBitmap_, cmSrcCopy);
  if (y <= posY_) running_ = false;
  countY_ = Advance(countY_, stepY_);
}

// Stretches: the whole region squeezed into a rectangle growing from one
// edge of the picture's place; each larger one covers the one before
// (RestoreOutput false). The first step stretches into an empty rectangle.

void TBgEffect::StretchFromLeft() {
  const int64_t x = posX_, y = posY_;
  outputBitmap_.Canvas().StretchDraw(CoordRect(x, y, x + countX_, y + regionHeight_),
                                     regionBitmap_);
  if (countX_ >= regionWidth_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

void TBgEffect::StretchFromRight() {
  const int64_t x = posX_, y = posY_;
  const int64_t right = x + regionWidth_;
  outputBitmap_.Canvas().StretchDraw(CoordRect(right - countX_, y, right, y + regionHeight_),
                                     regionBitmap_);
  if (countX_ >= regionWidth_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

void TBgEffect::StretchFromTop() {
  const int64_t x = posX_, y = posY_;
  outputBitmap_.Canvas().StretchDraw(CoordRect(x, y, x + regionWidth_, y + countY_),
                                     regionBitmap_);
  if (countY_ >= regionHeight_) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

void TBgEffect::StretchFromBottom() {
  const int64_t x = posX_, y = posY_;
  const int64_t bottom = y + regionHeight_;
  outputBitmap_.Canvas().StretchDraw(CoordRect(x, bottom - countY_, x + regionWidth_, bottom),
                                     regionBitmap_);
  if (countY_ >= regionHeight_) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

// Pushes: the old frame and the complete new frame side by side, the old
// one drawn first; they ignore the picture region. When the frame size is
// not a multiple of the step, the strip the last step uncovers keeps the
// previous step's pixels (RestoreOutput false).

void TBgEffect::PushRight() {
  const int64_t cx = countX_;
  TCanvas& output = outputBitmap_.Canvas();
  output.Draw(Coord(cx), 0, previousBitmap_, cmSrcCopy);
  output.Draw(Coord(cx - width_), 0, targetBitmap_, cmSrcCopy);
  if (cx >= width_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

void TBgEffect::PushLeft() {
  const int64_t cx = countX_;
  TCanvas& output = outputBitmap_.Canvas();
  output.Draw(Coord(-cx), 0, previousBitmap_, cmSrcCopy);
  output.Draw(Coord(width_ - cx), 0, targetBitmap_, cmSrcCopy);
  if (cx >= width_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

void TBgEffect::PushDown() {
  const int64_t cy = countY_;
  TCanvas& output = outputBitmap_.Canvas();
  output.Draw(0, Coord(cy), previousBitmap_, cmSrcCopy);
  output.Draw(0, Coord(cy - height_), targetBitmap_, cmSrcCopy);
  if (cy >= height_) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

void TBgEffect::PushUp() {
  const int64_t cy = countY_;
  TCanvas& output = outputBitmap_.Canvas();
  output.Draw(0, Coord(-cy), previousBitmap_, cmSrcCopy);
  output.Draw(0, Coord(height_ - cy), targetBitmap_, cmSrcCopy);
  if (cy >= height_) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

// Zoom: the whole region stretched into a rectangle growing from the centre
// of the picture's place. Its width follows cx and its height cy through
// the picture's proportions, so they hold only when StepX = StepY.
void TBgEffect::ZoomFromCentre() {
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  // A region without width has no proportions; it is drawn with height 0,
  // like its width, and ends on the first step (left <= PosX below).
  const float ratio = w != 0 ? static_cast<float>(h) / static_cast<float>(w) : 0.0f;
  const float k = ratio * static_cast<float>(countY_);
  const int64_t hw = w / 2;
  const int64_t hh = h / 2;
  const int64_t left = int64_t{posX_} + hw - countX_;
  const int64_t right = int64_t{posX_} + hw + countX_;
  const long double y = posY_;
  const int32_t top = TruncCoord(y + (static_cast<long double>(hh) - k));
  const int32_t bottom = TruncCoord(y + (static_cast<long double>(hh) + k));
  outputBitmap_.Canvas().StretchDraw(Rect(Coord(left), top, Coord(right), bottom), regionBitmap_);
  if (left <= posX_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}
