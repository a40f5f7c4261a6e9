#pragma once
// Time for a headless run: the virtual clock, the event loop over it and
// the recording message boxes, installed into a Platform. Construct it on
// the thread that will be the main thread; it must outlive every timer and
// thread that uses it.
//
//   platform::Platform p;
//   platform::HeadlessTime time(p);
//   platform::SetCurrent(&p);
//   ... time.loop.RunUntil(5000);

#include "platform/headless/dialogs_headless.h"
#include "platform/headless/virtual_clock.h"
#include "platform/loop.h"
#include "platform/platform.h"

namespace platform {

struct HeadlessTime {
  // Fills p.clock, p.loop and p.dialogs; clears them again on destruction
  // when they still point here.
  explicit HeadlessTime(Platform& p);
  ~HeadlessTime();
  HeadlessTime(const HeadlessTime&) = delete;
  HeadlessTime& operator=(const HeadlessTime&) = delete;

  VirtualClock clock;
  EventLoop loop{clock};
  HeadlessDialogs dialogs;

 private:
  Platform& platform_;
};

}  // namespace platform
