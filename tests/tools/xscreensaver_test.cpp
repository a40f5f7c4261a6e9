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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs argv with the given environment; returns the exit status and what
// it wrote to standard output and standard error.
struct RunResult {
  // Stays -1 when no output file could be made, and is also -1 when a signal ended the child. A
  // program that could not be started gives 127.
  int status = -1;
  std::string output;
};
// Both outputs go to one temporary file, in the order written. With a file, unlike a pipe, a child
// that writes a lot cannot block while the parent sits in waitpid. args[0] must be a path, since
// execve does not search PATH, and env is the child's whole environment: empty unless given.
RunResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  // An array and not a pointer to the literal, because mkstemp writes the chosen name into it.
  char pattern[] = "/tmp/zembra-xs-out-XXXXXX";
  const int out = ::mkstemp(pattern);
  RunResult result;
  if (out < 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The pointers refer to the strings in args and env, which stay alive in the child until
    // execve replaces it. The casts are there only because execve takes non-const pointers.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    // execve finds the end of each list by its null pointer.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read by name and not through the descriptor: parent and child share one file offset, which
  // stands at the end of the output by now.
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
    // The shell's printf repeats its format for each argument, so every one gets a line of its own
    // and an argument with a blank in it stays on one line.
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$RECORD\"\n";
    ::chmod(path.c_str(), mode);
    return path;
  }

  // Runs a command line the way xscreensaver does when it holds quotes.
  RunResult RunAsXscreensaver(const std::string& command) {
    // PATH is passed so that an injected touch would really be found and leave its file behind;
    // without it the checks for "pwned" could pass for the wrong reason.
    return RunProgram({"/bin/sh", "-c", command}, {"RECORD=" + dir_ + "/record", "PATH=/usr/bin:/bin"});
  }

  showfixture::TempDir temp_{"zembra-xs"};
  const std::string dir_ = temp_.Path();
};

// A single quote cannot be escaped inside single quotes, so it's becomes 'it'"'"'s': close, add
// the quote in double quotes, open again. The tilde and the equals sign are quoted because the
// shell may act on them, and an empty word needs '' or it would vanish from the command.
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

TEST(XmlEscape, WritesTheFiveSpecialCharactersAsEntities) {
  EXPECT_EQ(XmlEscape("Tom & \"Jerry's\" <show>"), "Tom &amp; &quot;Jerry&apos;s&quot; &lt;show&gt;");
  // Bytes beyond ASCII pass through unchanged, which fits the UTF-8 encoding the XML declares.
  EXPECT_EQ(XmlEscape("Émile"), "Émile");
}

TEST(XscreensaverEntry, NamesTheHackAfterTheFileWithoutItsExtension) {
  // No such file exists: the entry is made from the text of the path alone. Only the last
  // extension goes, so "Night Sky.v2.scr" keeps its ".v2".
  const XscreensaverEntry entry = MakeXscreensaverEntry("/opt/shows/Night Sky.v2.scr");
  EXPECT_EQ(entry.name, "Night Sky.v2");
  EXPECT_EQ(entry.command, "'/opt/shows/Night Sky.v2.scr' --root");
  EXPECT_EQ(entry.programsLine, "  \"Night Sky.v2\"  '/opt/shows/Night Sky.v2.scr' --root \\n\\");
  // The description shows the command as the shell gets it, so the quotes round the path appear as
  // &apos; here.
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

TEST(XscreensaverEntry, KeepsQuotesOutOfTheLabelAndEscapesThemInTheXml) {
  // The label is "Say 'Hi' & <go>", 15 characters; with its two double quotes and two blanks on
  // either side that makes the 21 compared below. The ampersand and angle brackets stay plain, as
  // this line is not XML.
  const XscreensaverEntry entry = MakeXscreensaverEntry("/s/Say \"Hi\" & <go>.scr");
  // xscreensaver ends the label at the next double quote.
  EXPECT_EQ(entry.programsLine.substr(0, 21), "  \"Say 'Hi' & <go>\"  ");
  // The XML can escape double quotes, so here the name keeps them and is not changed to single
  // ones.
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
  // None of these files exists, so it is the text of the path that is refused. Such a path is
  // rejected outright and not repaired.
  for (const char* path : paths) EXPECT_THROW(MakeXscreensaverEntry(path), PackError) << path;
}

// Runs each command through a real shell and looks at what the show received. A name that broke
// out of its quotes would change the recorded path or arguments, or leave a file called "pwned".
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
    const XscreensaverEntry entry = WriteXscreensaverEntry(show, dir_ + "/hacks");
    // Full screen as listed, and in the preview with the window appended.
    for (const std::string& extra : {std::string(), std::string(" --window-id 0x2a")}) {
      // Without this, a run that never started the show could pass on the record of the run
      // before.
      fs::remove(dir_ + "/record");
      EXPECT_EQ(RunAsXscreensaver(entry.command + extra).status, 0);
      // The first line is the show's own path, then --root; the preview adds --window-id and 0x2a
      // as two separate arguments.
      EXPECT_EQ(ReadAll(dir_ + "/record"), show + "\n--root\n" + (extra.empty() ? "" : "--window-id\n0x2a\n"));
    }
    // The child inherits the working directory, so a relative touch would land here; the test's
    // folder is checked as well.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
    fs::remove(show);
  }
}

