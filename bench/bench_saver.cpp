// The saver form at full screen:
// - Saver/FrameTimer: one FrameTimerTimer at 1920 x 1080 with the background
//   and 11 masked 320 x 240 logos, against memcpy of the same bytes (the
//   background into the composition, mask and image of every logo, the
//   composition onto the screen) in the same run; x_memcpy is the ratio.
// - Saver/IdleShowCpu: an idle show on the real clock with the headless
//   surface; cpu_percent is the process's CPU time per second of real time.
// - Saver/StartUp100: the start of a show with 100 background pictures of
//   1920 x 1080 (all decoded at the start); startup_ms and peak_rss_mb.
//   zembra_bench --benchmark_filter=Saver

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pack/lib/package_writer.h"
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

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 240;

// A JPEG with some structure (gradients and a checker), so that decoding has
// real work to do.
std::vector<uint8_t> MakeJpeg(int width, int height, int seed) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>((x + seed * 37) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>((y * 2 + seed) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(((x / 32 + y / 32) & 1) ? 200 : 40);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// The settings every show reads, without start-up picture and music.
void BaseSettings(PackageWriter& w) {
  w.AddSetting("VideoScr", "false");
  w.AddSetting("ImageScr", "false");
  w.AddSetting("NumberOfLogos", "0");
  w.AddSetting("StartUpImage", "false");
  w.AddSetting("AudioEnabled", "false");
  w.AddSetting("AudioNo", "0");
}

void AddBackground(PackageWriter& w, int n, const std::vector<uint8_t>& jpeg, int displayTime) {
  const std::string i = std::to_string(n);
  w.AddFile("BgPointer" + i, "BgSize" + i, jpeg);
  for (const char* key : {"BgImgSpeed", "BgTranstype", "BgPosX", "BgPosY", "BgBlockX", "BgBlockY", "BgColorR",
                          "BgColorG", "BgColorB"})
    w.AddSetting(key + i, "0");
  w.AddSetting("BgImgTrnTime" + i, std::to_string(displayTime));
}

// A folder and a package in it, removed at the end.
struct ShowFile {
  std::string dir;
  std::string path;
  explicit ShowFile(const PackageWriter& w) {
    char pattern[] = "/tmp/zembra-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    path = dir + "/Bench.scr";
    WriteFileAtomically(path, w.Build("MZ stand-in engine"), 0600);
  }
  ~ShowFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// The show of the frame benchmark: one background and 11 masked logos with
// a mask picture each, standing still so that only the benchmark draws.
PackageWriter FrameShow() {
  PackageWriter w;
  BaseSettings(w);
  w.AddSetting("BgEnabled", "true");
  w.AddSetting("BgImgCount", "1");
  AddBackground(w, 0, MakeJpeg(kScreenWidth, kScreenHeight, 1), 600000);
  w.AddSetting("ImageScr", "true");
  w.AddSetting("NumberOfLogos", std::to_string(kMaxLogos));
  const std::vector<uint8_t> picture = MakeJpeg(kLogoWidth, kLogoHeight, 2);
  const std::vector<uint8_t> mask = MakeJpeg(kLogoWidth, kLogoHeight, 3);
  for (int l = 0; l < kMaxLogos; ++l) {
    const std::string i = std::to_string(l);
    w.AddSetting("BigWidthLogo" + i, std::to_string(kLogoWidth));
    w.AddSetting("BigHeightLogo" + i, std::to_string(kLogoHeight));
    w.AddSetting("NumberLogo" + i, "1");
    for (int o = 1; o <= 8; ++o) w.AddSetting("Option" + std::to_string(o) + "Logo" + i, "0");
    w.AddSetting("EffectLogo" + i, "0");
    w.AddSetting("LogoMaskEnabled" + i, "true");
    const std::string k = "0Logo" + i;
    w.AddFile("Image" + k, "SizeImage" + k, picture);
    w.AddFile("Mask" + k, "SizeMask" + k, mask);
    w.AddSetting("MaskEnabled" + k, "true");
    for (const char* key : {"TransitionType", "TransitionSpeed", "DisplayTime"}) w.AddSetting(key + k, "0");
    w.AddSetting("LogoWidth" + k, std::to_string(kLogoWidth));
    w.AddSetting("LogoHeight" + k, std::to_string(kLogoHeight));
  }
  return w;
}

// Builds and shows the saver form on the given (installed) platform, as
// the pack does in saver mode.
TSaverForm* ShowSaver() {
  auto* form = new TSaverForm(nullptr);
  form->SetWindowKind(platform::WindowKind::kSaver);
  form->Show();
  return form;
}

void BM_SaverFrameTimer(benchmark::State& state) {
  const ShowFile show(FrameShow());
  platform::HeadlessOptions options;
  options.screenWidth = kScreenWidth;
  options.screenHeight = kScreenHeight;
  options.modulePath = show.path;
  platform::HeadlessPlatform headless(options);
  headless.Messages().SetEcho(true);
  TSaverForm* form = ShowSaver();
  headless.Loop().RunUntil(100);
  if (LogoCount != kMaxLogos) state.SkipWithError("the show did not start");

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
    FrameChanged = true;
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
  PackageWriter w;
  BaseSettings(w);
  w.AddSetting("BgEnabled", "true");
  w.AddSetting("BgImgCount", "1");
  AddBackground(w, 0, MakeJpeg(kScreenWidth, kScreenHeight, 4), 600000);
  const ShowFile show(w);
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
    p.modulePath = show.path;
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
// runs the whole start sequence, which decodes every picture.
void BM_SaverStartUp100(benchmark::State& state) {
  PackageWriter w;
  BaseSettings(w);
  w.AddSetting("BgEnabled", "true");
  w.AddSetting("BgImgCount", "100");
  for (int n = 0; n < 100; ++n) AddBackground(w, n, MakeJpeg(kScreenWidth, kScreenHeight, n), 10000);
  const ShowFile show(w);
  const long rssBefore = PeakRssKb();
  double startupMs = 0;
  for (auto _ : state) {
    platform::HeadlessOptions options;
    options.screenWidth = kScreenWidth;
    options.screenHeight = kScreenHeight;
    options.modulePath = show.path;
    platform::HeadlessPlatform headless(options);
    const auto t0 = Clock::now();
    TSaverForm* form = ShowSaver();
    const auto t1 = Clock::now();
    startupMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (BgSlotCount != 100) state.SkipWithError("the show did not start");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    TForm::Release(form);
  }
  state.counters["startup_ms"] = startupMs;
  state.counters["peak_rss_mb"] = static_cast<double>(PeakRssKb()) / 1024.0;
  state.counters["peak_rss_growth_mb"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_SaverStartUp100)->Name("Saver/StartUp100/1920x1080")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
