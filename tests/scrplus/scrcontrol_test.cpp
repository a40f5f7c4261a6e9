/*
 * Checks how a screen saver program turns its arguments into a mode and how that mode runs from
 * start to end. The path is the same in most tests: a simulated platform and application are made,
 * then forms tagged with a purpose, then the program arguments are set, then a TScrControl is
 * built and the loop is run. The controller acts on the arguments inside the loop, so results can
 * be checked after a run and not before. Injected input is queued in the same way and takes effect
 * in the next run. The end of a mode shows as a quit request on the loop.
 */
#include "scrplus/ScrControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "scrplus/ScrCommandLine.h"
#include "scrplus/ScrForm.h"
#include "scrplus/ScrSaverMode.h"
#include "vcl/Application.h"

namespace {

using platform::WindowHandle;
using platform::WindowKind;

// ---- the command line -------------------------------------------------------

TEST(ScrCommandLine, ReadsEveryModeAsThePackDoes) {
  struct Case {
    std::vector<std::string> args;
    TScrMode mode;
    WindowHandle window;
    bool ownedByForeground;
  };
  // The leading slash or dash is optional and letter case does not matter. A handle may follow a
  // space or colon in the same argument, or be the next argument: "/P:77" and "/p", "77" both mean
  // window 77. The whole text must be a number that fits, so "12x" and the 23-digit value give
  // smNone with window 0. For /c the text after it is dropped and the foreground window becomes
  // the owner, which sets it apart from an empty command line, also smConfig but without an owner.
  const Case cases[] = {
      {{}, smConfig, 0, false},
      {{"/s"}, smSaver, 0, false},
      {{"/S"}, smSaver, 0, false},
      {{"-s"}, smSaver, 0, false},
      {{"s"}, smSaver, 0, false},
      {{"/sx"}, smNone, 0, false},
      {{"/c"}, smConfig, 0, true},
      {{"/c:4242"}, smConfig, 0, true},
      {{"-C", "junk"}, smConfig, 0, true},
      {{"/p", "1234"}, smSPreview, 1234, false},
      {{"/p 1234"}, smSPreview, 1234, false},
      {{"/P:77"}, smSPreview, 77, false},
      {{"-l", " 5 "}, smSPreview, 5, false},
      {{"/a", "99"}, smPasswordChange, 99, false},
      {{"a:3"}, smPasswordChange, 3, false},
      {{"/p"}, smNone, 0, false},
      {{"/p", "x12"}, smNone, 0, false},
      {{"/p:12x"}, smNone, 0, false},
      {{"/p", "99999999999999999999999"}, smNone, 0, false},
      {{"/x"}, smNone, 0, false},
      {{""}, smNone, 0, false},
      {{"/"}, smNone, 0, false},
  };
  for (const Case& c : cases) {
    // The case without arguments has no first element to index, so it needs its own label.
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    const TScrCommand command = ParseScrCommandLine(c.args);
    EXPECT_EQ(command.mode, c.mode) << label;
    EXPECT_EQ(command.window, c.window) << label;
    EXPECT_EQ(command.ownedByForeground, c.ownedByForeground) << label;
  }
}

TEST(ScrCommandLine, KeepsTheArgumentsAfterTheProgramName) {
  const char* argv[] = {"engine.scr", "/p", "12"};
  SetProgramArguments(3, argv);
  EXPECT_EQ(ProgramArguments(), (std::vector<std::string>{"/p", "12"}));
  // The array still holds three entries, but the count of 1 covers just the program name. The
  // empty result shows that a new call replaces the earlier arguments instead of adding to them.
  SetProgramArguments(1, argv);
  EXPECT_TRUE(ProgramArguments().empty());
}

TEST(ScrSaverRules, MovementIsAStraightLineDistanceBeyondTheThreshold) {
  struct Case {
    int x, y;
    int32_t threshold;
    bool moved;
  };
  // The rule compares the straight-line distance, so 8 and 6 give the root of 64 + 36, exactly 10.
  // Large moves matter too: 1000000 squared does not fit in 32 bits, yet with threshold 99999 it
  // must still count as moved. One step higher, at 100000, movement is ignored however far it
  // goes.
  const Case cases[] = {
      {8, 6, 10, false},  // exactly 10 away: not more than the threshold
      {8, 7, 10, true},   // 10.6
      {10, 0, 10, false}, {0, -11, 10, true},
      {60, 80, 100, false}, {60, 81, 100, true},
      {1000000, 0, 99999, true},
      {1000000, 1000000, 100000, false},  // 100000 and more: off
      {0, 0, 0, false},  {1, 0, 0, true},
      {0, 0, -1, true},  // any distance is more than a negative threshold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MovedBeyondThreshold(0, 0, c.x, c.y, c.threshold), c.moved)
        << c.x << "," << c.y << " threshold " << c.threshold;
  }
  // From (100,100) to (108,94) is 8 right and 6 up, again exactly 10. Measured from the origin,
  // the end point would be about 143 away, so this catches a rule that ignores the start point.
  EXPECT_FALSE(MovedBeyondThreshold(100, 100, 108, 94, 10));
}

// ---- the modes, on the headless platform --------------------------------------

class TestForm : public TScrForm {
 public:
  // The client size of 260 by 199 differs from the screen and host sizes used in the tests, so a
  // form that was resized to fill something can be told from one that kept its own size.
  TestForm(TScrMode purpose) : TScrForm(nullptr) {
    SetPurpose(purpose);
    SetClientWidth(260);
    SetClientHeight(199);
    // The counters tell "shown once" from "shown again", which Visible() cannot. A test that sets
    // its own OnShow handler takes this one's place and must not rely on shows.
    SetOnShow([this](TComponent*) { ++shows; });
    SetOnClose([this](TComponent*) { ++closes; });
  }
  int shows = 0;
  int closes = 0;
};

// Member order matters here: the platform is built first and destroyed last, so the application
// and the controller have it for their whole life. Forms are locals of the test body and are
// destroyed before the controller, which is the reverse of the tests that declare the controller
// after the form.
class ScrControlTest : public ::testing::Test {
 protected:
  ScrControlTest() : headless_(Options()) {}

