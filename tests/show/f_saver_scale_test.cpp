// Sizes that follow the screen (settings key Scale = "screen", from the
// reference screen ReferenceScreen) on whole headless shows at several
// screen sizes: the logos' boxes and steps, the clip's panel, offset and
// steps keep their share of the screen; without the key they stay in
// pixels, frame for frame as before.

#include <gtest/gtest.h>

#include "show/f_saver.h"
#include "show_fixture.h"
#include "vcl/ExtCtrls.h"

namespace {

using namespace showfixture;

constexpr TColor kYellow = RGBColor(240, 220, 20);
constexpr TColor kRed = RGBColor(220, 30, 30);

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right, bottom exclusive
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

Box YellowBox(const platform::HeadlessImage& shot) {
  Box box;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      if (!Near(At(shot, x, y), kYellow, 20)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

// A black screen with one yellow logo of box 192 x 108 (a tenth of 1080p)
// bouncing 20 pixels right and 10 down every 100 ms.
ShowBuilder LogoShow(bool scaled, const char* reference = nullptr) {
  ShowBuilder show = StillBackgroundShow(clBlack);
  Logo logo;
  logo.boxWidth = 192;
  logo.boxHeight = 108;
  logo.motionMode = 1;
  logo.options[3] = 20;
  logo.options[4] = 10;
  logo.options[8] = 100;
  logo.frames = {SolidLogoFrame(192, 108, kYellow, 60000)};
  show.AddLogo(logo);
  if (scaled) show.Set("Scale", "screen");
  if (reference != nullptr) show.Set("ReferenceScreen", reference);
  return show;
}

struct LogoCase {
  int width, height;       // the screen
  const char* reference;   // nullptr: 1920 x 1080
  int boxWidth, boxHeight;  // the logo's box there
  int stepX, stepY;         // its steps
};

TEST(SaverScale, LogosKeepTheirShareOfEveryScreen) {
  const LogoCase cases[] = {
      {1920, 1080, nullptr, 192, 108, 20, 10},
      {960, 540, nullptr, 96, 54, 10, 5},
      {1280, 720, nullptr, 128, 72, 13, 6},
      {3840, 2160, nullptr, 384, 216, 40, 20},
      {1280, 1024, nullptr, 128, 102, 13, 9},  // another shape: each side its own share
      {1280, 720, "1280x720", 192, 108, 20, 10},  // shown on the reference screen itself
      {320, 200, "6400x4000", 9, 5, 1, 1},        // a step never falls to 0
  };
  for (const LogoCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TempDir dir;
    RunOptions options;
    options.width = c.width;
    options.height = c.height;
    // Two looks one motion step apart, before the box reaches an edge.
    const RunResult run = RunShow(LogoShow(true, c.reference).Write(dir), options, {1050, 1150});
    ASSERT_EQ(run.shots.size(), 2u);
    const Box a = YellowBox(run.shots.at(1050)), b = YellowBox(run.shots.at(1150));
    EXPECT_EQ(a.Width(), c.boxWidth);
    EXPECT_EQ(a.Height(), c.boxHeight);
    EXPECT_EQ(b.left - a.left, c.stepX);
    EXPECT_EQ(b.top - a.top, c.stepY);
  }
}

TEST(SaverScale, WithoutTheKeyLogosStayInPixels) {
  TempDir dir;
  for (int width : {960, 3840}) {
    SCOPED_TRACE(width);
    RunOptions options;
    options.width = width;
    options.height = width * 9 / 16;
    const std::vector<int64_t> times = {1050, 1150, 4000};
    const RunResult plain = RunShow(LogoShow(false).Write(dir, "Plain.scr"), options, times);
    const Box a = YellowBox(plain.shots.at(1050)), b = YellowBox(plain.shots.at(1150));
    EXPECT_EQ(a.Width(), 192);
    EXPECT_EQ(a.Height(), 108);
    EXPECT_EQ(b.left - a.left, 20);
    // Another value of the key changes nothing: the frames are the same.
    ShowBuilder other = LogoShow(false);
    other.Set("Scale", "pixels");
    const RunResult same = RunShow(other.Write(dir, "Other.scr"), options, times);
    for (int64_t t : times) EXPECT_EQ(plain.shots.at(t).pixels, same.shots.at(t).pixels) << t;
  }
}

struct Panel {
  int left = 0, top = 0, width = 0, height = 0;
};

// The clip's panel where it stands at 1.5 s: 384 x 216 (a fifth of 1080p),
// 96 px right of and 54 px below the centre, not moving (mode 0), so that
// its place is its offset.
Panel PlayClip(int width, int height, bool scaled) {
  TempDir dir;
  ShowBuilder show = StillBackgroundShow(clBlack);
  Video video;
  video.clip = AviClip(32, 24, 10, 10, [](int) { return kRed; });
  video.width = 384;
  video.height = 216;
  video.posX = 96;
  video.posY = 54;
  show.SetVideo(video);
  if (scaled) show.Set("Scale", "screen");
  Panel panel;
  RunOptions options;
  options.width = width;
  options.height = height;
  RunShow(show.Write(dir), options, {},
          {{1500, [&panel](platform::HeadlessPlatform&) {
              ASSERT_NE(SaverForm, nullptr);
              panel = Panel{SaverForm->VideoPanel->Left(), SaverForm->VideoPanel->Top(),
                            SaverForm->VideoPanel->Width(), SaverForm->VideoPanel->Height()};
            }}});
  return panel;
}

TEST(SaverScale, TheClipsPanelAndOffsetFollowTheScreen) {
  struct Case {
    int width, height;
    bool scaled;
    Panel panel;
  };
  const Case cases[] = {
      {1920, 1080, true, {96 + 768, 54 + 432, 384, 216}},
      {960, 540, true, {48 + 384, 27 + 216, 192, 108}},
      {1280, 720, true, {64 + 512, 36 + 288, 256, 144}},
      // Without the key: 384 x 216 at the offset from the centre in pixels.
      {960, 540, false, {96 + 480 - 192, 54 + 270 - 108, 384, 216}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.scaled ? " scaled" : " pixels"));
    const Panel p = PlayClip(c.width, c.height, c.scaled);
    EXPECT_EQ(p.width, c.panel.width);
    EXPECT_EQ(p.height, c.panel.height);
    EXPECT_EQ(p.left, c.panel.left);
    EXPECT_EQ(p.top, c.panel.top);
  }
}

}  // namespace
