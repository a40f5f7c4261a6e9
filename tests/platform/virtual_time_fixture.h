#pragma once
// A test fixture that installs headless time (virtual clock, event loop,
// recording message boxes) as the current platform for one test.

#include <gtest/gtest.h>

#include <thread>

#include "platform/headless/headless_loop.h"
#include "platform/platform.h"

// A thread that takes part in timing, as the class library's threads do:
// it is added before it starts and removes itself as its last act.
class Participant {
 public:
  template <typename Body>
  Participant(platform::Clock& clock, Body body) : clock_(clock) {
    clock_.AddParticipant();
    thread_ = std::thread([this, body] {
      body();
      clock_.RemoveParticipant();
    });
  }
  ~Participant() { thread_.join(); }

 private:
  platform::Clock& clock_;
  std::thread thread_;
};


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
