// Photos as cameras and phones write them: stored turned or mirrored with
// an EXIF orientation (1-8), at their real sizes (4000 x 3000, 3000 x
// 4000, a 48-megapixel one), in JPEG, PNG, WebP and HEIC. Each is packed
// upright at its own size and shrunk into max_size.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pack/lib/picture_import.h"
#include "picture_fixture.h"

namespace {

using namespace picturefixture;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The picture shows the quarters upright at width x height: red top-left,
// green top-right, blue bottom-left, white bottom-right.
void ExpectUpright(const std::vector<uint8_t>& jpeg, int width, int height) {
  ASSERT_EQ(Size(jpeg), (std::pair<int, int>{width, height}));
  const std::vector<Rgb> seen =
      PixelsAt(jpeg, {{width / 4, height / 4}, {width * 3 / 4, height / 4}, {width / 4, height * 3 / 4}, {width * 3 / 4, height * 3 / 4}});
  EXPECT_TRUE(Near(seen[0], kRed, 40)) << "top-left";
  EXPECT_TRUE(Near(seen[1], kGreen, 40)) << "top-right";
  EXPECT_TRUE(Near(seen[2], kBlue, 40)) << "bottom-left";
  EXPECT_TRUE(Near(seen[3], kWhite, 40)) << "bottom-right";
}

// A photo, the size it shows at and what max_size = [1920, 1080] makes it.
struct Photo {
  int width, height;
  std::pair<int, int> fitted;
};

class EveryOrientation : public testing::TestWithParam<int> {};

TEST_P(EveryOrientation, PhoneSizedJpegsPackUprightWithAndWithoutMaxSize) {
  const int orientation = GetParam();
  const Photo photos[] = {{4000, 3000, {1440, 1080}}, {3000, 4000, {810, 1080}}, {1600, 1200, {1440, 1080}}};
  for (const Photo& photo : photos) {
    SCOPED_TRACE(std::to_string(photo.width) + "x" + std::to_string(photo.height) + " orientation " +
                 std::to_string(orientation));
    const std::vector<uint8_t> source = StoredWithOrientation(Quadrants(photo.width, photo.height), orientation, "jpg");
    const bool turned = orientation >= 5;
    EXPECT_EQ(Size(source), turned ? std::make_pair(photo.height, photo.width) : std::make_pair(photo.width, photo.height));

    const ImportedPicture whole = ImportPicture(source, {});
    EXPECT_EQ(whole.keptAsItIs, orientation == 1);
    EXPECT_EQ(whole.width, photo.width);
    EXPECT_EQ(whole.height, photo.height);
    std::string reason;
    EXPECT_TRUE(EngineDecodes(whole.jpeg, reason)) << reason;
    ExpectUpright(whole.jpeg, photo.width, photo.height);

    PictureOptions fitted;
    fitted.maxWidth = 1920;
    fitted.maxHeight = 1080;
    const ImportedPicture shrunk = ImportPicture(source, fitted);
    ExpectUpright(shrunk.jpeg, photo.fitted.first, photo.fitted.second);
  }
}

INSTANTIATE_TEST_SUITE_P(Exif, EveryOrientation, testing::Range(1, 9));

TEST(PictureOrientation, OtherFormatsCarryingAnOrientationPackUpright) {
  // HEIC where libheif has an encoder here.
  for (const char* format : {"png", "webp", "heic"}) {
    for (const int orientation : {3, 6, 7}) {
      SCOPED_TRACE(std::string(format) + " orientation " + std::to_string(orientation));
      const std::vector<uint8_t> source = StoredWithOrientation(Quadrants(1600, 1200), orientation, format);
      if (source.empty()) {
        ASSERT_STREQ(format, "heic") << "no encoder for " << format;
        continue;
      }
      ExpectUpright(ImportPicture(source, {}).jpeg, 1600, 1200);
      PictureOptions fitted;
      fitted.maxWidth = 800;
      fitted.maxHeight = 800;
      ExpectUpright(ImportPicture(source, fitted).jpeg, 800, 600);
    }
  }
}

TEST(PictureOrientation, FortyEightMegapixelPortraitPacksUpright) {
  // 8000 x 6000 stored on its side, shown 6000 x 8000.
  const std::vector<uint8_t> source = StoredWithOrientation(Quadrants(6000, 8000), 6, "jpg");
  ExpectUpright(ImportPicture(source, {}).jpeg, 6000, 8000);
  PictureOptions fitted;
  fitted.maxWidth = 1920;
  fitted.maxHeight = 1080;
  ExpectUpright(ImportPicture(source, fitted).jpeg, 810, 1080);
  // Shrunk more than a JPEG shrinks on load.
  PictureOptions small;
  small.maxWidth = 640;
  small.maxHeight = 480;
  ExpectUpright(ImportPicture(source, small).jpeg, 360, 480);
}

}  // namespace
