#include "platform/resources.h"

#include <cstring>

#include "platform/os_win32/windows_clean.h"

namespace platform {

std::vector<uint8_t> LoadBitmapResource(const std::string& name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name.c_str(), reinterpret_cast<LPCSTR>(RT_BITMAP));
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  const DWORD size = SizeofResource(module, found);
  constexpr size_t kFileHeader = 14;
  if (data == nullptr || size < 40) return {};
  // The pixels follow the info header and the colour table; a table of
  // zero entries (biClrUsed 0) has 2 to the bit count entries up to 8 bits.
  uint32_t infoSize = 0, colorsUsed = 0;
  uint16_t bitCount = 0;
  std::memcpy(&infoSize, data, 4);
  std::memcpy(&bitCount, data + 14, 2);
  std::memcpy(&colorsUsed, data + 32, 4);
  if (colorsUsed == 0 && bitCount <= 8) colorsUsed = 1u << bitCount;
  if (infoSize < 40 || infoSize > size || colorsUsed > 256) return {};
  const uint32_t pixelOffset = static_cast<uint32_t>(kFileHeader) + infoSize + 4 * colorsUsed;
  const uint32_t fileSize = static_cast<uint32_t>(kFileHeader) + size;
  std::vector<uint8_t> file(fileSize);
  file[0] = 'B';
  file[1] = 'M';
  std::memcpy(&file[2], &fileSize, 4);
  std::memcpy(&file[10], &pixelOffset, 4);
  std::memcpy(&file[kFileHeader], data, size);
  return file;
}

}  // namespace platform
