#pragma once
// The headless dialog controls: each control only holds the state it was
// last shown with, so that tests can read what a user would see and act as
// the user would (move a track bar, tick a box, press a button or a key).
// The dialog's window is a window of the headless display, so screenshots,
// injected closes and the display's window list see it as any other.
//
// Main thread only. User actions are delivered at once, on the calling
// thread, as the event loop would deliver a host's event.

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/headless/display_headless.h"

namespace platform {

class HeadlessDialogWindow;
class HeadlessControls;

class HeadlessControl final : public NativeControl {
 public:
  HeadlessControl(HeadlessDialogWindow& window, HeadlessControl* parent, const ControlState& state);
  ~HeadlessControl() override;
  void Update(const ControlState& state) override { state_ = state; }
  void SetEventHandler(std::function<void(const ControlEvent&)> handler) override {
    handler_ = std::move(handler);
  }

  const ControlState& State() const { return state_; }
  HeadlessControl* Parent() const { return parent_; }
  // Visible itself and every parent up to the window; for a page, also the
  // page shown by its page control.
  bool Showing() const;

  // The user's actions. Each one is refused (false, no event) where a user
  // could not do it: on a control not showing or disabled, on a kind that
  // does not take it.
  bool UserSetPosition(int position);  // track bar, spin edit, combo, page control
  bool UserClick();                    // button; check box (toggles)
  bool UserClickCorner(int corner);    // monitor

 private:
  friend class HeadlessDialogWindow;
  bool Accepts() const;
  void Raise(ControlEvent::Kind kind, int value);

  HeadlessDialogWindow* window_;
  HeadlessControl* parent_;
  ControlState state_;
  std::function<void(const ControlEvent&)> handler_;
};

class HeadlessDialogWindow final : public DialogWindow {
 public:
  HeadlessDialogWindow(HeadlessControls& owner, std::unique_ptr<Window> frame);
  ~HeadlessDialogWindow() override;

  int ClientWidth() const override { return frame_->ClientWidth(); }
  int ClientHeight() const override { return frame_->ClientHeight(); }
  void Show() override { frame_->Show(); }
  void Hide() override { frame_->Hide(); }
  bool Visible() const override { return frame_->Visible(); }
  void SetCaption(const std::string& caption) override;
  void SetColor(uint32_t color) override { frame_->SetColor(color); }
  void SetCursorVisible(bool visible) override { frame_->SetCursorVisible(visible); }
  void Present(const uint32_t* pixels, int width, int height, int stride, int left,
               int top) override {
    frame_->Present(pixels, width, height, stride, left, top);
  }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override {
    frame_->SetInputHandler(std::move(handler));
  }
  std::unique_ptr<VideoPanel> CreateVideoPanel() override { return frame_->CreateVideoPanel(); }
  WindowHandle Handle() const override { return frame_->Handle(); }
  std::unique_ptr<NativeControl> CreateControl(NativeControl* parent,
                                               const ControlState& state) override;

  const std::string& Caption() const { return caption_; }
  // The first control of that name; nullptr when none exists.
  HeadlessControl* Find(const std::string& name) const;
  const std::vector<HeadlessControl*>& All() const { return controls_; }
  // Return and Escape as a system dialog takes them: they press the showing
  // default (or cancel) button. False when there is none.
  bool PressReturn();
  bool PressEscape();

 private:
  friend class HeadlessControl;
  HeadlessControls& owner_;
  std::unique_ptr<Window> frame_;
  std::string caption_;
  std::vector<HeadlessControl*> controls_;
};

class HeadlessControls final : public Controls {
 public:
  explicit HeadlessControls(HeadlessDisplay& display) : display_(display) {}
  std::unique_ptr<DialogWindow> CreateDialog(const WindowOptions& options) override;

  // The dialog made last that still exists; nullptr when none.
  HeadlessDialogWindow* ActiveDialog() const;
  int DialogsCreated() const { return created_; }

 private:
  friend class HeadlessDialogWindow;
  HeadlessDisplay& display_;
  std::vector<HeadlessDialogWindow*> dialogs_;
  int created_ = 0;
};

}  // namespace platform
