/*
 * Keeps what the controls show in step with the form's window: a panel holds its colour, bounds
 * and visibility and mirrors them into a platform child window that lives only while the form has
 * one, and an image redraws its bitmap on Paint.
 */
#include "vcl/ExtCtrls.h"

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner), canvas_(*this) {}

TPaintBox::~TPaintBox() = default;

TPanel::TPanel(TComponent* owner) : TControl(owner) { WindowChanged(); }

TPanel::~TPanel() = default;

void TPanel::SetColor(TColor color) {
  color_ = color & 0xFFFFFF;
  if (panel_) panel_->SetColor(static_cast<uint32_t>(color_));
}

platform::WindowHandle TPanel::Handle() { return panel_ ? panel_->Handle() : 0; }

void TPanel::WindowChanged() {
  platform::Window* window = Form() != nullptr ? Form()->Window() : nullptr;
  if (window == nullptr) {
    panel_.reset();
    return;
  }
  if (!panel_) panel_ = window->CreateVideoPanel();
  Apply();
}

void TPanel::BoundsChanged() {
  if (panel_) panel_->SetBounds(Left(), Top(), Width(), Height());
}

void TPanel::VisibleChanged() {
  if (panel_) panel_->SetVisible(Visible());
}

void TPanel::Apply() {
  // Values set while no panel existed were only stored, so a new one gets them here.
  panel_->SetColor(static_cast<uint32_t>(color_));
  panel_->SetBounds(Left(), Top(), Width(), Height());
  panel_->SetVisible(Visible());
}

TImage::TImage(TComponent* owner) : TControl(owner), canvas_(*this) {}

TImage::~TImage() = default;

void TImage::Paint() {
  if (picture_.Empty()) return;
  int x = 0;
  int y = 0;
  if (center_) {
    // A larger picture gets a negative offset: widths 100 and 140 give x = -20, cutting both sides
    // equally.
    x = (Width() - picture_.Width()) / 2;
    y = (Height() - picture_.Height()) / 2;
  }
  canvas_.Draw(x, y, picture_);
}
