// The music playlist on whole headless shows: track order with its pauses,
// the 16-bit pause, muting by the registry, the temporary track file, file
// extensions that are refused or that no device plays, and where each error
// surfaces; a track read where it lies in the package, and one copied out
// for devices that play files only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/thdtimer.h"
#include "show_fixture.h"
#include "vcl/MPlayer.h"

namespace {

using namespace showfixture;

struct Sample {
  int32_t track;
  bool playing;
  friend bool operator==(const Sample&, const Sample&) = default;
};

std::ostream& operator<<(std::ostream& out, const Sample& s) {
  return out << "{" << s.track << (s.playing ? ", playing}" : ", pause}");
}

// TrackIndex and whether a player exists, at each of the times.
std::multimap<int64_t, Probe> SampleAt(const std::vector<int64_t>& times, std::vector<Sample>& samples) {
  std::multimap<int64_t, Probe> probes;
  for (int64_t t : times)
    probes.emplace(t, [&samples](platform::HeadlessPlatform&) {
      // Samples are appended in the order the probes run, which lets a test compare them with a
      // list sorted by time. The vector is captured by reference and must outlive the run.
      samples.push_back({SaverForm->Show.TrackIndex, SaverForm->Show.AudioPlayer != nullptr});
    });
  return probes;
}

TEST(SaverAudio, TracksPlayInOrderWithTheirPauses) {
  TempDir dir;
  ShowBuilder show;
  // Three one-second tracks with pauses of 2, 0 and 0 seconds: track 0 from
  // 0, a pause of 2100 ms, track 1 from 3100, 100 ms, track 2 from 4200,
  // 100 ms, track 0 again from 5300.
  show.AddTrack({MidiFile(1000), "a.mid", 2});
  show.AddTrack({MidiFile(1000), "b.mid", 0});
  show.AddTrack({MidiFile(1000), "c.mid", 0});
  std::vector<Sample> samples;
  const RunResult run =
      Play(show.Write(dir), {}, SampleAt({500, 1500, 3050, 3150, 4150, 4250, 5250, 5350}, samples));
  ASSERT_TRUE(run.messages.empty());
  // TrackIndex moves on as soon as a track ends, so a sample taken in a pause carries the number
  // of the track to come. At 1500 track 0 has ended and the sample is {1, pause}; at 5250 the
  // index has wrapped to 0 while the last pause still runs.
  const std::vector<Sample> expected = {{0, true}, {1, false}, {1, false}, {1, true},
                                        {2, false}, {2, true}, {0, false}, {0, true}};
  EXPECT_EQ(samples, expected);
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverAudio, OneTrackRepeatsWithItsOwnPause) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(500), "loop.mid", 1});
  std::vector<Sample> samples;
  // 0..500 playing, pause 1100, 1600..2100 playing, 3200 again.
  Play(show.Write(dir), {}, SampleAt({250, 1000, 1700, 2500, 3300}, samples));
  // With a single track the index wraps to itself, so only the playing flag changes: 1000 lies in
  // the pause from 500 to 1600, 2500 in the one from 2100 to 3200.
  const std::vector<Sample> expected = {{0, true}, {0, false}, {0, true}, {0, false}, {0, true}};
  EXPECT_EQ(samples, expected);
}

TEST(SaverAudio, PauseIsTakenModulo65536) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "a.mid", 70});
  uint16_t interval = 0;
  // (70 x 1000 + 100) modulo 65536 = 4564.
  Play(show.Write(dir), {}, {{1500, [&](platform::HeadlessPlatform&) { interval = SaverForm->AudioTimer->Interval(); }}});
  // Read at 1500, after the track ended at 1000, when the timer is set to the pause: 70100 -
  // 65536.
  EXPECT_EQ(interval, 4564);
}

// Devices that play files only (the Windows host's) get each track copied
// out of the package.
RunOptions FilesOnly() {
  RunOptions options;
  options.mediaPlaysViews = false;
  return options;
}

TEST(SaverAudio, TrackFileLiesInThePrivateDirectoryOnlyWhileItPlays) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "C:\\Music\\song.MID", 1});
  std::string playing;
  bool presentWhilePlaying = false, goneInThePause = false;
  RunShow(show.Write(dir), FilesOnly(), {}, {{500, [&](platform::HeadlessPlatform&) {
                                playing = SaverForm->Show.AudioPlayer->FileName();
                                presentWhilePlaying = platform::FileExists(playing);
                              }},
                             {1500, [&](platform::HeadlessPlatform&) { goneInThePause = !platform::FileExists(playing); }}});
  EXPECT_EQ(playing, platform::PrivateTempDir() + "/track.MID");
  EXPECT_TRUE(presentWhilePlaying);
  EXPECT_TRUE(goneInThePause);
}

