// Whole shows with the pictures decoded when needed: the frames are those of
// the eager reading, with and without the worker decoding ahead, and only
// the current and the next background bitmaps are held.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "show/bg_loader.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

// Twelve pictures: one that does not decode, one whose length is 0 (the
// whole file, which is no JPEG), a full-screen slot, a tiled one, pictures
// of other sizes and placements, and a few effects. fittedAndShuffled adds
// fits to most slots (the first picture large enough for the decoder to
// scale it down, the slot without data fitted from it) and a shuffled
// order.
std::string TwelvePictureShow(const TempDir& dir, bool fittedAndShuffled = false) {
  ShowBuilder show;
  const char* fits[12] = {"cover", "contain", "contain", "", "cover", "", "contain", "cover", "", "", "contain", ""};
  const int effects[12] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 16, 1, 1};
  for (int n = 0; n < 12; ++n) {
    Background b;
    const TColor color = RGBColor(40 + 17 * n, 200 - 13 * n, (n * 71) % 256);
    b.jpeg = Jpeg(120 + 8 * n, 80 + 4 * n, [&](int x, int y) { return color ^ ((x / 10 + y / 10) % 2 ? 0x202020 : 0); });
    b.displayTime = 100;
    b.effect = effects[n];
    b.posX = n % 3 - 1;
    b.posY = 5 - n;
    b.blockX = 40;
    b.blockY = 25;
    b.red = 10 * n;
    b.green = 5;
    b.blue = 255 - n;
    if (n == 1) b.jpeg.clear();  // does not decode
    if (n == 3) b.fullScreen = true;
    if (n == 5) {
      b.tiled = true;
      b.jpeg = Jpeg(30, 20, [](int x, int y) { return RGBColor(x * 8, y * 12, 90); });
    }
    if (fittedAndShuffled && n == 0) b.jpeg = Jpeg(1400, 900, [&](int x, int y) { return color ^ ((x / 70 + y / 50) % 2 ? 0x303030 : 0); });
    show.AddBackground(b);
    if (fittedAndShuffled && fits[n][0] != '\0') show.Set("BgFit" + std::to_string(n), fits[n]);
  }
  show.SetDirectory("BgSize2", "0");
  if (fittedAndShuffled) {
    show.Set("BgOrder", "shuffle");
    show.Set("BgOrderSeed", "20261221");
  }
  return show.Write(dir);
}

struct ShowRun {
  std::vector<platform::HeadlessImage> frames;
  std::vector<int32_t> indexes;  // BgIndex at each frame's time
  int mostHeld = 0;              // background bitmaps held at once
  int aheadDecodes = 0;
  int lateDecodes = 0;
};

ShowRun PlayWith(const std::string& scr, TBgReading reading, const RunOptions& options) {
  std::vector<int64_t> times;
  for (int i = 0; i < 40; ++i) times.push_back(60 + i * 450);
  ShowRun run;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t : times) {
    probes.emplace(t, [&run](platform::HeadlessPlatform&) {
      run.indexes.push_back(SaverForm->Show.BgIndex);
      int held = 0;
      for (int n = 0; n < SaverForm->Show.BgSlotCount; ++n) held += SaverForm->Show.BgSlots[n].Bitmap != nullptr;
      run.mostHeld = std::max(run.mostHeld, held);
      if (SaverForm->Show.BgLoader) {
        run.aheadDecodes = SaverForm->Show.BgLoader->AheadDecodes();
        run.lateDecodes = SaverForm->Show.BgLoader->LateDecodes();
      }
    });
  }
  RunOptions withReading = options;
  withReading.saver.BgReading = reading;
  const RunResult result = RunShow(scr, withReading, times, probes);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_TRUE(result.leftFiles.empty());
  for (int64_t t : times) run.frames.push_back(result.shots.at(t));
  return run;
}

struct DisplayCase {
  const char* name;
  int64_t colors;
  bool fullScreenOption;
};

class BgLoaderShow : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(BgLoaderShow, FramesAreTheEagerReadingsWithAndWithoutDecodingAhead) {
  const DisplayCase& c = GetParam();
  TempDir dir;
  const std::string scr = TwelvePictureShow(dir);
  RunOptions options;
  options.colorCount = c.colors;
  if (c.fullScreenOption) options.saverValues["BgFullScreen"] = 1;

  const ShowRun eager = PlayWith(scr, TBgReading::kEager, options);
  const ShowRun onDemand = PlayWith(scr, TBgReading::kOnDemand, options);
  const ShowRun ahead = PlayWith(scr, TBgReading::kAhead, options);

