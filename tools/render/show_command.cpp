// zembra-render show: plays a show through the engine's own entry, in saver
// mode, on the headless platform, and writes what the screen shows at the
// requested times.
//
//   zembra-render show FILE.scr [--size WxH] [--colors true|256]
//       [--registry FILE] (--at T1,T2,... | --every MS --until MS)
//       (--out DIR | --gif FILE) [--wav FILE]
//   zembra-render show FILE.scr --video FILE.(mp4|mkv|webm) [--fps N]
//       [--until MS] [--quality N] [--no-audio] [--wav FILE] ...
//
// Virtual time 0 is the program start. After the last time the window is
// closed as a key press would close it, and the command exits with the
// engine's exit code. Message boxes go to standard error as
// "message: TITLE: TEXT".
//
// A video holds the frames at i * 1000 / fps ms (truncated to whole ms, the
// clock's unit) for every i with that time before --until, and the show's
// sound from 0 to --until, mixed from what the show's sound devices played.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/args.h"
#include "common/output_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/sound_font.h"
#include "render/audio_mix.h"
#include "render/commands.h"
#include "render/export_calls.h"
#include "render/gif_export.h"
#include "render/png_io.h"
#include "render/progress.h"
#include "render/video_export.h"
#include "show/engine.h"
#include "show/f_saver.h"
#include "show/format/keys.h"
#include "show/package.h"
#include "scrplus/ScrTimer.h"
#include "vcl/Timer.h"
#include "show/size_limits.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace {

// After the closing key, the show gets this long (virtual time) to end
// before the run is stopped: a show whose window does not close (a password
// check that keeps failing) must not keep the command running.
constexpr int64_t kCloseGraceMs = 60000;

// A sound file's length when --until is not given, and a video's when the
// show has no pictures to pass through.
constexpr int64_t kDefaultLengthMs = 60000;
// The longest run, and the latest time of any frame: what a time in ms of
// --at can say.
constexpr int64_t kMaxTimeMs = toolargs::kMaxMilliseconds;

// A video without --until ends after one whole pass of the show, but never
// later than this (a pass of a very long show is cut).
constexpr int64_t kMostPassMs = 6 * 3600 * 1000;

// The screen a show is made for: its "ReferenceScreen" (written by the
// packer), or else 1920 x 1080.
std::string ReferenceScreen(const std::string& path) {
  std::string size = "1920x1080";
  try {
    platform::HeadlessOptions options;
    options.modulePath = path;
    platform::HeadlessPlatform headless(options);
    TShowPackage package;
    package.OpenPackage(TPackageSide::psDialog);
    const std::string given = ReadValue(package.SettingsList, format::key::ReferenceScreen);
    // Any size the package names; one too large for a run is refused
    // with --size's reason.
    int32_t w = 0, h = 0;
    if (toolargs::ReadSize(given, INT32_MAX, w, h)) size = given;
  } catch (const std::exception&) {
    // A file that cannot be read is reported when it plays.
  }
  return size;
}

// Writes each frame as it is taken.
class TFrameSink {
 public:
  virtual ~TFrameSink() = default;
  virtual bool Write(int64_t timeMs, platform::HeadlessImage frame, std::string& error) = 0;
};

// Each frame goes to a worker thread of the pool, which writes it while the
// show plays on.
class TPngSink : public TFrameSink {
 public:
  TPngSink(std::string dir, std::vector<outfile::TInput> inputs) : dir_(std::move(dir)), inputs_(std::move(inputs)) {}
  bool Write(int64_t timeMs, platform::HeadlessImage frame, std::string& error) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%07lld.png", static_cast<long long>(timeMs));
    std::string path = (std::filesystem::path(dir_) / name).string();
    // No frame over a file the run reads (a show named like a frame).
    error = outfile::CheckTarget(path, inputs_);
    if (!error.empty()) return false;
    return pool_.Submit(std::move(frame.pixels), frame.width, frame.height, std::move(path), error);
  }
  // Waits until every frame is written.
  bool Finish(std::string& error) { return pool_.Finish(error); }

 private:
  std::string dir_;
  std::vector<outfile::TInput> inputs_;
  TPngWriterPool pool_;
};

// Rounded to hundredths from the time itself, so that delays do not drift.
int64_t Centiseconds(int64_t timeMs) { return (timeMs + 5) / 10; }

