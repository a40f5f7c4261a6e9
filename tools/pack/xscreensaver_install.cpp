/*
 * Edits the user's xscreensaver resource file as a list of text lines, so that one show's entry
 * can be put into the programs: list and taken out again. Text helpers split, compare and rejoin
 * the lines, and the two public edit functions are pure string-to-string steps built on them.
 * Install settles the program path and its link first, then the user file, then the XML
 * description; uninstall rebuilds the same entries from the show's path and removes what matches
 * them. The command at the end runs one of the two and prints its result structure.
 */
#include "pack/xscreensaver_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "pack/lib/package_writer.h"

namespace fs = std::filesystem;

namespace {

// A newline at the very end adds no empty line: "a\nb" and "a\nb\n" both give two lines, while a
// blank line in the middle gives an empty string. Empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every line gets a newline, so text that lacked a final one gains it. The edit functions
// therefore hand back their input itself when they change nothing, since callers detect a change
// by comparing strings.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

bool Continues(const std::string& line) { return !line.empty() && line.back() == '\\'; }

// The line of the programs: resource, or -1.
int ProgramsLine(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("programs:", 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// What an entry line says, whatever its spacing: the label and command with
// single blanks, without the "\n\" at its end and without the "-" that
// switches an entry off.
std::string EntryCore(std::string line) {
  if (Continues(line)) line.pop_back();
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  // Here "\n" is two characters, a backslash and an n, as the resource file spells a line break.
  // The continuation backslash and blanks behind it have to be gone before this can match.
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\n") == 0) line.resize(line.size() - 2);
  std::string core;
  bool blank = false;
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks vanish. With the dash removed below, "-  foo   -root  \n\" ends as
      // "foo -root", and so does "foo -root \n\".
      blank = !core.empty();
    } else {
      if (blank) core += ' ';
      blank = false;
      core += c;
    }
  }
  if (core.rfind("- ", 0) == 0) core.erase(0, 2);
  if (core.rfind('-', 0) == 0) core.erase(0, 1);
  return core;
}

// The lines of the programs: list after its first line: [first, end).
void ListRange(const std::vector<std::string>& lines, int programs, size_t& first, size_t& end) {
  first = static_cast<size_t>(programs) + 1;
  // An empty range means the programs: line does not continue. Otherwise the range includes the
  // line without a backslash that closes the list.
  end = first;
  if (!Continues(lines[static_cast<size_t>(programs)])) return;
  while (end < lines.size()) {
    const bool more = Continues(lines[end]);
    ++end;
    if (!more) break;
  }
}

// exists tells an empty file from one that did not open, as both give empty text. Binary mode
// keeps the bytes as they are, which the exact comparisons on uninstall depend on.
std::string ReadFile(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = in.good();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text, unsigned mode) {
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), mode);
}

// The file a path names, through a symbolic link (a dotfile kept in another
// folder stays a link to it).
std::string Target(const std::string& path) {
  std::error_code error;
  if (fs::is_symlink(path, error)) {
    // canonical fails on a link whose target is not there; the link's own path is returned then.
    const fs::path target = fs::canonical(path, error);
    if (!error) return target.string();
  }
  return path;
}

// Where the XML is kept when the dialog's folder cannot be written.
std::string OwnXmlFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME counts; an empty or relative one falls through to the folder
  // under HOME.
  if (data != nullptr && *data == '/') return std::string(data) + "/zembra/xscreensaver";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/zembra/xscreensaver";
}

// Where the links for shows whose paths are not plain words go.
std::string OwnLinkFolder() { return OwnXmlFolder() + "/bin"; }

// Removes path when it holds exactly text; true when it did.
bool RemoveIfHolds(const std::string& path, const std::string& text) {
  // The comparison is byte for byte, so a file the user has edited since it was written stays.
  bool exists = false;
  const std::string now = ReadFile(path, exists);
  if (!exists || now != text) return false;
  std::error_code error;
  return fs::remove(path, error);
}

}  // namespace

