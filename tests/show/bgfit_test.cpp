// Pictures fitted to the saver window: the fitted sizes, the DCT scale
// chosen for the decode, and the scaler's averaging and interpolation.

#include "show/bgfit.h"

#include <gtest/gtest.h>

#include "show/JpgImg.h"
#include "show/fitted_picture.h"
#include "show_fixture.h"
#include "vcl/Classes.h"

namespace {

struct FitCase {
  int width, height, frameWidth, frameHeight;
  TBgFit fit;
  int expectedWidth, expectedHeight;
};

TEST(BgFit, SizesKeepTheAspectAndMeetTheWindow) {
  const FitCase cases[] = {
      {4000, 3000, 1920, 1080, TBgFit::Contain, 1440, 1080},
      {4000, 3000, 1920, 1080, TBgFit::Cover, 1920, 1440},
      {4000, 3000, 1280, 1024, TBgFit::Contain, 1280, 960},
      {4000, 3000, 1280, 1024, TBgFit::Cover, 1365, 1024},
      {1050, 1400, 1920, 1080, TBgFit::Contain, 810, 1080},
      {1050, 1400, 1920, 1080, TBgFit::Cover, 1920, 2560},
      {1050, 1400, 1280, 1024, TBgFit::Contain, 768, 1024},
      {1050, 1400, 1280, 1024, TBgFit::Cover, 1280, 1707},
      {227, 149, 1920, 1080, TBgFit::Contain, 1645, 1080},  // a stamp grows
      {1920, 1080, 1920, 1080, TBgFit::Cover, 1920, 1080},
      {10000, 1, 100, 100, TBgFit::Contain, 100, 1},        // never below one pixel
      {640, 480, 1920, 1080, TBgFit::None, 640, 480},
      {0, 480, 1920, 1080, TBgFit::Contain, 0, 480},        // nothing to scale
      // Covering with a long strip stops at the pixel bound: 1920 x 4423680
      // shrunk by sqrt(2^26 / (1920 * 4423680)).
      {100, 230400, 1920, 1080, TBgFit::Cover, 170, 393216},
      // Contained a pixel or two short of the window: it fills it.
      {3000, 1688, 1920, 1080, TBgFit::Contain, 1920, 1080},  // 1919 wide
      {3000, 1685, 1920, 1080, TBgFit::Contain, 1920, 1080},  // 1078 high
      {3000, 1682, 1920, 1080, TBgFit::Contain, 1920, 1076},  // 4 short: kept
      {1686, 3000, 1080, 1920, TBgFit::Contain, 1080, 1920},  // portrait, 1079 wide
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.frameWidth) +
                 "x" + std::to_string(c.frameHeight));
    const TFitSize size = FitSize(c.width, c.height, c.frameWidth, c.frameHeight, c.fit);
    EXPECT_EQ(size.Width, c.expectedWidth);
    EXPECT_EQ(size.Height, c.expectedHeight);
    EXPECT_LE(int64_t{size.Width} * size.Height, std::max<int64_t>(kMaxFitPixels, int64_t{c.width} * c.height));
  }
}

TEST(BgFit, ValuesAreExactLowerCaseWords) {
  EXPECT_EQ(ParseBgFit("contain"), TBgFit::Contain);
  EXPECT_EQ(ParseBgFit("cover"), TBgFit::Cover);
  EXPECT_EQ(ParseBgFit("Cover"), TBgFit::None);
  EXPECT_EQ(ParseBgFit("contain "), TBgFit::None);
  EXPECT_EQ(ParseBgFit(""), TBgFit::None);
}

TEST(BgFit, DctScaleLeavesThePictureAtLeastAsLargeAsItsFit) {
  EXPECT_EQ(DctScaleDenominator(4000, 3000, {1440, 1080}), 2);  // 2000 x 1500; 1/4 is 1000 wide
  EXPECT_EQ(DctScaleDenominator(4000, 3000, {480, 360}), 8);
  EXPECT_EQ(DctScaleDenominator(4000, 3000, {1000, 750}), 4);   // exactly the quarter
  EXPECT_EQ(DctScaleDenominator(4001, 3001, {1001, 751}), 4);   // the quarter rounds up to 1001 x 751
  EXPECT_EQ(DctScaleDenominator(4001, 3001, {1001, 752}), 2);
  EXPECT_EQ(DctScaleDenominator(1050, 1400, {810, 1080}), 1);
  EXPECT_EQ(DctScaleDenominator(1050, 1400, {1920, 2560}), 1);
}