  static platform::HeadlessOptions Options() {
    platform::HeadlessOptions options;
    options.screenWidth = 640;
    options.screenHeight = 480;
    return options;
  }

  // Makes the controller (which posts its start message) with args.
  void Start(std::vector<std::string> args) {
    std::vector<const char*> argv{"saver.scr"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // Moving the vector hands over its storage without moving the strings in it, so the pointers
    // collected above stay valid for the call below.
    args_ = std::move(args);
    SetProgramArguments(static_cast<int>(argv.size()), argv.data());
    control_ = std::make_unique<TScrControl>(nullptr);
  }

  // The argument is a point on the loop's clock, not a length of time, so the values within one
  // test must rise: Run(5000) and then Run(5100) lets 100 ms pass.
  void Run(int64_t untilMs) { headless_.Loop().RunUntil(untilMs); }
  bool Ended() { return headless_.Loop().QuitRequested(); }

  // Gives null for a form that has no window yet, so a test should check the result before using
  // it.
  platform::HeadlessWindow* WindowOf(TForm& form) {
    return form.Window() == nullptr ? nullptr
                                    : headless_.Display().FindWindow(form.Window()->Handle());
  }

  void WriteSetting(const char* key, const char* name, uint32_t value) {
    // A failed ASSERT leaves this helper but not the test that called it. The test runs on and is
    // marked as failed.
    ASSERT_TRUE(headless_.Registry().CreateKey(key));
    ASSERT_TRUE(headless_.Registry().WriteInteger(key, name, value));
  }
  void WriteSetting(const char* key, const char* name, const std::string& value) {
    ASSERT_TRUE(headless_.Registry().CreateKey(key));
    ASSERT_TRUE(headless_.Registry().WriteString(key, name, value));
  }

  platform::HeadlessPlatform headless_;
  TApplication application_;
  std::vector<std::string> args_;
  std::unique_ptr<TScrControl> control_;
};

TEST_F(ScrControlTest, SaverModeShowsTheSaverFormFullScreenInsideTheLoop) {
  TestForm config(smConfig), saver(smSaver), preview(smSPreview);
  Start({"/s"});
  EXPECT_EQ(saver.shows, 0) << "nothing is shown before the loop runs";
  // Running to time 0 handles the messages already posted without letting time pass, which is
  // enough for the start message.
  Run(0);
  EXPECT_EQ(control_->Mode(), smSaver);
  ASSERT_EQ(saver.shows, 1);
  EXPECT_EQ(config.shows + preview.shows, 0);
  platform::HeadlessWindow* window = WindowOf(saver);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Options().kind, WindowKind::kSaver);
  // The form was made 260 by 199, so 640 by 480 shows that saver mode stretched it to the screen.
  EXPECT_EQ(saver.ClientWidth(), 640);
  EXPECT_EQ(saver.ClientHeight(), 480);
  EXPECT_FALSE(window->CursorVisible());
  EXPECT_TRUE(headless_.Display().ScreenSaverRunning());
  EXPECT_FALSE(Ended());

