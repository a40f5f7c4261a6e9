// zembra-pack: builds a .scr from a show manifest; inspects a .scr.
//
//   zembra-pack build SHOW.toml -o OUT.scr [--engine PATH|windows]
//                     [--sign CERT.pfx [--sign-password-file FILE]] [--installer SETUP.exe]
//   zembra-pack installer FILE.scr -o SETUP.exe [--sign CERT.pfx [--sign-password-file FILE]]
//   zembra-pack build FOLDER -o OUT.scr [new's options] [--fresh]   (new and build at once;
//                                                   FOLDER/show.toml when it is there)
//   zembra-pack new FOLDER [-o SHOW.toml] [--force] [--shuffle] [--effects LIST|all]
//   zembra-pack inspect FILE.scr
//   zembra-pack xscreensaver FILE.scr [-o DIR] [--install|--uninstall]
//   zembra-pack studio [FOLDER|SHOW.toml] [--port N] [--no-browser]
//
// Exit codes: 0 done (inspect: no problems), 1 inspect found problems,
// 2 the command failed (bad manifest, unreadable file, usage error).

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "common/args.h"
#include "common/output_file.h"
#include "pack/lib/engine_path.h"
#include "pack/lib/folder_show.h"
#include "pack/lib/installer.h"
#include "pack/lib/package_check.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_writer.h"
#include "pack/lib/sign_file.h"
#include "pack/studio/studio_main.h"
#include "pack/xscreensaver.h"
#include "pack/xscreensaver_install.h"
#include "show/size_limits.h"

