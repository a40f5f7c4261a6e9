/*
 * Checks how a list of monitor rectangles becomes frames to render and a place for each frame on
 * each monitor. LayOutMonitors takes a mode, the rectangles in desktop coordinates and the index
 * of the primary one. Its result holds the frames in screens and one placement per monitor: the
 * index of the frame it shows, the part of that frame to take (source) and where that part goes on
 * the monitor (target, counted from the monitor's own corner). The later tests cover the helpers
 * by themselves: fitting one size into another, parsing modes, and scaling the changed part of a
 * frame into a surface.
 */
#include "platform/monitor_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::FrameRect;
using platform::LayOutMonitors;
using platform::MonitorLayout;
using platform::MonitorMode;
using platform::MonitorPlacement;

// The last two numbers of a FrameRect are a width and a height, not a right and bottom edge, so
// {1920, 200, 1280, 1024} ends at 3200 x 1224.
bool Same(const FrameRect& a, const FrameRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

::testing::AssertionResult Placed(const MonitorPlacement& p, int screen, FrameRect source, FrameRect target) {
  // A negative screen means the monitor stays black. Its rectangles are then not compared, so
  // callers pass {} for both.
  if (p.screen == screen && (screen < 0 || (Same(p.source, source) && Same(p.target, target))))
    return ::testing::AssertionSuccess();
  // Spells out the actual placement, since EXPECT_TRUE on a plain bool would only report false.
  return ::testing::AssertionFailure() << "screen " << p.screen << " source " << p.source.left << "," << p.source.top
                                       << " " << p.source.width << "x" << p.source.height << " target "
                                       << p.target.left << "," << p.target.top << " " << p.target.width << "x"
                                       << p.target.height;
}

// A 1920 x 1080 primary monitor with a 1280 x 1024 one right of it, lower.
const std::vector<FrameRect> kTwo = {{0, 0, 1920, 1080}, {1920, 200, 1280, 1024}};

TEST(MonitorLayout, PrimaryShowsOneFrameAndTheOthersBlack) {
  const MonitorLayout layout = LayOutMonitors(MonitorMode::kPrimary, kTwo, 0);
  // ASSERT rather than EXPECT: the next line indexes screens, which must not happen on an empty
  // vector.
  ASSERT_EQ(layout.screens.size(), 1u);
  EXPECT_TRUE(Same(layout.screens[0], {0, 0, 1920, 1080}));
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_TRUE(Placed(layout.monitors[0], 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}));
  EXPECT_TRUE(Placed(layout.monitors[1], -1, {}, {}));
}

TEST(MonitorLayout, MirrorFitsThePrimaryFrameIntoEachMonitor) {
  const MonitorLayout layout = LayOutMonitors(MonitorMode::kMirror, kTwo, 0);
  ASSERT_EQ(layout.screens.size(), 1u);
  // The scale is the smaller of 1280/1920 and 1024/1080, that is 2/3: 1080 rows become 720, and
  // (1024 - 720) / 2 leaves 152 above.
  EXPECT_TRUE(Placed(layout.monitors[0], 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}));
  // 1920 x 1080 into 1280 x 1024: 1280 x 720, 152 rows of black above and below.
  EXPECT_TRUE(Placed(layout.monitors[1], 0, {0, 0, 1920, 1080}, {0, 152, 1280, 720}));
}

TEST(MonitorLayout, EachGivesEveryMonitorItsOwnFramePrimaryFirst) {
  // The primary monitor listed second, a third monitor left of it.
  const std::vector<FrameRect> three = {{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}, {-800, 0, 800, 600}};
  // Primary index 1 makes the second rectangle frame 0; the others follow in list order. The
  // placements keep the order of the input list, so monitors[0] shows frame 1.
  const MonitorLayout layout = LayOutMonitors(MonitorMode::kEach, three, 1);
  ASSERT_EQ(layout.screens.size(), 3u);
  EXPECT_TRUE(Same(layout.screens[0], {0, 0, 1920, 1080}));
  EXPECT_TRUE(Same(layout.screens[1], {0, 0, 1280, 1024}));
  EXPECT_TRUE(Same(layout.screens[2], {0, 0, 800, 600}));
  EXPECT_TRUE(Placed(layout.monitors[1], 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}));
  EXPECT_TRUE(Placed(layout.monitors[0], 1, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}));
  EXPECT_TRUE(Placed(layout.monitors[2], 2, {0, 0, 800, 600}, {0, 0, 800, 600}));
}

