#include "platform/host_sdl_gtk/host_sdl_display.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/clip.h"
#include "platform/host_sdl_gtk/host_sdl_screens.h"

// Xlib's own view of a connection (its output buffer); last, for its
// min and max macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform {

namespace {

volatile std::sig_atomic_t gCloseAll = 0;

// The eventfd that ends the loop's sleep: written by Wake (any thread) and
// by CloseAllSoon (a signal handler); -1 before the display opens it.
volatile int gWakeFd = -1;

void WriteWake() {
  const int fd = gWakeFd;
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter means a wake is pending already.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

// X errors of the existence test (a window that is gone) are expected.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The host's own connection to the X server, for what SDL does not tell:
// whether a foreign window still exists, which window is active.
::Display* gHostX = nullptr;
bool gHostXOpened = false;

::Display* HostX() {
  if (!gHostXOpened) {
    gHostXOpened = true;
    gHostX = XOpenDisplay(nullptr);
  }
  return gHostX;
}

// Whether an X window still exists. SDL hears nothing when a window it did
// not make is destroyed, so the host asks the server itself.
bool XWindowExists(WindowHandle id) {
  ::Display* x = HostX();
  if (x == nullptr) return true;
  auto* previous = XSetErrorHandler(&IgnoreXError);
  XWindowAttributes attributes;
  const Status found = XGetWindowAttributes(x, static_cast<::Window>(id), &attributes);
  XSync(x, False);
  XSetErrorHandler(previous);
  return found != 0;
}

// A panel keeps its last frame at its own size; the window lays it over the
// frame whenever either changes.
class SdlVideoPanel final : public VideoPanel {
 public:
  // The panel's own address is its handle: unique while it lives.
  explicit SdlVideoPanel(SdlWindow& window) : window_(window), handle_(reinterpret_cast<WindowHandle>(this)) {}
  ~SdlVideoPanel() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetColor(uint32_t color) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Visible() const override { return visible_; }
  void ShowVideoFrame(const uint32_t* pixels, int width, int height, int stride) override;
  WindowHandle Handle() const override { return handle_; }

  // Draws the panel into a surface of the window (clipped), the frame's
  // corner at -frameX, -frameY of the surface.
  void DrawInto(SDL_Surface* surface, int frameX = 0, int frameY = 0) const;
  SDL_Rect Bounds() const { return {left_, top_, width_, height_}; }

 private:
  void Refill();
  SdlWindow& window_;
  WindowHandle handle_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  uint32_t color_ = 0;
  std::vector<uint32_t> pixels_;  // width_ x height_
};

uint32_t ToBgrx(uint32_t color) {
  // The class library's colour is red + green*256 + blue*65536.
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return b | (g << 8) | (r << 16);
}

}  // namespace

class SdlWindow final : public Window {
 public:
  SdlWindow(SdlDisplay& display, const WindowOptions& options, WindowHandle foreign);
  ~SdlWindow() override;
  bool Valid() const { return window_ != nullptr; }
  Uint32 Id() const { return SDL_GetWindowID(window_); }
  bool Foreign() const { return foreign_; }
  // For a window of someone else's: false once it was destroyed.
  bool ForeignGone() const { return foreign_ && !XWindowExists(foreignId_); }

  int ClientWidth() const override;
  int ClientHeight() const override;
  void Show() override;
  void Hide() override;
  bool Visible() const override { return visible_; }
  void SetCaption(const std::string& caption) override { SDL_SetWindowTitle(window_, caption.c_str()); }
  void SetColor(uint32_t color) override;
  void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  void Present(const uint32_t* pixels, int width, int height, int stride, int left, int top) override;
  void PresentRects(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects, int count,
                    int left, int top) override;
  FrameSurface FrameSurfaceFor(int width, int height) override;
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override { handler_ = std::move(handler); }
  std::unique_ptr<VideoPanel> CreateVideoPanel() override;
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(this); }
  int SetMonitorMode(MonitorMode mode) override;
  void ScreenSize(int screen, int& width, int& height) const override;
  void PresentScreenRects(int screen, const uint32_t* pixels, int width, int height, int stride,
                          const FrameRect* rects, int count) override;

