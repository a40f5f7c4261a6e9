/*
 * Blackens the monitors beside the primary one. The constructor lists them, makes one hidden
 * pop-up window for each and stores this object's address in the window's user data. CoverProc
 * paints by itself and hands other messages to forward_, which it finds through that address, so
 * messages sent while CreateWindowExA is still running get the default handling.
 */
#include "platform/win32/host_win32_covers.h"

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kCoverClass = "ZembraCover";

BOOL CALLBACK CollectOtherMonitors(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0)
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
  // TRUE keeps the enumeration going, even past a monitor whose data could not be read.
  return TRUE;
}

}  // namespace

Win32Covers::Win32Covers(Forward forward) : forward_(std::move(forward)) {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &CollectOtherMonitors, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA cls{};
  cls.lpfnWndProc = &CoverProc;
  cls.hInstance = instance;
  cls.lpszClassName = kCoverClass;
  RegisterClassA(&cls);  // fails harmlessly when a cover was made before
  // Virtual-screen coordinates may be negative: a monitor from -1920 to 0 gives x -1920 and width
  // 1920.
  for (const RECT& r : monitors) {
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, "", WS_POPUP, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    // A monitor that cannot be covered stays as it is; the show still runs.
    if (cover == nullptr) continue;
    SetWindowLongPtrA(cover, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    covers_.push_back(cover);
  }
}

Win32Covers::~Win32Covers() {
  for (HWND cover : covers_) {
    // Cleared first, so that the messages DestroyWindow sends no longer reach forward_, whose
    // owner may be in its own destructor.
    SetWindowLongPtrA(cover, GWLP_USERDATA, 0);
    DestroyWindow(cover);
  }
}

bool Win32Covers::Owns(HWND hwnd) const { return std::find(covers_.begin(), covers_.end(), hwnd) != covers_.end(); }

void Win32Covers::Show() {
  for (HWND cover : covers_) {
    SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(cover);
  }
}

void Win32Covers::Hide() {
  for (HWND cover : covers_) ShowWindow(cover, SW_HIDE);
}

LRESULT CALLBACK Win32Covers::CoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* covers = reinterpret_cast<Win32Covers*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background as erased; WM_PAINT fills it black.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      if (covers != nullptr && covers->forward_) return covers->forward_(hwnd, msg, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace platform
