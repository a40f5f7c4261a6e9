#pragma once
// The Windows host's registry (HKEY_CURRENT_USER), named mutexes and
// message boxes.

#include "platform/dialogs.h"
#include "platform/instance_lock.h"
#include "platform/registry.h"

namespace platform {

class Win32Registry final : public RegistryStore {
 public:
  bool KeyExists(const std::string& keyPath) override;
  bool CreateKey(const std::string& keyPath) override;
  bool ReadValue(const std::string& keyPath, const std::string& name, RegistryValue& value) override;
  bool WriteInteger(const std::string& keyPath, const std::string& name, uint32_t value) override;
  bool WriteString(const std::string& keyPath, const std::string& name, const std::string& value) override;
  bool DeleteValue(const std::string& keyPath, const std::string& name) override;
};

// A named mutex of the session: a second process sees it until the first
// one ends, however it ends.
class Win32InstanceLocks final : public InstanceLocks {
 public:
  bool Exists(const std::string& name) override;
  std::unique_ptr<InstanceLock> Create(const std::string& name) override;
};

class Win32Dialogs final : public Dialogs {
 public:
  void MessageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
  // The debugger output: a screen saver has no console.
  void Report(const std::string& text) override;
  // Current Windows locks the session itself after a secure screen saver,
  // so there is no password for the saver to ask.
  bool VerifyScreenSaverPassword(uintptr_t owner) override;
  // The system's password-change function for screen savers, where it
  // exists (mpr.dll's PwdChangePasswordA).
  void ChangeScreenSaverPassword(uintptr_t owner) override;
};

}  // namespace platform
