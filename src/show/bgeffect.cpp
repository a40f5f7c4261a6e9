// TBgEffect: construction, Step, Prepare, BuildTiles, the effect table and
// the drawing helpers the effect families share.

#include "show/bgeffect.h"

#include <algorithm>
#include <string>

#include "platform/resources.h"
#include "show/bgeffect_internal.h"
#include "show/pattern_resource.h"

using bgeffect_detail::Coord;

namespace {

// The eight 8 x 8 patterns of the dissolve, rows from top to bottom, bit 7 =
// leftmost pixel, 1 = black. Each has the black pixels of the one before it
// and more: 4, 8, 16, 32, 40, 48, 56 and 60 of 64.
constexpr uint8_t kPatternRows[8][8] = {
    {0x00, 0x44, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00},
    {0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11},
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD},
    {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF},
    {0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF},
    {0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF},
};

}  // namespace

const uint8_t* DissolvePatternRows(int k) { return kPatternRows[std::clamp(k, 0, 7)]; }

const TBgEffect::EffectRoutine TBgEffect::kEffects[format::kEffectCount + 1] = {
    nullptr,  // 0: nothing is drawn, never finishes
#define ZEMBRA_EFFECT_ROUTINE(number, name, kind, routine, rule) &TBgEffect::routine,
    ZEMBRA_EFFECTS(ZEMBRA_EFFECT_ROUTINE)
#undef ZEMBRA_EFFECT_ROUTINE
};

TBgEffect::TBgEffect(TComponent* owner) : TComponent(owner) {
  // On Windows these patterns are the bitmap resources "BRUSH0" to "BRUSH7";
  // elsewhere, and where a resource is missing or not an 8 x 8
  // black-and-white bitmap, they are data of the unit. Either is drawn into
  // 8 x 8 black-and-white bitmaps.
  for (int k = 0; k < 8; ++k) {
    uint8_t resourceRows[8];
    const uint8_t* rows =
        PatternRowsFromBmp(platform::LoadBitmapResource("BRUSH" + std::to_string(k)), resourceRows) ? resourceRows
                                                                                                     : kPatternRows[k];
    TBitmap& pattern = patternBitmaps_[k];
    pattern.SetSize(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool black = (rows[y] >> (7 - x)) & 1;
        pattern.SetPixel(x, y, black ? clBlack : clWhite);
      }
    }
    patterns_[k].SetBitmap(&pattern);

    TBitmap& inverted = invertedPatternBitmaps_[k];
    inverted.Assign(pattern);
    inverted.Canvas().CopyRect(Rect(0, 0, 8, 8), inverted, Rect(0, 0, 8, 8), cmDstInvert);
    invertedPatterns_[k].SetBitmap(&inverted);
  }
}

TBgEffect::~TBgEffect() = default;

void TBgEffect::SetWidth(int32_t value) {
  width_ = value;
  previousBitmap_.SetWidth(value);
  outputBitmap_.SetWidth(value);
  if (value != targetBitmap_.Width()) OwnRegion();
  targetBitmap_.SetWidth(value);
  differs_ = Rect(0, 0, INT32_MAX, INT32_MAX);
}

void TBgEffect::SetHeight(int32_t value) {
  height_ = value;
  previousBitmap_.SetHeight(value);
  outputBitmap_.SetHeight(value);
  if (value != targetBitmap_.Height()) OwnRegion();
  targetBitmap_.SetHeight(value);
  differs_ = Rect(0, 0, INT32_MAX, INT32_MAX);
}

namespace {

// b lies inside a (an empty b lies inside anything).
bool Contains(const TRect& a, const TRect& b) {
  return b.IsEmpty() || (!a.IsEmpty() && a.Left <= b.Left && a.Top <= b.Top && a.Right >= b.Right &&
                         a.Bottom >= b.Bottom);
}

TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

}  // namespace

