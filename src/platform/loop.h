#pragma once
// The main thread's event loop: every handler of the system runs here, one
// at a time. Other threads reach the main thread through Post (fire and
// forget) and Invoke (run a call there and wait until it has returned).
// Due-time callbacks (StartTimer) serve the class library's timers and the
// media devices. A host delivers its own input events through an
// InputSource, polled on every turn of the loop.
//
// The loop waits only through its Clock, so on the headless virtual clock a
// test drives it with RunUntil / RunUntilIdle and virtual time passes only
// while every participating thread waits.
//
// Order within one turn: the input source is polled, then the posted calls
// and the invoked calls queued before the turn began run in the order they
// came, then the timers that are due run in the order of their due times.
// A worker whose InvokeThen wait ended by its deadline queues its call
// when the turn begins (Clock::RunDueStages), in the order of the
// deadlines.
//
// Threads: the thread that constructs the loop is its main thread. Run,
// RunUntil, RunUntilIdle, ProcessMessages, StartTimer, StopTimer and
// SetExceptionHandler / SetInputSource are main-thread calls; Post, Invoke
// and Quit may be called from any thread.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "platform/clock.h"

namespace platform {

// A host's own events (window system input), delivered on the main thread.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Delivers every pending host event by calling its handlers directly.
  // Called on the main thread at the start of every turn of the loop.
  virtual void Poll() = 0;
  // The longest the loop may wait before polling again (the host has no way
  // to wake the loop's wait). kNever when the host posts to the loop itself.
  virtual int64_t PollIntervalMs() const { return 10; }
  // True when the host's thread can sleep until its own events arrive
  // (WaitForInput); the loop then waits there instead of on its clock and
  // never polls on a period.
  virtual bool WaitsForInput() const { return false; }
  // Sleeps until a host event is pending, Wake is called, or timeoutMs
  // (kNever: no limit) has passed. Main thread.
  virtual void WaitForInput(int64_t timeoutMs) { (void)timeoutMs; }
  // WaitForInput with the timeout in nanoseconds (kNever: no limit), which
  // the loop gives so that it wakes as a timer's millisecond begins. A host
  // that cannot sleep that finely waits the whole milliseconds rounded up.
  virtual void WaitForInputNs(int64_t timeoutNs) {
    WaitForInput(timeoutNs == kNever ? kNever : timeoutNs / 1000000 + (timeoutNs % 1000000 != 0 ? 1 : 0));
  }
  // Ends the WaitForInput that is running, or else the next one at once.
  // Any thread.
  virtual void Wake() {}
};

class EventLoop {
 public:
  using Callback = std::function<void()>;
  using TimerId = uint64_t;

  explicit EventLoop(Clock& clock);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Clock& GetClock() { return clock_; }
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Runs turns until Quit is called. Returns at once when Quit came before.
  void Run();
  // Ends Run (and RunUntil) after the call that is running returns. Sticky:
  // a later Run returns at once. Any thread.
  void Quit();
  bool QuitRequested() const;

  // Runs every call and timer that is due now, without waiting.
  void ProcessMessages();

  // Test driver: runs turns until the clock reaches timeMs and everything
  // due at or before it has run and every participant is waiting again, or
  // until Quit. On the virtual clock the time afterwards is exactly timeMs.
  void RunUntil(int64_t timeMs);
  // Runs everything that is due now, letting other participants settle,
  // without moving the virtual clock.
  void RunUntilIdle() { RunUntil(clock_.NowMs()); }

  // Queues call to run on the main thread. Any thread.
  void Post(Callback call);

  // Runs call on the main thread and waits until it has returned; an
  // exception leaving call is rethrown here, in the calling thread. On the
  // main thread the call simply runs. The wait ends early when abandon()
  // (tested with the clock's mutex held; state it reads is changed under
  // that mutex with Notify) becomes true: a call that has not started is
  // then dropped and never runs; one that is running finishes without the
  // caller. Returns true when the call ran to its end, false when the wait
  // was abandoned. Not from inside a wait of the clock.
  bool Invoke(const Callback& call, const std::function<bool()>& abandon = nullptr);

