// Fuzz target for a whole show: the bytes are a show package (what follows
// the engine), played with "/s" on the headless platform for the first
// seconds of virtual time, then ended with a key. Whatever the package
// holds, the show's set-up and its first seconds must neither crash, nor
// hang (libFuzzer's -timeout), nor grow without bound (-rss_limit_mb).
// Errors are shown by the error display as the engine's rules say; one
// that leaves a threaded timer's handler ends the process with exit code
// 1 by those rules, so this target runs with -fork and that exit counts
// for nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "platform/headless/headless_platform.h"
#include "show/engine.h"
#include "show/package.h"

namespace {

// Virtual time the show runs for, and when the loop is ended whatever the
// show's state (a show whose window never came up takes no key).
constexpr int64_t kKeyAtMs = 3000;
constexpr int64_t kQuitAtMs = 3500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scr = fuzzfiles::WriteAt("Fuzz.scr", kPackageOffset, data, size);
  platform::HeadlessOptions options;
  options.screenWidth = 160;
  options.screenHeight = 100;
  options.modulePath = scr;
  platform::HeadlessPlatform headless(options);
  headless.Loop().StartTimer(kKeyAtMs, 0, [&headless] { headless.Display().InjectKey(); });
  headless.Loop().StartTimer(kQuitAtMs, 0, [&headless] { headless.Loop().Quit(); });
  std::string program = "engine";
  std::string argument = "/s";
  char* argv[] = {program.data(), argument.data(), nullptr};
  RunEngine(2, argv);
  return 0;
}
