#pragma once
// Arithmetic shared by the effect families of TBgEffect. Internal to the
// bgeffect unit.
//
// Step sizes, positions and counters are 32-bit values that a show package
// or a caller may set to anything, so the routines work out coordinates in
// 64 bits and hand the canvas clamped 32-bit values. The clamp lies far
// outside any bitmap (a bitmap holds less than 2^31 bytes, so it is less
// than 2^29 pixels wide or high), which leaves every clipped result as it
// would be with unbounded integers.

#include <cstdint>

#include "vcl/Graphics.h"

namespace bgeffect_detail {

inline constexpr int64_t kCoordLimit = (int64_t{1} << 30) - 1;

constexpr int32_t Coord(int64_t value) {
  if (value > kCoordLimit) return static_cast<int32_t>(kCoordLimit);
  if (value < -kCoordLimit) return static_cast<int32_t>(-kCoordLimit);
  return static_cast<int32_t>(value);
}

constexpr TRect CoordRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return Rect(Coord(left), Coord(top), Coord(right), Coord(bottom));
}

// A float truncated toward zero and clamped like Coord; NaN gives 0.
constexpr int32_t TruncCoord(long double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<long double>(kCoordLimit)) return static_cast<int32_t>(kCoordLimit);
  if (value <= static_cast<long double>(-kCoordLimit)) return static_cast<int32_t>(-kCoordLimit);
  return static_cast<int32_t>(value);
}

// counter + step, held at the ends of the 32-bit range instead of wrapping:
// a counter that runs towards an end condition never jumps back.
constexpr int32_t Advance(int32_t counter, int64_t step) {
  const int64_t sum = int64_t{counter} + step;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace bgeffect_detail
