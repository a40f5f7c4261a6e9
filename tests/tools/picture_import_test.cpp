// Pictures into the package: every format a user has becomes a baseline
// JPEG the engine decodes, upright, in sRGB, shrunk into max_size; a JPEG
// that needs nothing is kept byte for byte. Inputs are made here with
// libvips and libjpeg.

#include "pack/lib/picture_import.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <functional>
#include <string>
#include <vector>

#include "picture_fixture.h"

namespace {

using namespace picturefixture;

TEST(ImportPicture, EveryFormatBecomesAJpegTheEngineDecodes) {
  struct Case {
    const char* format;
    bool needsEncoder;  // HEIC and AVIF: where libheif has one
  };
  const Case cases[] = {{"png", false}, {"webp", false}, {"tif", false}, {"gif", false},
                        {"bmp", false}, {"heic", true},  {"avif", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::vector<uint8_t> source = Encode(HalfRedHalfBlue(40, 20), c.format);
    if (source.empty()) {
      ASSERT_TRUE(c.needsEncoder) << "no encoder for " << c.format;
      continue;
    }
    const ImportedPicture picture = ImportPicture(source, {});
    EXPECT_FALSE(picture.keptAsItIs);
    std::string reason;
    ASSERT_TRUE(EngineDecodes(picture.jpeg, reason)) << reason;
    EXPECT_EQ(Size(picture.jpeg), (std::pair<int, int>{40, 20}));
    EXPECT_TRUE(Near(PixelAt(picture.jpeg, 5, 10), {255, 0, 0}, 40));
    EXPECT_TRUE(Near(PixelAt(picture.jpeg, 34, 10), {0, 0, 255}, 40));
    EXPECT_TRUE(IsBaselineJpegWithoutMetadata(picture.jpeg));
  }
}

TEST(ImportPicture, AnimatedGifGivesItsFirstFrame) {
  const std::vector<uint8_t> gif = AnimatedGif({HalfRedHalfBlue(40, 20), Flat(40, 20, {0, 255, 0})});
  ASSERT_EQ(Size(gif), (std::pair<int, int>{40, 20}));
  const ImportedPicture picture = ImportPicture(gif, {});
  EXPECT_EQ(Size(picture.jpeg), (std::pair<int, int>{40, 20}));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 5, 10), {255, 0, 0}, 40));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 34, 10), {0, 0, 255}, 40));
}

TEST(ImportPicture, EngineReadyJpegIsKeptByteForByte) {
  const std::vector<uint8_t> source = Encode(HalfRedHalfBlue(40, 20), "jpg");
  const ImportedPicture picture = ImportPicture(source, {});
  EXPECT_TRUE(picture.keptAsItIs);
  EXPECT_EQ(picture.jpeg, source);
  // The engine's libjpeg decodes progressive JPEGs too.
  const std::vector<uint8_t> progressive = Encode(HalfRedHalfBlue(40, 20), "jpg", /*progressive=*/true);
  EXPECT_EQ(ImportPicture(progressive, {}).jpeg, progressive);
  // Also when max_size leaves it as it is.
  PictureOptions roomy;
  roomy.maxWidth = 40;
  roomy.maxHeight = 20;
  EXPECT_EQ(ImportPicture(source, roomy).jpeg, source);
}

TEST(ImportPicture, ExifOrientationTurnsThePictureUpright) {
  // Stored on its side with orientation 6 ("turn 90 degrees clockwise to
  // show"): red must come out on the left, blue on the right.
  const std::vector<uint8_t> source = JpegOnItsSide(HalfRedHalfBlue(40, 20), 6);
  EXPECT_EQ(Size(source), (std::pair<int, int>{20, 40}));
  const ImportedPicture picture = ImportPicture(source, {});
  EXPECT_FALSE(picture.keptAsItIs);
  EXPECT_EQ(Size(picture.jpeg), (std::pair<int, int>{40, 20}));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 5, 10), {255, 0, 0}, 40));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 34, 10), {0, 0, 255}, 40));
  EXPECT_TRUE(IsBaselineJpegWithoutMetadata(picture.jpeg));
}

