// TJPEGImage: what a caller sees after a load or an option change: the
// picture's bitmap (format, size, pixels, colour table), the BMP file the
// decode builds, the progress reports and the failures.

#include "show/JpgImg.h"

#include <ostream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "show/JpgImg_decode.h"
#include "jpeg_maker.h"
#include "vcl/Classes.h"

namespace {

using jpegfixture::Decoded;
using jpegfixture::MakeJpeg;
using jpegfixture::ReferenceDecode;
using jpegfixture::Space;
using jpegfixture::JpegParams;

// The returned stream stands at its end, where the write left it, so whatever reads it has to
// start from the beginning by itself.
TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return s;
}

// The stream is destroyed on return, so a later option change can decode again only from the bytes
// the control holds in JPEGData().
void Load(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
  TMemoryStream s = StreamOf(bytes);
  image.LoadFromStream(&s);
}

// The top byte is widened to uint32_t before the shift, because a byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit. The bytes 36 04 00 00 read as 0x436, which is 1078. The
// caller must make sure that at + 3 is inside the vector.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The BMP file a decode builds (the bytes of BitmapStream).
std::vector<uint8_t> DecodeBmp(const std::vector<uint8_t>& jpeg, const jpgimg::TDecodeOptions& o) {
  // Calls the decoder without a control, so the file's bytes can be checked before a bitmap has
  // interpreted them.
  TMemoryStream data = StreamOf(jpeg);
  TMemoryStream bmp;
  jpgimg::DecodeToBitmapStream(data, o, bmp, nullptr, nullptr);
  return std::vector<uint8_t>(bmp.Memory(), bmp.Memory() + bmp.Size());
}

jpgimg::TDecodeOptions TrueColorOptions() {
  jpgimg::TDecodeOptions o;
  o.numOfColors = TNumOfColors::TrueColor;
  return o;
}

