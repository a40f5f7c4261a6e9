/*
 * Turns the path of a .scr into the programs: line and XML description that xscreensaver needs,
 * and into a link when the path is not one plain word. WriteXscreensaverEntry runs the whole
 * chain: CheckedXscreensaverEntry validates the show, XscreensaverProgram picks the show or a link
 * to it, MakeXscreensaverEntry builds the texts for that choice, and the description is written
 * last. No state is kept between calls; what persists is the link and the XML file on disk.
 * Failures are thrown as PackError, except in XscreensaverLinks, which returns what it could read.
 */
#include "pack/xscreensaver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "pack/lib/package_writer.h"

namespace {

// Characters that neither /bin/sh nor xscreensaver's own splitting of a
// command treats specially.
bool IsPlainWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("/._+-,:@").find(c) != std::string_view::npos;
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  // Only the second byte has a range that depends on the lead. After E0 it starts at A0, since E0
  // 80 80 would be an overlong form; after ED it ends at 9F, since ED A0 begins the surrogates;
  // after F4 it ends at 8F, since F4 90 is past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This must come before the bytes after the lead are read, or a sequence cut off at the end
  // would read past the text.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Why path cannot go into the programs: line and the XML file as it is, or
// an empty text when it can.
std::string UnsafeReason(std::string_view path) {
  for (size_t i = 0; i < path.size();) {
    // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass for a
    // control character below.
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == 0x7F) return "it holds a control character";
    if (c == '\\') return "it holds a backslash";
    const size_t length = Utf8SequenceLength(path, i);
    if (length == 0) return "it is not UTF-8 text";
    i += length;
  }
  return {};
}

}  // namespace

void CheckLinkFolder(const std::string& scrPath, const std::string& linkFolder) {
  // One plain path is enough: a plain show needs no link, and a plain folder can hold one for any
  // show.
  if (IsPlainWord(scrPath) || IsPlainWord(linkFolder)) return;
  throw PackError("xscreensaver's settings dialog describes a hack only when its program is one word "
                  "without blanks or quotes, so " + scrPath + " needs a link with such a name, but the "
                  "folder for it, " + linkFolder + ", is not one; choose another folder");
}

bool IsPlainWord(const std::string& word) {
  // An empty word is not plain, so ShellQuote writes it as '' and it does not vanish from the
  // command.
  bool plain = !word.empty();
  for (const char c : word) plain = plain && IsPlainWordChar(c);
  return plain;
}

std::string XscreensaverXmlName(const std::string& programPath) {
  std::string name = std::filesystem::path(programPath).filename().string();
  // Only A to Z change, whatever the locale; the bytes of other letters stay as they are.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name + ".xml";
}

