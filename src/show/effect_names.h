#pragma once
// The names of the transition effects, by effect number: the 39 classic
// ones (1..39) and the blended ones from 40 on (cross-fades, fades through
// a colour, soft wipes, cover, reveal and slide, zoom, soft iris,
// pixelize). Authoring and rendering tools accept an effect by name or by
// number; the engine itself only stores numbers (a setting holds the
// number minus one).

#include <string_view>

#include "show/format/effects.h"

// Effects 1 to kEffectCount exist; the classic ones end at
// kClassicEffectCount and the blended ones follow (one list of them all:
// show/format/effects.h).
using format::kClassicEffectCount;
using format::kEffectCount;

// The name of effect number (1..kEffectCount); empty outside that range.
std::string_view EffectName(int number);

// The number of the effect called name, ignoring letter case; 0 when no
// effect has that name.
int EffectNumber(std::string_view name);
