#pragma once
// TLoopTimer: what the class library's message-queue timer and the
// screen-saver pack's frame timer share. Both run on the main loop's
// periodic timer while Enabled, Interval != 0 and OnTimer is assigned;
// setting Enabled or Interval to a different value, or setting OnTimer,
// starts the interval anew (equal values change nothing). The loop counts
// each period from the start of the previous call, follows a slow call at
// once and never makes calls up. A subclass says what a period that has
// passed becomes (Due). Main thread only.

#include <cstdint>

#include "platform/loop.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"

class TLoopTimer : public TComponent {
 public:
  ~TLoopTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t interval);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

 protected:
  // Takes the platform's loop; throws platform::ProgramError without one.
  explicit TLoopTimer(TComponent* owner);

  // A period has passed (called from the loop).
  virtual void Due() = 0;
  // The periodic timer was stopped or started anew; what Due left pending
  // is to be dropped.
  virtual void Restarted() {}
  // Calls OnTimer with this timer as sender.
  virtual void Timer();

  platform::EventLoop& Loop() { return loop_; }

 private:
  void UpdateTimer();

  bool enabled_ = true;
  uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  platform::EventLoop& loop_;
  platform::EventLoop::TimerId timerId_ = 0;
};
