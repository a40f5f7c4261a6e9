/*
 * Runs the program's entry, RunEngine, inside the test process on a headless platform and checks
 * which mode an argument starts and what is left behind: the show lock, windows and messages. Run
 * blocks until the program ends, so a test first queues timers or posted callbacks on the
 * platform's loop; from there it looks at the running show and ends it. Another
 * HeadlessInstanceLocks over the same table name plays the part of a second process.
 */
#include "show/engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "scrplus/ScrForm.h"
#include "show_fixture.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace {

class EngineTest : public ::testing::Test {
 protected:
  platform::HeadlessOptions Options() const {
    platform::HeadlessOptions options;
    options.screenWidth = 160;
    options.screenHeight = 120;
    options.modulePath = scr_;
    // This must be the name the tests give their own HeadlessInstanceLocks, or the two sides would
    // not see each other's locks.
    options.lockTable = "engine-test";
    return options;
  }

  // Runs the entry with one argument (none when arg is nullptr).
  static int Run(const char* arg) {
    // argv needs writable characters, so both texts are copied into strings that live until
    // RunEngine returns. Without an argument argc is 1 and the empty second string is not counted.
    std::string program = "EngineTest.scr";
    std::string argument = arg != nullptr ? arg : "";
    char* argv[] = {program.data(), argument.data(), nullptr};
    return RunEngine(arg != nullptr ? 2 : 1, argv);
  }

  // A show with nothing switched on, in a folder of its own (tests run in
  // parallel): a black screen once FormShow has run.
  showfixture::TempDir dir_{"zembra-engine-test"};
  // Its initialiser writes into dir_, so it has to be declared after it: members are initialised
  // in the order of their declaration.
  const std::string scr_ = showfixture::ShowBuilder().Write(dir_, "EngineTest.scr");
};

TEST_F(EngineTest, ExactSlashSPlaysTheShowWhileHoldingTheLock) {
  platform::HeadlessPlatform headless(Options());
  platform::HeadlessInstanceLocks otherProcess("engine-test");
  bool lockHeld = false;
  // The starting values are the opposite of what is expected, dialog for saver and white for
  // black, so a timer that never fires cannot pass the checks.
  platform::WindowKind kind = platform::WindowKind::kDialog;
  TColor centre = clWhite;
  headless.Loop().StartTimer(500, 0, [&] {
    lockHeld = otherProcess.Exists(kShowLockName);
    platform::HeadlessWindow* window = headless.Display().ActiveWindow();
    ASSERT_NE(window, nullptr);
    kind = window->Options().kind;
    // (80, 60) is the middle of the 160 x 120 screen.
    centre = static_cast<TColor>(platform::PixelToColor(window->Screenshot().At(80, 60)));
    // The key press ends the show; Run returns only after it.
    headless.Display().InjectKey();
  });
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_TRUE(lockHeld);
  EXPECT_EQ(kind, platform::WindowKind::kSaver);
  EXPECT_EQ(centre, clBlack) << "FormShow ran: the form turned black";
  EXPECT_FALSE(otherProcess.Exists(kShowLockName)) << "released at the end";
  EXPECT_EQ(headless.Display().WindowCount(), 0) << "every form is gone";
  EXPECT_TRUE(headless.Messages().Messages().empty());
}

TEST_F(EngineTest, OtherSpellingsOfSaverModeEndWithoutAShow) {
  for (const char* arg : {"/S", "-s", "s"}) {
    SCOPED_TRACE(arg);
    platform::HeadlessPlatform headless(Options());
    platform::HeadlessInstanceLocks otherProcess("engine-test");
    bool lockHeld = false;
    // lockHeld also stays false when the loop is never entered, so the window count and the clock
    // are checked as well.
    headless.Loop().Post([&] { lockHeld = otherProcess.Exists(kShowLockName); });
    // Were a show to start, this would end it.
    headless.Loop().StartTimer(1000, 0, [&] { headless.Display().InjectKey(); });
    EXPECT_EQ(Run(arg), 0);
    EXPECT_FALSE(lockHeld);
    EXPECT_EQ(headless.Display().WindowsCreated(), 0);
    // A clock still at 0 means that the timer at 1000 ms never came due.
    EXPECT_EQ(headless.Clock().NowMs(), 0) << "the program ended at once";
  }
}

