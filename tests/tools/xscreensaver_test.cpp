// zembra-pack xscreensaver: the hack entry of a show, and that the command
// it writes runs that show and nothing else, whatever its file is called.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/lib/package_writer.h"
#include "pack/xscreensaver.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, not an error,
// so a missing file shows up as a failed comparison in the test.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs argv with the given environment; returns the exit status and what
// it wrote to standard output and standard error.
struct RunResult {
  // Stays -1 when no temporary file could be made. A program ended by a signal also gives -1,
  // which no normal exit status can equal.
  int status = -1;
  std::string output;
};
// The child writes to a temporary file, not a pipe, so it cannot block on a full pipe while the
// parent sits in waitpid. execve neither searches PATH nor passes on the test's own environment
// here: args[0] must be a path, and without env the program starts with an empty environment.
RunResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  // mkstemp replaces the X's in place, so this must be a writable array. Afterwards it holds the
  // file's name for ReadAll and unlink.
  char pattern[] = "/tmp/zembra-xs-out-XXXXXX";
  const int out = ::mkstemp(pattern);
  RunResult result;
  if (out < 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    // execve wants arrays that end in a null pointer. The entries point into args and env, which
    // outlive the call, and the casts only drop a const that execve respects anyway.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out);
  // A failed execve arrives here as 127, the status shells use for a command that was not found.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadAll(pattern);
  ::unlink(pattern);
  return result;
}

class XscreensaverTest : public ::testing::Test {
 protected:

  // A stand-in .scr: a shell script that writes the path it was started
  // as and each of its arguments, one a line, to $RECORD.
  std::string MakeShow(const std::string& fileName, mode_t mode = 0755) {
    const std::string path = dir_ + "/" + fileName;
    // printf repeats its format for each argument, so a blank inside an argument does not split
    // its line. The temporary stream closes the file at the end of this statement, before chmod
    // and before anything runs it.
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$RECORD\"\n";
    ::chmod(path.c_str(), mode);
    return path;
  }

  // Runs a command line the way xscreensaver does when it holds quotes.
  RunResult RunAsXscreensaver(const std::string& command) {
    // The shell parses the command as written, so a name that broke out of its quotes would take
    // effect. PATH is set so that such a name could really find and run touch.
    return RunProgram({"/bin/sh", "-c", command}, {"RECORD=" + dir_ + "/record", "PATH=/usr/bin:/bin"});
  }

  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its value from temp_.
  showfixture::TempDir temp_{"zembra-xs"};
  const std::string dir_ = temp_.Path();
};

// Single quotes stop the shell from expanding anything but cannot hold a single quote, so it is
// written between double quotes and the three pieces join into one word. An unquoted tilde would
// become the home folder, and an empty word without quotes would vanish from the command.
TEST(ShellQuote, LeavesPlainWordsAndQuotesTheRest) {
  const struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"/home/ann/Shows/Demo.scr", "/home/ann/Shows/Demo.scr"},
      {"/a/b-c_d+e,f:g@h.scr", "/a/b-c_d+e,f:g@h.scr"},
      {"/a/My Show.scr", "'/a/My Show.scr'"},
      {"/a/it's.scr", "'/a/it'\"'\"'s.scr'"},
      {"/a/$(id).scr", "'/a/$(id).scr'"},
      {"/a/x=1.scr", "'/a/x=1.scr'"},
      {"~/x.scr", "'~/x.scr'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.word), c.quoted) << c.word;
}

// The ampersands that begin the new entities must not be escaped in turn, and the bytes of a UTF-8
// letter pass through unchanged.
TEST(XmlEscape, WritesTheFiveSpecialCharactersAsEntities) {
  EXPECT_EQ(XmlEscape("Tom & \"Jerry's\" <show>"), "Tom &amp; &quot;Jerry&apos;s&quot; &lt;show&gt;");
  EXPECT_EQ(XmlEscape("Émile"), "Émile");
}

// Only the last extension goes, so the .v2 stays in the name. The test creates no file: the entry
// is built from the text of the path.
TEST(XscreensaverEntry, NamesTheHackAfterTheFileWithoutItsExtension) {
  const XscreensaverEntry entry = MakeXscreensaverEntry("/opt/shows/Night Sky.v2.scr");
  EXPECT_EQ(entry.name, "Night Sky.v2");
  EXPECT_EQ(entry.command, "'/opt/shows/Night Sky.v2.scr' --root");
  // Once C++ has read its escapes, the line ends in a backslash, an n and a backslash: a newline
  // inside the resource value, then the mark that continues it on the next line.
  EXPECT_EQ(entry.programsLine, "  \"Night Sky.v2\"  '/opt/shows/Night Sky.v2.scr' --root \\n\\");
  EXPECT_EQ(entry.settingsXml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "\n"
            "<screensaver name=\"Night Sky.v2\" _label=\"Night Sky.v2\">\n"
            "\n"
            "  <command arg=\"--root\"/>\n"
            "\n"
            "  <_description>\n"
            "Night Sky.v2, a Zembra show, played by &apos;/opt/shows/Night Sky.v2.scr&apos; --root\n"
            "(--window-id ID in the preview).\n"
            "  </_description>\n"
            "</screensaver>\n");
}

