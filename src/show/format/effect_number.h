#pragma once
// Effect numbers as a package stores them: a transition's key
// (BgTranstype{n}, TransitionType{f}Logo{l}, "StartUpTransitionType") holds
// the effect number minus one, so 0 stands for effect 1.

#include <cstdint>

namespace format {

// The stored value of effect number; the smallest number stays the
// smallest value instead of wrapping.
constexpr int32_t StoredEffect(int32_t number) {
  const int64_t stored = int64_t{number} - 1;
  return stored < INT32_MIN ? INT32_MIN : static_cast<int32_t>(stored);
}
// The effect number of a stored value; the largest value stays the largest
// number instead of wrapping.
constexpr int32_t EffectNumber(int32_t stored) {
  const int64_t number = int64_t{stored} + 1;
  return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

}  // namespace format
