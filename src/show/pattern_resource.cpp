/*
 * Decodes a one-bit BMP into eight row bytes, checking the headers first, then the extent of
 * palette and pixels, then both colours, so that each read relies on an earlier bound and rows is
 * written last.
 */
#include "show/pattern_resource.h"

#include <cstddef>

namespace {

// Little-endian; the caller must already know that at + 3 lies inside b.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

bool PatternRowsFromBmp(const std::vector<uint8_t>& bmp, uint8_t rows[8]) {
  constexpr size_t kFileHeader = 14;
  constexpr size_t kRowBytes = 4;  // 8 bits padded to 4 bytes
  if (bmp.size() < kFileHeader + 40 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  const uint32_t infoSize = Get32(bmp, kFileHeader);
  const auto width = static_cast<int32_t>(Get32(bmp, kFileHeader + 4));
  const auto height = static_cast<int32_t>(Get32(bmp, kFileHeader + 8));
  if (infoSize < 40 || width != 8 || (height != 8 && height != -8)) return false;
  if (Get16(bmp, kFileHeader + 12) != 1 || Get16(bmp, kFileHeader + 14) != 1 || Get32(bmp, kFileHeader + 16) != 0)
    return false;
  // Two colour-table entries after the info header.
  const uint64_t table = kFileHeader + uint64_t{infoSize};
  const uint64_t pixels = Get32(bmp, 10);
  // Both sums are 64-bit, so a huge infoSize or pixel offset cannot wrap round and pass.
  if (table + 8 > bmp.size() || pixels + 8 * kRowBytes > bmp.size()) return false;
  bool black[2];
  for (int i = 0; i < 2; ++i) {
    const size_t at = static_cast<size_t>(table) + 4 * static_cast<size_t>(i);
    const int sum = bmp[at] + bmp[at + 1] + bmp[at + 2];
    // Only three 0 bytes or three 255 bytes reach these sums; a grey of 128, 128, 128 gives 384
    // and is refused.
    if (sum != 0 && sum != 3 * 255) return false;
    black[i] = sum == 0;
  }
  uint8_t read[8];
  for (int y = 0; y < 8; ++y) {
    // A positive height stores the bottom row first.
    const int stored = height > 0 ? 7 - y : y;
    const uint8_t bits = bmp[static_cast<size_t>(pixels) + static_cast<size_t>(stored) * kRowBytes];
    uint8_t row = 0;
    for (int x = 0; x < 8; ++x) {
      // The palette decides which bit value is black: with entry 0 black and entry 1 white, bits
      // 0xF0 give row 0x0F.
      if (black[(bits >> (7 - x)) & 1]) row |= static_cast<uint8_t>(0x80 >> x);
    }
    read[y] = row;
  }
  for (int y = 0; y < 8; ++y) rows[y] = read[y];
  return true;
}
