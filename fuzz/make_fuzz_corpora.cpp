// Writes the seed corpora of the fuzz targets other than the JPEG control's:
// small shows built with the tests' show builder (their package, from the
// directory on), MIDI, wave and AVI files, manifests and registry key
// files, each covering the paths its reader takes.
//   make_fuzz_corpora DATA_DIR     (writes DATA_DIR/<target>-corpus/seed-*)

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "show/package.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

// The result of mkdir is ignored, so a directory left by an earlier run is reused and its seeds of
// the same name are overwritten. Only the last path level is made: without DATA_DIR itself the
// open below fails and the program ends with 1.
void WriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  ::mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/seed-" + name;
  FILE* out = std::fopen(path.c_str(), "wb");
  // The order matters: a short write stops the chain, and fclose is tested too because buffered
  // bytes may reach the disk, and fail, only there. An empty seed passes, as 0 bytes written
  // equals size 0.
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_fuzz_corpora: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void WriteText(const std::string& dir, const std::string& name, const std::string& text) {
  WriteSeed(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// The package of a show: what follows the engine.
std::vector<uint8_t> PackageOf(ShowBuilder& show) {
  // "E" stands in for the engine. The cut at kPackageOffset matches the package and show targets,
  // which write their input back at that same offset.
  const std::vector<uint8_t> file = show.Writer().Build("E");
  return std::vector<uint8_t>(file.begin() + kPackageOffset, file.end());
}

ShowBuilder Backgrounds(bool tiled) {
  ShowBuilder show;
  // Gives effects 10 and 23 and green values 0 and 40, so the two pictures differ.
  for (int n = 0; n < 2; ++n) {
    Background b;
    b.jpeg = SolidJpeg(24, 16, RGBColor(200, 40 * n, 30));
    b.effect = 10 + 13 * n;
    b.displayTime = 500;
    b.tiled = tiled;
    b.posX = tiled ? -7 : 3;
    show.AddBackground(b);
  }
  return show;
}

// Each show is a named variable because PackageOf takes a non-const reference, which a temporary
// cannot bind to.
void Shows(const std::string& dir) {
  ShowBuilder plain = Backgrounds(false);
  WriteSeed(dir, "backgrounds", PackageOf(plain));
  ShowBuilder tiled = Backgrounds(true);
  WriteSeed(dir, "tiled", PackageOf(tiled));

  ShowBuilder logos = Backgrounds(false);
  // Logo 0 is unmasked with motion mode 1, logo 1 masked with mode 2. Only frame 1 of logo 1
  // carries a mask, so the masked logo also has a frame with none. The frames' effects are 2 and
  // 17.
  for (int l = 0; l < 2; ++l) {
    Logo logo;
    logo.masked = l == 1;
    logo.motionMode = 1 + l;
    logo.options[3] = 2;
    logo.options[8] = 40;
    for (int f = 0; f < 2; ++f) {
      logo.frames.push_back({.picture = SolidJpeg(12, 8, RGBColor(30, 200, 40 * f)),
                             .mask = logo.masked && f == 1 ? SolidJpeg(12, 8, clBlack) : std::vector<uint8_t>{},
                             .width = 12,
                             .height = 8,
                             .effect = 2 + 15 * f,
                             .speed = 30,
                             .displayTime = 300});
    }
    logos.AddLogo(logo);
  }
  WriteSeed(dir, "logos", PackageOf(logos));

  ShowBuilder media = Backgrounds(false);
  media.AddTrack({MidiFile(400), "one.mid", 0});
  media.AddTrack({WavFile(300), "two.wav", 1});
  media.SetVideo({.clip = AviClip(8, 6, 3, 10, [](int f) { return RGBColor(80 * f, 100, 0); }),
                  .mode = 2,
                  .options = {0, 20, 0, 2, 0, 0, 0, 0, 50}});
  WriteSeed(dir, "music-and-video", PackageOf(media));

  // The hostile shows the engine once hung or ran out of memory on: a
  // tiled picture anchored 2^31 pixels to the left, a logo box of 10000 x
  // 10000, a panel 2^31 - 1 rows high, a clip of no frames.
  ShowBuilder farTiles;
  Background far;
  far.jpeg = SolidJpeg(8, 8, RGBColor(200, 100, 0));
  far.tiled = true;
  far.posX = -1073741824;
  farTiles.AddBackground(far);
  WriteSeed(dir, "tiled-far-left", PackageOf(farTiles));
  ShowBuilder hugeLogo = Backgrounds(false);
  // The pictures are only 8 x 8; the box and the frames merely claim 10000 x 10000, which keeps
  // the seed small.
  Logo huge;
  huge.boxWidth = 10000;
  huge.boxHeight = 10000;
  for (int f = 0; f < 2; ++f)
    huge.frames.push_back({.picture = SolidJpeg(8, 8, RGBColor(30, 200, 40)), .width = 10000, .height = 10000});
  hugeLogo.AddLogo(huge);
  WriteSeed(dir, "huge-logo", PackageOf(hugeLogo));
  ShowBuilder tallPanel = Backgrounds(false);
  Video tall;
  tall.clip = AviClip(8, 6, 3, 10, [](int) { return RGBColor(0, 0, 200); });
  // The lowest int, spelt as a subtraction because 2147483648 does not fit an int and its negation
  // would be of a wider type.
  tall.width = -2147483647 - 1;
  tall.height = 2147483647;
  tallPanel.SetVideo(tall);
  WriteSeed(dir, "tall-panel", PackageOf(tallPanel));
  ShowBuilder emptyClip = Backgrounds(false);
  Video empty;
  empty.clip = AviClip(8, 6, 0, 10, [](int) { return RGBColor(0, 0, 200); });
  emptyClip.SetVideo(empty);
  WriteSeed(dir, "clip-of-no-frames", PackageOf(emptyClip));

  ShowBuilder startup = Backgrounds(false);
  startup.SetStartup(SolidJpeg(16, 10, RGBColor(10, 20, 230)), 400, 3);
  WriteSeed(dir, "startup", PackageOf(startup));
}

// The media target hands every input to all three of its readers, so each seed also meets the two
// it was not made for.
void Media(const std::string& dir) {
  WriteSeed(dir, "tune.mid", MidiFile(600));
  WriteSeed(dir, "sound.wav", WavFile(200));
  WriteSeed(dir, "clip.avi", AviClip(4, 3, 2, 10, [](int f) { return RGBColor(100 * f, 0, 0); }));
}

void Manifests(const std::string& dir) {
  // The file names in these manifests are those WriteMedia creates in the manifest target; a name
  // changed here must change there too.
  const std::string config = "[config]\npicture = \"config.jpg\"\ntexts = [\"one\", \"two\"]\n";
  WriteText(dir, "minimal.toml", config);
  // Order carries meaning in TOML: [[logo.frame]] belongs to the latest [[logo]] above it, and
  // keys to the latest header.
  WriteText(dir, "every-element.toml",
            "[show]\nversion = \"1\"\n\n" + config +
                "\n[startup]\npicture = \"startup.jpg\"\ndisplay_time = 1500\neffect = \"WipeDown\"\n"
                "\n[[track]]\nfile = \"a.mid\"\npause = 3000\n"
                "\n[[logo]]\nsize = [40, 30]\nmotion = \"orbit\"\nspeeds = [4, 5, 6]\nflags = [true, false, true]\n"
                "\n  [[logo.frame]]\n  picture = \"f0.jpg\"\n  mask = \"m0.jpg\"\n  effect = 16\n  size = [20, 10]\n"
                "\n[[background]]\npicture = \"bg0.jpg\"\neffect = \"PushUp\"\ncolor = [1, 2, 3]\n"
                "offset = [-4, 5]\ntiled = true\n"
                "\n[video]\nfile = \"clip.avi\"\nsize = [32, 24]\nmotion = \"sweep\"\npath = [7, 8]\n");
  // Sets a directory entry, BgSize0, directly, with no [[background]] table beside it.
  WriteText(dir, "raw-tables.toml",
            config + "\n[settings]\nBgEnabled = \"True\"\nAudioNo = 2\n\n[directory]\nBgSize0 = 999999\n");
}

// Keys and values match kEngineKeys and kEngineValues of the registry target, so its lookups meet
// stored entries.
void Registries(const std::string& dir) {
  WriteText(dir, "saver.ini",
            "[Software\\ScreenSaver\\Fuzz]\nBgFullScreen=dword:00000001\nAudioMute=dword:00000000\n"
            "Option3Logo0=dword:00000004\nOption8Logo0=dword:00000032\n\n"
            "[Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers]\nMouse Threshold=dword:00000032\n"
            "Password Delay=dword:0000000f\n");
  // Holds a comment, texts, a number with no valid digits and an empty value. The four backslashes
  // in the source leave two in the file.
  WriteText(dir, "mixed.ini",
            "# comment\n[Control Panel\\Desktop]\nScreenSaveUsePassword=sz:1\nWallpaper=sz:C:\\\\x.bmp\n"
            "[Software\\ScreenSaver\\Fuzz]\nOption4Logo0=dword:zz\nEmpty=\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpora DATA_DIR\n");
    return 2;
  }
  const std::string data = argv[1];
  // The package and show targets take the same kind of bytes, so both get the same set of shows.
  Shows(data + "/package-corpus");
  Shows(data + "/show-corpus");
  Media(data + "/media-corpus");
  Manifests(data + "/manifest-corpus");
  Registries(data + "/registry-corpus");
  return 0;
}
