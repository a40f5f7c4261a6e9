#pragma once
// TPaintBox (a control whose canvas is the window surface) and TPanel (a
// child window; the video panel, whose pixels come from a media device).
// Main thread only.

#include <memory>

#include "platform/display.h"
#include "vcl/Controls.h"

class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* owner);
  ~TPaintBox() override;
  // Drawing a bitmap here presents it (see TControlCanvas).
  TControlCanvas& Canvas() { return canvas_; }

 private:
  TControlCanvas canvas_;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };

// A child window over the form's surface. While the form has a window the
// panel has a platform video panel of its bounds, filled with its colour
// until a media device shows a frame in it.
class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* owner);
  ~TPanel() override;

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel) { bevelOuter_ = bevel; }

  // The display target for a media player: 0 while the form has no window.
  platform::WindowHandle Handle();
  // The platform panel; nullptr while the form has no window.
  platform::VideoPanel* VideoPanel() { return panel_.get(); }

 protected:
  void WindowChanged() override;
  void BoundsChanged() override;
  void VisibleChanged() override;

 private:
  void Apply();
  TColor color_ = 0xF0F0F0;
  TBevelCut bevelOuter_ = bvRaised;
  std::unique_ptr<platform::VideoPanel> panel_;
};

// A picture on the form. With Center the picture is drawn at its own size
// in the middle of the control (clipped when the control is smaller);
// otherwise at its top-left corner.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TBitmap& Picture() { return picture_; }
  bool Center() const { return center_; }
  void SetCenter(bool center) { center_ = center; }

 protected:
  void Paint() override;

 private:
  TBitmap picture_;
  TControlCanvas canvas_;
  bool center_ = false;
};
