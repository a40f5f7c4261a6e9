/*
 * Turns a monitor mode and the monitors' rectangles into the frames to compose and, for each
 * monitor, which part of which frame lands where. A mode comes from text or a number through the
 * parsers, and LayOutMonitors then builds the frame list and the placements together, calling
 * FitInto for mirrored monitors. Nothing is kept between calls.
 */
#include "platform/monitor_layout.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Indexed by the mode's numeric value, so the order here must match the values of MonitorMode.
constexpr const char* kModeNames[] = {"primary", "mirror", "each", "span"};

bool Empty(const FrameRect& r) { return r.width <= 0 || r.height <= 0; }

}  // namespace

bool ParseMonitorMode(const std::string& text, MonitorMode& mode) {
  for (int i = 0; i < 4; ++i) {
    const char* name = kModeNames[i];
    if (text.size() != std::strlen(name)) continue;
    bool same = true;
    for (size_t c = 0; c < text.size() && same; ++c) {
      const char ch = text[c] >= 'A' && text[c] <= 'Z' ? static_cast<char>(text[c] - 'A' + 'a') : text[c];
      same = ch == name[c];
    }
    if (same) {
      mode = static_cast<MonitorMode>(i);
      return true;
    }
  }
  return false;
}

// The mask keeps the index inside the four names, whatever value was cast to the enum.
const char* MonitorModeName(MonitorMode mode) { return kModeNames[static_cast<int>(mode) & 3]; }

bool MonitorModeFromNumber(int64_t number, MonitorMode& mode) {
  if (number < 0 || number > 3) return false;
  mode = static_cast<MonitorMode>(number);
  return true;
}

FrameRect FitInto(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return FrameRect{};
  // Full box width is tried first: 800 x 600 into 1920 x 1080 gives h = 1440, too tall, so h
  // becomes 1080, w 1440 and the left bar 240.
  int w = boxWidth, h = static_cast<int>(int64_t{height} * boxWidth / width);
  if (h > boxHeight) {
    h = boxHeight;
    w = static_cast<int>(int64_t{width} * boxHeight / height);
  }
  // Truncation can reach 0 for very thin frames: 4000 x 1 into 100 x 100 gives h = 0.
  w = std::max(w, 1);
  h = std::max(h, 1);
  return FrameRect{(boxWidth - w) / 2, (boxHeight - h) / 2, w, h};
}

MonitorLayout LayOutMonitors(MonitorMode mode, const std::vector<FrameRect>& given, int primary) {
  const FrameRect fallback{0, 0, 800, 600};
  // A primary without area also selects the fallback, which replaces the whole list, so the result
  // then holds a single placement.
  const bool usable = primary >= 0 && primary < static_cast<int>(given.size()) && !Empty(given[primary]);
  const FrameRect* monitors = usable ? given.data() : &fallback;
  const int count = usable ? static_cast<int>(given.size()) : 1;
  if (!usable) primary = 0;
  const FrameRect main = monitors[primary];
  const FrameRect whole{0, 0, main.width, main.height};
  // The bounding box of every monitor (span's frame). Monitors' rectangles
  // are the system's, far from the int range's ends.
  int left = main.left, top = main.top, right = main.left + main.width, bottom = main.top + main.height;
  for (int i = 0; i < count; ++i) {
    const FrameRect& m = monitors[i];
    if (Empty(m)) continue;
    left = std::min(left, m.left);
    top = std::min(top, m.top);
    right = std::max(right, m.left + m.width);
    bottom = std::max(bottom, m.top + m.height);
  }
  MonitorLayout layout;
  layout.screens.push_back(mode == MonitorMode::kSpan ? FrameRect{0, 0, right - left, bottom - top} : whole);
  layout.monitors.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const FrameRect& m = monitors[i];
    // Skipped monitors keep the default placement, screen -1, so indices still match the input.
    if (Empty(m)) continue;
    const FrameRect own{0, 0, m.width, m.height};
    MonitorPlacement& p = layout.monitors[static_cast<size_t>(i)];
    if (mode == MonitorMode::kSpan) {
      // Subtracting the box's corner makes offsets non-negative: with monitors at -1280 and 0, the
      // sources start at 1280 - 1280 = 0 and 1280.
      p = MonitorPlacement{0, FrameRect{m.left - left, m.top - top, m.width, m.height}, own};
    } else if (i == primary) {
      p = MonitorPlacement{0, whole, whole};
    } else if (mode == MonitorMode::kMirror) {
      p = MonitorPlacement{0, whole, FitInto(main.width, main.height, m.width, m.height)};
    } else if (mode == MonitorMode::kEach) {
      // The other monitors' frames follow the primary one's, in order.
      p = MonitorPlacement{static_cast<int>(layout.screens.size()), own, own};
      layout.screens.push_back(own);
    }
  }
  return layout;
}

}  // namespace platform
