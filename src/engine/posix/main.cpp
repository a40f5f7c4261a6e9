// Linux entry of the engine executable: the screen-saver arguments ("/s",
// "/c", "/p ID", "/a ID", none) as on Windows, plus the way xscreensaver
// runs its hacks: --root, --window-id ID or the XSCREENSAVER_WINDOW
// variable draw the show into that window, and the owner ends it with
// SIGTERM.

#include <X11/Xlib.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix/host_platform.h"
#include "show/engine.h"

namespace {

std::string OwnPath(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  return argv0;
}

// An X window id as xscreensaver writes it: decimal or 0x-prefixed hex.
bool ParseWindowId(const char* text, uintptr_t& id) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || value == 0) return false;
  id = static_cast<uintptr_t>(value);
  return true;
}

uintptr_t XRootWindowId() {
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return 0;
  const uintptr_t root = DefaultRootWindow(x);
  XCloseDisplay(x);
  return root;
}

// SIGTERM (xscreensaver's way to end a hack) and SIGINT close the windows
// through the event loop, so the show ends as if closed: the players stop
// and every temporary file goes.
void OnTerminate(int) { platform::HostPlatform::CloseAllSoon(); }

}  // namespace

int main(int argc, char** argv) {
  // Arguments for the engine: the program name, then the mode.
  std::vector<char*> engineArgs{argv[0]};
  platform::HostOptions options;
  options.modulePath = OwnPath(argv[0]);
  static char saverSwitch[] = "/s";
  bool xscreensaver = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--root" || arg == "-root") {
      // Under xscreensaver the root a hack draws on is xscreensaver's own
      // window, named by XSCREENSAVER_WINDOW: the real root lies hidden
      // beneath it.
      if (!ParseWindowId(std::getenv("XSCREENSAVER_WINDOW"), options.foreignWindow))
        options.foreignWindow = XRootWindowId();
      xscreensaver = true;
    } else if (arg == "--verbose") {
      options.verboseAudio = true;
    } else if ((arg == "--window-id" || arg == "-window-id") && i + 1 < argc) {
      if (!ParseWindowId(argv[++i], options.foreignWindow)) {
        std::fprintf(stderr, "engine: '%s' is not a window id\n", argv[i]);
        return 2;
      }
      xscreensaver = true;
    } else {
      engineArgs.push_back(argv[i]);
    }
  }
  if (!xscreensaver && engineArgs.size() == 1 && ParseWindowId(std::getenv("XSCREENSAVER_WINDOW"), options.foreignWindow))
    xscreensaver = true;
  if (xscreensaver) {
    if (options.foreignWindow == 0) {
      std::fprintf(stderr, "engine: no window to draw into\n");
      return 1;
    }
    engineArgs.assign({argv[0], saverSwitch});
  }
  engineArgs.push_back(nullptr);

  struct sigaction action {};
  action.sa_handler = &OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  try {
    platform::HostPlatform host(options);
    platform::SetCurrent(&host.Get());
    const int code = RunEngine(static_cast<int>(engineArgs.size()) - 1, engineArgs.data());
    platform::SetCurrent(nullptr);
    return code;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "engine: %s\n", e.what());
    return 1;
  }
}
