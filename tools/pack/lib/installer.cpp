/*
 * Builds a Windows installer for a screen saver by generating an NSIS script and running makensis
 * on it. MakeInstaller puts the saver and the script into a WorkFolder, runs makensis there, signs
 * the result when a certificate is given and then writes it to its destination. Inside the script,
 * the install section and the uninstaller share state through the registry key KEY: the first
 * records where the saver went and what was active before, the second reads that back.
 */
#include "pack/lib/installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "pack/lib/package_writer.h"
#include "pack/lib/run_program.h"

namespace {

// A private folder for makensis's files, removed with everything in it.
class WorkFolder {
 public:
  // mkdtemp replaces the X's inside pattern itself, so path_ is taken from it after the call. When
  // it fails, the constructor throws before a folder exists, and the destructor does not run. An
  // empty TMPDIR counts as unset.
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zembra-installer-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw PackError("cannot make a temporary folder for makensis");
    path_ = pattern;
  }
  ~WorkFolder() {
    // The error_code form reports a failed removal instead of throwing it; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path + ": cannot read it");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw PackError(path + ": cannot write it");
}

}  // namespace

// Works byte by byte: 5$ "x" becomes 5$$ $\"x$\". The cast to unsigned char matters for UTF-8,
// whose bytes from 0x80 up would be negative in a signed char and so be dropped as control
// characters.
std::string NsisString(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '$': out += "$$"; break;
      case '"': out += "$\\\""; break;
      case '\r': out += "$\\r"; break;
      case '\n': out += "$\\n"; break;
      case '\t': out += "$\\t"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        break;
    }
  }
  return out;
}

// Judges bytes, not characters: a letter of two UTF-8 bytes becomes two underscores. A name made
// up of underscores alone also ends as "Show", as does an empty one.
std::string SafeSaverName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += ok ? c : '_';
  }
  if (safe.find_first_not_of('_') == std::string::npos) return "Show";
  return safe;
}

std::string InstallerScript(const InstallerInfo& info) {
  const std::string display = NsisString(info.displayName);
  // The safe name holds nothing NSIS reads specially.
  const std::string& safe = info.safeName;
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zembra." + safe;
  // In the raw text below, SHCTX means the user's or the machine's registry root, as
  // SetShellVarContext last chose. The uninstaller's un.onInit therefore has to choose the same
  // context as the installation did before its section reads KEY.
  std::string s;
  s += "; Made by zembra-pack installer.\n";
  s += "Unicode true\n";
  s += "SetCompressor /SOLID lzma\n";
  s += "!include \"LogicLib.nsh\"\n!include \"x64.nsh\"\n!include \"FileFunc.nsh\"\n";
  s += "Name \"" + display + "\"\n";
  s += "Caption \"" + display + " Setup\"\n";
  s += "OutFile \"" + NsisString(info.outFile) + "\"\n";
  // "highest" lets a user without administrator rights start the installer too; .onInit then looks
  // at the account type and falls back to a per-user installation.
  s += "RequestExecutionLevel highest\n";
  s += "ShowInstDetails nevershow\nShowUninstDetails nevershow\n";
  // These variables do not carry over to the uninstaller, which is a separate run: the section
  // stores $Scr as "ScreenSaver", and the uninstaller reads it from there.
  s += "Var Scr\nVar Folder\nVar PerUser\n";
  s += "!define KEY \"" + key + "\"\n";
  s += "!define OPTIONS \"Software\\ScreenSaver\\" + safe + "\"\n";
  s += "!define DESKTOP \"Control Panel\\Desktop\"\n";
  // With no page for choices, the question about the active saver is a message box. Its /SD IDNO
  // answers no in a silent run, so a silent installation changes the active saver only with
  // /Active.
  s += "Page instfiles\nUninstPage instfiles\n";
  // Per user with /CurrentUser or without administrator rights.
  s += R"nsi(Function .onInit
  ${GetParameters} $0
  StrCpy $PerUser 0
  ClearErrors
  ${GetOptions} $0 "/CurrentUser" $1
  ${IfNot} ${Errors}
    StrCpy $PerUser 1
  ${Else}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      StrCpy $PerUser 1
    ${EndIf}
  ${EndIf}
FunctionEnd
Section
  ${If} $PerUser == 1
    SetShellVarContext current
    StrCpy $Folder "$LOCALAPPDATA\Programs\Zembra\)nsi" + safe + R"nsi("
    StrCpy $Scr "$Folder\)nsi" + safe + R"nsi(.scr"
  ${Else}
    SetShellVarContext all
    StrCpy $Folder "$PROGRAMFILES\Zembra\)nsi" + safe + R"nsi("
    ${If} ${RunningX64}
      StrCpy $Scr "$WINDIR\SysWOW64\)nsi" + safe + R"nsi(.scr"
    ${Else}
      StrCpy $Scr "$SYSDIR\)nsi" + safe + R"nsi(.scr"
    ${EndIf}
  ${EndIf}
  ${GetParent} $Scr $0
  SetOutPath $0
  SetOverwrite on
  File "/oname=$Scr" ")nsi" + NsisString(info.scrFile) + R"nsi("
  SetOutPath $Folder
  WriteUninstaller "$Folder\Uninstall.exe"
  WriteRegStr SHCTX "${KEY}" "DisplayName" ")nsi" + display + R"nsi( (screen saver)"
  WriteRegStr SHCTX "${KEY}" "DisplayIcon" "$Scr"
  WriteRegStr SHCTX "${KEY}" "UninstallString" '"$Folder\Uninstall.exe"'
  WriteRegStr SHCTX "${KEY}" "QuietUninstallString" '"$Folder\Uninstall.exe" /S'
  WriteRegStr SHCTX "${KEY}" "InstallLocation" "$Folder"
  WriteRegStr SHCTX "${KEY}" "ScreenSaver" "$Scr"
  WriteRegStr SHCTX "${KEY}" "Publisher" "Zembra"
  WriteRegDWORD SHCTX "${KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${KEY}" "NoRepair" 1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/Active" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION "Use )nsi" + display + R"nsi( as your screen saver now?" /SD IDNO IDYES active
    Goto done
  ${EndIf}
active:
  ; What was active goes back on uninstall.
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    WriteRegStr SHCTX "${KEY}" "PreviousScreenSaver" $0
  ${EndIf}
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP}" "ScreenSaveActive"
  ${IfNot} ${Errors}
    WriteRegStr SHCTX "${KEY}" "PreviousActive" $0
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP}" "SCRNSAVE.EXE" "$Scr"
  WriteRegStr HKCU "${DESKTOP}" "ScreenSaveActive" "1"
