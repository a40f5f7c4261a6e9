// The configuration dialog's components, as its form description places
// them. What the dialog does with them is in f_config_show.cpp.

#include "show/f_config.h"

#include "scrplus/ScrControl.h"
#include "scrplus/ScrGeneral.h"
#include "scrplus/ScrSettings.h"
#include "show/JpgImg.h"
#include "vcl/Registry.h"

namespace {

// The form passed to the constructor owns the control, while parent decides where it lies; the
// bounds are relative to that parent. Labels from MakeLabel use the default size of 0 by 0.
template <typename T>
T* Make(TConfigForm* form, TDialogControl* parent, const char* name, int left, int top, int width = 0,
        int height = 0) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* MakeLabel(TConfigForm* form, TDialogControl* parent, const char* name, int left, int top,
                  const char* text, bool bold = false, bool underline = false) {
  TLabel* label = Make<TLabel>(form, parent, name, left, top);
  label->SetCaption(text);
  label->SetFontStyle(bold, underline);
  return label;
}

// The range is set before the position, so the position is judged against its final limits. No
// handler is bound at this stage, so setting it reaches none of the dialog's code.
TTrackBar* MakeTrackBar(TConfigForm* form, TDialogControl* parent, const char* name, int left, int top,
                        int width, int height, int min, int max, int frequency, int position) {
  TTrackBar* bar = Make<TTrackBar>(form, parent, name, left, top, width, height);
  bar->SetRange(min, max);
  bar->SetFrequency(frequency);
  bar->SetPosition(position);
  return bar;
}

}  // namespace

// Builds the dialog from the outside in: the page control, its tabs, then what lies on them, since
// each step uses the pointers set by the one before. CreateShowPage needs PageControl, and
// CreateInformationPage needs OptionsTab.
TConfigForm::TConfigForm(TComponent* owner) : TScrDialog(owner) {
  SetPurpose(smConfig);
  SetCaption("Configuration");
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);

  PageControl = Make<TPageControl>(this, nullptr, "PageControl", 4, 4, 365, 385);
  GeneralTab = new TTabSheet(this);
  GeneralTab->SetName("GeneralTab");
  GeneralTab->SetCaption("General");
  GeneralTab->SetPageControl(PageControl);
  OptionsTab = new TTabSheet(this);
  OptionsTab->SetName("OptionsTab");
  OptionsTab->SetCaption("Information");
  OptionsTab->SetPageControl(PageControl);
  // "Information" is the page in front unless FormShow finds ShowGeneral set to "true" and turns
  // to "General".
  PageControl->SetActivePage(OptionsTab);

  ScrGeneral = Make<TScrGeneral>(this, GeneralTab, "ScrGeneral", 0, 0, 357, 357);
  ScrGeneral->SetDisableActiveConfig(true);
  // The dialog governs the mute box itself: FormShow hides it and SetControls shows it for a show
  // with audio.
  ScrGeneral->SetAllowMute(false);

  CreateInformationPage();
  CreateShowPage();

  BtnOk = Make<TButton>(this, nullptr, "BtnOk", 210, 396, 75, 23);
  BtnOk->SetCaption("OK");
  BtnOk->SetDefault(true);
  BtnOk->SetModalResult(mrOk);
  // Its right edge, 294 + 75 = 369, lines up with that of the page control, 4 + 365.
  BtnCancel = Make<TButton>(this, nullptr, "BtnCancel", 294, 396, 75, 23);
  BtnCancel->SetCaption("Cancel");
  BtnCancel->SetCancel(true);
  BtnCancel->SetModalResult(mrCancel);

  // Has no parent or bounds, as nothing of it is drawn; BtnOkClick saves the general options
  // through it.
  ScrSettings = new TScrSettings(this);
  ScrSettings->SetName("ScrSettings");
  ScrSettings->SetMouseThreshold(100);
  ScrSettings->SetMouseThresholdIndex(1);
  ScrSettings->SetPasswordDelay(100);
  ScrSettings->SetDisableActiveConfig(true);

  ScrControl = new TScrControl(this);
  ScrControl->SetName("ScrControl");
  ScrControl->SetAutoExecute(true);
  ScrControl->SetRequirePassword(rpNormal);
  ScrControl->SetAllowActiveConfig(false);

  // The handlers, bound once every stored value is in place.
  SetOnShow([this](TComponent* sender) { FormShow(sender); });
  SetOnDestroy([this](TComponent* sender) { FormDestroy(sender); });
  BtnOk->SetOnClick([this](TComponent* sender) { BtnOkClick(sender); });
  ScrGeneral->SetOnChange([this](TComponent* sender) { ScrGeneralChange(sender); });
  LogoNrBar->SetOnChange([this](TComponent* sender) { LogoNrBarChange(sender); });
  // The three bars and BgFull share GetControls, which reads all of them whoever sent the event.
  // LogoNrBar has a handler of its own because it chooses an entry instead of changing one.
  for (TTrackBar* bar : {Speed, StepH, StepV}) {
    bar->SetOnChange([this](TComponent* sender) { GetControls(sender); });
  }
  BgFull->SetOnClick([this](TComponent* sender) { GetControls(sender); });

  // Comes last, so that the controller is reported as loaded only when its properties are set,
  // every control exists and FormShow is bound.
  Loaded(ScrControl);
}

// Defined here and not in the header, where TRegistry is only declared: the unique_ptr
// SaverRegistry needs the complete type to delete it.
TConfigForm::~TConfigForm() = default;

