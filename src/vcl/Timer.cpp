// TTimer: due events queued in the main loop, never twice.

#include "vcl/Timer.h"

void TTimer::Due() {
  if (queued_) return;  // the last event still waits in the queue
  queued_ = std::make_shared<bool>(true);
  std::shared_ptr<bool> live = queued_;
  Loop().Post([this, live] {
    if (!*live) return;
    queued_.reset();
    Timer();
  });
}

void TTimer::Restarted() {
  if (queued_) *queued_ = false;
  queued_.reset();
}
