// The raster layer at full frame, against a plain memcpy of one frame of
// the same bytes. Each iteration copies one frame with memcpy and then runs
// the operation, so both see the same state of the caches; the counter
// x_memcpy is the operation's time over memcpy's in the same run.
//   zembra_bench --benchmark_filter=Graphics

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_pictures.h"
#include "vcl/Graphics.h"

namespace {

using benchpictures::FillSample;
using benchpictures::MakePattern;

using Clock = std::chrono::steady_clock;

struct Frame {
  int width;
  int height;
  TBitmap source, dest, pattern;
  std::vector<uint32_t> copyFrom, copyTo;

  explicit Frame(const benchmark::State& state)
      : width(static_cast<int>(state.range(0))), height(static_cast<int>(state.range(1))) {
    FillSample(source, width, height, 0x00A5C3E1);
    FillSample(dest, width, height, 0x005A3C1E);
    MakePattern(pattern);
    copyFrom.assign(static_cast<size_t>(width) * height, 0x00123456);
    copyTo.assign(copyFrom.size(), 0);
  }
  size_t Bytes() const { return copyFrom.size() * 4; }
};

template <typename Operation>
void AgainstMemcpy(benchmark::State& state, Frame& frame, Operation operation) {
  double memcpySeconds = 0, operationSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memcpy(frame.copyTo.data(), frame.copyFrom.data(), frame.Bytes());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    operation();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    memcpySeconds += std::chrono::duration<double>(t1 - t0).count();
    operationSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["x_memcpy"] = operationSeconds / memcpySeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.Bytes()));
}

void BM_GraphicsMemcpy(benchmark::State& state) {
  Frame frame(state);
  AgainstMemcpy(state, frame, [&] {
    std::memcpy(frame.dest.DeviceLine(0), frame.source.DeviceLine(0), frame.Bytes());
  });
}

void RopBenchmark(benchmark::State& state, TCopyMode mode) {
  Frame frame(state);
  frame.dest.Canvas().Brush().SetBitmap(&frame.pattern);
  AgainstMemcpy(state, frame, [&] { frame.dest.Canvas().Draw(0, 0, frame.source, mode); });
}

void BM_GraphicsCopy(benchmark::State& state) { RopBenchmark(state, cmSrcCopy); }
void BM_GraphicsAnd(benchmark::State& state) { RopBenchmark(state, cmSrcAnd); }
void BM_GraphicsOr(benchmark::State& state) { RopBenchmark(state, cmSrcPaint); }
void BM_GraphicsInvert(benchmark::State& state) { RopBenchmark(state, cmDstInvert); }
void BM_GraphicsSourceAndPattern(benchmark::State& state) { RopBenchmark(state, cmMergeCopy); }
void BM_GraphicsDestAndPattern(benchmark::State& state) { RopBenchmark(state, cmDstAndPattern); }

void BM_GraphicsFillPattern(benchmark::State& state) {
  Frame frame(state);
  frame.dest.Canvas().Brush().SetBitmap(&frame.pattern);
  AgainstMemcpy(state, frame, [&] { frame.dest.Canvas().FillRect(Rect(0, 0, frame.width, frame.height)); });
}

// A picture of three quarters the frame's size stretched over the frame.
void BM_GraphicsStretch(benchmark::State& state) {
  Frame frame(state);
  TBitmap small;
  FillSample(small, frame.width * 3 / 4, frame.height * 3 / 4, 0x00111111);
  AgainstMemcpy(state, frame, [&] {
    frame.dest.Canvas().StretchDraw(Rect(0, 0, frame.width, frame.height), small);
  });
}

// The JPEG control's 24-bit result drawn into the device frame.
void BM_GraphicsDraw24Bit(benchmark::State& state) {
  Frame frame(state);
  TBitmap rgb;
  rgb.Assign(frame.source);
  rgb.SetPixelFormat(pf24bit);
  AgainstMemcpy(state, frame, [&] { frame.dest.Canvas().Draw(0, 0, rgb); });
}

// The JPEG control's 8-bit result (with its colour table) drawn likewise.
void BM_GraphicsDraw8Bit(benchmark::State& state) {
  Frame frame(state);
  TBitmap indexed;
  indexed.Assign(frame.source);
  indexed.SetPixelFormat(pf8bit);
  AgainstMemcpy(state, frame, [&] { frame.dest.Canvas().Draw(0, 0, indexed); });
}

// A sweep's mask: white, a line through the frame, and the flood fill of the
// larger part, bounded by black.
void BM_GraphicsLineAndFloodFill(benchmark::State& state) {
  Frame frame(state);
  TCanvas& canvas = frame.dest.Canvas();
  AgainstMemcpy(state, frame, [&] {
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, frame.width, frame.height));
    canvas.Brush().SetColor(clBlack);
    canvas.MoveTo(frame.width / 3, -1);
    canvas.LineTo(frame.width * 2 / 3, frame.height + 1);
    canvas.FloodFill(frame.width - 1, frame.height - 1, clBlack, fsBorder);
  });
}

// The iris's mask: black, then a white ellipse over most of the frame.
void BM_GraphicsEllipse(benchmark::State& state) {
  Frame frame(state);
  TCanvas& canvas = frame.dest.Canvas();
  AgainstMemcpy(state, frame, [&] {
    canvas.Brush().SetColor(clBlack);
    canvas.FillRect(Rect(0, 0, frame.width, frame.height));
    canvas.Brush().SetColor(clWhite);
    canvas.Ellipse(0, 0, frame.width, frame.height);
  });
}

#define GRAPHICS_BENCHMARK(name) \
  BENCHMARK(name)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMicrosecond)

GRAPHICS_BENCHMARK(BM_GraphicsMemcpy);
GRAPHICS_BENCHMARK(BM_GraphicsCopy);
GRAPHICS_BENCHMARK(BM_GraphicsAnd);
GRAPHICS_BENCHMARK(BM_GraphicsOr);
GRAPHICS_BENCHMARK(BM_GraphicsInvert);
GRAPHICS_BENCHMARK(BM_GraphicsSourceAndPattern);
GRAPHICS_BENCHMARK(BM_GraphicsDestAndPattern);
GRAPHICS_BENCHMARK(BM_GraphicsFillPattern);
GRAPHICS_BENCHMARK(BM_GraphicsStretch);
GRAPHICS_BENCHMARK(BM_GraphicsDraw24Bit);
GRAPHICS_BENCHMARK(BM_GraphicsDraw8Bit);
GRAPHICS_BENCHMARK(BM_GraphicsLineAndFloodFill);
GRAPHICS_BENCHMARK(BM_GraphicsEllipse);

}  // namespace
