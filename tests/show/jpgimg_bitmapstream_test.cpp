// TJPEGImage's BitmapStream across decodes: its memory is kept for the next
// decode and written without being cleared first, so every byte of a file
// (headers, colour table, pad bytes) must be written by the decode that
// builds it; between decodes it is empty, and memory above the kept bound
// is given back.

#include "show/JpgImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jpeg_maker.h"
#include "vcl/Classes.h"

namespace {

using jpegfixture::JpegParams;
using jpegfixture::MakeJpeg;
using jpegfixture::Space;

// Loads jpeg into image; what the decode built and the picture it gave.
struct Decode {
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> rows;  // the picture's rows, top first
};

Decode LoadAndCapture(TJPEGImage& image, const std::vector<uint8_t>& jpeg) {
  Decode d;
  image.SetOnBitmapStream([&d](const TMemoryStream& s) {
    d.bmp.assign(s.Memory(), s.Memory() + s.Size());
  });
  TMemoryStream source;
  source.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  image.LoadFromStream(&source);
  const TBitmap& b = image.Picture().Bitmap();
  for (int y = 0; y < b.Height(); ++y) d.rows.insert(d.rows.end(), b.ScanLine(y), b.ScanLine(y) + b.RowBytes());
  return d;
}

struct Step {
  const char* name;
  JpegParams picture;
  TNumOfColors colors;
};

// Each step follows the previous one in the same control, over memory
// that held the previous file; a fresh control must build the same bytes.
// The sizes are chosen so that a step's pad bytes, colour table or header
// lie where the previous file had pixels or colours.
TEST(JpgImgBitmapStream, AFileWrittenOverThePreviousOneIsTheFreshControlsFile) {
  const Step steps[] = {
      {"noisy 256 colours", {.width = 64, .height = 48, .pixel = [](int x, int y, int c) {
                               return static_cast<uint8_t>((x * 37 + y * 91 + c * 53) * 7);
                             }},
       TNumOfColors::_256},
      {"16 colours, 5 wide: 3 pad bytes a row, 240 black entries", {.width = 5, .height = 40},
       TNumOfColors::_16},
      {"true colour, 1 wide: no table, 1 pad byte a row", {.width = 1, .height = 300},
       TNumOfColors::TrueColor},
      {"grey, 7 wide: the linear table", {.width = 7, .height = 9, .space = Space::kGray},
       TNumOfColors::TrueColor},
      {"dots per centimetre", {.width = 6, .height = 6, .densityUnit = 2, .xDensity = 28,
                               .yDensity = 28},
       TNumOfColors::_256},
      {"no density after density", {.width = 6, .height = 6}, TNumOfColors::_256},
  };
  TJPEGImage reused(nullptr);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> jpeg = MakeJpeg(s.picture);
    reused.SetLoading(true);
    reused.SetNumOfColors(s.colors);
    reused.SetLoading(false);
    const Decode got = LoadAndCapture(reused, jpeg);

    TJPEGImage fresh(nullptr);
    fresh.SetLoading(true);
    fresh.SetNumOfColors(s.colors);
    fresh.SetLoading(false);
    const Decode want = LoadAndCapture(fresh, jpeg);

    ASSERT_FALSE(want.bmp.empty());
    EXPECT_EQ(got.bmp, want.bmp);
    EXPECT_EQ(got.rows, want.rows);
    // Between decodes the stream is empty; its memory stays for the next.
    EXPECT_EQ(reused.BitmapStream().Size(), 0);
    EXPECT_GE(reused.BitmapStream().Capacity(), static_cast<int64_t>(got.bmp.size()));
  }
}

TEST(JpgImgBitmapStream, IsEmptyAfterAFailedDecodeAndTheNextFileIsWhole) {
  TJPEGImage image(nullptr);
  const std::vector<uint8_t> good = MakeJpeg(JpegParams{.width = 40, .height = 30});
  const Decode before = LoadAndCapture(image, good);

  std::vector<uint8_t> truncated = MakeJpeg(JpegParams{.width = 40, .height = 30, .quality = 50});
  truncated.resize(truncated.size() * 2 / 3);
  EXPECT_THROW(LoadAndCapture(image, truncated), EJPEGException);
  EXPECT_EQ(image.BitmapStream().Size(), 0);

  // The failed decode wrote some rows of its own; they do not survive.
  EXPECT_THROW(image.SetNumOfColors(TNumOfColors::_16), EJPEGException);  // the same bytes again
  EXPECT_EQ(image.BitmapStream().Size(), 0);
  image.SetLoading(true);
  image.SetNumOfColors(TNumOfColors::_256);
  image.SetLoading(false);
  EXPECT_EQ(LoadAndCapture(image, good).bmp, before.bmp);
}

// 6000 x 6000 grey is a 36 MB file, above the bound: its memory is given
// back once the decode is over, and the picture is still whole.
TEST(JpgImgBitmapStream, MemoryAboveTheBoundIsGivenBack) {
  const JpegParams big{.width = 6000, .height = 6000, .space = Space::kGray, .quality = 50,
                       .pixel = [](int x, int, int) { return static_cast<uint8_t>(x / 1000 % 2 ? 255 : 0); }};
  const uint64_t bigFile = 54 + 1024 + uint64_t{6000} * 6000;
  ASSERT_GT(bigFile, static_cast<uint64_t>(TJPEGImage::kKeptBitmapStreamBytes));

  TJPEGImage image(nullptr);
  const Decode d = LoadAndCapture(image, MakeJpeg(big));
  EXPECT_EQ(d.bmp.size(), bigFile);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 6000);
  // The grey levels are the quantizer's: near white and near black.
  EXPECT_GT(RedOf(image.Picture().Bitmap().Pixel(5999, 64)), 240);
  EXPECT_LT(RedOf(image.Picture().Bitmap().Pixel(0, 5999)), 16);
  EXPECT_EQ(image.BitmapStream().Capacity(), 0);

  // A picture within the bound keeps its memory for the next decode.
  LoadAndCapture(image, MakeJpeg(JpegParams{.width = 100, .height = 100}));
  EXPECT_GE(image.BitmapStream().Capacity(), 54 + 1024 + 100 * 100);
  EXPECT_LE(image.BitmapStream().Capacity(), TJPEGImage::kKeptBitmapStreamBytes);
}

}  // namespace
