#pragma once
// What the media devices (headless, and the Linux host's through them)
// learn from a file itself: the playing time of a MIDI sequence (header,
// tracks, tempo map and ticks), of a wave file (its header and data size)
// and of an AVI clip (frame count times frame time from its main header).
// Files are expected input: every length is checked against the file, and
// a file that does not hold together is refused with the reason.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

// Random access to a file's bytes.
class MediaSource {
 public:
  virtual ~MediaSource() = default;
  virtual int64_t Size() const = 0;
  // Reads exactly count bytes at offset; false when they are not all there.
  virtual bool ReadAt(int64_t offset, void* buffer, int64_t count) = 0;
};

class MemoryMediaSource final : public MediaSource {
 public:
  explicit MemoryMediaSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t offset, void* buffer, int64_t count) override;

 private:
  std::vector<uint8_t> bytes_;
};

// The file at path, shared for reading; nullptr when it cannot be opened.
std::unique_ptr<MediaSource> OpenMediaSource(const std::string& path);
// The bytes of view, read where they lie.
std::unique_ptr<MediaSource> ViewMediaSource(std::shared_ptr<const FileView> view);

// Playing times beyond this (about 285 years) are refused: they could only
// come from a damaged header, and would overflow the clock's arithmetic.
inline constexpr int64_t kMaxMediaDurationUs = int64_t{1} << 53;

// A clip plays for at least one frame of the show (the composition runs
// every 25 ms): a shorter one, looped, would end again before anything of
// it was seen, and one of 0 ms would end at the instant it started, over
// and over.
inline constexpr int64_t kMinClipDurationUs = 25000;

// The reason a clip of durationUs below kMinClipDurationUs is refused.
std::string ClipTooShortReason(int64_t durationUs);

// MIDI files larger than this are refused rather than read into memory.
inline constexpr int64_t kMaxMidiFileBytes = 16 << 20;
// A sequence of more tracks than this is refused: the synthesizer walks
// every track at every tick, and thousands of them keep a core busy for a
// few notes (its voices are bounded apart, by its polyphony of 256).
inline constexpr int kMaxMidiTracks = 256;

// A standard MIDI file (format 0, 1 or 2), bare or in a RIFF "RMID" file.
// The time runs to the last event (end of track included) of the longest
// track, through every tempo change; format 2 plays its tracks one after the
// other. Both kinds of time division are understood.
bool ReadMidiDuration(MediaSource& file, int64_t& durationUs, std::string& reason);

// A RIFF "WAVE" file: the data chunk's sample frames at the sample rate
// (bytes at the average byte rate for compressed formats). A data chunk that
// claims more than the file holds plays what is there.
bool ReadWaveDuration(MediaSource& file, int64_t& durationUs, std::string& reason);

// The fields of an AVI file's main header ("avih" in the "hdrl" list) that
// the player uses.
struct AviMainHeader {
  uint32_t usPerFrame = 0;
  uint32_t totalFrames = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int64_t DurationUs() const { return static_cast<int64_t>(usPerFrame) * totalFrames; }
};

// Refuses a header with a frame time of 0 (the clip would have no time),
// one whose playing time is below kMinClipDurationUs (no frames, or frames
// of a few microseconds) and one whose playing time exceeds
// kMaxMediaDurationUs.
bool ReadAviMainHeader(MediaSource& file, AviMainHeader& header, std::string& reason);

}  // namespace platform
