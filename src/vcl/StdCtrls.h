#pragma once
// The dialog controls of the class library: TDialogControl, the base of
// every control that a dialog shows through native controls, and the
// standard ones (label, check box, button, combo box, edit, group box,
// panel with bevels). ComCtrls.h has the page control and track bar.
//
// The model holds every property; while the form has a dialog window
// (platform/controls.h) each control has a native peer that shows it and
// reports what the user did. On any other window, or none, the controls
// keep their state and show nothing. Positions are pixels relative to the
// parent control (or the form's client area), as the form description
// gives them.
//
// Events follow the class library: changing a track bar's position or a
// check box's state raises its event whether the user or the program did
// it (a form that fills its controls guards its handlers itself); a combo
// box's OnChange comes from the user only.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "vcl/Controls.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A form that a button with a ModalResult closes with that result.
class TModalForm {
 public:
  virtual ~TModalForm() = default;
  // Records result and closes the form.
  virtual void SetModalResult(TModalResult result) = 0;
};

class TDialogControl : public TControl {
 public:
  // owner must be the form the control lies on (see TControl).
  TDialogControl(TComponent* owner, platform::ControlKind kind);
  ~TDialogControl() override;

  // The control this one lies in; nullptr for the form's client area. Set
  // it before the form's window is made.
  TDialogControl* Parent() const { return parent_; }
  void SetParent(TDialogControl* parent);
  const std::string& Caption() const { return state_.text; }
  void SetCaption(std::string caption);
  bool Enabled() const { return state_.enabled; }
  void SetEnabled(bool enabled);
  bool Bold() const { return state_.bold; }
  bool Underline() const { return state_.underline; }
  // The font's bold and underlined styles.
  void SetFontStyle(bool bold, bool underline);
  // Visible itself and every parent.
  bool Showing() const;

  // Everything the native control is shown.
  const platform::ControlState& State() const { return state_; }
  // nullptr while the form has no dialog window.
  platform::NativeControl* Native() const { return native_.get(); }

 protected:
  // Change state_ through Edit(), then Apply() to show it.
  platform::ControlState& Edit() { return state_; }
  void Apply();
  // A user action the native control reports.
  virtual void HandleEvent(const platform::ControlEvent& /*event*/) {}

  void WindowChanged() override;
  void BoundsChanged() override;
  void VisibleChanged() override;

 private:
  void Realise(platform::DialogWindow& window);

  TDialogControl* parent_ = nullptr;
  std::vector<TDialogControl*> children_;
  platform::ControlState state_;
  std::unique_ptr<platform::NativeControl> native_;
};

class TLabel : public TDialogControl {
 public:
  explicit TLabel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool WordWrap() const { return State().wordWrap; }
  void SetWordWrap(bool wrap);

 private:
  TAlignment alignment_ = taLeftJustify;
};

class TCheckBox : public TDialogControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const { return State().checked; }
  // Raises OnClick when the state changes.
  void SetChecked(bool checked);
  // taLeftJustify puts the text left of the box.
  TAlignment Alignment() const { return State().textLeft ? taLeftJustify : taRightJustify; }
  void SetAlignment(TAlignment alignment);
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  TNotifyEvent onClick_;
};

class TButton : public TDialogControl {
 public:
  explicit TButton(TComponent* owner);
  bool Default() const { return State().isDefault; }
  void SetDefault(bool value);
  bool Cancel() const { return State().isCancel; }
  void SetCancel(bool value);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

  // What a press does: OnClick, then, with a ModalResult, the form closes
  // with it. The form closes even when OnClick throws; the exception then
  // passes on.
  void Click();

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  TModalResult modalResult_ = mrNone;
  TNotifyEvent onClick_;
};

// A drop-down list to choose one item from; no typing.
class TComboBox : public TDialogControl {
 public:
  explicit TComboBox(TComponent* owner);
  const std::vector<std::string>& Items() const { return State().items; }
  void SetItems(std::vector<std::string> items);
  // -1 for none; an index outside the items selects none.
  int ItemIndex() const { return State().position; }
  void SetItemIndex(int index);
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  TNotifyEvent onChange_;
};

// A line of text, or a number field with arrows once ShowNumber made it one
// (what an up-down does to the edit it is associated with). The edit keeps
// no number of its own: whoever calls ShowNumber owns the number and hears
// the user's through OnUserNumber.
class TEdit : public TDialogControl {
 public:
  // Receives the number the user set in the number field.
  using TNumberEvent = std::function<void(int number)>;

  explicit TEdit(TComponent* owner);
  const std::string& Text() const { return Caption(); }
  void SetText(std::string text) { SetCaption(std::move(text)); }
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

  // Makes the edit a number field over min..max that shows position, as
  // its text too. The caller keeps position within the range. It stays a
  // number field from then on.
  void ShowNumber(int min, int max, int position);
  // Called with the user's number before OnChange, so that OnChange sees
  // the number's owner already updated. An empty handler drops the number.
  void SetOnUserNumber(TNumberEvent handler) { onUserNumber_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  TNumberEvent onUserNumber_;
  TNotifyEvent onChange_;
};

class TGroupBox : public TDialogControl {
 public:
  explicit TGroupBox(TComponent* owner);
};

// A panel with an inner and an outer bevel. It may show a picture
// stretched over its client area (the picture control that lies in it).
class TBevelPanel : public TDialogControl {
 public:
  explicit TBevelPanel(TComponent* owner);
  void SetBevels(platform::BevelKind inner, platform::BevelKind outer);
  // Shows a copy of picture stretched over the panel; an empty bitmap
  // shows none. Call again after the picture changed.
  void ShowPicture(const TBitmap& picture);
  bool HasPicture() const { return !State().pixels.empty(); }
};
