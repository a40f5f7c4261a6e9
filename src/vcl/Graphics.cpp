// TBitmap's storage: sizes, pixel formats, pixels and colour table, and the
// row conversions and raster kernels the canvas builds on.

#include "vcl/Graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "vcl/GraphicsRows.h"

namespace gd = graphics_detail;

// ---- rectangles and tools ------------------------------------------------

TRect TRect::Normalized() const {
  // Each axis is ordered on its own: (10, 0, 4, 5) becomes (4, 0, 10, 5).
  return Rect(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
              std::max(Top, Bottom));
}

TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
  // Rectangles that do not meet give crossed edges: columns 0..4 and 10..12 yield Left 10 and
  // Right 4. Pulling Right up to 10 makes the width 0 instead of -6.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TBrush::SetColor(TColor color) {
  color_ = color & kDeviceColorMask;
  // MakePattern prefers a pattern to the colour, so the pattern has to go for the new colour to
  // show.
  bitmap_ = nullptr;
}

void TBrush::Assign(const TBrush& source) {
  color_ = source.color_;
  bitmap_ = source.bitmap_;
}

// ---- row helpers ---------------------------------------------------------

namespace graphics_detail {

int64_t RowBytesFor(int64_t width, TPixelFormat format) {
  const int64_t bytesPerPixel = format == pf8bit ? 1 : format == pf24bit ? 3 : 4;
  // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, so the row is 16 long.
  return (width * bytesPerPixel + 3) / 4 * 4;
}

// Yields n device words of row y from column x0. A 32-bit row is returned in place and buffer
// stays untouched, so callers must read through the returned pointer; the other formats fill
// buffer, which needs room for n words. Nothing is checked against the bitmap's size, so the
// caller clips first.
const uint32_t* ReadRow(const TBitmap& bitmap, int y, int x0, int n, uint32_t* buffer) {
  const uint8_t* line = bitmap.ScanLine(y);
  switch (bitmap.PixelFormat()) {
    case pf32bit:
      return reinterpret_cast<const uint32_t*>(line) + x0;
    case pf24bit: {
      const uint8_t* p = line + static_cast<size_t>(x0) * 3;
      int i = 0;
      if constexpr (std::endian::native == std::endian::little) {
        // Four pixels are three little-endian words: b0 g0 r0 b1 | g1 r1 b2 g2
        // | r2 b3 g3 r3. Shifting them apart costs far less than twelve byte
        // loads.
        for (; i + 4 <= n; i += 4, p += 12) {
          uint32_t w0, w1, w2;
          std::memcpy(&w0, p, 4);
          std::memcpy(&w1, p + 4, 4);
          std::memcpy(&w2, p + 8, 4);
          // With bytes 1 to 12 in memory, w0 is 0x04030201 and w1 is 0x08070605: the first pixel
          // is 0x030201, and the second joins the top byte of w0 with the low half of w1 to
          // 0x060504.
          buffer[i] = w0 & kDeviceColorMask;
          buffer[i + 1] = (w0 >> 24) | ((w1 & 0xFFFF) << 8);
          buffer[i + 2] = (w1 >> 16) | ((w2 & 0xFF) << 16);
          buffer[i + 3] = w2 >> 8;
        }
      }
      // Takes the last one to three pixels, or the whole row on a machine that is not
      // little-endian.
      for (; i < n; ++i, p += 3) {
        buffer[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16);
      }
      return buffer;
    }
    case pf8bit: {
      const uint32_t* table = bitmap.DeviceColorTable();
      const uint8_t* p = line + x0;
      for (int i = 0; i < n; ++i) buffer[i] = table[p[i]];
      return buffer;
    }
  }
  return buffer;
}

// Scans the table for the smallest squared distance over the three channels. An exact match ends
// the search, and the strict comparison gives a tie to the lower index. On the default grey ramp
// pure blue lands on entry 85, at 170 * 170 + 2 * 85 * 85 = 43350.
uint8_t NearestIndex(const uint32_t* table, uint32_t word) {
  word &= kDeviceColorMask;
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const uint32_t t = table[i];
    if (t == word) return static_cast<uint8_t>(i);
    const int db = static_cast<int>(t & 0xFF) - static_cast<int>(word & 0xFF);
    const int dg = static_cast<int>((t >> 8) & 0xFF) - static_cast<int>((word >> 8) & 0xFF);
    const int dr = static_cast<int>((t >> 16) & 0xFF) - static_cast<int>((word >> 16) & 0xFF);
    const int distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// The counterpart of ReadRow, equally without bounds checks. It does not record the write, so
// callers follow it with MarkChanged.
void WriteRow(TBitmap& bitmap, int y, int x0, int n, const uint32_t* words) {
  uint8_t* line = bitmap.ScanLine(y);
  switch (bitmap.PixelFormat()) {
    case pf32bit: {
      uint32_t* d = reinterpret_cast<uint32_t*>(line) + x0;
      // ReadRow hands out pointers into 32-bit rows, so words may be this very place or overlap
      // it; memmove allows the overlap.
      if (d != words) std::memmove(d, words, static_cast<size_t>(n) * 4);
      return;
    }
    case pf24bit: {
      uint8_t* p = line + static_cast<size_t>(x0) * 3;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<uint8_t>(words[i]);
        p[1] = static_cast<uint8_t>(words[i] >> 8);
        p[2] = static_cast<uint8_t>(words[i] >> 16);
      }
      return;
    }
    case pf8bit: {
      const uint32_t* table = bitmap.DeviceColorTable();
      uint8_t* p = line + x0;
      // Runs of one colour are common (fills, masks): remember the last hit.
      uint32_t lastWord = table[0] ^ 1u;
      uint8_t lastIndex = 0;
      for (int i = 0; i < n; ++i) {
        if (words[i] != lastWord) {
          lastWord = words[i];
          lastIndex = NearestIndex(table, lastWord);
        }
        p[i] = lastIndex;
      }
      return;
    }
  }
}

void MakePattern(const TBrush& brush, Pattern& pattern) {
  const TBitmap* bitmap = brush.Bitmap();
  // An empty pattern bitmap counts as none, which also keeps the remainders below from dividing by
  // zero. A pattern 3 wide fills a cell row with its columns 0 1 2 0 1 2 0 1, and the next cell
  // starts at 0 again.
  if (bitmap == nullptr || bitmap->Empty()) {
    const uint32_t word = ColorToDevice(brush.Color());
    for (auto& row : pattern.cells)
      for (auto& cell : row) cell = word;
    pattern.solid = true;
    return;
  }
  // A pattern smaller than 8 x 8 repeats within the cell.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      pattern.cells[y][x] = ColorToDevice(bitmap->Pixel(x % bitmap->Width(), y % bitmap->Height()));
  pattern.solid = false;
}

// The loops below are kept plain so that the compiler vectorises them; the
// pattern loops work in blocks of 8 words, one period of the pattern.
void CombineRow(TCopyMode mode, uint32_t* dest, const uint32_t* source, int n, const uint32_t pat[8]) {
  // A negative n would turn into a huge size in memmove. dest[0] meets pat[0], so for a row that
  // starts off an 8-pixel boundary the caller must pass the pattern already rotated.
  if (n <= 0) return;
  switch (mode) {
    case cmSrcCopy:
      if (dest != source) std::memmove(dest, source, static_cast<size_t>(n) * 4);
      return;
    case cmSrcAnd:
      for (int i = 0; i < n; ++i) dest[i] &= source[i];
      return;
    case cmSrcPaint:
      for (int i = 0; i < n; ++i) dest[i] |= source[i];
      return;
    case cmDstInvert:
      // Inverting alone would set the fourth byte; with the mask, black 0 becomes white
      // 0x00FFFFFF.
      for (int i = 0; i < n; ++i) dest[i] = ~dest[i] & kDeviceColorMask;
      return;
    case cmMergeCopy: {
      int i = 0;
      for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) dest[i + k] = source[i + k] & pat[k];
      // i is a multiple of 8 here, so k restarts at 0 in step with the pattern: for n = 11, words
      // 8 to 10 take pat[0] to pat[2].
      for (int k = 0; i < n; ++i, ++k) dest[i] = source[i] & pat[k];
      return;
    }
    case cmDstAndPattern: {
      int i = 0;
      for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) dest[i + k] &= pat[k];
      for (int k = 0; i < n; ++i, ++k) dest[i] &= pat[k];
      return;
    }
  }
}

