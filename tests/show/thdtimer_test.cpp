// TThreadedTimer in virtual time: real worker threads, exact event times.

#include "show/thdtimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/virtual_time_fixture.h"
#include "vcl/SysUtils.h"

namespace {

// The timers sleep on the fixture's virtual clock, which moves on while a test runs the loop, so
// the expected times are exact. Handlers keep a reference to the test's vector, which therefore
// has to be declared before the timer and outlive it.
class ThreadedTimerTest : public VirtualTimeTest {
 protected:
  // A timer whose events are recorded at their virtual times.
  std::unique_ptr<TThreadedTimer> MakeTimer(uint16_t interval, std::vector<int64_t>& at) {
    // Created without an owner, so the unique_ptr alone deletes it.
    auto timer = std::make_unique<TThreadedTimer>(nullptr);
    timer->SetInterval(interval);
    timer->SetOnTimer([this, &at](TComponent*) { at.push_back(Now()); });
    return timer;
  }
  // Runs fn on the main thread at virtual time t (between timer events).
  void At(int64_t t, std::function<void()> fn) { Loop().StartTimer(t, 0, std::move(fn)); }
};

TEST_F(ThreadedTimerTest, DefaultsAndEventsOneIntervalApart) {
  TThreadedTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_FALSE(timer.OnTimer());
  EXPECT_EQ(timer.ThreadPriority(), tpNormal);

  std::vector<int64_t> at;
  TComponent* sender = nullptr;
  timer.SetOnTimer([&](TComponent* s) {
    sender = s;
    at.push_back(Now());
  });
  // Stops halfway through the fourth sleep, so exactly three events are due.
  Loop().RunUntil(3500);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 2000, 3000}));
  EXPECT_EQ(sender, &timer);
}

// An interval of 0 means no events at all, not events as fast as possible. The timer without a
// handler has nothing to record; it only has to get through the run.
TEST_F(ThreadedTimerTest, NoEventsWithoutIntervalEnabledOrHandler) {
  std::vector<int64_t> zero, disabled;
  auto a = MakeTimer(0, zero);
  auto b = MakeTimer(100, disabled);
  b->SetEnabled(false);
  TThreadedTimer noHandler(nullptr);
  noHandler.SetInterval(100);
  Loop().RunUntil(10000);
  EXPECT_TRUE(zero.empty());
  EXPECT_TRUE(disabled.empty());
}

// The sleep starts when the handler returns: the event at 100 ends at 130, so the next comes at
// 230, ends at 260 and is followed by 360. The one after that, at 490, lies past the end of the
// run.
TEST_F(ThreadedTimerTest, NextEventComesOneIntervalAfterTheHandlerReturned) {
  std::vector<int64_t> at;
  TThreadedTimer timer(nullptr);
  timer.SetInterval(100);
  timer.SetOnTimer([&](TComponent*) {
    at.push_back(Now());
    Clock().Spend(30);  // a slow handler stretches the period
  });
  Loop().RunUntil(400);
  EXPECT_EQ(at, (std::vector<int64_t>{100, 230, 360}));
}

// The first event still comes after the default 1000 ms. The handler's new interval applies at
// once, giving 1000 + 3000 = 4000 and then 7000, with no sleep of the old length in between.
TEST_F(ThreadedTimerTest, HandlerThatChangesIntervalChangesTheVeryNextSleep) {
  std::vector<int64_t> at;
  TThreadedTimer timer(nullptr);
  timer.SetOnTimer([&](TComponent* s) {
    at.push_back(Now());
    static_cast<TThreadedTimer*>(s)->SetInterval(3000);
  });
  Loop().RunUntil(8000);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 4000, 7000}));
}

// Both changes fall inside the sleep from 1000 to 2000. The event stays at 2000; a sleep restarted
// by enabling would move it to 2600.
TEST_F(ThreadedTimerTest, DisablingAndEnablingBetweenEventsKeepsTheSleep) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(1000, at);
  At(1300, [&] { timer->SetEnabled(false); });
  At(1600, [&] { timer->SetEnabled(true); });
  Loop().RunUntil(3500);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 2000, 3000}));
}

// The sleep runs out at 2000 while the timer is disabled, so its event is held back and delivered
// at the moment of enabling, 2500. The next full sleep counts from there, to 3500.
TEST_F(ThreadedTimerTest, TimeSpentSuspendedCountsTowardTheSleep) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(1000, at);
  At(1300, [&] { timer->SetEnabled(false); });
  At(2500, [&] { timer->SetEnabled(true); });  // the sleep ended at 2000
  Loop().RunUntil(4000);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 2500, 3500}));
}

