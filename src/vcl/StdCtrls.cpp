/*
 * Keeps the model of dialog controls in one ControlState per control and mirrors it to a native
 * peer. Setters write the state through Edit() and then call Apply(), which does nothing without a
 * peer, so properties can be set before a window exists. WindowChanged creates or drops the peer,
 * and creation hands over the whole accumulated state. User actions come back from the peer
 * through HandleEvent, which the derived controls turn into state changes and handler calls.
 */
#include "vcl/StdCtrls.h"

#include <algorithm>
#include <cstring>

TDialogControl::TDialogControl(TComponent* owner, platform::ControlKind kind) : TControl(owner) {
  state_.kind = kind;
}

TDialogControl::~TDialogControl() {
  // Children that outlive this control lie in nothing from now on.
  for (TDialogControl* child : children_) child->parent_ = nullptr;
  // Takes this control out of its parent's children_, whose destructor would otherwise write to a
  // dead child.
  SetParent(nullptr);
  native_.reset();
}

void TDialogControl::SetParent(TDialogControl* parent) {
  // Returning here for an unchanged parent also keeps a control from being listed twice in
  // children_.
  if (parent_ == parent) return;
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

void TDialogControl::SetCaption(std::string caption) {
  state_.text = std::move(caption);
  Apply();
}

void TDialogControl::SetEnabled(bool enabled) {
  state_.enabled = enabled;
  Apply();
}

void TDialogControl::SetFontStyle(bool bold, bool underline) {
  state_.bold = bold;
  state_.underline = underline;
  Apply();
}

// Walks up the parent_ chain and stops at the first hidden control; the form's own visibility is
// not consulted.
bool TDialogControl::Showing() const {
  for (const TDialogControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->Visible()) return false;
  }
  return true;
}

void TDialogControl::Apply() {
  if (native_) native_->Update(state_);
}

void TDialogControl::Realise(platform::DialogWindow& window) {
  // Makes repeated calls harmless: a child may have created this peer already through the
  // recursion below, before this control's own WindowChanged runs.
  if (native_) return;
  // A parent's peer exists before its children's.
  if (parent_ != nullptr) parent_->Realise(window);
  // The name is copied here, just before creation, and not by Apply().
  state_.name = Name();
  native_ = window.CreateControl(parent_ != nullptr ? parent_->native_.get() : nullptr, state_);
  if (native_) native_->SetEventHandler([this](const platform::ControlEvent& event) { HandleEvent(event); });
}

void TDialogControl::WindowChanged() {
  platform::Window* window = Form() != nullptr ? Form()->Window() : nullptr;
  auto* dialog = dynamic_cast<platform::DialogWindow*>(window);
  if (dialog == nullptr) {
    // Drops the peer but keeps state_, from which a later dialog window can build a new one.
    native_.reset();
    return;
  }
  Realise(*dialog);
}

void TDialogControl::BoundsChanged() {
  state_.left = Left();
  state_.top = Top();
  state_.width = Width();
  state_.height = Height();
  Apply();
}

void TDialogControl::VisibleChanged() {
  state_.visible = Visible();
  Apply();
}

TLabel::TLabel(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kLabel) {}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Edit().centered = alignment == taCenter;
  Apply();
}

void TLabel::SetWordWrap(bool wrap) {
  Edit().wordWrap = wrap;
  Apply();
}

TCheckBox::TCheckBox(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kCheckBox) {}

void TCheckBox::SetChecked(bool checked) {
  // An unchanged value raises no OnClick, which also ends the cycle if a handler sets the same
  // state again.
  if (State().checked == checked) return;
  Edit().checked = checked;
  Apply();
  if (onClick_) onClick_(this);
}

void TCheckBox::SetAlignment(TAlignment alignment) {
  Edit().textLeft = alignment == taLeftJustify;
  Apply();
}

void TCheckBox::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind == platform::ControlEvent::Kind::kChanged) SetChecked(event.value != 0);
}

