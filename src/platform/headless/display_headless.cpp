/*
 * Keeps windows, video panels and input entirely in memory. The display maps handles to raw
 * pointers that windows and panels enter in their constructors and remove in their destructors,
 * while callers own the objects. Presented frames are copied into a window's surface and widen its
 * drawn box; Screenshot first runs a kept frame, then lays that box and the visible panels over
 * the window's colour. Injected events find their target by handle and reach its handler through
 * the poster, or at once without one.
 */
#include "platform/headless/display_headless.h"

#include <algorithm>
#include <cstring>

#include "platform/clip.h"
#include "platform/monitor_layout.h"

namespace platform {

// Swaps the outer bytes and drops the top one: pure red 0x0000FF becomes 0xFF0000.
uint32_t ColorToPixel(uint32_t color) {
  const uint32_t red = color & 0xFF;
  const uint32_t green = (color >> 8) & 0xFF;
  const uint32_t blue = (color >> 16) & 0xFF;
  return blue | (green << 8) | (red << 16);
}

// The swap undoes itself, so the same function converts back.
uint32_t PixelToColor(uint32_t pixel) { return ColorToPixel(pixel) & 0xFFFFFF; }

namespace {

// Negative sizes become 0, so the pixel count cannot go negative. Every pixel is overwritten, even
// when the size stays the same.
void Resize(HeadlessImage& image, int width, int height, uint32_t fill) {
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, fill);
}

}  // namespace

// ---- video panel ----------------------------------------------------------

HeadlessVideoPanel::HeadlessVideoPanel(HeadlessDisplay& display, WindowHandle handle)
    : display_(display), handle_(handle) {
  display_.panels_[handle_] = this;
}

HeadlessVideoPanel::~HeadlessVideoPanel() {
  display_.panels_.erase(handle_);
  // A panel does not know its window, so every living window's list is searched. A window
  // destroyed earlier has already left the map, which lets the two go in either order.
  auto window = display_.windows_.begin();
  for (; window != display_.windows_.end(); ++window) {
    auto& panels = window->second->panels_;
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
  }
}

void HeadlessVideoPanel::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  // A mere move keeps the picture; a new size drops the last frame and shows the colour until the
  // next one.
  if (width != image_.width || height != image_.height) {
    Resize(image_, width, height, ColorToPixel(color_));
  }
}

void HeadlessVideoPanel::SetColor(uint32_t color) {
  color_ = color;
  // Until a device shows a frame, the panel shows its colour.
  if (framesShown_ == 0) std::fill(image_.pixels.begin(), image_.pixels.end(), ColorToPixel(color));
}

void HeadlessVideoPanel::ShowVideoFrame(const uint32_t* pixels, int width, int height,
                                        int stride) {
  // Counted even when nothing can be drawn, and from then on SetColor no longer repaints the
  // panel.
  ++framesShown_;
  if (pixels == nullptr || width <= 0 || height <= 0 || image_.width == 0 || image_.height == 0) {
    return;
  }
  // Nearest-neighbour scaling: each panel pixel takes the frame pixel whose
  // area holds its top-left corner.
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = 0; y < image_.height; ++y) {
    // With a frame 4 rows high on a panel of 8, panel row 5 takes frame row 5 * 4 / 8 = 2. The
    // product is 64-bit so that large sizes do not overflow.
    const int sy = static_cast<int>(static_cast<int64_t>(y) * height / image_.height);
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<int64_t>(sy) * stride);
    uint32_t* out = &image_.pixels[static_cast<size_t>(y) * image_.width];
    for (int x = 0; x < image_.width; ++x) {
      out[x] = row[static_cast<int64_t>(x) * width / image_.width];
    }
  }
}

// ---- window ---------------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessDisplay& display, WindowHandle handle,
                               const WindowOptions& options, int width, int height)
    : display_(display), handle_(handle), options_(options) {
  // The zero fill is not the window's colour: Screenshot puts that wherever the drawn box does not
  // reach.
  Resize(surface_, width, height, 0);
  display_.windows_[handle_] = this;
}