// The control's bitmap against libjpeg's own output for the same
// parameters: 24-bit B, G, R for unquantized colour, otherwise 8-bit indexes
// with the library's colours (or the grey ramp) in the table and black
// beyond them.
::testing::AssertionResult BitmapMatches(const TBitmap& bmp, const Decoded& ref) {
  // The size is compared first because the loops below index both pictures by the reference's
  // width and height.
  if (bmp.Width() != ref.width || bmp.Height() != ref.height)
    return ::testing::AssertionFailure() << "size " << bmp.Width() << "x" << bmp.Height()
                                         << ", expected " << ref.width << "x" << ref.height;
  // Three components mean R, G, B samples. Quantized output and grey output both have one byte a
  // pixel, and the table check further down tells them apart.
  const bool rgb = ref.components == 3;
  if (bmp.PixelFormat() != (rgb ? pf24bit : pf8bit))
    return ::testing::AssertionFailure() << "pixel format " << int(bmp.PixelFormat());
  // The reference rows are packed without pad bytes: a colour picture 37 wide has a stride of 111,
  // while the bitmap's rows are reached through ScanLine.
  const size_t stride = static_cast<size_t>(ref.width * ref.components);
  for (int y = 0; y < ref.height; ++y) {
    const uint8_t* got = bmp.ScanLine(y);
    const uint8_t* want = ref.pixels.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < ref.width; ++x) {
      // The library delivers red first and the bitmap stores blue first, so byte 0 of a pixel is
      // held against byte 2 of the reference, and byte 2 against byte 0.
      const bool same = rgb ? got[3 * x] == want[3 * x + 2] && got[3 * x + 1] == want[3 * x + 1] &&
                                  got[3 * x + 2] == want[3 * x]
                            : got[x] == want[x];
      if (!same) return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    }
  }
  // A 24-bit picture has no colour table to compare, so the pixels settle it.
  if (rgb) return ::testing::AssertionSuccess();
  for (int i = 0; i < 256; ++i) {
    // The ramp is the expectation for grey output that was not quantized; the quantized case below
    // replaces it.
    TColor want = RGBColor(i, i, i);
    if (ref.quantized) {
      // The bound is tested before the map is indexed, since entries from ref.colours on do not
      // come from the library. An empty map[1] marks a one-component colour map, whose single
      // level stands for red, green and blue alike.
      if (i >= ref.colours)
        want = clBlack;
      else if (ref.map[1].empty())
        want = RGBColor(ref.map[0][i], ref.map[0][i], ref.map[0][i]);
      else
        want = RGBColor(ref.map[0][i], ref.map[1][i], ref.map[2][i]);
    }
    if (bmp.ColorTable(i) != want)
      return ::testing::AssertionFailure() << "colour table entry " << i << " is "
                                           << bmp.ColorTable(i) << ", expected " << want;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Options: each combination decodes as libjpeg does with the parameters the
// options stand for, later options overriding earlier ones.

struct OptionCase {
  // Also becomes the suffix of the test's name, so it must be unique in the suite and, as
  // GoogleTest requires, made of letters, digits and underscores.
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
  TNumOfColors colors;
  TDCTMethod dct;
  TDither dither;
  bool fast, gray, noSmooth, onePass;
  // Sets the libjpeg fields the options should lead to. Whatever it leaves alone stays as
  // ReferenceDecode has it, so an option that changes one field too many shows up as a difference.
  std::function<void(jpeg_decompress_struct&)> params;
};

class JpgImgOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(JpgImgOptions, DecodeAsLibjpegWithTheMatchingParameters) {
  const OptionCase& c = GetParam();
  // Neither side is a multiple of 8, so the blocks at the right and bottom edges are partly
  // outside the picture. The rows need padding too: 37 index bytes grow to 40, and 111 colour
  // bytes to 112.
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 37, .height = 29});
  TJPEGImage image(nullptr);
  image.SetLoading(true);  // set everything first, decode once
  image.SetNumOfColors(c.colors);
  image.SetDCTMethod(c.dct);
  image.SetDither(c.dither);
  image.SetFastProcessing(c.fast);
  image.SetGrayScale(c.gray);
  image.SetNoSmooth(c.noSmooth);
  image.SetOnePass(c.onePass);
  // No data is held yet, so the decode comes from Load below, with the whole set of options in
  // place.
  image.SetLoading(false);
  Load(image, jpeg);
  EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ReferenceDecode(jpeg, c.params)));
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, JpgImgOptions,
    ::testing::Values(
        OptionCase{"ConfigDialog", TNumOfColors::_256, TDCTMethod::Integ, TDither::FS, false,
                   false, false, false,
                   [](jpeg_decompress_struct& d) {
                     // Nothing else is set because the accurate integer DCT, Floyd-Steinberg
                     // dithering, two-pass quantizing and smooth upsampling are libjpeg's own
                     // defaults.
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 256;
                   }},
        OptionCase{"Saver", TNumOfColors::_256, TDCTMethod::FastInteg, TDither::None, true,
                   false, true, true,
                   [](jpeg_decompress_struct& d) {
                     // OnePass and NoSmooth ask for the same two fields as a fast decode does
                     // here, so this case shows that the options combine, not which of them had
                     // the effect.
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 256;
                     d.dct_method = JDCT_IFAST;
                     d.dither_mode = JDITHER_ORDERED;  // FastProcessing overrides None
                     d.two_pass_quantize = FALSE;
                     d.do_fancy_upsampling = FALSE;
                   }},
        OptionCase{"TrueColorStaysTrueColorWhenFast", TNumOfColors::TrueColor, TDCTMethod::Integ,
                   TDither::FS, true, false, false, false,
                   [](jpeg_decompress_struct& d) {
                     // No quantizing is requested, so the dither mode and the number of passes
                     // have no effect on the output and are not listed.
                     d.dct_method = JDCT_IFAST;
                     d.do_fancy_upsampling = FALSE;
                   }},
        OptionCase{"SixteenOrderedFloat", TNumOfColors::_16, TDCTMethod::FloatingPoint,
                   TDither::Ordered, false, false, false, false,
                   [](jpeg_decompress_struct& d) {
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 16;
                     d.dct_method = JDCT_FLOAT;
                     d.dither_mode = JDITHER_ORDERED;
                   }},
        OptionCase{"SixteenFs", TNumOfColors::_16, TDCTMethod::Integ, TDither::FS, false, false,
                   false, false,
                   [](jpeg_decompress_struct& d) {
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 16;
                   }},
        OptionCase{"OnePassNoDither", TNumOfColors::_256, TDCTMethod::Integ, TDither::None,
                   false, false, false, true,
                   [](jpeg_decompress_struct& d) {
                     // Smoothing and the DCT method stay at their defaults here, unlike in the
                     // Saver case, so OnePass must not change them.
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 256;
                     d.dither_mode = JDITHER_NONE;
                     d.two_pass_quantize = FALSE;
                   }},
        OptionCase{"TrueColorNoSmooth", TNumOfColors::TrueColor, TDCTMethod::Integ, TDither::FS,
                   false, false, true, false,
                   [](jpeg_decompress_struct& d) { d.do_fancy_upsampling = FALSE; }},
        OptionCase{"GreyFromColourTrueColor", TNumOfColors::TrueColor, TDCTMethod::Integ,
                   TDither::FS, false, true, false, false,
                   [](jpeg_decompress_struct& d) { d.out_color_space = JCS_GRAYSCALE; }},
        OptionCase{"GreyFromColour256", TNumOfColors::_256, TDCTMethod::Integ, TDither::FS,
                   false, true, false, false,
                   [](jpeg_decompress_struct& d) {
                     // Grey output has one component, so its colour map has one row; this is the
                     // case BitmapMatches recognizes by the empty map[1].
                     d.quantize_colors = TRUE;
                     d.desired_number_of_colors = 256;
                     d.out_color_space = JCS_GRAYSCALE;
                   }}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Other tests lean on these values: a plain load gives an 8-bit bitmap because the default is 256
// colours, and a complete decode reports ten times because the default step is 10.
TEST(JpgImg, StartsEmptyWithTheDefaults) {
  TJPEGImage image(nullptr);
  EXPECT_EQ(image.NumOfColors(), TNumOfColors::_256);
  EXPECT_EQ(image.DCTMethod(), TDCTMethod::Integ);
  EXPECT_EQ(image.Dither(), TDither::FS);
  EXPECT_FALSE(image.FastProcessing() || image.GrayScale() || image.NoSmooth() || image.OnePass());
  EXPECT_EQ(image.ProgressStep(), 10);
  EXPECT_EQ(image.FileName(), "");
  EXPECT_EQ(image.JPEGData().Size(), 0);
  EXPECT_TRUE(image.Picture().Bitmap().Empty());
}

TEST(JpgImg, ColourToTrueColorIs24BitWithoutColourTable) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 20, .height = 10});
  // Offsets count from the start of the file: a 14-byte file header, then a 40-byte info header,
  // which puts the first byte after both at 54.
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, TrueColorOptions());
  EXPECT_EQ(LE16(bmp, 28), 24u);  // bits per pixel
  EXPECT_EQ(LE32(bmp, 46), 0u);   // colours used
  EXPECT_EQ(LE32(bmp, 10), 54u);  // rows start right after the headers

  TJPEGImage image(nullptr);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  Load(image, jpeg);
  EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ReferenceDecode(jpeg, nullptr)));
}

