#pragma once
// Native controls for the configuration dialog: a dialog window whose client
// area holds a tree of controls at fixed pixel positions. The class
// library's control model (vcl/StdCtrls.h, vcl/ComCtrls.h) keeps every
// property; a realisation here only shows that state and reports what the
// user did. One realisation per host: GTK 3 on Linux, Win32 controls on
// Windows, and the headless one that only holds the state for tests.
//
// Every call is made on the main thread. User events are delivered there,
// from the event loop, never from inside a call to this interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

enum class ControlKind {
  kPageControl,  // tabs; its children are the pages
  kTabSheet,     // one page; text is the tab's caption
  kPanel,        // a plain area with bevels, may show a picture stretched
  kGroupBox,     // a framed area with a caption
  kLabel,
  kTrackBar,
  kCheckBox,
  kButton,
  kComboBox,     // a drop-down list of items, no typing
  kEdit,         // a line of text
  kSpinEdit,     // a number with up and down arrows
  kMonitor,      // the hot-corner monitor picture
};

enum class BevelKind { kNone, kLowered, kRaised };

// Everything a realisation shows of one control. Positions are pixels
// relative to the parent's client area; width or height 0 on a label means
// "as large as its text".
struct ControlState {
  ControlKind kind = ControlKind::kPanel;
  std::string name;  // the component's name, for tests and accessibility
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool enabled = true;
  std::string text;  // label, caption, button, check box, tab or group text
  bool bold = false;
  bool underline = false;
  bool centered = false;  // text centred in the control's width
  bool wordWrap = false;
  BevelKind bevelInner = BevelKind::kNone;
  BevelKind bevelOuter = BevelKind::kNone;
  // Track bar, spin edit: the range and position (position within range).
  // Page control: position is the page shown. Combo box: the item shown,
  // -1 for none.
  int min = 0, max = 0, position = 0;
  int frequency = 1;         // track bar: a tick every this many steps
  bool vertical = false;     // track bar orientation
  bool ticksTopLeft = false; // ticks above (horizontal) or left (vertical)
  bool checked = false;      // check box
  bool textLeft = false;     // check box: its text left of the box
  bool isDefault = false;    // button: Return presses it
  bool isCancel = false;     // button: Escape presses it
  std::vector<std::string> items;  // combo box
  // Panel: a picture (BGRX, rows top to bottom) stretched over the client
  // area; empty for none.
  std::vector<uint32_t> pixels;
  int pictureWidth = 0, pictureHeight = 0;
  // Monitor: one letter per corner, top-left, top-right, bottom-right,
  // bottom-left.
  std::string corners;
};

struct ControlEvent {
  enum class Kind {
    kChanged,  // the user moved a track bar, ticked a check box, chose an
               // item or a page, changed a number: value holds the new
               // position (checked: 1 or 0)
    kClicked,  // the user pressed a button, or a corner of the monitor
               // (value: the corner's index)
  };
  Kind kind = Kind::kChanged;
  int value = 0;
};

class NativeControl {
 public:
  virtual ~NativeControl() = default;
  // Shows state. Called after creation with the whole state and after each
  // change; showing a state raises no event.
  virtual void Update(const ControlState& state) = 0;
  // Receives the user's actions on the main thread; empty stops delivery.
  virtual void SetEventHandler(std::function<void(const ControlEvent&)> handler) = 0;
};

// A top-level dialog window whose client area holds native controls.
// Return presses the visible default button and Escape the cancel button,
// as a system dialog does. Closing it by the window frame delivers
// InputEvent::Kind::kClosed to the window's input handler.
class DialogWindow : public Window {
 public:
  // A new control in parent (nullptr: the client area). Controls must be
  // destroyed before the window; a parent may go before its children.
  virtual std::unique_ptr<NativeControl> CreateControl(NativeControl* parent,
                                                       const ControlState& state) = 0;
};

class Controls {
 public:
  virtual ~Controls() = default;
  // A dialog window of options.width x options.height client pixels with
  // options.caption, owned by options.parent when not 0 (modal to it).
  // nullptr when the window cannot be made.
  virtual std::unique_ptr<DialogWindow> CreateDialog(const WindowOptions& options) = 0;
};

}  // namespace platform
