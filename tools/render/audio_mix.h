#pragma once
// The show's sound, mixed from what its sound devices played (the play log
// of the headless media devices): each play's file, from the position it
// started at, placed at the loop time it started and cut where it ended.
// MIDI is rendered with FluidSynth and the Linux host's soundfont; every
// other format is decoded with FFmpeg. Everything is resampled to 48 kHz
// stereo and summed; time the log does not cover is silence.
//
// The log may still grow while the mix runs: Render(t) only needs the plays
// that began before t, and a play still running at t is known up to t. So an
// export mixes as the show plays, a frame at a time.
//
//   TAudioMix mix(plays);
//   mix.Render(frameTimeMs, samples, error);   // samples since the last call

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "platform/media_ffmpeg/media_timeline.h"

class TAudioSource;
class TMidiSynth;

class TAudioMix {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // plays must outlive the mix; soundFont is the soundfont MIDI plays with.
  // Make the mix before the headless platform: it loads the soundfont.
  explicit TAudioMix(const std::vector<platform::MediaPlay>& plays, std::string soundFont);
  ~TAudioMix();
  TAudioMix(const TAudioMix&) = delete;
  TAudioMix& operator=(const TAudioMix&) = delete;

  // Replaces samples with the interleaved stereo samples (-1..1, not yet
  // clipped) from the end of the last call up to loop time timeMs (the
  // sample at timeMs * 48 is not included). False with a reason when a
  // file cannot be decoded at all: a show plays such a file as silence, so
  // the caller may report it and go on (the mix is then silent there).
  bool Render(int64_t timeMs, std::vector<float>& samples, std::string& error);

  // The sample the next Render starts at.
  int64_t RenderedSamples() const { return done_; }

 private:
  struct TActive;

  const std::vector<platform::MediaPlay>& plays_;
  std::string soundFont_;
  // Synthesizers of ended MIDI plays, soundfont loaded; before active_, so
  // that the sources can give theirs back as they go.
  std::vector<std::unique_ptr<TMidiSynth>> idleSynths_;
  size_t nextPlay_ = 0;  // the first play no source was made for yet
  std::vector<std::unique_ptr<TActive>> active_;
  int64_t done_ = 0;
};

// A 16-bit PCM stereo wave file at the mix's rate, written as samples come.
// The header's sizes are filled in by Close.
class TWaveWriter {
 public:
  TWaveWriter() = default;
  ~TWaveWriter();
  TWaveWriter(const TWaveWriter&) = delete;
  TWaveWriter& operator=(const TWaveWriter&) = delete;

  bool Open(const std::string& path, std::string& error);
  // Samples are clipped to -1..1.
  bool Write(const std::vector<float>& samples, std::string& error);
  bool Close(std::string& error);

 private:
  // Beside the target until closed; gone again unless closed.
  outfile::TOutputFile out_;
  std::FILE* file_ = nullptr;
  std::string path_;
  int64_t dataBytes_ = 0;
};

// Samples -1..1 to 16-bit integers, clipped.
int16_t ToPcm16(float sample);
