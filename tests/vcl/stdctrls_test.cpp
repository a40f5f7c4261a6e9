/*
 * Checks that the standard controls keep their own state, pass it to native controls and raise
 * their events at the right moments. Most tests set up controls on a form that has no window yet,
 * then call Show, which creates the native controls. From then on a test finds a native control by
 * name and plays the user with UserClick or UserSetPosition, while the setters play the program.
 * Which of the two paths raises an event differs from control to control, and much of the checking
 * is about that.
 */
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

namespace {

using platform::HeadlessControl;

// A form whose window is a dialog of native controls.
class DialogForm : public TForm {
 public:
  DialogForm() : TForm(nullptr) {
    SetClientWidth(200);
    SetClientHeight(100);
  }

 protected:
  // Replaces the form's usual window with a dialog from the current platform, which must therefore
  // be in place before the form is shown.
  std::unique_ptr<platform::Window> CreateFormWindow(const platform::WindowOptions& options) override {
    return platform::Current().controls->CreateDialog(options);
  }
};

class StdCtrlsTest : public ::testing::Test {
 protected:
  // The options are filled in before the platform takes them, and the platform is made before the
  // form that needs it.
  StdCtrlsTest() {
    options_.lockTable = "stdctrls-test";
    headless_ = std::make_unique<platform::HeadlessPlatform>(options_);
    form_ = new DialogForm;
  }
  // The form is released in the destructor's body, before the members go, so the platform still
  // exists while the form and its controls are torn down.
  ~StdCtrlsTest() override { TForm::Release(form_); }

  // Null while no dialog is active, so tests look up native controls after Show.
  HeadlessControl* Native(const std::string& name) {
    platform::HeadlessDialogWindow* dialog = headless_->DialogControls().ActiveDialog();
    return dialog != nullptr ? dialog->Find(name) : nullptr;
  }

  platform::HeadlessOptions options_;
  std::unique_ptr<platform::HeadlessPlatform> headless_;
  DialogForm* form_;
};

TEST_F(StdCtrlsTest, ATrackBarKeepsItsPositionWithinItsRangeAndReportsEveryChange) {
  auto* bar = new TTrackBar(form_);
  std::vector<int> seen;
  bar->SetOnChange([&](TComponent*) { seen.push_back(bar->Position()); });
  // The position starts below 25, so setting the range already moves it and gives the first entry
  // in the list of changes.
  bar->SetRange(25, 1000);
  struct Step {
    int set, kept;
  };
  // 5000 is cut to 1000 and -7 is raised to 25. The last step sets the value already held and must
  // report nothing.
  for (const Step& step : {Step{100, 100}, Step{5000, 1000}, Step{-7, 25}, Step{25, 25}}) {
    bar->SetPosition(step.set);
    EXPECT_EQ(bar->Position(), step.kept) << step.set;
  }
  // The range moved under the position: it follows, and says so.
  bar->SetRange(200, 300);
  EXPECT_EQ(bar->Position(), 200);
  // The maximum of 100 is raised to 300, leaving 300 as the one possible position. The bar moves
  // from 200 to 300 and reports it.
  bar->SetRange(300, 100);
  EXPECT_EQ(bar->Max(), 300) << "a maximum below the minimum is the minimum";
  EXPECT_EQ(seen, (std::vector<int>{25, 100, 1000, 25, 200, 300}));
}

TEST_F(StdCtrlsTest, ControlsHoldTheirStateWithoutAWindowAndShowItOnceOneIsMade) {
  auto* panel = new TBevelPanel(form_);
  panel->SetName("Frame");
  panel->SetBounds(10, 20, 100, 50);
  auto* label = new TLabel(form_);
  label->SetName("Text");
  label->SetParent(panel);
  label->SetCaption("Hello");
  label->SetFontStyle(true, true);
  label->SetAlignment(taCenter);
  EXPECT_EQ(label->Native(), nullptr);
  form_->Show();
  HeadlessControl* native = Native("Text");
  ASSERT_NE(native, nullptr);
  // The parent set before the window existed must carry over to the native controls.
  EXPECT_EQ(native->Parent(), Native("Frame"));
  EXPECT_EQ(native->State().text, "Hello");
  EXPECT_TRUE(native->State().bold && native->State().underline && native->State().centered);
  EXPECT_EQ(Native("Frame")->State().left, 10);
  panel->SetVisible(false);
  EXPECT_FALSE(native->Showing()) << "a hidden parent hides its children";
  // Visible is the label's own flag and stays true; Showing also takes the hidden panel into
  // account.
  EXPECT_TRUE(label->Visible());
  EXPECT_FALSE(label->Showing());
}

TEST_F(StdCtrlsTest, ACheckBoxRaisesOnClickWhenItsStateChanges) {
  auto* box = new TCheckBox(form_);
  box->SetName("Box");
  int clicks = 0;
  box->SetOnClick([&](TComponent*) { ++clicks; });
  box->SetChecked(true);
  // Sets the state it already has, so the count stays at one.
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1) << "by the program too, but only on a change";
  form_->Show();
  // The box was checked by the program, so the user's click clears it and counts as the second
  // change.
  ASSERT_TRUE(Native("Box")->UserClick());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);
  box->SetEnabled(false);
  EXPECT_FALSE(Native("Box")->UserClick()) << "a disabled box takes no click";
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, AComboBoxReportsTheUsersChoiceOnly) {
  auto* combo = new TComboBox(form_);
  combo->SetName("List");
  combo->SetItems({"a", "b", "c"});
  int changes = 0;
  combo->SetOnChange([&](TComponent*) { ++changes; });
  combo->SetItemIndex(2);
  // Valid indexes are 0 to 2. An index outside them clears the choice instead of keeping 2, and
  // neither call raises OnChange.
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1) << "no such item: none";
  EXPECT_EQ(changes, 0);
  form_->Show();
  ASSERT_TRUE(Native("List")->UserSetPosition(1));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
  // Three items end at index 2, so the native control refuses 3.
  EXPECT_FALSE(Native("List")->UserSetPosition(3));
}

