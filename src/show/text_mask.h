#pragma once
// Text masks: the words a show puts on the screen (a picture's caption, the
// clock's glyphs). The packer renders them with its font library; the
// engine gets no font library and only blends coverage. Shared by the
// packer (which writes them) and the engine (which reads them).
//
// An embedded text mask, little-endian:
//   0   "ZTM1"
//   4   width, 8 height (uint32), both 1..kMaxTextMaskSide
//   12  planes (uint8): 1 = the text only, 2 = its halo (outline or shadow)
//       first, then the text; bytes 13..15 are zero
//   16  advance (int32): how far the next glyph starts (the clock's glyphs)
//   20  originX (int32): where the pen stands inside the mask
//   24  planes * width * height coverage bytes, plane by plane, row by row
//       from the top; 0 = none of the pixel is covered, 255 = all of it
//
// Size: masks are rendered for a screen kTextReferenceHeight pixels high
// (3840 x 2160), so they are crisp on the largest screens; on any other
// screen the engine scales them by screen height / kTextReferenceHeight,
// averaging the covered area of every pixel in integers (ScaleTextMask),
// so every platform gets the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"

inline constexpr char kTextMaskMagic[4] = {'Z', 'T', 'M', '1'};
inline constexpr size_t kTextMaskHeader = 24;
inline constexpr int32_t kTextReferenceHeight = 2160;
inline constexpr int32_t kMaxTextMaskSide = 8192;
// The tallest screen a mask is scaled for (8K); taller ones show no text.
inline constexpr int32_t kMaxTextScreenHeight = 2 * kTextReferenceHeight;

struct TTextMask {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Planes = 0;
  int32_t Advance = 0;
  int32_t OriginX = 0;
  std::vector<uint8_t> Coverage;  // Planes * Width * Height
  bool Empty() const { return Width <= 0 || Height <= 0 || Planes <= 0; }
  uint8_t* Plane(int p) { return Coverage.data() + static_cast<size_t>(p) * Width * Height; }
  const uint8_t* Plane(int p) const { return Coverage.data() + static_cast<size_t>(p) * Width * Height; }
};

// Reads an embedded mask; false (and mask emptied) for anything that is
// not one: a wrong magic, sizes out of range, a length that does not match.
bool ParseTextMask(const uint8_t* data, size_t size, TTextMask& mask);
// The embedded form of mask.
std::vector<uint8_t> SerializeTextMask(const TTextMask& mask);

// The mask for a screen screenHeight pixels high (up to
// kMaxTextScreenHeight; empty above): the mask's area times screenHeight /
// kTextReferenceHeight on both axes, each pixel the average of the
// coverage over the reference area it spans (nothing is covered past the
// mask's edges), rounded to nearest.
TTextMask ScaleTextMask(const TTextMask& mask, int32_t screenHeight);

// A caption placed on the screen: its mask at the screen's scale, its
// top-left corner and its colours.
struct TPlacedCaption {
  TTextMask Mask;
  int32_t Left = 0;
  int32_t Top = 0;
  TColor Color = 0;
  TColor Halo = -1;
};

// Blends mask with its top-left corner at (left, top) into target, only
// inside clip: the halo plane (if any) in halo, then the text plane in
// color: D = (D * (255 - a) + C * a) / 255, rounded, per channel. A halo
// below 0 is not drawn. pf24bit and pf32bit targets; others are left alone.
void BlendTextMask(TBitmap& target, int32_t left, int32_t top, const TTextMask& mask, TColor color, TColor halo,
                   const TRect& clip);
