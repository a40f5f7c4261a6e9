#pragma once
// TScrDialog: the pack's base of a configuration dialog. Its window is a
// dialog of native controls when the platform has them (platform/controls.h),
// the display's plain window otherwise. A button with a ModalResult closes
// it with that result; closing it by its frame leaves the result mrNone.
//
// The dialog's settings and general page are the first TScrSettings and
// TScrGeneral among the components it owns. Loaded, called once the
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

  // The first of each among the components it owns; nullptr without one.
  TScrSettings* Settings() const;
  TScrGeneral* General() const;

 protected:
  std::unique_ptr<platform::Window> CreateFormWindow(const platform::WindowOptions& options) override;

 private:
  template <typename T>
  T* FirstComponent() const;
  TModalResult modalResult_ = mrNone;
};