TEST(JpgImg, ReducedColoursFillTheRestOfTheTableWithBlack) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 40, .height = 30});
  jpgimg::TDecodeOptions o;
  o.numOfColors = TNumOfColors::_16;
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, o);
  const Decoded ref = ReferenceDecode(jpeg, [](jpeg_decompress_struct& d) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = 16;
  });
  // An ASSERT, because the loop below reads map entries up to 15 and must not run with a smaller
  // map.
  ASSERT_EQ(ref.colours, 16);
  EXPECT_EQ(LE16(bmp, 28), 8u);
  // The file declares a full table although the library supplied 16 colours. At 4 bytes an entry
  // it takes 1024 bytes, so the rows begin at 1078.
  EXPECT_EQ(LE32(bmp, 46), 256u);
  EXPECT_EQ(LE32(bmp, 10), 54u + 1024u);
  for (int i = 0; i < 256; ++i) {
    // A table entry is stored as blue, green, red and a zero byte, hence map[2] comes first. Entry
    // 1 starts at 58, and entry 16, the first black one, at 118.
    const size_t e = 54 + 4 * static_cast<size_t>(i);
    const uint8_t want[4] = {i < 16 ? ref.map[2][i] : uint8_t{0},
                             i < 16 ? ref.map[1][i] : uint8_t{0},
                             i < 16 ? ref.map[0][i] : uint8_t{0}, 0};
    EXPECT_THAT(std::vector<uint8_t>(bmp.begin() + e, bmp.begin() + e + 4),
                ::testing::ElementsAreArray(want))
        << "entry " << i;
  }
}

TEST(JpgImg, GreyscaleJpegInTrueColorHasTheLinearGreyTable) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 17, .height = 9, .space = Space::kGray});
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, TrueColorOptions());
  // True colour does not force 24 bits: one component is written as 8-bit indexes, and entry i of
  // the table holds i in its three colour bytes, so an index is its own grey level.
  EXPECT_EQ(LE16(bmp, 28), 8u);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(bmp[54 + 4 * i + c], i) << "entry " << i;

  TJPEGImage image(nullptr);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  Load(image, jpeg);
  EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ReferenceDecode(jpeg, nullptr)));
}

TEST(JpgImg, GreyFromColourCarriesTheLibrarysGreyLevels) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 30, .height = 20});
  // numOfColors stays at its default, so the grey output is quantized and its levels come from the
  // library instead of the linear ramp.
  jpgimg::TDecodeOptions o;
  o.grayScale = true;
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, o);
  const Decoded ref = ReferenceDecode(jpeg, [](jpeg_decompress_struct& d) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = 256;
    d.out_color_space = JCS_GRAYSCALE;
  });
  // With no colours the loop below would compare nothing and the test would pass without proving
  // anything.
  ASSERT_GT(ref.colours, 0);
  for (int i = 0; i < ref.colours; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(bmp[54 + 4 * i + c], ref.map[0][i]) << "entry " << i;
}

