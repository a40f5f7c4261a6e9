#pragma once
// Clipping of a span that a caller places anywhere in the 32-bit range (a
// panel's position and size come from a show package) to a surface of
// limit pixels, worked out in 64 bits so that origin + length never wraps.

#include <algorithm>
#include <cstdint>

namespace platform {

// The pixels [From, To) of a surface that a span covers; From == To when
// it covers none.
struct ClipSpan {
  int From = 0;
  int To = 0;
  bool Empty() const { return To <= From; }
};

// The span [origin, origin + length) within [0, limit). A negative length
// covers nothing.
constexpr ClipSpan Clip(int origin, int length, int limit) {
  const int64_t from = std::max<int64_t>(origin, 0);
  const int64_t to = std::min<int64_t>(int64_t{origin} + std::max(length, 0), std::max(limit, 0));
  if (to <= from) return {};
  return {static_cast<int>(from), static_cast<int>(to)};
}

}  // namespace platform
