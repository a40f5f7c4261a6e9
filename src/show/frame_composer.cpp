#include "show/frame_composer.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t Area(const TRect& r) { return int64_t{r.Width()} * r.Height(); }

TRect Union(const TRect& a, const TRect& b) {
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

// One layer's part of a row, as the canvas draws it: copy, and, or. Plain
// loops, which the compiler vectorises.
void CombineSpan(TCopyMode mode, uint32_t* dest, const uint32_t* source, int n) {
  switch (mode) {
    case cmSrcAnd:
      for (int k = 0; k < n; ++k) dest[k] &= source[k];
      return;
    case cmSrcPaint:
      for (int k = 0; k < n; ++k) dest[k] |= source[k];
      return;
    default:
      std::memcpy(dest, source, static_cast<size_t>(n) * 4);
      return;
  }
}

}  // namespace

void TFrameComposer::SetScreen(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  layers_.clear();
  damage_.clear();
  InvalidateAll();
}

void TFrameComposer::AddDamage(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Clipped to the screen in 64 bits: a box may lie anywhere.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, width_);
  bottom = std::min<int64_t>(bottom, height_);
  if (left >= right || top >= bottom) return;
  TRect r = Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom));
  // Merged with every rectangle whose union with it costs no more pixels
  // than the two apart (overlapping or nearly so), until none is left.
  for (size_t i = 0; i < damage_.size();) {
    const TRect u = Union(damage_[i], r);
    if (Area(u) <= Area(damage_[i]) + Area(r)) {
      r = u;
      damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
      continue;
    }
    ++i;
  }
  damage_.push_back(r);
  if (damage_.size() > kMaxRects) {
    TRect all = damage_.front();
    for (const TRect& d : damage_) all = Union(all, d);
    damage_.assign(1, all);
  }
}

void TFrameComposer::AddBox(const TNoted& noted) {
  AddDamage(noted.layer.Left, noted.layer.Top, int64_t{noted.layer.Left} + noted.Width,
            int64_t{noted.layer.Top} + noted.Height);
}

void TFrameComposer::Note(const TFrameLayer* layers, int count) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  for (size_t i = 0; i < std::max(n, layers_.size()); ++i) {
    TNoted now;
    if (i < n) {
      now.layer = layers[i];
      now.Width = now.layer.Bitmap != nullptr ? now.layer.Bitmap->Width() : 0;
      now.Height = now.layer.Bitmap != nullptr ? now.layer.Bitmap->Height() : 0;
    }
    if (i >= layers_.size()) {
      AddBox(now);
    } else if (i >= n) {
      AddBox(layers_[i]);
    } else {
      const TNoted& was = layers_[i];
      if (was.layer.Bitmap == now.layer.Bitmap && was.layer.Left == now.layer.Left &&
          was.layer.Top == now.layer.Top && was.layer.Mode == now.layer.Mode && was.Width == now.Width &&
          was.Height == now.Height) {
        if (now.layer.Bitmap != nullptr) {
          const TRect& c = now.layer.Bitmap->Changed();
          if (!c.IsEmpty()) {
            AddDamage(int64_t{now.layer.Left} + c.Left, int64_t{now.layer.Top} + c.Top,
                      int64_t{now.layer.Left} + c.Right, int64_t{now.layer.Top} + c.Bottom);
          }
        }
      } else {
        AddBox(was);
        AddBox(now);
      }
    }
  }
  layers_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    layers_[i].layer = layers[i];
    layers_[i].Width = layers[i].Bitmap != nullptr ? layers[i].Bitmap->Width() : 0;
    layers_[i].Height = layers[i].Bitmap != nullptr ? layers[i].Bitmap->Height() : 0;
    if (layers[i].Bitmap != nullptr) layers[i].Bitmap->ClearChanged();
  }
}

