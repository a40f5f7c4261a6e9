#pragma once
// TFrameComposer: the saver's frame composition, redrawn only where it
// changed. Each tick the form notes the layers of the frame (the
// background, then each logo's mask and image, each a bitmap at a place
// with a raster operation); the composer works out the rectangles of the
// screen in which the frame can differ from the one composed before, and
// Compose redraws just those, every layer clipped to each rectangle. A
// pixel's colour depends only on the layers' pixels over it, so the result
// is the same, byte for byte, as drawing every layer whole.
//
// What changed, per layer: a layer with the same bitmap, size, place and
// operation as in the last frame noted, the area its bitmap's Changed
// reports; any other layer (moved, resized, a new or a vanished one), its
// old and its new box. Note clears the bitmaps' Changed.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"

struct TFrameLayer {
  TBitmap* Bitmap = nullptr;
  int32_t Left = 0;
  int32_t Top = 0;
  TCopyMode Mode = cmSrcCopy;
};

class TFrameComposer {
 public:
  // The screen's size; rectangles are kept inside it. Marks it all changed.
  void SetScreen(int32_t width, int32_t height);
  // The layers of the next frame, bottom first. The composer keeps the
  // pointers: the bitmaps must live, and keep their pixels, until Compose.
  void Note(const TFrameLayer* layers, int count);
  // A rectangle of the screen to redraw as well (where a child window lay).
  void AddDamage(int64_t left, int64_t top, int64_t right, int64_t bottom);
  // The whole screen is redrawn next time.
  void InvalidateAll() { AddDamage(0, 0, width_, height_); }
  // Something is to be redrawn.
  bool Pending() const { return !damage_.empty(); }
  // Redraws the changed rectangles in composition (the screen's size) from
  // the layers noted last, and returns them; the next frame starts with
  // none.
  const std::vector<TRect>& Compose(TBitmap& composition);
  // When the whole screen is to be redrawn from layer alone, noted as a
  // bitmap of the screen's size copied at 0,0: takes the damage as Compose
  // does and returns the rectangles (the whole screen), which the caller
  // fills with the layer's pixels itself. Null, and nothing taken,
  // otherwise.
  const std::vector<TRect>* TakeWholeLayer(const TBitmap& layer, TBitmap& composition);

  // More rectangles than this are merged into their bounding box: beyond
  // it the bookkeeping costs more than the pixels saved.
  static constexpr size_t kMaxRects = 24;

 private:
  struct TNoted {
    TFrameLayer layer;
    int32_t Width = 0;
    int32_t Height = 0;
  };
  void AddBox(const TNoted& noted);
  // Draws the background and the first masked logo over r together, row
  // by row: the background's pixels go straight into the logo's
  // combination where the logo lies and are copied elsewhere in r. Returns
  // the index of the layer to go on with, or 0 when r's layers are not of
  // that kind (they are then drawn one by one).
  size_t BackgroundWithFirstLogo(TBitmap& composition, const TRect& r) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<TNoted> layers_;
  std::vector<TRect> damage_;
  std::vector<TRect> composed_;
};
