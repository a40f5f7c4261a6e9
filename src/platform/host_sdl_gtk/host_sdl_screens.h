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

#include "platform/display.h"
#include "platform/monitor_layout.h"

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

  bool Empty() const { return covers_.empty(); }
  // The covers' SDL window ids.
  std::vector<Uint32> Ids() const;
  bool Owns(SDL_Window* window) const;
  // Shows each cover black (before the saver window is raised over its own
  // display, so that the saver window keeps the focus), or hides them.
  void Show();
  void Hide();
  // Paints the cover with this id black again (after an expose); one that
  // shows a frame shows it again.
  void Repaint(Uint32 id);

  // The saver window's monitors: the layout of mode over every display,
  // the primary one's placement (where frame 0 lies on it) returned. Each
  // cover shows what its display's placement says from then on.
  MonitorPlacement Place(MonitorMode mode, MonitorLayout& layout);
  // Frame 0 was presented: rectangles of width x height pixels (stride
  // bytes a row) at left, top of the frame; the covers that show a part of
  // frame 0 at its own size (span) take theirs.
  void PutFrame(const uint32_t* pixels, int width, int height, int stride, int left, int top);
  // The primary display's surface changed in rects: the covers that show
  // frame 0 scaled (mirror) take it from there.
  void PutMirror(SDL_Surface* primary, const SDL_Rect* rects, int count);
  // Frame screen (each) was presented in rects.
  void PutScreen(int screen, const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects,
                 int count);

 private:
  struct Cover {
    SDL_Window* window = nullptr;
    int display = 0;
    MonitorPlacement place;  // screen -1: black
    bool scaled = false;     // target and source differ in size
  };
  std::vector<Cover> covers_;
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
