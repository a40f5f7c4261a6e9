#pragma once
// TScrDialog: the pack's base of a configuration dialog. Its window is a
// dialog of native controls when the platform has them (platform/controls.h),
// the display's plain window otherwise. A button with a ModalResult closes
// it with that result; closing it by its frame leaves the result mrNone.
//
// The dialog's own TScrSettings and TScrGeneral make themselves known to it
// when they are made (the first of each counts). Loaded, called once the
// derived form has made its components, loads the settings, hands the page
// the controller's options, fills the page, and from then on hands every
// change of the page to the settings before the page's OnChange (the form's
// handler) runs.
//
// Main thread only.

#include <memory>

#include "scrplus/ScrForm.h"
#include "vcl/StdCtrls.h"

class TScrControl;
class TScrGeneral;
class TScrSettings;

// Called by TScrSettings and TScrGeneral when they are made: the dialog
// that owns them (if any) takes note. Safe with any owner.
void RegisterWithDialog(TComponent* owner, TScrSettings* settings);
void RegisterWithDialog(TComponent* owner, TScrGeneral* general);

class TScrDialog : public TScrForm, public TModalForm {
 public:
  explicit TScrDialog(TComponent* owner);
  ~TScrDialog() override;

  TModalResult ModalResult() const { return modalResult_; }
  // Records the result and closes the dialog.
  void SetModalResult(TModalResult result) override;

  // See above. control gives the controller's options (nullptr: allowed
  // active configuration, a password may be asked).
  void Loaded(const TScrControl* control);

  TScrSettings* Settings() const { return settings_; }
  TScrGeneral* General() const { return general_; }

 protected:
  std::unique_ptr<platform::Window> CreateFormWindow(const platform::WindowOptions& options) override;

 private:
  friend void RegisterWithDialog(TComponent* owner, TScrSettings* settings);
  friend void RegisterWithDialog(TComponent* owner, TScrGeneral* general);
  TModalResult modalResult_ = mrNone;
  TScrSettings* settings_ = nullptr;
  TScrGeneral* general_ = nullptr;
};