TButton::TButton(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kButton) {}

void TButton::SetDefault(bool value) {
  Edit().isDefault = value;
  Apply();
}

void TButton::SetCancel(bool value) {
  Edit().isCancel = value;
  Apply();
}

void TButton::Click() {
  // The result is the form's once the press is handled, whether or not the
  // handler succeeded.
  struct CloseAfter {
    TButton& button;
    ~CloseAfter() {
      // modalResult_ is read after the handler has returned or thrown, so a handler can set mrNone
      // to keep the form open, or pick another result. A form that is not a TModalForm is left
      // alone.
      if (button.modalResult_ == mrNone) return;
      if (auto* form = dynamic_cast<TModalForm*>(button.Form())) form->SetModalResult(button.modalResult_);
    }
  } closeAfter{*this};
  if (onClick_) onClick_(this);
}

void TButton::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind == platform::ControlEvent::Kind::kClicked) Click();
}

TComboBox::TComboBox(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kComboBox) {
  Edit().position = -1;
}

void TComboBox::SetItems(std::vector<std::string> items) {
  Edit().items = std::move(items);
  // The selection is kept by index, not by text: index 1 stays 1 even if another item now stands
  // there, while index 4 with three new items becomes -1. OnChange is not raised.
  if (ItemIndex() >= static_cast<int>(Items().size())) Edit().position = -1;
  Apply();
}

void TComboBox::SetItemIndex(int index) {
  Edit().position = index >= 0 && index < static_cast<int>(Items().size()) ? index : -1;
  Apply();
}

// OnChange is raised here rather than in SetItemIndex, so selections made by the program stay
// silent. The index is stored first, so the handler reads the new one.
void TComboBox::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind != platform::ControlEvent::Kind::kChanged) return;
  SetItemIndex(event.value);
  if (onChange_) onChange_(this);
}

TEdit::TEdit(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kEdit) {}

void TEdit::ShowNumber(int min, int max, int position) {
  Edit().kind = platform::ControlKind::kSpinEdit;
  Edit().min = min;
  Edit().max = max;
  Edit().position = position;
  // Written to the state directly instead of through SetCaption, so that a single Apply() shows
  // kind, range, position and text together.
  Edit().text = std::to_string(position);
  Apply();
}

// Passes the number on without storing it: State().position and Text() change when the number's
// owner calls ShowNumber.
void TEdit::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind != platform::ControlEvent::Kind::kChanged) return;
  if (onUserNumber_) onUserNumber_(event.value);
  if (onChange_) onChange_(this);
}

TGroupBox::TGroupBox(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kGroupBox) {}

TBevelPanel::TBevelPanel(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kPanel) {}

void TBevelPanel::SetBevels(platform::BevelKind inner, platform::BevelKind outer) {
  Edit().bevelInner = inner;
  Edit().bevelOuter = outer;
  Apply();
}

void TBevelPanel::ShowPicture(const TBitmap& picture) {
  platform::ControlState& state = Edit();
  // Cleared first, so that an empty bitmap leaves HasPicture() false.
  state.pixels.clear();
  state.pictureWidth = 0;
  state.pictureHeight = 0;
  if (!picture.Empty()) {
    // The conversion to 32 bits works on a copy, because picture belongs to the caller and may
    // have another format.
    TBitmap device;
    device.Assign(picture);
    device.SetPixelFormat(pf32bit);
    state.pictureWidth = device.Width();
    state.pictureHeight = device.Height();
    state.pixels.resize(static_cast<size_t>(device.Width()) * static_cast<size_t>(device.Height()));
    for (int y = 0; y < device.Height(); ++y) {
      // Rows are packed without gaps: with a width of 10, row 3 starts at element 30.
      std::memcpy(&state.pixels[static_cast<size_t>(y) * static_cast<size_t>(device.Width())],
                  device.DeviceLine(y), static_cast<size_t>(device.Width()) * sizeof(uint32_t));
    }
  }
  Apply();
}
