// The main header of an AVI file: the first chunk of its "hdrl" list.

#include <algorithm>
#include <string>

#include "platform/media_ffmpeg/media_files.h"
#include "platform/media_ffmpeg/media_riff.h"

namespace platform {
namespace {

// The main header's size: frame time, rate, padding, flags, frame count,
// initial frames, streams, buffer size, width, height and four reserved
// words. A shorter one is not a header the file's writer finished.
constexpr int64_t kMainHeaderBytes = 56;

}  // namespace

std::string ClipTooShortReason(int64_t durationUs) {
  return "the clip plays for " + std::to_string(durationUs) + " microseconds, less than one frame of the show (" +
         std::to_string(kMinClipDurationUs / 1000) + " ms)";
}

bool ReadAviMainHeader(MediaSource& file, AviMainHeader& header, std::string& reason) {
  if (!riff::ReadForm(file, "AVI ")) {
    reason = "the file is not a RIFF AVI file";
    return false;
  }
  riff::Chunk chunk;
  for (int64_t at = 12; riff::ReadChunk(file, at, file.Size(), chunk); at = riff::NextChunk(chunk)) {
    uint8_t listType[4];
    if (!riff::IsId(chunk.id, "LIST") || chunk.size < 4 || !file.ReadAt(chunk.dataOffset, listType, 4) ||
        !riff::IsId(listType, "hdrl")) {
      continue;
    }
    int64_t listEnd = std::min(chunk.dataOffset + chunk.size, file.Size());
    riff::Chunk inner;
    if (!riff::ReadChunk(file, chunk.dataOffset + 4, listEnd, inner) || !riff::IsId(inner.id, "avih")) {
      reason = "the header list does not start with the main header";
      return false;
    }
    uint8_t fields[kMainHeaderBytes];
    if (inner.size < kMainHeaderBytes || inner.dataOffset + kMainHeaderBytes > listEnd ||
        !file.ReadAt(inner.dataOffset, fields, kMainHeaderBytes)) {
      reason = "the main header is incomplete";
      return false;
    }
    header.usPerFrame = riff::U32(fields);
    header.totalFrames = riff::U32(fields + 16);
    header.width = riff::U32(fields + 32);
    header.height = riff::U32(fields + 36);
    if (header.usPerFrame == 0) {
      reason = "the main header gives a frame time of 0";
      return false;
    }
    if (static_cast<uint64_t>(header.usPerFrame) * header.totalFrames >= static_cast<uint64_t>(kMaxMediaDurationUs)) {
      reason = "the clip's playing time is too long";
      return false;
    }
    if (header.DurationUs() < kMinClipDurationUs) {
      reason = ClipTooShortReason(header.DurationUs());
      return false;
    }
    return true;
  }
  reason = "the file has no header list";
  return false;
}

}  // namespace platform