TEST(MonitorLayout, SpanCutsTheBoundingBoxIntoTheMonitors) {
  const MonitorLayout layout = LayOutMonitors(MonitorMode::kSpan, kTwo, 0);
  ASSERT_EQ(layout.screens.size(), 1u);
  // 3200 wide, 1224 high: the second monitor reaches down to 1224.
  EXPECT_TRUE(Same(layout.screens[0], {0, 0, 3200, 1224}));
  EXPECT_TRUE(Placed(layout.monitors[0], 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}));
  // The source is the monitor's desktop position less the box's corner, here 0,0; the target
  // starts at 0,0 because it is relative to the monitor.
  EXPECT_TRUE(Placed(layout.monitors[1], 0, {1920, 200, 1280, 1024}, {0, 0, 1280, 1024}));

  // A monitor left of and above the primary one moves the frame's origin.
  const MonitorLayout left = LayOutMonitors(MonitorMode::kSpan, {{0, 0, 800, 600}, {-640, -100, 640, 480}}, 0);
  // The box runs from -640,-100 to 800,600, hence 1440 x 700. Subtracting its corner puts the
  // primary monitor at 640,100 in the frame.
  EXPECT_TRUE(Same(left.screens[0], {0, 0, 1440, 700}));
  EXPECT_TRUE(Placed(left.monitors[0], 0, {640, 100, 800, 600}, {0, 0, 800, 600}));
  EXPECT_TRUE(Placed(left.monitors[1], 0, {0, 0, 640, 480}, {0, 0, 640, 480}));
}

TEST(MonitorLayout, OneMonitorIsTheSameInEveryMode) {
  for (MonitorMode mode : {MonitorMode::kPrimary, MonitorMode::kMirror, MonitorMode::kEach, MonitorMode::kSpan}) {
    const MonitorLayout layout = LayOutMonitors(mode, {{0, 0, 1024, 768}}, 0);
    // MonitorModeName needs no using declaration: its argument's type lies in platform, so
    // argument-dependent lookup finds it.
    ASSERT_EQ(layout.screens.size(), 1u) << MonitorModeName(mode);
    EXPECT_TRUE(Same(layout.screens[0], {0, 0, 1024, 768})) << MonitorModeName(mode);
    EXPECT_TRUE(Placed(layout.monitors[0], 0, {0, 0, 1024, 768}, {0, 0, 1024, 768})) << MonitorModeName(mode);
  }
}

TEST(MonitorLayout, NoMonitorOrABadPrimaryCountsAsOne800x600) {
  // With an empty list no index can be valid, 0 included, so each of these must give the same
  // fallback frame.
  for (int primary : {-1, 0, 5}) {
    const MonitorLayout layout = LayOutMonitors(MonitorMode::kSpan, {}, primary);
    ASSERT_EQ(layout.screens.size(), 1u);
    EXPECT_TRUE(Same(layout.screens[0], {0, 0, 800, 600}));
  }
  // A monitor of no area is black and takes no frame.
  const MonitorLayout layout = LayOutMonitors(MonitorMode::kEach, {{0, 0, 800, 600}, {800, 0, 0, 600}}, 0);
  EXPECT_EQ(layout.screens.size(), 1u);
  EXPECT_EQ(layout.monitors[1].screen, -1);
}

TEST(MonitorLayout, FitIntoKeepsTheShapeAndCentres) {
  struct Case {
    int w, h, bw, bh;
    FrameRect fit;
  };
  const Case cases[] = {
      {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},  // same size
      {1920, 1080, 1280, 1024, {0, 152, 1280, 720}}, // bars above and below
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {4000, 3, 640, 480, {0, 239, 640, 1}},         // never thinner than a pixel
      {0, 600, 640, 480, {0, 0, 0, 0}},              // nothing to fit
  };
  // In the fourth case the scale is 640/4000 = 0.16 and 3 rows shrink to 0.48, which is raised to
  // 1; the top is then (480 - 1) / 2 = 239 in whole numbers.
  for (const Case& c : cases) {
    const FrameRect fit = platform::FitInto(c.w, c.h, c.bw, c.bh);
    EXPECT_TRUE(Same(fit, c.fit)) << c.w << "x" << c.h << " into " << c.bw << "x" << c.bh << ": " << fit.left << ","
                                  << fit.top << " " << fit.width << "x" << fit.height;
  }
}

