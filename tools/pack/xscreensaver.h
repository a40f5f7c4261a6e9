#pragma once
// The xscreensaver entry of a show: what xscreensaver needs to list a .scr
// as one of its hacks. xscreensaver starts a hack from a line of the
// programs: list in ~/.xscreensaver, through /bin/sh when the line holds
// quotes, with --root for the full screen (it sets XSCREENSAVER_WINDOW) and
// with --window-id for its preview; its settings dialog (6.x) describes a
// hack from a small XML file named after the first blank-separated word of
// its command: that word's file name in lower case, with ".xml", read from
// /usr/share/xscreensaver/config only. A show whose path is not one plain
// word (a blank, a quote, any character the shell would read) is therefore
// started through a symbolic link with a plain name, so the dialog finds
// its description under the link's name.
//
// Typical use (zembra-pack xscreensaver FILE.scr -o DIR):
//   const XscreensaverEntry entry = WriteXscreensaverEntry(scr, dir);
//   std::printf("%s\n", entry.programsLine.c_str());

#include <string>
#include <vector>

struct XscreensaverEntry {
  // The hack's name: the .scr's file name without its extension.
  std::string name;
  // What the command starts: the .scr's absolute path, or the link to it.
  std::string program;
  // The shell command that plays the show full screen: the program, quoted
  // when it needs it, and --root.
  std::string command;
  // The description's file name the settings dialog looks for.
  std::string xmlName;
  // The line for the programs: list, with the name as its label and the
  // resource file's line continuation: "Name"  command \n\  .
  std::string programsLine;
  // The text of the description.
  std::string settingsXml;
  // The link made for the show, or "" when the show's own path is the
  // program (or the link was there already).
  std::string madeLink;
  // Where WriteXscreensaverEntry wrote the description.
  std::string xmlPath;
};

// The folder xscreensaver's settings dialog reads descriptions from.
inline constexpr const char* kXscreensaverConfigDir = "/usr/share/xscreensaver/config";

// One word for /bin/sh: as it is when it holds only characters the shell
// and xscreensaver take literally, else in single quotes (a quote inside is
// written '"'"', so the result holds no backslash for the resource file to
// take as an escape).
std::string ShellQuote(const std::string& word);

// True when word goes into a command as it is: only characters that
// neither /bin/sh nor xscreensaver's splitting of a command reads.
bool IsPlainWord(const std::string& word);

// The file name the settings dialog looks for when a hack's command starts
// with programPath: its file name in lower case, with ".xml"
// (/a/Demo.scr -> demo.scr.xml).
std::string XscreensaverXmlName(const std::string& programPath);

// Text for an XML attribute value or element: & < > " ' as entities.
std::string XmlEscape(const std::string& text);

// The entry of the show at scrPath, an absolute path, started as
// programPath (the show itself when empty). Throws PackError when
// the path cannot be written into the programs: list and the XML file
// without changing its meaning: a control character (a newline would end
// the line), a backslash (the resource file's escape character) or bytes
// that are not UTF-8.
XscreensaverEntry MakeXscreensaverEntry(const std::string& scrPath, const std::string& programPath = "");

// The program xscreensaver is to start for the show at scrPath (absolute):
// scrPath itself when it is a plain word, else a symbolic link in
// linkFolder (absolute) named after the show with each run of other
// characters as "_" (My Show.scr -> My_Show.scr; -2, -3... when another
// file has that name), made when it is not there. made tells whether it
// was. Throws PackError when linkFolder's own path is not a plain word.
std::string XscreensaverProgram(const std::string& scrPath, const std::string& linkFolder, bool& made);

// Throws PackError when scrPath needs a link and linkFolder's path is not a
// plain word.
void CheckLinkFolder(const std::string& scrPath, const std::string& linkFolder);

// The links in linkFolder that point at scrPath.
std::vector<std::string> XscreensaverLinks(const std::string& scrPath, const std::string& linkFolder);

// Makes scrPath absolute, checks that it is an executable regular file and
// returns its entry. Throws PackError with a sentence for the user.
XscreensaverEntry CheckedXscreensaverEntry(const std::string& scrPath);

// CheckedXscreensaverEntry, then writes the description into outDir
// (creating it) under the name the settings dialog looks for, with the
// link XscreensaverProgram makes in outDir when the show needs one, and
// returns the entry. Throws PackError with a sentence for the user on any
// failure; then no XML file is left half written and no link made.
XscreensaverEntry WriteXscreensaverEntry(const std::string& scrPath, const std::string& outDir);
