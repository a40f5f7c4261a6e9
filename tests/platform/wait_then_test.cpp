// Clock::WaitThen on the virtual clock: when the first wait's predicate is
// made true by another thread's Notify, the follow-on wait begins there,
// without waking the waiting thread; and how each kind of ending is told.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/headless/virtual_clock.h"
#include "platform/loop.h"
#include "platform/virtual_time_fixture.h"

namespace {

struct Case {
  const char* name;
  bool followOn;    // then() asks for a follow-on wait
  bool stopAtOnce;  // the follow-on's predicate is already true
  platform::WaitEnd end;
  int64_t endMs;      // when the wait ended
  int waitingAfter;   // waiters right after the Notify (1: still asleep)
  int ownTests;       // the first predicate's tests on the waiting thread
};

TEST(VirtualClockWaitThen, TheFollowOnBeginsAtTheNotifyWithoutWakingTheThread) {
  const Case cases[] = {
      {"sleeps on", true, false, platform::WaitEnd::kFollowOnTimedOut, 50, 1, 1},
      {"stopped at once", true, true, platform::WaitEnd::kFollowOnReady, 0, 0, 1},
      {"no follow-on", false, false, platform::WaitEnd::kReady, 0, 0, 1},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    bool go = false;
    bool stop = c.stopAtOnce;
    int ownTests = 0;
    platform::WaitEnd end = platform::WaitEnd::kTimedOut;
    int64_t endMs = -1;
    int waitingAfter = -1;
    {
      Participant waiter(clock, [&] {
        const auto self = std::this_thread::get_id();
        const std::function<bool()> stopped = [&] { return stop; };
        const std::function<bool()> going = [&] {
          if (std::this_thread::get_id() == self) ++ownTests;
          return go;
        };
        const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
          next.deadlineMs = clock.NowMs() + 50;
          next.ready = &stopped;
          return c.followOn;
        };
        platform::FollowOn first;
        first.ready = &going;
        first.then = &then;
        std::unique_lock<std::mutex> lock(clock.Mutex());
        end = clock.WaitThen(lock, first);
        endMs = clock.NowMs();
      });
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.Settle(lock);  // the waiter sleeps
      go = true;
      clock.Notify();
      // A plain unlock: the wake-ups Notify made wait for the next wait.
      lock.unlock();
      waitingAfter = clock.Waiting();
      lock.lock();
      clock.WaitUntil(lock, 100, [] { return false; });
      EXPECT_EQ(clock.NowMs(), 100) << c.name;
    }
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(endMs, c.endMs) << c.name;
    EXPECT_EQ(waitingAfter, c.waitingAfter) << c.name;
    EXPECT_EQ(ownTests, c.ownTests) << c.name;
  }
}

TEST(VirtualClockWaitThen, AFirstWaitThatTimesOutHasNoFollowOn) {
  platform::VirtualClock clock;
  bool asked = false;
  platform::WaitEnd end = platform::WaitEnd::kReady;
  {
    Participant waiter(clock, [&] {
      const std::function<bool()> never = [] { return false; };
      const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn&) {
        asked = true;
        return true;
      };
      platform::FollowOn first;
      first.deadlineMs = 30;
      first.ready = &never;
      first.then = &then;
      std::unique_lock<std::mutex> lock(clock.Mutex());
      end = clock.WaitThen(lock, first);
    });
    std::unique_lock<std::mutex> lock(clock.Mutex());
    clock.WaitUntil(lock, 100, [] { return false; });
  }
  EXPECT_EQ(end, platform::WaitEnd::kTimedOut);
  EXPECT_FALSE(asked);
}