TEST(MonitorLayout, ModeNamesAndNumbers) {
  MonitorMode mode = MonitorMode::kPrimary;
  EXPECT_TRUE(platform::ParseMonitorMode("Span", mode));
  EXPECT_EQ(mode, MonitorMode::kSpan);
  EXPECT_TRUE(platform::ParseMonitorMode("mirror", mode));
  EXPECT_EQ(mode, MonitorMode::kMirror);
  // The whole text must match, apart from case: a longer word or a trailing space is refused.
  for (const char* bad : {"", "spans", "all", "each "}) EXPECT_FALSE(platform::ParseMonitorMode(bad, mode)) << bad;
  // A refused name leaves the caller's mode as it was, still the mirror parsed before the loop.
  EXPECT_EQ(mode, MonitorMode::kMirror);
  EXPECT_TRUE(platform::MonitorModeFromNumber(2, mode));
  EXPECT_EQ(mode, MonitorMode::kEach);
  EXPECT_FALSE(platform::MonitorModeFromNumber(4, mode));
  EXPECT_FALSE(platform::MonitorModeFromNumber(-1, mode));
  EXPECT_STREQ(platform::MonitorModeName(MonitorMode::kEach), "each");
}

TEST(MonitorLayout, ScaleRectWritesOnlyWhatTheChangedPartReaches) {
  // A 4 x 2 frame of distinct pixels, doubled into 8 x 4.
  const uint32_t frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint32_t> surface(8 * 4, 0);
  // The strides are in bytes: 16 for 4 pixels of 4 bytes, 32 for 8. The last four numbers are the
  // changed part in frame coordinates as left, top, right, bottom, with right and bottom
  // exclusive.
  platform::ScaleRect(frame, 16, {0, 0, 4, 2}, surface.data(), 32, {0, 0, 8, 4}, 0, 0, 4, 2);
  const std::vector<uint32_t> doubled = {1, 1, 2, 2, 3, 3, 4, 4, 1, 1, 2, 2, 3, 3, 4, 4,
                                         5, 5, 6, 6, 7, 7, 8, 8, 5, 5, 6, 6, 7, 7, 8, 8};
  EXPECT_EQ(surface, doubled);
  // Only column 2 of row 1 changed: the 2 x 2 block it covers is written.
  std::vector<uint32_t> part(8 * 4, 0);
  platform::ScaleRect(frame, 16, {0, 0, 4, 2}, part.data(), 32, {0, 0, 8, 4}, 2, 1, 3, 2);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // At a scale of 2, source column 2 covers target columns 4 and 5, and source row 1 covers
      // rows 2 and 3. The pixel there is frame[1 * 4 + 2] = 7; the rest must keep its 0.
      const bool reached = y >= 2 && (x == 4 || x == 5);
      EXPECT_EQ(part[static_cast<size_t>(y * 8 + x)], reached ? 7u : 0u) << x << "," << y;
    }
  }
  // Halving takes every second pixel; a source offset into the frame.
  std::vector<uint32_t> half(2, 0);
  platform::ScaleRect(frame, 16, {0, 0, 4, 1}, half.data(), 8, {0, 0, 2, 1}, 0, 0, 4, 1);
  EXPECT_EQ(half, (std::vector<uint32_t>{1, 3}));
  std::vector<uint32_t> right(2, 0);
  // The changed part is the whole frame, but only its overlap with the source rectangle counts:
  // columns 2 and 3 of row 1, pixels 7 and 8.
  platform::ScaleRect(frame, 16, {2, 1, 2, 1}, right.data(), 8, {0, 0, 2, 1}, 0, 0, 4, 2);
  EXPECT_EQ(right, (std::vector<uint32_t>{7, 8}));
}

}  // namespace