bool TFrameComposer::ComposeRows(TBitmap& composition, const TRect& r) {
  // The layers' parts inside r, bottom first. A mask (and) followed by its
  // image (or) over the same box is one pass over the row.
  struct TSpan {
    const TBitmap* bitmap;
    int32_t x0, x1, y0, y1;  // the part inside r, in screen coordinates
    int32_t left, top;       // the layer's place
    TCopyMode mode;
    const TBitmap* paint;    // the image painted over a mask in the same pass
  };
  TSpan spans[kMaxRowLayers];
  int count = 0;
  for (const TNoted& noted : layers_) {
    const TBitmap* bitmap = noted.layer.Bitmap;
    if (bitmap == nullptr) continue;
    const int64_t left = noted.layer.Left, top = noted.layer.Top;
    const int64_t x0 = std::max<int64_t>(r.Left, left), y0 = std::max<int64_t>(r.Top, top);
    const int64_t x1 = std::min<int64_t>(r.Right, left + noted.Width);
    const int64_t y1 = std::min<int64_t>(r.Bottom, top + noted.Height);
    if (x0 >= x1 || y0 >= y1) continue;
    // Only device bitmaps with the plain source operations go row by row.
    const TCopyMode mode = noted.layer.Mode;
    if (bitmap == &composition || bitmap->PixelFormat() != pf32bit ||
        (mode != cmSrcCopy && mode != cmSrcAnd && mode != cmSrcPaint) || count == kMaxRowLayers) {
      return false;
    }
    const TSpan span{bitmap, static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0),
                     static_cast<int32_t>(y1), noted.layer.Left, noted.layer.Top, mode, nullptr};
    if (count > 0 && mode == cmSrcPaint) {
      TSpan& below = spans[count - 1];
      if (below.mode == cmSrcAnd && below.paint == nullptr && below.left == span.left && below.top == span.top &&
          below.x0 == span.x0 && below.x1 == span.x1 && below.y0 == span.y0 && below.y1 == span.y1) {
        below.paint = bitmap;
        continue;
      }
    }
    spans[count++] = span;
  }
  // One layer alone is one copy: the canvas does that best.
  if (count < 2) return false;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint32_t* row = composition.DeviceLine(y);
    for (int i = 0; i < count; ++i) {
      const TSpan& s = spans[i];
      if (y < s.y0 || y >= s.y1) continue;
      uint32_t* dest = row + s.x0;
      const int n = s.x1 - s.x0;
      const int sx = s.x0 - s.left;
      const uint32_t* source = s.bitmap->DeviceLine(y - s.top) + sx;
      if (s.paint != nullptr) {
        const uint32_t* image = s.paint->DeviceLine(y - s.top) + sx;
        for (int k = 0; k < n; ++k) dest[k] = (dest[k] & source[k]) | image[k];
      } else {
        CombineSpan(s.mode, dest, source, n);
      }
    }
  }
  composition.MarkChanged(r);
  return true;
}

const std::vector<TRect>& TFrameComposer::Compose(TBitmap& composition) {
  composed_.swap(damage_);
  damage_.clear();
  TCanvas& canvas = composition.Canvas();
  const bool deviceRows = composition.PixelFormat() == pf32bit;
  for (const TRect& r : composed_) {
    // Row by row, each row of r passes through every layer while it is in
    // the cache; the same operations in the same order on every pixel.
    if (deviceRows && ComposeRows(composition, r)) continue;
    for (const TNoted& noted : layers_) {
      if (noted.layer.Bitmap == nullptr) continue;
      // The part of the layer's box inside r, in 64 bits: the box may lie
      // anywhere.
      const int64_t left = noted.layer.Left, top = noted.layer.Top;
      const int64_t x0 = std::max<int64_t>(r.Left, left), y0 = std::max<int64_t>(r.Top, top);
      const int64_t x1 = std::min<int64_t>(r.Right, left + noted.Width);
      const int64_t y1 = std::min<int64_t>(r.Bottom, top + noted.Height);
      if (x0 >= x1 || y0 >= y1) continue;
      canvas.CopyRect(Rect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                           static_cast<int32_t>(y1)),
                      *noted.layer.Bitmap,
                      Rect(static_cast<int32_t>(x0 - left), static_cast<int32_t>(y0 - top),
                           static_cast<int32_t>(x1 - left), static_cast<int32_t>(y1 - top)),
                      noted.layer.Mode);
    }
  }
  // The composition's own record of changes is of no use to anybody.
  composition.ClearChanged();
  return composed_;
}
