// The virtual clock: time moves only when every participant waits.
//
// Hand-overs are the whole cost of a virtual run, so each one is made as
// cheap as the OS allows: every waiter sleeps on a signal of its own with
// the mutex released, a state change wakes only the waiters whose
// predicate now holds, the thread that moves time on hands the mutex over
// free (it posts the signal after unlocking), a woken thread takes the
// mutex back with a short spin before it would sleep on it, and all of
// them share one CPU.

#include "platform/headless/virtual_clock.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace platform {
namespace {

// A woken thread usually finds the mutex held for a few more instructions
// by the thread that woke it: spinning that long is far cheaper than
// sleeping on it and being woken once more.
void Relock(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < 200; ++i) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

}  // namespace

#ifdef __linux__
struct VirtualClock::Pinning {
  cpu_set_t cpu;       // the one CPU of the clock's threads
  cpu_set_t original;  // the constructing thread's own
  int originalPolicy = SCHED_OTHER;
  std::thread::id constructor = std::this_thread::get_id();
  bool active = false;

  // Puts the calling thread on the CPU as a batch thread: one that does not
  // take the CPU from the thread that woke it. The waker goes on to its own
  // wait at once, so the hand-over is one switch instead of two.
  bool Share() {
    if (sched_setaffinity(0, sizeof(cpu_set_t), &cpu) != 0) return false;
    sched_param param{};
    sched_setscheduler(0, SCHED_BATCH, &param);
    return true;
  }
};

VirtualClock::VirtualClock(int64_t startMs) : now_(startMs), pinning_(std::make_unique<Pinning>()) {
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof(cpu_set_t), &pinning_->original) != 0) return;
  pinning_->originalPolicy = sched_getscheduler(0);
  CPU_ZERO(&pinning_->cpu);
  CPU_SET(cpu, &pinning_->cpu);
  pinning_->active = pinning_->Share();
}

VirtualClock::~VirtualClock() {
  if (pinning_->active && std::this_thread::get_id() == pinning_->constructor) {
    sched_setaffinity(0, sizeof(cpu_set_t), &pinning_->original);
    sched_param param{};
    if (pinning_->originalPolicy >= 0) sched_setscheduler(0, pinning_->originalPolicy, &param);
  }
}

void VirtualClock::PinCallingThread() {
  // The clock a thread was last put on; a thread outlives no clock it
  // waits through, except the constructing one, which is pinned already.
  thread_local const VirtualClock* pinnedFor = nullptr;
  if (pinnedFor == this || !pinning_->active) return;
  pinnedFor = this;
  if (std::this_thread::get_id() == pinning_->constructor) return;
  pinning_->Share();
}
#else
struct VirtualClock::Pinning {};
VirtualClock::VirtualClock(int64_t startMs) : now_(startMs), pinning_(std::make_unique<Pinning>()) {}
VirtualClock::~VirtualClock() = default;
void VirtualClock::PinCallingThread() {}
#endif

void VirtualClock::BlockLocked(std::unique_lock<std::mutex>& lock, Waiter& w) {
  PinCallingThread();
  w.woken = false;
  w.timedOut = false;
  waiters_.push_back(&w);
  ++waiting_;
  Waiter* next = AdvanceIfAllWaitLocked();
  if (next == &w) {
    // This waiter was the one to wake: no hand-over, and the lock stays
    // with the caller, so those Notify woke are posted now.
    for (Waiter* p : pending_) p->wake.Post();
    pending_.clear();
    return;
  }
  UnlockAndPost(lock, next);
  w.wake.Wait();
  Relock(lock);
}

void VirtualClock::UnlockAndPost(std::unique_lock<std::mutex>& lock, Waiter* next) {
  // A woken waiter cannot return before its signal is posted, so the
  // pointers stay good after unlocking; each signal is posted once.
  thread_local std::vector<Waiter*> posting;
  posting.swap(pending_);
  lock.unlock();
  if (next != nullptr) next->wake.Post();
  for (Waiter* p : posting) p->wake.Post();
  posting.clear();
}

void VirtualClock::Unlock(std::unique_lock<std::mutex>& lock) { UnlockAndPost(lock, nullptr); }

bool VirtualClock::WaitLocked(std::unique_lock<std::mutex>& lock, Waiter& w) {
  for (;;) {
    if ((*w.ready)()) break;
    BlockLocked(lock, w);
    if (w.timedOut) {
      if (!(*w.ready)()) return false;
      break;
    }
  }
  // Ended by its predicate before the others settled: they settle first.
  if (w.orderPending) Settle(lock);
  return true;
}

bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                             const std::function<bool()>& ready, WaitKind kind) {
  // One order for the whole wait: a waiter keeps its place among equal
  // deadlines when a Notify makes it test its predicate again.
  Waiter w;
  w.ready = &ready;
  w.deadline = deadlineMs;
  w.kind = kind;
  w.order = nextOrder_++;
  return WaitLocked(lock, w);
}

