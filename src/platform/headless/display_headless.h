#pragma once
// The headless display: a screen of a given size in memory. Each window's
// surface and each video panel are plain memory; Screenshot composes what a
// window would show. Tests and zembra-render inject input with the Inject*
// calls, which reach the window's handler through the event loop (through
// the poster the headless platform installs) like real input does.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// A picture in memory: width x height BGRX words, rows top to bottom.
struct HeadlessImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Converts the class library's colour (red + green * 256 + blue * 65536) to
// a BGRX pixel word, and back.
uint32_t ColorToPixel(uint32_t color);
uint32_t PixelToColor(uint32_t pixel);

class HeadlessDisplay;

class HeadlessVideoPanel : public VideoPanel {
 public:
  HeadlessVideoPanel(HeadlessDisplay& display, WindowHandle handle);
  ~HeadlessVideoPanel() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override { visible_ = visible; }
  void SetColor(uint32_t color) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return image_.width; }
  int Height() const override { return image_.height; }
  bool Visible() const override { return visible_; }
  void ShowVideoFrame(const uint32_t* pixels, int width, int height, int stride) override;
  WindowHandle Handle() const override { return handle_; }

  // The panel's own pixels at its size.
  const HeadlessImage& Image() const { return image_; }
  int FramesShown() const { return framesShown_; }

 private:
  HeadlessDisplay& display_;
  WindowHandle handle_;
  int left_ = 0;
  int top_ = 0;
  bool visible_ = false;
  uint32_t color_ = 0;
  int framesShown_ = 0;
  HeadlessImage image_;
};

class HeadlessWindow : public Window {
 public:
  HeadlessWindow(HeadlessDisplay& display, WindowHandle handle, const WindowOptions& options,
                 int width, int height);
  ~HeadlessWindow() override;
  int ClientWidth() const override { return surface_.width; }
  int ClientHeight() const override { return surface_.height; }
  void Show() override;
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void SetCaption(const std::string& caption) override { options_.caption = caption; }
  void SetColor(uint32_t color) override { options_.color = color; }
  void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
  void Present(const uint32_t* pixels, int width, int height, int stride, int left,
               int top) override;
  void PresentRects(const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects, int count,
                    int left, int top) override;
  // Keeps present until the surface is looked at (Screenshot), unless the
  // display presents every frame at once (HeadlessDisplay::SetPresentWhenSeen).
  // A kept frame counts as presented.
  void PresentWhenSeen(std::function<void()> present) override;
  // The surface's own pixels when the display lends them
  // (HeadlessDisplay::SetLendFrameSurfaces), as a screen's window does.
  FrameSurface FrameSurfaceFor(int width, int height) override;
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override;
  std::unique_ptr<VideoPanel> CreateVideoPanel() override;
  WindowHandle Handle() const override { return handle_; }

  const WindowOptions& Options() const { return options_; }
  bool CursorVisible() const { return cursorVisible_; }
  // How many frames were presented so far.
  int PresentCount() const { return presentCount_; }
  // The client area as the user would see it: the window's colour where
  // nothing was presented, the presented pixels, the visible video panels
  // over them. A frame kept by PresentWhenSeen is presented first.
  HeadlessImage Screenshot() const;

  // Delivers an event to the handler now (the display's poster calls this
  // on the main thread).
  void Deliver(const InputEvent& event);

  // A saver window on a display given monitors (HeadlessDisplay::
  // SetMonitors) takes the layout's frames: frame 0 is the surface, the
  // others are kept apart (ScreenImage).
  int SetMonitorMode(MonitorMode mode) override;
  void ScreenSize(int screen, int& width, int& height) const override;
  void PresentScreenRects(int screen, const uint32_t* pixels, int width, int height, int stride,
                          const FrameRect* rects, int count) override;
  // The mode set last (kPrimary when none was).
  MonitorMode Monitors() const { return monitorMode_; }
  // Frame screen's pixels (1 ..); an empty image for another number.
  const HeadlessImage& ScreenImage(int screen) const;

 private:
  friend class HeadlessVideoPanel;
  HeadlessDisplay& display_;
  WindowHandle handle_;
  WindowOptions options_;
  bool visible_ = false;
  bool cursorVisible_ = true;
  // Copies one rectangle of a frame into the surface (clipped to it).
  void CopyIn(const uint32_t* pixels, int width, int height, int stride, int left, int top);
  // A present that delivers the kept frame does not count again.
  void CountPresent();