// Setting a value the timer already has must not restart its sleep, or the first event would move
// from 1000 to 1700.
TEST_F(ThreadedTimerTest, EqualValuesChangeNothing) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(1000, at);
  At(700, [&] {
    timer->SetEnabled(true);
    timer->SetInterval(1000);
    timer->SetThreadPriority(tpNormal);
  });
  Loop().RunUntil(2000);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 2000}));
}

// Unlike a timer disabled in mid-sleep, this one has no sleep under way when it is enabled again
// at 5500, so it waits a whole interval, until 6500, instead of firing at once.
TEST_F(ThreadedTimerTest, HandlerThatDisablesItsTimerGetsNoMoreAndReenabledStartsAFullSleep) {
  std::vector<int64_t> at;
  TThreadedTimer timer(nullptr);
  timer.SetOnTimer([&](TComponent* s) {
    at.push_back(Now());
    static_cast<TThreadedTimer*>(s)->SetEnabled(false);
  });
  Loop().RunUntil(5500);
  EXPECT_EQ(at, (std::vector<int64_t>{1000}));
  timer.SetEnabled(true);
  Loop().RunUntil(7000);
  EXPECT_EQ(at, (std::vector<int64_t>{1000, 6500}));
}

// A worker that gets to its sleep late (here: busy `late` ms first) still
// ends the sleep one interval after it was resumed, or at once when that
// time has passed: the first event after enabling comes one interval after
// the enabling, however late the system runs the worker.
class LateSleeper : public TThread {
 public:
  LateSleeper(int64_t late, int64_t interval) : TThread(true), late_(late), interval_(interval) {}
  ~LateSleeper() override { WaitFor(); }
  int64_t woke = -1;

 protected:
  void Execute() override {
    Sleep(late_);
    if (SleepFromResume(interval_)) woke = platform::Current().clock->NowMs();
  }

 private:
  int64_t late_, interval_;
};

TEST_F(ThreadedTimerTest, ASleepBegunLateCountsFromTheResume) {
  struct Case {
    int64_t resumeAt, late, interval, woke;
  };
  const Case cases[] = {{0, 30, 50, 50}, {200, 10, 25, 225}, {100, 70, 50, 170}, {0, 0, 40, 40}};
  for (const Case& c : cases) {
    const int64_t start = Now();
    LateSleeper sleeper(c.late, c.interval);
    if (c.resumeAt > 0) Loop().RunUntil(start + c.resumeAt);
    sleeper.Resume();
    Loop().RunUntil(start + 1000);
    EXPECT_EQ(sleeper.woke - start, c.woke) << "resumed at " << c.resumeAt << ", " << c.late << " ms late";
  }
}

// Lets the worker due at time t wake and hand its event over, without the
// loop taking it: the main thread waits on the clock itself.
void LetWorkersHandOver(platform::Clock& clock, int64_t t) {
  // The wait needs the clock's own mutex held. The condition is never true, so only the clock
  // reaching t ends the wait.
  std::unique_lock<std::mutex> lock(clock.Mutex());
  clock.WaitUntil(lock, t, [] { return false; });
}

TEST_F(ThreadedTimerTest, EventHandedOverBeforeADisableIsDropped) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(1000, at);
  // Stops 1 ms before the event, so that the loop does not deliver it and the hand-over below
  // happens outside the loop.
  Loop().RunUntil(999);
  LetWorkersHandOver(Clock(), 1000);
  timer->SetEnabled(false);
  Loop().RunUntil(4000);
  EXPECT_TRUE(at.empty());
  // The worker finished that hand-over and now starts a full sleep.
  timer->SetEnabled(true);
  // Enabled at 4000, so the full sleep ends at 5000; the dropped event does not come back.
  Loop().RunUntil(5500);
  EXPECT_EQ(at, (std::vector<int64_t>{5000}));
}

// The handler deletes the timer at its second event, so a raw pointer is used and the handler
// touches neither the timer nor its sender afterwards.
TEST_F(ThreadedTimerTest, DestroyingFromInsideItsOwnHandlerEndsCleanly) {
  std::vector<int64_t> at;
  TThreadedTimer* timer = new TThreadedTimer(nullptr);
  timer->SetInterval(250);
  timer->SetOnTimer([&](TComponent* s) {
    at.push_back(Now());
    if (at.size() == 2) delete static_cast<TThreadedTimer*>(s);
  });
  Loop().RunUntil(2000);
  EXPECT_EQ(at, (std::vector<int64_t>{250, 500}));
  EXPECT_EQ(Clock().Participants(), 1);  // the worker has ended
}

// The worker has handed over its event and waits for the main thread, which is the very thread
// that destroys the timer. If each waited for the other, the reset would never return.
TEST_F(ThreadedTimerTest, DestroyingWhileTheWorkerWaitsForTheMainThreadDeliversNothing) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(1000, at);
  Loop().RunUntil(999);
  LetWorkersHandOver(Clock(), 1000);
  timer.reset();  // must not wait for the main thread
  Loop().RunUntil(3000);
  EXPECT_TRUE(at.empty());
  // The one participant left is the main thread.
  EXPECT_EQ(Clock().Participants(), 1);
}