TEST(SaverAudio, WaveTrackPlaysOnTheWaveDevice) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({WavFile(800), "c:\\sounds\\chime.wav", 0});
  TMPDeviceTypes device = dtAutoSelect;
  std::vector<Sample> samples;
  auto probes = SampleAt({850, 950}, samples);
  probes.emplace(100, [&](platform::HeadlessPlatform&) { device = SaverForm->Show.AudioPlayer->DeviceType(); });
  Play(show.Write(dir), {}, probes);
  EXPECT_EQ(device, dtWaveAudio);
  // 800 ms of sound, then a pause of 100 ms.
  EXPECT_EQ(samples, (std::vector<Sample>{{0, false}, {0, true}}));
}

TEST(SaverAudio, MutedByTheUserNothingPlays) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "a.mid", 0});
  RunOptions options;
  options.saverValues["AudioMute"] = 1;
  bool silent = false;
  const RunResult run = RunShow(show.Write(dir), options, {}, {{100, [&](platform::HeadlessPlatform&) {
                                                                 // A missing player alone would also be true in a
                                                                 // pause; the stopped timer is what shows that no
                                                                 // track is due.
                                                                 silent = !SaverForm->Show.PlayMusic && SaverForm->Show.AudioPlayer == nullptr &&
                                                                          !SaverForm->AudioTimer->Enabled();
                                                               }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(silent);
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverAudio, KeyWithoutTheMuteValueStopsTheStartWithAMessage) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "a.mid", 0});
  RunOptions options;
  // Storing a different value makes the registry key exist, so the missing one is noticed. Tests
  // that store no values start without a message.
  options.saverValues["BgFullScreen"] = 0;
  const RunResult run = RunShow(show.Write(dir), options, {500});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "Failed to get data for 'AudioMute'.");
  EXPECT_EQ(run.presents, 0);
}

TEST(SaverAudio, TrackNoDeviceCanPlayIsSkippedAndReportedOnce) {
  struct Case {
    const char* fileName;
    std::vector<uint8_t> bytes;
    const char* reason;  // how the report begins after the track's name
  };
  // Names that are refused before anything is written (not letters and
  // digits), and files that no device plays, whatever their name.
  const Case cases[] = {
      {"tune.m d", MidiFile(1000), "its file name \"tune.m d\""},
      {"..\\..", MidiFile(1000), "its file name"},
      {"a/..", MidiFile(1000), "its file name"},
      {"song.xyz", std::vector<uint8_t>(300, 'x'), "Cannot play the media file "},
      {"x", std::vector<uint8_t>(300, 'x'), "Cannot play the media file "},
      {"broken.mid", std::vector<uint8_t>(300, 'x'), "Cannot play the media file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    TempDir dir;
    ShowBuilder show;
    // The bad track, then a good one of 1 s; pauses of 1 s after each.
    show.AddTrack({c.bytes, c.fileName, 1});
    show.AddTrack({MidiFile(1000), "good.mid", 1});
    std::vector<Sample> samples;
    // 0: skipped, pause 1100; 1100..2100 the good track, pause to 3200;
    // 3200 skipped again, pause to 4300; 4300 the good one. A minute on,
    // the show still runs its playlist.
    const RunResult run = Play(show.Write(dir), {60000}, SampleAt({50, 1500, 3250, 4500}, samples));
    EXPECT_TRUE(run.messages.empty());
    // A skip moves the index on at once, so at 50 and at 3250, just after track 0 was refused, the
    // sample already names track 1 while the skipped track's pause runs.
    const std::vector<Sample> expected = {{1, false}, {1, true}, {1, false}, {1, true}};
    EXPECT_EQ(samples, expected);
    ASSERT_EQ(run.reports.size(), 1u) << "reported once, however often the track comes round";
    const std::string prefix = std::string("The music track 0 is skipped: ") + c.reason;
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // report may vary.
    EXPECT_EQ(run.reports[0].rfind(prefix, 0), 0u) << run.reports[0];
    EXPECT_GT(run.presents, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

TEST(SaverAudio, TrackSkippedFromTheTimerLeavesTheShowRunning) {
  // After a start-up picture every RunAudio runs from a threaded timer,
  // where an error used to end the program.
  TempDir dir;
  ShowBuilder show;
  show.SetStartup(SolidJpeg(20, 20, RGBColor(200, 0, 0)), 500);
  // A pause of 0 still leaves 100 ms between tries, so this lone unplayable track comes round
  // hundreds of times before the probe at 61000, and yet a single report is expected.
  show.AddTrack({std::vector<uint8_t>(300, 'x'), "song.mp9", 0});
  bool waiting = false;
  const RunResult run = Play(show.Write(dir), {}, {{61000, [&](platform::HeadlessPlatform&) {
                                                     // No player with the timer enabled means that the
                                                     // playlist is between two tries; had the error
                                                     // stopped the music, the timer would be off, as in
                                                     // MissingPauseStopsTheMusicWithAMessage.
                                                     waiting = SaverForm->Show.AudioPlayer == nullptr && SaverForm->AudioTimer->Enabled();
                                                   }}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverAudio, ShortSourceNameIsTheWholeExtension) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "mid", 0});
  std::string playing;
  const RunResult run = RunShow(show.Write(dir), FilesOnly(), {}, {{500, [&](platform::HeadlessPlatform&) {
                                                     if (SaverForm->Show.AudioPlayer) playing = SaverForm->Show.AudioPlayer->FileName();
                                                   }}});
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(playing, platform::PrivateTempDir() + "/track.mid");
}

TEST(SaverAudio, MissingPauseStopsTheMusicWithAMessage) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "a.mid", 0});
  show.Set("TimeBetweenTracks0", "");
  bool stopped = false;
  const RunResult run = Play(show.Write(dir), {}, {{3000, [&](platform::HeadlessPlatform&) {
                                                     // The timer must be off as well, since an ordinary
                                                     // pause has no player either. The track's one second
                                                     // of sound is over long before 3000.
                                                     stopped = SaverForm->Show.AudioPlayer == nullptr && !SaverForm->AudioTimer->Enabled();
                                                   }}});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].text, "'' is not a valid integer value.");
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverAudioDeathTest, TrackMissingFromThePackageEndsTheProgramFromTheTimer) {
  // The show runs threaded timers, and the threadsafe style starts the test program anew for the
  // child instead of only forking it, so this test body, with its directory and package, runs
  // again there up to EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(500), "a.mid", 0});
  show.Set("AudioNo", "2");  // no track 1 in the package
  show.Set("TimeBetweenTracks1", "0");
  show.Set("AudioFile1", "b.mid");
  const std::string scr = show.Write(dir);
  RunOptions options;
  // EXPECT_EXIT compares its pattern with what the child writes to standard error, so the message
  // text has to be echoed there.
  options.echoMessages = true;
  // Track 0 ends at 500 and the pause adds 100 ms, so track 1 is asked for from the timer at about
  // 600, well before 2000.
  EXPECT_EXIT(RunShow(scr, options, {2000}), ::testing::ExitedWithCode(1),
              "Application Error.*'' is not a valid integer value");
}

