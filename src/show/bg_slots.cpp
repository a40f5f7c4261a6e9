/*
 * Maps a slot number to its settings.
 */
#include "show/bg_slots.h"

BgSlot& TBgSlotTable::operator[](int32_t index) {
  if (index == kStartupSlot) return startup_;
  const auto at = static_cast<size_t>(index);
  // Growing can invalidate background references returned earlier.
  if (at >= slots_.size()) slots_.resize(at + 1);
  return slots_[at];
}
