#pragma once
// TThread: a worker thread of the class library, taking part in the
// platform clock (so the headless virtual clock sees it wait).
//
// Suspending is cooperative but complete from the main thread's point of
// view: a suspended thread stops at its next wait point (Sleep, the end of
// Synchronize, CheckSuspended). A call it had already handed to the main
// thread still runs; such a call tests Suspended() when it must not act for
// a suspended thread. Suspend and Resume count: Resume clears the
// suspended flag only when the count drops to 0.
//
// Lifetime: the OS thread is created by the constructor, but Execute starts
// only at the first Resume() (a C++ object is complete only after its
// derived constructors ran), so "created running" means: construct, then
// Resume(). The destructor terminates the thread, ends its waits (also a
// Synchronize waiting for the main thread, whose call is then dropped or
// left to finish without it) and joins it; it never deadlocks, also when
// run on the main thread from inside a call the thread is waiting for.
//
// A derived class whose Execute uses members of its own calls WaitFor() in
// its destructor, before those members go.
//
// An exception that leaves Execute ends the program (ShowFatalException).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {
class Clock;
class EventLoop;
}

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The system thread priority a TThreadPriority maps to: -15, -2, -1, 0, 1,
// 2, 15.
int SystemThreadPriority(TThreadPriority priority);

class TThread {
 public:
  // Uses platform::Current()'s clock and loop. createSuspended false is
  // accepted for symmetry; Execute still waits for the first Resume().
  explicit TThread(bool createSuspended = true);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Suspend();
  void Resume();
  bool Suspended() const;

  // Asks Execute to end: every wait point returns early from now on.
  void Terminate();
  bool Terminated() const;

  TThreadPriority Priority() const { return priority_.load(); }
  // Stored; applied by the thread itself with ApplyPriority (the engine's
  // threads take their priority when they start).
  void SetPriority(TThreadPriority priority) { priority_.store(priority); }

  // Terminates and waits for the thread to end. Not from the thread itself.
  void WaitFor();

 protected:
  // The thread's body; runs on the worker thread.
  virtual void Execute() = 0;

  // Runs method on the main thread and waits until it returned; an
  // exception leaving it is rethrown here. Returns false when the wait was
  // ended by Terminate (the method then did not run, or ran without us).
  // After the wait, a suspended thread stops here until resumed.
  bool Synchronize(const std::function<void()>& method);

  // Synchronize, then (unless terminated) Sleep(interval()), interval read
  // when the sleep begins, and again as long as neither is ended by
  // Terminate or stopped by Suspend: what a timer's worker does. Returns
  // false when ended by Terminate, true after a sleep whose end found the
  // thread suspended and that ended once it was resumed. A sleep that
  // begins once the thread is resumed counts from the resume. On the virtual
  // clock the worker is not woken for any of it: the main thread begins
  // each sleep as method returns, and the thread that moves time on hands
  // the next event over.
  bool SynchronizeThenSleep(const std::function<void()>& method, const std::function<int64_t()>& interval);

  // Sleeps ms milliseconds of the platform clock. A suspended thread stays
  // asleep until it is resumed (time spent suspended counts toward the
  // sleep). Returns false when ended early by Terminate.
  bool Sleep(int64_t ms);
  // Sleep, counted from the last Resume that let the thread go on instead
  // of from when the thread itself got to run: a timer's first event after
  // it was enabled comes one interval after the enabling, however late the
  // system ran its worker.
  bool SleepFromResume(int64_t ms);

  // Stops here while suspended. Returns false when terminated.
  bool CheckSuspended();

  // Sets the calling (worker) thread's OS priority from Priority().
  void ApplyPriority();

 private:
  void ThreadMain();
  // The end of a sleep: a suspended thread stays here until resumed.
  bool EndSleepLocked(std::unique_lock<std::mutex>& lock);

  platform::Clock& clock_;
  platform::EventLoop& loop_;
  // Guarded by clock_.Mutex().
  int suspendCount_ = 1;
  int64_t resumedAtMs_ = 0;  // the clock's time at the last Resume that let it go on
  bool started_ = false;
  bool terminated_ = false;
  std::atomic<bool> suspendedFlag_{true};
  std::atomic<bool> terminatedFlag_{false};
  std::atomic<TThreadPriority> priority_{tpNormal};
  std::thread thread_;
};
