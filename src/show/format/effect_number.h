#pragma once
// A setting stores an effect number minus one.
#include <cstdint>

namespace format {

constexpr int32_t StoredEffect(int32_t number) { return number - 1; }
constexpr int32_t EffectNumber(int32_t stored) { return stored + 1; }

}  // namespace format
