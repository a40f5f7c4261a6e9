#pragma once
// The controls that sit on a form: TControl (bounds, alignment, visibility)
// and TControlCanvas, the canvas of a window's surface. Drawing a bitmap on
// a TControlCanvas presents it on the screen in one copy.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"

class TForm;

enum TAlign : uint8_t { alNone, alClient };

// A rectangle on a form. Its owner must be the form it lies on (or
// nullptr: then it lies on no form and draws nothing).
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The form the control lies on; nullptr once that form is gone.
  TForm* Form() const { return form_; }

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
  TForm* form_ = nullptr;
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

 private:
  TControl& control_;
  TBitmap converted_;  // scratch for bitmaps not in the device format
  std::vector<platform::FrameRect> rects_;  // scratch for DrawRects
};