TEST(SaverAudio, ClosingWhileATrackPlaysLeavesNoFile) {
  TempDir dir;
  ShowBuilder show;
  // The track lasts 10 s and the show is closed at 2000, so the player is still busy when the form
  // is destroyed.
  show.AddTrack({MidiFile(10000), "a.mid", 0});
  // Whether a player is left once FormDestroy ran, just before the form goes.
  bool playerAfter = true;
  const RunResult run = Play(show.Write(dir), {}, {{1900, [&](platform::HeadlessPlatform&) {
                                                   const TNotifyEvent formDestroy = SaverForm->OnDestroy();
                                                   // The wrapper calls the form's own handler first and
                                                   // looks for the player afterwards; the other way
                                                   // round it would see the player before the cleanup.
                                                   // The saved handler is captured by value because
                                                   // this probe has returned by the time the form is
                                                   // destroyed.
                                                   SaverForm->SetOnDestroy([formDestroy, &playerAfter](TComponent* sender) {
                                                     formDestroy(sender);
                                                     playerAfter = SaverForm->Show.AudioPlayer != nullptr;
                                                   });
                                                 }}},
                             2000);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.leftFiles.empty());
  // The flag is still true if the wrapped handler never ran, so this also proves that it was
  // called.
  EXPECT_FALSE(playerAfter);
}

TEST(SaverAudio, TrackPlaysWhereItLiesWithNoTemporaryFile) {
  TempDir dir;
  ShowBuilder show;
  show.AddTrack({MidiFile(1000), "C:\\Music\\song.MID", 1});
  std::string playing;
  TMPDeviceTypes device = dtAutoSelect;
  std::vector<std::string> filesWhilePlaying{"not looked at"};
  const RunResult run = Play(show.Write(dir), {}, {{500, [&](platform::HeadlessPlatform&) {
                                                     playing = SaverForm->Show.AudioPlayer->FileName();
                                                     device = SaverForm->Show.AudioPlayer->DeviceType();
                                                     filesWhilePlaying = TempFiles();
                                                   }}});
  EXPECT_TRUE(run.messages.empty());
  // Named as its file would be, for the device's choice and in reports.
  EXPECT_EQ(playing, "track.MID");
  EXPECT_EQ(device, dtSequencer);
  EXPECT_TRUE(filesWhilePlaying.empty());
  EXPECT_TRUE(run.leftFiles.empty());
}

