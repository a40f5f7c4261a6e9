// Captions and the clock on whole headless shows: a photo's caption from
// its EXIF date and XMP city against Pango's own rendering of the text, a
// missing field dropped with its separator, the clock showing the virtual
// clock's local time and changing on the minute, the drift, and shows
// without the keys playing frame for frame as before.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <pango/pangocairo.h>

#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "pack/lib/text_render.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// An APP segment with its marker and length.
std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> s(body.size() + 4);
  s[0] = 0xFF;
  s[1] = marker;
  s[2] = static_cast<uint8_t>((body.size() + 2) >> 8);
  s[3] = static_cast<uint8_t>(body.size() + 2);
  std::copy(body.begin(), body.end(), s.begin() + 4);
  return s;
}

// An EXIF block with DateTimeOriginal only: IFD0 points at the Exif IFD.
std::vector<uint8_t> ExifDate(const std::string& date) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0};
  Put32(b, 8);
  Put16(b, 1);  // IFD0 at 8: one entry
  Put16(b, 0x8769);
  Put16(b, 4);
  Put32(b, 1);
  Put32(b, 26);
  Put32(b, 0);
  Put16(b, 1);  // Exif IFD at 26
  Put16(b, 0x9003);
  Put16(b, 2);
  Put32(b, 20);
  Put32(b, 44);
  Put32(b, 0);
  for (char c : date) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  return b;
}

std::vector<uint8_t> XmpCity(const std::string& city) {
  const std::string header = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:City=\"" +
      city + "\"/></rdf:RDF></x:xmpmeta>";
  std::vector<uint8_t> b(header.begin(), header.end());
  b.insert(b.end(), packet.begin(), packet.end());
  return b;
}

// A black photo with the blocks given (empty: none) after its SOI.
std::vector<uint8_t> Photo(int width, int height, const std::string& date, const std::string& city) {
  std::vector<uint8_t> jpeg = SolidJpeg(width, height, clBlack);
  std::vector<uint8_t> blocks;
  if (!date.empty()) {
    const std::vector<uint8_t> s = Segment(0xE1, ExifDate(date));
    blocks.insert(blocks.end(), s.begin(), s.end());
  }
  if (!city.empty()) {
    const std::vector<uint8_t> s = Segment(0xE1, XmpCity(city));
    blocks.insert(blocks.end(), s.begin(), s.end());
  }
  jpeg.insert(jpeg.begin() + 2, blocks.begin(), blocks.end());
  return jpeg;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The package of manifest (media in dir) on the test's stand-in engine.
std::string Pack(const TempDir& dir, const std::string& manifest, std::string* settings = nullptr,
                 const std::string& name = "Show.scr") {
  // Month names as the C locale writes them, whatever the machine's.
  setenv("LC_ALL", "C.UTF-8", 1);
  WriteFile(dir.File("config.jpg"), SolidJpeg(160, 120, clWhite));
  ShowBuilder show;
  ReadManifestText("[config]\npicture = \"config.jpg\"\n" + manifest, "show.toml", dir.Path() + "/", show.Writer());
  if (settings != nullptr) *settings = show.Writer().SettingsText() + show.Writer().DirectoryText();
  return show.Write(dir, name);
}

// The red channel of a screenshot as coverage.
struct Gray {
  int width = 0, height = 0;
  std::vector<uint8_t> v;
  int At(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height ? 0 : v[size_t(y) * width + x]; }
};

Gray RedOf(const platform::HeadlessImage& shot, int left, int top, int right, int bottom) {
  Gray g{right - left, bottom - top, {}};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) g.v.push_back(static_cast<uint8_t>(::RedOf(At(shot, x, y))));
  return g;
}

Gray PlaneOf(const TTextMask& mask) {
  Gray g{mask.Width, mask.Height, {}};
  const uint8_t* p = mask.Plane(mask.Planes - 1);
  g.v.assign(p, p + size_t(mask.Width) * mask.Height);
  return g;
}

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right, bottom exclusive
  bool Empty() const { return right < 0; }
};

Box InkBox(const Gray& g, int threshold = 16) {
  Box b;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.At(x, y) > threshold) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// PSNR of a against b laid on each other at their best: their ink boxes'