XscreensaverPaths DefaultXscreensaverPaths() {
  const char* home = std::getenv("HOME");
  XscreensaverPaths paths;
  paths.userFile = std::string(home != nullptr && *home != '\0' ? home : ".") + "/.xscreensaver";
  paths.appDefaults = "/etc/X11/app-defaults/XScreenSaver";
  paths.configDir = kXscreensaverConfigDir;
  return paths;
}

std::string ResourcesFromAppDefaults(const std::string& appDefaults) {
  // Uninstall recognises an untouched user file by calling this function again and comparing the
  // whole text, heading included. Once this wording changes, files made with the old one no longer
  // match and are kept.
  std::string text = "# XScreenSaver preferences, made by zembra-pack from xscreensaver's defaults.\n";
  bool continued = false;
  for (const std::string& line : SplitLines(appDefaults)) {
    // Continuation lines belong to the resource above them and are copied without the test below,
    // even when they start with "*".
    if (continued) {
      text += line + '\n';
      continued = Continues(line);
      continue;
    }
    // Top-level resources only: "*name:"; "*Dialog.font:" and the like are
    // the look of xscreensaver's own windows, not preferences.
    size_t i = 1;
    while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) ++i;
    // i stands on the first character after the name. "*timeout: 5" stops at the colon and becomes
    // "timeout: 5"; "*Dialog.font:" stops at the dot and is dropped; "*:" has no name, so i is
    // still 1.
    if (line.size() < 3 || line[0] != '*' || i == 1 || i >= line.size() || line[i] != ':') continue;
    text += line.substr(1) + '\n';
    continued = Continues(line);
  }
  return text;
}

std::string AddProgramsLine(const std::string& text, const std::string& programsLine) {
  std::vector<std::string> lines = SplitLines(text);
  const int programs = ProgramsLine(lines);
  if (programs < 0) {
    lines.push_back("programs:\t\\");
    lines.push_back(programsLine);
    // The empty line closes the new list, so an entry ending in a backslash does not run on into
    // anything added to the file later.
    lines.push_back("");
    return JoinLines(lines);
  }
  size_t first, end;
  ListRange(lines, programs, first, end);
  const std::string core = EntryCore(programsLine);
  for (size_t i = first; i < end; ++i) {
    // An entry the user has switched off or respaced counts as present, so it is neither doubled
    // nor switched on again.
    if (EntryCore(lines[i]) == core) return text;
  }
  if (!Continues(lines[static_cast<size_t>(programs)]))
    throw PackError("the programs: list in ~/.xscreensaver is not in the form xscreensaver writes (its "
                    "first line does not end in a backslash); add this line to it by hand:\n" +
                    programsLine);
  // The new line takes the place right after the programs: line, so it must itself end in a
  // backslash for the rest of the list to stay attached.
  lines.insert(lines.begin() + programs + 1, programsLine);
  return JoinLines(lines);
}

std::string RemoveProgramsLine(const std::string& text, const std::string& programsLine) {
  std::vector<std::string> lines = SplitLines(text);
  const int programs = ProgramsLine(lines);
  if (programs < 0) return text;
  size_t first, end;
  ListRange(lines, programs, first, end);
  const std::string core = EntryCore(programsLine);
  bool removed = false;
  // Going backwards keeps the indexes still to be visited valid after an erase, and it removes
  // duplicates too.
  for (size_t i = end; i-- > first;) {
    if (EntryCore(lines[i]) != core) continue;
    // The list's last line ends it; the line before it then ends it.
    const bool last = !Continues(lines[i]);
    lines.erase(lines.begin() + static_cast<long>(i));
    // Without this the shortened list would swallow the line after it. For entries A, X, X,
    // erasing the last X takes the backslash from the X before it; that one then counts as last,
    // and its removal closes the list at A.
    if (last && i > first && Continues(lines[i - 1])) lines[i - 1].pop_back();
    removed = true;
  }
  return removed ? JoinLines(lines) : text;
}

