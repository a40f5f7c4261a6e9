// zembra-pack xscreensaver --install / --uninstall: the user's
// ~/.xscreensaver edited line by line, made from xscreensaver's defaults
// when missing, and the XML where the settings dialog reads it.

#include "pack/xscreensaver_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/lib/package_writer.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode returns the bytes as they stand, which the exact comparisons below need. A file that
// can't be opened reads as empty text, so tests for a missing file ask the file system instead.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk when the next call reads it. The folder must exist already.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A piece of xscreensaver's app-defaults as Debian ships them.
constexpr const char* kAppDefaults =
    "! XScreenSaver\n"
    "#error Do not run app-defaults files through xrdb!\n"
    "! /* (xrdb prevention kludge: whole file)\n"
    "*mode:\t\t\trandom\n"
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\\\n"
    "\t\t\t\tmaze --root\t\t\\n\\\n"
    "- GL: \t\t\tsuperquadrics --root\t\\n\\\n"
    "\t\t\t\tattraction --root\t\\n\n"
    "\n"
    "*Dialog.headingFont:\t\tsans-serif bold 16\n"
    "XScreenSaver.pointerPollTime:\t0:00:05\n";

// The user's own file, with lines install must not touch.
constexpr const char* kUserFile =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:05:00\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  \"My own\"\t\t\t/usr/local/bin/mine --root\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

// Every path install and uninstall are given lies under one temporary folder: the user file, the
// defaults, the dialog's folder and, through XDG_DATA_HOME, the user's data. That keeps the tests
// off the real home of whoever runs them.
class XscreensaverInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ + "/home");
    fs::create_directories(dir_ + "/config");
    fs::create_directories(dir_ + "/my shows");
    WriteAll(dir_ + "/app-defaults", kAppDefaults);
    // Only the path is set here; no file is written. Each test decides whether the user file
    // exists before install runs, since a missing one takes a different course.
    paths_.userFile = dir_ + "/home/.xscreensaver";
    paths_.appDefaults = dir_ + "/app-defaults";
    paths_.configDir = dir_ + "/config";
    scr_ = dir_ + "/my shows/Demo.scr";
    WriteAll(scr_, "#!/bin/sh\n");
    ::chmod(scr_.c_str(), 0755);
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
  }
  // The variable belongs to the whole process, so without this it would go on pointing into a
  // removed folder for the tests that follow.
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(dir_);
  }

  // The show's folder has a blank: install lists it through a link.
  std::string Line() const { return MakeXscreensaverEntry(scr_, link_).programsLine; }

  // Has to stay the first member: dir_ is initialized from temp_ and link_ from dir_, and members
  // are initialized in the order of their declaration.
  showfixture::TempDir temp_{"zembra-xs-install"};
  const std::string dir_ = temp_.Path();
  // Where install is expected to put the link for Demo.scr, below the XDG_DATA_HOME that SetUp
  // sets. Nothing exists there until install, or a test, makes it.
  const std::string link_ = dir_ + "/data/zembra/xscreensaver/bin/Demo.scr";
  std::string scr_;
  XscreensaverPaths paths_;
};