void TBgEffect::RestoreDiffering() {
  const TRect r = IntersectRect(differs_, Rect(0, 0, outputBitmap_.Width(), outputBitmap_.Height()));
  if (!r.IsEmpty()) outputBitmap_.Canvas().CopyRect(r, previousBitmap_, r, cmSrcCopy);
  differs_ = TRect{};
}

bool TBgEffect::Step() {
  const bool continues = running_;
  if (!running_) Prepare();
  running_ = true;
  // ShowAtOnce with a region that covers the frame draws over every pixel
  // the restore would write.
  // The blended effects write every pixel of the frame themselves.
  const format::TEffectKind kind = format::EffectKind(effectType_);
  const bool overwritesOutput =
      (kind == format::TEffectKind::AtOnce && RegionCoversOutput()) || kind == format::TEffectKind::Blended;
  // What the caller (the frame composition) has not yet seen of the
  // output's changes is put back afterwards; meanwhile Changed collects
  // this step's own writes.
  const TRect unseen = outputBitmap_.Changed();
  const uint64_t outputCount = outputBitmap_.ChangeCount();
  outputBitmap_.ClearChanged();
  // The caller may have drawn on either frame.
  differs_ = Union(Union(differs_, unseen), previousBitmap_.Changed());
  previousBitmap_.ClearChanged();
  // The wipes and the growing box draw one band of the region that grows
  // from step to step, copied from the region (never read from the
  // output): when nothing else was drawn on the output since the last step,
  // the picture stands where it stood and (for the wipes, which start from
  // the old frame) nothing but the last band differs from the old frame,
  // the last band is still in place: the restore is left out and DrawBand
  // draws only what the band adds.
  const bool bandEffect = kind == format::TEffectKind::Band;
  const bool restores = restoreOutput_ && !overwritesOutput;
  bandGrows_ = bandEffect && continues && bandLast_ && effectType_ == bandType_ && posX_ == bandPosX_ &&
               posY_ == bandPosY_ &&
               outputCount == bandOutputCount_ &&
               (!restores || Contains(bandDrawn_, differs_));
  restoreSkipped_ = bandGrows_ && restores;
  // Outside differs_ the output holds the old frame already.
  if (restores && !bandGrows_) RestoreDiffering();
  restoreOutput_ = true;
  previousWritten_ = false;
  if (kind != format::TEffectKind::None) {
    // Through a local: GCC's bounds sanitizer misreads a call straight
    // through an element of an array of member-function pointers.
    const EffectRoutine routine = kEffects[effectType_];
    (this->*routine)();
  }
  // The caller's rows served this step alone.
  previousRows_ = nullptr;
  targetRows_ = nullptr;
  if (!running_) {
    if (!previousWritten_) previousBitmap_.Canvas().Draw(0, 0, outputBitmap_, cmSrcCopy);
    countX_ = 0;
    countY_ = 0;
    // The scratch bitmaps serve one transition: the next one that needs
    // them sizes them again, and the frame's worth of memory each holds is
    // free meanwhile (the next picture is decoded then).
    workBitmap_.SetSize(0, 0);
    maskBitmap_.SetSize(0, 0);
    // Both hold the final frame.
    differs_ = TRect{};
    previousBitmap_.ClearChanged();
  } else {
    differs_ = Union(differs_, outputBitmap_.Changed());
  }
  bandLast_ = bandEffect && running_;
  bandType_ = effectType_;
  bandDrawn_ = differs_;
  bandPosX_ = posX_;
  bandPosY_ = posY_;
  outputBitmap_.MarkChanged(unseen);
  bandOutputCount_ = outputBitmap_.ChangeCount();
  return running_;
}

