// The headless media devices: playing times read from MIDI, wave and AVI
// files written by the test, refusal of damaged files, end notifications at
// the right virtual time, and an AVI clip decoded frame by frame into a
// video panel.

#include "platform/media_ffmpeg/media_headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "platform/media_ffmpeg/media_files.h"
#include "ffmpeg_media.h"
#include "media_makers.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace media_test;
using platform::MediaEnd;

namespace {

// Takes the file by value, so the caller's original stays whole and can be cut again at another
// size. The tests pass sizes no larger than the file; a larger one would pad it with zeros.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// A main header of one 40 ms frame of 4 x 2 pixels.
Bytes MainHeaderOnly() {
  // The record's fields are little-endian 32-bit numbers, so the bytes 0x40, 0x9c give 0x9c40 =
  // 40000. The frame count stands at offset 16, the width at 32 and the height at 36. Whatever is
  // not set stays zero.
  Bytes avih(56, 0);
  avih[0] = 0x40, avih[1] = 0x9c;  // 40000 us
  avih[16] = 1;
  avih[32] = 4;
  avih[36] = 2;
  return avih;
}

// Gives the duration rounded to the nearest millisecond: 499500 us becomes 500, 499499 us becomes
// 499. The start value of -1 marks a duration that was not written, so it cannot be taken for a
// file of length 0.
int64_t MidiMs(const Bytes& file) {
  platform::MemoryMediaSource source(file);
  int64_t us = -1;
  std::string reason;
  EXPECT_TRUE(platform::ReadMidiDuration(source, us, reason)) << reason;
  return us < 0 ? -1 : (us + 500) / 1000;
}

// Hands back the refusal's text so that callers can check its wording or just that there is one.
// An accepted file fails the expectation here, but the calling test goes on.
std::string MidiRefusal(const Bytes& file) {
  platform::MemoryMediaSource source(file);
  int64_t us = 0;
  std::string reason;
  EXPECT_FALSE(platform::ReadMidiDuration(source, us, reason));
  return reason;
}

TEST(MidiDuration, FollowsTicksAndTheTempoMap) {
  struct Case {
    const char* what;
    Bytes file;
    int64_t ms;
  };
  Track defaultTempo;
  defaultTempo.NoteOn(0).NoteOff(960).End(0);  // two quarters at 120 bpm
  Track tempoChanges;
  // The first argument of each event is its distance in ticks from the event before it. At 480
  // ticks per quarter, 480 ticks at 1000000 us per quarter take 1000 ms, the next 960 at 250000
  // take 500 ms, and the last 480 at 2000000 take 2000 ms.
  tempoChanges.Tempo(0, 1000000).NoteOn(0).Tempo(480, 250000).NoteOff(960).Tempo(0, 2000000).End(480);
  Track tempoOnly;
  // This track has no notes, and the notes' track has no tempo, so the right time comes out only
  // if the tempo map holds across tracks. With 96 ticks per quarter, the first 96 ticks take 1000
  // ms; the other 192 of the notes' 288 are two quarters of 500 ms.
  tempoOnly.Tempo(0, 1000000).Tempo(96, 500000).End(0);
  Track notes;
  notes.NoteOn(0).NoteOff(288).End(0);
  Track runningStatus;  // note-offs as note-ons of velocity 0, status omitted
  // Only the first event carries its status byte 0x90; the later ones begin with a data byte below
  // 0x80 and reuse it. The deltas 240 + 240 + 480 make 960 ticks, two quarters or 1000 ms.
  runningStatus.Event(0, {0x90, 60, 100}).Event(240, {62, 100}).Event(240, {60, 0}).Event(480, {62, 0}).End(0);
  Track otherEvents;
  // These events differ in how their length is known: sysex and meta events carry a length byte,
  // 0xc0 takes one data byte, 0xb0 and 0xe0 take two. Taking a wrong number of bytes for one of
  // them would shift the reading of every later delta, and the 960 ticks would not come out.
  otherEvents.Event(0, {0xf0, 0x03, 0x7e, 0x7f, 0xf7})
      .Event(0, {0xff, 0x03, 0x04, 'S', 'o', 'n', 'g'})
      .Event(0, {0xc0, 5})
      .Event(480, {0xb0, 7, 100})
      .Event(480, {0xe0, 0, 64})
      .End(0);
  Track noEnd;
  noEnd.NoteOn(0).NoteOff(480);
  Track afterEnd;
  // The note-off 10000 ticks after the end event must not lengthen the file: the track counts up
  // to its end event, 480 ticks or 500 ms.
  afterEnd.NoteOn(0).End(480).NoteOff(10000);
  Track half;
  half.NoteOn(0).End(480);
  Bytes rmid = List("RIFF", "RMID", Chunk("data", Midi(0, 480, {defaultTempo})));
  // The header is made for no tracks and then patched by hand, because the track is appended below
  // after a chunk of a different kind. Byte 11 is the low byte of the big-endian track count. The
  // reader has to use the stranger's length of 4 to step over it and find the track.
  Bytes extraChunk = Midi(0, 480, {});
  extraChunk[11] = 1;  // one track, after a chunk of another kind
  Text(extraChunk, "XFIH");
  BE32(extraChunk, 4);
  Append(extraChunk, {1, 2, 3, 4});
  Text(extraChunk, "MTrk");
  BE32(extraChunk, static_cast<uint32_t>(defaultTempo.bytes.size()));
  Append(extraChunk, defaultTempo.bytes);

  // In 0xe728 the high byte is -25 as a signed number, meaning 25 frames per second, and the low
  // byte gives 40 ticks per frame. That is 1000 ticks per second whatever the tempo, so 960 ticks
  // last 960 ms. Format 2 adds its tracks' times: 500 + 500 + 1000.
  const Case cases[] = {
      {"default tempo", Midi(0, 480, {defaultTempo}), 1000},
      {"tempo changes", Midi(0, 480, {tempoChanges}), 1000 + 500 + 2000},
      {"tempo map in its own track", Midi(1, 96, {tempoOnly, notes}), 1000 + 1000},
      {"running status", Midi(0, 480, {runningStatus}), 1000},
      {"sysex, meta and one-byte events", Midi(0, 480, {otherEvents}), 1000},
      {"no end-of-track event", Midi(0, 480, {noEnd}), 500},
      {"events after the end", Midi(0, 480, {afterEnd}), 500},
      {"25 frames of 40 ticks", Midi(0, 0xe728, {defaultTempo}), 960},
      {"format 2 plays its tracks in turn", Midi(2, 480, {half, half, defaultTempo}), 2000},
      {"RMID file", rmid, 1000},
      {"unknown chunk skipped", extraChunk, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(MidiMs(c.file), c.ms) << c.what;
}

TEST(MidiDuration, RefusesFilesThatDoNotHoldTogether) {
  Track good;
  good.NoteOn(0).NoteOff(480).End(0);
  Bytes trackPastEnd = Midi(0, 480, {good});
  // The track chunk still claims its full length, which now reaches three bytes beyond the file.
  trackPastEnd.resize(trackPastEnd.size() - 3);
  Track longQuantity;
  longQuantity.Event(0, {0x90, 60, 100});
  // A variable-length quantity has at most four bytes, and here four bytes with the continuation
  // bit set are followed by a fifth. The note-off after it is well formed, so the overlong delta
  // is what must cause the refusal.
  Append(longQuantity.bytes, {0xff, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0});
  Track noStatus;
  // 60 is a data byte, and as the track's first event it has no earlier status to run on.
  noStatus.Event(0, {60, 100});
  Track cutEvent;
  cutEvent.Event(0, {0x90, 60});
  Track longMeta;
  // The text event claims 0x7f = 127 bytes, while the track holds one.
  longMeta.Event(0, {0xff, 0x01, 0x7f, 'x'});
  Track undefinedStatus;
  undefinedStatus.Event(0, {0xf4});
  Bytes badFormat = Midi(3, 480, {good});
  Bytes noTracks = Midi(0, 480, {});

  struct Case {
    const char* what;
    Bytes file;
  };
  // The division 0xe928 has -23 in its high byte, and the format knows only 24, 25, 29 and 30
  // frames per second. The division of 0 would leave a tick without a length. The case of no track
  // has a sound header that counts zero tracks.
  const Case cases[] = {
      {"empty", {}},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
      {"header only half there", Cut(Midi(0, 480, {good}), 10)},
      {"format 3", badFormat},
      {"0 ticks per quarter", Midi(0, 0, {good})},
      {"23 frames per second", Midi(0, 0xe928, {good})},
      {"no track", noTracks},
      {"track past the end", trackPastEnd},
      {"quantity of five bytes", Midi(0, 480, {longQuantity})},
      {"data without status", Midi(0, 480, {noStatus})},
      {"event cut off", Midi(0, 480, {cutEvent})},
      {"meta past its track", Midi(0, 480, {longMeta})},
      {"undefined status", Midi(0, 480, {undefinedStatus})},
      {"RMID without data", List("RIFF", "RMID", Chunk("LIST", {'I', 'N', 'F', 'O'}))},
  };
  for (const Case& c : cases) EXPECT_FALSE(MidiRefusal(c.file).empty()) << c.what;
}

// The synthesizer walks every track at every tick: a sequence of more than
// 256 tracks is refused (10000 of them kept more than a core busy), one of
// 256 plays.
TEST(MidiDuration, RefusesMoreTracksThanTheSynthesizerIsGivenToWalk) {
  // The tests on either side of the limit use the same valid track, so the count alone decides.
  // Format 1 tracks run together, which is why 256 of them last 500 ms, as one would.
  Track note;
  note.NoteOn(0).NoteOff(480).End(0);
  EXPECT_EQ(MidiMs(Midi(1, 480, std::vector<Track>(256, note))), 500);
  EXPECT_EQ(MidiRefusal(Midi(1, 480, std::vector<Track>(257, note))),
            "the sequence has 257 tracks, more than the 256 a show plays");
  EXPECT_EQ(MidiRefusal(Midi(1, 480, std::vector<Track>(10000, note))),
            "the sequence has 10000 tracks, more than the 256 a show plays");
}

TEST(MidiDuration, RefusesATimeBeyondTheClock) {
  // 65535 tracks would be needed to overflow the ticks; a slow tempo with a
  // long delta reaches the limit sooner.
  Track slow;
  // 0xffffff is the largest tempo value and 0x0fffffff the largest four-byte delta. With one tick
  // per quarter, each event adds about 2^28 * 2^24 = 2^52 us. A thousand of them come to about
  // 4.5e18 us, which still fits a signed 64-bit number, so the refusal has to come from a limit on
  // the time.
  slow.Tempo(0, 0xffffff);
  for (int i = 0; i < 1000; ++i) slow.Event(0x0fffffff, {0x80, 60, 0});
  slow.End(0);
  EXPECT_NE(MidiRefusal(Midi(0, 1, {slow})).find("too long"), std::string::npos);
}

TEST(MediaFiles, EveryCutOffFileIsRefusedOrReadAsFarAsItGoes) {
  Track track;
  track.Tempo(0, 400000).NoteOn(0).Event(0, {0xf0, 0x02, 0x01, 0xf7}).NoteOff(480).End(0);
  const Bytes midi = Midi(1, 480, {track, track});
  const Bytes wave = Wave(WaveFormat(), 1600);
  const Bytes avi = Avi(4, 2, 40000, {{1, 2}, {3, 4}});
  // No shorter form of this file is acceptable, although a track may lack its end event. A cut
  // inside a track leaves its chunk length pointing past the file, and a cut exactly between the
  // tracks leaves one where the header counts two.
  for (size_t size = 0; size < midi.size(); ++size) {
    platform::MemoryMediaSource source(Cut(midi, size));
    int64_t us = 0;
    std::string reason;
    EXPECT_FALSE(platform::ReadMidiDuration(source, us, reason)) << "MIDI cut at " << size;
  }
  for (size_t size = 0; size < wave.size(); ++size) {
    platform::MemoryMediaSource source(Cut(wave, size));
    int64_t us = -1;
    std::string reason;
    // With the header whole, what is left of the data plays.
    if (platform::ReadWaveDuration(source, us, reason)) {
      // 44 bytes are the 12 of the RIFF header, the format chunk's 8 + 16 and the data chunk's own
      // 8. After them, whole 16-bit samples at 8000 per second count: a cut at 47 leaves 3 bytes,
      // one sample, 125 us.
      EXPECT_GE(size, 44u);
      EXPECT_EQ(us, static_cast<int64_t>((size - 44) / 2) * 1000000 / 8000) << "wave cut at " << size;
    }
  }
  // The main header ends 88 bytes in; with less the clip is refused.
  for (size_t size = 0; size < avi.size(); ++size) {
    platform::MemoryMediaSource source(Cut(avi, size));
    platform::AviMainHeader header;
    std::string reason;
    bool read = platform::ReadAviMainHeader(source, header, reason);
    // 88 is 12 bytes of RIFF header, 12 of the header list, 8 of chunk header and the 56-byte
    // record. From there on the duration is the full 2 * 40000 us even when the frames are cut
    // away, because it comes from the header alone.
    EXPECT_EQ(read, size >= 88) << "AVI cut at " << size;
    if (read) {
      EXPECT_EQ(header.DurationUs(), 80000);
    }
  }
}

TEST(MediaFiles, DamagedBytesNeverReadOutsideTheFile) {
  // Every byte of each file in turn set to values that make lengths and
  // counts large: the readers refuse or read, within the file's bytes.
  Track track;
  track.Tempo(0, 400000).NoteOn(0).Event(0, {0xff, 0x01, 0x02, 'h', 'i'}).NoteOff(480).End(0);
  const Bytes files[] = {Midi(0, 96, {track}), Wave(WaveFormat(), 64), Avi(4, 2, 40000, {{1, 2}})};
  // Counts the damaged files that no reader accepted. The check at the end keeps the loop from
  // passing when the damage never made a difference.
  int refused = 0;
  for (const Bytes& original : files) {
    for (size_t i = 0; i < original.size(); ++i) {
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7f}, uint8_t{0x80}, uint8_t{0xff}}) {
        Bytes damaged = original;
        damaged[i] = value;
        platform::MemoryMediaSource source(damaged);
        int64_t us = 0;
        std::string reason;
        platform::AviMainHeader header;
        // The readers are tried in turn until one accepts, since a changed byte can make a file
        // unfit for its own reader. They share one duration, and the range checks below run after
        // refusals too, so a refusing reader may not leave a value outside the range behind
        // either.
        bool ok = platform::ReadMidiDuration(source, us, reason) || platform::ReadWaveDuration(source, us, reason) ||
                  platform::ReadAviMainHeader(source, header, reason);
        if (!ok) ++refused;
        EXPECT_GE(us, 0);
        EXPECT_LT(us, platform::kMaxMediaDurationUs);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(WaveDuration, ComesFromTheHeaderAndTheData) {
  struct Case {
    const char* what;
    Bytes file;
    int64_t us;
  };
  // Fields not named keep the defaults, which describe 8000 Hz mono with 16-bit samples. The
  // stereo case holds 88200 bytes: at 4 bytes per block that is 22050 blocks, half a second at
  // 44100 Hz.
  WaveFormat stereo{.channels = 2, .sampleRate = 44100, .byteRate = 176400, .blockAlign = 4};
  WaveFormat adpcm{.tag = 2, .sampleRate = 22050, .byteRate = 11155, .blockAlign = 512, .bits = 4};
  // With 2-byte blocks at 8000 per second, 16001 bytes are 8000 blocks and one byte that does not
  // count. A claimed size of 0xffffffff gives way to the 8000 bytes really there, 4000 blocks or
  // 500 ms. The compressed format is timed by its byte rate: 22310 / 11155 = 2 s.
  const Case cases[] = {
      {"8 kHz mono 16-bit", Wave(WaveFormat(), 16000), 1000000},
      {"44.1 kHz stereo", Wave(stereo, 44100 * 4 / 2), 500000},
      {"partial last block ignored", Wave(WaveFormat(), 16001), 1000000},
      {"claims more than it holds", Wave(WaveFormat(), 8000, 0xffffffff), 500000},
      {"compressed: by byte rate", Wave(adpcm, 11155 * 2), 2000000},
      {"no data", Wave(WaveFormat(), 0), 0},
  };
  for (const Case& c : cases) {
    platform::MemoryMediaSource source(c.file);
    // Starting at -1 lets the case without data tell a duration of 0 that was read from one that
    // was never written.
    int64_t us = -1;
    std::string reason;
    EXPECT_TRUE(platform::ReadWaveDuration(source, us, reason)) << c.what << ": " << reason;
    EXPECT_EQ(us, c.us) << c.what;
  }
}

TEST(WaveDuration, RefusesBrokenHeaders) {
  Bytes noFormat = List("RIFF", "WAVE", Chunk("data", Bytes(100, 0)));
  Bytes noData = List("RIFF", "WAVE", Chunk("fmt ", Bytes(16, 1)));
  Bytes shortFormat = List("RIFF", "WAVE", Chunk("fmt ", Bytes(10, 1)));
  Bytes cutHeader = Wave(WaveFormat(), 100);
  cutHeader.resize(30);  // inside the format chunk
  // The last four cases each zero one field of an otherwise filled header. The sample rate and the
  // block size divide in the duration of plain samples, the byte rate in that of compressed sound,
  // so a zero there leaves no duration to compute.
  const Bytes cases[] = {
      {},
      List("RIFF", "AVI ", {}),
      noFormat,
      noData,
      shortFormat,
      cutHeader,
      Wave(WaveFormat{.channels = 0}, 100),
      Wave(WaveFormat{.sampleRate = 0}, 100),
      Wave(WaveFormat{.blockAlign = 0}, 100),
      Wave(WaveFormat{.tag = 2, .byteRate = 0, .blockAlign = 256, .bits = 4}, 100),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    platform::MemoryMediaSource source(cases[i]);
    int64_t us = 0;
    std::string reason;
    EXPECT_FALSE(platform::ReadWaveDuration(source, us, reason)) << "case " << i;
    EXPECT_FALSE(reason.empty()) << "case " << i;
  }
}

TEST(AviHeader, GivesFramesTimesFrameTime) {
  platform::MemoryMediaSource source(Avi(4, 2, 40000, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  platform::AviMainHeader header;
  std::string reason;
  ASSERT_TRUE(platform::ReadAviMainHeader(source, header, reason)) << reason;
  EXPECT_EQ(header.totalFrames, 5u);
  EXPECT_EQ(header.width, 4u);
  EXPECT_EQ(header.height, 2u);
  EXPECT_EQ(header.DurationUs(), 200000);
  // One frame of exactly one frame of the show plays.
  platform::MemoryMediaSource shortest(Avi(4, 2, 25000, {{0, 0}}));
  ASSERT_TRUE(platform::ReadAviMainHeader(shortest, header, reason)) << reason;
  EXPECT_EQ(header.DurationUs(), 25000);
}

TEST(AviHeader, RefusesBrokenHeaders) {
  // The field starts at 12 bytes for RIFF, size and form type, 12 for the list and its type, and 8
  // for the chunk's name and size: 32.
  Bytes zeroFrameTime = Avi(4, 2, 40000, {{0, 0}});
  // avih's first field lies after RIFF, size, "AVI ", LIST, size, "hdrl",
  // "avih", size.
  std::fill(zeroFrameTime.begin() + 32, zeroFrameTime.begin() + 36, 0);
  Bytes cutHeader = Avi(4, 2, 40000, {{0, 0}});
  cutHeader.resize(50);
  // About 2^32 us times 2^32 frames is some 1.8e19 us, twice what a signed 64-bit number holds, so
  // the product must not be taken for a duration.
  Bytes tooLong = Avi(4, 2, 0xffffffff, {{0, 0}}, 0xfffffffe);
  // Below one frame of the show: no frames, frames of a microsecond, and
  // one frame just short of 25 ms.
  Bytes noFrames = Avi(4, 2, 40000, {{0, 0}}, 0);
  Bytes tinyFrames = Avi(4, 2, 1, {{0, 0}}, 100);
  Bytes justShort = Avi(4, 2, 24999, {{0, 0}});
  const Bytes cases[] = {
      noFrames,
      tinyFrames,
      justShort,
      {},
      Wave(WaveFormat(), 10),
      List("RIFF", "AVI ", List("LIST", "movi", {})),
      List("RIFF", "AVI ", List("LIST", "hdrl", Chunk("strh", Bytes(56, 0)))),
      List("RIFF", "AVI ", List("LIST", "hdrl", Chunk("avih", Bytes(20, 1)))),
      zeroFrameTime,
      cutHeader,
      tooLong,
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    platform::MemoryMediaSource source(cases[i]);
    platform::AviMainHeader header;
    std::string reason;
    EXPECT_FALSE(platform::ReadAviMainHeader(source, header, reason)) << "case " << i;
    EXPECT_FALSE(reason.empty()) << "case " << i;
  }
}

TEST(MediaKindForFile, ChoosesTheDeviceByExtension) {
  platform::MediaKind kind;
  EXPECT_TRUE(platform::MediaKindForFile("/tmp/temp..mid", kind));
  EXPECT_EQ(kind, platform::MediaKind::kSequencer);
  EXPECT_TRUE(platform::MediaKindForFile("C:\\x\\SONG.RMI", kind));
  EXPECT_EQ(kind, platform::MediaKind::kSequencer);
  EXPECT_TRUE(platform::MediaKindForFile("a.Wav", kind));
  EXPECT_EQ(kind, platform::MediaKind::kWaveAudio);
  EXPECT_TRUE(platform::MediaKindForFile("clip.avi", kind));
  EXPECT_EQ(kind, platform::MediaKind::kVideo);
  // Only the part after the last dot of the last path component counts: "dir.mid/song" has no
  // extension, and ".mid.txt" ends in one that is not known. The match is on the whole extension,
  // so "midi" does not pass for "mid".
  for (const char* name : {"song.mp3", "song", "dir.mid/song", "song.midi", ".mid.txt"}) {
    EXPECT_FALSE(platform::MediaKindForFile(name, kind)) << name;
  }
}

// A headless platform with the media devices and a folder for the files.
class HeadlessMediaTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = (dir_ / name).string();
    WriteFile(path, bytes);
    return path;
  }
  // A failed open is recorded with its reason, and the test goes on with a null device, because
  // GoogleTest's ASSERT macros cannot be used in a function that returns a value. Tests that open
  // several files check the result again before using it.
  std::unique_ptr<platform::MediaDevice> Open(const std::string& path) {
    std::string error;
    auto device = media_.Open(path, error);
    EXPECT_TRUE(device) << error;
    return device;
  }
  int64_t Now() { return headless_.Clock().NowMs(); }
  void RunUntil(int64_t ms) { headless_.Loop().RunUntil(ms); }

  // Records every notification with its virtual time.
  struct Ends {
    std::vector<std::pair<MediaEnd, int64_t>> seen;
  };
  // The handler keeps a reference to the caller's record, so that record must live until the
  // device is closed or its notification has come. The time is read when the notification arrives,
  // not when it was asked for.
  platform::MediaDevice::EndHandler Record(Ends& ends) {
    return [this, &ends](MediaEnd end) { ends.seen.push_back({end, Now()}); };
  }
  // A failed ASSERT leaves only this helper; the calling test continues after it.
  void Play(platform::MediaDevice& device, platform::MediaDevice::EndHandler onEnd) {
    std::string error;
    ASSERT_TRUE(device.Play(std::move(onEnd), error)) << error;
  }

  platform::HeadlessPlatform headless_;
  // Members are initialized in the order they are declared: the media devices belong to the
  // platform above, and the folder path below is taken from the temporary folder before it.
  // Reordering them would use an object before it exists.
  platform::HeadlessMedia& media_ = headless_.Media();
  showfixture::TempDir temp_{"zembra-media"};
  const fs::path dir_ = temp_.Path();
};

TEST_F(HeadlessMediaTest, OpensTheDeviceTheExtensionNames) {
  Track track;
  track.NoteOn(0).NoteOff(480).End(0);
  struct Case {
    std::string path;
    platform::MediaKind kind;
    int64_t lengthMs;
  };
  // The lengths follow from the contents: 480 ticks are one quarter of 500 ms, 4000 bytes are 2000
  // samples at 8000 per second or 250 ms, and three frames of 100 ms make 300.
  const Case cases[] = {
      {Write("temp..mid", Midi(0, 480, {track})), platform::MediaKind::kSequencer, 500},
      {Write("SONG.RMI", List("RIFF", "RMID", Chunk("data", Midi(0, 480, {track})))),
       platform::MediaKind::kSequencer, 500},
      {Write("temp..wav", Wave(WaveFormat(), 4000)), platform::MediaKind::kWaveAudio, 250},
      {Write("temp.avi", Avi(4, 2, 100000, {{0, 0}, {0, 0}, {0, 0}})), platform::MediaKind::kVideo, 300},
  };
  for (const Case& c : cases) {
    auto device = Open(c.path);
    ASSERT_TRUE(device) << c.path;
    EXPECT_EQ(device->Kind(), c.kind) << c.path;
    EXPECT_EQ(device->LengthMs(), c.lengthMs) << c.path;
    EXPECT_EQ(device->PositionMs(), 0);
    EXPECT_FALSE(device->Playing());
  }
}

TEST_F(HeadlessMediaTest, RefusesWhatItCannotPlayWithAReason) {
  Track track;
  track.NoteOn(0).End(480);
  struct Case {
    std::string path;
    const char* textPart;
  };
  // The extension chooses the reader, and contents of another kind are not tried with a different
  // one: wave data named .mid is refused for its MIDI header. The clip cut at 40 bytes keeps 8 of
  // its main header's 56.
  const Case cases[] = {
      {Write("temp..mp3", Bytes(300, 'x')), "cannot be read as media"},
      {Write("noextension", Bytes(300, 'x')), "cannot be read as media"},
      {(dir_ / "missing.mid").string(), "Cannot open"},
      {Write("wave.mid", Wave(WaveFormat(), 100)), "MIDI header"},
      {Write("midi.wav", Midi(0, 480, {track})), "WAVE"},
      {Write("cut.avi", Cut(Avi(4, 2, 40000, {{0, 0}}), 40)), "main header"},
      // A valid main header and no stream at all.
      {Write("nostream.avi", List("RIFF", "AVI ", List("LIST", "hdrl", Chunk("avih", MainHeaderOnly())))), "clip"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(media_.Open(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.textPart), std::string::npos) << c.path << ": " << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

TEST_F(HeadlessMediaTest, EndComesOnceAtStartPlusLength) {
  auto device = Open(Write("chime.wav", Wave(WaveFormat(), 16000)));  // 1000 ms
  // Starting at 100 rather than 0 separates a correct end time of start plus length, 1100, from
  // one that is just the length. The second play starts at 5000 and so ends at 6000.
  RunUntil(100);
  Ends ends;
  Play(*device, Record(ends));
  EXPECT_TRUE(device->Playing());
  RunUntil(600);
  EXPECT_EQ(device->PositionMs(), 500);
  EXPECT_TRUE(ends.seen.empty());
  RunUntil(5000);
  ASSERT_EQ(ends.seen.size(), 1u);
  EXPECT_EQ(ends.seen[0], std::make_pair(MediaEnd::kSuccessful, int64_t{1100}));
  EXPECT_FALSE(device->Playing());
  EXPECT_EQ(device->PositionMs(), 1000);

  // At the end, Play starts from the beginning again.
  Play(*device, Record(ends));
  EXPECT_EQ(device->PositionMs(), 0);
  RunUntil(10000);
  ASSERT_EQ(ends.seen.size(), 2u);
  EXPECT_EQ(ends.seen[1], std::make_pair(MediaEnd::kSuccessful, int64_t{6000}));
}

TEST_F(HeadlessMediaTest, MidiWithTempoChangesEndsAtItsRealTime) {
  Track track;
  track.Tempo(0, 250000).NoteOn(0).Tempo(960, 1000000).NoteOff(480).End(0);  // 500 + 1000 ms
  auto device = Open(Write("tune.mid", Midi(0, 480, {track})));
  Ends ends;
  Play(*device, Record(ends));
  // The two steps around the end pin it to the millisecond: nothing at 1499, the notification at
  // 1500.
  RunUntil(1499);
  EXPECT_TRUE(ends.seen.empty());
  RunUntil(1500);
  ASSERT_EQ(ends.seen.size(), 1u);
  EXPECT_EQ(ends.seen[0].second, 1500);
}

TEST_F(HeadlessMediaTest, StopAndReplayEndEarlierPlays) {
  auto device = Open(Write("chime.wav", Wave(WaveFormat(), 16000)));
  Ends first, second;
  Play(*device, Record(first));
  RunUntil(300);
  // Stop only sets the notification on its way; the handler runs when the loop next turns. Code
  // that calls Stop can therefore finish its own work before its handler is entered.
  device->Stop();
  EXPECT_TRUE(first.seen.empty()) << "the notification is not delivered inside Stop";
  EXPECT_EQ(device->PositionMs(), 300);
  RunUntil(400);
  ASSERT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(first.seen[0].first, MediaEnd::kAborted);
  EXPECT_EQ(device->PositionMs(), 300) << "stopped, the position stays";

  // Play goes on from where it stopped; a second Play supersedes it.
  first.seen.clear();
  Play(*device, Record(first));
  RunUntil(500);
  Play(*device, Record(second));
  RunUntil(510);
  ASSERT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(first.seen[0].first, MediaEnd::kSuperseded);
  RunUntil(5000);
  ASSERT_EQ(second.seen.size(), 1u);
  // 300 ms were played before the stop, 100 more before the second Play.
  EXPECT_EQ(second.seen[0], std::make_pair(MediaEnd::kSuccessful, int64_t{500 + 600}));
  EXPECT_EQ(first.seen.size(), 1u);
}

TEST_F(HeadlessMediaTest, ClosedDeviceNotifiesNothing) {
  // A device is closed in two states here: first with an aborted notification already waiting in
  // the loop, then in the middle of playing. In both the handler must stay silent, since its owner
  // may be gone by then.
  auto device = Open(Write("chime.wav", Wave(WaveFormat(), 16000)));
  Ends ends;
  Play(*device, Record(ends));
  RunUntil(200);
  device->Stop();  // an aborted notification is on its way
  device.reset();
  RunUntil(5000);
  EXPECT_TRUE(ends.seen.empty());

  device = Open(Write("chime.wav", Wave(WaveFormat(), 16000)));
  Play(*device, Record(ends));
  RunUntil(300);
  device.reset();
  RunUntil(5000);
  EXPECT_TRUE(ends.seen.empty());
}

TEST_F(HeadlessMediaTest, DeviceMayBeDestroyedInItsOwnNotification) {
  auto device = Open(Write("chime.wav", Wave(WaveFormat(), 1600)));  // 100 ms
  int calls = 0;
  // The handler destroys the device that is calling it, so the device must not touch its own
  // members once the handler has returned. A change to how notifications are delivered has to keep
  // this.
  Play(*device, [&](MediaEnd) {
    ++calls;
    device.reset();
  });
  RunUntil(1000);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(device);
}

TEST_F(HeadlessMediaTest, EmptyWaveEndsRightAfterPlay) {
  auto device = Open(Write("empty.wav", Wave(WaveFormat(), 0)));
  Ends ends;
  RunUntil(50);
  // Even with nothing to play, the end does not come inside Play. Running the loop until 50, where
  // the clock already stands, delivers it without moving time.
  Play(*device, Record(ends));
  EXPECT_TRUE(ends.seen.empty());
  RunUntil(50);
  ASSERT_EQ(ends.seen.size(), 1u);
  EXPECT_EQ(ends.seen[0], std::make_pair(MediaEnd::kSuccessful, int64_t{50}));
}

// The clip's frames: red over blue, green over white, black over yellow,
// each 100 ms.
const std::vector<FrameColors> kFrames = {
    {0x00ff0000, 0x000000ff}, {0x0000ff00, 0x00ffffff}, {0x00000000, 0x00ffff00}};

// Compares the three low bytes one by one and allows each a difference of 3, because decoding and
// colour conversion do not return exact values. 0xff and 0xfc match, 0xff and 0xfb do not. The top
// byte is ignored.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (d < -3 || d > 3) return false;
  }
  return true;
}

// Which of kFrames the picture shows (-1: none), checked on every pixel of
// its top and bottom quarters (scaling blends the rows where the bands meet).
int FrameShown(const uint32_t* pixels, int width, int height, int stride) {
  // For 4 rows the rows 0 and 3 are compared, for 30 rows 0 to 6 and 23 to 29. A picture without
  // rows matches no frame. The stride counts bytes, which is why the row address is computed on a
  // byte pointer.
  for (size_t k = 0; k < kFrames.size(); ++k) {
    bool all = height > 0;
    for (int y = 0; y < height && all; ++y) {
      if (y >= height / 4 && y < height - height / 4) continue;
      const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * stride);
      uint32_t want = y < height / 2 ? kFrames[k].top : kFrames[k].bottom;
      for (int x = 0; x < width && all; ++x) all = Near(row[x] & 0xffffff, want);
    }
    if (all) return static_cast<int>(k);
  }
  return -1;
}

TEST_F(HeadlessMediaTest, ClipIsDecodedFrameByFrameInVirtualTime) {
  auto device = Open(Write("clip.avi", Avi(8, 4, 100000, kFrames)));
  EXPECT_EQ(device->LengthMs(), 300);
  EXPECT_EQ(device->DisplayRect().width, 8);
  EXPECT_EQ(device->DisplayRect().height, 4);
  Play(*device, nullptr);
  // The times stand on both sides of each change: frame 0 still shows at 99 and frame 1 at 100. At
  // the end, 300, and long after it the last frame stays.
  const std::pair<int64_t, int> timeline[] = {{0, 0}, {99, 0}, {100, 1}, {150, 1}, {200, 2}, {299, 2}, {300, 2},
                                              {1000, 2}};
  for (auto [ms, frame] : timeline) {
    RunUntil(ms);
    platform::VideoFrame picture;
    ASSERT_TRUE(device->CurrentFrame(picture)) << ms;
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 4);
    EXPECT_EQ(FrameShown(picture.pixels, picture.width, picture.height, picture.stride), frame) << "at " << ms;
  }
  // Played again from the end: the clip starts over.
  Play(*device, nullptr);
  RunUntil(1050);
  platform::VideoFrame picture;
  ASSERT_TRUE(device->CurrentFrame(picture));
  EXPECT_EQ(FrameShown(picture.pixels, picture.width, picture.height, picture.stride), 0);
}

TEST_F(HeadlessMediaTest, ClipIsShownScaledInItsPanel) {
  platform::WindowOptions options;
  options.kind = platform::WindowKind::kSaver;
  auto window = headless_.Display().CreateWindow(options);
  auto panel = window->CreateVideoPanel();
  panel->SetBounds(10, 20, 40, 30);
  panel->SetVisible(true);
  auto* memoryPanel = static_cast<platform::HeadlessVideoPanel*>(panel.get());

  auto device = Open(Write("clip.avi", Avi(8, 4, 100000, kFrames)));
  device->SetDisplay(panel->Handle());
  device->SetDisplayRect({0, 0, 40, 30});
  // The reference is taken once and read again after each step below, so it has to show the
  // panel's current contents. The pixels are 32-bit and the rows lie without gaps, hence a stride
  // of four times the width.
  const platform::HeadlessImage& image = memoryPanel->Image();
  EXPECT_EQ(FrameShown(image.pixels.data(), image.width, image.height, image.width * 4), 0)
      << "the first frame stands in the panel before playing";

  Play(*device, nullptr);
  // Taken after Play, so the picture put up before playing and anything Play itself shows are left
  // out, and only the changes at 100 and 200 ms are counted.
  int shownBefore = memoryPanel->FramesShown();
  for (auto [ms, frame] : {std::pair<int64_t, int>{50, 0}, {100, 1}, {250, 2}, {400, 2}}) {
    RunUntil(ms);
    EXPECT_EQ(FrameShown(image.pixels.data(), image.width, image.height, image.width * 4), frame) << "at " << ms;
  }
  // Each new frame was handed over once: frames 1 and 2.
  EXPECT_EQ(memoryPanel->FramesShown() - shownBefore, 2);
  device.reset();
}

TEST_F(HeadlessMediaTest, HeaderLongerThanItsStreamHoldsTheLastFrame) {
  // A header frame count larger than the stream's: the clip's time comes
  // from the header, and the last real frame stays to the end.
  auto device = Open(Write("long.avi", Avi(8, 4, 100000, kFrames, 5)));
  EXPECT_EQ(device->LengthMs(), 500);
  Ends ends;
  Play(*device, Record(ends));
  // The three real frames fill 300 ms, so at 450 the stream has nothing more to give, while the
  // header's five frames keep the clip playing until 500.
  RunUntil(450);
  platform::VideoFrame picture;
  ASSERT_TRUE(device->CurrentFrame(picture));
  EXPECT_EQ(FrameShown(picture.pixels, picture.width, picture.height, picture.stride), 2);
  RunUntil(1000);
  ASSERT_EQ(ends.seen.size(), 1u);
  EXPECT_EQ(ends.seen[0].second, 500);
}

// Counts the bytes read through it, of a file that need not exist: size
// bytes of a header and then zeros.
class CountingView final : public platform::FileView {
 public:
  CountingView(Bytes head, int64_t size) : head_(std::move(head)), size_(size) {}
  int64_t Size() const override { return size_; }
  // Returns how many bytes were delivered: 0 for a negative or late offset or an empty request,
  // fewer than asked at the end. With a size of 100, a request for 50 bytes at 90 gives 10. Bytes
  // past the head read as zero, so a huge file costs no memory.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const override {
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = offset + i;
      out[i] = at < static_cast<int64_t>(head_.size()) ? head_[static_cast<size_t>(at)] : 0;
    }
    read_ += count;
    return count;
  }
  int64_t BytesRead() const { return read_; }

 private:
  Bytes head_;
  int64_t size_;
  // Mutable because ReadAt is const. It adds up the bytes delivered, not those asked for, and
  // bytes read twice count twice.
  mutable int64_t read_ = 0;
};

TEST_F(HeadlessMediaTest, PartOfALargerFilePlaysAsTheFileOfItsBytesWould) {
  EXPECT_TRUE(media_.PlaysViews());
  Track track;
  track.NoteOn(0).NoteOff(480).End(0);
  struct Case {
    std::string name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"track.mid", Midi(0, 480, {track})},
      {"track.RMI", List("RIFF", "RMID", Chunk("data", Midi(0, 480, {track})))},
      {"track.wav", Wave(WaveFormat(), 4000)},
      {"track.avi", Avi(4, 2, 100000, {{0, 0}, {0, 0}, {0, 0}})},
      {"track.mp3", showfixture::ToneFile(".mp3", 700)},
      {"track.flac", showfixture::ToneFile(".flac", 900)},
      {"track.mod", showfixture::ModuleFile()},
  };
  // The bytes before and after the part have two different fillings, neither of which belongs to
  // the file. A reader that takes offsets from the start of the whole file, or runs past the
  // part's end, meets them and gives another result than the file alone.
  constexpr size_t kBefore = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty()) << "the test could not make the file";
    // The bytes between others, as a track lies in a package.
    Bytes whole(kBefore + c.bytes.size() + 777, 0xa5);
    std::fill_n(whole.begin(), kBefore, 0x5a);
    std::copy(c.bytes.begin(), c.bytes.end(), whole.begin() + kBefore);
    std::shared_ptr<const platform::FileView> file = platform::OpenFileView(Write("whole.bin", whole));
    ASSERT_TRUE(file);
    auto alone = Open(Write(c.name, c.bytes));
    ASSERT_TRUE(alone);
    std::string error;
    auto part = media_.OpenView(c.name, platform::FileViewPart(file, kBefore, static_cast<int64_t>(c.bytes.size())),
                                error);
    ASSERT_TRUE(part) << error;
    EXPECT_EQ(part->Kind(), alone->Kind());
    EXPECT_EQ(part->LengthMs(), alone->LengthMs());
    ASSERT_GT(part->LengthMs(), 0);
    platform::VideoFrame fromPart, fromFile;
    EXPECT_EQ(part->CurrentFrame(fromPart), alone->CurrentFrame(fromFile));
    EXPECT_EQ(fromPart.width, fromFile.width);
    Ends ends;
    // The clock runs on from case to case, so each end is measured from the time its own play
    // began.
    const int64_t start = Now();
    Play(*part, Record(ends));
    RunUntil(start + part->LengthMs() + 10);
    ASSERT_EQ(ends.seen.size(), 1u);
    EXPECT_EQ(ends.seen[0], std::make_pair(MediaEnd::kSuccessful, start + part->LengthMs()));
  }
}