// The label swaps double quotes for single ones, while the XML can keep them as entities. The 21
// characters compared are two blanks, a quote, the 15 of the label, a quote and two blanks.
TEST(XscreensaverEntry, KeepsQuotesOutOfTheLabelAndEscapesThemInTheXml) {
  const XscreensaverEntry entry = MakeXscreensaverEntry("/s/Say \"Hi\" & <go>.scr");
  // xscreensaver ends the label at the next double quote.
  EXPECT_EQ(entry.programsLine.substr(0, 21), "  \"Say 'Hi' & <go>\"  ");
  EXPECT_NE(entry.settingsXml.find("<screensaver name=\"Say &quot;Hi&quot; &amp; &lt;go&gt;\" "
                                   "_label=\"Say &quot;Hi&quot; &amp; &lt;go&gt;\">"),
            std::string::npos);
}

TEST(XscreensaverEntry, RefusesPathsThatWouldChangeTheLineOrTheXml) {
  const char* paths[] = {
      "/s/two\nlines.scr",  // a newline would end the programs: entry
      "/s/tab\there.scr",   // control characters
      "/s/back\\n.scr",     // the resource file takes \n as a newline
      "/s/\xff.scr",        // not UTF-8: the XML would be malformed
      "/s/\xc0\xaf.scr",    // an overlong form of '/'
      "/s/cut\xc3",         // a sequence cut short
  };
  for (const char* path : paths) EXPECT_THROW(MakeXscreensaverEntry(path), PackError) << path;
}

TEST_F(XscreensaverTest, CommandRunsTheShowWithItsArgumentsWhateverItsName) {
  const char* names[] = {
      "Demo.scr",
      "My Show.scr",
      "it's.scr",
      "say \"hi\".scr",
      "$(touch pwned).scr",
      "`touch pwned`.scr",
      "x; touch pwned; y.scr",
      "a && touch pwned.scr",
      "star*.scr",
      "-dash.scr",
      "Émile.scr",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string show = MakeShow(name);
    // The hacks folder is shared by the whole loop, so each name is written beside what the
    // earlier ones left there.
    const XscreensaverEntry entry = WriteXscreensaverEntry(show, dir_ + "/hacks");
    // The program is one plain word (the show, or a link to it in the
    // folder), so the settings dialog, which looks the description up by
    // the command's first blank-separated word, finds it.
    EXPECT_TRUE(IsPlainWord(entry.program)) << entry.program;
    // canonical follows links, so this holds both for the show itself and for a link that leads to
    // it.
    EXPECT_EQ(fs::canonical(entry.program), fs::canonical(show));
    // A link is made exactly when the show's own path is not a plain word.
    EXPECT_EQ(entry.program == show, IsPlainWord(show));
    const std::string firstWord = entry.command.substr(0, entry.command.find(' '));
    EXPECT_EQ(ReadAll(dir_ + "/hacks/" + XscreensaverXmlName(firstWord)), entry.settingsXml);
    // Full screen as listed, and in the preview with the window appended.
    for (const std::string& extra : {std::string(), std::string(" --window-id 0x2a")}) {
      // Without this, a run that wrote nothing could pass on the record of the run before.
      fs::remove(dir_ + "/record");
      EXPECT_EQ(RunAsXscreensaver(entry.command + extra).status, 0);
      // The script sees the path it was started by, so a link appears under its own name and not
      // as the show behind it.
      EXPECT_EQ(ReadAll(dir_ + "/record"),
                entry.program + "\n--root\n" + (extra.empty() ? "" : "--window-id\n0x2a\n"));
    }
    // The shell inherits the test's current folder, so a touch that got loose would leave its file
    // there. The show's folder is checked as well.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
    fs::remove(show);
  }
}

TEST_F(XscreensaverTest, WritesTheXmlFileIntoANewFolder) {
  const std::string show = MakeShow("Harbour Lights.scr");
  const std::string hacks = dir_ + "/share/xscreensaver/config";
  const XscreensaverEntry entry = WriteXscreensaverEntry(show, hacks);
  // Named after the link to the show, in lower case.
  const std::string link = hacks + "/Harbour_Lights.scr";
  EXPECT_EQ(entry.madeLink, link);
  // read_symlink gives the stored target without following it, so the link must hold the show's
  // full path.
  EXPECT_EQ(fs::read_symlink(link), show);
  EXPECT_EQ(entry.xmlPath, hacks + "/harbour_lights.scr.xml");
  EXPECT_EQ(ReadAll(hacks + "/harbour_lights.scr.xml"), MakeXscreensaverEntry(show, link).settingsXml);
  EXPECT_EQ(entry.settingsXml, MakeXscreensaverEntry(show, link).settingsXml);
  // Written again: the same link, not another.
  EXPECT_EQ(WriteXscreensaverEntry(show, hacks).program, link);
  // The two entries are the link and the XML file, so the second call replaced or kept both and
  // added nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(hacks), fs::directory_iterator()), 2);
  struct stat info {};
  ASSERT_EQ(::stat((hacks + "/harbour_lights.scr.xml").c_str(), &info), 0);
  // Both read bits, for the group and for others, must be set: mode 0644 passes, 0600 does not.
  EXPECT_EQ(info.st_mode & 0044, 0044u) << "xscreensaver's settings dialog must be able to read it";
}

