#pragma once
// TScrSettings: the system's general screen-saver options as the pack
// holds them for a dialog: loaded from and saved to the current user's key
// "Software\Microsoft\Windows\CurrentVersion\Screen Savers" (the same key
// and value forms saver mode reads, ScrSaverMode.h). The values:
//
//   "Mouse Threshold"       REG_DWORD, pixels of pointer movement that end a
//                           show; 100000 turns the test off
//   "Password Delay"        REG_DWORD, seconds a show must have run before a
//                           password is asked
//   "Password Delay Index"  REG_DWORD, the unit the dialog shows the delay
//                           in: 0 seconds, 1 minutes
//   "Mute Sound"            REG_DWORD 0 or 1; written only when the
//                           controller allows the pack's mute option
//   "Disable Active Config" REG_DWORD 0 or 1; written only when the
//                           controller allows active configuration
//   "Hot Corners"           REG_SZ of four letters, one per corner (top-left,
//                           top-right, bottom-right, bottom-left): '-' none,
//                           'S' start the saver at once, 'N' never start it
//
// Load reads integers also from decimal strings, as saver mode does; a value
// that is missing or unreadable keeps the component's own setting. Main
// thread only.

#include <cstdint>
#include <string>

#include "vcl/Classes.h"

namespace scrsettings {
inline constexpr const char* kPasswordDelayIndex = "Password Delay Index";
inline constexpr const char* kMuteSound = "Mute Sound";
inline constexpr const char* kDisableActiveConfig = "Disable Active Config";
inline constexpr const char* kHotCorners = "Hot Corners";
// The mouse-sensitivity choices of the general page, "High" to "Ignore
// mouse movement", as thresholds in pixels.
inline constexpr int32_t kSensitivityThresholds[4] = {10, 100, 200, 100000};
// The sensitivity choice that a threshold falls under.
int SensitivityIndex(int32_t threshold);
// Corner letters.
inline constexpr char kCornerNone = '-';
inline constexpr char kCornerNow = 'S';
inline constexpr char kCornerNever = 'N';
}  // namespace scrsettings

class TScrSettings : public TComponent {
 public:
  explicit TScrSettings(TComponent* owner);

  int32_t MouseThreshold() const { return mouseThreshold_; }
  void SetMouseThreshold(int32_t value) { mouseThreshold_ = value; }
  int MouseThresholdIndex() const { return mouseThresholdIndex_; }
  // Also sets MouseThreshold to that choice's threshold (0..3; others are
  // ignored).
  void SetMouseThresholdIndex(int index);
  int32_t PasswordDelay() const { return passwordDelay_; }  // seconds
  void SetPasswordDelay(int32_t seconds) { passwordDelay_ = seconds; }
  int PasswordDelayIndex() const { return passwordDelayIndex_; }  // 0 s, 1 min
  void SetPasswordDelayIndex(int index) { passwordDelayIndex_ = index == 1 ? 1 : 0; }
  bool DisableActiveConfig() const { return disableActiveConfig_; }
  void SetDisableActiveConfig(bool value) { disableActiveConfig_ = value; }
  bool MuteSound() const { return muteSound_; }
  void SetMuteSound(bool value) { muteSound_ = value; }
  // Four corner letters; anything else is taken as '-'.
  const std::string& HotCorners() const { return hotCorners_; }
  void SetHotCorners(const std::string& corners);

  // The controller's options, handed over by the dialog base.
  bool AllowMute() const { return allowMute_; }
  void SetAllowMute(bool value) { allowMute_ = value; }
  bool AllowActiveConfig() const { return allowActiveConfig_; }
  void SetAllowActiveConfig(bool value) { allowActiveConfig_ = value; }

  // Reads the user's settings over the current ones (see above). The
  // sensitivity choice follows the threshold read.
  void Load();
  // Writes them. False, with nothing written, when the key cannot be opened
  // or created; a value that cannot be written throws ERegistryException
  // "Failed to set data for '<name>'" and the values after it are not
  // written.
  bool Save();

 private:
  int32_t mouseThreshold_ = 100;
  int mouseThresholdIndex_ = 1;
  int32_t passwordDelay_ = 100;
  int passwordDelayIndex_ = 0;
  bool disableActiveConfig_ = true;
  bool muteSound_ = false;
  std::string hotCorners_ = "----";
  bool allowMute_ = true;
  bool allowActiveConfig_ = true;
};
