// The row loop the blended effects and the pan-zoom spend their time in,
// apart so that it is built for speed while the rest of their code is not.

#include "show/bgeffect_internal.h"

void bgeffect_detail::MixRow(uint32_t* __restrict out, const uint32_t* __restrict a, const uint32_t* __restrict b,
                             int n, uint32_t w) {
  auto* o = reinterpret_cast<uint8_t*>(out);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const auto v = static_cast<uint16_t>(256 - w), u = static_cast<uint16_t>(w);
  for (int i = 0, bytes = 4 * n; i < bytes; ++i)
    o[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * v + pb[i] * u + 128) >> 8);
}

#ifndef _WIN32
// Only the Linux and headless builds take this path (panzoom.cpp).
void bgeffect_detail::MixRowWeights(uint32_t* __restrict out, const uint32_t* __restrict a,
                                    const uint32_t* __restrict b, int n, const uint16_t* __restrict weights) {
  auto* o = reinterpret_cast<uint8_t*>(out);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  for (int i = 0, bytes = 4 * n; i < bytes; ++i)
    o[i] = static_cast<uint8_t>(
        static_cast<uint16_t>(pa[i] * static_cast<uint16_t>(256 - weights[i]) + pb[i] * weights[i] + 128) >> 8);
}
#endif
