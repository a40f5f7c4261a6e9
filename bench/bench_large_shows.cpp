// Large shows against small ones, each pair measured in the same run:
// - LargeShow/PeakMemory: the peak resident memory of a show of 100
//   pictures of 1920 x 1080 after two cycles, in a child process of its
//   own, against a show of 3 such pictures; x_small is the ratio (goal
//   <= 1.3).
// - LargeShow/FirstBackground: the time from the saver form's show to the
//   background of a show of 1000 pictures, on the real clock, against a
//   show of 1 picture (goal x_small <= 1.2): the form shown with the
//   background in the transition's output (x_small), and the first frame
//   presented at the frame timer's first tick (*_present_ms).
// - LargeShow/BigFile: the same for a package file of 86 MB against one of
//   1 MB (goal x_small <= 1.2).
// - LargeShow/Lateness: on the real clock, how late the first step of each
//   transition comes after a 3840 x 2160 picture (median <= 2 ms, p99 <= 25
//   ms), against the same show of 1920 x 1080 pictures; late_decodes counts
//   the slots the main thread had to decode itself.
//   zembra_bench --benchmark_filter=LargeShow

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_shows.h"
#include "platform/clock.h"
#include "platform/headless/dialogs_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/headless_platform.h"
#include "platform/loop.h"
#include "platform/registry.h"
#include "scrplus/ScrTimer.h"
#include "show/bg_loader.h"
#include "show/f_saver.h"
#include "vcl/Timer.h"