// corners together, then moved by up to two pixels each way (a faint
// antialiased row can widen one box).
double Psnr(const Gray& a, const Gray& b) {
  const Box ba = InkBox(a), bb = InkBox(b);
  if (ba.Empty() || bb.Empty()) return 0;
  const int w = std::max(ba.right - ba.left, bb.right - bb.left) + 6;
  const int h = std::max(ba.bottom - ba.top, bb.bottom - bb.top) + 6;
  double best = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      double sum = 0;
      for (int y = -3; y < h - 3; ++y)
        for (int x = -3; x < w - 3; ++x) {
          const double d = a.At(ba.left + x, ba.top + y) - b.At(bb.left + x + dx, bb.top + y + dy);
          sum += d * d;
        }
      const double mse = sum / (double(w) * h);
      best = std::max(best, mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse));
    }
  return best;
}

// Pango's own rendering (its outlines, filled by Cairo) of text in the font "Sans" of sizePercent of a
// screen height pixels high, without hinting, its origin where the
// package's mask (rendered for kTextReferenceHeight) puts it once scaled
// to that height: the same text at the same place, rasterised at the
// screen's own size.
Gray PangoReference(const std::string& text, double sizePercent, int height) {
  auto layoutAt = [&](cairo_t* cr, int h) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, sizePercent * h / 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
  };
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* probeCr = cairo_create(probe);
  PangoLayout* reference = layoutAt(probeCr, kTextReferenceHeight);
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(reference, &ink, &logical);
  g_object_unref(reference);
  cairo_destroy(probeCr);
  cairo_surface_destroy(probe);
  const double scale = double(height) / kTextReferenceHeight;
  const double x0 = (1 - std::min(ink.x, logical.x)) * scale, y0 = (1 - std::min(ink.y, logical.y)) * scale;
  const int w = int((std::max(ink.x + ink.width, logical.x + logical.width) - std::min(ink.x, logical.x) + 2) * scale) + 2;
  const int h = int((std::max(ink.y + ink.height, logical.y + logical.height) - std::min(ink.y, logical.y) + 2) * scale) + 2;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = layoutAt(cr, height);
  cairo_move_to(cr, x0, y0);
  pango_cairo_layout_path(cr, layout);
  cairo_fill(cr);
  cairo_surface_flush(surface);
  Gray g{w, h, {}};
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface);
    g.v.insert(g.v.end(), row, row + w);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return g;
}

TextStyle PlainStyle(double size) {
  TextStyle style;
  style.sizePercent = size;
  style.halo = TextHalo::kNone;
  return style;
}

class CaptionOnScreen : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CaptionOnScreen, ShowsTheDateAndCityAsPangoRendersThem) {
  const auto [width, height] = GetParam();
  TempDir dir;
  WriteFile(dir.File("lyon.jpg"), Photo(width, height, "2024:06:01 10:30:00", "Lyon"));
  std::string settings;
  const std::string scr = Pack(dir, R"(
[show]
caption = "{date:%e %B %Y} · {city}"
caption_style = { corner = "bottom-left", size = 4.0, color = "#ffffff", outline = false, drift = false }
[[background]]
picture = "lyon.jpg"
display_time = 60000
)", &settings);
  const std::string expected = "1 June 2024 \xC2\xB7 Lyon";
  EXPECT_NE(settings.find("CaptionText0=1 June 2024 \xB7 Lyon"), std::string::npos) << settings;

  RunOptions options;
  options.width = width;
  options.height = height;
  const RunResult run = RunShow(scr, options, {500});
  ASSERT_EQ(run.shots.count(500), 1u);
  const platform::HeadlessImage& shot = run.shots.at(500);
  // The caption stands in the bottom-left quarter; the rest stays black.
  const Gray corner = RedOf(shot, 0, height / 2, width / 2, height);
  const Box ink = InkBox(corner);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, height / 40);
  EXPECT_LE(ink.bottom, height / 2 - height / 40);
  EXPECT_TRUE(InkBox(RedOf(shot, width / 2, 0, width, height)).Empty());
  EXPECT_TRUE(InkBox(RedOf(shot, 0, 0, width / 2, height / 2)).Empty());
  // Pango's own rendering of the text at this screen's size.
  const double psnr = Psnr(corner, PangoReference(expected, 4.0, height));
  RecordProperty("psnr_db", std::to_string(psnr));
  EXPECT_GE(psnr, 30.0) << width << "x" << height;
  // And not any text of that size: another date reads apart.
  EXPECT_LT(Psnr(corner, PangoReference("7 June 2024 \xC2\xB7 Lyon", 4.0, height)), psnr - 8) << psnr;
}

INSTANTIATE_TEST_SUITE_P(Screens, CaptionOnScreen,
                         ::testing::Values(std::make_pair(1920, 1080), std::make_pair(3840, 2160)));

