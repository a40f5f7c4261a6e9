/*
 * Covers the displays other than the primary one and notices when the X server's arrangement of
 * displays changes. SdlCoverWindows creates its windows once, hidden; Place then gives them their
 * parts of a layout, and the screen number and scaling stored there decide whether PutFrame,
 * PutMirror or PutScreen draws into a cover. Frames are written into the windows' software
 * surfaces and the touched rectangles sent on. XDisplayLayoutWatch works apart from the covers: it
 * compares the rectangles RandR reports with those it last told about.
 */
#include "platform/host_sdl_gtk/host_sdl_screens.h"

#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

void PaintBlack(SDL_Window* window) {
  // Fetched anew for each paint, because SDL's window surface becomes invalid when the window
  // changes size.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
}

// Copies width x height pixels (stride bytes a row) into surface at left,
// top, clipped; the part that landed.
SDL_Rect CopyFrameInto(SDL_Surface* surface, const uint32_t* pixels, int width, int height, int stride, int left,
                       int top) {
  // In 64 bits, so that left + width cannot overflow. Example: 100 pixels at left -30 on a surface
  // 80 wide give x0 = 0 and x1 = 70, and the copy starts 30 pixels into the source row.
  const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{left} + width, surface->w);
  const int64_t y1 = std::min<int64_t>(int64_t{top} + height, surface->h);
  if (x0 >= x1 || y0 >= y1) return SDL_Rect{0, 0, 0, 0};
  for (int64_t y = y0; y < y1; ++y) {
    // Rows are stepped in bytes on both sides, as stride and pitch may differ and may include
    // padding.
    const auto* src = reinterpret_cast<const uint8_t*>(pixels) + (y - top) * stride + (x0 - left) * 4;
    auto* dst = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x0 * 4;
    std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
  }
  return SDL_Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// The copies write four bytes a pixel, so a surface of another depth counts as none; callers then
// skip that cover.
SDL_Surface* CoverSurface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return nullptr;
  return surface;
}

}  // namespace

// A failed count is negative, so the loop does not run and the answer is 0.
int PrimaryDisplayIndex() {
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.x == 0 && bounds.y == 0) return i;
  }
  return 0;
}

SDL_Rect PrimaryDisplayBounds() {
  SDL_Rect bounds{0, 0, 800, 600};
  SDL_GetDisplayBounds(PrimaryDisplayIndex(), &bounds);
  return bounds;
}

SdlCoverWindows::SdlCoverWindows() {
  const int count = SDL_GetNumVideoDisplays();
  const int primary = PrimaryDisplayIndex();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    // A display skipped here leaves no gap in covers_, so a cover's place in the list is not its
    // display's number; that is kept in Cover::display.
    if (i == primary || SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
    SDL_Window* window = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                              SDL_WINDOW_SKIP_TASKBAR);
    // A display that cannot be covered is left as it is: the show itself
    // still runs on the primary one.
    if (window != nullptr) covers_.push_back(Cover{window, i, {}, false});
  }
}

SdlCoverWindows::~SdlCoverWindows() {
  for (const Cover& cover : covers_) SDL_DestroyWindow(cover.window);
}

std::vector<Uint32> SdlCoverWindows::Ids() const {
  std::vector<Uint32> ids;
  for (const Cover& cover : covers_) ids.push_back(SDL_GetWindowID(cover.window));
  return ids;
}

bool SdlCoverWindows::Owns(SDL_Window* window) const {
  for (const Cover& cover : covers_) {
    if (cover.window == window) return true;
  }
  return false;
}

// Painting follows showing, because an X window that is not mapped keeps no picture. A frame the
// cover held is overwritten with black until the next one is put there.
void SdlCoverWindows::Show() {
  for (const Cover& cover : covers_) {
    SDL_ShowWindow(cover.window);
    PaintBlack(cover.window);
  }
}

void SdlCoverWindows::Hide() {
  for (const Cover& cover : covers_) SDL_HideWindow(cover.window);
}

