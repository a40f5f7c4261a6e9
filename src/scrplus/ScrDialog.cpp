/*
 * Ties a configuration form's settings store to its general page, both found by type among the
 * form's own components. Loaded sets the permissions, loads the settings, shows them on the page,
 * and then has page changes stored back.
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
  // Stored before Close, so that code run by the closing can already read it.
  modalResult_ = result;
  Close();
}

template <typename T>
T* TScrDialog::FirstComponent() const {
  // The lowest index wins when several components match.
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* found = dynamic_cast<T*>(Component(i))) return found;
  }
  return nullptr;
}

TScrSettings* TScrDialog::Settings() const { return FirstComponent<TScrSettings>(); }
TScrGeneral* TScrDialog::General() const { return FirstComponent<TScrGeneral>(); }

void TScrDialog::Loaded(const TScrControl* control) {
  TScrSettings* const settings = Settings();
  TScrGeneral* const general = General();
  // Without a control both flags are true; a control left at its defaults gives false here and
  // true for the password.
  const bool allowActive = control == nullptr || control->AllowActiveConfig();
  const bool usePassword = control == nullptr || control->RequirePassword() != rpNever;
  if (settings != nullptr) {
    settings->SetAllowActiveConfig(allowActive);
    if (general != nullptr) settings->SetAllowMute(general->AllowMute());
    settings->Load();
  }
  if (general == nullptr) return;
  general->SetControllerOptions(allowActive, usePassword);
  if (settings != nullptr) general->ShowSettings(*settings);
  // Set after ShowSettings, so filling the page the first time cannot store through this handler.
  general->SetOnSettingsChange([settings, general] {
    if (settings != nullptr) general->StoreSettings(*settings);
  });
}

std::unique_ptr<platform::Window> TScrDialog::CreateFormWindow(const platform::WindowOptions& options) {
  if (platform::Controls* controls = platform::Current().controls) return controls->CreateDialog(options);
  return TScrForm::CreateFormWindow(options);
}
