#pragma once
// Text into text masks (show/text_mask.h) with Pango and Cairo: the
// captions and the clock's glyphs of a show, rendered for the reference
// screen height (kTextReferenceHeight) that the engine scales from.

#include <string>

#include "show/text_mask.h"

enum class TextHalo { kNone, kOutline, kShadow };

struct TextStyle {
  std::string font = "Sans";    // a Pango font family (or description)
  double sizePercent = 3.0;     // the font's size in percent of the screen height
  TextHalo halo = TextHalo::kOutline;
  double maxWidthPercent = 0;   // longer lines wrap at this percent of a 16:9 screen's width; 0: never
};

// The font size in pixels at the reference height.
double ReferencePixels(const TextStyle& style);
// The width of a halo (outline width, shadow offset) in pixels for a font
// of px pixels.
int HaloPixels(double px);

// utf8 rendered in style at screenHeight (kTextReferenceHeight for the
// package): the text plane, and with a halo first the halo plane (the
// text's outline stroked around it, or the text moved right and down).
// Advance is the text's logical width, OriginX where its pen starts. An
// empty text gives an empty mask.
TTextMask RenderTextMask(const std::string& utf8, const TextStyle& style,
                         int screenHeight = kTextReferenceHeight);
