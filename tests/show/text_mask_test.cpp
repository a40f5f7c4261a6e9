// Text masks: their embedded form, the area average to the screen's
// height, the blend, where a text stands in its corner (with drift), and
// the clock's text for a time of day.

#include "show/text_mask.h"

#include <gtest/gtest.h>

#include "show/text_overlay.h"

namespace {

TTextMask Pattern(int width, int height, int planes) {
  TTextMask m;
  m.Width = width;
  m.Height = height;
  m.Planes = planes;
  m.Advance = width - 3;
  m.OriginX = 2;
  for (int i = 0; i < planes * width * height; ++i) m.Coverage.push_back(static_cast<uint8_t>(i * 37 % 256));
  return m;
}

TEST(TextMask, EmbeddedFormRoundTripsAndRefusesWhatIsNoMask) {
  const TTextMask m = Pattern(7, 5, 2);
  const std::vector<uint8_t> bytes = SerializeTextMask(m);
  ASSERT_EQ(bytes.size(), kTextMaskHeader + 70);
  TTextMask back;
  ASSERT_TRUE(ParseTextMask(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Width, 7);
  EXPECT_EQ(back.Height, 5);
  EXPECT_EQ(back.Planes, 2);
  EXPECT_EQ(back.Advance, 4);
  EXPECT_EQ(back.OriginX, 2);
  EXPECT_EQ(back.Coverage, m.Coverage);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"magic", 0, 'X'}, {"zero width", 4, 0}, {"three planes", 12, 3}, {"huge height", 11, 0x40}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    if (c.at == 4) bad[4] = bad[5] = bad[6] = bad[7] = 0;
    else bad[c.at] = c.value;
    EXPECT_FALSE(ParseTextMask(bad.data(), bad.size(), back)) << c.what;
    EXPECT_TRUE(back.Empty()) << c.what;
  }
  EXPECT_FALSE(ParseTextMask(bytes.data(), bytes.size() - 1, back)) << "one byte short";
  EXPECT_FALSE(ParseTextMask(bytes.data(), 10, back)) << "no header";
}

TEST(TextMask, ScalingAveragesTheCoveredArea) {
  // Half the reference height: each screen pixel is the mean of 2 x 2.
  TTextMask m;
  m.Width = 4;
  m.Height = 2;
  m.Planes = 1;
  m.Coverage = {255, 0, 255, 255, 255, 0, 0, 255};
  const TTextMask half = ScaleTextMask(m, kTextReferenceHeight / 2);
  ASSERT_EQ(half.Width, 2);
  ASSERT_EQ(half.Height, 1);
  EXPECT_EQ(half.Coverage, (std::vector<uint8_t>{128, 191}));  // 510 / 4 and 765 / 4, rounded
  // The reference height keeps the mask; a full mask stays full at any
  // size, its edges partly covered where the area ends inside a pixel.
  EXPECT_EQ(ScaleTextMask(m, kTextReferenceHeight).Coverage, m.Coverage);
  TTextMask full = Pattern(90, 60, 1);
  std::fill(full.Coverage.begin(), full.Coverage.end(), 255);
  const TTextMask third = ScaleTextMask(full, 1440);  // 2/3: 60 x 40 exactly
  ASSERT_EQ(third.Width, 60);
  ASSERT_EQ(third.Height, 40);
  for (uint8_t v : third.Coverage) ASSERT_EQ(v, 255);
  const TTextMask odd = ScaleTextMask(full, 1000);  // 41.66 x 27.77: last column and row partly
  ASSERT_EQ(odd.Width, 42);
  ASSERT_EQ(odd.Height, 28);
  EXPECT_EQ(odd.Coverage[0], 255);
  EXPECT_EQ(odd.Coverage[41], 170);  // (90 * 1000 - 41 * 2160) / 2160 = 2/3 of the pixel
  EXPECT_EQ(ScaleTextMask(full, 0).Empty(), true);
  EXPECT_EQ(ScaleTextMask(full, kMaxTextScreenHeight + 1).Empty(), true);
  EXPECT_EQ(ScaleTextMask(full, kMaxTextScreenHeight).Width, 180);
}

