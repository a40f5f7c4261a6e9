#pragma once
// Black cover windows over every monitor but the primary one, for the
// saver window: while the show plays on the primary monitor no other
// monitor keeps showing the desktop. The covers are top-most pop-ups like
// the saver window; each message they get that is not painting is handed
// to the saver window's forward call, with the cover's own handle.
// Main thread only.

#include <functional>
#include <vector>

#include "platform/win32/windows_clean.h"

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

 private:
  static LRESULT CALLBACK CoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  Forward forward_;
  std::vector<HWND> covers_;
};

}  // namespace platform
