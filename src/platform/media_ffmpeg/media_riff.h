#pragma once
// Walking the chunks of a RIFF file (wave audio, AVI, RMID): a four-letter
// id, a 32-bit little-endian size, the data, and a pad byte after odd sizes.

#include <cstdint>
#include <cstring>

#include "platform/media_ffmpeg/media_files.h"

namespace platform::riff {

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

struct Chunk {
  uint8_t id[4];
  int64_t dataOffset;  // first byte of the data
  int64_t size;        // as the header says; may run past the file
};

// Reads the chunk header at offset, if one lies wholly before end.
inline bool ReadChunk(MediaSource& file, int64_t offset, int64_t end, Chunk& chunk) {
  uint8_t header[8];
  if (offset < 0 || offset + 8 > end || !file.ReadAt(offset, header, 8)) return false;
  std::memcpy(chunk.id, header, 4);
  chunk.dataOffset = offset + 8;
  chunk.size = U32(header + 4);
  return true;
}

// Where the chunk after this one starts.
inline int64_t NextChunk(const Chunk& chunk) { return chunk.dataOffset + chunk.size + (chunk.size & 1); }

// Checks the 12-byte RIFF header and its form type ("WAVE", "AVI ", "RMID").
// On success the form's chunks start at 12 and end at the file's end.
inline bool ReadForm(MediaSource& file, const char* form) {
  uint8_t header[12];
  return file.Size() >= 12 && file.ReadAt(0, header, 12) && IsId(header, "RIFF") && IsId(header + 8, form);
}

}  // namespace platform::riff
