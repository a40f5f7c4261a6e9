#pragma once
// The screen and its windows: what the forms need from an OS to put a frame
// on the screen and hear the user. One implementation per host (headless/,
// host_sdl_gtk/, host_win32/).
//
// Pixels are 32-bit BGRX words (byte 0 blue, byte 1 green, byte 2 red, byte 3
// unused), rows top to bottom. Colours given to a window or panel are the
// class library's 24-bit values: red + green * 256 + blue * 65536.
//
// Every call here is made on the main thread, and every input event is
// delivered there, from the event loop, never from inside a call to this
// interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// An OS window as a number, for the command line's window arguments and for
// the media player's display target. 0 means none.
using WindowHandle = uintptr_t;

// The colour counts a display reports: a palette display, and true colour.
inline constexpr int64_t kPaletteColors = 256;
inline constexpr int64_t kTrueColors = int64_t{1} << 24;

struct InputEvent {
  enum class Kind {
    kKey,           // a key went down; key holds the host's key code
    kMouseButton,   // button 0 left, 1 middle, 2 right went down at x, y
    kMouseMove,     // the pointer is now at x, y (screen coordinates)
    kDeactivated,   // the window or the application lost activation
    kClosed,        // the window was closed by the system or the user, or
                    // (for an embedded window) its parent went away
  };
  Kind kind = Kind::kKey;
  int key = 0;
  int button = 0;
  int x = 0;
  int y = 0;
};

// A child rectangle of a window, lying over the window's frame, in which a
// media device shows video. Its own pixels come from that device; until the
// device shows a frame it is filled with its colour.
class VideoPanel {
 public:
  virtual ~VideoPanel() = default;
  // Bounds in the window's client coordinates.
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetColor(uint32_t color) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Visible() const = 0;
  // Shows one video frame of width x height BGRX pixels (stride bytes per
  // row) scaled to the panel's size. Called by the media devices only.
  virtual void ShowVideoFrame(const uint32_t* pixels, int width, int height, int stride) = 0;
  // The handle under which the media devices find this panel again.
  virtual WindowHandle Handle() const = 0;
};

// A rectangle of a frame, in the frame's own pixels.
struct FrameRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// How a saver window covers the monitors (monitor_layout.h says what each
// mode draws where).
enum class MonitorMode : uint8_t { kPrimary = 0, kMirror = 1, kEach = 2, kSpan = 3 };

enum class WindowKind {
  kSaver,    // borderless, top-most, covering the screen from 0,0
  kDialog,   // a framed window at the position the system chooses
  kEmbedded, // a borderless child filling a given parent window
};

struct WindowOptions {
  WindowKind kind = WindowKind::kDialog;
  // Client size; ignored for kSaver (screen size) and kEmbedded (the
  // parent's client size).
  int width = 0;
  int height = 0;
  WindowHandle parent = 0;  // kEmbedded: the window to fill; kDialog: owner
  std::string caption;
  uint32_t color = 0;       // the form's colour, shown where nothing is drawn
};

// The window's own pixel memory, in which a frame can be composed where it
// is shown: then presenting it (Present or PresentRects with these pixels
// at 0,0) copies nothing.
struct FrameSurface {
  uint32_t* pixels = nullptr;  // nullptr: the window has none to lend
  int stride = 0;              // bytes a row
  // Changes whenever the memory was replaced or painted over by the window
  // itself: a frame composed in it before is gone.
  uint64_t generation = 0;
};

