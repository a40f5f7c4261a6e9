// The show on several monitors (settings key Monitors, per-saver value
// Monitors) on whole headless shows: "each" gives every further monitor a
// slideshow of its own that starts further on and changes in step, "span"
// and "mirror" compose one frame of the layout's size, and a show without
// the key plays as before, monitors or not.

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

constexpr TColor kColors[] = {RGBColor(220, 30, 30), RGBColor(30, 200, 40), RGBColor(30, 40, 210),
                              RGBColor(230, 220, 20)};

// A 320 x 200 primary monitor and a 200 x 160 one right of it.
const std::vector<platform::FrameRect> kTwo = {{0, 0, 320, 200}, {320, 0, 200, 160}};

// Four pictures of one colour each, 2 s on screen, brought in at once.
ShowBuilder FourColours(const char* monitors) {
  ShowBuilder show;
  for (TColor color : kColors) {
    Background b;
    b.jpeg = SolidJpeg(400, 300, color);
    b.displayTime = 2000;
    show.AddBackground(b);
  }
  if (monitors != nullptr) show.Set("Monitors", monitors);
  return show;
}

// Which of kColors a pixel is (-1: none).
int ColourAt(const platform::HeadlessImage& image, int x, int y) {
  if (x >= image.width || y >= image.height) return -1;
  for (int i = 0; i < 4; ++i) {
    if (Near(At(image, x, y), kColors[i], 12)) return i;
  }
  return -1;
}

struct Seen {
  platform::MonitorMode mode = platform::MonitorMode::kPrimary;
  int primaryWidth = 0, primaryHeight = 0;
  int secondWidth = 0, secondHeight = 0;
  std::vector<int> primary, second;  // the colour in the middle, per probe
};

// Plays scr on monitors and looks at both frames at each of times.
Seen Watch(const std::string& scr, const std::vector<platform::FrameRect>& monitors,
           const std::vector<int64_t>& times, std::map<std::string, uint32_t> saverValues = {}) {
  Seen seen;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t : times) {
    probes.emplace(t, [&seen](platform::HeadlessPlatform& headless) {
      platform::HeadlessWindow* window = headless.Display().ActiveWindow();
      ASSERT_NE(window, nullptr);
      seen.mode = window->Monitors();
      const platform::HeadlessImage shot = window->Screenshot();
      seen.primaryWidth = shot.width;
      seen.primaryHeight = shot.height;
      seen.primary.push_back(ColourAt(shot, shot.width / 2, shot.height / 2));
      const platform::HeadlessImage& other = window->ScreenImage(1);
      seen.secondWidth = other.width;
      seen.secondHeight = other.height;
      seen.second.push_back(ColourAt(other, other.width / 2, other.height / 2));
    });
  }
  RunOptions options;
  options.monitors = monitors;
  options.saverValues = std::move(saverValues);
  // A key written by the dialog holds the other options too.
  if (!options.saverValues.empty()) options.saverValues.insert({{"BgFullScreen", 0}, {"AudioMute", 0}});
  const RunResult run = RunShow(scr, options, {}, probes);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messages.empty());
  return seen;
}

