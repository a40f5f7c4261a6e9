/*
 * Runs the configuration form on a headless platform over show packages written to a temporary
 * directory, acts as the user on the native controls and checks what reaches the registry. Most
 * tests use Open, which writes the package, builds platform and form and shows it. Tests that need
 * stored values call Make, fill the key with SetSaverValues and then show the form, because the
 * form reads the key while it is being shown. Close releases the form before its platform, which
 * lets one test run several cases. A few tests go on to play the show with the values OK saved.
 */
#include "show/f_config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "scrplus/ScrControl.h"
#include "scrplus/ScrGeneral.h"
#include "scrplus/ScrSaverMode.h"
#include "scrplus/ScrSettings.h"
#include "show/JpgImg.h"
#include "show/engine.h"
#include "show/f_saver.h"
#include "show/logo.h"
#include "show_fixture.h"
#include "show/thdtimer.h"
#include "vcl/SysUtils.h"

namespace {

using platform::HeadlessControl;
using showfixture::Logo;
using showfixture::LogoFrame;
using showfixture::ShowBuilder;
using showfixture::TempDir;

// The last part matches the package name Show.scr that the tests write. In a registry file the
// group for this key appears without the leading backslash.
constexpr const char* kSaverKey = "\\Software\\ScreenSaver\\Show";

// A show with its configuration picture, 40 x 10 of one colour.
ShowBuilder ShowWithPicture() {
  ShowBuilder show;
  show.Writer().AddFile("ConfigPointer", "ConfigSize", showfixture::SolidJpeg(40, 10, 0x0000FF));
  show.Set("TextUnderBitmap", "Under the picture");
  // Two text lines and no more: one test relies on a further label staying empty.
  show.Set("Text1", "First line");
  show.Set("Text2", "Second line");
  return show;
}

// The option numbers come back in the registry names: options[8] of entry 0 is stored as
// Option8Logo0, options[3] as Option3Logo0 and options[4] as Option4Logo0.
Logo MovingLogo(int mode, int speed, int stepH, int stepV) {
  Logo logo;
  logo.motionMode = mode;
  logo.options[8] = speed;
  logo.options[3] = stepH;
  logo.options[4] = stepV;
  logo.frames.push_back(showfixture::SolidLogoFrame(40, 30, 0x00FF00));
  return logo;
}

class ConfigFormTest : public ::testing::Test {
 protected:
  // Runs Close even when a test stops early at an ASSERT or an exception. After a test that closed
  // the form itself, Close runs a second time with form_ null and headless_ empty.
  ~ConfigFormTest() override { Close(); }

  // Builds the platform over show's package (and registryFile when given)
  // and makes the form; Show() then runs FormShow.
  void Make(ShowBuilder& show, const std::string& registryFile = "") {
    // The path stays in scr_ after Close, so a test can play the very package it configured. Each
    // call writes the same file name again, replacing the package of the case before.
    scr_ = show.Write(dir_, "Show.scr");
    platform::HeadlessOptions options;
    options.modulePath = scr_;
    options.registryFile = registryFile;
    options.lockTable = "config-test";
    // The platform has to be there before the form is constructed; Close takes the two down in the
    // opposite order.
    headless_ = std::make_unique<platform::HeadlessPlatform>(options);
    form_ = new TConfigForm(nullptr);
    // The test shows the form itself.
    form_->ScrControl->SetAutoExecute(false);
  }
  void Open(ShowBuilder& show, const std::string& registryFile = "") {
    Make(show, registryFile);
    form_->Show();
  }
  void Close() {
    // The form goes first, while the platform that holds its native controls still exists.
    TForm::Release(form_);
    form_ = nullptr;
    headless_.reset();
  }

  // Looks the control up in the active dialog on each call, so it works only while the form is
  // open. The result is a reference and cannot be null, hence the exception for a missing control,
  // which ends the test.
  HeadlessControl& Native(const std::string& name) {
    platform::HeadlessDialogWindow* dialog = headless_->DialogControls().ActiveDialog();
    EXPECT_NE(dialog, nullptr);
    HeadlessControl* control = dialog != nullptr ? dialog->Find(name) : nullptr;
    if (control == nullptr) throw std::runtime_error("no control " + name);
    return *control;
  }
  // Showing() also depends on the page in front. A control on a page behind is visible in its
  // State() and yet not showing.
  bool Shows(const std::string& name) { return Native(name).Showing(); }

  bool HasValue(const std::string& name) {
    platform::RegistryValue value;
    return headless_->Registry().ReadValue(kSaverKey, name, value);
  }
  // Gives -1 for a missing value, so a test that expects an absence uses HasValue instead.
  int64_t Value(const std::string& name) {
    platform::RegistryValue value;
    if (!headless_->Registry().ReadValue(kSaverKey, name, value)) return -1;
    EXPECT_EQ(value.type, platform::RegistryType::kInteger) << name;
    // Values are stored as unsigned 32-bit integers; the cast brings the sign back. A stored -3
    // lies in the registry as 4294967293 and returns as -3.
    return static_cast<int32_t>(value.integer);
  }
  // Call it after Make, which creates the registry's platform, and before the form is shown. Once
  // the key exists, the form expects the per-saver values in it and fails on a missing one.
  void SetSaverValues(const std::map<std::string, int32_t>& values) {
    headless_->Registry().CreateKey(kSaverKey);
    for (const auto& [name, value] : values)
      headless_->Registry().WriteInteger(kSaverKey, name, static_cast<uint32_t>(value));
  }

