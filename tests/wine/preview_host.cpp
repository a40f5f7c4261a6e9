// A stand-in for the display dialog's monitor picture: a plain window of
// its own class in its own process, whose handle a test passes to "/p".
//   preview_host.exe [SECONDS]
// Prints the handle of its window in decimal, then keeps the window up for
// SECONDS (default 60) and destroys it, as the display dialog does when the
// user picks another saver; it exits two seconds later. Once a child window
// (of any process) appears in its client area it prints one line:
//   child CLASS WIDTHxHEIGHT at X,Y visible|hidden

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT_PTR kEndTimer = 1;
constexpr UINT_PTR kExitTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
bool gChildSeen = false;

void ReportChild(HWND hwnd) {
  HWND child = FindWindowExA(hwnd, nullptr, nullptr, nullptr);
  if (child == nullptr || gChildSeen) return;
  char cls[64] = {0};
  GetClassNameA(child, cls, sizeof cls);
  RECT r{};
  GetWindowRect(child, &r);
  POINT origin{r.left, r.top};
  ScreenToClient(hwnd, &origin);
  // Reported once it is shown, or after a second if it stays hidden.
  static int waits = 0;
  const bool visible = IsWindowVisible(child) != FALSE;
  if (!visible && ++waits < 5) return;
  gChildSeen = true;
  std::printf("child %s %ldx%ld at %ld,%ld %s\n", cls, r.right - r.left, r.bottom - r.top, origin.x, origin.y,
              visible ? "visible" : "hidden");
  std::fflush(stdout);
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kWatchTimer) {
    ReportChild(hwnd);
    return 0;
  }
  if (msg == WM_TIMER && wp == kEndTimer) {
    KillTimer(hwnd, kEndTimer);
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    SetTimer(nullptr, kExitTimer, 2000, nullptr);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA cls{};
  cls.lpfnWndProc = &HostProc;
  cls.hInstance = instance;
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = "ZembraPreviewHost";
  RegisterClassA(&cls);
  // The monitor picture of the display dialog is about this size.
  RECT r{0, 0, 152, 112};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExA(0, cls.lpszClassName, "preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  SetTimer(hwnd, kEndTimer, static_cast<UINT>(seconds) * 1000, nullptr);
  SetTimer(hwnd, kWatchTimer, 200, nullptr);
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)));
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;  // the exit timer
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
