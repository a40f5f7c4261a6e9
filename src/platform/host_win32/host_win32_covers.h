#pragma once
// Cover windows over every monitor but the primary one, for the saver
// window: black while the show plays on the primary monitor, so that no
// other monitor keeps showing the desktop, or (with another monitor mode,
// platform/monitor_layout.h) showing the saver's frames there. The covers
// are top-most pop-ups like the saver window; each message they get that is
// not painting is handed to the saver window's forward call, with the
// cover's own handle. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/monitor_layout.h"
#include "platform/os_win32/windows_clean.h"

namespace platform {

class Win32Covers {
 public:
  using Forward = std::function<LRESULT(HWND cover, UINT msg, WPARAM wp, LPARAM lp)>;
  // Hidden covers, one per monitor other than the primary one; none on a
  // single monitor.
  explicit Win32Covers(Forward forward);
  ~Win32Covers();
  Win32Covers(const Win32Covers&) = delete;
  Win32Covers& operator=(const Win32Covers&) = delete;

  bool Empty() const { return covers_.empty(); }
  bool Owns(HWND hwnd) const;
  // Shown without taking the activation from the saver window.
  void Show();
  void Hide();

  // Lays the monitors out by mode; returns the primary monitor's
  // placement, and the frames in layout. From then on each cover shows its
  // placement's part of its frame: frame 0 as SetFrame gives it, the others
  // as PresentScreen keeps them.
  MonitorPlacement Place(MonitorMode mode, MonitorLayout& layout);
  // Where the saver window keeps frame 0 now, width x height.
  void SetFrame(const uint32_t* pixels, int width, int height) {
    frame0_ = pixels;
    width0_ = width;
    height0_ = height;
  }
  // The rectangle x, y, w, h of frame screen changed: the covers showing
  // it draw it again.
  void Refresh(int screen, int x, int y, int w, int h);
  // Keeps the rectangles of frame screen (1 ..) and shows them.
  void PresentScreen(int screen, const uint32_t* pixels, int width, int height, int stride, const FrameRect* rects,
                     int count);

 private:
  struct Cover {
    HWND hwnd = nullptr;
    int monitor = 0;         // index in monitors_
    MonitorPlacement place;  // screen -1: black
  };
  static LRESULT CALLBACK CoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Draw(HDC dc, const Cover& cover, int x, int y, int w, int h) const;
  Forward forward_;
  std::vector<FrameRect> monitors_;  // every monitor, as the system lists them
  int primary_ = -1;
  std::vector<Cover> covers_;
  std::vector<FrameRect> screens_;
  std::vector<std::vector<uint32_t>> kept_;  // frames 1 ..
  const uint32_t* frame0_ = nullptr;
  int width0_ = 0, height0_ = 0;
  bool scaled_ = false;  // mirror: the frame is stretched into each cover
};

}  // namespace platform