  int presentCount_ = 0;
  // The frame PresentWhenSeen keeps; called (from a const Screenshot: it
  // presents through this window's own non-const interface) before the
  // surface is read.
  mutable std::function<void()> pendingPresent_;
  mutable bool pendingCounted_ = false;
  HeadlessImage surface_;
  // The part of the surface that holds presented pixels: [0, drawnRight) x
  // [0, drawnBottom) when presents start at 0,0; a bounding box otherwise.
  int drawnLeft_ = 0, drawnTop_ = 0, drawnRight_ = 0, drawnBottom_ = 0;
  std::vector<HeadlessVideoPanel*> panels_;
  std::function<void(const InputEvent&)> handler_;
  MonitorMode monitorMode_ = MonitorMode::kPrimary;
  std::vector<HeadlessImage> screens_;  // frames 1 ..
};

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(int screenWidth, int screenHeight, int64_t colorCount = kTrueColors);
  ~HeadlessDisplay() override;

  int ScreenWidth() const override { return screenWidth_; }
  int ScreenHeight() const override { return screenHeight_; }
  int64_t ColorCount() const override { return colorCount_; }
  void CursorPos(int& x, int& y) const override;
  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  VideoPanel* FindVideoPanel(WindowHandle handle) override;
  WindowHandle ForegroundWindow() const override { return foreground_; }
  void SetWindowEnabled(WindowHandle window, bool enabled) override;
  void SetScreenSaverRunning(bool running) override { screenSaverRunning_ = running; }

  // False while something disabled the window.
  bool WindowEnabled(WindowHandle window) const;
  bool ScreenSaverRunning() const { return screenSaverRunning_; }

  // With true (the default) a window keeps a frame given to PresentWhenSeen
  // until it is looked at; with false it presents every frame at once, as a
  // window on a screen does.
  void SetPresentWhenSeen(bool whenSeen) { presentWhenSeen_ = whenSeen; }
  bool PresentWhenSeen() const { return presentWhenSeen_; }
  // Windows lend their surface for frames to be composed in (as the Linux
  // host's do); off by default.
  void SetLendFrameSurfaces(bool lend) { lendFrameSurfaces_ = lend; }

  // Runs a call on the main thread later (the event loop's post). Without a
  // poster, injected input is delivered at once.
  using Poster = std::function<void(std::function<void()>)>;
  void SetPoster(Poster poster) { poster_ = std::move(poster); }

  // The window shown last that is still visible; nullptr when none.
  HeadlessWindow* ActiveWindow() const;
  HeadlessWindow* FindWindow(WindowHandle handle) const;
  int WindowCount() const { return static_cast<int>(windows_.size()); }
  // Windows made so far, including those gone since.
  int WindowsCreated() const { return windowsCreated_; }

  // A window of some other program, to embed a preview in or to own a
  // dialog; DestroyHostWindow tells the windows embedded in it.
  WindowHandle CreateHostWindow(int width, int height);
  void DestroyHostWindow(WindowHandle handle);
  void SetForegroundWindow(WindowHandle handle) { foreground_ = handle; }
  // The monitors a saver window's SetMonitorMode lays out (none: the
  // window keeps one frame, as on one monitor); primary indexes them.
  void SetMonitors(std::vector<FrameRect> monitors, int primary = 0) {
    monitors_ = std::move(monitors);
    primaryMonitor_ = primary;
  }
  // While set, no window can be made, as on a host whose screen is gone.
  void SetWindowsUnavailable(bool unavailable) { windowsUnavailable_ = unavailable; }

  // Input for the active window (or the one given), delivered through the
  // poster. InjectMouseMove moves the pointer first.
  void InjectKey(int key = ' ', WindowHandle target = 0);
  void InjectMouseButton(int button = 0, WindowHandle target = 0);
  void InjectMouseMove(int x, int y, WindowHandle target = 0);
  void InjectDeactivate(WindowHandle target = 0);
  void InjectClose(WindowHandle target = 0);
  void SetCursorPos(int x, int y);

 private:
  friend class HeadlessWindow;
  friend class HeadlessVideoPanel;
  void Inject(InputEvent event, WindowHandle target);
  WindowHandle NextHandle() { return nextHandle_++; }

  int screenWidth_;
  int screenHeight_;
  int64_t colorCount_;
  int cursorX_ = 0;
  int cursorY_ = 0;
  WindowHandle nextHandle_ = 0x100;
  WindowHandle foreground_ = 0;
  int windowsCreated_ = 0;
  bool screenSaverRunning_ = false;
  bool presentWhenSeen_ = true;
  bool lendFrameSurfaces_ = false;
  bool windowsUnavailable_ = false;
  std::vector<FrameRect> monitors_;
  int primaryMonitor_ = 0;
  std::set<WindowHandle> disabled_;
  std::map<WindowHandle, HeadlessWindow*> windows_;
  std::map<WindowHandle, HeadlessVideoPanel*> panels_;
  struct HostWindow {
    int width;
    int height;
  };
  std::map<WindowHandle, HostWindow> hosts_;
  std::vector<WindowHandle> shownOrder_;
  Poster poster_;
};

}  // namespace platform
