/*
 * Refuses an oversized side with an error naming the key and both numbers.
 */
#include "show/size_limits.h"

std::string SideTooLargeReason(int32_t value, int32_t limit) {
  return std::to_string(value) + " pixels is more than the " + std::to_string(limit) +
         " a side a show draws" + (limit < kMaxDrawnSide ? " on this screen" : "");
}

void CheckDrawnSide(const std::string& key, int32_t value, int32_t screenSide) {
  const int32_t limit = DrawnSideLimit(screenSide);
  // A value equal to the limit passes, as do zero and negative values.
  if (value > limit) throw ESizeError(key + ": " + SideTooLargeReason(value, limit));
}
