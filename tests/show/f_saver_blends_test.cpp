// The blended effects and the transition time on whole headless shows: a
// cross-fade between a black and a white picture, a fade through black, the
// palette display, the time of a classic wipe on three screen sizes
// (BgTransitionMs{n}), and shows without the new keys playing as before.

#include <gtest/gtest.h>

#include <string>

#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

// What the transition component showed at each step of picture 1's
// transition: the centre pixel of the output after every step.
struct Watched {
  int64_t first = -1;  // the time of the first step
  int64_t last = -1;   // the time of the step that ended it
  std::vector<TColor> centre;
};

// Plays scr and watches the transition into picture 1 (the one after
// picture 0's display time ends at about 500 ms).
Watched Watch(const std::string& scr, const RunOptions& options, int64_t until = 6000,
              const std::function<void(const TBitmap&)>& atHalf = nullptr, int halfStep = -1) {
  Watched w;
  std::multimap<int64_t, Probe> probes;
  auto state = std::make_shared<int64_t>(-1);  // the last CountX seen
  for (int64_t t = 400; t <= until; t += 25) {
    probes.emplace(t + 1, [t, &w, state, atHalf, halfStep](platform::HeadlessPlatform&) {
      const TBgEffect& fx = *SaverForm->Show.BackgroundEffect;
      if (w.last >= 0) return;
      if (fx.Running()) {
        if (w.first < 0) w.first = t;
        if (fx.CountX() != *state) {
          *state = fx.CountX();
          const TBitmap& out = fx.OutputBitmap();
          w.centre.push_back(out.Pixel(out.Width() / 2, out.Height() / 2));
          if (atHalf && static_cast<int>(w.centre.size()) == halfStep) atHalf(out);
        }
      } else if (w.first >= 0) {
        w.last = t;
        const TBitmap& out = fx.OutputBitmap();
        w.centre.push_back(out.Pixel(out.Width() / 2, out.Height() / 2));
      }
    });
  }
  RunShow(scr, options, {}, probes, until + 2);
  return w;
}

std::string BlackThenWhite(const TempDir& dir, int effect, const std::map<std::string, std::string>& keys = {}) {
  ShowBuilder show;
  Background black;
  black.jpeg = SolidJpeg(320, 200, clBlack);
  black.displayTime = 500;
  show.AddBackground(black);
  Background white;
  white.jpeg = SolidJpeg(320, 200, clWhite);
  white.displayTime = 60000;
  white.effect = effect;
  show.AddBackground(white);
  for (const auto& [key, value] : keys) show.Set(key, value);
  return show.Write(dir);
}

TEST(SaverBlends, ACrossFadeOfASecondIsHalfGreyHalfWayAndWhiteAtItsEnd) {
  TempDir dir;
  const Watched w = Watch(BlackThenWhite(dir, 40), RunOptions{});
  ASSERT_GE(w.first, 0);
  ASSERT_GE(w.last, 0);
  // The old frame, then one step every 25 ms for the default 1000 ms.
  EXPECT_EQ(w.last - w.first, 1000);
  ASSERT_EQ(w.centre.size(), 41u);
  EXPECT_EQ(w.centre.front(), clBlack);
  const TColor half = w.centre[20];  // 500 ms after the first step
  EXPECT_NEAR(RedOf(half), 128, 2);
  EXPECT_NEAR(GreenOf(half), 128, 2);
  EXPECT_NEAR(BlueOf(half), 128, 2);
  EXPECT_TRUE(Near(w.centre.back(), clWhite, 2));
  // Never darker on the way: the new picture only gains weight.
  for (size_t i = 1; i < w.centre.size(); ++i) EXPECT_GE(RedOf(w.centre[i]), RedOf(w.centre[i - 1])) << i;

  // The length is the package's BgTransitionMs1, the curve its BgEasing1.
  const Watched longer = Watch(BlackThenWhite(dir, 40, {{"BgTransitionMs1", "2000"}, {"BgEasing1", "ease-in"}}),
                               RunOptions{});
  EXPECT_EQ(longer.last - longer.first, 2000);
  ASSERT_EQ(longer.centre.size(), 81u);
  EXPECT_NEAR(RedOf(longer.centre[40]), 64, 2);  // ease-in: a quarter half way
}

