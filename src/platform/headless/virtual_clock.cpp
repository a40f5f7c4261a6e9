// The virtual clock: time moves only when every participant waits.

#include "platform/headless/virtual_clock.h"

#include <algorithm>

namespace platform {

VirtualClock::VirtualClock(int64_t startMs) : now_(startMs) {}

void VirtualClock::BlockLocked(std::unique_lock<std::mutex>& lock, Waiter& w) {
  w.woken = false;
  w.timedOut = false;
  waiters_.push_back(&w);
  ++waiting_;
  AdvanceIfAllWaitLocked();
  w.wake.wait(lock, [&] { return w.woken; });
  waiters_.remove(&w);
}

bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                             const std::function<bool()>& ready, WaitKind kind) {
  // One order for the whole wait: a waiter keeps its place among equal
  // deadlines when a Notify makes it test its predicate again.
  Waiter w;
  w.deadline = deadlineMs;
  w.kind = kind;
  w.order = nextOrder_++;
  for (;;) {
    if (ready()) return true;
    BlockLocked(lock, w);
    if (w.timedOut) return ready();
  }
}

void VirtualClock::Settle(std::unique_lock<std::mutex>& lock) {
  Waiter w;
  w.order = nextOrder_++;
  w.settle = true;
  BlockLocked(lock, w);
}

void VirtualClock::WakeLocked(Waiter& w) {
  if (w.woken) return;
  w.woken = true;
  --waiting_;
  w.wake.notify_one();
}

void VirtualClock::AdvanceIfAllWaitLocked() {
  if (waiting_ == 0 || waiting_ < participants_) return;
  Waiter* best = nullptr;
  for (Waiter* w : waiters_) {
    if (w->woken) continue;
    if (w->settle) {
      WakeLocked(*w);
      return;
    }
    if (w->deadline == kNever) continue;
    if (best == nullptr || w->deadline < best->deadline ||
        (w->deadline == best->deadline &&
         (w->kind < best->kind || (w->kind == best->kind && w->order < best->order)))) {
      best = w;
    }
  }
  // Nobody has a deadline: nothing can ever happen again. That is the end
  // of a run that has nothing more to do; the waiters stay asleep.
  if (best == nullptr) return;
  if (best->deadline > now_.load(std::memory_order_relaxed)) {
    now_.store(best->deadline, std::memory_order_release);
  }
  best->timedOut = true;
  WakeLocked(*best);
}

void VirtualClock::Notify() {
  // A thread in Settle waits for the others, not for a state change.
  for (Waiter* w : waiters_) {
    if (!w->settle) WakeLocked(*w);
  }
}

void VirtualClock::Spend(int64_t ms) {
  std::lock_guard<std::mutex> lock(Mutex());
  now_.store(now_.load(std::memory_order_relaxed) + ms, std::memory_order_release);
}

void VirtualClock::AddParticipant() {
  std::lock_guard<std::mutex> lock(Mutex());
  ++participants_;
}

void VirtualClock::RemoveParticipant() {
  std::lock_guard<std::mutex> lock(Mutex());
  --participants_;
  AdvanceIfAllWaitLocked();
}

int VirtualClock::Participants() {
  std::lock_guard<std::mutex> lock(Mutex());
  return participants_;
}

int VirtualClock::Waiting() {
  std::lock_guard<std::mutex> lock(Mutex());
  return waiting_;
}

}  // namespace platform
