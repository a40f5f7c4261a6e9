// inspect decides whether a picture can be decoded as the engines decode
// it: a fitted picture is divided on decoding by the DCT scale that its fit
// on the reference screen allows, so an 80-megapixel panorama the engines
// show is no problem; shown at its own size, it is more than the decoder
// takes.

#include <gtest/gtest.h>

#include <string>

#include "pack/lib/package_check.h"
#include "picture_fixture.h"
#include "show_fixture.h"

namespace {

TEST(InspectDecodeLimits, APictureIsJudgedWithTheFitAndScreenTheEngineDecodesItFor) {
  const std::vector<uint8_t> panorama = picturefixture::LargePlainJpeg(20000, 4000, {90, 140, 200});
  struct Case {
    const char* name;
    const char* fit;         // nullptr: no fit key
    const char* screen;      // the package's reference screen, or nullptr
    bool problem;
  };
  const Case cases[] = {
      {"contained on 1920 x 1080", "contain", nullptr, false},
      {"covering 1920 x 1080", "cover", nullptr, false},
      {"contained on 7680 x 4320", "contain", "7680x4320", false},
      // At its own size, or fitted into a screen 16384 wide (scale 1/1):
      // 80 million pixels, above the decoder's 64 million.
      {"at its own size", nullptr, nullptr, true},
      {"contained on 16384 x 8192", "contain", "16384x8192", true},
  };
  showfixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showfixture::ShowBuilder show;
    showfixture::Background background;
    background.jpeg = panorama;
    show.AddBackground(background);
    if (c.fit != nullptr) show.Set("BgFit0", c.fit);
    if (c.screen != nullptr) show.Set("ReferenceScreen", c.screen);
    const InspectReport report = InspectPackage(show.Write(dir));
    std::string decode;
    for (const std::string& problem : report.problems)
      if (problem.rfind("BgPointer0: the engine cannot decode the picture", 0) == 0) decode = problem;
    if (c.problem) {
      EXPECT_NE(decode.find("too large to decode: 20000 x 4000"), std::string::npos) << decode;
    } else {
      EXPECT_EQ(decode, "");
    }
  }
}

}  // namespace
