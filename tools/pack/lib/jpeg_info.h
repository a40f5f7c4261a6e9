#pragma once
// What the packer reads from a JPEG file without decoding it: the picture
// size from its frame header.

#include <cstdint>
#include <optional>
#include <vector>

struct JpegSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The size in the first start-of-frame marker; nullopt when the markers
// before it are cut short or there is none.
std::optional<JpegSize> ReadJpegSize(const std::vector<uint8_t>& bytes);
