#pragma once
// TScrControl: the pack's run-mode controller. Once the message loop runs
// (it posts itself a start message when it is made), it collects the
// application's forms by their Purpose, reads the command line and starts
// the mode:
//   smSaver     the smSaver form full screen (TScrSaverMode's rules), the
//               system told that a screen saver runs while it is up;
//   smSPreview  the smSPreview form embedded in the given window; when that
//               window goes, the form is hidden;
//   smConfig    the smConfig form as a dialog, owned by the foreground
//               window for "/c" (disabled while the dialog is up), by none
//               without an argument;
//   smPasswordChange  the system's password-change dialog, no form.
// When the mode's form closes (or the mode has no form, or the command line
// names no mode) the application ends.
//
// Main thread only.

#include <memory>

#include "scrplus/ScrCommandLine.h"
#include "scrplus/ScrForm.h"
#include "vcl/Classes.h"

class TScrSaverMode;

enum TRequirePassword : uint8_t {
  rpNever,   // never ask for the password
  rpNormal,  // ask when the system's screen-saver password option is on
};

class TScrControl : public TComponent {
 public:
  explicit TScrControl(TComponent* owner);
  ~TScrControl() override;

  // When true (the default) the start message starts the mode.
  bool AutoExecute() const { return autoExecute_; }
  void SetAutoExecute(bool value) { autoExecute_ = value; }
  TRequirePassword RequirePassword() const { return requirePassword_; }
  void SetRequirePassword(TRequirePassword value) { requirePassword_ = value; }
  bool AllowActiveConfig() const { return allowActiveConfig_; }
  void SetAllowActiveConfig(bool value) { allowActiveConfig_ = value; }

  // Starts the mode of ProgramArguments() now.
  void Execute();
  // The mode the last Execute read; smNone before.
  TScrMode Mode() const { return mode_; }

 private:
  void StartSaver(TScrForm* form);
  void StartPreview(TScrForm* form, platform::WindowHandle parent);
  void StartConfig(TScrForm* form, bool ownedByForeground);

  bool autoExecute_ = true;
  TRequirePassword requirePassword_ = rpNormal;
  bool allowActiveConfig_ = false;
  TScrMode mode_ = smNone;
  std::unique_ptr<TScrSaverMode> saver_;
  // Cleared when this control goes, so that a start message still queued
  // does nothing.
  std::shared_ptr<bool> alive_;
};

// Ends the application (its loop) once the running handler has returned.
void EndApplication();
