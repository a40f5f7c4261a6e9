#pragma once
// The Linux host's screen: SDL2 windows with one software surface each
// (framebuffer acceleration off: under software GL a texture upload costs
// several times more). A window lends its surface for frames to be composed
// in (FrameSurfaceFor), so presenting one only sends its changed rectangles
// to the X server; other pixels are copied in. The video panels are laid
// over the frames. Input comes from SDL's
// event queue: SdlDisplay is the event loop's InputSource, and each Poll
// hands the pending events to their windows.

#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/loop.h"

struct _XDisplay;

namespace platform {

class SdlWindow;

class SdlDisplay final : public Display, public InputSource {
 public:
  // Initialises SDL's video. Throws std::runtime_error with SDL's text when
  // there is no display to open. foreignWindow, when not 0, is an X window
  // that a saver window draws into instead of a window of its own (the
  // xscreensaver way of running): then closing on input is its owner's
  // business and this host delivers no input events to it.
  explicit SdlDisplay(WindowHandle foreignWindow = 0);
  ~SdlDisplay() override;

  int ScreenWidth() const override;
  int ScreenHeight() const override;
  int64_t ColorCount() const override { return kTrueColors; }
  void CursorPos(int& x, int& y) const override;
  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  VideoPanel* FindVideoPanel(WindowHandle handle) override;
  // The window manager's active window (_NET_ACTIVE_WINDOW); 0 without one.
  WindowHandle ForegroundWindow() const override;

  // InputSource: delivers SDL's pending events to their windows.
  void Poll() override;
  int64_t PollIntervalMs() const override { return 10; }
  // Once SDL's X connection is known (a window exists): until then the
  // loop polls every PollIntervalMs.
  bool WaitsForInput() const override;
  void WaitForInput(int64_t timeoutMs) override;
  void WaitForInputNs(int64_t timeoutNs) override;
  void Wake() override;

  // Makes the next Poll close every window, as the system closing them
  // would. Async-signal-safe: SIGTERM's handler calls it.
  static void CloseAllSoon();

  // Called by windows and panels as they come and go.
  void Register(SdlWindow* window);
  // Input of the SDL window id (a saver window's cover) goes to window.
  void Register(SdlWindow* window, Uint32 id);
  void Unregister(SdlWindow* window);
  // True while the last wait saw nothing arrive on the host's own X
  // connection: its readers may skip their look this turn.
  bool HostXQuiet() const { return hostXQuiet_; }

 private:
  // Each window once, whatever number of ids it has.
  std::vector<SdlWindow*> DistinctWindows() const;
  // SDL's X connection, from the first window's system info.
  void FindXConnection(SDL_Window* window);
  // Adds a descriptor to the set the wait sleeps on (once).
  void Watch(int fd);

  WindowHandle foreignWindow_;
  std::map<Uint32, SdlWindow*> windows_;  // by SDL window id
  Uint32 lastForeignCheck_ = 0;
  ::_XDisplay* sdlX_ = nullptr;  // SDL's X connection; null until known
  int epoll_ = -1;               // the wait's descriptors: the eventfd, the X connections
  std::vector<int> watched_;
  int foreignCount_ = 0;         // registered windows that are not our own
  bool hostXQuiet_ = false;
  bool sdlXQuiet_ = false;  // the last wait saw nothing arrive on SDL's connection
  Uint32 lastPump_ = 0;     // SDL_GetTicks of SDL's last pump
};

}  // namespace platform
