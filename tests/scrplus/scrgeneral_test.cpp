/*
 * Checks the settings page of a screen saver's dialog in both directions. Stored values are loaded
 * into a settings component and shown in the page's controls; simulated user input goes back to
 * the settings, and saving writes them where saver mode reads them. The controller's options
 * decide which controls are enabled and which values are written. Options must be set before the
 * dialog is loaded, and it must be shown before its controls can be looked up.
 */
#include "scrplus/ScrGeneral.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "scrplus/ScrControl.h"
#include "scrplus/ScrDialog.h"
#include "scrplus/ScrSaverMode.h"
#include "scrplus/ScrSettings.h"

namespace {

using platform::HeadlessControl;
using platform::RegistryType;
using platform::RegistryValue;

// A dialog with the pack's page and settings, as a screen saver's form has.
class TestDialog : public TScrDialog {
 public:
  // The page, the settings and the controller are created with the dialog as their owner, so they
  // are freed with it and the plain pointers below must not be deleted.
  TestDialog(TRequirePassword password, bool allowActive) : TScrDialog(nullptr) {
    SetPurpose(smConfig);
    SetClientWidth(360);
    SetClientHeight(360);
    General = new TScrGeneral(this);
    General->SetName("ScrGeneral");
    General->SetBounds(0, 0, 357, 357);
    Settings = new TScrSettings(this);
    Control = new TScrControl(this);
    // The tests load and show the dialog themselves, so the controller must not start a mode of
    // its own.
    Control->SetAutoExecute(false);
    Control->SetRequirePassword(password);
    Control->SetAllowActiveConfig(allowActive);
  }
  TScrGeneral* General;
  TScrSettings* Settings;
  TScrControl* Control;
};

class ScrGeneralTest : public ::testing::Test {
 protected:
  ScrGeneralTest() { options_.lockTable = "scrgeneral-test"; }
  // A test that releases the dialog itself must set the pointer to null, or it would be released a
  // second time here.
  ~ScrGeneralTest() override { TForm::Release(dialog_); }

  void Store(const std::string& name, uint32_t value) {
    headless_.Registry().CreateKey(scrsettings::kScreenSaversKey);
    headless_.Registry().WriteInteger(scrsettings::kScreenSaversKey, name, value);
  }
  void StoreText(const std::string& name, const std::string& value) {
    headless_.Registry().CreateKey(scrsettings::kScreenSaversKey);
    headless_.Registry().WriteString(scrsettings::kScreenSaversKey, name, value);
  }
  // Reads an integer of the system key; -1 when missing.
  int64_t Stored(const std::string& name) {
    // The result is 64 bits wide so that -1 cannot be confused with a stored 32-bit value. A
    // helper that returns a value cannot use ASSERT, so a wrong type is recorded and the test goes
    // on.
    RegistryValue value;
    if (!headless_.Registry().ReadValue(scrsettings::kScreenSaversKey, name, value)) return -1;
    EXPECT_EQ(value.type, RegistryType::kInteger) << name;
    return value.integer;
  }

  // Makes the dialog, lets the pack load it, and shows it.
  TestDialog& Open(TRequirePassword password = rpNormal, bool allowActive = true) {
    // This overwrites the pointer, so a test that opens more than one dialog has to release the
    // previous one first.
    dialog_ = new TestDialog(password, allowActive);
    dialog_->Loaded(dialog_->Control);
    dialog_->Show();
    return *dialog_;
  }
  HeadlessControl& Native(const std::string& name) {
    // The search goes through the active dialog, so one must be showing. A missing name throws,
    // because a reference cannot stand for "not found", and the exception fails just the test that
    // asked.
    HeadlessControl* control = headless_.DialogControls().ActiveDialog()->Find(name);
    if (control == nullptr) throw std::runtime_error("no control " + name);
    return *control;
  }

