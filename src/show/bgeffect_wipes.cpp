// TBgEffect: the effects that reveal the picture region piece by piece
// without moving or scaling it: wipes (2..5), staircase diagonals (6..9),
// splits (11..14) and the two boxes (15, 16).
//
// Every routine draws with the counters as they are, then tests its end
// condition, then advances the counters.

#include <algorithm>
#include <utility>

#include "show/bgeffect.h"
#include "show/bgeffect_internal.h"

using bgeffect_detail::Advance;

namespace {

// A rectangle of the region, normalised and clipped to it; empty ones
// have r <= l or b <= t.
struct Band {
  int64_t l, t, r, b;
  bool Empty() const { return r <= l || b <= t; }
  bool Contains(const Band& other) const {
    return other.Empty() || (!Empty() && l <= other.l && t <= other.t && r >= other.r && b >= other.b);
  }
};

Band ClipBand(int64_t l, int64_t t, int64_t r, int64_t b, int64_t w, int64_t h) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return Band{std::max<int64_t>(l, 0), std::max<int64_t>(t, 0), std::min(r, w), std::min(b, h)};
}

}  // namespace

// Wipes: one rectangle growing from an edge. RestoreOutput stays true, so
// each step starts from the old frame and the grown rectangle covers all
// earlier ones.

void TBgEffect::DrawBand(int64_t l, int64_t t, int64_t r, int64_t b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  const Band last{bandRect_[0], bandRect_[1], bandRect_[2], bandRect_[3]};
  bandRect_[0] = l, bandRect_[1] = t, bandRect_[2] = r, bandRect_[3] = b;
  if (bandGrows_ && !last.Empty() && l <= last.l && t <= last.t && r >= last.r && b >= last.b) {
    // The last band is in place: the four strips around it are new.
    // Clipping a difference of rectangles clips each of them alike.
    CopyRegionRect(l, t, r, last.t);
    CopyRegionRect(l, last.b, r, b);
    CopyRegionRect(l, last.t, last.l, last.b);
    CopyRegionRect(last.r, last.t, r, last.b);
    return;
  }
  // Anything else starts from the old frame, as the step would have.
  if (restoreSkipped_) RestoreDiffering();
  CopyRegionRect(l, t, r, b);
}

void TBgEffect::WipeRight() {
  DrawBand(0, 0, countX_, regionHeight_);
  if (countX_ >= regionWidth_) running_ = false;
  countX_ = Advance(countX_, stepX_);
}

void TBgEffect::WipeLeft() {
  DrawBand(int64_t{regionWidth_} - countX_, 0, regionWidth_, regionHeight_);
  if (countX_ >= regionWidth_) running_ = false;
  countX_ = Advance(countX_, stepX_);
}

void TBgEffect::WipeDown() {
  DrawBand(0, 0, regionWidth_, countY_);
  if (countY_ >= regionHeight_) running_ = false;
  countY_ = Advance(countY_, stepY_);
}

void TBgEffect::WipeUp() {
  DrawBand(0, int64_t{regionHeight_} - countY_, regionWidth_, regionHeight_);
  if (countY_ >= regionHeight_) running_ = false;
  countY_ = Advance(countY_, stepY_);
}

// Diagonals: a staircase of StepX x StepY blocks, one per band of StepY
// rows, each band's block one pixel further sideways per row. The blocks
// accumulate (RestoreOutput false) and every band is covered from one side
// to the other while cx runs from 0 to W + H.

// The row offset s counts bands down from the top (6, 7) or up from the
// bottom (8, 9); a band's block starts at cx - s (6, 8) or ends at
// W + H - cx - s (7, 9).
void TBgEffect::DiagonalFromTopLeft() { Diagonal(/*fromLeft=*/true, /*fromTop=*/true); }
void TBgEffect::DiagonalFromBottomRight() { Diagonal(/*fromLeft=*/false, /*fromTop=*/true); }
void TBgEffect::DiagonalFromBottomLeft() { Diagonal(/*fromLeft=*/true, /*fromTop=*/false); }
void TBgEffect::DiagonalFromTopRight() { Diagonal(/*fromLeft=*/false, /*fromTop=*/false); }

