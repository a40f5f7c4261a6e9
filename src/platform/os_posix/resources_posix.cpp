#include "platform/resources.h"

namespace platform {

// ELF executables carry no resources of this kind.
std::vector<uint8_t> LoadBitmapResource(const std::string&) { return {}; }

}  // namespace platform