  void Deliver(const SDL_Event& event);
  // After a batch of events: a saver window with covers loses activation
  // only when the focus went to none of its windows.
  void CheckFocus();
  // A display came or went: a saver window of our own ends as on input.
  void DisplaysChanged();
  void PanelChanged(const SDL_Rect& area);
  void PanelGone(SdlVideoPanel* panel) { panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end()); }
  VideoPanel* FindPanel(WindowHandle handle) const;

 private:
  SDL_Surface* Surface();
  void Fill(uint32_t bgrx);
  void UpdateArea(const SDL_Rect& area);
  // Copies a rectangle of a frame into the surface; the part that landed.
  SDL_Rect CopyIn(SDL_Surface* surface, const uint32_t* pixels, int width, int height, int stride, int left, int top);
  // The other monitors' part of what was presented (host_sdl_screens.h):
  // with span the rectangles of the frame (at left, top of it), with mirror
  // the areas of the primary display's surface that changed.
  void ToOtherMonitors(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects, int count,
                       int left, int top, SDL_Surface* surface, const SDL_Rect* areas, int areaCount);
  std::vector<SDL_Rect> updated_;  // scratch for PresentRects

  SdlDisplay& display_;
  SDL_Window* window_ = nullptr;
  bool foreign_ = false;
  WindowHandle foreignId_ = 0;
  bool visible_ = false;
  uint32_t color_ = 0;
  std::function<void(const InputEvent&)> handler_;
  std::vector<SdlVideoPanel*> panels_;
  bool ownSaver_ = false;                   // a saver window of our own
  std::unique_ptr<SdlCoverWindows> covers_;  // the other displays, black
  std::unique_ptr<XDisplayLayoutWatch> layout_;
  bool focusCheck_ = false;
  uint64_t fills_ = 0;  // Fill painted over the surface this often
  // The monitor mode (SetMonitorMode): the frames and where frame 0's
  // corner lies left of and above this window's.
  MonitorMode monitorMode_ = MonitorMode::kPrimary;
  std::vector<FrameRect> screens_;
  int frameX_ = 0, frameY_ = 0;
};

SdlVideoPanel::~SdlVideoPanel() {
  window_.PanelGone(this);
  if (visible_) window_.PanelChanged(Bounds());
}

void SdlVideoPanel::SetBounds(int left, int top, int width, int height) {
  const SDL_Rect old = Bounds();
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (old.w != width_ || old.h != height_) Refill();
  if (visible_) {
    window_.PanelChanged(old);
    window_.PanelChanged(Bounds());
  }
}

void SdlVideoPanel::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  window_.PanelChanged(Bounds());
}

void SdlVideoPanel::SetColor(uint32_t color) {
  color_ = color;
  Refill();
  if (visible_) window_.PanelChanged(Bounds());
}

void SdlVideoPanel::Refill() {
  pixels_.assign(static_cast<size_t>(width_) * height_, ToBgrx(color_));
}

void SdlVideoPanel::ShowVideoFrame(const uint32_t* pixels, int width, int height, int stride) {
  if (width_ <= 0 || height_ <= 0 || width <= 0 || height <= 0) return;
  // Nearest-neighbour scaling; the devices normally deliver at panel size,
  // where this is a plain row copy.
  for (int y = 0; y < height_; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                        static_cast<size_t>(y * height / height_) * stride);
    uint32_t* dst = pixels_.data() + static_cast<size_t>(y) * width_;
    if (width == width_) {
      std::memcpy(dst, src, static_cast<size_t>(width_) * 4);
    } else {
      for (int x = 0; x < width_; ++x) dst[x] = src[x * width / width_];
    }
  }
  if (visible_) window_.PanelChanged(Bounds());
}

void SdlVideoPanel::DrawInto(SDL_Surface* surface, int frameX, int frameY) const {
  if (!visible_ || surface == nullptr) return;
  const int left = left_ - frameX, top = top_ - frameY;
  // Only the rows and columns that land on the surface are visited.
  const platform::ClipSpan columns = platform::Clip(left, width_, surface->w);
  const platform::ClipSpan rows = platform::Clip(top, height_, surface->h);
  if (columns.Empty() || rows.Empty()) return;
  const int x0 = columns.From, x1 = columns.To;
  for (int y = rows.From; y < rows.To; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    const uint32_t* src = pixels_.data() + static_cast<size_t>(int64_t{y} - top) * width_ +
                          static_cast<size_t>(int64_t{x0} - left);
    std::memcpy(dst + x0, src, static_cast<size_t>(x1 - x0) * 4);
  }
}

