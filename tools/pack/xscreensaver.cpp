#include "pack/xscreensaver.h"

#include <sys/stat.h>
#include <unistd.h>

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

std::string ShellQuote(const std::string& word) {
  bool plain = !word.empty();
  for (const char c : word) plain = plain && IsPlainWordChar(c);
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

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

XscreensaverEntry MakeXscreensaverEntry(const std::string& scrPath) {
  if (const std::string reason = UnsafeReason(scrPath); !reason.empty())
    throw PackError("cannot make an xscreensaver entry for " + scrPath + ": " + reason + "; rename it");
  XscreensaverEntry entry;
  entry.name = std::filesystem::path(scrPath).stem().string();
  entry.command = ShellQuote(scrPath) + " --root";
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

XscreensaverEntry WriteXscreensaverEntry(const std::string& scrPath, const std::string& outDir) {
  const XscreensaverEntry entry = CheckedXscreensaverEntry(scrPath);
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  if (error) throw PackError("cannot create the folder " + outDir + ": " + error.message());
  const std::string xmlPath = (std::filesystem::path(outDir) / (entry.name + ".xml")).string();
  WriteFileAtomically(xmlPath, std::vector<uint8_t>(entry.settingsXml.begin(), entry.settingsXml.end()), 0644);
  return entry;
}
