#pragma once
// The captions and the clock of a show into its package: their masks
// rendered (text_render.h) and embedded, and their keys (show/show_keys.h).

#include <cstdint>
#include <string>
#include <vector>

#include "pack/lib/package_writer.h"
#include "pack/lib/text_render.h"

// How a caption or the clock looks.
struct TextLook {
  TextStyle style;
  std::string corner = "bottom-left";  // or bottom-right, top-left, top-right
  int32_t color = 0xFFFFFF;            // red + green * 256 + blue * 65536
  int32_t haloColor = 0;
  bool drift = true;
};

// The style under its keys (kCaptionStyleKeys or kClockStyleKeys).
void AddTextStyle(PackageWriter& writer, const char* const keys[4], const TextLook& look);

// Picture n's caption: its mask embedded under CaptionPointer{n} and
// CaptionSize{n}, and its text (in the code page, '?' for what it lacks)
// as CaptionText{n}. An empty caption adds nothing.
void AddCaption(PackageWriter& writer, int n, const std::string& utf8, const TextLook& look);

// The clock's layout for a strftime-like format: %H %I %k %l %M %S %p
// and %%, other characters as themselves; glyphs receives the ids of the
// glyphs it can need (code points, kGlyphAm, kGlyphPm). Throws
// CaptionTemplateError for another conversion or an empty format.
std::string ClockLayout(const std::string& format, std::vector<int32_t>& glyphs);

// The clock: its layout, its glyphs rendered one by one (the day halves
// in the user's language) and embedded, and its style.
void AddClock(PackageWriter& writer, const std::string& format, const TextLook& look);
