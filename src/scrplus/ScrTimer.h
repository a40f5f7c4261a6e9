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

#include "vcl/LoopTimer.h"

class TScrTimer : public TLoopTimer {
 public:
  explicit TScrTimer(TComponent* owner) : TLoopTimer(owner) {}

 protected:
  // The loop's periodic timer has exactly this timer's rule: the event is
  // the call itself.
  void Due() override { Timer(); }
};
