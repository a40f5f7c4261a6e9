/*
 * Builds real package files on disk and checks how TShowPackage opens, reads and closes them,
 * along with the helpers that look up names, flags and numbers. The fixture makes a temporary
 * folder and points the current platform's module path at a file in it. A test fills a
 * PackageWriter, writes the result to that path and then opens it, because OpenPackage finds its
 * file through the platform and takes no path. Directory numbers lead to the embedded files and to
 * the settings, so most failure tests put bad numbers there. Several tests also compare folder
 * listings from before and after, to prove that reading leaves no copy behind.
 */
#include "show/package.h"

#include <ostream>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pack/lib/package_writer.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "vcl/SysUtils.h"
#include "temp_dir.h"

namespace {

// The same size and seed give the same bytes on every run, so a failure can be repeated. Music and
// picture use different seeds, so reading from the wrong offset shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the overflow here is intended.
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, the lowest one simply
    // alternating, so the byte is taken from bits 16 to 23.
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the whole buffer whatever the stream's position is. The result owns its bytes, so it may
// be called on a stream that lives only for the one expression.
std::vector<uint8_t> Contents(TMemoryStream& stream) {
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

// Files of the private temporary directory that look like working copies.
std::vector<std::string> WorkingCopies() {
  std::vector<std::string> names;
  // This can be the empty string when no private directory can be made. Then opendir fails and the
  // list stays empty.
  const std::string& dir = platform::PrivateTempDir();
  // Sorted, so that two listings compare equal.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // With a start position of 0, rfind can match only at the front, so this is a prefix test
      // that does not search the rest of the name.
      if (std::string(e->d_name).rfind("package-", 0) == 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Names in a folder, sorted; "." and ".." left out.
std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order, and the callers compare whole lists with EXPECT_EQ.
  std::sort(names.begin(), names.end());
  return names;
}

// Everything in the private temporary directory.
std::vector<std::string> AllTempFiles() { return DirEntries(platform::PrivateTempDir()); }

// A temporary folder holding a package written by PackageWriter, installed
// as the module path of the current platform.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform is installed by address, so a test may still change modulePath after SetUp and
    // OpenPackage will see the new path.
    platform_.modulePath = dir_ + "/Show.scr";
    platform::SetCurrent(&platform_);
    // Other tests of this program may have left copies of their own.
    copiesBefore_ = WorkingCopies();
  }
  void TearDown() override {
    // The pointer is cleared while platform_ still exists. The files go next, since rmdir removes
    // only an empty folder.
    platform::SetCurrent(nullptr);
    for (const std::string& f : created_) ::unlink(f.c_str());
    ::unlink(platform_.modulePath.c_str());
    ::rmdir(dir_.c_str());
  }

  // A package with a music track larger than one copy piece, a picture and
  // a few settings, unless the test adds its own.
  void WriteStandardPackage(PackageWriter& w) {
    // Files are laid out in the order they are added, starting at 630000. The music fills 630000
    // to 779999, the picture starts at 780000, and the settings follow at 783000.
    w.AddFile("AudioPointer0", "AudioCount0", music_);
    w.AddFile("BgPointer0", "BgSize0", picture_);
    w.AddSetting("BgEnabled", "true");
    w.AddSetting("AudioNo", "1");
    w.AddSetting("Text1", "a=b=c");
    Write(w);
  }
  void Write(const PackageWriter& w) {
    const std::vector<uint8_t> bytes = w.Build(engine_);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream could still hold unwritten bytes when the test opens the package.
    std::ofstream(platform_.modulePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Registers the name for removal in TearDown before the file exists, so a test that fails
  // halfway is still tidied up.
  std::string Path(const std::string& name) {
    created_.push_back(dir_ + "/" + name);
    return created_.back();
  }

  // Must stay above dir_: members are initialised in declaration order, and dir_ takes its value
  // from temp_.
  showfixture::TempDir temp_{"zembra-package-test"};
  const std::string dir_ = temp_.Path();
  std::vector<std::string> copiesBefore_;
  platform::Platform platform_;
  std::vector<std::string> created_;
  // The literal is split after \x7f because E is also a hex digit and would otherwise be read as
  // part of the escape.
  const std::string engine_ = "\x7f" "ELF a small stand-in for the engine";
  const std::vector<uint8_t> music_ = Pattern(150000, 1);  // three copy pieces
  const std::vector<uint8_t> picture_ = Pattern(3000, 2);
};

TEST_F(PackageTest, SaverSideReadsListsAndExtractsByteForByte) {
  PackageWriter w;
  WriteStandardPackage(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);

  EXPECT_EQ(package.ModulePath, platform_.modulePath);
  EXPECT_EQ(package.SaverName, "Show");
  EXPECT_EQ(package.SaverKeyPath, "\\Software\\ScreenSaver\\Show");
  // The settings start where the last file ends: 630000 + 150000 + 3000 = 783000. The lower-case
  // name also shows that lookup ignores case.
  EXPECT_EQ(ReadNumber(package.DirectoryList, "datapointer"), 630000 + 150000 + 3000);
  EXPECT_EQ(ReadNumber(package.DirectoryList, "BgPointer0"), 780000);
  EXPECT_TRUE(ReadFlag(package.SettingsList, "BgEnabled"));
  // Only the first equals sign separates name from value; later ones belong to the value.
  EXPECT_EQ(ReadValue(package.SettingsList, "TEXT1"), "a=b=c");
  // Each list is searched on its own.
  EXPECT_EQ(ReadValue(package.SettingsList, "BgPointer0"), "");
  EXPECT_EQ(ReadValue(package.DirectoryList, "AudioNo"), "");

  auto music = package.ExtractToMemory("AudioPointer0", "AudioCount0");
  // The stream comes back rewound, so a caller can read it from the start without seeking.
  EXPECT_EQ(music->Position(), 0);
  EXPECT_EQ(Contents(*music), music_);
  const std::string track = Path("track.mid");
  package.ExtractToFile("BgPointer0", "BgSize0", track);
  EXPECT_EQ(ReadAll(track), picture_);
  // The package stays open: extracting again works the same.
  EXPECT_EQ(Contents(*package.ExtractToMemory("BgPointer0", "BgSize0")), picture_);
}

TEST_F(PackageTest, SaverReadsTheExecutableInPlaceWithoutAnyCopy) {
  PackageWriter w;
  WriteStandardPackage(w);
  // Taken before OpenPackage, so that any file added by opening or closing makes the later
  // comparisons fail.
  const std::vector<std::string> filesBefore = AllTempFiles();
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);

  ASSERT_NE(package.PackageFile, nullptr);
  EXPECT_EQ(package.PackageFile->Size(), static_cast<int64_t>(ReadAll(platform_.modulePath).size()));
  EXPECT_EQ(package.PackageStream->Size(), package.PackageFile->Size());
  // Nothing was written: no copy in the private directory or anywhere else.
  EXPECT_EQ(AllTempFiles(), filesBefore);
  EXPECT_EQ(WorkingCopies(), copiesBefore_);
  EXPECT_EQ(DirEntries(dir_), std::vector<std::string>{"Show.scr"});
  // Opened shared: other readers open the executable while the show runs.
  EXPECT_NO_THROW(TFileStream(platform_.modulePath, TFileMode::fmOpenRead));

  package.ClosePackage();
  EXPECT_EQ(package.PackageStream, nullptr);
  EXPECT_EQ(package.PackageFile, nullptr);
  EXPECT_EQ(AllTempFiles(), filesBefore);
  package.ClosePackage();  // a second close does nothing
}

TEST_F(PackageTest, DialogReadsInPlaceBesideARunningShow) {
  PackageWriter w;
  WriteStandardPackage(w);
  const std::vector<std::string> filesBefore = AllTempFiles();
  TShowPackage saver;
  saver.OpenPackage(TPackageSide::psSaver);
  // A dialog next to a running show reads the same file at the same time.
  TShowPackage dialog;
  dialog.OpenPackage(TPackageSide::psDialog);

  EXPECT_EQ(AllTempFiles(), filesBefore);
  ASSERT_NE(dialog.PackageStream, nullptr);
  EXPECT_EQ(dialog.PackageStream->Size(), static_cast<int64_t>(ReadAll(platform_.modulePath).size()));
  EXPECT_EQ(dialog.SaverName, "Show");
  EXPECT_EQ(dialog.SaverKeyPath, "\\Software\\ScreenSaver\\Show");
  EXPECT_EQ(ReadNumber(dialog.SettingsList, "AudioNo"), 1);
  EXPECT_EQ(Contents(*dialog.ExtractToMemory("AudioPointer0", "AudioCount0")), music_);
  EXPECT_EQ(Contents(*saver.ExtractToMemory("AudioPointer0", "AudioCount0")), music_);
  // Closing one package must not disturb the other: the dialog still extracts from the same file
  // afterwards.
  saver.ClosePackage();
  EXPECT_EQ(Contents(*dialog.ExtractToMemory("BgPointer0", "BgSize0")), picture_);
}

TEST_F(PackageTest, PlacesAreCheckedOnceAndReadFromAnyThread) {
  PackageWriter w;
  WriteStandardPackage(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  const TPackagePlace music = package.Place("AudioPointer0", "AudioCount0");
  const TPackagePlace picture = package.Place("BgPointer0", "BgSize0");
  EXPECT_EQ(music.Offset, 630000);
  EXPECT_EQ(music.Length, 150000);
  EXPECT_EQ(picture.Offset, 780000);
  EXPECT_EQ(picture.Length, 3000);
  // Each call opens a new stream over the place, so no read position is shared between calls or
  // threads.
  auto read = [&](const TPackagePlace& place) {
    TMemoryStream memory;
    memory.LoadFromStream(*package.OpenPlace(place));
    return Contents(memory);
  };
  // Streams over the one file have positions of their own: two threads read
  // the two files side by side while the main thread extracts a third copy.
  std::vector<uint8_t> fromThread;
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) fromThread = read(music);
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(read(picture), picture_);
  // fromThread is written by the other thread without a lock, so it may be read only after this
  // join.
  other.join();
  EXPECT_EQ(fromThread, music_);
  EXPECT_EQ(Contents(*package.ExtractToMemory("AudioPointer0", "AudioCount0")), music_);
}

TEST_F(PackageTest, LengthZeroCopiesTheWholePackageFile) {
  PackageWriter w;
  w.AddFile("BgPointer0", "BgSize0", picture_);
  w.SetDirectory("BgSize0", "0");
  // A nonzero pointer shows that length 0 overrides it: the place below starts at 0, not 5. The
  // pointer must still lie within the file, as the PointerPastEndLengthZero case shows.
  w.SetDirectory("BgPointer0", "5");
  Write(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  EXPECT_EQ(Contents(*package.ExtractToMemory("BgPointer0", "BgSize0")), ReadAll(platform_.modulePath));
  const TPackagePlace place = package.Place("BgPointer0", "BgSize0");
  EXPECT_EQ(place.Offset, 0);
  EXPECT_EQ(place.Length, static_cast<int64_t>(ReadAll(platform_.modulePath).size()));
}

TEST_F(PackageTest, KeyExistsHookDecidesSaverKeyExists) {
  PackageWriter w;
  WriteStandardPackage(w);
  TShowPackage unset;
  unset.OpenPackage(TPackageSide::psSaver);
  // Without a hook the saver side reports the key as absent.
  EXPECT_FALSE(unset.SaverKeyExists);
  unset.ClosePackage();

  std::string asked;
  TShowPackage hooked;
  hooked.KeyExistsHook = [&](const std::string& path) {
    asked = path;
    return true;
  };
  hooked.OpenPackage(TPackageSide::psSaver);
  EXPECT_TRUE(hooked.SaverKeyExists);
  EXPECT_EQ(asked, "\\Software\\ScreenSaver\\Show");
  hooked.ClosePackage();

  // The dialog asks the registry itself.
  asked.clear();
  TShowPackage dialog;
  // The same hook still writes to asked, so asked staying empty proves that the dialog side never
  // called it.
  dialog.KeyExistsHook = hooked.KeyExistsHook;
  dialog.OpenPackage(TPackageSide::psDialog);
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(dialog.SaverKeyExists);
}

TEST_F(PackageTest, FillerAfterTheDirectoryIsNeverRead) {
  PackageWriter w;
  w.SetFiller('X');
  w.AddSetting("Version", "1");
  Write(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  // No file was added, so the directory holds just the data pointer line. Filler taken for text
  // would change this count.
  EXPECT_EQ(package.DirectoryList.Count(), 1);
  EXPECT_EQ(ReadValue(package.SettingsList, "Version"), "1");
}

struct ExtractFault {
  // Also becomes the last part of the test's name, so it may hold only letters and digits.
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const ExtractFault& c, std::ostream* os) { *os << c.name; }
  const char* pointer;  // nullptr: the line is left out
  const char* length;
  const char* message;
  bool convertError;  // EConvertError, else EReadError
};

class PackageFaultTest : public PackageTest, public ::testing::WithParamInterface<ExtractFault> {};

// Each fault goes through all three ways of reaching a file. For LengthPastEnd, 630000 + 9000 =
// 639000 lies beyond the picture's end at 633000 and the short settings block. For HugeLength,
// 630000 + 2147483647 does not fit an int32, so a check that added in 32 bits could wrap and let
// it pass.
TEST_P(PackageFaultTest, ExtractionFailsWithTheClassLibraryText) {
  const ExtractFault& fault = GetParam();
  PackageWriter w;
  w.AddFile("BgPointer9", "BgSize9", picture_);  // the file is there; the lines below replace its numbers
  w.AddSetting("Version", "1");
  // An omitted line reads as empty text, which is why the missing cases expect a message with
  // empty quotes.
  if (fault.pointer != nullptr) w.AddDirectoryLine(std::string("BgPointer0=") + fault.pointer);
  if (fault.length != nullptr) w.AddDirectoryLine(std::string("BgSize0=") + fault.length);
  Write(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  auto check = [&](auto&& call) {
    try {
      call();
      // FAIL returns from the lambda only, so the remaining calls are still checked.
      FAIL() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_TRUE(fault.convertError);
      EXPECT_EQ(e.Message(), fault.message);
    } catch (const EReadError& e) {
      EXPECT_FALSE(fault.convertError);
      EXPECT_EQ(e.Message(), fault.message);
    }
  };
  check([&] { package.ExtractToMemory("BgPointer0", "BgSize0"); });
  check([&] { package.Place("BgPointer0", "BgSize0"); });
  // Registered through Path so that a target created before the error is removed in TearDown.
  const std::string target = Path("out.bin");
  check([&] { package.ExtractToFile("BgPointer0", "BgSize0", target); });
  package.ClosePackage();
  EXPECT_EQ(WorkingCopies(), copiesBefore_);
}

// The package file is 630000 + 3000 + the settings block, so 640000 is past
// its end wherever it is used.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackageFaultTest,
    ::testing::Values(
        ExtractFault{"PointerMissing", nullptr, "10", "'' is not a valid integer value", true},
        ExtractFault{"LengthMissing", "630000", nullptr, "'' is not a valid integer value", true},
        ExtractFault{"TrailingBlank", "630000", "12 ", "'12 ' is not a valid integer value", true},
        ExtractFault{"Decimal", "630000", "1.5", "'1.5' is not a valid integer value", true},
        ExtractFault{"LengthPastEnd", "630000", "9000", "Stream read error", false},
        ExtractFault{"PointerPastEnd", "640000", "10", "Stream read error", false},
        ExtractFault{"PointerPastEndLengthZero", "640000", "0", "Stream read error", false},
        ExtractFault{"NegativeLength", "630000", "-1", "Stream read error", false},
        ExtractFault{"NegativePointer", "-630000", "10", "Stream read error", false},
        ExtractFault{"HugeLength", "630000", "2147483647", "Stream read error", false},
        ExtractFault{"HexHugeLength", "630000", "$7FFFFFFF", "Stream read error", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, OpenFailsOnBadDataPointerAndCloseLeavesNothing) {
  struct Case {
    const char* value;  // nullptr: no DataPointer line at all
    const char* message;
  };
  // The first two values fail while being converted to a number, the second because it holds
  // letters O in place of zeros. The last two are valid numbers that point outside the file.
  const Case cases[] = {
      {"", "'' is not a valid integer value"},
      {"63OOOO", "'63OOOO' is not a valid integer value"},
      {"-1", "Stream read error"},
      {"99999999", "Stream read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PackageWriter w;
    w.SetDirectory("DataPointer", c.value);
    Write(w);
    for (TPackageSide side : {TPackageSide::psSaver, TPackageSide::psDialog}) {
      TShowPackage package;
      try {
        package.OpenPackage(side);
        FAIL() << "no error";
      } catch (const Exception& e) {
        // Conversion and read errors are caught through their common base here, so the text alone
        // tells them apart.
        EXPECT_EQ(e.Message(), c.message);
      }
      package.ClosePackage();
      // The file may already have been opened when the data pointer proved bad, so closing after a
      // failed open has to release it.
      EXPECT_EQ(package.PackageFile, nullptr);
      EXPECT_EQ(WorkingCopies(), copiesBefore_);
    }
  }
}

TEST_F(PackageTest, MissingExecutableIsAnOpenErrorWithoutAnyCopy) {
  platform_.modulePath = dir_ + "/Missing.scr";
  for (TPackageSide side : {TPackageSide::psSaver, TPackageSide::psDialog}) {
    TShowPackage package;
    try {
      package.OpenPackage(side);
      FAIL() << "no error";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file " + dir_ + "/Missing.scr");
    }
    // ClosePackage is not called here: a failed open of the file itself must already leave this
    // null.
    EXPECT_EQ(package.PackageFile, nullptr);
    EXPECT_EQ(WorkingCopies(), copiesBefore_);
  }
}

TEST_F(PackageTest, NoPrivateDirectoryIsNeededToReadThePackage) {
  PackageWriter w;
  WriteStandardPackage(w);
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the text that getenv returned. Below, oldTmp serves only
  // to tell whether the variable was set at all.
  const std::string saved = oldTmp != nullptr ? oldTmp : "";
  platform::RemovePrivateTempDir();
  ::setenv("TMPDIR", (dir_ + "/no-such-folder").c_str(), 1);
  // Makes sure the setup works: with a usable private directory the loop below would prove
  // nothing.
  ASSERT_EQ(platform::PrivateTempDir(), "");
  for (TPackageSide side : {TPackageSide::psSaver, TPackageSide::psDialog}) {
    TShowPackage package;
    package.OpenPackage(side);
    EXPECT_EQ(Contents(*package.ExtractToMemory("BgPointer0", "BgSize0")), picture_);
  }
  if (oldTmp != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  copiesBefore_ = WorkingCopies();  // the private directory is made anew
  // The earlier failure must not be remembered: once TMPDIR is restored, a directory can be made
  // again.
  EXPECT_NE(platform::PrivateTempDir(), "");
}

TEST_F(PackageTest, ExtractToFileCannotCreateTarget) {
  PackageWriter w;
  WriteStandardPackage(w);
  TShowPackage package;
  package.OpenPackage(TPackageSide::psSaver);
  // The missing parent folder makes creation fail. The name is not registered through Path, as no
  // file can come into being there.
  const std::string target = dir_ + "/no-such-folder/track.mid";
  try {
    package.ExtractToFile("AudioPointer0", "AudioCount0", target);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + target);
  }
}

TEST_F(PackageTest, ShortFileHasAnEmptyDirectory) {
  // An executable without a package: nothing at 620000, so "DataPointer"
  // reads as the empty text.
  std::ofstream(platform_.modulePath, std::ios::binary) << engine_;
  TShowPackage package;
  EXPECT_THROW(package.OpenPackage(TPackageSide::psSaver), EConvertError);
  // The directory is read before the data pointer is converted, so the list is there to inspect,
  // and empty, although the open failed.
  EXPECT_EQ(package.DirectoryList.Count(), 0);
}

TEST(SaverName, DropsFolderAndExactlyFourCharacters) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The folder ends at the last slash or backslash, whichever comes later, and then four
  // characters are cut without looking for a dot. Show.saver has ten characters and keeps six,
  // Show.s; a name of four characters or fewer becomes empty.
  const Case cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\Show.scr", "Show"},
      {"/home/me/.xscreensaver/Show.scr", "Show"},
      {"Show.scr", "Show"},
      {"C:\\savers\\Show.saver", "Show.s"},  // a longer extension keeps its tail
      {"C:\\savers\\Show.sc", "Sho"},        // a shorter one eats into the name
      {"C:\\savers\\Show", ""},
      {"C:\\mixed/dir\\Last.scr", "Last"},
      {"/a\\b/c/Ünïcode.scr", "Ünïcode"},
      {"C:\\dir.with.dots\\x.scr", "x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeSaverName(c.path), c.name) << c.path;
  }
  EXPECT_EQ(MakeSaverKeyPath("Show"), "\\Software\\ScreenSaver\\Show");
}

TEST(ReadFlagAndNumber, FollowTheLookupRules) {
  TStringList list;
  list.LoadFromText("Flag=true\r\nCapital=True\r\nNum= 12\r\nBad=12 \r\nHex=$1F\r\nflag=false\r\n");
  EXPECT_TRUE(ReadFlag(list, "FLAG"));  // the first definition wins
  // Names are matched without regard to case, but the value must be exactly true in lower case.
  EXPECT_FALSE(ReadFlag(list, "Capital"));
  EXPECT_FALSE(ReadFlag(list, "Missing"));
  // A blank before the number is accepted, while the one after it in Bad is an error.
  EXPECT_EQ(ReadNumber(list, "Num"), 12);
  // A leading $ marks hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(ReadNumber(list, "Hex"), 31);
  EXPECT_THROW(ReadNumber(list, "Bad"), EConvertError);
  // A missing flag quietly counts as false, but a missing number throws, so callers need to handle
  // that case.
  EXPECT_THROW(ReadNumber(list, "Missing"), EConvertError);
}

}  // namespace
