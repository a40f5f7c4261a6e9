/*
 * Builds the page of general screen-saver options and moves values between its controls and a
 * TScrSettings. The constructor creates the controls and points their change events at Changed;
 * ShowSettings fills them, and StoreSettings writes back what they show. Changed runs the pack's
 * hook before the form's handler and stays silent while filling_ is set, so filling the page is
 * not taken for a user's edit. Which controls can be used depends on three stored flags that
 * UpdateEnabled reads.
 */
#include "scrplus/ScrGeneral.h"

#include "platform/dialogs.h"
#include "platform/platform.h"
#include "scrplus/ScrSettings.h"

namespace {

// The wait is shown in the unit chosen: whole minutes, or seconds.
int ShownDelay(int32_t seconds, int unitIndex) { return unitIndex == 1 ? seconds / 60 : seconds; }

// The largest number the wait field takes.
constexpr int kMaxWait = 999;

// The form owns the new control, while parent is only the control it is placed in, so the raw
// pointers kept by the page must not be deleted through it.
template <typename T>
T* Make(TComponent* form, TDialogControl* parent, const char* name, int left, int top, int width,
        int height) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TScrGeneral::TScrGeneral(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kPanel) {
  // The handler captures the page itself, so the page must still exist whenever one of its
  // controls raises an event.
  auto changed = [this](TComponent*) { Changed(); };

  GenTxtCornersOk = Make<TLabel>(owner, this, "GenTxtCornersOk", 8, 8, 200, 96);
  GenTxtCornersOk->SetCaption(
      "Move the mouse pointer into a corner of the screen to start the screen saver at once, or "
      "to keep it from starting. Click a corner of the monitor to choose what it does.");
  GenTxtCornersBad = Make<TLabel>(owner, this, "GenTxtCornersBad", 8, 8, 200, 96);
  GenTxtCornersBad->SetCaption(
      "Hot corners are not available: the program that watches the corners of the screen is not "
      "running.");
  GenTxtCornersNT = Make<TLabel>(owner, this, "GenTxtCornersNT", 8, 8, 200, 96);
  GenTxtCornersNT->SetCaption(
      "Click a corner of the monitor to choose what it does: start the screen saver at once, or "
      "never start it. The choice is kept with your settings; this system does not watch the "
      "corners itself.");
  for (TLabel* text : {GenTxtCornersOk, GenTxtCornersBad, GenTxtCornersNT}) text->SetWordWrap(true);
  // The three corner texts share one rectangle, so at most one may be visible; hiding these two
  // leaves the NT text.
  GenTxtCornersOk->SetVisible(false);
  GenTxtCornersBad->SetVisible(false);

  GenCornersMonitor = Make<TScrMonitor>(owner, this, "GenCornersMonitor", 216, 8, 133, 115);
  GenCornersMonitor->SetOnChange(changed);

  GenGrpOptions = Make<TGroupBox>(owner, this, "GenGrpOptions", 8, 136, 341, 121);
  GenGrpOptions->SetCaption("Options for dismissing the screen saver");
  GenTxtSensitivity = Make<TLabel>(owner, GenGrpOptions, "GenTxtSensitivity", 12, 28, 0, 0);
  GenTxtSensitivity->SetCaption("&Mouse sensitivity");
  GenCmbSensitivity = Make<TComboBox>(owner, GenGrpOptions, "GenCmbSensitivity", 132, 24, 197, 24);
  GenCmbSensitivity->SetItems({"High", "Normal", "Low", "Ignore mouse movement"});
  GenCmbSensitivity->SetOnChange(changed);
  GenTxtWait = Make<TLabel>(owner, GenGrpOptions, "GenTxtWait", 12, 64, 0, 0);
  GenTxtWait->SetCaption("&Wait");
  GenEdtWait = Make<TEdit>(owner, GenGrpOptions, "GenEdtWait", 132, 60, 73, 24);
  GenEdtWait->SetOnChange(changed);
  // Made without Make because it gets no parent or bounds of its own; it works through the edit
  // field it is associated with.
  GenUpdWait = new TUpDown(owner);
  GenUpdWait->SetName("GenUpdWait");
  GenUpdWait->SetRange(0, kMaxWait);
  GenUpdWait->SetAssociate(GenEdtWait);
  GenCmbWait = Make<TComboBox>(owner, GenGrpOptions, "GenCmbWait", 212, 60, 117, 24);
  GenCmbWait->SetItems({"seconds", "minutes"});
  GenCmbWait->SetOnChange(changed);
  GenTxtWaitTwo = Make<TLabel>(owner, GenGrpOptions, "GenTxtWaitTwo", 132, 92, 0, 0);
  GenTxtWaitTwo->SetCaption("before requiring a password");

  GenChkMute = Make<TCheckBox>(owner, this, "GenChkMute", 8, 272, 341, 20);
  GenChkMute->SetCaption("M&ute");
  GenChkMute->SetOnClick(changed);
  GenChkActive = Make<TCheckBox>(owner, this, "GenChkActive", 8, 300, 341, 20);
  GenChkActive->SetCaption("&Disable active-configuration");
  GenChkActive->SetOnClick(changed);

  // What only a system with a screen-saver password and hot corners does
  // is left out where the system has neither, rather than shown greyed.
  const platform::Dialogs* dialogs = platform::Current().dialogs;
  // Without a dialogs service the question cannot be asked, and the controls stay as they were set
  // up above.
  if (dialogs != nullptr && !dialogs->HasPasswordAndHotCorners()) {
    for (TDialogControl* control : std::initializer_list<TDialogControl*>{
             GenTxtCornersOk, GenTxtCornersBad, GenTxtCornersNT, GenCornersMonitor, GenTxtWait, GenEdtWait,
             GenCmbWait, GenTxtWaitTwo}) {
      control->SetVisible(false);
    }
  }
}

void TScrGeneral::SetDisableActiveConfig(bool value) {
  disableActiveConfig_ = value;
  UpdateEnabled();
}

void TScrGeneral::SetControllerOptions(bool allowActiveConfig, bool usePassword) {
  allowActiveConfig_ = allowActiveConfig;
  usePassword_ = usePassword;
  UpdateEnabled();
}

// Works out every state afresh from the stored flags, so the two setters may be called in any
// order. The check box needs both allowActiveConfig_ true and disableActiveConfig_ false; the
// second is the page's own option, not the value the check box shows.
void TScrGeneral::UpdateEnabled() {
  GenChkActive->SetEnabled(allowActiveConfig_ && !disableActiveConfig_);
  for (TDialogControl* control : {static_cast<TDialogControl*>(GenTxtWait), static_cast<TDialogControl*>(GenEdtWait),
                                  static_cast<TDialogControl*>(GenCmbWait),
                                  static_cast<TDialogControl*>(GenTxtWaitTwo)}) {
    control->SetEnabled(usePassword_);
  }
}

// Setting a control may raise its change event. Without filling_ the hook could then store a
// half-filled page over the settings still being shown. Done clears the flag in its destructor, so
// an exception on the way out does not leave the page deaf to later changes.
void TScrGeneral::ShowSettings(const TScrSettings& settings) {
  filling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{filling_};
  GenCornersMonitor->SetCorners(settings.HotCorners());
  GenCmbSensitivity->SetItemIndex(settings.MouseThresholdIndex());
  GenCmbWait->SetItemIndex(settings.PasswordDelayIndex());
  // Whole minutes drop the rest: 100 seconds with the minutes unit shows as 1. StoreSettings
  // allows for this.
  GenUpdWait->SetPosition(ShownDelay(settings.PasswordDelay(), settings.PasswordDelayIndex()));
  GenChkMute->SetChecked(settings.MuteSound());
  GenChkActive->SetChecked(settings.DisableActiveConfig());
}

void TScrGeneral::StoreSettings(TScrSettings& settings) const {
  settings.SetHotCorners(GenCornersMonitor->Corners());
  // A threshold of the user's own (not one of the four choices) stays
  // until another choice is made.
  const int sensitivity = GenCmbSensitivity->ItemIndex();
  // A stored threshold of 150 shows as choice 2, and writing choice 2 back would turn it into 200;
  // comparing the indexes keeps the 150. A negative index means nothing is selected and is skipped
  // too.
  if (sensitivity >= 0 && sensitivity != settings.MouseThresholdIndex()) settings.SetMouseThresholdIndex(sensitivity);
  const int unit = GenCmbWait->ItemIndex() == 1 ? 1 : 0;
  const int shown = GenUpdWait->Position();
  // Compares against what the stored delay would show, not against the delay itself. With 100
  // seconds shown as 1 minute, an edit elsewhere on the page keeps the 100 instead of rounding it
  // to 60.
  if (unit != settings.PasswordDelayIndex() ||
      shown != ShownDelay(settings.PasswordDelay(), settings.PasswordDelayIndex())) {
    // The number is read in the newly chosen unit: 5 with minutes stores 300 seconds, and changing
    // only the unit to seconds then stores 5. The largest entry, 999 minutes, gives 59940.
    settings.SetPasswordDelay(unit == 1 ? shown * 60 : shown);
    settings.SetPasswordDelayIndex(unit);
  }
  settings.SetMuteSound(GenChkMute->Checked());
  settings.SetDisableActiveConfig(GenChkActive->Checked());
}

void TScrGeneral::Changed() {
  if (filling_) return;
  // The hook comes first so that the form's handler, when it looks at the settings, finds the
  // change already in them.
  if (onSettingsChange_) onSettingsChange_();
  if (onChange_) onChange_(this);
}
