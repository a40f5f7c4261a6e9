// The Windows installer's script: every outside text escaped for NSIS, the
// saver's safe name, and makensis building it for names that would break an
// unescaped script.

#include "pack/lib/installer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "pack/lib/package_writer.h"
#include "temp_dir.h"

namespace {

// NSIS reads $ as the start of a variable or an escape, so a plain $ is doubled and a double quote
// becomes $\". Line breaks and tabs turn into their NSIS escapes, while other control characters
// are dropped. A backslash by itself has no meaning there and passes unchanged.
TEST(Installer, NsisStringEscapesWhatNsisReads) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"My Show", "My Show"},
      {"$INSTDIR", "$$INSTDIR"},
      {"say \"hi\"", "say $\\\"hi$\\\""},
      {"a\r\nb\tc", "a$\\r$\\nb$\\tc"},
      {"back\\slash 'single' `tick`", "back\\slash 'single' `tick`"},
      {"bell\x07 del\x7F", "bell del"},
      {"Fotos \xC3\xA4", "Fotos \xC3\xA4"},  // UTF-8 passes as it is
  };
  for (const Case& c : cases) EXPECT_EQ(NsisString(c.in), c.out) << c.in;
}

TEST(Installer, SafeNamesKeepLettersDigitsAndDashes) {
  EXPECT_EQ(SafeSaverName("Holiday-2024_b"), "Holiday-2024_b");
  EXPECT_EQ(SafeSaverName("My Show"), "My_Show");
  EXPECT_EQ(SafeSaverName("a$b\"c\\d.e"), "a_b_c_d_e");
  // Replacement goes byte by byte: the space and the two UTF-8 bytes of the letter give three
  // underscores.
  EXPECT_EQ(SafeSaverName("Fotos \xC3\xA4"), "Fotos___");
  EXPECT_EQ(SafeSaverName(""), "Show");
  // Three spaces do not become three underscores: a name of which nothing is kept falls back to
  // Show, as the empty one does.
  EXPECT_EQ(SafeSaverName("   "), "Show");
}

TEST(Installer, TheScriptCarriesOutsideTextOnlyEscaped) {
  InstallerInfo info;
  info.displayName = "Bob's \"$PROGRAMFILES\" Show";
  info.safeName = SafeSaverName(info.displayName);
  info.scrFile = "saver.scr";
  info.outFile = "setup.exe";
  const std::string script = InstallerScript(info);
  EXPECT_NE(script.find("Name \"Bob's $\\\"$$PROGRAMFILES$\\\" Show\"\n"), std::string::npos);
  EXPECT_EQ(script.find("\"$PROGRAMFILES\" Show"), std::string::npos);
  // The space, quote and dollar sign before PROGRAMFILES give three underscores, the quote and
  // space after it two.
  EXPECT_EQ(info.safeName, "Bob_s___PROGRAMFILES__Show");
  // The file, the options key and the programs entry use the safe name.
  EXPECT_NE(script.find("$SYSDIR\\Bob_s___PROGRAMFILES__Show.scr"), std::string::npos);
  EXPECT_NE(script.find("$WINDIR\\SysWOW64\\Bob_s___PROGRAMFILES__Show.scr"), std::string::npos);
  EXPECT_NE(script.find("Software\\ScreenSaver\\Bob_s___PROGRAMFILES__Show"), std::string::npos);
  EXPECT_NE(script.find("Uninstall\\Zembra.Bob_s___PROGRAMFILES__Show"), std::string::npos);
}

bool HasMakensis() { return ::system("command -v makensis >/dev/null 2>&1") == 0; }

TEST(Installer, MakensisBuildsItForAwkwardNames) {
  if (!HasMakensis()) GTEST_SKIP() << "no makensis (Debian package nsis)";
  showfixture::TempDir dir("zembra-installer-test");
  for (const std::string name : {"Plain", "My \"$INSTDIR\" Show", "50% off; rm -rf"}) {
    SCOPED_TRACE(name);
    const std::string scr = dir.Path() + "/" + name + ".scr";
    {
      // The inner block closes the file, so its bytes are on disk before MakeInstaller reads it.
      std::ofstream out(scr, std::ios::binary);
      out << "MZ" << std::string(1000, 'x');
    }
    std::string warning;
    // Every round writes the same path, so the file is removed at the end of each; otherwise an
    // earlier setup could pass for the next one.
    const std::string setup = dir.Path() + "/Setup.exe";
    MakeInstaller(scr, setup, SignOptions{}, warning);
    std::ifstream in(setup, std::ios::binary);
    char mz[2] = {};
    in.read(mz, 2);
    EXPECT_TRUE(in && mz[0] == 'M' && mz[1] == 'Z');
    // A warning is due only when the safe name differs from the given one: Plain stays, but "50%
    // off; rm -rf" becomes "50__off__rm_-rf".
    EXPECT_EQ(warning.empty(), name == "Plain");
    if (!warning.empty()) {
      EXPECT_NE(warning.find("is installed as '" + SafeSaverName(name) + ".scr'"), std::string::npos);
    }
    ::unlink(setup.c_str());
  }
}

TEST(Installer, OnlyAWindowsScrIsInstalled) {
  showfixture::TempDir dir("zembra-installer-test");
  const std::string scr = dir.Path() + "/Linux.scr";
  {
    std::ofstream out(scr, std::ios::binary);
    // The literal is split because E is a hex digit and would otherwise be read as part of \x7F.
    out << "\x7F" "ELF" << std::string(100, 'x');
  }
  std::string warning;
  EXPECT_THROW(MakeInstaller(scr, dir.Path() + "/Setup.exe", SignOptions{}, warning), PackError);
  // A refusal must also leave no setup file behind.
  EXPECT_NE(::access((dir.Path() + "/Setup.exe").c_str(), F_OK), 0);
}

}  // namespace
