#pragma once
// The headless platform's clock: virtual milliseconds that pass only when
// every participating thread waits (the main loop idle, every worker asleep,
// suspended or waiting for its handler), and then jump straight to the
// earliest deadline. A ten-minute show runs in a fraction of a second, the
// same way every time.
//
// When all participants wait, a thread in Settle is woken first. Otherwise
// exactly one waiter is woken: the one with the earliest deadline (kDue
// before kRunEnd at equal times; among equals the one that began waiting
// first). Time becomes that deadline. Everything that waiter sets off runs
// before the next one is woken, so events due at the same millisecond
// happen in a fixed order. Notify wakes only the waiters whose predicate
// holds; it tests them itself, under the mutex, from the notifying thread.
// A WaitThen chain goes from stage to stage there too, and at a stage's
// deadline on the thread that moves time on, without waking its thread:
// a threaded timer's events cost no hand-over to and from its worker.
//
// Since the participants take turns rather than run side by side, every
// thread that waits through the clock is kept on one CPU, the one the
// constructing thread ran on, as a batch thread (one that does not take the
// CPU from the thread that woke it): a hand-over is then one plain switch
// on that CPU instead of a wake-up sent to another one, which costs many
// times more (above all on virtual machines). The constructing thread gets
// its former CPUs and scheduling back when the clock is destroyed; the
// other threads end with it. Threads it starts meanwhile that do not take
// part inherit the one CPU too. Where the OS refuses, the clock works the
// same, only slower.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/wake_signal.h"

namespace platform {

class VirtualClock final : public Clock {
 public:
  // Starts at startMs with the main thread as the only participant.
  explicit VirtualClock(int64_t startMs = 0);
  // Gives the constructing thread its CPUs and scheduling back.
  ~VirtualClock() override;

  int64_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  // The local time is localOriginMs (0 unless set: 1970-01-01 00:00) plus
  // the virtual time.
  int64_t LocalTimeMs() const override { return localOrigin_.load(std::memory_order_acquire) + NowMs(); }
  void SetLocalOriginMs(int64_t localOriginMs) { localOrigin_.store(localOriginMs, std::memory_order_release); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                 const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) override;
  void Settle(std::unique_lock<std::mutex>& lock) override;
  bool WaitSettledUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                        const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) override;
  WaitEnd WaitThen(std::unique_lock<std::mutex>& lock, const FollowOn& first) override;
  void Notify() override;
  void Unlock(std::unique_lock<std::mutex>& lock) override;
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
  std::atomic<int64_t> localOrigin_{0};
  struct Waiter {
    // The wait's predicate; null for a Settle call.
    const std::function<bool()>* ready = nullptr;
    int64_t deadline = kNever;
    WaitKind kind = WaitKind::kDue;
    uint64_t order = 0;
    bool settle = false;  // a Settle call: woken when all others wait
    // A WaitSettledUntil whose order is given only once all others wait.
    bool orderPending = false;
    // A WaitThen: what follows the stage waited now.
    bool chain = false;
    const std::function<bool(FollowOn&)>* then = nullptr;
    const std::function<bool(FollowOn&)>* due = nullptr;
    bool followingOn = false;   // then() began the stage waited now
    bool ended = false;         // no stage follows the last one
    bool endedByReady = false;  // the last stage's ready() ended it
    bool woken = false;
    bool timedOut = false;
    // Posted once for each time the waiter is woken.
    WakeSignal wake;
  };

  // The one CPU of the clock's threads (Linux).
  struct Pinning;
  // Puts the calling thread on the clock's CPU, once per thread.
  void PinCallingThread();

  // Waits for w to be woken; w is counted as waiting meanwhile.
  void BlockLocked(std::unique_lock<std::mutex>& lock, Waiter& w);
  // The body of WaitUntil and WaitSettledUntil.
  bool WaitLocked(std::unique_lock<std::mutex>& lock, Waiter& w);

  // With the mutex held: when every participant waits, marks the earliest
  // waiter woken (moving time to its deadline) and returns it; the caller
  // posts its signal, best after unlocking. Null when not all wait
  // or nobody can be woken.
  Waiter* AdvanceIfAllWaitLocked();
  // Marks waiters_[index] woken and takes it off the list.
  void MarkWokenLocked(size_t index);
  // The stage w waits in has ended, by its ready() or its deadline: begins
  // the next stage when then() or due() asks for one (w waits on: true),
  // otherwise marks the chain ended.
  bool NextStageLocked(Waiter& w, bool byReady);
  // Unlocks, then posts the signals of next (when not null) and of every
  // waiter Notify woke meanwhile.
  void UnlockAndPost(std::unique_lock<std::mutex>& lock, Waiter* next);

  std::atomic<int64_t> now_;
  int participants_ = 1;  // guarded by Mutex()
  int waiting_ = 0;       // waiters not yet woken
  uint64_t nextOrder_ = 0;
  std::vector<Waiter*> waiters_;  // the waiters not yet woken
  std::vector<Waiter*> pending_;  // woken by Notify, signal not yet posted
  std::unique_ptr<Pinning> pinning_;
};

}  // namespace platform