// A top-level (or embedded) window with one drawing surface. Not visible
// until Show.
class Window {
 public:
  virtual ~Window() = default;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetColor(uint32_t color) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // Copies width x height pixels (stride bytes per row) to the client area
  // at left, top in one copy, clipped to the client area. The rest of the
  // client area keeps what it showed.
  virtual void Present(const uint32_t* pixels, int width, int height, int stride,
                       int left = 0, int top = 0) = 0;
  // Copies only the given rectangles of a frame of width x height pixels
  // (stride bytes per row) whose top-left corner lies at left, top of the
  // client area: the parts of a frame that changed since the one before.
  // Each rectangle is clipped to the frame and to the client area; the rest
  // of the client area keeps what it showed. By default one Present per
  // rectangle.
  virtual void PresentRects(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects,
                            int count, int left = 0, int top = 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int i = 0; i < count; ++i) {
      const FrameRect& r = rects[i];
      const int x0 = r.left < 0 ? 0 : r.left, y0 = r.top < 0 ? 0 : r.top;
      const int x1 = r.left + r.width > width ? width : r.left + r.width;
      const int y1 = r.top + r.height > height ? height : r.top + r.height;
      if (x0 >= x1 || y0 >= y1) continue;
      Present(reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y0) * stride) + x0, x1 - x0, y1 - y0,
              stride, left + x0, top + y0);
    }
  }
  // Presents a frame that only needs to exist once somebody looks at it. A
  // window on a screen calls present (which composes the frame and calls
  // Present or PresentRects) at once; a window that is only looked at now
  // and then (headless) may keep it and call it before its pixels are read,
  // unless a later PresentWhenSeen replaced it or a present came first
  // (which then is the frame it stood for).
  virtual void PresentWhenSeen(std::function<void()> present) { present(); }
  // Memory of at least width x height pixels from the client area's top-
  // left corner that frames may be composed in, kept between frames (the
  // video panels are laid over it when it is presented). By default none.
  virtual FrameSurface FrameSurfaceFor(int /*width*/, int /*height*/) { return {}; }
  // The handler receives the window's input on the main thread; an empty
  // function stops delivery. Events of a window being destroyed are dropped.
  virtual void SetInputHandler(std::function<void(const InputEvent&)> handler) = 0;
  // A new video panel in this window, hidden, 0 x 0 at 0,0. It must be
  // destroyed before the window.
  virtual std::unique_ptr<VideoPanel> CreateVideoPanel() = 0;
  virtual WindowHandle Handle() const = 0;

  // A saver window's monitors. Until this is called a saver window shows
  // its frame on the primary monitor and keeps the others black. Returns
  // how many frames the show composes: one, or with kEach one per monitor
  // (the primary monitor's first). Afterwards ClientWidth and ClientHeight
  // give frame 0's size (with kSpan the bounding box of every monitor),
  // and Present and PresentRects take frame 0. A host with one monitor, or
  // a window that is not a saver window of its own, keeps one frame.
  virtual int SetMonitorMode(MonitorMode /*mode*/) { return 1; }
  // The size of frame screen (1 .. the count SetMonitorMode gave - 1).
  virtual void ScreenSize(int /*screen*/, int& width, int& height) const {
    width = 0;
    height = 0;
  }
  // As PresentRects, for frame screen (>= 1), which lies at 0,0 of its
  // monitor.
  virtual void PresentScreenRects(int /*screen*/, const uint32_t* /*pixels*/, int /*width*/, int /*height*/,
                                  int /*stride*/, const FrameRect* /*rects*/, int /*count*/) {}
};

class Display {
 public:
  virtual ~Display() = default;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // kPaletteColors or kTrueColors.
  virtual int64_t ColorCount() const = 0;
  // The pointer position in screen coordinates.
  virtual void CursorPos(int& x, int& y) const = 0;
  // nullptr when the window cannot be made (kEmbedded: parent is not a
  // window).
  virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options) = 0;
  // The panel with this handle, for the media devices; nullptr when none.
  virtual VideoPanel* FindVideoPanel(WindowHandle handle) = 0;
  // The window that has the input focus now (the owner of a dialog opened
  // from the command line); 0 when none.
  virtual WindowHandle ForegroundWindow() const = 0;
  // Lets a window (any program's) take input or not: a modal dialog's owner
  // is disabled while the dialog is up. Hosts that cannot do it ignore it.
  virtual void SetWindowEnabled(WindowHandle /*window*/, bool /*enabled*/) {}
  // Tells the system that a screen saver runs (while the saver window is
  // up), so that it does not start another one. Hosts without such a
  // notion ignore it.
  virtual void SetScreenSaverRunning(bool /*running*/) {}
};

}  // namespace platform
