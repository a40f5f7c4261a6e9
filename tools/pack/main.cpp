// zembra-pack: builds a .scr from a show manifest; inspects a .scr.
//
//   zembra-pack build SHOW.toml -o OUT.scr [--engine PATH]
//   zembra-pack inspect FILE.scr
//   zembra-pack xscreensaver FILE.scr [-o DIR]
//
// Exit codes: 0 done (inspect: no problems), 1 inspect found problems,
// 2 the command failed (bad manifest, unreadable file, usage error).

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/lib/package_check.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "pack/xscreensaver.h"

namespace {

// The engine built beside this program (<build>/tools/zembra-pack and
// <build>/src/engine/engine), or else the one installed with it.
std::string DefaultEngine() {
  std::vector<char> self(4096);
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "engine";
  std::string dir(self.data(), static_cast<size_t>(n));
  dir.erase(dir.find_last_of('/') + 1);
  const std::string built = dir + "../src/engine/engine";
  if (::access(built.c_str(), F_OK) == 0) return built;
  return dir + ZEMBRA_INSTALLED_ENGINE;
}

int Build(const std::string& manifest, const std::string& out, std::string engine) {
  if (engine.empty()) engine = DefaultEngine();
  PackageWriter writer;
  ReadManifest(manifest, writer);
  writer.Write(engine, out);
  std::printf("wrote %s\n", out.c_str());
  return 0;
}

int Inspect(const std::string& path) {
  const InspectReport report = InspectPackage(path);
  std::fputs(report.listing.c_str(), stdout);
  if (!report.windows.empty()) {
    std::printf("for Windows:\n");
    for (const std::string& note : report.windows) std::printf("  %s\n", note.c_str());
  }
  if (report.problems.empty()) {
    std::printf("no problems found\n");
    return 0;
  }
  std::printf("%zu problem%s:\n", report.problems.size(), report.problems.size() == 1 ? "" : "s");
  for (const std::string& problem : report.problems) std::printf("  %s\n", problem.c_str());
  return 1;
}

int Xscreensaver(const std::string& scr, const std::string& dir) {
  const XscreensaverEntry entry = WriteXscreensaverEntry(scr, dir);
  std::printf("wrote %s/%s.xml\n", dir.c_str(), entry.name.c_str());
  std::printf("add this line to the programs: list in ~/.xscreensaver:\n%s\n", entry.programsLine.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zembra-pack: builds a screen saver from a show manifest, and inspects one"};
  app.require_subcommand(1);

  std::string manifest;
  std::string out;
  std::string engine;
  CLI::App* build = app.add_subcommand("build", "build a .scr from a show manifest");
  build->add_option("manifest", manifest, "the show manifest (TOML)")->required();
  build->add_option("-o,--output", out, "the .scr to write")->required();
  build->add_option("--engine", engine, "the engine executable (default: the one built beside zembra-pack)");

  std::string scr;
  CLI::App* inspect = app.add_subcommand("inspect", "list and check the package of a .scr");
  inspect->add_option("file", scr, "the .scr to inspect")->required();

  std::string hackDir = ".";
  CLI::App* xscreensaver = app.add_subcommand("xscreensaver", "write an xscreensaver hack entry for a .scr");
  xscreensaver->add_option("file", scr, "the .scr to list as a hack")->required();
  xscreensaver->add_option("-o,--output", hackDir, "the folder for NAME.xml (default: the current one)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (*build) return Build(manifest, out, engine);
    if (*xscreensaver) return Xscreensaver(scr, hackDir);
    return Inspect(scr);
  } catch (const PackError& e) {
    std::fprintf(stderr, "zembra-pack: %s\n", e.what());
    return 2;
  }
}
