// The pace of the transitions: the packer's transition_time gives a step
// for each effect's own end condition, and the durations inspect prints
// are the ones a headless show takes.

#include "show/bgpace.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "show/bgeffect.h"
#include "show/effect_names.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A show from a manifest: picture 0 shown at once for 500 ms, then picture
// 1 through effect. Returns the package's path.
std::string PaceShow(const TempDir& dir, const std::string& showKeys, int effect, int width, int height,
                     const std::string& pictureKeys = "") {
  WriteFile(dir.File("a.jpg"), SolidJpeg(width, height, RGBColor(200, 30, 30)));
  WriteFile(dir.File("b.jpg"), SolidJpeg(width, height, RGBColor(30, 40, 200)));
  WriteFile(dir.File("config.jpg"), SolidJpeg(8, 8, clWhite));
  const std::string manifest = "[show]\n" + showKeys + "\n[config]\npicture = \"config.jpg\"\n" +
                               "[[background]]\npicture = \"a.jpg\"\ndisplay_time = 500\n" +
                               "[[background]]\npicture = \"b.jpg\"\ndisplay_time = 60000\neffect = " +
                               std::to_string(effect) + "\nblock = [40, 40]\n" + pictureKeys + "\n";
  std::ofstream(dir.File("show.toml")) << manifest;
  PackageWriter writer;
  ReadManifest(dir.File("show.toml"), writer);
  // The headless run reads the package only: a stand-in takes the engine's
  // place (a sanitizer build's engine is far beyond the package offset).
  WriteFileAtomically(dir.File("Pace.scr"), writer.Build("engine stand-in"), 0600);
  return dir.File("Pace.scr");
}

// When picture 1's transition ended, in ms after it began (at 500).
int64_t MeasuredTransition(const std::string& scr, int width, int height) {
  int64_t end = -1;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t = 525; t <= 20000; t += 25) {
    probes.emplace(t + 1, [t, &end](platform::HeadlessPlatform&) {
      if (end < 0 && !SaverForm->Show.BackgroundEffect->Running() && SaverForm->Show.BackgroundEffect->CountX() == 0) end = t;
    });
  }
  RunOptions options;
  options.width = width;
  options.height = height;
  RunShow(scr, options, {}, probes, 20001);
  return end < 0 ? -1 : end - 500;
}

TEST(BgPace, WipeOverAFullHdPictureTakesTheTransitionTime) {
  TempDir dir;
  const std::string scr = PaceShow(dir, "transition_time = 1500\nfit = \"contain\"", /*WipeRight*/ 2, 1920, 1080);
  const int64_t measured = MeasuredTransition(scr, 1920, 1080);
  EXPECT_GE(measured, 1300);
  EXPECT_LE(measured, 1700);
  const InspectReport report = InspectPackage(scr);
  ASSERT_EQ(report.transitions.size(), 2u);
  EXPECT_EQ(report.transitions[1].ms, measured);
  EXPECT_EQ(report.screenWidth, 1920);
  EXPECT_NE(report.listing.find("background 1: WipeRight, 60 steps, 1500 ms"), std::string::npos) << report.listing;
}

TEST(BgPace, InspectTimesEveryEffectAsTheShowPlaysIt) {
  for (int effect = 1; effect <= kEffectCount; ++effect) {
    SCOPED_TRACE(std::string(EffectName(effect)));
    TempDir dir;
    const std::string scr =
        PaceShow(dir, "transition_time = 1000\nfit = \"contain\"\nscreen = [320, 200]", effect, 200, 120,
                 effect == 20 ? "offset = [10, -20]" : effect == 27 ? "full_screen = true" : "");
    const InspectReport report = InspectPackage(scr);
    ASSERT_EQ(report.transitions.size(), 2u);
    const int64_t printed = report.transitions[1].ms;
    const int64_t measured = MeasuredTransition(scr, 320, 200);
    ASSERT_GT(measured, 0);
    EXPECT_LE(std::abs(printed - measured) * 10, measured) << printed << " printed, " << measured << " played";
    // The plain effects come near the time asked for; over the 96 pixels of
    // half a split a step more or less changes the time by up to a fifth.
    if (UsesPlainStep(effect)) {
      EXPECT_LE(std::abs(printed - 1000), 200) << printed;
    }
  }
}

TEST(BgPace, ExplicitStepAndErrors) {
  TempDir dir;
  const std::string scr = PaceShow(dir, "", 2, 320, 200, "step = [40, 7]");
  const InspectReport report = InspectPackage(scr, 320, 200);
  ASSERT_EQ(report.transitions.size(), 2u);
  EXPECT_EQ(report.transitions[1].steps, 9);  // ceil(320 / 40) + 1
  EXPECT_EQ(MeasuredTransition(scr, 320, 200), 9 * 25);
  // Without a step or a time the plain step stays: no key is written.
  const std::string plain = PaceShow(dir, "", 2, 320, 200);
  EXPECT_EQ(InspectPackage(plain, 320, 200).transitions[1].steps, 81);
  EXPECT_THROW(PaceShow(dir, "", 2, 320, 200, "step = 4\ntransition_time = 900"), ManifestError);
  EXPECT_THROW(PaceShow(dir, "fit = \"stretch\"", 2, 320, 200), ManifestError);
  EXPECT_THROW(PaceShow(dir, "", 2, 320, 200, "step = 0"), ManifestError);
}

TEST(BgPace, StepForTimeFollowsEachEffectsRule) {
  TEffectGeometry g;
  g.FrameWidth = 1920;
  g.FrameHeight = 1080;
  g.RegionWidth = 1920;
  g.RegionHeight = 1080;
  EXPECT_EQ(StepForTime(2, g, 1500), 33);  // ceil(1920 / 33) + 1 = 60 steps
  EXPECT_EQ(EffectStepCount(2, g, 4, 4), 481);
  EXPECT_EQ(EffectStepCount(10, g, 4, 4), 9);
  EXPECT_EQ(StepForTime(10, g, 1500), 0);
  EXPECT_EQ(StepForTime(29, g, 1500), 0);
  EXPECT_EQ(EffectStepCount(29, g, 100, 100), 20 * 11);
  EXPECT_EQ(EffectStepCount(35, g, 4, 4), 91);
  EXPECT_EQ(EffectStepCount(0, g, 4, 4), -1);
  EXPECT_EQ(EffectStepCount(2, g, 0, 4), -1);
}

}  // namespace