// ---------------------------------------------------------------------------
// The BMP file: header fields, padded rows, bottom-up order, density.

struct LayoutCase {
  // rowBytes is the pixel bytes of a row rounded up to a multiple of 4, as the BMP format
  // requires, and entries is the length of the colour table.
  int width, height;
  bool trueColor;
  uint32_t rowBytes, bitsPerPixel, entries;
};

TEST(JpgImgBmp, HeaderAndPaddedRows) {
  const LayoutCase cases[] = {
      {1, 7, true, 4, 24, 0},    // 3 pixel bytes and one zero byte
      {5, 6, false, 8, 8, 256},  // 5 index bytes and three zero bytes
      {4, 3, true, 12, 24, 0},   // already a multiple of 4
      {8, 2, false, 8, 8, 256},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = c.width, .height = c.height});
    jpgimg::TDecodeOptions o;
    if (c.trueColor) o.numOfColors = TNumOfColors::TrueColor;
    const std::vector<uint8_t> bmp = DecodeBmp(jpeg, o);
    // For the 5 x 6 case the rows begin at 54 + 4 * 256 = 1078 and the file has 1078 + 8 * 6 =
    // 1126 bytes. The 1 x 7 true colour case has no table and ends at 54 + 4 * 7 = 82.
    const uint32_t offset = 54 + 4 * c.entries;
    const uint32_t fileSize = offset + c.rowBytes * static_cast<uint32_t>(c.height);
    // An ASSERT, since the checks below index the file by position and would run past the end of a
    // shorter one.
    ASSERT_EQ(bmp.size(), fileSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(LE32(bmp, 2), fileSize);
    EXPECT_EQ(LE32(bmp, 6), 0u);
    EXPECT_EQ(LE32(bmp, 10), offset);
    EXPECT_EQ(LE32(bmp, 14), 40u);
    EXPECT_EQ(LE32(bmp, 18), static_cast<uint32_t>(c.width));
    // A positive height tells a BMP reader that the rows are stored bottom up; a negative one
    // would mean top down.
    EXPECT_EQ(LE32(bmp, 22), static_cast<uint32_t>(c.height));
    EXPECT_EQ(LE16(bmp, 26), 1u);
    EXPECT_EQ(LE16(bmp, 28), c.bitsPerPixel);
    EXPECT_EQ(LE32(bmp, 30), 0u);
    // The format allows an image size of 0 for uncompressed pixels, so a reader has to work it out
    // from the width, height and depth.
    EXPECT_EQ(LE32(bmp, 34), 0u);
    EXPECT_EQ(LE32(bmp, 46), c.entries);
    EXPECT_EQ(LE32(bmp, 50), 0u);
    // Where the row is already a multiple of 4, used equals rowBytes and the inner loop has
    // nothing to check.
    const uint32_t used = static_cast<uint32_t>(c.width) * (c.trueColor ? 3 : 1);
    for (int row = 0; row < c.height; ++row)
      for (uint32_t pad = used; pad < c.rowBytes; ++pad)
        EXPECT_EQ(bmp[offset + row * c.rowBytes + pad], 0) << "row " << row << " byte " << pad;
  }
}

TEST(JpgImgBmp, OnePixelWideTrueColorRowHoldsBlueGreenRed) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 1, .height = 5});
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, TrueColorOptions());
  const Decoded ref = ReferenceDecode(jpeg, nullptr);
  for (int row = 0; row < 5; ++row) {
    // File rows advance by 4 bytes and reference rows by 3. Row 0 of the file is compared with the
    // reference at 3 * 4 = 12, the fifth and last row, and row 4 with the reference at 0.
    const uint8_t* want = &ref.pixels[static_cast<size_t>(3 * (4 - row))];  // bottom row first
    EXPECT_THAT(std::vector<uint8_t>(bmp.begin() + 54 + 4 * row, bmp.begin() + 58 + 4 * row),
                ::testing::ElementsAre(want[2], want[1], want[0], 0))
        << "row " << row;
  }
}

