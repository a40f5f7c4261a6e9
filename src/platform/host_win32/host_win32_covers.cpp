/*
 * Covers the monitors beside the primary one with black topmost popup windows and draws the
 * screens of a monitor layout on them. The constructor enumerates the monitors and creates the
 * hidden windows, Place then assigns each cover its screen, source and target, and Show makes them
 * visible. Pixels of screen 1 and up are copied into kept_ by PresentScreen, so that a later
 * WM_PAINT can draw them again, while screen 0 is read straight through frame0_. Both the direct
 * refresh and WM_PAINT end in Draw, and other window messages go to the forward_ callback.
 */
#include "platform/host_win32/host_win32_covers.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kCoverClass = "ZembraCover";

// primary is an index into rects and stays -1 while no primary monitor has been seen.
struct AllMonitors {
  std::vector<FrameRect> rects;
  int primary = -1;
};

// Returning TRUE keeps the enumeration going, so a monitor whose information cannot be read is
// merely left out. The primary index is taken before the push, when the list's size equals the
// index its entry is about to get.
BOOL CALLBACK CollectMonitors(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* all = reinterpret_cast<AllMonitors*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) all->primary = static_cast<int>(all->rects.size());
  const RECT& r = info.rcMonitor;
  all->rects.push_back(FrameRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  return TRUE;
}

}  // namespace

Win32Covers::Win32Covers(Forward forward) : forward_(std::move(forward)) {
  AllMonitors all;
  EnumDisplayMonitors(nullptr, nullptr, &CollectMonitors, reinterpret_cast<LPARAM>(&all));
  monitors_ = std::move(all.rects);
  primary_ = all.primary;
  // The monitor list is stored before this return because Place needs it even when there is
  // nothing to cover.
  if (monitors_.size() < 2) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA cls{};
  cls.lpfnWndProc = &CoverProc;
  cls.hInstance = instance;
  cls.lpszClassName = kCoverClass;
  RegisterClassA(&cls);  // fails harmlessly when a cover was made before
  for (size_t i = 0; i < monitors_.size(); ++i) {
    if (static_cast<int>(i) == primary_) continue;
    const FrameRect& r = monitors_[i];
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, "", WS_POPUP, r.left, r.top, r.width,
                                 r.height, nullptr, nullptr, instance, nullptr);
    // A monitor that cannot be covered stays as it is; the show still runs.
    if (cover == nullptr) continue;
    // Until this is set, CoverProc finds a null pointer and leaves the messages sent during
    // creation to DefWindowProcA.
    SetWindowLongPtrA(cover, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    covers_.push_back(Cover{cover, static_cast<int>(i), {}});
  }
}

Win32Covers::~Win32Covers() {
  for (const Cover& cover : covers_) {
    // Cleared first, so that the messages DestroyWindow sends no longer reach this object or its
    // callback.
    SetWindowLongPtrA(cover.hwnd, GWLP_USERDATA, 0);
    DestroyWindow(cover.hwnd);
  }
}

bool Win32Covers::Owns(HWND hwnd) const {
  return std::any_of(covers_.begin(), covers_.end(), [hwnd](const Cover& c) { return c.hwnd == hwnd; });
}

