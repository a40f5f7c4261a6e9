// zembra-render's PNG files: frames round-trip exactly from every pixel
// format, and pictures of other PNG colour types arrive as 24-bit RGB.

#include "render/png_io.h"

#include <png.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string TempFile(const std::string& name) { return ::testing::TempDir() + "png_io_" + name; }

TColor Sample(int x, int y) { return RGBColor(40 * x + 3, 70 * y + 5, 255 - 30 * x - 10 * y); }

TEST(PngIo, FramesRoundTripExactlyFromEveryFormat) {
  for (TPixelFormat format : {pf32bit, pf24bit, pf8bit}) {
    TBitmap frame;
    frame.SetPixelFormat(format);
    frame.SetSize(5, 3);  // 5 pixels: rows of 15 bytes padded to 16 in pf24bit
    if (format == pf8bit) {
      for (int i = 0; i < 15; ++i) frame.SetColorTable(i, Sample(i % 5, i / 5));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) frame.ScanLine(y)[x] = static_cast<uint8_t>(y * 5 + x);
    } else {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) frame.SetPixel(x, y, Sample(x, y));
    }
    const std::string file = TempFile("roundtrip.png");
    SavePng(frame, file);
    EXPECT_TRUE(IsPngFile(file));
    TBitmap loaded;
    LoadPng(loaded, file);
    EXPECT_EQ(loaded.PixelFormat(), pf24bit);
    ASSERT_EQ(loaded.Width(), 5);
    ASSERT_EQ(loaded.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(loaded.Pixel(x, y), Sample(x, y)) << format << " " << x << "," << y;
    std::remove(file.c_str());
  }
}

TEST(PngIo, GreyWithAlphaArrivesAsRgbOverBlack) {
  // Two pixels of grey 200: opaque, and fully transparent.
  const uint8_t pixels[4] = {200, 255, 200, 0};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_GA;
  const std::string file = TempFile("grey.png");
  ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, pixels, 0, nullptr), 0);
  TBitmap loaded;
  LoadPng(loaded, file);
  EXPECT_EQ(loaded.PixelFormat(), pf24bit);
  EXPECT_EQ(loaded.Pixel(0, 0), RGBColor(200, 200, 200));
  EXPECT_EQ(loaded.Pixel(1, 0), clBlack);
  std::remove(file.c_str());
}

TEST(PngIo, UnreadableFilesThrowAndLeaveTheBitmap) {
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  bitmap.SetPixel(0, 0, clRed);
  const std::string missing = TempFile("missing.png");
  try {
    LoadPng(bitmap, missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  const std::string junk = TempFile("junk.png");
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture at all", f);
  std::fclose(f);
  EXPECT_FALSE(IsPngFile(junk));
  EXPECT_THROW(LoadPng(bitmap, junk), EInvalidGraphic);
  EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  std::remove(junk.c_str());
  EXPECT_THROW(SavePng(bitmap, ::testing::TempDir() + "no/such/dir/x.png"), EFCreateError);
}

}  // namespace