std::string ShellQuote(const std::string& word) {
  if (IsPlainWord(word)) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the single quotes, adds the quote inside double quotes and opens them again: it's
      // becomes 'it'"'"'s'.
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// Works in one pass, so the & of an entity it has just written is not escaped again.
std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

XscreensaverEntry MakeXscreensaverEntry(const std::string& scrPath, const std::string& programPath) {
  // An empty programPath passes, since it has no bytes to refuse, and the show's own path is used
  // below.
  for (const std::string& path : {scrPath, programPath}) {
    if (const std::string reason = UnsafeReason(path); !reason.empty())
      throw PackError("cannot make an xscreensaver entry for " + path + ": " + reason + "; rename it");
  }
  XscreensaverEntry entry;
  // The name comes from the show and the XML name from the program: /a/My Show.scr started as
  // /b/My_Show.scr is listed as My Show but described in my_show.scr.xml.
  entry.name = std::filesystem::path(scrPath).stem().string();
  entry.program = programPath.empty() ? scrPath : programPath;
  entry.command = ShellQuote(entry.program) + " --root";
  entry.xmlName = XscreensaverXmlName(entry.program);
  // xscreensaver reads the label up to the next double quote.
  std::string label = entry.name;
  for (char& c : label) {
    if (c == '"') c = '\'';
  }
  entry.programsLine = "  \"" + label + "\"  " + entry.command + " \\n\\";
  const std::string name = XmlEscape(entry.name);
  entry.settingsXml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "\n"
      "<screensaver name=\"" + name + "\" _label=\"" + name + "\">\n"
      "\n"
      "  <command arg=\"--root\"/>\n"
      "\n"
      "  <_description>\n" +
      name + ", a Zembra show, played by " + XmlEscape(entry.command) +
      (entry.program != scrPath ? ", a link to " + XmlEscape(scrPath) : std::string()) +
      "\n(--window-id ID in the preview).\n"
      "  </_description>\n"
      "</screensaver>\n";
  return entry;
}

XscreensaverEntry CheckedXscreensaverEntry(const std::string& scrPath) {
  std::error_code error;
  // xscreensaver starts its hacks from another folder: the path must not
  // depend on the current one.
  const std::filesystem::path absolute = std::filesystem::absolute(scrPath, error).lexically_normal();
  if (error) throw PackError("cannot find " + scrPath + ": " + error.message());
  struct stat info {};
  if (::stat(absolute.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw PackError("cannot read " + scrPath + ": no such file");
  // An entry xscreensaver cannot start would fail only when the screen
  // saver starts, silently.
  if (::access(absolute.c_str(), X_OK) != 0)
    throw PackError(scrPath + " is not executable; make it so with chmod +x");
  return MakeXscreensaverEntry(absolute.string());
}

std::string XscreensaverProgram(const std::string& scrPath, const std::string& linkFolder, bool& made) {
  namespace fs = std::filesystem;
  // Set before the first return, so the caller's variable holds a valid answer when no link is
  // needed.
  made = false;
  if (IsPlainWord(scrPath)) return scrPath;
  CheckLinkFolder(scrPath, linkFolder);
  // Each run of characters a plain word cannot hold becomes one "_".
  const fs::path file = fs::path(scrPath).filename();
  std::string stem, extension = file.extension().string();
  for (const char c : file.stem().string()) {
    if (IsPlainWordChar(c) && c != '/') {
      stem += c;
    } else if (stem.empty() || stem.back() != '_') {
      // An underscore already at the end absorbs the next bad character, so "My  Show (1)" becomes
      // My_Show_1_.
      stem += '_';
    }
  }
  if (!IsPlainWord(extension)) extension.clear();
  for (int k = 1; k <= 100; ++k) {
    std::string name = stem;
    if (k > 1) name.append("-").append(std::to_string(k));
    name.append(extension);
    const std::string link = (fs::path(linkFolder) / name).string();
    // symlink fails when the name exists, so nothing is overwritten and no separate check can go
    // stale between looking and creating.
    if (::symlink(scrPath.c_str(), link.c_str()) == 0) {
      made = true;
      return link;
    }
    if (errno != EEXIST) throw PackError("cannot make the link " + link + ": " + std::strerror(errno));
    std::error_code error;
    // A link left by an earlier call is reused if its stored target equals scrPath, and made stays
    // false. Anything else under that name moves the search on to -2, up to -100.
    if (fs::is_symlink(link, error) && fs::read_symlink(link, error) == scrPath) return link;
  }
  throw PackError("cannot make a link to " + scrPath + " in " + linkFolder + ": every name is taken");
}

std::vector<std::string> XscreensaverLinks(const std::string& scrPath, const std::string& linkFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> links;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, and an error on the way ends the scan with
  // the links found so far. Each entry has its own linkError, so one unreadable entry does not
  // stop the rest.
  for (fs::directory_iterator it(linkFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code linkError;
    if (it->is_symlink(linkError) && fs::read_symlink(it->path(), linkError) == scrPath && !linkError)
      links.push_back(it->path().string());
  }
  return links;
}

XscreensaverEntry WriteXscreensaverEntry(const std::string& scrPath, const std::string& outDir) {
  namespace fs = std::filesystem;
  const XscreensaverEntry checked = CheckedXscreensaverEntry(scrPath);
  std::error_code error;
  fs::path absolute = fs::absolute(outDir, error).lexically_normal();
  if (error) throw PackError("cannot find " + outDir + ": " + error.message());
  // A trailing slash leaves an empty last component: /a/out/ becomes /a/out. The root has no
  // relative path and stays as it is.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  const std::string folder = absolute.string();
  // Checked before the folder is created, so a refused folder name leaves nothing on disk.
  CheckLinkFolder(checked.program, folder);
  fs::create_directories(folder, error);
  if (error) throw PackError("cannot create the folder " + outDir + ": " + error.message());
  bool made = false;
  const std::string program = XscreensaverProgram(checked.program, folder, made);
  // Built again because the command and the XML name must follow the link; when the show is its
  // own program the result is the same as checked.
  XscreensaverEntry entry = MakeXscreensaverEntry(checked.program, program);
  if (made) entry.madeLink = program;
  try {
    entry.xmlPath = (fs::path(folder) / entry.xmlName).string();
    WriteFileAtomically(entry.xmlPath, std::vector<uint8_t>(entry.settingsXml.begin(), entry.settingsXml.end()), 0644);
  } catch (...) {
    // Removes only a link this call made, since a reused one may serve an existing entry. Passing
    // error keeps a failed removal from throwing in place of the original exception.
    if (made) fs::remove(program, error);
    throw;
  }
  return entry;
}