void Paint(TBitmap& bitmap, int width, int height, const std::function<TColor(int, int)>& colorAt) {
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, colorAt(x, y));
}

TEST(BgFit, ShrinkingAveragesWholeAreas) {
  // Columns alternate black and white: halving gives mid-grey everywhere;
  // a third of the width takes three columns, two of one kind.
  TBitmap stripes;
  stripes.SetSize(6, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) stripes.SetPixel(x, y, x % 2 ? clWhite : clBlack);
  TBitmap half;
  ScalePicture(stripes, half, 3, 1);
  ASSERT_EQ(half.Width(), 3);
  ASSERT_EQ(half.Height(), 1);
  EXPECT_EQ(half.PixelFormat(), pf24bit);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(half.Pixel(x, 0), RGBColor(128, 128, 128));
  TBitmap third;
  ScalePicture(stripes, third, 2, 2);
  EXPECT_EQ(third.Pixel(0, 0), RGBColor(85, 85, 85));    // black, white, black
  EXPECT_EQ(third.Pixel(1, 0), RGBColor(170, 170, 170));  // white, black, white
  // 4 to 3: output 0 covers source 0 and a third of source 1.
  TBitmap ramp;
  ramp.SetSize(4, 1);
  for (int x = 0; x < 4; ++x) ramp.SetPixel(x, 0, RGBColor(x * 60, 0, 0));
  TBitmap three;
  ScalePicture(ramp, three, 3, 1);
  EXPECT_EQ(RedOf(three.Pixel(0, 0)), 15);   // (0 * 3 + 60) / 4
  EXPECT_EQ(RedOf(three.Pixel(1, 0)), 90);   // (60 + 120) / 2
  EXPECT_EQ(RedOf(three.Pixel(2, 0)), 165);  // (120 + 180 * 3) / 4
}

TEST(BgFit, GrowingInterpolatesBetweenNeighbours) {
  TBitmap two;
  two.SetSize(2, 1);
  two.SetPixel(0, 0, RGBColor(0, 0, 0));
  two.SetPixel(1, 0, RGBColor(200, 100, 40));
  TBitmap four;
  ScalePicture(two, four, 4, 1);
  // Centres at -0.25 (held at the edge), 0.25, 0.75 and 1.25 (held).
  EXPECT_EQ(four.Pixel(0, 0), RGBColor(0, 0, 0));
  EXPECT_EQ(four.Pixel(1, 0), RGBColor(50, 25, 10));
  EXPECT_EQ(four.Pixel(2, 0), RGBColor(150, 75, 30));
  EXPECT_EQ(four.Pixel(3, 0), RGBColor(200, 100, 40));
}