void MaskRow(uint32_t* dest, const uint32_t* source, const uint32_t* mask, int n) {
  // Each bit is picked separately, so a grey mask mixes bits and does not blend: mask 0xF0, dest
  // 0x12 and source 0x34 give 0x32.
  for (int i = 0; i < n; ++i) dest[i] = ((dest[i] & ~mask[i]) | (source[i] & mask[i])) & kDeviceColorMask;
}

void FillRow(uint32_t* dest, int n, const uint32_t pat[8]) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) dest[i + k] = pat[k];
  for (int k = 0; i < n; ++i, ++k) dest[i] = pat[k];
}

}  // namespace graphics_detail

// ---- TBitmap -------------------------------------------------------------

TBitmap::TBitmap() : canvas_(*this) {
  for (int i = 0; i < 256; ++i) colorTable_[i] = ColorToDevice(RGBColor(i, i, i));
}

TBitmap::~TBitmap() = default;

void TBitmap::Reallocate(int width, int height, TPixelFormat format) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int64_t rowBytes = gd::RowBytesFor(width, format);
  if (rowBytes * height >= gd::kMaxPixelBytes) {
    throw EOutOfMemory(std::string(vcltext::kBitmapOutOfMemory));
  }
  // An unchanged size and format leave everything alone, attached memory and the change record
  // included.
  if (width == width_ && height == height_ && format == format_) return;

  // Allocate before anything changes, so that a failure leaves the bitmap
  // as it was.
  // Zeroed, unlike a load's storage: the loops below paint pixels, not the
  // pad bytes at the end of 8- and 24-bit rows.
  PixelWords fresh;
  // One row of scratch with two uses: the buffer for converting old rows, then a row of brush
  // colour for the new area.
  std::vector<uint32_t> words;
  try {
    fresh.assign(static_cast<size_t>(rowBytes / 4 * height), 0u);
    words.resize(static_cast<size_t>(std::max(width, 1)));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(std::string(vcltext::kBitmapOutOfMemory));
  }

  // The old rows move into a throw-away bitmap that they are read from.
  TBitmap old;
  old.width_ = width_;
  old.height_ = height_;
  old.format_ = format_;
  // The row length travels with the pixels, because attached rows may be longer than their width
  // needs. When old is destroyed it frees the former own pixels, but not attached memory.
  old.rowBytes_ = rowBytes_;
  old.pixels_.swap(pixels_);
  old.external_ = external_;
  external_ = nullptr;
  // Old 8-bit rows need the table to be read as colours; this bitmap keeps its own copy for
  // writing.
  std::memcpy(old.colorTable_, colorTable_, sizeof colorTable_);

  pixels_.swap(fresh);
  width_ = width;
  height_ = height;
  format_ = format;
  rowBytes_ = static_cast<size_t>(rowBytes);

  const int keepW = std::min(width, old.width_);
  const int keepH = std::min(height, old.height_);
  if (keepW > 0 && keepH > 0) {
    // Copying bytes preserves 8-bit indices exactly. Going through colours could change an index
    // where the table holds one colour twice.
    if (old.format_ == format) {
      const size_t bytes = static_cast<size_t>(keepW) * (format == pf8bit ? 1 : format == pf24bit ? 3 : 4);
      for (int y = 0; y < keepH; ++y) std::memcpy(ScanLine(y), old.ScanLine(y), bytes);
    } else {
      for (int y = 0; y < keepH; ++y) {
        const uint32_t* row = gd::ReadRow(old, y, 0, keepW, words.data());
        gd::WriteRow(*this, y, 0, keepW, row);
      }
    }
  }
  // New area: the right part of the kept rows, then the rows below them.
  std::fill(words.begin(), words.end(), ColorToDevice(canvas_.Brush().Color()));
  for (int y = 0; y < height; ++y) {
    // Growing 4 x 3 to 6 x 5 paints rows 0 to 2 from column 4, and rows 3 and 4 from column 0.
    const int from = y < keepH ? keepW : 0;
    if (from < width) gd::WriteRow(*this, y, from, width - from, words.data());
  }
  MarkChanged(Rect(0, 0, width_, height_));
}

