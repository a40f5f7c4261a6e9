// TCanvas shapes: ellipse, line and flood fill.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vcl/Graphics.h"
#include "vcl/GraphicsRows.h"

namespace gd = graphics_detail;

namespace {

// The columns [left, right] of row y covered by the ellipse inscribed in r
// (pixel centres inside or on the curve); left > right when none.
struct Span {
  int64_t left;
  int64_t right;
  bool Empty() const { return left > right; }
};

Span EllipseSpan(const TRect& r, int64_t y) {
  const double cx = (double{1} * r.Left + r.Right) / 2.0;
  const double cy = (double{1} * r.Top + r.Bottom) / 2.0;
  const double a = (double{1} * r.Right - r.Left) / 2.0;
  const double b = (double{1} * r.Bottom - r.Top) / 2.0;
  if (y < r.Top || y >= r.Bottom) return Span{1, 0};
  const double dy = (static_cast<double>(y) + 0.5 - cy) / b;
  const double t = 1.0 - dy * dy;
  if (t < 0) return Span{1, 0};
  const double half = a * std::sqrt(t);
  return Span{static_cast<int64_t>(std::ceil(cx - half - 0.5)),
              static_cast<int64_t>(std::floor(cx + half - 0.5))};
}

}  // namespace

void TCanvas::Ellipse(const TRect& rect) {
  TBitmap& dest = *bitmap_;
  const TRect r = rect.Normalized();
  if (r.IsEmpty()) return;
  const int64_t top = std::max<int64_t>(r.Top, 0);
  const int64_t bottom = std::min<int64_t>(r.Bottom, dest.Height());
  if (top >= bottom) return;
  dest.MarkChanged(Rect(r.Left, static_cast<int32_t>(top), r.Right, static_cast<int32_t>(bottom)));
  const int width = dest.Width();
  gd::Pattern pattern;
  gd::MakePattern(brush_, pattern);
  const uint32_t penWord = ColorToDevice(pen_.Color());
  const bool deviceDest = dest.PixelFormat() == pf32bit;
  uint32_t* buffer = deviceDest ? nullptr : gd::Grow(scratch_->destRow, static_cast<size_t>(width));

  // Paints the part of [from, to] that lies in the bitmap.
  auto paint = [&](int64_t y, int64_t from, int64_t to, bool outline) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, width - 1);
    if (from > to) return;
    const int x0 = static_cast<int>(from);
    const int n = static_cast<int>(to - from + 1);
    uint32_t* row = deviceDest ? dest.DeviceLine(static_cast<int>(y)) + x0 : buffer;
    if (outline) {
      for (int i = 0; i < n; ++i) row[i] = penWord;
    } else {
      uint32_t pat[8];
      gd::PatternRow(pattern, x0, static_cast<int>(y), pat);
      gd::FillRow(row, n, pat);
    }
    if (!deviceDest) gd::WriteRow(dest, static_cast<int>(y), x0, n, row);
  };

  // A pixel is outline when it is inside and one of its four neighbours is
  // not; that ring is 8-connected and closes the interior.
  for (int64_t y = top; y < bottom; ++y) {
    const Span mid = EllipseSpan(r, y);
    if (mid.Empty()) continue;
    const Span up = EllipseSpan(r, y - 1);
    const Span down = EllipseSpan(r, y + 1);
    int64_t innerLeft = mid.left + 1, innerRight = mid.right - 1;
    if (up.Empty() || down.Empty()) {
      innerLeft = mid.right + 1;
      innerRight = mid.right;
    } else {
      innerLeft = std::max({innerLeft, up.left, down.left});
      innerRight = std::min({innerRight, up.right, down.right});
    }
    if (innerLeft > innerRight) {
      paint(y, mid.left, mid.right, true);
    } else {
      paint(y, mid.left, innerLeft - 1, true);
      paint(y, innerLeft, innerRight, false);
      paint(y, innerRight + 1, mid.right, true);
    }
  }
}

