// TScrTimer: events Interval apart from the start of the previous one.

#include "scrplus/ScrTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/virtual_time_fixture.h"

namespace {

// Runs TScrTimer on a virtual clock, so event times can be compared exactly. Handlers push Now()
// into a vector the test owns, At() schedules changes in mid-run, and nothing fires until
// Loop().RunUntil() plays the time through.
class ScrTimerTest : public VirtualTimeTest {
 protected:
  // The handler keeps a reference to at, so the vector must outlive the timer.
  std::unique_ptr<TScrTimer> MakeTimer(uint32_t interval, std::vector<int64_t>& at) {
    auto timer = std::make_unique<TScrTimer>(nullptr);
    timer->SetInterval(interval);
    timer->SetOnTimer([this, &at](TComponent*) { at.push_back(Now()); });
    return timer;
  }
  void At(int64_t t, std::function<void()> fn) { Loop().StartTimer(t, 0, std::move(fn)); }
};

TEST_F(ScrTimerTest, EventsStartIntervalApart) {
  std::vector<int64_t> at;
  TComponent* sender = nullptr;
  TScrTimer timer(nullptr);
  timer.SetInterval(25);
  timer.SetOnTimer([&](TComponent* s) {
    sender = s;
    at.push_back(Now());
    Clock().Spend(10);  // a handler shorter than the interval does not shift the beat
  });
  // The end time is inclusive: the event due at 100 still counts.
  Loop().RunUntil(100);
  EXPECT_EQ(at, (std::vector<int64_t>{25, 50, 75, 100}));
  EXPECT_EQ(sender, &timer);
}

TEST_F(ScrTimerTest, SlowHandlerIsFollowedAtOnceAndMissedEventsAreNotMadeUp) {
  std::vector<int64_t> at;
  TScrTimer timer(nullptr);
  timer.SetInterval(25);
  timer.SetOnTimer([&](TComponent*) {
    at.push_back(Now());
    // The event due at 50 comes at 85, the one due at 75 is dropped, and the beat goes on from 85:
    // 110, 135.
    if (at.size() == 1) Clock().Spend(60);  // 25 .. 85: two beats missed
  });
  Loop().RunUntil(140);
  EXPECT_EQ(at, (std::vector<int64_t>{25, 85, 110, 135}));
}

TEST_F(ScrTimerTest, NoEventsWithoutIntervalEnabledOrHandler) {
  std::vector<int64_t> zero, disabled;
  auto a = MakeTimer(0, zero);
  auto b = MakeTimer(25, disabled);
  b->SetEnabled(false);
  Loop().RunUntil(1000);
  EXPECT_TRUE(zero.empty());
  EXPECT_TRUE(disabled.empty());
}

TEST_F(ScrTimerTest, EnablingStartsTheIntervalAndEqualValuesChangeNothing) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(25, at);
  timer->SetEnabled(false);
  // The first event comes a full interval after enabling: 40 + 25 = 65.
  At(40, [&] { timer->SetEnabled(true); });
  // 70 lies between the events at 65 and 90; a restarted interval would move the next one to 95.
  At(70, [&] {
    timer->SetEnabled(true);
    timer->SetInterval(25);
  });
  Loop().RunUntil(120);
  EXPECT_EQ(at, (std::vector<int64_t>{65, 90, 115}));
}

TEST_F(ScrTimerTest, HandlerThatDisablesOrDestroysItsTimerGetsNoMore) {
  std::vector<int64_t> at;
  TScrTimer disabling(nullptr);
  disabling.SetInterval(25);
  disabling.SetOnTimer([&](TComponent* s) {
    at.push_back(Now());
    static_cast<TScrTimer*>(s)->SetEnabled(false);
  });
  std::vector<int64_t> gone;
  // A raw pointer, since the handler deletes the timer itself and an owner would delete it twice.
  auto* destroying = new TScrTimer(nullptr);
  destroying->SetInterval(30);
  destroying->SetOnTimer([&](TComponent* s) {
    // Recorded before the delete, which may take the running closure and its captures with it.
    gone.push_back(Now());
    delete static_cast<TScrTimer*>(s);
  });
  Loop().RunUntil(500);
  EXPECT_EQ(at, (std::vector<int64_t>{25}));
  EXPECT_EQ(gone, (std::vector<int64_t>{30}));
}

TEST_F(ScrTimerTest, DestroyedTimerDeliversNothing) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(25, at);
  // Falls between beats, so the event due at 75 is pending when the timer goes.
  At(60, [&] { timer.reset(); });
  Loop().RunUntil(200);
  EXPECT_EQ(at, (std::vector<int64_t>{25, 50}));
}

}  // namespace
