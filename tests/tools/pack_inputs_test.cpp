// zembra-pack reads only regular files and writes only a regular file: the
// output never replaces a device, a FIFO, the manifest or an input; inputs
// that are directories, devices or FIFOs are refused with file and line (a
// FIFO without blocking); a package past the engine's 32-bit offsets is
// refused before its files are read; a file that changed is noticed; and
// inspect lists a bounded number of problems of each kind.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/lib/input_files.h"
#include "pack/lib/manifest.h"
#include "pack/lib/package_check.h"
#include "pack/lib/package_writer.h"
#include "picture_fixture.h"
#include "temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A picture the packer takes as it is.
const std::string& Jpeg() {
  static const std::string bytes = [] {
    const std::vector<uint8_t> jpeg = picturefixture::Encode(picturefixture::HalfRedHalfBlue(16, 8), "jpg");
    return std::string(jpeg.begin(), jpeg.end());
  }();
  return bytes;
}

struct CommandResult {
  int code;
  std::string err;
};

class PackInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(dir_ + "/config.jpg", Jpeg());
    WriteAll(dir_ + "/bg.jpg", Jpeg());
    WriteAll(dir_ + "/engine", "ELF engine");
    WriteManifest("bg.jpg");
  }

  // A manifest whose background picture (line 5) is picture.
  void WriteManifest(const std::string& picture) {
    WriteAll(dir_ + "/show.toml",
             "[config]\npicture = \"config.jpg\"\n\n[[background]]\npicture = \"" + picture + "\"\n");
  }
  // zembra-pack build, bounded in time: a FIFO that blocked would hang it.
  CommandResult Build(const std::string& out, const std::string& engine = "") {
    const std::string err = dir_ + "/stderr.txt";
    const std::string command = "timeout 20 " + std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-pack build '" + dir_ +
                                "/show.toml' -o '" + out + "' --engine '" + (engine.empty() ? dir_ + "/engine" : engine) +
                                "' 2>'" + err + "' >/dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err)};
  }
  // No temporary file of a failed build is left beside out.
  void ExpectNoTemporaryBeside(const std::string& out) {
    const std::string listing = dir_ + "/listing.txt";
    std::system(("ls -a '" + dir_ + "' >'" + listing + "'").c_str());
    const std::string names = ReadAll(listing);
    const std::string stem = out.substr(out.rfind('/') + 1) + ".";
    EXPECT_EQ(names.find(stem), std::string::npos) << names;
  }
  showfixture::TempDir temp_{"zembra-pack-inputs-test"};
  const std::string dir_ = temp_.Path();
};

TEST_F(PackInputsTest, TheOutputIsNeverANonRegularFileTheManifestOrAnInput) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.scr").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir_ + "/folder.scr").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("bg.jpg", (dir_ + "/link.scr").c_str()), 0);
  struct Case {
    std::string out;
    std::string reason;
  };
  const Case cases[] = {
      {dir_ + "/fifo.scr", "it is a FIFO; only a regular file is written"},
      {dir_ + "/folder.scr", "it is a directory; only a regular file is written"},
      {dir_ + "/link.scr", "it is a symbolic link; only a regular file is written"},
      {dir_ + "/show.toml", "it is " + dir_ + "/show.toml, which the show is packed from"},
      {dir_ + "/bg.jpg", "it is " + dir_ + "/bg.jpg, which the show is packed from"},
      {dir_ + "/engine", "it is " + dir_ + "/engine, which the show is packed from"},
  };
  const std::string manifest = ReadAll(dir_ + "/show.toml");
  for (const Case& c : cases) {
    const CommandResult r = Build(c.out);
    EXPECT_EQ(r.code, 2) << c.out;
    EXPECT_NE(r.err.find("cannot write " + c.out + ": " + c.reason), std::string::npos) << r.err;
    ExpectNoTemporaryBeside(c.out);
  }
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ + "/fifo.scr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  ASSERT_EQ(::lstat((dir_ + "/link.scr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(dir_ + "/show.toml"), manifest);
  EXPECT_EQ(ReadAll(dir_ + "/bg.jpg"), Jpeg());
  EXPECT_EQ(ReadAll(dir_ + "/engine"), "ELF engine");
}

TEST_F(PackInputsTest, InputsThatAreNoRegularFilesAreRefusedWithFileAndLine) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir_ + "/folder.jpg").c_str(), 0700), 0);
  struct Case {
    std::string picture;
    std::string reason;
  };
  const Case cases[] = {
      {"folder.jpg", dir_ + "/folder.jpg: it is a directory, not a regular file"},
      {"fifo.jpg", dir_ + "/fifo.jpg: it is a FIFO, not a regular file"},   // before: blocked for ever
      {"/dev/zero", "/dev/zero: it is a device, not a regular file"},        // before: read without end
  };
  for (const Case& c : cases) {
    WriteManifest(c.picture);
    const CommandResult r = Build(dir_ + "/out.scr");
    EXPECT_EQ(r.code, 2) << c.picture;
    EXPECT_NE(r.err.find(dir_ + "/show.toml:5: background[0].picture: cannot read " + c.reason), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::ifstream(dir_ + "/out.scr").good());
    ExpectNoTemporaryBeside(dir_ + "/out.scr");
  }
}