TEST(BgFit, SameSizeCopiesEveryFormatExactly) {
  TBitmap device;
  Paint(device, 5, 3, [](int x, int y) { return RGBColor(x * 40, y * 70, 200 - x * 30); });
  for (TPixelFormat format : {pf8bit, pf24bit, pf32bit}) {
    TBitmap source;
    source.Assign(device);
    if (format == pf8bit) {
      for (int i = 0; i < 256; ++i) source.SetColorTable(i, RGBColor(i, 255 - i, i / 2));
    }
    source.SetPixelFormat(format);
    TBitmap copy;
    ScalePicture(source, copy, 5, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(copy.Pixel(x, y), source.Pixel(x, y)) << format << " " << x << "," << y;
  }
  TBitmap empty, target;
  target.SetSize(3, 3);
  ScalePicture(empty, target, 10, 10);
  EXPECT_TRUE(target.Empty());
}

// The control decodes a large picture at a DCT scale and the result is
// fitted; its own options stay, and a palette control gets 256 colours.
TEST(BgFit, LoadFittedPictureDecodesScaledAndKeepsTheControlsOptions) {
  const std::vector<uint8_t> jpeg = showfixture::SolidJpeg(1600, 1200, RGBColor(40, 90, 200));
  for (TNumOfColors colors : {TNumOfColors::TrueColor, TNumOfColors::_256}) {
    TJPEGImage control(nullptr);
    control.SetNumOfColors(colors);
    TMemoryStream stream;
    stream.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    TBitmap fitted;
    LoadFittedPicture(control, &stream, 320, 200, TBgFit::Contain, fitted);
    EXPECT_EQ(fitted.Width(), 267);
    EXPECT_EQ(fitted.Height(), 200);
    EXPECT_EQ(control.Picture().Bitmap().Width(), 400);  // 1/4: 1/8 would be 200 wide
    EXPECT_EQ(control.NumOfColors(), colors);
    EXPECT_EQ(fitted.PixelFormat(), colors == TNumOfColors::TrueColor ? pf24bit : pf8bit);
    int r = 0, g = 0, b = 0;
    for (int x = 100; x < 116; ++x) {
      r += RedOf(fitted.Pixel(x, 100)) + RedOf(fitted.Pixel(x, 101));
      g += GreenOf(fitted.Pixel(x, 100)) + GreenOf(fitted.Pixel(x, 101));
      b += BlueOf(fitted.Pixel(x, 100)) + BlueOf(fitted.Pixel(x, 101));
    }
    EXPECT_TRUE(showfixture::Near(RGBColor(r / 32, g / 32, b / 32), RGBColor(40, 90, 200), 12));
    // The next plain load decodes at full size again.
    control.LoadFromStream(&stream);
    EXPECT_EQ(control.Picture().Bitmap().Width(), 1600);
  }
}

// The control takes a DCT scale, whatever asks for it: the denominator the
// scale gives for the picture's size (read from its header), in true
// colour; without one, or after it is cleared, the full size in the
// control's own colours. An odd size rounds up as libjpeg's scaling does.
TEST(BgFit, TheControlDecodesAtTheDctScaleItIsGiven) {
  const std::vector<uint8_t> jpeg = showfixture::SolidJpeg(4001, 2999, RGBColor(200, 60, 30));
  struct Case {
    int denominator;
    int width, height;
  };
  for (const Case& c : {Case{1, 4001, 2999}, Case{2, 2001, 1500}, Case{4, 1001, 750}, Case{8, 501, 375}}) {
    SCOPED_TRACE(c.denominator);
    TJPEGImage control(nullptr);
    control.SetNumOfColors(TNumOfColors::_256);
    struct Seen {
      int denominator;
      int32_t width = 0, height = 0;
    } seen{c.denominator};
    control.SetDctScale(
        [](const void* context, int32_t width, int32_t height) {
          auto& s = *static_cast<Seen*>(const_cast<void*>(context));
          s.width = width;
          s.height = height;
          return s.denominator;
        },
        &seen);
    TMemoryStream stream;
    stream.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    control.LoadFromStream(&stream);
    EXPECT_EQ(seen.width, 4001);
    EXPECT_EQ(seen.height, 2999);
    EXPECT_EQ(control.Picture().Bitmap().Width(), c.width);
    EXPECT_EQ(control.Picture().Bitmap().Height(), c.height);
    EXPECT_EQ(control.Picture().Bitmap().PixelFormat(), pf24bit);
    control.SetDctScale(nullptr, nullptr);
    control.LoadFromStream(&stream);
    EXPECT_EQ(control.Picture().Bitmap().Width(), 4001);
    EXPECT_EQ(control.Picture().Bitmap().PixelFormat(), pf8bit);
  }
  // A fit's scale is the fitted size's: 4000 x 3000 contained in 1440 x
  // 1080 stays at least 1440 x 1080 at half size.
  const TFitTarget target{1440, 1080, TBgFit::Contain};
  EXPECT_EQ(FitDctScale(&target, 4000, 3000), 2);
  const TFitTarget none{1440, 1080, TBgFit::None};
  EXPECT_EQ(FitDctScale(&none, 4000, 3000), 1);
}

}  // namespace
