// The event loop over the virtual clock: order of calls, timers, calls from
// other threads, and time that moves only when every participant waits.

#include "platform/loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/virtual_clock.h"
#include "platform/virtual_time_fixture.h"

namespace {

using LoopTest = VirtualTimeTest;

// Sleeps on the clock until deadline, as a worker does.
void SleepUntil(platform::Clock& clock, int64_t deadline) {
  std::unique_lock<std::mutex> lock(clock.Mutex());
  clock.WaitUntil(lock, deadline, [] { return false; });
}

TEST_F(LoopTest, PostedCallsRunInOrderOnTheMainThread) {
  std::vector<int> order;
  const auto main = std::this_thread::get_id();
  bool onMain = true;
  for (int i = 0; i < 3; ++i) {
    Loop().Post([&, i] {
      order.push_back(i);
      onMain = onMain && std::this_thread::get_id() == main;
    });
  }
  // A call posted by a call runs after the ones queued before it.
  Loop().Post([&] { Loop().Post([&] { order.push_back(9); }); });
  Loop().Post([&] { order.push_back(3); });
  Loop().RunUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 9}));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(Now(), 0);
}

TEST_F(LoopTest, RunUntilEndsExactlyAtTheTimeAfterEverythingDueRan) {
  std::vector<int64_t> at;
  Loop().StartTimer(300, 0, [&] { at.push_back(Now()); });
  Loop().StartTimer(100, 0, [&] { at.push_back(Now()); });
  Loop().StartTimer(500, 0, [&] { at.push_back(Now()); });  // exactly at the end
  Loop().StartTimer(501, 0, [&] { at.push_back(Now()); });  // after it
  Loop().RunUntil(500);
  EXPECT_EQ(at, (std::vector<int64_t>{100, 300, 500}));
  EXPECT_EQ(Now(), 500);
  Loop().RunUntil(1000);
  EXPECT_EQ(at.back(), 501);
  EXPECT_EQ(Now(), 1000);
}

TEST_F(LoopTest, PeriodicTimerCountsFromTheStartOfEachCallAndNeverCatchesUp) {
  std::vector<int64_t> at;
  Loop().StartTimer(100, 100, [&] {
    at.push_back(Now());
    if (Now() == 200) Clock().Spend(250);  // a call that takes 2.5 periods
  });
  Loop().RunUntil(700);
  // 200 + 100 had passed when the slow call ended at 450: one call at once,
  // then the period again from there.
  EXPECT_EQ(at, (std::vector<int64_t>{100, 200, 450, 550, 650}));
}

TEST_F(LoopTest, StoppedTimerIsNotCalledAgainAlsoWhenStoppedFromItsOwnCall) {
  int calls = 0;
  platform::EventLoop::TimerId id = 0;
  id = Loop().StartTimer(10, 10, [&] {
    if (++calls == 3) Loop().StopTimer(id);
  });
  int other = 0;
  const auto second = Loop().StartTimer(10, 10, [&] { ++other; });
  Loop().RunUntil(25);
  Loop().StopTimer(second);
  Loop().RunUntil(100);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(other, 2);
  EXPECT_FALSE(Loop().TimerActive(id));
  Loop().StopTimer(12345);  // unknown ids are ignored
}

TEST_F(LoopTest, TimersDueTogetherRunInStartOrder) {
  std::string order;
  Loop().StartTimer(50, 0, [&] { order += 'a'; });
  Loop().StartTimer(40, 0, [&] { order += 'b'; });
  Loop().StartTimer(50, 0, [&] { order += 'c'; });
  Loop().RunUntil(50);
  EXPECT_EQ(order, "bac");
}

// A leading timer comes before every ordinary timer due at its time, also
// when it was started later (by the leading timer before it, as a tool's
// captures are); leading timers due together keep their start order.
TEST_F(LoopTest, LeadingTimersComeBeforeOrdinaryOnesDueAtTheSameTime) {
  std::string order;
  Loop().StartTimer(50, 0, [&] { order += 'a'; });
  Loop().StartTimer(100, 0, [&] { order += 'b'; });
  Loop().StartTimer(100, 50, [&] { order += 'p'; });  // periodic: again at 150, 200
  Loop().StartLeadingTimer(50, [&] {
    order += 'L';
    Loop().StartLeadingTimer(100, [&] {
      order += 'M';
      Loop().StartLeadingTimer(150, [&] { order += 'N'; });
    });
    Loop().StartLeadingTimer(100, [&] { order += 'O'; });
  });
  Loop().RunUntil(200);
  EXPECT_EQ(order, "LaMObpNpp");
}