TEST(VirtualClockWaitThen, AStageDueAtItsDeadlineGoesOnWhereTimeMovesOnWithoutWakingTheThread) {
  // A sleep of 20 ms, three times over: each time its deadline passes,
  // due() (on the thread that moves time on) begins the next one.
  platform::VirtualClock clock;
  std::vector<int64_t> dueAt;
  int onTheSleeper = 0;  // due() calls on the sleeping thread
  int woken = 0;
  platform::WaitEnd end = platform::WaitEnd::kReady;
  int64_t endMs = -1;
  {
    Participant sleeper(clock, [&] {
      const std::function<bool()> never = [] { return false; };
      const auto self = std::this_thread::get_id();
      std::function<bool(platform::FollowOn&)> due;
      due = [&](platform::FollowOn& next) {
        dueAt.push_back(clock.NowMs());
        if (std::this_thread::get_id() == self) ++onTheSleeper;
        if (dueAt.size() == 3) return false;
        next.deadlineMs = clock.NowMs() + 20;
        next.ready = &never;
        next.due = &due;
        return true;
      };
      platform::FollowOn first;
      first.deadlineMs = 20;
      first.ready = &never;
      first.due = &due;
      std::unique_lock<std::mutex> lock(clock.Mutex());
      end = clock.WaitThen(lock, first);
      ++woken;
      endMs = clock.NowMs();
    });
    std::unique_lock<std::mutex> lock(clock.Mutex());
    clock.Settle(lock);  // the sleeper waits: this thread moves time on
    clock.WaitUntil(lock, 100, [] { return false; });
  }
  EXPECT_EQ(dueAt, (std::vector<int64_t>{20, 40, 60}));
  EXPECT_EQ(onTheSleeper, 0);
  EXPECT_EQ(end, platform::WaitEnd::kTimedOut);
  EXPECT_EQ(endMs, 60);
  EXPECT_EQ(woken, 1);
}

TEST(RealClockWaitThen, WaitsTheFollowOnOnTheWaitingThread) {
  platform::RealClock clock;
  std::unique_lock<std::mutex> lock(clock.Mutex());
  const std::function<bool()> yes = [] { return true; };
  const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
    next.ready = &yes;
    return true;
  };
  platform::FollowOn first;
  first.ready = &yes;
  first.then = &then;
  EXPECT_EQ(clock.WaitThen(lock, first), platform::WaitEnd::kFollowOnReady);
}

// Takes the clock's mutex as soon as seen() holds under it (another thread
// changes what it reads under the same mutex) and returns it held.
std::unique_lock<std::mutex> LockWhen(platform::RealClock& clock, const std::function<bool()>& seen) {
  for (;;) {
    std::unique_lock<std::mutex> lock(clock.Mutex());
    if (seen()) return lock;
    lock.unlock();
    std::this_thread::yield();
  }
}

// On the real clock a stage's deadline is the main loop's to pass: the
// waiting thread sleeps on, and RunDueStages runs due() on the calling
// thread. Deadlines lie in the past here, so nothing waits for real time.
TEST(RealClockWaitThen, AStageDueGoesOnWhereTheLoopRunsItWithoutWakingTheThread) {
  platform::RealClock clock;
  int ownTests = 0;   // the first predicate, tested on the waiting thread
  int dueHere = 0;    // due() on this (the loop's) thread
  int dueThere = 0;   // due() on the waiting thread
  bool go = false;
  platform::WaitEnd end = platform::WaitEnd::kReady;
  const auto here = std::this_thread::get_id();
  std::thread waiter([&] {
    const auto self = std::this_thread::get_id();
    const std::function<bool()> going = [&] {
      if (std::this_thread::get_id() == self) ++ownTests;
      return go;
    };
    const std::function<bool()> never = [] { return false; };
    const std::function<bool(platform::FollowOn&)> due = [&](platform::FollowOn&) {
      ++(std::this_thread::get_id() == here ? dueHere : dueThere);
      return false;
    };
    const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
      next.deadlineMs = clock.NowMs();  // due at once, but within the loop's grace
      next.ready = &never;
      next.due = &due;
      return true;
    };
    platform::FollowOn first;
    first.ready = &going;
    first.then = &then;
    std::unique_lock<std::mutex> lock(clock.Mutex());
    end = clock.WaitThen(lock, first);
  });
  // The waiter tests its predicate once under the mutex, which it holds
  // until it waits: once the test is seen, it waits.
  {
    std::unique_lock<std::mutex> lock = LockWhen(clock, [&] { return ownTests > 0; });
    go = true;
    clock.Notify();  // begins the stage here
    EXPECT_EQ(clock.RunDueStages(lock), platform::kNever);
    clock.Unlock(lock);
  }
  waiter.join();
  EXPECT_EQ(end, platform::WaitEnd::kFollowOnTimedOut);
  EXPECT_EQ(ownTests, 1);
  EXPECT_EQ(dueHere, 1);
  EXPECT_EQ(dueThere, 0);
}

