/*
 * Controls keep a rectangle, an alignment and a visibility flag, and a control's canvas turns
 * bitmap drawing into present calls on the form's window. A control joins its host's list in the
 * constructor and leaves it in the destructor. The position and size getters resolve client
 * alignment at each call, so the canvas clips to the current area. Drawing takes one of two
 * routes: a whole bitmap, converted when necessary, or chosen rectangles of a 32-bit frame.
 * ShareFrame may make the window's memory the frame's pixels, and has to run before the frame is
 * composed.
 */
#include "vcl/Controls.h"

#include <algorithm>

TControl::TControl(TComponent* owner) : TComponent(owner) {
  form_ = dynamic_cast<TControlHost*>(owner);
  if (form_ != nullptr) form_->AddControl(this);
}

TControl::~TControl() {
  // Relies on form_ being nullptr once the form is gone; otherwise this would call into a
  // destroyed host.
  if (form_ != nullptr) form_->RemoveControl(this);
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  BoundsChanged();
}

// The stored bounds stay untouched under alClient, so a return to alNone brings them back.
int TControl::Left() const { return align_ == alClient ? 0 : left_; }
int TControl::Top() const { return align_ == alClient ? 0 : top_; }
int TControl::Width() const {
  return align_ == alClient && form_ != nullptr ? form_->ClientWidth() : width_;
}
int TControl::Height() const {
  return align_ == alClient && form_ != nullptr ? form_->ClientHeight() : height_;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  BoundsChanged();
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  VisibleChanged();
}

void TControlCanvas::DrawRects(const TBitmap& source, const TRect* rects, int count) {
  if (source.PixelFormat() != pf32bit) {
    Draw(0, 0, source);
    return;
  }
  TControlHost* form = control_.Form();
  if (form == nullptr || form->Window() == nullptr || !control_.Visible() || source.Empty()) return;
  // The control's area of the frame; each rectangle is cut to it.
  const TRect visible = Rect(0, 0, std::min(source.Width(), control_.Width()), std::min(source.Height(), control_.Height()));
  rects_.clear();
  for (int i = 0; i < count; ++i) {
    // Normalised first, because IntersectRect takes its arguments as given. In a visible area 100
    // wide, columns 90..120 become 90..100, a width of 10.
    const TRect r = IntersectRect(rects[i].Normalized(), visible);
    if (!r.IsEmpty()) rects_.push_back(platform::FrameRect{r.Left, r.Top, r.Width(), r.Height()});
  }
  if (rects_.empty()) return;
  form->Window()->PresentRects(source.DeviceLine(0), visible.Right, visible.Bottom, source.RowBytes(), rects_.data(),
                               static_cast<int>(rects_.size()), control_.Left(), control_.Top());
}

bool TControlCanvas::ShareFrame(TBitmap& frame) {
  TControlHost* form = control_.Form();
  platform::FrameSurface surface;
  // The frame lies wholly in the control, and the control at the corner.
  if (form != nullptr && form->Window() != nullptr && control_.Visible() && control_.Left() == 0 &&
      control_.Top() == 0 && control_.Width() >= frame.Width() && control_.Height() >= frame.Height() &&
      frame.PixelFormat() == pf32bit && !frame.Empty()) {
    surface = form->Window()->FrameSurfaceFor(frame.Width(), frame.Height());
  }
  if (surface.pixels == nullptr) {
    // Nothing is lent: a frame with its own pixels stays as it is, while an attached one must let
    // go of the window's memory.
    if (frame.AttachedPixels() == nullptr) return false;
    frame.DetachPixels();
    return true;
  }
  // An equal address does not prove equal memory, so the generation is compared too; a new one at
  // the old address attaches again.
  if (frame.AttachedPixels() == surface.pixels && sharedGeneration_ == surface.generation) return false;
  frame.AttachPixels(surface.pixels, frame.Width(), frame.Height(), surface.stride);
  sharedGeneration_ = surface.generation;
  return true;
}

void TControlCanvas::DrawWhenSeen(std::function<void()> draw) {
  TControlHost* form = control_.Form();
  if (form == nullptr || form->Window() == nullptr) return;
  form->Window()->PresentWhenSeen(std::move(draw));
}

void TControlCanvas::Draw(int x, int y, const TBitmap& source) {
  TControlHost* form = control_.Form();
  if (form == nullptr || form->Window() == nullptr || !control_.Visible() || source.Empty()) return;
  const TBitmap* frame = &source;
  if (source.PixelFormat() != pf32bit) {
    converted_.Assign(source);
    converted_.SetPixelFormat(pf32bit);
    frame = &converted_;
  }
  // Clip to the control: only its own area of the window is drawn on.
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + frame->Width(), control_.Width());
  const int y1 = std::min(y + frame->Height(), control_.Height());
  if (x0 >= x1 || y0 >= y1) return;
  // With x = -10, a frame 100 wide and a control 80 wide, x0 is 0 and x1 is 80: the copy starts at
  // source column 10 and takes 80 pixels.
  const uint32_t* first = frame->DeviceLine(y0 - y) + (x0 - x);
  form->Window()->Present(first, x1 - x0, y1 - y0, frame->RowBytes(), control_.Left() + x0,
                          control_.Top() + y0);
}