TEST_F(LoopTest, InvokeRunsOnTheMainThreadAndWaitsForTheCall) {
  const auto main = std::this_thread::get_id();
  std::thread::id ranOn;
  int64_t returnedAt = -1;
  {
    Participant worker(Clock(), [&] {
      SleepUntil(Clock(), 400);
      EXPECT_TRUE(Loop().Invoke([&] {
        ranOn = std::this_thread::get_id();
        Clock().Spend(50);  // the worker waits through the whole call
      }));
      returnedAt = Clock().NowMs();
    });
    Loop().RunUntil(1000);
  }
  EXPECT_EQ(ranOn, main);
  EXPECT_EQ(returnedAt, 450);
}

TEST_F(LoopTest, InvokeRethrowsTheCallsExceptionInTheCallingThread) {
  std::string caught;
  {
    Participant worker(Clock(), [&] {
      try {
        Loop().Invoke([] { throw std::runtime_error("from the handler"); });
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
    });
    Loop().RunUntil(10);
  }
  EXPECT_EQ(caught, "from the handler");
}

TEST_F(LoopTest, AbandonedInvokeThatHasNotStartedNeverRuns) {
  bool abandon = false;
  bool ran = false;
  bool result = true;
  {
    Participant worker(Clock(), [&] {
      result = Loop().Invoke([&] { ran = true; }, [&] { return abandon; });
    });
    std::unique_lock<std::mutex> lock(Clock().Mutex());
    Clock().Settle(lock);  // the worker now waits for its call
    abandon = true;
    Clock().Notify();
    Clock().Settle(lock);
  }
  Loop().RunUntilIdle();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(result);
}

TEST_F(LoopTest, InvokeOnTheMainThreadSimplyCalls) {
  int calls = 0;
  EXPECT_TRUE(Loop().Invoke([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(LoopTest, VirtualTimeWaitsForABusyParticipant) {
  // The worker computes (no wait) between two sleeps; the loop's timer at
  // 150 must not run before the worker's sleep to 100 has been followed by
  // its next wait.
  std::vector<std::string> events;
  std::mutex eventsMutex;
  auto note = [&](std::string e) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(std::move(e) + "@" + std::to_string(Clock().NowMs()));
  };
  {
    Participant worker(Clock(), [&] {
      SleepUntil(Clock(), 100);
      note("worker");
      SleepUntil(Clock(), 200);
      note("worker");
    });
    Loop().StartTimer(150, 0, [&] { note("timer"); });
    Loop().RunUntil(300);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"worker@100", "timer@150", "worker@200"}));
}

TEST_F(LoopTest, ExceptionsGoToTheHandlerAndTheLoopGoesOn) {
  std::vector<std::string> seen;
  Loop().SetExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::runtime_error& err) {
      seen.push_back(err.what());
    }
  });
  Loop().Post([] { throw std::runtime_error("posted"); });
  Loop().StartTimer(5, 0, [] { throw std::runtime_error("timer"); });
  bool after = false;
  Loop().StartTimer(6, 0, [&] { after = true; });
  Loop().RunUntil(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"posted", "timer"}));
  EXPECT_TRUE(after);
}

TEST_F(LoopTest, WithoutAHandlerAnExceptionLeavesTheLoop) {
  Loop().Post([] { throw std::runtime_error("out"); });
  EXPECT_THROW(Loop().RunUntilIdle(), std::runtime_error);
}

TEST_F(LoopTest, QuitEndsRunAndIsSticky) {
  Loop().StartTimer(70, 0, [&] { Loop().Quit(); });
  Loop().StartTimer(80, 0, [] { FAIL() << "ran after Quit"; });
  Loop().Run();
  EXPECT_EQ(Now(), 70);
  EXPECT_TRUE(Loop().QuitRequested());
  Loop().Run();  // returns at once
  EXPECT_EQ(Now(), 70);
}