TEST(RealClockWaitThen, AStageNotDueYetIsLeftAloneAndItsDeadlineReturned) {
  platform::RealClock clock;
  bool stop = false;
  int dues = 0;
  int64_t deadline = 0;
  platform::WaitEnd end = platform::WaitEnd::kReady;
  {
    std::unique_lock<std::mutex> lock(clock.Mutex());
    EXPECT_EQ(clock.RunDueStages(lock), platform::kNever);  // no stage at all
  }
  std::thread waiter([&] {
    const std::function<bool()> yes = [] { return true; };
    const std::function<bool()> stopped = [&] { return stop; };
    const std::function<bool(platform::FollowOn&)> due = [&](platform::FollowOn&) {
      ++dues;
      return false;
    };
    const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
      deadline = next.deadlineMs = clock.NowMs() + 600000;
      next.ready = &stopped;
      next.due = &due;
      return true;
    };
    platform::FollowOn first;
    first.ready = &yes;
    first.then = &then;
    std::unique_lock<std::mutex> lock(clock.Mutex());
    end = clock.WaitThen(lock, first);
  });
  {
    std::unique_lock<std::mutex> lock = LockWhen(clock, [&] { return deadline != 0; });
    EXPECT_EQ(clock.RunDueStages(lock), deadline);
    stop = true;  // ends the stage by its predicate
    clock.Notify();
    clock.Unlock(lock);
  }
  waiter.join();
  EXPECT_EQ(end, platform::WaitEnd::kFollowOnReady);
  EXPECT_EQ(dues, 0);
}

// Without a loop that turns, the waiting thread passes a stage's deadline
// itself, kLateMs after it.
TEST(RealClockWaitThen, AStageTheLoopLeavesLateGoesOnOnTheWaitingThread) {
  platform::RealClock clock;
  const auto self = std::this_thread::get_id();
  int dueHere = 0, calls = 0;
  const std::function<bool()> yes = [] { return true; };
  const std::function<bool()> never = [] { return false; };
  const std::function<bool(platform::FollowOn&)> due = [&](platform::FollowOn& next) {
    if (std::this_thread::get_id() == self) ++dueHere;
    // Once more, then the chain ends.
    if (++calls == 2) return false;
    next.deadlineMs = clock.NowMs() - 2 * platform::RealClock::kLateMs;
    next.ready = &never;
    next.due = &due;
    return true;
  };
  const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
    next.deadlineMs = clock.NowMs() - 2 * platform::RealClock::kLateMs;
    next.ready = &never;
    next.due = &due;
    return true;
  };
  platform::FollowOn first;
  first.ready = &yes;
  first.then = &then;
  std::unique_lock<std::mutex> lock(clock.Mutex());
  EXPECT_EQ(clock.WaitThen(lock, first), platform::WaitEnd::kTimedOut);
  EXPECT_EQ(dueHere, 2);
}

// A worker's calls through InvokeThen on a real-clock loop: each call, the
// sleep after it and the next call all happen on the main thread; the
// worker wakes once, when its chain ends.
TEST(RealClockWaitThen, AWorkersCallsAndSleepsRunOnTheLoopWithoutWakingTheWorker) {
  platform::RealClock clock;
  platform::EventLoop loop(clock);
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> calls;
  int offMain = 0;  // then() or again() away from the main thread
  platform::WaitEnd end = platform::WaitEnd::kReady;
  const std::function<bool()> never = [] { return false; };
  std::thread worker([&] {
    const std::function<bool(platform::FollowOn&)> then = [&](platform::FollowOn& next) {
      if (std::this_thread::get_id() != mainThread) ++offMain;
      next.deadlineMs = clock.NowMs();  // a sleep of 0 ms
      next.ready = &never;
      return true;
    };
    const std::function<bool()> again = [&] {
      if (std::this_thread::get_id() != mainThread) ++offMain;
      return calls.size() < 5;
    };
    end = loop.InvokeThen([&] { calls.push_back(static_cast<int>(calls.size())); }, nullptr, then, again);
    loop.Quit();
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(end, platform::WaitEnd::kFollowOnTimedOut);
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(offMain, 0);
}

}  // namespace
