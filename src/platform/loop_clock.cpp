// The real clock: the machine's steady clock, waits on one condition
// variable.

#include <chrono>

#include "platform/clock.h"

namespace platform {
namespace {

using std::chrono::steady_clock;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Deadlines further away than this (about 30 years) are waited for as
// never: the nanosecond arithmetic below stays far from overflowing.
constexpr int64_t kFarMs = int64_t{1} << 40;

}  // namespace

RealClock::RealClock() : originNs_(SteadyNs()) {}

int64_t RealClock::NowMs() const { return (SteadyNs() - originNs_) / 1000000; }

bool RealClock::WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                          const std::function<bool()>& ready, WaitKind) {
  if (deadlineMs >= kFarMs) {
    changed_.wait(lock, ready);
    return true;
  }
  const auto due = steady_clock::time_point(std::chrono::nanoseconds(originNs_)) +
                   std::chrono::milliseconds(deadlineMs);
  return changed_.wait_until(lock, due, ready);
}

void RealClock::Notify() { changed_.notify_all(); }

}  // namespace platform
