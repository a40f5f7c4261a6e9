// The headless virtual clock under a whole show and under bare timers.
//
// - VirtualClock/Show10Min: ten virtual minutes of a show with a start-up
//   picture, three backgrounds, three logos (two threaded timers each),
//   music and a moving video, played by the engine's entry on the headless
//   platform. wall_ms and cpu_ms are the run's wall and process CPU time,
//   switches the context switches of all its threads, turns the main
//   loop's turns. The baseline, measured in the same iteration, is the same
//   number of loop turns on the same clock with no worker threads (one
//   periodic loop timer); x_loop is the show's wall time over it. user_ms
//   is mostly the show's own drawing, sys_ms mostly the hand-overs.
// - VirtualClock/ThreadedTimers: nine threaded timers at the show's
//   intervals with empty handlers for ten virtual minutes: the hand-over
//   cost alone, against as many events from loop timers (x_loop).
//   zembra_bench --benchmark_filter=VirtualClock

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/headless/headless_loop.h"
#include "platform/platform.h"
#include "show/thdtimer.h"
#include "show_fixture.h"

namespace {

using Steady = std::chrono::steady_clock;
using namespace showfixture;

constexpr int64_t kTenMinutes = 10 * 60 * 1000;

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Ms(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
}

// What one measured stretch cost. User time is the show's own work (and
// the clock's bookkeeping), system time above all the hand-overs.
struct Cost {
  double wallMs = 0;
  double cpuMs = 0;
  double userMs = 0;
  double sysMs = 0;
  long switches = 0;
};

template <typename Body>
Cost Measure(Body body) {
  rusage usage0, usage1;
  const auto wall0 = Steady::now();
  const double cpu0 = CpuMs();
  getrusage(RUSAGE_SELF, &usage0);
  body();
  getrusage(RUSAGE_SELF, &usage1);
  Cost c;
  c.wallMs = std::chrono::duration<double, std::milli>(Steady::now() - wall0).count();
  c.cpuMs = CpuMs() - cpu0;
  c.userMs = Ms(usage1.ru_utime) - Ms(usage0.ru_utime);
  c.sysMs = Ms(usage1.ru_stime) - Ms(usage0.ru_stime);
  c.switches = (usage1.ru_nvcsw + usage1.ru_nivcsw) - (usage0.ru_nvcsw + usage0.ru_nivcsw);
  return c;
}

void Report(benchmark::State& state, const Cost& c) {
  state.SetIterationTime(c.wallMs / 1e3);
  state.counters["wall_ms"] = c.wallMs;
  state.counters["cpu_ms"] = c.cpuMs;
  state.counters["user_ms"] = c.userMs;
  state.counters["sys_ms"] = c.sysMs;
  state.counters["switches"] = static_cast<double>(c.switches);
}

// The show of the soak test: every element, three logos with two frames.
std::string WriteShow(const TempDir& dir) { return EveryElementShow().Write(dir); }

// Runs `turns` turns of a loop on a fresh virtual clock with one periodic
// loop timer and no other thread.
void RunLoopTurns(uint64_t turns) {
  platform::Platform p;
  platform::HeadlessTime time(p);
  uint64_t calls = 0;
  time.loop.StartTimer(1, 1, [&] { ++calls; });
  const uint64_t start = time.loop.Turns();
  while (time.loop.Turns() - start < turns) time.loop.RunUntil(time.clock.NowMs() + 1);
  benchmark::DoNotOptimize(calls);
}

void BM_Show10Min(benchmark::State& state) {
  TempDir dir;
  const std::string scr = WriteShow(dir);
  for (auto _ : state) {
    uint64_t turns = 0;
    std::multimap<int64_t, Probe> probes;
    probes.insert({kTenMinutes, [&turns](platform::HeadlessPlatform& h) { turns = h.Loop().Turns(); }});
    RunResult run;
    const Cost show = Measure([&] { run = RunShow(scr, RunOptions(), {}, probes, kTenMinutes); });
    if (run.exitCode != 0 || !run.messages.empty()) {
      state.SkipWithError("the show did not run cleanly");
      break;
    }
    const Cost loop = Measure([&] { RunLoopTurns(turns); });
    Report(state, show);
    state.counters["turns"] = static_cast<double>(turns);
    state.counters["loop_ms"] = loop.wallMs;
    state.counters["x_loop"] = show.wallMs / loop.wallMs;
  }
}
BENCHMARK(BM_Show10Min)
    ->Name("VirtualClock/Show10Min")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The show's threaded timers: three logos' motion (30, 40, 50 ms) and
// transition steps (40 ms), the video's motion (50 ms), music and start-up.
constexpr uint16_t kIntervals[] = {30, 40, 50, 40, 40, 40, 50, 1000, 1500};

void BM_ThreadedTimers(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t events = 0;
    const Cost threaded = Measure([&] {
      platform::Platform p;
      platform::HeadlessTime time(p);
      platform::SetCurrent(&p);
      {
        std::vector<std::unique_ptr<TThreadedTimer>> timers;
        for (uint16_t interval : kIntervals) {
          auto t = std::make_unique<TThreadedTimer>(nullptr);
          t->SetInterval(interval);
          t->SetOnTimer([&events](TComponent*) { ++events; });
          timers.push_back(std::move(t));
        }
        time.loop.RunUntil(kTenMinutes);
      }
      platform::SetCurrent(nullptr);
    });
    uint64_t calls = 0;
    const Cost loop = Measure([&] {
      platform::Platform p;
      platform::HeadlessTime time(p);
      for (uint16_t interval : kIntervals) time.loop.StartTimer(interval, interval, [&calls] { ++calls; });
      while (calls < events) time.loop.RunUntil(time.clock.NowMs() + 1);
    });
    Report(state, threaded);
    state.counters["events"] = static_cast<double>(events);
    state.counters["loop_ms"] = loop.wallMs;
    state.counters["x_loop"] = threaded.wallMs / loop.wallMs;
  }
}
BENCHMARK(BM_ThreadedTimers)
    ->Name("VirtualClock/ThreadedTimers")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
