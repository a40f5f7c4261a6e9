#pragma once
// What the dialog controls of our own window classes paint: panel bevels
// and pictures, group frames and the hot-corner monitor. Each draws into dc
// on the main thread, during the window's WM_PAINT.

#include <string>

#include "platform/controls.h"
#include "platform/os_win32/windows_clean.h"

namespace platform {
namespace controls_paint {

// The panel's picture (BGRX, rows top to bottom) stretched over area;
// nothing for a panel without one or with too few pixels for its size.
void FillPicture(HDC dc, const RECT& area, const ControlState& s);
// DrawEdge's edge flags for the panel's two bevels.
UINT EdgeOf(BevelKind inner, BevelKind outer);
void PaintMonitor(HDC dc, const RECT& client, const std::string& corners);
void PaintGroupFrame(HDC dc, const RECT& client, const std::string& caption, HFONT font);

}  // namespace controls_paint
}  // namespace platform
