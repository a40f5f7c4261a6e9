#pragma once
// Media files written byte by byte for the tests, the fuzz corpora and the
// demo: MIDI sequences from events, PCM wave files, and uncompressed AVI
// clips. The test clips' frames are two colour bands (top and bottom half),
// so a decoded frame tells which one it is and which way up it came out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const Bytes& more);
void Text(Bytes& out, const char* four);
void LE16(Bytes& out, uint32_t v);
void LE32(Bytes& out, uint32_t v);
void BE16(Bytes& out, uint32_t v);
void BE32(Bytes& out, uint32_t v);

// A RIFF chunk: id, little-endian size, data, pad byte after odd sizes.
Bytes Chunk(const char* id, const Bytes& data);
Bytes List(const char* id, const char* type, const Bytes& content);

// A variable-length quantity of a MIDI file.
Bytes Quantity(uint32_t v);

// Track events are appended as delta time plus raw bytes.
struct Track {
  Bytes bytes;
  Track& Event(uint32_t delta, const Bytes& event);
  Track& Tempo(uint32_t delta, uint32_t usPerQuarter);
  Track& NoteOn(uint32_t delta) { return Event(delta, {0x90, 60, 100}); }
  Track& NoteOff(uint32_t delta) { return Event(delta, {0x80, 60, 0}); }
  Track& End(uint32_t delta) { return Event(delta, {0xff, 0x2f, 0x00}); }
};

Bytes Midi(uint16_t format, uint16_t division, const std::vector<Track>& tracks);

struct WaveFormat {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t sampleRate = 8000;
  uint32_t byteRate = 16000;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
};

// A wave file holding samples; claimedBytes (when set) is what the data
// chunk's header says.
Bytes Wave(const WaveFormat& f, const Bytes& samples, int64_t claimedBytes = -1);
// dataBytes of zero samples.
Bytes Wave(const WaveFormat& f, uint32_t dataBytes, int64_t claimedBytes = -1);

// How an uncompressed AVI clip is stored. Frames last scale / rate seconds.
struct AviFormat {
  int width = 0;
  int height = 0;
  uint32_t scale = 1;
  uint32_t rate = 25;
  int bitsPerPixel = 24;  // 24 (rows padded to four bytes) or 32
  // The stream header's handler: "DIB " or four zero bytes (nullptr).
  const char* handler = "DIB ";
  // The frame count the main header states (UINT32_MAX: the real one).
  uint32_t headerFrames = UINT32_MAX;
};

// The colour of pixel (x, y) of a frame as a 0x00RRGGBB word; y counts from
// the top. The file stores the rows bottom-up, as the format wants.
using AviPixel = std::function<uint32_t(int x, int y)>;

// An AVI clip with an index; frameAt(f) gives the pixels of frame f.
Bytes AviFile(const AviFormat& format, int frames, const std::function<AviPixel(int frame)>& frameAt);

// A frame of the test clips: the top half one colour, the bottom half
// another (BGRX words as the decoder gives them back).
struct FrameColors {
  uint32_t top;
  uint32_t bottom;
};

// An uncompressed 24-bit clip of such frames. usPerFrame also gives the
// stream's rate.
Bytes Avi(int width, int height, uint32_t usPerFrame, const std::vector<FrameColors>& frames,
          uint32_t headerFrames = UINT32_MAX);

// Writes bytes as the file path; false when it could not.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace media_test
