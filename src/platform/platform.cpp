#include "platform/platform.h"

#include <stdexcept>

namespace platform {
namespace {
Platform* gCurrent = nullptr;
}

Platform& Current() {
  if (gCurrent == nullptr) throw std::logic_error("no platform installed");
  return *gCurrent;
}

void SetCurrent(Platform* p) { gCurrent = p; }

}  // namespace platform