  // Declared first and so destroyed last, after the platform whose package and registry file lie
  // in it.
  TempDir dir_;
  std::string scr_;
  std::unique_ptr<platform::HeadlessPlatform> headless_;
  // Owned by the fixture and released in Close; null whenever no form is open.
  TConfigForm* form_ = nullptr;
};

TEST_F(ConfigFormTest, TheTypeLabelNamesTheShowsElements) {
  struct Case {
    bool backgrounds, logos, video;
    std::string text;
  };
  // The text the label has before set-up. With backgrounds it is replaced by a short one; without
  // them it stays, trailing spaces included, and the other parts are appended to it.
  const std::string stored = "ScreenSaver Type:                   ";
  const Case cases[] = {
      {true, false, false, "ScreenSaver Type: BackGround"},
      {true, true, false, "ScreenSaver Type: BackGround + Logos"},
      {true, false, true, "ScreenSaver Type: BackGround + Video"},
      {true, true, true, "ScreenSaver Type: BackGround + Logos + Video"},
      {false, true, false, stored + " + Logos"},
      {false, false, true, stored + " + Video"},
      {false, false, false, stored},
  };
  // Guards the literal above, whose spaces are easily lost in an editor: 17 characters up to the
  // colon, then 19 spaces.
  ASSERT_EQ(stored.size(), 17u + 19u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ShowBuilder show = ShowWithPicture();
    if (c.backgrounds) show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
    if (c.logos) show.AddLogo(MovingLogo(1, 50, 2, 3));
    // Four bytes will do for the clip, since the dialog is opened here and the show is not played.
    if (c.video) show.SetVideo({.clip = {'R', 'I', 'F', 'F'}, .mode = 3});
    Open(show);
    EXPECT_EQ(Native("ScrTypeLabel").State().text, c.text);
    EXPECT_TRUE(Native("ScrTypeLabel").State().bold);
    EXPECT_TRUE(Native("ScrTypeLabel").State().underline);
    Close();
  }
}

TEST_F(ConfigFormTest, BackgroundsAndMusicOnlyOfferFullScreenAndMute) {
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  show.AddTrack({.bytes = showfixture::MidiFile(1000)});
  Open(show);
  EXPECT_EQ(form_->Caption(), "Show");
  EXPECT_EQ(headless_->DialogControls().ActiveDialog()->Caption(), "Show");
  EXPECT_TRUE(Shows("BgFull"));
  EXPECT_TRUE(Native("BgFull").State().textLeft);
  // On the General page, which is not in front.
  EXPECT_TRUE(Native("GenChkMute").State().visible);
  EXPECT_FALSE(Shows("GenChkMute"));
  // These belong to logos and the video, and this show has neither.
  for (const char* hidden : {"LogoPanel", "Speed", "StepH", "StepV", "Label40", "Label6", "Label7"}) {
    EXPECT_FALSE(Shows(hidden)) << hidden;
  }
  // The Information page is in front, with the show's texts.
  EXPECT_EQ(Native("PageControl").State().position, 1);
  EXPECT_TRUE(Shows("Label1"));
  EXPECT_EQ(Native("Label1").State().text, "Under the picture");
  EXPECT_TRUE(Native("Label1").State().centered);
  EXPECT_EQ(Native("Label2").State().text, "First line");
  EXPECT_EQ(Native("Label4").State().text, "") << "an absent key gives an empty label";
}

TEST_F(ConfigFormTest, FullScreenChoiceNeedsBackgroundsAndTheShowsPermission) {
  struct Case {
    bool backgrounds;
    const char* allow;  // nullptr: no AllowBgFullScreen line
    bool shown;
  };
  // A missing line counts as permission, so with backgrounds only "false" among these values hides
  // the choice. Without backgrounds there is nothing to stretch and the choice stays hidden.
  for (const Case& c : {Case{true, nullptr, true}, Case{true, "false", false}, Case{true, "true", true},
                        Case{false, nullptr, false}}) {
    SCOPED_TRACE(testing::Message() << c.backgrounds << " " << (c.allow ? c.allow : "-"));
    ShowBuilder show = ShowWithPicture();
    if (c.backgrounds) show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
    if (c.allow != nullptr) show.Set("AllowBgFullScreen", c.allow);
    Open(show);
    EXPECT_EQ(Shows("BgFull"), c.shown);
    // Asks for visible and not for Shows, which would be false here in any case because the
    // General page is behind.
    EXPECT_FALSE(Native("GenChkMute").State().visible) << "no music";
    Close();
  }
}

TEST_F(ConfigFormTest, EachMotionModeShowsTheOptionsItUses) {
  struct Case {
    int mode;
    bool speed, stepH, stepV;
    // Modes 2, 4 and 5 use a single step, so its label drops the "H-" that tells it from the
    // vertical one.
    const char* stepLabel;
  };
  const Case cases[] = {
      {-1, false, false, false, "H-Step"}, {0, false, false, false, "H-Step"},
      {1, true, true, true, "H-Step"},     {2, true, true, false, "  Step"},
      {3, true, false, false, "H-Step"},   {4, true, true, false, "  Step"},
      {5, true, true, false, "  Step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ShowBuilder show = ShowWithPicture();
    show.AddLogo(MovingLogo(c.mode, 200, 3, 4));
    Open(show);
    for (const char* name : {"Speed", "Label40", "Label20", "Label30"}) EXPECT_EQ(Shows(name), c.speed) << name;
    EXPECT_EQ(Shows("StepH"), c.stepH);
    EXPECT_EQ(Shows("Label6"), c.stepH);
    EXPECT_EQ(Shows("StepV"), c.stepV);
    EXPECT_EQ(Shows("Label7"), c.stepV);
    // Checked for hidden labels too: modes -1, 0 and 3 leave the text at "H-Step".
    EXPECT_EQ(Native("Label6").State().text, c.stepLabel);
    EXPECT_FALSE(Shows("LogoPanel")) << "one entry needs no selector";
    // The bars are filled whatever the mode shows. In mode 0 all three are hidden and still stand
    // at 200, 3 and 4.
    EXPECT_EQ(Native("Speed").State().position, 200);
    EXPECT_EQ(Native("StepH").State().position, 3);
    EXPECT_EQ(Native("StepV").State().position, 4);
    Close();
  }
}

TEST_F(ConfigFormTest, TheVideoIsEntryZero) {
  ShowBuilder show = ShowWithPicture();
  showfixture::Video video{.clip = {'R', 'I', 'F', 'F'}, .mode = 1};
  video.options[8] = 300;
  video.options[3] = 6;
  video.options[4] = 7;
  show.SetVideo(video);
  Open(show);
  // The video counts as an entry although the show has no logo, and its values are saved under the
  // suffix Logo0.
  EXPECT_EQ(form_->EntryCount, 1);
  EXPECT_FALSE(Shows("LogoPanel"));
  EXPECT_EQ(Native("Speed").State().position, 300);
  EXPECT_EQ(Native("StepH").State().position, 6);
  EXPECT_EQ(Native("StepV").State().position, 7);
  // Return acts as the OK button.
  ASSERT_TRUE(headless_->DialogControls().ActiveDialog()->PressReturn());
  EXPECT_EQ(Value("Option8Logo0"), 300);
  EXPECT_EQ(Value("Option3Logo0"), 6);
  EXPECT_EQ(Value("Option4Logo0"), 7);
  EXPECT_FALSE(HasValue("Option8Logo1"));
}

TEST_F(ConfigFormTest, TheLogoSelectorSwitchesEntriesAndKeepsTheirEdits) {
  ShowBuilder show = ShowWithPicture();
  show.AddLogo(MovingLogo(1, 100, 1, 2));
  show.AddLogo(MovingLogo(3, 200, 3, 4));
  show.AddLogo(MovingLogo(2, 300, 5, 6));
  Open(show);
  ASSERT_TRUE(Shows("LogoPanel"));
  EXPECT_EQ(Native("LogoNrBar").State().min, 0);
  // The bar counts entries from 0 and the label from 1, so three logos give a range of 0 to 2 and
  // labels "1" to "3".
  EXPECT_EQ(Native("LogoNrBar").State().max, 2);
  EXPECT_TRUE(Native("LogoNrBar").State().vertical);
  EXPECT_EQ(Native("LabelLogoNo").State().text, "1");

  EXPECT_TRUE(Native("Speed").UserSetPosition(500));
  // An edit goes into the entry's table at once, without waiting for OK or for a change of entry.
  EXPECT_EQ(form_->EntrySpeed[0], 500);

  // Switching loads the new entry's numbers into the bars. That must not pass for an edit by the
  // user, or the values of one entry would be written over another's.
  EXPECT_TRUE(Native("LogoNrBar").UserSetPosition(2));
  EXPECT_EQ(Native("LabelLogoNo").State().text, "3");
  EXPECT_EQ(Native("Speed").State().position, 300);
  EXPECT_EQ(Native("Label6").State().text, "  Step");
  // Entry 2 has motion mode 2, which uses one step.
  EXPECT_FALSE(Shows("StepV"));
  EXPECT_EQ(form_->EntrySpeed[2], 300) << "showing an entry changes nothing of it";

  EXPECT_TRUE(Native("LogoNrBar").UserSetPosition(1));
  EXPECT_EQ(Native("LabelLogoNo").State().text, "2");
  EXPECT_FALSE(Shows("StepH")) << "mode 3 has the speed only";

  EXPECT_TRUE(Native("LogoNrBar").UserSetPosition(0));
  EXPECT_EQ(Native("Speed").State().position, 500) << "entry 0 kept the user's speed";
  // The largest position is 2. The drag still counts as done and leaves the bar at that end.
  EXPECT_TRUE(Native("LogoNrBar").UserSetPosition(5));
  EXPECT_EQ(Native("LogoNrBar").State().position, 2) << "a drag past the end stops at it";
  EXPECT_EQ(Native("LabelLogoNo").State().text, "3");
}

TEST_F(ConfigFormTest, OkWritesElevenValuesForThreeLogosAndTheGeneralSettings) {
  const std::string registryFile = dir_.File("registry.ini");
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  show.AddTrack({.bytes = showfixture::MidiFile(1000)});
  show.AddLogo(MovingLogo(1, 100, 1, 2));
  show.AddLogo(MovingLogo(1, 200, 3, 4));
  show.AddLogo(MovingLogo(1, 300, 5, 6));
  Open(show, registryFile);
  // Opening the dialog creates no key; the key appears with OK.
  EXPECT_FALSE(headless_->Registry().KeyExists(kSaverKey));
  ASSERT_TRUE(Native("LogoNrBar").UserSetPosition(1));
  // Entry 1 is selected, so the 9 must turn up as Option4Logo1 while entries 0 and 2 keep the
  // package's 2 and 6.
  ASSERT_TRUE(Native("StepV").UserSetPosition(9));
  ASSERT_TRUE(Native("BgFull").UserClick());
  // A user action returns false when the control is not showing, so this click changes nothing.
  // The page switch below makes the second one count.
  ASSERT_FALSE(Native("GenChkMute").UserClick()) << "its page is not in front";
  ASSERT_TRUE(Native("PageControl").UserSetPosition(0));
  ASSERT_TRUE(Native("GenChkMute").UserClick());
  ASSERT_TRUE(Native("BtnOk").UserClick());
  EXPECT_FALSE(form_->Visible());
  EXPECT_EQ(form_->ModalResult(), mrOk);

  // Two values for the whole saver and three for each of the three logos: 2 + 3 x 3 = 11.
  const std::map<std::string, int64_t> expected = {
      {"BgFullScreen", 1}, {"AudioMute", 1},    {"Option8Logo0", 100}, {"Option3Logo0", 1},
      {"Option4Logo0", 2}, {"Option8Logo1", 200}, {"Option3Logo1", 3},  {"Option4Logo1", 9},
      {"Option8Logo2", 300}, {"Option3Logo2", 5}, {"Option4Logo2", 6},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Value(name), value) << name;
  // Exactly these: the key's group in the file has eleven lines.
  std::ifstream in(registryFile);
  // Counts lines with "=" between the key's group header and the next header. A stray extra value,
  // which the loop over expected would miss, makes the count differ from 11. The platform is still
  // open here, so OK must already have put the values on disk.
  std::string line;
  bool inKey = false;
  int lines = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      inKey = line == "[Software\\ScreenSaver\\Show]";
    } else if (inKey && line.find('=') != std::string::npos) {
      ++lines;
    }
  }
  EXPECT_EQ(lines, 11);
  // The general settings went to the system's key, first.
  platform::RegistryValue threshold;
  ASSERT_TRUE(headless_->Registry().ReadValue(scrsettings::kScreenSaversKey, scrsettings::kMouseThreshold, threshold));
  // Nothing in this test touched the sensitivity, so OK writes this setting even when the user
  // leaves it alone.
  EXPECT_EQ(threshold.integer, 100u);
  platform::RegistryValue mute;
  EXPECT_FALSE(headless_->Registry().ReadValue(scrsettings::kScreenSaversKey, scrsettings::kMuteSound, mute))
      << "the pack's own mute is not allowed on this page";
}

