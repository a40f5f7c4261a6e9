#include "pack/studio/studio_main.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pack/lib/engine_path.h"
#include "pack/lib/package_writer.h"
#include "pack/studio/studio_server.h"

extern char** environ;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The page's files: installed beside the tools (<prefix>/share/zembra/studio),
// or in the source tree when zembra-pack runs from its build tree.
std::string WebRoot(const std::string& own) {
  const std::string installed = own + ZEMBRA_INSTALLED_STUDIO_WEB;
  if (IsFolder(installed)) return installed;
  return ZEMBRA_SOURCE_STUDIO_WEB;
}

void OpenBrowser(const std::string& address) {
  std::string program = "xdg-open";
  std::string url = address;
  char* argv[] = {program.data(), url.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ) != 0) {
    std::fprintf(stderr, "zembra-pack studio: cannot start xdg-open; open the address yourself\n");
  } else {
    // xdg-open hands the address to the browser and ends.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
}

}  // namespace

int RunStudio(const std::string& show, int port, bool openBrowser) {
  // Ctrl-C and SIGTERM are taken by one thread, which stops the server; the
  // server's threads, started after this, never see them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  const std::string own = OwnFolder();
  StudioOptions options;
  options.show = show;
  // Without a show the page chooses a folder under the home folder.
  const char* home = std::getenv("HOME");
  options.chooseRoot = home != nullptr && home[0] == '/' ? home : "/";
  options.webRoot = WebRoot(own);
  options.renderTool = own + "zembra-render";
  options.linuxEngine = ResolveEngine("");
  try {
    options.windowsEngine = ResolveEngine(kWindowsEngineWord);
  } catch (const PackError&) {
    options.windowsEngine.clear();
  }
  options.port = port;
  StudioServer server(options);
  server.Bind();
  std::printf("Zembra Studio for %s at\n  %s\nCtrl-C ends it.\n", show.empty() ? "a folder chosen in the page" : show.c_str(),
              server.Address().c_str());
  std::fflush(stdout);
  if (openBrowser) OpenBrowser(server.Address());

  std::thread signals([&server, ending] {
    int signal = 0;
    sigwait(&ending, &signal);
    server.Stop();
  });
  server.Run();
  // Run also ends without a signal (the listening socket failed): the
  // signal thread is then woken by one of its own.
  ::kill(::getpid(), SIGTERM);
  signals.join();
  std::printf("Zembra Studio ended\n");
  return 0;
}
