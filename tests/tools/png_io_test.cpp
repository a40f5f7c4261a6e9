// zembra-render's PNG files: frames round-trip exactly from every pixel
// format, from device words and through the writer pool, and pictures of
// other PNG colour types arrive as 24-bit RGB.

#include "render/png_io.h"

#include <png.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string TempFile(const std::string& name) { return ::testing::TempDir() + "png_io_" + name; }

// A colour that depends on the position, with unequal channels, so that swapped channels, rows or
// columns are noticed. In the 5 x 3 frame the far corner (4, 2) gives 163, 145, 115.
TColor Sample(int x, int y) { return RGBColor(40 * x + 3, 70 * y + 5, 255 - 30 * x - 10 * y); }

TEST(PngIo, FramesRoundTripExactlyFromEveryFormat) {
  for (TPixelFormat format : {pf32bit, pf24bit, pf8bit}) {
    TBitmap frame;
    frame.SetPixelFormat(format);
    frame.SetSize(5, 3);  // 5 pixels: rows of 15 bytes padded to 16 in pf24bit
    if (format == pf8bit) {
      // Each pixel gets a palette entry of its own: entry 7 holds Sample(2, 1), and the pixel at x
      // 2, y 1 stores 1 * 5 + 2 = 7. A wrong index or a wrong palette entry therefore changes the
      // colour read back.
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
  // libpng's simplified API wants the structure zeroed and its version set before any call that
  // uses it.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_GA;
  const std::string file = TempFile("grey.png");
  // A row stride of 0 tells libpng that the rows are packed; the call returns 0 on failure.
  ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, pixels, 0, nullptr), 0);
  TBitmap loaded;
  LoadPng(loaded, file);
  EXPECT_EQ(loaded.PixelFormat(), pf24bit);
  EXPECT_EQ(loaded.Pixel(0, 0), RGBColor(200, 200, 200));
  EXPECT_EQ(loaded.Pixel(1, 0), clBlack);
  std::remove(file.c_str());
}

// Failures are told apart by exception type: a missing file, content that is not PNG, and a target
// that cannot be created. The one red pixel and the pf32bit format show that a failed load changed
// nothing.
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

// Device words of width x height, stride rowWords words, from Sample; the
// words past the width are garbage the writer must not read as pixels.
std::vector<uint32_t> DeviceFrame(int width, int height, int rowWords, int seed) {
  std::vector<uint32_t> words(static_cast<size_t>(rowWords) * height, 0xDEADBEEF);
  // The seed shifts the pattern sideways, so frames made with different seeds differ and a frame
  // written under another's name is caught.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) words[static_cast<size_t>(y) * rowWords + x] = ColorToDevice(Sample(x + seed, y));
  return words;
}

// Its ASSERTs leave only this helper, not the calling test, which goes on after a mismatch.
void ExpectFrame(const std::string& file, int width, int height, int seed) {
  TBitmap loaded;
  LoadPng(loaded, file);
  ASSERT_EQ(loaded.Width(), width);
  ASSERT_EQ(loaded.Height(), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(loaded.Pixel(x, y), Sample(x + seed, y)) << file << " " << x << "," << y;
}

TEST(PngIo, DeviceWordsWithAStrideRoundTripExactly) {
  const std::vector<uint32_t> words = DeviceFrame(7, 4, 9, 1);
  const std::string file = TempFile("device.png");
  // The stride is given in bytes: 9 words of 4 bytes are 36, of which the 7 pixels fill 28.
  ASSERT_TRUE(SaveDevicePng(words.data(), 7, 4, 9 * 4, file));
  ExpectFrame(file, 7, 4, 1);
  std::remove(file.c_str());
  // Unlike SavePng, this reports failure by returning false. The good file was removed just
  // before, so the last check proves that a width of 0 leaves no file behind.
  EXPECT_FALSE(SaveDevicePng(words.data(), 7, 4, 9 * 4, ::testing::TempDir() + "no/such/dir/x.png"));
  EXPECT_FALSE(SaveDevicePng(words.data(), 0, 4, 9 * 4, file));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PngIo, ThePoolWritesEveryFrameAndReportsTheFirstFailureOnce) {
  const std::string dir = ::testing::TempDir() + "png_io_pool";
  // Clears what an earlier run may have left, so that old frames cannot pass for new ones.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  {
    TPngWriterPool pool(3);
    // More frames than the queue holds, so that Submit also waits.
    for (int i = 0; i < 10; ++i) {
      // Submit takes no stride, so the rows are built without padding: 6 words for 6 pixels.
      ASSERT_TRUE(pool.Submit(DeviceFrame(6, 5, 6, i), 6, 5, dir + "/f" + std::to_string(i) + ".png", error)) << error;
    }
    // The files may be read only after Finish, which waits for the queued frames. The pool stays
    // usable afterwards, as the second round shows.
    ASSERT_TRUE(pool.Finish(error)) << error;
    for (int i = 0; i < 10; ++i) ExpectFrame(dir + "/f" + std::to_string(i) + ".png", 6, 5, i);

    const std::string bad = dir + "/missing/f.png";
    std::string first;
    bool ok = pool.Submit(DeviceFrame(6, 5, 6, 0), 6, 5, bad, first);
    // The call stands left of && so that it runs even when ok is already false. Writing happens on
    // other threads, so the failure may surface in this Submit or only in Finish, and the test
    // accepts either.
    ok = pool.Submit(DeviceFrame(6, 5, 6, 1), 6, 5, dir + "/after.png", first) && ok;
    ok = pool.Finish(first) && ok;
    EXPECT_FALSE(ok);
    EXPECT_EQ(first, "Cannot create file " + bad);
    std::string again;
    // Reporting the failure also clears it: a second Finish succeeds and leaves the message empty.
    EXPECT_TRUE(pool.Finish(again));
    EXPECT_TRUE(again.empty());
  }
  // The frame submitted after the failing one is still written, so one bad path does not stop the
  // pool.
  ExpectFrame(dir + "/after.png", 6, 5, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