HeadlessWindow::~HeadlessWindow() {
  // The panels belong to whoever created them and may outlive the window; only their entries for
  // lookup by handle go here.
  for (HeadlessVideoPanel* panel : panels_) display_.panels_.erase(panel->Handle());
  display_.windows_.erase(handle_);
  auto& order = display_.shownOrder_;
  order.erase(std::remove(order.begin(), order.end(), handle_), order.end());
  if (display_.foreground_ == handle_) display_.foreground_ = 0;
}

void HeadlessWindow::Show() {
  visible_ = true;
  auto& order = display_.shownOrder_;
  // Removing the handle before appending it keeps one entry per window, with the window shown last
  // at the back. Hide leaves the entry in place, so ActiveWindow has to test visibility.
  order.erase(std::remove(order.begin(), order.end(), handle_), order.end());
  order.push_back(handle_);
  display_.foreground_ = handle_;
}

void HeadlessWindow::CountPresent() {
  if (pendingCounted_) {
    // This present delivers the frame that PresentWhenSeen counted.
    pendingCounted_ = false;
    // Also reached when a frame is presented directly while another is kept: the kept call is
    // dropped, so a later Screenshot cannot draw the older frame over this one.
    pendingPresent_ = nullptr;
    return;
  }
  ++presentCount_;
}

void HeadlessWindow::Present(const uint32_t* pixels, int width, int height, int stride, int left,
                             int top) {
  CountPresent();
  CopyIn(pixels, width, height, stride, left, top);
}

void HeadlessWindow::PresentRects(const uint32_t* pixels, int width, int height, int stride,
                                  const FrameRect* rects, int count, int left, int top) {
  CountPresent();
  if (pixels == nullptr) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int i = 0; i < count; ++i) {
    const FrameRect& r = rects[i];
    const ClipSpan columns = Clip(r.left, r.width, width);
    const ClipSpan rows = Clip(r.top, r.height, height);
    if (columns.Empty() || rows.Empty()) continue;
    const int x0 = columns.From, x1 = columns.To, y0 = rows.From, y1 = rows.To;
    // The source pointer and the target position advance by the same x0 and y0, so CopyIn still
    // works out the same frame corner and recognises a frame composed in the surface.
    CopyIn(reinterpret_cast<const uint32_t*>(bytes + static_cast<int64_t>(y0) * stride) + x0, x1 - x0, y1 - y0,
           stride, left + x0, top + y0);
  }
}

void HeadlessWindow::PresentWhenSeen(std::function<void()> present) {
  if (!display_.presentWhenSeen_) {
    present();
    return;
  }
  // Every frame counts as presented; the present that delivers the kept
  // one (which stands for all since the last seen) does not count again.
  ++presentCount_;
  // A newer frame replaces the kept one. After three calls and one Screenshot, the count is 3
  // although only the last call ran, provided that it presents once.
  pendingCounted_ = true;
  pendingPresent_ = std::move(present);
}

// An empty result means that the caller must compose elsewhere. The pointer is good only until the
// surface is resized, as SetMonitorMode does.
FrameSurface HeadlessWindow::FrameSurfaceFor(int width, int height) {
  if (!display_.lendFrameSurfaces_ || width > surface_.width || height > surface_.height) return {};
  return FrameSurface{surface_.pixels.data(), surface_.width * 4, 0};
}