void TBgEffect::Prepare() {
  blendDither_ = paletteDither_;
  regionHeight_ = sourceBitmap_.Height();
  regionWidth_ = sourceBitmap_.Width();
  if (tiled_) {
    BuildTiles();
  } else {
    // The picture is converted to the device format once, into whichever
    // of the two frames needs it first; the other is copied from it, which
    // gives the same pixels as drawing the picture again.
    TCanvas& target = targetBitmap_.Canvas();
    target.Brush().SetColor(bgColor_);
    if (fullScreen_) {
      regionWidth_ = width_;
      regionHeight_ = height_;
      regionBitmap_.Canvas().Brush().SetColor(bgColor_);
      ComposeFrame();
      // The region is the whole new frame.
      ViewRegion(0, 0, targetBitmap_.Width(), targetBitmap_.Height());
      posX_ = 0;
      posY_ = 0;
    } else if (const int64_t x = posX_, y = posY_; regionWidth_ > 0 && regionHeight_ > 0 && x >= 0 && y >= 0 &&
                                                     x + regionWidth_ <= targetBitmap_.Width() &&
                                                     y + regionHeight_ <= targetBitmap_.Height()) {
      // The picture lies wholly in the frame: the region would hold the
      // same pixels as the picture's rectangle of the new frame. The
      // picture is converted straight into the frame, and the region is
      // that rectangle.
      FillUncovered(target);
      target.CopyRect(Rect(posX_, posY_, posX_ + regionWidth_, posY_ + regionHeight_), sourceBitmap_,
                      Rect(0, 0, regionWidth_, regionHeight_), cmSrcCopy);
      ViewRegion(posX_, posY_, regionWidth_, regionHeight_);
    } else {
      // Memory of the region's own, which ConvertInBands writes whole (a
      // view of the frame's memory is let go first: a resize to its own
      // size would keep it).
      if (regionBitmap_.AttachedPixels() != nullptr) regionBitmap_.SetSize(0, 0);
      regionBitmap_.SetSize(regionWidth_, regionHeight_);
      FillUncovered(target);
      ConvertInBands();
    }
  }
  // The scratch bitmaps of the region's size. Only the dissolve works in
  // WorkBitmap and only the iris and the sweeps in MaskBitmap, each writing
  // all of it every step: the two share one piece of memory, which goes to
  // whichever the effect uses. No other effect has either.
  const format::TEffectKind kind = format::EffectKind(effectType_);
  if (kind == format::TEffectKind::Pattern) {
    SizeScratch(workBitmap_, maskBitmap_);
  } else if (kind == format::TEffectKind::Mask) {
    SizeScratch(maskBitmap_, workBitmap_);
  }
}

void TBgEffect::SizeScratch(TBitmap& scratch, TBitmap& other) {
  if (scratch.Empty()) scratch.TakeFrom(other);
  scratch.SetSize(regionWidth_, regionHeight_);
}

void TBgEffect::ConvertInBands() {
  // The same pixels as drawing SourceBitmap into RegionBitmap at (0, 0) and
  // then RegionBitmap into TargetBitmap at (PosX, PosY), a band of rows at a
  // time: each band is copied on while it is still in the cache, so the
  // second copy reads no memory.
  const int w = regionWidth_, h = regionHeight_;
  // As Draw does, a picture whose far edge leaves the coordinate range
  // cannot reach the frame.
  const bool reachesFrame = int64_t{posX_} + w <= INT32_MAX && int64_t{posY_} + h <= INT32_MAX;
  TCanvas& region = regionBitmap_.Canvas();
  TCanvas& target = targetBitmap_.Canvas();
  for (int top = 0; top < h; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, h);
    const TRect band = Rect(0, top, w, bottom);
    region.CopyRect(band, sourceBitmap_, band, cmSrcCopy);
    if (reachesFrame) {
      target.CopyRect(Rect(posX_, posY_ + top, posX_ + w, posY_ + bottom), regionBitmap_, band, cmSrcCopy);
    }
  }
}

void TBgEffect::ViewRegion(int32_t left, int32_t top, int32_t width, int32_t height) {
  regionBitmap_.AttachPixels(targetBitmap_.DeviceLine(top) + left, width, height, targetBitmap_.RowBytes());
}

