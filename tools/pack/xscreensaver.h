#pragma once
// The xscreensaver entry of a show: what xscreensaver needs to list a .scr
// as one of its hacks. xscreensaver starts a hack from a line of the
// programs: list in ~/.xscreensaver, through /bin/sh when the line holds
// quotes, with --root for the full screen (it sets XSCREENSAVER_WINDOW) and
// with --window-id for its preview; its settings dialog describes a hack
// from a small XML file named after it.
//
// Typical use (zembra-pack xscreensaver FILE.scr -o DIR):
//   const XscreensaverEntry entry = WriteXscreensaverEntry(scr, dir);
//   std::printf("%s\n", entry.programsLine.c_str());

#include <string>

struct XscreensaverEntry {
  // The hack's name: the .scr's file name without its extension.
  std::string name;
  // The shell command that plays the show full screen: the .scr's absolute
  // path, quoted when it needs it, and --root.
  std::string command;
  // The line for the programs: list, with the name as its label and the
  // resource file's line continuation: "Name"  command \n\  .
  std::string programsLine;
  // The text of NAME.xml.
  std::string settingsXml;
};

// One word for /bin/sh: as it is when it holds only characters the shell
// and xscreensaver take literally, else in single quotes (a quote inside is
// written '"'"', so the result holds no backslash for the resource file to
// take as an escape).
std::string ShellQuote(const std::string& word);

// Text for an XML attribute value or element: & < > " ' as entities.
std::string XmlEscape(const std::string& text);

// The entry of the show at scrPath, an absolute path. Throws PackError when
// the path cannot be written into the programs: list and the XML file
// without changing its meaning: a control character (a newline would end
// the line), a backslash (the resource file's escape character) or bytes
// that are not UTF-8.
XscreensaverEntry MakeXscreensaverEntry(const std::string& scrPath);

// Makes scrPath absolute, checks that it is an executable regular file and
// returns its entry. Throws PackError with a sentence for the user.
XscreensaverEntry CheckedXscreensaverEntry(const std::string& scrPath);

// CheckedXscreensaverEntry, then writes outDir/NAME.xml (creating outDir) and returns the entry. Throws
// PackError with a sentence for the user on any failure; then no XML file
// is left half written.
XscreensaverEntry WriteXscreensaverEntry(const std::string& scrPath, const std::string& outDir);