TEST_F(ConfigFormTest, CancelAndEscapeWriteNothing) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    ShowBuilder show = ShowWithPicture();
    show.AddLogo(MovingLogo(1, 100, 1, 2));
    Open(show);
    ASSERT_TRUE(Native("Speed").UserSetPosition(700));
    ASSERT_TRUE(Native("PageControl").UserSetPosition(0));
    // Changes one value of each kind, the speed for the saver's own key and the sensitivity for
    // the system's, so that either key would have something to receive.
    ASSERT_TRUE(Native("GenCmbSensitivity").UserSetPosition(0));
    if (escape) {
      ASSERT_TRUE(headless_->DialogControls().ActiveDialog()->PressEscape());
    } else {
      ASSERT_TRUE(Native("BtnCancel").UserClick());
    }
    EXPECT_FALSE(form_->Visible());
    EXPECT_EQ(form_->ModalResult(), mrCancel);
    // Looks for the keys themselves, so even an empty key left behind fails.
    EXPECT_FALSE(headless_->Registry().KeyExists(kSaverKey));
    EXPECT_FALSE(headless_->Registry().KeyExists(scrsettings::kScreenSaversKey));
    Close();
  }
}

TEST_F(ConfigFormTest, ValuesOutsideARangeShowAtTheNearerEndAndGoBackUnchangedUnlessMoved) {
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "untouched");
    ShowBuilder show = ShowWithPicture();
    show.AddLogo(MovingLogo(1, 100, 1, 0));
    // Make without Show, so that the stored values are in place before the form reads them.
    Make(show);
    SetSaverValues({{"BgFullScreen", 0}, {"AudioMute", 0}, {"Option8Logo0", 5000}, {"Option3Logo0", -3},
                    {"Option4Logo0", 0}});
    form_->Show();
    // The speed bar ends at 1000 and the step bars begin at 1, so 5000, -3 and 0 show as 1000, 1
    // and 1. The entry itself keeps the stored numbers.
    EXPECT_EQ(Native("Speed").State().position, 1000);
    EXPECT_EQ(Native("StepH").State().position, 1);
    EXPECT_EQ(Native("StepV").State().position, 1);
    if (moved) {
      ASSERT_TRUE(Native("StepH").UserSetPosition(4));
    }
    ASSERT_TRUE(headless_->DialogControls().ActiveDialog()->PressReturn());
    // Moving one track bar takes all three of the entry from the bars.
    EXPECT_EQ(Value("Option8Logo0"), moved ? 1000 : 5000);
    EXPECT_EQ(Value("Option3Logo0"), moved ? 4 : -3);
    EXPECT_EQ(Value("Option4Logo0"), moved ? 1 : 0);
    Close();
  }
}

