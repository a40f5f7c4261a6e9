// ScaleRect (monitor_layout.h), apart from the layout: only the hosts that
// scale a frame themselves (the Linux host's mirror) link it.
#include <algorithm>
#include <cstring>

#include "platform/monitor_layout.h"

namespace platform {

namespace {

// The first index i of 0..count whose i * from / to reaches a (from, to > 0).
int64_t FirstReaching(int64_t a, int64_t from, int64_t to, int64_t count) {
  if (a <= 0) return 0;
  const int64_t i = (a * to + from - 1) / from;
  return std::min(i, count);
}

}  // namespace

void ScaleRect(const uint32_t* frame, int stride, const FrameRect& source, uint32_t* surface, int dstStride,
               const FrameRect& target, int x0, int y0, int x1, int y1) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) return;
  const int64_t sw = source.width, sh = source.height, tw = target.width, th = target.height;
  // The target columns and rows whose source pixel lies in the changed part.
  const int64_t c0 = FirstReaching(int64_t{x0} - source.left, sw, tw, tw);
  const int64_t c1 = FirstReaching(int64_t{x1} - source.left, sw, tw, tw);
  const int64_t r0 = FirstReaching(int64_t{y0} - source.top, sh, th, th);
  const int64_t r1 = FirstReaching(int64_t{y1} - source.top, sh, th, th);
  if (c0 >= c1 || r0 >= r1) return;
  const bool sameWidth = sw == tw;
  for (int64_t r = r0; r < r1; ++r) {
    const int64_t sy = source.top + r * sh / th;
    const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(frame) + sy * stride) +
                      source.left;
    auto* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) + (target.top + r) * dstStride) +
                target.left;
    if (sameWidth) {
      std::memcpy(dst + c0, src + c0, static_cast<size_t>(c1 - c0) * 4);
    } else {
      for (int64_t c = c0; c < c1; ++c) dst[c] = src[c * sw / tw];
    }
  }
}

}  // namespace platform
