#pragma once
// TTimer: the class library's message-queue timer. When its interval has
// passed, an event is queued in the main loop (behind calls already queued)
// and OnTimer runs when the loop reaches it. While an event of a timer waits
// in the queue, no second one is queued for it; the interval is counted
// from one due time to the next, and due times that passed while the loop
// was busy are not made up.
//
// The timer runs while Enabled, Interval != 0 and OnTimer is assigned.
// Setting Enabled or Interval to a different value, or setting OnTimer,
// starts the interval anew (an equal Enabled or Interval changes nothing).
// Disabling or destroying the timer drops an event still in the queue.
// Main thread only.

#include <memory>

#include "vcl/LoopTimer.h"

class TTimer : public TLoopTimer {
 public:
  explicit TTimer(TComponent* owner) : TLoopTimer(owner) {}
  ~TTimer() override { Restarted(); }

 protected:
  void Due() override;
  void Restarted() override;

 private:
  // Shared with the queued event, which tests it before running: false once
  // the event is dropped. Null while no event is queued.
  std::shared_ptr<bool> queued_;
};
