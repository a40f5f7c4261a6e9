// The costliest step of each family of transition effects at full frame,
// against a plain memcpy of one frame in the same run. The picture covers
// the frame, so every region operation works on the whole frame.
//
// Each iteration runs a fresh transition up to the step to measure
// (untimed), moves one frame's bytes the two ways an effect moves them
// (timed baselines: a memcpy, and a read-modify-write d = (d & a) | b of
// three frames, as the pattern and mask operations do) and then runs that
// step (timed); the transition is then finished at once by switching to
// effect 1 (untimed). The counters x_memcpy and x_rmw are the step's time
// over each baseline's. Five repetitions: the median and the spread (stddev,
// cv) of each figure are reported.
//   zembra_bench --benchmark_filter=BgEffect

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "show/bgeffect.h"
#include "bench_pictures.h"
#include "vcl/Graphics.h"

namespace {

using benchpictures::FillSample;

using Clock = std::chrono::steady_clock;

struct EffectCase {
  int effect;
  // Steps in pixels; a negative value -p means p percent of the frame's
  // width (StepX) or height (StepY).
  int stepX, stepY;
  int timedStep;  // 1 = the first step, which also prepares the transition
  bool fullScreen = false;
};

int StepFor(int step, int frameSize) {
  return step >= 0 ? step : static_cast<int>(static_cast<long long>(frameSize) * -step / 100);
}

void EffectStep(benchmark::State& state, const EffectCase& c) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  TBgEffect fx(nullptr);
  fx.SetHeight(height);
  fx.SetWidth(width);
  FillSample(fx.PreviousBitmap(), width, height, 0x005A3C1E);
  // The JPEG control hands pictures over in 24 bits.
  FillSample(fx.SourceBitmap(), width, height, 0x00A5C3E1);
  fx.SourceBitmap().SetPixelFormat(pf24bit);
  fx.SetStepX(StepFor(c.stepX, width));
  fx.SetStepY(StepFor(c.stepY, height));
  fx.SetFullScreen(c.fullScreen);
  std::vector<uint32_t> copyFrom(static_cast<size_t>(width) * height, 0x00123456);
  std::vector<uint32_t> copyTo(copyFrom.size(), 0);
  std::vector<uint32_t> rmwMask(copyFrom.size(), 0x00F0F0F0);
  const size_t bytes = copyFrom.size() * 4;

  // One transition untimed first: the timed ones find the component's
  // bitmaps allocated at the frame size, as a running saver does from its
  // second picture on.
  fx.SetEffectType(1);
  fx.Step();