// An id that belongs to no cover changes nothing.
void SdlCoverWindows::Repaint(Uint32 id) {
  for (const Cover& cover : covers_) {
    if (SDL_GetWindowID(cover.window) != id) continue;
    // A software surface keeps its pixels: a cover with a frame shows them
    // again.
    if (cover.place.screen < 0) {
      PaintBlack(cover.window);
    } else {
      SDL_UpdateWindowSurface(cover.window);
    }
  }
}

MonitorPlacement SdlCoverWindows::Place(MonitorMode mode, MonitorLayout& layout) {
  const int count = SDL_GetNumVideoDisplays();
  std::vector<FrameRect> monitors;
  for (int i = 0; i < count; ++i) {
    // A display whose bounds cannot be read still takes its slot, as 0 x 0, so that the indexes in
    // the layout go on matching SDL's display numbers.
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(i, &bounds);
    monitors.push_back(FrameRect{bounds.x, bounds.y, bounds.w, bounds.h});
  }
  const int primary = PrimaryDisplayIndex();
  layout = LayOutMonitors(mode, monitors, primary);
  for (Cover& cover : covers_) {
    // A display number beyond the layout gets a default placement, which is black.
    cover.place = cover.display < static_cast<int>(layout.monitors.size()) ? layout.monitors[cover.display]
                                                                            : MonitorPlacement{};
    // A mirror copies the primary display's pixels, the video panel's too.
    cover.scaled = mode == MonitorMode::kMirror;
    // The bars and the rest stay black.
    PaintBlack(cover.window);
  }
  return primary < static_cast<int>(layout.monitors.size()) ? layout.monitors[primary] : MonitorPlacement{};
}

// Moves the frame's coordinates into the cover's: minus the source's origin, plus the target's.
// With source.left 1920 and target.left 0, pixels at left 1900 land at -20, and CopyFrameInto cuts
// off the first 20 columns.
void SdlCoverWindows::PutFrame(const uint32_t* pixels, int width, int height, int stride, int left, int top) {
  for (const Cover& cover : covers_) {
    if (cover.place.screen != 0 || cover.scaled) continue;
    SDL_Surface* surface = CoverSurface(cover.window);
    if (surface == nullptr) continue;
    const SDL_Rect area = CopyFrameInto(surface, pixels, width, height, stride,
                                        left - cover.place.source.left + cover.place.target.left,
                                        top - cover.place.source.top + cover.place.target.top);
    if (area.w > 0) SDL_UpdateWindowSurfaceRects(cover.window, &area, 1);
  }
}

// Reads from the primary surface, so it has to run after the new pixels are in there.
void SdlCoverWindows::PutMirror(SDL_Surface* primary, const SDL_Rect* rects, int count) {
  if (primary == nullptr) return;
  for (const Cover& cover : covers_) {
    if (cover.place.screen != 0 || !cover.scaled) continue;
    SDL_Surface* surface = CoverSurface(cover.window);
    if (surface == nullptr) continue;
    // The target is inside the cover's display; the surface may be smaller
    // for a moment after a change.
    const FrameRect& t = cover.place.target;
    if (int64_t{t.left} + t.width > surface->w || int64_t{t.top} + t.height > surface->h) continue;
    // Cut to the primary surface's size, so that the source rectangle does not reach past its
    // pixels.
    const FrameRect source{0, 0, std::min(cover.place.source.width, primary->w),
                           std::min(cover.place.source.height, primary->h)};
    for (int i = 0; i < count; ++i) {
      ScaleRect(static_cast<const uint32_t*>(primary->pixels), primary->pitch, source,
                static_cast<uint32_t*>(surface->pixels), surface->pitch, t, rects[i].x, rects[i].y,
                rects[i].x + rects[i].w, rects[i].y + rects[i].h);
    }
    // The target's part that the changed rectangles' bounding box reaches
    // (a pixel more each way for the rounding).
    if (source.width <= 0 || source.height <= 0 || count <= 0) continue;
    int64_t bx0 = rects[0].x, by0 = rects[0].y, bx1 = bx0 + rects[0].w, by1 = by0 + rects[0].h;
    for (int i = 1; i < count; ++i) {
      bx0 = std::min<int64_t>(bx0, rects[i].x);
      by0 = std::min<int64_t>(by0, rects[i].y);
      bx1 = std::max<int64_t>(bx1, int64_t{rects[i].x} + rects[i].w);
      by1 = std::max<int64_t>(by1, int64_t{rects[i].y} + rects[i].h);
    }
    // Example: a source 1920 wide on a target 1280 wide, changed from 300 to 600, gives 200 - 1 =
    // 199 and 400 + 1 = 401. The results are held inside the target, and the products are 64-bit.
    const int64_t x0 = std::max<int64_t>(bx0 * t.width / source.width - 1, 0);
    const int64_t y0 = std::max<int64_t>(by0 * t.height / source.height - 1, 0);
    const int64_t x1 = std::min<int64_t>(bx1 * t.width / source.width + 1, t.width);
    const int64_t y1 = std::min<int64_t>(by1 * t.height / source.height + 1, t.height);
    if (x0 >= x1 || y0 >= y1) continue;
    const SDL_Rect area{static_cast<int>(t.left + x0), static_cast<int>(t.top + y0), static_cast<int>(x1 - x0),
                        static_cast<int>(y1 - y0)};
    SDL_UpdateWindowSurfaceRects(cover.window, &area, 1);
  }
}

