#pragma once
// Media files written byte by byte for the tests: MIDI sequences from
// events, PCM wave files, and uncompressed AVI clips whose frames are two
// colour bands (top and bottom half), so a decoded frame tells which one it
// is and which way up it came out.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Text(Bytes& out, const char* four) { out.insert(out.end(), four, four + 4); }
inline void LE16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
inline void LE32(Bytes& out, uint32_t v) {
  LE16(out, v & 0xffff);
  LE16(out, v >> 16);
}
inline void BE16(Bytes& out, uint32_t v) {
  out.push_back((v >> 8) & 0xff);
  out.push_back(v & 0xff);
}
inline void BE32(Bytes& out, uint32_t v) {
  BE16(out, v >> 16);
  BE16(out, v & 0xffff);
}

// A RIFF chunk: id, little-endian size, data, pad byte after odd sizes.
inline Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out;
  Text(out, id);
  LE32(out, static_cast<uint32_t>(data.size()));
  Append(out, data);
  if (data.size() & 1) out.push_back(0);
  return out;
}
inline Bytes List(const char* id, const char* type, const Bytes& content) {
  Bytes data;
  Text(data, type);
  Append(data, content);
  return Chunk(id, data);
}

// A variable-length quantity of a MIDI file.
inline Bytes Quantity(uint32_t v) {
  Bytes out{static_cast<uint8_t>(v & 0x7f)};
  while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7f)));
  return out;
}

// Track events are appended as delta time plus raw bytes.
struct Track {
  Bytes bytes;
  Track& Event(uint32_t delta, const Bytes& event) {
    Append(bytes, Quantity(delta));
    Append(bytes, event);
    return *this;
  }
  Track& Tempo(uint32_t delta, uint32_t usPerQuarter) {
    return Event(delta, {0xff, 0x51, 0x03, static_cast<uint8_t>(usPerQuarter >> 16),
                         static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)});
  }
  Track& NoteOn(uint32_t delta) { return Event(delta, {0x90, 60, 100}); }
  Track& NoteOff(uint32_t delta) { return Event(delta, {0x80, 60, 0}); }
  Track& End(uint32_t delta) { return Event(delta, {0xff, 0x2f, 0x00}); }
};

inline Bytes Midi(uint16_t format, uint16_t division, const std::vector<Track>& tracks) {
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

struct WaveFormat {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t sampleRate = 8000;
  uint32_t byteRate = 16000;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
};

// dataBytes of silence; claimedBytes (when set) is what the data chunk's
// header says.
inline Bytes Wave(const WaveFormat& f, uint32_t dataBytes, int64_t claimedBytes = -1) {
  Bytes fmt;
  LE16(fmt, f.tag);
  LE16(fmt, f.channels);
  LE32(fmt, f.sampleRate);
  LE32(fmt, f.byteRate);
  LE16(fmt, f.blockAlign);
  LE16(fmt, f.bits);
  Bytes data = Chunk("data", Bytes(dataBytes, 0));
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

// A frame of the test clips: the top half one colour, the bottom half
// another (BGRX words as the decoder gives them back).
struct FrameColors {
  uint32_t top;
  uint32_t bottom;
};

// An uncompressed 24-bit AVI clip (bottom-up rows, as the format stores
// them) with an index. usPerFrame also gives the stream's rate.
inline Bytes Avi(int width, int height, uint32_t usPerFrame, const std::vector<FrameColors>& frames,
                 uint32_t headerFrames = UINT32_MAX) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t frameBytes = rowBytes * static_cast<uint32_t>(height);
  const uint32_t count = headerFrames == UINT32_MAX ? static_cast<uint32_t>(frames.size()) : headerFrames;

  Bytes avih;
  LE32(avih, usPerFrame);
  LE32(avih, frameBytes * 1000000ull / usPerFrame);
  LE32(avih, 0);
  LE32(avih, 0x10);  // has an index
  LE32(avih, count);
  LE32(avih, 0);
  LE32(avih, 1);
  LE32(avih, frameBytes);
  LE32(avih, width);
  LE32(avih, height);
  for (int i = 0; i < 4; ++i) LE32(avih, 0);

  Bytes strh;
  Text(strh, "vids");
  Text(strh, "DIB ");
  LE32(strh, 0);
  LE16(strh, 0);
  LE16(strh, 0);
  LE32(strh, 0);
  LE32(strh, usPerFrame);  // scale / rate = seconds per frame
  LE32(strh, 1000000);
  LE32(strh, 0);
  LE32(strh, static_cast<uint32_t>(frames.size()));
  LE32(strh, frameBytes);
  LE32(strh, 0xffffffff);
  LE32(strh, 0);
  LE16(strh, 0);
  LE16(strh, 0);
  LE16(strh, width);
  LE16(strh, height);

  Bytes strf;
  LE32(strf, 40);
  LE32(strf, width);
  LE32(strf, height);
  LE16(strf, 1);
  LE16(strf, 24);
  LE32(strf, 0);  // uncompressed
  LE32(strf, frameBytes);
  for (int i = 0; i < 4; ++i) LE32(strf, 0);

  Bytes strl = Chunk("strh", strh);
  Append(strl, Chunk("strf", strf));
  Bytes hdrl = Chunk("avih", avih);
  Append(hdrl, List("LIST", "strl", strl));

  Bytes movi;
  Bytes index;
  for (const FrameColors& f : frames) {
    Bytes pixels;
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
      uint32_t c = y < height / 2 ? f.top : f.bottom;
      for (int x = 0; x < width; ++x) {
        pixels.push_back(c & 0xff);
        pixels.push_back((c >> 8) & 0xff);
        pixels.push_back((c >> 16) & 0xff);
      }
      while (pixels.size() % rowBytes != 0) pixels.push_back(0);
    }
    Text(index, "00db");
    LE32(index, 0x10);                                   // key frame
    LE32(index, static_cast<uint32_t>(4 + movi.size()));  // from the "movi" type
    LE32(index, frameBytes);
    Append(movi, Chunk("00db", pixels));
  }

  Bytes body = List("LIST", "hdrl", hdrl);
  Append(body, List("LIST", "movi", movi));
  Append(body, Chunk("idx1", index));
  return List("RIFF", "AVI ", body);
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace media_test
