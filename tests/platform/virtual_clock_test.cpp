// The virtual clock's hand-overs: who is woken by a Notify, when the
// wake-ups are delivered, and the one CPU its threads share.

#include "platform/headless/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/virtual_time_fixture.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

TEST(VirtualClock, NotifyLeavesWaitersWhosePredicateIsFalseAsleep) {
  platform::VirtualClock clock;
  bool released = false;
  int unrelated = 0;
  // How often the waiter tested its predicate on its own thread, that is,
  // how often it was woken (plus the test before its first sleep).
  int ownTests = 0;
  {
    Participant waiter(clock, [&] {
      const auto self = std::this_thread::get_id();
      std::unique_lock<std::mutex> lock(clock.Mutex());
      EXPECT_TRUE(clock.WaitUntil(lock, platform::kNever, [&] {
        if (std::this_thread::get_id() == self) ++ownTests;
        return released;
      }));
    });
    std::unique_lock<std::mutex> lock(clock.Mutex());
    clock.Settle(lock);  // the waiter sleeps
    for (int i = 0; i < 10; ++i) {
      ++unrelated;  // a change that concerns some other waiter
      clock.Notify();
      clock.Settle(lock);
    }
    EXPECT_EQ(ownTests, 1);
    released = true;
    clock.Notify();
    clock.Settle(lock);  // the waiter ran to its end
    EXPECT_EQ(ownTests, 2);
  }
  EXPECT_EQ(unrelated, 10);
  EXPECT_EQ(clock.Participants(), 1);
}

TEST(VirtualClock, WakeUpOfANotifyWithoutUnlockComesWithTheNextWait) {
  // Unlock delivers a Notify's wake-ups; a plain unlock leaves them for the
  // next wait of any thread, which must still deliver them.
  platform::VirtualClock clock;
  bool go = false;
  bool ran = false;
  {
    Participant worker(clock, [&] {
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.WaitUntil(lock, platform::kNever, [&] { return go; });
      ran = true;
    });
    {
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.Settle(lock);
    }
    {
      std::lock_guard<std::mutex> lock(clock.Mutex());
      go = true;
      clock.Notify();
    }
    std::unique_lock<std::mutex> lock(clock.Mutex());
    clock.Settle(lock);
    EXPECT_TRUE(ran);
  }
}

TEST(VirtualClock, EqualDeadlinesWakeInTheOrderTheWaitsBegan) {
  // Three workers sleep to the same millisecond; each starts its sleep
  // after the previous one, so they wake in that order, every time.
  for (int run = 0; run < 20; ++run) {
    platform::VirtualClock clock;
    std::vector<int> order;
    {
      std::vector<std::unique_ptr<Participant>> workers;
      for (int i = 0; i < 3; ++i) {
        workers.push_back(std::make_unique<Participant>(clock, [&clock, &order, i] {
          std::unique_lock<std::mutex> lock(clock.Mutex());
          EXPECT_FALSE(clock.WaitUntil(lock, 500, [] { return false; }));
          order.push_back(i);
        }));
        std::unique_lock<std::mutex> lock(clock.Mutex());
        clock.Settle(lock);  // worker i sleeps before the next one starts
      }
      std::unique_lock<std::mutex> lock(clock.Mutex());
      EXPECT_FALSE(clock.WaitUntil(lock, 500, [] { return false; }, platform::WaitKind::kRunEnd));
      clock.Settle(lock);
    }
    ASSERT_EQ(order, (std::vector<int>{0, 1, 2})) << "run " << run;
    EXPECT_EQ(clock.NowMs(), 500);
  }
}

TEST(VirtualClock, SettledWaitTakesItsPlaceAfterTheWorkersItLetRun) {
  // The main thread wakes a worker and waits at once; the worker's next
  // sleep to the same millisecond began first as far as order goes, as if
  // the main thread had settled before its wait. A plain wait begun before
  // the worker's keeps the first place.
  for (bool settled : {true, false}) {
    platform::VirtualClock clock;
    std::vector<std::string> order;
    bool go = false;
    {
      Participant worker(clock, [&] {
        std::unique_lock<std::mutex> lock(clock.Mutex());
        clock.WaitUntil(lock, platform::kNever, [&] { return go; });
        clock.WaitUntil(lock, 100, [] { return false; });
        order.push_back("worker");
      });
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.Settle(lock);
      go = true;
      clock.Notify();
      const auto never = [] { return false; };
      if (settled) {
        EXPECT_FALSE(clock.WaitSettledUntil(lock, 100, never));
      } else {
        EXPECT_FALSE(clock.WaitUntil(lock, 100, never));
      }
      order.push_back("main");
      clock.WaitUntil(lock, 200, never);  // lets a worker still asleep finish
    }
    const std::vector<std::string> expected =
        settled ? std::vector<std::string>{"worker", "main"} : std::vector<std::string>{"main", "worker"};
    EXPECT_EQ(order, expected) << (settled ? "settled" : "plain");
  }
}

TEST(VirtualClock, SettledWaitEndedByItsPredicateStillLetsTheWorkerSettle) {
  // The predicate already holds when the settled wait begins: it returns
  // true, but only once the woken worker waits again.
  platform::VirtualClock clock;
  bool go = false;
  bool workerWaitsAgain = false;
  {
    Participant worker(clock, [&] {
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.WaitUntil(lock, platform::kNever, [&] { return go; });
      workerWaitsAgain = true;
      clock.WaitUntil(lock, 50, [] { return false; });
    });
    std::unique_lock<std::mutex> lock(clock.Mutex());
    clock.Settle(lock);
    go = true;
    clock.Notify();
    EXPECT_TRUE(clock.WaitSettledUntil(lock, 1000, [] { return true; }));
    EXPECT_TRUE(workerWaitsAgain);
    EXPECT_EQ(clock.NowMs(), 0);
    clock.WaitUntil(lock, 60, [] { return false; });
    clock.Unlock(lock);
  }
  EXPECT_EQ(clock.NowMs(), 60);
}

#ifdef __linux__
int CpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return -1;
  return CPU_COUNT(&set);
}

int OnlyCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof(set), &set);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return -1;
}

TEST(VirtualClock, ItsThreadsShareOneCpuAndTheMainThreadGetsItsOwnBack) {
  const int before = CpuCount();
  const int policyBefore = sched_getscheduler(0);
  ASSERT_GT(before, 0);
  int workerCpus = 0, workerCpu = -2, workerPolicy = -1;
  {
    platform::VirtualClock clock;
    EXPECT_EQ(CpuCount(), 1);
    EXPECT_EQ(sched_getscheduler(0), SCHED_BATCH);
    const int mainCpu = OnlyCpu();
    {
      Participant worker(clock, [&] {
        std::unique_lock<std::mutex> lock(clock.Mutex());
        clock.WaitUntil(lock, 10, [] { return false; });  // the first wait pins
        workerCpus = CpuCount();
        workerCpu = OnlyCpu();
        workerPolicy = sched_getscheduler(0);
      });
      std::unique_lock<std::mutex> lock(clock.Mutex());
      clock.WaitUntil(lock, 20, [] { return false; });
    }
    EXPECT_EQ(workerCpus, 1);
    EXPECT_EQ(workerCpu, mainCpu);
    EXPECT_EQ(workerPolicy, SCHED_BATCH);
  }
  EXPECT_EQ(CpuCount(), before);
  EXPECT_EQ(sched_getscheduler(0), policyBefore);
}
#endif

}  // namespace
