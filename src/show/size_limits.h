#pragma once
// The largest boxes, panels and frames a show draws. A logo box, a logo
// frame and the video panel are bitmaps or surfaces of the size the
// package gives, several of each per element; a side above the bound is
// refused where the element is set up, before anything is allocated or
// looped over. The packer checks the same bound when it builds and
// inspects a show (without a screen: kMaxDrawnSide alone).

#include <cstdint>
#include <string>

#include "vcl/SysUtils.h"

// No side of anything a show draws is longer than this.
inline constexpr int32_t kMaxDrawnSide = 16384;
// On a screen, a side may also be at most this many times the screen's own
// side, but never needs to be held below kMinSideLimit (a small test or
// preview screen still shows the boxes a full screen would).
inline constexpr int32_t kScreensPerSide = 4;
inline constexpr int32_t kMinSideLimit = 2048;

// The longest side allowed on a screen side of screenSide pixels; 0 or less
// for no screen.
constexpr int32_t DrawnSideLimit(int32_t screenSide) {
  if (screenSide <= 0) return kMaxDrawnSide;
  const int64_t onScreen = int64_t{screenSide} * kScreensPerSide;
  const int64_t limit = onScreen < kMinSideLimit ? kMinSideLimit : onScreen;
  return limit < kMaxDrawnSide ? static_cast<int32_t>(limit) : kMaxDrawnSide;
}

// A box, panel or frame size above its bound.
ZEMBRA_EXCEPTION_CLASS(ESizeError, Exception);

// The reason a side is refused, for the engine's error and the packer's
// problems: "10000 pixels is more than the 2048 a show draws on this
// screen".
std::string SideTooLargeReason(int32_t value, int32_t limit);

// Throws ESizeError "<key>: <reason>" when value is above
// DrawnSideLimit(screenSide).
void CheckDrawnSide(const std::string& key, int32_t value, int32_t screenSide);
