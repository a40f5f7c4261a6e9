// zembra-pack: manifest to package, inspect, and the command line.

#include <ostream>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/lib/package_check.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "jpeg_maker.h"
#include "media_makers.h"
#include "vcl/Classes.h"
#include "temp_dir.h"

namespace {

// A MIDI file of one note lasting the ticks, as text bytes.
std::string MidiText(uint32_t ticks) {
  // The length of the note is the one thing that varies between calls, so a.mid (480 ticks), b.mid
  // (960) and tune.mi (240) hold different bytes. Two tracks packed in the wrong order would
  // therefore show when the embedded bytes are compared with Media().
  media_test::Track track;
  track.NoteOn(0).NoteOff(ticks).End(0);
  const media_test::Bytes bytes = media_test::Midi(0, 480, {track});
  return std::string(bytes.begin(), bytes.end());
}

// A small uncompressed AVI clip, as text bytes.
std::string AviText() {
  const media_test::Bytes bytes = media_test::Avi(8, 6, 100000, {{0x00FF0000, 0x0000FF00}, {0x000000FF, 0x00FFFFFF}});
  return std::string(bytes.begin(), bytes.end());
}

// A small baseline JPEG of one shade, at the library's default quality.
std::string MakeJpeg(int width, int height, uint8_t shade) {
  // The pixel function ignores position and component and returns the captured shade, so a picture
  // is one flat tone. The shade is what tells pictures of equal size apart: f0.jpg (30), m0.jpg
  // (0) and f1.jpg (40) are all 8 x 8, and a frame swapped with a mask would go unnoticed if they
  // shared it.
  const std::vector<uint8_t> bytes = jpegfixture::MakeJpeg(
      {.width = width, .height = height, .quality = 75, .pixel = [shade](int, int, int) { return shade; }});
  return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened gives an empty string and no error, because an iterator over a
// failed stream equals the end iterator at once. A test that must have the content has to check
// for empty itself, as the default engine test does.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be read as soon as the function returns. A file already there is replaced.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A manifest of every element over media written into a temporary folder.
constexpr const char* kFullManifest = R"([show]
version = "2.5"

[config]
picture = "config.jpg"
text_under_picture = "Under"
texts = ["one", "two=2"]

[startup]
picture = "startup.jpg"
display_time = 1500
effect = "WipeDown"

[[track]]
file = "a.mid"
pause = 3000

[[track]]
file = "b.mid"

[[logo]]
size = [40, 30]
motion = "orbit"
speeds = [4, 5, 6]
flags = [true, false, true]

  [[logo.frame]]
  picture = "f0.jpg"
  mask = "m0.jpg"
  effect = 16
  display_time = 700

  [[logo.frame]]
  picture = "f1.jpg"
  size = [20, 10]

[[background]]
picture = "bg0.jpg"
effect = "PushUp"
color = [1, 2, 3]
offset = [-4, 5]

[video]
file = "clip.avi"
size = [32, 24]
motion = "sweep"
path = [7, 8]
)";

// Fixture for the tests that need media and a manifest on disk. The test runner makes a new object
// for each test, so each has its own folder and can overwrite show.toml and show.scr freely
// without disturbing another test.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two entries are chosen for what later cases need. bg0.jpg is 24 x 16, the same shape as the
    // 240 x 160 screen of the step tests, so covering that screen crops nothing. tune.mi is made
    // like the other MIDI files and only its short extension is at fault, which leaves the name as
    // the reason for refusing it.
    media_ = {
        {"config.jpg", MakeJpeg(16, 8, 10)}, {"startup.jpg", MakeJpeg(16, 8, 20)},
        {"a.mid", MidiText(480)},            {"b.mid", MidiText(960)},
        {"f0.jpg", MakeJpeg(8, 8, 30)},      {"m0.jpg", MakeJpeg(8, 8, 0)},
        {"f1.jpg", MakeJpeg(8, 8, 40)},      {"bg0.jpg", MakeJpeg(24, 16, 50)},
        {"clip.avi", AviText()},             {"tune.mi", MidiText(240)},
    };
    // The media lie in the same folder as the manifest, which names them without any folder.
    // Messages about them carry the full path, dir_ followed by the name.
    for (auto& [name, bytes] : media_) WriteAll(dir_ + "/" + name, bytes);
  }

  // Writes the text and returns the path, which is also how error messages begin. Calls with the
  // default name overwrite the same show.toml; a test that needs a second manifest beside it
  // passes another name.
  std::string Manifest(const std::string& text, const std::string& name = "show.toml") {
    const std::string path = dir_ + "/" + name;
    WriteAll(path, text);
    return path;
  }
  // Builds the manifest into a package file and returns its path.
  std::string Package(const std::string& manifestText, const std::string& engine = "ENGINE") {
    // The writer is filled by ReadManifest first and only then built behind the engine bytes. A
    // ManifestError leaves through here before show.scr is written, so an earlier package stays in
    // place. A successful call replaces it, so a test that builds twice must inspect the first
    // package before the second call.
    PackageWriter w;
    ReadManifest(Manifest(manifestText), w);
    const std::vector<uint8_t> bytes = w.Build(engine);
    const std::string path = dir_ + "/show.scr";
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // Gives the bytes as they were written to disk, to compare with what the package holds. An
  // unknown name gives an empty string, so a name in a test table has to match media_ exactly.
  std::string Media(const std::string& name) const {
    for (auto& [n, bytes] : media_) {
      if (n == name) return bytes;
    }
    return {};
  }

  // Must stay declared above dir_: members are initialised in the order of declaration, and dir_
  // takes its value from temp_.Path().
  showfixture::TempDir temp_{"zembra-pack-test"};
  const std::string dir_ = temp_.Path();
  std::vector<std::pair<std::string, std::string>> media_;
};

// The one table every manifest needs.
#define CONFIG "[config]\npicture = \"config.jpg\"\n"

// A package taken apart for checking: the whole file, the directory that says where things lie,
// and the settings the engine reads. Offsets in the directory count from the start of the file, so
// the file is kept whole.
struct Lists {
  std::string file;
  TStringList directory;
  TStringList settings;
  // Takes the names of two directory keys, not numbers. With AudioPointer0=630000 and
  // AudioCount0=n it returns the n bytes from offset 630000. A key that is missing or not a number
  // makes std::stoul throw, and a pointer past the end makes substr throw, so a broken directory
  // fails the test; a length past the end is cut short.
  std::string Embedded(const std::string& pointer, const std::string& length) const {
    return file.substr(std::stoul(directory.Values(pointer)), std::stoul(directory.Values(length)));
  }
};

// Reads in two steps that cannot be swapped: the directory stands at the fixed offset 620000,
// while the settings move with the size of the media and are found through the directory's
// DataPointer. Both views run on to the end of the file, so the lists are handed more text than
// their own lines.
Lists ReadLists(const std::string& path) {
  Lists lists;
  lists.file = ReadAll(path);
  lists.directory.LoadFromText(std::string_view(lists.file).substr(620000));
  lists.settings.LoadFromText(std::string_view(lists.file).substr(std::stoul(lists.directory.Values("DataPointer"))));
  return lists;
}