namespace {

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// gives false, and Build then treats it as a manifest file.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the slash, so a file name can be appended directly: "shows/a.toml" gives "shows/", and
// "a.toml" gives an empty text.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "N of M, bytes" on one line of a terminal, once packing has taken more
// than a second; nothing when standard error is not a terminal.
class ProgressLine {
 public:
  // The clock starts with the object, so it has to be created right before the work it reports on.
  // A steady clock is not upset by a change of the system time.
  ProgressLine() : terminal_(::isatty(STDERR_FILENO) != 0), start_(std::chrono::steady_clock::now()) {}
  ~ProgressLine() {
    // Report leaves the cursor on its line; this ends it, also when an exception leaves Build, so
    // that the error message starts on a line of its own.
    if (shown_) std::fputc('\n', stderr);
  }
  void Report(size_t done, size_t total, uint64_t bytes) {
    if (!terminal_) return;
    // The delay holds back the first line only. Once shown_ is set, each report is printed.
    if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    shown_ = true;
    // The carriage return makes each report overwrite the one before. Megabytes are decimal:
    // 2500000 bytes print as 2.5 MB.
    std::fprintf(stderr, "\rpacking %zu of %zu files, %.1f MB", done, total, static_cast<double>(bytes) / 1e6);
    std::fflush(stderr);
  }

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

std::string InFolder(const std::string& folder, const std::string& name) {
  return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files a folder show left out, after what was written.
void ReportSkipped(const std::string& folder, const std::vector<SkippedFile>& skipped) {
  if (skipped.empty()) return;
  std::fprintf(stderr, "skipped %zu file%s of %s:\n", skipped.size(), skipped.size() == 1 ? "" : "s", folder.c_str());
  for (const SkippedFile& file : skipped) std::fprintf(stderr, "  %s: %s\n", file.name.c_str(), file.reason.c_str());
}

// The saver's name (the file name without folder and extension).
std::string SaverNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

int Installer(const std::string& scr, const std::string& out, const SignOptions& sign) {
  std::string warning;
  MakeInstaller(scr, out, sign, warning);
  if (!warning.empty()) std::fprintf(stderr, "zembra-pack: warning: %s\n", warning.c_str());
  std::printf("wrote %s%s\n", out.c_str(), sign.certificate.empty() ? "" : ", signed");
  return 0;
}

int Build(const std::string& manifest, const std::string& out, std::string engine, const FolderShowOptions& folder,
          bool fresh, SignOptions sign, const std::string& installer) {
  const bool forWindows = engine == kWindowsEngineWord;
  engine = ResolveEngine(engine);
  // Only a Windows engine can carry a signature or be installed by a
  // Windows installer: said before anything is written.
  if (!sign.certificate.empty() && !IsWindowsProgram(engine))
    throw PackError("--sign: only a Windows .scr can be signed (build it with --engine windows)");
  if (!installer.empty() && !IsWindowsProgram(engine))
    throw PackError("--installer: only a Windows .scr can be installed by it (build it with --engine windows)");
  PackageWriter writer;
  std::vector<SkippedFile> skipped;
  {
    ProgressLine progress;
    const PackProgress report = [&progress](size_t done, size_t total, uint64_t bytes) {
      progress.Report(done, total, bytes);
    };
    const std::string own = InFolder(manifest, kFolderManifestName);
    if (IsFolder(manifest) && !fresh && IsRegularFile(own)) {
      // The manifest new wrote there, perhaps edited since.
      std::printf("using %s (--fresh makes the show from the folder's files instead)\n", own.c_str());
      ReadManifest(own, writer, report);
    } else if (IsFolder(manifest)) {
      // The folder's manifest is made in memory, with its paths in full.
      const std::string text = MakeFolderManifest(manifest, "", folder, &skipped);
      ReadManifestText(text, manifest + " (made from the folder)", "", writer, report, true);
    } else {
      ReadManifest(manifest, writer, report);
    }
  }
  writer.Write(engine, out);
  if (!sign.certificate.empty()) {
    sign.description = SaverNameOf(out);
    try {
      SignFile(out, sign, true);
    } catch (const PackError& e) {
      throw PackError(std::string(e.what()) + " (" + out + " was written unsigned)");
    }
    std::printf("wrote %s, signed\n", out.c_str());
  } else {
    std::printf("wrote %s\n", out.c_str());
  }
  if (forWindows) {
    // As inspect lists them: tracks and clips not every Windows plays.
    const std::vector<std::string> notes = WindowsNotes(out);
    if (!notes.empty()) std::printf("for Windows:\n");
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
  }
  ReportSkipped(manifest, skipped);
  if (!installer.empty()) return Installer(out, installer, sign);
  return 0;
}

int New(const std::string& folder, std::string out, const FolderShowOptions& options, bool force) {
  if (out.empty()) out = InFolder(folder, kFolderManifestName);
  std::vector<SkippedFile> skipped;
  std::vector<std::string> taken;
  const std::string text = MakeFolderManifest(folder, FolderOf(out), options, &skipped, &taken);
  // Never over a file the manifest names, even with --force; over any
  // other existing file only with it.
  std::vector<InputIdentity> listed;
  for (const std::string& path : taken) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) listed.push_back({path, st.st_dev, st.st_ino, 0, 0});
  }
  CheckOutputPath(out, listed);
  struct stat st {};
  if (!force && ::lstat(out.c_str(), &st) == 0)
    throw PackError(out + " exists; --force replaces it (or -o names another file)");
  WriteFileAtomically(out, std::vector<uint8_t>(text.begin(), text.end()), 0644);
  std::printf("wrote %s\n", out.c_str());
  ReportSkipped(folder, skipped);
  return 0;
}

// An option's number from min to max; a PackError that names the range
// otherwise.
int ReadNumber(const std::string& text, const char* option, int64_t min, int64_t max, const char* unit = "") {
  int64_t value = 0;
  if (!toolargs::ReadInteger(text, min, max, value))
    throw PackError(toolargs::RangeMessage(option, min, max, unit));
  return static_cast<int>(value);
}

// --screen W H, each side 1 to kMaxDrawnSide; 0 by 0 when not given.
void ReadScreen(const std::vector<std::string>& given, int& width, int& height) {
  width = height = 0;
  if (given.size() != 2) return;
  int64_t w = 0, h = 0;
  if (!toolargs::ReadInteger(given[0], 1, kMaxDrawnSide, w) ||
      !toolargs::ReadInteger(given[1], 1, kMaxDrawnSide, h))
    throw PackError("--screen must be W H, 1 to " + std::to_string(kMaxDrawnSide) + " a side, e.g. 1280 720");
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

int Inspect(const std::string& path, const std::vector<std::string>& screen) {
  int width = 0, height = 0;
  ReadScreen(screen, width, height);
  const InspectReport report = InspectPackage(path, width, height);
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
  std::printf("wrote %s\n", entry.xmlPath.c_str());
  if (!entry.madeLink.empty())
    std::printf("linked %s to the show: xscreensaver describes a hack only when its program's path is one word\n",
                entry.madeLink.c_str());
  std::error_code error;
  if (std::filesystem::path(entry.xmlPath).parent_path() !=
      std::filesystem::weakly_canonical(kXscreensaverConfigDir, error))
    std::printf("xscreensaver's settings dialog reads descriptions from %s only; copy it there:\n"
                "  sudo cp %s %s/\n",
                kXscreensaverConfigDir, ShellQuote(entry.xmlPath).c_str(), kXscreensaverConfigDir);
  std::printf("add this line to the programs: list in ~/.xscreensaver:\n%s\n", entry.programsLine.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file being written goes again when the run is interrupted.
  outfile::CleanUpOnSignals();
  // Pictures are decoded and encoded on every core: a buffer of a
  // megabyte or more is mapped on its own and goes back to the system when
  // freed, instead of staying in the freeing thread's heap (with one heap
  // per thread, that kept hundreds of MB that no picture used any more).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  CLI::App app{"zembra-pack: builds a screen saver from a show manifest, and inspects one"};
  app.require_subcommand(1);

  std::string manifest;
  std::string out;
  std::string engine;
  CLI::App* build = app.add_subcommand("build", "build a .scr from a show manifest");
  build->add_option("manifest", manifest, "the show manifest (TOML), or a folder of photos")->required();
  build->add_option("-o,--output", out, "the .scr to write")->required();
  build->add_option("--engine", engine,
                    "the engine executable, or 'windows' for the Windows engine (default: the Linux "
                    "engine built beside zembra-pack, or else the installed one)");

  SignOptions sign;
  auto signFlags = [&](CLI::App* command) {
    command->add_option("--sign", sign.certificate, "sign with this PKCS#12 certificate (.pfx), with osslsigncode");
    command->add_option("--sign-password-file", sign.passwordFile,
                        std::string("the certificate's password, in a file (or in the environment variable ") +
                            kSignPasswordVariable + "; never on the command line)");
  };
  signFlags(build);
  std::string installerOut;
  build->add_option("--installer", installerOut, "also write a Windows installer (NSIS) for the .scr");

  FolderShowOptions folderOptions;
  std::string effectList;
  std::optional<std::string> transitionTime, displayTime;
  auto folderFlags = [&](CLI::App* command) {
    command->add_flag("--shuffle", folderOptions.shuffle, "a new random order every cycle");
    command->add_option("--effects", effectList, "effects taken in turn: names or numbers, comma-separated, or all");
    command->add_option("--transition-time", transitionTime,
                        "ms a transition takes, 0 to 65535 (default 1500)");
    command->add_option("--display-time", displayTime, "ms a picture stays, 0 to 2147483647 (default 5000)");
    command->add_option("--pan-zoom", folderOptions.panZoom, "auto (the default): every picture moves; none: they stand")
        ->check(CLI::IsMember({"auto", "none"}));
  };
  folderFlags(build);
  bool fresh = false;
  build->add_flag("--fresh", fresh, "for a folder: make the show from its files even when it holds a show.toml");
  std::string folder;
  std::string manifestOut;
  CLI::App* make = app.add_subcommand("new", "write a show manifest for every picture and music file of a folder");
  make->add_option("folder", folder, "the folder of photos")->required();
  make->add_option("-o,--output", manifestOut, "the manifest to write (default: FOLDER/show.toml)");
  bool force = false;
  make->add_flag("--force", force, "replace the manifest when it exists (never a file it names)");
  folderFlags(make);

  std::string scr;
  CLI::App* inspect = app.add_subcommand("inspect", "list and check the package of a .scr");
  inspect->add_option("file", scr, "the .scr to inspect")->required();
  std::vector<std::string> screen;
  inspect->add_option("--screen", screen, "time the transitions on this screen: W H (default: the show's reference screen)")
      ->expected(2);

  CLI::App* installer = app.add_subcommand("installer", "write a Windows installer (NSIS) for a Windows .scr");
  installer->add_option("file", scr, "the Windows .scr to install")->required();
  installer->add_option("-o,--output", installerOut, "the installer to write")->required();
  signFlags(installer);

  std::string hackDir = ".";
  CLI::App* xscreensaver = app.add_subcommand("xscreensaver", "write an xscreensaver hack entry for a .scr");
  xscreensaver->add_option("file", scr, "the .scr to list as a hack")->required();
  xscreensaver->add_option("-o,--output", hackDir,
                           "the folder for the description and a link to the show (default: the current one)");
  bool install = false, uninstall = false;
  CLI::Option* installFlag = xscreensaver->add_flag(
      "--install", install, "add the hack to ~/.xscreensaver and its XML where xscreensaver reads it");
  xscreensaver->add_flag("--uninstall", uninstall, "remove what --install added")->excludes(installFlag);

  std::string studioShow;
  std::optional<std::string> studioPort;
  bool noBrowser = false;
  CLI::App* studio = app.add_subcommand("studio", "make and edit a show in the web browser (Zembra Studio)");
  studio->add_option("show", studioShow, "a folder of photos or a show manifest (default: one chosen in the page)");
  studio->add_option("--port", studioPort, "the port on 127.0.0.1, 1 to 65535 (default: a free one)");
  studio->add_flag("--no-browser", noBrowser, "print the address only; do not open the browser");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (!effectList.empty()) {
    size_t start = 0;
    while (start <= effectList.size()) {
      const size_t comma = std::min(effectList.find(',', start), effectList.size());
      if (comma > start) folderOptions.effects.push_back(effectList.substr(start, comma - start));
      start = comma + 1;
    }
  }
  try {
    if (transitionTime)
      folderOptions.transitionTime = ReadNumber(*transitionTime, "--transition-time", 0, 65535, "ms");
    if (displayTime)
      folderOptions.displayTime =
          ReadNumber(*displayTime, "--display-time", 0, toolargs::kMaxMilliseconds, "ms");
    if (*studio)
      return RunStudio(studioShow, studioPort ? ReadNumber(*studioPort, "--port", 1, 65535) : 0, !noBrowser);
    if (!sign.passwordFile.empty() && sign.certificate.empty()) throw PackError("--sign-password-file needs --sign");
    if (*build) return Build(manifest, out, engine, folderOptions, fresh, sign, installerOut);
    if (*installer) return Installer(scr, installerOut, sign);
    if (*xscreensaver && (install || uninstall)) return RunXscreensaverInstall(scr, install);
    if (*make) return New(folder, manifestOut, folderOptions, force);
    if (*xscreensaver) return Xscreensaver(scr, hackDir);
    return Inspect(scr, screen);
  } catch (const PackError& e) {
    std::fprintf(stderr, "zembra-pack: %s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zembra-pack: out of memory\n");
    return 2;
  } catch (const std::exception& e) {
    // Nothing escapes: whatever a library throws ends the command with its
    // reason, as any other failure.
    std::fprintf(stderr, "zembra-pack: %s\n", e.what());
    return 2;
  } catch (...) {
    std::fprintf(stderr, "zembra-pack: an unexpected error\n");
    return 2;
  }
}
