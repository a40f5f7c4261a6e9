#pragma once
// zembra-pack xscreensaver FILE.scr --install / --uninstall: the show as one
// of xscreensaver's hacks in the user's own settings.
//
// ~/.xscreensaver holds xscreensaver's preferences as resource lines; the
// hacks are the value of "programs:", one entry per line, each line ending
// in "\n\" but the last. Install puts the show's entry first in that list
// (so every line after it keeps its continuation) and keeps every other
// line as it is; a file that does not exist yet is made from xscreensaver's
// app-defaults first, the way xscreensaver itself reads them for a new
// user. Installing twice changes nothing. Uninstall removes the entry
// (also when xscreensaver's settings dialog has rewritten its spacing or
// switched it off with "-"), and the file again when nothing but the
// defaults is left of it.
//
// xscreensaver's settings dialog (6.x on Debian) describes a hack from
// <config folder>/<the program's file name in lower case>.xml, in one
// folder only, /usr/share/xscreensaver/config. Install writes the XML there
// when that folder can be written (as root); otherwise the dialog cannot
// describe the hack, and the caller is told how to copy the file there.
//
// A show whose path is not one plain word is listed through a symbolic
// link in $XDG_DATA_HOME/zembra/xscreensaver/bin (see XscreensaverProgram),
// and its XML named after the link; uninstall removes the link too.

#include <string>
#include <vector>

#include "pack/xscreensaver.h"

struct XscreensaverPaths {
  std::string userFile;     // ~/.xscreensaver
  std::string appDefaults;  // xscreensaver's defaults for a new user
  std::string configDir;    // where the settings dialog reads hack XML files
};

// The paths for the current user ($HOME) on Debian.
XscreensaverPaths DefaultXscreensaverPaths();

// The resource file made from the app-defaults text: its top-level
// resources ("*name: value" with their continuation lines) without the
// leading "*", behind a heading that says where it came from.
std::string ResourcesFromAppDefaults(const std::string& appDefaults);

// The user file's text with entry's line first in its programs: list;
// unchanged when the entry is there already. Throws PackError when the list
// is not one xscreensaver could take another line into.
std::string AddProgramsLine(const std::string& text, const std::string& programsLine);
// The text without the entry's lines; unchanged when there is none.
std::string RemoveProgramsLine(const std::string& text, const std::string& programsLine);

struct XscreensaverInstall {
  XscreensaverEntry entry;
  bool createdUserFile = false;  // made from the app-defaults
  bool addedLine = false;        // false: it was there already
  std::string xmlPath;           // where the XML went, or "" when it could not
  std::string xmlCopy;           // the XML kept beside the user file otherwise
};

// Installs the show at scrPath (see above). Throws PackError with a
// sentence for the user; nothing is half written.
XscreensaverInstall InstallXscreensaverHack(const std::string& scrPath, const XscreensaverPaths& paths);

struct XscreensaverUninstall {
  bool removedLine = false;
  bool removedUserFile = false;
  std::vector<std::string> removedXml;    // the XML files removed
  std::vector<std::string> removedLinks;  // the links to the show removed
};

// Removes what InstallXscreensaverHack added for the show at scrPath: its
// line, the user file when only the defaults are left, and the XML files
// that still hold what install wrote.
XscreensaverUninstall UninstallXscreensaverHack(const std::string& scrPath, const XscreensaverPaths& paths);

// zembra-pack xscreensaver FILE.scr --install (install true) or
// --uninstall: does it for the current user and says what it did. Throws
// PackError.
int RunXscreensaverInstall(const std::string& scrPath, bool install);
