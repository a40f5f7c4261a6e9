// Fuzz target for the media file readers: any bytes, read as a MIDI
// file, a wave file and an AVI clip's main header, as the media devices
// read a track or a clip before they play it. A reader may refuse with a
// reason; it must never read outside the bytes, give a negative or
// overlong playing time, or accept a clip shorter than one frame.
//
// The same bytes also make a clip FFmpeg decodes: a YUV4MPEG2 stream whose
// size (1 to 1024 each way), pixel format (4:2:0, 4:2:2, 4:4:4, grey, and
// 10 bits of each) and panel size come from the first bytes and whose
// samples are the rest. The clip decoder scales both frames to the panel;
// every frame it hands out is the size asked, with a stride that holds a
// row.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/media_ffmpeg/media_files.h"
#include "platform/media_ffmpeg/media_video_decoder.h"

namespace {

struct Y4mFormat {
  const char* tag;
  int bytesPerSample;
  int chromaShiftX, chromaShiftY;  // -1: no chroma planes
};

constexpr Y4mFormat kY4mFormats[] = {
    {"420jpeg", 1, 1, 1}, {"422", 1, 1, 0},     {"444", 1, 0, 0},    {"mono", 1, -1, -1},
    {"420p10", 2, 1, 1},  {"422p10", 2, 1, 0}, {"444p10", 2, 0, 0}, {"mono16", 2, -1, -1},
};

int SideFrom(const uint8_t* data, size_t size, size_t at) {
  const int value = at + 1 < size ? data[at] << 8 | data[at + 1] : 1;
  return value % 1024 + 1;
}

void DecodeAsClip(const uint8_t* data, size_t size) {
  const int width = SideFrom(data, size, 0);
  const int height = SideFrom(data, size, 2);
  const Y4mFormat& format = kY4mFormats[size > 4 ? data[4] % 8 : 0];
  // A panel side of 0 asks for the clip's own size.
  const int panelWidth = size > 5 ? (data[5] == 0 ? 0 : SideFrom(data, size, 5)) : 0;
  const int panelHeight = size > 7 ? (data[7] == 0 ? 0 : SideFrom(data, size, 7)) : 0;
  const size_t offset = size > 9 ? 9 : size;

  auto planeSize = [&](int shiftX, int shiftY) {
    return static_cast<size_t>((width + (1 << shiftX) - 1) >> shiftX) * ((height + (1 << shiftY) - 1) >> shiftY) *
           format.bytesPerSample;
  };
  size_t frameSize = planeSize(0, 0);
  if (format.chromaShiftX >= 0) frameSize += 2 * planeSize(format.chromaShiftX, format.chromaShiftY);
  std::string stream = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 Ip A1:1 C" +
                       format.tag + "\n";
  for (int frame = 0; frame < 2; ++frame) {
    stream += "FRAME\n";
    // The samples from the bytes, over and over; 10-bit ones kept in range.
    for (size_t i = 0; i < frameSize; ++i) {
      uint8_t sample = size > offset ? data[offset + (i + frame) % (size - offset)] : 128;
      if (format.bytesPerSample == 2 && i % 2 == 1) sample &= format.tag[0] == 'm' ? 0xFF : 0x03;
      stream += static_cast<char>(sample);
    }
  }

  char path[] = "/tmp/zembra-media-fuzz-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return;
  const bool written = ::write(fd, stream.data(), stream.size()) == static_cast<ssize_t>(stream.size());
  ::close(fd);
  if (written) {
    platform::VideoDecoder decoder;
    std::string reason;
    if (decoder.Open(path, 100000, reason)) {
      for (const int64_t us : {int64_t{0}, int64_t{100000}}) {
        decoder.SeekTo(us);
        platform::VideoFrame frame;
        if (!decoder.Frame(panelWidth, panelHeight, frame)) continue;
        const bool own = panelWidth <= 0 || panelHeight <= 0;
        const int wantWidth = own ? decoder.Width() : panelWidth;
        const int wantHeight = own ? decoder.Height() : panelHeight;
        if (frame.width != wantWidth || frame.height != wantHeight || frame.stride < frame.width * 4) __builtin_trap();
        // Every pixel of the last row is read, as a panel copies it.
        const auto* last = reinterpret_cast<const uint8_t*>(frame.pixels) + static_cast<size_t>(frame.height - 1) * frame.stride;
        uint32_t sum = 0;
        for (int x = 0; x < frame.width * 4; ++x) sum += last[x];
        if (sum == UINT32_MAX) __builtin_trap();
      }
    }
  }
  ::unlink(path);
}

}  // namespace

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
  DecodeAsClip(data, size);
  return 0;
}
