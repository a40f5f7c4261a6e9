/*
 * Turns descriptions of pictures, logos, tracks and clips into a saver package, then runs the
 * engine over it and collects what it showed. ShowBuilder writes settings and media into one
 * PackageWriter; its counters number the backgrounds, logos and tracks, so the order of the Add
 * calls fixes the indices in the keys. Write saves the package, and its path goes to RunShow,
 * which gives it to the headless platform as the module path. RunShow has to set up the platform
 * and queue its timers before it calls RunEngine, because the screenshots, probes and closing key
 * happen during that call.
 */
#include "show_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>

#include "jpeg_maker.h"
#include "media_makers.h"
#include "platform/file.h"
#include "show/engine.h"
#include "show/package.h"

namespace showfixture {

namespace {

// Only the package matters to the show; the engine bytes before it are
// never read.
constexpr std::string_view kEngineStandIn = "MZ stand-in engine";

// Settings are stored as text, so numbers and flags pass through these two helpers.
std::string Number(int value) { return std::to_string(value); }
std::string Flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::vector<uint8_t> Jpeg(int width, int height, const std::function<TColor(int, int)>& colorAt) {
  jpegfixture::JpegParams options;
  options.width = width;
  options.height = height;
  options.quality = 100;
  // Called once for each channel c of a pixel: 0 is red, 1 green and 2 blue. Holding colorAt by
  // reference is enough because MakeJpeg finishes before this function returns.
  options.pixel = [&colorAt](int x, int y, int c) -> uint8_t {
    const TColor color = colorAt(x, y);
    return static_cast<uint8_t>(c == 0 ? RedOf(color) : c == 1 ? GreenOf(color) : BlueOf(color));
  };
  return jpegfixture::MakeJpeg(options);
}

std::vector<uint8_t> SolidJpeg(int width, int height, TColor color) {
  return Jpeg(width, height, [color](int, int) { return color; });
}

std::vector<uint8_t> MidiFile(int durationMs) {
  // 1000 ticks a quarter note at 500000 us a quarter: a tick is 0.5 ms.
  media_test::Track track;
  // The note spans the whole duration and the track ends with it, at a delta of 0. For 2500 ms the
  // note-off comes 5000 ticks later, and 5000 x 0.5 ms is 2500 ms again.
  track.NoteOn(0).NoteOff(static_cast<uint32_t>(durationMs) * 2).End(0);
  return media_test::Midi(0, 1000, {track});
}

std::vector<uint8_t> WavFile(int durationMs) {
  // 8-bit samples are unsigned: 128 is silence.
  const media_test::WaveFormat format{.byteRate = 8000, .blockAlign = 1, .bits = 8};
  // 8000 one-byte samples a second are 8 bytes a millisecond, so 900 ms gives 7200 bytes.
  return media_test::Wave(format, media_test::Bytes(static_cast<size_t>(durationMs) * 8, 128));
}

std::vector<uint8_t> AviClip(int width, int height, int frames, int fps,
                             const std::function<TColor(int)>& colorOf) {
  // A frame lasts scale / rate seconds, so with scale 1 the rate is simply fps.
  const media_test::AviFormat format{.width = width, .height = height, .scale = 1, .rate = static_cast<uint32_t>(fps)};
  return media_test::AviFile(format, frames, [&colorOf](int f) -> media_test::AviPixel {
    const TColor color = colorOf(f);
    // Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: RGBColor(40, 200, 0) becomes
    // 0x28C800. The colour is worked out once a frame, and the returned function keeps the word by
    // value because it outlives this call.
    const uint32_t word = static_cast<uint32_t>(RedOf(color) << 16 | GreenOf(color) << 8 | BlueOf(color));
    return [word](int, int) { return word; };
  });
}

LogoFrame SolidLogoFrame(int width, int height, TColor color, int displayTime) {
  LogoFrame frame;
  // The mask stays empty and the effect and speed keep their defaults; a test that needs others
  // changes the returned frame.
  frame.picture = SolidJpeg(width, height, color);
  frame.width = width;
  frame.height = height;
  frame.displayTime = displayTime;
  return frame;
}

ShowBuilder::ShowBuilder() {
  // Every element starts switched off. The Set and Add methods write some of these keys again, so
  // the builder relies on the last value given for a key being the one that counts.
  writer_.AddSetting("Version", "1");
  writer_.AddSetting("NoneScr", "false");
  writer_.AddSetting("VideoScr", "false");
  writer_.AddSetting("ImageScr", "false");
  writer_.AddSetting("NumberOfLogos", "0");
  writer_.AddSetting("BgEnabled", "false");
  writer_.AddSetting("BgImgCount", "0");
  writer_.AddSetting("StartUpImage", "false");
  writer_.AddSetting("AudioEnabled", "false");
  writer_.AddSetting("AudioNo", "0");
}

void ShowBuilder::SetStartup(const std::vector<uint8_t>& jpeg, int displayTime, int effect) {
  writer_.AddFile("StartUpPointer", "StartUpSize", jpeg);
  writer_.AddSetting("StartUpImage", "true");
  writer_.AddSetting("StartUpDisplayTime", Number(displayTime));
  writer_.AddSetting("StartUpTransitionSpeed", "25");
  // Effects are numbered from 1 here and from 0 in the package, so the default effect 1 is stored
  // as 0.
  writer_.AddSetting("StartUpTransitionType", Number(effect - 1));
}

int ShowBuilder::AddBackground(const Background& b) {
  // n is the index used in the keys, while backgrounds_ already holds the new count. The first
  // call writes BgPointer0 and a BgImgCount of 1.
  const int n = backgrounds_++;
  const std::string i = Number(n);
  // A picture that does not decode still needs an offset and a length.
  writer_.AddFile("BgPointer" + i, "BgSize" + i,
                  b.jpeg.empty() ? std::vector<uint8_t>{'n', 'o', 't', ' ', 'J', 'P', 'E', 'G'} : b.jpeg);
  writer_.AddSetting("BgEnabled", "true");
  writer_.AddSetting("BgImgCount", Number(backgrounds_));
  writer_.AddSetting("BgImgSpeed" + i, "25");
  writer_.AddSetting("BgImgTrnTime" + i, Number(b.displayTime));
  writer_.AddSetting("BgTranstype" + i, Number(b.effect - 1));
  writer_.AddSetting("BgPosX" + i, Number(b.posX));
  writer_.AddSetting("BgPosY" + i, Number(b.posY));
  writer_.AddSetting("BgBlockX" + i, Number(b.blockX));
  writer_.AddSetting("BgBlockY" + i, Number(b.blockY));
  writer_.AddSetting("BgColorR" + i, Number(b.red));
  writer_.AddSetting("BgColorG" + i, Number(b.green));
  writer_.AddSetting("BgColorB" + i, Number(b.blue));
  writer_.AddSetting("UseFullScreen" + i, Flag(b.fullScreen));
  writer_.AddSetting("BgTiled" + i, Flag(b.tiled));
  writer_.AddSetting("BgMoved" + i, "false");
  writer_.AddSetting("BgHV" + i, "false");
  return n;
}

int ShowBuilder::AddLogo(const Logo& logo) {
  const int l = logos_++;
  const std::string i = Number(l);
  writer_.AddSetting("ImageScr", "true");
  writer_.AddSetting("NumberOfLogos", Number(logos_));
  writer_.AddSetting("BigWidthLogo" + i, Number(logo.boxWidth));
  writer_.AddSetting("BigHeightLogo" + i, Number(logo.boxHeight));
  writer_.AddSetting("NumberLogo" + i, Number(static_cast<int>(logo.frames.size())));
  // Slot 0 of options is not written: the array is indexed by the option number itself, 1 to 8.
  for (int o = 1; o <= 8; ++o) writer_.AddSetting("Option" + Number(o) + "Logo" + i, Number(logo.options[o]));
  writer_.AddSetting("EffectLogo" + i, Number(logo.motionMode));
  // flags[0] to flags[2] become Option10Logo to Option12Logo.
  for (int o = 0; o < 3; ++o) writer_.AddSetting("Option" + Number(10 + o) + "Logo" + i, Flag(logo.flags[o]));
  writer_.AddSetting("Option13Logo" + i, "false");
  writer_.AddSetting("LogoMaskEnabled" + i, Flag(logo.masked));
  for (size_t f = 0; f < logo.frames.size(); ++f) {
    const LogoFrame& frame = logo.frames[f];
    // The frame number comes before the logo number: frame 1 of logo 0 gives k as 1Logo0, and so
    // the key Image1Logo0.
    const std::string k = Number(static_cast<int>(f)) + "Logo" + i;
    writer_.AddFile("Image" + k, "SizeImage" + k, frame.picture);
    // A frame without a mask gets no directory entry, only MaskEnabled false below.
    // LogoMaskEnabled belongs to the whole logo, so a masked logo can mix frames with and without
    // a mask picture.
    if (!frame.mask.empty()) writer_.AddFile("Mask" + k, "SizeMask" + k, frame.mask);
    writer_.AddSetting("TransitionType" + k, Number(frame.effect - 1));
    writer_.AddSetting("TransitionSpeed" + k, Number(frame.speed));
    writer_.AddSetting("DisplayTime" + k, Number(frame.displayTime));
    writer_.AddSetting("LogoWidth" + k, Number(frame.width));
    writer_.AddSetting("LogoHeight" + k, Number(frame.height));
    writer_.AddSetting("ImageVid" + k, "false");
    writer_.AddSetting("MaskEnabled" + k, Flag(!frame.mask.empty()));
  }
  return l;
}

int ShowBuilder::AddTrack(const Track& track) {
  const int n = tracks_++;
  const std::string i = Number(n);
  // AudioCount with an index is the length of the track's bytes; the number of tracks is AudioNo.
  writer_.AddFile("AudioPointer" + i, "AudioCount" + i, track.bytes);
  writer_.AddSetting("AudioEnabled", "true");
  writer_.AddSetting("AudioNo", Number(tracks_));
  writer_.AddSetting("AudioFile" + i, track.fileName);
  writer_.AddSetting("TimeBetweenTracks" + i, Number(track.pauseSeconds));
  return n;
}

void ShowBuilder::SetVideo(const Video& v) {
  // The video keys carry no index, so a show holds one clip, and a second call writes the same
  // keys again.
  writer_.AddFile("VideoPointer", "VideoCount", v.clip);
  writer_.AddSetting("VideoScr", "true");
  writer_.AddSetting("VidPosX", Number(v.posX));
  writer_.AddSetting("VidPosY", Number(v.posY));
  writer_.AddSetting("VidHSize", Number(v.width));
  writer_.AddSetting("VidVSize", Number(v.height));
  for (int o = 1; o <= 8; ++o) writer_.AddSetting("VidOption" + Number(o), Number(v.options[o]));
  writer_.AddSetting("VidEffect", Number(v.mode));
  for (int o = 0; o < 3; ++o) writer_.AddSetting("VidOption" + Number(10 + o), Flag(v.flags[o]));
  writer_.AddSetting("VidOption13", "false");
}

std::string ShowBuilder::Write(const TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  const std::vector<uint8_t> bytes = writer_.Build(kEngineStandIn);
  // The file lies in dir's folder and goes with it, so dir must outlive every use of the returned
  // path.
  WriteFileAtomically(path, bytes, 0600);
  return path;
}

ShowBuilder StillBackgroundShow(TColor color) {
  ShowBuilder show;
  Background b;
  // The picture has the size of the default screen in RunOptions.
  b.jpeg = SolidJpeg(320, 200, color);
  b.displayTime = 60000;
  show.AddBackground(b);
  return show;
}

ShowBuilder EveryElementShow() {
  constexpr TColor kShowRed = RGBColor(220, 30, 30);
  constexpr TColor kShowBlue = RGBColor(30, 40, 210);
  ShowBuilder show;
  show.SetStartup(SolidJpeg(60, 40, kShowRed), 1500);
  for (int n = 0; n < 3; ++n) {
    Background b;
    // The widths are 200, 240 and 280, and the colours (0, 100, 200), (40, 100, 160) and (80, 100,
    // 120), so a screenshot can tell the backgrounds apart.
    b.jpeg = SolidJpeg(200 + 40 * n, 120, RGBColor(40 * n, 100, 200 - 40 * n));
    b.effect = 2 + 13 * n;  // a wipe, a box, a zoom-like family member
    b.displayTime = 3000;
    show.AddBackground(b);
  }
  for (int l = 0; l < 3; ++l) {
    Logo logo;
    // Logos 0 and 2 are masked and logo 1 is not. In the masked ones only frame 1 brings a mask
    // picture, so frame 0 uses the rectangular mask.
    logo.masked = l != 1;
    logo.motionMode = 1 + l;
    logo.options[1] = 40;
    logo.options[2] = 30;
    logo.options[3] = 3;
    logo.options[4] = 2;
    logo.options[8] = 30 + 10 * l;
    for (int f = 0; f < 2; ++f) {
      LogoFrame frame;
      frame.picture = SolidJpeg(30, 20, f ? kShowRed : kShowBlue);
      if (logo.masked && f == 1) frame.mask = SolidJpeg(30, 20, clBlack);
      frame.width = 30;
      frame.height = 20;
      // Effects 16 and 26, stored as 15 and 25.
      frame.effect = 16 + 10 * f;
      frame.speed = 40;
      frame.displayTime = 700;
      logo.frames.push_back(frame);
    }
    show.AddLogo(logo);
  }
  show.AddTrack({MidiFile(2500), "one.mid", 1});
  show.AddTrack({WavFile(900), "two.wav", 0});
  Video video;
  // Six frames at 12 a second last half a second. Red climbs by 40 a frame and ends at 200, within
  // a channel's range.
  video.clip = AviClip(16, 12, 6, 12, [](int f) { return RGBColor(40 * f, 200, 0); });
  video.mode = 2;
  video.options[1] = 30;
  video.options[2] = 30;
  video.options[3] = 2;
  video.options[8] = 50;
  show.SetVideo(video);
  return show;
}

RunResult RunShow(const std::string& scr, const RunOptions& options,
                  const std::vector<int64_t>& shotTimes, const std::multimap<int64_t, Probe>& probes,
                  int64_t closeAt) {
  platform::HeadlessOptions headlessOptions;
  headlessOptions.screenWidth = options.width;
  headlessOptions.screenHeight = options.height;
  headlessOptions.colorCount = options.colorCount;
  headlessOptions.registryFile = options.registryFile;
  headlessOptions.modulePath = scr;
  RunResult result;
  {
    // The platform lives only in this block, so that it is gone before the leftover files are
    // listed.
    platform::HeadlessPlatform headless(headlessOptions);
    headless.Messages().SetEcho(options.echoMessages);
    headless.Display().SetPresentWhenSeen(options.presentWhenSeen);
    headless.Display().SetLendFrameSurfaces(options.lendFrameSurfaces);
    headless.Clock().SetLocalOriginMs(options.localTimeMs);
    headless.Media().SetPlaysViews(options.mediaPlaysViews);
    if (!options.monitors.empty()) headless.Display().SetMonitors(options.monitors, 0);
    if (!options.saverValues.empty()) {
      // The key is derived from the same path that the platform reports as its module path, so the
      // values belong to this saver's name.
      const std::string key = MakeSaverKeyPath(MakeSaverName(scr));
      headless.Registry().CreateKey(key);
      for (const auto& [name, value] : options.saverValues) headless.Registry().WriteInteger(key, name, value);
    }
    int64_t last = 0;
    for (int64_t t : shotTimes) {
      last = std::max(last, t);
      headless.Loop().StartTimer(t, 0, [&headless, &result, t] {
        // Without an active window at that time no entry is made, so a test should check that the
        // shot exists before using it.
        if (platform::HeadlessWindow* window = headless.Display().ActiveWindow())
          result.shots[t] = window->Screenshot();
      });
    }
    for (const auto& [t, probe] : probes) {
      last = std::max(last, t);
      // The timer keeps its own copy of the probe. Probes sharing a time each get a timer, as the
      // multimap keeps duplicates.
      headless.Loop().StartTimer(t, 0, [&headless, probe = probe] { probe(headless); });
    }
    // Any negative closeAt means the default. Shots at 100 and 500 with a probe at 700 close at
    // 701; with neither shots nor probes it is 1.
    if (closeAt < 0) closeAt = last + 1;
    headless.Loop().StartTimer(closeAt, 0, [&headless, &result] {
      // The count is read before the key is sent, while the window is still there; without a
      // window it stays 0.
      if (platform::HeadlessWindow* window = headless.Display().ActiveWindow())
        result.presents = window->PresentCount();
      headless.Display().InjectKey();
    });
    std::string program = "engine";
    std::string argument = options.firstArgument;
    // argv needs writable, null-terminated strings, so both are local copies that last through
    // RunEngine.
    char* argv[] = {program.data(), argument.data(), nullptr};
    result.exitCode = RunEngine(2, argv, options.saver);
    // Messages and reports belong to the platform and must be taken before the block ends.
    result.messages = headless.Messages().Messages();
    result.reports = headless.Messages().Reports();
  }
  result.leftFiles = TempFiles();
  return result;
}

RunResult Play(const std::string& scr, const std::vector<int64_t>& shotTimes,
               const std::multimap<int64_t, Probe>& probes, int64_t closeAt) {
  return RunShow(scr, RunOptions(), shotTimes, probes, closeAt);
}

TColor At(const platform::HeadlessImage& image, int x, int y) {
  return static_cast<TColor>(platform::PixelToColor(image.At(x, y)));
}

bool Near(TColor a, TColor b, int tolerance) {
  // The limit is inclusive and holds for each channel alone: at tolerance 6, reds of 220 and 214
  // match, but 220 and 213 do not.
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

std::vector<std::string> TempFiles() {
  std::vector<std::string> names;
  const std::string& dir = platform::PrivateTempDir();
  // A directory that cannot be opened gives an empty list, the same as one with no files. Names
  // come in the order readdir returns them, which is not sorted.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace showfixture
