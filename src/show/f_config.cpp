#include "show/f_config.h"

#include "scrplus/ScrControl.h"

TConfigForm::TConfigForm(TComponent* owner) : TScrDialog(owner) {
  SetPurpose(smConfig);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  ScrControl = new TScrControl(this);
  ScrControl->SetName("ScrControl");
  ScrControl->SetAutoExecute(true);
  ScrControl->SetRequirePassword(rpNormal);
  ScrControl->SetAllowActiveConfig(false);
}

TConfigForm::~TConfigForm() = default;