void TBgEffect::OwnRegion() {
  if (regionBitmap_.AttachedPixels() == nullptr) return;
  TBitmap copy;
  copy.Assign(regionBitmap_);
  regionBitmap_.TakeFrom(copy);
}

void TBgEffect::ComposeFrame() {
  // The same pixels as filling TargetBitmap with BgColor and drawing
  // SourceBitmap into it at (PosX, PosY), a band of frame rows at a time.
  TCanvas& target = targetBitmap_.Canvas();
  const bool covered = PictureCoversFrame();
  // Where Draw puts the picture: its corner held inside the coordinate
  // range, which leaves every pixel that reaches the frame where it was.
  const int64_t x = Coord(posX_), y = Coord(posY_);
  const int64_t w = sourceBitmap_.Width(), h = sourceBitmap_.Height();
  for (int top = 0; top < height_; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, height_);
    const TRect band = Rect(0, top, width_, bottom);
    if (!covered) target.FillRect(band);
    // The picture's rows that land in this band. The corner is below 2^30
    // and the picture under 2^29 pixels on a side, so every value fits.
    const int64_t from = std::max<int64_t>(top, y), to = std::min<int64_t>(bottom, y + h);
    if (from < to) {
      auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
      target.CopyRect(Rect(i32(x), i32(from), i32(x + w), i32(to)), sourceBitmap_,
                      Rect(0, i32(from - y), i32(w), i32(to - y)), cmSrcCopy);
    }
  }
}

bool TBgEffect::PictureCoversFrame() const {
  const int64_t x = posX_, y = posY_;
  return x <= 0 && y <= 0 && x + sourceBitmap_.Width() >= width_ &&
         y + sourceBitmap_.Height() >= height_;
}

void TBgEffect::FillUncovered(TCanvas& target) {
  // Where the picture covers the whole frame, the fill would be drawn over
  // entirely.
  if (!PictureCoversFrame()) target.FillRect(Rect(0, 0, width_, height_));
}

void TBgEffect::BuildTiles() {
  const int64_t tileW = regionWidth_;
  const int64_t tileH = regionHeight_;
  const int64_t halfW = tileW / 2;
  const int64_t halfH = tileH / 2;
  // A picture without pixels makes no tiles, and the walks below need a
  // step of at least one pixel to end: TargetBitmap keeps what it holds.
  if (tileW > 0 && tileH > 0) {
    int64_t x0 = posX_;
    int64_t y0 = posY_;
    if (moved_ && movedHV_) x0 += halfW;
    if (moved_ && !movedHV_) y0 += halfH;
    // The first tile edge at or left of (above) the frame's edge, found by
    // division: the same as stepping back one tile at a time.
    if (x0 > 0) x0 -= (x0 + tileW - 1) / tileW * tileW;
    if (y0 > 0) y0 -= (y0 + tileH - 1) / tileH * tileH;
    // An anchor far left of (above) the frame: the columns (rows) whose
    // tiles end at or before the frame's edge draw nothing, whatever their
    // shift, so the walk starts at the first one that reaches it. An odd
    // number of skipped columns (rows) moves the stagger by one.
    bool rowToggle = false;
    bool firstColToggle = false;
    if (x0 < 0) {
      const int64_t skipped = -x0 / tileW;
      x0 += skipped * tileW;
      firstColToggle = (skipped & 1) != 0;
    }
    if (y0 < 0) {
      const int64_t skipped = -y0 / tileH;
      y0 += skipped * tileH;
      rowToggle = (skipped & 1) != 0;
    }

    TCanvas& target = targetBitmap_.Canvas();
    for (int64_t y = y0; y - halfH < height_; y += tileH) {
      int64_t shiftX = 0;
      if (moved_ && movedHV_ && rowToggle) {
        shiftX = halfW;
        rowToggle = false;
      } else {
        rowToggle = true;
      }
      bool colToggle = firstColToggle;
      for (int64_t x = x0; x - shiftX < width_; x += tileW) {
        int64_t shiftY = 0;
        if (moved_ && !movedHV_ && colToggle) {
          shiftY = halfH;
          colToggle = false;
        } else {
          colToggle = true;
        }
        target.Draw(Coord(x - shiftX), Coord(y - shiftY), sourceBitmap_, cmSrcCopy);
      }
    }
  }
  regionWidth_ = width_;
  regionHeight_ = height_;
  // The region is the whole new frame.
  ViewRegion(0, 0, targetBitmap_.Width(), targetBitmap_.Height());
  posX_ = 0;
  posY_ = 0;
}

