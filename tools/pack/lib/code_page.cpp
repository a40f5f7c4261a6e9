/*
 * Converts UTF-8 to Windows-1252. The strict conversion stops at the first character that does not
 * fit and reports its code point, or 0xFFFD for a broken sequence. The file name form tries that
 * on the whole text and, if it fails, repeats it character by character with question marks.
 */
#include "pack/lib/code_page.h"

#include <cstdio>

namespace {

// Windows-1252 bytes 0x80..0x9F by code point; 0 where the byte is unused.
constexpr uint16_t kAnsiHighRow[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

bool Utf8ToAnsi(std::string_view utf8, std::string& out, uint32_t& bad) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0;
    size_t length = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      length = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      length = 4;
    } else {
      bad = 0xFFFD;
      return false;
    }
    // Checked before the loop below reads the following bytes, which would otherwise lie past the
    // end.
    if (i + length > utf8.size()) {
      bad = 0xFFFD;
      return false;
    }
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    // These code points equal their byte, as U+00E9 is 0xE9. Others need the table: U+20AC is
    // entry 0 and becomes 0x80.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    bool found = false;
    for (int b = 0; b < 32 && !found; ++b) {
      if (kAnsiHighRow[b] != 0 && kAnsiHighRow[b] == cp) {
        out.push_back(static_cast<char>(0x80 + b));
        found = true;
      }
    }
    if (!found) {
      bad = cp;
      return false;
    }
  }
  return true;
}

// Pads to four digits, so 0xE9 reads U+00E9.
std::string CodePoint(uint32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

std::string AnsiFileName(const std::string& utf8) {
  std::string out;
  uint32_t bad = 0;
  if (Utf8ToAnsi(utf8, out, bad)) return out;
  // The failed attempt has left the characters before the bad one in out.
  out.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {
      // One lead byte and its continuation bytes make one character, hence one question mark. The
      // outer loop then passes over those continuation bytes.
      std::string one;
      size_t end = i + 1;
      while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
      out += Utf8ToAnsi(utf8.substr(i, end - i), one, bad) ? one : "?";
    }
  }
  return out;
}
