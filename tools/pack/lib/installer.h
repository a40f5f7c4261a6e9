#pragma once
// A Windows installer for a .scr, made with NSIS (makensis): it installs
// the screen saver per machine into the system folder a 32-bit program
// belongs in (SysWOW64 on 64-bit Windows, System32 on 32-bit Windows) when
// it runs with administrator rights, or else per user (also with
// /CurrentUser) into %LOCALAPPDATA%\Programs\Zembra\NAME; with /Active (or
// the user's yes when asked) it becomes the active screen saver. It adds an
// entry to the list of installed programs whose uninstaller removes the
// .scr, the per-saver options key (HKCU\Software\ScreenSaver\NAME), the
// entry and itself, and gives back the screen saver that was active before
// when this one still is. /S installs and uninstalls silently.
//
// The saver's file name on Windows is its safe name (SafeSaverName): a
// name with blanks garbles Windows' list of screen savers. Every text from
// outside (the show's name) reaches the script through NsisString; the
// files makensis reads have fixed names in a private folder.

#include <string>

#include "pack/lib/sign_file.h"

// s as an NSIS string between double quotes: $ " and the control
// characters escaped ($$, $\", $\r, $\n, $\t; others left out).
std::string NsisString(const std::string& s);

// name with every character but ASCII letters, digits, '-' and '_' made
// '_' ("My Show!" -> "My_Show_"); "Show" when nothing is left.
std::string SafeSaverName(const std::string& name);

struct InstallerInfo {
  std::string displayName;  // the name in the installer and the programs list
  std::string safeName;     // the .scr's name on Windows, without ".scr"
  std::string scrFile;      // the .scr, as makensis finds it (a fixed name)
  std::string outFile;      // the installer makensis writes (a fixed name)
};

// The .nsi script.
std::string InstallerScript(const InstallerInfo& info);

// Makes the installer for the Windows .scr at scr and writes it to out
// (through a temporary file beside it). The saver's name is scr's file
// name without its extension; warning receives the sentence to show when
// its safe name differs (empty otherwise). sign, when it names a
// certificate, signs the installer. Throws PackError.
void MakeInstaller(const std::string& scr, const std::string& out, const SignOptions& sign, std::string& warning);
