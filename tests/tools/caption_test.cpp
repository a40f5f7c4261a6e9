// Captions in the packer: templates filled in from a photo's data (missing
// fields and their separators), the XMP properties and the blocks read
// from a JPEG, the clock's layout, the manifest's caption and clock keys
// and their errors.

#include <gtest/gtest.h>

#include <cstdlib>

#include "pack/lib/caption_template.h"
#include "pack/lib/manifest.h"
#include "pack/lib/photo_metadata.h"
#include "pack/lib/text_package.h"
#include "pack/lib/text_render.h"
#include "show/show_keys.h"
#include "show/text_overlay.h"

namespace {

// The numbers are filled in even when date is false, so a missing date is told by the flags alone
// and not by zeros. The one-digit day, hour and minute let the cases show the padding: 1 June for
// %e, 09:05 for the time.
CaptionFields Fields(bool date, const std::string& city, const std::string& country) {
  CaptionFields f;
  f.photo.hasDate = date;
  f.photo.hasTime = date;
  f.photo.year = 2024;
  f.photo.month = 6;
  f.photo.day = 1;
  f.photo.hour = 9;
  f.photo.minute = 5;
  f.photo.city = city;
  f.photo.country = country;
  f.folder = "Holidays";
  f.file = "IMG_0001";
  f.n = 3;
  f.count = 12;
  return f;
}

// A missing field takes one neighbouring separator with it: the text after it when it comes first
// ("{title} — " goes), the text before it when it comes last. In "Taken {date:%Y} in {city}." the
// " in " goes and the opening word stays, which gives "Taken Lyon.". Doubled braces stand for
// literal ones, so "{{{city}}}" is a brace, the field and a brace.
TEST(CaptionTemplate, FillsFieldsAndDropsMissingOnesWithTheirSeparator) {
  // The expected month and weekday names are English, so the locale is fixed before the first
  // caption is formatted; the 1 replaces a value that is already set.
  setenv("LC_ALL", "C.UTF-8", 1);
  const struct {
    const char* text;
    CaptionFields fields;
    const char* expected;
  } cases[] = {
      {"{date:%e %B %Y} · {place}", Fields(true, "Lyon", "France"), "1 June 2024 · Lyon, France"},
      {"{date:%e %B %Y} · {place}", Fields(false, "Lyon", ""), "Lyon"},
      {"{date:%e %B %Y} · {place}", Fields(true, "", ""), "1 June 2024"},
      {"{date:%e %B %Y} · {place}", Fields(false, "", ""), ""},
      {"Taken {date:%Y} in {city}.", Fields(false, "Lyon", ""), "Taken Lyon."},
      {"{title} — {date} — {city}", Fields(true, "Lyon", ""), "1 June 2024 — Lyon"},
      {"{time} {date:%d/%m}", Fields(true, "", ""), "09:05 01/06"},
      {"{folder}/{file} ({n} of {count})", Fields(false, "", ""), "Holidays/IMG_0001 (3 of 12)"},
      {"{{{city}}}", Fields(false, "Lyon", ""), "{Lyon}"},
      {"Just words", Fields(false, "", ""), "Just words"},
      {"{date:%A}", Fields(true, "", ""), "Saturday"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCaption(c.text, c.fields), c.expected) << c.text;
}

TEST(CaptionTemplate, RefusesUnknownFieldsAndUnclosedBraces) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {{"{plase}", "unknown field {plase}"},
               {"{date", "without its '}'"},
               {"date}", "without its '{'"},
               {"{city:%Y}", "only {date} and {time} take a format"}};
  for (const auto& c : cases) {
    try {
      CheckCaptionTemplate(c.text);
      // Reached only when the check accepts the template; without it a case that throws nothing
      // would pass.
      ADD_FAILURE() << c.text;
    } catch (const CaptionTemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(PhotoMetadata, XmpPropertiesAsAttributesElementsAndLists) {
  // One packet holds the forms a property can take: an attribute in double or single quotes, an
  // element with text, a language list whose rdf:li holds the value, and an element closed at
  // once.
  const std::string packet =
      "<rdf:Description photoshop:City=\"Saint-&#233;tienne\" photoshop:State='Loire'>"
      "<photoshop:Country>France &amp; more</photoshop:Country>"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Market day</rdf:li></rdf:Alt></dc:title>"
      "<dc:description/></rdf:Description>";
  EXPECT_EQ(XmpProperty(packet, "photoshop:City"), "Saint-&#233;tienne");
  EXPECT_EQ(XmpProperty(packet, "photoshop:State"), "Loire");
  EXPECT_EQ(XmpProperty(packet, "photoshop:Country"), "France & more");
  EXPECT_EQ(XmpProperty(packet, "dc:title"), "Market day");
  // An empty element and a property that does not occur both give "", so a caller cannot tell them
  // apart.
  EXPECT_EQ(XmpProperty(packet, "dc:description"), "");
  EXPECT_EQ(XmpProperty(packet, "photoshop:Credit"), "");
}

TEST(PhotoMetadata, ReadsTheIptcRecordOfAPhotoshopBlock) {
  // APP13: "Photoshop 3.0", one 8BIM resource 0x0404 with city and title.
  std::vector<uint8_t> iim;
  // A dataset is the marker 0x1C, record 2, its number and a two-byte length, high byte first. The
  // high byte is fixed at 0, so a value may have at most 255 bytes.
  auto dataset = [&iim](uint8_t number, const std::string& value) {
    iim.insert(iim.end(), {0x1C, 2, number, 0, static_cast<uint8_t>(value.size())});
    iim.insert(iim.end(), value.begin(), value.end());
  };
  dataset(90, "Gen\xE8ve");  // Latin-1
  dataset(5, "Lake");
  dataset(55, "20230415");
  std::vector<uint8_t> body;
  // The zero that ends the signature belongs to the block and has to be appended by hand, since a
  // string built from a literal stops before it.
  const std::string photoshop = std::string("Photoshop 3.0") + '\0';
  body.insert(body.end(), photoshop.begin(), photoshop.end());
  // After the resource number come two zeros for an empty padded name, then a four-byte size of
  // which only the last byte is used.
  body.insert(body.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, static_cast<uint8_t>(iim.size())});
  body.insert(body.end(), iim.begin(), iim.end());
  // Resource data is padded to an even length, but the size above leaves the pad out. The three
  // datasets take 11 + 9 + 13 = 33 bytes, so one zero follows here.
  if (iim.size() % 2) body.push_back(0);
  // The 8 extra bytes are the start marker, the APP13 marker, the segment length and the end
  // marker, two each.
  std::vector<uint8_t> jpeg(body.size() + 8);
  jpeg[0] = 0xFF;
  jpeg[1] = 0xD8;
  jpeg[2] = 0xFF;
  jpeg[3] = 0xED;
  // A segment's length counts its own two bytes but not the marker: a body of 60 bytes gives 62.
  jpeg[4] = static_cast<uint8_t>((body.size() + 2) >> 8);
  jpeg[5] = static_cast<uint8_t>(body.size() + 2);
  std::copy(body.begin(), body.end(), jpeg.begin() + 6);
  jpeg[body.size() + 6] = 0xFF;
  jpeg[body.size() + 7] = 0xD9;
  const PhotoMetadata m = ReadPhotoMetadata(jpeg);
  // The Latin-1 byte E8 comes back as the two UTF-8 bytes C3 A8.
  EXPECT_EQ(m.city, "Gen\xC3\xA8ve");
  EXPECT_EQ(m.title, "Lake");
  ASSERT_TRUE(m.hasDate);
  EXPECT_EQ(m.year, 2023);
  EXPECT_EQ(m.month, 4);
  EXPECT_EQ(m.day, 15);
  // Bytes that are no picture hold nothing, and that is no error.
  const PhotoMetadata none = ReadPhotoMetadata({1, 2, 3, 4, 5});
  EXPECT_FALSE(none.hasDate);
  EXPECT_TRUE(none.city.empty());
}

TEST(ClockLayout, NamesItsFieldsAndTheGlyphsTheyNeed) {
  std::vector<int32_t> glyphs;
  // The layout is a list of numbers: a literal character is its code, a field the negative code of
  // its format letter. So %H is -72, ':' is 58 and %M is -77.
  EXPECT_EQ(ClockLayout("%H:%M", glyphs), "-72,58,-77");
  EXPECT_EQ(glyphs.size(), 11u);  // ':' and the ten digits
  glyphs.clear();
  EXPECT_EQ(ClockLayout("%l.%M %p", glyphs), "-108,46,-77,32,-112");
  // Both marks must be there, since the same layout shows either one depending on the hour.
  EXPECT_NE(std::find(glyphs.begin(), glyphs.end(), kGlyphAm), glyphs.end());
  EXPECT_NE(std::find(glyphs.begin(), glyphs.end(), kGlyphPm), glyphs.end());
  glyphs.clear();
  // A plain h is the literal 104, kept apart from the field %H by sign and code.
  EXPECT_EQ(ClockLayout("%H h", glyphs), "-72,32,104");
  for (const char* bad : {"%Y", "", "%d.%m"}) EXPECT_THROW(ClockLayout(bad, glyphs), CaptionTemplateError) << bad;
}

TEST(TextRender, HaloPlaneSurroundsTheTextAndShadowFallsRightAndDown) {
  TextStyle style;
  style.sizePercent = 3.0;
  style.halo = TextHalo::kOutline;
  const TTextMask outline = RenderTextMask("Hi", style);
  ASSERT_EQ(outline.Planes, 2);
  // A kTextReferenceHeight mask: about 3 % of 2160 high plus its halo.
  EXPECT_GT(outline.Height, 60);
  // 3 % of 2160 is 64.8 pixels; the range leaves room for the font's own measures and the halo on
  // top.
  EXPECT_LT(outline.Height, 120);
  long text = 0, halo = 0;
  for (int i = 0; i < outline.Width * outline.Height; ++i) {
    // Plane 1 holds the text and plane 0 the halo beneath it, so the sums compare their total
    // coverage.
    text += outline.Plane(1)[i];
    halo += outline.Plane(0)[i];
    // The outline covers the text wherever the text is.
    EXPECT_GE(outline.Plane(0)[i] + 2, outline.Plane(1)[i]);
  }
  EXPECT_GT(halo, text * 5 / 4);
  style.halo = TextHalo::kShadow;
  const TTextMask shadow = RenderTextMask("Hi", style);
  ASSERT_EQ(shadow.Planes, 2);
  // The shadow's centre of coverage lies right of and below the text's.
  double sx = 0, sy = 0, sw = 0, tx = 0, ty = 0, tw = 0;
  for (int y = 0; y < shadow.Height; ++y)
    for (int x = 0; x < shadow.Width; ++x) {
      const double s0 = shadow.Plane(0)[y * shadow.Width + x], t1 = shadow.Plane(1)[y * shadow.Width + x];
      sx += s0 * x, sy += s0 * y, sw += s0;
      tx += t1 * x, ty += t1 * y, tw += t1;
    }
  // The shift is the same on both axes; half a pixel is allowed for rounding.
  EXPECT_NEAR(sx / sw - tx / tw, HaloPixels(ReferencePixels(style)), 0.5);
  EXPECT_NEAR(sy / sw - ty / tw, HaloPixels(ReferencePixels(style)), 0.5);
  style.halo = TextHalo::kNone;
  EXPECT_EQ(RenderTextMask("Hi", style).Planes, 1);
  EXPECT_TRUE(RenderTextMask("", style).Empty());
}

TEST(ManifestText, RefusesBadCaptionAndClockKeys) {
  const struct {
    const char* manifest;
    const char* says;
  } cases[] = {
      {"[show]\ncaption = \"{plase}\"\n", "show.caption: unknown field {plase}"},
      {"[show]\ncaption_style = { corner = \"middle\" }\n", "show.caption_style.corner: must be"},
      {"[show]\ncaption_style = { size = 40 }\n", "show.caption_style.size: must lie within"},
      {"[show]\ncaption_style = { outline = true, shadow = true }\n", "choose an outline or a shadow"},
      {"[show]\ncaption_style = { color = \"white\" }\n", "show.caption_style.color: must be \"#rrggbb\""},
      {"[show]\ncaption_style = { colour = \"#ffffff\" }\n", "show.caption_style.colour: unknown key"},
      {"[clock]\nformat = \"%Y\"\n", "clock.format: the clock shows %H"},
      {"[[background]]\npicture = \"a.jpg\"\ncaption = \"{date\"\n", "background[0].caption: a '{' without"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh writer, so nothing a refused manifest had already added reaches the
    // next one.
    PackageWriter writer;
    try {
      // The last case names a picture that does not exist here, yet expects the caption's error,
      // so the caption has to be refused before the missing file is reported.
      ReadManifestText(c.manifest, "show.toml", "/nonexistent/", writer);
      ADD_FAILURE() << c.manifest;
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
