#pragma once
// The headless platform's clock: virtual milliseconds that pass only when
// every participating thread waits (the main loop idle, every worker asleep,
// suspended or waiting for its handler), and then jump straight to the
// earliest deadline. A ten-minute show runs in a fraction of a second, the
// same way every time.
//
// When all participants wait, a thread in Settle is woken first. Otherwise
// exactly one waiter is woken: the one with the
// earliest deadline (kDue before kRunEnd at equal times; among equals the
// one that began waiting first). Time becomes that deadline. Everything that
// waiter sets off runs before the next one is woken, so events due at the
// same millisecond happen in a fixed order.

#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <list>

#include "platform/clock.h"

namespace platform {

class VirtualClock final : public Clock {
 public:
  // Starts at startMs with the main thread as the only participant.
  explicit VirtualClock(int64_t startMs = 0);

  int64_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                 const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) override;
  void Settle(std::unique_lock<std::mutex>& lock) override;
  void Notify() override;
  void AddParticipant() override;
  void RemoveParticipant() override;

  // The calling thread works for ms milliseconds: time moves on at once,
  // and deadlines passed meanwhile are due as soon as everyone waits. How a
  // test makes a handler slow.
  void Spend(int64_t ms);

  // Participants, and those of them waiting now (for tests of the clock).
  int Participants();
  int Waiting();

 private:
  struct Waiter {
    int64_t deadline = kNever;
    WaitKind kind = WaitKind::kDue;
    uint64_t order = 0;
    bool settle = false;  // a Settle call: woken when all others wait
    bool woken = false;
    bool timedOut = false;
    std::condition_variable wake;
  };

  // Waits for w to be woken; w is counted as waiting meanwhile.
  void BlockLocked(std::unique_lock<std::mutex>& lock, Waiter& w);

  // With the mutex held: when every participant waits, wakes the earliest.
  void AdvanceIfAllWaitLocked();
  void WakeLocked(Waiter& w);

  std::atomic<int64_t> now_;
  int participants_ = 1;  // guarded by Mutex()
  int waiting_ = 0;       // waiters not yet woken
  uint64_t nextOrder_ = 0;
  std::list<Waiter*> waiters_;
};

}  // namespace platform