  // The 40 times cover three whole cycles of the twelve pictures.
  int cycles = 0;
  for (size_t i = 1; i < eager.indexes.size(); ++i) cycles += eager.indexes[i] < eager.indexes[i - 1];
  EXPECT_GE(cycles, 3);
  EXPECT_EQ(onDemand.indexes, eager.indexes);
  EXPECT_EQ(ahead.indexes, eager.indexes);
  for (size_t i = 0; i < eager.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(onDemand.frames[i].pixels == eager.frames[i].pixels);
    EXPECT_TRUE(ahead.frames[i].pixels == eager.frames[i].pixels);
  }
  // The eager reading holds every slot; decoding when needed the current
  // and the next one.
  EXPECT_EQ(eager.mostHeld, 12);
  EXPECT_LE(onDemand.mostHeld, 2);
  EXPECT_LE(ahead.mostHeld, 2);
  // On the virtual clock the worker is never late; it decoded every slot
  // but the first.
  EXPECT_EQ(ahead.lateDecodes, 0);
  EXPECT_GE(ahead.aheadDecodes, 3 * 12 - 1);
  EXPECT_EQ(onDemand.aheadDecodes, 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, BgLoaderShow,
                         ::testing::Values(DisplayCase{"TrueColour", platform::kTrueColors, false},
                                           DisplayCase{"Palette", platform::kPaletteColors, false},
                                           DisplayCase{"FullScreenOption", platform::kTrueColors, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The worker decodes the slot the shuffled order shows next, fitted as the
// eager reading fits it: the frames are the eager ones and it is never late.
TEST(BgLoaderShow, ShuffledFittedShowDecodedAheadIsTheEagerReading) {
  TempDir dir;
  const std::string scr = TwelvePictureShow(dir, true);
  for (int64_t colors : {platform::kTrueColors, platform::kPaletteColors}) {
    SCOPED_TRACE(colors);
    RunOptions options;
    options.colorCount = colors;
    const ShowRun eager = PlayWith(scr, TBgReading::kEager, options);
    const ShowRun ahead = PlayWith(scr, TBgReading::kAhead, options);
    // The order is shuffled: some picture is not followed by the next one.
    bool shuffled = false;
    for (size_t i = 1; i < eager.indexes.size(); ++i)
      shuffled |= eager.indexes[i] != eager.indexes[i - 1] && eager.indexes[i] != (eager.indexes[i - 1] + 1) % 12;
    EXPECT_TRUE(shuffled);
    EXPECT_EQ(ahead.indexes, eager.indexes);
    for (size_t i = 0; i < eager.frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(ahead.frames[i].pixels == eager.frames[i].pixels);
    }
    EXPECT_LE(ahead.mostHeld, 2);
    EXPECT_EQ(ahead.lateDecodes, 0);
    EXPECT_GE(ahead.aheadDecodes, 3 * 12 - 1);
  }
}

TEST(BgLoaderShow, TwoRunsDecodingAheadAreTheSame) {
  TempDir dir;
  const std::string scr = TwelvePictureShow(dir);
  const ShowRun first = PlayWith(scr, TBgReading::kAhead, RunOptions());
  const ShowRun second = PlayWith(scr, TBgReading::kAhead, RunOptions());
  for (size_t i = 0; i < first.frames.size(); ++i) EXPECT_TRUE(first.frames[i].pixels == second.frames[i].pixels) << i;
  EXPECT_EQ(first.aheadDecodes, second.aheadDecodes);
}

// The package is rewritten or truncated under the running show: every
// picture shown after that fails to decode, which is reported once per
// slot however often its turn comes, the slot stays empty, and the show
// goes on (the file is read by reads that give what it holds now).
TEST(BgLoaderShow, APictureThatStopsDecodingUnderTheShowIsReportedOncePerSlot) {
  struct Case {
    const char* name;
    bool truncate;
  };
  for (const Case& c : {Case{"overwritten", false}, Case{"truncated", true}}) {
    for (TBgReading reading : {TBgReading::kAhead, TBgReading::kOnDemand}) {
      SCOPED_TRACE(std::string(c.name) + (reading == TBgReading::kAhead ? " ahead" : " on demand"));
      TempDir dir;
      ShowBuilder show;
      const TColor colors[3] = {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255)};
      for (TColor color : colors) {
        Background b;
        b.jpeg = SolidJpeg(640, 480, color);
        b.displayTime = 100;
        b.effect = 1;
        b.fullScreen = true;
        b.red = 0;
        b.green = 0;
        b.blue = 0;
        show.AddBackground(b);
      }
      const std::string scr = show.Write(dir);
      std::vector<std::string> before;
      int slotsSeen = 0;
      std::multimap<int64_t, Probe> probes;
      probes.emplace(3000, [&](platform::HeadlessPlatform& platform) {
        before = platform.Messages().Reports();
        const auto size = static_cast<size_t>(std::ifstream(scr, std::ios::binary | std::ios::ate).tellg());
        if (c.truncate) {
          ASSERT_EQ(::truncate(scr.c_str(), 0), 0);
        } else {
          std::ofstream(scr, std::ios::binary | std::ios::in | std::ios::out) << std::string(size, '\x5a');
        }
      });
      for (int64_t t = 3100; t < 12000; t += 170)
        probes.emplace(t, [&](platform::HeadlessPlatform&) { slotsSeen |= 1 << SaverForm->Show.BgIndex; });
      RunOptions options;
      options.saver.BgReading = reading;
      const RunResult run = RunShow(scr, options, {2900, 11900}, probes);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(run.messages.empty());
      EXPECT_TRUE(before.empty()) << before.size();
      EXPECT_EQ(slotsSeen, 7);  // every slot came again after the change
      std::vector<std::string> subjects;
      for (const std::string& report : run.reports) {
        const size_t cut = report.find(" cannot be decoded (");
        ASSERT_NE(cut, std::string::npos) << report;
        subjects.push_back(report.substr(0, cut));
      }
      std::sort(subjects.begin(), subjects.end());
      EXPECT_EQ(subjects, (std::vector<std::string>{"The background picture 0", "The background picture 1",
                                                   "The background picture 2"}));
      // Before the change the pictures were there; after it the slots are
      // empty: the full screen takes the slots' colour, black here.
      const TColor shown = At(run.shots.at(2900), 10, 10);
      EXPECT_TRUE(Near(shown, colors[0]) || Near(shown, colors[1]) || Near(shown, colors[2])) << shown;
      EXPECT_TRUE(Near(At(run.shots.at(11900), 10, 10), RGBColor(0, 0, 0)));
    }
  }
}

}  // namespace
