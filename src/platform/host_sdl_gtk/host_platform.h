#pragma once
// The Linux desktop host: every platform piece over real components, each
// started by the engine itself. Build one, then install its Platform() with
// platform::SetCurrent before the engine runs. Main thread only.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

struct HostOptions {
  std::string modulePath;
  // An X window to draw the show into (xscreensaver's --window-id, --root,
  // XSCREENSAVER_WINDOW); 0 for a window of our own.
  uintptr_t foreignWindow = 0;
  // The sound library's own messages while the audio device is probed
  // (--verbose); without it only the show's one line about a missing
  // device is printed.
  bool verboseAudio = false;
};

class HostPlatform {
 public:
  // Throws std::runtime_error with a readable text when the display cannot
  // be opened. Problems with audio are not errors: the show goes silent.
  explicit HostPlatform(const HostOptions& options);
  ~HostPlatform();
  Platform& Get() { return platform_; }

  // Makes the event loop close every window soon, as the system closing
  // them would. Async-signal-safe, for SIGTERM's handler.
  static void CloseAllSoon();

  // Where the registry key file lives: $XDG_CONFIG_HOME/zembra/registry.ini,
  // or ~/.config/zembra/registry.ini.
  static std::string RegistryPath();

 private:
  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
  Platform platform_;
};

}  // namespace platform
