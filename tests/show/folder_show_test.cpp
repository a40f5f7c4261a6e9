// A show made from a folder: the manifest zembra-pack new writes (order by
// the date taken, then by name; music; effects in turn; the dialog's
// picture and texts), and zembra-pack build FOLDER playing headless.

#include "pack/lib/folder_show.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

#include <fstream>

#include "ffmpeg_media.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "show/f_saver.h"
#include "show_fixture.h"
#include "picture_fixture.h"
#include "vcl/Classes.h"

namespace {

using namespace showfixture;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JPEG with an EXIF block whose DateTimeOriginal is date (19
// characters): a little-endian TIFF header, IFD0 with the pointer to the
// EXIF IFD, and that IFD with the one date entry.
std::vector<uint8_t> WithDateTaken(const std::vector<uint8_t>& jpeg, const std::string& date) {
  const uint8_t tiff[] = {'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                          1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,
                          1, 0, 0x03, 0x90, 2, 0, 20, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0};
  std::string app1("Exif\0\0", 6);
  app1.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
  app1 += date;
  app1.push_back('\0');
  const size_t length = app1.size() + 2;
  std::string out = "\xFF\xD8\xFF\xE1";
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out += app1;
  out.append(reinterpret_cast<const char*>(jpeg.data()) + 2, jpeg.size() - 2);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// The picture names of the manifest's backgrounds, in order.
std::vector<std::string> BackgroundPictures(const std::string& manifest) {
  std::vector<std::string> names;
  size_t at = 0;
  while ((at = manifest.find("[[background]]\npicture = \"", at)) != std::string::npos) {
    at += 26;
    names.push_back(manifest.substr(at, manifest.find('"', at) - at));
  }
  return names;
}

TEST(FolderShow, PicturesFollowTheDateTakenThenTheirNames) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = SolidJpeg(40, 30, clWhite);
  WriteFile(dir.File("b.jpg"), WithDateTaken(jpeg, "2021:05:01 09:00:00"));
  WriteFile(dir.File("a.jpg"), WithDateTaken(jpeg, "2023:01:01 12:00:00"));
  WriteFile(dir.File("c.JPG"), WithDateTaken(jpeg, "2021:05:01 09:00:00"));
  // Taken for conversion; no date.
  WriteFile(dir.File("Z.png"), picturefixture::Encode(picturefixture::HalfRedHalfBlue(40, 30), "png"));
  WriteFile(dir.File("d.jpeg"), jpeg);           // no date
  WriteFile(dir.File("notes.txt"), {'x'});
  WriteFile(dir.File("song.mp3"), ToneFile(".mp3", 500));
  WriteFile(dir.File("intro.mid"), MidiFile(500));
  WriteFile(dir.File("late.flac"), ToneFile(".flac", 500));
  EXPECT_EQ(ExifDateTaken(dir.File("a.jpg")), "2023:01:01 12:00:00");
  EXPECT_EQ(ExifDateTaken(dir.File("d.jpeg")), "");
  const std::string manifest = MakeFolderManifest(dir.Path(), dir.Path(), {});
  EXPECT_EQ(BackgroundPictures(manifest), (std::vector<std::string>{"b.jpg", "c.JPG", "a.jpg", "d.jpeg", "Z.png"}));
  EXPECT_NE(manifest.find("[[track]]\nfile = \"intro.mid\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("[[track]]\nfile = \"song.mp3\""), std::string::npos);
  EXPECT_NE(manifest.find("[[track]]\nfile = \"late.flac\""), std::string::npos);
  EXPECT_EQ(manifest.find("notes.txt"), std::string::npos);
  EXPECT_NE(manifest.find("fit = \"contain\""), std::string::npos);
  EXPECT_NE(manifest.find("transition_time = 1500"), std::string::npos);
  // No start-up picture: the first photo would be pushed onto itself by
  // background 0; the show starts with background 0.
  EXPECT_EQ(manifest.find("[startup]"), std::string::npos);
  EXPECT_NE(manifest.find("[config]\npicture = \"b.jpg\"\nfit = \"cover\""), std::string::npos);
  EXPECT_NE(manifest.find("\"5 pictures\", \"1 May 2021 to 1 January 2023\""), std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("order"), std::string::npos);
}

TEST(FolderShow, WritesTheDateCaptionCommentedOutReadyToSwitchOn) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = SolidJpeg(400, 300, clBlack);
  WriteFile(dir.File("a.jpg"), WithDateTaken(jpeg, "2021:05:01 09:00:00"));
  WriteFile(dir.File("b.jpg"), jpeg);
  std::string manifest = MakeFolderManifest(dir.Path(), dir.Path(), {});
  const std::string line = "# caption = \"{date:%e %B %Y}\"\n";
  const size_t at = manifest.find(line);
  ASSERT_NE(at, std::string::npos) << manifest;
  EXPECT_LT(at, manifest.find("[config]")) << "in [show]";
  PackageWriter off;
  ReadManifestText(manifest, "show.toml", dir.Path() + "/", off);
  EXPECT_EQ(off.SettingsText().find("CaptionText"), std::string::npos);
  // Switched on: the dated photo gets its caption, the other none.
  setenv("LC_ALL", "C.UTF-8", 1);
  manifest.erase(at, 2);
  PackageWriter on;
  ReadManifestText(manifest, "show.toml", dir.Path() + "/", on);
  EXPECT_NE(on.SettingsText().find("CaptionText0=1 May 2021\r\n"), std::string::npos) << on.SettingsText();
  EXPECT_EQ(on.SettingsText().find("CaptionText1="), std::string::npos);
}

TEST(FolderShow, FolderNamesOutsideTheCodePageStillMakeAShow) {
  TempDir dir;
  const std::string folder = dir.File("Caf\u00E9 \u0411\u0435\u0440\u043B\u0438\u043D");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "/a.jpg", SolidJpeg(16, 12, clWhite));
  const std::string manifest = MakeFolderManifest(folder, folder, {});
  EXPECT_NE(manifest.find("text_under_picture = \"Caf\u00E9 ??????\""), std::string::npos) << manifest;
  PackageWriter writer;
  EXPECT_NO_THROW(ReadManifestText(manifest, "show.toml", folder + "/", writer));
}

