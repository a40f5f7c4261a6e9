#pragma once
// Pictures the pixel benchmarks work on.

#include <cstdint>

#include "vcl/Graphics.h"

namespace benchpictures {

// A device picture with some structure, so that no operation sees only
// zeros; `seed` makes pictures differ.
inline void FillSample(TBitmap& bitmap, int width, int height, uint32_t seed) {
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = bitmap.DeviceLine(y);
    for (int x = 0; x < width; ++x) row[x] = (static_cast<uint32_t>(x * 7 + y * 13) ^ seed) & kDeviceColorMask;
  }
}

// An 8 x 8 brush of white and black diagonals.
inline void MakePattern(TBitmap& pattern) {
  pattern.SetSize(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.SetPixel(x, y, (x + y) % 3 ? clWhite : clBlack);
}

}  // namespace benchpictures
