#pragma once
// The Linux host's dialog controls: GTK 3 widgets at the fixed pixel
// positions the form gives (GtkFixed in every container), in a font close
// to the form's 8-point sans serif. Track bars are scales with marks;
// Return presses the default button and Escape the cancel button; the
// dialog is modal, and transient for its owner window when one is given.
//
// GTK runs on the main thread beside SDL: this object is the event loop's
// input source, polling SDL's source first and then GTK's main context
// without blocking. GTK's signals never run the class library's handlers
// from inside GTK: each user action is posted to the event loop, so an
// exception a handler throws travels the loop's way, not through C frames.
// GTK is initialised on the first dialog; saver and preview modes never
// touch it.

#include <memory>

#include "platform/controls.h"
#include "platform/loop.h"

namespace platform {

class GtkControls final : public Controls, public InputSource {
 public:
  // next: the host's other input source (SDL's), polled first; not owned.
  GtkControls(EventLoop& loop, InputSource* next);
  ~GtkControls() override;

  // nullptr when GTK cannot open the display.
  std::unique_ptr<DialogWindow> CreateDialog(const WindowOptions& options) override;

  // Async-signal-safe: every dialog closes soon, as its close box (Cancel)
  // closes it.
  static void CloseAllSoon();

  void Poll() override;
  int64_t PollIntervalMs() const override;
  // SDL's sleep until input while GTK is not in use; GTK's dialogs keep
  // their polling.
  bool WaitsForInput() const override;
  void WaitForInput(int64_t timeoutMs) override;
  void WaitForInputNs(int64_t timeoutNs) override;
  void Wake() override;

 private:
  bool EnsureGtk();

  EventLoop& loop_;
  InputSource* next_;
  bool tried_ = false;
  bool available_ = false;
};

}  // namespace platform