TEST(FolderShow, EffectsComeInTurnAndListsAreChecked) {
  TempDir dir;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) WriteFile(dir.File(name), SolidJpeg(8, 8, clWhite));
  FolderShowOptions options;
  options.effects = {"IrisEllipse", "2"};
  options.shuffle = true;
  const std::string manifest = MakeFolderManifest(dir.Path(), "/elsewhere", options);
  EXPECT_NE(manifest.find("order = \"shuffle\""), std::string::npos);
  // Outside the manifest's folder the paths are written in full.
  EXPECT_EQ(BackgroundPictures(manifest)[0], dir.File("1.jpg"));
  const char* expected[] = {"IrisEllipse", "WipeRight", "IrisEllipse"};
  size_t at = 0;
  for (const char* effect : expected) {
    at = manifest.find("effect = \"", at);
    ASSERT_NE(at, std::string::npos);
    at += 10;
    EXPECT_EQ(manifest.substr(at, manifest.find('"', at) - at), effect);
  }
  options.effects = {"all"};
  EXPECT_NE(MakeFolderManifest(dir.Path(), dir.Path(), options).find("effect = \"WipeLeft\""), std::string::npos);
  // Without a list every picture cross-fades in, and every picture moves.
  options.effects = {};
  const std::string plain = MakeFolderManifest(dir.Path(), dir.Path(), options);
  size_t crossFades = 0;
  for (size_t p = plain.find("effect = \"CrossFade\""); p != std::string::npos;
       p = plain.find("effect = \"CrossFade\"", p + 1))
    ++crossFades;
  EXPECT_EQ(crossFades, 3u) << plain;
  EXPECT_NE(plain.find("[show]\nversion = \"1.0\"\nfit = \"contain\"\ntransition_time = 1500\npan_zoom = \"auto\"\n"),
            std::string::npos)
      << plain;
  options.panZoom = "none";
  EXPECT_NE(MakeFolderManifest(dir.Path(), dir.Path(), options).find("pan_zoom = \"none\"\n"), std::string::npos);
  options.panZoom = "sideways";
  EXPECT_THROW(MakeFolderManifest(dir.Path(), dir.Path(), options), PackError);
  options.panZoom = "auto";
  options.effects = {"Sparkle"};
  EXPECT_THROW(MakeFolderManifest(dir.Path(), dir.Path(), options), PackError);
  TempDir empty;
  EXPECT_THROW(MakeFolderManifest(empty.Path(), empty.Path(), {}), PackError);
  EXPECT_THROW(MakeFolderManifest(empty.File("missing"), empty.Path(), {}), PackError);
}