TEST_F(XscreensaverTest, WritesTheXmlFileIntoANewFolder) {
  const std::string show = MakeShow("Harbour Lights.scr");
  // None of these three nested folders exists yet; the call has to make all of them.
  const std::string hacks = dir_ + "/share/xscreensaver/config";
  const XscreensaverEntry entry = WriteXscreensaverEntry(show, hacks);
  EXPECT_EQ(ReadAll(hacks + "/Harbour Lights.xml"), MakeXscreensaverEntry(show).settingsXml);
  EXPECT_EQ(entry.settingsXml, MakeXscreensaverEntry(show).settingsXml);
  struct stat info {};
  ASSERT_EQ(::stat((hacks + "/Harbour Lights.xml").c_str(), &info), 0);
  // Both the group and the others bit must be set, hence the comparison with the whole mask.
  EXPECT_EQ(info.st_mode & 0044, 0044u) << "xscreensaver's settings dialog must be able to read it";
}

TEST_F(XscreensaverTest, MakesARelativePathAbsolute) {
  const std::string show = MakeShow("Rel.scr");
  const fs::path before = fs::current_path();
  // The working directory is shared by the whole process. EXPECT_NO_THROW catches an exception, so
  // the line that restores it is reached even when the call fails.
  fs::current_path(dir_);
  XscreensaverEntry entry;
  // There is no folder "sub", so the ".." has to be resolved in the text of the path; the result
  // must equal the plain absolute path.
  EXPECT_NO_THROW(entry = WriteXscreensaverEntry("./sub/../Rel.scr", "."));
  fs::current_path(before);
  EXPECT_EQ(entry.command, ShellQuote(show) + " --root");
  EXPECT_TRUE(fs::exists(dir_ + "/Rel.xml"));
}

TEST_F(XscreensaverTest, RefusesWhatXscreensaverCouldNotStart) {
  const std::string notExecutable = MakeShow("Plain.scr", 0644);
  fs::create_directory(dir_ + "/Folder.scr");
  // The folder is a case of its own because folders normally carry execute bits too, so looking at
  // the permissions alone would accept it.
  for (const std::string& path : {notExecutable, dir_ + "/Missing.scr", dir_ + "/Folder.scr"}) {
    EXPECT_THROW(WriteXscreensaverEntry(path, dir_ + "/hacks"), PackError) << path;
  }
  // The show must be checked before the output folder is created.
  EXPECT_FALSE(fs::exists(dir_ + "/hacks")) << "nothing is written for a refused show";
}

TEST_F(XscreensaverTest, PackCommandWritesTheFileAndPrintsTheProgramsLine) {
  const std::string pack = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack";
  const std::string show = MakeShow("Late Show.scr");
  // Runs with an empty environment, so the command has to work without HOME or PATH.
  const RunResult ok = RunProgram({pack, "xscreensaver", show, "-o", dir_ + "/hacks"});
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(ok.output, "wrote " + dir_ + "/hacks/Late Show.xml\n"
                       "add this line to the programs: list in ~/.xscreensaver:\n"
                       "  \"Late Show\"  '" + show + "' --root \\n\\\n");
  EXPECT_EQ(ReadAll(dir_ + "/hacks/Late Show.xml"), MakeXscreensaverEntry(show).settingsXml);

  const RunResult missing = RunProgram({pack, "xscreensaver", dir_ + "/None.scr", "-o", dir_});
  // An input error ends with status 2 and a single line that names the program and the file.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, "zembra-pack: cannot read " + dir_ + "/None.scr: no such file\n");
}

}  // namespace
