#pragma once
// Saver mode's rules for ending a show. The saver window closes on a key, a
// mouse button, pointer movement beyond the mouse threshold, or loss of
// activation; before it closes the password rule may ask for the system's
// screen-saver password.
//
// The settings come from the current user's registry:
//   "Software\Microsoft\Windows\CurrentVersion\Screen Savers"
//     "Mouse Threshold"  pixels, straight-line distance; 100 when the value
//                        is missing, 10 when the key is missing; 100000 or
//                        more turns the test off
//     "Password Delay"   seconds the window must be up before a password is
//                        asked; 100 when missing
//   "Control Panel\Desktop"
//     "ScreenSaveUsePassword"  nonzero: a password is asked
// Values may be registry integers or decimal strings; a value that is
// neither counts as missing.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/display.h"

class TScrForm;

namespace scrsettings {
inline constexpr const char* kScreenSaversKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
inline constexpr const char* kMouseThreshold = "Mouse Threshold";
inline constexpr const char* kPasswordDelay = "Password Delay";
inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";
inline constexpr const char* kUsePassword = "ScreenSaveUsePassword";
inline constexpr int32_t kThresholdOff = 100000;
}  // namespace scrsettings

// The mouse threshold the settings give now (see above).
int32_t ReadMouseThreshold();
// The password delay in seconds.
int32_t ReadPasswordDelay();
// Whether the system's screen-saver password option is on.
bool ReadUsePassword();

// True when a pointer at x, y has moved from startX, startY by more than
// threshold (straight-line distance); never when threshold >= 100000.
bool MovedBeyondThreshold(int startX, int startY, int x, int y, int32_t threshold);

// Runs one saver window: shows it full screen with the cursor hidden,
// watches its input and closes it by the rules above. The window's close
// then ends the mode (the form's mode-end hook, set by the caller).
class TScrSaverMode {
 public:
  // requirePassword false never asks (the pack's "never" setting).
  TScrSaverMode(TScrForm& form, bool requirePassword);
  ~TScrSaverMode();
  TScrSaverMode(const TScrSaverMode&) = delete;
  TScrSaverMode& operator=(const TScrSaverMode&) = delete;

  // Shows the form; its OnShow runs inside. The rules hold from before the
  // form is shown, so an OnShow that fails still leaves a window that
  // closes on input.
  void Start();

 private:
  void HandleInput(const platform::InputEvent& event);
  void TryClose();
  void TakePointer();
  // The system's "a screen saver runs" state, set while the window is up.
  void SetRunning(bool running);

  TScrForm& form_;
  bool requirePassword_;
  int32_t threshold_ = 100;
  int startX_ = 0;
  int startY_ = 0;
  int64_t startMs_ = 0;
  bool asking_ = false;
  bool closing_ = false;
  bool running_ = false;
};