TEST_F(StdCtrlsTest, APageControlShowsOnlyThePageInFront) {
  auto* pages = new TPageControl(form_);
  pages->SetName("Pages");
  TTabSheet* sheets[2];
  TCheckBox* boxes[2];
  for (int i = 0; i < 2; ++i) {
    sheets[i] = new TTabSheet(form_);
    sheets[i]->SetPageControl(pages);
    boxes[i] = new TCheckBox(form_);
    boxes[i]->SetName("Box" + std::to_string(i));
    boxes[i]->SetParent(sheets[i]);
  }
  // Chosen before the handler is attached, so the single change counted below is the user's switch
  // to the first page.
  pages->SetActivePage(sheets[1]);
  int changes = 0;
  pages->SetOnChange([&](TComponent*) { ++changes; });
  form_->Show();
  EXPECT_FALSE(Native("Box0")->Showing());
  EXPECT_TRUE(Native("Box1")->Showing());
  ASSERT_TRUE(Native("Pages")->UserSetPosition(0));
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  // Pages are numbered in the order they joined the control, and bringing another to the front
  // does not renumber them.
  EXPECT_EQ(sheets[1]->PageIndex(), 1);
  EXPECT_TRUE(Native("Box0")->Showing());
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(Native("Pages")->UserSetPosition(2));
}

TEST_F(StdCtrlsTest, AnUpDownWritesItsNumberIntoItsEdit) {
  auto* edit = new TEdit(form_);
  edit->SetName("Number");
  auto* upDown = new TUpDown(form_);
  upDown->SetRange(0, 60);
  upDown->SetAssociate(edit);
  // 75 is limited to the top of the range, and the limited number is what reaches the edit as
  // text.
  upDown->SetPosition(75);
  EXPECT_EQ(upDown->Position(), 60);
  EXPECT_EQ(edit->Text(), "60");
  form_->Show();
  // The edit and its up-down appear as one native spin edit under the edit's name, so the user's
  // number is set there and must find its way back to the up-down.
  ASSERT_EQ(Native("Number")->State().kind, platform::ControlKind::kSpinEdit);
  ASSERT_TRUE(Native("Number")->UserSetPosition(12));
  EXPECT_EQ(upDown->Position(), 12);
  EXPECT_EQ(edit->Text(), "12");
}

TEST_F(StdCtrlsTest, AnEditShownAsANumberHandsTheUsersNumberOnBeforeOnChange) {
  auto* edit = new TEdit(form_);
  edit->SetName("Number");
  // The arguments are minimum, maximum and number, as the native state below confirms.
  edit->ShowNumber(5, 9, 7);
  EXPECT_EQ(edit->Text(), "7");
  std::vector<std::string> heard;
  edit->SetOnUserNumber([&](int number) { heard.push_back("number " + std::to_string(number)); });
  edit->SetOnChange([&](TComponent*) { heard.push_back("change"); });
  form_->Show();
  const platform::ControlState& shown = Native("Number")->State();
  EXPECT_EQ(shown.kind, platform::ControlKind::kSpinEdit);
  EXPECT_EQ(shown.min, 5);
  EXPECT_EQ(shown.max, 9);
  EXPECT_EQ(shown.position, 7);
  ASSERT_TRUE(Native("Number")->UserSetPosition(8));
  // The order matters: an OnChange handler can count on the number having been handed on already.
  EXPECT_EQ(heard, (std::vector<std::string>{"number 8", "change"}));
}

TEST_F(StdCtrlsTest, AnEditAnUpDownLeftNoLongerMovesIt) {
  auto* first = new TEdit(form_);
  first->SetName("First");
  auto* second = new TEdit(form_);
  second->SetName("Second");
  auto* upDown = new TUpDown(form_);
  upDown->SetRange(0, 60);
  upDown->SetAssociate(first);
  upDown->SetPosition(20);
  // Moving to the second edit leaves "20" in the first, and 30 goes to the second alone.
  upDown->SetAssociate(second);
  upDown->SetPosition(30);
  EXPECT_EQ(first->Text(), "20");
  EXPECT_EQ(second->Text(), "30");
  form_->Show();
  // The first edit remains a spin edit after losing its up-down, so the user can still set 40
  // there, but the up-down stays at 30.
  EXPECT_EQ(Native("First")->State().kind, platform::ControlKind::kSpinEdit);
  ASSERT_TRUE(Native("First")->UserSetPosition(40));
  EXPECT_EQ(upDown->Position(), 30);
  ASSERT_TRUE(Native("Second")->UserSetPosition(50));
  EXPECT_EQ(upDown->Position(), 50);
  // The edit outlives its up-down and must drop its link to it, or the next user input would reach
  // a freed object. The native control still accepts 10, while the text stays at the last number
  // written, 50.
  delete upDown;
  ASSERT_TRUE(Native("Second")->UserSetPosition(10));
  EXPECT_EQ(second->Text(), "50");
}

TEST_F(StdCtrlsTest, AParentThatGoesFirstLeavesItsChildrenOnTheForm) {
  auto* panel = new TBevelPanel(form_);
  auto* label = new TLabel(form_);
  label->SetParent(panel);
  // The form owns the label, and the panel was merely its parent. Deleting the panel clears that
  // link, and the label still gets a native control when the form is shown.
  delete panel;
  EXPECT_EQ(label->Parent(), nullptr);
  label->SetCaption("still here");
  form_->Show();
  EXPECT_NE(label->Native(), nullptr);
}

}  // namespace
