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
// of the last row (column). A block size of 0 never finishes. Rows run
// left to right or right to left, one below the other; columns down or up,
// from the left.
void TBgEffect::Blocks() {
  const auto effect = static_cast<format::TEffect>(effectType_);
  const bool columns =
      effect == format::TEffect::BlocksColumnsDown || effect == format::TEffect::BlocksColumnsUp;
  const bool backwards =
      effect == format::TEffect::BlocksRowsRightToLeft || effect == format::TEffect::BlocksColumnsUp;
  // "Along" is the way a row (column) runs, "across" the way they follow.
  int32_t& along = columns ? countY_ : countX_;
  int32_t& across = columns ? countX_ : countY_;
  const int64_t stepAlong = columns ? stepY_ : stepX_;
  const int64_t stepAcross = columns ? stepX_ : stepY_;
  const int64_t lengthAlong = columns ? regionHeight_ : regionWidth_;
  const int64_t lengthAcross = columns ? regionWidth_ : regionHeight_;
  const int64_t a =
      backwards ? lengthAlong - int64_t{along} * stepAlong - stepAlong : int64_t{along} * stepAlong;
  const int64_t c = int64_t{across} * stepAcross;
  if (columns) {
    CopyRegionRect(c, a, c + stepAcross, a + stepAlong);
  } else {
    CopyRegionRect(a, c, a + stepAlong, c + stepAcross);
  }
  if (backwards ? a > 0 : a + stepAlong < lengthAlong) {
    along = Advance(along, 1);
  } else {
    along = 0;
    if (c + stepAcross >= lengthAcross) running_ = false;
    across = Advance(across, 1);
  }
  restoreOutput_ = false;
}