TEST_F(ConfigFormTest, AStoredKeyReplacesTheShowsValuesAndTheMuteState) {
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  show.AddTrack({.bytes = showfixture::MidiFile(1000)});
  show.AddLogo(MovingLogo(1, 100, 1, 2));
  Make(show);
  // Every number differs from the package's 100, 1 and 2, so a position taken from the wrong
  // source shows.
  SetSaverValues({{"BgFullScreen", 1}, {"AudioMute", 1}, {"Option8Logo0", 400}, {"Option3Logo0", 8},
                  {"Option4Logo0", 9}});
  form_->Show();
  EXPECT_TRUE(Native("BgFull").State().checked);
  EXPECT_TRUE(Native("GenChkMute").State().checked);
  EXPECT_EQ(Native("Speed").State().position, 400);
  EXPECT_EQ(Native("StepH").State().position, 8);
  EXPECT_EQ(Native("StepV").State().position, 9);
}

TEST_F(ConfigFormTest, AMissingPerSaverValueStopsTheSetUpWithTheRegistryError) {
  ShowBuilder show = ShowWithPicture();
  show.AddLogo(MovingLogo(1, 100, 1, 2));
  Make(show);
  // Both steps are missing. The speed is read before them and the horizontal step before the
  // vertical one, so the error names Option3Logo0.
  SetSaverValues({{"BgFullScreen", 1}, {"AudioMute", 0}, {"Option8Logo0", 400}});
  try {
    form_->Show();
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to get data for 'Option3Logo0'");
  }
  // The values before the failing one were read; SetControls and the
  // picture did not run.
  EXPECT_EQ(form_->EntrySpeed[0], 400);
  EXPECT_TRUE(form_->BgFullScreenChoice);
  EXPECT_FALSE(Shows("Speed"));
  EXPECT_FALSE(form_->BitmapPanel->HasPicture());
}