TEST_F(EngineTest, ASecondShowReturnsAtOnceWithNothingShown) {
  platform::HeadlessPlatform headless(Options());
  platform::HeadlessInstanceLocks runningShow("engine-test");
  // held stays in scope past Run, so the lock is there before the second show starts and still
  // there when it has returned.
  auto held = runningShow.Create(kShowLockName);
  ASSERT_NE(held, nullptr);
  bool loopRan = false;
  headless.Loop().Post([&] { loopRan = true; });
  headless.Loop().StartTimer(1000, 0, [&] { headless.Display().InjectKey(); });
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_FALSE(loopRan) << "the message loop is not entered";
  EXPECT_EQ(headless.Display().WindowsCreated(), 0);
  EXPECT_TRUE(runningShow.Exists(kShowLockName)) << "the running show keeps its lock";
  EXPECT_TRUE(headless.Messages().Messages().empty());
}

TEST_F(EngineTest, ConfigurationAndPreviewRunWhileAShowIsOn) {
  // The lock is taken once, outside both blocks, so the dialog and the preview each run while it
  // is held.
  platform::HeadlessInstanceLocks runningShow("engine-test");
  auto held = runningShow.Create(kShowLockName);
  {
    platform::HeadlessPlatform headless(Options());
    platform::WindowKind kind = platform::WindowKind::kSaver;
    int width = 0;
    headless.Loop().StartTimer(100, 0, [&] {
      platform::HeadlessWindow* window = headless.Display().ActiveWindow();
      ASSERT_NE(window, nullptr);
      kind = window->Options().kind;
      width = window->ClientWidth();
      headless.Display().InjectClose();
    });
    // No argument at all opens the configuration dialog.
    EXPECT_EQ(Run(nullptr), 0);
    EXPECT_EQ(kind, platform::WindowKind::kDialog);
    EXPECT_EQ(width, 373);
  }
  {
    platform::HeadlessPlatform headless(Options());
    const platform::WindowHandle host = headless.Display().CreateHostWindow(100, 80);
    bool previewShown = false;
    headless.Loop().StartTimer(100, 0, [&] {
      platform::HeadlessWindow* window = headless.Display().ActiveWindow();
      previewShown = window != nullptr && window->Options().kind == platform::WindowKind::kEmbedded;
      // No key or close is sent to the preview: losing its host window is what ends it.
      headless.Display().DestroyHostWindow(host);
    });
    // The host's handle follows the colon in decimal, so handle 12 would give /p:12.
    const std::string arg = "/p:" + std::to_string(host);
    EXPECT_EQ(Run(arg.c_str()), 0);
    EXPECT_TRUE(previewShown);
  }
}

TEST_F(EngineTest, AnExceptionThatReachesTheEntryIsShownAndTheExitCodeIsZero) {
  platform::HeadlessPlatform headless(Options());
  headless.Messages().SetEcho(false);
  platform::HeadlessInstanceLocks otherProcess("engine-test");
  // Without the loop's error display an exception leaves the loop and
  // reaches the entry's guard.
  headless.Loop().StartTimer(300, 0, [&] {
    headless.Loop().SetExceptionHandler(nullptr);
    throw EConvertError("'abc' is not a valid integer value");
  });
  EXPECT_EQ(Run("/s"), 0);
  const auto messages = headless.Messages().Messages();
  // An ASSERT, because the next lines index messages[0].
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "") << "the application title is empty";
  // The exception's text has no full stop; the message shown to the user ends with one.
  EXPECT_EQ(messages[0].text, "'abc' is not a valid integer value.");
  EXPECT_FALSE(otherProcess.Exists(kShowLockName));
  EXPECT_EQ(headless.Display().WindowCount(), 0);
}

TEST_F(EngineTest, ExceptionsThatAreNotOursAreNotCaughtButTheFormsStillGo) {
  platform::HeadlessPlatform headless(Options());
  platform::HeadlessInstanceLocks otherProcess("engine-test");
  // std::runtime_error stands for an exception from outside the class library. It must pass
  // through RunEngine without a message, yet the lock and the forms have to be released on its way
  // out.
  headless.Loop().StartTimer(300, 0, [&] {
    headless.Loop().SetExceptionHandler(nullptr);
    throw std::runtime_error("not a class-library error");
  });
  EXPECT_THROW(Run("/s"), std::runtime_error);
  EXPECT_TRUE(headless.Messages().Messages().empty());
  EXPECT_FALSE(otherProcess.Exists(kShowLockName));
  EXPECT_TRUE(TForm::Forms().empty());
}

}  // namespace