TEST(JpgImgBmp, FirstStoredRowIsTheBottomOfThePicture) {
  // Red above, blue below, split on a block boundary.
  JpegParams params{.width = 16, .height = 32};
  // c is the channel: 0 red, 1 green, 2 blue. No 8 x 8 block holds both colours, and the checks
  // look at the outermost rows, so the limits 200 and 50 need to allow for just small losses from
  // compression.
  params.pixel = [](int, int y, int c) -> uint8_t {
    const bool top = y < 16;
    return c == 0 ? (top ? 255 : 0) : c == 2 ? (top ? 0 : 255) : 0;
  };
  const std::vector<uint8_t> jpeg = MakeJpeg(params);
  const std::vector<uint8_t> bmp = DecodeBmp(jpeg, TrueColorOptions());
  const size_t firstRow = 54;
  // A row is 16 * 3 = 48 bytes and needs no padding, so the last of the 32 rows starts at 54 +
  // 1488 = 1542.
  const size_t lastRow = 54 + 48 * 31;
  EXPECT_GT(bmp[firstRow], 200);  // blue byte of the bottom row
  EXPECT_LT(bmp[firstRow + 2], 50);
  EXPECT_GT(bmp[lastRow + 2], 200);  // red byte of the top row
  EXPECT_LT(bmp[lastRow], 50);

  TJPEGImage image(nullptr);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  Load(image, jpeg);
  // Seen through the bitmap the order is turned round: y = 0 is the top row, which the file stores
  // last.
  EXPECT_GT(RedOf(image.Picture().Bitmap().Pixel(3, 0)), 200);
  EXPECT_GT(BlueOf(image.Picture().Bitmap().Pixel(3, 31)), 200);
}

TEST(JpgImgBmp, PixelsPerMetreOnlyForDotsPerCentimetre) {
  struct Case {
    int unit, x, y;
    uint32_t wantX, wantY;
  };
  // Unit 2 is dots per centimetre, so the value is multiplied by 100. The pair 10 and 37 shows
  // that the two axes are not mixed up. Unit 1, dots per inch, and unit 0, a bare aspect ratio,
  // leave both fields at 0.
  const Case cases[] = {
      {2, 28, 28, 2800, 2800}, {2, 10, 37, 1000, 3700}, {1, 72, 72, 0, 0}, {0, 1, 1, 0, 0}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bmp = DecodeBmp(
        MakeJpeg(JpegParams{.width = 8, .height = 8, .densityUnit = c.unit, .xDensity = c.x,
                      .yDensity = c.y}),
        jpgimg::TDecodeOptions{});
    EXPECT_EQ(LE32(bmp, 38), c.wantX) << "unit " << c.unit;
    EXPECT_EQ(LE32(bmp, 42), c.wantY) << "unit " << c.unit;
  }
}

// ---------------------------------------------------------------------------
// Progress.

TEST(JpgImgProgress, ReportsEachMultipleOfTheStepOnce) {
  // With 480 rows one percent is 4.8 rows, so a single row cannot span two multiples of any step
  // used here.
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 8, .height = 480});
  struct Case {
    int step;
    std::vector<int> percents;
  };
  // A step that does not divide 100 gets no closing report: 30 stops at 90 and 7 at 98. A step
  // above 100 has no multiple to reach.
  const Case cases[] = {
      {10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {30, {30, 60, 90}},
      {7, {7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98}},
      {100, {100}},
      {0, {}},  // a step of 0 reports nothing and still decodes
      {150, {}},
  };
  for (const Case& c : cases) {
    TJPEGImage image(nullptr);
    std::vector<int> seen;
    image.SetProgressStep(static_cast<TJPEGImage::TDelta>(c.step));
    // The handler receives only the sender, so the percentage has to be read from the control
    // during the call.
    image.SetOnProgress([&](TComponent* sender) {
      EXPECT_EQ(sender, &image);
      seen.push_back(image.ProgressPercent());
    });
    Load(image, jpeg);
    EXPECT_EQ(seen, c.percents) << "step " << c.step;
    EXPECT_EQ(image.Picture().Bitmap().Height(), 480) << "step " << c.step;
  }
}

TEST(JpgImgProgress, AHandlerThatThrowsLeavesThePictureAndTheControlUsable) {
  TJPEGImage image(nullptr);
  Load(image, MakeJpeg(JpegParams{.width = 6, .height = 4}));
  image.SetOnProgress([&](TComponent*) {
    if (image.ProgressPercent() == 50) throw std::runtime_error("stop");
  });
  // The handler's exception must come out of the load with its own type, not turned into an
  // EJPEGException. The decode is half done by then, and the picture is still the one 6 wide
  // because an unfinished decode does not replace it.
  EXPECT_THROW(Load(image, MakeJpeg(JpegParams{.width = 8, .height = 100})), std::runtime_error);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 6);
  // The handler is removed first, as it would stop this load at 50 percent as well. The load then
  // shows that the abandoned decode left no state that blocks the next one.
  image.SetOnProgress(nullptr);
  Load(image, MakeJpeg(JpegParams{.width = 9, .height = 100}));
  EXPECT_EQ(image.Picture().Bitmap().Width(), 9);
}

