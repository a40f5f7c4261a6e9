#pragma once
// Message boxes: the error displays of the class library (an exception's
// message, the "Application Error" box of an exception that ends the
// program). One implementation per host; the headless one records every box
// and writes "message: TITLE: TEXT" to standard error.

#include <cstdint>
#include <string>

namespace platform {

enum class MessageIcon { kNone, kError, kWarning, kInformation };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows a modal box with one OK button and returns when it is closed.
  // text may hold several lines separated by "\n". Any thread; hosts whose
  // windowing is single-threaded hand the box to the main thread.
  virtual void MessageBox(const std::string& title, const std::string& text,
                          MessageIcon icon) = 0;

  // The system's screen-saver password check, owned by the given window (a
  // display.h WindowHandle). True when the user may end the show: the right
  // password was given, or the host has no such check. Main thread.
  virtual bool VerifyScreenSaverPassword(uintptr_t owner) {
    (void)owner;
    return true;
  }
  // The system's dialog that changes the screen-saver password. Main thread.
  virtual void ChangeScreenSaverPassword(uintptr_t owner) { (void)owner; }
  // Whether the system has a screen-saver password and hot corners of its
  // own (Windows does): where it has not (the Linux host), the general page
  // of the configuration dialog leaves their controls out.
  virtual bool HasPasswordAndHotCorners() const { return true; }

  // A problem the program works around without asking anyone (a track
  // that cannot be played is skipped): one line for whoever watches, never
  // a box. Standard error here; the Windows host writes the debugger
  // output, the headless one also records it. Main thread.
  virtual void Report(const std::string& text);
};

// text on the current platform's report channel (Dialogs::Report), or on
// standard error as "zembra: TEXT" without one. Main thread.
void ReportProblem(const std::string& text);

}  // namespace platform
