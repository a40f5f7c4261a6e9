#include "show/bgslot_settings.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform.h"
#include "show/JpgImg.h"
#include "show/bgorder.h"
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
  slot.Fit = ParseBgFit(ReadValue(settings, startup ? std::string("StartUpFit") : IndexedKey("BgFit", n)));
  slot.StepX = ReadStep(settings, startup ? std::string("StartUpStepX") : IndexedKey("BgStepX", n));
  slot.StepY = ReadStep(settings, startup ? std::string("StartUpStepY") : IndexedKey("BgStepY", n));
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
