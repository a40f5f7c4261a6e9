// JPEG decoding through TJPEGImage (load, decode, BMP file, picture) against
// libjpeg alone with the same parameters into a plain buffer. Each iteration
// runs all of them on the same file; the counters are the control's time
// over the library's in the same run (target: at most 1.1): x_libjpeg with
// the library writing into memory new for each decode, x_libjpeg_reused
// with a buffer kept from the previous decode. x_bmp_file is the decode
// into the BMP file alone (the control's BitmapStream, kept between
// decodes), without the bitmap loading it: the rest of x_libjpeg is that
// one copy of the rows into the picture.
//   zembra_bench --benchmark_filter=Jpeg

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "show/JpgImg.h"
#include "show/JpgImg_decode.h"
#include "jpeg_maker.h"
#include "vcl/Classes.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photograph-like picture at quality 85 with 4:2:0 subsampling, as a
// camera would write it.
std::vector<uint8_t> MakePhoto(int width, int height) {
  return jpegfixture::PhotoJpeg({.width = width, .height = height, .fieldAmplitude = 90, .textureAmplitude = 20});
}

enum class Options { kSaver, kTrueColor };

// The saver's decoder: 256 colours, fast integer DCT, no dither, fast
// processing, no smoothing, one pass. True colour: the control's defaults
// with TrueColor, as the saver decodes on a display with more than 256
// colours.
void Configure(TJPEGImage& image, Options options) {
  image.SetLoading(true);
  if (options == Options::kSaver) {
    image.SetDCTMethod(TDCTMethod::FastInteg);
    image.SetDither(TDither::None);
    image.SetFastProcessing(true);
    image.SetNoSmooth(true);
    image.SetOnePass(true);
  } else {
    image.SetNumOfColors(TNumOfColors::TrueColor);
  }
  image.SetLoading(false);
}

// What the control passes its decoder for those options.
jpgimg::TDecodeOptions DecodeOptions(Options options) {
  jpgimg::TDecodeOptions o;
  if (options == Options::kSaver) {
    o.dctMethod = TDCTMethod::FastInteg;
    o.dither = TDither::None;
    o.fastProcessing = true;
    o.noSmooth = true;
    o.onePass = true;
  } else {
    o.numOfColors = TNumOfColors::TrueColor;
  }
  return o;
}

// The same parameters as the control applies for those options.
void SetParameters(jpeg_decompress_struct& d, Options options) {
  if (options == Options::kSaver) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = 256;
    d.two_pass_quantize = FALSE;
    d.dither_mode = JDITHER_ORDERED;
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = FALSE;
  }
}

// Decodes into pixels, allocated for this decode when fresh (every decoded
// picture needs memory of its own) or reused from the previous decode.
void DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg, Options options,
                       std::unique_ptr<uint8_t[]>& pixels, bool fresh) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  SetParameters(d, options);
  jpeg_start_decompress(&d);
  const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
  if (fresh || !pixels) {
    pixels.reset();
    pixels.reset(new uint8_t[stride * d.output_height]);
  }
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {pixels.get() + stride * d.output_scanline};
    jpeg_read_scanlines(&d, rows, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void BM_JpegDecode(benchmark::State& state, Options options) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const std::vector<uint8_t> jpeg = MakePhoto(width, height);
  TMemoryStream source;
  source.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  TJPEGImage image(nullptr);
  Configure(image, options);
  std::unique_ptr<uint8_t[]> fresh, reused;
  const jpgimg::TDecodeOptions decodeOptions = DecodeOptions(options);
  TMemoryStream bmpData, bmpFile;
  bmpData.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));

  double freshSeconds = 0, reusedSeconds = 0, controlSeconds = 0, fileSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    DecodeWithLibjpeg(jpeg, options, fresh, true);
    benchmark::DoNotOptimize(fresh.get());
    const auto t1 = Clock::now();
    DecodeWithLibjpeg(jpeg, options, reused, false);
    benchmark::DoNotOptimize(reused.get());
    const auto t2 = Clock::now();
    image.LoadFromStream(&source);
    benchmark::DoNotOptimize(image.Picture().Bitmap().ScanLine(0));
    const auto t3 = Clock::now();
    const double seconds = std::chrono::duration<double>(t3 - t2).count();
    freshSeconds += std::chrono::duration<double>(t1 - t0).count();
    reusedSeconds += std::chrono::duration<double>(t2 - t1).count();
    controlSeconds += seconds;
    state.SetIterationTime(seconds);

    const auto t4 = Clock::now();
    jpgimg::DecodeToBitmapStream(bmpData, decodeOptions, bmpFile, nullptr, nullptr);
    benchmark::DoNotOptimize(bmpFile.Memory());
    fileSeconds += std::chrono::duration<double>(Clock::now() - t4).count();
  }
  // Against the library writing into new memory, as each decoded picture
  // needs, and into a buffer kept warm from the previous decode.
  state.counters["x_libjpeg"] = controlSeconds / freshSeconds;
  state.counters["x_libjpeg_reused"] = controlSeconds / reusedSeconds;
  state.counters["x_bmp_file"] = fileSeconds / freshSeconds;
  state.counters["libjpeg_ms"] = 1000 * freshSeconds / static_cast<double>(state.iterations());
}

void BM_JpegSaverOptions(benchmark::State& state) { BM_JpegDecode(state, Options::kSaver); }
void BM_JpegTrueColor(benchmark::State& state) { BM_JpegDecode(state, Options::kTrueColor); }

#define JPEG_BENCHMARK(name) \
  BENCHMARK(name)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)

JPEG_BENCHMARK(BM_JpegSaverOptions);
JPEG_BENCHMARK(BM_JpegTrueColor);

}  // namespace
