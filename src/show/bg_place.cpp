#include "show/bg_place.h"

#include <exception>

#include "show/bg_slots.h"
#include "show/bgeffect.h"
#include "show/bgslot_settings.h"
#include "show/show_keys.h"
#include "vcl/SysUtils.h"

void PlaceBgPicture(TBgEffect& effect, const BgSlot& slot, int32_t screenWidth, int32_t screenHeight,
                    bool fullScreenOption) {
  if (fullScreenOption) {
    // Every picture fills the screen; the slot's placement, colour, tiling
    // and block sizes do not count.
    effect.SetPosX(0);
    effect.SetPosY(0);
    TBitmap& source = effect.SourceBitmap();
    source.SetPixelFormat(pfDevice);
    source.SetSize(screenWidth, screenHeight);
    source.Canvas().SetCopyMode(cmSrcCopy);
    if (slot.Bitmap) source.Canvas().StretchDraw(Rect(0, 0, screenWidth, screenHeight), *slot.Bitmap);
    effect.SetEffectType(slot.EffectType);
    // Only a slot's own step keys change the steps here, and only for the
    // effects that take the plain step.
    if (!IsBlockEffect(slot.EffectType)) {
      if (slot.StepX > 0) effect.SetStepX(slot.StepX);
      if (slot.StepY > 0) effect.SetStepY(slot.StepY);
    }
    return;
  }
  const int32_t pictureWidth = slot.Bitmap ? slot.Bitmap->Width() : 0;
  const int32_t pictureHeight = slot.Bitmap ? slot.Bitmap->Height() : 0;
  // Offsets count in units of 2 pixels from the centred position.
  effect.SetPosX(ClampToInt32(int64_t{screenWidth / 2 - pictureWidth / 2} + 2 * int64_t{slot.OffsetX}));
  effect.SetPosY(ClampToInt32(int64_t{screenHeight / 2 - pictureHeight / 2} + 2 * int64_t{slot.OffsetY}));
  effect.SetEffectType(slot.EffectType);
  if (IsBlockEffect(slot.EffectType)) {
    effect.SetStepX(slot.BlockX);
    effect.SetStepY(slot.BlockY);
  } else {
    effect.SetStepX(SlotStep(slot.StepX));
    effect.SetStepY(SlotStep(slot.StepY));
  }
  effect.SetTiled(slot.Tiled);
  effect.SetMoved(slot.Moved);
  effect.SetMovedHV(slot.MovedHV);
  effect.SetFullScreen(slot.FullScreen);
  effect.SetBgColor(slot.Color);
  // A picture that cannot be copied leaves the previous source in place.
  try {
    if (slot.Bitmap) effect.SetSourceBitmap(*slot.Bitmap);
  } catch (const std::exception&) {
  }
}
