// The saver form at full screen:
// - Saver/FrameTimer: one FrameTimerTimer at 1920 x 1080 with the background
//   and 11 masked 320 x 240 logos, against memcpy of the same bytes (the
//   background into the composition, mask and image of every logo, the
//   composition onto the screen) in the same run; x_memcpy is the ratio.
// - Saver/IdleShowCpu: an idle show on the real clock with the headless
//   surface; cpu_percent is the process's CPU time per second of real time.
// - Saver/StartUp100: the start of a show with 100 background pictures of
//   1920 x 1080 (the first decoded at the start and the second ahead, the
//   rest when needed); startup_ms and peak_rss_mb.
//   zembra_bench --benchmark_filter=Saver

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/headless/dialogs_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/headless_platform.h"
#include "platform/loop.h"
#include "platform/registry.h"
#include "show/engine.h"
#include "show/f_saver.h"
#include "show/logo.h"
#include "bench_shows.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 240;

void BM_SaverFrameTimer(benchmark::State& state) {
  const showfixture::TempDir dir;
  const std::string scr = benchshows::StillShow(kScreenWidth, kScreenHeight, kMaxLogos, kLogoWidth, kLogoHeight).Write(dir);
  platform::HeadlessOptions options;
  options.screenWidth = kScreenWidth;
  options.screenHeight = kScreenHeight;
  options.modulePath = scr;
  platform::HeadlessPlatform headless(options);
  headless.Messages().SetEcho(true);
  // Every frame composed and presented at once, as on a screen.
  headless.Display().SetPresentWhenSeen(false);
  TSaverForm* form = benchshows::ShowSaver();
  headless.Loop().RunUntil(100);
  if (form->Show.LogoCount != kMaxLogos) state.SkipWithError("the show did not start");

  // The bytes one frame moves: the background in, mask and image of every
  // logo (22 bitmaps of their own, as the logos have), the composition out.
  const size_t frameBytes = size_t{kScreenWidth} * kScreenHeight * 4;
  const size_t logoBytes = size_t{kLogoWidth} * kLogoHeight * 4;
  std::vector<uint8_t> screenFrom(frameBytes, 1), screenTo(frameBytes), screenOut(frameBytes);
  std::vector<std::vector<uint8_t>> logoFrom(2 * kMaxLogos, std::vector<uint8_t>(logoBytes, 2));
  std::vector<uint8_t> logoTo(logoBytes);
  double frameSeconds = 0, memcpySeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(screenTo.data(), screenFrom.data(), frameBytes);
    for (const auto& from : logoFrom) std::memcpy(logoTo.data(), from.data(), logoBytes);
    std::memcpy(screenOut.data(), screenTo.data(), frameBytes);
    benchmark::DoNotOptimize(screenOut.data());
    auto t1 = Clock::now();
    form->InvalidateFrame();
    form->FrameTimerTimer(form);
    auto t2 = Clock::now();
    memcpySeconds += std::chrono::duration<double>(t1 - t0).count();
    frameSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["x_memcpy"] = memcpySeconds > 0 ? frameSeconds / memcpySeconds : 0;
  state.counters["memcpy_ms"] = memcpySeconds * 1000 / static_cast<double>(state.iterations());
  TForm::Release(form);
}
BENCHMARK(BM_SaverFrameTimer)->Name("Saver/FrameTimer/1920x1080/11logos")->UseManualTime()->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// An idle show: one still background, nothing else. The engine runs on the
// real clock; its frame timer ticks every 25 ms and finds nothing changed.
void BM_SaverIdleShowCpu(benchmark::State& state) {
  const showfixture::TempDir dir;
  const std::string scr = benchshows::StillShow(kScreenWidth, kScreenHeight, 0).Write(dir);
  const int64_t measureMs = state.range(0);
  double cpuPercent = 0;
  for (auto _ : state) {
    platform::Platform p;
    platform::RealClock clock;
    platform::EventLoop loop(clock);
    platform::HeadlessDisplay display(kScreenWidth, kScreenHeight);
    display.SetPoster([&loop](std::function<void()> call) { loop.Post(std::move(call)); });
    platform::HeadlessDialogs dialogs;
    std::string error;
    auto registry = platform::OpenKeyFileRegistry("", error);
    p.modulePath = scr;
    p.clock = &clock;
    p.loop = &loop;
    p.display = &display;
    p.dialogs = &dialogs;
    p.registry = registry.get();
    platform::SetCurrent(&p);
    // Measured from one second in, once the start-up decoding is over.
    double cpuStart = 0;
    Clock::time_point wallStart;
    const int64_t now = clock.NowMs();
    loop.StartTimer(now + 1000, 0, [&] {
      cpuStart = ProcessCpuSeconds();
      wallStart = Clock::now();
    });
    loop.StartTimer(now + 1000 + measureMs, 0, [&] {
      const double cpu = ProcessCpuSeconds() - cpuStart;
      const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
      cpuPercent = 100.0 * cpu / wall;
      display.InjectKey();
    });
    std::string program = "engine", argument = "/s";
    char* argv[] = {program.data(), argument.data(), nullptr};
    RunEngine(2, argv);
    display.SetPoster(nullptr);
    platform::SetCurrent(nullptr);
  }
  state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_SaverIdleShowCpu)->Name("Saver/IdleShowCpu")->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The start of a show with 100 full-screen background pictures: FormShow
// runs the whole start sequence, which decodes the first picture (and, on
// the virtual clock before it goes on, the worker the second).
void BM_SaverStartUp100(benchmark::State& state) {
  showfixture::ShowBuilder builder;
  for (int n = 0; n < 100; ++n) {
    showfixture::Background background;
    background.jpeg = benchshows::Picture(kScreenWidth, kScreenHeight, n);
    background.displayTime = 10000;
    builder.AddBackground(background);
  }
  const showfixture::TempDir dir;
  const std::string scr = builder.Write(dir);
  const long rssBefore = PeakRssKb();
  double startupMs = 0;
  for (auto _ : state) {
    platform::HeadlessOptions options;
    options.screenWidth = kScreenWidth;
    options.screenHeight = kScreenHeight;
    options.modulePath = scr;
    platform::HeadlessPlatform headless(options);
    const auto t0 = Clock::now();
    TSaverForm* form = benchshows::ShowSaver();
    const auto t1 = Clock::now();
    startupMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (form->Show.BgSlotCount != 100) state.SkipWithError("the show did not start");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    TForm::Release(form);
  }
  state.counters["startup_ms"] = startupMs;
  state.counters["peak_rss_mb"] = static_cast<double>(PeakRssKb()) / 1024.0;
  state.counters["peak_rss_growth_mb"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_SaverStartUp100)->Name("Saver/StartUp100/1920x1080")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