SdlWindow::SdlWindow(SdlDisplay& display, const WindowOptions& options, WindowHandle foreign)
    : display_(display), color_(options.color) {
  if (options.kind == WindowKind::kSaver && foreign != 0) {
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(foreign));
    foreign_ = true;
    foreignId_ = foreign;
  } else if (options.kind == WindowKind::kEmbedded) {
    // On X11 the preview draws straight into the given window.
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(options.parent));
    foreign_ = true;
    foreignId_ = options.parent;
  } else if (options.kind == WindowKind::kSaver) {
    // The primary display's real size: a "full-screen desktop" window
    // under no window manager can come out 1 x 1.
    const SDL_Rect bounds = PrimaryDisplayBounds();
    window_ = SDL_CreateWindow(options.caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                   SDL_WINDOW_SKIP_TASKBAR);
    ownSaver_ = window_ != nullptr;
    if (ownSaver_) {
      covers_ = std::make_unique<SdlCoverWindows>();
      if (covers_->Empty()) covers_.reset();
      layout_ = std::make_unique<XDisplayLayoutWatch>(HostX());
    }
  } else {
    window_ = SDL_CreateWindow(options.caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               std::max(options.width, 1), std::max(options.height, 1), SDL_WINDOW_HIDDEN);
  }
  if (window_ != nullptr) display_.Register(this);
  if (covers_) {
    for (Uint32 id : covers_->Ids()) display_.Register(this, id);
  }
}

SdlWindow::~SdlWindow() {
  if (window_ == nullptr) return;
  display_.Unregister(this);
  SDL_DestroyWindow(window_);
}

