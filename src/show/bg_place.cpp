#include "show/bg_place.h"

#include <algorithm>
#include <exception>

#include "show/bg_slots.h"
#include "show/bgeffect.h"
#include "show/bgpace.h"
#include "show/bgslot_settings.h"
#include "show/show_keys.h"
#include "vcl/SysUtils.h"

namespace {

// The step that makes the slot's classic plain-step effect last its
// BgTransitionMs{n} on this window; 0 without that key or for another
// effect.
int32_t TimedStep(const BgSlot& slot, int32_t screenWidth, int32_t screenHeight, int32_t pictureWidth,
                  int32_t pictureHeight, int32_t posX, int32_t posY, bool fullFrame) {
  if (slot.TransitionMs < 0 || !UsesPlainStep(slot.EffectType)) return 0;
  return StepForWindow(slot.EffectType, slot.TransitionMs, screenWidth, screenHeight, pictureWidth, pictureHeight,
                       posX, posY, fullFrame);
}

// The blended effects' length and curve for the slot.
void SetBgTransition(TBgEffect& effect, const BgSlot& slot) {
  effect.SetTransitionTime(slot.TransitionMs >= 0 ? slot.TransitionMs : kDefaultTransitionMs);
  effect.SetEasing(slot.Easing);
}

}  // namespace

void PlaceBgPicture(TBgEffect& effect, const BgSlot& slot, int32_t screenWidth, int32_t screenHeight,
                    bool fullScreenOption) {
  if (fullScreenOption) {
    // Every picture fills the screen (stretched, or covering it when it
    // has a fit); the slot's placement, colour, tiling and block sizes do
    // not count.
    effect.SetPosX(0);
    effect.SetPosY(0);
    TBitmap& source = effect.SourceBitmap();
    source.SetPixelFormat(pfDevice);
    source.SetSize(screenWidth, screenHeight);
    source.Canvas().SetCopyMode(cmSrcCopy);
    if (slot.Bitmap && slot.Fit != TBgFit::None) {
      // A picture with a fit keeps its aspect: it covers the screen, cut
      // to the screen's shape about its centre, never stretched.
      const int64_t width = slot.Bitmap->Width(), height = slot.Bitmap->Height();
      const int64_t wide = screenWidth, high = screenHeight;
      TRect cut = Rect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
      if (width > 0 && height > 0 && wide > 0 && high > 0) {
        if (width * high > height * wide) {
          const int64_t kept = std::max<int64_t>(1, height * wide / high);
          cut.Left = static_cast<int32_t>((width - kept) / 2);
          cut.Right = static_cast<int32_t>(cut.Left + kept);
        } else {
          const int64_t kept = std::max<int64_t>(1, width * high / wide);
          cut.Top = static_cast<int32_t>((height - kept) / 2);
          cut.Bottom = static_cast<int32_t>(cut.Top + kept);
        }
      }
      source.Canvas().CopyRect(Rect(0, 0, screenWidth, screenHeight), *slot.Bitmap, cut);
    } else if (slot.Bitmap) {
      source.Canvas().StretchDraw(Rect(0, 0, screenWidth, screenHeight), *slot.Bitmap);
    }
    effect.SetEffectType(slot.EffectType);
    SetBgTransition(effect, slot);
    // Only a slot's own step keys change the steps here, and only for the
    // effects that take the plain step.
    if (!IsBlockEffect(slot.EffectType)) {
      if (const int32_t step = TimedStep(slot, screenWidth, screenHeight, screenWidth, screenHeight, 0, 0, true);
          step > 0) {
        effect.SetStepX(step);
        effect.SetStepY(step);
      } else {
        if (slot.StepX > 0) effect.SetStepX(slot.StepX);
        if (slot.StepY > 0) effect.SetStepY(slot.StepY);
      }
    }
    return;
  }
  const int32_t pictureWidth = slot.Bitmap ? slot.Bitmap->Width() : 0;
  const int32_t pictureHeight = slot.Bitmap ? slot.Bitmap->Height() : 0;
  // Offsets count in units of 2 pixels from the centred position.
  effect.SetPosX(ClampToInt32(int64_t{screenWidth / 2 - pictureWidth / 2} + 2 * int64_t{slot.OffsetX}));
  effect.SetPosY(ClampToInt32(int64_t{screenHeight / 2 - pictureHeight / 2} + 2 * int64_t{slot.OffsetY}));
  effect.SetEffectType(slot.EffectType);
  SetBgTransition(effect, slot);
  if (IsBlockEffect(slot.EffectType)) {
    effect.SetStepX(slot.BlockX);
    effect.SetStepY(slot.BlockY);
  } else if (const int32_t step = TimedStep(slot, screenWidth, screenHeight, pictureWidth, pictureHeight,
                                            effect.PosX(), effect.PosY(), slot.FullScreen || slot.Tiled);
             step > 0) {
    effect.SetStepX(step);
    effect.SetStepY(step);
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
