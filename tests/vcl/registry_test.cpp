// TRegistry over an in-memory key-file store: opening keys by absolute and
// relative paths, typed reads with the class library's two error texts,
// booleans as registry integers, read-only keys.

#include "vcl/Registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/platform.h"
#include "platform/registry.h"

namespace {

// TRegistry gets a plain pointer to the store, so the store must outlive it. It does, as each
// test's registry object is a local and the store belongs to the fixture. Tests also use the store
// directly, to prepare values or to check what was really written.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = platform::OpenKeyFileRegistry("", error);
    ASSERT_TRUE(store_) << error;
    // Store paths carry no leading separator. Creating the nested key makes its parents too, which
    // lets a test open "Software" alone.
    ASSERT_TRUE(store_->CreateKey("Software\\ScreenSaver\\Show"));
  }

  // The message of the ERegistryException that call throws; empty when it
  // throws none.
  template <typename Call>
  static std::string RegistryError(Call call) {
    try {
      call();
    } catch (const ERegistryException& e) {
      EXPECT_STREQ(e.ClassName(), "ERegistryException");
      return e.Message();
    }
    return std::string();
  }

  std::unique_ptr<platform::RegistryStore> store_;
};

TEST_F(RegistryTest, OpensOnlyExistingKeysUnlessAskedToCreate) {
  TRegistry reg(store_.get());
  EXPECT_EQ(reg.RootKey(), TRootKey::rkCurrentUser);
  EXPECT_TRUE(reg.KeyExists("\\Software\\ScreenSaver\\Show"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\ScreenSaver\\Other"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\ScreenSaver\\Other", false));
  // Asks the store itself, to show that the failed open left no key behind.
  EXPECT_FALSE(store_->KeyExists("Software\\ScreenSaver\\Other"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Other", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\ScreenSaver\\Other");
  EXPECT_TRUE(store_->KeyExists("Software\\ScreenSaver\\Other"));
}

TEST_F(RegistryTest, RelativePathsStartAtTheOpenKey) {
  TRegistry reg(store_.get());
  // With no key open yet, a relative path starts at the root.
  ASSERT_TRUE(reg.OpenKey("Software", false));
  EXPECT_TRUE(reg.KeyExists("ScreenSaver\\Show"));
  EXPECT_FALSE(reg.KeyExists("Software"));  // would be Software\Software
  // Joined to the open key: "Software" and "ScreenSaver" give the path checked next.
  ASSERT_TRUE(reg.OpenKey("ScreenSaver", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\ScreenSaver");
  // A leading separator counts from the root whatever is open.
  ASSERT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Show", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\ScreenSaver\\Show");
  // A failed open keeps the key that was open.
  EXPECT_FALSE(reg.OpenKey("Nothing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\ScreenSaver\\Show");
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  // The same call was false while "Software" was open. After CloseKey the path counts from the
  // root again.
  EXPECT_TRUE(reg.KeyExists("Software"));
}

TEST_F(RegistryTest, IntegersBooleansAndStringsRoundTrip) {
  TRegistry reg(store_.get());
  ASSERT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Show", false));
  // Negative, so that a sign lost on the way through the store would show.
  reg.WriteInteger("Option8Logo0", -5);
  reg.WriteBool("AudioMute", true);
  reg.WriteBool("BgFullScreen", false);
  reg.WriteString("Title", "Show");
  EXPECT_EQ(reg.ReadInteger("Option8Logo0"), -5);
  EXPECT_TRUE(reg.ReadBool("AudioMute"));
  EXPECT_FALSE(reg.ReadBool("BgFullScreen"));
  // A true flag is stored as 1 and can be read as a plain integer.
  EXPECT_EQ(reg.ReadInteger("AudioMute"), 1);
  EXPECT_EQ(reg.ReadString("Title"), "Show");
  // Any nonzero integer is a true flag.
  reg.WriteInteger("AudioMute", 42);
  EXPECT_TRUE(reg.ReadBool("AudioMute"));
  // Booleans are stored as registry integers, so a second reader sees them.
  platform::RegistryValue raw;
  ASSERT_TRUE(store_->ReadValue("Software\\ScreenSaver\\Show", "BgFullScreen", raw));
  EXPECT_EQ(raw.type, platform::RegistryType::kInteger);
  EXPECT_EQ(raw.integer, 0u);
}

TEST_F(RegistryTest, MissingAndMistypedValuesRaiseTheirTexts) {
  // Written through the store to give both values a type that the reads below do not expect. The
  // text "yes" is not converted to a flag; it counts as a wrong type.
  ASSERT_TRUE(store_->WriteString("Software\\ScreenSaver\\Show", "AudioMute", "yes"));
  ASSERT_TRUE(store_->WriteInteger("Software\\ScreenSaver\\Show", "Count", 3));
  TRegistry reg(store_.get());
  ASSERT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Show", false));
  EXPECT_EQ(RegistryError([&] { reg.ReadInteger("Option3Logo0"); }),
            "Failed to get data for 'Option3Logo0'");
  EXPECT_EQ(RegistryError([&] { reg.ReadBool("AudioMute"); }), "Invalid data type for 'AudioMute'");
  EXPECT_EQ(RegistryError([&] { reg.ReadString("Count"); }), "Invalid data type for 'Count'");
  EXPECT_EQ(RegistryError([&] { reg.ReadString("Nothing"); }), "Failed to get data for 'Nothing'");
  reg.CloseKey();
  // The value exists and is an integer, but no key is open, so the read reports missing data and
  // not a wrong type.
  EXPECT_EQ(RegistryError([&] { reg.ReadInteger("Count"); }), "Failed to get data for 'Count'");
}

TEST_F(RegistryTest, WritesFailWithoutAWritableKey) {
  TRegistry reg(store_.get());
  // No key has been opened at all, which gives the same text as the read-only key below.
  EXPECT_EQ(RegistryError([&] { reg.WriteInteger("AudioMute", 1); }), "Failed to set data for 'AudioMute'");
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\ScreenSaver\\Show"));
  EXPECT_EQ(RegistryError([&] { reg.WriteBool("AudioMute", true); }), "Failed to set data for 'AudioMute'");
  EXPECT_EQ(RegistryError([&] { reg.WriteString("Title", "x"); }), "Failed to set data for 'Title'");
  // The refused write must leave nothing behind.
  EXPECT_FALSE(reg.ValueExists("AudioMute"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Show", false));
  // The key is writable this time, so the name with "=" is what gets refused. The next write to
  // the same key goes through.
  EXPECT_EQ(RegistryError([&] { reg.WriteInteger("bad=name", 1); }), "Failed to set data for 'bad=name'");
  EXPECT_EQ(RegistryError([&] { reg.WriteInteger("AudioMute", 1); }), "");
  // Value names are found whatever their case.
  EXPECT_TRUE(reg.ValueExists("audiomute"));
  EXPECT_TRUE(reg.DeleteValue("AudioMute"));
  // The first call removed the value, so a second one finds nothing and returns false without
  // throwing.
  EXPECT_FALSE(reg.DeleteValue("AudioMute"));
}

TEST_F(RegistryTest, UsesTheInstalledPlatformStore) {
  // Current() throws when no platform is installed. The pointer then stays null, and the last line
  // puts that state back.
  platform::Platform* previous = nullptr;
  try {
    previous = &platform::Current();
  } catch (const platform::ProgramError&) {
  }
  // This platform lives on the stack, so it must be replaced before the test returns. The checks
  // in between use EXPECT because a failed ASSERT would return early and leave a dangling pointer
  // installed.
  platform::Platform p;
  p.registry = store_.get();
  platform::SetCurrent(&p);
  {
    // Without an argument the registry object takes the store of the current platform. A new
    // object is made below, after the store is taken away.
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKey("\\Software\\ScreenSaver\\Show", false));
  }
  p.registry = nullptr;
  {
    // A platform without a store has no keys and creates none.
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\ScreenSaver\\Show"));
    EXPECT_FALSE(reg.OpenKey("\\Software\\ScreenSaver\\Show", true));
  }
  platform::SetCurrent(previous);
}

}  // namespace
