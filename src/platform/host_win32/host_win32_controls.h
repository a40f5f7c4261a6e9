#pragma once
// The Windows host's dialog controls: the system's own controls (tab
// control, trackbars, buttons, static texts, check boxes, group boxes, combo
// boxes, edits with up-down arrows) at the form description's pixel
// positions, in the form's font ("MS Sans Serif", 8 points, with bold and
// underlined variants). Panels, tab pages and the hot-corner monitor are
// windows of our own classes that paint their bevels and pictures.
//
// The dialog's frame is a window of Win32Display. Notifications of the
// controls are turned into ControlEvents and delivered after the message
// pump, as every input of this host is; showing a state never raises one.
// Return presses the showing default button, Escape the cancel button, and
// Tab moves the focus between the controls. Main thread only.

#include <memory>

#include "platform/controls.h"
#include "platform/host_win32/host_win32_display.h"
#include "platform/os_win32/windows_clean.h"

namespace platform {

class Win32Controls final : public Controls {
 public:
  // Registers the window classes and loads the common controls. display
  // outlives this object and every dialog made by it.
  explicit Win32Controls(Win32Display& display);
  ~Win32Controls() override;
  std::unique_ptr<DialogWindow> CreateDialog(const WindowOptions& options) override;

  // The form's font: index bit 0 bold, bit 1 underlined.
  HFONT Font(bool bold, bool underline) const { return fonts_[(bold ? 1 : 0) | (underline ? 2 : 0)]; }
  Win32Display& Display() const { return display_; }

  // The form's pixels are those of a 96 DPI screen: positions, sizes and
  // the font are scaled to the screen's DPI, so that no text is cut at 150
  // or 200 %. Sizes reported back to the form stay in its own pixels.
  int Dpi() const { return dpi_; }
  int Scale(int formPixels) const { return MulDiv(formPixels, dpi_, 96); }

 private:
  Win32Display& display_;
  int dpi_ = 96;
  HFONT fonts_[4] = {};
};

}  // namespace platform
