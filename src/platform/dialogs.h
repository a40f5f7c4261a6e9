#pragma once
// Message boxes: the error displays of the class library (an exception's
// message, the "Application Error" box of an exception that ends the
// program). One implementation per host; the headless one records every box
// and writes "message: TITLE: TEXT" to standard error.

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
};

}  // namespace platform
