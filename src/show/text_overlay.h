#pragma once
// The words over a show: each background picture's caption and the clock,
// both blended from text masks (text_mask.h) the packer rendered.
//
// A caption belongs to its picture: it is blended into the picture's copy
// that the background transition receives, so it comes in with its picture
// through whatever effect brings the picture in, and leaves with it. The
// clock lies over the whole frame (background and logos): after every
// composition its mask is blended into the rectangles just composed, and a
// new minute redraws only its own rectangle.
//
// Burn-in care: with drift on, the text stands a few pixels further into
// its corner every kDriftPeriodMs of local time, through eight places.
//
// Main thread only; the state lives in the show's state (TShowState).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "show/text_mask.h"
#include "vcl/Graphics.h"

class TStringList;

// The corners by number, as the package stores them.
enum class TTextCorner : uint8_t { BottomLeft, BottomRight, TopLeft, TopRight };

struct TTextStyle {
  TTextCorner Corner = TTextCorner::BottomLeft;
  TColor Color = clWhite;
  TColor Halo = -1;  // the outline's or shadow's colour; below 0: none
  bool Drift = false;
};

// The style under its keys (kCaptionStyleKeys, kClockStyleKeys): the
// corner (a TTextCorner number, taken modulo 4), the colour and the halo's colour (red + green * 256 + blue *
// 65536; a malformed one keeps its default, one below 0 is no halo) and
// the drift flag.
TTextStyle ReadTextStyle(const TStringList& settings, const char* const keys[4]);

// The drift changes this often, in milliseconds of local time: a multiple
// of a minute, so the clock moves when its minute changes.
inline constexpr int64_t kDriftPeriodMs = 3 * 60 * 1000;

// The top-left corner of a width x height text in area on a screen
// screenHeight pixels high: in the style's corner, a margin of
// screenHeight / 40 from area's edges, and with drift moved further in by
// up to max(2, screenHeight / 216) pixels each way for localMs. The text
// never leaves area's corner half that way.
TPoint PlaceText(const TRect& area, int32_t width, int32_t height, const TTextStyle& style, int32_t screenHeight,
                 int64_t localMs);

// The clock: its layout (ClockLayout: numbers separated by commas, each a
// character by its code point or minus the letter of a field: H I M S two
// digits of the hour, 12-hour hour, minute, second; k l the hour and the
// 12-hour hour without a leading zero; p the day half) and its glyphs
// (ClockGlyph{k}: a code point in decimal, kGlyphAm or kGlyphPm for the
// day halves), at the reference size.
inline constexpr int32_t kGlyphAm = -1;
inline constexpr int32_t kGlyphPm = -2;
// The most items of a layout read; each shows at most two glyphs.
inline constexpr size_t kMaxClockItems = 32;
struct TClockFace {
  std::vector<int32_t> Layout;  // code points, or minus the letter of a field
  std::vector<int32_t> GlyphIds;
  std::vector<TTextMask> Glyphs;
  // Reads the layout text; unknown items are left out.
  void SetLayout(const std::string& layout);
  // A second when the layout shows seconds, a minute otherwise.
  int64_t Period() const;
  // The glyph ids the time of day timeMs shows, in order, into out (room
  // for 2 * kMaxClockItems); returns how many.
  int Text(int64_t timeMs, int32_t* out) const;
  // The glyph of an id; nullptr when there is none.
  const TTextMask* Glyph(int32_t id) const;
  // The mask of that text for a screen screenHeight high: the glyphs side by
  // side at the reference size (each covering what the one before left,
  // plane by plane the larger coverage), scaled once. Unknown ids are left
  // out; empty when none is known.
  TTextMask Render(int64_t timeMs, int32_t screenHeight) const;
};

struct TOverlayState {
  bool Captions = false;  // some picture has a caption
  TTextStyle CaptionStyle;
  bool ClockOn = false;
  TTextStyle ClockStyle;
  TClockFace Clock;
  TTextMask ClockMask;  // the time shown, at the screen's size
  TRect ClockRect;      // where it stands on the screen
  int64_t ClockShownMinute = -1;
  int64_t ClockShownDrift = -1;
};
