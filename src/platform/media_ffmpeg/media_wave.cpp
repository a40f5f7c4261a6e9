// The playing time of a wave file, from its format chunk and the size of
// its data chunk.

#include <algorithm>

#include "platform/media_ffmpeg/media_files.h"
#include "platform/media_ffmpeg/media_riff.h"

namespace platform {
namespace {

constexpr int64_t kFormatChunkBytes = 16;  // the fields up to the sample size

// Formats whose data is whole blocks of samples; the others are timed by
// their average byte rate.
bool IsBlockFormat(uint16_t tag) {
  return tag == 0x0001 /*PCM*/ || tag == 0x0003 /*float*/ || tag == 0x0006 /*A-law*/ ||
         tag == 0x0007 /*mu-law*/ || tag == 0xfffe /*extensible*/;
}

}  // namespace

bool ReadWaveDuration(MediaSource& file, int64_t& durationUs, std::string& reason) {
  if (!riff::ReadForm(file, "WAVE")) {
    reason = "the file is not a RIFF WAVE file";
    return false;
  }
  uint8_t format[kFormatChunkBytes];
  bool haveFormat = false;
  int64_t dataBytes = -1;
  riff::Chunk chunk;
  for (int64_t at = 12; riff::ReadChunk(file, at, file.Size(), chunk); at = riff::NextChunk(chunk)) {
    if (riff::IsId(chunk.id, "fmt ") && !haveFormat) {
      if (chunk.size < kFormatChunkBytes || !file.ReadAt(chunk.dataOffset, format, kFormatChunkBytes)) {
        reason = "the format chunk is incomplete";
        return false;
      }
      haveFormat = true;
    } else if (riff::IsId(chunk.id, "data") && dataBytes < 0) {
      // Streamed and cut-off files claim more than they hold.
      dataBytes = std::min(chunk.size, file.Size() - chunk.dataOffset);
    }
    // Nothing after the first of each is read: the rest of a long file
    // (empty chunks over a run of zeros, say) would be walked 8 bytes at a
    // time.
    if (haveFormat && dataBytes >= 0) break;
  }
  if (!haveFormat || dataBytes < 0) {
    reason = haveFormat ? "the file has no data chunk" : "the file has no format chunk";
    return false;
  }
  uint16_t tag = riff::U16(format);
  uint16_t channels = riff::U16(format + 2);
  uint32_t sampleRate = riff::U32(format + 4);
  uint32_t byteRate = riff::U32(format + 8);
  uint16_t blockAlign = riff::U16(format + 12);
  if (channels == 0 || sampleRate == 0) {
    reason = "the format has no channels or no sample rate";
    return false;
  }
  if (IsBlockFormat(tag)) {
    if (blockAlign == 0) {
      reason = "the format's block size is 0";
      return false;
    }
    durationUs = (dataBytes / blockAlign) * 1000000 / sampleRate;
  } else {
    if (byteRate == 0) {
      reason = "the format's byte rate is 0";
      return false;
    }
    durationUs = dataBytes * 1000000 / byteRate;
  }
  return true;
}

}  // namespace platform
