/*
 * Runs at most one periodic loop timer per object: property changes go through UpdateTimer, which
 * stops the running timer and starts another only if the settings allow it.
 */
#include "vcl/LoopTimer.h"

#include "platform/platform.h"

namespace {

platform::EventLoop& CurrentLoop() {
  platform::EventLoop* loop = platform::Current().loop;
  if (loop == nullptr) throw platform::ProgramError("the platform has no event loop");
  return *loop;
}

}  // namespace

TLoopTimer::TLoopTimer(TComponent* owner) : TComponent(owner), loop_(CurrentLoop()) {}

TLoopTimer::~TLoopTimer() {
  if (timerId_ != 0) loop_.StopTimer(timerId_);
}

void TLoopTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TLoopTimer::SetInterval(uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TLoopTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TLoopTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TLoopTimer::UpdateTimer() {
  if (timerId_ != 0) loop_.StopTimer(timerId_);
  // Cleared before the early return below, so a disabled timer leaves no stale id for the
  // destructor to stop.
  timerId_ = 0;
  Restarted();
  if (interval_ == 0 || !enabled_ || !onTimer_) return;
  const auto interval = static_cast<int64_t>(interval_);
  // With the clock at 5000 and an interval of 1000, the first call is due at 6000.
  timerId_ = loop_.StartTimer(loop_.GetClock().NowMs() + interval, interval, [this] { Due(); });
}