TEST(TextMask, BlendsHaloThenTextInsideTheClipOnly) {
  for (TPixelFormat format : {pf32bit, pf24bit}) {
    TBitmap target;
    target.SetPixelFormat(format);
    target.SetSize(6, 2);
    target.Canvas().Brush().SetColor(RGBColor(100, 100, 100));
    target.Canvas().FillRect(Rect(0, 0, 6, 2));
    TTextMask m;
    m.Width = 4;
    m.Height = 1;
    m.Planes = 2;
    m.Coverage = {255, 255, 128, 0,   // halo
                  0, 255, 255, 128};  // text
    BlendTextMask(target, 1, 1, m, RGBColor(255, 0, 0), clBlack, Rect(0, 0, 4, 2));
    EXPECT_EQ(target.Pixel(0, 1), RGBColor(100, 100, 100));
    EXPECT_EQ(target.Pixel(1, 1), clBlack);               // halo only
    EXPECT_EQ(target.Pixel(2, 1), RGBColor(255, 0, 0));   // text over halo
    // Half halo (100 * 127 / 255 = 50), then all text.
    EXPECT_EQ(target.Pixel(3, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(4, 1), RGBColor(100, 100, 100)) << "outside the clip";
    EXPECT_EQ(target.Pixel(1, 0), RGBColor(100, 100, 100)) << "above the mask";
    // Without a halo colour only the text plane is drawn: 100 + 155 * 128 / 255.
    BlendTextMask(target, 2, 0, m, clWhite, -1, Rect(0, 0, 6, 2));
    EXPECT_EQ(target.Pixel(2, 0), RGBColor(100, 100, 100));
    EXPECT_EQ(target.Pixel(3, 0), clWhite);
    EXPECT_EQ(target.Pixel(5, 0), RGBColor(178, 178, 178));
  }
}

TEST(TextPlace, StandsInItsCornerAndDriftsInward) {
  const TRect screen = Rect(0, 0, 1920, 1080);
  TTextStyle style;
  const struct {
    TTextCorner corner;
    TPoint at;
  } cases[] = {{TTextCorner::BottomLeft, {27, 1080 - 27 - 50}},
               {TTextCorner::BottomRight, {1920 - 27 - 200, 1080 - 27 - 50}},
               {TTextCorner::TopLeft, {27, 27}},
               {TTextCorner::TopRight, {1920 - 27 - 200, 27}}};
  for (const auto& c : cases) {
    style.Corner = c.corner;
    style.Drift = false;
    EXPECT_EQ(PlaceText(screen, 200, 50, style, 1080, 0), c.at);
    EXPECT_EQ(PlaceText(screen, 200, 50, style, 1080, 5 * kDriftPeriodMs), c.at) << "no drift";
    style.Drift = true;
    // The eight places, each further in by at most the reach (5 at 1080).
    for (int step = 0; step < 8; ++step) {
      const TPoint p = PlaceText(screen, 200, 50, style, 1080, step * kDriftPeriodMs + 1000);
      const int inX = c.corner == TTextCorner::BottomLeft || c.corner == TTextCorner::TopLeft ? p.X - c.at.X
                                                                                               : c.at.X - p.X;
      const int inY = c.corner == TTextCorner::TopLeft || c.corner == TTextCorner::TopRight ? p.Y - c.at.Y
                                                                                            : c.at.Y - p.Y;
      EXPECT_GE(inX, 0);
      EXPECT_LE(inX, 5);
      EXPECT_GE(inY, 0);
      EXPECT_LE(inY, 5);
    }
    EXPECT_NE(PlaceText(screen, 200, 50, style, 1080, kDriftPeriodMs), c.at);
    EXPECT_EQ(PlaceText(screen, 200, 50, style, 1080, 8 * kDriftPeriodMs), c.at) << "the cycle ends";
  }
}

TEST(ClockFace, ShowsTheTimeOfDayByItsLayout) {
  constexpr int64_t kH = 3600000, kM = 60000;
  const struct {
    const char* layout;
    int64_t time;
    std::vector<int32_t> ids;
  } cases[] = {
      {"-72,58,-77", 9 * kH + 5 * kM, {'0', '9', ':', '0', '5'}},
      {"-72,58,-77", 23 * kH + 59 * kM + 59999, {'2', '3', ':', '5', '9'}},
      {"-72,58,-77", 3 * 24 * kH + 7 * kM, {'0', '0', ':', '0', '7'}},  // another day
      {"-108,58,-77,32,-112", 13 * kH + 30 * kM, {'1', ':', '3', '0', ' ', kGlyphPm}},
      {"-73,-112", 0, {'1', '2', kGlyphAm}},
      {"-107,46,-77,46,-83", 7 * kH + 8 * kM + 9000, {'7', '.', '0', '8', '.', '0', '9'}},
      {"x,,-72", 10 * kH, {'1', '0'}},  // what is no number is left out
  };
  for (const auto& c : cases) {
    TClockFace face;
    face.SetLayout(c.layout);
    int32_t ids[2 * kMaxClockItems];
    const int n = face.Text(c.time, ids);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + n), c.ids) << c.layout;
  }
  TClockFace seconds;
  seconds.SetLayout("-77,58,-83");
  EXPECT_EQ(seconds.Period(), 1000);
  seconds.SetLayout("-72,58,-77");
  EXPECT_EQ(seconds.Period(), 60000);
}

TEST(ClockFace, LaysGlyphsSideBySideByTheirAdvances) {
  TClockFace face;
  face.SetLayout("-72");
  for (int32_t id : {'0', '1'}) {
    TTextMask g;
    g.Width = 4;
    g.Height = 2;
    g.Planes = 1;
    g.Advance = 3;
    g.OriginX = 1;
    g.Coverage.assign(8, id == '0' ? 100 : 200);
    face.GlyphIds.push_back(id);
    face.Glyphs.push_back(g);
  }
  // "10": the 1 at 0..3, the 0 three further on, overlapping by one
  // column, where the larger coverage stays.
  const TTextMask m = face.Render(10 * 3600000, kTextReferenceHeight);
  ASSERT_EQ(m.Width, 7);
  ASSERT_EQ(m.Height, 2);
  EXPECT_EQ(std::vector<uint8_t>(m.Coverage.begin(), m.Coverage.begin() + 7),
            (std::vector<uint8_t>{200, 200, 200, 200, 100, 100, 100}));
  // A time whose glyphs are missing gives nothing.
  face.GlyphIds.clear();
  face.Glyphs.clear();
  EXPECT_TRUE(face.Render(0, 1080).Empty());
}

}  // namespace
