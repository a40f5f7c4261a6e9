// The frame composition of 11 masked 160 x 160 logos moving over a still
// 1920 x 1080 background, one frame per iteration (TFrameComposer's Note
// and Compose into the composition), against the least a program does for
// the same boxes in the same run: what bench/reference/sdl_full_frame.cpp
// does each tick in its "boxes" mode (every box's old and new place gets
// the frame's pixels again and the box's over them). x_ref is the ratio;
// the host's goal for the whole process is 1.3 (Host/ShowCpu/Logos11).
// Argument 1: the caches are emptied before each side's frame (48 MiB
// written elsewhere), as the host's frames 25 ms apart find them among
// other programs; argument 0: each side runs on what its last frame left.
//   zembra_bench --benchmark_filter=Composer

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "show/frame_composer.h"
#include "vcl/Graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBoxes = 11;
constexpr int kBox = 160;

struct Box {
  int x, y, dx, dy;
};

// Moves a box as the reference does: bouncing off the screen's edges.
void Move(Box& m) {
  if (m.x + m.dx < 0 || m.x + m.dx + kBox > kWidth) m.dx = -m.dx;
  if (m.y + m.dy < 0 || m.y + m.dy + kBox > kHeight) m.dy = -m.dy;
  m.x += m.dx;
  m.y += m.dy;
}

void Blit(uint32_t* surface, const uint32_t* src, int sw, int x, int y, int w, int h) {
  for (int r = 0; r < h; ++r) {
    std::memcpy(surface + static_cast<size_t>(y + r) * kWidth + x, src + static_cast<size_t>(r) * sw,
                static_cast<size_t>(w) * 4);
  }
}

void Fill(TBitmap& bitmap, std::mt19937& random) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.DeviceLine(y)[x] = random() & kDeviceColorMask;
}

void BM_ComposerMovingLogos(benchmark::State& state) {
  std::mt19937 random(11);
  TBitmap background, composition;
  background.SetSize(kWidth, kHeight);
  composition.SetSize(kWidth, kHeight);
  Fill(background, random);
  std::vector<TBitmap> boxes(2 * kBoxes);
  for (TBitmap& b : boxes) {
    b.SetSize(kBox, kBox);
    Fill(b, random);
  }
  Box logos[kBoxes], refBoxes[kBoxes];
  for (int b = 0; b < kBoxes; ++b) {
    logos[b] = Box{(b * 167) % (kWidth - kBox), (b * 97) % (kHeight - kBox), 3 + b % 4, 2 + b % 3};
    refBoxes[b] = logos[b];
  }
  // The reference's frame, box and surface.
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight), surface(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<uint32_t> box(static_cast<size_t>(kBox) * kBox);
  for (size_t i = 0; i < box.size(); ++i) box[i] = static_cast<uint32_t>(i * 40503u) & 0xFFFFFF;

  TFrameComposer composer;
  composer.SetScreen(kWidth, kHeight);
  TFrameLayer layers[1 + 2 * kBoxes];
  auto note = [&] {
    layers[0] = TFrameLayer{&background, 0, 0, cmSrcCopy};
    for (int b = 0; b < kBoxes; ++b) {
      layers[1 + 2 * b] = TFrameLayer{&boxes[2 * b], logos[b].x, logos[b].y, cmSrcAnd};
      layers[2 + 2 * b] = TFrameLayer{&boxes[2 * b + 1], logos[b].x, logos[b].y, cmSrcPaint};
    }
    composer.Note(layers, 1 + 2 * kBoxes);
  };
  note();
  composer.Compose(composition);

  const bool cold = state.range(0) != 0;
  std::vector<uint8_t> other(cold ? size_t{48} << 20 : 0);
  uint8_t fill = 0;
  auto evict = [&] {
    if (!cold) return;
    std::memset(other.data(), ++fill, other.size());
    benchmark::DoNotOptimize(other.data());
  };
  double engineSeconds = 0, refSeconds = 0;
  for (auto _ : state) {
    evict();
    const auto t0 = Clock::now();
    for (Box& m : logos) Move(m);
    note();
    benchmark::DoNotOptimize(composer.Compose(composition).data());
    const auto t1 = Clock::now();
    evict();
    const auto t1r = Clock::now();
    for (Box& m : refBoxes) {
      const int ox = m.x, oy = m.y;
      Move(m);
      const int x0 = std::min(ox, m.x), y0 = std::min(oy, m.y);
      const int x1 = std::max(ox, m.x) + kBox, y1 = std::max(oy, m.y) + kBox;
      Blit(surface.data(), frame.data() + static_cast<size_t>(y0) * kWidth + x0, kWidth, x0, y0, x1 - x0, y1 - y0);
    }
    for (const Box& m : refBoxes) Blit(surface.data(), box.data(), kBox, m.x, m.y, kBox, kBox);
    benchmark::DoNotOptimize(surface.data());
    const auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    refSeconds += std::chrono::duration<double>(t2 - t1r).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["x_ref"] = refSeconds > 0 ? engineSeconds / refSeconds : 0;
  state.counters["ref_us"] = refSeconds * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ComposerMovingLogos)
    ->Name("Composer/MovingLogos11/1920x1080")
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
