// The playing time of a standard MIDI file: every track's events are walked
// for their delta times and tempo changes, and the ticks are turned into
// microseconds through the tempo map.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media_ffmpeg/media_files.h"
#include "platform/media_ffmpeg/media_riff.h"

namespace platform {
namespace {

constexpr uint32_t kDefaultTempoUs = 500000;  // 120 beats per minute
constexpr int kMaxQuantityBytes = 4;          // a variable-length quantity has at most 28 bits

struct TempoChange {
  uint64_t tick;
  uint32_t usPerQuarter;
};

struct Track {
  uint64_t endTick = 0;
  std::vector<TempoChange> tempos;
};

uint32_t U32BigEndian(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
uint16_t U16BigEndian(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Reads the bytes of one track chunk.
class TrackReader {
 public:
  TrackReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  bool Byte(uint8_t& b) {
    if (pos_ >= size_) return false;
    b = data_[pos_++];
    return true;
  }
  bool Peek(uint8_t& b) const {
    if (pos_ >= size_) return false;
    b = data_[pos_];
    return true;
  }
  bool Quantity(uint32_t& value) {
    value = 0;
    for (int i = 0; i < kMaxQuantityBytes; ++i) {
      uint8_t b;
      if (!Byte(b)) return false;
      value = (value << 7) | (b & 0x7f);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool Skip(uint32_t count) {
    if (count > size_ - pos_) return false;
    pos_ += count;
    return true;
  }
  const uint8_t* Here() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Data bytes after a status byte that is not a meta event or system
// exclusive; -1 for a status that a file cannot hold.
int DataBytes(uint8_t status) {
  switch (status & 0xf0) {
    case 0xc0:
    case 0xd0:
      return 1;
    case 0xf0:
      break;
    default:
      return 2;
  }
  switch (status) {
    case 0xf1:
    case 0xf3:
      return 1;
    case 0xf2:
      return 2;
    case 0xf4:
    case 0xf5:
    case 0xfd:
      return -1;
    default:
      return 0;  // tune request and real-time messages carry no data
  }
}

bool ReadTrack(const uint8_t* data, size_t size, Track& track, std::string& reason) {
  TrackReader in(data, size);
  uint64_t tick = 0;
  uint8_t running = 0;  // running status; 0 when none is in force
  while (!in.AtEnd()) {
    uint32_t delta;
    if (!in.Quantity(delta)) {
      reason = "a delta time runs past the end of its track";
      return false;
    }
    tick += delta;
    uint8_t status;
    if (!in.Peek(status)) {
      reason = "a track ends inside an event";
      return false;
    }
    if (status & 0x80) {
      in.Byte(status);
    } else if (running != 0) {
      status = running;
    } else {
      reason = "an event has no status byte";
      return false;
    }
    if (status == 0xff) {
      uint8_t type;
      uint32_t length;
      if (!in.Byte(type) || !in.Quantity(length) || length > size) {
        reason = "a meta event runs past the end of its track";
        return false;
      }
      const uint8_t* payload = in.Here();
      if (!in.Skip(length)) {
        reason = "a meta event runs past the end of its track";
        return false;
      }
      running = 0;
      if (type == 0x51 && length >= 3) {
        uint32_t tempo = (static_cast<uint32_t>(payload[0]) << 16) | (payload[1] << 8) | payload[2];
        track.tempos.push_back({tick, tempo});
      } else if (type == 0x2f) {
        break;  // end of track: anything after it is not played
      }
    } else if (status == 0xf0 || status == 0xf7) {
      uint32_t length;
      if (!in.Quantity(length) || !in.Skip(length)) {
        reason = "a system exclusive message runs past the end of its track";
        return false;
      }
      running = 0;
    } else {
      int count = DataBytes(status);
      if (count < 0) {
        reason = "an event has an undefined status byte";
        return false;
      }
      if (!in.Skip(static_cast<uint32_t>(count))) {
        reason = "a track ends inside an event";
        return false;
      }
      if (status < 0xf0) running = status;
    }
  }
  track.endTick = tick;
  return true;
}

// Turns ticks into microseconds: by the tempo map for a division in ticks
// per quarter note, at a fixed rate for a division in frames per second.
class TickClock {
 public:
  bool SetDivision(uint16_t division, std::string& reason) {
    if (division & 0x8000) {
      int framesPerSecond = -static_cast<int8_t>(division >> 8);
      int ticksPerFrame = division & 0xff;
      double rate = framesPerSecond == 29 ? 29.97 : framesPerSecond;
      if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) ||
          ticksPerFrame == 0) {
        reason = "the time division is not a valid frame rate";
        return false;
      }
      usPerTick_ = 1e6 / (rate * ticksPerFrame);
      return true;
    }
    if (division == 0) {
      reason = "the time division is 0 ticks per quarter note";
      return false;
    }
    ticksPerQuarter_ = division;
    return true;
  }

  // tempos sorted by tick; the time of endTick.
  double Duration(const std::vector<TempoChange>& tempos, uint64_t endTick) const {
    if (usPerTick_ > 0) return static_cast<double>(endTick) * usPerTick_;
    double us = 0;
    uint64_t tick = 0;
    uint32_t tempo = kDefaultTempoUs;
    for (const TempoChange& change : tempos) {
      if (change.tick >= endTick) break;
      us += static_cast<double>(change.tick - tick) * tempo / ticksPerQuarter_;
      tick = change.tick;
      tempo = change.usPerQuarter;
    }
    return us + static_cast<double>(endTick - tick) * tempo / ticksPerQuarter_;
  }

 private:
  double usPerTick_ = 0;  // > 0 for frame-based time
  uint32_t ticksPerQuarter_ = 0;
};

}  // namespace

bool ReadMidiDuration(MediaSource& file, int64_t& durationUs, std::string& reason) {
  if (file.Size() > kMaxMidiFileBytes) {
    reason = "the file is too large for a MIDI sequence";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  if (!file.ReadAt(0, bytes.data(), file.Size())) {
    reason = "the file cannot be read";
    return false;
  }
  const uint8_t* data = bytes.data();
  size_t size = bytes.size();

  // An RMID file wraps the sequence in its "data" chunk.
  if (riff::ReadForm(file, "RMID")) {
    riff::Chunk chunk;
    int64_t at = 12;
    bool found = false;
    while (riff::ReadChunk(file, at, file.Size(), chunk)) {
      if (riff::IsId(chunk.id, "data")) {
        found = true;
        break;
      }
      at = riff::NextChunk(chunk);
    }
    if (!found || chunk.size > file.Size() - chunk.dataOffset) {
      reason = "the RMID file has no complete data chunk";
      return false;
    }
    data += chunk.dataOffset;
    size = static_cast<size_t>(chunk.size);
  }

  if (size < 14 || !riff::IsId(data, "MThd") || U32BigEndian(data + 4) < 6) {
    reason = "the file has no MIDI header";
    return false;
  }
  uint32_t headerSize = U32BigEndian(data + 4);
  uint16_t format = U16BigEndian(data + 8);
  uint16_t trackCount = U16BigEndian(data + 10);
  TickClock clock;
  if (format > 2) {
    reason = "the MIDI format is not 0, 1 or 2";
    return false;
  }
  if (trackCount > kMaxMidiTracks) {
    reason = "the sequence has " + std::to_string(trackCount) + " tracks, more than the " +
             std::to_string(kMaxMidiTracks) + " a show plays";
    return false;
  }
  if (!clock.SetDivision(U16BigEndian(data + 12), reason)) return false;
  if (headerSize > size - 8) {
    reason = "the MIDI header runs past the end of the file";
    return false;
  }

  std::vector<Track> tracks;
  size_t at = 8 + static_cast<size_t>(headerSize);
  while (tracks.size() < trackCount && size - at >= 8) {
    uint32_t length = U32BigEndian(data + at + 4);
    if (length > size - at - 8) {
      reason = "a track runs past the end of the file";
      return false;
    }
    if (riff::IsId(data + at, "MTrk")) {
      tracks.emplace_back();
      if (!ReadTrack(data + at + 8, length, tracks.back(), reason)) return false;
    }
    at += 8 + static_cast<size_t>(length);  // chunks of other kinds are skipped
  }
  if (tracks.empty()) {
    reason = "the file holds no MIDI track";
    return false;
  }
  if (tracks.size() < trackCount) {
    reason = "the file holds fewer tracks than its header declares";
    return false;
  }

  double us = 0;
  if (format == 2) {
    // Independent sequences, played one after the other, each with its own
    // tempo from the default on.
    for (const Track& track : tracks) us += clock.Duration(track.tempos, track.endTick);
  } else {
    // One tempo map for all tracks, from whichever track carries it; at
    // equal ticks the later track's change wins.
    std::vector<TempoChange> tempos;
    uint64_t endTick = 0;
    for (const Track& track : tracks) {
      tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
      endTick = std::max(endTick, track.endTick);
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    us = clock.Duration(tempos, endTick);
  }
  if (!(us < static_cast<double>(kMaxMediaDurationUs))) {
    reason = "the sequence's playing time is too long";
    return false;
  }
  durationUs = std::llround(us);
  return true;
}

}  // namespace platform
