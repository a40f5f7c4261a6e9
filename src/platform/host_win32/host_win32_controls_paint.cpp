#include "platform/host_win32/host_win32_controls_paint.h"

namespace platform {
namespace controls_paint {

void FillPicture(HDC dc, const RECT& area, const ControlState& s) {
  if (s.pixels.empty() || s.pictureWidth <= 0 || s.pictureHeight <= 0 ||
      s.pixels.size() < static_cast<size_t>(s.pictureWidth) * static_cast<size_t>(s.pictureHeight))
    return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = s.pictureWidth;
  info.bmiHeader.biHeight = -s.pictureHeight;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, s.pictureWidth,
                s.pictureHeight, s.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

UINT EdgeOf(BevelKind inner, BevelKind outer) {
  UINT edge = 0;
  if (outer == BevelKind::kLowered) edge |= BDR_SUNKENOUTER;
  if (outer == BevelKind::kRaised) edge |= BDR_RAISEDOUTER;
  if (inner == BevelKind::kLowered) edge |= BDR_SUNKENINNER;
  if (inner == BevelKind::kRaised) edge |= BDR_RAISEDINNER;
  return edge;
}

// The hot-corner monitor: a screen in a case on a stand, the corner
// letters in the screen's corners.
void PaintMonitor(HDC dc, const RECT& client, const std::string& corners) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int w = client.right, h = client.bottom;
  RECT body{w / 10, 0, w - w / 10, h * 3 / 4};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  RECT screen{body.left + 6, body.top + 6, body.right - 6, body.bottom - 6};
  FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT stand{w / 2 - w / 8, body.bottom, w / 2 + w / 8, h};
  DrawEdge(dc, &stand, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const UINT placement[4] = {DT_LEFT | DT_TOP, DT_RIGHT | DT_TOP, DT_RIGHT | DT_BOTTOM, DT_LEFT | DT_BOTTOM};
  RECT inner{screen.left + 2, screen.top + 2, screen.right - 2, screen.bottom - 2};
  for (size_t i = 0; i < 4 && i < corners.size(); ++i) {
    char letter[2] = {corners[i], 0};
    DrawTextA(dc, letter, 1, &inner, placement[i] | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// A group box: an etched frame whose top line runs through the middle of
// the caption, which stands on the face colour near the left. Painted here
// rather than by a group-box button, which would cover the group's
// controls' area without filling it.
void PaintGroupFrame(HDC dc, const RECT& client, const std::string& caption, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text{};
  GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  RECT frame{client.left, client.top + text.cy / 2, client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (!caption.empty()) {
    RECT label{client.left + 8, client.top, client.left + 8 + text.cx + 4, client.top + text.cy};
    FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    label.left += 2;
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  SelectObject(dc, old);
}

}  // namespace controls_paint
}  // namespace platform
