#pragma once
// The displays SDL knows, for the saver window: the primary one (the
// display at 0,0, or display 0 when none is there) carries the show, and
// every other display gets a black cover window, so that no desktop stays
// in view while the screen saver runs. The covers are borderless and
// top-most like the saver window; their input belongs to the saver window.
// Main thread only.

#include <SDL.h>
#include <X11/Xlib.h>

#include <array>
#include <vector>

namespace platform {

// The index of the primary display, and its bounds (800 x 600 at 0,0 when
// SDL cannot tell).
int PrimaryDisplayIndex();
SDL_Rect PrimaryDisplayBounds();

class SdlCoverWindows {
 public:
  // One hidden cover per display other than the primary one; none on a
  // single display.
  SdlCoverWindows();
  ~SdlCoverWindows();
  SdlCoverWindows(const SdlCoverWindows&) = delete;
  SdlCoverWindows& operator=(const SdlCoverWindows&) = delete;

  bool Empty() const { return windows_.empty(); }
  // The covers' SDL window ids.
  std::vector<Uint32> Ids() const;
  bool Owns(SDL_Window* window) const;
  // Shows each cover black (before the saver window is raised over its own
  // display, so that the saver window keeps the focus), or hides them.
  void Show();
  void Hide();
  // Paints the cover with this id black again (after an expose).
  void Repaint(Uint32 id);

 private:
  std::vector<SDL_Window*> windows_;
};

// Watches the X server's arrangement of displays (RandR) on a connection
// of the host's own, so that a display switched on or off, added or taken
// away while the show runs is noticed even when SDL hears nothing of it
// (an output switched off stays connected).
class XDisplayLayoutWatch {
 public:
  // x may be null (no X connection): then nothing ever changes.
  explicit XDisplayLayoutWatch(::Display* x);
  XDisplayLayoutWatch(const XDisplayLayoutWatch&) = delete;
  XDisplayLayoutWatch& operator=(const XDisplayLayoutWatch&) = delete;
  ~XDisplayLayoutWatch();

  // True when the displays' rectangles differ from those seen last (at the
  // start, or at the last change told). Reads only what is pending; never
  // blocks.
  bool Changed();

 private:
  using Layout = std::vector<std::array<int, 4>>;
  Layout Current() const;

  ::Display* x_ = nullptr;
  int eventBase_ = 0;
  Layout start_;
};

}  // namespace platform