  headless_.Display().InjectKey();
  Run(10);
  EXPECT_FALSE(headless_.Display().ScreenSaverRunning()) << "cleared on close";
  EXPECT_TRUE(Ended());
}

TEST_F(ScrControlTest, SaverModeWithoutASaverFormEndsWithNothingShown) {
  TestForm config(smConfig), preview(smSPreview);
  Start({"/S"});
  Run(0);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(config.shows + preview.shows, 0);
  EXPECT_EQ(headless_.Display().WindowCount(), 0);
}

// Each way of ending the show gets a fresh platform, application and form, because a quit request
// or a closed form left from one input would make the next one pass without testing anything.
TEST(ScrSaverMode, SaverClosesOnKeysButtonsAndDeactivationAndEndsTheApplication) {
  enum Input { kKey, kButton, kDeactivate, kCloseWindow };
  for (Input input : {kKey, kButton, kDeactivate, kCloseWindow}) {
    SCOPED_TRACE(input);
    platform::HeadlessPlatform headless;
    TApplication application;
    TestForm saver(smSaver);
    // The temporary pointer array is gone at the end of this statement, while the literals live
    // on. The controller made next therefore depends on the arguments having been taken over
    // during the call.
    SetProgramArguments(2, std::vector<const char*>{"x.scr", "/s"}.data());
    TScrControl control(nullptr);
    headless.Loop().RunUntil(100);
    ASSERT_TRUE(saver.Visible());
    switch (input) {
      case kKey: headless.Display().InjectKey('Q'); break;
      case kButton: headless.Display().InjectMouseButton(2); break;
      case kDeactivate: headless.Display().InjectDeactivate(); break;
      case kCloseWindow: headless.Display().InjectClose(); break;
    }
    EXPECT_TRUE(saver.Visible()) << "input arrives through the loop";
    headless.Loop().RunUntil(200);
    EXPECT_FALSE(saver.Visible());
    // Exactly one close is expected for each input, so a path that closes the form twice would
    // fail here.
    EXPECT_EQ(saver.closes, 1);
    EXPECT_TRUE(headless.Loop().QuitRequested());
  }
}

TEST(ScrSaverMode, MouseThresholdComesFromTheScreenSaverSettings) {
  struct Case {
    const char* name;
    int setup;  // 0 no key, 1 key without value, 2 integer value, 3 string value
    uint32_t value;
    int stayX, stayY;    // a move that keeps the show
    int closeX, closeY;  // a move that ends it
  };
  // Each staying move lies exactly on the threshold and the closing move is one pixel further:
  // with 25, (15,20) is 25 away and (15,21) about 25.8. A missing key and a missing value have
  // different defaults, 10 and 100. A closeX of -1 marks the case where no move ends the show.
  const Case cases[] = {
      {"key missing: 10", 0, 0, 6, 8, 6, 9},
      {"value missing: 100", 1, 0, 60, 80, 60, 81},
      {"integer value", 2, 25, 15, 20, 15, 21},
      {"string value", 3, 50, 30, 40, 30, 41},
      {"100000 turns it off", 2, 100000, 400, 300, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessOptions options;
    options.screenWidth = 1000;
    options.screenHeight = 1000;
    platform::HeadlessPlatform headless(options);
    TApplication application;
    platform::RegistryStore& registry = headless.Registry();
    if (c.setup >= 1) {
      ASSERT_TRUE(registry.CreateKey(scrsettings::kScreenSaversKey));
    }
    if (c.setup == 2) registry.WriteInteger(scrsettings::kScreenSaversKey, "Mouse Threshold", c.value);
    if (c.setup == 3) {
      registry.WriteString(scrsettings::kScreenSaversKey, "Mouse Threshold", std::to_string(c.value));
    }
    // The pointer is placed before the loop starts the saver, because the moves below are measured
    // from where it is when the show begins.
    headless.Display().SetCursorPos(100, 100);
    TestForm saver(smSaver);
    SetProgramArguments(2, std::vector<const char*>{"x.scr", "/s"}.data());
    TScrControl control(nullptr);
    headless.Loop().RunUntil(10);
    headless.Display().InjectMouseMove(100 + c.stayX, 100 + c.stayY);
    headless.Loop().RunUntil(20);
    EXPECT_TRUE(saver.Visible());
    if (c.closeX >= 0) {
      // This point is a single pixel from the last one, yet it must close the saver. That holds
      // only if distance is measured from the start position; if the reference followed the
      // pointer, slow movement would keep the show for good.
      headless.Display().InjectMouseMove(100 + c.closeX, 100 + c.closeY);
      headless.Loop().RunUntil(30);
      EXPECT_FALSE(saver.Visible());
      EXPECT_TRUE(headless.Loop().QuitRequested());
    } else {
      headless.Display().InjectMouseMove(5000, 5000);
      headless.Loop().RunUntil(30);
      EXPECT_TRUE(saver.Visible());
    }
  }
}

TEST_F(ScrControlTest, PasswordIsAskedWhenTheOptionIsOnAndTheDelayHasPassed) {
  WriteSetting(scrsettings::kDesktopKey, "ScreenSaveUsePassword", "1");
  WriteSetting(scrsettings::kScreenSaversKey, "Password Delay", 5u);
  // A threshold of 10 is set so that the small and large moves later in the test have different
  // outcomes.
  WriteSetting(scrsettings::kScreenSaversKey, "Mouse Threshold", 10u);
  headless_.Display().SetCursorPos(50, 50);
  TestForm saver(smSaver);
  Start({"/s"});
  Run(1000);
  auto& dialogs = headless_.Dialogs();
  // The delay of 5 is in seconds, so at 5000 ms it has just passed and the key press below must
  // lead to a check.
  Run(5000);
  dialogs.SetPasswordResult(false);
  bool cursorShownDuringCheck = false;
  // The cursor has to be sampled while the check is running, because it is hidden again by the
  // time the loop returns.
  dialogs.SetOnPasswordCheck([&] { cursorShownDuringCheck = WindowOf(saver)->CursorVisible(); });
  headless_.Display().InjectKey();
  Run(5100);
  EXPECT_EQ(dialogs.PasswordChecks(), 1);
  EXPECT_TRUE(cursorShownDuringCheck);
  EXPECT_EQ(dialogs.LastOwner(), saver.Window()->Handle());
  EXPECT_TRUE(saver.Visible()) << "a failed check keeps the show";
  EXPECT_FALSE(WindowOf(saver)->CursorVisible()) << "the cursor hides again";
  EXPECT_FALSE(Ended());

  // The pointer position is taken anew after the failed check: a small move
  // from where the pointer now is keeps the show.
  headless_.Display().SetCursorPos(300, 300);
  dialogs.SetPasswordResult(false);
  headless_.Display().InjectMouseButton();
  Run(5200);
  EXPECT_EQ(dialogs.PasswordChecks(), 2);
  // From (300,300) this is about 7.1 away, within the threshold of 10. From the first position,
  // (50,50), it would be about 361 away and would ask for the password a third time.
  headless_.Display().InjectMouseMove(305, 305);
  Run(5300);
  EXPECT_EQ(dialogs.PasswordChecks(), 2);
  EXPECT_TRUE(saver.Visible());

  dialogs.SetPasswordResult(true);
  headless_.Display().InjectKey();
  Run(5400);
  EXPECT_EQ(dialogs.PasswordChecks(), 3);
  EXPECT_FALSE(saver.Visible());
  EXPECT_TRUE(Ended());
}

TEST(ScrSaverMode, NoPasswordBeforeTheDelayOrWhenTheOptionIsOff) {
  struct Case {
    const char* name;
    const char* usePassword;  // nullptr: value missing
    int64_t pressAtMs;
    TRequirePassword require;
    int checks;
  };
  // The delay counts as passed when it is reached: with the default of 100 seconds, a key at 99000
  // ms closes without a check and one at 100000 ms asks. The option must be present and on, and
  // rpNever wins over it.
  const Case cases[] = {
      {"option off", "0", 200000, rpNormal, 0},
      {"option missing", nullptr, 200000, rpNormal, 0},
      {"before the 100 s default delay", "1", 99000, rpNormal, 0},
      {"at the 100 s default delay", "1", 100000, rpNormal, 1},
      {"the pack told never to ask", "1", 200000, rpNever, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessPlatform headless;
    TApplication application;
    if (c.usePassword != nullptr) {
      headless.Registry().CreateKey(scrsettings::kDesktopKey);
      headless.Registry().WriteString(scrsettings::kDesktopKey, "ScreenSaveUsePassword", c.usePassword);
    }
    // With a check that fails, visibility tells the two outcomes apart: the saver stays open if it
    // asked and closes if it did not.
    headless.Dialogs().SetPasswordResult(false);
    TestForm saver(smSaver);
    SetProgramArguments(2, std::vector<const char*>{"x.scr", "/s"}.data());
    TScrControl control(nullptr);
    // This may follow construction because the mode does not start until the loop runs.
    control.SetRequirePassword(c.require);
    headless.Loop().RunUntil(c.pressAtMs);
    headless.Display().InjectKey();
    headless.Loop().RunUntil(c.pressAtMs + 1);
    EXPECT_EQ(headless.Dialogs().PasswordChecks(), c.checks);
    EXPECT_EQ(saver.Visible(), c.checks > 0) << "a failing check keeps the show";
  }
}

TEST_F(ScrControlTest, PreviewFillsTheGivenWindowAndEndsWhenItGoes) {
  TestForm config(smConfig), preview(smSPreview);
  // The host's size matches neither the screen nor the form, so the size checks below prove that
  // the preview took its size from the host.
  const WindowHandle host = headless_.Display().CreateHostWindow(152, 112);
  Start({"/p", std::to_string(host)});
  Run(0);
  ASSERT_EQ(preview.shows, 1);
  platform::HeadlessWindow* window = WindowOf(preview);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Options().kind, WindowKind::kEmbedded);
  EXPECT_EQ(window->Options().parent, host);
  EXPECT_EQ(preview.ClientWidth(), 152);
  EXPECT_EQ(preview.ClientHeight(), 112);
  EXPECT_FALSE(Ended());

  // Nothing is sent to the preview itself. Losing its parent window must be enough to close it and
  // end the loop, or the process would stay behind after its host has gone.
  headless_.Display().DestroyHostWindow(host);
  Run(10);
  EXPECT_FALSE(preview.Visible());
  EXPECT_TRUE(Ended());
}

TEST_F(ScrControlTest, PreviewOfSomethingThatIsNotAWindowEndsQuietly) {
  TestForm preview(smSPreview);
  // The number is well formed, so the mode is still preview, but no window with that handle was
  // made. This ends without a message, unlike a window that cannot be created.
  Start({"/p", "4711"});
  Run(0);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(preview.shows, 0);
  EXPECT_TRUE(headless_.Messages().Messages().empty());
}

TEST(ScrConfigMode, ConfigurationIsADialogOwnedByTheForegroundWindowForSlashC) {
  struct Case {
    std::vector<std::string> args;
    bool owned;
  };
  // The number 123 is not the handle that counts: the owner expected below is the foreground
  // window. Without arguments the dialog has no parent, and the foreground window stays enabled.
  for (const Case& c : {Case{{"/c:123"}, true}, Case{{}, false}}) {
    platform::HeadlessPlatform headless;
    TApplication application;
    const WindowHandle desktopDialog = headless.Display().CreateHostWindow(400, 300);
    headless.Display().SetForegroundWindow(desktopDialog);
    TestForm config(smConfig), preview(smSPreview);
    std::vector<const char*> argv{"x.scr"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    SetProgramArguments(static_cast<int>(argv.size()), argv.data());
    TScrControl control(nullptr);
    headless.Loop().RunUntil(0);
    ASSERT_EQ(config.shows, 1);
    EXPECT_EQ(preview.shows, 0);
    auto* window = headless.Display().FindWindow(config.Window()->Handle());
    EXPECT_EQ(window->Options().kind, WindowKind::kDialog);
    EXPECT_EQ(window->Options().parent, c.owned ? desktopDialog : 0);
    EXPECT_EQ(config.ClientWidth(), 260);
    EXPECT_EQ(headless.Display().WindowEnabled(desktopDialog), !c.owned) << "the owner waits";

    config.Close();
    headless.Loop().RunUntil(1);
    EXPECT_TRUE(headless.Loop().QuitRequested());
    // The owner must be enabled again once the dialog is closed, since otherwise it would take no
    // more input.
    EXPECT_TRUE(headless.Display().WindowEnabled(desktopDialog));
  }
}

TEST(ScrControlModes, AModeWhoseWindowCannotBeMadeSaysSoOnceAndEndsWithOne) {
  struct Case {
    std::vector<std::string> args;
    TScrMode purpose;
  };
  for (const Case& c : {Case{{"/s"}, smSaver}, Case{{"/c"}, smConfig}, Case{{}, smConfig}}) {
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    platform::HeadlessPlatform headless;
    TApplication application;
    const WindowHandle owner = headless.Display().CreateHostWindow(400, 300);
    headless.Display().SetForegroundWindow(owner);
    // Set after the owner exists, so that the failure hits the window of the mode. The owner can
    // then be checked for having been enabled again, even though the dialog did not open.
    headless.Display().SetWindowsUnavailable(true);
    TestForm form(c.purpose);
    std::vector<const char*> argv{"x.scr"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    SetProgramArguments(static_cast<int>(argv.size()), argv.data());
    TScrControl control(nullptr);
    headless.Loop().RunUntil(0);
    EXPECT_TRUE(headless.Loop().QuitRequested()) << label << ": the loop ends at once";
    EXPECT_EQ(application.ExitCode(), 1) << label;
    EXPECT_EQ(form.shows, 0) << label;
    ASSERT_EQ(headless.Messages().Messages().size(), 1u) << label << ": said once";
    EXPECT_EQ(headless.Messages().Messages()[0].text, "Cannot create window.") << label;
    EXPECT_FALSE(headless.Display().ScreenSaverRunning()) << label;
    EXPECT_TRUE(headless.Display().WindowEnabled(owner)) << label << ": the owner takes input again";
  }
}

// The counterpart of the failure test: a normal run must leave the exit code at 0, so that 1
// stands for a mode that could not open its window.
TEST_F(ScrControlTest, AModeThatOpensItsWindowEndsWithZero) {
  TestForm saver(smSaver);
  Start({"/s"});
  Run(0);
  headless_.Display().InjectKey();
  Run(10);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(application_.ExitCode(), 0);
}

TEST_F(ScrControlTest, PasswordChangeCallsTheSystemDialogAndEnds) {
  TestForm config(smConfig);
  Start({"/a", "321"});
  Run(0);
  EXPECT_EQ(headless_.Dialogs().PasswordChanges(), 1);
  // The handle from the command line is passed to the dialog as its owner. No window with that
  // handle is made here.
  EXPECT_EQ(headless_.Dialogs().LastOwner(), 321u);
  EXPECT_EQ(config.shows, 0);
  EXPECT_TRUE(Ended());
}

TEST_F(ScrControlTest, AnUnknownArgumentEndsTheApplication) {
  TestForm config(smConfig), saver(smSaver);
  Start({"/z"});
  Run(0);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(config.shows + saver.shows, 0);
}

TEST_F(ScrControlTest, AControlDestroyedBeforeTheLoopRunsStartsNothing) {
  TestForm saver(smSaver);
  Start({"/s"});
  // The start message is already posted at this point and outlives its controller. Handling it
  // must neither show the form nor ask the loop to quit, which is why Ended() stays false.
  control_.reset();
  Run(0);
  EXPECT_EQ(saver.shows, 0);
  EXPECT_FALSE(Ended());
}

TEST_F(ScrControlTest, AFailingOnShowIsShownAndTheWindowStillClosesOnInput) {
  TestForm saver(smSaver);
  // The thrown text has no full stop, while the message shown to the user ends with one. The
  // exception must stay inside the loop, and saver mode must still hide the cursor and listen for
  // input.
  saver.SetOnShow([](TComponent*) { throw EConvertError("'x' is not a valid integer value"); });
  Start({"/s"});
  Run(0);
  ASSERT_EQ(headless_.Messages().Messages().size(), 1u);
  EXPECT_EQ(headless_.Messages().Messages()[0].text, "'x' is not a valid integer value.");
  EXPECT_TRUE(saver.Visible());
  EXPECT_FALSE(WindowOf(saver)->CursorVisible());
  headless_.Display().InjectKey();
  Run(10);
  EXPECT_FALSE(saver.Visible());
  EXPECT_TRUE(Ended());
}

}  // namespace
