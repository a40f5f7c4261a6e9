// Motion at 1920 x 1080, against a memcpy of one frame in the same run:
// - Motion/CrossFadeStep: a middle step of a CrossFade (every pixel mixed
//   from the old and the new frame); x_memcpy is the step's time over the
//   memcpy's (goal: at most 2).
// - Motion/PanZoomFrame: one frame of a 4000 x 3000 photo (fitted to cover
//   the frame and zoomed 1.07) drawn bilinearly at a sub-pixel position;
//   x_memcpy (goal: at most 3). Motion/PanZoomFramePlain: the same frame
//   in the plain loops alone (what a processor without AVX2 draws with).
// - Motion/PanZoomShow: a headless show of pan-zoomed pictures with
//   cross-fades in virtual time; frames_per_second is the frames the show
//   drew (every 25 ms of show time) per second of real time (goal: at
//   least 200).
//   zembra_bench --benchmark_filter=Motion

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_pictures.h"
#include "bench_shows.h"
#include "platform/headless/headless_platform.h"
#include "platform/loop.h"
#include "show/bgeffect.h"
#include "show/bgfit.h"
#include "show/f_saver.h"
#include "show/panzoom.h"
#include "vcl/Graphics.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchpictures::FillSample;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double MemcpySeconds(std::vector<uint32_t>& to, const std::vector<uint32_t>& from) {
  const auto t0 = Clock::now();
  std::memcpy(to.data(), from.data(), from.size() * 4);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_CrossFadeStep(benchmark::State& state) {
  TBgEffect fx(nullptr);
  fx.SetHeight(kHeight);
  fx.SetWidth(kWidth);
  FillSample(fx.PreviousBitmap(), kWidth, kHeight, 0x005A3C1E);
  FillSample(fx.SourceBitmap(), kWidth, kHeight, 0x00A5C3E1);
  fx.SourceBitmap().SetPixelFormat(pf24bit);
  fx.SetTransitionTime(1000);
  std::vector<uint32_t> from(static_cast<size_t>(kWidth) * kHeight, 0x00123456), to(from.size());
  double memcpy = 0, step = 0;
  for (auto _ : state) {
    fx.SetEffectType(40);
    for (int i = 0; i < 20; ++i) fx.Step();  // up to half way, untimed
    memcpy += MemcpySeconds(to, from);
    const auto t0 = Clock::now();
    fx.Step();
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    step += seconds;
    state.SetIterationTime(seconds);
    fx.SetEffectType(1);  // ends the transition at once
    fx.Step();
  }
  state.counters["x_memcpy"] = step / memcpy;
}
BENCHMARK(BM_CrossFadeStep)
    ->Name("Motion/CrossFadeStep/1920x1080")
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// plain: the plain loops alone (RenderViewPlain), for the vector loops'
// gain in the same run.
void PanZoomFrame(benchmark::State& state, bool plain) {
  TBitmap photo;
  FillSample(photo, 4000, 3000, 0x00406080);
  TBitmap picture;
  const TFitSize cover = FitSize(4000, 3000, kWidth, kHeight, TBgFit::Cover);
  ScalePicture(photo, picture, cover.Width, cover.Height);
  picture.SetPixelFormat(pfDevice);
  TPanZoomSetting setting;
  ParsePanZoom("auto", setting);
  const TPanZoomLine line = ResolvePanZoom(setting, picture.Width(), picture.Height(), kWidth, kHeight, 3000, 4000, true);
  TBitmap frame;
  frame.SetSize(kWidth, kHeight);
  std::vector<uint32_t> from(static_cast<size_t>(kWidth) * kHeight, 0x00123456), to(from.size());
  double memcpy = 0, draw = 0;
  int64_t p = 30000;
  for (auto _ : state) {
    memcpy += MemcpySeconds(to, from);
    const auto t0 = Clock::now();
    (plain ? RenderViewPlain : RenderView)(picture, ViewAt(line, p), false, frame);
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    draw += seconds;
    state.SetIterationTime(seconds);
    p += 7;
  }
  state.counters["x_memcpy"] = draw / memcpy;
}
void BM_PanZoomFrame(benchmark::State& state) { PanZoomFrame(state, false); }
void BM_PanZoomFramePlain(benchmark::State& state) { PanZoomFrame(state, true); }
BENCHMARK(BM_PanZoomFramePlain)
    ->Name("Motion/PanZoomFramePlain/1920x1080")
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanZoomFrame)
    ->Name("Motion/PanZoomFrame/1920x1080")
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_PanZoomShow(benchmark::State& state) {
  const showfixture::TempDir dir;
  showfixture::ShowBuilder show;
  for (int n = 0; n < 3; ++n) {
    showfixture::Background b;
    b.jpeg = benchshows::Picture(n == 1 ? 1080 : 1920, n == 1 ? 1440 : 1280, n);
    b.displayTime = 3000;
    b.effect = 40;
    const int i = show.AddBackground(b);
    show.Set("BgFit" + std::to_string(i), "contain");
    show.Set("BgPanZoom" + std::to_string(i), "auto");
  }
  const std::string scr = show.Write(dir);
  platform::HeadlessOptions options;
  options.screenWidth = kWidth;
  options.screenHeight = kHeight;
  options.modulePath = scr;
  platform::HeadlessPlatform headless(options);
  headless.Messages().SetEcho(true);
  headless.Display().SetPresentWhenSeen(false);
  benchshows::ShowSaver();
  int64_t at = 2000;
  headless.Loop().RunUntil(at);
  double seconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    at += 8000;  // 320 frames of 25 ms: display times and cross-fades
    headless.Loop().RunUntil(at);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    seconds += s;
    frames += 8000 / 25;
    state.SetIterationTime(s);
  }
  state.counters["frames_per_second"] = static_cast<double>(frames) / seconds;
}
BENCHMARK(BM_PanZoomShow)
    ->Name("Motion/PanZoomShow/1920x1080")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