  double memcpySeconds = 0, rmwSeconds = 0, stepSeconds = 0;
  for (auto _ : state) {
    fx.SetEffectType(c.effect);
    for (int i = 1; i < c.timedStep; ++i) fx.Step();
    const auto t0 = Clock::now();
    std::memcpy(copyTo.data(), copyFrom.data(), bytes);
    benchmark::ClobberMemory();
    const auto tr = Clock::now();
    uint32_t* d = copyTo.data();
    const uint32_t* a = rmwMask.data();
    const uint32_t* b = copyFrom.data();
    for (size_t i = 0, n = copyTo.size(); i < n; ++i) d[i] = (d[i] & a[i]) | b[i];
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    rmwSeconds += std::chrono::duration<double>(t1 - tr).count();
    const bool running = fx.Step();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    memcpySeconds += std::chrono::duration<double>(tr - t0).count();
    stepSeconds += seconds;
    state.SetIterationTime(seconds);
    if (running) {
      fx.SetEffectType(1);
      fx.Step();
    }
  }
  state.counters["x_memcpy"] = stepSeconds / memcpySeconds;
  state.counters["x_rmw"] = stepSeconds / rmwSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The first step of a transition: Prepare builds the target frame and the
// region from the 24-bit picture, then the old frame is restored and
// ShowAtOnce draws the region.
void BM_BgEffectFirstStep(benchmark::State& s) { EffectStep(s, {1, 4, 4, 1}); }
// The same with FullScreen: the new frame is composed and copied into the
// region.
void BM_BgEffectFirstStepFullScreen(benchmark::State& s) { EffectStep(s, {1, 4, 4, 1, true}); }
// WipeRight's last step: the old frame restored, the whole region copied.
void BM_BgEffectWipe(benchmark::State& s) { EffectStep(s, {2, -100, 4, 2}); }
// A diagonal's first step with one block of the region's size: it draws
// the whole region (after the preparation, as FirstStep).
void BM_BgEffectDiagonal(benchmark::State& s) { EffectStep(s, {6, -100, -100, 1}); }
// A split's first step with bands of half the height: the two cover the
// region (after the preparation, as FirstStep).
void BM_BgEffectSplit(benchmark::State& s) { EffectStep(s, {11, 4, -50, 1}); }
// BoxIn's late steps: each of its four bands covers the whole region.
void BM_BgEffectBoxIn(benchmark::State& s) { EffectStep(s, {15, -200, -200, 2}); }
// BoxOut's late steps: one rectangle covering the region.
void BM_BgEffectBoxOut(benchmark::State& s) { EffectStep(s, {16, -200, -200, 2}); }
// A slide's steps: the old frame restored, the region drawn over it.
void BM_BgEffectSlide(benchmark::State& s) { EffectStep(s, {17, -100, 4, 2}); }
// A stretch's last step: the region stretched into a rectangle almost twice
// its width, of which the frame shows the left half.
void BM_BgEffectStretch(benchmark::State& s) { EffectStep(s, {21, -99, 4, 3}); }
// A push's steps: the old and the new frame side by side.
void BM_BgEffectPush(benchmark::State& s) { EffectStep(s, {25, -50, 4, 2}); }
// The zoom's last step: the region stretched to twice its size around the
// centre.
void BM_BgEffectZoom(benchmark::State& s) { EffectStep(s, {33, -100, -100, 2}); }
// A stage of the pattern dissolve: three pattern operations over the region.
void BM_BgEffectPatternDissolve(benchmark::State& s) { EffectStep(s, {10, 4, 4, 2}); }
// One block as large as the region.
void BM_BgEffectBlock(benchmark::State& s) { EffectStep(s, {29, -100, -100, 2}); }
// The iris with an ellipse over most of the region: mask, ellipse and the
// mask composition.
void BM_BgEffectIris(benchmark::State& s) { EffectStep(s, {34, -40, -40, 2}); }
// A sweep's early step: the line and the flood fill of almost the whole
// mask, then the mask composition.
void BM_BgEffectSweep(benchmark::State& s) { EffectStep(s, {35, 4, 4, 2}); }
// The clock's early step: two lines, the flood fill, the composition.
void BM_BgEffectClock(benchmark::State& s) { EffectStep(s, {39, 4, 4, 2}); }

// A fixed number of iterations: each one also runs untimed steps that can
// cost far more than the timed one.
#define BGEFFECT_BENCHMARK(name)                                                   \
  BENCHMARK(name)                                                                  \
      ->Args({1920, 1080})                                                         \
      ->Args({3840, 2160})                                                         \
      ->UseManualTime()                                                            \
      ->Iterations(8)                                                              \
      ->Repetitions(5)                                                             \
      ->ReportAggregatesOnly(true)                                                 \
      ->Unit(benchmark::kMicrosecond)

BGEFFECT_BENCHMARK(BM_BgEffectFirstStep);
BGEFFECT_BENCHMARK(BM_BgEffectFirstStepFullScreen);
BGEFFECT_BENCHMARK(BM_BgEffectWipe);
BGEFFECT_BENCHMARK(BM_BgEffectDiagonal);
BGEFFECT_BENCHMARK(BM_BgEffectSplit);
BGEFFECT_BENCHMARK(BM_BgEffectBoxIn);
BGEFFECT_BENCHMARK(BM_BgEffectBoxOut);
BGEFFECT_BENCHMARK(BM_BgEffectSlide);
BGEFFECT_BENCHMARK(BM_BgEffectStretch);
BGEFFECT_BENCHMARK(BM_BgEffectPush);
BGEFFECT_BENCHMARK(BM_BgEffectZoom);
BGEFFECT_BENCHMARK(BM_BgEffectPatternDissolve);
BGEFFECT_BENCHMARK(BM_BgEffectBlock);
BGEFFECT_BENCHMARK(BM_BgEffectIris);
BGEFFECT_BENCHMARK(BM_BgEffectSweep);
BGEFFECT_BENCHMARK(BM_BgEffectClock);

}  // namespace