// A frame pixel lands at the same coordinates on the cover. The rectangles are cut to the frame
// here, so nothing outside it is read, and to the surface in CopyFrameInto.
void SdlCoverWindows::PutScreen(int screen, const uint32_t* pixels, int width, int height, int stride,
                                const FrameRect* rects, int count) {
  for (const Cover& cover : covers_) {
    // Frame 0 goes through PutFrame or PutMirror, and a negative number would match the black
    // covers, so both are refused.
    if (cover.place.screen != screen || screen <= 0) continue;
    SDL_Surface* surface = CoverSurface(cover.window);
    if (surface == nullptr) continue;
    std::vector<SDL_Rect> areas;
    for (int i = 0; i < count; ++i) {
      const FrameRect& r = rects[i];
      const int64_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
      const int64_t x1 = std::min<int64_t>(int64_t{r.left} + r.width, width);
      const int64_t y1 = std::min<int64_t>(int64_t{r.top} + r.height, height);
      if (x0 >= x1 || y0 >= y1) continue;
      const auto* first = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y0 * stride) + x0;
      const SDL_Rect area = CopyFrameInto(surface, first, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), stride,
                                          static_cast<int>(x0), static_cast<int>(y0));
      if (area.w > 0) areas.push_back(area);
    }
    if (!areas.empty()) SDL_UpdateWindowSurfaceRects(cover.window, areas.data(), static_cast<int>(areas.size()));
  }
}

XDisplayLayoutWatch::XDisplayLayoutWatch(::Display* x) {
  int errorBase = 0;
  if (x == nullptr || !XRRQueryExtension(x, &eventBase_, &errorBase)) return;
  // x_ is set only once RandR has answered; while it is null, Changed says false and the
  // destructor does nothing.
  x_ = x;
  // Selected before the first layout is read, so that a change between the two still leaves an
  // event behind.
  XRRSelectInput(x_, DefaultRootWindow(x_), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  start_ = Current();
}

XDisplayLayoutWatch::~XDisplayLayoutWatch() {
  // Ends the selection but leaves the connection open: it is not owned here.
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
  // Sorted, so that the same rectangles listed under other CRTCs compare equal.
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
  // XNextEvent blocks on an empty queue, so it is called only after a count above zero.
  while (XEventsQueued(x_, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(x_, &event);
    XRRUpdateConfiguration(&event);
    // RandR's event numbers start at eventBase_; RRNotify carries both the CRTC and the output
    // changes.
    if (event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify) notified = true;
  }
  if (!notified) return false;
  Layout now = Current();
  // An event that leaves the rectangles as they were is not a change.
  if (now == start_) return false;
  // Each change is told once: a show that goes on (a password not given)
  // hears of the next one.
  start_ = std::move(now);
  return true;
}

}  // namespace platform