TEST_F(ConfigFormTest, TheConfigurationPictureIsShownStretchedInItsPanel) {
  ShowBuilder show = ShowWithPicture();
  Open(show);
  const platform::ControlState& panel = Native("BitmapPanel").State();
  EXPECT_EQ(panel.pictureWidth, 40);
  EXPECT_EQ(panel.pictureHeight, 10);
  ASSERT_FALSE(panel.pixels.empty());
  // JPEG is lossy, so the colour is compared with a tolerance.
  EXPECT_TRUE(showfixture::Near(static_cast<TColor>(platform::PixelToColor(panel.pixels[0])), 0x0000FF));
  // The image component has the display size, 311 x 69, while the picture in it keeps its own 40 x
  // 10; the difference is the stretching.
  EXPECT_EQ(form_->ConfigImage->Width(), 311);
  EXPECT_EQ(form_->ConfigImage->Height(), 69);
}

TEST_F(ConfigFormTest, AFailingPictureLeavesOnlyThePageChoiceUndone) {
  struct Case {
    const char* what;
    std::string size;  // "": the real size
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"not a JPEG", "", {'n', 'o', 'p', 'e', '!', '!'}},
      {"size 0 copies the whole package", "0", showfixture::SolidJpeg(8, 8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowBuilder show;
    show.Writer().AddFile("ConfigPointer", "ConfigSize", c.bytes);
    if (!c.size.empty()) show.SetDirectory("ConfigSize", c.size);
    // With a good picture this would open the General page. Position 1 below therefore shows that
    // the page choice comes after the picture and was not reached.
    show.Set("ShowGeneral", "true");
    show.AddLogo(MovingLogo(1, 100, 1, 2));
    Make(show);
    EXPECT_THROW(form_->Show(), EJPEGException);
    EXPECT_TRUE(Shows("Speed")) << "the controls were filled before the picture";
    EXPECT_EQ(Native("PageControl").State().position, 1) << "still the Information page";
    Close();
  }
}

TEST_F(ConfigFormTest, ShowGeneralTrueOpensOnTheGeneralPage) {
  // The comparison is exact, letter case included: "True" and "yes" leave the Information page in
  // front. The empty string stands for a show without the line.
  for (const char* value : {"true", "True", "yes", ""}) {
    SCOPED_TRACE(value);
    ShowBuilder show = ShowWithPicture();
    if (*value != '\0') show.Set("ShowGeneral", value);
    Open(show);
    const bool general = std::string(value) == "true";
    EXPECT_EQ(Native("PageControl").State().position, general ? 0 : 1);
    EXPECT_EQ(Shows("GenCmbSensitivity"), general);
    EXPECT_EQ(Shows("Speed"), false);
    Close();
  }
}

TEST_F(ConfigFormTest, AMalformedNumberInThePackageStopsTheSetUp) {
  ShowBuilder show = ShowWithPicture();
  show.AddLogo(MovingLogo(1, 100, 1, 2));
  // Replaces the logo's own step. The conversion is strict, and the trailing space alone makes the
  // number invalid.
  show.Set("Option3Logo0", "12 ");
  Make(show);
  try {
    form_->Show();
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12 ' is not a valid integer value");
  }
  // The caption is set before the options are read and the picture comes after them, so the
  // failure falls between the two.
  EXPECT_EQ(form_->Caption(), "Show") << "the caption came first";
  EXPECT_FALSE(form_->BitmapPanel->HasPicture());
}

TEST_F(ConfigFormTest, MoreLogosThanTheEngineReadsOfferTheFirstEleven) {
  ShowBuilder show = ShowWithPicture();
  // The speeds run from 100 to 111, which makes each logo recognizable by its speed. The engine
  // reads eleven, entries 0 to 10, so the last one offered has 110 and the logo with 111 never
  // appears.
  for (int l = 0; l < 12; ++l) show.AddLogo(MovingLogo(1, 100 + l, 1, 2));
  Open(show);
  EXPECT_EQ(form_->EntryCount, 11);
  EXPECT_EQ(Native("LogoNrBar").State().max, 10);
  ASSERT_TRUE(Native("LogoNrBar").UserSetPosition(10));
  EXPECT_EQ(Native("LabelLogoNo").State().text, "11");
  EXPECT_EQ(Native("Speed").State().position, 110);
  ASSERT_TRUE(Native("BtnOk").UserClick());
  EXPECT_EQ(Value("Option8Logo9"), 109);
  EXPECT_EQ(Value("Option8Logo10"), 110);
  EXPECT_EQ(Value("Option3Logo10"), 1);
  EXPECT_EQ(Value("Option4Logo10"), 2);
  // The twelfth logo gets no value, just as it got no place on the selector.
  EXPECT_FALSE(HasValue("Option8Logo11"));
}

TEST_F(ConfigFormTest, AnElevenLogoShowPlaysEveryLogoAfterOk) {
  const std::string registryFile = dir_.File("registry.ini");
  ShowBuilder show = ShowWithPicture();
  for (int l = 0; l < 11; ++l) show.AddLogo(MovingLogo(1, 100 + l, 1, 2));
  Open(show, registryFile);
  ASSERT_TRUE(Native("LogoNrBar").UserSetPosition(10));
  ASSERT_TRUE(Native("Speed").UserSetPosition(300));
  ASSERT_TRUE(Native("BtnOk").UserClick());
  // The dialog's form and platform go before the show runs, and the saved choices reach the run
  // through the registry file.
  Close();

  showfixture::RunOptions options;
  options.registryFile = registryFile;
  int32_t logos = -1;
  std::vector<int> intervals;
  // Filled by the probe at 500 ms, while the saver form exists. A logo whose motion timer is off
  // is recorded as -1, which no expected interval equals.
  const showfixture::RunResult run =
      showfixture::RunShow(scr_, options, {}, {{500, [&](platform::HeadlessPlatform&) {
                                                 logos = SaverForm->Show.LogoCount;
                                                 for (int l = 0; l < SaverForm->Show.LogoCount; ++l) {
                                                   const TLogo& logo = *SaverForm->Show.Logos[l];
                                                   intervals.push_back(logo.MotionTimer->Enabled()
                                                                           ? logo.MotionTimer->Interval()
                                                                           : -1);
                                                 }
                                               }}});
  EXPECT_TRUE(run.messages.empty()) << (run.messages.empty() ? "" : run.messages.front().text);
  EXPECT_EQ(logos, 11);
  // The first ten keep the package's speeds of 100 to 109, which OK wrote back unchanged. The last
  // has the user's 300 instead of its own 110.
  const std::vector<int> expected = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 300};
  EXPECT_EQ(intervals, expected) << "every logo moves, the last at the speed OK wrote";
}