TEST(Caption, AMissingFieldGoesWithItsSeparatorAndAnEmptyCaptionIsNotDrawn) {
  TempDir dir;
  WriteFile(dir.File("city.jpg"), Photo(1600, 1200, "", "Lyon"));
  WriteFile(dir.File("dated.jpg"), Photo(1600, 1200, "2024:06:01 10:30:00", ""));
  WriteFile(dir.File("bare.jpg"), Photo(1600, 1200, "", ""));
  std::string settings;
  const std::string scr = Pack(dir, R"(
[show]
caption = "{date:%Y} · {city}"
[[background]]
picture = "city.jpg"
display_time = 1000
[[background]]
picture = "dated.jpg"
display_time = 1000
[[background]]
picture = "bare.jpg"
display_time = 1000
)", &settings);
  EXPECT_NE(settings.find("CaptionText0=Lyon\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("CaptionText1=2024\r\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("CaptionText2="), std::string::npos) << settings;
  EXPECT_EQ(settings.find("CaptionPointer2="), std::string::npos) << settings;
  RunOptions options;
  options.width = 640;
  options.height = 480;
  const RunResult run = RunShow(scr, options, {500, 1500, 2500});
  EXPECT_FALSE(InkBox(RedOf(run.shots.at(500), 0, 0, 640, 480)).Empty());
  EXPECT_FALSE(InkBox(RedOf(run.shots.at(1500), 0, 0, 640, 480)).Empty());
  // The third picture has no caption: the screen is its black picture.
  EXPECT_TRUE(InkBox(RedOf(run.shots.at(2500), 0, 0, 640, 480), 8).Empty());
}

TEST(Caption, ComesInWithItsPictureThroughTheTransition) {
  TempDir dir;
  WriteFile(dir.File("red.jpg"), SolidJpeg(640, 480, RGBColor(200, 0, 0)));
  WriteFile(dir.File("blue.jpg"), SolidJpeg(640, 480, RGBColor(0, 0, 200)));
  const std::string scr = Pack(dir, R"(
[show]
caption_style = { size = 8.0, outline = false }
[[background]]
picture = "red.jpg"
display_time = 500
[[background]]
picture = "blue.jpg"
caption = "{file} {file} {file}"
effect = "WipeRight"
display_time = 60000
)");
  RunOptions options;
  options.width = 640;
  options.height = 480;
  const RunResult run = RunShow(scr, options, {400, 1000, 1400, 6000});
  auto isText = [](TColor c) { return GreenOf(c) > 100; };
  // Where the caption's ink runs across the lower half, and where the
  // wipe's front is (the first column still red in the middle row).
  auto textRight = [&](const platform::HeadlessImage& shot) {
    int right = -1;
    for (int y = 240; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (isText(At(shot, x, y))) right = std::max(right, x);
    return right;
  };
  auto front = [](const platform::HeadlessImage& shot) {
    for (int x = 0; x < 640; ++x)
      if (::RedOf(At(shot, x, 240)) > 100) return x;
    return 640;
  };
  const int whole = textRight(run.shots.at(6000));
  EXPECT_GT(whole, 200) << "the whole caption once its picture is in";
  EXPECT_EQ(front(run.shots.at(6000)), 640);
  EXPECT_EQ(front(run.shots.at(400)), 0) << "the red picture";
  EXPECT_EQ(textRight(run.shots.at(400)), -1) << "without a caption";
  for (int64_t t : {int64_t{1000}, int64_t{1400}}) {
    const int f = front(run.shots.at(t)), right = textRight(run.shots.at(t));
    ASSERT_GT(f, 0) << t;
    ASSERT_LT(f, 640) << t;
    // The caption shows only where its picture already is, all of it once
    // the front has passed it.
    EXPECT_LT(right, f) << t;
    if (f > whole) {
      EXPECT_EQ(right, whole) << t;
    } else {
      EXPECT_GE(right, f - 40) << t;
    }
  }
}

TEST(Caption, MasksThePackageCannotHoldAreLeftOut) {
  TempDir dir;
  WriteFile(dir.File("config.jpg"), SolidJpeg(160, 120, clWhite));
  WriteFile(dir.File("city.jpg"), Photo(640, 480, "", "Lyon"));
  const std::string manifest = R"(
[config]
picture = "config.jpg"
[show]
caption = "{city}"
[[background]]
picture = "city.jpg"
display_time = 60000
[clock]
format = "%H"
)";
  const struct {
    const char* key;
    const char* value;
  } faults[] = {{"CaptionSize0", "2000000000"}, {"CaptionSize0", "0"},      {"CaptionPointer0", "-5"},
                {"CaptionPointer0", "1999999999"}, {"CaptionSize0", "30"}, {"CaptionSize0", "x"}};
  RunOptions options;
  options.width = 640;
  options.height = 480;
  for (const auto& fault : faults) {
    ShowBuilder show;
    ReadManifestText(manifest, "show.toml", dir.Path() + "/", show.Writer());
    show.SetDirectory(fault.key, fault.value);
    show.SetDirectory("ClockGlyphSize0", fault.value);
    const RunResult run = RunShow(show.Write(dir), options, {500});
    ASSERT_EQ(run.shots.count(500), 1u) << fault.key << "=" << fault.value;
    EXPECT_TRUE(run.messages.empty()) << fault.key << "=" << fault.value;
    // No caption: the bottom half is the black picture; the clock ("00"
    // without the glyph of 0) is gone too.
    EXPECT_TRUE(InkBox(RedOf(run.shots.at(500), 0, 0, 640, 480), 8).Empty()) << fault.key << "=" << fault.value;
  }
}

TEST(Caption, InspectPrintsEachCaptionAsItWillAppearAndChecksTheMasks) {
  TempDir dir;
  WriteFile(dir.File("lyon.jpg"), Photo(1600, 1200, "2024:06:01 10:30:00", "Lyon"));
  WriteFile(dir.File("bare.jpg"), Photo(1600, 1200, "", ""));
  const std::string manifest = R"m(
[show]
caption = "{date:%e %B %Y} · {city}"
[[background]]
picture = "lyon.jpg"
[[background]]
picture = "bare.jpg"
[[background]]
picture = "bare.jpg"
caption = "{file} ({n} of {count})"
[clock]
format = "%H:%M"
)m";
  const InspectReport report = InspectPackage(Pack(dir, manifest));
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  const std::string& out = report.listing;
  EXPECT_NE(out.find("  background 0: ShowAtOnce"), std::string::npos) << out;
  EXPECT_NE(out.find("    caption: \"1 June 2024 \xC2\xB7 Lyon\" ("), std::string::npos) << out;
  EXPECT_NE(out.find("    caption: \"bare (3 of 3)\" ("), std::string::npos) << out;
  EXPECT_EQ(out.find("caption", out.find("background 1:")), out.find("caption: \"bare (3")) << "none for picture 1";
  EXPECT_NE(out.find("clock: \"%H:%M\", 11 glyphs"), std::string::npos) << out;
  // A caption whose mask is broken is a problem.
  ShowBuilder broken;
  ReadManifestText("[config]\npicture = \"config.jpg\"\n" + manifest, "show.toml", dir.Path() + "/",
                   broken.Writer());
  broken.SetDirectory("CaptionSize0", "10");
  const InspectReport bad = InspectPackage(broken.Write(dir, "Broken.scr"));
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0], "CaptionPointer0: is no caption mask the engine can read");
}