// A folder as people have them: ten photos, and beside them what a folder
// show cannot take.
TEST(FolderShow, FilesThatCannotBeUsedAreSkippedEachWithItsReason) {
  TempDir dir;
  for (int i = 0; i < 10; ++i) WriteFile(dir.File("photo" + std::to_string(i) + ".jpg"), SolidJpeg(64, 48, clWhite));
  WriteFile(dir.File("fake.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  const std::vector<uint8_t> whole = picturefixture::Encode(picturefixture::Noise(400, 300), "jpg");
  WriteFile(dir.File("cut.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  const std::vector<uint8_t> png = picturefixture::Encode(picturefixture::Noise(200, 100), "png");
  WriteFile(dir.File("cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
  WriteFile(dir.File("letter.pdf"), {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'});
  WriteFile(dir.File("clip.mp4"), RedThenGreenClip(".mp4", 32, 24, 1000));
  WriteFile(dir.File("logo.svg"), {'<', 's', 'v', 'g', '/', '>'});
  WriteFile(dir.File("broken.mp3"), {0xFF, 0xFB});
  WriteFile(dir.File("caf\xE9.jpg"), SolidJpeg(16, 12, clWhite));  // Latin-1, not UTF-8
  ASSERT_EQ(::mkdir(dir.File("holiday").c_str(), 0700), 0);        // folders are passed over

  std::vector<SkippedFile> skipped;
  const std::string manifest = MakeFolderManifest(dir.Path(), dir.Path(), {}, &skipped);
  EXPECT_EQ(BackgroundPictures(manifest).size(), 10u);
  struct Expected {
    const char* name;
    const char* reason;
  };
  const Expected expected[] = {
      {"broken.mp3", "cannot be played: "},
      {"caf\\xE9.jpg", "the name is not UTF-8 text"},
      {"clip.mp4", "a video clip: a folder show takes pictures and music"},
      {"cut.jpg", "the picture is cut short or damaged and cannot be decoded whole"},
      {"cut.png", "the picture is cut short or damaged and cannot be decoded whole"},
      {"fake.jpg", "the file is not a picture in a format that can be read"},
      {"letter.pdf", "not a picture or music file"},
      {"logo.svg", "an SVG drawing, which the packer does not read"},
  };
  ASSERT_EQ(skipped.size(), std::size(expected));
  for (size_t i = 0; i < skipped.size(); ++i) {
    EXPECT_EQ(skipped[i].name, expected[i].name);
    EXPECT_EQ(skipped[i].reason.rfind(expected[i].reason, 0), 0u) << skipped[i].reason;
  }
  // What the manifest names packs.
  PackageWriter writer;
  EXPECT_NO_THROW(ReadManifestText(manifest, "show.toml", dir.Path() + "/", writer, {}, true));

  // Nothing usable: the error lists what was skipped.
  TempDir bad;
  WriteFile(bad.File("fake.jpg"), {'x'});
  try {
    MakeFolderManifest(bad.Path(), bad.Path(), {});
    FAIL() << "accepted";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("holds no picture that can be used\n  fake.jpg: the file is"), std::string::npos)
        << e.what();
  }
}

TEST(FolderShow, OnePictureIsOnePicture) {
  TempDir dir;
  WriteFile(dir.File("only.jpg"), SolidJpeg(40, 30, clWhite));
  EXPECT_NE(MakeFolderManifest(dir.Path(), dir.Path(), {}).find("\"1 picture\", "), std::string::npos);
}

TEST(FolderShow, ErrorsOfAManifestMadeFromAFolderNameTheFile) {
  // The text was never seen by the user: no line or key of it.
  PackageWriter writer;
  try {
    ReadManifestText("[config]\npicture = \"/nowhere/IMG_0003.jpg\"\n", "/photos (made from the folder)", "", writer, {},
                     true);
    FAIL() << "accepted";
  } catch (const ManifestError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.find("made from the folder"), std::string::npos) << text;
    EXPECT_EQ(text.find("config.picture"), std::string::npos) << text;
    EXPECT_NE(text.find("/nowhere/IMG_0003.jpg"), std::string::npos) << text;
  }
}

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

CommandResult Pack(const TempDir& dir, const std::string& args) {
  const std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack " + args + " >'" +
                              dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir.File("out.txt")), ReadText(dir.File("err.txt"))};
}

// Three hundred photos of mixed shapes and sizes, a PNG, a MIDI, a WAV and
// an MP3 track, packed in one step and played.
TEST(FolderShow, BuildFromAFolderPlaysTheShow) {
  TempDir photos;
  TempDir work;
  const std::pair<int, int> shapes[] = {{64, 48}, {30, 40}, {227, 149}, {90, 90}, {120, 40}};
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%03d.jpg", i);
    const auto [w, h] = shapes[i % 5];
    WriteFile(photos.File(name), SolidJpeg(w, h, RGBColor(i % 256, 255 - i % 256, 100)));
  }
  WriteFile(photos.File("one.mid"), MidiFile(2000));
  WriteFile(photos.File("two.wav"), WavFile(1000));
  // Converted by the packer: the PNG comes last (no date, its name after
  // img_), stored as a JPEG; the MP3 plays as a track.
  const std::vector<uint8_t> png = picturefixture::Encode(picturefixture::HalfRedHalfBlue(80, 40), "png");
  ASSERT_FALSE(png.empty());
  WriteFile(photos.File("zz.png"), png);
  const std::vector<uint8_t> mp3 = ToneFile(".mp3", 1000);
  ASSERT_FALSE(mp3.empty());
  WriteFile(photos.File("three.mp3"), mp3);
  const std::string scr = work.File("Photos.scr");
  // The headless run reads the package only; a stand-in takes the engine's
  // place (a sanitizer build's engine is far beyond the package offset).
  WriteFile(work.File("engine"), {'E', 'L', 'F'});
  const std::string engine = " --engine '" + work.File("engine") + "'";
  const CommandResult build = Pack(work, "build '" + photos.Path() + "' -o '" + scr + "' --display-time 200" + engine);
  ASSERT_EQ(build.code, 0) << build.err;
  // Not on a terminal: no progress line.
  EXPECT_EQ(build.err, "");
  EXPECT_EQ(build.out, "wrote " + scr + "\n");
  const InspectReport report = InspectPackage(scr);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  EXPECT_EQ(report.transitions.size(), 301u);
  EXPECT_NE(report.listing.find("BgFileName300=zz.png\n"), std::string::npos);
  EXPECT_NE(report.listing.find("  track 1 (.mp3): mp3 (mp3), 1."), std::string::npos) << report.listing;
  // The dialog's picture is cut to its panel.
  EXPECT_NE(report.listing.find("ConfigSize="), std::string::npos);

  int32_t slots = 0;
  int32_t index = -1;
  // Each transition takes its time on this screen too (1.5 s of the
  // default transition_time): by 8000 ms more than one has passed.
  const RunResult run = Play(scr, {2000, 6000, 9000}, {{8000, [&](platform::HeadlessPlatform&) {
                                                         slots = SaverForm->Show.BgSlotCount;
                                                         index = SaverForm->Show.BgIndex;
                                                       }}});
  EXPECT_TRUE(run.messages.empty()) << run.messages[0].text;
  EXPECT_EQ(slots, 301);
  EXPECT_GT(index, 1);
  EXPECT_NE(run.shots.at(6000).pixels, run.shots.at(9000).pixels);

  // new writes the manifest beside the photos; build reads it the same way.
  const CommandResult made = Pack(work, "new '" + photos.Path() + "' --shuffle");
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string manifest = ReadText(photos.File("show.toml"));
  EXPECT_NE(manifest.find("order = \"shuffle\""), std::string::npos);
  EXPECT_EQ(Pack(work, "build '" + photos.File("show.toml") + "' -o '" + work.File("Again.scr") + "'" + engine).code, 0);
  EXPECT_EQ(Pack(work, "new '" + work.File("nothing") + "'").code, 2);
}

// build FOLDER lists what it skipped and exits 0; it takes the folder's
// show.toml (saying so) unless --fresh; new never overwrites a manifest
// without --force, nor ever a file the manifest names.
TEST(FolderShow, CommandsSkipListUseShowTomlAndNeverOverwrite) {
  TempDir photos;
  TempDir work;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteFile(photos.File(name), SolidJpeg(40, 30, clWhite));
  WriteFile(photos.File("scan.pdf"), {'%', 'P', 'D', 'F'});
  WriteFile(work.File("engine"), {'E', 'L', 'F'});
  const std::string engine = " --engine '" + work.File("engine") + "'";
  const std::string scr = work.File("Photos.scr");
  const CommandResult built = Pack(work, "build '" + photos.Path() + "' -o '" + scr + "'" + engine);
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(built.err, "skipped 1 file of " + photos.Path() + ":\n  scan.pdf: not a picture or music file (pictures: "
                       ".jpg, .png, .webp, .heic, .avif, .tif, .gif, .bmp; music: .mid, .mp3, .wav, .ogg, .flac, .opus)\n");
  EXPECT_EQ(InspectPackage(scr).transitions.size(), 3u);

  // new writes show.toml; the user edits it to one picture; build takes it.
  const CommandResult made = Pack(work, "new '" + photos.Path() + "'");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.err.find("scan.pdf"), std::string::npos);
  const std::string edited = "[config]\npicture = \"a.jpg\"\n[[background]]\npicture = \"b.jpg\"\n";
  std::ofstream(photos.File("show.toml")) << edited;
  const CommandResult own = Pack(work, "build '" + photos.Path() + "' -o '" + scr + "'" + engine);
  ASSERT_EQ(own.code, 0) << own.err;
  EXPECT_EQ(own.out, "using " + photos.File("show.toml") + " (--fresh makes the show from the folder's files instead)\nwrote " +
                         scr + "\n");
  EXPECT_EQ(InspectPackage(scr).transitions.size(), 1u);
  const CommandResult fresh = Pack(work, "build '" + photos.Path() + "' -o '" + scr + "' --fresh" + engine);
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  EXPECT_EQ(InspectPackage(scr).transitions.size(), 3u);

  // The edited show.toml stays unless --force.
  const CommandResult again = Pack(work, "new '" + photos.Path() + "'");
  EXPECT_EQ(again.code, 2);
  EXPECT_NE(again.err.find("show.toml exists; --force replaces it"), std::string::npos) << again.err;
  EXPECT_EQ(ReadText(photos.File("show.toml")), edited);
  // A photo the manifest names is never replaced, with --force neither.
  const std::vector<uint8_t> photo = SolidJpeg(40, 30, clWhite);
  for (const char* force : {"", " --force"}) {
    const CommandResult over = Pack(work, "new '" + photos.Path() + "' -o '" + photos.File("a.jpg") + "'" + force);
    EXPECT_EQ(over.code, 2) << force;
    EXPECT_NE(over.err.find("cannot write " + photos.File("a.jpg")), std::string::npos) << over.err;
  }
  EXPECT_EQ(ReadText(photos.File("a.jpg")), std::string(photo.begin(), photo.end()));
  const CommandResult forced = Pack(work, "new '" + photos.Path() + "' --force");
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_NE(ReadText(photos.File("show.toml")), edited);
}

}  // namespace
