/*
 * Runs a form's life around one platform window. Show creates it on first use and tells the
 * controls, which can then attach to it and paint; Close only hides it, so a later Show reuses it;
 * the destructor takes it down. Caption, colour and cursor state are kept in the form too, so they
 * can be set before there is a window. Each form is also in a process-wide list from construction
 * to destruction.
 */
#include "vcl/Forms.h"

#include <algorithm>

#include "platform/platform.h"
#include "vcl/SysUtils.h"

namespace {

std::vector<TForm*>& AllForms() {
  // Created on first use, so a form built during static initialisation finds it ready.
  static std::vector<TForm*> forms;
  return forms;
}

}  // namespace

TForm::TForm(TComponent* owner) : TControlHost(owner) { AllForms().push_back(this); }

TForm::~TForm() {
  // Does nothing after Release; a form deleted directly runs its handler here, while its window
  // and control list still exist.
  Destroying();
  DestroyWindow();
  // The controls are deleted after this form's part is gone (by the
  // component owner): from here on they lie on no form.
  for (TControl* control : controls_) control->form_ = nullptr;
  controls_.clear();
  auto& forms = AllForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

const std::vector<TForm*>& TForm::Forms() { return AllForms(); }

void TForm::Release(TForm* form) {
  if (form == nullptr) return;
  // The form goes even when its OnDestroy fails.
  try {
    form->Destroying();
  } catch (...) {
    delete form;
    throw;
  }
  delete form;
}

void TForm::Destroying() {
  if (destroyed_) return;
  // Set before the handler runs, so a handler that throws or calls back in here does not start it
  // again.
  destroyed_ = true;
  if (onDestroy_) onDestroy_(this);
}

void TForm::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (window_) window_->SetCaption(caption_);
}

void TForm::SetColor(TColor color) {
  color_ = color & 0xFFFFFF;
  if (window_) window_->SetColor(static_cast<uint32_t>(color_));
}

int TForm::ClientWidth() const { return window_ ? window_->ClientWidth() : clientWidth_; }
int TForm::ClientHeight() const { return window_ ? window_->ClientHeight() : clientHeight_; }
void TForm::SetClientWidth(int width) { clientWidth_ = std::max(width, 0); }
void TForm::SetClientHeight(int height) { clientHeight_ = std::max(height, 0); }

void TForm::SetWindowKind(platform::WindowKind kind, platform::WindowHandle parent) {
  kind_ = kind;
  parent_ = parent;
}

void TForm::Show() {
  if (Visible()) return;
  if (!window_) {
    platform::WindowOptions options;
    options.kind = kind_;
    options.width = clientWidth_;
    options.height = clientHeight_;
    options.parent = parent_;
    options.caption = caption_;
    options.color = static_cast<uint32_t>(color_);
    window_ = CreateFormWindow(options);
    if (!window_) throw EInvalidOperation("Cannot create window");
    window_->SetInputHandler([this](const platform::InputEvent& event) {
      if (onInput_) onInput_(event);
    });
    window_->SetCursorVisible(cursorVisible_);
    // Runs after window_ is set, because a control asks the form for its window and can now make
    // its child panel in it.
    for (TControl* control : controls_) control->WindowChanged();
  }
  window_->Show();
  for (TControl* control : controls_) control->Paint();
  if (onShow_) onShow_(this);
}

std::unique_ptr<platform::Window> TForm::CreateFormWindow(const platform::WindowOptions& options) {
  platform::Display* display = platform::Current().display;
  return display != nullptr ? display->CreateWindow(options) : nullptr;
}

void TForm::Close() {
  if (!Visible()) return;
  // Hidden before the handler runs, so a Close from inside OnClose finds the form invisible and
  // returns.
  window_->Hide();
  if (onClose_) onClose_(this);
  Closed();
}

bool TForm::Visible() const { return window_ && window_->Visible(); }

void TForm::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  if (window_) window_->SetCursorVisible(visible);
}

void TForm::SetOnInput(std::function<void(const platform::InputEvent&)> handler) {
  onInput_ = std::move(handler);
}

void TForm::AddControl(TControl* control) { controls_.push_back(control); }

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::DestroyWindow() {
  if (!window_) return;
  // Emptying window_ first makes Window() return nullptr during the loop below, while the local
  // keeps the real window alive until the function ends.
  std::unique_ptr<platform::Window> window = std::move(window_);
  window->SetInputHandler(nullptr);
  // The controls see no window now and drop their child panels, which go
  // before the window they lie in.
  for (TControl* control : controls_) control->WindowChanged();
}