constexpr int64_t kHour = 3600 * 1000, kMinute = 60 * 1000;

const char* kClockShow = R"(
[[background]]
picture = "bare.jpg"
display_time = 600000
[clock]
format = "%H:%M"
corner = "top-right"
size = 6.0
color = [255, 255, 255]
outline = false
drift = false
)";

TEST(Clock, ShowsTheLocalTimeAndChangesOnTheMinute) {
  TempDir dir;
  WriteFile(dir.File("bare.jpg"), Photo(1920, 1080, "", ""));
  const std::string scr = Pack(dir, kClockShow);
  RunOptions options;
  options.width = 1920;
  options.height = 1080;
  options.localTimeMs = 9 * kHour + 59 * kMinute + 30 * 1000;  // 09:59:30
  const RunResult run = RunShow(scr, options, {1000, 29000, 31000});
  const platform::HeadlessImage& before = run.shots.at(1000);
  const platform::HeadlessImage& still = run.shots.at(29000);
  const platform::HeadlessImage& after = run.shots.at(31000);
  EXPECT_EQ(before.pixels, still.pixels);
  EXPECT_NE(before.pixels, after.pixels);
  // Only the top-right corner changes.
  EXPECT_EQ(RedOf(before, 0, 0, 960, 1080).v, RedOf(after, 0, 0, 960, 1080).v);
  EXPECT_EQ(RedOf(before, 960, 540, 1920, 1080).v, RedOf(after, 960, 540, 1920, 1080).v);
  const Gray a = RedOf(before, 960, 0, 1920, 540), b = RedOf(after, 960, 0, 1920, 540);
  const Gray at0959 = PlaneOf(RenderTextMask("09:59", PlainStyle(6.0), 1080));
  const Gray at1000 = PlaneOf(RenderTextMask("10:00", PlainStyle(6.0), 1080));
  // The glyphs stand side by side by their own advances: near Pango's
  // layout of the whole text, and far from the other time.
  EXPECT_GE(Psnr(a, at0959), 15.0);
  EXPECT_GT(Psnr(a, at0959), Psnr(a, at1000) + 3);
  EXPECT_GE(Psnr(b, at1000), 15.0);
  EXPECT_GT(Psnr(b, at1000), Psnr(b, at0959) + 3);
}

