#pragma once
// TBgEffect turns the frame on screen into a new picture over timed steps,
// through 39 numbered classic effects (1 = show at once, 2..39 wipes,
// diagonals, splits, boxes, slides, stretches, pushes, blocks, zoom,
// pattern dissolve, iris and sweeping hands) and the blended effects 40..62
// (cross-fade, fades through black, white and grey, soft wipes, cover,
// reveal, slide, zoom in, soft iris, pixelize). The blended effects change
// the whole frame from the old one to TargetBitmap over TransitionTime
// milliseconds at one step per 25 ms, along an easing curve, in integer
// arithmetic: their first step shows the old frame and their last the new
// one, exactly.
//
// Per transition the caller assigns SourceBitmap, sets EffectType and the
// placement properties, and calls Step() until it returns false; after each
// call it copies OutputBitmap where it is shown. Between transitions
// OutputBitmap holds the finished frame unchanged.
//
// SourceBitmap, Tiled, Moved, MovedHV, FullScreen, BgColor, Width and Height
// are read on the first step of a transition only; EffectType, StepX, StepY,
// PosX and PosY on every step. EffectType must not change while a transition
// runs: every transition starts with both counters at 0.
//
// Main thread only; no bitmap of the component may be read by another
// thread while Step runs.

#include <cstdint>
#include <string_view>

#include "show/format/effects.h"
#include "show/frame_rows.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

// How a blended effect's progress follows time: "ease" (slow, fast, slow;
// the default), "linear", "ease-in" (starts slowly), "ease-out" (ends
// slowly).
enum class TEasing : uint8_t { Ease, Linear, EaseIn, EaseOut };
// The easing of a BgEasing{n} text; anything else is Ease.
TEasing ParseEasing(std::string_view text);
// Progress p (0..65536 for 0..1) through easing, in 0..65536; 0 and 65536
// stay where they are, and Ease and Linear pass through 32768 at 32768.
int32_t EaseProgress(TEasing easing, int32_t p);

class TBgEffect : public TComponent {
 public:
  // The effects of the list (show/format/effects.h) run from 1 to
  // kLastEffect, the blended ones from kFirstBlendEffect; 0 and larger
  // numbers draw nothing and never finish.
  static constexpr int kFirstBlendEffect = format::FirstOfKind(format::TEffectKind::Blended);
  static constexpr int kLastEffect = format::kEffectCount;
  static constexpr bool IsBlendEffect(int32_t effect) { return format::IsBlendEffect(effect); }
  // A blended effect of timeMs takes this many steps: the old frame, then
  // one step per 25 ms up to the new frame.
  static int32_t BlendSteps(int32_t timeMs);

  // The seven bitmaps are created empty and the sixteen pattern brushes are
  // built; every property has its start value (see the accessors).
  explicit TBgEffect(TComponent* owner);
  ~TBgEffect() override;

  // Draws the next stage of the transition into OutputBitmap. Returns true
  // while the transition still runs and false on the call that drew its
  // final frame; that call has also copied the frame into PreviousBitmap.
  // The next call after a false starts a new transition from the current
  // properties and SourceBitmap. Effects that never finish (EffectType 0 or
  // past the list, block size 0) return true on every call.
  bool Step();

  // Published properties, with their start values.
  int32_t EffectType() const { return effectType_; }  // 0
  void SetEffectType(int32_t value) { effectType_ = value; }
  // Advance per step in pixels; the block size for the block effects.
  int32_t StepX() const { return stepX_; }  // 1
  void SetStepX(int32_t value) { stepX_ = value; }
  int32_t StepY() const { return stepY_; }  // 1
  void SetStepY(int32_t value) { stepY_ = value; }
  // The frame size. Setting it also resizes PreviousBitmap, OutputBitmap and
  // TargetBitmap; a resized bitmap keeps its old pixels top-left and paints
  // new area with its brush colour (white until a fill used another).
  int32_t Width() const { return width_; }  // 0
  void SetWidth(int32_t value);
  int32_t Height() const { return height_; }  // 0
  void SetHeight(int32_t value);
  // The frame is covered with tiles of the source picture, anchored at
  // (PosX, PosY); Moved staggers them by half a tile, every other row
  // horizontally with MovedHV, every other column vertically without.
  bool Tiled() const { return tiled_; }  // false
  void SetTiled(bool value) { tiled_ = value; }
  bool Moved() const { return moved_; }  // false
  void SetMoved(bool value) { moved_ = value; }
  bool MovedHV() const { return movedHV_; }  // false
  void SetMovedHV(bool value) { movedHV_ = value; }
  // Top-left corner of the picture in the frame. The first step of a
  // transition with FullScreen or Tiled sets both to 0.
  int32_t PosX() const { return posX_; }  // 0
  void SetPosX(int32_t value) { posX_ = value; }
  int32_t PosY() const { return posY_; }  // 0
  void SetPosY(int32_t value) { posY_ = value; }
  // The colour around the picture in the new frame.
  TColor BgColor() const { return bgColor_; }  // clBlack
  void SetBgColor(TColor value) { bgColor_ = value; }
  // The transition covers the whole frame: BgColor with the picture at
  // (PosX, PosY).
  bool FullScreen() const { return fullScreen_; }  // false
  void SetFullScreen(bool value) { fullScreen_ = value; }
  // The blended effects: their length in milliseconds and their easing,
  // read on every step, and whether the frame goes to a palette display:
  // then every mixed pixel is mapped onto the 6 x 6 x 6 colour cube with
  // the ordered dither of the fitted pictures (read on the first step).
  int32_t TransitionTime() const { return transitionTime_; }  // 1000
  void SetTransitionTime(int32_t value) { transitionTime_ = value; }
  TEasing Easing() const { return easing_; }  // Ease
  void SetEasing(TEasing value) { easing_ = value; }
  bool PaletteDither() const { return paletteDither_; }  // false
  void SetPaletteDither(bool value) { paletteDither_ = value; }

