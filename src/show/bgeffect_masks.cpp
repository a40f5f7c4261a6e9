// TBgEffect: the iris (34) and the sweeping hands (35..39). Each draws a
// black-and-white mask into MaskBitmap (white = new picture, black = old)
// and combines it through ComposeMask; the drawing accumulates
// (RestoreOutput false) and cx advances by StepX.

#include <algorithm>
#include <cmath>

#include "show/bgeffect.h"
#include "show/bgeffect_internal.h"

using bgeffect_detail::Advance;
using bgeffect_detail::Coord;
using bgeffect_detail::CoordRect;
using bgeffect_detail::TruncCoord;

namespace {

// Pi as the motion and sweep formulas write it.
constexpr long double kPi = 3.1415927L;

// The clock sweep's angle at cx = 0: twelve o'clock, in half degrees.
constexpr int64_t kTwelveOClock = -180;

}  // namespace

// An ellipse growing from the centre; with equal steps a circle of radius
// cx, whose last size reaches past the region's corners.
void TBgEffect::IrisEllipse() {
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  const int64_t hw = w / 2;
  const int64_t hh = h / 2;
  const int64_t cx = countX_;
  const int64_t cy = countY_;
  SizeScratch(maskBitmap_, workBitmap_);
  TCanvas& mask = maskBitmap_.Canvas();
  mask.Brush().SetColor(clBlack);
  mask.FillRect(CoordRect(0, 0, w, h));
  mask.Brush().SetColor(clWhite);
  mask.Ellipse(CoordRect(hw - cx, hh - cy, hw + cx, hh + cy));
  ComposeMask();
  // Both counters are measured against the quarter of the width.
  if (cx >= hw + w / 4 && cy >= hh + w / 4) running_ = false;
  countX_ = Advance(countX_, stepX_);
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

// Sweeps: a straight hand from a pivot divides the mask. The seed of the
// flood fill lies in the corner the hand reaches last, so the part not yet
// swept turns black; from the limit on no hand is drawn and the whole new
// picture shows. One unit of angle is half a degree.

void TBgEffect::SweepFromLeftEdge() {
  const int64_t h = regionHeight_;
  Sweep(int64_t{countX_} / 2 * 2 - 180, -1, h / 2, 0, h / 2, 0, h - 1, 360, false);
}

void TBgEffect::SweepFromTopEdge() {
  const int64_t w = regionWidth_;
  Sweep(int64_t{countX_} / 2 * 2, w / 2, -1, w / 2, 0, 0, 0, 360, false);
}

void TBgEffect::SweepFromRightEdge() {
  const int64_t w = regionWidth_, h = regionHeight_;
  Sweep(int64_t{countX_} / 2 * 2 + 180, w + 1, h / 2, w, h / 2, w - 1, 0, 360, false);
}

void TBgEffect::SweepFromBottomEdge() {
  const int64_t w = regionWidth_, h = regionHeight_;
  Sweep(int64_t{countX_} / 2 * 2 + 360, w / 2, h + 1, w / 2, h, w - 1, h - 1, 360, false);
}

// One full turn from twelve o'clock, one degree per unit of cx, around the
// centre; a fixed twelve o'clock radius closes the unswept sector.
void TBgEffect::ClockSweep() {
  const int64_t w = regionWidth_, h = regionHeight_;
  Sweep(2 * int64_t{countX_} - 180, w / 2, h / 2 - 1, w / 2, h / 2, w / 2 - 1, 0, 359, true);
}

void TBgEffect::Sweep(int64_t angle, int64_t pivotX, int64_t pivotY, int64_t originX,
                      int64_t originY, int64_t seedX, int64_t seedY, int64_t limit,
                      bool clockRadius) {
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  const int64_t hh = h / 2;
  const int64_t cx = countX_;
  // The hand must end outside the picture at every angle, or the fill runs
  // round its end into the swept side. The square root of hh^2 + W^2, with
  // a margin of 10, is longer than any distance from a pivot to a corner of
  // a picture at least as wide as it is high; the top and bottom pivots of
  // a taller one lie further from its far corners, and their hands reach
  // those corners with the same margin.
  double radius = std::sqrt(static_cast<double>(hh * hh + w * w)) + 10.0;
  const int64_t farX = std::max(originX, w - 1 - originX);
  const int64_t farY = std::max(originY, h - 1 - originY);
  const double farthest = std::sqrt(static_cast<double>(farX * farX + farY * farY));
  if (radius < farthest + 1.0) radius = farthest + 10.0;
  const float theta = static_cast<float>(static_cast<long double>(angle) * kPi / 360.0L);
  float endX = static_cast<float>(std::cos(static_cast<long double>(theta)) * radius +
                                  static_cast<long double>(originX));
  // The clock's first hand lies on its fixed radius. The cosine of the
  // rounded angle is a little below 0 there, so the end would fall one
  // column left and the hand's far half with it; on a tall picture that
  // half reaches the top row and covers the seed, nothing is filled and
  // the whole new picture shows at once.
  if (clockRadius && angle == kTwelveOClock) endX = static_cast<float>(originX);
  const float endY = static_cast<float>(std::sin(static_cast<long double>(theta)) * radius +
                                        static_cast<long double>(originY));

  SizeScratch(maskBitmap_, workBitmap_);
  TCanvas& mask = maskBitmap_.Canvas();
  mask.Brush().SetColor(clWhite);
  mask.FillRect(CoordRect(0, 0, w, regionHeight_));
  if (cx < limit) {
    mask.Brush().SetColor(clBlack);
    if (clockRadius) {
      mask.MoveTo(Coord(w / 2), -1);
      mask.LineTo(Coord(w / 2), Coord(hh));
    }
    mask.MoveTo(Coord(pivotX), Coord(pivotY));
    mask.LineTo(TruncCoord(endX), TruncCoord(endY));
    mask.FloodFill(Coord(seedX), Coord(seedY), clBlack, fsBorder);
  }
  ComposeMask();
  if (cx >= limit) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}
