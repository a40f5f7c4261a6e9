#pragma once
// TConfigForm: the configuration dialog (Purpose smConfig). It carries the
// pack's run-mode controller, ScrControl, so it exists in every mode and is
// the application's main form. Its pages and the show's options come with
// the dialog's own unit.

#include "scrplus/ScrForm.h"

class TScrControl;

class TConfigForm : public TScrDialog {
 public:
  // The platform must be installed: ScrControl posts its start message.
  explicit TConfigForm(TComponent* owner);
  ~TConfigForm() override;

  TScrControl* ScrControl = nullptr;

  // The dialog's client size.
  static constexpr int kClientWidth = 373;
  static constexpr int kClientHeight = 425;
};
