#pragma once
// Whole shows for tests: a package built in a temporary folder with the
// packer's library (pictures made with libjpeg in the test), played by the
// engine's entry with "/s" on the headless platform in virtual time, with
// screenshots and probes at chosen times and a key press at the end.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pack/lib/package_writer.h"
#include "platform/headless/headless_platform.h"
#include "show/f_saver.h"
#include "temp_dir.h"
#include "vcl/Graphics.h"

namespace showfixture {

// A JPEG of one colour, or with each pixel from colorAt. Quality 100 (with
// the library's 4:2:0 subsampling), so flat areas decode to their colour
// within a few levels.
std::vector<uint8_t> SolidJpeg(int width, int height, TColor color);
std::vector<uint8_t> Jpeg(int width, int height, const std::function<TColor(int x, int y)>& colorAt);

// A standard MIDI file with one track that lasts durationMs at the default
// tempo (120 beats a minute).
std::vector<uint8_t> MidiFile(int durationMs);
// A wave file of 8-bit mono samples at 8000 Hz that lasts durationMs.
std::vector<uint8_t> WavFile(int durationMs);
// An uncompressed AVI clip of width x height, frames frames at fps, frame
// f filled with colorOf(f).
std::vector<uint8_t> AviClip(int width, int height, int frames, int fps,
                             const std::function<TColor(int frame)>& colorOf);

struct Background {
  std::vector<uint8_t> jpeg;  // empty: a picture that does not decode
  int displayTime = 1000;
  int effect = 1;  // the effect number; the package stores it minus one
  int posX = 0;
  int posY = 0;
  int red = 0, green = 0, blue = 0;
  int blockX = 0, blockY = 0;
  bool fullScreen = false;
  bool tiled = false;
};

struct LogoFrame {
  std::vector<uint8_t> picture{};
  std::vector<uint8_t> mask{};  // empty: the rectangular mask
  int width = 0;                // the picture's size in the box
  int height = 0;
  int effect = 1;
  int speed = 100;
  int displayTime = 1000;
};

// A frame of one colour that fills width x height of its box.
LogoFrame SolidLogoFrame(int width, int height, TColor color, int displayTime = 1000);

struct Logo {
  int boxWidth = 40;
  int boxHeight = 30;
  int motionMode = 0;
  int options[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // Option1Logo..Option8Logo at [1..8]
  bool flags[3] = {false, false, false};          // Option10Logo..Option12Logo
  bool masked = false;
  std::vector<LogoFrame> frames;
};

struct Track {
  std::vector<uint8_t> bytes;
  std::string fileName = "tune.mid";
  int pauseSeconds = 0;
};

struct Video {
  std::vector<uint8_t> clip;
  int width = 64;
  int height = 48;
  int posX = 0;
  int posY = 0;
  int mode = 0;
  int options[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // VidOption1..VidOption8 at [1..8]
  bool flags[3] = {false, false, false};          // VidOption10..VidOption12
};

// Builds a package: every number a show reads is written, so that a test
// only states what it is about. Without a start-up picture unless one is
// added; without music unless a track is added.
class ShowBuilder {
 public:
  ShowBuilder();

  void SetStartup(const std::vector<uint8_t>& jpeg, int displayTime, int effect = 1);
  int AddBackground(const Background& background);
  int AddLogo(const Logo& logo);
  int AddTrack(const Track& track);
  void SetVideo(const Video& video);

  // Any setting or directory line, as the package will hold it.
  void Set(const std::string& key, const std::string& value) { writer_.AddSetting(key, value); }
  void SetDirectory(const std::string& key, const std::string& value) {
    writer_.SetDirectory(key, value);
  }
  PackageWriter& Writer() { return writer_; }

  // Writes the package as dir/name and returns its path.
  std::string Write(const TempDir& dir, const std::string& name = "Show.scr");

 private:
  PackageWriter writer_;
  int backgrounds_ = 0;
  int logos_ = 0;
  int tracks_ = 0;
};

// A show of one 320 x 200 background of one colour that stays for a minute:
// what the logo and clip tests draw over.
ShowBuilder StillBackgroundShow(TColor color);

// A show with every element: a start-up picture, three backgrounds, three
// moving logos of two frames (masked, rectangular, through a mask picture),
// a MIDI and a wave track, and a moving video clip.
ShowBuilder EveryElementShow();

struct RunOptions {
  int width = 320;
  int height = 200;
  int64_t colorCount = platform::kTrueColors;
  std::string registryFile;  // empty: a fresh store in memory
  // Writes per-saver values into the store before the show starts (the key
  // "\Software\ScreenSaver\" + saver name is created first).
  std::map<std::string, uint32_t> saverValues;
  std::string firstArgument = "/s";
  // Message boxes also go to standard error (for tests of a program that
  // ends).
  bool echoMessages = false;
  // The headless window keeps each frame until it is looked at (true, the
  // platform's default) or presents every frame at once.
  bool presentWhenSeen = true;
  // The windows lend their surfaces for frames to be composed in, as the
  // Linux host's do (HeadlessDisplay::SetLendFrameSurfaces).
  bool lendFrameSurfaces = false;
  // The local time when the show starts (the headless clock's wall time),
  // in milliseconds since 1970-01-01 00:00.
  int64_t localTimeMs = 0;
  // The media devices play the package's music where it lies (true, the
  // headless and Linux hosts' way), or files only, as the Windows host's
  // do: the show then copies each track into a temporary file.
  bool mediaPlaysViews = true;
  // The monitors a saver window lays its frames over (none: one monitor of
  // width x height); the first is the primary one.
  std::vector<platform::FrameRect> monitors;
  // How the saver form runs the show (whole frames, how it reads the
  // background pictures).
  TSaverOptions saver;
};

struct RunResult {
  int exitCode = -1;
  std::map<int64_t, platform::HeadlessImage> shots;
  std::vector<platform::ShownMessage> messages;
  // Problems the show reported and went on (a track it skipped).
  std::vector<std::string> reports;
  // Files left in the private temporary directory after the show.
  std::vector<std::string> leftFiles;
  // Frames the saver window presented in all.
  int presents = 0;
};

using Probe = std::function<void(platform::HeadlessPlatform&)>;

// Plays scr: screenshots at shotTimes, probes at their times, a key press
// at closeAt (by default 1 ms after the last shot or probe).
RunResult RunShow(const std::string& scr, const RunOptions& options,
                  const std::vector<int64_t>& shotTimes,
                  const std::multimap<int64_t, Probe>& probes = {}, int64_t closeAt = -1);

// RunShow with the default options.
RunResult Play(const std::string& scr, const std::vector<int64_t>& shotTimes,
               const std::multimap<int64_t, Probe>& probes = {}, int64_t closeAt = -1);

// The colour at (x, y) of a screenshot.
TColor At(const platform::HeadlessImage& image, int x, int y);
// Whether two colours differ by at most tolerance in every channel.
bool Near(TColor a, TColor b, int tolerance = 6);

// Files now in the private temporary directory.
std::vector<std::string> TempFiles();

}  // namespace showfixture
