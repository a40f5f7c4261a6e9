/*
 * Builds MIDI, WAVE and AVI files in memory, from the inside out. The small writers append numbers
 * and four-letter tags to a byte vector, Chunk and List put a header before finished content, and
 * the file builders nest the results. Sizes are measured on content that is already complete, so
 * an inner part has to be built before the part that holds it. RIFF numbers go through the
 * little-endian writers, MIDI numbers through the big-endian ones. WriteFile puts a finished
 * vector on disk.
 */
#include "media_makers.h"

#include <fstream>

namespace media_test {

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// Reads exactly four characters and does not look for a terminator, so short tags carry their own
// spaces, as in "fmt " and "AVI ".
void Text(Bytes& out, const char* four) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(four[i]));
}

void LE16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void LE32(Bytes& out, uint32_t v) {
  LE16(out, v & 0xffff);
  LE16(out, v >> 16);
}

void BE16(Bytes& out, uint32_t v) {
  out.push_back((v >> 8) & 0xff);
  out.push_back(v & 0xff);
}

void BE32(Bytes& out, uint32_t v) {
  BE16(out, v >> 16);
  BE16(out, v & 0xffff);
}

// The stated size leaves out the header and the pad byte: 3 bytes of data give a size of 3 but 12
// bytes of output.
Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out;
  Text(out, id);
  LE32(out, static_cast<uint32_t>(data.size()));
  Append(out, data);
  if (data.size() & 1) out.push_back(0);
  return out;
}

// The type counts as data, so the stated size is that of content plus 4.
Bytes List(const char* id, const char* type, const Bytes& content) {
  Bytes data;
  Text(data, type);
  Append(data, content);
  return Chunk(id, data);
}

Bytes Quantity(uint32_t v) {
  // The lowest seven bits go in first, without the high bit; higher groups are put before them
  // with it set. 480 is 3 * 128 + 96 and gives 83 60 (hex); 0 gives one zero byte.
  Bytes out{static_cast<uint8_t>(v & 0x7f)};
  while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7f)));
  return out;
}

Track& Track::Event(uint32_t delta, const Bytes& event) {
  Append(bytes, Quantity(delta));
  Append(bytes, event);
  return *this;
}

// The tempo has three bytes, high byte first, so 500000 is written as 07 a1 20 and bits above the
// 24th are lost.
Track& Track::Tempo(uint32_t delta, uint32_t usPerQuarter) {
  return Event(delta, {0xff, 0x51, 0x03, static_cast<uint8_t>(usPerQuarter >> 16),
                       static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)});
}

Bytes Midi(uint16_t format, uint16_t division, const std::vector<Track>& tracks) {
  Bytes out;
  Text(out, "MThd");
  BE32(out, 6);
  BE16(out, format);
  BE16(out, static_cast<uint16_t>(tracks.size()));
  BE16(out, division);
  for (const Track& t : tracks) {
    Text(out, "MTrk");
    BE32(out, static_cast<uint32_t>(t.bytes.size()));
    Append(out, t.bytes);
  }
  return out;
}

Bytes Wave(const WaveFormat& f, const Bytes& samples, int64_t claimedBytes) {
  Bytes fmt;
  LE16(fmt, f.tag);
  LE16(fmt, f.channels);
  LE32(fmt, f.sampleRate);
  LE32(fmt, f.byteRate);
  LE16(fmt, f.blockAlign);
  LE16(fmt, f.bits);
  Bytes data = Chunk("data", samples);
  // Overwrites the size field behind the chunk's id. The samples, the pad byte and the RIFF size
  // around them still follow the real length.
  if (claimedBytes >= 0) {
    data[4] = claimedBytes & 0xff;
    data[5] = (claimedBytes >> 8) & 0xff;
    data[6] = (claimedBytes >> 16) & 0xff;
    data[7] = (claimedBytes >> 24) & 0xff;
  }
  Bytes body = Chunk("fmt ", fmt);
  Append(body, data);
  return List("RIFF", "WAVE", body);
}

Bytes Wave(const WaveFormat& f, uint32_t dataBytes, int64_t claimedBytes) {
  return Wave(f, Bytes(dataBytes, 0), claimedBytes);
}

