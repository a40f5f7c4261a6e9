#pragma once
// A test fixture that installs headless time (virtual clock, event loop,
// recording message boxes) as the current platform for one test.

#include <gtest/gtest.h>

#include "platform/headless/headless_loop.h"
#include "platform/platform.h"

class VirtualTimeTest : public ::testing::Test {
 protected:
  VirtualTimeTest() : time_(platform_) {
    platform_.modulePath = "/savers/Demo Show.scr";
    time_.dialogs.SetEcho(false);
    platform::SetCurrent(&platform_);
  }
  ~VirtualTimeTest() override { platform::SetCurrent(nullptr); }

  platform::EventLoop& Loop() { return time_.loop; }
  platform::VirtualClock& Clock() { return time_.clock; }
  int64_t Now() const { return time_.clock.NowMs(); }
  std::vector<platform::ShownMessage> Messages() const { return time_.dialogs.Messages(); }

  platform::Platform platform_;
  platform::HeadlessTime time_;
};