// One full round on a file the user already has: install, install again, uninstall, uninstall
// again. The repeated calls must change nothing, and the file must end up byte for byte as it
// began.
TEST_F(XscreensaverInstallTest, AddsTheHackFirstInTheListAndKeepsEveryOtherLine) {
  WriteAll(paths_.userFile, kUserFile);
  ::chmod(paths_.userFile.c_str(), 0600);
  const XscreensaverInstall done = InstallXscreensaverHack(scr_, paths_);
  EXPECT_FALSE(done.createdUserFile);
  EXPECT_TRUE(done.addedLine);
  // In the file this line ends with the characters backslash, n, backslash. The first two close
  // the entry, and the last backslash continues the list on the next line, so the real line break
  // is added separately below.
  const std::string line = "  \"Demo\"  " + link_ + " --root \\n\\";
  EXPECT_EQ(Line(), line);
  EXPECT_EQ(done.entry.madeLink, link_);
  EXPECT_EQ(fs::read_symlink(link_), scr_);
  std::string expected = kUserFile;
  const std::string programs = "programs:\t\t\t\t\t\t\t\t      \\\n";
  // The expected text is the user's own with one line put in directly behind the "programs:" line,
  // ahead of maze. Comparing the whole file catches a change to any other line, even in its
  // blanks.
  expected.insert(expected.find(programs) + programs.size(), line + "\n");
  EXPECT_EQ(ReadAll(paths_.userFile), expected);
  struct stat info {};
  ASSERT_EQ(::stat(paths_.userFile.c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file keeps its mode";

  // The XML under the name the settings dialog looks for.
  EXPECT_EQ(done.xmlPath, paths_.configDir + "/demo.scr.xml");
  EXPECT_EQ(ReadAll(done.xmlPath), MakeXscreensaverEntry(scr_, link_).settingsXml);
  // The description names both paths: the link that xscreensaver runs and the show behind it. The
  // show's path is escaped because it stands inside XML.
  EXPECT_NE(done.entry.settingsXml.find("played by " + link_ + " --root, a link to " + XmlEscape(scr_) + "\n"),
            std::string::npos);

  // Twice is once.
  const XscreensaverInstall again = InstallXscreensaverHack(scr_, paths_);
  EXPECT_FALSE(again.addedLine);
  EXPECT_EQ(ReadAll(paths_.userFile), expected);

  const XscreensaverUninstall undone = UninstallXscreensaverHack(scr_, paths_);
  EXPECT_TRUE(undone.removedLine);
  // The user had this file before install, so it stays even though the hack's line is gone.
  EXPECT_FALSE(undone.removedUserFile);
  EXPECT_EQ(ReadAll(paths_.userFile), kUserFile) << "exactly what was added is gone";
  EXPECT_EQ(undone.removedXml, std::vector<std::string>{paths_.configDir + "/demo.scr.xml"});
  EXPECT_FALSE(fs::exists(done.xmlPath));
  EXPECT_EQ(undone.removedLinks, std::vector<std::string>{link_});
  EXPECT_FALSE(fs::exists(fs::path(link_).parent_path())) << "the links' folder goes when empty";
  EXPECT_FALSE(UninstallXscreensaverHack(scr_, paths_).removedLine);
  EXPECT_EQ(ReadAll(paths_.userFile), kUserFile);
}

TEST_F(XscreensaverInstallTest, AMissingFileIsMadeFromTheDefaultsAndGoesAgainWithTheHack) {
  const XscreensaverInstall done = InstallXscreensaverHack(scr_, paths_);
  EXPECT_TRUE(done.createdUserFile);
  // Of the defaults, the mode, timeout and programs settings are carried over, without their
  // leading '*'. The comments, the #error line, the Dialog resource and the
  // XScreenSaver.pointerPollTime line are left out, and the hack again comes first in the list.
  EXPECT_EQ(ReadAll(paths_.userFile),
            "# XScreenSaver preferences, made by zembra-pack from xscreensaver's defaults.\n"
            "mode:\t\t\trandom\n"
            "timeout:\t\t0:10:00\n"
            "programs:\t\t\t\t\\\n" +
                Line() +
                "\n"
                "\t\t\t\tmaze --root\t\t\\n\\\n"
                "- GL: \t\t\tsuperquadrics --root\t\\n\\\n"
                "\t\t\t\tattraction --root\t\\n\n");
  const XscreensaverUninstall undone = UninstallXscreensaverHack(scr_, paths_);
  // Once the hack's line is out, only what install had made from the defaults remains, so the
  // whole file goes. Compare the first test, where the user's own file stays.
  EXPECT_TRUE(undone.removedUserFile);
  EXPECT_FALSE(fs::exists(paths_.userFile));
}

TEST_F(XscreensaverInstallTest, UninstallFindsTheLineAfterTheDialogRewroteOrDisabledIt) {
  struct Case {
    const char* what;
    std::string line;  // the hack's line as the user file now holds it
    bool last;         // the list's last line
    bool link;         // through the link (else the quoted path an earlier zembra-pack wrote)
  };
  const std::string path = "'" + scr_ + "'";
  // A leading '-' is a switched-off entry. An entry at the end of the list has no closing
  // backslash, since nothing continues it. Uninstall has to know the hack in each form, by quoted
  // path and by link.
  const Case cases[] = {
      {"respaced", "\t\"Demo\"\t\t" + path + " --root\t\t\t\\n\\", false, false},
      {"switched off", "-\t\"Demo\"  " + path + "  --root \\n\\", false, false},
      {"moved to the end", "  \"Demo\"  " + path + " --root \\n", true, false},
      {"link respaced", "\t\"Demo\"\t\t" + link_ + " --root\t\t\t\\n\\", false, true},
      {"link switched off", "-\t\"Demo\"  " + link_ + "  --root \\n\\", false, true},
      {"link moved to the end", "  \"Demo\"  " + link_ + " --root \\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These rows make the link by hand, as no install ran. create_symlink throws if the name is
    // taken, so each round relies on the uninstall of the round before having removed its link.
    if (c.link) {
      fs::create_directories(fs::path(link_).parent_path());
      fs::create_symlink(scr_, link_);
    }
    const std::string before = "timeout: 0:01:00\nprograms:\t\\\n  maze --root \\n\\\n";
    const std::string text = c.last ? before + c.line + "\nlock: False\n"
                                    : before + c.line + "\n  attraction --root \\n\nlock: False\n";
    WriteAll(paths_.userFile, text);
    EXPECT_TRUE(UninstallXscreensaverHack(scr_, paths_).removedLine);
    EXPECT_FALSE(fs::is_symlink(link_));
    // When the hack was last, the entry before it must also lose its continuing backslash: maze's
    // ending goes from backslash, n, backslash to backslash, n. Otherwise the list would run on
    // into "lock: False". When another entry follows, maze keeps the backslash.
    EXPECT_EQ(ReadAll(paths_.userFile),
              "timeout: 0:01:00\nprograms:\t\\\n  maze --root \\n" +
                  std::string(c.last ? "" : "\\\n  attraction --root \\n") + "\nlock: False\n");
  }
}

TEST_F(XscreensaverInstallTest, AFileWithoutAProgramsListGetsOne) {
  WriteAll(paths_.userFile, "timeout: 0:01:00\n");
  InstallXscreensaverHack(scr_, paths_);
  // The new entry ends in a continuing backslash, so an empty line follows to finish the list.
  // Without it, a setting added below later would be read as part of the list.
  EXPECT_EQ(ReadAll(paths_.userFile), "timeout: 0:01:00\nprograms:\t\\\n" + Line() + "\n\n");
}

TEST_F(XscreensaverInstallTest, AListNotInXscreensaversFormIsLeftAloneWithAnError) {
  // The first program stands on the "programs:" line itself instead of on continued lines below
  // it. Install throws rather than guess where to insert, and the file must keep its exact text.
  const std::string text = "programs: maze --root\n";
  WriteAll(paths_.userFile, text);
  EXPECT_THROW(InstallXscreensaverHack(scr_, paths_), PackError);
  EXPECT_EQ(ReadAll(paths_.userFile), text);
}

TEST_F(XscreensaverInstallTest, WithoutWriteAccessToTheDialogsFolderTheXmlIsKeptInTheUsersData) {
  // The permission bits set below do not hold root back, so install would succeed in writing there
  // and the expectations would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any folder";
  ::chmod(paths_.configDir.c_str(), 0555);
  const XscreensaverInstall done = InstallXscreensaverHack(scr_, paths_);
  // An empty xmlPath means the dialog's folder did not get the file; xmlCopy then tells where it
  // was kept. Uninstall has to look in that place too, as the last check shows.
  EXPECT_TRUE(done.xmlPath.empty());
  EXPECT_EQ(done.xmlCopy, dir_ + "/data/zembra/xscreensaver/demo.scr.xml");
  EXPECT_TRUE(fs::exists(done.xmlCopy));
  EXPECT_EQ(UninstallXscreensaverHack(scr_, paths_).removedXml, std::vector<std::string>{done.xmlCopy});
  ::chmod(paths_.configDir.c_str(), 0755);
}

TEST_F(XscreensaverInstallTest, ASymbolicLinkStaysALinkToTheEditedFile) {
  const std::string real = dir_ + "/dotfiles-xscreensaver";
  WriteAll(real, kUserFile);
  fs::create_symlink(real, paths_.userFile);
  InstallXscreensaverHack(scr_, paths_);
  // Saving by renaming a new file over the path would replace the link with a plain file and leave
  // the real one unedited. The edit therefore has to reach the link's target.
  EXPECT_TRUE(fs::is_symlink(paths_.userFile));
  EXPECT_NE(ReadAll(real).find(Line()), std::string::npos);
  UninstallXscreensaverHack(scr_, paths_);
  EXPECT_EQ(ReadAll(real), kUserFile);
}

// Shows whose paths xscreensaver would split at a blank or a quote: each
// gets a link with a plain name, its description named after that link,
// and uninstall takes all of it away again.
TEST_F(XscreensaverInstallTest, APathWithBlanksOrQuotesIsListedThroughALinkTheDialogCanDescribe) {
  const std::string bin = dir_ + "/data/zembra/xscreensaver/bin";
  fs::create_directories(dir_ + "/other");
  const struct {
    const char* show;   // under dir_
    const char* link;   // "" when the show's own path is the program
    const char* xml;
  } cases[] = {
      {"/my shows/My Show.scr", "/My_Show.scr", "my_show.scr.xml"},
      {"/my shows/Ann's Show.scr", "/Ann_s_Show.scr", "ann_s_show.scr.xml"},
      {"/other/My  Show.scr", "/My_Show-2.scr", "my_show-2.scr.xml"},  // My_Show.scr is taken
      {"/my shows/Say \"hi\" & go.scr", "/Say_hi_go.scr", "say_hi_go.scr.xml"},
      {"/other/Plain-Show.scr", "", "plain-show.scr.xml"},
  };
  for (const auto& c : cases) {
    const std::string show = dir_ + c.show;
    WriteAll(show, "#!/bin/sh\n");
    ::chmod(show.c_str(), 0755);
  }
  // All the shows stay installed until the next loop, so each install also has to cope with the
  // links and lines of those before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    const std::string show = dir_ + c.show;
    // An empty link text, tested by its first character, means that the show's path can be listed
    // as it is.
    const std::string program = *c.link ? bin + c.link : show;
    const XscreensaverInstall done = InstallXscreensaverHack(show, paths_);
    EXPECT_EQ(done.entry.program, program);
    EXPECT_EQ(done.entry.command, program + " --root") << "one word, unquoted";
    // madeLink is filled only when this very call created the link. The repeated install below
    // finds the link in place, returns the same program and leaves madeLink empty.
    EXPECT_EQ(done.entry.madeLink, *c.link ? program : "");
    if (*c.link) {
      EXPECT_EQ(fs::read_symlink(program), show);
    }
    EXPECT_EQ(done.xmlPath, paths_.configDir + "/" + c.xml);
    EXPECT_EQ(ReadAll(done.xmlPath), done.entry.settingsXml);
    EXPECT_NE(ReadAll(paths_.userFile).find(done.entry.programsLine + "\n"), std::string::npos);
    // Again: the same link, no second line.
    const XscreensaverInstall again = InstallXscreensaverHack(show, paths_);
    EXPECT_FALSE(again.addedLine);
    EXPECT_EQ(again.entry.program, program);
    EXPECT_EQ(again.entry.madeLink, "");
  }
  // By the turn of "My  Show.scr" the link My_Show.scr is already gone, so working the name out
  // afresh would give that free name. Uninstall has to find My_Show-2.scr, the link that really
  // leads to this show, and with it the matching XML.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    const XscreensaverUninstall undone = UninstallXscreensaverHack(dir_ + c.show, paths_);
    EXPECT_TRUE(undone.removedLine);
    EXPECT_EQ(undone.removedXml, std::vector<std::string>{paths_.configDir + "/" + c.xml});
    EXPECT_EQ(undone.removedLinks, *c.link ? std::vector<std::string>{bin + c.link} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(paths_.configDir + "/" + c.xml));
  }
  // The first install made this file, and it can go only after the last hack has left the list.
  EXPECT_FALSE(fs::exists(paths_.userFile)) << "nothing but the defaults was left";
  EXPECT_FALSE(fs::exists(bin));
}

TEST_F(XscreensaverInstallTest, TheQuotedLineOfAnEarlierInstallGivesWayToTheLinks) {
  const std::string quoted = "  \"Demo\"  '" + scr_ + "' --root \\n\\";
  // Without a link the entry holds the show's path in single quotes, the form an earlier install
  // wrote.
  EXPECT_EQ(MakeXscreensaverEntry(scr_).programsLine, quoted);
  const std::string before = "timeout: 0:01:00\nprograms:\t\\\n" + quoted + "\n  maze --root \\n\nlock: False\n";
  WriteAll(paths_.userFile, before);
  EXPECT_TRUE(InstallXscreensaverHack(scr_, paths_).addedLine);
  // The old line is replaced, not joined by a second one: the list holds the link's line and maze,
  // and the rest of the file is as before.
  EXPECT_EQ(ReadAll(paths_.userFile),
            "timeout: 0:01:00\nprograms:\t\\\n" + Line() + "\n  maze --root \\n\nlock: False\n");
  EXPECT_TRUE(UninstallXscreensaverHack(scr_, paths_).removedLine);
  EXPECT_EQ(ReadAll(paths_.userFile), "timeout: 0:01:00\nprograms:\t\\\n  maze --root \\n\nlock: False\n");
}

TEST_F(XscreensaverInstallTest, ALinkFolderWithABlankIsRefusedBeforeAnythingIsWritten) {
  ::setenv("XDG_DATA_HOME", (dir_ + "/my data").c_str(), 1);
  EXPECT_THROW(InstallXscreensaverHack(scr_, paths_), PackError);
  EXPECT_FALSE(fs::exists(paths_.userFile));
  // The links would lie below "my data" and so have a blank in their own paths, which is what they
  // are there to avoid. The check has to come before the first write, so not even this folder may
  // appear.
  EXPECT_FALSE(fs::exists(dir_ + "/my data"));
  EXPECT_TRUE(fs::is_empty(paths_.configDir));
}

}  // namespace
