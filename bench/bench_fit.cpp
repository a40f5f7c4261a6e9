// Fitting a photo to the screen at load: the saver's JPEG control decoding a
// 4000 x 3000 photo with the DCT scaling and our area-averaging scaler to
// its "contain" size on 1920 x 1080, against libvips' thumbnail of the same
// photo in the same run (shrink on load, then Lanczos). x_vips is our time
// over libvips' (goal: at most 1.5); psnr_db compares our picture with
// libvips' Lanczos-3 resize of the whole decoded photo to the same size
// (goal: at least 35 dB). libvips is linked into the benchmarks only.
//   zembra_bench --benchmark_filter=Fit

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "show/JpgImg.h"
#include "show/bgfit.h"
#include "show/fitted_picture.h"
#include "jpeg_maker.h"
#include "vcl/Classes.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photograph-like picture, quality 85 with 4:2:0 subsampling.
std::vector<uint8_t> Photo(int width, int height) {
  return jpegfixture::PhotoJpeg({.width = width, .height = height, .noiseSeed = 2024, .fieldU = 4, .fieldV = 3,
                                 .textureX = 0.13, .textureY = 0.11, .textureChannelPhase = 1});
}

// The saver's control on a true-colour display.
void ConfigureSaver(TJPEGImage& image) {
  image.SetLoading(true);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetDCTMethod(TDCTMethod::FastInteg);
  image.SetDither(TDither::None);
  image.SetFastProcessing(true);
  image.SetNoSmooth(true);
  image.SetOnePass(true);
  image.SetLoading(false);
}

bool StartVips() {
  static const bool started = VIPS_INIT("zembra_bench") == 0;
  return started;
}

// libvips' thumbnail: the photo decoded with shrink on load and reduced to
// fit width x height, computed into memory.
size_t VipsThumbnail(const std::vector<uint8_t>& jpeg, int width, int height) {
  VipsImage* out = nullptr;
  if (vips_thumbnail_buffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), &out, width, "height", height, nullptr) != 0)
    return 0;
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(out, &size);
  g_free(pixels);
  g_object_unref(out);
  return size;
}

// libvips' Lanczos-3 resize of the fully decoded photo to width x height,
// as RGB rows.
std::vector<uint8_t> VipsLanczos(const std::vector<uint8_t>& jpeg, int width, int height, int* outWidth,
                                 int* outHeight) {
  VipsImage* in = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
  VipsImage* out = nullptr;
  std::vector<uint8_t> rgb;
  if (in != nullptr &&
      vips_resize(in, &out, static_cast<double>(width) / vips_image_get_width(in), "vscale",
                  static_cast<double>(height) / vips_image_get_height(in), "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0) {
    size_t size = 0;
    auto* pixels = static_cast<uint8_t*>(vips_image_write_to_memory(out, &size));
    rgb.assign(pixels, pixels + size);
    g_free(pixels);
    *outWidth = vips_image_get_width(out);
    *outHeight = vips_image_get_height(out);
    g_object_unref(out);
  }
  if (in != nullptr) g_object_unref(in);
  return rgb;
}

// Peak signal-to-noise ratio of our 24-bit picture (B, G, R) against RGB
// rows of the same size.
double Psnr(const TBitmap& ours, const std::vector<uint8_t>& rgb, int width, int height) {
  double squared = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = ours.ScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = row[3 * x + 2 - c] - rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
        squared += d * d;
      }
  }
  const double mse = squared / (3.0 * width * height);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void BM_FitAtLoad(benchmark::State& state) {
  if (!StartVips()) {
    state.SkipWithError("libvips does not start");
    return;
  }
  const int frameWidth = 1920, frameHeight = 1080;
  const std::vector<uint8_t> jpeg = Photo(4000, 3000);
  TMemoryStream source;
  source.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  TJPEGImage image(nullptr);
  ConfigureSaver(image);
  TBitmap fitted;

  double oursSeconds = 0, vipsSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    LoadFittedPicture(image, &source, frameWidth, frameHeight, TBgFit::Contain, fitted);
    benchmark::DoNotOptimize(fitted.ScanLine(0));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(VipsThumbnail(jpeg, frameWidth, frameHeight));
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    oursSeconds += seconds;
    vipsSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(seconds);
  }
  state.counters["x_vips"] = oursSeconds / vipsSeconds;
  state.counters["vips_ms"] = 1000 * vipsSeconds / static_cast<double>(state.iterations());
  int width = 0, height = 0;
  const std::vector<uint8_t> lanczos = VipsLanczos(jpeg, fitted.Width(), fitted.Height(), &width, &height);
  if (width == fitted.Width() && height == fitted.Height() && lanczos.size() == size_t{3} * width * height) {
    state.counters["psnr_db"] = Psnr(fitted, lanczos, width, height);
  } else {
    state.SkipWithError("libvips' resize came out at another size");
  }
}

BENCHMARK(BM_FitAtLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