// Panel1 holds, from top to bottom, the picture (10 to 81), its caption (86 to 102), the options
// in Panel2 (104 to 233) and the texts in Panel3 (240 to 329). A taller part means moving all
// those below it.
void TConfigForm::CreateInformationPage() {
  using platform::BevelKind;
  Panel1 = Make<TBevelPanel>(this, OptionsTab, "Panel1", 13, 8, 329, 337);
  Panel1->SetBevels(BevelKind::kNone, BevelKind::kLowered);

  BitmapPanel = Make<TBevelPanel>(this, Panel1, "BitmapPanel", 8, 10, 313, 71);
  BitmapPanel->SetBevels(BevelKind::kNone, BevelKind::kRaised);
  // The picture control lies in the panel and is shown by it, stretched
  // over the 311 x 69 pixels inside the bevel.
  ConfigImage = new TJPEGImage(BitmapPanel);
  ConfigImage->SetName("ConfigImage");
  ConfigImage->SetLoading(true);
  ConfigImage->SetBounds(1, 1, 311, 69);
  ConfigImage->SetNumOfColors(TNumOfColors::_256);
  ConfigImage->SetDCTMethod(TDCTMethod::Integ);
  ConfigImage->SetDither(TDither::FS);
  for (int option = 0; option < 4; ++option) ConfigImage->SetOption(option, false);
  ConfigImage->SetProgressStep(10);
  ConfigImage->SetLoading(false);

  Label1 = Make<TLabel>(this, Panel1, "Label1", 1, 86, 320, 16);
  Label1->SetAlignment(taCenter);
  Label1->SetCaption("Label1");

  Panel2 = Make<TBevelPanel>(this, Panel1, "Panel2", 8, 104, 313, 129);
  Panel2->SetBevels(BevelKind::kNone, BevelKind::kRaised);
  // GetDataFromList replaces this text for a show with backgrounds, and appends " + Logos" or " +
  // Video" to whatever caption stands there.
  ScrTypeLabel = MakeLabel(this, Panel2, "ScrTypeLabel", 64, 8, kStoredTypeText, true, true);

  LogoPanel = Make<TBevelPanel>(this, Panel2, "LogoPanel", 8, 8, 49, 113);
  LogoPanel->SetBevels(BevelKind::kRaised, BevelKind::kLowered);
  // Stays hidden for a show without entries, as SetControls touches it only when HasEntries is
  // set.
  LogoPanel->SetVisible(false);
  Label8 = MakeLabel(this, LogoPanel, "Label8", 5, 4, "Logo Nr.");
  // Positions count from 0 and LabelLogoNo shows them from 1, hence its first caption "1". The
  // full table range set here is replaced by EntryCount - 1 once the package is read.
  LogoNrBar = MakeTrackBar(this, LogoPanel, "LogoNrBar", 8, 16, 35, 82, 0, kMaxEntries - 1, 1, 0);
  LogoNrBar->SetOrientation(trVertical);
  LogoNrBar->SetTickMarks(tmBottomRight);
  LabelLogoNo = MakeLabel(this, LogoPanel, "LabelLogoNo", 16, 96, "1");
  LabelLogoNo->SetAlignment(taCenter);

  Label40 = Make<TLabel>(this, Panel2, "Label40", 67, 24, 37, 26);
  Label40->SetCaption("Logo Speed");
  Label40->SetFontStyle(true, false);
  Label40->SetAlignment(taCenter);
  Label40->SetWordWrap(true);
  // The value grows towards "Slow": 25 at the left end is the fastest setting, 1000 at the right
  // end the slowest.
  Speed = MakeTrackBar(this, Panel2, "Speed", 104, 24, 201, 33, 25, 1000, 10, 100);
  Label20 = MakeLabel(this, Panel2, "Label20", 114, 56, "| Fast");
  Label30 = MakeLabel(this, Panel2, "Label30", 266, 56, "Slow | ");
  Label6 = MakeLabel(this, Panel2, "Label6", 65, 76, "H-Step", true);
  Label6->SetAlignment(taCenter);
  StepH = MakeTrackBar(this, Panel2, "StepH", 104, 72, 81, 37, 1, 10, 1, 1);
  Label7 = MakeLabel(this, Panel2, "Label7", 186, 76, "V-Step", true);
  Label7->SetAlignment(taCenter);
  StepV = MakeTrackBar(this, Panel2, "StepV", 224, 72, 81, 37, 1, 10, 1, 1);
  for (TTrackBar* bar : {Speed, StepH, StepV}) bar->SetTickMarks(tmBottomRight);
  BgFull = Make<TCheckBox>(this, Panel2, "BgFull", 96, 104, 201, 17);
  BgFull->SetCaption("BackGround FullScreen -----------");
  BgFull->SetFontStyle(true, false);
  BgFull->SetAlignment(taLeftJustify);
  // Nothing is offered until SetControls knows the entry's effect, so a FormShow that fails
  // earlier leaves these hidden. The list's type is spelled out because labels, bars and the check
  // box have different pointer types, from which none could be deduced.
  for (TDialogControl* hidden : std::initializer_list<TDialogControl*>{
           Label40, Speed, Label20, Label30, Label6, StepH, Label7, StepV, BgFull}) {
    hidden->SetVisible(false);
  }

  Panel3 = Make<TBevelPanel>(this, Panel1, "Panel3", 8, 240, 313, 89);
  Panel3->SetBevels(BevelKind::kNone, BevelKind::kRaised);
  // Label2 to Label5 receive Text1 to Text4, so a label's number is one above that of its key. The
  // captions given here stand only until GetDataFromList runs.
  Label2 = MakeLabel(this, Panel3, "Label2", 16, 14, "Label2", true, true);
  Label3 = MakeLabel(this, Panel3, "Label3", 16, 30, "Label3", true);
  Label4 = MakeLabel(this, Panel3, "Label4", 16, 46, "Label4", true);
  Label5 = MakeLabel(this, Panel3, "Label5", 16, 62, "Label5", true);
}