TEST_F(LoopTest, QuitFromAnotherThreadEndsRun) {
  Participant worker(Clock(), [&] {
    SleepUntil(Clock(), 1234);
    Loop().Quit();
  });
  Loop().Run();
  EXPECT_EQ(Now(), 1234);
}

TEST_F(LoopTest, InputSourceIsPolledEveryTurnAtItsInterval) {
  struct Input : platform::InputSource {
    std::vector<int64_t> polls;
    platform::Clock* clock;
    void Poll() override { polls.push_back(clock->NowMs()); }
    int64_t PollIntervalMs() const override { return 40; }
  } input;
  input.clock = &Clock();
  Loop().SetInputSource(&input);
  Loop().RunUntil(100);
  Loop().SetInputSource(nullptr);
  ASSERT_GE(input.polls.size(), 3u);
  EXPECT_EQ(input.polls[0], 0);
  EXPECT_EQ(input.polls[1], 40);
  EXPECT_EQ(input.polls[2], 80);
}

// A host that sleeps until its own events arrive: the loop waits there for
// exactly the time to its next timer, never on a polling period, and a call
// posted from another thread ends a wait that has no deadline.
TEST_F(LoopTest, AnInputSourceThatWaitsSleepsUntilTheNextTimerAndPostsWakeIt) {
  struct Input : platform::InputSource {
    platform::VirtualClock* clock = nullptr;
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    bool timedOut = false;
    std::vector<int64_t> waits;
    int polls = 0;
    void Poll() override { ++polls; }
    bool WaitsForInput() const override { return true; }
    void WaitForInput(int64_t timeoutMs) override {
      waits.push_back(timeoutMs);
      if (timeoutMs != platform::kNever) {
        clock->Spend(timeoutMs);
        return;
      }
      std::unique_lock<std::mutex> lock(mutex);
      // Bounded only so that a missing Wake fails the test instead of hanging it.
      if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return wake; })) timedOut = true;
      wake = false;
    }
    void Wake() override {
      std::lock_guard<std::mutex> lock(mutex);
      wake = true;
      woken.notify_all();
    }
  } input;
  input.clock = &Clock();
  std::vector<int64_t> fired;
  std::thread poster;
  bool posted = false;
  Loop().StartTimer(70, 0, [&] { fired.push_back(Now()); });
  Loop().StartTimer(150, 0, [&] {
    fired.push_back(Now());
    poster = std::thread([&] {
      Loop().Post([&] {
        posted = true;
        Loop().Quit();
      });
    });
  });
  Loop().SetInputSource(&input);
  Loop().Run();
  Loop().SetInputSource(nullptr);
  poster.join();
  EXPECT_EQ(fired, (std::vector<int64_t>{70, 150}));
  EXPECT_TRUE(posted);
  EXPECT_FALSE(input.timedOut);
  // The wait with no deadline either ended by the post's Wake or never
  // began (the post came first, so the loop ran it without waiting).
  ASSERT_GE(input.waits.size(), 2u);
  EXPECT_EQ(input.waits[0], 70);
  EXPECT_EQ(input.waits[1], 80);
  for (size_t i = 2; i < input.waits.size(); ++i) EXPECT_EQ(input.waits[i], platform::kNever);
  EXPECT_GE(input.polls, 3);
}

TEST(VirtualClock, CountsParticipantsAndWaiters) {
  platform::VirtualClock clock(1000);
  EXPECT_EQ(clock.NowMs(), 1000);
  EXPECT_EQ(clock.Participants(), 1);
  clock.AddParticipant();
  EXPECT_EQ(clock.Participants(), 2);
  clock.RemoveParticipant();
  EXPECT_EQ(clock.Participants(), 1);
  std::unique_lock<std::mutex> lock(clock.Mutex());
  // Alone, the main thread's wait jumps straight to its deadline.
  EXPECT_FALSE(clock.WaitUntil(lock, 61000, [] { return false; }));
  EXPECT_EQ(clock.NowMs(), 61000);
  EXPECT_TRUE(clock.WaitUntil(lock, platform::kNever, [] { return true; }));
}

