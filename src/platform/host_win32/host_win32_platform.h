#pragma once
// The Windows host: every platform piece over the system itself. Build one
// on the main thread and install its Get() before the engine runs.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Platform& Get() { return platform_; }

 private:
  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
  Platform platform_;
};

}  // namespace platform
