/*
 * Finds the engine file relative to the running program's own folder, trying a build tree before
 * an installed layout. Only the Windows word leads to a search that can throw; the other results
 * are returned without a final check that the file exists.
 */
#include "pack/lib/engine_path.h"

#include <unistd.h>

#include <vector>

#include "pack/lib/package_writer.h"

std::string OwnFolder() {
  std::vector<char> self(4096);
  // readlink writes no terminating zero, so the length comes from its return value.
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {};
  std::string dir(self.data(), static_cast<size_t>(n));
  // Keeps the slash: "/b/tools/zembra-pack" becomes "/b/tools/".
  dir.erase(dir.find_last_of('/') + 1);
  return dir;
}

namespace {

bool Exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string ResolveEngine(const std::string& requested) {
  const std::string dir = OwnFolder();
  // A build tree holds the engine beside the tools' folder.
  const bool inBuildTree = !dir.empty() && Exists(dir + "../src/engine/engine");
  if (requested == kWindowsEngineWord) {
    // A candidate that does not apply stays empty, which Exists rejects.
    const std::string candidates[] = {inBuildTree ? std::string(ZEMBRA_BUILT_WINDOWS_ENGINE) : std::string(),
                                      dir.empty() ? std::string() : dir + ZEMBRA_INSTALLED_WINDOWS_ENGINE};
    for (const std::string& path : candidates) {
      if (Exists(path)) return path;
    }
    throw PackError("no Windows engine found; build it with ./build.sh win32, or install a zembra "
                    "package that carries it, or give its path with --engine");
  }
  if (!requested.empty()) return requested;
  if (inBuildTree) return dir + "../src/engine/engine";
  if (dir.empty()) return "engine";
  return dir + ZEMBRA_INSTALLED_ENGINE;
}