  // What a timer's worker does: Invoke(call), then a wait that then()
  // describes, and each time that wait's deadline passes while again()
  // holds, the same once more: Invoke(call), then()'s wait, and so on. On
  // the virtual clock the main thread begins each wait for the caller as
  // the call returns, and the thread that moves time on queues each call,
  // without waking the caller. then() and again() run with the clock's
  // mutex held. Returns kTimedOut when an invocation was abandoned, kReady
  // when a call ran and then() asked for no wait (a call's exception is
  // rethrown), kFollowOnReady when a wait's ready() ended it, and
  // kFollowOnTimedOut when its deadline passed and again() did not hold.
  WaitEnd InvokeThen(const Callback& call, const std::function<bool()>& abandon,
                     const std::function<bool(FollowOn&)>& then, const std::function<bool()>& again);

  // Calls cb on the main thread once NowMs() >= dueMs, and then, when
  // periodMs > 0, periodMs after the start of each call (a call that starts
  // late, or runs longer than the period, is followed at once by the next
  // one; missed calls are not made up). Main thread. Returns an id > 0.
  TimerId StartTimer(int64_t dueMs, int64_t periodMs, Callback cb);
  // A one-shot timer that comes before every timer of StartTimer due at
  // the same time, as if it had been started before all of them (a tool's
  // captures, each started by the one before). Main thread.
  TimerId StartLeadingTimer(int64_t dueMs, Callback cb);
  // After StopTimer returns, cb is not called again (also when called from
  // inside cb). Unknown or finished ids are ignored. Main thread.
  void StopTimer(TimerId id);
  bool TimerActive(TimerId id) const;

  // Receives an exception that leaves a posted call, a timer callback or
  // the input source. It may rethrow, which ends Run with that exception.
  // Without a handler the exception leaves Run.
  void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);
  // The host's input; nullptr for none. Not owned.
  void SetInputSource(InputSource* source) { input_ = source; }

  // Turns the loop has made so far (for measurements). Main thread.
  uint64_t Turns() const { return turns_; }

 private:
  struct Invocation;
  struct Item {
    uint64_t seq = 0;
    Callback post;                       // a posted call, or
    std::shared_ptr<Invocation> invoke;  // an invoked one
  };
  struct Timer {
    int64_t due;
    int64_t period;
    uint64_t order;  // keeps timers with equal due times in start order
    std::shared_ptr<Callback> cb;
  };

  // One turn: input, queued calls, due timers. Returns whether anything ran.
  bool Turn();
  bool RunQueued();
  bool RunDueTimers();
  void Guarded(const Callback& call);
  int64_t NextDue() const;
  // Lets a worker whose invocation just returned reach its next wait
  // before the main thread does anything it could see (a Settle owed
  // since RunQueued); the loop's own wait settles it on the way.
  void PaySettle();
  void PaySettleLocked(std::unique_lock<std::mutex>& lock);
  // Wakes the loop's wait after queue_ or quit_ changed; with the clock's
  // mutex held.
  void NotifyLocked();

  Clock& clock_;
  std::thread::id mainThread_;
  InputSource* input_ = nullptr;
  std::function<void(std::exception_ptr)> onException_;

  // Guarded by clock_.Mutex().
  std::deque<Item> queue_;
  uint64_t nextSeq_ = 0;
  bool quit_ = false;
  bool inputWaiting_ = false;  // the main thread is in input_->WaitForInput

  // Main thread only.
  std::map<TimerId, Timer> timers_;
  TimerId nextTimerId_ = 1;
  uint64_t nextOrder_ = uint64_t{1} << 62;  // StartLeadingTimer's come below
  uint64_t nextLeadingOrder_ = 0;
  uint64_t turns_ = 0;
  bool settleOwed_ = false;
};

// Sets the calling thread's scheduling priority to one of the system
// priorities the class library's thread uses (-15 idle, -2 .. 2, 15 time
// critical). Best effort: false when the OS refused (raising the priority
// usually needs rights that a screen saver does not have).
bool SetCurrentThreadPriority(int systemPriority);

}  // namespace platform