void HeadlessWindow::CopyIn(const uint32_t* pixels, int width, int height, int stride, int left, int top) {
  const ClipSpan columns = Clip(left, width, surface_.width);
  const ClipSpan rows = Clip(top, height, surface_.height);
  if (pixels == nullptr || columns.Empty() || rows.Empty()) return;
  const int x0 = columns.From, x1 = columns.To, y0 = rows.From, y1 = rows.To;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  // A frame composed in the surface itself is there already.
  const uintptr_t corner = reinterpret_cast<uintptr_t>(pixels) - static_cast<uintptr_t>(int64_t{top} * stride + int64_t{left} * 4);
  const bool inPlace = corner == reinterpret_cast<uintptr_t>(surface_.pixels.data()) && stride == surface_.width * 4;
  // Skipped for a frame already in place, where memcpy would copy a row onto itself, which it does
  // not allow. Otherwise, with left -5 and x0 0, reading starts at the row's sixth pixel.
  for (int y = y0; y < y1 && !inPlace; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<int64_t>(y - top) * stride);
    std::memcpy(&surface_.pixels[static_cast<size_t>(y) * surface_.width + x0], row + (x0 - left),
                static_cast<size_t>(x1 - x0) * 4);
  }
  // An empty box is replaced, not widened, or its zeros would stretch the result to the top-left
  // corner. Later rectangles extend it: columns 10 to 20 and then 30 to 40 give 10 to 40, gap
  // included. Frames composed in place must pass here too, or Screenshot would leave them out.
  if (drawnRight_ <= drawnLeft_ || drawnBottom_ <= drawnTop_) {
    drawnLeft_ = x0, drawnTop_ = y0, drawnRight_ = x1, drawnBottom_ = y1;
  } else {
    drawnLeft_ = std::min(drawnLeft_, x0);
    drawnTop_ = std::min(drawnTop_, y0);
    drawnRight_ = std::max(drawnRight_, x1);
    drawnBottom_ = std::max(drawnBottom_, y1);
  }
}

void HeadlessWindow::SetInputHandler(std::function<void(const InputEvent&)> handler) {
  handler_ = std::move(handler);
}

std::unique_ptr<VideoPanel> HeadlessWindow::CreateVideoPanel() {
  auto panel = std::make_unique<HeadlessVideoPanel>(display_, display_.NextHandle());
  // The window keeps a plain pointer for Screenshot, which the panel's destructor takes out again.
  panels_.push_back(panel.get());
  return panel;
}

int HeadlessWindow::SetMonitorMode(MonitorMode mode) {
  // Remembered even when the window is no saver or no monitors are set, and the single frame stays
  // as it is.
  monitorMode_ = mode;
  if (options_.kind != WindowKind::kSaver || display_.monitors_.empty()) return 1;
  const MonitorLayout layout = LayOutMonitors(mode, display_.monitors_, display_.primaryMonitor_);
  Resize(surface_, layout.screens[0].width, layout.screens[0].height, 0);
  // The box must be reset with the surface: the old one could reach past a smaller surface and
  // make Screenshot read outside it.
  drawnLeft_ = drawnTop_ = drawnRight_ = drawnBottom_ = 0;
  screens_.clear();
  for (size_t i = 1; i < layout.screens.size(); ++i) {
    screens_.emplace_back();
    Resize(screens_.back(), layout.screens[i].width, layout.screens[i].height, 0);
  }
  // Counts the surface as well: for three screens, two images are kept in screens_ and 3 is
  // returned.
  return static_cast<int>(layout.screens.size());
}

void HeadlessWindow::ScreenSize(int screen, int& width, int& height) const {
  const HeadlessImage& image = ScreenImage(screen);
  width = image.width;
  height = image.height;
}

// Number 0 also gives the empty image, since that frame is the surface. The empty image is static
// so that the reference stays valid; a reference to a real screen lasts only until the next
// SetMonitorMode.
const HeadlessImage& HeadlessWindow::ScreenImage(int screen) const {
  static const HeadlessImage kNone;
  if (screen < 1 || screen > static_cast<int>(screens_.size())) return kNone;
  return screens_[static_cast<size_t>(screen - 1)];
}

