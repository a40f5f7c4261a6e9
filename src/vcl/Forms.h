#pragma once
// TForm: a top-level window with its controls. The window is made on the
// first Show, of the kind set with SetWindowKind (the screen-saver pack
// sets it before it shows a form: full screen, dialog, or embedded in a
// given window).
//
// Events: OnShow runs every time the form becomes visible, after the window
// shows; OnClose when Close hides it; OnDestroy once, from Release (or, as
// a last resort, from the destructor). Delete a form through Release so
// that OnDestroy still sees the whole form.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"

inline constexpr TColor clGreen = 0x008000;
// The desktop's colour; the classic Windows teal.
inline constexpr TColor clBackground = 0x808000;
// The face colour of dialogs and buttons.
inline constexpr TColor clBtnFace = 0xF0F0F0;

class TForm : public TControlHost {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The window's client size once it exists, the stored size before.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  const TNotifyEvent& OnShow() const { return onShow_; }
  void SetOnShow(TNotifyEvent handler) { onShow_ = std::move(handler); }
  const TNotifyEvent& OnClose() const { return onClose_; }
  void SetOnClose(TNotifyEvent handler) { onClose_ = std::move(handler); }
  const TNotifyEvent& OnDestroy() const { return onDestroy_; }
  void SetOnDestroy(TNotifyEvent handler) { onDestroy_ = std::move(handler); }

  // Before the first Show: what kind of window to make. kEmbedded takes the
  // window to fill, kDialog its owner (0 for none).
  void SetWindowKind(platform::WindowKind kind, platform::WindowHandle parent = 0);
  platform::WindowKind WindowKind() const { return kind_; }

  // Makes the window if needed and shows it, then runs OnShow. Throws
  // EInvalidOperation "Cannot create window" when the display cannot make
  // it. Showing a visible form does nothing.
  void Show();
  // Hides the window and runs OnClose. Closing a hidden form does nothing.
  void Close();
  bool Visible() const;
  // Whether the mouse cursor shows over the window; kept for a window made
  // later.
  void SetCursorVisible(bool visible);

  // The form's input, on the main thread; the pack installs it.
  void SetOnInput(std::function<void(const platform::InputEvent&)> handler);

  // Runs OnDestroy once, then deletes the form.
  static void Release(TForm* form);
  // Runs OnDestroy unless it ran already.
  void Destroying();

  // nullptr until the first Show.
  platform::Window* Window() const override { return window_.get(); }

  // Every form alive, in creation order (the application's screen list).
  static const std::vector<TForm*>& Forms();

 protected:
  // Runs after OnClose, when Close hid the form (for the pack's own use).
  virtual void Closed() {}
  // Makes the form's window on the first Show; the display's window by
  // default. A dialog of native controls makes its own kind of window.
  // nullptr when it cannot be made.
  virtual std::unique_ptr<platform::Window> CreateFormWindow(const platform::WindowOptions& options);

 private:
  void AddControl(TControl* control) override;
  void RemoveControl(TControl* control) override;
  void DestroyWindow();

  std::string caption_;
  TColor color_ = clBtnFace;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  platform::WindowKind kind_ = platform::WindowKind::kDialog;
  platform::WindowHandle parent_ = 0;
  bool destroyed_ = false;
  bool cursorVisible_ = true;
  TNotifyEvent onShow_, onClose_, onDestroy_;
  std::function<void(const platform::InputEvent&)> onInput_;
  std::vector<TControl*> controls_;
  std::unique_ptr<platform::Window> window_;
};
