#include "show/show_keys.h"

TMotionKeys VideoMotionKeys() {
  TMotionKeys keys;
  keys.Mode = "VidEffect";
  for (int i = 1; i <= 13; ++i) {
    if (i != 9) keys.Options[i] = IndexedKey("VidOption", i);
  }
  keys.ModeFirst = true;
  return keys;
}

TMotionKeys LogoMotionKeys(int64_t l) {
  TMotionKeys keys;
  keys.Mode = IndexedKey("EffectLogo", l);
  for (int i = 1; i <= 13; ++i) {
    if (i != 9) keys.Options[i] = IndexedKey(IndexedKey("Option", i) + "Logo", l);
  }
  return keys;
}
