#include "pack/lib/setting_keys.h"

#include <cstring>

#include "show/format/keys.h"
#include "vcl/SysUtils.h"

namespace {

using enum KeyForm;

// The keys of the list by their name patterns; the directory's keys are in
// the list too and stay out of the settings block's matches.
constexpr SettingKey kSettingKeys[] = {
#define X(Name, Section, Kind, Index) {ZEMBRA_KEY_PATTERN_##Index(Name), Section, k##Kind},
#include "show/format/keys.def"
#undef X
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Walks pattern and text side by side without backtracking. The indices can be written before a
// later mismatch returns false, so they mean something only after true.
bool MatchKeyPattern(std::string_view pattern, std::string_view text, int* indices) {
  size_t p = 0;
  size_t t = 0;
  int slot = 0;
  while (p < pattern.size()) {
    if (pattern.compare(p, 2, "{}") == 0) {
      // An index: digits without a leading zero (a lone "0" is fine), small
      // enough for an int.
      const size_t start = t;
      while (t < text.size() && IsDigit(text[t]) && t - start < 9) ++t;
      if (t == start || (text[start] == '0' && t - start > 1)) return false;
      // The loop above stops after nine digits, so 1234567890 still has a digit here and is
      // refused. The largest value accepted, 999999999, fits a 32-bit int.
      if (t < text.size() && IsDigit(text[t])) return false;
      int value = 0;
      // For "12" the value goes 0, 1, 12.
      for (size_t i = start; i < t; ++i) value = value * 10 + (text[i] - '0');
      if (slot < 2) indices[slot++] = value;
      p += 2;
      continue;
    }
    // Text that runs out before the pattern is a mismatch. The casts keep bytes above 0x7F from
    // turning negative where char is signed.
    if (t >= text.size() ||
        AnsiUpper(static_cast<unsigned char>(pattern[p])) != AnsiUpper(static_cast<unsigned char>(text[t])))
      return false;
    ++p;
    ++t;
  }
  // Text left over is a mismatch too: "Version2" uses up the pattern "Version" with one character
  // to go.
  return t == text.size();
}

SettingKeyMatch FindSettingKey(std::string_view key) {
  SettingKeyMatch match;
  for (const SettingKey& entry : kSettingKeys) {
    if (entry.section == format::kDirectorySection) continue;
    int indices[2] = {-1, -1};
    if (MatchKeyPattern(entry.pattern, key, indices)) {
      match.key = &entry;
      match.indices[0] = indices[0];
      match.indices[1] = indices[1];
      return match;
    }
  }
  return match;
}
