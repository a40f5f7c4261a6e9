#pragma once
// TConfigForm: the configuration dialog (Purpose smConfig). It carries the
// pack's run-mode controller, ScrControl, so it exists in every mode and is
// the application's main form.
//
// Three pages: "General", the pack's page of the system's screen-saver
// options, "Information", the show's configuration picture and texts
// with the options of this show that the user may change (full-screen
// backgrounds, muted music, and the speed and steps of each moving logo or
// of the video panel), and "Show", our own options (f_config_page.cpp,
// user_options.h): the monitors, longer or shorter display times, shuffle. FormShow reads the package into memory and fills
// both; OK saves the general settings through the pack and then the show's
// options to the per-saver key "\Software\ScreenSaver\<saver name>":
//   BgFullScreen, AudioMute          registry integers 0 or 1
//   Option8Logo<l>, Option3Logo<l>, Option4Logo<l>   speed, horizontal and
//                                    vertical step of entry l
// for l from 0 to EntryCount - 1. Cancel writes nothing.
//
// The entry tables hold an entry for every logo the engine reads (11), so
// OK writes the options of every logo a show plays; a show with more logos
// offers the first eleven (logos 0 to 10) and LogoNrBar's range follows
// what is counted.
//
// Errors (a malformed number in the package, a missing per-saver value, a
// picture that does not decode) leave FormShow where they happen and reach
// the event loop's error display; the dialog stays up as far as it was
// filled. Main thread only.

#include <cstdint>
#include <memory>

#include "scrplus/ScrDialog.h"
#include "show/logo.h"
#include "show/package.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

class TScrControl;
class TScrGeneral;
class TScrSettings;
class TJPEGImage;
class TRegistry;

class TConfigForm : public TScrDialog {
 public:
  // The platform must be installed: ScrControl posts its start message.
  explicit TConfigForm(TComponent* owner);
  ~TConfigForm() override;

  // The dialog's client size.
  static constexpr int kClientWidth = 373;
  static constexpr int kClientHeight = 425;
  // The entry tables' size: one entry for every logo the engine reads.
  static constexpr int kMaxEntries = kMaxLogos;
  // The type label's stored text: "ScreenSaver Type:" and 19 blanks.
  static constexpr const char* kStoredTypeText = "ScreenSaver Type:                   ";

  // Event handlers bound in the form.
  void FormShow(TComponent* sender);
  void FormDestroy(TComponent* sender);
  void BtnOkClick(TComponent* sender);
  // The pack has handed the page's values to ScrSettings when this runs.
  void ScrGeneralChange(TComponent* sender);
  void GetControls(TComponent* sender);
  void LogoNrBarChange(TComponent* sender);

  // Own operations.
  void GetDataFromList();
  void SetControls();
  void LoadConfigImage();
  void LoadRegistry();
  void SaveRegistry();

  // Components, by role.
  TPageControl* PageControl;
  TTabSheet* GeneralTab;
  TTabSheet* OptionsTab;
  // The page "Show" (f_config_page.cpp).
  TTabSheet* ShowTab = nullptr;
  TLabel* MonitorsLabel = nullptr;
  TComboBox* MonitorsBox = nullptr;
  TLabel* DisplayTimeLabel = nullptr;
  TComboBox* DisplayTimeBox = nullptr;
  TCheckBox* ShuffleBox = nullptr;
  TScrGeneral* ScrGeneral;
  TBevelPanel* Panel1;
  TBevelPanel* BitmapPanel;
  TJPEGImage* ConfigImage;  // lies in BitmapPanel, which shows it stretched
  TLabel* Label1;
  TBevelPanel* Panel2;
  TLabel* ScrTypeLabel;
  TBevelPanel* LogoPanel;
  TLabel* Label8;
  TTrackBar* LogoNrBar;
  TLabel* LabelLogoNo;
  TLabel* Label40;
  TTrackBar* Speed;
  TLabel* Label20;
  TLabel* Label30;
  TLabel* Label6;
  TTrackBar* StepH;
  TLabel* Label7;
  TTrackBar* StepV;
  TCheckBox* BgFull;
  TBevelPanel* Panel3;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TButton* BtnOk;
  TButton* BtnCancel;
  TScrSettings* ScrSettings;
  TScrControl* ScrControl;

  // The dialog's state (its own copies of the package state).
  TShowPackage Package;
  std::unique_ptr<TRegistry> SaverRegistry;
  std::string SaverKeyPath;
  bool HasAudio = false;
  bool HasBackground = false;
  bool HasEntries = false;
  bool AllowFullScreen = true;
  bool BgFullScreenChoice = false;
  bool Updating = false;
  int32_t EntryCount = 0;
  int32_t SelectedEntry = 0;
  int32_t EntryEffect[kMaxEntries] = {};
  int32_t EntrySpeed[kMaxEntries] = {};
  int32_t EntryStepH[kMaxEntries] = {};
  int32_t EntryStepV[kMaxEntries] = {};
  // The page "Show": the show's own choices and the user's.
  int32_t ShowMonitors = 0;  // the settings key Monitors, 0..3
  bool ShowShuffle = false;  // BgOrder "shuffle"
  int32_t MonitorsChoice = 0;
  int32_t DisplayTimeChoice = 100;  // percent
  bool ShuffleChoice = false;

  // The page "Show": fills it from the package and the per-saver key (after
  // LoadRegistry), and saves the choices that differ from the show's own
  // into the open per-saver key, removing those that do not.
  void LoadShowPage();
  void SaveShowPage();

 private:
  void CreateInformationPage();
  void CreateShowPage();
};