TEST_F(PackInputsTest, AnEngineOrManifestThatIsADirectoryIsAnErrorNotAnAbort) {
  ASSERT_EQ(::mkdir((dir_ + "/engines").c_str(), 0700), 0);
  const CommandResult engine = Build(dir_ + "/out.scr", dir_ + "/engines");
  EXPECT_EQ(engine.code, 2) << engine.err;  // before: an uncaught exception, 134
  EXPECT_NE(engine.err.find("the engine: cannot read " + dir_ + "/engines: it is a directory"), std::string::npos)
      << engine.err;
  PackageWriter w;
  try {
    ReadManifest(dir_ + "/engines", w);
    FAIL() << "a directory was read as a manifest";
  } catch (const ManifestError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + dir_ + "/engines: it is a directory, not a regular file");
  }
}

TEST_F(PackInputsTest, APackagePastTheEnginesOffsetsIsRefusedBeforeItsFilesAreRead) {
  // 2.2 GB that take no disk space: the file is refused by its size.
  const int fd = ::open((dir_ + "/huge.jpg").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, int64_t{2200} * 1000 * 1000), 0);
  ::close(fd);
  WriteManifest("huge.jpg");
  const CommandResult r = Build(dir_ + "/out.scr");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("show.toml:5: background[0].picture: with " + dir_ +
                       "/huge.jpg (2200000000 bytes) the package would be at least 2200630"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the engine reads offsets up to 2147483647"), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream(dir_ + "/out.scr").good());
}

TEST_F(PackInputsTest, AnInputThatChangedBeforeThePackageIsWrittenIsNoticed) {
  PackageWriter w;
  ReadManifest(dir_ + "/show.toml", w);
  EXPECT_EQ(w.Inputs().size(), 3u);  // the manifest and two pictures
  WriteAll(dir_ + "/bg.jpg", Jpeg() + "more");
  try {
    w.Write(dir_ + "/engine", dir_ + "/out.scr");
    FAIL() << "written";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()), dir_ + "/bg.jpg changed while the show was packed; pack it again");
  }
  EXPECT_FALSE(std::ifstream(dir_ + "/out.scr").good());
  ExpectNoTemporaryBeside(dir_ + "/out.scr");
}

TEST_F(PackInputsTest, InspectListsABoundedNumberOfProblemsOfEachKind) {
  PackageWriter w;
  ReadManifest(dir_ + "/show.toml", w);
  w.AddSetting("AudioEnabled", "true");
  w.AddSetting("AudioNo", "2147483647");  // before: a problem for every track, out of memory
  const std::vector<uint8_t> bytes = w.Build("E");
  WriteAll(dir_ + "/many.scr", std::string(bytes.begin(), bytes.end()));
  const InspectReport report = InspectPackage(dir_ + "/many.scr");
  // Ten of each of the four kinds of a track's problems, and a line for
  // the rest of each.
  EXPECT_EQ(report.problems.size(), 44u);
  int more = 0;
  for (const std::string& problem : report.problems) {
    if (problem == "AudioPointer: ... and 2147483637 more" || problem == "AudioCount: ... and 2147483637 more" ||
        problem == "TimeBetweenTracks: ... and 2147483637 more" || problem == "AudioFile: ... and 2147483637 more")
      ++more;
  }
  EXPECT_EQ(more, 4);
  EXPECT_EQ(report.problems[0], "AudioPointer0: missing; the engine reads this number");
}

TEST(InputFiles, ReadsARegularFileWholeAndRefusesOneAboveTheLimit) {
  showfixture::TempDir dir("zembra-input-files-test");
  const std::string path = dir.File("f");
  WriteAll(path, "twelve bytes");
  InputIdentity identity;
  const std::vector<uint8_t> bytes = ReadRegularFile(path, 12, &identity);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "twelve bytes");
  EXPECT_EQ(identity.size, 12);
  EXPECT_EQ(RegularFileSize(path), 12);
  EXPECT_NO_THROW(CheckUnchanged(identity));
  try {
    ReadRegularFile(path, 11);
    FAIL() << "read";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + path + ": it holds 12 bytes, more than the 11 allowed here");
  }
  EXPECT_THROW(RegularFileSize(dir.File("none")), PackError);
}

}  // namespace
