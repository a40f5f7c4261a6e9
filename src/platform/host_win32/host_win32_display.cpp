#include "platform/host_win32/host_win32_display.h"

#include <algorithm>
#include <cstring>

#include "platform/host_win32/host_win32_covers.h"

namespace platform {
namespace {

constexpr const char* kWindowClass = "ZembraWindow";
constexpr const char* kPanelClass = "ZembraVideoPanel";
constexpr const char* kMessageClass = "ZembraMessages";

COLORREF ToColorRef(uint32_t color) {
  // The class library's colour has the same layout as a COLORREF.
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

class Win32Window;

class Win32VideoPanel final : public VideoPanel {
 public:
  Win32VideoPanel(Win32Display& display, HWND parent) : display_(display) {
    hwnd_ = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    display_.RegisterPanel(this);
  }
  ~Win32VideoPanel() override {
    display_.UnregisterPanel(this);
    if (brush_ != nullptr) DeleteObject(brush_);
    DestroyWindow(hwnd_);
  }
  void SetBounds(int left, int top, int width, int height) override {
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    MoveWindow(hwnd_, left_, top_, width_, height_, TRUE);
  }
  void SetVisible(bool visible) override {
    visible_ = visible;
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  }
  void SetColor(uint32_t color) override {
    if (brush_ != nullptr) DeleteObject(brush_);
    brush_ = CreateSolidBrush(ToColorRef(color));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Visible() const override { return visible_; }
  // The media control interface draws into the panel window itself.
  void ShowVideoFrame(const uint32_t*, int, int, int) override {}
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(hwnd_); }
  HBRUSH Brush() const { return brush_; }

 private:
  Win32Display& display_;
  HWND hwnd_ = nullptr;
  HBRUSH brush_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
};

class Win32Window final : public Window {
 public:
  Win32Window(Win32Display& display, const WindowOptions& options) : display_(display), kind_(options.kind) {
    color_ = options.color;
    DWORD style = 0, exStyle = 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = options.width, h = options.height;
    HWND parent = reinterpret_cast<HWND>(options.parent);
    switch (options.kind) {
      case WindowKind::kSaver:
        style = WS_POPUP;
        exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
        x = 0;
        y = 0;
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
        parent = nullptr;
        break;
      case WindowKind::kDialog: {
        style = WS_CAPTION | WS_SYSMENU | WS_POPUP | WS_CLIPCHILDREN;
        exStyle = WS_EX_DLGMODALFRAME;
        RECT r{0, 0, std::max(w, 1), std::max(h, 1)};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        w = r.right - r.left;
        h = r.bottom - r.top;
        break;
      }
      case WindowKind::kEmbedded: {
        RECT r{};
        if (parent == nullptr || !IsWindow(parent) || !GetClientRect(parent, &r)) return;
        style = WS_CHILD | WS_CLIPCHILDREN;
        x = 0;
        y = 0;
        w = r.right;
        h = r.bottom;
        break;
      }
    }
    hwnd_ = CreateWindowExA(exStyle, kWindowClass, options.caption.c_str(), style, x, y, w, h, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (hwnd_ != nullptr) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (hwnd_ != nullptr && kind_ == WindowKind::kSaver) {
      covers_ = std::make_unique<Win32Covers>(
          [this](HWND cover, UINT msg, WPARAM wp, LPARAM lp) { return HandleCover(cover, msg, wp, lp); });
      if (covers_->Empty()) covers_.reset();
    }
  }

  ~Win32Window() override {
    *alive_ = false;
    if (hwnd_ == nullptr) return;
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    if (screenSaverRunning_) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    if (!cursorVisible_) ShowCursor(TRUE);
    covers_.reset();
    DestroyWindow(hwnd_);
  }

  bool Valid() const { return hwnd_ != nullptr; }

  int ClientWidth() const override {
    if (!screens_.empty()) return screens_[0].width;
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r.right;
  }
  int ClientHeight() const override {
    if (!screens_.empty()) return screens_[0].height;
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r.bottom;
  }

  void Show() override {
    if (kind_ == WindowKind::kSaver) {
      SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
      screenSaverRunning_ = true;
      SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   SWP_SHOWWINDOW);
      if (covers_) covers_->Show();
    }
    ShowWindow(hwnd_, SW_SHOW);
    if (kind_ != WindowKind::kEmbedded) SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    visible_ = true;
  }
  void Hide() override {
    ShowWindow(hwnd_, SW_HIDE);
    if (covers_) covers_->Hide();
    visible_ = false;
  }
  bool Visible() const override { return visible_; }
  void SetCaption(const std::string& caption) override { SetWindowTextA(hwnd_, caption.c_str()); }
  void SetColor(uint32_t color) override {
    color_ = color;
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetCursorVisible(bool visible) override {
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    ShowCursor(visible ? TRUE : FALSE);
  }

  void Present(const uint32_t* pixels, int width, int height, int stride, int left, int top) override {
    if (width <= 0 || height <= 0) return;
    // Keep the picture for repaints; the blit itself is one call.
    frameWidth_ = width;
    frameHeight_ = height;
    frameLeft_ = left;
    frameTop_ = top;
    // A frame composed in the kept picture itself is there already.
    if (!InFrame(pixels, stride)) {
      frame_.resize(static_cast<size_t>(width) * height);
      for (int y = 0; y < height; ++y)
        std::memcpy(frame_.data() + static_cast<size_t>(y) * width,
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    }
    HDC dc = GetDC(hwnd_);
    Blit(dc);
    ReleaseDC(hwnd_, dc);
    if (!screens_.empty() && covers_) {
      covers_->SetFrame(frame_.data(), frameWidth_, frameHeight_);
      covers_->Refresh(0, 0, 0, width, height);
    }
  }

  void PresentRects(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects, int count,
                    int left, int top) override {
    if (width <= 0 || height <= 0) return;
    // The kept picture must be this frame's: another size or place takes it
    // whole once.
    if (width != frameWidth_ || height != frameHeight_ || left != frameLeft_ || top != frameTop_) {
      Present(pixels, width, height, stride, left, top);
      return;
    }
    const bool inFrame = InFrame(pixels, stride);
    HDC dc = GetDC(hwnd_);
    for (int i = 0; i < count; ++i) {
      const FrameRect& r = rects[i];
      const int x0 = r.left < 0 ? 0 : r.left, y0 = r.top < 0 ? 0 : r.top;
      const int x1 = r.left + r.width > width ? width : r.left + r.width;
      const int y1 = r.top + r.height > height ? height : r.top + r.height;
      if (x0 >= x1 || y0 >= y1) continue;
      for (int y = y0; y < y1 && !inFrame; ++y)
        std::memcpy(frame_.data() + static_cast<size_t>(y) * width + x0,
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
      Blit(dc, x0, y0, x1 - x0, y1 - y0);
      if (!screens_.empty() && covers_) covers_->Refresh(0, x0, y0, x1 - x0, y1 - y0);
    }
    ReleaseDC(hwnd_, dc);
  }

  int SetMonitorMode(MonitorMode mode) override {
    // Only a saver window with covers has other monitors to lay out.
    if (kind_ != WindowKind::kSaver || !covers_ || mode == MonitorMode::kPrimary) return 1;
    MonitorLayout layout;
    const MonitorPlacement mine = covers_->Place(mode, layout);
    screens_ = std::move(layout.screens);
    offsetX_ = mine.source.left;
    offsetY_ = mine.source.top;
    return mode == MonitorMode::kEach ? static_cast<int>(screens_.size()) : 1;
  }

  void ScreenSize(int screen, int& width, int& height) const override {
    width = height = 0;
    if (screen < 1 || screen >= static_cast<int>(screens_.size())) return;
    width = screens_[static_cast<size_t>(screen)].width;
    height = screens_[static_cast<size_t>(screen)].height;
  }

  void PresentScreenRects(int screen, const uint32_t* pixels, int width, int height, int stride,
                          const FrameRect* rects, int count) override {
    if (covers_) covers_->PresentScreen(screen, pixels, width, height, stride, rects, count);
  }

  // The kept picture is lent: frames composed in it are blitted from it
  // without a copy.
  FrameSurface FrameSurfaceFor(int width, int height) override {
    // Over several monitors the frame is laid out by the covers: it is
    // composed apart.
    if (!screens_.empty() || offsetX_ != 0 || offsetY_ != 0) return {};
    if (width <= 0 || height <= 0) return {};
    if (width != frameWidth_ || height != frameHeight_ || frameLeft_ != 0 || frameTop_ != 0) {
      frameWidth_ = width;
      frameHeight_ = height;
      frameLeft_ = frameTop_ = 0;
      frame_.assign(static_cast<size_t>(width) * height, 0);
      ++frameGeneration_;
    }
    return FrameSurface{frame_.data(), width * 4, frameGeneration_};
  }

  void SetInputHandler(std::function<void(const InputEvent&)> handler) override { handler_ = std::move(handler); }
  std::unique_ptr<VideoPanel> CreateVideoPanel() override { return std::make_unique<Win32VideoPanel>(display_, hwnd_); }
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(hwnd_); }

  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
    InputEvent event;
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        event.kind = InputEvent::Kind::kKey;
        event.key = static_cast<int>(wp);
        Queue(event);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_RBUTTONDOWN:
        event.kind = InputEvent::Kind::kMouseButton;
        event.button = msg == WM_LBUTTONDOWN ? 0 : msg == WM_MBUTTONDOWN ? 1 : 2;
        event.x = static_cast<short>(LOWORD(lp));
        event.y = static_cast<short>(HIWORD(lp));
        Queue(event);
        return 0;
      case WM_MOUSEMOVE: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd_, &p);
        event.kind = InputEvent::Kind::kMouseMove;
        event.x = p.x;
        event.y = p.y;
        Queue(event);
        return 0;
      }
      case WM_ACTIVATE:
        // The activation going to one of the saver window's covers stays
        // with the show.
        if (LOWORD(wp) == WA_INACTIVE && !(covers_ && covers_->Owns(reinterpret_cast<HWND>(lp)))) {
          event.kind = InputEvent::Kind::kDeactivated;
          Queue(event);
        }
        break;
      case WM_ACTIVATEAPP:
        if (wp == FALSE) {
          event.kind = InputEvent::Kind::kDeactivated;
          Queue(event);
        }
        break;
      case WM_DISPLAYCHANGE:
        // A monitor came, went or changed: the show ends as on input.
        if (kind_ == WindowKind::kSaver && visible_) {
          event.kind = InputEvent::Kind::kDeactivated;
          Queue(event);
        }
        break;
      case WM_SETCURSOR:
        if (!cursorVisible_ && LOWORD(lp) == HTCLIENT) {
          SetCursor(nullptr);
          return TRUE;
        }
        break;
      case WM_CLOSE:
        event.kind = InputEvent::Kind::kClosed;
        Queue(event);
        return 0;
      case WM_DESTROY:
        // An embedded window goes with its parent: its show ends.
        if (kind_ == WindowKind::kEmbedded) {
          event.kind = InputEvent::Kind::kClosed;
          Queue(event);
        }
        break;
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        HBRUSH brush = CreateSolidBrush(ToColorRef(color_));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        Blit(dc);
        EndPaint(hwnd_, &ps);
        return 0;
      }
      default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
  }