// The wait for a deadline is given to the nanosecond: it ends as the
// deadline's millisecond begins. A host that sleeps in whole milliseconds
// gets them rounded up, so it never wakes before the deadline.
TEST(RealClock, TimeUntilADeadlineEndsWhereItsMillisecondBegins) {
  platform::RealClock clock;
  const int64_t before = clock.NowMs();
  const int64_t ns = clock.NsUntil(before + 5);
  const int64_t after = clock.NowMs();
  EXPECT_LE(ns, 5 * int64_t{1000000});
  EXPECT_GT(ns, (before + 5 - after - 1) * int64_t{1000000});
  EXPECT_EQ(clock.NsUntil(before), 0);
  EXPECT_EQ(clock.NsUntil(platform::kNever), platform::kNever);

  platform::VirtualClock virtualClock(1000);
  EXPECT_EQ(virtualClock.NsUntil(1070), 70 * int64_t{1000000});
  EXPECT_EQ(virtualClock.NsUntil(990), 0);
  EXPECT_EQ(virtualClock.NsUntil(platform::kNever), platform::kNever);

  struct Input : platform::InputSource {
    std::vector<int64_t> waits;
    void Poll() override {}
    void WaitForInput(int64_t timeoutMs) override { waits.push_back(timeoutMs); }
  } input;
  for (int64_t timeout : {int64_t{0}, int64_t{1}, int64_t{999999}, int64_t{1000000}, int64_t{1000001},
                          int64_t{70000000}, platform::kNever}) {
    input.WaitForInputNs(timeout);
  }
  EXPECT_EQ(input.waits, (std::vector<int64_t>{0, 1, 1, 1, 2, 70, platform::kNever}));
}

// Timers meant to share a millisecond start where there is room for them:
// asking for more than a millisecond can hold waits for the next one; the
// virtual clock does not move for it.
TEST(RealClock, RoomInAMillisecondIsFoundAtTheStartOfTheNext) {
  platform::RealClock clock;
  const int64_t before = clock.NowMs();
  clock.AwaitRoomInMillisecond(1000001);
  EXPECT_GT(clock.NowMs(), before);
  platform::VirtualClock virtualClock(1000);
  virtualClock.AwaitRoomInMillisecond(1000001);
  EXPECT_EQ(virtualClock.NowMs(), 1000);
}

TEST(RealClock, ReadyPredicateEndsTheWaitAtOnce) {
  platform::RealClock clock;
  std::unique_lock<std::mutex> lock(clock.Mutex());
  const int64_t start = clock.NowMs();
  EXPECT_TRUE(clock.WaitUntil(lock, platform::kNever, [] { return true; }));
  EXPECT_FALSE(clock.WaitUntil(lock, start, [] { return false; }));  // already due
  EXPECT_GE(clock.NowMs(), start);
}

}  // namespace

namespace {

TEST(RealClock, NotifyWakesTheWaitersWhosePredicateHolds) {
  platform::RealClock clock;
  bool first = false, second = false;
  int woken = 0;
  std::thread a([&] {
    std::unique_lock<std::mutex> lock(clock.Mutex());
    EXPECT_TRUE(clock.WaitUntil(lock, platform::kNever, [&] { return first; }));
    ++woken;
    second = true;  // hands on to the main thread's own wait
    clock.Notify();
  });
  {
    std::unique_lock<std::mutex> lock(clock.Mutex());
    first = true;
    clock.Notify();
    EXPECT_TRUE(clock.WaitUntil(lock, platform::kNever, [&] { return second; }));
    EXPECT_EQ(woken, 1);
  }
  a.join();
}

TEST(RealClock, LoopRunsCallsPostedFromAnotherThread) {
  platform::RealClock clock;
  platform::EventLoop loop(clock);
  std::vector<int> got;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) loop.Post([&got, i] { got.push_back(i); });
    EXPECT_TRUE(loop.Invoke([&] { got.push_back(100); }));
    loop.Quit();
  });
  loop.Run();
  poster.join();
  ASSERT_EQ(got.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i);
}

}  // namespace
