#pragma once
// TPreviewForm: what the display dialog's little monitor shows in preview
// mode (Purpose smSPreview): a monitor icon in the middle of the desktop
// colour. The pack embeds it in the given window at that window's size. It
// has no handlers and never changes.

#include "scrplus/ScrForm.h"

class TImage;

class TPreviewForm : public TScrForm {
 public:
  explicit TPreviewForm(TComponent* owner);
  ~TPreviewForm() override;

  TImage* Image1 = nullptr;

  // The stored size; the pack replaces it when it embeds the form.
  static constexpr int kStoredWidth = 260;
  static constexpr int kStoredHeight = 199;
  // The icon's size.
  static constexpr int kIconSize = 32;
};

// Draws the 32 x 32 monitor icon (16 colours, dark screen) into bitmap.
void DrawMonitorIcon(TBitmap& bitmap);