TEST(SaverBlends, FadeBlackIsBlackHalfWay) {
  TempDir dir;
  ShowBuilder show;
  Background red;
  red.jpeg = SolidJpeg(320, 200, RGBColor(220, 30, 30));
  red.displayTime = 500;
  show.AddBackground(red);
  Background white;
  white.jpeg = SolidJpeg(320, 200, clWhite);
  white.displayTime = 60000;
  white.effect = 41;
  show.AddBackground(white);
  const Watched w = Watch(show.Write(dir), RunOptions{});
  ASSERT_EQ(w.centre.size(), 41u);
  EXPECT_EQ(w.centre[20], clBlack);
  EXPECT_TRUE(Near(w.centre.front(), RGBColor(220, 30, 30), 4));
  EXPECT_TRUE(Near(w.centre.back(), clWhite, 2));
}

TEST(SaverBlends, OnAPaletteDisplayTheCrossFadeIsDitheredOntoTheColourCube) {
  TempDir dir;
  RunOptions options;
  options.colorCount = 256;
  int checked = 0;
  const Watched w = Watch(BlackThenWhite(dir, 40), options, 6000,
                          [&checked](const TBitmap& out) {
                            for (int y = 0; y < out.Height(); y += 3)
                              for (int x = 0; x < out.Width(); x += 3) {
                                const TColor c = out.Pixel(x, y);
                                ASSERT_EQ(RedOf(c) % 51, 0) << x << "," << y;
                                ASSERT_EQ(GreenOf(c) % 51, 0);
                                ASSERT_EQ(BlueOf(c) % 51, 0);
                                ++checked;
                              }
                          },
                          21);
  EXPECT_GT(checked, 1000);
  ASSERT_EQ(w.centre.size(), 41u);
}

TEST(SaverBlends, AWipeTakesItsTransitionTimeOnEveryScreen) {
  struct Screen {
    int width, height;
  };
  for (const Screen s : {Screen{960, 540}, Screen{1920, 1080}, Screen{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    TempDir dir;
    // The step written for a 1920 x 1080 reference screen, and the time.
    const std::string scr = BlackThenWhite(dir, 2,
                                           {{"BgFit0", "cover"},
                                            {"BgFit1", "cover"},
                                            {"BgStepX1", "33"},
                                            {"BgStepY1", "33"},
                                            {"BgTransitionMs1", "1500"}});
    RunOptions options;
    options.width = s.width;
    options.height = s.height;
    const Watched w = Watch(scr, options, 4000);
    ASSERT_GE(w.first, 0);
    ASSERT_GE(w.last, 0);
    const int64_t took = w.last - w.first + 25;  // the steps, 25 ms each
    EXPECT_LE(std::abs(took - 1500) * 20, 1500) << took << " ms";
  }
  // Without the time the reference screen's step stays: 3840 / 33 steps.
  TempDir dir;
  const std::string scr =
      BlackThenWhite(dir, 2, {{"BgFit0", "cover"}, {"BgFit1", "cover"}, {"BgStepX1", "33"}, {"BgStepY1", "33"}});
  RunOptions options;
  options.width = 3840;
  options.height = 2160;
  const Watched w = Watch(scr, options, 6000);
  EXPECT_EQ(w.last - w.first + 25, (3840 / 33 + 1 + 1) * 25);
}

TEST(SaverBlends, ClassicEffectsIgnoreTheBlendKeysFrameForFrame) {
  // The easing belongs to the blended effects; a classic wipe with it plays
  // exactly as without it.
  for (int effect : {2, 16, 34}) {
    SCOPED_TRACE(effect);
    TempDir dir;
    const std::string plain = BlackThenWhite(dir, effect);
    const std::vector<int64_t> times = {510, 600, 700, 800, 1500};
    const RunResult a = Play(plain, times);
    TempDir other;
    const RunResult b = Play(BlackThenWhite(other, effect, {{"BgEasing1", "linear"}}), times);
    for (int64_t t : times) {
      ASSERT_TRUE(a.shots.count(t) && b.shots.count(t)) << t;
      EXPECT_EQ(a.shots.at(t).pixels, b.shots.at(t).pixels) << t;
    }
  }
}

}  // namespace
