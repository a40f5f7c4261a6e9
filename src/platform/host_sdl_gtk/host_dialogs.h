#pragma once
// The Linux host's message boxes: SDL's simple message box (it needs no
// toolkit of its own), and the same text on standard error, where a box
// cannot be shown without a display.

#include "platform/dialogs.h"

namespace platform {

class SdlDialogs final : public Dialogs {
 public:
  void MessageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
  // The desktop's own locker asks for passwords; there are no hot corners.
  bool HasPasswordAndHotCorners() const override { return false; }
};

}  // namespace platform
