// TBgEffect: the pattern dissolve (10) and the block reveals (29..32), the
// effects that decide through raster operations or block by block where
// the new picture shows. Both accumulate their drawing (RestoreOutput
// false).

#include "show/bgeffect.h"
#include "show/bgeffect_internal.h"

using bgeffect_detail::Advance;
using bgeffect_detail::CoordRect;

// Eight stages of ever denser dot patterns, then the whole region: always
// nine steps, whatever StepX and StepY. Stage k shows the new picture where
// pattern k is black. The patterns tile from each bitmap's own top-left
// corner, so the cleared pixels of OutputBitmap and the kept pixels of
// WorkBitmap coincide only when PosX and PosY are multiples of 8.
void TBgEffect::PatternDissolve() {
  const int32_t stage = countX_;
  // Any counter outside the eight stages (left by another effect when the
  // effect number changed during a transition) finishes like the ninth step
  // rather than reading past the patterns.
  if (stage < 0 || stage >= 8) {
    outputBitmap_.Canvas().Draw(bgeffect_detail::Coord(posX_), bgeffect_detail::Coord(posY_),
                                regionBitmap_, cmSrcCopy);
    running_ = false;
    return;
  }
  const int64_t w = regionWidth_;
  const int64_t h = regionHeight_;
  const TRect place = CoordRect(posX_, posY_, int64_t{posX_} + w, int64_t{posY_} + h);
  const TRect whole = CoordRect(0, 0, w, h);

  TCanvas& output = outputBitmap_.Canvas();
  output.Brush().Assign(patterns_[stage]);
  output.CopyRect(place, outputBitmap_, place, cmDstAndPattern);

  SizeScratch(workBitmap_, maskBitmap_);
  TCanvas& work = workBitmap_.Canvas();
  work.Brush().Assign(invertedPatterns_[stage]);
  work.CopyRect(whole, regionBitmap_, whole, cmMergeCopy);

  output.Brush().Assign(patterns_[stage]);
  output.CopyRect(place, workBitmap_, whole, cmSrcPaint);

  countX_ = Advance(countX_, 1);
  restoreOutput_ = false;
}

// Block reveals: one StepX x StepY block per step; the counters count blocks
// (column cx, row cy). A row (column) ends with the first block that
// reaches or passes the far edge; the transition ends with the last block
// of the last row (column). A block size of 0 never finishes.

void TBgEffect::BlocksRowsLeftToRight() {
  const int64_t x = int64_t{countX_} * stepX_;
  const int64_t y = int64_t{countY_} * stepY_;
  CopyRegionRect(x, y, x + stepX_, y + stepY_);
  if (x + stepX_ < regionWidth_) {
    countX_ = Advance(countX_, 1);
  } else {
    countX_ = 0;
    if (y + stepY_ >= regionHeight_) running_ = false;
    countY_ = Advance(countY_, 1);
  }
  restoreOutput_ = false;
}

void TBgEffect::BlocksRowsRightToLeft() {
  const int64_t x = regionWidth_ - int64_t{countX_} * stepX_;
  const int64_t y = int64_t{countY_} * stepY_;
  CopyRegionRect(x - stepX_, y, x, y + stepY_);
  if (x - stepX_ > 0) {
    countX_ = Advance(countX_, 1);
  } else {
    countX_ = 0;
    if (y + stepY_ >= regionHeight_) running_ = false;
    countY_ = Advance(countY_, 1);
  }
  restoreOutput_ = false;
}

void TBgEffect::BlocksColumnsDown() {
  const int64_t x = int64_t{countX_} * stepX_;
  const int64_t y = int64_t{countY_} * stepY_;
  CopyRegionRect(x, y, x + stepX_, y + stepY_);
  if (y + stepY_ < regionHeight_) {
    countY_ = Advance(countY_, 1);
  } else {
    countY_ = 0;
    if (x + stepX_ >= regionWidth_) running_ = false;
    countX_ = Advance(countX_, 1);
  }
  restoreOutput_ = false;
}

void TBgEffect::BlocksColumnsUp() {
  const int64_t x = int64_t{countX_} * stepX_;
  const int64_t y = regionHeight_ - int64_t{countY_} * stepY_;
  CopyRegionRect(x, y - stepY_, x + stepX_, y);
  if (y - stepY_ > 0) {
    countY_ = Advance(countY_, 1);
  } else {
    countY_ = 0;
    if (x + stepX_ >= regionWidth_) running_ = false;
    countX_ = Advance(countX_, 1);
  }
  restoreOutput_ = false;
}