void Win32Covers::Show() {
  for (const Cover& cover : covers_) {
    // The covers appear without taking the activation from the current window, and UpdateWindow
    // paints them at once instead of waiting for the message loop.
    SetWindowPos(cover.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(cover.hwnd);
  }
}

void Win32Covers::Hide() {
  for (const Cover& cover : covers_) ShowWindow(cover.hwnd, SW_HIDE);
}

// Stores the layout for later drawing and returns the primary monitor's placement, or the first
// one's when no primary is known. The layout must hold at least one screen and one monitor. Kept
// pictures start black again on each call.
MonitorPlacement Win32Covers::Place(MonitorMode mode, MonitorLayout& layout) {
  layout = LayOutMonitors(mode, monitors_, primary_);
  scaled_ = mode == MonitorMode::kMirror;
  screens_ = layout.screens;
  // Screen n is kept at index n - 1, as screen 0 has no copy here.
  kept_.resize(screens_.size() - 1);
  for (size_t i = 1; i < screens_.size(); ++i)
    kept_[i - 1].assign(static_cast<size_t>(screens_[i].width) * screens_[i].height, 0u);
  for (Cover& cover : covers_) {
    cover.place = layout.monitors[static_cast<size_t>(cover.monitor)];
    InvalidateRect(cover.hwnd, nullptr, FALSE);
  }
  return primary_ >= 0 ? layout.monitors[static_cast<size_t>(primary_)] : layout.monitors[0];
}

void Win32Covers::Refresh(int screen, int x, int y, int w, int h) {
  for (const Cover& cover : covers_) {
    if (cover.place.screen != screen) continue;
    HDC dc = GetDC(cover.hwnd);
    Draw(dc, cover, x, y, w, h);
    ReleaseDC(cover.hwnd, dc);
  }
}

// stride is in bytes, whereas the kept rows are packed at the screen's width in pixels. Each
// rectangle is clipped to both the given picture and the screen: left -5 with width 20 gives x0 =
// 0 and x1 = 15, so 60 bytes are copied per row.
void Win32Covers::PresentScreen(int screen, const uint32_t* pixels, int width, int height, int stride,
                                const FrameRect* rects, int count) {
  if (screen < 1 || screen >= static_cast<int>(screens_.size())) return;
  const FrameRect& size = screens_[static_cast<size_t>(screen)];
  std::vector<uint32_t>& kept = kept_[static_cast<size_t>(screen - 1)];
  for (int i = 0; i < count; ++i) {
    const int x0 = std::max(rects[i].left, 0), y0 = std::max(rects[i].top, 0);
    const int x1 = std::min(std::min(rects[i].left + rects[i].width, width), size.width);
    const int y1 = std::min(std::min(rects[i].top + rects[i].height, height), size.height);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int y = y0; y < y1; ++y)
      std::memcpy(kept.data() + static_cast<size_t>(y) * size.width + x0,
                  reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * 4,
                  static_cast<size_t>(x1 - x0) * 4);
    Refresh(screen, x0, y0, x1 - x0, y1 - y0);
  }
}

// x, y, w and h are in the screen's pixels, not the window's.
void Win32Covers::Draw(HDC dc, const Cover& cover, int x, int y, int w, int h) const {
  const MonitorPlacement& p = cover.place;
  if (p.screen < 0 || p.screen >= static_cast<int>(screens_.size())) return;
  const uint32_t* pixels = p.screen == 0 ? frame0_ : kept_[static_cast<size_t>(p.screen - 1)].data();
  const int width = p.screen == 0 ? width0_ : screens_[static_cast<size_t>(p.screen)].width;
  const int height = p.screen == 0 ? height0_ : screens_[static_cast<size_t>(p.screen)].height;
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // A scaled cover ignores the changed part and redraws the whole frame.
  if (scaled_) {
    // The whole frame stretched into the target: no source rectangle of a
    // top-down picture to get wrong.
    info.bmiHeader.biHeight = -height;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, p.target.left, p.target.top, p.target.width, p.target.height, 0, 0, width, height, pixels,
                  &info, DIB_RGB_COLORS, SRCCOPY);
    return;
  }
  // The changed part that lies in the source, at its own size, rows y0 on
  // (as the saver window blits its own).
  const int x0 = std::max(std::max(x, p.source.left), 0), y0 = std::max(std::max(y, p.source.top), 0);
  const int x1 = std::min(std::min(x + w, p.source.left + p.source.width), width);
  const int y1 = std::min(std::min(y + h, p.source.top + p.source.height), height);
  if (x0 >= x1 || y0 >= y1) return;
  // The bitmap is described as only the changed rows, with the pixel pointer moved to row y0, so
  // the source row is 0. With source top 100, target top 0 and a change of rows 150 to 169, the
  // height is -20 and the drawing starts at window row 50.
  info.bmiHeader.biHeight = -(y1 - y0);
  SetDIBitsToDevice(dc, p.target.left + x0 - p.source.left, p.target.top + y0 - p.source.top,
                    static_cast<DWORD>(x1 - x0), static_cast<DWORD>(y1 - y0), x0, 0, 0, static_cast<UINT>(y1 - y0),
                    pixels + static_cast<size_t>(y0) * width, &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK Win32Covers::CoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* covers = reinterpret_cast<Win32Covers*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    // Claims the erase as done, since WM_PAINT fills the background itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Black remains wherever the picture does not reach, and all over when Draw has no pixels.
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (covers != nullptr) {
        for (const Cover& cover : covers->covers_) {
          // The huge size means the whole screen; Draw cuts it to the source, and half the maximum
          // leaves room in the sum x + w.
          if (cover.hwnd == hwnd) covers->Draw(dc, cover, 0, 0, INT32_MAX / 2, INT32_MAX / 2);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      if (covers != nullptr && covers->forward_) return covers->forward_(hwnd, msg, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace platform
