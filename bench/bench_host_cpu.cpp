// The Linux host's CPU while it plays, against the least a program can do
// to show a changing full frame every 25 ms (bench/reference/
// sdl_full_frame.cpp), both on the private X server of bench/host_bench.sh:
// - Host/ShowCpu/Idle: a still background, against the reference showing
//   its frame once and then only waiting for events every 25 ms.
// - Host/ShowCpu/Transitions: 1080p backgrounds following each other at
//   once through a wipe, a box, the iris, blocks, a slide and the dissolve.
// - Host/ShowCpu/Logos11: 11 masked logos of 160 x 160 moving over a still
//   background, against the reference moving 11 boxes of that size over
//   its still frame ("boxes").
// - Host/ShowCpu/PanZoom: pan-zoomed pictures cross-fading into each other
//   (a new frame every 25 ms; goal: at most 2 x the reference).
// The screen is bench/host_bench.sh's (ZEMBRA_BENCH_SCREEN, 1920x1080 by
// default); the shows' pictures are of its size.
// Each iteration runs the engine executable with the show and then the
// reference, each for the benchmark's argument in seconds after a 2 s
// start; CPU is the run time of all their threads and of the X server's
// (schedstat nanoseconds). Counters: cpu_percent and x_cpu_percent of one
// core for the engine and the server while the engine plays, ref_percent
// and ref_x_percent for the reference, x_ref = engine over reference and
// x_ref_total the same with the server's share on both sides;
// over_ref_percent = cpu_percent - ref_percent. main_wakeups_per_s and
// other_wakeups_per_s: the engine's voluntary context switches a second,
// of its main thread and of all its other threads (ref_main_wakeups_per_s
// the reference's).
// ZEMBRA_BENCH_ENGINE_PATH runs another engine executable (an older build).
// - Host/ShowMemory: the engine's peak resident memory (VmHWM) playing the
//   transition show for the argument's seconds, in MiB (peak_mib; goals at
//   1920 x 1080 <= 110, at 3840 x 2160 <= 250: goal_mib, and x_goal the
//   peak over it), and the reference's (ref_peak_mib). Three runs at 4K:
//   ZEMBRA_BENCH_SCREEN=3840x2160 bench/host_bench.sh build
//   --benchmark_filter=Host/ShowMemory --benchmark_repetitions=3
//   bench/host_bench.sh build --benchmark_filter=Host/ShowCpu

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_shows.h"
#include "proc_cpu.h"
#include "show/logo.h"

