#pragma once
// The Windows host's screen: GDI windows of our own class, frames blitted
// from the composition bitmap's pixels in one SetDIBitsToDevice, video
// panels as child windows in which the media control interface draws.
// Win32Display is also the loop's input source: each turn it pumps the
// thread's messages and then delivers the input they produced, so that no
// handler runs inside a window procedure.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/loop.h"
#include "platform/os_win32/windows_clean.h"

namespace platform {

// Sees each message of the thread before it is dispatched; Filter returns
// true when it has taken the message (a dialog's Return and Escape).
class Win32MessageFilter {
 public:
  virtual ~Win32MessageFilter() = default;
  virtual bool Filter(MSG& msg) = 0;
};

class Win32Display final : public Display, public InputSource {
 public:
  Win32Display();
  ~Win32Display() override;

  int ScreenWidth() const override { return GetSystemMetrics(SM_CXSCREEN); }
  int ScreenHeight() const override { return GetSystemMetrics(SM_CYSCREEN); }
  int64_t ColorCount() const override;
  void CursorPos(int& x, int& y) const override;
  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  VideoPanel* FindVideoPanel(WindowHandle handle) override;
  WindowHandle ForegroundWindow() const override { return reinterpret_cast<WindowHandle>(GetForegroundWindow()); }
  void SetWindowEnabled(WindowHandle window, bool enabled) override;

  void Poll() override;
  int64_t PollIntervalMs() const override { return 10; }
  // The loop sleeps in MsgWaitForMultipleObjectsEx until a message comes,
  // another thread posts to the loop (Wake), or its next timer is due.
  bool WaitsForInput() const override { return wake_ != nullptr; }
  void WaitForInput(int64_t timeoutMs) override;
  void Wake() override;

  // A hidden window that receives messages for the host (media
  // notifications). handler runs from Poll for each message sent to it.
  HWND MessageWindow() const { return messageWindow_; }
  void SetMessageHandler(std::function<void(UINT, WPARAM, LPARAM)> handler) { messageHandler_ = std::move(handler); }

  // Queues a call to run after the current pump, outside any window
  // procedure.
  void Defer(std::function<void()> call) { deferred_.push_back(std::move(call)); }
  void RegisterPanel(VideoPanel* panel) { panels_.push_back(panel); }
  void UnregisterPanel(VideoPanel* panel);
  // A filter stays registered until removed; it must be removed before it
  // is destroyed.
  void AddMessageFilter(Win32MessageFilter* filter) { filters_.push_back(filter); }
  void RemoveMessageFilter(Win32MessageFilter* filter);

 private:
  static LRESULT CALLBACK MessageProc(HWND, UINT, WPARAM, LPARAM);
  HWND messageWindow_ = nullptr;
  HANDLE wake_ = nullptr;  // auto-reset event that Wake sets
  bool skipPump_ = false;  // the last wait saw no message
  std::function<void(UINT, WPARAM, LPARAM)> messageHandler_;
  std::deque<std::function<void()>> deferred_;
  std::vector<VideoPanel*> panels_;
  std::vector<Win32MessageFilter*> filters_;
};

}  // namespace platform