// ---------------------------------------------------------------------------
// Loading and option changes.

TEST(JpgImgLoad, StreamPositionedAtItsEndStillLoadsWhole) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 11, .height = 7});
  TMemoryStream s = StreamOf(jpeg);
  // Confirms the premise: a load that read from the current position would find no bytes here.
  ASSERT_EQ(s.Position(), s.Size());
  TJPEGImage image(nullptr);
  image.LoadFromStream(&s);
  EXPECT_EQ(image.JPEGData().Size(), static_cast<int64_t>(jpeg.size()));
  EXPECT_EQ(image.Picture().Bitmap().Width(), 11);
}

TEST(JpgImgLoad, OptionChangeDecodesTheHeldBytesAgain) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 13, .height = 12});
  TJPEGImage image(nullptr);
  int decodes = 0;
  // With a step of 100 a complete decode reports once, so the handler counts decodes: one for the
  // load, then one for each of the five setter calls, which makes 6.
  image.SetProgressStep(100);
  image.SetOnProgress([&](TComponent*) { ++decodes; });
  Load(image, jpeg);
  EXPECT_EQ(image.Picture().Bitmap().PixelFormat(), pf8bit);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ReferenceDecode(jpeg, nullptr)));
  // True colour is still in force, so the expected output is unquantized grey and the reference
  // sets no number of colours.
  image.SetGrayScale(true);
  EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ReferenceDecode(jpeg, [](auto& d) {
                              d.out_color_space = JCS_GRAYSCALE;
                            })));
  image.SetDCTMethod(TDCTMethod::FloatingPoint);
  image.SetDither(TDither::Ordered);
  image.SetOption(TJPEGImage::kNoSmooth, true);
  EXPECT_EQ(decodes, 6);
  image.SetProgressStep(50);  // plain stores: no decode
  // The new handler adds to the same counter, so a decode set off by either of these two calls
  // would still be noticed.
  image.SetOnProgress([&](TComponent*) { ++decodes; });
  EXPECT_EQ(decodes, 6);
}

TEST(JpgImgLoad, OptionChangesWithoutDataDecodeNothing) {
  TJPEGImage image(nullptr);
  int reports = 0;
  image.SetOnProgress([&](TComponent*) { ++reports; });
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetDCTMethod(TDCTMethod::FastInteg);
  image.SetDither(TDither::None);
  // Indexes 0 to 3 are the four switches, and they stay on for the load further down.
  for (int i = 0; i < 4; ++i) image.SetOption(i, true);
  EXPECT_TRUE(image.Picture().Bitmap().Empty());

  // With data emptied after a picture, the picture stays.
  Load(image, MakeJpeg(JpegParams{.width = 10, .height = 5}));
  // The count is kept because the load itself reports; from here on any increase would mean an
  // unwanted decode.
  const int afterLoad = reports;
  ASSERT_GT(afterLoad, 0);
  // A null stream is accepted and drops the held bytes, which leaves later option changes with
  // nothing to decode.
  image.LoadFromStream(nullptr);
  EXPECT_EQ(image.JPEGData().Size(), 0);
  // Both calls change a stored value, from true colour to 16 and from grey on to off, so the lack
  // of a decode cannot be put down to a setter that ignores an equal value.
  image.SetNumOfColors(TNumOfColors::_16);
  image.SetOption(TJPEGImage::kGrayScale, false);
  EXPECT_EQ(reports, afterLoad);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 10);
}

TEST(JpgImgLoad, AnOptionIndexOutsideTheFourChangesNothing) {
  TJPEGImage image(nullptr);
  int reports = 0;
  image.SetProgressStep(100);
  image.SetOnProgress([&](TComponent*) { ++reports; });
  Load(image, MakeJpeg(JpegParams{.width = 10, .height = 5}));
  // -1 and 4 lie directly beside the valid range of 0 to 3, where an error of one in the bounds
  // check would show.
  for (int index : {-1, 4, 1000}) {
    image.SetOption(index, true);
    EXPECT_FALSE(image.Option(index)) << index;
  }
  // The one report is that of the load: a rejected index must not decode the held bytes again
  // either.
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(image.FastProcessing() || image.GrayScale() || image.NoSmooth() || image.OnePass());
}

TEST(JpgImgLoad, EmptyStreamDecodesNothing) {
  TJPEGImage image(nullptr);
  Load(image, MakeJpeg(JpegParams{.width = 10, .height = 5}));
  TMemoryStream empty;
  // The decoder given no bytes throws "Empty input file", so the absence of an exception shows
  // that the control did not call it. The earlier bytes are dropped all the same, while the
  // picture stays.
  EXPECT_NO_THROW(image.LoadFromStream(&empty));
  EXPECT_EQ(image.JPEGData().Size(), 0);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 10);
}

