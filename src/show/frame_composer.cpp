#include "show/frame_composer.h"

#include <algorithm>
#include <cstring>

namespace {

// The product is taken in 64 bits because a square of 46341 pixels a side already exceeds 32 bits.
int64_t Area(const TRect& r) { return int64_t{r.Width()} * r.Height(); }

TRect Union(const TRect& a, const TRect& b) {
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

}  // namespace

void TFrameComposer::SetScreen(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // With no layers remembered, the next Note takes each one as new. Old damage goes too, since it
  // was clipped to the former size.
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
  // Boxes wholly off the screen end here, and so do those of layers without a bitmap, whose size
  // is 0.
  if (left >= right || top >= bottom) return;
  TRect r = Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom));
  // Merged with every rectangle whose union with it costs no more pixels
  // than the two apart (overlapping or nearly so), until none is left.
  for (size_t i = 0; i < damage_.size();) {
    const TRect u = Union(damage_[i], r);
    // Two 10 x 10 squares overlapping by half have a union of 150 pixels against 200 apart, so
    // they merge; touching only at a corner, their union is 400 and they stay apart.
    if (Area(u) <= Area(damage_[i]) + Area(r)) {
      r = u;
      damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(i));
      // The grown rectangle may now merge with ones already passed over, so the search starts
      // again. It ends because each merge removes an entry.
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
  // Runs to the end of the longer list, so that vanished layers are seen. Layers are matched by
  // index: one inserted at the bottom shifts the others and gets their boxes redrawn as well.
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
      // The size is compared with the remembered one because a bitmap can be resized behind the
      // same pointer.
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
  // Remembering and clearing wait until all layers are compared: a bitmap used by two layers must
  // still report its changes to the second.
  layers_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    layers_[i].layer = layers[i];
    layers_[i].Width = layers[i].Bitmap != nullptr ? layers[i].Bitmap->Width() : 0;
    layers_[i].Height = layers[i].Bitmap != nullptr ? layers[i].Bitmap->Height() : 0;
    if (layers[i].Bitmap != nullptr) layers[i].Bitmap->ClearChanged();
  }
}

namespace {

// A logo's mask "and" then its image "or" over the destination, in one
// pass: D = (D and M) or S, bit for bit what the two copies give. Device
// bitmaps only.
bool CanFuse(const TFrameLayer& mask, const TFrameLayer& image, const TBitmap& composition) {
  return mask.Mode == cmSrcAnd && image.Mode == cmSrcPaint && mask.Bitmap != nullptr && image.Bitmap != nullptr &&
         mask.Left == image.Left && mask.Top == image.Top && mask.Bitmap->Width() == image.Bitmap->Width() &&
         mask.Bitmap->Height() == image.Bitmap->Height() && mask.Bitmap->PixelFormat() == pf32bit &&
         image.Bitmap->PixelFormat() == pf32bit && composition.PixelFormat() == pf32bit;
}

// Four pixels at a time (the engine is built for size, so the compiler
// does not vectorise loops of its own accord).
typedef uint32_t Words4 __attribute__((vector_size(16)));

// D = (B and M) or S; B is D itself, or the background's row where the
// background goes straight into the logo (never copied there first).
void FusedRow(uint32_t* d, const uint32_t* b, const uint32_t* m, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Words4 bv, mv, sv;
    std::memcpy(&bv, b + i, sizeof bv);
    std::memcpy(&mv, m + i, sizeof mv);
    std::memcpy(&sv, s + i, sizeof sv);
    bv = (bv & mv) | sv;
    std::memcpy(d + i, &bv, sizeof bv);
  }
  for (; i < n; ++i) d[i] = (b[i] & m[i]) | s[i];
}

void FusedMaskImage(TBitmap& composition, const TFrameLayer& mask, const TFrameLayer& image, int64_t x0, int64_t y0,
                    int64_t x1, int64_t y1) {
  const int n = static_cast<int>(x1 - x0);
  const int sx = static_cast<int>(x0 - mask.Left);
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* d = composition.DeviceLine(static_cast<int>(y)) + x0;
    const int sy = static_cast<int>(y - mask.Top);
    const uint32_t* m = mask.Bitmap->DeviceLine(sy) + sx;
    const uint32_t* s = image.Bitmap->DeviceLine(sy) + sx;
    FusedRow(d, d, m, s, n);
  }
}

// Asks for the n words from p ahead of their use, a cache line at a time
// (to be written: for writing).
void Prefetch(const uint32_t* p, int64_t n, bool write = false) {
  for (int64_t x = 0; x < n; x += 16) {
    if (write) {
      __builtin_prefetch(p + x, 1);
    } else {
      __builtin_prefetch(p + x);
    }
  }
}

}  // namespace

