// The words over a show: what a caption and the clock add to a frame.
// - Text/Frame/WxH: one whole frame (FrameTimerTimer after InvalidateFrame)
//   of a still photo with a caption and the clock, against the same show
//   without them measured in the same run; x_plain is the ratio (goal: at
//   most 1.1). The caption lies in the picture, so it costs a frame
//   nothing; the clock is blended into its own rectangle.
// - Text/Minute/WxH: a frame in which only the clock's minute changed (the
//   new time laid out and scaled, its two rectangles recomposed and
//   blended) against a whole plain frame; x_plain is that ratio.
// - Host/Text/Frame/1920x1080: the same two shows on the Linux host (a
//   private Xvfb of bench/host_bench.sh; skipped without it), CPU time of
//   a whole frame composed and presented; x_plain as above.
//   zembra_bench --benchmark_filter=Text (host_bench.sh runs the host one)

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "bench_shows.h"
#include "pack/lib/manifest.h"
#include "platform/display.h"
#include "platform/headless/headless_platform.h"
#include "platform/loop.h"
#include "platform/host_sdl_gtk/host_platform.h"
#include "show/f_saver.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string PackShow(const showfixture::TempDir& dir, int width, int height, bool words, const std::string& name) {
  const std::vector<uint8_t> photo = benchshows::Picture(width, height, 3);
  std::ofstream(dir.File("photo.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
  std::ofstream(dir.File("config.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
  std::string manifest = "[config]\npicture = \"config.jpg\"\n";
  if (words) manifest += "[show]\ncaption = \"{file} \xC2\xB7 {n} of {count}\"\n";
  manifest += "[[background]]\npicture = \"photo.jpg\"\ndisplay_time = 600000\n";
  if (words) manifest += "[clock]\nformat = \"%H:%M\"\n";
  showfixture::ShowBuilder show;
  ReadManifestText(manifest, "show.toml", dir.Path() + "/", show.Writer());
  return show.Write(dir, name);
}

// Seconds per frame of `frames` frames of the show: whole frames, or (for
// a clock) a frame after each minute's change.
double FrameSeconds(const std::string& scr, int width, int height, int frames, bool minutes) {
  platform::HeadlessOptions options;
  options.screenWidth = width;
  options.screenHeight = height;
  options.modulePath = scr;
  platform::HeadlessPlatform headless(options);
  headless.Display().SetPresentWhenSeen(false);
  TSaverForm* form = benchshows::ShowSaver();
  headless.Loop().RunUntil(100);
  double seconds = 0;
  for (int i = 0; i < frames; ++i) {
    if (minutes) {
      // The next minute: the clock's timer changes its text.
      headless.Clock().SetLocalOriginMs(int64_t{i + 1} * 60000);
      const auto t0 = Clock::now();
      form->ClockTimerTimer(form);
      form->FrameTimerTimer(form);
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    } else {
      const auto t0 = Clock::now();
      form->InvalidateFrame();
      form->FrameTimerTimer(form);
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
  }
  TForm::Release(form);
  return seconds / frames;
}

void BM_TextFrame(benchmark::State& state, bool minutes) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const showfixture::TempDir dir;
  const std::string plain = PackShow(dir, width, height, false, "Plain.scr");
  const std::string words = PackShow(dir, width, height, true, "Words.scr");
  const int frames = width > 2000 ? 40 : 120;
  double plainSeconds = 0, wordsSeconds = 0;
  for (auto _ : state) {
    // Each show in turn, twice, so that neither has the warm caches alone.
    plainSeconds += FrameSeconds(plain, width, height, frames, false);
    const double words1 = FrameSeconds(words, width, height, frames, minutes);
    const double words2 = FrameSeconds(words, width, height, frames, minutes);
    plainSeconds += FrameSeconds(plain, width, height, frames, false);
    wordsSeconds += words1 + words2;
    state.SetIterationTime((words1 + words2) / 2);
  }
  state.counters["x_plain"] = plainSeconds > 0 ? wordsSeconds / plainSeconds : 0;
  state.counters["plain_ms"] = plainSeconds * 1000 / 2 / static_cast<double>(state.iterations());
}

void BM_TextWholeFrame(benchmark::State& state) { BM_TextFrame(state, false); }
void BM_TextMinute(benchmark::State& state) { BM_TextFrame(state, true); }

BENCHMARK(BM_TextWholeFrame)->Name("Text/Frame")->Args({1920, 1080})->Args({3840, 2160})->Iterations(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextMinute)->Name("Text/Minute")->Args({1920, 1080})->Args({3840, 2160})->Iterations(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds per whole frame of scr on the host's window; -1 when the host
// cannot be opened.
double HostFrameSeconds(const std::string& scr, int frames) {
  platform::HostOptions options;
  options.modulePath = scr;
  std::unique_ptr<platform::HostPlatform> host;
  try {
    host = std::make_unique<platform::HostPlatform>(options);
  } catch (const std::runtime_error&) {
    return -1;
  }
  platform::SetCurrent(&host->Get());
  TSaverForm* form = benchshows::ShowSaver();
  host->Get().loop->RunUntil(host->Get().clock->NowMs() + 300);
  double seconds = 0;
  for (int i = 0; i < frames; ++i) {
    const double cpu0 = ProcessCpuSeconds();
    form->InvalidateFrame();
    form->FrameTimerTimer(form);
    seconds += ProcessCpuSeconds() - cpu0;
  }
  TForm::Release(form);
  platform::SetCurrent(nullptr);
  return seconds / frames;
}

void BM_HostTextFrame(benchmark::State& state) {
  // Full-screen windows only on the private X server of host_bench.sh.
  if (std::getenv("ZEMBRA_BENCH_X_SERVER_PID") == nullptr || std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs its own X server: run bench/host_bench.sh");
    return;
  }
  const showfixture::TempDir dir("zembra-bench-text");
  const std::string plain = PackShow(dir, 1920, 1080, false, "Plain.scr");
  const std::string words = PackShow(dir, 1920, 1080, true, "Words.scr");
  double plainSeconds = 0, wordsSeconds = 0;
  for (auto _ : state) {
    const double p1 = HostFrameSeconds(plain, 200), w1 = HostFrameSeconds(words, 200);
    const double w2 = HostFrameSeconds(words, 200), p2 = HostFrameSeconds(plain, 200);
    if (p1 < 0 || w1 < 0 || w2 < 0 || p2 < 0) {
      state.SkipWithError("the host cannot open the display");
      return;
    }
    plainSeconds += p1 + p2;
    wordsSeconds += w1 + w2;
    state.SetIterationTime((w1 + w2) / 2);
  }
  state.counters["x_plain"] = plainSeconds > 0 ? wordsSeconds / plainSeconds : 0;
  state.counters["plain_cpu_ms"] = plainSeconds * 1000 / 2 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HostTextFrame)->Name("Host/Text/Frame/1920x1080")->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