TEST_F(ConfigFormTest, AShowWithNeitherLogosNorVideoSavesItsNumberOfLogosEntries) {
  struct Case {
    const char* numberOfLogos;
    int saved;  // entries written; never more than the tables hold
  };
  // With no logos and no video, the number of entries comes from the NumberOfLogos line, held to
  // the range 0 to 11: "-4" gives 0 and "50" gives 11.
  for (const Case& c : {Case{"2", 2}, Case{"0", 0}, Case{"-4", 0}, Case{"50", 11}}) {
    SCOPED_TRACE(c.numberOfLogos);
    ShowBuilder show = ShowWithPicture();
    show.Set("NumberOfLogos", c.numberOfLogos);
    Open(show);
    EXPECT_FALSE(Shows("LogoPanel"));
    EXPECT_FALSE(Shows("Speed"));
    ASSERT_TRUE(Native("BtnOk").UserClick());
    // The two values for the whole saver are written even when there are no entries.
    EXPECT_EQ(Value("BgFullScreen"), 0);
    EXPECT_EQ(Value("AudioMute"), 0);
    // Goes one past the largest table index, so the case "50" also proves that nothing is written
    // for entry 11.
    for (int l = 0; l < 12; ++l) {
      EXPECT_EQ(HasValue("Option4Logo" + std::to_string(l)), l < c.saved) << l;
    }
    Close();
  }
}