size_t TFrameComposer::BackgroundWithFirstLogo(TBitmap& composition, const TRect& r) const {
  // The background: a device bitmap at 0,0 over all of r, copied.
  const TFrameLayer& bg = layers_.empty() ? TFrameLayer{} : layers_[0].layer;
  if (bg.Bitmap == nullptr || bg.Bitmap == &composition || bg.Mode != cmSrcCopy || bg.Left != 0 || bg.Top != 0 ||
      bg.Bitmap->PixelFormat() != pf32bit || bg.Bitmap->Width() < r.Right || bg.Bitmap->Height() < r.Bottom ||
      composition.Width() < r.Right || composition.Height() < r.Bottom) {
    return 0;
  }
  // Layers that miss r draw nothing in it; the first one that does not
  // must be a mask and its image. Its part of r, clipped as the canvas
  // clips:
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  size_t i = 1;
  for (; i + 1 < layers_.size(); ++i) {
    const TFrameLayer& l = layers_[i].layer;
    if (l.Bitmap == nullptr) continue;
    x0 = std::max<int64_t>({r.Left, l.Left, 0});
    y0 = std::max<int64_t>({r.Top, l.Top, 0});
    x1 = std::min<int64_t>(r.Right, int64_t{l.Left} + l.Bitmap->Width());
    y1 = std::min<int64_t>(r.Bottom, int64_t{l.Top} + l.Bitmap->Height());
    if (x0 < x1 && y0 < y1) break;
  }
  if (i + 1 >= layers_.size() || !CanFuse(layers_[i].layer, layers_[i + 1].layer, composition)) return 0;
  const TFrameLayer& mask = layers_[i].layer;
  const TFrameLayer& image = layers_[i + 1].layer;
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint32_t* d = composition.DeviceLine(y);
    const uint32_t* b = bg.Bitmap->DeviceLine(y);
    // Two rows ahead: the rows of a frame lie a screen's width apart, too
    // far for the processor to fetch them of its own accord.
    if (y + 2 < r.Bottom) {
      Prefetch(bg.Bitmap->DeviceLine(y + 2) + r.Left, r.Right - r.Left);
      Prefetch(composition.DeviceLine(y + 2) + r.Left, r.Right - r.Left, true);
      if (y + 2 >= y0 && y + 2 < y1) {
        const int ny = static_cast<int>(y + 2 - mask.Top);
        Prefetch(mask.Bitmap->DeviceLine(ny) + (x0 - mask.Left), x1 - x0);
        Prefetch(image.Bitmap->DeviceLine(ny) + (x0 - mask.Left), x1 - x0);
      }
    }
    // Rows outside the logo are copied whole; in its rows the columns
    // left and right of it.
    const bool logoRow = y >= y0 && y < y1;
    const int64_t from = logoRow ? x0 : r.Right;
    std::memcpy(d + r.Left, b + r.Left, static_cast<size_t>(from - r.Left) * 4);
    if (!logoRow) continue;
    const int sy = static_cast<int>(y - mask.Top);
    const int64_t sx = x0 - mask.Left;
    FusedRow(d + x0, b + x0, mask.Bitmap->DeviceLine(sy) + sx, image.Bitmap->DeviceLine(sy) + sx,
             static_cast<int>(x1 - x0));
    std::memcpy(d + x1, b + x1, static_cast<size_t>(r.Right - x1) * 4);
  }
  return i + 2;
}

const std::vector<TRect>* TFrameComposer::TakeWholeLayer(const TBitmap& layer, TBitmap& composition) {
  if (layers_.size() != 1 || damage_.size() != 1) return nullptr;
  const TNoted& noted = layers_[0];
  if (noted.layer.Bitmap != &layer || noted.layer.Mode != cmSrcCopy || noted.layer.Left != 0 || noted.layer.Top != 0 ||
      noted.Width != width_ || noted.Height != height_ || !(damage_[0] == Rect(0, 0, width_, height_)) ||
      composition.Width() < width_ || composition.Height() < height_ || composition.PixelFormat() != pf32bit)
    return nullptr;
  composed_.swap(damage_);
  damage_.clear();
  composition.ClearChanged();
  return &composed_;
}

const std::vector<TRect>& TFrameComposer::Compose(TBitmap& composition) {
  composed_.swap(damage_);
  damage_.clear();
  TCanvas& canvas = composition.Canvas();
  for (const TRect& r : composed_) {
    for (size_t i = BackgroundWithFirstLogo(composition, r); i < layers_.size(); ++i) {
      const TNoted& noted = layers_[i];
      if (noted.layer.Bitmap == nullptr) continue;
      // The part of the layer's box inside r, in 64 bits: the box may lie
      // anywhere.
      const int64_t left = noted.layer.Left, top = noted.layer.Top;
      const int64_t x0 = std::max<int64_t>(r.Left, left), y0 = std::max<int64_t>(r.Top, top);
      const int64_t x1 = std::min<int64_t>(r.Right, left + noted.Width);
      const int64_t y1 = std::min<int64_t>(r.Bottom, top + noted.Height);
      if (x0 >= x1 || y0 >= y1) continue;
      if (i + 1 < layers_.size() && CanFuse(noted.layer, layers_[i + 1].layer, composition)) {
        // Clipped to the composition and the bitmaps too, as the canvas clips.
        const int64_t cx1 = std::min<int64_t>({x1, composition.Width(), left + noted.layer.Bitmap->Width()});
        const int64_t cy1 = std::min<int64_t>({y1, composition.Height(), top + noted.layer.Bitmap->Height()});
        const int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
        if (cx0 < cx1 && cy0 < cy1) FusedMaskImage(composition, noted.layer, layers_[i + 1].layer, cx0, cy0, cx1, cy1);
        ++i;
        continue;
      }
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
