// TScrTimer: events paced from the start of the previous one.

#include "scrplus/ScrTimer.h"

#include "platform/platform.h"

namespace {

platform::EventLoop& CurrentLoop() {
  platform::EventLoop* loop = platform::Current().loop;
  if (loop == nullptr) throw platform::ProgramError("the platform has no event loop");
  return *loop;
}

}  // namespace

TScrTimer::TScrTimer(TComponent* owner) : TComponent(owner), loop_(CurrentLoop()) {}

TScrTimer::~TScrTimer() {
  if (timerId_ != 0) loop_.StopTimer(timerId_);
}

void TScrTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TScrTimer::SetInterval(uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TScrTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TScrTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TScrTimer::UpdateTimer() {
  if (timerId_ != 0) loop_.StopTimer(timerId_);
  timerId_ = 0;
  if (interval_ == 0 || !enabled_ || !onTimer_) return;
  // The loop's periodic timer counts each period from the start of the
  // previous call, follows a slow call at once and never makes calls up:
  // exactly this timer's rule.
  const auto interval = static_cast<int64_t>(interval_);
  timerId_ = loop_.StartTimer(loop_.GetClock().NowMs() + interval, interval, [this] { Timer(); });
}