void HeadlessWindow::PresentScreenRects(int screen, const uint32_t* pixels, int width, int height, int stride,
                                        const FrameRect* rects, int count) {
  if (screen < 1 || screen > static_cast<int>(screens_.size()) || pixels == nullptr) return;
  HeadlessImage& image = screens_[static_cast<size_t>(screen - 1)];
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int i = 0; i < count; ++i) {
    // Frame and image share one coordinate system here, so clipping to the smaller of the two
    // sizes keeps both the reads and the writes inside their buffers. Neither the present count
    // nor the drawn box changes.
    const ClipSpan columns = Clip(rects[i].left, rects[i].width, std::min(width, image.width));
    const ClipSpan rows = Clip(rects[i].top, rects[i].height, std::min(height, image.height));
    if (columns.Empty() || rows.Empty()) continue;
    for (int y = rows.From; y < rows.To; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<int64_t>(y) * stride);
      std::memcpy(&image.pixels[static_cast<size_t>(y) * image.width + columns.From], row + columns.From,
                  static_cast<size_t>(columns.To - columns.From) * 4);
    }
  }
}

HeadlessImage HeadlessWindow::Screenshot() const {
  if (pendingPresent_) {
    // The call may replace pendingPresent_ while it runs.
    const std::function<void()> present = std::move(pendingPresent_);
    pendingPresent_ = nullptr;
    present();
    // If the call presented nothing, the flag would still be set and the next present would go
    // uncounted.
    pendingCounted_ = false;
  }
  HeadlessImage shot;
  Resize(shot, surface_.width, surface_.height, ColorToPixel(options_.color));
  for (int y = drawnTop_; y < drawnBottom_; ++y) {
    // The shot has the surface's size, so one index serves both. With nothing presented the box is
    // empty and the loop does not run.
    const size_t at = static_cast<size_t>(y) * surface_.width + drawnLeft_;
    std::memcpy(&shot.pixels[at], &surface_.pixels[at], static_cast<size_t>(drawnRight_ - drawnLeft_) * 4);
  }
  // Panels are drawn in the order they were created, so a later one covers an earlier one where
  // they overlap.
  for (const HeadlessVideoPanel* panel : panels_) {
    if (!panel->Visible()) continue;
    const HeadlessImage& image = panel->Image();
    // Only the rows and columns that land on the shot are visited.
    const ClipSpan columns = Clip(panel->Left(), image.width, shot.width);
    const ClipSpan rows = Clip(panel->Top(), image.height, shot.height);
    if (columns.Empty() || rows.Empty()) continue;
    for (int sy = rows.From; sy < rows.To; ++sy) {
      const int y = static_cast<int>(int64_t{sy} - panel->Top());
      for (int sx = columns.From; sx < columns.To; ++sx) {
        shot.pixels[static_cast<size_t>(sy) * shot.width + sx] =
            image.At(static_cast<int>(int64_t{sx} - panel->Left()), y);
      }
    }
  }
  return shot;
}

void HeadlessWindow::Deliver(const InputEvent& event) {
  if (handler_) {
    // A copy: the handler may replace itself or destroy the window.
    auto handler = handler_;
    handler(event);
  }
}

// ---- display --------------------------------------------------------------

HeadlessDisplay::HeadlessDisplay(int screenWidth, int screenHeight, int64_t colorCount)
    : screenWidth_(std::max(screenWidth, 1)),
      screenHeight_(std::max(screenHeight, 1)),
      colorCount_(colorCount) {}

// Windows and panels must be gone before the display, because their destructors still reach into
// its maps.
HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::CursorPos(int& x, int& y) const {
  x = cursorX_;
  y = cursorY_;
}

void HeadlessDisplay::SetCursorPos(int x, int y) {
  cursorX_ = x;
  cursorY_ = y;
}

std::unique_ptr<Window> HeadlessDisplay::CreateWindow(const WindowOptions& options) {
  if (windowsUnavailable_) return nullptr;
  int width = options.width;
  int height = options.height;
  switch (options.kind) {
    case WindowKind::kSaver:
      width = screenWidth_;
      height = screenHeight_;
      break;
    case WindowKind::kEmbedded: {
      auto host = hosts_.find(options.parent);
      // Another program's window is tried first, then one of this display's own. An unknown parent
      // ends the call before a handle is used or the window is counted.
      if (host != hosts_.end()) {
        width = host->second.width;
        height = host->second.height;
      } else if (HeadlessWindow* parent = FindWindow(options.parent)) {
        width = parent->ClientWidth();
        height = parent->ClientHeight();
      } else {
        return nullptr;
      }
      break;
    }
    case WindowKind::kDialog:
      break;
  }
  ++windowsCreated_;
  return std::make_unique<HeadlessWindow>(*this, NextHandle(), options, width, height);
}

