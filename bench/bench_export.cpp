// Exporting the demo show as a video, at 1920 x 1080 and 30 frames a second.
//
// - Export/H264: `zembra-render show --video` (H.264, no sound) against the
//   ffmpeg program encoding the same frames, written as PNG files by
//   `zembra-render show --at` beforehand, with the same codec settings
//   (libx264, crf 23, preset medium, yuv420p, a key frame every 10 s).
//   x_ffmpeg is our whole export's wall time over ffmpeg's (reading the PNGs
//   and encoding); the goal is <= 1.
// - Export/RenderPath: the frames the export takes (every 1/30 s of
//   virtual time, the whole screen copied out), without encoding: fps is
//   frames per second of wall time; the goal is >= 60.
//
// Both run ZEMBRA_BENCH_EXPORT_MS of the show (default 5000; 60000 for the
// full minute, which needs a few GB for the PNG files).
//   zembra_bench --benchmark_filter=Export

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/headless/display_headless.h"
#include "platform/headless/headless_platform.h"
#include "show_fixture.h"

#if defined(ZEMBRA_BENCH_TOOLS_DIR) && defined(ZEMBRA_BENCH_ENGINE)
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kFps = 30;
const std::string kSize = "1920x1080";

int64_t ExportMs() {
  const char* own = std::getenv("ZEMBRA_BENCH_EXPORT_MS");
  const int64_t ms = own != nullptr ? std::atoll(own) : 0;
  return ms > 0 ? ms : 5000;
}

bool Quietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double TimedMs(const std::string& command, bool& ok) {
  const auto start = Steady::now();
  ok = Quietly(command);
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The demo as make-demo.sh packs it, in dir.
std::string PackDemo(const showfixture::TempDir& dir) {
  const std::string tools = ZEMBRA_BENCH_TOOLS_DIR;
  const std::string media = dir.File("media");
  fs::create_directories(media);
  fs::copy_file(ZEMBRA_BENCH_DEMO_TOML, media + "/demo.toml");
  const std::string scr = dir.File("demo.scr");
  if (!Quietly(tools + "/zembra-demo-media " + media) ||
      !Quietly(tools + "/zembra-pack build " + media + "/demo.toml -o " + scr + " --engine " + ZEMBRA_BENCH_ENGINE)) {
    return "";
  }
  return scr;
}

// The export's frame times: i * 1000 / fps ms, before the length.
std::vector<int64_t> FrameTimes(int64_t lengthMs) {
  std::vector<int64_t> times;
  for (int64_t i = 0; i * 1000 < lengthMs * kFps; ++i) times.push_back(i * 1000 / kFps);
  return times;
}

void BM_ExportH264(benchmark::State& state) {
  showfixture::TempDir dir;
  const std::string scr = PackDemo(dir);
  if (scr.empty()) {
    state.SkipWithError("cannot pack the demo");
    return;
  }
  const int64_t lengthMs = ExportMs();
  const std::string render = std::string(ZEMBRA_BENCH_TOOLS_DIR) + "/zembra-render show " + scr + " --size " + kSize;
  std::string at;
  for (int64_t t : FrameTimes(lengthMs)) at += (at.empty() ? "" : ",") + std::to_string(t);
  if (!Quietly(render + " --at " + at + " --out " + dir.File("png"))) {
    state.SkipWithError("cannot write the PNG frames");
    return;
  }
  const std::string ffmpeg = "ffmpeg -y -framerate " + std::to_string(kFps) + " -pattern_type glob -i '" +
                             dir.File("png") + "/*.png' -c:v libx264 -preset medium -crf 23 -g " +
                             std::to_string(kFps * 10) + " -pix_fmt yuv420p " + dir.File("ffmpeg.mp4");
  const std::string ours = render + " --fps " + std::to_string(kFps) + " --until " + std::to_string(lengthMs) +
                           " --no-audio --quiet --video " + dir.File("ours.mp4");
  for (auto _ : state) {
    bool ok1 = false, ok2 = false;
    const double oursMs = TimedMs(ours, ok1);
    const double ffmpegMs = TimedMs(ffmpeg, ok2);
    if (!ok1 || !ok2) {
      state.SkipWithError(ok1 ? "ffmpeg failed" : "zembra-render failed");
      break;
    }
    state.SetIterationTime(oursMs / 1e3);
    state.counters["ours_ms"] = oursMs;
    state.counters["ffmpeg_ms"] = ffmpegMs;
    state.counters["x_ffmpeg"] = oursMs / ffmpegMs;
    state.counters["frames"] = static_cast<double>(FrameTimes(lengthMs).size());
  }
}
BENCHMARK(BM_ExportH264)->Name("Export/H264")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExportRenderPath(benchmark::State& state) {
  showfixture::TempDir dir;
  const std::string scr = PackDemo(dir);
  if (scr.empty()) {
    state.SkipWithError("cannot pack the demo");
    return;
  }
  const std::vector<int64_t> times = FrameTimes(ExportMs());
  for (auto _ : state) {
    uint64_t pixels = 0;
    std::multimap<int64_t, showfixture::Probe> probes;
    for (int64_t t : times) {
      probes.insert({t, [&pixels](platform::HeadlessPlatform& h) {
                       if (platform::HeadlessWindow* window = h.Display().ActiveWindow()) {
                         const platform::HeadlessImage shot = window->Screenshot();
                         pixels += shot.pixels.size();
                       }
                     }});
    }
    showfixture::RunOptions options;
    options.width = 1920;
    options.height = 1080;
    const auto start = Steady::now();
    const showfixture::RunResult run = showfixture::RunShow(scr, options, {}, probes, ExportMs());
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    if (run.exitCode != 0 || pixels == 0) {
      state.SkipWithError("the demo did not run cleanly");
      break;
    }
    state.SetIterationTime(ms / 1e3);
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["fps"] = static_cast<double>(times.size()) * 1e3 / ms;
  }
}
BENCHMARK(BM_ExportRenderPath)
    ->Name("Export/RenderPath")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
#endif
