// Prints the layout of a dialog of another process, as the system sees it.
//   dialog_layout.exe CAPTION [SECONDS]
// Waits up to SECONDS (default 30) for a top-level window captioned
// CAPTION with at least one visible control, then prints
//   dpi N
//   origin X Y          (the client area's top-left on the screen)
//   client WIDTH HEIGHT
// and one line for each visible control inside it (depth first):
//   ID PARENT CLASS LEFT TOP WIDTH HEIGHT NEEDWIDTH NEEDHEIGHT TEXT
// with ID and PARENT numbering the controls in that order (0 is the
// dialog), the rectangle in the dialog's client coordinates, and NEEDWIDTH
// x NEEDHEIGHT the room the control's text needs in the control's own font
// in the form's regular font at the screen's DPI (GDI handles do not cross
// processes, so the helper makes that font itself; bold texts need a
// little more): one line, for check boxes with the box beside it, a
// wrapping label's lines at its width; 0 0 without text. Exits 1 when no
// such window appears.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Found {
  HWND dialog;
  std::vector<HWND> controls;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM data) {
  reinterpret_cast<Found*>(data)->controls.push_back(hwnd);
  return TRUE;
}

bool Shown(HWND hwnd, HWND dialog) {
  for (HWND h = hwnd; h != nullptr && h != dialog; h = GetParent(h)) {
    if (!IsWindowVisible(h)) return false;
  }
  return true;
}

SIZE TextNeeds(HWND hwnd, const char* cls, const std::string& text) {
  if (text.empty()) return SIZE{0, 0};
  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  const bool wraps = lstrcmpiA(cls, "Static") == 0 && ((style & SS_TYPEMASK) == SS_LEFT || (style & SS_TYPEMASK) == SS_CENTER);
  HDC dc = GetDC(hwnd);
  HFONT font = CreateFontA(-MulDiv(11, GetDeviceCaps(dc, LOGPIXELSY), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, wraps ? client.right : 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
  SIZE needs{r.right - r.left, r.bottom - r.top};
  if (lstrcmpiA(cls, "Button") == 0 && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
    needs.cx += GetSystemMetrics(SM_CXMENUCHECK) + 4;
  return needs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_layout.exe CAPTION [SECONDS]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  Found found{nullptr, {}};
  for (int i = 0; i < seconds * 10; ++i, Sleep(100)) {
    found.dialog = FindWindowA(nullptr, argv[1]);
    if (found.dialog == nullptr || !IsWindowVisible(found.dialog)) continue;
    found.controls.clear();
    EnumChildWindows(found.dialog, &Collect, reinterpret_cast<LPARAM>(&found));
    if (!found.controls.empty()) break;
  }
  if (found.dialog == nullptr || found.controls.empty()) return 1;
  // The controls still fill in for a moment after the window shows.
  Sleep(1000);
  found.controls.clear();
  EnumChildWindows(found.dialog, &Collect, reinterpret_cast<LPARAM>(&found));

  HDC screen = GetDC(nullptr);
  std::printf("dpi %d\n", GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  POINT origin{0, 0};
  ClientToScreen(found.dialog, &origin);
  std::printf("origin %ld %ld\n", origin.x, origin.y);
  RECT client{};
  GetClientRect(found.dialog, &client);
  std::printf("client %ld %ld\n", client.right, client.bottom);
  std::map<HWND, int> ids{{found.dialog, 0}};
  int next = 1;
  for (HWND hwnd : found.controls) {
    if (!Shown(hwnd, found.dialog)) continue;
    ids[hwnd] = next++;
  }
  for (HWND hwnd : found.controls) {
    auto id = ids.find(hwnd);
    if (id == ids.end()) continue;
    auto parent = ids.find(GetParent(hwnd));
    char cls[64] = {0};
    GetClassNameA(hwnd, cls, sizeof cls);
    char text[256] = {0};
    GetWindowTextA(hwnd, text, sizeof text);
    // Only the texts a control shows itself.
    const bool showsText = lstrcmpiA(cls, "Static") == 0 || lstrcmpiA(cls, "Button") == 0;
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, found.dialog, reinterpret_cast<POINT*>(&r), 2);
    const SIZE needs = showsText ? TextNeeds(hwnd, cls, text) : SIZE{0, 0};
    std::printf("%d %d %s %ld %ld %ld %ld %ld %ld %s\n", id->second, parent == ids.end() ? -1 : parent->second, cls,
                r.left, r.top, r.right - r.left, r.bottom - r.top, needs.cx, needs.cy, showsText ? text : "");
  }
  std::fflush(stdout);
  return 0;
}
