// The Linux host on a real X server (bench/host_bench.sh starts Xvfb at
// 1920 x 1080 and runs these; without it each is skipped):
// - Host/Present/1920x1080: one full-screen frame into the SDL window,
//   against a memcpy of the same bytes in the same run.
// - Host/FrameTimer/1920x1080/11logos: FrameTimerTimer on the host, the
//   composition of the background and 11 masked logos and its present.
// Both report CPU per presented frame: cpu_ms of this process, x_cpu_ms of
// the X server (when ZEMBRA_BENCH_X_SERVER_PID names it: its share of a
// present is the copy into its screen; from its threads' schedstat
// nanoseconds, as 10 ms ticks say nothing about a 1 ms call), x_memcpy = (cpu_ms + x_cpu_ms) /
// memcpy_ms.
// - Host/IdleShowCpu: the engine executable playing a still show for N
//   seconds of real time; cpu_percent of one core for the engine and
//   x_cpu_percent for the X server.
//   zembra_bench --benchmark_filter=Host

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_shows.h"
#include "proc_cpu.h"
#include "pack/lib/package_writer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/loop.h"
#include "platform/host_sdl_gtk/host_platform.h"
#include "show/f_saver.h"
#include "show/logo.h"
#include "vcl/Forms.h"

namespace {

using WallClock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 240;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds of another process from its threads' schedstat; -1 when it
// cannot be read or the process has ended.
double OtherProcessCpuSeconds(pid_t pid) { return benchcpu::ProcessCpuSeconds(pid); }

pid_t XServerPid() {
  const char* text = std::getenv("ZEMBRA_BENCH_X_SERVER_PID");
  return text != nullptr ? static_cast<pid_t>(std::atoi(text)) : 0;
}

// CPU spent by this process and the X server between Start and Stop.
class CpuMeter {
 public:
  void Start() {
    self_ = ProcessCpuSeconds();
    server_ = OtherProcessCpuSeconds(XServerPid());
  }
  void Stop() {
    selfTotal_ += ProcessCpuSeconds() - self_;
    const double server = OtherProcessCpuSeconds(XServerPid());
    if (server >= 0 && server_ >= 0) serverTotal_ += server - server_;
  }
  double Self() const { return selfTotal_; }
  double Server() const { return serverTotal_; }