  platform::HeadlessOptions options_;
  platform::HeadlessPlatform headless_{options_};
  TestDialog* dialog_ = nullptr;
};

TEST_F(ScrGeneralTest, ThePageShowsItsControlsWithTheirTexts) {
  Open();
  struct Text {
    const char* name;
    const char* text;
  };
  const Text texts[] = {
      {"GenGrpOptions", "Options for dismissing the screen saver"},
      {"GenTxtSensitivity", "&Mouse sensitivity"},
      {"GenTxtWait", "&Wait"},
      {"GenTxtWaitTwo", "before requiring a password"},
      {"GenChkMute", "M&ute"},
      {"GenChkActive", "&Disable active-configuration"},
  };
  for (const Text& t : texts) {
    EXPECT_EQ(Native(t.name).State().text, t.text) << t.name;
    EXPECT_TRUE(Native(t.name).Showing()) << t.name;
  }
  // The order of the items carries meaning, because other tests and the settings work with
  // positions: 0 is High and 3 ignores the mouse.
  EXPECT_EQ(Native("GenCmbSensitivity").State().items,
            (std::vector<std::string>{"High", "Normal", "Low", "Ignore mouse movement"}));
  EXPECT_EQ(Native("GenCmbWait").State().items, (std::vector<std::string>{"seconds", "minutes"}));
  EXPECT_EQ(Native("GenEdtWait").State().kind, platform::ControlKind::kSpinEdit);
  // One explanation of hot corners shows, the one for a system that keeps
  // but does not watch them.
  EXPECT_FALSE(Native("GenTxtCornersOk").Showing());
  EXPECT_FALSE(Native("GenTxtCornersBad").Showing());
  EXPECT_TRUE(Native("GenTxtCornersNT").Showing());
  EXPECT_TRUE(Native("GenCornersMonitor").Showing());
}

TEST_F(ScrGeneralTest, TheControlsShowTheUsersSettingsOrTheDefaults) {
  struct Case {
    const char* what;
    int64_t threshold, delay, delayIndex;  // -1: not stored
    std::string corners;                   // "": not stored
    int sensitivity, shownWait, unit;
    std::string shownCorners;
  };
  // The delay is stored in seconds and shown in the chosen unit, so 180 with unit 1 appears as 3
  // minutes. A threshold between the presets is shown under the next one up: 150 appears as Low,
  // like 200. In the corners, unknown characters become dashes and a short text is filled up, so
  // "x?S" turns into "--S-".
  const Case cases[] = {
      {"nothing stored", -1, -1, -1, "", 1, 100, 0, "----"},
      {"high", 10, 30, 0, "S-N-", 0, 30, 0, "S-N-"},
      {"low, in minutes", 200, 180, 1, "NNSS", 2, 3, 1, "NNSS"},
      {"ignored, odd corners", 100000, 5, 0, "x?S", 3, 5, 0, "--S-"},
      {"a threshold of the user's own", 150, 100, 0, "", 2, 100, 0, "----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.threshold >= 0) Store(scrsettings::kMouseThreshold, static_cast<uint32_t>(c.threshold));
    if (c.delay >= 0) Store(scrsettings::kPasswordDelay, static_cast<uint32_t>(c.delay));
    if (c.delayIndex >= 0) Store(scrsettings::kPasswordDelayIndex, static_cast<uint32_t>(c.delayIndex));
    if (!c.corners.empty()) StoreText(scrsettings::kHotCorners, c.corners);
    TestDialog& dialog = Open();
    EXPECT_EQ(Native("GenCmbSensitivity").State().position, c.sensitivity);
    EXPECT_EQ(Native("GenEdtWait").State().position, c.shownWait);
    EXPECT_EQ(Native("GenEdtWait").State().text, std::to_string(c.shownWait));
    EXPECT_EQ(Native("GenCmbWait").State().position, c.unit);
    EXPECT_EQ(Native("GenCornersMonitor").State().corners, c.shownCorners);
    if (c.threshold >= 0) {
      // Showing 150 as Low must not change the setting itself, which keeps the exact number.
      EXPECT_EQ(dialog.Settings->MouseThreshold(), c.threshold);
    }
    TForm::Release(dialog_);
    dialog_ = nullptr;
    // All four values are removed so that a case with -1 or an empty text really starts with
    // nothing stored.
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kMouseThreshold);
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kPasswordDelay);
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kPasswordDelayIndex);
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kHotCorners);
  }
}

TEST_F(ScrGeneralTest, ChangesReachTheSettingsBeforeTheFormsHandler) {
  TestDialog& dialog = Open();
  std::vector<int32_t> thresholdsSeen;
  // Reading the setting inside the handler is what tests the order: if the handler ran before the
  // settings were updated, it would record the old threshold.
  dialog.General->SetOnChange([&](TComponent* sender) {
    EXPECT_EQ(sender, dialog.General);
    thresholdsSeen.push_back(dialog.Settings->MouseThreshold());
  });
  ASSERT_TRUE(Native("GenCmbSensitivity").UserSetPosition(0));
  ASSERT_TRUE(Native("GenCmbSensitivity").UserSetPosition(3));
  EXPECT_EQ(thresholdsSeen, (std::vector<int32_t>{10, 100000}));
  ASSERT_TRUE(Native("GenCornersMonitor").UserClickCorner(1));
  EXPECT_EQ(dialog.Settings->HotCorners(), "-S--");
  ASSERT_TRUE(Native("GenChkMute").UserClick());
  EXPECT_TRUE(dialog.Settings->MuteSound());
  // Two sensitivity changes, one corner and one mute click make four calls, so each change is
  // reported once.
  EXPECT_EQ(thresholdsSeen.size(), 4u);
}

TEST_F(ScrGeneralTest, ACornerCyclesThroughItsChoices) {
  TestDialog& dialog = Open();
  // Corner 3 is the last character. It goes from nothing to S, to N and back, and the fourth click
  // starts the round again. Index 4 is out of range and must be refused without changing the text.
  const std::string expected[] = {"---S", "---N", "----", "---S"};
  for (const std::string& corners : expected) {
    ASSERT_TRUE(Native("GenCornersMonitor").UserClickCorner(3));
    EXPECT_EQ(Native("GenCornersMonitor").State().corners, corners);
  }
  EXPECT_FALSE(Native("GenCornersMonitor").UserClickCorner(4));
  EXPECT_EQ(dialog.Settings->HotCorners(), "---S");
}

