/*
 * Renders text to coverage masks in two passes. The first lays the text out on a one-pixel surface
 * to measure it; the second draws the same layout into a surface of the final size for each plane
 * and copies the rows into the mask. Sizes and halo widths are worked out at the reference height
 * and then scaled, so masks for different screens keep the same proportions.
 */
#include "pack/lib/text_render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// 16:9: the width max_width counts in at the reference height.
constexpr double kReferenceWidth = kTextReferenceHeight * 16.0 / 9.0;

// These deleters let unique_ptr release the C libraries' objects on every way out.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ObjectFree {
  void operator()(void* o) const { g_object_unref(o); }
};
struct FontFree {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Cairo = std::unique_ptr<cairo_t, CairoFree>;

// Grey antialiasing without hinting: the outlines scale with the size, so
// the masks for every screen height are the same shapes.
void SetFontOptions(cairo_t* cr, PangoLayout* layout) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  // The Pango context holds its own copy of the options.
  cairo_font_options_destroy(options);
  // Glyphs at their exact places, not rounded to whole pixels of this size.
  pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
  (void)cr;
  // The layout must be told that its context changed, or it may keep measurements made with the
  // old options.
  pango_layout_context_changed(layout);
}

}  // namespace

double ReferencePixels(const TextStyle& style) { return style.sizePercent * kTextReferenceHeight / 100.0; }

// About a fourteenth of the font size, but at least one pixel: 32.4 gives 2, and 5 rounds to 0 and
// is raised to 1.
int HaloPixels(double px) { return std::max(1, static_cast<int>(std::lround(px / 14.0))); }

TTextMask RenderTextMask(const std::string& utf8, const TextStyle& style, int screenHeight) {
  if (utf8.empty() || screenHeight <= 0) return TTextMask{};
  const double scale = static_cast<double>(screenHeight) / kTextReferenceHeight;
  const double px = ReferencePixels(style) * scale;
  // The whole-pixel reference width is scaled with integer division: 2 becomes 1 at half the
  // height and 0 at a third, which the next line raises to 1.
  const int halo = style.halo == TextHalo::kNone ? 0 : HaloPixels(ReferencePixels(style)) * screenHeight /
                                                          kTextReferenceHeight;
  const int haloPx = style.halo == TextHalo::kNone ? 0 : std::max(1, halo);

  // Pango needs a Cairo context to measure with before the mask's size is known.
  Surface probe(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Cairo probeCr(cairo_create(probe.get()));
  std::unique_ptr<PangoLayout, ObjectFree> layout(pango_cairo_create_layout(probeCr.get()));
  SetFontOptions(probeCr.get(), layout.get());
  std::unique_ptr<PangoFontDescription, FontFree> font(pango_font_description_from_string(style.font.c_str()));
  // An absolute size is in device units, so the screen's resolution setting does not alter it.
  pango_font_description_set_absolute_size(font.get(), px * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  // With no width set, only line breaks in the text start a new line. With one, a word too long
  // for a line is broken inside.
  if (style.maxWidthPercent > 0) {
    pango_layout_set_width(layout.get(),
                           static_cast<int>(style.maxWidthPercent / 100.0 * kReferenceWidth * scale * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout.get(), utf8.c_str(), -1);
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  // The box holds the logical and the ink rectangle (a glyph may reach
  // past its advance) and the halo around them.
  const int left = std::min(ink.x, logical.x), top = std::min(ink.y, logical.y);
  const int right = std::max(ink.x + ink.width, logical.x + logical.width);
  const int bottom = std::max(ink.y + ink.height, logical.y + logical.height);
  // The extra pixel leaves room for soft edges. With ink from -2 to 50, logical from 0 to 48 and a
  // halo of 2, pad is 3, the width 58 and OriginX 5.
  const int pad = haloPx + 1;
  TTextMask mask;
  // A text beyond the limit is cut at the right and bottom, as Cairo clips what falls outside the
  // surface.
  mask.Width = std::clamp(right - left + 2 * pad, 1, kMaxTextMaskSide);
  mask.Height = std::clamp(bottom - top + 2 * pad, 1, kMaxTextMaskSide);
  mask.Planes = style.halo == TextHalo::kNone ? 1 : 2;
  mask.OriginX = pad - left + logical.x;
  mask.Advance = logical.width;
  mask.Coverage.assign(static_cast<size_t>(mask.Planes) * mask.Width * mask.Height, 0);
  const double x0 = pad - left, y0 = pad - top;

  for (int p = 0; p < mask.Planes; ++p) {
    // The halo comes first; without one, plane 0 is the text itself.
    const bool haloPlane = mask.Planes == 2 && p == 0;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.Width, mask.Height));
    Cairo cr(cairo_create(surface.get()));
    // The layout was made for the probe's context and has to be matched to this one before
    // drawing.
    pango_cairo_update_layout(cr.get(), layout.get());
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    if (haloPlane && style.halo == TextHalo::kOutline) {
      cairo_move_to(cr.get(), x0, y0);
      pango_cairo_layout_path(cr.get(), layout.get());
      // A stroke is centred on the outline, so half of it falls inside: twice haloPx reaches
      // haloPx outwards.
      cairo_set_line_width(cr.get(), 2.0 * haloPx);
      cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
      // Keeps the path for the fill, which makes the halo solid under the letters too.
      cairo_stroke_preserve(cr.get());
      cairo_fill(cr.get());
    } else {
      // Drawn as outlines: the glyphs at their exact places, where the
      // glyph renderer would round them to whole pixels of this size.
      const double shift = haloPlane ? haloPx : 0;
      cairo_move_to(cr.get(), x0 + shift, y0 + shift);
      pango_cairo_layout_path(cr.get(), layout.get());
      cairo_fill(cr.get());
    }
    // Pending drawing must be finished before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    uint8_t* plane = mask.Plane(p);
    // Copied row by row because Cairo pads its rows: a width of 58 has a stride of 60, while the
    // mask's rows are packed.
    for (int y = 0; y < mask.Height; ++y)
      std::memcpy(plane + static_cast<size_t>(y) * mask.Width, data + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(mask.Width));
  }
  return mask;
}
