/*
 * Translates between effect numbers and names through format::EffectListName, trying numbers
 * upwards from 1 when given a name.
 */
#include "show/effect_names.h"

#include "vcl/SysUtils.h"

std::string_view EffectName(int number) { return format::EffectListName(number); }

int EffectNumber(std::string_view name) {
  if (name.empty()) return 0;
  for (int number = 1; number <= kEffectCount; ++number) {
    if (AnsiSameText(format::EffectListName(number), name)) return number;
  }
  return 0;
}
