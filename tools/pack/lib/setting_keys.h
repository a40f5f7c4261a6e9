#pragma once
// The keys of the settings block as data, from the show format's list
// (show/format/keys.def): each key's name pattern, the section of the block
// it belongs to and the form of its value. The package writer groups lines
// by section with it; inspect checks values by form.

#include <string_view>

#include "show/format/layout.h"

enum class KeyForm { kText, kFlag, kNumber };

struct SettingKey {
  // "{}" stands for a decimal index without leading zeros: a music track, a
  // background picture, a logo or a frame. With two, the frame comes first.
  const char* pattern;
  int section;  // 1..10, the order of the block
  KeyForm form;
};

// The match of a key against the table; indices in the order of the "{}".
struct SettingKeyMatch {
  const SettingKey* key = nullptr;
  int indices[2] = {-1, -1};
};

// Finds key's entry, ignoring letter case; key == nullptr when no entry
// matches (an unknown key, or an index written with leading zeros, which the
// engine would never look up).
SettingKeyMatch FindSettingKey(std::string_view key);

// True when text matches pattern as FindSettingKey matches; indices (two
// slots) receive the "{}" values.
bool MatchKeyPattern(std::string_view pattern, std::string_view text, int* indices);

inline constexpr int kSettingsSections = format::kSettingsSections;
