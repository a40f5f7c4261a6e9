#pragma once
// The order of the background pictures. Without the optional setting
// BgOrder the slideshow runs 0, 1, ..., count - 1 and again from 0. With
// BgOrder "shuffle" every cycle visits every picture once, in a new order
// drawn from BgOrderSeed (from the clock when the key is missing), and a
// cycle never starts with the picture the previous one ended with.
//
// The generator is SplitMix32 below with rejection sampling, specified here
// bit for bit, so that one seed gives the same order on every platform and
// with every standard library.

#include <cstddef>
#include <cstdint>
#include <vector>

// The SplitMix generator reduced to 32 bits: state += 0x9E3779B9; z = state;
// z = (z ^ (z >> 16)) * 0x85EBCA6B; z = (z ^ (z >> 13)) * 0xC2B2AE35;
// result z ^ (z >> 16).
class TOrderRandom {
 public:
  explicit TOrderRandom(uint32_t seed) : state_(seed) {}
  uint32_t Next();
  // A uniform number in 0..bound - 1 (bound >= 1): draws below the largest
  // multiple of bound that fits in 32 bits are taken modulo bound, the
  // others are drawn again.
  uint32_t Below(uint32_t bound);

 private:
  uint32_t state_;
};

class TBgOrder {
 public:
  // Plain order over count slots; Shuffle switches to shuffled cycles.
  void Start(int32_t count) { *this = TBgOrder{}; count_ = count; }
  void Shuffle(uint32_t seed);
  bool Shuffled() const { return shuffled_; }

  // The first slot of the show.
  int32_t First();
  // The slot after current: current + 1 and 0 after the last in plain
  // order; the next of the cycle when shuffled, a new cycle after the last.
  int32_t Next(int32_t current);
  // What Next(current) will give, without moving on.
  int32_t Peek(int32_t current) const;

 private:
  void NewCycle();

  int32_t count_ = 0;
  bool shuffled_ = false;
  TOrderRandom random_{0};
  std::vector<int32_t> cycle_;
  size_t position_ = 0;
};