TEST(JpgImgLoad, WhileLoadingSettersStoreWithoutDecoding) {
  TJPEGImage image(nullptr);
  image.SetLoading(true);
  // The bytes are stored as usual while loading, and just the decode is held back, so the picture
  // is still empty after both calls.
  Load(image, MakeJpeg(JpegParams{.width = 10, .height = 5}));
  image.SetNumOfColors(TNumOfColors::TrueColor);
  EXPECT_TRUE(image.Picture().Bitmap().Empty());
  image.SetLoading(false);
  // SetLoading(false) lifts the hold without decoding, so the stored bytes and options take effect
  // with this call.
  image.Decompress();
  EXPECT_EQ(image.Picture().Bitmap().PixelFormat(), pf24bit);
}

TEST(JpgImgLoad, FileNameLoadsTheFileAndAMissingOneChangesNothing) {
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 14, .height = 3});
  const std::string path = ::testing::TempDir() + "jpgimg_filename_test.jpg";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    // Closed before the control reads the path; bytes still in the stdio buffer would be missing
    // from the file.
    std::fclose(f);
  }
  TJPEGImage image(nullptr);
  image.SetFileName(path);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 14);
  EXPECT_EQ(image.JPEGData().Size(), static_cast<int64_t>(jpeg.size()));

  const std::string missing = path + ".missing";
  // Written out as try and catch because the message is checked as well as the type.
  try {
    image.SetFileName(missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  // A failed open must come before the held bytes are dropped, so both the data and the picture
  // are still those of the first file.
  EXPECT_EQ(image.JPEGData().Size(), static_cast<int64_t>(jpeg.size()));
  EXPECT_EQ(image.Picture().Bitmap().Width(), 14);

  image.SetFileName("");
  EXPECT_EQ(image.JPEGData().Size(), 0);
  EXPECT_EQ(image.Picture().Bitmap().Width(), 14);
  std::remove(path.c_str());
}

TEST(JpgImgLoad, CommentMarkersAreSkipped) {
  const JpegParams plain{.width = 24, .height = 16};
  const std::vector<uint8_t> reference = MakeJpeg(plain);
  TJPEGImage image(nullptr);
  Load(image, reference);
  // A comment has no influence on the pixels, so the file without one serves as the reference for
  // both variants.
  const Decoded ref = ReferenceDecode(reference, [](jpeg_decompress_struct& d) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = 256;
  });
  // A short comment, and one longer than the source's buffer, full of bytes
  // that would read as markers.
  for (const std::string& comment :
       {std::string("made by the test"), std::string(10000, '\xFF') + "\xD9"}) {
    // The long comment ends in FF D9, the end-of-image marker. A decoder that lost count of the
    // bytes to skip could take it for the end of the file, before any picture data.
    JpegParams withComment = plain;
    withComment.comment = comment;
    Load(image, MakeJpeg(withComment));
    EXPECT_TRUE(BitmapMatches(image.Picture().Bitmap(), ref)) << comment.size();
  }
}

// ---------------------------------------------------------------------------
// Failures.

std::string FailureText(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
  // Returns a text in place of an exception when the load succeeds, so the caller's comparison
  // fails with a readable message. An exception of another type is not caught and fails the test
  // by itself. ClassName() is checked too, since the catch clause would also accept a derived
  // class.
  try {
    Load(image, bytes);
  } catch (const EJPEGException& e) {
    EXPECT_STREQ(e.ClassName(), "EJPEGException");
    return e.Message();
  }
  return "(no EJPEGException)";
}

TEST(JpgImgFailure, TruncatedFileKeepsThePreviousPicture) {
  TJPEGImage image(nullptr);
  Load(image, MakeJpeg(JpegParams{.width = 5, .height = 3}));
  // Kept as a value before the failing load, to show that the old pixels survive and not just the
  // old size.
  const TColor before = image.Picture().Bitmap().Pixel(2, 1);
  std::vector<uint8_t> jpeg = MakeJpeg(JpegParams{.width = 64, .height = 64});
  jpeg.resize(jpeg.size() / 2);
  EXPECT_EQ(FailureText(image, jpeg), "Premature end of JPEG file");
  EXPECT_EQ(image.Picture().Bitmap().Width(), 5);
  EXPECT_EQ(image.Picture().Bitmap().Pixel(2, 1), before);
  // The new bytes are held although they did not decode, so data and picture belong to different
  // files at this point, and an option change would decode the damaged bytes again.
  EXPECT_EQ(image.JPEGData().Size(), static_cast<int64_t>(jpeg.size()));
  // The failed decode left nothing behind: the next one works.
  Load(image, MakeJpeg(JpegParams{.width = 7, .height = 2}));
  EXPECT_EQ(image.Picture().Bitmap().Width(), 7);
}

