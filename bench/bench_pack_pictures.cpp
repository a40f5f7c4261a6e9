// Packing photographs: zembra-pack building a show of 12-megapixel JPEGs
// with max_size = [1920, 1080] against vipsthumbnail making the same
// 1920 x 1080 JPEGs (quality 92, metadata stripped) from the same files in
// the same run. Both run as programs on every core the machine has; the
// counters are the packer's wall time over vipsthumbnail's (target: at
// most 1.2) and the packer's peak resident memory in MB (target: at most
// 300; vipsthumbnail's beside it).
//
// By default 8 photos keep the run short; ZEMBRA_BENCH_PHOTOS=100 gives the
// full measurement:
//   ZEMBRA_BENCH_PHOTOS=100 zembra_bench --benchmark_filter=PackPhotos

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_maker.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhotoWidth = 4000;  // 12 megapixels
constexpr int kPhotoHeight = 3000;

int PhotoCount() {
  const char* count = std::getenv("ZEMBRA_BENCH_PHOTOS");
  const int n = count != nullptr ? std::atoi(count) : 0;
  return n > 0 ? n : 8;
}

// A camera-like photo at quality 90. Two different ones, alternated, stand
// for a holiday's worth.
std::vector<uint8_t> MakePhoto(int seed) {
  return jpegfixture::PhotoJpeg({.width = kPhotoWidth,
                                 .height = kPhotoHeight,
                                 .quality = 90,
                                 .noiseSeed = 12345u + static_cast<uint32_t>(seed),
                                 .fieldPhase = static_cast<double>(seed),
                                 .textureX = 0.23,
                                 .textureY = 0.19,
                                 .texturePhase = static_cast<double>(seed)});
}

struct Photos {
  std::string dir;
  std::vector<std::string> names;
};

// Made once per run, in a folder of its own that the run's end removes.
const Photos& PhotoFolder() {
  static Photos photos = [] {
    Photos p;
    static const showfixture::TempDir folder("zembra-bench-photos");
    p.dir = folder.Path();
    const std::vector<uint8_t> shots[2] = {MakePhoto(0), MakePhoto(1)};
    std::ofstream manifest(p.dir + "/show.toml");
    manifest << "[show]\nmax_size = [1920, 1080]\n[config]\npicture = \"config.jpg\"\n";
    jpegfixture::JpegParams small;
    small.quality = 90;
    const std::vector<uint8_t> config = jpegfixture::MakeJpeg(small);
    std::ofstream(p.dir + "/config.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(config.data()), static_cast<std::streamsize>(config.size()));
    for (int i = 0; i < PhotoCount(); ++i) {
      const std::string name = "photo-" + std::to_string(i) + ".jpg";
      std::ofstream(p.dir + "/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(shots[i % 2].data()), static_cast<std::streamsize>(shots[i % 2].size()));
      p.names.push_back(name);
      manifest << "[[background]]\npicture = \"" << name << "\"\n";
    }
    std::ofstream(p.dir + "/engine", std::ios::binary) << "MZ stand-in engine";
    return p;
  }();
  return photos;
}

// Runs the command line through the shell in its own process; returns the
// wall time and sets peakMb to the process tree's largest resident size.
double RunTimed(const std::string& command, long& peakMb, bool& ok) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The shell execs the one program of the line, so this is its peak.
  peakMb = usage.ru_maxrss / 1024;
  return seconds;
}

void BM_PackPhotos(benchmark::State& state) {
  const Photos& photos = PhotoFolder();
  const std::string pack = std::string(ZEMBRA_BENCH_TOOLS_DIR) + "/zembra-pack";
  const std::string out = photos.dir + "/thumbs";
  std::system(("mkdir -p '" + out + "'").c_str());
  std::string thumbnail = "exec vipsthumbnail --size 1920x1080 --output '" + out + "/%s.jpg[Q=92,strip]'";
  for (const std::string& name : photos.names) thumbnail += " '" + photos.dir + "/" + name + "'";
  const std::string build = "exec '" + pack + "' build '" + photos.dir + "/show.toml' -o '" + photos.dir +
                            "/show.scr' --engine '" + photos.dir + "/engine' >/dev/null";
  double packSeconds = 0, thumbSeconds = 0;
  long peakMb = 0, thumbPeakMb = 0;
  for (auto _ : state) {
    long thumbPeak = 0, packPeak = 0;
    bool thumbOk = false, packOk = false;
    const double t = RunTimed(thumbnail, thumbPeak, thumbOk);
    const double p = RunTimed(build, packPeak, packOk);
    if (!thumbOk || !packOk) {
      state.SkipWithError(!thumbOk ? "vipsthumbnail failed" : "zembra-pack build failed");
      return;
    }
    state.SetIterationTime(p);
    packSeconds += p;
    thumbSeconds += t;
    peakMb = std::max(peakMb, packPeak);
    thumbPeakMb = std::max(thumbPeakMb, thumbPeak);
  }
  state.counters["photos"] = static_cast<double>(photos.names.size());
  state.counters["x_vipsthumbnail"] = packSeconds / thumbSeconds;
  state.counters["peak_MB"] = static_cast<double>(peakMb);
  state.counters["vipsthumbnail_peak_MB"] = static_cast<double>(thumbPeakMb);
}
BENCHMARK(BM_PackPhotos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
