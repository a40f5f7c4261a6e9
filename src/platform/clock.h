#pragma once
// The clock every timer of the system takes its time from, and the one way
// a thread that takes part in timing waits.
//
// All waiting of the timers, the event loop and the class library's threads
// goes through Clock::WaitUntil, under the clock's one mutex. That lets the
// headless virtual clock (headless/virtual_clock.h) see when every thread
// that takes part is waiting, and only then move time on, straight to the
// earliest deadline. The real clock (RealClock) is the steady clock of the
// machine and waits on a condition variable.
//
// Rules for users:
// - State that a wait's `ready` predicate reads is changed only while
//   holding Mutex(), followed by Notify() before the lock is released;
//   the lock is then released with Unlock(lock) (or by a wait of the
//   clock), so that a woken thread does not find the mutex still held.
// - A thread other than the main thread that waits through this clock is a
//   participant: whoever creates it calls AddParticipant() before starting
//   it, and the thread calls RemoveParticipant() as its last act. The main
//   thread is always a participant. A participant that blocks in any other
//   way (a join, a plain mutex held for long, an OS sleep) stops virtual
//   time while it does.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <vector>

namespace platform {

// A deadline that never comes.
inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

enum class WaitKind {
  // The deadline is an event of its own (a timer, a sleep): on the virtual
  // clock time may advance to it.
  kDue,
  // The deadline only ends a test run ("run until T"): on the virtual clock
  // it is reached only when no other waiter is due at or before it, so that
  // everything due by then has happened first. On the real clock as kDue.
  kRunEnd,
};

// One stage of a WaitThen: a wait until deadlineMs or ready(), and what
// follows it. When ready() ends it, then(next) (if given) may ask for a
// next stage; when the deadline ends it, due(next) (if given) may. The
// functions must outlive the wait.
struct FollowOn {
  int64_t deadlineMs = kNever;
  const std::function<bool()>* ready = nullptr;
  const std::function<bool(FollowOn&)>* then = nullptr;
  const std::function<bool(FollowOn&)>* due = nullptr;
};

// How a WaitThen ended: the last stage's ready() held or its deadline
// passed, with no stage after it; "follow-on" when then() began that
// stage, otherwise (the first stage, or one due() began) not.
enum class WaitEnd {
  kTimedOut,
  kReady,
  kFollowOnReady,
  kFollowOnTimedOut,
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since the clock was created; never goes back. Any thread.
  virtual int64_t NowMs() const = 0;

  // Nanoseconds from now until NowMs() reaches deadlineMs: 0 once it has,
  // kNever for kNever. A wait of this long ends as the deadline's
  // millisecond begins, not somewhere inside it. Any thread.
  virtual int64_t NsUntil(int64_t deadlineMs) const;

  // Returns at once when at least needNs of the current millisecond are
  // left; otherwise sleeps (an OS sleep) until the next one begins. The
  // main thread calls it before starting timers that are to share their
  // millisecond. The virtual clock stands still while a thread works, so
  // there it returns at once.
  virtual void AwaitRoomInMillisecond(int64_t needNs) { (void)needNs; }

  // What a wall clock of the machine shows: milliseconds since 1970-01-01
  // 00:00 in the local time zone. May jump (the clock set, daylight saving
  // time). Any thread.
  virtual int64_t LocalTimeMs() const;

  // The one mutex that guards every wait's predicate state.
  std::mutex& Mutex() { return mutex_; }

  // Blocks the calling thread (lock holds Mutex()) until ready() returns
  // true, or until NowMs() >= deadlineMs. ready() is called with the lock
  // held. Returns true when ready() held, false when the deadline ended the
  // wait. On the virtual clock a deadline that has already passed still
  // waits until every other participant waits (a deterministic yield).
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                         const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) = 0;

  // Blocks the calling thread (lock holds Mutex()) until every other
  // participant waits, without moving time. The main thread calls it after
  // waking a worker, so that what the worker does next (reading a timer's
  // interval, say) happens before the main thread goes on, the same way
  // every time. The real clock returns at once: there threads simply run
  // side by side.
  virtual void Settle(std::unique_lock<std::mutex>& lock) = 0;