void TBgEffect::CopyRegionRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  // Clip to the region, then to the output at the picture's place, so that
  // both rectangles keep the same size and the copy is pixel for pixel.
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, regionBitmap_.Width());
  b = std::min<int64_t>(b, regionBitmap_.Height());
  const int64_t dx = posX_;
  const int64_t dy = posY_;
  l = std::max<int64_t>(l, -dx);
  t = std::max<int64_t>(t, -dy);
  r = std::min<int64_t>(r, outputBitmap_.Width() - dx);
  b = std::min<int64_t>(b, outputBitmap_.Height() - dy);
  if (r <= l || b <= t) return;
  outputBitmap_.Canvas().CopyRect(Rect(Coord(l + dx), Coord(t + dy), Coord(r + dx), Coord(b + dy)),
                                  regionBitmap_, Rect(Coord(l), Coord(t), Coord(r), Coord(b)),
                                  cmSrcCopy);
}

void TBgEffect::ComposeMask() {
  // The region "and" the mask, the old frame "and" the inverted mask, and
  // the two merged with "or", in one pass over the picture rectangle: the
  // pixels are those of the five whole-region operations it stands for.
  outputBitmap_.Canvas().MaskDraw(Coord(posX_), Coord(posY_), regionBitmap_, maskBitmap_);
}

bool TBgEffect::RegionCoversOutput() const {
  // Where ShowAtOnce puts the region: its corner held inside the coordinate
  // range, as Draw receives it.
  const int64_t x = Coord(posX_), y = Coord(posY_);
  return x <= 0 && y <= 0 && x + regionBitmap_.Width() >= outputBitmap_.Width() &&
         y + regionBitmap_.Height() >= outputBitmap_.Height();
}

void TBgEffect::ShowAtOnce() {
  // The same pixels as drawing RegionBitmap into OutputBitmap at (PosX,
  // PosY) and then the whole of OutputBitmap into PreviousBitmap at (0, 0),
  // which Step does after the final frame: a band of frame rows at a time,
  // so that the second copy reads rows still in the cache.
  TCanvas& output = outputBitmap_.Canvas();
  TCanvas& previous = previousBitmap_.Canvas();
  const int64_t x = Coord(posX_), y = Coord(posY_);
  const int64_t w = regionBitmap_.Width(), h = regionBitmap_.Height();
  const int outW = outputBitmap_.Width(), outH = outputBitmap_.Height();
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  for (int top = 0; top < outH; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, outH);
    // The region's rows that land in this band. The corner is within 2^30
    // and the region under 2^29 pixels on a side, so every value fits.
    const int64_t from = std::max<int64_t>(top, y), to = std::min<int64_t>(bottom, y + h);
    if (from < to) {
      output.CopyRect(Rect(i32(x), i32(from), i32(x + w), i32(to)), regionBitmap_,
                      Rect(0, i32(from - y), i32(w), i32(to - y)), cmSrcCopy);
    }
    const TRect band = Rect(0, top, outW, bottom);
    previous.CopyRect(band, outputBitmap_, band, cmSrcCopy);
  }
  previousWritten_ = true;
  running_ = false;
}
