#pragma once
// The numbers on the tools' command lines (zembra-render, zembra-pack and
// the studio's requests), read one way by all of them. A number is written
// in decimal digits alone: no blank, no '+', no hexadecimal or octal form,
// no exponent; a '-' in front only where the range goes below 0. Leading
// zeros are plain digits ("010" is ten). A value out of the range is
// refused as any other text that is no number.
//
// Each reader returns false and leaves its outputs as they were when it
// refuses the text; the messages say what the option takes, for the line
// a tool prints after its own name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolargs {

// The longest run and the latest time a tool plays to: what a count of
// milliseconds may say.
inline constexpr int64_t kMaxMilliseconds = INT32_MAX;

// A whole number from min to max.
bool ReadInteger(std::string_view text, int64_t min, int64_t max, int64_t& value);

// "--fps must be 1 to 240"; unit follows the range ("ms").
std::string RangeMessage(std::string_view option, int64_t min, int64_t max, std::string_view unit = "");

// A count of milliseconds from min to kMaxMilliseconds.
bool ReadMilliseconds(std::string_view text, int64_t min, int64_t& value);

// A size "WxH" (or "WXH"), each side from 1 to mostSide.
bool ReadSize(std::string_view text, int32_t mostSide, int32_t& width, int32_t& height);

// "--size must be WxH, 1 to 16384 a side, e.g. 800x600".
std::string SizeMessage(std::string_view option, int32_t mostSide);

// Numbers from min to max separated by commas ("0,500,1000"): exactly
// count of them, or one or more when count is 0. No part may be empty.
bool ReadNumberList(std::string_view text, int64_t min, int64_t max, size_t count,
                    std::vector<int64_t>& values);

}  // namespace toolargs