VideoPanel* HeadlessDisplay::FindVideoPanel(WindowHandle handle) {
  auto it = panels_.find(handle);
  return it == panels_.end() ? nullptr : it->second;
}

HeadlessWindow* HeadlessDisplay::ActiveWindow() const {
  for (auto it = shownOrder_.rbegin(); it != shownOrder_.rend(); ++it) {
    HeadlessWindow* window = FindWindow(*it);
    if (window != nullptr && window->Visible()) return window;
  }
  return nullptr;
}

HeadlessWindow* HeadlessDisplay::FindWindow(WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

// Only disabled handles are stored, so one never seen counts as enabled. Handles are not reused,
// so an entry left by a destroyed window cannot affect a new one.
void HeadlessDisplay::SetWindowEnabled(WindowHandle window, bool enabled) {
  if (enabled) {
    disabled_.erase(window);
  } else {
    disabled_.insert(window);
  }
}

bool HeadlessDisplay::WindowEnabled(WindowHandle window) const { return disabled_.count(window) == 0; }

WindowHandle HeadlessDisplay::CreateHostWindow(int width, int height) {
  // Host windows draw on the same counter as windows and panels, so a parent handle cannot mean
  // two things.
  const WindowHandle handle = NextHandle();
  hosts_[handle] = HostWindow{std::max(width, 0), std::max(height, 0)};
  return handle;
}

void HeadlessDisplay::DestroyHostWindow(WindowHandle handle) {
  // An unknown handle, or one destroyed before, sends no events.
  if (hosts_.erase(handle) == 0) return;
  for (const auto& [childHandle, window] : windows_) {
    if (window->Options().kind == WindowKind::kEmbedded && window->Options().parent == handle) {
      Inject(InputEvent{InputEvent::Kind::kClosed}, childHandle);
    }
  }
}

void HeadlessDisplay::Inject(InputEvent event, WindowHandle target) {
  // The active window is chosen now, not at delivery, so a window shown in between does not
  // receive the event. Handles start at 0x100, which leaves 0 free to mean the active window.
  // Without one the event is dropped.
  if (target == 0) {
    HeadlessWindow* active = ActiveWindow();
    if (active == nullptr) return;
    target = active->Handle();
  }
  // The window is looked up again at delivery: it may be gone by then.
  auto deliver = [this, event, target] {
    if (HeadlessWindow* window = FindWindow(target)) window->Deliver(event);
  };
  if (poster_) {
    poster_(deliver);
  } else {
    deliver();
  }
}

void HeadlessDisplay::InjectKey(int key, WindowHandle target) {
  InputEvent event{InputEvent::Kind::kKey};
  event.key = key;
  Inject(event, target);
}

void HeadlessDisplay::InjectMouseButton(int button, WindowHandle target) {
  InputEvent event{InputEvent::Kind::kMouseButton};
  event.button = button;
  // The click lands where the pointer is at injection; later moves do not change it.
  event.x = cursorX_;
  event.y = cursorY_;
  Inject(event, target);
}

void HeadlessDisplay::InjectMouseMove(int x, int y, WindowHandle target) {
  // The pointer moves at once, even when the event waits in the poster or no window is there to
  // take it.
  SetCursorPos(x, y);
  InputEvent event{InputEvent::Kind::kMouseMove};
  event.x = x;
  event.y = y;
  Inject(event, target);
}

void HeadlessDisplay::InjectDeactivate(WindowHandle target) {
  Inject(InputEvent{InputEvent::Kind::kDeactivated}, target);
}

// Only tells the handler; the window stays until its owner destroys it.
void HeadlessDisplay::InjectClose(WindowHandle target) {
  Inject(InputEvent{InputEvent::Kind::kClosed}, target);
}

}  // namespace platform
