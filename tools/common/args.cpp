/*
 * Turns option text into range-checked integers and builds the messages for refused text. The
 * millisecond, size and list readers leave digit and range checks to ReadInteger, which writes its
 * output only once the whole text has passed; those that read several numbers gather them in
 * locals first.
 */
#include "common/args.h"

namespace toolargs {

bool ReadInteger(std::string_view text, int64_t min, int64_t max, int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative && min >= 0) return false;
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return false;
  // Built as a negative number, which reaches INT64_MIN; a digit that
  // would pass the range's end refuses the text before anything overflows.
  const int64_t floor = negative ? min : max >= 0 ? -max : 0;
  int64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // The division truncates towards zero, so a negative limit rounds up. With max 240, "240"
    // reaches v = -24 and its last digit gives -240 / 10 = -24, which passes; "241" gives -239 /
    // 10 = -23 and is refused.
    if (v < (floor + digit) / 10) return false;
    v = v * 10 - digit;
  }
  if (!negative) v = -v;
  // Still needed for values short of min, and for a single digit above a small max: 5 against max
  // 3 gets through the loop.
  if (v < min || v > max) return false;
  value = v;
  return true;
}

std::string RangeMessage(std::string_view option, int64_t min, int64_t max, std::string_view unit) {
  std::string message(option);
  message += " must be " + std::to_string(min) + " to " + std::to_string(max);
  if (!unit.empty()) message.append(" ").append(unit);
  return message;
}

bool ReadMilliseconds(std::string_view text, int64_t min, int64_t& value) {
  return ReadInteger(text, min, kMaxMilliseconds, value);
}

bool ReadSize(std::string_view text, int32_t mostSide, int32_t& width, int32_t& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  int64_t w = 0, h = 0;
  // A second 'x' lands in the height text and is refused there as a non-digit.
  if (!ReadInteger(text.substr(0, x), 1, mostSide, w) || !ReadInteger(text.substr(x + 1), 1, mostSide, h)) {
    return false;
  }
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

std::string SizeMessage(std::string_view option, int32_t mostSide) {
  return std::string(option) + " must be WxH, 1 to " + std::to_string(mostSide) + " a side, e.g. 800x600";
}

bool ReadNumberList(std::string_view text, int64_t min, int64_t max, size_t count,
                    std::vector<int64_t>& values) {
  std::vector<int64_t> read;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    int64_t v = 0;
    if (!ReadInteger(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start), min,
            max, v)) {
      return false;
    }
    read.push_back(v);
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals the text's length, so the next part is empty and
    // refused.
    start = comma + 1;
  }
  if (count != 0 && read.size() != count) return false;
  values = std::move(read);
  return true;
}

}  // namespace toolargs
