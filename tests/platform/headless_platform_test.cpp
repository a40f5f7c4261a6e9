/*
 * Builds the complete headless platform from its options and checks that its pieces work together.
 * While a HeadlessPlatform lives, Current() gives the platform it fills, so code under test
 * reaches the same clock, loop, display and dialogs that the test controls. Injected input passes
 * from the display through the loop to a window at a virtual time. Registry contents and lock
 * tables reach beyond one platform object, through a file and a shared table name.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/media.h"
#include "temp_dir.h"

namespace platform {
namespace {

TEST(HeadlessPlatform, FillsAndInstallsEveryPieceWhileItLives) {
  HeadlessOptions options;
  options.screenWidth = 123;
  options.screenHeight = 45;
  options.colorCount = kPaletteColors;
  options.modulePath = "/shows/Aquarium.scr";
  {
    // The inner scope ends the platform's life, after which Current() has nothing to return and
    // throws.
    HeadlessPlatform headless(options);
    Platform& p = Current();
    EXPECT_EQ(&p, &headless.Get());
    EXPECT_EQ(p.modulePath, "/shows/Aquarium.scr");
    EXPECT_EQ(p.clock, &headless.Clock());
    EXPECT_EQ(p.loop, &headless.Loop());
    EXPECT_EQ(p.display, &headless.Display());
    EXPECT_EQ(p.dialogs, &headless.Dialogs());
    EXPECT_EQ(p.registry, &headless.Registry());
    EXPECT_EQ(p.instanceLocks, &headless.Locks());
    EXPECT_EQ(p.media, &headless.Media());
    EXPECT_EQ(p.display->ScreenWidth(), 123);
    EXPECT_EQ(p.display->ScreenHeight(), 45);
    EXPECT_EQ(p.display->ColorCount(), 256);
    EXPECT_EQ(p.clock->NowMs(), 0);
  }
  EXPECT_THROW(Current(), ProgramError);
}

TEST(HeadlessPlatform, InjectedInputArrivesThroughTheLoopInVirtualTime) {
  HeadlessPlatform headless;
  auto window = headless.Display().CreateWindow(WindowOptions{});
  // InjectKey is called without a handle, so the window has to be shown to become the active one
  // that receives the key.
  window->Show();
  int64_t deliveredAt = -1;
  window->SetInputHandler([&](const InputEvent&) { deliveredAt = headless.Clock().NowMs(); });
  headless.Loop().StartTimer(2500, 0, [&] { headless.Display().InjectKey(); });
  // Time stops at 2000, short of the timer at 2500. The second run injects and delivers the key at
  // the same virtual moment, so no time is added on the way.
  headless.Loop().RunUntil(2000);
  EXPECT_EQ(deliveredAt, -1);
  headless.Loop().RunUntil(3000);
  EXPECT_EQ(deliveredAt, 2500);
}

TEST(HeadlessPlatform, MessageBoxesAreRecordedAndThePasswordAnswerIsChosen) {
  HeadlessPlatform headless;
  headless.Messages().SetEcho(false);
  Dialogs& dialogs = *Current().dialogs;
  dialogs.MessageBox("Show", "'x' is not a valid integer value.", MessageIcon::kError);
  ASSERT_EQ(headless.Messages().Messages().size(), 1u);
  EXPECT_EQ(headless.Messages().Messages()[0].title, "Show");

  // Without a chosen result the password check succeeds. The arguments 7 and 8 are owner handles,
  // and the last one is remembered.
  EXPECT_TRUE(dialogs.VerifyScreenSaverPassword(7));
  headless.Dialogs().SetPasswordResult(false);
  EXPECT_FALSE(dialogs.VerifyScreenSaverPassword(8));
  EXPECT_EQ(headless.Dialogs().PasswordChecks(), 2);
  EXPECT_EQ(headless.Dialogs().LastOwner(), 8u);
}

TEST(HeadlessPlatform, ARegistryFileIsCreatedAndKeepsWhatWasWritten) {
  const showfixture::TempDir dir("zembra-headless-platform-test");
  const std::string path = dir.File("store.reg");
  HeadlessOptions options;
  options.registryFile = path;
  {
    // This platform is gone before the file is read, so the checks see what it left on disk.
    HeadlessPlatform headless(options);
    ASSERT_TRUE(headless.Registry().CreateKey("Software\\ScreenSaver\\Show"));
    ASSERT_TRUE(headless.Registry().WriteInteger("Software\\ScreenSaver\\Show", "BgFullScreen", 1));
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Integers are stored as eight hexadecimal digits, so 1 becomes 00000001.
  EXPECT_NE(text.str().find("BgFullScreen=dword:00000001"), std::string::npos) << text.str();
  {
    HeadlessPlatform again(options);
    RegistryValue value;
    ASSERT_TRUE(again.Registry().ReadValue("Software\\ScreenSaver\\Show", "BgFullScreen", value));
    EXPECT_EQ(value.integer, 1u);
  }
}

TEST(HeadlessPlatform, AnUnreadableRegistryFileIsRefused) {
  HeadlessOptions options;
  // No directory can be created under /proc, so this path fails even for a privileged user.
  options.registryFile = "/proc/zembra-no-such-dir/store.reg";
  EXPECT_THROW(HeadlessPlatform headless(options), std::runtime_error);
}

TEST(HeadlessPlatform, PlatformsOfOneLockTableSeeEachOthersLocks) {
  HeadlessOptions options;
  options.lockTable = "headless-platform-test";
  HeadlessPlatform running(options);
  // The name counts as held for as long as this object lives, so it has to be kept in a variable.
  auto lock = running.Locks().Create("Zembra");
  HeadlessPlatform second(options);
  EXPECT_TRUE(second.Locks().Exists("Zembra"));
  // Changing the options affects only the platform built from them afterwards.
  options.lockTable = "another";
  HeadlessPlatform other(options);
  EXPECT_FALSE(other.Locks().Exists("Zembra"));
}

TEST(HeadlessPlatform, MediaDevicesOpenByExtension) {
  HeadlessPlatform headless;
  std::string error;
  // No device handles this extension, so the result is null and the reason comes back in error.
  EXPECT_EQ(Current().media->Open("/tmp/clip.xyz", error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform
