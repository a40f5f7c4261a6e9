#pragma once
// The names of the transition effects, by effect number: the 39 classic
// ones (1..39) and the blended ones from 40 on (cross-fades, fades through
// a colour, soft wipes, cover, reveal and slide, zoom, soft iris,
// pixelize). Authoring and rendering tools accept an effect by name or by
// number; the engine itself only stores numbers (a setting holds the
// number minus one).

#include <string_view>

inline constexpr int kEffectCount = 62;
// The classic effects end here; the blended ones follow.
inline constexpr int kClassicEffectCount = 39;

// The name of effect number (1..kEffectCount); empty outside that range.
std::string_view EffectName(int number);

// The number of the effect called name, ignoring letter case; 0 when no
// effect has that name.
int EffectNumber(std::string_view name);