class TGifPaletteSink : public TFrameSink {
 public:
  explicit TGifPaletteSink(TGifPalette& palette) : palette_(palette) {}
  bool Write(int64_t /*timeMs*/, platform::HeadlessImage frame, std::string& error) override {
    return palette_.AddFrame(frame.pixels.data(), error);
  }

 private:
  TGifPalette& palette_;
};

class TGifSink : public TFrameSink {
 public:
  explicit TGifSink(TGifExport& gif) : gif_(gif) {}
  bool Write(int64_t timeMs, platform::HeadlessImage frame, std::string& error) override {
    return gif_.AddFrame(frame.pixels.data(), Centiseconds(timeMs), error);
  }

 private:
  TGifExport& gif_;
};

// The show's sound, mixed as the show plays, into a wave file, a video's
// audio stream or both.
class TSoundTrack {
 public:
  explicit TSoundTrack(const std::vector<platform::MediaPlay>& plays) : mix_(plays, platform::SoundFontPath()) {}
  bool OpenWave(const std::string& path, std::string& error) {
    wave_ = std::make_unique<TWaveWriter>();
    return wave_->Open(path, error);
  }
  void SetVideo(TVideoExport* video) { video_ = video; }

  // The sound up to timeMs. A file that cannot be decoded is reported each
  // time it plays, and mixed as silence.
  bool Advance(int64_t timeMs, std::string& error) {
    std::string reason;
    if (!mix_.Render(timeMs, samples_, reason)) {
      std::fprintf(stderr, "zembra-render show: cannot play the sound of %s\n", reason.c_str());
    }
    if (wave_ && !wave_->Write(samples_, error)) return false;
    return video_ == nullptr || video_->AddAudio(std::move(samples_), error);
  }
  bool Close(std::string& error) { return !wave_ || wave_->Close(error); }
  // Mixes the sound up to timeMs and leaves it out (a video that starts
  // later).
  void Skip(int64_t timeMs) {
    std::string reason;
    if (!mix_.Render(timeMs, samples_, reason)) {
      std::fprintf(stderr, "zembra-render show: cannot play the sound of %s\n", reason.c_str());
    }
    samples_.clear();
  }

 private:
  TAudioMix mix_;
  std::unique_ptr<TWaveWriter> wave_;
  TVideoExport* video_ = nullptr;
  std::vector<float> samples_;
};

class TVideoSink : public TFrameSink {
 public:
  TVideoSink(TVideoExport& video, TSoundTrack* sound) : video_(video), sound_(sound) {}
  bool Write(int64_t timeMs, platform::HeadlessImage frame, std::string& error) override {
    if (sound_ != nullptr && !sound_->Advance(timeMs, error)) return false;
    return video_.AddFrame(std::move(frame.pixels), error);
  }

 private:
  TVideoExport& video_;
  TSoundTrack* sound_;
};

// What the screen shows: the active window's client area at the screen's
// top-left (the saver window covers it all) on black.
platform::HeadlessImage TakeScreen(platform::HeadlessDisplay& display) {
  platform::HeadlessImage screen;
  screen.width = display.ScreenWidth();
  screen.height = display.ScreenHeight();
  screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
  platform::HeadlessWindow* window = display.ActiveWindow();
  if (window == nullptr) return screen;
  platform::HeadlessImage shot = window->Screenshot();
  if (shot.width == screen.width && shot.height == screen.height) return shot;
  const int width = std::min(shot.width, screen.width);
  for (int y = 0; y < std::min(shot.height, screen.height); ++y) {
    std::copy_n(&shot.pixels[static_cast<size_t>(y) * shot.width], width,
                &screen.pixels[static_cast<size_t>(y) * screen.width]);
  }
  return screen;
}

// The GIF being written, for a show's fatal error.
TGifExport* FatalGif = nullptr;

void Report(const std::string& error, bool& failed) {
  std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
  failed = true;
}