TEST_F(PackTest, ManifestRoundTripsThroughThePackage) {
  const Lists p = ReadLists(Package(kFullManifest));

  // Files in package order, without gaps, from 630000.
  const char* const order[][3] = {
      {"AudioPointer0", "AudioCount0", "a.mid"},       {"AudioPointer1", "AudioCount1", "b.mid"},
      {"ConfigPointer", "ConfigSize", "config.jpg"},   {"StartUpPointer", "StartUpSize", "startup.jpg"},
      {"Image0Logo0", "SizeImage0Logo0", "f0.jpg"},    {"Image1Logo0", "SizeImage1Logo0", "f1.jpg"},
      {"Mask0Logo0", "SizeMask0Logo0", "m0.jpg"},      {"BgPointer0", "BgSize0", "bg0.jpg"},
      {"VideoPointer", "VideoCount", "clip.avi"},
  };
  // Running position that each file must start at. The first begins at 630000, 10000 bytes after
  // the directory, and each later one at the previous offset plus the previous size, so a gap, an
  // overlap or a changed order fails. All frames of a logo come before its masks: f1.jpg precedes
  // m0.jpg although the manifest gives the mask with the first frame.
  size_t offset = 630000;
  for (const auto& row : order) {
    SCOPED_TRACE(row[2]);
    EXPECT_EQ(p.directory.Values(row[0]), std::to_string(offset));
    // The bytes must be the same as on disk, which also shows that a JPEG goes into the package as
    // it is and is not encoded again.
    EXPECT_EQ(p.Embedded(row[0], row[1]), Media(row[2]));
    offset += Media(row[2]).size();
  }
  // After the loop the offset is the end of the last file, clip.avi, and the settings must begin
  // right there.
  EXPECT_EQ(p.directory.Values("DataPointer"), std::to_string(offset));
  // The second frame has no mask, so the directory has no entry for it, while the settings still
  // carry MaskEnabled1Logo0 as "false". IndexOfName is asked because Values gives an empty text
  // for a missing key as well as for an empty one.
  EXPECT_EQ(p.directory.IndexOfName("Mask1Logo0"), -1);

  // Several values change on the way in. A pause of 3000 ms becomes 3 whole seconds, and b.mid
  // without a pause gets 0, while display times stay in milliseconds. Effect 16 is stored as 15.
  // The speeds [4, 5, 6] go to Option3 to Option5 and the flags to Option10 onwards. The text
  // "two=2" must keep its own equals sign, so a line is split at the first one only.
  const std::pair<const char*, const char*> settings[] = {
      {"Version", "2.5"},
      {"VideoScr", "true"},
      {"ImageScr", "true"},
      {"BgEnabled", "true"},
      {"AudioEnabled", "true"},
      {"AudioNo", "2"},
      {"AudioFile1", "b.mid"},
      {"TimeBetweenTracks0", "3"},
      {"TimeBetweenTracks1", "0"},
      {"StartUpImage", "true"},
      {"StartUpDisplayTime", "1500"},
      {"StartUpTransitionType", "3"},  // WipeDown is effect 4, stored minus one
      {"TextUnderBitmap", "Under"},
      {"Text2", "two=2"},
      {"Text3", ""},
      {"NumberOfLogos", "1"},
      {"BigWidthLogo0", "40"},
      {"EffectLogo0", "2"},  // orbit
      {"Option3Logo0", "4"},
      {"Option5Logo0", "6"},
      {"Option10Logo0", "true"},
      {"Option11Logo0", "false"},
      {"NumberLogo0", "2"},
      {"LogoMaskEnabled0", "true"},
      {"MaskEnabled0Logo0", "true"},
      {"MaskEnabled1Logo0", "false"},
      {"TransitionType0Logo0", "15"},
      {"DisplayTime0Logo0", "700"},
      {"LogoWidth0Logo0", "40"},  // the box size unless the frame says otherwise
      {"LogoWidth1Logo0", "20"},
      {"LogoHeight1Logo0", "10"},
      {"BgImgCount", "1"},
      {"BgTranstype0", "27"},  // PushUp is effect 28
      {"BgColorB0", "3"},
      {"BgPosX0", "-4"},
      {"BgFileName0", "bg0.jpg"},
      {"VidHSize", "32"},
      {"VidEffect", "5"},  // sweep
      {"VidOption2", "8"},
      {"VideoFile", "clip.avi"},
  };
  for (auto& [key, value] : settings) EXPECT_EQ(p.settings.Values(key), value) << key;

  // The block has its ten sections.
  int separators = 0;
  // Nine lines of exactly 43 asterisks divide ten sections. The comparison is done before the
  // addition, so each such line adds 1 and any other adds 0.
  for (const std::string& line : p.settings.Lines()) separators += line == std::string(43, '*');
  EXPECT_EQ(separators, 9);

  const InspectReport report = InspectPackage(dir_ + "/show.scr");
  // Calling front() on an empty list would be undefined, but the streamed part of an expectation
  // is evaluated only when it fails, which here means the list has an entry. The same holds for
  // the problems[0] messages in later tests.
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_F(PackTest, MinimalManifestSwitchesElementsOff) {
  const Lists p = ReadLists(Package("[config]\npicture = \"config.jpg\"\n"));
  // Elements that are off are written out as "false", and their counts below as "0", instead of
  // being left out. The engine reads the counts as numbers, and inspect reports a missing AudioNo
  // as a problem.
  for (const char* key : {"VideoScr", "ImageScr", "BgEnabled", "AudioEnabled", "StartUpImage"})
    EXPECT_EQ(p.settings.Values(key), "false") << key;
  for (const char* key : {"AudioNo", "NumberOfLogos", "BgImgCount"}) EXPECT_EQ(p.settings.Values(key), "0") << key;
  EXPECT_TRUE(InspectPackage(dir_ + "/show.scr").problems.empty());
}

TEST_F(PackTest, TextsAreWrittenInTheCodePage) {
  const Lists p = ReadLists(Package(CONFIG "text_under_picture = \"Caf\u00E9 \u2013 na\u00EFve \u20AC5\"\n"
                                                "[settings]\n\"Cl\u00E9\" = \"\u0152uvre\"\n"));
  // In Windows-1252 the accented e is E9, the en dash 96, the accented i EF and the euro sign 80.
  // The literal is split before the 5 because a hex escape takes in all hex digits that follow, so
  // \x805 would be read as one character.
  EXPECT_EQ(p.settings.Values("TextUnderBitmap"), "Caf\xE9 \x96 na\xEFve \x80" "5");
  EXPECT_EQ(p.settings.Values("CL\xC9"), "\x8Cuvre");  // the key folds by the code page too
}

TEST_F(PackTest, RawTablesReplaceNamedKeysVerbatim) {
  // The added tables follow [video], the last one of the full manifest. Among the new keys are two
  // that the named keys also produce: BgImgCount would be 1, and BgSize0 the size of bg0.jpg.
  const Lists p = ReadLists(Package(std::string(kFullManifest) +
                                    "\n[settings]\nBgImgCount = \" 7\"\nMyKey = 12\n\"Odd key\" = true\n"
                                    "[directory]\nBgSize0 = \"-1\"\nExtraPointer = 5\n"));
  // The blank in front of the 7 must survive, as raw values are not trimmed or checked. That is
  // what lets other tests plant faulty values. Integers and true/false, as in the next two checks,
  // are turned into their text.
  EXPECT_EQ(p.settings.Values("BgImgCount"), " 7");
  EXPECT_EQ(p.settings.Values("MyKey"), "12");
  EXPECT_EQ(p.settings.Values("Odd key"), "true");
  EXPECT_EQ(p.directory.Values("BgSize0"), "-1");
  EXPECT_EQ(p.directory.Values("ExtraPointer"), "5");
  int count = 0;
  // Values would show only one of two equal keys, so the lines themselves are counted. The search
  // from position 0 is a test for the start of the line; a count of 1 proves that the raw value
  // replaced the named one and was not added after it.
  for (const std::string& line : p.settings.Lines()) count += line.rfind("BgImgCount=", 0) == 0;
  EXPECT_EQ(count, 1);
}

// The extension keys: written only when the manifest asks for them.
TEST_F(PackTest, FitPaceAndOrderKeysAreWrittenOnlyWhenAsked) {
  const Lists plain = ReadLists(Package(CONFIG "[startup]\npicture = \"bg0.jpg\"\n[[background]]\npicture = \"bg0.jpg\"\n"));
  for (const char* key :
       {"BgFit0", "BgStepX0", "BgStepY0", "StartUpFit", "BgOrder", "BgOrderSeed", "ReferenceScreen", "Monitors", "Scale"})
    EXPECT_EQ(plain.settings.IndexOfName(key), -1) << key;

  // The fit and the transition time of [show] are defaults for the pictures below it. The first
  // background takes both, the second replaces them with its own fit and step, and the third has a
  // block effect, for which the time gives no step. The start-up picture sets its own fit too.
  const Lists p = ReadLists(Package(CONFIG R"([show]
fit = "cover"
transition_time = 1000
screen = [240, 160]
order = "shuffle"
order_seed = 42
monitors = "each"
scale = "screen"
[startup]
picture = "bg0.jpg"
fit = "contain"
[[background]]
picture = "bg0.jpg"
effect = "WipeRight"
[[background]]
picture = "bg0.jpg"
fit = "contain"
effect = "WipeDown"
step = [5, 9]
[[background]]
picture = "bg0.jpg"
effect = "BlocksRowsLeftToRight"
)"));
  EXPECT_EQ(p.settings.Values("StartUpFit"), "contain");
  EXPECT_EQ(p.settings.Values("BgFit0"), "cover");
  EXPECT_EQ(p.settings.Values("BgFit1"), "contain");
  // 24 x 16 covered to 240 x 160: a wipe of 240 pixels in 40 steps of 25 ms
  // takes 6 pixels a step (ceil(240 / 6) + 1 = 41 steps, 1025 ms).
  EXPECT_EQ(p.settings.Values("BgStepX0"), "6");
  // Both axes get the same step, though a wipe to the right moves along the width only and the 160
  // pixels of height would need just 4 a step.
  EXPECT_EQ(p.settings.Values("BgStepY0"), "6");
  // An explicit step is written as given, [5, 9] for x and y, and the time from [show] no longer
  // counts for this picture.
  EXPECT_EQ(p.settings.Values("BgStepX1"), "5");
  EXPECT_EQ(p.settings.Values("BgStepY1"), "9");
  // Block effects keep their block sizes.
  EXPECT_EQ(p.settings.IndexOfName("BgStepX2"), -1);
  EXPECT_EQ(p.settings.Values("BgOrder"), "shuffle");
  EXPECT_EQ(p.settings.Values("BgOrderSeed"), "42");
  EXPECT_EQ(p.settings.Values("ReferenceScreen"), "240x160");
  EXPECT_EQ(p.settings.Values("Monitors"), "each");
  EXPECT_EQ(p.settings.Values("Scale"), "screen");
  const InspectReport report = InspectPackage(dir_ + "/show.scr");
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  // Inspect was given no screen size, so the 240 comes from ReferenceScreen in the package, and
  // the times it reports are for that screen.
  EXPECT_EQ(report.screenWidth, 240);
  ASSERT_EQ(report.transitions.size(), 3u);
  EXPECT_EQ(report.transitions[0].ms, 1025);
  // The time itself goes with the step: on a 480 x 320 screen the engine
  // takes 12 pixels a step (ceil(480 / 12) + 1 = 41 steps), where the step
  // alone would take 81 (ceil(480 / 6) + 1).
  EXPECT_EQ(p.settings.Values("BgTransitionMs0"), "1000");
  EXPECT_EQ(p.settings.Values("BgTransitionMs1"), "");  // its own step
  // A size passed to InspectPackage takes the place of the reference screen, so the same package
  // can be judged for another display.
  EXPECT_EQ(InspectPackage(dir_ + "/show.scr", 480, 320).transitions[0].steps, 41);
  // The raw empty value wipes out the time that transition_time = 1000 would write, leaving only
  // the step of 6 pixels. On the wider screen that means 480 / 6 = 80 steps and one more, the 81
  // expected below.
  Package(CONFIG "[show]\ntransition_time = 1000\nscreen = [240, 160]\nfit = \"cover\"\n"
                 "[[background]]\npicture = \"bg0.jpg\"\neffect = \"WipeRight\"\n[settings]\nBgTransitionMs0 = \"\"\n");
  EXPECT_EQ(InspectPackage(dir_ + "/show.scr", 480, 320).transitions[0].steps, 81);
}

TEST_F(PackTest, BlendedEffectsTakeTheirTimeAndEasing) {
  // The first picture inherits both the time and the easing, the second overrides both, and the
  // third keeps the time of 800 but goes back to "ease". Because "ease" is the default, its key
  // must be absent even though [show] says "linear".
  const Lists p = ReadLists(Package(CONFIG R"([show]
transition_time = 800
easing = "linear"
[[background]]
picture = "bg0.jpg"
effect = "CrossFade"
[[background]]
picture = "bg0.jpg"
effect = "SlideLeft"
transition_time = 1500
easing = "ease-out"
[[background]]
picture = "bg0.jpg"
effect = 62
easing = "ease"
)"));
  EXPECT_EQ(p.settings.Values("BgTranstype0"), "39");
  EXPECT_EQ(p.settings.Values("BgTransitionMs0"), "800");
  EXPECT_EQ(p.settings.Values("BgEasing0"), "linear");
  EXPECT_EQ(p.settings.Values("BgTranstype1"), "55");
  EXPECT_EQ(p.settings.Values("BgTransitionMs1"), "1500");
  EXPECT_EQ(p.settings.Values("BgEasing1"), "ease-out");
  EXPECT_EQ(p.settings.Values("BgTranstype2"), "61");
  EXPECT_EQ(p.settings.IndexOfName("BgEasing2"), -1);  // the default is not written
  // The blended effects take no step.
  for (const char* key : {"BgStepX0", "BgStepX1", "BgStepX2"}) EXPECT_EQ(p.settings.IndexOfName(key), -1) << key;
  const InspectReport report = InspectPackage(dir_ + "/show.scr");
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  ASSERT_EQ(report.transitions.size(), 3u);
  EXPECT_EQ(report.transitions[0].steps, 33);  // the old frame and 32 steps of 25 ms
  // 1500 ms at 25 ms a step are 60 steps, and the old frame makes 61. The reported time counts
  // that frame as well, hence 1525 ms and not the 1500 asked for.
  EXPECT_EQ(report.transitions[1].ms, 61 * 25);
  EXPECT_NE(report.listing.find("background 1: SlideLeft, 61 steps, 1525 ms, ease-out\n"), std::string::npos)
      << report.listing;
  // Without a time the blended effects take a second.
  Package(CONFIG "[[background]]\npicture = \"bg0.jpg\"\neffect = \"FadeBlack\"\n"
                 "[settings]\nBgEasing0 = \"bounce\"\n");
  const InspectReport plain = InspectPackage(dir_ + "/show.scr");
  // One second is 40 steps of 25 ms plus the old frame. The bad easing planted through [settings]
  // does not stop inspect from working out the transition; it is reported beside it as a problem.
  EXPECT_EQ(plain.transitions.at(0).steps, 41);
  ASSERT_FALSE(plain.problems.empty());
  EXPECT_NE(plain.problems[0].find("BgEasing0"), std::string::npos) << plain.problems[0];
}

TEST_F(PackTest, PanZoomKeysAndThePointOfInterest) {
  // A 1600 x 1200 photo, grey but for a detailed, coloured patch in its
  // lower right: the point of interest.
  jpegfixture::JpegParams photo;
  photo.width = 1600;
  photo.height = 1200;
  photo.quality = 90;
  photo.pixel = [](int x, int y, int c) -> uint8_t {
    // Within the patch the first component is constant and the other two change between 200 and 40
    // in squares of 8 pixels: (1160, 760) gives 40 and (1168, 760) gives 200. The rest of the
    // photo is a flat 90, so nothing else can draw the point of interest.
    if (x > 1150 && x < 1400 && y > 750 && y < 1000) return static_cast<uint8_t>(c == 0 ? 230 : ((x ^ y) & 8) ? 200 : 40);
    return 90;
  };
  const std::vector<uint8_t> bytes = jpegfixture::MakeJpeg(photo);
  WriteAll(dir_ + "/photo.jpg", std::string(bytes.begin(), bytes.end()));
  const Lists p = ReadLists(Package(CONFIG R"([show]
pan_zoom = "auto"
pan_zoom_speed = 3
[[background]]
picture = "photo.jpg"
[[background]]
picture = "bg0.jpg"
pan_zoom = { from = [0.2, 0.5, 1], to = [0.8, 0.5, 1.2] }
[[background]]
picture = "bg0.jpg"
pan_zoom = "none"
)"));
  EXPECT_EQ(p.settings.Values("BgPanZoom0"), "auto");
  // Positions and zoom are stored as whole ten-thousandths, the start before the end: 0.2 becomes
  // 2000, zoom 1 becomes 10000 and zoom 1.2 becomes 12000.
  EXPECT_EQ(p.settings.Values("BgPanZoom1"), "2000,5000,10000,8000,5000,12000");
  // "none" on the picture overrides the "auto" of [show] and is expressed by leaving the key out.
  // The second picture has no BgFocus either, as its path is spelled out and needs no point of
  // interest.
  EXPECT_EQ(p.settings.IndexOfName("BgPanZoom2"), -1);
  EXPECT_EQ(p.settings.IndexOfName("BgFocus1"), -1);
  // The speed is stored in hundredths, so 3 becomes 300.
  EXPECT_EQ(p.settings.Values("BgPanZoomSpeed"), "300");
  int x = 0, y = 0;
  // Stops the test when the value is not two numbers, since the checks below would otherwise
  // compare zeros and hide the real cause.
  ASSERT_EQ(std::sscanf(p.settings.Values("BgFocus0").c_str(), "%d,%d", &x, &y), 2);
  // The patch is centred on (1275, 875), which in ten-thousandths of the sides is 7968 and 7291.
  // The allowance of 1000 is a tenth of a side, so the detector may change a little without
  // breaking the test.
  EXPECT_NEAR(x, 1275 * 10000 / 1600, 1000);
  EXPECT_NEAR(y, 875 * 10000 / 1200, 1000);
  const InspectReport report = InspectPackage(dir_ + "/show.scr");
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  // The text stops after "focus 0." because the digits that follow depend on what the detector
  // finds. The explicit path below has fixed numbers and is compared to the end of its line.
  EXPECT_NE(report.listing.find("background 0: ShowAtOnce, 1 steps, 25 ms, pan-zoom auto (focus 0."), std::string::npos)
      << report.listing;
  EXPECT_NE(report.listing.find(", pan-zoom 0.20 0.50 x1.00 to 0.80 0.50 x1.20\n"), std::string::npos)
      << report.listing;

  struct Bad {
    const char* value;
    const char* message;
  };
  // One case for each way to go wrong: a misspelt word, a zoom above 4, a position above 1, a path
  // without its end, and a value of the wrong type.
  for (const Bad& bad : {Bad{"\"atuo\"", "(did you mean 'auto'?)"},
                         Bad{"{ from = [0.5, 0.5, 1], to = [0.5, 0.5, 5] }", "to: zoom is from 1 to 4"},
                         Bad{"{ from = [0.5, 1.5, 1], to = [0.5, 0.5, 1] }", "from: x and y are fractions from 0 to 1"},
                         Bad{"{ from = [0.5, 0.5, 1] }", "to is missing"}, Bad{"3", "must be \"auto\""}}) {
    try {
      Package(std::string(CONFIG "[[background]]\npicture = \"bg0.jpg\"\npan_zoom = ") + bad.value + "\n");
      // Reached only when the manifest was accepted. It records the failure with the value and
      // lets the loop go on to the remaining cases, where a fatal assertion would leave the test.
      ADD_FAILURE() << bad.value;
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Package(CONFIG "[show]\npan_zoom_speed = 0\n[[background]]\npicture = \"bg0.jpg\"\n"), ManifestError);
}

TEST_F(PackTest, BlurredFillNeedsContain) {
  // The blur set in [show] is a default, so the covered second picture drops it without complaint.
  // Written on a covered picture itself, as further down, the same combination is an error. The
  // third picture chooses "color", the default, which writes no key.
  const Lists p = ReadLists(Package(CONFIG R"([show]
fit = "contain"
fill = "blur"
[[background]]
picture = "bg0.jpg"
[[background]]
picture = "bg0.jpg"
fit = "cover"
[[background]]
picture = "bg0.jpg"
fill = "color"
)"));
  EXPECT_EQ(p.settings.Values("BgFill0"), "blur");
  EXPECT_EQ(p.settings.IndexOfName("BgFill1"), -1);  // covered: nothing around it
  EXPECT_EQ(p.settings.IndexOfName("BgFill2"), -1);
  try {
    Package(CONFIG "[[background]]\npicture = \"bg0.jpg\"\nfit = \"cover\"\nfill = \"blur\"\n");
    ADD_FAILURE();
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("fit = \"contain\""), std::string::npos) << e.what();
  }
  try {
    Package(CONFIG "[[background]]\npicture = \"bg0.jpg\"\nfit = \"contain\"\nfill = \"blurr\"\n");
    ADD_FAILURE();
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("(did you mean 'blur'?)"), std::string::npos) << e.what();
  }
}

TEST_F(PackTest, ScreenScaleWritesTheReferenceScreen) {
  // scale = "screen" alone writes the reference screen it scales from;
  // "pixels" is the default and writes nothing.
  const Lists scaled = ReadLists(Package(CONFIG "[show]\nscale = \"screen\"\n"));
  EXPECT_EQ(scaled.settings.Values("Scale"), "screen");
  // No screen is given, so 1920x1080 is filled in, because scaling has to have a size to start
  // from. In the second package the scale key is absent, but a screen named in the manifest is
  // written all the same.
  EXPECT_EQ(scaled.settings.Values("ReferenceScreen"), "1920x1080");
  const Lists pixels = ReadLists(Package(CONFIG "[show]\nscale = \"pixels\"\nscreen = [1280, 720]\n"));
  EXPECT_EQ(pixels.settings.IndexOfName("Scale"), -1);
  EXPECT_EQ(pixels.settings.Values("ReferenceScreen"), "1280x720");
}

TEST_F(PackTest, InspectNamesBadExtensionValues) {
  // The faults go in through [settings], whose values are copied unchecked; the named keys would
  // be refused while reading the manifest. "Cover" and "Screen" differ from the valid words only
  // in their capital, which shows that these values are compared by exact case.
  Package(CONFIG "[[background]]\npicture = \"bg0.jpg\"\n[settings]\nBgFit0 = \"Cover\"\nBgStepX0 = 0\n"
                 "BgStepY0 = \"x\"\nBgOrder = \"random\"\nMonitors = \"both\"\nScale = \"Screen\"\n");
  const InspectReport report = InspectPackage(dir_ + "/show.scr");
  // Searches within each problem instead of comparing positions, so the order in which inspect
  // reports the faults does not matter.
  auto has = [&](const std::string& text) {
    for (const std::string& problem : report.problems)
      if (problem.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("BgFit0: 'Cover' is neither \"contain\" nor \"cover\""));
  EXPECT_TRUE(has("BgStepX0: 0 is below 1"));
  EXPECT_TRUE(has("BgStepY0: 'x' is not a valid integer value"));
  EXPECT_TRUE(has("BgOrder: 'random' is not \"shuffle\""));
  EXPECT_TRUE(has("Scale: 'Screen' is not \"screen\""));
  EXPECT_TRUE(has("Monitors: 'both' is not \"primary\", \"mirror\", \"each\" or \"span\""));
}

// One manifest that must be refused, with the message it must give. The cases fill the fields by
// position, so name, manifest and message have to stay in this order.
struct ManifestFault {
  // Also becomes the end of the test's name, so it must be unique within its list and made of
  // letters and digits.
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const ManifestFault& c, std::ostream* os) { *os << c.name; }
  const char* manifest;
  const char* message;  // what() after the manifest's path, or its start
};

class ManifestFaultTest : public PackTest, public ::testing::WithParamInterface<ManifestFault> {};

TEST_P(ManifestFaultTest, NamesFileLineAndKey) {
  const ManifestFault& fault = GetParam();
  PackageWriter w;
  const std::string path = Manifest(fault.manifest);
  try {
    ReadManifest(path, w);
    FAIL() << "accepted";
  } catch (const ManifestError& e) {
    // The expected text is the path, a colon and the message, which begins with the line number.
    // Only as many characters as expected are compared, so a case may stop where the text starts
    // to depend on the machine: "cannot read /" ends just before the rest of the temporary path.
    const std::string expected = path + ":" + fault.message;
    EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
  }
}


INSTANTIATE_TEST_SUITE_P(
    Faults, ManifestFaultTest,
    ::testing::Values(
        ManifestFault{"Syntax", CONFIG "[[background]\n", "3: a [table] heading that is never closed: its ] is missing"},
        ManifestFault{"UnclosedString", CONFIG "[show]\nversion = \"1.0\nfit = \"cover\"\n",
                      "4: a string that is never closed: its closing quote is missing on this line"},
        ManifestFault{"TextWithoutQuotes", CONFIG "[show]\norder = shuffle\n",
                      "4: a value that is none of a number, a \"string\" in quotes, true or false, or a [list]: text "
                      "needs quotes"},
        ManifestFault{"KeyTwice", CONFIG "[show]\nfit = \"cover\"\nfit = \"contain\"\n", "5: 'fit' is given twice"},
        ManifestFault{"UnclosedList", CONFIG "[show]\nscreen = [1920, 1080\n",
                      "4: a [list] that is never closed, or a missing comma between its values"},
        ManifestFault{"WindowsPath", CONFIG "[[background]]\npicture = \"C:\\photos\\a.jpg\"\n",
                      "4: a backslash in a string that starts no escape: write \\\\ for a backslash, or put the text in "
                      "'single quotes'"},
        ManifestFault{"UnknownKey", CONFIG "[[background]]\npicture = \"bg0.jpg\"\nefect = 2\n",
                      "5: background[0].efect: unknown key (did you mean 'effect'?)"},
        ManifestFault{"UnknownTable", CONFIG "[backgrounds]\n", "3: backgrounds: unknown key (did you mean 'background'?)"},
        ManifestFault{"MisspeltStep", CONFIG "[[background]]\npicture = \"bg0.jpg\"\nstepp = 4\n",
                      "5: background[0].stepp: unknown key (did you mean 'step'?)"},
        ManifestFault{"MisspeltTransitionTime", CONFIG "[show]\ntransiton_time = 900\n",
                      "4: show.transiton_time: unknown key (did you mean 'transition_time'?)"},
        ManifestFault{"MisspeltConfigFit", "[config]\npicture = \"config.jpg\"\nfitt = \"cover\"\n",
                      "3: config.fitt: unknown key (did you mean 'fit'?)"},
        ManifestFault{"UnknownKeyFarFromAny", CONFIG "[[background]]\npicture = \"bg0.jpg\"\nzzz = 2\n",
                      "5: background[0].zzz: unknown key"},
        ManifestFault{"SingleTableForTables", CONFIG "\n[show]\nversion = \"1\"\n\n[background]\npicture = \"bg0.jpg\"\n",
                      "7: background: must be written as [[background]] tables, one for each; [background] makes a "
                      "single table"},
        ManifestFault{"MisspeltEffect", CONFIG "[[background]]\npicture = \"bg0.jpg\"\neffect = \"WipeRigth\"\n",
                      "5: background[0].effect: unknown effect 'WipeRigth' (did you mean 'WipeRight'?)"},
        ManifestFault{"MisspeltMotion", CONFIG "[[logo]]\nsize = [1, 1]\nmotion = \"bounse\"\n",
                      "5: logo[0].motion: unknown motion 'bounse' (did you mean 'bounce'?)"},
        ManifestFault{"UnknownEffect", CONFIG "[[background]]\npicture = \"bg0.jpg\"\neffect = \"Wipe\"\n",
                      "5: background[0].effect: unknown effect 'Wipe'"},
        ManifestFault{"Easing", CONFIG "[[background]]\npicture = \"bg0.jpg\"\neasing = \"ease-inn\"\n",
                      "5: background[0].easing: must be \"ease\", \"linear\", \"ease-in\" or \"ease-out\" "
                      "(did you mean 'ease-in'?)"},
        ManifestFault{"MisspeltBlend", CONFIG "[[background]]\npicture = \"bg0.jpg\"\neffect = \"CrossFde\"\n",
                      "5: background[0].effect: unknown effect 'CrossFde' (did you mean 'CrossFade'?)"},
        ManifestFault{"LogoBlend", CONFIG "[[logo]]\nsize = [1, 1]\n[[logo.frame]]\npicture = \"f0.jpg\"\neffect = \"CrossFade\"\n",
                      "7: logo[0].frame[0].effect: the blended effects (40 to 62) are for background pictures; a logo "
                      "frame takes 1 to 39"},
        ManifestFault{"EffectNumber", CONFIG "[[background]]\npicture = \"bg0.jpg\"\neffect = 63\n",
                      "5: background[0].effect: 63 is outside 1..62"},
        ManifestFault{"Colour", CONFIG "[[background]]\npicture = \"bg0.jpg\"\ncolor = [0, 0, 300]\n",
                      "5: background[0].color: 300 is outside 0..255"},
        ManifestFault{"TimeType", CONFIG "[[background]]\npicture = \"bg0.jpg\"\ndisplay_time = \"long\"\n",
                      "5: background[0].display_time: must be an integer"},
        ManifestFault{"Pause", CONFIG "[[track]]\nfile = \"a.mid\"\npause = 1500\n",
                      "5: track[0].pause: the engine waits whole seconds: give a multiple of 1000 ms"},
        ManifestFault{"MissingMedia", CONFIG "\n[startup]\npicture = \"nowhere.jpg\"\n",
                      "5: startup.picture: cannot read /"},
        ManifestFault{"Fit", CONFIG "[[background]]\npicture = \"bg0.jpg\"\nfit = \"fill\"\n",
                      "5: background[0].fit: must be \"contain\" or \"cover\""},
        ManifestFault{"StepAndTime", CONFIG "[[background]]\npicture = \"bg0.jpg\"\nstep = 4\ntransition_time = 900\n",
                      "5: background[0].step: give either step or transition_time, not both"},
        ManifestFault{"Order", CONFIG "[show]\norder = \"random\"\n", "4: show.order: must be \"shuffle\""},
        ManifestFault{"Scale", CONFIG "[show]\nscale = \"percent\"\n",
                      "4: show.scale: must be \"screen\" or \"pixels\""},
        ManifestFault{"Monitors", CONFIG "[show]\nmonitors = \"all\"\n",
                      "4: show.monitors: must be \"primary\", \"mirror\", \"each\" or \"span\""},
        ManifestFault{"SeedWithoutShuffle", CONFIG "[show]\norder_seed = 3\n", "4: show.order_seed: needs order"},
        ManifestFault{"Screen", CONFIG "[show]\nscreen = [0, 1080]\n", "4: show.screen: 0 is outside 1..65535"},
        ManifestFault{"NoConfig", "[show]\nversion = \"1\"\n",
                      "1: config: missing; the configuration dialog needs its picture ([config] picture = ...)"},
        ManifestFault{"LogoSize", CONFIG "[[logo]]\nmotion = \"spin\"\n",
                      "3: logo[0].size: missing; it gives the logo box [width, height]"},
        ManifestFault{"Motion", CONFIG "[[logo]]\nsize = [1, 1]\nmotion = \"spin\"\n",
                      "5: logo[0].motion: unknown motion 'spin'"},
        ManifestFault{"LogoBoxBound", CONFIG "[[logo]]\nsize = [16385, 1]\n",
                      "4: logo[0].size: 16385 is outside 1..16384"},
        ManifestFault{"VideoPanelBound", CONFIG "[video]\nfile = \"clip.avi\"\nsize = [32, 2147483647]\n",
                      "5: video.size: 2147483647 is outside 1..16384"},
        ManifestFault{"VideoSwitch", CONFIG "[show]\nvideo = true\n", "4: show.video: true needs a [video] table"},
        ManifestFault{"LineBreakInText", CONFIG "text_under_picture = \"two\\nlines\"\n",
                      "3: config.text_under_picture: must not contain line breaks or zero bytes"},
        ManifestFault{"LineBreakInTexts", CONFIG "texts = [\"a\", \"b\\r\"]\n",
                      "3: config.texts: must not contain line breaks or zero bytes"},
        ManifestFault{"NotAJpeg", CONFIG "[[background]]\npicture = \"a.mid\"\n", "4: background[0].picture: /"},
        ManifestFault{"MusicExtension", CONFIG "[[track]]\nfile = \"tune.mi\"\n",
                      "4: track[0].file: the engine takes the file type from the last four characters of "
                      "'tune.mi': the name must end in a dot and three or four letters or digits, like .mid or .flac"},
        ManifestFault{"OutsideCodePage", CONFIG "texts = [\"\u4E2D\"]\n",
                      "3: config.texts: the character U+4E2D has no place in the Windows-1252 code page"},
        ManifestFault{"RawValue", CONFIG "[settings]\nBgEnabled = [1]\n",
                      "4: settings.BgEnabled: must be a text, an integer or true/false"}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept out of the table above because the expected text contains the temporary folder, which is
// known only at run time.
TEST_F(PackTest, PicturesMustBePictures) {
  PackageWriter w;
  const std::string path = Manifest(CONFIG "[startup]\npicture = \"clip.avi\"\n");
  try {
    ReadManifest(path, w);
    FAIL() << "accepted";
  } catch (const ManifestError& e) {
    const std::string text = e.what();
    // A search from the end limited to position 0 matches only at the very start, so the message
    // has to begin with the manifest's path and line. The decoder's own words in the middle are
    // left open, and the closing list of formats is checked separately.
    EXPECT_EQ(text.rfind(path + ":4: startup.picture: " + dir_ +
                             "/clip.avi cannot be made into a picture the engine decodes: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("(JPEG, PNG, WebP, TIFF, GIF, BMP, HEIC and AVIF can be read)"), std::string::npos) << text;
  }
}

TEST_F(PackTest, TablesAboveTheEngineLimitsAreRefused) {
  std::string logos = CONFIG;
  // Twelve is one more than the limit of 11, and each table is valid alone, so only the number of
  // them can be refused.
  for (int i = 0; i < 12; ++i) logos += "[[logo]]\nsize = [1, 1]\n";
  PackageWriter w;
  try {
    ReadManifest(Manifest(logos), w);
    FAIL() << "accepted 12 logos";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("logo: at most 11 fit the engine's table"), std::string::npos) << e.what();
  }
}

// The problem of inspect whose text starts with prefix, or "" when none.
std::string FindProblem(const InspectReport& report, const std::string& prefix) {
  // Returns the whole text of the first match, so a caller can either test that there is one or
  // compare the full wording.
  for (const std::string& problem : report.problems) {
    if (problem.rfind(prefix, 0) == 0) return problem;
  }
  return {};
}

// A fault that the manifest reader lets through and inspect has to find. The full manifest
// supplies a working package, and the extra text spoils one value of it.
struct PackageFault {
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const PackageFault& c, std::ostream* os) { *os << c.name; }
  // Must open with its own table heading: the full manifest ends inside [video], and bare keys
  // would be taken as belonging there.
  const char* extra;    // appended to the full manifest
  const char* problem;  // the start of the expected problem text
};

class PackageFaultTest : public PackTest, public ::testing::WithParamInterface<PackageFault> {};

TEST_P(PackageFaultTest, InspectFindsThePlantedFault) {
  const PackageFault& fault = GetParam();
  const InspectReport report = InspectPackage(Package(std::string(kFullManifest) + fault.extra));
  // Collected only for the failure message, to show what inspect did report when the expected
  // problem is absent.
  std::string all;
  for (const std::string& p : report.problems) all += "\n  " + p;
  EXPECT_NE(FindProblem(report, fault.problem), "") << "problems:" << all;
}

// Some faults use the known layout. NotAJpeg points the background at 630000, where the MIDI file
// a.mid lies, so the first bytes are wrong. NoJpegEnd cuts f0.jpg to 100 bytes, so it starts well
// but lacks its end. NoEffect stores -1, which is effect 0 because effects are stored minus one,
// and effects begin at 1.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackageFaultTest,
    ::testing::Values(
        PackageFault{"LengthPastEnd", "[directory]\nBgSize0 = 999999\n", "BgSize0: the file at "},
        PackageFault{"NegativePointer", "[directory]\nBgPointer0 = -5\n", "BgPointer0: offset -5 is negative"},
        PackageFault{"NegativeLength", "[directory]\nVideoCount = -5\n", "VideoCount: length -5 is negative"},
        PackageFault{"LengthZero", "[directory]\nAudioCount1 = 0\n", "AudioCount1: length 0 copies the whole"},
        PackageFault{"MissingPointer", "[directory]\nConfigPointer = \"\"\n",
                     "ConfigPointer: '' is not a valid integer value"},
        PackageFault{"DataPointerPastEnd", "[directory]\nDataPointer = 99999999\n",
                     "DataPointer: 99999999 lies outside the file"},
        PackageFault{"NotAJpeg", "[directory]\nBgPointer0 = 630000\nBgSize0 = 12\n",
                     "BgPointer0: the picture does not start with the JPEG marker FF D8"},
        PackageFault{"NoJpegEnd", "[directory]\nSizeImage0Logo0 = 100\n",
                     "Image0Logo0: the picture does not end with the JPEG marker FF D9"},
        PackageFault{"CapitalTrue", "[settings]\nQuality = \"True\"\n",
                     "Quality: 'True' is not exactly \"true\"; the engine reads the flag as off"},
        PackageFault{"YesFlag", "[settings]\nBgTiled0 = \"yes\"\n", "BgTiled0: 'yes' is not exactly \"true\""},
        PackageFault{"CapitalFalse", "[settings]\nStartUpImage = \"False\"\n",
                     "StartUpImage: 'False' is not exactly \"false\"; the engine reads it as on"},
        PackageFault{"TrailingBlank", "[settings]\nBgImgTrnTime0 = \"12 \"\n",
                     "BgImgTrnTime0: '12 ' is not a valid integer value"},
        PackageFault{"MissingNumber", "[settings]\nAudioNo = \"\"\n", "AudioNo: '' is not a valid integer value"},
        PackageFault{"TooManyBackgrounds", "[settings]\nBgImgCount = 10001\n",
                     "BgImgCount: 10001 is more than the 10000 background pictures"},
        PackageFault{"TooManyLogos", "[settings]\nNumberOfLogos = 12\n", "NumberOfLogos: 12 is more than the 11"},
        PackageFault{"TooManyFrames", "[settings]\nNumberLogo0 = 12\n", "NumberLogo0: 12 is more than the 11 frames"},
        PackageFault{"LogoBoxBound", "[settings]\nBigWidthLogo0 = 16385\n",
                     "BigWidthLogo0: 16385 pixels is more than the 16384 a side a show draws"},
        PackageFault{"LogoFrameBound", "[settings]\nLogoHeight1Logo0 = 100000\n",
                     "LogoHeight1Logo0: 100000 pixels is more than the 16384"},
        PackageFault{"VideoPanelBound", "[settings]\nVidVSize = 2147483647\n",
                     "VidVSize: 2147483647 pixels is more than the 16384"},
        PackageFault{"NoEffect", "[settings]\nBgTranstype0 = -1\n", "BgTranstype0: effect number 0"},
        PackageFault{"BlockZero", "[settings]\nBgBlockX0 = 0\n", "BgBlockX0: a block size must be at least 1"},
        PackageFault{"AudioExtension", "[settings]\nAudioFile0 = \"tune.mi\"\n", "AudioFile0: 'tune.mi'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog has an option entry for every logo the engine holds, so an
// eleven-logo show is no problem of the dialog's.
TEST_F(PackTest, InspectAcceptsAsManyLogosAsTheDialogHasEntries) {
  // The count is raised to 11 while the manifest describes a single logo, so only problems that
  // start with this key are looked at and any others are left aside.
  const InspectReport report = InspectPackage(Package(std::string(kFullManifest) + "[settings]\nNumberOfLogos = 11\n"));
  EXPECT_EQ(FindProblem(report, "NumberOfLogos"), "");
  const InspectReport twelve = InspectPackage(Package(std::string(kFullManifest) + "[settings]\nNumberOfLogos = 12\n"));
  EXPECT_EQ(FindProblem(twelve, "NumberOfLogos: 12 is more than the 11"), "NumberOfLogos: 12 is more than the 11 logos the engine holds");
}

TEST_F(PackTest, InspectFindsMissingAndDuplicatedKeys) {
  // Built by hand and not from a manifest, because the manifest reader writes all the counts and
  // replaces duplicates, and this test needs one count missing and one doubled.
  PackageWriter w;
  w.AddFile("ConfigPointer", "ConfigSize", Media("config.jpg"));
  w.AddSetting("NumberOfLogos", "0");
  w.AddSetting("BgImgCount", "0");
  w.AddSetting("StartUpImage", "false");
  // Added as a finished line, past the handling of keys, so it stands beside BgImgCount=0. Keys
  // are matched without regard to case, so both lines are the same key; the first is the one used
  // and this one is listed as never read.
  w.AddSettingsLine("bgimgcount=5");
  const std::vector<uint8_t> bytes = w.Build("E");
  WriteAll(dir_ + "/raw.scr", std::string(bytes.begin(), bytes.end()));
  const InspectReport report = InspectPackage(dir_ + "/raw.scr");
  EXPECT_EQ(FindProblem(report, "AudioNo: missing; the engine reads this number"), "AudioNo: missing; the engine reads this number");
  EXPECT_NE(FindProblem(report, "bgimgcount (line "), "");
  EXPECT_NE(report.listing.find("bgimgcount=5    (never read"), std::string::npos) << report.listing;
  // Exactly two problems: the missing AudioNo and the duplicate. Other keys that were left out,
  // such as VideoScr, are not reported, so only a missing key that the engine needs counts.
  EXPECT_EQ(report.problems.size(), 2u);
}

TEST_F(PackTest, InspectReportsAFileWithoutPackage) {
  WriteAll(dir_ + "/bare.scr", "just an engine");
  const InspectReport report = InspectPackage(dir_ + "/bare.scr");
  // Ends the test unless there is exactly one problem, which the next line needs before it takes
  // the first entry. A file that is too short is a finding in the report, whereas a file that does
  // not exist throws PackError.
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("ends before the package directory"), std::string::npos);
  EXPECT_THROW(InspectPackage(dir_ + "/none.scr"), PackError);
}

// The command line, run as a user would.
struct CommandResult {
  // The exit code, or -1 when the program did not end normally, for example when a signal stopped
  // it.
  int code;
  std::string out;
  std::string err;
};

class PackCommandTest : public PackTest {
 protected:
  // Runs the built tool through the shell and returns once it has ended. The arguments are pasted
  // into the command line as they are, so callers put paths in single quotes. Both outputs go to
  // files in the test's folder, which the next call overwrites; their content is copied into the
  // result first.
  CommandResult Pack(const std::string& args) {
    const std::string out = dir_ + "/stdout.txt";
    const std::string err = dir_ + "/stderr.txt";
    const std::string command =
        std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack " + args + " >'" + out + "' 2>'" + err + "'";
    // std::system returns a wait status and not the exit code itself, so it has to be taken apart
    // with the macros on the next line.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  }
  // Lists the names in the test's folder in no fixed order. The entries for the folder itself and
  // its parent are included, as are the two output files, so tests look for names that must be
  // absent and do not count.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
      ::closedir(d);
    }
    return names;
  }
};

TEST_F(PackCommandTest, BuildThenInspectRoundTrips) {
  WriteAll(dir_ + "/engine", "ELF engine");
  Manifest(kFullManifest);
  const CommandResult build = Pack("build '" + dir_ + "/show.toml' -o '" + dir_ + "/out.scr' --engine '" + dir_ + "/engine'");
  ASSERT_EQ(build.code, 0) << build.err;
  // The ten bytes are the full length of the engine text written above, which must stand unchanged
  // at the front of the package.
  EXPECT_EQ(ReadAll(dir_ + "/out.scr").substr(0, 10), "ELF engine");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ + "/out.scr").c_str(), &st), 0);
  // The engine file was written as ordinary data without the execute permission, so the owner's
  // bit on the result must have been set by the build.
  EXPECT_NE(st.st_mode & 0100, 0u) << "the screen saver is executable";

  const CommandResult inspect = Pack("inspect '" + dir_ + "/out.scr'");
  EXPECT_EQ(inspect.code, 0) << inspect.out;
  EXPECT_NE(inspect.out.find("BgTranstype0=27"), std::string::npos);
  EXPECT_NE(inspect.out.find("no problems found"), std::string::npos);
}

TEST_F(PackCommandTest, DefaultEngineIsTheOneBuiltBeside) {
  const std::string engine = ReadAll(ZEMBRA_TEST_ENGINE);
  // An unreadable engine would come back empty, and the comparison at the end would then match any
  // package, as it would compare nothing.
  ASSERT_FALSE(engine.empty());
  Manifest(CONFIG);
  const CommandResult build = Pack("build '" + dir_ + "/show.toml' -o '" + dir_ + "/out.scr'");
  ASSERT_EQ(build.code, 0) << build.err;
  EXPECT_EQ(ReadAll(dir_ + "/out.scr").substr(0, engine.size()), engine);
}

TEST_F(PackCommandTest, InspectExitsOneWithEachProblemNamed) {
  WriteAll(dir_ + "/engine", "E");
  Manifest(std::string(kFullManifest) + "[settings]\nBgEnabled = \"True\"\nAudioNo = \"x\"\n");
  // The build has to succeed although two settings are wrong, as raw values are not checked there.
  // Finding them is left to inspect, which answers with exit code 1; failed builds and usage
  // errors give 2.
  ASSERT_EQ(Pack("build '" + dir_ + "/show.toml' -o '" + dir_ + "/bad.scr' --engine '" + dir_ + "/engine'").code, 0);
  const CommandResult inspect = Pack("inspect '" + dir_ + "/bad.scr'");
  EXPECT_EQ(inspect.code, 1);
  EXPECT_NE(inspect.out.find("2 problems:"), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find("  BgEnabled: 'True' is not exactly \"true\""), std::string::npos);
  EXPECT_NE(inspect.out.find("  AudioNo: 'x' is not a valid integer value"), std::string::npos);
}

TEST_F(PackCommandTest, FailedBuildLeavesNoFileAndSaysWhy) {
  // Exactly one byte too many: an engine of 620000 bytes reaches the offset where the directory
  // begins. The size is chosen to test the edge and not just a very large file.
  WriteAll(dir_ + "/big-engine", std::string(620000, 'E'));
  Manifest(CONFIG);
  // An existing package under the output name must survive the failed build, which is checked by
  // its content below.
  WriteAll(dir_ + "/out.scr", "an older screen saver");
  const CommandResult big = Pack("build '" + dir_ + "/show.toml' -o '" + dir_ + "/out.scr' --engine '" + dir_ + "/big-engine'");
  EXPECT_EQ(big.code, 2);
  EXPECT_NE(big.err.find("the engine is 620000 bytes; it must end before offset 620000"), std::string::npos)
      << big.err;
  EXPECT_EQ(ReadAll(dir_ + "/out.scr"), "an older screen saver");

  WriteAll(dir_ + "/engine", "E");
  // The directory entry alone is longer than the 10000 bytes between 620000 and 630000, so the
  // files can no longer start at their usual place.
  Manifest(std::string(CONFIG) + "[settings]\nText1 = \"" + std::string(10000, 'x') + "\"\n[directory]\nLong = \"" +
           std::string(10000, 'y') + "\"\n");
  // A directory longer than its room gets more room instead.
  const CommandResult longDir = Pack("build '" + dir_ + "/show.toml' -o '" + dir_ + "/long.scr' --engine '" + dir_ + "/engine'");
  EXPECT_EQ(longDir.code, 0) << longDir.err;
  // With the usual layout and only the small config.jpg, DataPointer would begin with 63. The 64
  // shows that the files moved back to make room, while the directory itself stays at 620000. The
  // 14 characters are "DataPointer=" and those two digits.
  EXPECT_EQ(ReadAll(dir_ + "/long.scr").substr(620000, 14), "DataPointer=64");

  const CommandResult badManifest = Pack("build '" + Manifest("[config\n", "bad.toml") + "' -o '" + dir_ +
                               "/new.scr' --engine '" + dir_ + "/engine'");
  EXPECT_EQ(badManifest.code, 2);
  EXPECT_NE(badManifest.err.find("bad.toml:1: "), std::string::npos) << badManifest.err;

  // Listed after all the builds, so it covers both failures: new.scr must not exist after the bad
  // manifest, and no name containing "out.scr." may be left, which would be an unfinished file
  // beside the real output.
  const std::vector<std::string> files = Files();
  for (const std::string& f : files) EXPECT_EQ(f.find("new.scr"), std::string::npos) << f;
  for (const std::string& f : files) EXPECT_EQ(f.find("out.scr."), std::string::npos) << f;
}

TEST_F(PackCommandTest, UsageErrorsExitTwo) {
  // No command, a command without its manifest and an unknown command are all usage errors. Asking
  // for help is not one, so it ends with 0.
  EXPECT_EQ(Pack("").code, 2);
  EXPECT_EQ(Pack("build").code, 2);
  EXPECT_EQ(Pack("frobnicate x").code, 2);
  EXPECT_EQ(Pack("--help").code, 0);
}

}  // namespace