namespace {

using Clock = std::chrono::steady_clock;
using showfixture::Background;
using showfixture::ShowBuilder;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A show of count pictures, each shown at once for displayTime: the first
// distinct ones are pictures of their own, the rest share the bytes of the
// last of them (the package still holds every slot's settings and place).
std::string SlideShow(const showfixture::TempDir& dir, const std::string& name, int count, int distinct,
                      int width, int height, int displayTime) {
  ShowBuilder show;
  show.Writer().SetDirectoryRoom(int64_t{1} << 20);
  Background b;
  b.displayTime = displayTime;
  for (int n = 0; n < std::min(count, distinct); ++n) {
    b.jpeg = benchshows::Picture(width, height, n);
    show.AddBackground(b);
  }
  // The place of the last distinct picture, as the writer computed it.
  const std::string directory = show.Writer().DirectoryText();
  const std::string key = "BgPointer" + std::to_string(std::min(count, distinct) - 1) + "=";
  const size_t at = directory.find(key) + key.size();
  const std::string pointer = directory.substr(at, directory.find_first_of("\r\n", at) - at);
  for (int n = distinct; n < count; ++n) {
    const std::string i = std::to_string(n);
    show.Writer().AddDirectoryLine("BgPointer" + i + "=" + pointer);
    show.Writer().AddDirectoryLine("BgSize" + i + "=" + std::to_string(b.jpeg.size()));
    for (const char* key : {"BgImgSpeed", "BgTranstype", "BgPosX", "BgPosY", "BgBlockX", "BgBlockY", "BgColorR",
                            "BgColorG", "BgColorB"})
      show.Writer().AddSettingsLine(key + i + "=0");
    show.Writer().AddSettingsLine("BgImgTrnTime" + i + "=" + std::to_string(displayTime));
  }
  show.Set("BgImgCount", std::to_string(count));
  return show.Write(dir, name);
}

// The peak resident memory, in kilobytes, of a child process that plays
// scr on the virtual clock until untilMs. The child starts from this
// process's memory, the same for every show measured.
long PeakMemoryKb(const std::string& scr, int64_t untilMs) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    long peak = -1;
    {
      platform::HeadlessOptions options;
      options.screenWidth = kWidth;
      options.screenHeight = kHeight;
      options.modulePath = scr;
      platform::HeadlessPlatform headless(options);
      TSaverForm* form = benchshows::ShowSaver();
      headless.Loop().RunUntil(untilMs);
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      peak = form->Show.BgSlotCount > 0 ? usage.ru_maxrss : -1;
      TForm::Release(form);
      headless.Loop().RunUntilIdle();
    }
    const ssize_t written = ::write(pipeFds[1], &peak, sizeof peak);
    ::_exit(written == sizeof peak ? 0 : 1);
  }
  ::close(pipeFds[1]);
  long peak = -1;
  if (child < 0 || ::read(pipeFds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  ::close(pipeFds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return peak;
}

void BM_PeakMemory(benchmark::State& state) {
  const showfixture::TempDir dir;
  // Every picture its own (100 of them, some 30 MB of package), each for
  // 100 ms: two cycles of the large show take 2 x 100 x 125 ms.
  const std::string large = SlideShow(dir, "Large.scr", 100, 100, kWidth, kHeight, 100);
  const std::string small = SlideShow(dir, "Small.scr", 3, 3, kWidth, kHeight, 100);
  long largeKb = 0, smallKb = 0;
  for (auto _ : state) {
    smallKb = PeakMemoryKb(small, 2 * 100 * 125);
    largeKb = PeakMemoryKb(large, 2 * 100 * 125);
  }
  if (largeKb <= 0 || smallKb <= 0) state.SkipWithError("a show did not start");
  state.counters["large_mb"] = static_cast<double>(largeKb) / 1024;
  state.counters["small_mb"] = static_cast<double>(smallKb) / 1024;
  state.counters["x_small"] = smallKb > 0 ? static_cast<double>(largeKb) / static_cast<double>(smallKb) : 0;
}
BENCHMARK(BM_PeakMemory)->Name("LargeShow/PeakMemory/100x1920x1080")->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine on the real clock with a headless surface of kWidth x kHeight,
// installed as the current platform while it lives.
struct TRealPlatform {
  explicit TRealPlatform(const std::string& scr) : loop(clock), display(kWidth, kHeight) {
    display.SetPoster([this](std::function<void()> call) { loop.Post(std::move(call)); });
    std::string error;
    registry = platform::OpenKeyFileRegistry("", error);
    p.modulePath = scr;
    p.clock = &clock;
    p.loop = &loop;
    p.display = &display;
    p.dialogs = &dialogs;
    p.registry = registry.get();
    platform::SetCurrent(&p);
  }
  ~TRealPlatform() {
    display.SetPoster(nullptr);
    platform::SetCurrent(nullptr);
  }
  platform::Platform p;
  platform::RealClock clock;
  platform::EventLoop loop;
  platform::HeadlessDisplay display;
  platform::HeadlessDialogs dialogs;
  std::unique_ptr<platform::RegistryStore> registry;
};

// One start on the real clock; false when the show did not start. readyMs:
// until the form is shown, with the background in the transition's output;
// presentMs: until it is on the surface, at the frame timer's first tick.
bool FirstBackground(const std::string& scr, double& readyMs, double& presentMs) {
  TRealPlatform real(scr);
  const auto t0 = Clock::now();
  TSaverForm* form = benchshows::ShowSaver();
  const auto t1 = Clock::now();
  platform::HeadlessWindow* window = real.display.ActiveWindow();
  const bool started = window != nullptr && form->Show.BgSlotCount > 0;
  if (started) {
    const auto poll = real.loop.StartTimer(real.clock.NowMs(), 1, [&] {
      if (window->PresentCount() > 0) real.loop.Quit();
    });
    real.loop.Run();
    real.loop.StopTimer(poll);
  }
  const auto t2 = Clock::now();
  readyMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  presentMs = std::chrono::duration<double, std::milli>(t2 - t0).count();
  TForm::Release(form);
  real.loop.ProcessMessages();
  return started;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The two shows start in turn, eleven times each, so that a change in the
// machine's load meanwhile touches both alike; the medians count.
void ReportFirstBackground(benchmark::State& state, const std::string& large, const std::string& small) {
  std::vector<double> largeReady, largePresent, smallReady, smallPresent;
  bool started = true;
  for (auto _ : state) {
    for (int run = 0; run < 11; ++run) {
      double ready = 0, present = 0;
      started = FirstBackground(small, ready, present) && started;
      smallReady.push_back(ready);
      smallPresent.push_back(present);
      started = FirstBackground(large, ready, present) && started;
      largeReady.push_back(ready);
      largePresent.push_back(present);
    }
  }
  if (!started) state.SkipWithError("a show did not start");
  state.counters["large_ms"] = Median(largeReady);
  state.counters["small_ms"] = Median(smallReady);
  state.counters["x_small"] = Median(largeReady) / Median(smallReady);
  state.counters["large_present_ms"] = Median(largePresent);
  state.counters["small_present_ms"] = Median(smallPresent);
}

void BM_FirstBackground(benchmark::State& state) {
  const showfixture::TempDir dir;
  const std::string large = SlideShow(dir, "Large.scr", 1000, 2, kWidth, kHeight, 10000);
  const std::string small = SlideShow(dir, "Small.scr", 1, 1, kWidth, kHeight, 10000);
  ReportFirstBackground(state, large, small);
}
BENCHMARK(BM_FirstBackground)->Name("LargeShow/FirstBackground/1000pictures")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BigFile(benchmark::State& state) {
  const showfixture::TempDir dir;
  // The same picture behind 85 MB of other embedded data, and behind none.
  auto make = [&](const std::string& name, size_t padding) {
    ShowBuilder show;
    if (padding > 0) show.Writer().AddFile("PadPointer", "PadSize", std::vector<uint8_t>(padding, 0x5A));
    Background b;
    b.jpeg = benchshows::Picture(kWidth, kHeight, 1);
    b.displayTime = 10000;
    show.AddBackground(b);
    return show.Write(dir, name);
  };
  const std::string large = make("Big.scr", size_t{85} << 20);
  const std::string small = make("Small.scr", 0);
  ReportFirstBackground(state, large, small);
}
BENCHMARK(BM_BigFile)->Name("LargeShow/BigFile/86MB")->Iterations(1)->Unit(benchmark::kMillisecond);

struct TLateness {
  double medianMs = -1;
  double p99Ms = -1;
  int transitions = 0;
  int lateDecodes = 0;
};

// Plays scr on the real clock with a headless surface for the given number
// of transitions and measures, for each, how late the first step of the
// transition came after the step timer was started for it.
TLateness Lateness(const std::string& scr, int transitions) {
  TRealPlatform real(scr);
  platform::EventLoop& loop = real.loop;
  std::vector<double> lateness;
  TLateness result;
  TSaverForm* form = benchshows::ShowSaver();
  Clock::time_point started;
  bool pending = false;
  form->BgDisplayTimer->SetOnTimer([&](TComponent* sender) {
    form->BgDisplayTimerTimer(sender);
    // The step timer was started at the end of the handler: its first
    // event is due one interval later.
    started = Clock::now();
    pending = true;
  });
  form->BgStepTimer->SetOnTimer([&](TComponent* sender) {
    if (pending) {
      pending = false;
      const double late = std::chrono::duration<double, std::milli>(Clock::now() - started).count() -
                          static_cast<double>(form->BgStepTimer->Interval());
      lateness.push_back(std::max(late, 0.0));
      if (static_cast<int>(lateness.size()) == transitions) {
        if (form->Show.BgLoader) result.lateDecodes = form->Show.BgLoader->LateDecodes();
        loop.Quit();
      }
    }
    form->BgStepTimerTimer(sender);
  });
  loop.Run();
  TForm::Release(form);
  loop.ProcessMessages();

  std::sort(lateness.begin(), lateness.end());
  result.transitions = static_cast<int>(lateness.size());
  if (!lateness.empty()) {
    result.medianMs = lateness[lateness.size() / 2];
    result.p99Ms = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
  }
  return result;
}

void BM_Lateness(benchmark::State& state) {
  const showfixture::TempDir dir;
  constexpr int kPictures = 6;
  constexpr int kTransitions = 12;
  const std::string large = SlideShow(dir, "Uhd.scr", kPictures, kPictures, 3840, 2160, 200);
  const std::string small = SlideShow(dir, "Hd.scr", kPictures, kPictures, kWidth, kHeight, 200);
  TLateness uhd, hd;
  for (auto _ : state) {
    hd = Lateness(small, kTransitions);
    uhd = Lateness(large, kTransitions);
  }
  if (uhd.transitions < kTransitions || hd.transitions < kTransitions) state.SkipWithError("the show stopped");
  state.counters["median_ms"] = uhd.medianMs;
  state.counters["p99_ms"] = uhd.p99Ms;
  state.counters["late_decodes"] = uhd.lateDecodes;
  state.counters["hd_median_ms"] = hd.medianMs;
  state.counters["hd_p99_ms"] = hd.p99Ms;
  state.counters["hd_late_decodes"] = hd.lateDecodes;
}
BENCHMARK(BM_Lateness)->Name("LargeShow/Lateness/3840x2160")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
