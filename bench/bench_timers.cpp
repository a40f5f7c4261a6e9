// Timer accuracy and idle cost on the real clock.
//
// Lateness: how long after its due time each of 400 events of a 25 ms timer
// starts (the frame timer: due one interval after the previous start; the
// threaded timer: one interval after the previous handler returned). The
// baseline is the OS's own sleep in a plain loop to absolute deadlines 25 ms
// apart (clock_nanosleep with TIMER_ABSTIME), in the same run; the counters
// give median and 99th percentile in microseconds and their ratio to the
// baseline's.
//
// Idle cost: CPU time per second of wall time of a loop with 25 threaded
// timers enabled at long intervals (their workers asleep), against a
// process that only sleeps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "scrplus/ScrTimer.h"
#include "show/thdtimer.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kEvents = 400;
constexpr auto kInterval = std::chrono::milliseconds(25);

struct Percentiles {
  double median;
  double p99;
};

Percentiles Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

double Micros(Steady::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A real-time platform for one measurement.
struct RealTime {
  RealTime() {
    p.clock = &clock;
    p.loop = &loop;
    platform::SetCurrent(&p);
  }
  ~RealTime() { platform::SetCurrent(nullptr); }
  platform::Platform p;
  platform::RealClock clock;
  platform::EventLoop loop{clock};
};

// The baseline: a thread sleeping to absolute deadlines kInterval apart
// with clock_nanosleep, so that its own slack does not push the next
// deadline on; lateness is each wake-up's distance from its deadline.
Percentiles SleepBaseline() {
  std::vector<double> late;
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  const long intervalNs = std::chrono::duration_cast<std::chrono::nanoseconds>(kInterval).count();
  for (int i = 0; i < kEvents; ++i) {
    due.tv_nsec += intervalNs;
    while (due.tv_nsec >= 1'000'000'000) {
      due.tv_nsec -= 1'000'000'000;
      ++due.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    late.push_back(static_cast<double>(now.tv_sec - due.tv_sec) * 1e6 +
                   static_cast<double>(now.tv_nsec - due.tv_nsec) / 1e3);
  }
  return Summarise(late);
}

Percentiles ScrTimerLateness() {
  RealTime time;
  std::vector<double> late;
  Steady::time_point due;
  TScrTimer timer(nullptr);
  timer.SetInterval(25);
  timer.SetOnTimer([&](TComponent*) {
    const auto now = Steady::now();
    late.push_back(Micros(now - due));
    due = now + kInterval;
    if (late.size() == kEvents) time.loop.Quit();
  });
  due = Steady::now() + kInterval;
  time.loop.Run();
  return Summarise(late);
}

Percentiles ThreadedTimerLateness() {
  RealTime time;
  std::vector<double> late;
  Steady::time_point due;
  TThreadedTimer timer(nullptr);
  timer.SetInterval(25);
  due = Steady::now() + kInterval;
  timer.SetOnTimer([&](TComponent*) {
    late.push_back(Micros(Steady::now() - due));
    if (late.size() == kEvents) time.loop.Quit();
    due = Steady::now() + kInterval;  // the next sleep starts after we return
  });
  time.loop.Run();
  timer.SetEnabled(false);
  return Summarise(late);
}

void Report(benchmark::State& state, Percentiles p, Percentiles base) {
  state.counters["median_us"] = p.median;
  state.counters["p99_us"] = p.p99;
  state.counters["sleep_median_us"] = base.median;
  state.counters["sleep_p99_us"] = base.p99;
  state.counters["median_vs_sleep"] = base.median > 0 ? p.median / base.median : 0;
  state.counters["p99_vs_sleep"] = base.p99 > 0 ? p.p99 / base.p99 : 0;
}

void BM_ScrTimerLateness25ms(benchmark::State& state) {
  for (auto _ : state) {
    const Percentiles base = SleepBaseline();
    Report(state, ScrTimerLateness(), base);
  }
}
BENCHMARK(BM_ScrTimerLateness25ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreadedTimerLateness25ms(benchmark::State& state) {
  for (auto _ : state) {
    const Percentiles base = SleepBaseline();
    Report(state, ThreadedTimerLateness(), base);
  }
}
BENCHMARK(BM_ThreadedTimerLateness25ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds per wall second between two points.
struct CpuMark {
  double cpu = ProcessCpuSeconds();
  Steady::time_point wall = Steady::now();
  double PerSecondUntilNow() const {
    const double seconds = std::chrono::duration<double>(Steady::now() - wall).count();
    return (ProcessCpuSeconds() - cpu) / seconds;
  }
};

void BM_IdleLoopWith25Timers(benchmark::State& state) {
  for (auto _ : state) {
    CpuMark sleepMark;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double base = sleepMark.PerSecondUntilNow();
    double idle = 0;
    {
      RealTime time;
      std::vector<std::unique_ptr<TThreadedTimer>> timers;
      for (int i = 0; i < 25; ++i) {
        auto t = std::make_unique<TThreadedTimer>(nullptr);
        t->SetInterval(60000);
        t->SetOnTimer([](TComponent*) {});
        timers.push_back(std::move(t));
      }
      // Let the workers reach their sleeps: the idle state is what counts.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Measured up to the end of the idle second, before the quit wakes
      // everyone.
      CpuMark idleMark;
      time.loop.StartTimer(time.clock.NowMs() + 1000, 0, [&] {
        idle = idleMark.PerSecondUntilNow();
        time.loop.Quit();
      });
      time.loop.Run();
    }
    state.counters["cpu_ms_per_s"] = idle * 1000;
    state.counters["sleep_cpu_ms_per_s"] = base * 1000;
  }
}
BENCHMARK(BM_IdleLoopWith25Timers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
