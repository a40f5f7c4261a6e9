#include "platform/monitor_layout.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kModeNames[] = {"primary", "mirror", "each", "span"};

bool Empty(const FrameRect& r) { return r.width <= 0 || r.height <= 0; }

// The first index i of 0..count whose i * from / to reaches a (from, to > 0).
int64_t FirstReaching(int64_t a, int64_t from, int64_t to, int64_t count) {
  if (a <= 0) return 0;
  const int64_t i = (a * to + from - 1) / from;
  return std::min(i, count);
}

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

const char* MonitorModeName(MonitorMode mode) { return kModeNames[static_cast<int>(mode) & 3]; }

bool MonitorModeFromNumber(int64_t number, MonitorMode& mode) {
  if (number < 0 || number > 3) return false;
  mode = static_cast<MonitorMode>(number);
  return true;
}

FrameRect FitInto(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return FrameRect{};
  int w = boxWidth, h = static_cast<int>(int64_t{height} * boxWidth / width);
  if (h > boxHeight) {
    h = boxHeight;
    w = static_cast<int>(int64_t{width} * boxHeight / height);
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  return FrameRect{(boxWidth - w) / 2, (boxHeight - h) / 2, w, h};
}

MonitorLayout LayOutMonitors(MonitorMode mode, const std::vector<FrameRect>& given, int primary) {
  std::vector<FrameRect> monitors = given;
  if (primary < 0 || primary >= static_cast<int>(monitors.size()) || Empty(monitors[primary])) {
    monitors = {FrameRect{0, 0, 800, 600}};
    primary = 0;
  }
  const FrameRect& main = monitors[static_cast<size_t>(primary)];
  MonitorLayout layout;
  layout.monitors.resize(monitors.size());
  const FrameRect whole{0, 0, main.width, main.height};
  switch (mode) {
    case MonitorMode::kPrimary:
      layout.screens.push_back(whole);
      layout.monitors[static_cast<size_t>(primary)] = MonitorPlacement{0, whole, whole};
      break;
    case MonitorMode::kMirror:
      layout.screens.push_back(whole);
      for (size_t i = 0; i < monitors.size(); ++i) {
        if (Empty(monitors[i])) continue;
        layout.monitors[i] =
            MonitorPlacement{0, whole, FitInto(main.width, main.height, monitors[i].width, monitors[i].height)};
      }
      break;
    case MonitorMode::kEach:
      // The primary monitor's frame is screen 0, the others follow in order.
      layout.screens.push_back(whole);
      layout.monitors[static_cast<size_t>(primary)] = MonitorPlacement{0, whole, whole};
      for (size_t i = 0; i < monitors.size(); ++i) {
        if (static_cast<int>(i) == primary || Empty(monitors[i])) continue;
        const FrameRect own{0, 0, monitors[i].width, monitors[i].height};
        layout.monitors[i] = MonitorPlacement{static_cast<int>(layout.screens.size()), own, own};
        layout.screens.push_back(own);
      }
      break;
    case MonitorMode::kSpan: {
      int64_t left = main.left, top = main.top, right = int64_t{main.left} + main.width,
              bottom = int64_t{main.top} + main.height;
      for (const FrameRect& m : monitors) {
        if (Empty(m)) continue;
        left = std::min<int64_t>(left, m.left);
        top = std::min<int64_t>(top, m.top);
        right = std::max<int64_t>(right, int64_t{m.left} + m.width);
        bottom = std::max<int64_t>(bottom, int64_t{m.top} + m.height);
      }
      layout.screens.push_back(FrameRect{0, 0, static_cast<int>(right - left), static_cast<int>(bottom - top)});
      for (size_t i = 0; i < monitors.size(); ++i) {
        const FrameRect& m = monitors[i];
        if (Empty(m)) continue;
        layout.monitors[i] = MonitorPlacement{
            0, FrameRect{static_cast<int>(m.left - left), static_cast<int>(m.top - top), m.width, m.height},
            FrameRect{0, 0, m.width, m.height}};
      }
      break;
    }
  }
  return layout;
}

void ScaleRect(const uint32_t* frame, int stride, const FrameRect& source, uint32_t* surface, int dstStride,
               const FrameRect& target, int x0, int y0, int x1, int y1) {
  if (Empty(source) || Empty(target)) return;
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
