/*
 * Text helpers working on single bytes: message formatting, integer parsing and case folding.
 * TryStrToInt holds the whole number rule, and StrToInt adds the exception with the formatted
 * message. AnsiSameText compares through AnsiUpper.
 */
#include "vcl/SysUtils.h"

// Replaces the first "%s" and does not scan arg, so a "%s" inside arg stays as it is. Text without
// one comes back unchanged.
std::string FormatText(std::string_view text, std::string_view arg) {
  std::string out(text);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Leaves value untouched on failure. A sign and a hex prefix exclude each other, so "-$10" fails
// at the "$".
bool TryStrToInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool hex = false;
  bool negative = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  } else if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Rejects empty text, blanks alone, and a sign or prefix without digits.
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  // Limits: hex may fill all 32 bits; decimal fits a signed 32-bit value,
  // whose negative side reaches one further.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Tested after each digit, so magnitude never exceeds 32 bits before the next step and the
    // 64-bit product cannot overflow.
    if (magnitude > limit) return false;
  }
  if (hex) {
    // Hex is taken as a bit pattern: "$FFFFFFFF" gives -1.
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  } else {
    // Negated in 64 bits, since the 2147483648 of "-2147483648" does not fit an int32_t.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
  }
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(FormatText(vcltext::kInvalidInteger, text));
  return value;
}

unsigned char AnsiUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Windows-1252: a-grave..thorn fold onto A-grave..Thorn, except the
  // division sign; s/z caron, oe ligature and y diaeresis have their
  // capitals in the 0x80 row.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AnsiUpper(static_cast<unsigned char>(a[i])) != AnsiUpper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