TEST(Clock, DriftsAFewPixelsWithinItsCornerEveryFewMinutes) {
  TempDir dir;
  WriteFile(dir.File("bare.jpg"), Photo(1920, 1080, "", ""));
  std::string manifest = kClockShow;
  manifest.replace(manifest.find("%H:%M"), 5, "%H");
  manifest.replace(manifest.find("drift = false"), 13, "drift = true");
  const std::string scr = Pack(dir, manifest);
  RunOptions options;
  options.width = 1920;
  options.height = 1080;
  options.localTimeMs = 2 * kMinute + 30 * 1000;  // 00:02:30; the drift moves at 00:03:00
  const RunResult run = RunShow(scr, options, {1000, 29000, 31000, 4 * kMinute + 31000});
  const Box first = InkBox(RedOf(run.shots.at(1000), 0, 0, 1920, 1080));
  const Box same = InkBox(RedOf(run.shots.at(29000), 0, 0, 1920, 1080));
  const Box moved = InkBox(RedOf(run.shots.at(31000), 0, 0, 1920, 1080));
  const Box later = InkBox(RedOf(run.shots.at(4 * kMinute + 31000), 0, 0, 1920, 1080));
  ASSERT_FALSE(first.Empty());
  EXPECT_EQ(same.left, first.left);
  EXPECT_EQ(same.top, first.top);
  // 1080 / 216 = 5 pixels of reach; the second place is 2/4 of it inward
  // and 1/4 down, the third 4/4 and 3/4.
  EXPECT_EQ(moved.left - first.left, -2);
  EXPECT_EQ(moved.top - first.top, 1);
  EXPECT_EQ(later.left - first.left, -5);
  EXPECT_EQ(later.top - first.top, 3);
  for (const Box& b : {first, moved, later}) {
    EXPECT_GT(b.left, 1920 * 3 / 4);
    EXPECT_LE(b.right, 1920 - 1080 / 40);
    EXPECT_GE(b.top, 1080 / 40);
    EXPECT_LT(b.bottom, 1080 / 4);
  }
}

TEST(WordsOverTheShow, ShowsWithoutThemPlayFrameForFrameAsBefore) {
  TempDir dir;
  WriteFile(dir.File("a.jpg"), Jpeg(800, 600, [](int x, int y) { return RGBColor(x % 256, y % 256, 90); }));
  WriteFile(dir.File("b.jpg"), Jpeg(1024, 768, [](int x, int y) { return RGBColor(200, x % 200, y % 180); }));
  const std::string plain = R"(
[[background]]
picture = "a.jpg"
display_time = 400
effect = 5
[[background]]
picture = "b.jpg"
display_time = 400
effect = 12
)";
  // The style keys without a single caption (the photos have no city) and
  // no clock: the same frames.
  const std::string a = Pack(dir, plain, nullptr, "Plain.scr");
  const std::string b = Pack(dir, "[show]\ncaption = \"{city}\"\ncaption_style = { size = 5.0 }\n" + plain, nullptr,
                             "Styled.scr");
  const std::vector<int64_t> times = {100, 300, 500, 700, 900, 1100, 1500};
  const RunResult runA = Play(a, times), runB = Play(b, times);
  for (int64_t t : times) EXPECT_EQ(runA.shots.at(t).pixels, runB.shots.at(t).pixels) << t;
  // With the clock, every frame is the same outside the clock's corner.
  std::string clock = plain + "[clock]\ncorner = \"top-left\"\n";
  const RunResult runC = Play(Pack(dir, clock, nullptr, "Clock.scr"), times);
  for (int64_t t : times) {
    EXPECT_EQ(RedOf(runA.shots.at(t), 0, 60, 320, 200).v, RedOf(runC.shots.at(t), 0, 60, 320, 200).v) << t;
    EXPECT_EQ(RedOf(runA.shots.at(t), 160, 0, 320, 200).v, RedOf(runC.shots.at(t), 160, 0, 320, 200).v) << t;
    EXPECT_NE(RedOf(runA.shots.at(t), 0, 0, 160, 60).v, RedOf(runC.shots.at(t), 0, 0, 160, 60).v) << t;
  }
}

}  // namespace