// One run of the show, and what it captures.
struct TRun {
  platform::HeadlessOptions options;
  // The frames' times, rising: frame i of count at timeOf(i), made one at
  // a time as the run reaches them.
  int64_t count = 0;
  std::function<int64_t(int64_t)> timeOf;
  int64_t lengthMs = 0;        // the sound covers 0 to this
  bool endsAfterFrames = false;  // the run ends at lengthMs, not at the last frame
  // The sound is mixed up to every multiple of this before the length, so
  // that a long sound file is written as the show plays (0: the frames'
  // sink mixes it, a video's).
  int64_t soundStepMs = 0;
  // A video without --until ends at the first frame after every picture was
  // shown once (the show's first whole pass); one that starts later (fromMs)
  // leaves the sound before it out.
  bool endAtPass = false;
  int64_t fromMs = 0;
  int64_t localTimeMs = 0;       // the wall clock's time at the start
};

// Plays the show once in saver mode: the frames at the run's times go to
// sink (when there is one), the sound up to each frame and up to the length
// to sound (when there is one; plays is its play log). Returns the engine's
// exit code, or 2 when the headless platform cannot be made; failed is set
// when the sink or the sound failed (and the reason printed).
int PlayShow(const TRun& run, TFrameSink* sink, TSoundTrack* sound, std::vector<platform::MediaPlay>* plays,
             TProgress* progress, bool& failed) {
  std::unique_ptr<platform::HeadlessPlatform> headless;
  try {
    headless = std::make_unique<platform::HeadlessPlatform>(run.options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zembra-render show: %s\n", e.what());
    failed = true;
    return 2;
  }
  if (plays != nullptr) headless->Media().RecordPlays(plays);
  headless->Clock().SetLocalOriginMs(run.localTimeMs);

  // The captures run as loop timers, between the engine's own events, each
  // started by the one before. They come before the engine's events due at
  // their time, exactly as for --at with that time alone.
  platform::EventLoop& loop = headless->Loop();
  platform::HeadlessDisplay& display = headless->Display();
  std::string error;
  int64_t written = 0;
  auto close = [&] {
    display.InjectKey();
    loop.StartTimer(loop.GetClock().NowMs() + kCloseGraceMs, 0, [&loop] {
      std::fprintf(stderr, "zembra-render show: the show did not end after the closing key\n");
      loop.Quit();
    });
  };
  // The end of the first whole pass, once seen: every picture's display
  // time that ends counts, and the pass is over when each picture had one
  // (the next picture's transition begins then). Looked at every
  // millisecond, the clock's unit.
  int64_t passEnd = -1;
  int shown = 0;
  bool displaying = false;
  if (run.endAtPass) {
    loop.StartTimer(0, 1, [&] {
      const TSaverForm* form = SaverForm;
      if (passEnd >= 0 || form == nullptr || form->BgDisplayTimer == nullptr) return;
      // A show without pictures to pass through: the usual length.
      if (form->Show.BgSlotCount == 0 && form->FrameTimer != nullptr && form->FrameTimer->Enabled()) {
        passEnd = std::max(loop.GetClock().NowMs(), run.fromMs + kDefaultLengthMs);
        return;
      }
      const bool now = form->BgDisplayTimer->Enabled();
      if (displaying && !now && form->Show.BgSlotCount > 0 && ++shown >= form->Show.BgSlotCount) {
        passEnd = loop.GetClock().NowMs();
      }
      displaying = now;
    });
  }
  std::function<void(int64_t)> capture = [&](int64_t i) {
    const int64_t timeMs = run.timeOf(i);
    const bool last = i + 1 == run.count && !run.endsAfterFrames;
    loop.StartLeadingTimer(timeMs, [&, i, timeMs, last] {
      if (failed) return;
      if (passEnd >= 0 && timeMs >= passEnd) {
        if (sound != nullptr && !sound->Advance(passEnd, error)) Report(error, failed);
        if (progress != nullptr) progress->Update(timeMs - run.fromMs, written);
        close();
        return;
      }
      if (i == 0 && sound != nullptr && run.fromMs > 0) sound->Skip(run.fromMs);
      if (sink != nullptr && !sink->Write(timeMs, TakeScreen(display), error)) {
        Report(error, failed);
        close();
        return;
      }
      if (progress != nullptr) progress->Update(timeMs - run.fromMs, ++written);
      if (last) {
        // Frames and a sound file: the sound up to the last frame's time.
        if (sound != nullptr && !sound->Advance(run.lengthMs, error)) Report(error, failed);
        close();
      } else if (i + 1 < run.count) {
        capture(i + 1);
      }
    });
  };
  if (run.count > 0) capture(0);
  std::function<void(int64_t)> mixSound = [&](int64_t timeMs) {
    loop.StartLeadingTimer(timeMs, [&, timeMs] {
      if (failed) return;
      if (!sound->Advance(timeMs, error)) {
        Report(error, failed);
        close();
        return;
      }
      if (timeMs + run.soundStepMs < run.lengthMs) mixSound(timeMs + run.soundStepMs);
    });
  };
  if (sound != nullptr && run.soundStepMs > 0 && run.soundStepMs < run.lengthMs) mixSound(run.soundStepMs);
  if (run.endsAfterFrames) {
    loop.StartTimer(run.lengthMs, 0, [&] {
      if (!failed && sound != nullptr && !sound->Advance(run.lengthMs, error)) Report(error, failed);
      if (progress != nullptr) progress->Update(run.lengthMs - run.fromMs, written);
      close();
    });
  }

  std::string scr = run.options.modulePath;
  char slashS[] = "/s";
  char* engineArgv[] = {scr.data(), slashS, nullptr};
  return RunEngine(2, engineArgv);
}

// The first run of a GIF export: every frame into one palette for the
// whole show. It runs in a child process, because a show whose handler
// fails ends its process at once: then only the child ends, and the GIF is
// made with a palette per frame instead (the second run ends the same way,
// with the frames up to there). The child says nothing; the second run
// reports what the show reports. Call it while no other thread runs.
void MakeShowPalette(const TRun& run, TGifColors& palette) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    outfile::DetachChildFromCleanUp();
    ::close(pipeFds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
    TGifPalette maker;
    std::string error;
    bool failed = false;
    TGifColors colors;
    if (maker.Open(run.options.screenWidth, run.options.screenHeight, error)) {
      TGifPaletteSink sink(maker);
      PlayShow(run, &sink, nullptr, nullptr, nullptr, failed);
      if (!failed && maker.Finish(colors, error)) {
        const auto bytes = static_cast<ssize_t>(colors.size() * sizeof(uint32_t));
        if (::write(pipeFds[1], colors.data(), static_cast<size_t>(bytes)) != bytes) colors.clear();
      }
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  TGifColors colors(256);
  size_t got = 0;
  const size_t want = colors.size() * sizeof(uint32_t);
  auto* bytes = reinterpret_cast<char*>(colors.data());
  while (child > 0 && got < want) {
    const ssize_t n = ::read(pipeFds[0], bytes + got, want - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(pipeFds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (got == want) palette = std::move(colors);
}

// The command line of the show command, as given; the numbers are read
// where their range is known.
struct TShowArgs {
  std::string file, size, colors = "true", registry, at, out, gifPath, videoPath, wavPath, clock = "00:00";
  std::string every, until, from = "0", fps = "30", quality;
  bool noAudio = false, quiet = false, progressLines = false;
  // Which of the options were given.
  bool atGiven = false, everyGiven = false, untilGiven = false, outGiven = false, gifGiven = false,
       videoGiven = false, qualityGiven = false;
  bool Wave() const { return !wavPath.empty(); }
};

// Reads the command line into args. Returns -1 to go on, or the exit code
// (help, or a line the parser refuses).
int ParseShowArgs(int argc, char** argv, TShowArgs& a) {
  CLI::App app{"Plays a show in saver mode in virtual time and writes what the screen shows.",
               "zembra-render show"};
  app.add_option("file", a.file, "the .scr to play")->required();
  app.add_option("--size", a.size,
                 "screen size WxH (default: the show's reference screen, 1920x1080 unless it names one)");
  app.add_option("--colors", a.colors, "display colours: true or 256 (default true)");
  app.add_option("--clock", a.clock, "the local time the show starts at, HH:MM (default 00:00)");
  app.add_option("--registry", a.registry,
                 "registry key file; created when missing, keeps what the show writes "
                 "(default: a fresh empty store)");
  auto* atOption = app.add_option("--at", a.at, "times in ms, comma-separated");
  auto* everyOption = app.add_option("--every", a.every, "a frame every MS milliseconds from 0");
  auto* untilOption = app.add_option("--until", a.until,
                                     "the last time for --every, in ms; for --video and --wav the length "
                                     "(default: a video one whole pass of the show, every picture once; "
                                     "a sound file 60000)");
  auto* fromOption =
      app.add_option("--from", a.from, "the video starts at this time of the show, in ms (default 0)");
  auto* outOption = app.add_option("--out", a.out, "directory for frame-TTTTTTT.png files");
  auto* gifOption = app.add_option("--gif", a.gifPath, "write an animated GIF instead");
  auto* videoOption = app.add_option("--video", a.videoPath,
                                     "write a video with the show's sound: .mp4 or .mkv (H.264, AAC) "
                                     "or .webm (VP9, Opus)");
  auto* fpsOption = app.add_option("--fps", a.fps, "frames per second of the video (default 30)");
  auto* qualityOption = app.add_option("--quality", a.quality,
                                       "the video encoder's constant rate factor, lower is better: "
                                       "H.264 0-51 (default 23), VP9 0-63 (default 32)");
  auto* noAudioOption = app.add_flag("--no-audio", a.noAudio, "leave the sound out of the video");
  app.add_option("--wav", a.wavPath, "also write the show's sound as a 48 kHz 16-bit stereo wave file");
  app.add_flag("--quiet", a.quiet, "print no progress line on a terminal");
  app.add_flag("--progress-lines", a.progressLines,
               "print 'progress DONE_MS TOTAL_MS' lines on standard error, for a program to read");
  atOption->excludes(everyOption)->excludes(untilOption);
  everyOption->needs(untilOption);
  outOption->excludes(gifOption);
  for (CLI::Option* other : {atOption, everyOption, outOption, gifOption}) videoOption->excludes(other);
  fpsOption->needs(videoOption);
  fromOption->needs(videoOption);
  qualityOption->needs(videoOption);
  noAudioOption->needs(videoOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  a.atGiven = atOption->count() > 0;
  a.everyGiven = everyOption->count() > 0;
  a.untilGiven = untilOption->count() > 0;
  a.outGiven = outOption->count() > 0;
  a.gifGiven = gifOption->count() > 0;
  a.videoGiven = videoOption->count() > 0;
  a.qualityGiven = qualityOption->count() > 0;
  return -1;
}

// The screen of the run: --size (or the show's reference screen) and
// --colors. False, with the reason printed, when either is wrong.
bool ReadScreen(const TShowArgs& a, int& width, int& height, int64_t& colorCount) {
  const std::string size = a.size.empty() ? ReferenceScreen(a.file) : a.size;
  if (!toolargs::ReadSize(size, kMaxDrawnSide, width, height)) {
    std::fprintf(stderr, "zembra-render show: %s\n", toolargs::SizeMessage("--size", kMaxDrawnSide).c_str());
    return false;
  }
  if (a.colors == "true") {
    colorCount = platform::kTrueColors;
  } else if (a.colors == "256") {
    colorCount = platform::kPaletteColors;
  } else {
    std::fprintf(stderr, "zembra-render show: --colors must be true or 256\n");
    return false;
  }
  return true;
}

// The times to capture and the length of the run (the sound covers it),
// and a video's start, rate and quality (-1: the format's default).
struct TCaptures {
  std::vector<int64_t> times;  // --at's
  int64_t count = 0;
  std::function<int64_t(int64_t)> timeOf;
  int64_t lengthMs = 0;
  int64_t fromMs = 0;
  int fps = 30;
  int quality = -1;
};

// Works the captures out from --video, --at, --every and --until (or the
// sound file's length). False, with the reason printed, when they are
// wrong or name no output. c must stay where it is: timeOf reads c.times.
bool PlanCaptures(const TShowArgs& a, int width, int height, TCaptures& c) {
  const bool video = a.videoGiven;
  if (video) {
    if (VideoFormatForPath(a.videoPath) == nullptr) {
      std::fprintf(stderr, "zembra-render show: --video writes .mp4, .mkv or .webm files\n");
      return false;
    }
    int64_t fps = 0;
    if (!toolargs::ReadInteger(a.fps, 1, 240, fps)) {
      std::fprintf(stderr, "zembra-render show: %s\n", toolargs::RangeMessage("--fps", 1, 240).c_str());
      return false;
    }
    c.fps = static_cast<int>(fps);
    int most = 0;  // the format's highest quality number
    VideoQualityFits(a.videoPath, 0, most);
    int64_t quality = -1;
    if (a.qualityGiven && !toolargs::ReadInteger(a.quality, 0, most, quality)) {
      std::fprintf(stderr, "zembra-render show: %s for this format\n",
                   toolargs::RangeMessage("--quality", 0, most).c_str());
      return false;
    }
    c.quality = static_cast<int>(quality);
    if (width % 2 != 0 || height % 2 != 0) {
      std::fprintf(stderr, "zembra-render show: a video's --size must have an even width and height\n");
      return false;
    }
    c.lengthMs = kMostPassMs;
    if (a.untilGiven && !toolargs::ReadMilliseconds(a.until, 1, c.lengthMs)) {
      std::fprintf(stderr, "zembra-render show: %s for --video\n",
                   toolargs::RangeMessage("--until", 1, kMaxTimeMs, "ms").c_str());
      return false;
    }
    if (!toolargs::ReadInteger(a.from, 0, kMaxTimeMs - c.lengthMs, c.fromMs)) {
      std::fprintf(stderr, "zembra-render show: %s\n",
                   toolargs::RangeMessage("--from", 0, kMaxTimeMs - c.lengthMs, "ms").c_str());
      return false;
    }
    // Frame i at fromMs + i * 1000 / fps for every i with that time before
    // the end.
    c.count = (c.lengthMs * c.fps + 999) / 1000;
    c.timeOf = [fps = c.fps, from = c.fromMs](int64_t i) { return from + i * 1000 / fps; };
    c.lengthMs += c.fromMs;
  } else if (a.atGiven) {
    if (!toolargs::ReadNumberList(a.at, 0, kMaxTimeMs, 0, c.times)) {
      std::fprintf(stderr, "zembra-render show: --at takes times in ms >= 0, e.g. 0,500,1000\n");
      return false;
    }
  } else if (a.everyGiven) {
    int64_t every = 0, until = 0;
    if (!toolargs::ReadMilliseconds(a.every, 1, every) || !toolargs::ReadMilliseconds(a.until, 0, until)) {
      std::fprintf(stderr, "zembra-render show: --every needs MS 1 to %lld and --until MS 0 to %lld\n",
                   static_cast<long long>(kMaxTimeMs), static_cast<long long>(kMaxTimeMs));
      return false;
    }
    c.count = until / every + 1;
    c.timeOf = [every](int64_t i) { return i * every; };
  } else if (!a.Wave()) {
    std::fprintf(stderr, "zembra-render show: give --at or --every and --until\n");
    return false;
  }
  if (!c.times.empty()) {
    std::sort(c.times.begin(), c.times.end());
    c.times.erase(std::unique(c.times.begin(), c.times.end()), c.times.end());
    c.count = static_cast<int64_t>(c.times.size());
    c.timeOf = [&times = c.times](int64_t i) { return times[static_cast<size_t>(i)]; };
  }
  if (!video) {
    if (c.count > 0) {
      c.lengthMs = c.timeOf(c.count - 1);
    } else {
      c.lengthMs = kDefaultLengthMs;
      if (a.untilGiven && !toolargs::ReadMilliseconds(a.until, 1, c.lengthMs)) {
        std::fprintf(stderr, "zembra-render show: %s for --wav\n",
                     toolargs::RangeMessage("--until", 1, kMaxTimeMs, "ms").c_str());
        return false;
      }
    }
  }
  if (!video && c.count > 0 && !a.outGiven && !a.gifGiven) {
    std::fprintf(stderr, "zembra-render show: give --out DIR, --gif FILE or --video FILE\n");
    return false;
  }
  if (!video && c.count == 0 && !a.Wave()) {
    std::fprintf(stderr, "zembra-render show: give --out DIR, --gif FILE or --video FILE\n");
    return false;
  }
  return true;
}

// Before anything is opened for writing: the show is a file, and no output
// lies over a file the run reads (through any link), in a FIFO or a device,
// or over another output of the run. False, with the reason printed,
// otherwise; inputs are the files the run reads.
bool CheckFiles(const TShowArgs& a, std::vector<outfile::TInput>& inputs) {
  if (!std::filesystem::is_regular_file(a.file)) {
    std::fprintf(stderr, "zembra-render show: %s: no such file\n", a.file.c_str());
    return false;
  }
  inputs = outfile::IdentifyInputs({a.file, a.registry});
  std::vector<std::pair<std::string, std::string>> targets;
  if (!a.registry.empty()) targets.emplace_back("--registry", a.registry);
  if (a.videoGiven) targets.emplace_back("--video", a.videoPath);
  if (a.gifGiven) targets.emplace_back("--gif", a.gifPath);
  if (a.Wave()) targets.emplace_back("--wav", a.wavPath);
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string refused =
        i == 0 && !a.registry.empty() ? "" : outfile::CheckTarget(targets[i].second, inputs);
    if (!refused.empty()) {
      std::fprintf(stderr, "zembra-render show: %s %s\n", targets[i].first.c_str(), refused.c_str());
      return false;
    }
    for (size_t j = 0; j < i; ++j) {
      if (outfile::SameTarget(targets[i].second, targets[j].second)) {
        std::fprintf(stderr, "zembra-render show: %s and %s name the same file, %s\n", targets[j].first.c_str(),
                     targets[i].first.c_str(), targets[i].second.c_str());
        return false;
      }
    }
  }
  return true;
}

// The run of the show: its screen, registry, start time and captures.
// False, with the reason printed, when --clock is wrong.
bool MakeRun(const TShowArgs& a, int width, int height, int64_t colorCount, const TCaptures& c, TRun& run) {
  run.options.screenWidth = width;
  run.options.screenHeight = height;
  run.options.colorCount = colorCount;
  run.options.registryFile = a.registry;
  // One or two digits each side of the colon.
  const size_t colon = a.clock.find(':');
  const bool digits = colon >= 1 && colon <= 2 && a.clock.size() - colon >= 2 && a.clock.size() - colon <= 3;
  int64_t hours = -1, minutes = -1;
  if (!digits || !toolargs::ReadInteger(std::string_view(a.clock).substr(0, colon), 0, 23, hours) ||
      !toolargs::ReadInteger(std::string_view(a.clock).substr(colon + 1), 0, 59, minutes)) {
    std::fprintf(stderr, "zembra-render show: --clock must be HH:MM, like 09:41\n");
    return false;
  }
  run.localTimeMs = (hours * 60 + minutes) * int64_t{60000};
  run.options.modulePath = std::filesystem::absolute(a.file).string();
  run.options.lockTable = "zembra-render";
  run.count = c.count;
  run.timeOf = c.timeOf;
  run.lengthMs = c.lengthMs;
  run.endAtPass = a.videoGiven && !a.untilGiven;
  run.fromMs = c.fromMs;
  // A video and a sound file end at the length, after the last frame.
  run.endsAfterFrames = a.videoGiven || c.count == 0;
  if (!a.videoGiven) run.soundStepMs = 10000;
  return true;
}

// Where the run's frames and sound go.
struct TOutputs {
  std::unique_ptr<TVideoExport> videoFile;
  std::vector<platform::MediaPlay> plays;
  std::unique_ptr<TSoundTrack> sound;
  std::unique_ptr<TFrameSink> sink;
  std::unique_ptr<TGifExport> gif;
  TPngSink* pngs = nullptr;
};

// The video file, opened before the headless clock keeps new threads on
// its one CPU (the encoders start theirs). False, with the reason printed,
// when it cannot be opened.
bool OpenVideo(const TShowArgs& a, int width, int height, const TCaptures& c, TOutputs& o) {
  if (!a.videoGiven) return true;
  o.videoFile = std::make_unique<TVideoExport>();
  TVideoSettings settings;
  settings.width = width;
  settings.height = height;
  settings.fps = c.fps;
  settings.quality = c.quality;
  settings.audio = !a.noAudio;
  std::string error;
  if (!o.videoFile->Open(a.videoPath, settings, error)) {
    std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The sound track and the frame sink of the run (the video is open
// already; a GIF takes palette). False, with the reason printed, when an
// output cannot be made.
bool OpenOutputs(const TShowArgs& a, int width, int height, const TCaptures& c,
                 const std::vector<outfile::TInput>& inputs, const TGifColors& palette, TOutputs& o) {
  std::string error;
  // The sound: what the show's sound devices play, mixed as it plays.
  if (a.Wave() || (a.videoGiven && !a.noAudio)) {
    o.sound = std::make_unique<TSoundTrack>(o.plays);
    if (a.Wave() && !o.sound->OpenWave(a.wavPath, error)) {
      std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
      return false;
    }
  }
  if (a.videoGiven) {
    if (o.sound && !a.noAudio) o.sound->SetVideo(o.videoFile.get());
    o.sink = std::make_unique<TVideoSink>(*o.videoFile, o.sound.get());
  } else if (a.outGiven) {
    std::error_code made;
    std::filesystem::create_directories(a.out, made);
    if (made) {
      std::fprintf(stderr, "zembra-render show: %s: %s\n", a.out.c_str(), made.message().c_str());
      return false;
    }
    // The pool's threads start here, before the headless clock keeps new
    // threads on its one CPU.
    auto pngSink = std::make_unique<TPngSink>(a.out, inputs);
    o.pngs = pngSink.get();
    o.sink = std::move(pngSink);
  } else if (a.gifGiven) {
    o.gif = std::make_unique<TGifExport>();
    // The last frame lasts as long as the one before it (or a second).
    const int finalDelayCs =
        c.count < 2
            ? 100
            : static_cast<int>(Centiseconds(c.timeOf(c.count - 1)) - Centiseconds(c.timeOf(c.count - 2)));
    if (!o.gif->Open(a.gifPath, width, height, palette, finalDelayCs, error)) {
      std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
      return false;
    }
    o.sink = std::make_unique<TGifSink>(*o.gif);
    // A show that ends the program keeps the GIF of the frames up to there.
    FatalGif = o.gif.get();
    BeforeFatalEnd = [] { FatalGif->KeepAsItIs(); };
  }
  return true;
}

// Plays the run into the outputs and closes them. The engine's exit code,
// or 1 when it was 0 and an output failed.
int PlayInto(const TShowArgs& a, const TRun& run, TOutputs& o) {
  // A video that ends with the pass has a length the progress line cannot
  // know: it shows the time done and the rate.
  TProgress progress(run.endAtPass ? 0 : run.lengthMs - run.fromMs, a.quiet, a.progressLines);
  bool failed = false;
  const int code =
      PlayShow(run, o.sink.get(), o.sound.get(), o.sound ? &o.plays : nullptr, &progress, failed);
  progress.Finish();
  // Every frame written, or the first file that could not be.
  std::string error;
  if (o.pngs != nullptr && !o.pngs->Finish(error) && !failed) Report(error, failed);
  FatalGif = nullptr;
  BeforeFatalEnd = nullptr;
  if (o.gif && !o.gif->Close(error) && !failed) Report(error, failed);
  if (!failed && o.videoFile && !o.videoFile->Close(error)) Report(error, failed);
  if (!failed && o.sound && !o.sound->Close(error)) Report(error, failed);
  if (failed) return code != 0 ? code : 1;
  return code;
}

}  // namespace

int RunShowCommand(int argc, char** argv) {
  TShowArgs args;
  if (const int code = ParseShowArgs(argc, argv, args); code >= 0) return code;
  // A video, a GIF or a sound file needs the export's libraries, loaded
  // only then.
  if (args.videoGiven || args.Wave() || args.gifGiven) {
    std::string reason;
    if (!LoadExportCalls(reason)) {
      std::fprintf(stderr, "zembra-render show: %s\n", reason.c_str());
      return 2;
    }
  }
  int width = 0, height = 0;
  int64_t colorCount = 0;
  if (!ReadScreen(args, width, height, colorCount)) return 2;
  TCaptures captures;
  if (!PlanCaptures(args, width, height, captures)) return 2;
  std::vector<outfile::TInput> inputs;
  if (!CheckFiles(args, inputs)) return 2;
  TOutputs outputs;
  if (!OpenVideo(args, width, height, captures, outputs)) return 2;
  TRun run;
  if (!MakeRun(args, width, height, colorCount, captures, run)) return 2;
  // A GIF's palette comes from a run of its own in a child process, made
  // before any output is open (the child holds none of them).
  TGifColors palette;
  if (args.gifGiven) MakeShowPalette(run, palette);
  if (!OpenOutputs(args, width, height, captures, inputs, palette, outputs)) return 2;
  return PlayInto(args, run, outputs);
}