XscreensaverInstall InstallXscreensaverHack(const std::string& scrPath, const XscreensaverPaths& paths) {
  XscreensaverInstall result;
  const XscreensaverEntry checked = CheckedXscreensaverEntry(scrPath);
  const std::string linkFolder = OwnLinkFolder();
  CheckLinkFolder(checked.program, linkFolder);
  std::error_code error;
  if (!IsPlainWord(checked.program)) {
    fs::create_directories(linkFolder, error);
    if (error) throw PackError("cannot create the folder " + linkFolder + ": " + error.message());
  }
  bool made = false;
  const std::string program = XscreensaverProgram(checked.program, linkFolder, made);
  result.entry = MakeXscreensaverEntry(checked.program, program);
  // made is true only for a link this call created. The handler below relies on it too, so a link
  // from an earlier install survives a failure.
  if (made) result.entry.madeLink = program;
  try {
    const std::string userFile = Target(paths.userFile);
    bool exists = false;
    std::string text = ReadFile(userFile, exists);
    unsigned mode = 0644;
    if (!exists) {
      bool haveDefaults = false;
      const std::string defaults = ReadFile(paths.appDefaults, haveDefaults);
      text = haveDefaults ? ResourcesFromAppDefaults(defaults) : std::string();
      result.createdUserFile = true;
    } else {
      struct stat info {};
      // The mask drops the file type and keeps the permission bits, so that a private file stays
      // private when it is rewritten.
      if (::stat(userFile.c_str(), &info) == 0) mode = info.st_mode & 07777;
    }
    // The quoted line an earlier zembra-pack wrote for the show gives way
    // to the link's.
    const std::string before = text;
    if (program != checked.program) text = RemoveProgramsLine(text, checked.programsLine);
    const bool replaced = text != before;
    const std::string changed = AddProgramsLine(text, result.entry.programsLine);
    // text already lacks the old quoted line, so changed can equal it although the file on disk
    // differs. Replacement and creation are therefore counted separately, and the write below
    // compares with before instead.
    result.addedLine = changed != text || replaced || result.createdUserFile;
    if (changed != before || !exists) WriteText(userFile, changed, mode);
  } catch (...) {
    if (made) fs::remove(program, error);
    throw;
  }

  // The settings dialog's folder when it can be written; else our own.
  if (::access(paths.configDir.c_str(), W_OK) == 0) {
    // Just one of xmlPath and xmlCopy is filled; the caller tells the two outcomes apart by which
    // is empty. A folder that does not exist also fails the access test.
    result.xmlPath = (fs::path(paths.configDir) / result.entry.xmlName).string();
    WriteText(result.xmlPath, result.entry.settingsXml, 0644);
  } else {
    const std::string folder = OwnXmlFolder();
    fs::create_directories(folder, error);
    if (error) throw PackError("cannot create the folder " + folder + ": " + error.message());
    result.xmlCopy = (fs::path(folder) / result.entry.xmlName).string();
    WriteText(result.xmlCopy, result.entry.settingsXml, 0644);
  }
  return result;
}

