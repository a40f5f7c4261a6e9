/*
 * Composes settings keys from stems and decimal indices, the motion tables reusing IndexedKey for
 * their numbered parts.
 */
#include "show/show_keys.h"

std::string IndexedKey(std::string_view name, int32_t index) {
  std::string key(name);
  key += std::to_string(index);
  return key;
}

std::string FrameKey(std::string_view name, int32_t f, int32_t l) {
  std::string key = IndexedKey(name, f);
  key += "Logo";
  key += std::to_string(l);
  return key;
}

TMotionKeys VideoMotionKeys() {
  TMotionKeys keys;
  keys.Mode = "VidEffect";
  for (int i = 1; i <= 13; ++i) {
    if (i != 9) keys.Options[i] = IndexedKey("VidOption", i);
  }
  keys.ModeFirst = true;
  return keys;
}

TMotionKeys LogoMotionKeys(int32_t l) {
  TMotionKeys keys;
  keys.Mode = IndexedKey("EffectLogo", l);
  for (int i = 1; i <= 13; ++i) {
    // The inner call puts the option number before the suffix: i = 13 and l = 2 give
    // Option13Logo2.
    if (i != 9) keys.Options[i] = IndexedKey(IndexedKey("Option", i) + "Logo", l);
  }
  return keys;
}
