#pragma once
// TScrGeneral: the pack's page of general screen-saver options, shared by
// every screen saver of the system. It fills a page of its parent with
// these controls (names and texts as the form stores them):
//
//   GenTxtCornersOk, GenTxtCornersBad, GenTxtCornersNT  three explanations
//       of hot corners; the one that fits the system shows (our hosts
//       keep the corners with the settings but watch none: the NT text)
//   GenCornersMonitor   TScrMonitor, a click chooses a corner's action
//   GenGrpOptions       "Options for dismissing the screen saver", holding
//     GenTxtSensitivity "&Mouse sensitivity", GenCmbSensitivity ("High",
//     "Normal", "Low", "Ignore mouse movement"), GenTxtWait "&Wait",
//     GenEdtWait with GenUpdWait, GenCmbWait ("seconds", "minutes"),
//     GenTxtWaitTwo "before requiring a password"
//   GenChkMute "M&ute", GenChkActive "&Disable active-configuration"
//
// ShowSettings fills the controls from a TScrSettings without raising the
// change event; every change the user makes afterwards raises it: first the
// pack's own hook (the dialog base hands the page's values to its settings
// there), then OnChange, the form's handler.
//
// Main thread only.

#include <functional>

#include "scrplus/ScrMonitor.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

class TScrSettings;

class TScrGeneral : public TDialogControl {
 public:
  // owner: the form; the page's controls are the form's too.
  explicit TScrGeneral(TComponent* owner);

  // Stored options: the active-configuration check box is not offered
  // (shown disabled) while DisableActiveConfig is true; the pack's own use
  // of the mute check box (its "Mute Sound" setting) only with AllowMute.
  bool DisableActiveConfig() const { return disableActiveConfig_; }
  void SetDisableActiveConfig(bool value);
  bool AllowMute() const { return allowMute_; }
  void SetAllowMute(bool value) { allowMute_ = value; }

  // The controller's options: whether active configuration is allowed and
  // whether a password can be asked (the wait controls are usable only
  // then).
  void SetControllerOptions(bool allowActiveConfig, bool usePassword);

  void ShowSettings(const TScrSettings& settings);
  // The page's values into settings.
  void StoreSettings(TScrSettings& settings) const;

  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }
  // The pack's hook, run before OnChange.
  void SetOnSettingsChange(std::function<void()> hook) { onSettingsChange_ = std::move(hook); }

  TLabel* GenTxtCornersOk;
  TLabel* GenTxtCornersBad;
  TLabel* GenTxtCornersNT;
  TScrMonitor* GenCornersMonitor;
  TGroupBox* GenGrpOptions;
  TLabel* GenTxtSensitivity;
  TComboBox* GenCmbSensitivity;
  TLabel* GenTxtWait;
  TEdit* GenEdtWait;
  TUpDown* GenUpdWait;
  TComboBox* GenCmbWait;
  TLabel* GenTxtWaitTwo;
  TCheckBox* GenChkMute;
  TCheckBox* GenChkActive;

 private:
  void Changed();
  void UpdateEnabled();

  bool disableActiveConfig_ = false;
  bool allowMute_ = true;
  bool allowActiveConfig_ = true;
  bool usePassword_ = true;
  bool filling_ = false;
  TNotifyEvent onChange_;
  std::function<void()> onSettingsChange_;
};