void TBgEffect::Diagonal(bool fromLeft, bool fromTop) {
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  const int64_t cx = countX_;
  const int64_t sx = stepX_;
  const int64_t sy = stepY_;
  const int64_t e = w + h - cx;
  // With a band height of 0 or less the bands would never pass the bottom:
  // every block after the first lies outside the region, and the first
  // covers no row either, so there is no staircase to draw.
  if (sy > 0) {
    for (int64_t s = 0; s <= h; s += sy) {
      const int64_t left = fromLeft ? cx - s : e - s - sx;
      const int64_t right = fromLeft ? cx - s + sx : e - s;
      const int64_t top = fromTop ? s : h - s - sy;
      const int64_t bottom = fromTop ? s + sy : h - s;
      CopyRegionRect(left, top, right, bottom);
    }
  }
  if (cx >= w + h) {
    running_ = false;
    // Without a staircase the picture would never have come in; the last
    // step shows it whole, as a finished diagonal does.
    if (sy <= 0) CopyRegionRect(0, 0, w, h);
  }
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

// Splits: two bands of one step's thickness per step, one on each side of a
// centre line or of the region. The test is strictly greater: the bands
// reach the edge (or meet) one step before the end.

void TBgEffect::SplitOutVertical() {
  const int64_t hh = regionHeight_ / 2;
  const int64_t cy = countY_;
  CopyRegionRect(0, hh + cy, regionWidth_, hh + cy + stepY_);
  CopyRegionRect(0, hh - cy - stepY_, regionWidth_, hh - cy);
  if (cy > hh) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

void TBgEffect::SplitInVertical() {
  const int64_t h = regionHeight_;
  const int64_t cy = countY_;
  CopyRegionRect(0, cy, regionWidth_, cy + stepY_);
  CopyRegionRect(0, h - cy - stepY_, regionWidth_, h - cy);
  if (cy > h / 2) running_ = false;
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

void TBgEffect::SplitOutHorizontal() {
  const int64_t hw = regionWidth_ / 2;
  const int64_t cx = countX_;
  CopyRegionRect(hw + cx, 0, hw + cx + stepX_, regionHeight_);
  CopyRegionRect(hw - cx - stepX_, 0, hw - cx, regionHeight_);
  if (cx > hw) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

void TBgEffect::SplitInHorizontal() {
  const int64_t w = regionWidth_;
  const int64_t cx = countX_;
  CopyRegionRect(cx, 0, cx + stepX_, regionHeight_);
  CopyRegionRect(w - cx - stepX_, 0, w - cx, regionHeight_);
  if (cx > w / 2) running_ = false;
  countX_ = Advance(countX_, stepX_);
  restoreOutput_ = false;
}

// Boxes: both run until each counter has passed the whole width and
// height, so their second half redraws what is already complete.

void TBgEffect::BoxIn() {
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  const int64_t cx = countX_;
  const int64_t cy = countY_;
  // A square frame of the larger side centred on the region. For portrait
  // pictures R and B are the larger side and the half-sum, not exchanged.
  int64_t r, b, x0, y0;
  if (h <= w) {
    r = w;
    b = h / 2 + w / 2;
    x0 = 0;
    y0 = h / 2 - w / 2;
  } else {
    r = h;
    b = w / 2 + h / 2;
    x0 = w / 2 - h / 2;
    y0 = 0;
  }
  const Band bands[4] = {
      ClipBand(x0, y0, r, y0 + cy, w, h),      // top
      ClipBand(x0, y0, x0 + cx, b, w, h),      // left
      ClipBand(x0, b - cy, r, b, w, h),        // bottom
      ClipBand(r - cx, y0, r, b, w, h),        // right
  };
  // All four copy the same pixels to the same places, so a band that lies
  // inside one copied before it adds nothing; in the second half of the
  // transition each band covers the whole region.
  for (int i = 0; i < 4; ++i) {
    bool covered = false;
    for (int j = 0; j < i; ++j) covered = covered || bands[j].Contains(bands[i]);
    if (!covered) CopyRegionRect(bands[i].l, bands[i].t, bands[i].r, bands[i].b);
  }
  if (cx > w && cy > h) running_ = false;
  countX_ = Advance(countX_, stepX_);
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}

void TBgEffect::BoxOut() {
  const int64_t hw = regionWidth_ / 2;
  const int64_t hh = regionHeight_ / 2;
  const int64_t cx = countX_;
  const int64_t cy = countY_;
  DrawBand(hw - cx, hh - cy, hw + cx, hh + cy);
  if (cx > regionWidth_ && cy > regionHeight_) running_ = false;
  countX_ = Advance(countX_, stepX_);
  countY_ = Advance(countY_, stepY_);
  restoreOutput_ = false;
}
