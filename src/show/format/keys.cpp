/*
 * Spells keys by adding decimal indices to a name with IndexedKey, on which the frame keys and
 * both sets of option keys are built.
 */
#include "show/format/keys.h"

std::string IndexedKey(std::string_view name, int32_t index) {
  std::string key(name);
  key += std::to_string(index);
  return key;
}

std::string FrameKey(std::string_view name, int32_t f, int32_t l) {
  std::string key = IndexedKey(name, f);
  key += format::kFrameLogo;
  key += std::to_string(l);
  return key;
}

TMotionKeys VideoMotionKeys() {
  TMotionKeys keys;
  keys.Mode = format::key::VidEffect;
  for (int i = 1; i <= 13; ++i) {
    if (i != 9) keys.Options[i] = IndexedKey(format::kVideoOption, i);
  }
  keys.ModeFirst = true;
  return keys;
}

TMotionKeys LogoMotionKeys(int32_t l) {
  TMotionKeys keys;
  keys.Mode = IndexedKey(format::key::EffectLogo, l);
  for (int i = 1; i <= 13; ++i) {
    // The inner call numbers the option and the outer one the logo: 8 and 0 go from "Option8" over
    // "Option8Logo" to "Option8Logo0".
    if (i != 9) keys.Options[i] = IndexedKey(IndexedKey(format::kLogoOption, i) + format::kFrameLogo, l);
  }
  return keys;
}