void TCanvas::LineTo(int x, int y) {
  TBitmap& dest = *bitmap_;
  const int64_t x0 = penPos_.X, y0 = penPos_.Y;
  penPos_ = Point(x, y);
  const int64_t dx = x - x0, dy = y - y0;
  const int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (steps == 0) return;
  // The line's pixels lie between its two ends.
  dest.MarkChanged(Rect(static_cast<int32_t>(std::min<int64_t>(x0, x)), static_cast<int32_t>(std::min<int64_t>(y0, y)),
                        static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(x0, x) + 1, INT32_MAX)),
                        static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(y0, y) + 1, INT32_MAX))));
  // Pixel t (0 <= t < steps) lies at the start plus t along the major axis
  // and round(t * minor / steps) along the other. Computing each pixel
  // directly lets the loop cover only the part of the line inside the
  // bitmap, however far away its ends lie.
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t majorStart = xMajor ? x0 : y0;
  const int64_t majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t minorStart = xMajor ? y0 : x0;
  const int64_t minorDelta = xMajor ? dy : dx;
  const int64_t majorSize = xMajor ? dest.Width() : dest.Height();
  const int64_t minorSize = xMajor ? dest.Height() : dest.Width();
  // t range for which the major coordinate lies in [0, majorSize).
  int64_t tFrom, tTo;
  if (majorDir > 0) {
    tFrom = -majorStart;
    tTo = majorSize - majorStart;
  } else {
    tFrom = majorStart - (majorSize - 1);
    tTo = majorStart + 1;
  }
  tFrom = std::max<int64_t>(tFrom, 0);
  tTo = std::min(tTo, steps);
  const uint32_t word = ColorToDevice(pen_.Color());
  // Both t and the minor delta are below 2^32, so their product fits an
  // unsigned 64-bit word; halves round away from the start.
  const uint64_t minorAbs = static_cast<uint64_t>(minorDelta < 0 ? -minorDelta : minorDelta);
  const uint64_t stepCount = static_cast<uint64_t>(steps);
  const int64_t minorDir = minorDelta < 0 ? -1 : 1;
  for (int64_t t = tFrom; t < tTo; ++t) {
    const int64_t major = majorStart + majorDir * t;
    const uint64_t product = static_cast<uint64_t>(t) * minorAbs;
    const uint64_t offset = product / stepCount + (2 * (product % stepCount) >= stepCount ? 1 : 0);
    const int64_t minor = minorStart + minorDir * static_cast<int64_t>(offset);
    if (minor < 0 || minor >= minorSize) continue;
    const int px = static_cast<int>(xMajor ? major : minor);
    const int py = static_cast<int>(xMajor ? minor : major);
    if (dest.PixelFormat() == pf32bit) {
      dest.DeviceLine(py)[px] = word;
    } else {
      gd::WriteRow(dest, py, px, 1, &word);
    }
  }
}

namespace {

// Scan-line flood fill over any pixel access. Qualifies(x, y) says whether a
// pixel is still to be painted; Paint(x, y) paints it and must make it stop
// qualifying. The stack of pending seeds lives in the canvas.
template <typename Qualifies, typename Paint>
void ScanFill(int width, int height, int seedX, int seedY, std::vector<int32_t>& stack,
              Qualifies qualifies, Paint paint) {
  stack.clear();
  stack.push_back(seedX);
  stack.push_back(seedY);
  while (!stack.empty()) {
    const int y = stack.back();
    stack.pop_back();
    const int x = stack.back();
    stack.pop_back();
    if (!qualifies(x, y)) continue;
    int left = x, right = x;
    while (left > 0 && qualifies(left - 1, y)) --left;
    while (right < width - 1 && qualifies(right + 1, y)) ++right;
    for (int i = left; i <= right; ++i) paint(i, y);
    // One seed per run of qualifying pixels in the rows above and below.
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool q = qualifies(i, ny);
        if (q && !inRun) {
          stack.push_back(i);
          stack.push_back(ny);
        }
        inRun = q;
      }
    }
  }
}

// Runs of pixels that are not border, found 16 pixels at a time: most of a
// fill is spent running along long open rows. A pixel is border when
// (word & kDeviceColorMask) ^ border is 0, the only such value whose
// decrement sets bit 31, so one OR over a block (a reduction the compiler
// vectorises) tells whether the block holds border.
inline constexpr int kRunBlock = 16;

// Bit 31 of the result is set exactly when word is border.
inline uint32_t BorderBit(uint32_t word, uint32_t border) {
  return ((word & kDeviceColorMask) ^ border) - 1u;
}

// The end (exclusive) of the open run starting at x, at most width.
int OpenRunEnd(const uint32_t* row, int x, int width, uint32_t border) {
  for (; x + kRunBlock <= width; x += kRunBlock) {
    uint32_t any = 0;
    // Kept a loop (not unrolled into 16 scalar steps) so that it is
    // vectorised.
#pragma GCC unroll 1
    for (int k = 0; k < kRunBlock; ++k) any |= BorderBit(row[x + k], border);
    if (any >> 31) break;
  }
  while (x < width && !(BorderBit(row[x], border) >> 31)) ++x;
  return x;
}

