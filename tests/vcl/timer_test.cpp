// TTimer: events through the message queue, never queued twice.

#include "vcl/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_time_fixture.h"

namespace {

// Every test builds its timers while the clock stands at its start and then runs the loop, so the
// expected vectors read as times on the virtual clock.
class TimerTest : public VirtualTimeTest {
 protected:
  // The handler keeps a reference to at, so the vector must outlive the timer. It records the
  // moment the handler runs, which can be later than the moment the event fell due.
  std::unique_ptr<TTimer> MakeTimer(uint32_t interval, std::vector<int64_t>& at) {
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->SetInterval(interval);
    timer->SetOnTimer([this, &at](TComponent*) { at.push_back(Now()); });
    return timer;
  }
  void At(int64_t t, std::function<void()> fn) { Loop().StartTimer(t, 0, std::move(fn)); }
};

TEST_F(TimerTest, DefaultsAndEventsEveryInterval) {
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  std::vector<int64_t> at;
  TComponent* sender = nullptr;
  timer.SetOnTimer([&](TComponent* s) {
    sender = s;
    at.push_back(Now());
  });
  Loop().RunUntil(3000);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 2000, 3000}));
  EXPECT_EQ(sender, &timer);
}

TEST_F(TimerTest, BusyLoopGetsOneEventNotABurst) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(100, at);
  // The beats at 200, 300, 400 and 500 fall in the busy stretch and merge into one event at 570.
  // The next comes at 670, a full interval after that.
  At(150, [&] { Clock().Spend(420); });  // the loop is busy from 150 to 570
  Loop().RunUntil(800);
  EXPECT_EQ(at, (std::vector<int64_t>{100, 570, 670, 770}));
}

TEST_F(TimerTest, EventWaitsBehindCallsAlreadyQueued) {
  std::string order;
  // Posted at 100 by a timer that runs before the TTimer's due event is
  // queued: it stays ahead of it.
  At(100, [&] { Loop().Post([&] { order += 'P'; }); });
  // Created after the At call on purpose: both are due at 100, and the earlier one has to run
  // first.
  TTimer timer(nullptr);
  timer.SetInterval(100);
  timer.SetOnTimer([&](TComponent*) { order += 'T'; });
  Loop().RunUntil(100);
  EXPECT_EQ(order, "PT");
}

TEST_F(TimerTest, DisablingDropsAnEventStillInTheQueue) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(100, at);
  // Due at the same moment, after the TTimer has queued its event.
  At(100, [&] { timer->SetEnabled(false); });
  Loop().RunUntil(500);
  EXPECT_TRUE(at.empty());
}

TEST_F(TimerTest, DestroyingDropsAnEventStillInTheQueue) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(100, at);
  At(100, [&] { timer.reset(); });
  Loop().RunUntil(500);
  EXPECT_TRUE(at.empty());
}

TEST_F(TimerTest, ChangesRestartTheIntervalButEqualValuesDoNot) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(100, at);
  At(150, [&] { timer->SetInterval(100); });  // equal: the beat stays
  At(250, [&] { timer->SetInterval(300); });  // restarts from 250
  At(600, [&] { timer->SetEnabled(false); });
  At(650, [&] { timer->SetEnabled(true); });  // restarts from 650
  Loop().RunUntil(1000);
  // 250 + 300 gives 550. The beat due at 850 is lost to the disabling at 600, and 650 + 300 gives
  // 950.
  EXPECT_EQ(at, (std::vector<int64_t>{100, 200, 550, 950}));
}

TEST_F(TimerTest, NoEventsWithoutIntervalOrHandler) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(0, at);
  // Nothing can be recorded for this one; the run only shows that a due timer without a handler
  // does no harm.
  TTimer noHandler(nullptr);
  noHandler.SetInterval(10);
  Loop().RunUntil(1000);
  EXPECT_TRUE(at.empty());
}

TEST_F(TimerTest, HandlerThatDisablesItsTimerGetsNoMore) {
  std::vector<int64_t> at;
  TTimer timer(nullptr);
  timer.SetInterval(50);
  timer.SetOnTimer([&](TComponent* s) {
    at.push_back(Now());
    // Without this call the run to 500 would record ten events.
    static_cast<TTimer*>(s)->SetEnabled(false);
  });
  Loop().RunUntil(500);
  EXPECT_EQ(at, (std::vector<int64_t>{50}));
}

}  // namespace
