// TTimer: due events queued in the main loop, never twice.

#include "vcl/Timer.h"

#include "platform/platform.h"

namespace {

platform::EventLoop& CurrentLoop() {
  platform::EventLoop* loop = platform::Current().loop;
  if (loop == nullptr) throw platform::ProgramError("the platform has no event loop");
  return *loop;
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), loop_(CurrentLoop()) {}

TTimer::~TTimer() {
  enabled_ = false;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TTimer::UpdateTimer() {
  if (timerId_ != 0) loop_.StopTimer(timerId_);
  timerId_ = 0;
  if (queued_) *queued_ = false;
  queued_.reset();
  if (interval_ == 0 || !enabled_ || !onTimer_) return;
  const auto interval = static_cast<int64_t>(interval_);
  timerId_ = loop_.StartTimer(loop_.GetClock().NowMs() + interval, interval, [this] {
    if (queued_) return;  // the last event still waits in the queue
    queued_ = std::make_shared<bool>(true);
    std::shared_ptr<bool> live = queued_;
    loop_.Post([this, live] {
      if (!*live) return;
      queued_.reset();
      Timer();
    });
  });
}
