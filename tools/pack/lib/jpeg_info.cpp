/*
 * Walks a JPEG's marker segments up to the first frame header and takes the picture's size from
 * it.
 */
#include "pack/lib/jpeg_info.h"

#include <cstddef>

std::optional<JpegSize> ReadJpegSize(const std::vector<uint8_t>& bytes) {
  const size_t n = bytes.size();
  if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  while (at + 4 <= n) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const size_t length = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n || length < 7) return std::nullopt;
      JpegSize size;
      size.height = bytes[at + 5] << 8 | bytes[at + 6];
      size.width = bytes[at + 7] << 8 | bytes[at + 8];
      return size;
    }
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker: after FF E0 00 10 the next marker is
    // 2 + 16 = 18 bytes on.
    at += 2 + length;
  }
  return std::nullopt;
}