void TBitmap::TakeFrom(TBitmap& source) {
  if (&source == this) return;
  // Attached memory is not the source's to give away, so its pixels are copied.
  if (source.external_ != nullptr) {
    Assign(source);
  } else {
    pixels_.swap(source.pixels_);
    // After the swap source holds this bitmap's former pixels; they are freed here.
    PixelWords().swap(source.pixels_);
    external_ = nullptr;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    rowBytes_ = source.rowBytes_;
    std::memcpy(colorTable_, source.colorTable_, sizeof colorTable_);
    MarkChanged(Rect(0, 0, width_, height_));
  }
  source.external_ = nullptr;
  source.width_ = source.height_ = 0;
  source.rowBytes_ = 0;
  PixelWords().swap(source.pixels_);
  // MarkChanged ignores an empty bitmap, so the count is raised by hand.
  ++source.changeCount_;
  source.changed_ = TRect{};
}

void TBitmap::AttachPixels(uint32_t* pixels, int width, int height, int rowBytes) {
  // Swapping with an empty temporary frees the memory, where clear() would keep the capacity.
  PixelWords().swap(pixels_);
  external_ = pixels;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  format_ = pf32bit;
  rowBytes_ = static_cast<size_t>(std::max(rowBytes, 0));
  MarkChanged(Rect(0, 0, width_, height_));
}