TEST(JpgImgFailure, FourComponentFilesFailWithTheBmpText) {
  // Both spaces are tried with and without quantizing, because the refusal must depend on the four
  // components and not on the number of colours asked for.
  for (Space space : {Space::kCmyk, Space::kYcck}) {
    for (TNumOfColors colors : {TNumOfColors::_256, TNumOfColors::TrueColor}) {
      TJPEGImage image(nullptr);
      image.SetNumOfColors(colors);
      EXPECT_EQ(FailureText(image, MakeJpeg(JpegParams{.width = 8, .height = 8, .space = space})),
                "BMP output must be grayscale or RGB");
      EXPECT_TRUE(image.Picture().Bitmap().Empty());
    }
  }
}

TEST(JpgImgFailure, LibraryErrorsCarryTheLibrarysText) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(TJPEGImage&)> setUp;
    const char* text;
  };
  // The first text quotes the two leading bytes, 'B' and 'M', in hex. The second input passes that
  // check and then runs out. In the third the library itself refuses to convert CMYK to grey, so
  // its text appears instead of the one about BMP output.
  const Case cases[] = {
      {"not a JPEG", {'B', 'M', 0, 0, 0}, nullptr, "Not a JPEG file: starts with 0x42 0x4d"},
      {"only a start marker", {0xFF, 0xD8}, nullptr, "Premature end of JPEG file"},
      {"grey from CMYK", MakeJpeg(JpegParams{.width = 8, .height = 8, .space = Space::kCmyk}),
       [](TJPEGImage& i) { i.SetGrayScale(true); }, "Unsupported color conversion request"},
  };
  for (const Case& c : cases) {
    TJPEGImage image(nullptr);
    image.SetLoading(true);
    // A nullptr entry becomes an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (c.setUp) c.setUp(image);
    image.SetLoading(false);
    EXPECT_EQ(FailureText(image, c.bytes), c.text) << c.name;
    EXPECT_TRUE(image.Picture().Bitmap().Empty()) << c.name;
  }
}

TEST(JpgImgFailure, TheDecoderReportsAnEmptyInput) {
  // The control never decodes empty data; its decoder, given some, says so
  // with the library's text.
  TMemoryStream empty, bmp;
  try {
    jpgimg::DecodeToBitmapStream(empty, jpgimg::TDecodeOptions{}, bmp, nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EJPEGException& e) {
    EXPECT_EQ(e.Message(), "Empty input file");
  }
}

// A header claiming a bigger picture than its bytes hold; the SOF marker's
// height and width are rewritten.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, int width, int height) {
  // After FF C0 come two length bytes and one precision byte, so the height is at i + 5 and the
  // width at i + 7, high byte first: 8193 is 0x2001 and is stored as 20 01. The search starts
  // behind the two-byte start marker, and its bound keeps i + 8 inside the vector. The vector is
  // passed by value, so the caller's file is unchanged.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  // Fails the test but still returns, because a function with a return value cannot use the fatal
  // assertions.
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

TEST(JpgImgFailure, PicturesAboveThePixelLimitAreRefusedBeforeTheBuffer) {
  const std::vector<uint8_t> small = MakeJpeg(JpegParams{.width = 16, .height = 16});
  struct Case {
    int width, height;
    const char* text;
  };
  // The limit is 8192 * 8192 = 67108864 pixels. 8192 x 8193 is one row over it, and 65500 x 1025
  // gives 67137500, where 1024 rows would still fit. 65500 squared is 4290250000, more than a
  // signed 32-bit product can hold, so that case also tests the width of the multiplication.
  const Case cases[] = {
      {65500, 65500, "JPEG image too large to decode: 65500 x 65500 pixels (limit 67108864)"},
      {8192, 8193, "JPEG image too large to decode: 8192 x 8193 pixels (limit 67108864)"},
      {65500, 1025, "JPEG image too large to decode: 65500 x 1025 pixels (limit 67108864)"},
      // At the limit the size passes; the entropy data then ends too soon.
      {8192, 8192, "Corrupt JPEG data: premature end of data segment"},
  };
  for (const Case& c : cases) {
    TJPEGImage image(nullptr);
    // The file still holds the data of a 16 x 16 picture, so the refusals have to come from the
    // header's numbers alone.
    EXPECT_EQ(FailureText(image, WithClaimedSize(small, c.width, c.height)), c.text);
  }
}

}  // namespace
