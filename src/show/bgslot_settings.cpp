/*
 * Turns text settings into the values the slideshow plays with: a picture slot's fields, the step
 * that meets a wanted transition time, and the order of the pictures. ReadBgSlot fills the slot in
 * place, with a short separate path for the start-up picture, and settles how fit, fill and
 * pan-zoom combine once they are read. StepForWindow passes the window's geometry to StepForTime,
 * and SlotStep supplies the plain step where a slot has none.
 */
#include "show/bgslot_settings.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform.h"
#include "show/bgorder.h"
#include "show/bgpace.h"
#include "show/show_keys.h"
#include "show/package.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"

namespace {

// A step key: 0 when it is missing.
int32_t ReadStep(const TStringList& settings, const std::string& key) {
  // The 0 keeps a missing key apart from a stored 0, which becomes 1; SlotStep turns this 0 into
  // kPlainStep.
  if (ReadValue(settings, key).empty()) return 0;
  return std::max(ReadNumber(settings, key), 1);
}

// An effect key's effect number (the stored value plus one; EffectNumber
// holds it at the top of the 32-bit range).
int32_t ReadEffect(const TStringList& settings, const std::string& key) {
  return format::EffectNumber(ReadNumber(settings, key));
}

}  // namespace

void ReadBgSlot(const TStringList& settings, int32_t n, BgSlot& slot) {
  if (n == kStartupSlot) {
    slot.Fit = ParseBgFit(ReadValue(settings, format::key::StartUpFit));
    slot.StepX = ReadStep(settings, format::key::StartUpStepX);
    slot.StepY = ReadStep(settings, format::key::StartUpStepY);
    slot.Speed = ReadNumber(settings, format::key::StartUpTransitionSpeed);
    slot.DisplayTime = ReadNumber(settings, format::key::StartUpDisplayTime);
    slot.EffectType = ReadEffect(settings, format::key::StartUpTransitionType);
    // The start-up picture stands centred, untiled.
    slot.OffsetX = 0;
    slot.OffsetY = 0;
    slot.Tiled = false;
    slot.Moved = false;
    slot.MovedHV = false;
    // Block size, colour, FullScreen, TransitionMs, Easing, PanZoom and focus are not written on
    // this path, so the slot keeps whatever it held for them.
    return;
  }
  slot.Speed = ReadNumber(settings, IndexedKey(format::key::BgImgSpeed, n));
  slot.DisplayTime = ReadNumber(settings, IndexedKey(format::key::BgImgTrnTime, n));
  slot.EffectType = ReadEffect(settings, IndexedKey(format::key::BgTranstype, n));
  slot.OffsetX = ReadNumber(settings, IndexedKey(format::key::BgPosX, n));
  slot.OffsetY = ReadNumber(settings, IndexedKey(format::key::BgPosY, n));
  slot.BlockX = ReadNumber(settings, IndexedKey(format::key::BgBlockX, n));
  slot.BlockY = ReadNumber(settings, IndexedKey(format::key::BgBlockY, n));
  const int32_t red = ReadNumber(settings, IndexedKey(format::key::BgColorR, n));
  const int32_t green = ReadNumber(settings, IndexedKey(format::key::BgColorG, n));
  const int32_t blue = ReadNumber(settings, IndexedKey(format::key::BgColorB, n));
  slot.Color = RGBColor(red, green, blue);
  slot.FullScreen = ReadFlag(settings, IndexedKey(format::key::UseFullScreen, n));
  slot.Tiled = ReadFlag(settings, IndexedKey(format::key::BgTiled, n));
  slot.Moved = ReadFlag(settings, IndexedKey(format::key::BgMoved, n));
  slot.MovedHV = ReadFlag(settings, IndexedKey(format::key::BgHV, n));
  // The optional keys; absent, the slot plays as it always did.
  slot.Fit = ParseBgFit(ReadValue(settings, IndexedKey(format::key::BgFit, n)));
  slot.StepX = ReadStep(settings, IndexedKey(format::key::BgStepX, n));
  slot.StepY = ReadStep(settings, IndexedKey(format::key::BgStepY, n));
  // A length that is present is a number (a conversion error otherwise),
  // and no less than 0.
  const std::string time = IndexedKey(format::key::BgTransitionMs, n);
  // A missing key leaves TransitionMs as the caller passed it, while a negative number is stored
  // as 0.
  if (!ReadValue(settings, time).empty()) slot.TransitionMs = std::max(ReadNumber(settings, time), 0);
  slot.Easing = ParseEasing(ReadValue(settings, IndexedKey(format::key::BgEasing, n)));
  // BgFill{n} = "blur" fills the frame around a contained picture with it.
  if (slot.Fit == TBgFit::Contain && ReadValue(settings, IndexedKey(format::key::BgFill, n)) == "blur")
    slot.Fit = TBgFit::ContainBlur;
  // The mode read here decides the final fit below, where Cover replaces ContainBlur as well, so a
  // moving picture gets no blurred surround.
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
  // A full-frame transition runs over the whole window: for an 800 x 600 picture in a 1920 x 1080
  // frame the width that counts is then 1920, not 800.
  g.RegionWidth = fullFrame ? frameWidth : pictureWidth;
  g.RegionHeight = fullFrame ? frameHeight : pictureHeight;
  g.PosX = fullFrame ? 0 : posX;
  g.PosY = fullFrame ? 0 : posY;
  return StepForTime(effect, g, timeMs);
}

int32_t SlotStep(int32_t step) { return step > 0 ? step : kPlainStep; }

void StartBgOrder(const TStringList& settings, int32_t slotCount, TBgOrder& order, int userShuffle) {
  // Start replaces the whole object, so it has to come before Shuffle; the other way round the
  // shuffle and its seed would be lost.
  order.Start(slotCount);
  // A negative userShuffle leaves the choice to the setting, which must be exactly "shuffle"; 0
  // forces plain order even then.
  const bool shuffle =
      userShuffle >= 0 ? userShuffle != 0 : ReadValue(settings, format::key::BgOrder) == "shuffle";
  if (!shuffle) return;
  // With neither a seed key nor a clock the seed stays 0, and a given slot count is then shuffled
  // the same way on every run.
  uint32_t seed = 0;
  if (!ReadValue(settings, format::key::BgOrderSeed).empty()) {
    seed = static_cast<uint32_t>(ReadNumber(settings, format::key::BgOrderSeed));
  } else if (const platform::Clock* clock = platform::Current().clock) {
    seed = static_cast<uint32_t>(clock->NowMs());
  }
  order.Shuffle(seed);
}
