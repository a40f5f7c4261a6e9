// The real clock: the machine's steady clock; each waiter sleeps on its own
// condition variable and is woken when its predicate holds or its deadline
// has come.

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
  if (ready()) return true;
  Waiter w{&ready, {}};
  waiters_.push_back(&w);
  const bool forever = deadlineMs >= kFarMs;
  const auto due = steady_clock::time_point(std::chrono::nanoseconds(originNs_)) +
                   std::chrono::milliseconds(forever ? 0 : deadlineMs);
  bool result;
  for (;;) {
    if (forever) {
      w.wake.wait(lock);
    } else if (w.wake.wait_until(lock, due) == std::cv_status::timeout) {
      result = ready();
      break;
    }
    if (ready()) {
      result = true;
      break;
    }
  }
  waiters_.remove(&w);
  return result;
}

void RealClock::Notify() {
  for (Waiter* w : waiters_) {
    if ((*w->ready)()) w->wake.notify_one();
  }
}

}  // namespace platform
