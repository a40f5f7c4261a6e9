// The key-file registry store: its file format, value types, key rules,
// and how the file is written (atomically, mode 0600, never lost).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Drives the store that platform::OpenKeyFileRegistry returns through a real file, checking both
// what the store answers and the exact text it leaves on disk. The fixture's path_ ties the
// helpers together: opening, hand-writing, reading back and checking the mode all act on it. A key
// must be created, or its group written by hand, before it takes values. A change reaches the file
// within the call that makes it, so tests compare the file while the store is still open.
constexpr char kShowKey[] = "Software\\ScreenSaver\\Show";

class KeyFileRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "registry.ini").string();
  }

  // Each call builds a separate store on the same path, so a second call shows what a later
  // process would read.
  std::unique_ptr<RegistryStore> Open() {
    std::string error;
    auto store = platform::OpenKeyFileRegistry(path_, error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next Open. Any earlier content is replaced.
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The mask drops the file type bits, leaving only permissions to compare with 0600.
  mode_t Mode() {
    struct stat st {};
    EXPECT_EQ(stat(path_.c_str(), &st), 0);
    return st.st_mode & 0777;
  }

  // Must stay declared before dir_, which takes its path from it: members are initialised in
  // declaration order.
  showfixture::TempDir temp_{"zembra-registry"};
  const fs::path dir_ = temp_.Path();
  // Set in SetUp, but a test may point it elsewhere before its first Open.
  std::string path_;
};

TEST_F(KeyFileRegistry, WritesGroupsPerKeyAndTypedLines) {
  auto store = Open();
  ASSERT_TRUE(store->CreateKey("\\Software\\ScreenSaver\\Show"));
  ASSERT_TRUE(store->WriteInteger(kShowKey, "AudioMute", 10));
  // An integer is an unsigned 32-bit value written as eight lower-case hexadecimal digits, so one
  // above 0x7FFFFFFF must come out whole.
  ASSERT_TRUE(store->WriteInteger(kShowKey, "Option8Logo0", 0xFFFFFFFEu));
  ASSERT_TRUE(store->WriteString(kShowKey, "Title", "My show"));
  EXPECT_EQ(ReadFile(),
            "[Software\\ScreenSaver\\Show]\n"
            "AudioMute=dword:0000000a\n"
            "Option8Logo0=dword:fffffffe\n"
            "Title=sz:My show\n");
}

TEST_F(KeyFileRegistry, ReadsEachKindOfLine) {
  struct Case {
    const char* line;
    RegistryType type;
    uint32_t integer;
    const char* text;
  };
  // A line that fits no known form still reads successfully, as kOther with integer 0 and no text.
  // The file's sz:two\nlines holds a backslash and an n, which decode to one line break.
  const Case cases[] = {
      {"dword:0000000a", RegistryType::kInteger, 10, ""},
      {"dword:FFFFFFFF", RegistryType::kInteger, 0xFFFFFFFFu, ""},
      {"dword:a", RegistryType::kOther, 0, ""},           // not 8 digits
      {"dword:0000000g", RegistryType::kOther, 0, ""},    // not hexadecimal
      {"dword:000000001", RegistryType::kOther, 0, ""},   // 9 digits
      {"sz:hello", RegistryType::kString, 0, "hello"},
      {"sz:", RegistryType::kString, 0, ""},
      {"sz:two\\nlines", RegistryType::kString, 0, "two\nlines"},
      {"hex:01,02", RegistryType::kOther, 0, ""},
      {"12", RegistryType::kOther, 0, ""},
      {"", RegistryType::kOther, 0, ""},
  };
  for (const Case& c : cases) {
    WriteFile(std::string("[Software\\ScreenSaver\\Show]\nValue=") + c.line + "\n");
    auto store = Open();
    // Declared inside the loop so that nothing read in one case can pass for the result of the
    // next.
    RegistryValue value;
    ASSERT_TRUE(store->ReadValue(kShowKey, "Value", value)) << c.line;
    EXPECT_EQ(value.type, c.type) << c.line;
    EXPECT_EQ(value.integer, c.integer) << c.line;
    EXPECT_EQ(value.text, c.text) << c.line;
  }
}

TEST_F(KeyFileRegistry, KeysAndNamesIgnoreCaseAndOuterSeparators) {
  WriteFile("[Software\\ScreenSaver\\Show]\nAudioMute=dword:00000001\n");
  auto store = Open();
  RegistryValue value;
  EXPECT_TRUE(store->ReadValue("\\software\\SCREENSAVER\\show\\", "audiomute", value));
  EXPECT_EQ(value.integer, 1u);
  ASSERT_TRUE(store->WriteInteger("SOFTWARE\\screensaver\\SHOW", "AUDIOMUTE", 0));
  // The stored spellings stay; no second group or line appears.
  EXPECT_EQ(ReadFile(), "[Software\\ScreenSaver\\Show]\nAudioMute=dword:00000000\n");
}

TEST_F(KeyFileRegistry, ParentsOfACreatedKeyExist) {
  auto store = Open();
  EXPECT_FALSE(store->KeyExists("Software"));
  ASSERT_TRUE(store->CreateKey(kShowKey));
  // The root exists however it is spelt, since outer separators are dropped.
  EXPECT_TRUE(store->KeyExists(""));
  EXPECT_TRUE(store->KeyExists("\\"));
  EXPECT_TRUE(store->KeyExists("Software"));
  EXPECT_TRUE(store->KeyExists("\\Software\\ScreenSaver"));
  EXPECT_TRUE(store->KeyExists(kShowKey));
  EXPECT_FALSE(store->KeyExists("Software\\Screen"));  // a prefix of a name is no key
  EXPECT_FALSE(store->KeyExists("Software\\ScreenSaver\\Other"));
  // An empty key is kept in the file, and so still exists when read again.
  EXPECT_TRUE(Open()->KeyExists(kShowKey));
  // A parent is a key like any other: it takes values.
  ASSERT_TRUE(store->WriteInteger("Software\\ScreenSaver", "Count", 1));
  RegistryValue value;
  EXPECT_TRUE(store->ReadValue("software\\screensaver", "Count", value));
  // A write does not create its key: this one is still missing, although its name begins that of
  // an existing key.
  EXPECT_FALSE(store->WriteInteger("Software\\Screen", "Count", 1));
}

TEST_F(KeyFileRegistry, RefusesWhatItCannotStore) {
  auto store = Open();
  EXPECT_FALSE(store->WriteInteger(kShowKey, "Missing", 1)) << "the key does not exist";
  ASSERT_TRUE(store->CreateKey(kShowKey));
  // Several of these would be misread in the file: "=" divides name from value, "#" starts a
  // comment and a line break would split the entry.
  for (const char* name : {"", "a=b", "a[de]", " lead", "trail ", "#comment", "two\nlines"}) {
    EXPECT_FALSE(store->WriteInteger(kShowKey, name, 1)) << name;
  }
  // The explicit length 3 keeps the NUL inside the string; without it the text would end after
  // "a".
  EXPECT_FALSE(store->WriteString(kShowKey, "Nul", std::string("a\0b", 3)));
  // The byte E9 standing alone is not valid UTF-8.
  EXPECT_FALSE(store->WriteString(kShowKey, "Latin1", "caf\xe9"));
  // Outer separators are dropped, but a doubled one inside leaves an empty part, which is refused.
  for (const char* key : {"Software\\\\Twice", "Bad[Key]", "Tab\tKey"}) {
    EXPECT_FALSE(store->CreateKey(key)) << key;
  }
  EXPECT_FALSE(store->WriteInteger("", "AtRoot", 1)) << "the root holds no values";
  // Only the created group is there, so none of the refused calls left a trace.
  EXPECT_EQ(ReadFile(), "[Software\\ScreenSaver\\Show]\n");
}

TEST_F(KeyFileRegistry, MissingValuesAndKeysReadAsAbsent) {
  auto store = Open();
  ASSERT_TRUE(store->CreateKey(kShowKey));
  RegistryValue value;
  EXPECT_FALSE(store->ReadValue(kShowKey, "AudioMute", value));
  EXPECT_FALSE(store->ReadValue("Software\\Nothing", "AudioMute", value));
  EXPECT_FALSE(store->DeleteValue(kShowKey, "AudioMute"));
  ASSERT_TRUE(store->WriteInteger(kShowKey, "AudioMute", 1));
  EXPECT_TRUE(store->DeleteValue(kShowKey, "audiomute"));
  EXPECT_FALSE(store->ReadValue(kShowKey, "AudioMute", value));
  // Deleting the last value leaves its key, and so the group line, in place.
  EXPECT_EQ(ReadFile(), "[Software\\ScreenSaver\\Show]\n");
}

TEST_F(KeyFileRegistry, ReplacesAValueOfAnotherType) {
  auto store = Open();
  ASSERT_TRUE(store->CreateKey(kShowKey));
  ASSERT_TRUE(store->WriteString(kShowKey, "AudioMute", "yes"));
  ASSERT_TRUE(store->WriteInteger(kShowKey, "AudioMute", 1));
  RegistryValue value;
  ASSERT_TRUE(store->ReadValue(kShowKey, "AudioMute", value));
  EXPECT_EQ(value.type, RegistryType::kInteger);
}

TEST_F(KeyFileRegistry, MissingFileIsCreatedPrivateWithItsFolders) {
  path_ = (dir_ / "config" / "zembra" / "registry.ini").string();
  auto store = Open();
  // Checked first because ReadFile gives an empty string for a missing file too.
  ASSERT_TRUE(fs::exists(path_));
  EXPECT_EQ(ReadFile(), "");
  EXPECT_EQ(Mode(), 0600u);
}

TEST_F(KeyFileRegistry, RewrittenFileIsPrivateWhateverItsModeWas) {
  WriteFile("[Control Panel\\Desktop]\nScreenSaveUsePassword=dword:00000000\n");
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  // With no mask, 0600 can only be the store's own choice. Under a mask of 077, a file asked for
  // as 0666 would come out as 0600 as well.
  mode_t oldMask = umask(0);
  auto store = Open();
  ASSERT_TRUE(store->WriteInteger("Control Panel\\Desktop", "ScreenSaveUsePassword", 1));
  // The mask belongs to the whole process, so it is put back for the tests that follow.
  umask(oldMask);
  EXPECT_EQ(Mode(), 0600u);
}

TEST_F(KeyFileRegistry, WritesLeaveNoTemporaryFileBehind) {
  auto store = Open();
  ASSERT_TRUE(store->CreateKey(kShowKey));
  // Each write saves the file, so a leftover from any of the twenty saves would show in the folder
  // listing.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(store->WriteInteger(kShowKey, "Option8Logo" + std::to_string(i), i));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"registry.ini"});
}

TEST_F(KeyFileRegistry, RoundTripKeepsValuesAndComments) {
  WriteFile("# written by hand\n[Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers]\n"
            "Mouse Threshold=dword:00000032\n");
  {
    // The inner scope ends this store before the file is opened again, so the values checked below
    // come from disk.
    auto store = Open();
    ASSERT_TRUE(store->CreateKey(kShowKey));
    ASSERT_TRUE(store->WriteInteger(kShowKey, "BgFullScreen", 1));
    // The backslash also introduces escapes in the file, so it must be escaped itself to come back
    // unchanged.
    ASSERT_TRUE(store->WriteString(kShowKey, "Note", " leading blank, tab\tand \\ backslash"));
  }
  auto store = Open();
  RegistryValue value;
  ASSERT_TRUE(store->ReadValue("Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers",
                               "Mouse Threshold", value));
  // Hexadecimal 32 is 50.
  EXPECT_EQ(value.integer, 50u);
  ASSERT_TRUE(store->ReadValue(kShowKey, "BgFullScreen", value));
  EXPECT_EQ(value.integer, 1u);
  ASSERT_TRUE(store->ReadValue(kShowKey, "Note", value));
  EXPECT_EQ(value.text, " leading blank, tab\tand \\ backslash");
  // Searching backwards from position 0 can match only there, so this tests that the file still
  // begins with the comment.
  EXPECT_EQ(ReadFile().rfind("# written by hand\n", 0), 0u);
}

TEST_F(KeyFileRegistry, TwoStoresOnOneFileKeepEachOthersValues) {
  // The configuration dialog and a running show are two processes.
  auto dialog = Open();
  // Opened before anything is written, so the show can find AudioMute only by looking at the file
  // again.
  auto show = Open();
  ASSERT_TRUE(dialog->CreateKey(kShowKey));
  ASSERT_TRUE(dialog->WriteInteger(kShowKey, "AudioMute", 1));
  RegistryValue value;
  ASSERT_TRUE(show->ReadValue(kShowKey, "AudioMute", value)) << "written after the show read the file";
  EXPECT_EQ(value.integer, 1u);
  ASSERT_TRUE(show->WriteInteger(kShowKey, "BgFullScreen", 1));
  // The dialog has made no call since the show wrote BgFullScreen. Saving only what it last knew
  // would lose that value.
  ASSERT_TRUE(dialog->WriteInteger(kShowKey, "Option8Logo0", 50));
  auto later = Open();
  for (const char* name : {"AudioMute", "BgFullScreen", "Option8Logo0"}) {
    EXPECT_TRUE(later->ReadValue(kShowKey, name, value)) << name;
  }
  ASSERT_TRUE(show->ReadValue(kShowKey, "Option8Logo0", value));
  // A file spoilt meanwhile is not taken up: the store keeps what it had.
  WriteFile("[broken\n");
  EXPECT_TRUE(show->ReadValue(kShowKey, "Option8Logo0", value));
  EXPECT_EQ(value.integer, 50u);
}

TEST_F(KeyFileRegistry, UnreadableFileIsReportedAndKept) {
  const std::string garbage = "this is not a key file\n[unclosed\n";
  WriteFile(garbage);
  std::string error;
  EXPECT_FALSE(platform::OpenKeyFileRegistry(path_, error));
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  // Unlike a missing file, an unreadable one is not replaced by an empty one.
  EXPECT_EQ(ReadFile(), garbage);
}

TEST_F(KeyFileRegistry, FailedSaveChangesNothing) {
  auto store = Open();
  ASSERT_TRUE(store->CreateKey(kShowKey));
  ASSERT_TRUE(store->WriteInteger(kShowKey, "AudioMute", 1));
  fs::remove_all(dir_);  // the folder is gone: the file cannot be written
  // Opening creates missing folders, but a save does not, so this write fails.
  EXPECT_FALSE(store->WriteInteger(kShowKey, "AudioMute", 0));
  EXPECT_FALSE(store->CreateKey("Software\\Other"));
  RegistryValue value;
  // With the file gone the store answers from memory, which must still hold 1: a change whose save
  // failed is undone there too.
  ASSERT_TRUE(store->ReadValue(kShowKey, "AudioMute", value));
  EXPECT_EQ(value.integer, 1u);
  EXPECT_FALSE(store->KeyExists("Software\\Other"));
}

// Needs no fixture: the store itself must keep the value and give it back.
TEST(KeyFileRegistryInMemory, WorksWithoutAFile) {
  std::string error;
  auto store = platform::OpenKeyFileRegistry("", error);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->CreateKey(kShowKey));
  ASSERT_TRUE(store->WriteInteger(kShowKey, "AudioMute", 7));
  RegistryValue value;
  ASSERT_TRUE(store->ReadValue(kShowKey, "AudioMute", value));
  EXPECT_EQ(value.integer, 7u);
}

}  // namespace