TEST(SaverAudio, TracksKeepTheirTimesWhetherReadInPlaceOrCopiedOut) {
  // A MIDI track of 1 s with a pause of 2 s, a wave track of 800 ms with
  // none, a track no device plays: 0..1000, pause to 3100; 3100..3900,
  // pause to 4000; skipped, pause to 4100; the first again from 4100.
  const std::vector<int64_t> times = {500, 1500, 3050, 3150, 3850, 3950, 4050, 4150, 5050, 5150};
  const std::vector<Sample> expected = {{0, true},  {1, false}, {1, false}, {1, true}, {1, true},
                                        {2, false}, {0, false}, {0, true},  {0, true}, {1, false}};
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "read in place" : "copied out");
    TempDir dir;
    ShowBuilder show;
    show.AddTrack({MidiFile(1000), "a.mid", 2});
    show.AddTrack({WavFile(800), "b.wav", 0});
    show.AddTrack({std::vector<uint8_t>(300, 'x'), "c.mp3", 0});
    RunOptions options;
    options.mediaPlaysViews = inPlace;
    std::vector<Sample> samples;
    const RunResult run = RunShow(show.Write(dir), options, {}, SampleAt(times, samples));
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(samples, expected);
    ASSERT_EQ(run.reports.size(), 1u);
    const std::string prefix = "The music track 2 is skipped: Cannot play the media file ";
    EXPECT_EQ(run.reports[0].rfind(prefix, 0), 0u) << run.reports[0];
    EXPECT_NE(run.reports[0].find("track.mp3: the file cannot be read as media"), std::string::npos)
        << run.reports[0];
    EXPECT_TRUE(run.leftFiles.empty());
  }
}

// The bytes this process has read through read and pread so far, as the
// kernel counts them for it.
int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST(SaverAudio, LongWaveTrackIsReadOnlyAsFarAsItPlays) {
  // A track whose header claims 200 MB of 16-bit stereo silence at 44100
  // Hz (about 19 minutes), over a sparse end of the package file: the
  // directory points past the settings block at it.
  constexpr int64_t kDataBytes = int64_t{200} << 20;
  TempDir dir;
  ShowBuilder show = StillBackgroundShow(RGBColor(20, 30, 120));
  show.AddTrack({WavFile(100), "long.wav", 0});
  const std::string scr = show.Write(dir);
  const auto end = static_cast<int64_t>(std::filesystem::file_size(scr));
  show.SetDirectory("AudioPointer0", std::to_string(end));
  show.SetDirectory("AudioCount0", std::to_string(44 + kDataBytes));
  ASSERT_EQ(show.Write(dir), scr);
  ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(scr)), end) << "the directory's room keeps the offsets";
  {
    std::string header = "RIFF____WAVEfmt ____________________data____";
    ASSERT_EQ(header.size(), 44u);
    auto put = [&header](size_t at, uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) header[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    put(4, static_cast<uint32_t>(36 + kDataBytes), 4);
    put(16, 16, 4);
    put(20, 1, 2);  // PCM
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 176400, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    put(40, static_cast<uint32_t>(kDataBytes), 4);
    std::ofstream(scr, std::ios::binary | std::ios::app) << header;
  }
  std::filesystem::resize_file(scr, static_cast<std::uintmax_t>(end + 44 + kDataBytes));

  const int64_t before = BytesReadSoFar();
  ASSERT_GE(before, 0) << "no /proc/self/io";
  int64_t lengthMs = 0;
  std::vector<std::string> filesWhilePlaying{"not looked at"};
  const RunResult run = Play(scr, {}, {{3000, [&](platform::HeadlessPlatform&) {
                                          if (SaverForm->Show.AudioPlayer) lengthMs = SaverForm->Show.AudioPlayer->Length();
                                          filesWhilePlaying = TempFiles();
                                        }}});
  const int64_t read = BytesReadSoFar() - before;
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.reports.empty());
  EXPECT_EQ(lengthMs, (kDataBytes / 4 * 1000000 / 44100 + 500) / 1000);
  EXPECT_TRUE(filesWhilePlaying.empty());
  // The pictures, the settings and the header: a few hundred kilobytes
  // at most, nothing like the track's 200 MB.
  EXPECT_LT(read, 10 << 20) << read << " bytes read";
  EXPECT_TRUE(run.leftFiles.empty());
}

}  // namespace
