#include "show/bgslot_settings.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform.h"
#include "show/bgorder.h"
#include "show/bgpace.h"
#include "show/show_keys.h"
#include "show/package.h"
#include "show/format/effect_number.h"

namespace {

// A step key: 0 when it is missing.
int32_t ReadStep(const TStringList& settings, const std::string& key) {
  if (ReadValue(settings, key).empty()) return 0;
  return std::max(ReadNumber(settings, key), 1);
}

// An effect key's effect number (the stored value plus one), held at the
// top of the 32-bit range.
int32_t ReadEffect(const TStringList& settings, const std::string& key) {
  return format::EffectNumber(std::min(ReadNumber(settings, key), INT32_MAX - 1));
}

}  // namespace

void ReadBgSlot(const TStringList& settings, int32_t n, BgSlot& slot) {
  if (n == kStartupSlot) {
    slot.Fit = ParseBgFit(ReadValue(settings, "StartUpFit"));
    slot.StepX = ReadStep(settings, "StartUpStepX");
    slot.StepY = ReadStep(settings, "StartUpStepY");
    slot.Speed = ReadNumber(settings, "StartUpTransitionSpeed");
    slot.DisplayTime = ReadNumber(settings, "StartUpDisplayTime");
    slot.EffectType = ReadEffect(settings, "StartUpTransitionType");
    // The start-up picture stands centred, untiled.
    slot.OffsetX = 0;
    slot.OffsetY = 0;
    slot.Tiled = false;
    slot.Moved = false;
    slot.MovedHV = false;
    return;
  }
  slot.Speed = ReadNumber(settings, IndexedKey("BgImgSpeed", n));
  slot.DisplayTime = ReadNumber(settings, IndexedKey("BgImgTrnTime", n));
  slot.EffectType = ReadEffect(settings, IndexedKey("BgTranstype", n));
  slot.OffsetX = ReadNumber(settings, IndexedKey("BgPosX", n));
  slot.OffsetY = ReadNumber(settings, IndexedKey("BgPosY", n));
  slot.BlockX = ReadNumber(settings, IndexedKey("BgBlockX", n));
  slot.BlockY = ReadNumber(settings, IndexedKey("BgBlockY", n));
  const int32_t red = ReadNumber(settings, IndexedKey("BgColorR", n));
  const int32_t green = ReadNumber(settings, IndexedKey("BgColorG", n));
  const int32_t blue = ReadNumber(settings, IndexedKey("BgColorB", n));
  slot.Color = RGBColor(red, green, blue);
  slot.FullScreen = ReadFlag(settings, IndexedKey("UseFullScreen", n));
  slot.Tiled = ReadFlag(settings, IndexedKey("BgTiled", n));
  slot.Moved = ReadFlag(settings, IndexedKey("BgMoved", n));
  slot.MovedHV = ReadFlag(settings, IndexedKey("BgHV", n));
  // The optional keys; absent, the slot plays as it always did.
  slot.Fit = ParseBgFit(ReadValue(settings, IndexedKey("BgFit", n)));
  slot.StepX = ReadStep(settings, IndexedKey("BgStepX", n));
  slot.StepY = ReadStep(settings, IndexedKey("BgStepY", n));
  // A length that is present is a number (a conversion error otherwise),
  // and no less than 0.
  const std::string time = IndexedKey("BgTransitionMs", n);
  if (!ReadValue(settings, time).empty()) slot.TransitionMs = std::max(ReadNumber(settings, time), 0);
  slot.Easing = ParseEasing(ReadValue(settings, IndexedKey("BgEasing", n)));
  // BgFill{n} = "blur" fills the frame around a contained picture with it.
  if (slot.Fit == TBgFit::Contain && ReadValue(settings, IndexedKey("BgFill", n)) == "blur")
    slot.Fit = TBgFit::ContainBlur;
  ParsePanZoom(ReadValue(settings, IndexedKey("BgPanZoom", n)), slot.PanZoom);
  ParseFocus(ReadValue(settings, IndexedKey("BgFocus", n)), slot.FocusX, slot.FocusY);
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

int32_t SlotStep(int32_t step) { return step > 0 ? step : kPlainStep; }

void StartBgOrder(const TStringList& settings, int32_t slotCount, TBgOrder& order, int userShuffle) {
  order.Start(slotCount);
  const bool shuffle = userShuffle >= 0 ? userShuffle != 0 : ReadValue(settings, "BgOrder") == "shuffle";
  if (!shuffle) return;
  uint32_t seed = 0;
  if (!ReadValue(settings, "BgOrderSeed").empty()) {
    seed = static_cast<uint32_t>(ReadNumber(settings, "BgOrderSeed"));
  } else if (const platform::Clock* clock = platform::Current().clock) {
    seed = static_cast<uint32_t>(clock->NowMs());
  }
  order.Shuffle(seed);
}