namespace {

using WallClock = std::chrono::steady_clock;

// The screen's size, as host_bench.sh made it.
int ScreenSide(bool height) {
  int w = 1920, h = 1080;
  if (const char* text = std::getenv("ZEMBRA_BENCH_SCREEN"); text != nullptr) std::sscanf(text, "%dx%d", &w, &h);
  return height ? h : w;
}
const int kWidth = ScreenSide(false);
const int kHeight = ScreenSide(true);

pid_t XServer() {
  const char* text = std::getenv("ZEMBRA_BENCH_X_SERVER_PID");
  return text != nullptr ? static_cast<pid_t>(std::atoi(text)) : 0;
}

std::string Engine() {
  const char* other = std::getenv("ZEMBRA_BENCH_ENGINE_PATH");
  return other != nullptr ? other : ZEMBRA_BENCH_ENGINE;
}

struct Share {
  double self = 0;    // percent of one core
  double server = 0;  // the X server's, meanwhile
  double mainWakeUps = 0;   // a second
  double otherWakeUps = 0;  // a second
  double peakMib = 0;       // VmHWM at the end
  bool ok = false;
};

// Starts program with its arguments in dir's environment, measures it from
// 2 s in for `seconds`, then stops it with SIGTERM.
Share Measure(const std::string& dir, const std::string& program, const std::string& argument,
              const std::string& option, int seconds) {
  Share share;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("TMPDIR", dir.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execl(program.c_str(), program.c_str(), argument.c_str(), option.empty() ? nullptr : option.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const benchcpu::WakeUps wake0 = benchcpu::ProcessWakeUps(pid);
  const double self0 = benchcpu::ProcessCpuSeconds(pid), server0 = benchcpu::ProcessCpuSeconds(XServer());
  const auto wall0 = WallClock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double self1 = benchcpu::ProcessCpuSeconds(pid), server1 = benchcpu::ProcessCpuSeconds(XServer());
  const benchcpu::WakeUps wake1 = benchcpu::ProcessWakeUps(pid);
  share.peakMib = static_cast<double>(benchcpu::PeakResidentKb(pid)) / 1024;
  const double wall = std::chrono::duration<double>(WallClock::now() - wall0).count();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (self0 < 0 || self1 < 0) return share;
  share.self = 100 * (self1 - self0) / wall;
  share.server = server0 >= 0 && server1 >= 0 ? 100 * (server1 - server0) / wall : 0;
  share.mainWakeUps = static_cast<double>(wake1.main - wake0.main) / wall;
  share.otherWakeUps = static_cast<double>(wake1.others - wake0.others) / wall;
  share.ok = true;
  return share;
}

showfixture::ShowBuilder TransitionShow() {
  showfixture::ShowBuilder show;
  const int effects[] = {2, 16, 34, 29, 17, 10};  // wipe, box, iris, blocks, slide, dissolve
  for (int n = 0; n < 6; ++n) {
    showfixture::Background b;
    b.jpeg = benchshows::Picture(kWidth, kHeight, n);
    b.effect = effects[n];
    b.blockX = b.blockY = 64;
    b.displayTime = 1;  // the next transition starts at once
    show.AddBackground(b);
  }
  return show;
}

showfixture::ShowBuilder LogoShow() {
  showfixture::ShowBuilder show = benchshows::StillShow(kWidth, kHeight, 0);
  for (int l = 0; l < kMaxLogos; ++l) {
    showfixture::Logo logo;
    logo.boxWidth = logo.boxHeight = 160;
    logo.masked = true;
    logo.motionMode = 1 + l % 2;  // bounce and orbit
    logo.options[1] = 40 + 8 * l;
    logo.options[2] = 30 + 5 * l;
    logo.options[3] = 3 + l % 4;
    logo.options[4] = 2 + l % 3;
    logo.options[8] = 20 + 5 * (l % 3);
    showfixture::LogoFrame frame;
    frame.picture = benchshows::Picture(160, 160, 10 + l);
    frame.mask = benchshows::Picture(160, 160, 30 + l);
    frame.width = frame.height = 160;
    frame.displayTime = 600000;
    logo.frames = {frame};
    show.AddLogo(logo);
  }
  return show;
}

// Pan-zoomed 1080p pictures (a 3:2 photo, a portrait, a panorama)
// cross-fading into each other: a new frame every 25 ms all the time.
showfixture::ShowBuilder PanZoomShow() {
  showfixture::ShowBuilder show;
  const int sizes[3][2] = {{2400, 1600}, {1200, 1600}, {3200, 800}};
  for (int n = 0; n < 3; ++n) {
    showfixture::Background b;
    b.jpeg = benchshows::Picture(sizes[n][0], sizes[n][1], 40 + n);
    b.displayTime = 2000;
    b.effect = 40;
    const int i = show.AddBackground(b);
    show.Set("BgFit" + std::to_string(i), "contain");
    show.Set("BgPanZoom" + std::to_string(i), "auto");
  }
  return show;
}

// referenceMode: "" a full frame each tick, "idle" its frame once and then
// only waiting, "boxes" 11 moving boxes.
void RunShowCpu(benchmark::State& state, showfixture::ShowBuilder show, const std::string& referenceMode = "") {
  if (XServer() <= 0 || std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs its own X server: run bench/host_bench.sh");
    return;
  }
  const showfixture::TempDir dir("zembra-bench-cpu");
  const std::string scr = dir.Path() + "/Cpu.scr";
  show.Writer().Write(Engine(), scr);
  const int seconds = static_cast<int>(state.range(0));
  Share engine, reference;
  for (auto _ : state) {
    engine = Measure(dir.Path(), scr, "/s", "", seconds);
    reference = Measure(dir.Path(), ZEMBRA_BENCH_SDL_REFERENCE, std::to_string(seconds + 4), referenceMode, seconds);
  }
  if (!engine.ok || !reference.ok) {
    state.SkipWithError("a program ended before its measurement did");
    return;
  }
  state.counters["cpu_percent"] = engine.self;
  state.counters["x_cpu_percent"] = engine.server;
  state.counters["ref_percent"] = reference.self;
  state.counters["ref_x_percent"] = reference.server;
  state.counters["x_ref"] = reference.self > 0 ? engine.self / reference.self : 0;
  state.counters["x_ref_total"] =
      reference.self + reference.server > 0 ? (engine.self + engine.server) / (reference.self + reference.server) : 0;
  state.counters["over_ref_percent"] = engine.self - reference.self;
  state.counters["main_wakeups_per_s"] = engine.mainWakeUps;
  state.counters["other_wakeups_per_s"] = engine.otherWakeUps;
  state.counters["ref_main_wakeups_per_s"] = reference.mainWakeUps;
}

void BM_ShowCpuIdle(benchmark::State& state) { RunShowCpu(state, benchshows::StillShow(kWidth, kHeight, 0), "idle"); }
void BM_ShowCpuTransitions(benchmark::State& state) { RunShowCpu(state, TransitionShow()); }
void BM_ShowCpuLogos(benchmark::State& state) { RunShowCpu(state, LogoShow(), "boxes"); }
void BM_ShowCpuPanZoom(benchmark::State& state) { RunShowCpu(state, PanZoomShow()); }

void BM_ShowMemory(benchmark::State& state) {
  if (XServer() <= 0 || std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs its own X server: run bench/host_bench.sh");
    return;
  }
  const showfixture::TempDir dir("zembra-bench-memory");
  const std::string scr = dir.Path() + "/Memory.scr";
  TransitionShow().Writer().Write(Engine(), scr);
  const int seconds = static_cast<int>(state.range(0));
  Share engine, reference;
  for (auto _ : state) {
    engine = Measure(dir.Path(), scr, "/s", "", seconds);
    reference = Measure(dir.Path(), ZEMBRA_BENCH_SDL_REFERENCE, std::to_string(seconds + 4), "", seconds);
  }
  if (!engine.ok || !reference.ok) {
    state.SkipWithError("a program ended before its measurement did");
    return;
  }
  state.counters["peak_mib"] = engine.peakMib;
  state.counters["ref_peak_mib"] = reference.peakMib;
  // The goal for the screen's size, and the peak as a share of it (at
  // most 1 meets it).
  const double goal = int64_t{kWidth} * kHeight > int64_t{1920} * 1080 ? 250 : 110;
  state.counters["goal_mib"] = goal;
  state.counters["x_goal"] = engine.peakMib / goal;
}

BENCHMARK(BM_ShowMemory)->Name("Host/ShowMemory")->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShowCpuIdle)->Name("Host/ShowCpu/Idle")->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShowCpuTransitions)->Name("Host/ShowCpu/Transitions")->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShowCpuLogos)->Name("Host/ShowCpu/Logos11")->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShowCpuPanZoom)->Name("Host/ShowCpu/PanZoom")->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