TEST_F(HeadlessMediaTest, PartThatCannotPlayIsRefusedUnderItsName) {
  Track track;
  track.NoteOn(0).End(480);
  struct Case {
    std::string name;
    Bytes bytes;
    const char* textPart;
  };
  const Case cases[] = {
      {"track.mp3", Bytes(300, 'x'), "cannot be read as media"},
      {"track", Bytes(300, 'x'), "cannot be read as media"},
      {"track.mid", Wave(WaveFormat(), 100), "MIDI header"},
      {"track.wav", Midi(0, 480, {track}), "WAVE"},
      {"track.wav", Bytes(), "WAVE"},
  };
  std::shared_ptr<const platform::FileView> file;
  for (const Case& c : cases) {
    file = platform::OpenFileView(Write("whole.bin", c.bytes));
    ASSERT_TRUE(file);
    std::string error;
    EXPECT_FALSE(media_.OpenView(c.name, file, error));
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // that the message begins with the name given to OpenView rather than the path of the file the
    // bytes lie in.
    EXPECT_EQ(error.rfind("Cannot play the media file " + c.name + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.textPart), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(media_.OpenView("track.wav", nullptr, error));
  EXPECT_EQ(error, "Cannot open the media file track.wav");
}

TEST_F(HeadlessMediaTest, LongWaveInAViewIsReadOnlyForItsHeader) {
  // 1.5 GB of sound claimed, none of it read to open and play it: the
  // device reads the header, and the sound is for whoever renders it.
  constexpr int64_t kDataBytes = int64_t{1536} << 20;
  // The header claims 1.5 GB but the bytes made here are just its 44; the view below supplies the
  // rest as zeros, so the claim and the view's size agree.
  const Bytes wave = Wave(WaveFormat(), Bytes(), kDataBytes);
  ASSERT_EQ(wave.size(), 44u);
  auto view = std::make_shared<CountingView>(wave, 44 + kDataBytes);
  std::string error;
  auto device = media_.OpenView("track.wav", view, error);
  ASSERT_TRUE(device) << error;
  const WaveFormat format;
  // 1610612736 bytes are 805306368 blocks of 2 bytes, which at 8000 per second last 100663296 ms,
  // about 28 hours.
  EXPECT_EQ(device->LengthMs(), kDataBytes / format.blockAlign * 1000 / format.sampleRate);
  Play(*device, nullptr);
  RunUntil(20000);
  EXPECT_EQ(device->PositionMs(), 20000);
  EXPECT_LT(view->BytesRead(), 4096);
}

TEST(WaveDuration, NothingPastTheFormatAndTheDataIsRead) {
  // An empty data chunk, and then 64 MB of zeros: as many empty chunks of
  // 8 bytes.
  auto view = std::make_shared<CountingView>(Wave(WaveFormat(), 0), 44 + (int64_t{64} << 20));
  auto source = platform::ViewMediaSource(view);
  int64_t us = -1;
  std::string reason;
  EXPECT_TRUE(platform::ReadWaveDuration(*source, us, reason)) << reason;
  EXPECT_EQ(us, 0);
  // 64 MB of empty chunks would be 8388608 headers to walk. Once the format and the data chunk are
  // both known nothing later can change the duration, so reading has to stop within the first 44
  // bytes.
  EXPECT_LE(view->BytesRead(), 44);
}

}  // namespace
