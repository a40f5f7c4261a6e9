// TThreadedTimer: a worker thread that sleeps and hands each event to the
// main thread.

#include "show/thdtimer.h"

TTimerThread::TTimerThread(bool createSuspended) : TThread(createSuspended) {}

TTimerThread::~TTimerThread() { WaitFor(); }

void TTimerThread::Execute() {
  ApplyPriority();
  // Interval is read when each sleep begins; the first counts from the
  // enabling.
  if (Terminated() || !SleepFromResume(FTimer->Interval())) return;
  while (SynchronizeThenSleep([this] { DoTimer(); }, [this] { return FTimer->Interval(); })) {
  }
}

void TTimerThread::DoTimer() {
  // The worker handed this event over before a handler that ran in the
  // meantime disabled the timer (or destruction began): it is not wanted.
  if (Suspended() || Terminated()) return;
  FTimer->Tick();
}

TThreadedTimer::TThreadedTimer(TComponent* owner)
    : TComponent(owner), timerThread_(std::make_unique<TTimerThread>(true)) {
  timerThread_->FTimer = this;
  timerThread_->SetPriority(threadPriority_);
  UpdateTimer();
}

TThreadedTimer::~TThreadedTimer() {
  enabled_ = false;
  UpdateTimer();
  timerThread_.reset();
}

void TThreadedTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TThreadedTimer::SetInterval(uint16_t interval) {
  if (interval == Interval()) return;
  interval_.store(interval, std::memory_order_relaxed);
  UpdateTimer();
}

void TThreadedTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TThreadedTimer::SetThreadPriority(TThreadPriority priority) {
  if (priority == threadPriority_) return;
  threadPriority_ = priority;
  timerThread_->SetPriority(priority);
  UpdateTimer();
}

void TThreadedTimer::Tick() {
  if (onTimer_) onTimer_(this);
}

void TThreadedTimer::UpdateTimer() {
  if (!timerThread_->Suspended()) timerThread_->Suspend();
  if (Interval() != 0 && enabled_ && onTimer_ && timerThread_->Suspended()) timerThread_->Resume();
}
