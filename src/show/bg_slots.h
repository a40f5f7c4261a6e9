#pragma once
// The picture slots of the show: the background pictures and the start-up
// picture, each with its settings.

#include <cstdint>
#include <memory>
#include <vector>

#include "show/bgeffect.h"
#include "show/bgfit.h"
#include "show/panzoom.h"
#include "show/show_keys.h"
#include "vcl/Graphics.h"

// One background picture and its settings. Slots below kMaxBgSlots hold the
// background pictures, slot kStartupSlot the start-up picture.
struct BgSlot {
  std::unique_ptr<TBitmap> Bitmap;  // empty when the picture did not decode
  int32_t Speed = 0;                // stored; nothing reads it
  int32_t DisplayTime = 0;          // ms the picture stays after its transition
  int32_t EffectType = 0;           // effect number (show/format/effects.h)
  int32_t OffsetX = 0;              // from the centred position, 2-pixel units
  int32_t OffsetY = 0;
  bool Tiled = false;
  bool Moved = false;
  bool MovedHV = false;
  bool FullScreen = false;
  TColor Color = clBlack;  // around the picture
  int32_t BlockX = 0;      // block size of the block effects
  int32_t BlockY = 0;
  // Optional settings; absent, the picture plays as it always did.
  TBgFit Fit = TBgFit::None;  // BgFit{n} / StartUpFit
  int32_t StepX = 0;          // BgStepX{n} / StartUpStepX; 0: the plain step 4
  int32_t StepY = 0;
  // BgTransitionMs{n}: the transition's length in ms, -1 when the key is
  // missing (the blended effects then take 1000 ms, the classic ones their
  // step). BgEasing{n}: the blended effects' easing.
  int32_t TransitionMs = -1;
  TEasing Easing = TEasing::Ease;
  // BgPanZoom{n} and BgFocus{n} (panzoom.h).
  TPanZoomSetting PanZoom;
  int32_t FocusX = kPanZoomUnit / 2;
  int32_t FocusY = kPanZoomUnit / 2;
};

// The slots, kept in a vector that grows with the slots a show uses; the
// start-up picture's slot is kept apart. Indexing a background slot beyond
// the vector grows it.
class TBgSlotTable {
 public:
  BgSlot& operator[](int32_t index);

 private:
  std::vector<BgSlot> slots_;
  BgSlot startup_;
};

// The slot of the start-up picture, after the background pictures'
// (kMaxBgSlots, show_keys.h).
inline constexpr int kStartupSlot = kMaxBgSlots;
