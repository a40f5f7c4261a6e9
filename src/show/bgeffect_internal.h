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

// a and b mixed, b with weight w of 256, per channel rounded to nearest.
// The red and blue bytes share one multiply; no lane overflows (255 * 256
// + 128 < 65536).
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8;
  const uint32_t g = ((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// A row of n device pixels mixed as Mix does, byte by byte (the same
// bytes: no channel carries into another), in a form compilers turn into
// vector instructions (bgeffect_rows.cpp, built for speed).
void MixRow(uint32_t* __restrict out, const uint32_t* __restrict a, const uint32_t* __restrict b, int n, uint32_t w);

// The same with a weight for every byte (weights[i] for byte i).
void MixRowWeights(uint32_t* __restrict out, const uint32_t* __restrict a, const uint32_t* __restrict b, int n,
                   const uint16_t* __restrict weights);

// A mixed device colour mapped onto the 6 x 6 x 6 colour cube with the
// ordered dither of the fitted pictures (bgfit.cpp), at frame pixel (x, y).
uint32_t CubeDither(uint32_t c, int x, int y);

}  // namespace bgeffect_detail
