/*
 * Ties a configuration dialog to its settings object and its general page, whichever of them
 * exist. Both register while they are being made, and Loaded then connects them: stored values go
 * to the page first, and later changes flow back from the page to the settings object. The dialog
 * holds plain pointers to the two and does not delete them.
 */
#include "scrplus/ScrDialog.h"

#include "platform/controls.h"
#include "platform/platform.h"
#include "scrplus/ScrControl.h"
#include "scrplus/ScrGeneral.h"
#include "scrplus/ScrSettings.h"

TScrDialog::TScrDialog(TComponent* owner) : TScrForm(owner) { SetColor(clBtnFace); }

TScrDialog::~TScrDialog() = default;

void TScrDialog::SetModalResult(TModalResult result) {
  // Stored before closing, so code that runs during Close already sees the result.
  modalResult_ = result;
  Close();
}

void TScrDialog::Loaded(const TScrControl* control) {
  const bool allowActive = control == nullptr || control->AllowActiveConfig();
  const bool usePassword = control == nullptr || control->RequirePassword() != rpNever;
  if (settings_ != nullptr) {
    settings_->SetAllowActiveConfig(allowActive);
    if (general_ != nullptr) settings_->SetAllowMute(general_->AllowMute());
    // Must come before ShowSettings, or the page would be filled with values from before the load.
    settings_->Load();
  }
  if (general_ == nullptr) return;
  general_->SetControllerOptions(allowActive, usePassword);
  if (settings_ != nullptr) general_->ShowSettings(*settings_);
  general_->SetOnSettingsChange([this] {
    if (settings_ != nullptr) general_->StoreSettings(*settings_);
  });
}

std::unique_ptr<platform::Window> TScrDialog::CreateFormWindow(const platform::WindowOptions& options) {
  if (platform::Controls* controls = platform::Current().controls) return controls->CreateDialog(options);
  return TScrForm::CreateFormWindow(options);
}

void RegisterWithDialog(TComponent* owner, TScrSettings* settings) {
  auto* dialog = dynamic_cast<TScrDialog*>(owner);
  // The cast yields null for a null owner or one that is no TScrDialog, and the call then does
  // nothing.
  if (dialog != nullptr && dialog->settings_ == nullptr) dialog->settings_ = settings;
}

void RegisterWithDialog(TComponent* owner, TScrGeneral* general) {
  auto* dialog = dynamic_cast<TScrDialog*>(owner);
  if (dialog != nullptr && dialog->general_ == nullptr) dialog->general_ = general;
}