int SdlWindow::ClientWidth() const {
  if (!screens_.empty()) return screens_[0].width;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int SdlWindow::ClientHeight() const {
  if (!screens_.empty()) return screens_[0].height;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void SdlWindow::Show() {
  if (covers_) covers_->Show();
  if (!foreign_) SDL_ShowWindow(window_);
  if (!foreign_) SDL_RaiseWindow(window_);
  visible_ = true;
  Fill(ToBgrx(color_));
}

void SdlWindow::Hide() {
  if (!foreign_) SDL_HideWindow(window_);
  if (covers_) covers_->Hide();
  visible_ = false;
}

void SdlWindow::SetColor(uint32_t color) { color_ = color; }

SDL_Surface* SdlWindow::Surface() {
  // The surface is remade by SDL after a size change; ask for it each time.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return nullptr;
  return surface;
}

void SdlWindow::Fill(uint32_t bgrx) {
  SDL_Surface* surface = Surface();
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, bgrx);
  ++fills_;
  for (SdlVideoPanel* p : panels_) p->DrawInto(surface, frameX_, frameY_);
  SDL_UpdateWindowSurface(window_);
}

FrameSurface SdlWindow::FrameSurfaceFor(int width, int height) {
  // Over several monitors the frame is laid out (shifted, scaled, cut):
  // it is composed apart and copied.
  if (monitorMode_ != MonitorMode::kPrimary) return {};
  SDL_Surface* surface = Surface();
  if (surface == nullptr || surface->w < width || surface->h < height || surface->pitch % 4 != 0) return {};
  return FrameSurface{static_cast<uint32_t*>(surface->pixels), surface->pitch, fills_};
}

SDL_Rect SdlWindow::CopyIn(SDL_Surface* surface, const uint32_t* pixels, int width, int height, int stride, int left,
                           int top) {
  const platform::ClipSpan columns = platform::Clip(left, width, surface->w);
  const platform::ClipSpan rows = platform::Clip(top, height, surface->h);
  if (columns.Empty() || rows.Empty()) return SDL_Rect{0, 0, 0, 0};
  const int x0 = columns.From, x1 = columns.To, y0 = rows.From, y1 = rows.To;
  // A frame composed in the surface itself is there already.
  const uintptr_t corner = reinterpret_cast<uintptr_t>(pixels) - static_cast<uintptr_t>(int64_t{top} * stride + int64_t{left} * 4);
  if (corner == reinterpret_cast<uintptr_t>(surface->pixels) && stride == surface->pitch) {
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
  }
  // SDL's 32-bit XRGB8888 surface has the same bytes as our BGRX words.
  for (int y = y0; y < y1; ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y - top) * stride +
                      static_cast<size_t>(x0 - left) * 4;
    auto* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + static_cast<size_t>(x0) * 4;
    std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
  }
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

void SdlWindow::Present(const uint32_t* pixels, int width, int height, int stride, int left, int top) {
  SDL_Surface* surface = Surface();
  if (surface == nullptr) return;
  const SDL_Rect area = CopyIn(surface, pixels, width, height, stride, left - frameX_, top - frameY_);
  if (area.w > 0) {
    for (SdlVideoPanel* p : panels_) p->DrawInto(surface, frameX_, frameY_);
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
  if (monitorMode_ != MonitorMode::kPrimary) {
    const FrameRect whole{0, 0, width, height};
    ToOtherMonitors(pixels, width, height, stride, &whole, 1, left, top, surface, &area, area.w > 0 ? 1 : 0);
  }
}

void SdlWindow::PresentRects(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects,
                             int count, int left, int top) {
  SDL_Surface* surface = Surface();
  if (surface == nullptr) return;
  // Only the changed rectangles are copied and sent to the X server.
  updated_.clear();
  for (int i = 0; i < count; ++i) {
    const FrameRect& r = rects[i];
    const platform::ClipSpan columns = platform::Clip(r.left, r.width, width);
    const platform::ClipSpan rows = platform::Clip(r.top, r.height, height);
    if (columns.Empty() || rows.Empty()) continue;
    const int x0 = columns.From, x1 = columns.To, y0 = rows.From, y1 = rows.To;
    const auto* first = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                          static_cast<size_t>(y0) * stride) + x0;
    const SDL_Rect area = CopyIn(surface, first, x1 - x0, y1 - y0, stride, left + x0 - frameX_, top + y0 - frameY_);
    if (area.w > 0) updated_.push_back(area);
  }
  if (!updated_.empty()) {
    for (SdlVideoPanel* p : panels_) p->DrawInto(surface, frameX_, frameY_);
  }
  if (monitorMode_ != MonitorMode::kPrimary) {
    ToOtherMonitors(pixels, width, height, stride, rects, count, left, top, surface, updated_.data(),
                    static_cast<int>(updated_.size()));
  }
  if (updated_.empty()) return;
  SDL_UpdateWindowSurfaceRects(window_, updated_.data(), static_cast<int>(updated_.size()));
}

void SdlWindow::ToOtherMonitors(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects,
                                int count, int left, int top, SDL_Surface* surface, const SDL_Rect* areas,
                                int areaCount) {
  if (!covers_) return;
  if (monitorMode_ == MonitorMode::kMirror) {
    covers_->PutMirror(surface, areas, areaCount);
    return;
  }
  if (monitorMode_ != MonitorMode::kSpan) return;
  for (int i = 0; i < count; ++i) {
    const platform::ClipSpan columns = platform::Clip(rects[i].left, rects[i].width, width);
    const platform::ClipSpan rows = platform::Clip(rects[i].top, rects[i].height, height);
    if (columns.Empty() || rows.Empty()) continue;
    const auto* first = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                          static_cast<size_t>(rows.From) * stride) + columns.From;
    covers_->PutFrame(first, columns.To - columns.From, rows.To - rows.From, stride, left + columns.From,
                      top + rows.From);
  }
}

int SdlWindow::SetMonitorMode(MonitorMode mode) {
  // Only a saver window of our own on more than one display lays out
  // monitors; without the covers there is only the primary one.
  if (!ownSaver_ || !covers_ || mode == MonitorMode::kPrimary) return 1;
  MonitorLayout layout;
  const MonitorPlacement mine = covers_->Place(mode, layout);
  monitorMode_ = mode;
  screens_ = layout.screens;
  frameX_ = mine.source.left;
  frameY_ = mine.source.top;
  return mode == MonitorMode::kEach ? static_cast<int>(screens_.size()) : 1;
}

void SdlWindow::ScreenSize(int screen, int& width, int& height) const {
  width = height = 0;
  if (screen < 1 || screen >= static_cast<int>(screens_.size())) return;
  width = screens_[static_cast<size_t>(screen)].width;
  height = screens_[static_cast<size_t>(screen)].height;
}

void SdlWindow::PresentScreenRects(int screen, const uint32_t* pixels, int width, int height, int stride,
                                   const FrameRect* rects, int count) {
  if (covers_ && monitorMode_ == MonitorMode::kEach) covers_->PutScreen(screen, pixels, width, height, stride, rects, count);
}

