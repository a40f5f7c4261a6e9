#include "platform/posix/host_sdl_screens.h"

#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>

namespace platform {

namespace {

void PaintBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

// Primary here means the display whose top left corner is at 0,0; if none sits there, index 0 is
// taken.
int PrimaryDisplayIndex() {
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.x == 0 && bounds.y == 0) return i;
  }
  return 0;
}

SDL_Rect PrimaryDisplayBounds() {
  // This size stands when SDL cannot report the bounds, so callers still get a usable rectangle.
  SDL_Rect bounds{0, 0, 800, 600};
  SDL_GetDisplayBounds(PrimaryDisplayIndex(), &bounds);
  return bounds;
}

SdlCoverWindows::SdlCoverWindows() {
  const int count = SDL_GetNumVideoDisplays();
  const int primary = PrimaryDisplayIndex();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (i == primary || SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
    SDL_Window* window = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                              SDL_WINDOW_SKIP_TASKBAR);
    // A display that cannot be covered is left as it is: the show itself
    // still runs on the primary one.
    if (window != nullptr) windows_.push_back(window);
  }
}

SdlCoverWindows::~SdlCoverWindows() {
  for (SDL_Window* window : windows_) SDL_DestroyWindow(window);
}

std::vector<Uint32> SdlCoverWindows::Ids() const {
  std::vector<Uint32> ids;
  for (SDL_Window* window : windows_) ids.push_back(SDL_GetWindowID(window));
  return ids;
}

bool SdlCoverWindows::Owns(SDL_Window* window) const {
  for (SDL_Window* cover : windows_) {
    if (cover == window) return true;
  }
  return false;
}

void SdlCoverWindows::Show() {
  for (SDL_Window* window : windows_) {
    SDL_ShowWindow(window);
    PaintBlack(window);
  }
}

void SdlCoverWindows::Hide() {
  for (SDL_Window* window : windows_) SDL_HideWindow(window);
}

// An id that belongs to no cover paints nothing.
void SdlCoverWindows::Repaint(Uint32 id) {
  for (SDL_Window* window : windows_) {
    if (SDL_GetWindowID(window) == id) PaintBlack(window);
  }
}

XDisplayLayoutWatch::XDisplayLayoutWatch(::Display* x) {
  int errorBase = 0;
  // Without a connection or RandR x_ stays null, which turns Changed and the destructor into
  // no-ops.
  if (x == nullptr || !XRRQueryExtension(x, &eventBase_, &errorBase)) return;
  x_ = x;
  XRRSelectInput(x_, DefaultRootWindow(x_), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // Read after the events are selected, so a change in between still leaves an event to be
  // noticed.
  start_ = Current();
}

XDisplayLayoutWatch::~XDisplayLayoutWatch() {
  // Only the event selection is undone; the connection stays open for its other users.
  if (x_ != nullptr) XRRSelectInput(x_, DefaultRootWindow(x_), 0);
}

XDisplayLayoutWatch::Layout XDisplayLayoutWatch::Current() const {
  Layout layout;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x_, DefaultRootWindow(x_));
  if (resources == nullptr) return layout;
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(x_, resources, resources->crtcs[i]);
    if (crtc == nullptr) continue;
    // A CRTC without a mode drives no display.
    if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
      layout.push_back({crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)});
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  // Sorted so that the same rectangles on reordered CRTCs compare equal.
  std::sort(layout.begin(), layout.end());
  return layout;
}

bool XDisplayLayoutWatch::Changed() {
  if (x_ == nullptr) return false;
  // Only RandR's events are selected on this connection; a burst of them
  // is one look at the layout.
  bool notified = false;
  // Nothing queued and nothing to read: one look at the connection, not
  // Xlib's two reads (the requests here wait for their replies, so there
  // is nothing to flush).
  if (XEventsQueued(x_, QueuedAlready) == 0) {
    pollfd readable{ConnectionNumber(x_), POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) return false;
  }
  while (XEventsQueued(x_, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(x_, &event);
    XRRUpdateConfiguration(&event);
    if (event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify) notified = true;
  }
  if (!notified) return false;
  Layout now = Current();
  if (now == start_) return false;
  // Each change is told once: a show that goes on (a password not given)
  // hears of the next one.
  start_ = std::move(now);
  return true;
}

}  // namespace platform