XscreensaverUninstall UninstallXscreensaverHack(const std::string& scrPath, const XscreensaverPaths& paths) {
  XscreensaverUninstall result;
  // The show itself may be gone already: its path is all that is needed.
  std::error_code error;
  // Neither step needs the file to exist: "." and ".." are folded in the text alone, without
  // following links.
  const fs::path absolute = fs::absolute(scrPath, error).lexically_normal();
  if (error) throw PackError("cannot find " + scrPath + ": " + error.message());
  // The show as its own program (how a plain path, and an earlier
  // zembra-pack, wrote it) and through each of its links.
  const std::string linkFolder = OwnLinkFolder();
  const std::vector<std::string> links = XscreensaverLinks(absolute.string(), linkFolder);
  std::vector<XscreensaverEntry> entries = {MakeXscreensaverEntry(absolute.string())};
  for (const std::string& link : links) entries.push_back(MakeXscreensaverEntry(absolute.string(), link));

  const std::string userFile = Target(paths.userFile);
  bool exists = false;
  const std::string text = ReadFile(userFile, exists);
  if (exists) {
    std::string changed = text;
    // Each pass works on the result of the one before, so one write covers the plain entry and
    // those of all links.
    for (const XscreensaverEntry& entry : entries) changed = RemoveProgramsLine(changed, entry.programsLine);
    result.removedLine = changed != text;
    bool haveDefaults = false;
    const std::string defaults = ReadFile(paths.appDefaults, haveDefaults);
    // Requiring removedLine protects a user file that equals the defaults but never listed this
    // show.
    if (result.removedLine && haveDefaults && changed == ResourcesFromAppDefaults(defaults)) {
      fs::remove(userFile, error);
      result.removedUserFile = !error;
    } else if (result.removedLine) {
      struct stat info {};
      const unsigned mode = ::stat(userFile.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
      WriteText(userFile, changed, mode);
    }
  }
  for (const XscreensaverEntry& entry : entries) {
    // Both folders are searched, because one install may have run as root and another as the plain
    // user.
    for (const std::string& folder : {paths.configDir, OwnXmlFolder()}) {
      const std::string path = (fs::path(folder) / entry.xmlName).string();
      if (RemoveIfHolds(path, entry.settingsXml)) result.removedXml.push_back(path);
    }
  }
  for (const std::string& link : links) {
    if (fs::remove(link, error)) result.removedLinks.push_back(link);
  }
  // The links' folder goes when it is empty.
  if (!links.empty()) fs::remove(linkFolder, error);
  return result;
}

// Returns 0 whenever it returns; failures leave as exceptions.
int RunXscreensaverInstall(const std::string& scrPath, bool install) {
  const XscreensaverPaths paths = DefaultXscreensaverPaths();
  if (install) {
    const XscreensaverInstall done = InstallXscreensaverHack(scrPath, paths);
    if (done.createdUserFile) std::printf("made %s from xscreensaver's defaults\n", paths.userFile.c_str());
    if (!done.entry.madeLink.empty())
      std::printf("linked %s to the show: xscreensaver describes a hack only when its program's path is one word\n",
                  done.entry.madeLink.c_str());
    if (done.addedLine) {
      std::printf("added \"%s\" to the programs: list in %s\n", done.entry.name.c_str(), paths.userFile.c_str());
    } else {
      std::printf("\"%s\" is in the programs: list of %s already\n", done.entry.name.c_str(),
                  paths.userFile.c_str());
    }
    if (!done.xmlPath.empty()) {
      std::printf("wrote %s\n", done.xmlPath.c_str());
    } else {
      std::printf("wrote %s; xscreensaver's settings dialog reads descriptions from %s only:\n"
                  "  sudo cp %s %s/\n",
                  done.xmlCopy.c_str(), paths.configDir.c_str(), ShellQuote(done.xmlCopy).c_str(),
                  paths.configDir.c_str());
    }
    std::printf("restart xscreensaver to see it: xscreensaver-command -restart\n");
    return 0;
  }
  const XscreensaverUninstall done = UninstallXscreensaverHack(scrPath, paths);
  // A removed file also has removedLine set, so this case must be tested first.
  if (done.removedUserFile) {
    std::printf("removed %s: nothing but xscreensaver's defaults was left in it\n", paths.userFile.c_str());
  } else if (done.removedLine) {
    std::printf("removed the show from the programs: list in %s\n", paths.userFile.c_str());
  } else {
    std::printf("the show is not in the programs: list of %s\n", paths.userFile.c_str());
  }
  for (const std::string& path : done.removedXml) std::printf("removed %s\n", path.c_str());
  for (const std::string& link : done.removedLinks) std::printf("removed the link %s\n", link.c_str());
  return 0;
}