 private:
  // A cover's input is the saver window's, its pointer in the saver
  // window's client coordinates.
  LRESULT HandleCover(HWND cover, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_SETCURSOR:
      case WM_CLOSE:
      case WM_DISPLAYCHANGE:
        return Handle(msg, wp, lp);
      case WM_MOUSEMOVE: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(cover, &p);
        ScreenToClient(hwnd_, &p);
        return Handle(msg, wp, MAKELPARAM(p.x, p.y));
      }
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      default:
        return DefWindowProcA(cover, msg, wp, lp);
    }
  }

  bool InFrame(const uint32_t* pixels, int stride) const {
    return !frame_.empty() && pixels == frame_.data() && stride == frameWidth_ * 4;
  }

  void Blit(HDC dc) { Blit(dc, 0, 0, frameWidth_, frameHeight_); }
  // Blits the kept picture's rectangle x, y, w, h (in its own pixels).
  void Blit(HDC dc, int x, int y, int w, int h) {
    if (frame_.empty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    // A top-down DIB of just the rectangle's rows, from row y on: with
    // source y 0 and all its lines given, the copy cannot be read from the
    // wrong end.
    info.bmiHeader.biWidth = frameWidth_;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, frameLeft_ + x - offsetX_, frameTop_ + y - offsetY_, static_cast<DWORD>(w), static_cast<DWORD>(h), x, 0,
                      0, static_cast<UINT>(h), frame_.data() + static_cast<size_t>(y) * frameWidth_, &info,
                      DIB_RGB_COLORS);
  }

  void Queue(const InputEvent& event) {
    // Delivered after the pump, outside the window procedure; a window
    // destroyed meanwhile gets nothing.
    display_.Defer([this, event, alive = alive_] {
      if (*alive && handler_) handler_(event);
    });
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Win32Display& display_;
  WindowKind kind_;
  HWND hwnd_ = nullptr;
  uint32_t color_ = 0;
  bool visible_ = false;
  bool cursorVisible_ = true;
  bool screenSaverRunning_ = false;
  std::function<void(const InputEvent&)> handler_;
  std::unique_ptr<Win32Covers> covers_;  // the other monitors, black
  std::vector<uint32_t> frame_;
  int frameWidth_ = 0, frameHeight_ = 0, frameLeft_ = 0, frameTop_ = 0;
  // The monitor mode (SetMonitorMode): the frames, where frame 0's corner
  // lies left of and above this window's (the covers keep frames 1 ..).
  std::vector<FrameRect> screens_;
  int offsetX_ = 0, offsetY_ = 0;
  uint64_t frameGeneration_ = 0;  // frame_ was replaced this often
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (window != nullptr) return window->Handle(msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    auto* panel = reinterpret_cast<Win32VideoPanel*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r,
             panel != nullptr && panel->Brush() != nullptr ? panel->Brush() : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

LRESULT CALLBACK Win32Display::MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* display = reinterpret_cast<Win32Display*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // The host's own messages and the media notifications (MM_MCINOTIFY).
  constexpr UINT kMciNotify = 0x3B9;
  if (display != nullptr && display->messageHandler_ && (msg >= WM_USER || msg == kMciNotify)) {
    display->Defer([display, msg, wp, lp] {
      if (display->messageHandler_) display->messageHandler_(msg, wp, lp);
    });
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

Win32Display::Win32Display() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA cls{};
  cls.style = CS_HREDRAW | CS_VREDRAW;
  cls.lpfnWndProc = &WindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  cls.lpszClassName = kWindowClass;
  RegisterClassA(&cls);
  WNDCLASSA panel{};
  panel.lpfnWndProc = &PanelProc;
  panel.hInstance = instance;
  panel.lpszClassName = kPanelClass;
  RegisterClassA(&panel);
  WNDCLASSA messages{};
  messages.lpfnWndProc = &MessageProc;
  messages.hInstance = instance;
  messages.lpszClassName = kMessageClass;
  RegisterClassA(&messages);
  messageWindow_ = CreateWindowExA(0, kMessageClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  SetWindowLongPtrA(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

Win32Display::~Win32Display() {
  if (messageWindow_ != nullptr) DestroyWindow(messageWindow_);
  if (wake_ != nullptr) CloseHandle(wake_);
}

void Win32Display::WaitForInput(int64_t timeoutMs) {
  // A deferred call queued after this turn's pump runs in the next one.
  if (!deferred_.empty()) return;
  DWORD timeout = INFINITE;
  if (timeoutMs != kNever) timeout = static_cast<DWORD>(std::clamp<int64_t>(timeoutMs, 0, 0x7fffffff));
  // MWMO_INPUTAVAILABLE: a message already queued (seen but not removed)
  // ends the wait too, not only one that arrives during it.
  const DWORD end = MsgWaitForMultipleObjectsEx(1, &wake_, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  // Ended by the deadline or by Wake, with no message queued: the pump of
  // the turn that follows has nothing to take (a message that comes
  // meanwhile ends the next wait at once, and that turn's pump takes it).
  // Under Wine each empty PeekMessage is a round trip to the wineserver.
  skipPump_ = end == WAIT_TIMEOUT || end == WAIT_OBJECT_0;
  // The event resets itself when it ends a wait. Set after a wait that
  // something else ended, it ends the next one at once: one turn more, and
  // what it announced is in the loop's queue already.
}

void Win32Display::Wake() { SetEvent(wake_); }

int64_t Win32Display::ColorCount() const {
  HDC dc = GetDC(nullptr);
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits <= 8 ? kPaletteColors : kTrueColors;
}

void Win32Display::CursorPos(int& x, int& y) const {
  POINT p{};
  GetCursorPos(&p);
  x = p.x;
  y = p.y;
}

std::unique_ptr<Window> Win32Display::CreateWindow(const WindowOptions& options) {
  auto window = std::make_unique<Win32Window>(*this, options);
  if (!window->Valid()) return nullptr;
  return window;
}

VideoPanel* Win32Display::FindVideoPanel(WindowHandle handle) {
  for (VideoPanel* p : panels_) {
    if (p->Handle() == handle) return p;
  }
  return nullptr;
}

void Win32Display::UnregisterPanel(VideoPanel* panel) {
  panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

void Win32Display::RemoveMessageFilter(Win32MessageFilter* filter) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

void Win32Display::SetWindowEnabled(WindowHandle window, bool enabled) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  if (hwnd != nullptr && IsWindow(hwnd)) EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

void Win32Display::Poll() {
  MSG msg;
  const bool skip = skipPump_;
  skipPump_ = false;
  while (!skip && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    bool taken = false;
    for (Win32MessageFilter* filter : filters_) {
      if (filter->Filter(msg)) {
        taken = true;
        break;
      }
    }
    if (taken) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  while (!deferred_.empty()) {
    auto call = std::move(deferred_.front());
    deferred_.pop_front();
    call();
  }
}

}  // namespace platform
