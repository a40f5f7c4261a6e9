#include "show/bgorder.h"

#include <utility>

uint32_t TOrderRandom::Next() {
  state_ += 0x9E3779B9u;
  uint32_t z = state_;
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

uint32_t TOrderRandom::Below(uint32_t bound) {
  // 2^32 mod bound values at the top would make the low results likelier.
  const uint32_t limit = UINT32_MAX - (UINT32_MAX % bound + 1) % bound;
  for (;;) {
    const uint32_t value = Next();
    if (value <= limit) return value % bound;
  }
}

void TBgOrder::Shuffle(uint32_t seed) {
  shuffled_ = true;
  random_ = TOrderRandom(seed);
}

int32_t TBgOrder::First() {
  if (!shuffled_ || count_ <= 1) return 0;
  NewCycle();
  return cycle_[position_++];
}

int32_t TBgOrder::Next(int32_t current) {
  if (!shuffled_ || count_ <= 1) return current + 1 >= count_ ? 0 : current + 1;
  if (position_ >= cycle_.size()) NewCycle();
  return cycle_[position_++];
}

int32_t TBgOrder::Peek(int32_t current) const {
  if (!shuffled_ || count_ <= 1) return current + 1 >= count_ ? 0 : current + 1;
  if (position_ < cycle_.size()) return cycle_[position_];
  // The next cycle is drawn on a copy.
  TBgOrder copy = *this;
  return copy.Next(current);
}

// Fisher-Yates from the last place down; then, when the cycle would begin
// with the picture the last one ended with, that picture changes places
// with one drawn from the rest of the cycle.
void TBgOrder::NewCycle() {
  const int32_t last = cycle_.empty() ? -1 : cycle_.back();
  cycle_.resize(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) cycle_[static_cast<size_t>(i)] = i;
  for (uint32_t i = static_cast<uint32_t>(count_) - 1; i > 0; --i)
    std::swap(cycle_[i], cycle_[random_.Below(i + 1)]);
  if (cycle_[0] == last) std::swap(cycle_[0], cycle_[1 + random_.Below(static_cast<uint32_t>(count_) - 1)]);
  position_ = 0;
}