TEST_F(XscreensaverTest, MakesARelativePathAbsolute) {
  const std::string show = MakeShow("Rel.scr");
  // The current folder belongs to the whole process, so it is changed for one call only and then
  // put back. EXPECT_NO_THROW lets the test reach that step even if the call throws.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  XscreensaverEntry entry;
  // No folder named sub exists, so the path has to be tidied as text; asking the system to walk
  // through sub would fail.
  EXPECT_NO_THROW(entry = WriteXscreensaverEntry("./sub/../Rel.scr", "."));
  fs::current_path(before);
  EXPECT_EQ(entry.command, ShellQuote(show) + " --root");
  EXPECT_EQ(entry.xmlPath, dir_ + "/rel.scr.xml");
  EXPECT_TRUE(fs::exists(dir_ + "/rel.scr.xml"));
}

// A plain show is its own program, so only the XML goes into the folder. A show with a blank needs
// a link, and a link inside this folder would have a blank in its path too, so the call must
// throw.
TEST_F(XscreensaverTest, AFolderWithABlankTakesAPlainShowButNoLink) {
  const std::string folder = dir_ + "/my hacks";
  const std::string plain = MakeShow("Plain.scr");
  EXPECT_EQ(WriteXscreensaverEntry(plain, folder).xmlPath, folder + "/plain.scr.xml");
  const std::string blank = MakeShow("Two Words.scr");
  EXPECT_THROW(WriteXscreensaverEntry(blank, folder), PackError);
  // The refusal has to come before the folder is created, which the last check confirms.
  EXPECT_THROW(WriteXscreensaverEntry(blank, dir_ + "/new folder"), PackError);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing more written";
  EXPECT_FALSE(fs::exists(dir_ + "/new folder"));
}

// The three cases are a file without execute permission, a path with nothing there, and a folder.
// Folders normally carry execute bits, so looking at the permissions alone would let the last one
// through.
TEST_F(XscreensaverTest, RefusesWhatXscreensaverCouldNotStart) {
  const std::string notExecutable = MakeShow("Plain.scr", 0644);
  fs::create_directory(dir_ + "/Folder.scr");
  for (const std::string& path : {notExecutable, dir_ + "/Missing.scr", dir_ + "/Folder.scr"}) {
    EXPECT_THROW(WriteXscreensaverEntry(path, dir_ + "/hacks"), PackError) << path;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/hacks")) << "nothing is written for a refused show";
}

TEST_F(XscreensaverTest, PackCommandWritesTheFileAndPrintsTheProgramsLine) {
  const std::string pack = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack";
  const struct {
    const char* show;
    // The link's name inside the hacks folder, with blanks and the apostrophe turned into
    // underscores.
    const char* program;  // "" when the show's own path is the program
    const char* xml;
  } cases[] = {
      {"Late Show.scr", "Late_Show.scr", "late_show.scr.xml"},
      {"Ann's Show.scr", "Ann_s_Show.scr", "ann_s_show.scr.xml"},
      {"Plain.scr", "", "plain.scr.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    const std::string show = MakeShow(c.show);
    const std::string hacks = dir_ + "/hacks";
    const RunResult ok = RunProgram({pack, "xscreensaver", show, "-o", hacks});
    EXPECT_EQ(ok.status, 0) << ok.output;
    // Tests the first character, which is the terminating zero when the string is empty.
    const std::string program = *c.program ? hacks + "/" + c.program : show;
    const std::string linked =
        *c.program ? "linked " + program + " to the show: xscreensaver describes a hack only when its "
                                           "program's path is one word\n"
                   : "";
    // Compares the complete output, so any extra message fails the test. The label keeps the
    // show's own name, blanks and apostrophe included, while the command uses the link.
    EXPECT_EQ(ok.output, "wrote " + hacks + "/" + c.xml + "\n" + linked +
                             "xscreensaver's settings dialog reads descriptions from /usr/share/xscreensaver/config "
                             "only; copy it there:\n"
                             "  sudo cp " + hacks + "/" + c.xml + " /usr/share/xscreensaver/config/\n"
                             "add this line to the programs: list in ~/.xscreensaver:\n"
                             "  \"" + fs::path(show).stem().string() + "\"  " + program + " --root \\n\\\n");
    EXPECT_EQ(ReadAll(hacks + "/" + c.xml), MakeXscreensaverEntry(show, program).settingsXml);
  }

  // A failure gives status 2 and a single line that names the path.
  const RunResult missing = RunProgram({pack, "xscreensaver", dir_ + "/None.scr", "-o", dir_});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, "zembra-pack: cannot read " + dir_ + "/None.scr: no such file\n");
}

}  // namespace