// The first pixel of the open run that ends at x (row[x] is open).
int OpenRunStart(const uint32_t* row, int x, uint32_t border) {
  for (; x >= kRunBlock; x -= kRunBlock) {
    uint32_t any = 0;
#pragma GCC unroll 1
    for (int k = 1; k <= kRunBlock; ++k) any |= BorderBit(row[x - k], border);
    if (any >> 31) break;
  }
  while (x > 0 && !(BorderBit(row[x - 1], border) >> 31)) --x;
  return x;
}

// The common case, painting with the border colour itself on a device
// bitmap: painted pixels become border and stop qualifying by themselves, so
// no visited map is needed. Each stack entry is a span [x1, x2] of row y
// already painted and the direction dy of the row to explore next; the row
// it came from is not scanned again, so each pixel is read about once.
void DeviceBorderFill(TBitmap& dest, int seedX, int seedY, uint32_t border,
                      std::vector<int32_t>& stack) {
  const int width = dest.Width(), height = dest.Height();
  auto open = [border](uint32_t word) { return (word & kDeviceColorMask) != border; };
  auto push = [&](int y, int x1, int x2, int dy) {
    if (y + dy < 0 || y + dy >= height) return;
    stack.push_back(y);
    stack.push_back(x1);
    stack.push_back(x2);
    stack.push_back(dy);
  };
  if (!open(dest.DeviceLine(seedY)[seedX])) return;
  stack.clear();
  push(seedY, seedX, seedX, 1);
  push(seedY + 1, seedX, seedX, -1);
  while (!stack.empty()) {
    const int dy = stack.back();
    stack.pop_back();
    const int x2 = stack.back();
    stack.pop_back();
    const int x1 = stack.back();
    stack.pop_back();
    const int y = stack.back() + dy;
    stack.pop_back();
    uint32_t* row = dest.DeviceLine(y);
    int x = x1;
    int left = x1;
    bool filling = false;
    if (open(row[x])) {
      left = OpenRunStart(row, x1, border);
      std::fill(row + left, row + x1 + 1, border);
      if (left < x1) push(y, left, x1 - 1, -dy);  // leaked past the left end
      x = x1 + 1;
      filling = true;
    }
    for (;;) {
      if (filling) {
        const int end = OpenRunEnd(row, x, width, border);
        std::fill(row + x, row + end, border);
        x = end;
        push(y, left, x - 1, dy);
        if (x > x2 + 1) push(y, x2 + 1, x - 1, -dy);  // leaked past the right end
      }
      for (++x; x <= x2 && !open(row[x]); ++x) {
      }
      if (x > x2) break;
      left = x;
      filling = true;
    }
  }
}

}  // namespace

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  TBitmap& dest = *bitmap_;
  const int width = dest.Width(), height = dest.Height();
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const bool border = style == fsBorder;
  const TColor target = color & kDeviceColorMask;
  const TColor fill = brush_.Color();
  if (!border && fill == target) return;  // the surface already has the fill's colour
  // A fill may reach any pixel.
  dest.MarkChanged(Rect(0, 0, width, height));
  Scratch& scratch = *scratch_;
  const bool device = dest.PixelFormat() == pf32bit;
  if (device && border && fill == target) {
    DeviceBorderFill(dest, x, y, ColorToDevice(target), scratch.fillStack);
    return;
  }
  // Every other fill compares the colours pixels show (through the colour
  // table for pf8bit). Where painting may leave a pixel qualifying (a
  // border fill in another colour, or a pf8bit bitmap that lacks the fill
  // colour), a visited map keeps the fill from coming back to it.
  const bool selfEnding = device && !border;
  if (!selfEnding) scratch.visited.assign(static_cast<size_t>(width) * height, 0);
  uint8_t* visited = scratch.visited.data();
  auto qualifies = [&](int px, int py) {
    if (!selfEnding && visited[static_cast<size_t>(py) * width + px]) return false;
    const TColor p = dest.Pixel(px, py);
    return border ? p != target : p == target;
  };
  auto paint = [&](int px, int py) {
    dest.SetPixel(px, py, fill);
    if (!selfEnding) visited[static_cast<size_t>(py) * width + px] = 1;
  };
  ScanFill(width, height, x, y, scratch.fillStack, qualifies, paint);
}