TEST_F(ConfigFormTest, OkAfterAFailedSetUpWritesNoShowOptions) {
  ShowBuilder show = ShowWithPicture();
  // A directory entry that is no number makes the set-up fail with a conversion error.
  show.SetDirectory("DataPointer", "x");
  Make(show);
  EXPECT_THROW(form_->Show(), EConvertError);
  // The buttons still work after the failure. OK closes the form but must not store options that
  // were never loaded, so the saver's key does not appear.
  ASSERT_TRUE(Native("BtnOk").UserClick());
  EXPECT_FALSE(form_->Visible());
  EXPECT_FALSE(headless_->Registry().KeyExists(kSaverKey));
}

// The engine's entry in configuration mode: the dialog is the mode's form,
// and closing it ends the program.
TEST_F(ConfigFormTest, SlashCShowsTheDialogOwnedByTheForegroundWindow) {
  ShowBuilder show = ShowWithPicture();
  // Make is not used, because RunEngine creates the form itself. The platform is a local one, and
  // form_ and headless_ stay empty.
  scr_ = show.Write(dir_, "Show.scr");
  platform::HeadlessOptions options;
  options.modulePath = scr_;
  options.lockTable = "config-test";
  platform::HeadlessPlatform headless(options);
  const platform::WindowHandle owner = headless.Display().CreateHostWindow(200, 100);
  // The dialog takes the foreground window as its owner, so the host window must be in front
  // before the engine starts.
  headless.Display().SetForegroundWindow(owner);
  bool ownerDisabled = false;
  std::string caption;
  // RunEngine does not return while the dialog is open, so the checks have to run from the
  // platform's loop. Pressing Return at the end closes the dialog and lets the engine finish.
  headless.Loop().StartTimer(100, 0, [&] {
    platform::HeadlessDialogWindow* dialog = headless.DialogControls().ActiveDialog();
    ASSERT_NE(dialog, nullptr);
    caption = dialog->Caption();
    ownerDisabled = !headless.Display().WindowEnabled(owner);
    dialog->PressReturn();
  });
  std::string program = "engine", argument = "/c";
  // argv needs writable characters, which the two strings provide, and ends with a null pointer
  // that the count of 2 leaves out.
  char* argv[] = {program.data(), argument.data(), nullptr};
  EXPECT_EQ(RunEngine(2, argv), 0);
  EXPECT_EQ(caption, "Show");
  EXPECT_TRUE(ownerDisabled);
  // The owner is disabled only for as long as the dialog is open; left that way, the host window
  // would take no more input.
  EXPECT_TRUE(headless.Display().WindowEnabled(owner));
  EXPECT_TRUE(headless.Messages().Messages().empty());
  EXPECT_TRUE(headless.Registry().KeyExists(kSaverKey));
}

}  // namespace