TEST(ImportPicture, JpegsTheEngineCannotDecodeAreConverted) {
  struct Case {
    const char* name;
    std::vector<uint8_t> source;
  };
  const Case cases[] = {
      {"12-bit", TwelveBitJpeg(40, 20, [](int x, int) { return x < 20 ? 3200 : 800; })},
      {"CMYK", CmykJpeg(HalfRedHalfBlue(40, 20))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(EngineDecodes(c.source, reason));
    const ImportedPicture picture = ImportPicture(c.source, {});
    ASSERT_TRUE(EngineDecodes(picture.jpeg, reason)) << reason;
    EXPECT_EQ(Size(picture.jpeg), (std::pair<int, int>{40, 20}));
    EXPECT_TRUE(IsBaselineJpegWithoutMetadata(picture.jpeg));
  }
}

TEST(ImportPicture, TwelveBitLevelsBecomeEightBitLevels) {
  // 12-bit grey 3200 of 4095 is about 199 of 255; 800 about 50.
  const ImportedPicture picture =
      ImportPicture(TwelveBitJpeg(40, 16, [](int x, int) { return x < 16 ? 3200 : 800; }), {});
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 4, 8), {199, 199, 199}, 6));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 36, 8), {50, 50, 50}, 6));
}

TEST(ImportPicture, MaxSizeShrinksLargerPicturesAndNeverEnlarges) {
  struct Case {
    int width, height, maxWidth, maxHeight;
    std::pair<int, int> stored;
  };
  const Case cases[] = {
      {400, 200, 100, 100, {100, 50}},  // width limits
      {200, 400, 100, 100, {50, 100}},  // height limits
      {400, 200, 1000, 50, {100, 50}},
      {40, 20, 100, 100, {40, 20}},  // smaller: as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    for (const char* format : {"jpg", "png"}) {
      SCOPED_TRACE(format);
      PictureOptions options;
      options.maxWidth = c.maxWidth;
      options.maxHeight = c.maxHeight;
      const ImportedPicture picture = ImportPicture(Encode(HalfRedHalfBlue(c.width, c.height), format), options);
      EXPECT_EQ(Size(picture.jpeg), c.stored);
      EXPECT_TRUE(Near(PixelAt(picture.jpeg, 2, c.stored.second / 2), {255, 0, 0}, 40));
      EXPECT_TRUE(Near(PixelAt(picture.jpeg, c.stored.first - 3, c.stored.second / 2), {0, 0, 255}, 40));
    }
  }
}

TEST(ImportPicture, QualityChoosesTheJpegQuality) {
  const std::vector<uint8_t> source = Encode(Noise(64, 64), "png");
  PictureOptions low;
  low.quality = 20;
  const size_t lowSize = ImportPicture(source, low).jpeg.size();
  const size_t defaultSize = ImportPicture(source, {}).jpeg.size();
  EXPECT_LT(lowSize * 2, defaultSize);
}

TEST(ImportPicture, ColourProfileIsConvertedToSrgb) {
  // Pure green in Display P3 is a green sRGB cannot reach: converted, it
  // is clipped to about (0, 255, 0); taken as sRGB it would stay (0, 255, 0)
  // too, so the test uses a mid green, whose numbers differ between them.
  const std::vector<uint8_t> source = JpegWithP3Profile(Flat(32, 16, {60, 160, 60}));
  const ImportedPicture picture = ImportPicture(source, {});
  EXPECT_FALSE(picture.keptAsItIs);
  EXPECT_TRUE(IsBaselineJpegWithoutMetadata(picture.jpeg));
  const Rgb converted = PixelAt(picture.jpeg, 16, 8);
  const Rgb expected = P3ToSrgb({60, 160, 60});
  EXPECT_TRUE(Near(converted, expected, 6)) << converted.r << "," << converted.g << "," << converted.b;
  EXPECT_FALSE(Near(converted, {60, 160, 60}, 6));
}

TEST(ImportPicture, TransparencyLiesOverBlackAndMasksAreGrey) {
  const std::vector<uint8_t> source = Encode(HalfTransparentWhite(20, 10), "png");
  const ImportedPicture picture = ImportPicture(source, {});
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 3, 5), {255, 255, 255}, 8));
  EXPECT_TRUE(Near(PixelAt(picture.jpeg, 16, 5), {0, 0, 0}, 8));

  PictureOptions mask;
  mask.mask = true;
  const ImportedPicture grey = ImportPicture(Encode(HalfRedHalfBlue(20, 10), "png"), mask);
  EXPECT_EQ(Bands(grey.jpeg), 1);
  std::string reason;
  EXPECT_TRUE(EngineDecodes(grey.jpeg, reason)) << reason;
}

TEST(ImportPicture, WhatIsNoPictureIsRefusedWithTheReason) {
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(), std::vector<uint8_t>(100, 'x')}) {
    try {
      ImportPicture(bytes, {});
      FAIL() << "accepted";
    } catch (const PictureError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
}

}  // namespace
