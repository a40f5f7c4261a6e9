#include "show/bgslot_settings.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform.h"
#include "show/JpgImg.h"
#include "show/bgorder.h"
#include "show/bgpace.h"
#include "show/show_keys.h"
#include "show/fitted_picture.h"
#include "show/package.h"

namespace {

// A step key: 0 when it is missing.
int32_t ReadStep(const TStringList& settings, const std::string& key) {
  if (ReadValue(settings, key).empty()) return 0;
  return std::max(ReadNumber(settings, key), 1);
}

}  // namespace

void ReadSlotExtensions(const TStringList& settings, int32_t n, BgSlot& slot) {
  const bool startup = n == kStartupSlot;
  slot.Fit = ParseBgFit(ReadValue(
      settings, startup ? std::string(format::key::StartUpFit) : IndexedKey(format::key::BgFit, n)));
  slot.StepX = ReadStep(
      settings, startup ? std::string(format::key::StartUpStepX) : IndexedKey(format::key::BgStepX, n));
  slot.StepY = ReadStep(
      settings, startup ? std::string(format::key::StartUpStepY) : IndexedKey(format::key::BgStepY, n));
  if (startup) return;
  // A length that is present is a number (a conversion error otherwise),
  // and no less than 0.
  const std::string time = IndexedKey(format::key::BgTransitionMs, n);
  if (!ReadValue(settings, time).empty()) slot.TransitionMs = std::max(ReadNumber(settings, time), 0);
  slot.Easing = ParseEasing(ReadValue(settings, IndexedKey(format::key::BgEasing, n)));
  // BgFill{n} = "blur" fills the frame around a contained picture with it.
  if (slot.Fit == TBgFit::Contain && ReadValue(settings, IndexedKey(format::key::BgFill, n)) == "blur")
    slot.Fit = TBgFit::ContainBlur;
  ParsePanZoom(ReadValue(settings, IndexedKey(format::key::BgPanZoom, n)), slot.PanZoom);
  ParseFocus(ReadValue(settings, IndexedKey(format::key::BgFocus, n)), slot.FocusX, slot.FocusY);
  // A moving picture covers the frame at zoom 1: a fitted one is decoded
  // to cover it.
  if (slot.PanZoom.Mode != TPanZoomMode::None && slot.Fit != TBgFit::None) slot.Fit = TBgFit::Cover;
}

int32_t StepForWindow(int32_t effect, int32_t timeMs, int32_t frameWidth, int32_t frameHeight,
                      int32_t pictureWidth, int32_t pictureHeight, int32_t posX, int32_t posY, bool fullFrame) {
  TEffectGeometry g;
  g.FrameWidth = frameWidth;
  g.FrameHeight = frameHeight;
  g.RegionWidth = fullFrame ? frameWidth : pictureWidth;
  g.RegionHeight = fullFrame ? frameHeight : pictureHeight;
  g.PosX = fullFrame ? 0 : posX;
  g.PosY = fullFrame ? 0 : posY;
  return StepForTime(effect, g, timeMs);
}

void LoadSlotPicture(TJPEGImage& jpeg, TStream* stream, int32_t screenWidth, int32_t screenHeight, BgSlot& slot) {
  if (slot.Fit == TBgFit::None) {
    jpeg.LoadFromStream(stream);
    slot.Bitmap->Assign(jpeg.Picture().Bitmap());
    return;
  }
  LoadFittedPicture(jpeg, stream, screenWidth, screenHeight, slot.Fit, *slot.Bitmap);
}

int32_t SlotStep(int32_t step) { return step > 0 ? step : kPlainStep; }

void StartBgOrder(const TStringList& settings, int32_t slotCount, TBgOrder& order, int userShuffle) {
  order.Start(slotCount);
  const bool shuffle =
      userShuffle >= 0 ? userShuffle != 0 : ReadValue(settings, format::key::BgOrder) == "shuffle";
  if (!shuffle) return;
  uint32_t seed = 0;
  if (!ReadValue(settings, format::key::BgOrderSeed).empty()) {
    seed = static_cast<uint32_t>(ReadNumber(settings, format::key::BgOrderSeed));
  } else if (const platform::Clock* clock = platform::Current().clock) {
    seed = static_cast<uint32_t>(clock->NowMs());
  }
  order.Shuffle(seed);
}
