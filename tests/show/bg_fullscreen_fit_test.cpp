// The user's "BackGround FullScreen" option: every picture fills the
// screen. A picture with a fit key keeps its aspect (it covers the screen,
// cut about its centre); one without is stretched to the screen's shape,
// as before.

#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;
namespace pf = picturefixture;

// 100 x 200: a green band over the top quarter, then red on the left and
// blue on the right.
std::vector<uint8_t> Portrait() {
  pf::Pixels p{100, 200, 3, {}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool band = y < 50, left = x < 50;
      p.samples.insert(p.samples.end(), {uint8_t(band || !left ? 0 : 255), uint8_t(band ? 255 : 0), uint8_t(band || left ? 0 : 255)});
    }
  }
  return pf::Encode(p, "jpg");
}

TEST(BgFullScreenOption, AFittedPictureCoversTheScreenAndAPlainOneIsStretched) {
  TempDir dir;
  for (const char* fit : {"contain", "cover", ""}) {
    SCOPED_TRACE(std::string("fit '") + fit + "'");
    ShowBuilder show;
    Background background;
    background.jpeg = Portrait();
    background.displayTime = 60000;
    show.AddBackground(background);
    if (*fit != '\0') show.Set("BgFit0", fit);
    RunOptions options;
    options.saverValues["BgFullScreen"] = 1;
    const RunResult run = RunShow(show.Write(dir, std::string("show-") + fit + ".scr"), options, {500});
    const platform::HeadlessImage& shot = run.shots.at(500);
    // Both halves reach the screen's sides either way.
    EXPECT_TRUE(Near(At(shot, 5, 150), RGBColor(255, 0, 0), 48));
    EXPECT_TRUE(Near(At(shot, 314, 150), RGBColor(0, 0, 255), 48));
    if (*fit != '\0') {
      // Scaled 3.2 times (320 x 640) and cut to the middle 200 rows: the
      // band lies above them, and the halves fill the screen's height.
      EXPECT_TRUE(Near(At(shot, 80, 3), RGBColor(255, 0, 0), 48));
      EXPECT_TRUE(Near(At(shot, 240, 3), RGBColor(0, 0, 255), 48));
    } else {
      // Stretched to 320 x 200: the band is the top quarter.
      EXPECT_TRUE(Near(At(shot, 80, 20), RGBColor(0, 255, 0), 48));
      EXPECT_TRUE(Near(At(shot, 240, 20), RGBColor(0, 255, 0), 48));
    }
  }
}

}  // namespace