void SdlWindow::PanelChanged(const SDL_Rect& area) {
  SDL_Surface* surface = Surface();
  if (surface == nullptr || area.w <= 0 || area.h <= 0) return;
  for (SdlVideoPanel* p : panels_) p->DrawInto(surface, frameX_, frameY_);
  // Clipped here, in 64 bits: SDL adds the corner and the size in int.
  const platform::ClipSpan columns = platform::Clip(area.x - frameX_, area.w, surface->w);
  const platform::ClipSpan rows = platform::Clip(area.y - frameY_, area.h, surface->h);
  if (columns.Empty() || rows.Empty()) return;
  const SDL_Rect clipped{columns.From, rows.From, columns.To - columns.From, rows.To - rows.From};
  SDL_UpdateWindowSurfaceRects(window_, &clipped, 1);
  if (monitorMode_ == MonitorMode::kMirror && covers_) covers_->PutMirror(surface, &clipped, 1);
}

std::unique_ptr<VideoPanel> SdlWindow::CreateVideoPanel() {
  auto panel = std::make_unique<SdlVideoPanel>(*this);
  panels_.push_back(panel.get());
  return panel;
}

VideoPanel* SdlWindow::FindPanel(WindowHandle handle) const {
  for (SdlVideoPanel* p : panels_) {
    if (p->Handle() == handle) return p;
  }
  return nullptr;
}

void SdlWindow::Deliver(const SDL_Event& event) {
  InputEvent input;
  switch (event.type) {
    case SDL_KEYDOWN:
      input.kind = InputEvent::Kind::kKey;
      input.key = event.key.keysym.sym;
      break;
    case SDL_MOUSEBUTTONDOWN:
      input.kind = InputEvent::Kind::kMouseButton;
      input.button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_MIDDLE ? 1 : 2;
      input.x = event.button.x;
      input.y = event.button.y;
      break;
    case SDL_MOUSEMOTION: {
      input.kind = InputEvent::Kind::kMouseMove;
      // Screen coordinates, from whichever of the window's displays it is.
      SDL_Window* over = SDL_GetWindowFromID(event.motion.windowID);
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(over != nullptr ? over : window_, &wx, &wy);
      input.x = event.motion.x + wx;
      input.y = event.motion.y + wy;
      break;
    }
    case SDL_WINDOWEVENT:
      if (covers_ && event.window.windowID != Id()) {
        // A cover: black again after an expose; its focus counts with the
        // saver window's.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) covers_->Repaint(event.window.windowID);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusCheck_ = true;
        if (event.window.event != SDL_WINDOWEVENT_CLOSE) return;
      }
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && covers_) {
        focusCheck_ = true;
        return;
      }
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        input.kind = InputEvent::Kind::kDeactivated;
      } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        input.kind = InputEvent::Kind::kClosed;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && visible_) {
        // The surface is gone or stale after an expose; the next frame
        // repaints it, the panels at once.
        PanelChanged({0, 0, ClientWidth(), ClientHeight()});
        return;
      } else {
        return;
      }
      break;
    default:
      return;
  }
  // A foreign window's owner decides when the show ends on input.
  if (foreign_ && input.kind != InputEvent::Kind::kClosed) return;
  if (handler_) handler_(input);
}

void SdlWindow::CheckFocus() {
  if (layout_ && !display_.HostXQuiet() && layout_->Changed()) DisplaysChanged();
  if (!focusCheck_) return;
  focusCheck_ = false;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (focus == window_ || (covers_ && covers_->Owns(focus))) return;
  InputEvent input;
  input.kind = InputEvent::Kind::kDeactivated;
  if (handler_) handler_(input);
}

void SdlWindow::DisplaysChanged() {
  if (!ownSaver_ || !visible_) return;
  InputEvent input;
  input.kind = InputEvent::Kind::kDeactivated;
  if (handler_) handler_(input);
}

SdlDisplay::SdlDisplay(WindowHandle foreignWindow) : foreignWindow_(foreignWindow) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  // Without a screen SDL falls back to drivers that draw nowhere: a show
  // there would run unseen and never hear a key. Only a driver asked for
  // by name (SDL_VIDEODRIVER) may be one of those.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool drawsNowhere = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (drawsNowhere && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* name = SDL_getenv("DISPLAY");
    throw std::runtime_error(std::string("cannot open the display ") +
                             (name != nullptr && *name != '\0' ? std::string("'") + name + "'" : std::string("(DISPLAY is not set)")));
  }
  if (gWakeFd < 0) gWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  Watch(gWakeFd);
}

