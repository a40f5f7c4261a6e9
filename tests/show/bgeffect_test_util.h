#pragma once
// Fixtures for the TBgEffect tests: a component with a frame of one old
// colour, a source picture whose every pixel tells where it came from, and
// maps of which output pixels show the new picture at its place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/bgeffect.h"
#include "vcl/Graphics.h"

namespace bgtest {

// The colour of the old frame; no picture pixel has it.
inline constexpr TColor kOld = RGBColor(0x11, 0x22, 0x33);

// Picture pixel (x, y): red x, green y, blue 0xC0 (unique up to 256 x 256,
// and then repeating).
constexpr TColor PictureColor(int x, int y) { return RGBColor(x & 0xFF, y & 0xFF, 0xC0); }

inline void PaintPicture(TBitmap& bitmap, int w, int h) {
  bitmap.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, PictureColor(x, y));
}

inline void FillBitmap(TBitmap& bitmap, TColor color) {
  bitmap.Canvas().Brush().SetColor(color);
  bitmap.Canvas().FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

struct Size {
  int width = 0;
  int height = 0;
};

// What an effect test starts from, named field by field:
//   EffectFixture f({.effect = 2, .frame = {10, 4}, .picture = {10, 4}, .step = {5, 4}});
struct EffectSetup {
  int effect = 1;
  Size frame;          // the frame on screen, all kOld
  Size picture;        // the source picture, each pixel its PictureColor
  TPoint step{4, 4};   // StepX, StepY
  TPoint pos{0, 0};    // PosX, PosY: where the picture lies in the frame
};

// A component with the frame, the picture, the effect, its steps and the
// picture's position of setup.
struct EffectFixture {
  TBgEffect fx{nullptr};

  explicit EffectFixture(const EffectSetup& setup) {
    fx.SetHeight(setup.frame.height);
    fx.SetWidth(setup.frame.width);
    FillBitmap(fx.PreviousBitmap(), kOld);
    PaintPicture(fx.SourceBitmap(), setup.picture.width, setup.picture.height);
    fx.SetEffectType(setup.effect);
    fx.SetStepX(setup.step.X);
    fx.SetStepY(setup.step.Y);
    fx.SetPosX(setup.pos.X);
    fx.SetPosY(setup.pos.Y);
  }

  // Steps until Step returns false; the number of calls, or -1 when it had
  // not finished after limit calls.
  int RunToEnd(int limit = 100000) {
    for (int i = 1; i <= limit; ++i)
      if (!fx.Step()) return i;
    return -1;
  }
};

// One character per output pixel of the rectangle (x0, y0, x0 + w, y0 + h):
// '#' the picture pixel that belongs there when the picture lies at
// (picX, picY), '.' the old colour, '?' anything else. One string per row.
inline std::vector<std::string> Map(const TBitmap& out, int x0, int y0, int w, int h, int picX,
                                    int picY) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) {
      const TColor c = out.Pixel(x, y);
      // In 64 bits: the place may lie at the ends of the int range. The
      // colour depends on the low byte only, which the conversion keeps.
      const auto px = static_cast<int>(int64_t{x} - picX), py = static_cast<int>(int64_t{y} - picY);
      row += c == PictureColor(px, py) ? '#' : c == kOld ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// The map of the whole output with the picture at its place.
inline std::vector<std::string> Map(const TBgEffect& fx) {
  return Map(fx.OutputBitmap(), 0, 0, fx.OutputBitmap().Width(), fx.OutputBitmap().Height(),
             fx.PosX(), fx.PosY());
}

inline int Count(const std::vector<std::string>& map, char c) {
  int n = 0;
  for (const std::string& row : map)
    for (char ch : row) n += ch == c;
  return n;
}

// True when the two bitmaps have the same size and colours.
inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

}  // namespace bgtest