Bytes AviFile(const AviFormat& format, int frames, const std::function<AviPixel(int frame)>& frameAt) {
  const int width = format.width;
  const int height = format.height;
  const uint32_t pixelBytes = format.bitsPerPixel == 32 ? 4 : 3;
  // Rounds a row up to a multiple of four: 3 pixels of 3 bytes are 9 bytes, stored as 12.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * pixelBytes + 3) & ~3u;
  const uint32_t frameBytes = rowBytes * static_cast<uint32_t>(height);
  // Goes into the main header alone; the stream header below states the real number of frames, so
  // the two can differ.
  const uint32_t count = format.headerFrames == UINT32_MAX ? static_cast<uint32_t>(frames) : format.headerFrames;

  Bytes avih;
  // Microseconds per frame, rounded down: 1 / 25 gives 40000. Neither rate nor scale may be 0, as
  // both are divisors here and below.
  LE32(avih, static_cast<uint32_t>(1000000ull * format.scale / format.rate));
  LE32(avih, static_cast<uint32_t>(uint64_t{frameBytes} * format.rate / format.scale));
  LE32(avih, 0);
  LE32(avih, 0x10);  // has an index
  LE32(avih, count);
  LE32(avih, 0);
  LE32(avih, 1);  // one stream
  LE32(avih, frameBytes);
  LE32(avih, width);
  LE32(avih, height);
  for (int i = 0; i < 4; ++i) LE32(avih, 0);

  Bytes strh;
  Text(strh, "vids");
  if (format.handler != nullptr) {
    Text(strh, format.handler);
  } else {
    LE32(strh, 0);  // no codec: plain DIB
  }
  LE32(strh, 0);  // flags
  LE16(strh, 0);  // priority
  LE16(strh, 0);  // language
  LE32(strh, 0);  // initial frames
  LE32(strh, format.scale);  // scale / rate = seconds per frame
  LE32(strh, format.rate);
  LE32(strh, 0);  // start
  LE32(strh, static_cast<uint32_t>(frames));
  LE32(strh, frameBytes);
  LE32(strh, 0xffffffff);  // quality
  LE32(strh, 0);           // sample size
  LE16(strh, 0);
  LE16(strh, 0);
  LE16(strh, width);
  LE16(strh, height);

  Bytes strf;
  LE32(strf, 40);
  LE32(strf, width);
  LE32(strf, height);  // positive: bottom-up rows
  LE16(strf, 1);
  LE16(strf, static_cast<uint32_t>(format.bitsPerPixel));
  LE32(strf, 0);  // uncompressed
  LE32(strf, frameBytes);
  for (int i = 0; i < 4; ++i) LE32(strf, 0);

  Bytes strl = Chunk("strh", strh);
  Append(strl, Chunk("strf", strf));
  Bytes hdrl = Chunk("avih", avih);
  Append(hdrl, List("LIST", "strl", strl));

  Bytes movi;
  Bytes index;
  for (int f = 0; f < frames; ++f) {
    const AviPixel pixel = frameAt(f);
    Bytes pixels;
    pixels.reserve(frameBytes);
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
      for (int x = 0; x < width; ++x) {
        const uint32_t c = pixel(x, y);
        // Low byte first turns a 0x00RRGGBB word into the blue, green, red order of a DIB.
        pixels.push_back(c & 0xff);
        pixels.push_back((c >> 8) & 0xff);
        pixels.push_back((c >> 16) & 0xff);
        if (pixelBytes == 4) pixels.push_back(0);
      }
      for (uint32_t pad = static_cast<uint32_t>(width) * pixelBytes; pad < rowBytes; ++pad) pixels.push_back(0);
    }
    Text(index, "00db");
    LE32(index, 0x10);                                   // key frame
    // Taken before the frame is appended, so it points at the frame's own chunk header. With
    // 36-byte frames the offsets are 4, 48, 92.
    LE32(index, static_cast<uint32_t>(4 + movi.size()));  // from the "movi" type
    LE32(index, frameBytes);
    Append(movi, Chunk("00db", pixels));
  }

  Bytes body = List("LIST", "hdrl", hdrl);
  Append(body, List("LIST", "movi", movi));
  Append(body, Chunk("idx1", index));
  return List("RIFF", "AVI ", body);
}

Bytes Avi(int width, int height, uint32_t usPerFrame, const std::vector<FrameColors>& frames,
          uint32_t headerFrames) {
  AviFormat format;
  format.width = width;
  format.height = height;
  format.scale = usPerFrame;
  // At a million units a second, scale is simply the frame's length in microseconds.
  format.rate = 1000000;
  format.headerFrames = headerFrames;
  return AviFile(format, static_cast<int>(frames.size()), [&](int f) -> AviPixel {
    const FrameColors colors = frames[static_cast<size_t>(f)];
    // The colours are copied because this function is called after the outer one has returned.
    // With an odd height the middle row is in the bottom half.
    return [colors, height](int, int y) { return y < height / 2 ? colors.top : colors.bottom; };
  });
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A path that could not be opened leaves the stream failed, so the write does nothing and the
  // result is false.
  return static_cast<bool>(out);
}

}  // namespace media_test
