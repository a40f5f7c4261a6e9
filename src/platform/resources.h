#pragma once
// The running executable's own resources. Only Windows executables carry
// them; elsewhere the callers use data of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bitmap resource name of the running executable as the bytes of a BMP
// file (the 14-byte file header, then the resource's info header, colour
// table and rows). Empty when there is no such resource, and on every host
// but Windows. Any thread.
std::vector<uint8_t> LoadBitmapResource(const std::string& name);

}  // namespace platform
