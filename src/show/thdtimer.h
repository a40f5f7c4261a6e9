#pragma once
// TThreadedTimer: a timer whose timing comes from a worker thread of its own.
// The worker sleeps Interval milliseconds (read when the sleep begins), then
// has Tick run on the main thread and waits until it has returned, and
// starts the next sleep. So:
// - a handler that changes Interval changes the very next sleep;
// - the next event comes one Interval after the previous handler returned;
// - a handler that disables its own timer gets no further event; enabled
//   again, the worker starts a full new sleep;
// - Interval 0 keeps the worker suspended: no events.
// A sleep that begins once the worker is resumed (the first after enabling)
// counts from the enabling, however late the system runs the worker.
//
// Every property change applies the timer state (UpdateTimer): the worker is
// suspended, then resumed when Interval != 0, Enabled and OnTimer are given.
// An event the worker handed over just before a disable is dropped: no
// event reaches a handler while its timer is disabled.
// A worker suspended in the middle of a sleep goes on with that sleep when
// resumed; the time spent suspended counts toward it.
//
// An exception that escapes OnTimer is handed back to the worker, which
// raises it again and so ends the program with the "Application Error" box
// and exit code 1 (vcl/Application.h).
//
// Destruction never deadlocks, also while the worker waits for the main
// thread and from inside the timer's own handler, and no event is delivered
// once it has begun. Properties are set on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "vcl/Classes.h"
#include "vcl/Events.h"
#include "vcl/Thread.h"

class TThreadedTimer;

// The worker: sleeps, then hands the event to the main thread.
class TTimerThread : public TThread {
 public:
  explicit TTimerThread(bool createSuspended);
  ~TTimerThread() override;
  // The timer this worker serves; set before the worker first runs.
  TThreadedTimer* FTimer = nullptr;

 protected:
  void Execute() override;
  // Runs on the main thread: the timer's Tick, unless the worker was
  // suspended or terminated after handing the event over.
  void DoTimer();
};

class TThreadedTimer : public TComponent {
 public:
  // Enabled true, Interval 1000, no OnTimer, ThreadPriority tpNormal; the
  // worker is created and linked, and the timer state applied: the worker
  // first runs once a handler is assigned (without one a running worker
  // could only deliver events that do nothing).
  explicit TThreadedTimer(TComponent* owner);
  // Disables the timer, applies the state, then ends the worker.
  ~TThreadedTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint16_t Interval() const { return interval_.load(std::memory_order_relaxed); }
  void SetInterval(uint16_t interval);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // Always applies the timer state, also for the same handler.
  void SetOnTimer(TNotifyEvent handler);
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  // Taken by the worker when it starts.
  void SetThreadPriority(TThreadPriority priority);

 protected:
  // Calls OnTimer with the timer as sender, if assigned. Main thread.
  virtual void Tick();

 private:
  friend class TTimerThread;
  // Suspends the worker unless it is suspended, then resumes it when
  // Interval != 0, Enabled and OnTimer are all given.
  void UpdateTimer();

  bool enabled_ = true;
  std::atomic<uint16_t> interval_{1000};
  TNotifyEvent onTimer_;
  TThreadPriority threadPriority_ = tpNormal;
  std::unique_ptr<TTimerThread> timerThread_;
};