 private:
  double self_ = 0, server_ = 0, selfTotal_ = 0, serverTotal_ = 0;
};

void ReportPerFrame(benchmark::State& state, const CpuMeter& meter, double memcpySeconds) {
  const auto frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = meter.Self() * 1000 / frames;
  state.counters["x_cpu_ms"] = meter.Server() * 1000 / frames;
  state.counters["memcpy_ms"] = memcpySeconds * 1000 / frames;
  state.counters["x_memcpy"] = memcpySeconds > 0 ? (meter.Self() + meter.Server()) / memcpySeconds : 0;
}

// These benchmarks open full-screen windows: they run only on the private
// X server of host_bench.sh, never on the desktop of whoever runs the rest.
bool OnPrivateServer(benchmark::State& state) {
  if (XServerPid() > 0 && std::getenv("DISPLAY") != nullptr) return true;
  state.SkipWithError("needs its own X server: run bench/host_bench.sh");
  return false;
}

// The host's platform over the display of $DISPLAY, installed as the
// current one; nullptr (and the benchmark skipped) when there is none.
std::unique_ptr<platform::HostPlatform> OpenHost(benchmark::State& state, const std::string& modulePath) {
  if (!OnPrivateServer(state)) return nullptr;
  platform::HostOptions options;
  options.modulePath = modulePath;
  try {
    auto host = std::make_unique<platform::HostPlatform>(options);
    if (host->Get().display->ScreenWidth() != kWidth || host->Get().display->ScreenHeight() != kHeight) {
      state.SkipWithError("the screen is not 1920 x 1080: run bench/host_bench.sh");
      return nullptr;
    }
    platform::SetCurrent(&host->Get());
    return host;
  } catch (const std::runtime_error& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

void RunRealTime(platform::Platform& p, int64_t ms) { p.loop->RunUntil(p.clock->NowMs() + ms); }

void BM_HostPresent(benchmark::State& state) {
  auto host = OpenHost(state, "/nonexistent");
  if (!host) return;
  platform::WindowOptions options;
  options.kind = platform::WindowKind::kSaver;
  std::unique_ptr<platform::Window> window = host->Get().display->CreateWindow(options);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  window->Show();
  RunRealTime(host->Get(), 200);
  const size_t frameBytes = size_t{kWidth} * kHeight * 4;
  std::vector<uint32_t> frame(size_t{kWidth} * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint8_t> copy(frameBytes);
  CpuMeter meter;
  double memcpySeconds = 0;
  for (auto _ : state) {
    const auto t0 = WallClock::now();
    std::memcpy(copy.data(), frame.data(), frameBytes);
    benchmark::DoNotOptimize(copy.data());
    memcpySeconds += std::chrono::duration<double>(WallClock::now() - t0).count();
    const double cpu0 = ProcessCpuSeconds();
    meter.Start();
    window->Present(frame.data(), kWidth, kHeight, kWidth * 4);
    meter.Stop();
    state.SetIterationTime(ProcessCpuSeconds() - cpu0);
    ++frame[0];
  }
  ReportPerFrame(state, meter, memcpySeconds);
  window.reset();
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_HostPresent)->Name("Host/Present/1920x1080")->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_HostFrameTimer(benchmark::State& state) {
  const showfixture::TempDir dir("zembra-bench-host");
  const std::string show = dir.Path() + "/Bench.scr";
  WriteFileAtomically(show, benchshows::StillShow(kWidth, kHeight, kMaxLogos, kLogoWidth, kLogoHeight).Writer().Build("MZ stand-in engine"), 0600);
  auto host = OpenHost(state, show);
  if (!host) return;
  auto* form = benchshows::ShowSaver();
  RunRealTime(host->Get(), 300);
  if (form->Show.LogoCount != kMaxLogos) {
    state.SkipWithError("the show did not start");
    TForm::Release(form);
    return;
  }
  // The bytes one frame moves: the background in, mask and image of every
  // logo, the composition out.
  const size_t frameBytes = size_t{kWidth} * kHeight * 4;
  const size_t logoBytes = size_t{kLogoWidth} * kLogoHeight * 4;
  std::vector<uint8_t> screenFrom(frameBytes, 1), screenTo(frameBytes), screenOut(frameBytes);
  std::vector<uint8_t> logoFrom(logoBytes, 2), logoTo(logoBytes);
  CpuMeter meter;
  double memcpySeconds = 0;
  for (auto _ : state) {
    const auto t0 = WallClock::now();
    std::memcpy(screenTo.data(), screenFrom.data(), frameBytes);
    for (int i = 0; i < 2 * kMaxLogos; ++i) std::memcpy(logoTo.data(), logoFrom.data(), logoBytes);
    std::memcpy(screenOut.data(), screenTo.data(), frameBytes);
    benchmark::DoNotOptimize(screenOut.data());
    memcpySeconds += std::chrono::duration<double>(WallClock::now() - t0).count();
    const double cpu0 = ProcessCpuSeconds();
    meter.Start();
    form->InvalidateFrame();
    form->FrameTimerTimer(form);
    meter.Stop();
    state.SetIterationTime(ProcessCpuSeconds() - cpu0);
  }
  ReportPerFrame(state, meter, memcpySeconds);
  TForm::Release(form);
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_HostFrameTimer)
    ->Name("Host/FrameTimer/1920x1080/11logos")
    ->UseManualTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

// The engine executable with a still show: after the start-up (decoding,
// first frame) the frame timer ticks every 25 ms and finds nothing changed.
void BM_HostIdleShowCpu(benchmark::State& state) {
  if (!OnPrivateServer(state)) return;
  const showfixture::TempDir dir("zembra-bench-host");
  const std::string show = dir.Path() + "/Idle.scr";
  benchshows::StillShow(kWidth, kHeight, 0).Writer().Write(ZEMBRA_BENCH_ENGINE, show);
  const std::string config = "XDG_CONFIG_HOME=" + dir.Path(), temp = "TMPDIR=" + dir.Path(),
                    run = "XDG_RUNTIME_DIR=" + dir.Path();
  const auto measure = std::chrono::seconds(state.range(0));
  double enginePercent = 0, serverPercent = 0;
  int exitCode = -1;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::putenv(const_cast<char*>(config.c_str()));
      ::putenv(const_cast<char*>(temp.c_str()));
      ::putenv(const_cast<char*>(run.c_str()));
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::execl(show.c_str(), show.c_str(), "/s", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Measured from two seconds in, once the start-up is over.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double engine0 = OtherProcessCpuSeconds(pid), server0 = OtherProcessCpuSeconds(XServerPid());
    const auto wall0 = WallClock::now();
    std::this_thread::sleep_for(measure);
    const double engine1 = OtherProcessCpuSeconds(pid), server1 = OtherProcessCpuSeconds(XServerPid());
    const double wall = std::chrono::duration<double>(WallClock::now() - wall0).count();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (engine0 < 0 || engine1 < 0) {
      state.SkipWithError("the engine ended before the measurement did");
      return;
    }
    enginePercent = 100 * (engine1 - engine0) / wall;
    serverPercent = server0 >= 0 && server1 >= 0 ? 100 * (server1 - server0) / wall : 0;
  }
  if (exitCode != 0) state.SkipWithError("the engine did not end with 0 on SIGTERM");
  state.counters["cpu_percent"] = enginePercent;
  state.counters["x_cpu_percent"] = serverPercent;
}
BENCHMARK(BM_HostIdleShowCpu)->Name("Host/IdleShowCpu")->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
