#pragma once
// The screen-saver pack's form bases. Every form of a screen saver states
// its Purpose, the run mode in which the pack shows it; TScrControl finds
// the forms by it.

#include <cstdint>
#include <functional>

#include "vcl/Forms.h"

// The run modes, in the pack's order.
enum TScrMode : uint8_t {
  smSaver,
  smSFull,
  smSPreview,
  smSPConfig,
  smSPMain,
  smConfig,
  smCRegular,
  smCActive,
  smAbout,
  smSettings,
  smPasswordChange,
  smPasswordVerify,
  smNone,
};

// A form the pack may show: the saver window, the preview.
class TScrForm : public TForm {
 public:
  explicit TScrForm(TComponent* owner) : TForm(owner) {}

  TScrMode Purpose() const { return purpose_; }
  void SetPurpose(TScrMode purpose) { purpose_ = purpose; }

  // The pack's hook: runs once the form was closed (after OnClose).
  void SetOnModeEnd(std::function<void()> handler) { onModeEnd_ = std::move(handler); }

 protected:
  void Closed() override {
    if (onModeEnd_) onModeEnd_();
  }

 private:
  TScrMode purpose_ = smNone;
  std::function<void()> onModeEnd_;
};

// The configuration dialog's base, TScrDialog, is in ScrDialog.h.