TEST_F(ScrGeneralTest, SaveWritesTheValuesThatSaverModeReads) {
  Store(scrsettings::kMouseThreshold, 150);
  TestDialog& dialog = Open();
  // Wait 4 minutes: the delay is stored in seconds.
  ASSERT_TRUE(Native("GenCmbWait").UserSetPosition(1));
  ASSERT_TRUE(Native("GenEdtWait").UserSetPosition(4));
  ASSERT_TRUE(dialog.Settings->Save());
  EXPECT_EQ(Stored(scrsettings::kMouseThreshold), 150) << "the user's own threshold stays";
  // 4 minutes times 60 gives 240. The unit is stored next to it, so that the page can show 4
  // minutes again instead of 240 seconds.
  EXPECT_EQ(Stored(scrsettings::kPasswordDelay), 240);
  EXPECT_EQ(Stored(scrsettings::kPasswordDelayIndex), 1);
  EXPECT_EQ(ReadMouseThreshold(), 150);
  EXPECT_EQ(ReadPasswordDelay(), 240);

  // Choosing a preset is what replaces the user's own threshold of 150. Saving without touching
  // this control left it alone.
  ASSERT_TRUE(Native("GenCmbSensitivity").UserSetPosition(0));
  ASSERT_TRUE(dialog.Settings->Save());
  EXPECT_EQ(ReadMouseThreshold(), 10);
  RegistryValue corners;
  ASSERT_TRUE(headless_.Registry().ReadValue(scrsettings::kScreenSaversKey, scrsettings::kHotCorners, corners));
  EXPECT_EQ(corners.type, RegistryType::kString);
  // The corners were not touched in this test, yet saving writes them, as four dashes.
  EXPECT_EQ(corners.text, "----");
}

TEST_F(ScrGeneralTest, TheControllersOptionsDecideWhatIsOfferedAndWritten) {
  struct Case {
    TRequirePassword password;
    bool allowActive, allowMute, disableActive;
    bool waitEnabled, activeEnabled;
    bool muteWritten, activeWritten;
  };
  // Being enabled and being written are separate. In the last case the active-configuration box is
  // disabled but its value is still written; when the controller does not allow active
  // configuration, as in the second case, it is neither enabled nor written. The wait controls
  // follow the password option alone.
  const Case cases[] = {
      {rpNormal, true, true, false, true, true, true, true},
      {rpNever, false, false, false, false, false, false, false},
      {rpNormal, true, false, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.password << c.allowActive << c.allowMute << c.disableActive);
    // Built by hand instead of through Open(), because the page's two options have to be set
    // between construction and loading.
    dialog_ = new TestDialog(c.password, c.allowActive);
    dialog_->General->SetAllowMute(c.allowMute);
    dialog_->General->SetDisableActiveConfig(c.disableActive);
    dialog_->Loaded(dialog_->Control);
    dialog_->Show();
    for (const char* name : {"GenEdtWait", "GenCmbWait", "GenTxtWait", "GenTxtWaitTwo"}) {
      EXPECT_EQ(Native(name).State().enabled, c.waitEnabled) << name;
    }
    EXPECT_EQ(Native("GenChkActive").State().enabled, c.activeEnabled);
    EXPECT_EQ(Native("GenEdtWait").UserSetPosition(7), c.waitEnabled) << "a disabled control takes nothing";
    ASSERT_TRUE(dialog_->Settings->Save());
    // This asks whether the value exists, not what it holds: a stored 0 counts as written.
    EXPECT_EQ(Stored(scrsettings::kMuteSound) >= 0, c.muteWritten);
    EXPECT_EQ(Stored(scrsettings::kDisableActiveConfig) >= 0, c.activeWritten);
    TForm::Release(dialog_);
    dialog_ = nullptr;
    // The first case writes both values and the second expects neither, so leftovers would make
    // the second case fail.
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kMuteSound);
    headless_.Registry().DeleteValue(scrsettings::kScreenSaversKey, scrsettings::kDisableActiveConfig);
  }
}

TEST_F(ScrGeneralTest, AButtonsModalResultClosesTheDialogEvenWhenItsHandlerFails) {
  TestDialog& dialog = Open();
  auto* ok = new TButton(&dialog);
  ok->SetModalResult(mrOk);
  ok->SetOnClick([](TComponent*) { throw ERegistryException("Failed to set data for 'x'"); });
  // The exception must reach the caller, so the failure is not hidden, and the dialog must be
  // closed with the button's result all the same.
  EXPECT_THROW(ok->Click(), ERegistryException);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(dialog.ModalResult(), mrOk);
}

}  // namespace
