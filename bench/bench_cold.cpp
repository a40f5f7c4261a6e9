// Baselines for the raster operations whose bytes are not in the cache and
// for the fills, which only write. Kept apart from bench_graphics.cpp so
// that its cache-hot memcpy baseline sees the caches as before.
//
// Cold: a pool of frames larger than twice the last-level cache, used in
// turn, so that every frame an iteration touches was evicted since its last
// use. Each iteration times a memcpy of one frame of the pool (x_memcpy_cold)
// and then the operation on the next one; both start cold.
//
// Write-only: each iteration times a memset of a frame and then the fill of
// another frame of the same size (x_memset), hot (the same two frames each
// time) or cold (frames of the pool, x_memset_cold).
//   zembra_bench --benchmark_filter='Cold|WriteOnly'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "vcl/Graphics.h"

namespace {

using benchpictures::FillSample;
using benchpictures::MakePattern;

using Clock = std::chrono::steady_clock;

// The largest data cache the system reports, in bytes; 64 MB when it
// reports none.
size_t LastLevelCacheBytes() {
  size_t largest = 0;
  for (int index = 0; index < 8; ++index) {
    std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
    std::string text;
    if (!(in >> text) || text.empty()) continue;
    size_t value = std::strtoull(text.c_str(), nullptr, 10);
    const char unit = text.back();
    if (unit == 'K') value <<= 10;
    if (unit == 'M') value <<= 20;
    largest = std::max(largest, value);
  }
  return largest != 0 ? largest : size_t{64} << 20;
}

// Pairs of frames (a source and a destination); an even number of them,
// and together more than twice the last-level cache.
struct Pool {
  int width;
  int height;
  std::vector<std::unique_ptr<TBitmap>> sources, dests;
  size_t next = 0;

  Pool(const benchmark::State& state, bool withSources)
      : width(static_cast<int>(state.range(0))), height(static_cast<int>(state.range(1))) {
    const size_t perPair = Bytes() * (withSources ? 2 : 1);
    size_t pairs = std::max<size_t>(4, (2 * LastLevelCacheBytes() + perPair - 1) / perPair);
    pairs += pairs % 2;
    for (size_t i = 0; i < pairs; ++i) {
      dests.push_back(std::make_unique<TBitmap>());
      FillSample(*dests.back(), width, height, 0x005A3C1E + static_cast<uint32_t>(i));
      if (withSources) {
        sources.push_back(std::make_unique<TBitmap>());
        FillSample(*sources.back(), width, height, 0x00A5C3E1 + static_cast<uint32_t>(i));
      }
    }
  }
  size_t Bytes() const { return static_cast<size_t>(width) * height * 4; }
  // The slot after the one used last.
  size_t Take() {
    const size_t slot = next;
    next = (next + 1) % dests.size();
    return slot;
  }
};

// Times baseline() and then operation(slot) each iteration; reports the
// operation's time and the ratio of the two sums under counter.
template <typename Baseline, typename Operation>
void Against(benchmark::State& state, const char* counter, size_t bytes, Baseline baseline, Operation operation) {
  double baselineSeconds = 0, operationSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    baseline();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    operation();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    baselineSeconds += std::chrono::duration<double>(t1 - t0).count();
    operationSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters[counter] = operationSeconds / baselineSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

template <typename Operation>
void ColdAgainstMemcpy(benchmark::State& state, Pool& pool, Operation operation) {
  Against(
      state, "x_memcpy_cold", pool.Bytes(),
      [&] {
        const size_t slot = pool.Take();
        std::memcpy(pool.dests[slot]->DeviceLine(0), pool.sources[slot]->DeviceLine(0), pool.Bytes());
      },
      [&] {
        const size_t slot = pool.Take();
        operation(*pool.sources[slot], *pool.dests[slot]);
      });
}

// The baseline against itself: near 1 when both halves are equally cold.
void BM_GraphicsColdMemcpy(benchmark::State& state) {
  Pool pool(state, true);
  ColdAgainstMemcpy(state, pool, [&](TBitmap& source, TBitmap& dest) {
    std::memcpy(dest.DeviceLine(0), source.DeviceLine(0), pool.Bytes());
  });
}

void BM_GraphicsColdCopy(benchmark::State& state) {
  Pool pool(state, true);
  ColdAgainstMemcpy(state, pool, [](TBitmap& source, TBitmap& dest) { dest.Canvas().Draw(0, 0, source); });
}

// A transition's three-operand step: source AND pattern into the frame.
void BM_GraphicsColdSourceAndPattern(benchmark::State& state) {
  Pool pool(state, true);
  TBitmap pattern;
  MakePattern(pattern);
  for (auto& dest : pool.dests) dest->Canvas().Brush().SetBitmap(&pattern);
  ColdAgainstMemcpy(state, pool,
                    [](TBitmap& source, TBitmap& dest) { dest.Canvas().Draw(0, 0, source, cmMergeCopy); });
}

// Fills against a memset of a frame of the same size.
enum class Fill { kSolid, kPattern };

void PrepareFill(TBitmap& dest, const TBitmap& pattern, Fill fill) {
  if (fill == Fill::kPattern) {
    dest.Canvas().Brush().SetBitmap(&pattern);
  } else {
    dest.Canvas().Brush().SetColor(static_cast<TColor>(0x00336699));
  }
}

void RunFill(TBitmap& dest) { dest.Canvas().FillRect(Rect(0, 0, dest.Width(), dest.Height())); }

void WriteOnlyHot(benchmark::State& state, Fill fill) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  TBitmap pattern, dest, scratch;
  MakePattern(pattern);
  FillSample(dest, width, height, 0x005A3C1E);
  FillSample(scratch, width, height, 0x00A5C3E1);
  PrepareFill(dest, pattern, fill);
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  Against(
      state, "x_memset", bytes, [&] { std::memset(scratch.DeviceLine(0), 0x33, bytes); }, [&] { RunFill(dest); });
}

void WriteOnlyCold(benchmark::State& state, Fill fill) {
  Pool pool(state, false);
  TBitmap pattern;
  MakePattern(pattern);
  for (auto& dest : pool.dests) PrepareFill(*dest, pattern, fill);
  Against(
      state, "x_memset_cold", pool.Bytes(),
      [&] { std::memset(pool.dests[pool.Take()]->DeviceLine(0), 0x33, pool.Bytes()); },
      [&] { RunFill(*pool.dests[pool.Take()]); });
}

void BM_GraphicsWriteOnlyFillSolid(benchmark::State& state) { WriteOnlyHot(state, Fill::kSolid); }
void BM_GraphicsWriteOnlyFillPattern(benchmark::State& state) { WriteOnlyHot(state, Fill::kPattern); }
void BM_GraphicsColdFillSolid(benchmark::State& state) { WriteOnlyCold(state, Fill::kSolid); }
void BM_GraphicsColdFillPattern(benchmark::State& state) { WriteOnlyCold(state, Fill::kPattern); }

#define COLD_BENCHMARK(name) \
  BENCHMARK(name)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMicrosecond)

COLD_BENCHMARK(BM_GraphicsColdMemcpy);
COLD_BENCHMARK(BM_GraphicsColdCopy);
COLD_BENCHMARK(BM_GraphicsColdSourceAndPattern);
COLD_BENCHMARK(BM_GraphicsWriteOnlyFillSolid);
COLD_BENCHMARK(BM_GraphicsWriteOnlyFillPattern);
COLD_BENCHMARK(BM_GraphicsColdFillSolid);
COLD_BENCHMARK(BM_GraphicsColdFillPattern);

}  // namespace