  // The picture the next transition brings in; the caller fills or assigns
  // it between transitions.
  TBitmap& SourceBitmap() { return sourceBitmap_; }
  // Same as SourceBitmap().Assign(picture).
  void SetSourceBitmap(const TBitmap& picture) { sourceBitmap_.Assign(picture); }
  // The complete new frame, for a caller that moves the new picture: it
  // redraws it between the steps of a blended effect, keeping its size and
  // format (RegionBitmap may be a view of its memory).
  TBitmap& TargetFrame() { return targetBitmap_; }
  // True when the next Step of the running transition reads the old and
  // the new frame a row at a time, top to bottom, each row once: it can
  // take them from SetStepRows (the cross-fade, once it has begun).
  bool ReadsStepRows() const;
  // For the next Step alone: the old frame (instead of PreviousBitmap) and
  // the new one (instead of TargetFrame), null for the bitmap itself. The
  // bitmaps they stand for are left as they are.
  void SetStepRows(TFrameRows* previous, TFrameRows* target) {
    previousRows_ = previous;
    targetRows_ = target;
  }
  // The frame as it was when the running transition began; written at the
  // end of every transition and by the caller (a fresh one is white).
  TBitmap& PreviousBitmap() { return previousBitmap_; }
  // The frame being shown: the only bitmap callers read.
  TBitmap& OutputBitmap() { return outputBitmap_; }
  const TBitmap& OutputBitmap() const { return outputBitmap_; }

  // State of the running transition, for callers that watch it.
  bool Running() const { return running_; }
  bool RestoreOutput() const { return restoreOutput_; }
  int32_t CountX() const { return countX_; }
  int32_t CountY() const { return countY_; }
  int32_t RegionWidth() const { return regionWidth_; }
  int32_t RegionHeight() const { return regionHeight_; }
  // The complete new frame and the picture region of the running
  // transition. A region that lies wholly in the frame (a picture inside
  // it, FullScreen, Tiled) is a view of the new frame's memory, not a copy:
  // the transition holds one frame less.
  const TBitmap& TargetBitmap() const { return targetBitmap_; }
  const TBitmap& RegionBitmap() const { return regionBitmap_; }
  // The pattern brushes of the dissolve: pattern k has the black pixels of
  // pattern k - 1 and more; the inverted ones have black and white exchanged.
  const TBrush& Patterns(int index) const { return patterns_[index & 7]; }
  const TBrush& InvertedPatterns(int index) const { return invertedPatterns_[index & 7]; }

 private:
  using EffectRoutine = void (TBgEffect::*)();
  // The routine of every effect of the list, by number (none for 0).
  static const EffectRoutine kEffects[format::kEffectCount + 1];

  void Prepare();
  // Fills TargetBitmap with its brush (BgColor) unless the picture at
  // (PosX, PosY) covers the whole frame.
  void FillUncovered(TCanvas& target);
  bool PictureCoversFrame() const;
  // Converts SourceBitmap into RegionBitmap (its size) and draws it into
  // TargetBitmap at (PosX, PosY), a band of kBandRows rows at a time: for a
  // picture not wholly inside the frame.
  void ConvertInBands();
  // FullScreen: TargetBitmap becomes BgColor with SourceBitmap at (PosX,
  // PosY), band by band.
  void ComposeFrame();
  // RegionBitmap becomes the width x height rectangle of TargetBitmap at
  // (left, top), which lies wholly inside it, without memory of its own
  // (the region would only copy those pixels).
  void ViewRegion(int32_t left, int32_t top, int32_t width, int32_t height);
  // A region viewing TargetBitmap gets a copy of its pixels of its own;
  // before TargetBitmap is resized, which moves its memory.
  void OwnRegion();
  // A band of a 4K frame (about 250 KB) stays in the cache between the two
  // copies of it.
  static constexpr int kBandRows = 16;
  void BuildTiles();
  // RegionBitmap drawn at (PosX, PosY) covers all of OutputBitmap.
  bool RegionCoversOutput() const;
  // Copies (l, t, r, b) of RegionBitmap to the same rectangle moved by
  // (PosX, PosY) in OutputBitmap. Coordinates may lie anywhere in 64 bits.
  void CopyRegionRect(int64_t l, int64_t t, int64_t r, int64_t b);
  // Combines MaskBitmap (white = new picture, black = old frame) with
  // RegionBitmap into the picture rectangle of OutputBitmap; MaskBitmap and
  // WorkBitmap are left as they are.
  void ComposeMask();

