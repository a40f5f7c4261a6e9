#pragma once
// TScrTimer: the screen-saver pack's frame timer. Its events come on the
// main thread; consecutive events start Interval milliseconds apart,
// measured from the start of the previous event. A handler that takes
// longer than the interval is followed at once by the next event; missed
// events are not made up.
//
// The timer runs while Enabled, Interval != 0 and OnTimer is assigned;
// setting Enabled or Interval to a different value, or setting OnTimer,
// starts the interval anew (equal values change nothing). No event comes
// after it is disabled or destroyed, also when that happens inside its own
// handler. Main thread only.

#include <cstdint>

#include "platform/loop.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"

class TScrTimer : public TComponent {
 public:
  explicit TScrTimer(TComponent* owner);
  ~TScrTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t interval);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();

  bool enabled_ = true;
  uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  platform::EventLoop& loop_;
  platform::EventLoop::TimerId timerId_ = 0;
};
