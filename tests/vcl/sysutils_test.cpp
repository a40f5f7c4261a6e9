/*
 * Pins down the text helpers: converting strings to integers, filling in message templates, naming
 * exceptions and comparing names without regard to case. The tests share no state. Conversion and
 * comparison run through tables, so a new rule is added as a row.
 */
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// For rows that are not valid the value is a filler and is never compared.
struct NumberCase {
  const char* text;
  bool valid;
  int32_t value;
};

// The number rule, row by row.
constexpr NumberCase kNumberCases[] = {
    {"0", true, 0},
    {"12", true, 12},
    {" 12", true, 12},       // leading blanks are skipped
    {"   -7", true, -7},
    {"+5", true, 5},
    {"-0", true, 0},
    {"007", true, 7},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, INT32_MIN},
    {"$1F", true, 31},
    {"$1f", true, 31},
    {"x1F", true, 31},
    {"X10", true, 16},
    {"0x10", true, 16},
    {"0XfF", true, 255},
    {" $10", true, 16},
    {"$7FFFFFFF", true, 2147483647},
    {"$80000000", true, INT32_MIN},  // hex may use all 32 bits
    {"$FFFFFFFF", true, -1},
    {"$00000000FF", true, 255},
    {"", false, 0},
    {" ", false, 0},
    {"12 ", false, 0},  // a trailing blank is not skipped
    {"1 2", false, 0},
    {"12a", false, 0},
    {"1.5", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"--1", false, 0},
    {"+-1", false, 0},
    {"- 1", false, 0},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"$100000000", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"$G", false, 0},
    {"-$1F", false, 0},  // no sign before a prefix
    {"+0x10", false, 0},
    {"$-1", false, 0},
    {"\t12", false, 0},  // only blanks are skipped
    {"1e3", false, 0},
    {"12\n", false, 0},
};

// Each row goes through both TryStrToInt and StrToInt, so the two cannot drift apart. Hex digits
// fill a 32-bit pattern read as signed: $FFFFFFFF gives -1, while $100000000 needs a 33rd bit and
// fails. Leading zeros do not count towards that limit.
TEST(StrToInt, FollowsTheNumberRule) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // No row expects this number, so a conversion that reports success without storing a result is
    // noticed.
    int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      try {
        StrToInt(c.text);
        // Unlike FAIL, this does not return, so the remaining rows still run.
        ADD_FAILURE() << "converted";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
      }
    }
  }
}

TEST(FormatText, ReplacesTheOnePlaceholder) {
  EXPECT_EQ(FormatText(vcltext::kFOpenError, "C:\\x.scr"), "Cannot open file C:\\x.scr");
  EXPECT_EQ(FormatText(vcltext::kRegGetDataFailed, "AudioMute"), "Failed to get data for 'AudioMute'");
  EXPECT_EQ(FormatText("no placeholder", "x"), "no placeholder");
  // An inserted "%s" is not replaced again.
  EXPECT_EQ(FormatText("a %s b %s", "%s"), "a %s b %s");
}

TEST(Exceptions, CarryClassNamesAndTheLibraryTexts) {
  const EReadError read(std::string(vcltext::kReadError));
  EXPECT_STREQ(read.ClassName(), "EReadError");
  EXPECT_STREQ(read.what(), "Stream read error");
  // Binding to the base class proves the inheritance when compiling, and the check below proves
  // that the name comes from the actual object, not from the reference's type.
  const EStreamError& asStream = read;  // a read error is a stream error
  EXPECT_STREQ(asStream.ClassName(), "EReadError");
  EXPECT_STREQ(EFOpenError("x").ClassName(), "EFOpenError");
  EXPECT_STREQ(EFCreateError("x").ClassName(), "EFCreateError");
  EXPECT_STREQ(ERegistryException("x").ClassName(), "ERegistryException");
  EXPECT_STREQ(Exception("x").ClassName(), "Exception");
  EXPECT_EQ(vcltext::kFCreateError, "Cannot create file %s");
  EXPECT_EQ(vcltext::kInvalidRegType, "Invalid data type for '%s'");
}

TEST(AnsiSameText, FoldsAsciiAndCodePageLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The bytes are Windows-1252. Many letter pairs lie 0x20 apart, such as 0xE9 and 0xC9, but so do
  // the two signs 0xF7 and 0xD7, which must stay different. Other pairs break the pattern: 0x9A
  // and 0x8A are 0x10 apart, 0xFF and 0x9F are 0x60 apart. A single offset therefore cannot do the
  // folding.
  const Case cases[] = {
      {"BgEnabled", "bgenabled", true},
      {"BGENABLED", "BgEnabled", true},
      {"BgEnabled", "BgEnabled0", false},
      {"", "", true},
      {"\xE9t\xE9", "\xC9T\xC9", true},  // é / É
      {"\xFE", "\xDE", true},            // thorn
      {"\xF7", "\xD7", false},           // division and multiplication signs are no letters
      {"\x9A", "\x8A", true},            // s caron
      {"\x9C", "\x8C", true},            // oe ligature
      {"\x9E", "\x8E", true},            // z caron
      {"\xFF", "\x9F", true},            // y diaeresis
      {"[", "{", false},                 // ASCII neighbours of the letters stay
      {"@", "`", false},
  };
  for (const Case& c : cases) {
    // Compared both ways round, since folding just one of the arguments would pass in one
    // direction and fail in the other.
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(AnsiSameText(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
