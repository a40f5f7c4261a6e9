/*
 * Keeps the process-wide pointer to the installed platform, which callers get by reference.
 */
#include "platform/platform.h"

namespace platform {
namespace {
Platform* gCurrent = nullptr;
}

Platform& Current() {
  if (gCurrent == nullptr) throw ProgramError("no platform installed");
  return *gCurrent;
}

void SetCurrent(Platform* p) { gCurrent = p; }

}  // namespace platform