SdlDisplay::~SdlDisplay() {
  if (epoll_ >= 0) ::close(epoll_);
  if (const int fd = gWakeFd; fd >= 0) {
    gWakeFd = -1;
    ::close(fd);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlDisplay::ScreenWidth() const { return PrimaryDisplayBounds().w; }

int SdlDisplay::ScreenHeight() const { return PrimaryDisplayBounds().h; }

WindowHandle SdlDisplay::ForegroundWindow() const {
  // The window manager names the active window on the root window; with no
  // window manager there is none.
  ::Display* x = HostX();
  if (x == nullptr) return 0;
  const Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  WindowHandle result = 0;
  if (XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    result = static_cast<WindowHandle>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return result;
}

void SdlDisplay::CursorPos(int& x, int& y) const { SDL_GetGlobalMouseState(&x, &y); }

std::unique_ptr<Window> SdlDisplay::CreateWindow(const WindowOptions& options) {
  auto window = std::make_unique<SdlWindow>(*this, options, foreignWindow_);
  if (!window->Valid()) return nullptr;
  return window;
}

VideoPanel* SdlDisplay::FindVideoPanel(WindowHandle handle) {
  for (auto& [id, window] : windows_) {
    if (VideoPanel* p = window->FindPanel(handle)) return p;
  }
  return nullptr;
}

void SdlDisplay::Register(SdlWindow* window) {
  windows_[window->Id()] = window;
  if (window->Foreign()) ++foreignCount_;
  if (sdlX_ == nullptr) FindXConnection(SDL_GetWindowFromID(window->Id()));
}

void SdlDisplay::FindXConnection(SDL_Window* window) {
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) sdlX_ = info.info.x11.display;
}

bool SdlDisplay::WaitsForInput() const { return sdlX_ != nullptr && gWakeFd >= 0 && epoll_ >= 0; }

void SdlDisplay::Wake() { WriteWake(); }

void SdlDisplay::Watch(int fd) {
  if (fd < 0 || epoll_ < 0 || std::find(watched_.begin(), watched_.end(), fd) != watched_.end()) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0) watched_.push_back(fd);
}

void SdlDisplay::WaitForInput(int64_t timeoutMs) {
  WaitForInputNs(timeoutMs == kNever ? kNever : std::clamp<int64_t>(timeoutMs, 0, int64_t{1} << 30) * 1000000);
}

void SdlDisplay::WaitForInputNs(int64_t timeoutNs) {
  ::Display* x[2] = {sdlX_, gHostX};
  // What was asked for meanwhile, and events already read from a
  // connection (while waiting for a reply), are there to take at once.
  if (gCloseAll != 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
  for (::Display* d : x) {
    if (d == nullptr) continue;
    // Requests still in the output buffer go before the sleep: the server
    // answers them while this thread sleeps. (An empty buffer is not
    // flushed: XFlush reads the connection too.)
    if (d->bufptr != d->buffer) XFlush(d);
    if (XEventsQueued(d, QueuedAlready) > 0) return;
    Watch(ConnectionNumber(d));
  }
  // Foreign windows are checked for existence a few times a second.
  if (foreignCount_ > 0) {
    const int64_t untilCheck = std::max<int64_t>(0, int64_t{250} - (SDL_GetTicks() - lastForeignCheck_)) * 1000000;
    timeoutNs = timeoutNs == kNever ? untilCheck : std::min(timeoutNs, untilCheck);
  }
  // To the nanosecond: the sleep ends as the next timer's millisecond
  // begins. Timers that fall in one millisecond then run in one turn,
  // which a wake-up late into the millisecond would often split.
  timeoutNs = timeoutNs == kNever ? kNever : std::clamp<int64_t>(timeoutNs, 0, (int64_t{1} << 30) * 1000000);
  const timespec span{static_cast<time_t>(timeoutNs / 1000000000), static_cast<long>(timeoutNs % 1000000000)};
  // A signal (EINTR) ends the sleep as a wake does.
  epoll_event ready[3];
  int count = ::epoll_pwait2(epoll_, ready, 3, timeoutNs == kNever ? nullptr : &span, nullptr);
  if (count < 0 && errno == ENOSYS) {
    // A kernel before 5.11: whole milliseconds, rounded up.
    const int64_t ms = timeoutNs == kNever ? -1 : timeoutNs / 1000000 + (timeoutNs % 1000000 != 0 ? 1 : 0);
    count = ::epoll_wait(epoll_, ready, 3, static_cast<int>(ms));
  }
  bool hostX = count < 0;
  bool sdlX = count < 0;
  for (int i = 0; i < count; ++i) {
    sdlX |= ready[i].data.fd == ConnectionNumber(sdlX_);
    if (ready[i].data.fd == gWakeFd) {
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t read = ::read(gWakeFd, &value, sizeof value);
    }
    hostX |= gHostX != nullptr && ready[i].data.fd == ConnectionNumber(gHostX);
  }
  // Nothing came on the host's own connection: the next turn need not
  // look there (whatever comes later ends the next wait).
  hostXQuiet_ = !hostX;
  sdlXQuiet_ = !sdlX;
}

void SdlDisplay::Register(SdlWindow* window, Uint32 id) { windows_[id] = window; }

void SdlDisplay::Unregister(SdlWindow* window) {
  if (window->Foreign()) --foreignCount_;
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = it->second == window ? windows_.erase(it) : std::next(it);
  }
}

std::vector<SdlWindow*> SdlDisplay::DistinctWindows() const {
  std::vector<SdlWindow*> windows;
  for (const auto& [id, window] : windows_) {
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
  }
  return windows;
}

void SdlDisplay::CloseAllSoon() {
  gCloseAll = 1;
  WriteWake();
}

void SdlDisplay::Poll() {
  if (gCloseAll != 0) {
    gCloseAll = 0;
    sdlXQuiet_ = false;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  // Foreign windows are checked a few times a second: when one is gone,
  // its show or preview ends as if closed.
  if (const Uint32 now = SDL_GetTicks(); now - lastForeignCheck_ >= 250) {
    lastForeignCheck_ = now;
    for (auto& [id, window] : std::map<Uint32, SdlWindow*>(windows_)) {
      if (window->ForeignGone()) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = id;
        window->Deliver(close);
      }
    }
  }
  // Nothing came on SDL's connection while the loop slept (and nothing was
  // queued before it): SDL has nothing to hand out, so its queue is not
  // pumped, except now and then for what SDL does there on its own.
  const Uint32 now = SDL_GetTicks();
  const bool quiet = sdlXQuiet_ && now - lastPump_ < 500;
  sdlXQuiet_ = false;
  if (!quiet) lastPump_ = now;
  SDL_Event event;
  while (!quiet && SDL_PollEvent(&event)) {
    Uint32 id = 0;
    switch (event.type) {
      case SDL_KEYDOWN: id = event.key.windowID; break;
      case SDL_MOUSEBUTTONDOWN: id = event.button.windowID; break;
      case SDL_MOUSEMOTION: id = event.motion.windowID; break;
      case SDL_WINDOWEVENT: id = event.window.windowID; break;
      case SDL_QUIT:
        // The last window was closed by the system: tell every window.
        for (SdlWindow* window : DistinctWindows()) {
          SDL_Event close{};
          close.type = SDL_WINDOWEVENT;
          close.window.event = SDL_WINDOWEVENT_CLOSE;
          close.window.windowID = window->Id();
          window->Deliver(close);
        }
        continue;
      case SDL_DISPLAYEVENT:
        if (event.display.event == SDL_DISPLAYEVENT_CONNECTED || event.display.event == SDL_DISPLAYEVENT_DISCONNECTED) {
          for (SdlWindow* window : DistinctWindows()) window->DisplaysChanged();
        }
        continue;
      default: continue;
    }
    // Keys and buttons may come with no window id when the window has no
    // focus under a bare X server: give them to the only window then.
    auto it = windows_.find(id);
    if (it != windows_.end()) {
      it->second->Deliver(event);
    } else if (const std::vector<SdlWindow*> windows = DistinctWindows(); windows.size() == 1) {
      windows[0]->Deliver(event);
    }
  }
  for (SdlWindow* window : DistinctWindows()) window->CheckFocus();
  hostXQuiet_ = false;
}

}  // namespace platform
