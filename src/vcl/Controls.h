#pragma once
// The controls that sit on a form: TControl (bounds, alignment, visibility)
// and TControlCanvas, the canvas of a window's surface. Drawing a bitmap on
// a TControlCanvas presents it on the screen in one copy. A control knows
// its form only as a TControlHost (what TForm offers its controls), so the
// controls do not depend on the forms.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"

class TControl;

enum TAlign : uint8_t { alNone, alClient };

// What a control sees of the form it lies on: the form's client size, its
// window, and the form's list of its controls. TForm is the one host.
class TControlHost : public TComponent {
 public:
  // The window's client size once it exists, the stored size before.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // nullptr until the form's window is made.
  virtual platform::Window* Window() const = 0;

 protected:
  explicit TControlHost(TComponent* owner) : TComponent(owner) {}

 private:
  friend class TControl;
  // A control made with the host as its owner joins the list; one deleted
  // before the host leaves it.
  virtual void AddControl(TControl* control) = 0;
  virtual void RemoveControl(TControl* control) = 0;
};

// A rectangle on a form. Its owner must be the form it lies on (or
// nullptr: then it lies on no form and draws nothing).
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The form the control lies on; nullptr once that form is gone.
  TControlHost* Form() const { return form_; }

  // With alClient the bounds follow the form's client area.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

 protected:
  // The form's window was made, or is going (Form()->Window() is then
  // nullptr, and the window still exists until this returns).
  virtual void WindowChanged() {}
  virtual void BoundsChanged() {}
  virtual void VisibleChanged() {}
  // Draws the control's own picture; the form calls it when its window is
  // shown. Controls that others draw on draw nothing here.
  virtual void Paint() {}

 private:
  friend class TForm;
  TControlHost* form_ = nullptr;
  TAlign align_ = alNone;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
};

// The canvas of a control's window area. Draw presents the bitmap at x, y
// relative to the control, clipped to the control; a 32-bit bitmap goes to
// the screen in one copy, other formats are converted first. Nothing
// happens while the form has no window.
class TControlCanvas {
 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}
  TControlCanvas(const TControlCanvas&) = delete;
  TControlCanvas& operator=(const TControlCanvas&) = delete;

  void Draw(int x, int y, const TBitmap& source);
  // Presents only the given rectangles (in the bitmap's pixels, clipped to
  // it and to the control) of a 32-bit bitmap placed at the control's
  // top-left corner; the rest of the control keeps what it showed. Other
  // formats are drawn whole, as Draw does.
  void DrawRects(const TBitmap& source, const TRect* rects, int count);
  // Hands the window a call that draws a frame on this canvas once the
  // frame is seen: at once on a screen, later on a window that is only
  // looked at now and then (see platform::Window::PresentWhenSeen). Nothing
  // happens while the form has no window.
  void DrawWhenSeen(std::function<void()> draw);
  // Composes frames where they are shown: when the window lends memory for
  // a frame of frame's size (32-bit) at this control, which lies at the
  // window's top-left corner, frame's pixels become that memory, so that
  // DrawRects of it later copies nothing; when it lends none (any more),
  // frame gets memory of its own. True when frame's pixels were replaced
  // (their content is not the frame's): the caller draws the frame whole.
  bool ShareFrame(TBitmap& frame);

 private:
  TControl& control_;
  TBitmap converted_;  // scratch for bitmaps not in the device format
  std::vector<platform::FrameRect> rects_;  // scratch for DrawRects
  uint64_t sharedGeneration_ = 0;           // of the memory ShareFrame lent
};
