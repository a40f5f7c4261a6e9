/*
 * Holds the general screen-saver options in memory and exchanges them with the registry. Load
 * overlays the stored values on the current ones, one by one, and Save writes the current ones
 * back. The mouse threshold and its choice index are kept as a pair: choosing an index sets the
 * threshold, and loading a threshold derives the index.
 */
#include "scrplus/ScrSettings.h"

#include "platform/platform.h"
#include "platform/registry.h"
#include "scrplus/ScrSaverMode.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

namespace scrsettings {

// Gives 0 up to 10, 1 for 11 to 100, 2 for 101 to 99999 and 3 from 100000 on.
int SensitivityIndex(int32_t threshold) {
  if (threshold >= kSensitivityThresholds[3]) return 3;
  if (threshold <= kSensitivityThresholds[0]) return 0;
  if (threshold <= kSensitivityThresholds[1]) return 1;
  return 2;
}

}  // namespace scrsettings

namespace {

// A registry integer, or a decimal string; false when missing or neither.
bool ReadNumberSetting(platform::RegistryStore& registry, const char* name, int32_t& value) {
  platform::RegistryValue stored;
  if (!registry.ReadValue(scrsettings::kScreenSaversKey, name, stored)) return false;
  if (stored.type == platform::RegistryType::kInteger) {
    value = static_cast<int32_t>(stored.integer);
    return true;
  }
  return stored.type == platform::RegistryType::kString && TryStrToInt(stored.text, value);
}

bool ValidCorner(char c) {
  return c == scrsettings::kCornerNone || c == scrsettings::kCornerNow || c == scrsettings::kCornerNever;
}

}  // namespace

TScrSettings::TScrSettings(TComponent* owner) : TComponent(owner) {}

void TScrSettings::SetMouseThresholdIndex(int index) {
  if (index < 0 || index > 3) return;
  mouseThresholdIndex_ = index;
  mouseThreshold_ = scrsettings::kSensitivityThresholds[index];
}

// Starting from four dashes keeps the length at four whatever comes in: "SXN" becomes "S-N-", and
// letters past the fourth are dropped.
void TScrSettings::SetHotCorners(const std::string& corners) {
  hotCorners_ = "----";
  for (size_t i = 0; i < 4 && i < corners.size(); ++i) {
    if (ValidCorner(corners[i])) hotCorners_[i] = corners[i];
  }
}

void TScrSettings::Load() {
  platform::RegistryStore* registry = platform::Current().registry;
  if (registry == nullptr) return;
  int32_t number = 0;
  if (ReadNumberSetting(*registry, scrsettings::kMouseThreshold, number)) {
    // Stored directly, because SetMouseThresholdIndex would replace a threshold of the user's own,
    // such as 150, with its choice's 200.
    mouseThreshold_ = number;
    mouseThresholdIndex_ = scrsettings::SensitivityIndex(number);
  }
  if (ReadNumberSetting(*registry, scrsettings::kPasswordDelay, number)) passwordDelay_ = number;
  if (ReadNumberSetting(*registry, scrsettings::kPasswordDelayIndex, number)) SetPasswordDelayIndex(number);
  if (ReadNumberSetting(*registry, scrsettings::kMuteSound, number)) muteSound_ = number != 0;
  if (ReadNumberSetting(*registry, scrsettings::kDisableActiveConfig, number)) disableActiveConfig_ = number != 0;
  platform::RegistryValue corners;
  if (registry->ReadValue(scrsettings::kScreenSaversKey, scrsettings::kHotCorners, corners) &&
      corners.type == platform::RegistryType::kString) {
    SetHotCorners(corners.text);
  }
}

bool TScrSettings::Save() {
  TRegistry registry;
  // The leading backslash makes the path count from the root key; true creates the key when it
  // does not exist.
  if (!registry.OpenKey(std::string("\\") + scrsettings::kScreenSaversKey, true)) return false;
  registry.WriteInteger(scrsettings::kMouseThreshold, mouseThreshold_);
  registry.WriteInteger(scrsettings::kPasswordDelay, passwordDelay_);
  registry.WriteInteger(scrsettings::kPasswordDelayIndex, passwordDelayIndex_);
  // When the option is not allowed, a value already in the registry stays untouched.
  if (allowMute_) registry.WriteBool(scrsettings::kMuteSound, muteSound_);
  if (allowActiveConfig_) registry.WriteBool(scrsettings::kDisableActiveConfig, disableActiveConfig_);
  registry.WriteString(scrsettings::kHotCorners, hotCorners_);
  registry.CloseKey();
  return true;
}