done:
SectionEnd
Function un.onInit
  ; Installed per user when the user's entry names this folder.
  ReadRegStr $0 HKCU "${KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext current
  ${Else}
    SetShellVarContext all
  ${EndIf}
FunctionEnd
Section Uninstall
  ReadRegStr $Scr SHCTX "${KEY}" "ScreenSaver"
  ReadRegStr $0 HKCU "${DESKTOP}" "SCRNSAVE.EXE"
  ${If} $Scr != ""
  ${AndIf} $0 == $Scr
    ClearErrors
    ReadRegStr $1 SHCTX "${KEY}" "PreviousScreenSaver"
    ${If} ${Errors}
      DeleteRegValue HKCU "${DESKTOP}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP}" "SCRNSAVE.EXE" $1
    ${EndIf}
    ClearErrors
    ReadRegStr $1 SHCTX "${KEY}" "PreviousActive"
    ${If} ${Errors}
      DeleteRegValue HKCU "${DESKTOP}" "ScreenSaveActive"
    ${Else}
      WriteRegStr HKCU "${DESKTOP}" "ScreenSaveActive" $1
    ${EndIf}
  ${EndIf}
  ${If} $Scr != ""
    Delete $Scr
  ${EndIf}
  DeleteRegKey HKCU "${OPTIONS}"
  DeleteRegKey SHCTX "${KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${GetParent} $INSTDIR $0
  RMDir $0
SectionEnd
)nsi";
  return s;
}

void MakeInstaller(const std::string& scr, const std::string& out, const SignOptions& sign, std::string& warning) {
  if (!IsWindowsProgram(scr)) throw PackError(scr + ": not a Windows .scr (build it with --engine windows)");
  std::string name = std::filesystem::path(scr).stem().string();
  if (name.empty()) name = "Show";
  InstallerInfo info;
  info.displayName = name;
  info.safeName = SafeSaverName(name);
  // Relative names work because makensis changes to the folder of the script it compiles, which is
  // the work folder.
  info.scrFile = "saver.scr";
  info.outFile = "setup.exe";
  warning.clear();
  if (info.safeName != name)
    warning = "'" + name + ".scr' is installed as '" + info.safeName +
              ".scr': Windows' list of screen savers garbles names with blanks or signs; the user's options are kept "
              "under the name " + info.safeName;
  // Lives to the end of the function, so the folder is still there when the finished installer is
  // read back, and it is removed on each throw below as well.
  const WorkFolder work;
  const std::vector<uint8_t> bytes = ReadAll(scr);
  WriteAll(work.Path() + "/saver.scr", std::string(bytes.begin(), bytes.end()));
  // A byte-order mark: makensis reads the script as UTF-8.
  WriteAll(work.Path() + "/installer.nsi", "\xEF\xBB\xBF" + InstallerScript(info));
  const ProgramResult run = RunProgram({"makensis", "-V2", "-INPUTCHARSET", "UTF8", work.Path() + "/installer.nsi"});
  // 127 is the shell's customary exit code for a command that was not found.
  if (run.exitCode == 127) throw PackError("cannot run makensis (Debian package nsis)");
  if (run.exitCode != 0) {
    const std::string why = ReasonLine(run.output);
    throw PackError("makensis could not make the installer" + (why.empty() ? "" : ": " + why));
  }
  const std::string setup = work.Path() + "/setup.exe";
  // The signature is put on the copy in the work folder, so out never receives an unsigned
  // installer when signing was asked for and failed. The description goes into a copy of the
  // options because sign is const.
  if (!sign.certificate.empty()) {
    SignOptions options = sign;
    options.description = name + " Setup";
    SignFile(setup, options, false);
  }
  WriteFileAtomically(out, ReadAll(setup), 0755);
}
