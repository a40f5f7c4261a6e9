#include "pack/lib/setting_keys.h"

#include <cstring>

#include "vcl/SysUtils.h"

namespace {

using enum KeyForm;

constexpr SettingKey kSettingKeys[] = {
    {"Version", 1, kText},
    {"NoneScr", 2, kFlag},
    {"VideoScr", 2, kFlag},
    {"ImageScr", 2, kFlag},
    {"VidPosX", 3, kNumber},
    {"VidPosY", 3, kNumber},
    {"VidHSize", 3, kNumber},
    {"VidVSize", 3, kNumber},
    {"VideoFile", 3, kText},
    {"VideoType", 3, kText},
    {"VidOption1", 3, kNumber},
    {"VidOption2", 3, kNumber},
    {"VidOption3", 3, kNumber},
    {"VidOption4", 3, kNumber},
    {"VidOption5", 3, kNumber},
    {"VidOption6", 3, kNumber},
    {"VidOption7", 3, kNumber},
    {"VidOption8", 3, kNumber},
    {"VidEffect", 3, kNumber},
    {"VidOption10", 3, kFlag},
    {"VidOption11", 3, kFlag},
    {"VidOption12", 3, kFlag},
    {"VidOption13", 3, kFlag},
    {"NumberOfLogos", 4, kNumber},
    {"Option1Logo{}", 5, kNumber},
    {"Option2Logo{}", 5, kNumber},
    {"Option3Logo{}", 5, kNumber},
    {"Option4Logo{}", 5, kNumber},
    {"Option5Logo{}", 5, kNumber},
    {"Option6Logo{}", 5, kNumber},
    {"Option7Logo{}", 5, kNumber},
    {"Option8Logo{}", 5, kNumber},
    {"EffectLogo{}", 5, kNumber},
    {"NumberLogo{}", 5, kNumber},
    {"BigWidthLogo{}", 5, kNumber},
    {"BigHeightLogo{}", 5, kNumber},
    {"Option10Logo{}", 5, kFlag},
    {"Option11Logo{}", 5, kFlag},
    {"Option12Logo{}", 5, kFlag},
    {"Option13Logo{}", 5, kFlag},
    {"LogoMaskEnabled{}", 5, kFlag},
    {"TransitionType{}Logo{}", 6, kNumber},
    {"TransitionSpeed{}Logo{}", 6, kNumber},
    {"DisplayTime{}Logo{}", 6, kNumber},
    {"LogoWidth{}Logo{}", 6, kNumber},
    {"LogoHeight{}Logo{}", 6, kNumber},
    {"ImageVid{}Logo{}", 6, kFlag},
    {"MaskEnabled{}Logo{}", 6, kFlag},
    {"ImageVideoFile{}Logo{}", 6, kText},
    {"MaskFile{}Logo{}", 6, kText},
    {"BgEnabled", 7, kFlag},
    {"BgImgSpeed{}", 7, kNumber},
    {"BgImgTrnTime{}", 7, kNumber},
    {"BgTranstype{}", 7, kNumber},
    {"BgPosX{}", 7, kNumber},
    {"BgPosY{}", 7, kNumber},
    {"BgBlockX{}", 7, kNumber},
    {"BgBlockY{}", 7, kNumber},
    {"BgFileName{}", 7, kText},
    {"BgColorR{}", 7, kNumber},
    {"BgColorG{}", 7, kNumber},
    {"BgColorB{}", 7, kNumber},
    {"BgTiled{}", 7, kFlag},
    {"BgMoved{}", 7, kFlag},
    {"BgHV{}", 7, kFlag},
    {"UseFullScreen{}", 7, kFlag},
    {"BgImgCount", 7, kNumber},
    {"BgFit{}", 7, kText},
    {"BgStepX{}", 7, kNumber},
    {"BgStepY{}", 7, kNumber},
    {"BgOrder", 7, kText},
    {"BgOrderSeed", 7, kNumber},
    {"BgTransitionMs{}", 7, kNumber},
    {"BgEasing{}", 7, kText},
    {"BgPanZoom{}", 7, kText},
    {"BgFocus{}", 7, kText},
    {"BgPanZoomSpeed", 7, kNumber},
    {"BgFill{}", 7, kText},
    {"CaptionText{}", 7, kText},
    {"CaptionCorner", 7, kNumber},
    {"CaptionColor", 7, kNumber},
    {"CaptionHalo", 7, kNumber},
    {"CaptionDrift", 7, kFlag},
    {"StartUpFile", 8, kText},
    {"StartUpDisplayTime", 8, kNumber},
    {"StartUpTransitionSpeed", 8, kNumber},
    {"StartUpTransitionType", 8, kNumber},
    {"ShowGeneral", 8, kFlag},
    {"StartUpImage", 8, kText},
    {"StartUpChange", 8, kText},
    {"AllowBgFullScreen", 8, kText},
    {"Quality", 8, kFlag},
    {"StartUpFit", 8, kText},
    {"StartUpStepX", 8, kNumber},
    {"StartUpStepY", 8, kNumber},
    {"ReferenceScreen", 8, kText},
    {"ClockLayout", 8, kText},
    {"ClockGlyphCount", 8, kNumber},
    {"ClockGlyph{}", 8, kText},
    {"ClockCorner", 8, kNumber},
    {"ClockColor", 8, kNumber},
    {"ClockHalo", 8, kNumber},
    {"ClockDrift", 8, kFlag},
    {"Monitors", 8, kText},
    {"Scale", 8, kText},
    {"AudioEnabled", 9, kFlag},
    {"AudioNo", 9, kNumber},
    {"AudioFile{}", 9, kText},
    {"TimeBetweenTracks{}", 9, kNumber},
    {"ConfigBitmap", 10, kText},
    {"Text1", 10, kText},
    {"Text2", 10, kText},
    {"Text3", 10, kText},
    {"Text4", 10, kText},
    {"TextUnderBitmap", 10, kText},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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
      if (t < text.size() && IsDigit(text[t])) return false;
      int value = 0;
      for (size_t i = start; i < t; ++i) value = value * 10 + (text[i] - '0');
      if (slot < 2) indices[slot++] = value;
      p += 2;
      continue;
    }
    if (t >= text.size() ||
        AnsiUpper(static_cast<unsigned char>(pattern[p])) != AnsiUpper(static_cast<unsigned char>(text[t])))
      return false;
    ++p;
    ++t;
  }
  return t == text.size();
}

SettingKeyMatch FindSettingKey(std::string_view key) {
  SettingKeyMatch match;
  for (const SettingKey& entry : kSettingKeys) {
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
