// Fuzz target for the media file readers: any bytes, read as a MIDI
// file, a wave file and an AVI clip's main header, as the media devices
// read a track or a clip before they play it. A reader may refuse with a
// reason; it must never read outside the bytes, give a negative or
// overlong playing time, or accept a clip shorter than one frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mediafiles/media_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  int64_t us = -1;
  std::string reason;
  {
    platform::MemoryMediaSource source(bytes);
    if (platform::ReadMidiDuration(source, us, reason) && (us < 0 || us >= platform::kMaxMediaDurationUs))
      __builtin_trap();
  }
  {
    platform::MemoryMediaSource source(bytes);
    us = -1;
    if (platform::ReadWaveDuration(source, us, reason) && (us < 0 || us >= platform::kMaxMediaDurationUs))
      __builtin_trap();
  }
  {
    platform::MemoryMediaSource source(bytes);
    platform::AviMainHeader header;
    if (platform::ReadAviMainHeader(source, header, reason) &&
        (header.DurationUs() < platform::kMinClipDurationUs || header.DurationUs() >= platform::kMaxMediaDurationUs))
      __builtin_trap();
  }
  return 0;
}
