/*
 * Turns captions and the clock into package entries. Text is read one code point at a time,
 * rendered to masks and embedded through the PackageWriter, with plain settings beside the masks.
 * For the clock, ClockLayout first turns the format into a list of numbers and collects the
 * distinct glyphs it needs; AddClock then embeds one mask for each glyph.
 */
#include "pack/lib/text_package.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>

#include "pack/lib/caption_template.h"
#include "pack/lib/code_page.h"
#include "show/show_keys.h"
#include "show/text_overlay.h"

namespace {

// The UTF-8 of one code point.
std::string Utf8Of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // The leading byte takes the top bits and each later byte six more: 0xE9 becomes C3 A9.
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The next code point of s at i (a byte that starts none counts as itself).
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xE2 >> 4 is 14, so three bytes.
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string also counts as a single byte, so i moves on with
  // every call and the callers' loops end.
  if (n == 1 || i + n > s.size()) {
    ++i;
    return c;
  }
  // The mask keeps the first byte's payload: E2 82 AC gives 2, then 130, then 8364.
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

void AddGlyph(std::vector<int32_t>& glyphs, int32_t id) {
  // Keeps the order of first use, which becomes the glyphs' numbering in the package.
  if (std::find(glyphs.begin(), glyphs.end(), id) == glyphs.end()) glyphs.push_back(id);
}

// The day halves in the user's language ("AM" and "PM" where it has none).
std::string DayHalf(bool pm) {
  // Without this call the process stays in the "C" locale, whatever the user's language. It
  // changes the time locale of the whole process.
  std::setlocale(LC_TIME, "");
  const char* text = nl_langinfo(pm ? PM_STR : AM_STR);
  return text != nullptr && *text != 0 ? text : (pm ? "PM" : "AM");
}

}  // namespace

void AddTextStyle(PackageWriter& writer, const char* const keys[4], const TextLook& look) {
  constexpr const char* kCorners[] = {"bottom-left", "bottom-right", "top-left", "top-right"};
  // The setting is the index in kCorners: "top-left" gives 2. The search stops at 3, so a name
  // that matches none of the first three gives 3.
  int corner = 0;
  while (corner < 3 && look.corner != kCorners[corner]) ++corner;
  writer.AddSetting(keys[0], std::to_string(corner));
  writer.AddSetting(keys[1], std::to_string(look.color));
  // -1 stands for no halo, whatever haloColor holds.
  writer.AddSetting(keys[2], std::to_string(look.style.halo == TextHalo::kNone ? -1 : look.haloColor));
  writer.AddSetting(keys[3], look.drift ? "true" : "false");
}

void AddCaption(PackageWriter& writer, int n, const std::string& utf8, const TextLook& look) {
  if (utf8.empty()) return;
  const TTextMask mask = RenderTextMask(utf8, look.style);
  // Text that renders to nothing adds no keys, not even its text.
  if (mask.Empty()) return;
  writer.AddFile(IndexedKey(kCaptionPointer, n), IndexedKey(kCaptionSize, n), SerializeTextMask(mask));
  std::string ansi;
  uint32_t bad = 0;
  // Converted one character at a time, so one that the code page lacks costs a single '?' and the
  // rest of the text survives.
  for (size_t i = 0; i < utf8.size();) {
    std::string one = Utf8Of(NextCodePoint(utf8, i)), out;
    ansi += Utf8ToAnsi(one, out, bad) ? out : "?";
  }
  writer.AddSetting(IndexedKey(kCaptionText, n), ansi);
}

// Conversions become negated letters and literals their code points, joined by commas: "%H:%M"
// gives "-72,58,-77", with ':' and the ten digits as glyphs.
std::string ClockLayout(const std::string& format, std::vector<int32_t>& glyphs) {
  std::string layout;
  auto add = [&layout](const std::string& item) { layout += (layout.empty() ? "" : ",") + item; };
  bool digits = false;
  for (size_t i = 0; i < format.size();) {
    // A '%' that ends the format has no letter after it and falls through to be a literal.
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      i += 2;
      if (c == '%') {
        add(std::to_string('%'));
        AddGlyph(glyphs, '%');
      } else if (c == 'p') {
        add(std::to_string(-'p'));
        // Both halves are needed, as the time of day decides which one shows.
        AddGlyph(glyphs, kGlyphAm);
        AddGlyph(glyphs, kGlyphPm);
      } else if (c == 'H' || c == 'I' || c == 'k' || c == 'l' || c == 'M' || c == 'S') {
        add(std::to_string(-c));
        digits = true;
      } else {
        throw CaptionTemplateError(std::string("the clock shows %H, %I, %k, %l, %M, %S and %p, not %") + c);
      }
      continue;
    }
    const uint32_t cp = NextCodePoint(format, i);
    add(std::to_string(cp));
    AddGlyph(glyphs, static_cast<int32_t>(cp));
  }
  if (layout.empty()) throw CaptionTemplateError("the clock's format is empty");
  // Added once after the loop, however many conversions use digits; a digit already there as a
  // literal is not repeated.
  if (digits) {
    for (int32_t d = '0'; d <= '9'; ++d) AddGlyph(glyphs, d);
  }
  return layout;
}

void AddClock(PackageWriter& writer, const std::string& format, const TextLook& look) {
  std::vector<int32_t> glyphs;
  const std::string layout = ClockLayout(format, glyphs);
  // Checked before the first AddSetting, so a format that is refused leaves the writer untouched.
  if (glyphs.size() > static_cast<size_t>(kMaxClockGlyphs))
    throw CaptionTemplateError("the clock's format needs more than " + std::to_string(kMaxClockGlyphs) + " glyphs");
  writer.AddSetting(kClockLayout, layout);
  writer.AddSetting(kClockGlyphCount, std::to_string(glyphs.size()));
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const int32_t id = glyphs[k];
    // The two day-half ids are tested first because they stand for whole words, not for code
    // points to encode.
    const std::string text = id == kGlyphAm   ? DayHalf(false)
                             : id == kGlyphPm ? DayHalf(true)
                                              : Utf8Of(static_cast<uint32_t>(id));
    writer.AddSetting(IndexedKey(kClockGlyph, static_cast<int32_t>(k)), std::to_string(id));
    writer.AddFile(IndexedKey(kClockGlyphPointer, static_cast<int32_t>(k)),
                   IndexedKey(kClockGlyphSize, static_cast<int32_t>(k)), SerializeTextMask(RenderTextMask(text, look.style)));
  }
  AddTextStyle(writer, kClockStyleKeys, look);
}