  // The effect that shows the new picture in one step (bgeffect.cpp).
  void ShowAtOnce();
  // Wipes, diagonals, splits and boxes (bgeffect_wipes.cpp).
  void WipeRight();
  void WipeLeft();
  void WipeDown();
  void WipeUp();
  // Draws the band (l, t, r, b) of the region: whole, or with bandGrows_
  // only what it adds to the last band.
  void DrawBand(int64_t l, int64_t t, int64_t r, int64_t b);
  // Copies differs_ from PreviousBitmap into OutputBitmap; then they match.
  void RestoreDiffering();
  void DiagonalFromTopLeft();
  void DiagonalFromBottomRight();
  void DiagonalFromBottomLeft();
  void DiagonalFromTopRight();
  void Diagonal(bool fromLeft, bool fromTop);
  void SplitOutVertical();
  void SplitInVertical();
  void SplitOutHorizontal();
  void SplitInHorizontal();
  void BoxIn();
  void BoxOut();
  // Slides, stretches, pushes and the zoom (bgeffect_slides.cpp).
  void SlideFromLeft();
  void SlideFromRight();
  void SlideFromTop();
  void SlideFromBottom();
  void StretchFromLeft();
  void StretchFromRight();
  void StretchFromTop();
  void StretchFromBottom();
  void PushRight();
  void PushLeft();
  void PushDown();
  void PushUp();
  void ZoomFromCentre();
  // The pattern dissolve and the block reveals (bgeffect_patterns.cpp).
  void PatternDissolve();
  // One routine for the four orders: along rows or columns, forwards or
  // backwards (the effect number says which).
  void Blocks();
  // The iris and the sweeping hands (bgeffect_masks.cpp).
  void IrisEllipse();
  void SweepFromLeftEdge();
  void SweepFromTopEdge();
  void SweepFromRightEdge();
  void SweepFromBottomEdge();
  void ClockSweep();
  // The blended effects (bgeffect_blends.cpp): one routine draws every
  // pixel of the frame from PreviousBitmap and TargetBitmap.
  void Blend();
  // Gives a scratch bitmap of one of the classic effects the region's
  // size, taking the other's memory when it has none (an effect switched to
  // during a transition sizes its own again).
  void SizeScratch(TBitmap& scratch, TBitmap& other);
  void Sweep(int64_t angle, int64_t pivotX, int64_t pivotY, int64_t originX, int64_t originY,
             int64_t seedX, int64_t seedY, int64_t limit, bool clockRadius);

  bool running_ = false;
  TFrameRows* previousRows_ = nullptr;  // SetStepRows
  TFrameRows* targetRows_ = nullptr;
  bool restoreOutput_ = true;
  // Outside this rectangle OutputBitmap and PreviousBitmap hold the same
  // pixels, so a step that starts from the old frame restores only it.
  TRect differs_ = Rect(0, 0, INT32_MAX, INT32_MAX);
  // The last step was a band effect's (wipes, the growing box) and the
  // transition goes on; differs_ was then bandDrawn_, the output's change
  // count bandOutputCount_, the picture at bandPosX_, bandPosY_, and the
  // band drawn bandRect_ (l, t, r, b in the region).
  bool bandLast_ = false;
  bool bandGrows_ = false;       // this step draws only what the band adds
  bool restoreSkipped_ = false;  // ... and left out the restore
  TRect bandDrawn_;
  uint64_t bandOutputCount_ = 0;
  int32_t bandType_ = 0;
  int32_t bandPosX_ = 0;
  int32_t bandPosY_ = 0;
  int64_t bandRect_[4] = {0, 0, 0, 0};
  // The effect routine of this step has already copied its final frame into
  // PreviousBitmap.
  bool previousWritten_ = false;
  int32_t countX_ = 0;
  int32_t countY_ = 0;
  int32_t regionHeight_ = 0;
  int32_t regionWidth_ = 0;
  int32_t effectType_ = 0;
  int32_t stepX_ = 1;
  int32_t stepY_ = 1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool tiled_ = false;
  bool moved_ = false;
  bool movedHV_ = false;
  bool fullScreen_ = false;
  int32_t posX_ = 0;
  int32_t posY_ = 0;
  TColor bgColor_ = clBlack;
  int32_t transitionTime_ = 1000;
  TEasing easing_ = TEasing::Ease;
  bool paletteDither_ = false;
  bool blendDither_ = false;  // paletteDither_ as the transition began
  TBitmap workBitmap_;
  TBitmap targetBitmap_;
  TBitmap maskBitmap_;
  TBitmap regionBitmap_;
  TBitmap patternBitmaps_[8];
  TBitmap invertedPatternBitmaps_[8];
  TBrush patterns_[8];
  TBrush invertedPatterns_[8];
  TBitmap previousBitmap_;
  TBitmap outputBitmap_;
  TBitmap sourceBitmap_;
};