  // WaitUntil as if Settle(lock) came just before it, in one hand-over:
  // the wait counts as begun (for its place among equal deadlines) only
  // once every other participant waits, and when ready() ends it before
  // that, it still returns only after they all wait. The main thread uses
  // it when it has nothing left to do after waking a worker.
  virtual bool WaitSettledUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                                const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) {
    Settle(lock);
    return WaitUntil(lock, deadlineMs, ready, kind);
  }

  // A chain of waits in one call, each stage as FollowOn describes, the
  // first one `first`. Each next stage begins as if the thread had called
  // WaitUntil itself at that moment. On the virtual clock then() runs on
  // the thread whose Notify made ready() true, due() on the thread that
  // moves time to the deadline, and the waiting thread is not woken
  // between stages: a worker that sleeps, hands an event over and sleeps
  // again costs no hand-over there. then() and due() run with the lock
  // held and may change only what their thread could change there (with
  // Notify). The real clock runs them on the waiting thread.
  virtual WaitEnd WaitThen(std::unique_lock<std::mutex>& lock, const FollowOn& first) {
    FollowOn stage = first;
    bool followingOn = false;
    for (;;) {
      FollowOn next;
      if (WaitUntil(lock, stage.deadlineMs, *stage.ready)) {
        if (stage.then == nullptr || !(*stage.then)(next)) {
          return followingOn ? WaitEnd::kFollowOnReady : WaitEnd::kReady;
        }
        followingOn = true;
      } else {
        if (stage.due == nullptr || !(*stage.due)(next)) {
          return followingOn ? WaitEnd::kFollowOnTimedOut : WaitEnd::kTimedOut;
        }
        followingOn = false;
      }
      stage = next;
    }
  }

  // The deadlines of WaitThen stages that this clock leaves to the main
  // loop. With the lock held: runs due() of every stage whose deadline has
  // passed (in the order of the deadlines), without waking the waiting
  // threads, and returns the earliest deadline still to come (kNever: none).
  // The event loop calls it at the start of every turn and waits no longer
  // than the deadline it returns. The virtual clock moves its stages on
  // itself: nothing to run, kNever.
  virtual int64_t RunDueStages(std::unique_lock<std::mutex>& lock) {
    (void)lock;
    return kNever;
  }

  // Wakes the waiters whose predicate now holds. Call with Mutex() held,
  // after changing state a predicate reads. A clock may deliver the
  // wake-ups only when the lock is released through Unlock or a wait of
  // this clock.
  virtual void Notify() = 0;

  // Releases lock (which holds Mutex()) and delivers the wake-ups of the
  // Notify calls made under it.
  virtual void Unlock(std::unique_lock<std::mutex>& lock) { lock.unlock(); }

  // See the participant rule above. Call without holding Mutex().
  virtual void AddParticipant() = 0;
  virtual void RemoveParticipant() = 0;

 private:
  std::mutex mutex_;
};

// The machine's steady clock. Notify wakes only the waiters whose predicate
// now holds (it tests them itself, under the mutex), so a change that
// concerns one worker does not wake every sleeping one.
//
// A WaitThen chain goes from stage to stage without waking its thread, as
// on the virtual clock: a stage whose ready() a Notify makes true goes on
// in that Notify, on the notifying thread, and a stage whose deadline
// passes goes on in the event loop's RunDueStages, on the main thread. So
// a threaded timer's event costs the main loop one turn and its worker
// nothing. Should the loop not turn within kLateMs of a stage's deadline
// (a long handler, a modal wait of the OS), the waiting thread moves the
// stage on itself.
class RealClock final : public Clock {
 public:
  // How late after a stage's deadline its own thread takes it over.
  static constexpr int64_t kLateMs = 100;

  RealClock();
  int64_t NowMs() const override;
#ifndef _WIN32
  // The Windows host sleeps in whole milliseconds of a coarser timer: its
  // waits and its timers keep no millisecond to share, and it takes the
  // plain forms.
  int64_t NsUntil(int64_t deadlineMs) const override;
  void AwaitRoomInMillisecond(int64_t needNs) override;
#endif
  bool WaitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                 const std::function<bool()>& ready, WaitKind kind = WaitKind::kDue) override;
  void Settle(std::unique_lock<std::mutex>&) override {}
  WaitEnd WaitThen(std::unique_lock<std::mutex>& lock, const FollowOn& first) override;
  int64_t RunDueStages(std::unique_lock<std::mutex>& lock) override;
  void Notify() override;
  void AddParticipant() override {}
  void RemoveParticipant() override {}

 private:
  struct Waiter {
    const std::function<bool()>* ready;
    std::condition_variable wake;
    // A WaitThen: the stage waited now and what follows it.
    bool chain = false;
    int64_t deadline = kNever;
    uint64_t order = 0;  // among equal deadlines, the stage begun first is due first
    const std::function<bool(FollowOn&)>* then = nullptr;
    const std::function<bool(FollowOn&)>* due = nullptr;
    bool followingOn = false;  // then() began the stage waited now
    bool ended = false;        // no stage follows the last one
    WaitEnd end = WaitEnd::kTimedOut;
  };

  void BeginStageLocked(Waiter& w, const FollowOn& stage);
  // The stage of w ended, by its ready() or by its deadline: begins the
  // next one when then() or due() asks for it, else ends the chain.
  // Returns whether the chain goes on.
  bool NextStageLocked(Waiter& w, bool byReady);
  // Moves w on through every stage whose ready() already holds. Returns
  // whether the chain ended (its thread is to be woken).
  bool FollowReadyLocked(Waiter& w);
  // The deadline of w's stage passed.
  void StageDueLocked(Waiter& w);

  int64_t originNs_;
  std::list<Waiter*> waiters_;  // guarded by Mutex()
  uint64_t nextOrder_ = 0;
  std::vector<Waiter*> dueStages_;  // RunDueStages' list, kept for its storage
  // At or before the earliest deadline of a stage (exact after
  // RunDueStages; a stage that ends by its predicate leaves it early).
  int64_t nextStageDue_ = kNever;
  // Notify runs then() and due(), which may notify again: that Notify only
  // asks the running one for another pass.
  bool notifying_ = false;
  bool notifyAgain_ = false;
};

}  // namespace platform