TEST(SaverMonitors, EachMonitorRunsItsOwnSlideshowInStep) {
  TempDir dir;
  const std::string scr = FourColours("each").Write(dir);
  // Mid-way through the display times of the first four pictures.
  const Seen seen = Watch(scr, kTwo, {1000, 3000, 5000, 7000, 9000});
  EXPECT_EQ(seen.mode, platform::MonitorMode::kEach);
  EXPECT_EQ(seen.primaryWidth, 320);
  EXPECT_EQ(seen.primaryHeight, 200);
  // The second monitor's frame is its own size, one picture further on.
  EXPECT_EQ(seen.secondWidth, 200);
  EXPECT_EQ(seen.secondHeight, 160);
  EXPECT_EQ(seen.primary, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(seen.second, (std::vector<int>{1, 2, 3, 0, 1}));
}

TEST(SaverMonitors, EachKeepsTheShuffledOrderOnEveryMonitor) {
  TempDir dir;
  ShowBuilder show = FourColours("each");
  show.Set("BgOrder", "shuffle");
  show.Set("BgOrderSeed", "7");
  const std::string scr = show.Write(dir);
  const std::vector<int64_t> times = {1000, 3000, 5000, 7000, 9000, 11000};
  const Seen seen = Watch(scr, kTwo, times);
  ASSERT_EQ(seen.primary.size(), times.size());
  // The second monitor shows what the primary one shows a picture later.
  for (size_t i = 0; i + 1 < times.size(); ++i) EXPECT_EQ(seen.second[i], seen.primary[i + 1]) << i;
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NE(seen.second[i], seen.primary[i]) << i;
}

TEST(SaverMonitors, SpanAndMirrorComposeOneFrameOfTheLayoutsSize) {
  struct Case {
    const char* key;
    platform::MonitorMode mode;
    int width, height;
  };
  const Case cases[] = {
      {"span", platform::MonitorMode::kSpan, 520, 200},
      {"mirror", platform::MonitorMode::kMirror, 320, 200},
      {"Each", platform::MonitorMode::kEach, 320, 200},  // letter case does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TempDir dir;
    const Seen seen = Watch(FourColours(c.key).Write(dir), kTwo, {1000, 3000});
    EXPECT_EQ(seen.mode, c.mode);
    EXPECT_EQ(seen.primaryWidth, c.width);
    EXPECT_EQ(seen.primaryHeight, c.height);
    EXPECT_EQ(seen.primary, (std::vector<int>{0, 1}));
    // Only "each" has a second frame.
    EXPECT_EQ(seen.secondWidth, c.mode == platform::MonitorMode::kEach ? 200 : 0);
  }
}

TEST(SaverMonitors, ThePerSaverValueChoosesTheMode) {
  TempDir dir;
  // 0 primary, 1 mirror, 2 each, 3 span; anything else keeps the show's own.
  const std::string withSpan = FourColours("span").Write(dir, "Span.scr");
  EXPECT_EQ(Watch(withSpan, kTwo, {1000}, {{"Monitors", 0}}).primaryWidth, 320);
  EXPECT_EQ(Watch(withSpan, kTwo, {1000}, {{"Monitors", 7}}).primaryWidth, 520);
  const std::string plain = FourColours(nullptr).Write(dir, "Plain.scr");
  const Seen each = Watch(plain, kTwo, {1000}, {{"Monitors", 2}});
  EXPECT_EQ(each.mode, platform::MonitorMode::kEach);
  EXPECT_EQ(each.second, (std::vector<int>{1}));
  EXPECT_EQ(Watch(plain, kTwo, {1000}, {{"Monitors", 3}}).primaryWidth, 520);
}

TEST(SaverMonitors, WithoutTheKeyTheShowPlaysAsBeforeOnAnyMonitors) {
  TempDir dir;
  ShowBuilder show = EveryElementShow();
  const std::string scr = show.Write(dir);
  const std::vector<int64_t> times = {500, 2500, 4100, 6000, 9000};
  RunOptions one;
  RunOptions two;
  two.monitors = kTwo;
  const RunResult a = RunShow(scr, one, times);
  const RunResult b = RunShow(scr, two, times);
  ASSERT_EQ(a.shots.size(), times.size());
  for (int64_t t : times) EXPECT_EQ(a.shots.at(t).pixels, b.shots.at(t).pixels) << t;
  // An unknown mode is the primary monitor as well.
  show.Set("Monitors", "all");
  const RunResult c = RunShow(show.Write(dir, "All.scr"), two, times);
  for (int64_t t : times) EXPECT_EQ(a.shots.at(t).pixels, c.shots.at(t).pixels) << t;
}

// The page "Show"'s other values, as the saver reads them.
TEST(SaverUserOptions, DisplayTimeAndShuffleFromThePerSaverKey) {
  TempDir dir;
  const std::vector<platform::FrameRect> one = {{0, 0, 320, 200}};
  const std::vector<int64_t> times = {1000, 3000, 5000, 7000, 9000, 11000};
  const std::string plain = FourColours(nullptr).Write(dir, "Plain.scr");
  // Twice as long: each picture 4 s.
  EXPECT_EQ(Watch(plain, one, times, {{"DisplayTimePercent", 200}}).primary, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  // Half as long: each picture 1 s.
  EXPECT_EQ(Watch(plain, one, {500, 1500, 2500, 3500, 4500}, {{"DisplayTimePercent", 50}}).primary,
            (std::vector<int>{0, 1, 2, 3, 0}));
  // Shuffled as the show's own shuffle with its seed would be.
  ShowBuilder seeded = FourColours(nullptr);
  seeded.Set("BgOrderSeed", "7");
  ShowBuilder shuffled = FourColours(nullptr);
  shuffled.Set("BgOrder", "shuffle");
  shuffled.Set("BgOrderSeed", "7");
  const Seen byUser = Watch(seeded.Write(dir, "Seeded.scr"), one, times, {{"Shuffle", 1}});
  const Seen byShow = Watch(shuffled.Write(dir, "Shuffled.scr"), one, times);
  EXPECT_EQ(byUser.primary, byShow.primary);
  EXPECT_NE(byUser.primary, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  // And 0 keeps a shuffled show in order.
  EXPECT_EQ(Watch(shuffled.Write(dir, "Shuffled.scr"), one, times, {{"Shuffle", 0}}).primary,
            (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

}  // namespace