bool VirtualClock::WaitSettledUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                                    const std::function<bool()>& ready, WaitKind kind) {
  // The workers that are still running begin their waits first, so this
  // one takes its order when they all wait, just as after a Settle.
  Waiter w;
  w.ready = &ready;
  w.deadline = deadlineMs;
  w.kind = kind;
  w.orderPending = true;
  return WaitLocked(lock, w);
}

bool VirtualClock::NextStageLocked(Waiter& w, bool byReady) {
  for (;;) {
    const std::function<bool(FollowOn&)>* ask = byReady ? w.then : w.due;
    FollowOn next;
    if (ask == nullptr || !(*ask)(next)) {
      w.ended = true;
      w.endedByReady = byReady;
      return false;
    }
    // As if the thread had begun a new wait right now.
    w.followingOn = byReady;
    w.ready = next.ready;
    w.deadline = next.deadlineMs;
    w.then = next.then;
    w.due = next.due;
    w.kind = WaitKind::kDue;
    w.order = nextOrder_++;
    if (!(*w.ready)()) return true;
    byReady = true;
  }
}

WaitEnd VirtualClock::WaitThen(std::unique_lock<std::mutex>& lock, const FollowOn& first) {
  Waiter w;
  w.chain = true;
  w.ready = first.ready;
  w.deadline = first.deadlineMs;
  w.then = first.then;
  w.due = first.due;
  w.kind = WaitKind::kDue;
  w.order = nextOrder_++;
  // Notify and the thread that moves time on take the chain from stage to
  // stage while this thread sleeps; it is woken once, when the chain ends.
  if (!(*w.ready)() || NextStageLocked(w, true)) {
    while (!w.ended) BlockLocked(lock, w);
  }
  if (w.endedByReady) return w.followingOn ? WaitEnd::kFollowOnReady : WaitEnd::kReady;
  return w.followingOn ? WaitEnd::kFollowOnTimedOut : WaitEnd::kTimedOut;
}

void VirtualClock::Settle(std::unique_lock<std::mutex>& lock) {
  Waiter w;
  w.order = nextOrder_++;
  w.settle = true;
  BlockLocked(lock, w);
}

void VirtualClock::MarkWokenLocked(size_t index) {
  Waiter* w = waiters_[index];
  w->woken = true;
  --waiting_;
  waiters_.erase(waiters_.begin() + static_cast<std::ptrdiff_t>(index));
}

VirtualClock::Waiter* VirtualClock::AdvanceIfAllWaitLocked() {
  for (;;) {
    if (waiting_ == 0 || waiting_ < participants_) return nullptr;
    // Everyone waits: a settled wait now has its place after theirs.
    for (Waiter* w : waiters_) {
      if (w->orderPending) {
        w->order = nextOrder_++;
        w->orderPending = false;
      }
    }
    size_t best = waiters_.size();
    for (size_t i = 0; i < waiters_.size(); ++i) {
      const Waiter* w = waiters_[i];
      if (w->settle) {
        best = i;
        break;
      }
      if (w->deadline == kNever) continue;
      if (best == waiters_.size()) {
        best = i;
        continue;
      }
      const Waiter* b = waiters_[best];
      if (w->deadline < b->deadline ||
          (w->deadline == b->deadline &&
           (w->kind < b->kind || (w->kind == b->kind && w->order < b->order)))) {
        best = i;
      }
    }
    // Nobody has a deadline: nothing can ever happen again. That is the end
    // of a run that has nothing more to do; the waiters stay asleep.
    if (best == waiters_.size()) return nullptr;
    Waiter* w = waiters_[best];
    if (!w->settle) {
      if (w->deadline > now_.load(std::memory_order_relaxed)) {
        now_.store(w->deadline, std::memory_order_release);
      }
      w->timedOut = true;
      // A chain goes on to its next stage here, its thread left asleep;
      // what that stage set off (a Notify) decides who runs next.
      if (w->chain && NextStageLocked(*w, (*w->ready)())) {
        w->timedOut = false;
        continue;
      }
    }
    // then() or due() may have changed the list (through Notify).
    MarkWokenLocked(static_cast<size_t>(std::find(waiters_.begin(), waiters_.end(), w) - waiters_.begin()));
    return w;
  }
}

void VirtualClock::Notify() {
  // Only a waiter whose predicate now holds has anything to do; testing it
  // here, under the mutex, spares every other one a wake-up. A thread in
  // Settle waits for the others, not for a state change. The signals are
  // posted once the mutex is free (Unlock, or the next wait of any
  // thread), so the woken thread does not run into the held mutex.
  // A waiter whose ready() holds and whose follow-on wait begins keeps
  // sleeping.
  for (size_t i = 0; i < waiters_.size();) {
    Waiter* w = waiters_[i];
    if (!w->settle && (*w->ready)() && !(w->chain && NextStageLocked(*w, true))) {
      MarkWokenLocked(i);
      pending_.push_back(w);
    } else {
      ++i;
    }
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
  std::unique_lock<std::mutex> lock(Mutex());
  --participants_;
  UnlockAndPost(lock, AdvanceIfAllWaitLocked());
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