TEST_F(ThreadedTimerTest, DestroyingAnEnabledTimerStopsItsEvents) {
  std::vector<int64_t> at;
  auto timer = MakeTimer(100, at);
  // Falls between the events at 300 and 400, so the timer is destroyed in mid-sleep and the event
  // at 400 must not come.
  At(350, [&] { timer.reset(); });
  Loop().RunUntil(1000);
  EXPECT_EQ(at, (std::vector<int64_t>{100, 200, 300}));
}

TEST_F(ThreadedTimerTest, OwnerDestroysItsTimers) {
  std::vector<int64_t> at;
  auto owner = std::make_unique<TComponent>(nullptr);
  // The owner deletes this timer, so the test must not; the event due at 30 is never delivered
  // because the owner goes at 25.
  auto* timer = new TThreadedTimer(owner.get());
  timer->SetInterval(10);
  timer->SetOnTimer([&](TComponent*) { at.push_back(Now()); });
  Loop().RunUntil(25);
  owner.reset();
  Loop().RunUntil(100);
  EXPECT_EQ(at, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(Clock().Participants(), 1);
}

TEST_F(ThreadedTimerTest, RunsTheSameWayEveryTime) {
  // Three timers with intervals that meet: the order of handlers at equal
  // times is fixed.
  std::string first;
  for (int run = 0; run < 20; ++run) {
    // Declared before the timers, whose handlers append to it by reference, so it outlives them.
    std::string order;
    std::vector<std::unique_ptr<TThreadedTimer>> timers;
    const uint16_t intervals[] = {30, 20, 60};
    for (int i = 0; i < 3; ++i) {
      auto t = std::make_unique<TThreadedTimer>(nullptr);
      t->SetInterval(intervals[i]);
      t->SetOnTimer([&order, i](TComponent*) { order += static_cast<char>('a' + i); });
      timers.push_back(std::move(t));
    }
    // The clock is not reset between runs, so each run is measured from its own start.
    const int64_t start = Now();
    Loop().RunUntil(start + 240);
    timers.clear();
    if (run == 0) first = order;
    ASSERT_EQ(order, first) << "run " << run;
  }
  // In 240 ms the intervals of 30, 20 and 60 give 8, 12 and 4 events. All three meet at every
  // multiple of 60, which is where the order could vary.
  EXPECT_EQ(first.size(), 8u + 12u + 4u);
}

// The steps are uneven: the middle five run from -2 to 2, but the two ends jump to -15 and 15, so
// the value cannot be had by an offset from the enumerator.
TEST(ThreadPriority, MapsToTheSystemPriorities) {
  const struct {
    TThreadPriority priority;
    int system;
  } cases[] = {{tpIdle, -15},   {tpLowest, -2},  {tpLower, -1},        {tpNormal, 0},
               {tpHigher, 1},   {tpHighest, 2},  {tpTimeCritical, 15}};
  for (const auto& c : cases) EXPECT_EQ(SystemThreadPriority(c.priority), c.system);
}

TEST_F(ThreadedTimerTest, LowerPriorityWorkerStillDelivers) {
  std::vector<int64_t> at;
  TThreadedTimer timer(nullptr);
  timer.SetThreadPriority(tpLowest);
  timer.SetInterval(50);
  timer.SetOnTimer([&](TComponent*) { at.push_back(Now()); });
  // The priority does not shift the virtual times, and an event due exactly at the end of the run
  // is still delivered.
  Loop().RunUntil(100);
  EXPECT_EQ(at, (std::vector<int64_t>{50, 100}));
}

// An exception that escapes a threaded timer's handler ends the program
// with the "Application Error" box and exit code 1.
TEST_F(ThreadedTimerTest, EscapingExceptionEndsTheProgramWithExitCode1) {
  // The threadsafe style runs the test program afresh for the child instead of only forking, which
  // matters in a process that uses threads. The child sets up its own platform and clock, and
  // exits with 0 if the exception did not end it, which fails the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::Platform p;
        platform::HeadlessTime time(p);
        p.modulePath = "/savers/Demo Show.scr";
        platform::SetCurrent(&p);
        TThreadedTimer timer(nullptr);
        timer.SetInterval(500);
        timer.SetOnTimer([](TComponent*) { StrToInt("12a"); });
        time.loop.RunUntil(10000);
        std::fprintf(stderr, "still running\n");
        std::exit(0);
      },
      testing::ExitedWithCode(1),
      "^message: Application Error: Exception EConvertError in module Demo Show\\.scr at "
      "[0-9A-F]+\\.\n'12a' is not a valid integer value\n$");
}

}  // namespace
