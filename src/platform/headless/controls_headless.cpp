/*
 * Simulates dialog controls in memory, with user actions called as methods. A control enters its
 * window's list when built, and that creation order decides page numbers, name lookup and which
 * button a key presses. A user action first passes Accepts, then changes the state, then reaches
 * the handler through Raise on the same call stack. The lists hold plain pointers while the
 * callers own the objects, so each destructor takes itself out; the HeadlessControls object must
 * outlive its dialogs.
 */
#include "platform/headless/controls_headless.h"

#include <algorithm>

namespace platform {

HeadlessControl::HeadlessControl(HeadlessDialogWindow& window, HeadlessControl* parent,
                                 const ControlState& state)
    : window_(&window), parent_(parent), state_(state) {
  window.controls_.push_back(this);
}

HeadlessControl::~HeadlessControl() {
  // Null when the window went first: its destructor clears this pointer in every control still
  // listed.
  if (window_ != nullptr) {
    auto& all = window_->controls_;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // A parent may go before its children: they then lie in nothing.
    for (HeadlessControl* other : all) {
      if (other->parent_ == this) other->parent_ = nullptr;
    }
  }
}

bool HeadlessControl::Showing() const {
  if (window_ == nullptr || !window_->Visible()) return false;
  for (const HeadlessControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->state_.visible) return false;
    const HeadlessControl* up = c->parent_;
    if (c->state_.kind == ControlKind::kTabSheet && up != nullptr &&
        up->state_.kind == ControlKind::kPageControl) {
      // Only the page in front shows; its index is its place among the
      // page control's pages.
      int index = 0;
      // Creation order numbers the pages: with sheets A, B and C, position 1 shows B, since C
      // counts two sheets before it and A none.
      for (const HeadlessControl* other : window_->controls_) {
        if (other == c) break;
        if (other->parent_ == up && other->state_.kind == ControlKind::kTabSheet) ++index;
      }
      if (index != up->state_.position) return false;
    }
  }
  return true;
}

// A disabled parent disables all inside it. Since Showing is false without a window, a caller that
// got true may use window_ freely.
bool HeadlessControl::Accepts() const {
  for (const HeadlessControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->state_.enabled) return false;
  }
  return Showing();
}

void HeadlessControl::Raise(ControlEvent::Kind kind, int value) {
  if (handler_) handler_(ControlEvent{kind, value});
}

bool HeadlessControl::UserSetPosition(int position) {
  if (!Accepts()) return false;
  switch (state_.kind) {
    // std::clamp needs its low bound not above its high one; with min 5 and max 0 the upper bound
    // becomes 5, so every position turns into 5.
    case ControlKind::kTrackBar:
    case ControlKind::kSpinEdit:
      // A user cannot drag a slider past its ends.
      position = std::clamp(position, state_.min, std::max(state_.min, state_.max));
      break;
    case ControlKind::kComboBox:
      if (position < 0 || position >= static_cast<int>(state_.items.size())) return false;
      break;
    case ControlKind::kPageControl: {
      int pages = 0;
      for (const HeadlessControl* other : window_->controls_) {
        if (other->parent_ == this && other->state_.kind == ControlKind::kTabSheet) ++pages;
      }
      if (position < 0 || position >= pages) return false;
      break;
    }
    default:
      return false;
  }
  // Stored before the event, so a handler that reads State sees the new position. The event is
  // sent even when the position stays the same.
  state_.position = position;
  Raise(ControlEvent::Kind::kChanged, position);
  return true;
}

bool HeadlessControl::UserClick() {
  if (!Accepts()) return false;
  if (state_.kind == ControlKind::kButton) {
    Raise(ControlEvent::Kind::kClicked, 0);
    return true;
  }
  if (state_.kind == ControlKind::kCheckBox) {
    state_.checked = !state_.checked;
    Raise(ControlEvent::Kind::kChanged, state_.checked ? 1 : 0);
    return true;
  }
  return false;
}

bool HeadlessControl::UserClickCorner(int corner) {
  if (!Accepts() || state_.kind != ControlKind::kMonitor || corner < 0 || corner > 3) return false;
  Raise(ControlEvent::Kind::kClicked, corner);
  return true;
}

HeadlessDialogWindow::HeadlessDialogWindow(HeadlessControls& owner, std::unique_ptr<Window> frame)
    : owner_(owner), frame_(std::move(frame)) {
  owner_.dialogs_.push_back(this);
}

HeadlessDialogWindow::~HeadlessDialogWindow() {
  // Controls may outlive the window; without this their destructors would reach into a destroyed
  // list.
  for (HeadlessControl* control : controls_) control->window_ = nullptr;
  auto& dialogs = owner_.dialogs_;
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

void HeadlessDialogWindow::SetCaption(const std::string& caption) {
  caption_ = caption;
  frame_->SetCaption(caption);
}

std::unique_ptr<NativeControl> HeadlessDialogWindow::CreateControl(NativeControl* parent,
                                                                   const ControlState& state) {
  return std::make_unique<HeadlessControl>(*this, static_cast<HeadlessControl*>(parent), state);
}

HeadlessControl* HeadlessDialogWindow::Find(const std::string& name) const {
  for (HeadlessControl* control : controls_) {
    if (control->state_.name == name) return control;
  }
  return nullptr;
}

bool HeadlessDialogWindow::PressReturn() {
  // Disabled or hidden default buttons are passed over, so a later one in creation order can take
  // the key.
  for (HeadlessControl* control : controls_) {
    if (control->state_.kind == ControlKind::kButton && control->state_.isDefault && control->Accepts())
      return control->UserClick();
  }
  return false;
}

bool HeadlessDialogWindow::PressEscape() {
  for (HeadlessControl* control : controls_) {
    if (control->state_.kind == ControlKind::kButton && control->state_.isCancel && control->Accepts())
      return control->UserClick();
  }
  return false;
}

std::unique_ptr<DialogWindow> HeadlessControls::CreateDialog(const WindowOptions& options) {
  std::unique_ptr<Window> frame = display_.CreateWindow(options);
  if (!frame) return nullptr;
  // Counted only once a frame exists, so a refused window leaves DialogsCreated unchanged.
  ++created_;
  auto dialog = std::make_unique<HeadlessDialogWindow>(*this, std::move(frame));
  dialog->SetCaption(options.caption);
  return dialog;
}

// Goes by creation, not by showing: the dialog made last is returned even while hidden.
HeadlessDialogWindow* HeadlessControls::ActiveDialog() const {
  return dialogs_.empty() ? nullptr : dialogs_.back();
}

}  // namespace platform
