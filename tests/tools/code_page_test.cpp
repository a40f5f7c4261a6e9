/*
 * Checks the conversion of UTF-8 text to Windows-1252 bytes in two forms: a strict one that
 * refuses text with a character the code page lacks and reports it, and one for file names that
 * marks such characters and goes on.
 */
#include "pack/lib/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsUtf8IntoWindows1252) {
  struct Case {
    const char* utf8;
    const char* ansi;  // nullptr: refused
    uint32_t bad;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", 0},
      {"", "", 0},
      {"caf\u00E9 \u00FF\u00A0", "caf\xE9 \xFF\xA0", 0},
      {"\u20AC \u2013 \u0152 \u0178 \u2122", "\x80 \x96 \x8C \x9F \x99", 0},
      {"\u4E2D", nullptr, 0x4E2D},
      {"ok \u0100", nullptr, 0x100},     // Latin Extended-A outside the code page
      {"\u0081", nullptr, 0x81},         // a C1 control has no place either
      {"\xC3", nullptr, 0xFFFD},         // cut short
      {"\xFF", nullptr, 0xFFFD},
  };
  for (const Case& c : cases) {
    std::string out;
    uint32_t bad = 0;
    const bool converted = Utf8ToAnsi(c.utf8, out, bad);
    EXPECT_EQ(converted, c.ansi != nullptr) << c.utf8;
    if (c.ansi != nullptr) {
      EXPECT_EQ(out, c.ansi);
    } else {
      // Malformed UTF-8 has no code point to report, so U+FFFD, the replacement character, is
      // expected.
      EXPECT_EQ(bad, c.bad) << c.utf8;
    }
  }
  EXPECT_EQ(CodePoint(0x4E2D), "U+4E2D");
  EXPECT_EQ(CodePoint(0x1F600), "U+1F600");
}

TEST(CodePage, FileNamesKeepWhatFitsAndMarkTheRest) {
  EXPECT_EQ(AnsiFileName("tune.mid"), "tune.mid");
  EXPECT_EQ(AnsiFileName("caf\u00E9.mid"), "caf\xE9.mid");
  EXPECT_EQ(AnsiFileName("\u4E2D\u6587-\u00E9.jpg"), "?" "?-\xE9.jpg");
}

}  // namespace
