// Linux entry of the engine executable: the screen-saver arguments ("/s",
// "/c", "/p ID", "/a ID", none) as on Windows, plus the way xscreensaver
// runs its hacks: --root, --window-id ID or the XSCREENSAVER_WINDOW
// variable draw the show into that window, and the owner ends it with
// SIGTERM.

#include <X11/Xlib.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_sdl_gtk/host_platform.h"
#include "scrplus/ScrCommandLine.h"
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

// The modes and options, for --help (standard output) and after an
// argument the engine does not know (standard error).
void PrintUsage(std::FILE* out, const char* argv0) {
  const char* slash = std::strrchr(argv0, '/');
  const char* name = slash != nullptr ? slash + 1 : argv0;
  std::fprintf(out,
               "Usage: %s [MODE | OPTION]\n"
               "Plays the show packed into this file, or opens its settings.\n"
               "\n"
               "Modes (the letter in upper or lower case, after \"/\", \"-\" or nothing):\n"
               "  /s            play the show on every display until a key, a mouse button\n"
               "                or a mouse movement ends it\n"
               "  /c            the configuration dialog (also with no argument)\n"
               "  /p ID, /l ID  the preview, drawn into the X window ID\n"
               "  /a ID         change the screen-saver password (for the window ID)\n"
               "\n"
               "Options (the way xscreensaver runs its hacks):\n"
               "  --root            play the show in xscreensaver's window\n"
               "                    (XSCREENSAVER_WINDOW), or else on the root window\n"
               "  --window-id ID    play the show in the X window ID (decimal or 0x hex)\n"
               "  --verbose         let the sound libraries print their own messages\n"
               "  --help            print this text and exit\n"
               "\n"
               "Exit status: 0 when the mode ended, 1 when its window or dialog could not\n"
               "be opened, 2 for an argument the engine does not know.\n",
               name);
}

// SIGTERM (xscreensaver's way to end a hack) and SIGINT close the windows
// through the event loop, so the show ends as if closed: the players stop
// and every temporary file goes.
void OnTerminate(int) { platform::HostPlatform::CloseAllSoon(); }

}  // namespace

int main(int argc, char** argv) {
  // A frame or picture of the show (megabytes each) gets memory of its own
  // from the system and gives it back when freed. By default the C library
  // raises this bound to the size of the first such block freed, after
  // which 4K frames come from the heap, whose freed space it keeps: the
  // process would hold its largest past mix of pictures for good.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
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
  if (!xscreensaver && engineArgs.size() > 1) {
    const std::string first = engineArgs[1];
    if (first == "--help" || first == "-h" || first == "-help") {
      PrintUsage(stdout, argv[0]);
      return 0;
    }
    // The screen-saver arguments keep their own rules ("/S" is saver mode
    // without a show, "/c:123" configuration); only what names no mode at
    // all is refused here.
    const std::vector<std::string> modeArgs(engineArgs.begin() + 1, engineArgs.end());
    if (ParseScrCommandLine(modeArgs).mode == smNone) {
      std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0], first.c_str());
      PrintUsage(stderr, argv[0]);
      return 2;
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