void TBitmap::DetachPixels() {
  if (external_ == nullptr) return;
  // Allocated before any member changes, so a failure leaves the attached memory in use.
  PixelWords own;
  try {
    own.assign(static_cast<size_t>(width_) * height_, 0u);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(std::string(vcltext::kBitmapOutOfMemory));
  }
  pixels_.swap(own);
  external_ = nullptr;
  // Attached rows may carry padding; own 32-bit rows need none.
  rowBytes_ = static_cast<size_t>(width_) * 4;
  MarkChanged(Rect(0, 0, width_, height_));
}

void TBitmap::MarkChanged(const TRect& area) {
  const TRect r = IntersectRect(area.Normalized(), Rect(0, 0, width_, height_));
  if (r.IsEmpty()) return;
  ++changeCount_;
  // An empty record is replaced, not merged, or its zero corner would stretch the result to the
  // bitmap's top-left. Merging keeps one bounding box: pixels (0, 0) and (9, 9) make a 10 x 10
  // area.
  if (changed_.IsEmpty()) {
    changed_ = r;
    return;
  }
  changed_.Left = std::min(changed_.Left, r.Left);
  changed_.Top = std::min(changed_.Top, r.Top);
  changed_.Right = std::max(changed_.Right, r.Right);
  changed_.Bottom = std::max(changed_.Bottom, r.Bottom);
}

void TBitmap::SetWidth(int width) { Reallocate(width, height_, format_); }
void TBitmap::SetHeight(int height) { Reallocate(width_, height, format_); }
void TBitmap::SetSize(int width, int height) { Reallocate(width, height, format_); }
void TBitmap::SetPixelFormat(TPixelFormat format) { Reallocate(width_, height_, format); }

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  PixelWords pixels;
  // Attached memory is copied row by row into rows of the bitmap's own
  // length.
  const size_t rowBytes = source.external_ != nullptr ? static_cast<size_t>(source.width_) * 4 : source.rowBytes_;
  const size_t words = source.pixels_.size();
  try {
    // Only the word count has to agree, not the shape: 32-bit pictures of 4 x 2 and 2 x 4 both
    // take 8 words, and the size is set below. Nothing in this branch can throw after the swap, so
    // the pixels taken out are not lost.
    if (external_ == nullptr && source.external_ == nullptr && pixels_.size() == words) {
      // Memory of the same size is written over where it is: the old and
      // the new pixels are never held at once (a picture following one of
      // its size).
      pixels.swap(pixels_);
      if (words > 0) std::memcpy(pixels.data(), source.pixels_.data(), words * 4);
    } else if (source.external_ != nullptr) {
      // Packs the rows: a source 100 pixels wide with 512-byte rows is stored in rows of 400
      // bytes.
      pixels.resize(rowBytes / 4 * static_cast<size_t>(source.height_));
      for (int y = 0; y < source.height_; ++y) {
        std::memcpy(pixels.data() + rowBytes / 4 * static_cast<size_t>(y), source.ScanLine(y), rowBytes);
      }
    } else {
      pixels = source.pixels_;
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(std::string(vcltext::kBitmapOutOfMemory));
  }
  // The allocations are done by now; one that failed has left the bitmap as it was.
  pixels_.swap(pixels);
  external_ = nullptr;
  width_ = source.width_;
  height_ = source.height_;
  format_ = source.format_;
  rowBytes_ = rowBytes;
  std::memcpy(colorTable_, source.colorTable_, sizeof colorTable_);
  MarkChanged(Rect(0, 0, width_, height_));
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  uint32_t word = 0;
  // For 32-bit pixels ReadRow points into the row and leaves word at 0, so the returned pointer is
  // what counts.
  return DeviceToColor(*gd::ReadRow(*this, y, x, 1, &word));
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const uint32_t word = ColorToDevice(color);
  gd::WriteRow(*this, y, x, 1, &word);
  MarkChanged(Rect(x, y, x + 1, y + 1));
}
