// zembra-render show: plays a show through the engine's own entry, in saver
// mode, on the headless platform, and writes what the screen shows at the
// requested times.
//
//   zembra-render show FILE.scr [--size WxH] [--colors true|256]
//       [--registry FILE] (--at T1,T2,... | --every MS --until MS)
//       (--out DIR | --gif FILE)
//
// Virtual time 0 is the program start. After the last time the window is
// closed as a key press would close it, and the command exits with the
// engine's exit code. Message boxes go to standard error as
// "message: TITLE: TEXT".

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/headless/headless_platform.h"
#include "render/commands.h"
#include "render/gif_writer.h"
#include "render/png_io.h"
#include "show/engine.h"
#include "vcl/SysUtils.h"

namespace {

// After the closing key, the show gets this long (virtual time) to end
// before the run is stopped: a show whose window does not close (a password
// check that keeps failing) must not keep the command running.
constexpr int64_t kCloseGraceMs = 60000;

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  if (!TryStrToInt(text.substr(0, x), w) || !TryStrToInt(text.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

bool ParseTimes(const std::string& text, std::vector<int64_t>& times) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t t = 0;
    if (!TryStrToInt(part, t) || t < 0) return false;
    times.push_back(t);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Writes each frame as it is taken.
class TFrameSink {
 public:
  virtual ~TFrameSink() = default;
  virtual bool Write(int64_t timeMs, const platform::HeadlessImage& frame, std::string& error) = 0;
};

// Each frame goes to a worker thread of the pool, which writes it while the
// show plays on.
class TPngSink : public TFrameSink {
 public:
  explicit TPngSink(std::string dir) : dir_(std::move(dir)) {}
  bool Write(int64_t timeMs, const platform::HeadlessImage& frame, std::string& error) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%07lld.png", static_cast<long long>(timeMs));
    return pool_.Submit(frame.pixels, frame.width, frame.height, (std::filesystem::path(dir_) / name).string(),
                        error);
  }
  // Waits until every frame is written.
  bool Finish(std::string& error) { return pool_.Finish(error); }

 private:
  std::string dir_;
  TPngWriterPool pool_;
};

class TGifSink : public TFrameSink {
 public:
  explicit TGifSink(std::vector<int64_t> times) : times_(std::move(times)) {}
  bool Open(const std::string& path, int width, int height, std::string& error) {
    return gif_.Open(path, width, height, error);
  }
  bool Write(int64_t timeMs, const platform::HeadlessImage& frame, std::string& error) override {
    // Each frame lasts until the next time; the last one as long as the
    // one before it (or a second). Delays are taken from rounded times so
    // that they do not drift.
    const auto at = std::find(times_.begin(), times_.end(), timeMs);
    const size_t i = static_cast<size_t>(at - times_.begin());
    int64_t nextMs = timeMs + 1000;
    if (i + 1 < times_.size()) {
      nextMs = times_[i + 1];
    } else if (i > 0) {
      nextMs = timeMs + (timeMs - times_[i - 1]);
    }
    const int delayCs = static_cast<int>((nextMs + 5) / 10 - (timeMs + 5) / 10);
    return gif_.AddFrame(frame.pixels.data(), delayCs, error);
  }
  bool Close(std::string& error) { return gif_.Close(error); }

 private:
  std::vector<int64_t> times_;
  TGifWriter gif_;
};

// What the screen shows: the active window's client area at the screen's
// top-left (the saver window covers it all) on black.
platform::HeadlessImage TakeScreen(platform::HeadlessDisplay& display) {
  platform::HeadlessImage screen;
  screen.width = display.ScreenWidth();
  screen.height = display.ScreenHeight();
  screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
  platform::HeadlessWindow* window = display.ActiveWindow();
  if (window == nullptr) return screen;
  platform::HeadlessImage shot = window->Screenshot();
  if (shot.width == screen.width && shot.height == screen.height) return shot;
  const int width = std::min(shot.width, screen.width);
  for (int y = 0; y < std::min(shot.height, screen.height); ++y) {
    std::copy_n(&shot.pixels[static_cast<size_t>(y) * shot.width], width,
                &screen.pixels[static_cast<size_t>(y) * screen.width]);
  }
  return screen;
}

}  // namespace

int RunShowCommand(int argc, char** argv) {
  CLI::App app{"Plays a show in saver mode in virtual time and writes what the screen shows.",
               "zembra-render show"};
  std::string file, size = "800x600", colors = "true", registry, at, out, gifPath;
  int64_t every = 0, until = -1;
  app.add_option("file", file, "the .scr to play")->required();
  app.add_option("--size", size, "screen size WxH (default 800x600)");
  app.add_option("--colors", colors, "display colours: true or 256 (default true)");
  app.add_option("--registry", registry,
                 "registry key file; created when missing, keeps what the show writes "
                 "(default: a fresh empty store)");
  auto* atOption = app.add_option("--at", at, "times in ms, comma-separated");
  auto* everyOption = app.add_option("--every", every, "a frame every MS milliseconds from 0");
  auto* untilOption = app.add_option("--until", until, "the last time for --every, in ms");
  auto* outOption = app.add_option("--out", out, "directory for frame-TTTTTTT.png files");
  auto* gifOption = app.add_option("--gif", gifPath, "write an animated GIF instead");
  atOption->excludes(everyOption)->excludes(untilOption);
  everyOption->needs(untilOption);
  untilOption->needs(everyOption);
  outOption->excludes(gifOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  int width = 0, height = 0;
  if (!ParseSize(size, width, height)) {
    std::fprintf(stderr, "zembra-render show: --size must be WxH, e.g. 800x600\n");
    return 2;
  }
  int64_t colorCount = 0;
  if (colors == "true") {
    colorCount = platform::kTrueColors;
  } else if (colors == "256") {
    colorCount = platform::kPaletteColors;
  } else {
    std::fprintf(stderr, "zembra-render show: --colors must be true or 256\n");
    return 2;
  }
  std::vector<int64_t> times;
  if (atOption->count() > 0) {
    if (!ParseTimes(at, times)) {
      std::fprintf(stderr, "zembra-render show: --at takes times in ms >= 0, e.g. 0,500,1000\n");
      return 2;
    }
  } else if (everyOption->count() > 0) {
    if (every <= 0 || until < 0) {
      std::fprintf(stderr, "zembra-render show: --every needs MS > 0 and --until MS >= 0\n");
      return 2;
    }
    for (int64_t t = 0; t <= until; t += every) times.push_back(t);
  } else {
    std::fprintf(stderr, "zembra-render show: give --at or --every and --until\n");
    return 2;
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (outOption->count() == 0 && gifOption->count() == 0) {
    std::fprintf(stderr, "zembra-render show: give --out DIR or --gif FILE\n");
    return 2;
  }
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "zembra-render show: %s: no such file\n", file.c_str());
    return 2;
  }

  platform::HeadlessOptions options;
  options.screenWidth = width;
  options.screenHeight = height;
  options.colorCount = colorCount;
  options.registryFile = registry;
  options.modulePath = std::filesystem::absolute(file).string();
  options.lockTable = "zembra-render";
  std::unique_ptr<platform::HeadlessPlatform> headless;
  try {
    headless = std::make_unique<platform::HeadlessPlatform>(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zembra-render show: %s\n", e.what());
    return 2;
  }

  std::unique_ptr<TFrameSink> sink;
  TGifSink* gif = nullptr;
  TPngSink* pngs = nullptr;
  std::string error;
  if (outOption->count() > 0) {
    std::error_code made;
    std::filesystem::create_directories(out, made);
    if (made) {
      std::fprintf(stderr, "zembra-render show: %s: %s\n", out.c_str(), made.message().c_str());
      return 2;
    }
    auto pngSink = std::make_unique<TPngSink>(out);
    pngs = pngSink.get();
    sink = std::move(pngSink);
  } else {
    auto gifSink = std::make_unique<TGifSink>(times);
    if (!gifSink->Open(gifPath, width, height, error)) {
      std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
      return 2;
    }
    gif = gifSink.get();
    sink = std::move(gifSink);
  }

  // The captures run as loop timers, between the engine's own events.
  platform::EventLoop& loop = headless->Loop();
  platform::HeadlessDisplay& display = headless->Display();
  bool failed = false;
  for (size_t i = 0; i < times.size(); ++i) {
    const int64_t timeMs = times[i];
    const bool last = i + 1 == times.size();
    loop.StartTimer(timeMs, 0, [&, timeMs, last] {
      if (!failed && !sink->Write(timeMs, TakeScreen(display), error)) {
        std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
        failed = true;
      }
      if (last || failed) {
        display.InjectKey();
        loop.StartTimer(loop.GetClock().NowMs() + kCloseGraceMs, 0, [&loop] {
          std::fprintf(stderr, "zembra-render show: the show did not end after the closing key\n");
          loop.Quit();
        });
      }
    });
  }

  std::string scr = options.modulePath;
  char slashS[] = "/s";
  char* engineArgv[] = {scr.data(), slashS, nullptr};
  const int code = RunEngine(2, engineArgv);
  if (pngs != nullptr && !pngs->Finish(error)) {
    std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
    failed = true;
  }
  if (gif != nullptr && !gif->Close(error)) {
    std::fprintf(stderr, "zembra-render show: %s\n", error.c_str());
    failed = true;
  }
  headless.reset();
  if (failed) return code != 0 ? code : 1;
  return code;
}