namespace {

// zembra-render show: the frame at 1500 ms of scr as PNG bytes, played with
// the registry file when one is given.
std::string RenderFrame(const TempDir& dir, const std::string& scr, const std::string& registry,
                        const std::string& name) {
  // Names a directory: the tool puts the frame in it under a name made from the time, padded to
  // seven digits.
  const std::string out = dir.File(name);
  std::string command = std::string(ZEMBRA_TEST_TOOLS_DIR) + "/zembra-render show " + scr +
                        " --size 160x120 --at 1500 --out " + out;
  if (!registry.empty()) command += " --registry " + registry;
  // The tool's error output goes to a file beside the frame. The result is a wait status, so the
  // exit code counts only after WIFEXITED.
  const int status = std::system((command + " 2>" + dir.File(name + ".err")).c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::ifstream in(out + "/frame-0001500.png", std::ios::binary);
  EXPECT_TRUE(in.good()) << "no frame in " << out;
  // A frame that could not be opened gives an empty string, which the caller must rule out before
  // comparing.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ConfigFormTest, AFollowingShowPlaysWithTheOptionsOkWrote) {
  const std::string registryFile = dir_.File("registry.ini");
  ShowBuilder show = ShowWithPicture();
  show.AddLogo(MovingLogo(1, 100, 1, 1));
  Open(show, registryFile);
  ASSERT_TRUE(Native("Speed").UserSetPosition(25));
  ASSERT_TRUE(Native("StepH").UserSetPosition(10));
  ASSERT_TRUE(Native("StepV").UserSetPosition(7));
  ASSERT_TRUE(Native("BtnOk").UserClick());
  Close();

  // The same show with the user's values as its own.
  TempDir other;
  ShowBuilder same = ShowWithPicture();
  same.AddLogo(MovingLogo(1, 25, 10, 7));
  // Written to a directory of its own because the file name is the same and would replace the
  // package in dir_, which is still to be rendered.
  const std::string sameScr = same.Write(other, "Show.scr");

  const std::string withOptions = RenderFrame(dir_, scr_, registryFile, "with");
  const std::string withoutOptions = RenderFrame(dir_, scr_, "", "without");
  const std::string sameValues = RenderFrame(dir_, sameScr, "", "same");
  // Two failed renderings would both be empty and compare equal.
  ASSERT_FALSE(withOptions.empty());
  // Compares the PNG files byte for byte, which works because the same show at the same time and
  // size must render to the same frame.
  EXPECT_EQ(withOptions, sameValues) << "the logo moves as the saved options say";
  EXPECT_NE(withOptions, withoutOptions) << "and not as the show's own values";
}

}  // namespace

namespace {

// The page "Show": our own options, each stored only when it differs from
// the show's own.
TEST_F(ConfigFormTest, TheShowPageStartsAtTheShowsOwnChoicesAndStoresOnlyChanges) {
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  show.Set("Monitors", "span");
  show.Set("BgOrder", "shuffle");
  Open(show);
  EXPECT_EQ(Native("MonitorsBox").State().position, 3);
  // Position 2 is the show's own display time; in the tests below, position 0 goes with 50 percent
  // and position 4 with 200.
  EXPECT_EQ(Native("DisplayTimeBox").State().position, 2);
  EXPECT_TRUE(Native("ShuffleBox").State().checked);
  ASSERT_TRUE(Native("BtnOk").UserClick());
  // The boxes stand where the show put them, so nothing differs and nothing is stored.
  // BgFullScreen follows the other rule and is written by each OK.
  for (const char* name : {"Monitors", "DisplayTimePercent", "Shuffle"}) EXPECT_FALSE(HasValue(name)) << name;
  EXPECT_TRUE(HasValue("BgFullScreen"));
}

TEST_F(ConfigFormTest, TheShowPageWritesTheUsersChoices) {
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  Open(show);
  ASSERT_FALSE(Native("MonitorsBox").UserSetPosition(2)) << "its page is not in front";
  ASSERT_TRUE(Native("PageControl").UserSetPosition(2));
  ASSERT_TRUE(Native("MonitorsBox").UserSetPosition(2));
  ASSERT_TRUE(Native("DisplayTimeBox").UserSetPosition(4));
  ASSERT_TRUE(Native("ShuffleBox").UserClick());
  ASSERT_TRUE(Native("BtnOk").UserClick());
  EXPECT_EQ(Value("Monitors"), 2);
  EXPECT_EQ(Value("DisplayTimePercent"), 200);
  // The show sets no order of its own, so the ticked box differs from it and is stored.
  EXPECT_EQ(Value("Shuffle"), 1);
}

TEST_F(ConfigFormTest, TheShowPageReadsTheKeyAndRemovesWhatIsTheShowsOwnAgain) {
  ShowBuilder show = ShowWithPicture();
  show.AddBackground({.jpeg = showfixture::SolidJpeg(8, 8, 0)});
  Make(show);
  SetSaverValues({{"BgFullScreen", 0}, {"AudioMute", 0}, {"Monitors", 1}, {"DisplayTimePercent", 50}, {"Shuffle", 1}});
  form_->Show();
  EXPECT_EQ(Native("MonitorsBox").State().position, 1);
  EXPECT_EQ(Native("DisplayTimeBox").State().position, 0);
  EXPECT_TRUE(Native("ShuffleBox").State().checked);
  ASSERT_TRUE(Native("PageControl").UserSetPosition(2));
  // Position 0, position 2 and an empty box are this show's own choices. OK must delete the three
  // stored values and not write the defaults over them.
  ASSERT_TRUE(Native("MonitorsBox").UserSetPosition(0));
  ASSERT_TRUE(Native("DisplayTimeBox").UserSetPosition(2));
  ASSERT_TRUE(Native("ShuffleBox").UserClick());
  ASSERT_TRUE(Native("BtnOk").UserClick());
  for (const char* name : {"Monitors", "DisplayTimePercent", "Shuffle"}) EXPECT_FALSE(HasValue(name)) << name;
  // A display time of the user's own that no choice holds stays as it was.
  Close();
  Make(show);
  SetSaverValues({{"BgFullScreen", 0}, {"AudioMute", 0}, {"DisplayTimePercent", 120}});
  form_->Show();
  // Position 2 also stands for the show's own time, for which OK would remove the value. The box
  // was not moved, so the 120 has to survive.
  EXPECT_EQ(Native("DisplayTimeBox").State().position, 2);
  ASSERT_TRUE(Native("BtnOk").UserClick());
  EXPECT_EQ(Value("DisplayTimePercent"), 120);
}

TEST_F(ConfigFormTest, TheShowPageOffersThePicturesOptionsOnlyWithPictures) {
  ShowBuilder show = ShowWithPicture();
  show.AddLogo(MovingLogo(1, 50, 2, 3));
  Open(show);
  // The page must be in front first, or Shows would be false for all three boxes. The check of
  // MonitorsBox proves that it is.
  ASSERT_TRUE(Native("PageControl").UserSetPosition(2));
  EXPECT_TRUE(Shows("MonitorsBox"));
  EXPECT_FALSE(Shows("DisplayTimeBox"));
  EXPECT_FALSE(Shows("ShuffleBox"));
}

}  // namespace
