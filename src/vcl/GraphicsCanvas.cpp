// TCanvas: fills, draws, copies and stretches with raster operations. Every
// operation clips once, up front, and then runs plain row loops.

#include <algorithm>
#include <cstring>

#include "vcl/Graphics.h"
#include "vcl/GraphicsRows.h"

namespace gd = graphics_detail;

namespace {

bool IsKnownMode(TCopyMode mode) {
  switch (mode) {
    case cmSrcCopy:
    case cmSrcAnd:
    case cmSrcPaint:
    case cmDstInvert:
    case cmMergeCopy:
    case cmDstAndPattern:
      return true;
  }
  return false;
}

// Where source rows come from: the source bitmap itself, or a block of
// device words copied out of it when the source is the destination and the
// two areas overlap.
struct SourceRows {
  const TBitmap* bitmap = nullptr;
  const uint32_t* block = nullptr;
  int blockLeft = 0;
  int blockTop = 0;
  int blockWidth = 0;

  const uint32_t* Row(int y, int x0, int n, uint32_t* buffer) const {
    if (block != nullptr) {
      return block + static_cast<size_t>(y - blockTop) * static_cast<size_t>(blockWidth) +
             (x0 - blockLeft);
    }
    return gd::ReadRow(*bitmap, y, x0, n, buffer);
  }
};

// Copies rows top..bottom-1, columns left..right-1 of bitmap into block.
void CopyBlock(const TBitmap& bitmap, int left, int top, int right, int bottom,
               std::vector<uint32_t>& block, std::vector<uint32_t>& buffer, SourceRows& rows) {
  const int width = right - left;
  uint32_t* out = gd::Grow(block, static_cast<size_t>(width) * (bottom - top));
  uint32_t* conv = gd::Grow(buffer, static_cast<size_t>(width));
  for (int y = top; y < bottom; ++y, out += width) {
    std::memcpy(out, gd::ReadRow(bitmap, y, left, width, conv), static_cast<size_t>(width) * 4);
  }
  rows.block = block.data();
  rows.blockLeft = left;
  rows.blockTop = top;
  rows.blockWidth = width;
}

// Destination offsets [first, last) along one axis that lie inside the
// destination and whose source offset i * slen / dlen lies inside the source.
// The map is monotonic, so they form one run. All magnitudes are below 2^31,
// so every product stays below 2^63.
struct Axis {
  int64_t first;
  int64_t last;
};
Axis ValidRange(int64_t dstart, int64_t dlen, int64_t dsize, int64_t sstart, int64_t slen,
                int64_t ssize) {
  Axis r{std::max<int64_t>(0, -dstart), std::min<int64_t>(dlen, dsize - dstart)};
  // First i with sstart + floor(i * slen / dlen) >= 0.
  if (sstart < 0) r.first = std::max(r.first, ((-sstart) * dlen + slen - 1) / slen);
  // Last i with floor(i * slen / dlen) <= ssize - 1 - sstart, i.e.
  // i * slen < (ssize - sstart) * dlen.
  const int64_t room = ssize - sstart;
  if (room <= 0) return Axis{0, 0};
  r.last = std::min(r.last, (room * dlen + slen - 1) / slen);
  return r;
}

}  // namespace

TCanvas::TCanvas(TBitmap& owner) : bitmap_(&owner), scratch_(std::make_unique<Scratch>()) {}
TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect) {
  TBitmap& dest = *bitmap_;
  const TRect r = IntersectRect(rect.Normalized(), Rect(0, 0, dest.Width(), dest.Height()));
  if (r.IsEmpty()) return;
  dest.MarkChanged(r);
  gd::Pattern pattern;
  gd::MakePattern(brush_, pattern);
  const int n = r.Right - r.Left;
  uint32_t* buffer = dest.PixelFormat() == pf32bit ? nullptr : gd::Grow(scratch_->destRow, n);
  uint32_t pat[8];
  for (int y = r.Top; y < r.Bottom; ++y) {
    gd::PatternRow(pattern, r.Left, y, pat);
    if (buffer == nullptr) {
      gd::FillRow(dest.DeviceLine(y) + r.Left, n, pat);
    } else {
      gd::FillRow(buffer, n, pat);
      gd::WriteRow(dest, y, r.Left, n, buffer);
    }
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& source) { Draw(x, y, source, copyMode_); }

void TCanvas::Draw(int x, int y, const TBitmap& source, TCopyMode mode) {
  const int64_t right = int64_t{x} + source.Width();
  const int64_t bottom = int64_t{y} + source.Height();
  // A picture placed so far out that its far edge leaves the coordinate
  // range cannot reach the bitmap anyway.
  if (right > INT32_MAX || bottom > INT32_MAX) return;
  CopyRect(Rect(x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)), source,
           Rect(0, 0, source.Width(), source.Height()), mode);
}

void TCanvas::CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect) {
  CopyRect(destRect, *source.bitmap_, sourceRect, copyMode_);
}

void TCanvas::CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  CopyRect(destRect, source, sourceRect, copyMode_);
}

void TCanvas::StretchDraw(const TRect& destRect, const TBitmap& source) {
  CopyRect(destRect, source, Rect(0, 0, source.Width(), source.Height()), copyMode_);
}

void TCanvas::MaskDraw(int x, int y, const TBitmap& source, const TBitmap& mask) {
  const int64_t right = int64_t{x} + source.Width();
  const int64_t bottom = int64_t{y} + source.Height();
  // As in Draw: a far edge beyond the coordinate range lies off the bitmap.
  if (right > INT32_MAX || bottom > INT32_MAX) return;
  MaskCopy(Rect(x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)), source,
           Point(0, 0), mask, Point(0, 0));
}

void TCanvas::MaskCopy(const TRect& destRect, const TBitmap& source, TPoint sourceOrigin,
                       const TBitmap& mask, TPoint maskOrigin) {
  TBitmap& dest = *bitmap_;
  const TRect d = destRect.Normalized();
  // Destination (x, y) takes source (x + sx, y + sy) and mask (x + mx, y + my).
  const int64_t sx = int64_t{sourceOrigin.X} - d.Left, sy = int64_t{sourceOrigin.Y} - d.Top;
  const int64_t mx = int64_t{maskOrigin.X} - d.Left, my = int64_t{maskOrigin.Y} - d.Top;
  const int64_t x0 = std::max({int64_t{d.Left}, int64_t{0}, -sx, -mx});
  const int64_t x1 = std::min({int64_t{d.Right}, int64_t{dest.Width()}, source.Width() - sx,
                               mask.Width() - mx});
  const int64_t y0 = std::max({int64_t{d.Top}, int64_t{0}, -sy, -my});
  const int64_t y1 = std::min({int64_t{d.Bottom}, int64_t{dest.Height()}, source.Height() - sy,
                               mask.Height() - my});
  if (x1 <= x0 || y1 <= y0) return;
  dest.MarkChanged(Rect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                        static_cast<int32_t>(y1)));
  const int n = static_cast<int>(x1 - x0);
  Scratch& scratch = *scratch_;

  // A source or mask that is the destination itself, read at other places
  // than the ones written, is copied out first.
  SourceRows sourceRows, maskRows;
  sourceRows.bitmap = &source;
  maskRows.bitmap = &mask;
  auto overlaps = [&](const TBitmap& bitmap, int64_t ox, int64_t oy) {
    return &bitmap == &dest && (ox != 0 || oy != 0) && x0 + ox < x1 && x1 + ox > x0 &&
           y0 + oy < y1 && y1 + oy > y0;
  };
  if (overlaps(source, sx, sy)) {
    CopyBlock(source, static_cast<int>(x0 + sx), static_cast<int>(y0 + sy), static_cast<int>(x1 + sx),
              static_cast<int>(y1 + sy), scratch.selfCopy, scratch.sourceRow, sourceRows);
  }
  if (overlaps(mask, mx, my)) {
    CopyBlock(mask, static_cast<int>(x0 + mx), static_cast<int>(y0 + my), static_cast<int>(x1 + mx),
              static_cast<int>(y1 + my), scratch.maskCopy, scratch.maskRow, maskRows);
  }
  uint32_t* sourceBuffer = gd::Grow(scratch.sourceRow, static_cast<size_t>(n));
  uint32_t* maskBuffer = gd::Grow(scratch.maskRow, static_cast<size_t>(n));
  const bool deviceDest = dest.PixelFormat() == pf32bit;
  uint32_t* destBuffer = deviceDest ? nullptr : gd::Grow(scratch.destRow, static_cast<size_t>(n));
  for (int64_t y = y0; y < y1; ++y) {
    const int row = static_cast<int>(y);
    const uint32_t* s = sourceRows.Row(static_cast<int>(y + sy), static_cast<int>(x0 + sx), n, sourceBuffer);
    const uint32_t* m = maskRows.Row(static_cast<int>(y + my), static_cast<int>(x0 + mx), n, maskBuffer);
    if (deviceDest) {
      gd::MaskRow(dest.DeviceLine(row) + x0, s, m, n);
    } else {
      gd::ReadRow(dest, row, static_cast<int>(x0), n, destBuffer);
      gd::MaskRow(destBuffer, s, m, n);
      gd::WriteRow(dest, row, static_cast<int>(x0), n, destBuffer);
    }
  }
}

void TCanvas::CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                       TCopyMode mode) {
  if (!IsKnownMode(mode)) return;
  TBitmap& dest = *bitmap_;
  const TRect d = destRect.Normalized();
  const TRect s = sourceRect.Normalized();
  // Widths in 64 bits: a rectangle may span the whole 32-bit range.
  const int64_t dw = int64_t{d.Right} - d.Left, dh = int64_t{d.Bottom} - d.Top;
  const int64_t sw = int64_t{s.Right} - s.Left, sh = int64_t{s.Bottom} - s.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

  const bool readsSource = gd::ModeReadsSource(mode);
  const bool readsDest = gd::ModeReadsDest(mode);
  gd::Pattern pattern;
  if (gd::ModeReadsPattern(mode)) gd::MakePattern(brush_, pattern);
  Scratch& scratch = *scratch_;
  SourceRows rows;
  rows.bitmap = &source;
  const bool deviceDest = dest.PixelFormat() == pf32bit;

  // Runs one destination row segment through the operation.
  auto combine = [&](int y, int x0, int n, const uint32_t* sourceWords) {
    uint32_t pat[8] = {};
    if (gd::ModeReadsPattern(mode)) gd::PatternRow(pattern, x0, y, pat);
    if (deviceDest) {
      gd::CombineRow(mode, dest.DeviceLine(y) + x0, sourceWords, n, pat);
    } else {
      uint32_t* buffer = gd::Grow(scratch.destRow, static_cast<size_t>(n));
      if (readsDest) gd::ReadRow(dest, y, x0, n, buffer);
      gd::CombineRow(mode, buffer, sourceWords, n, pat);
      gd::WriteRow(dest, y, x0, n, buffer);
    }
  };

  if (dw == sw && dh == sh) {
    // Pixel for pixel: destination (x, y) takes source (x + ox, y + oy).
    const int64_t ox = int64_t{s.Left} - d.Left, oy = int64_t{s.Top} - d.Top;
    const int64_t x0 = std::max({int64_t{d.Left}, int64_t{0}, -ox});
    const int64_t x1 = std::min({int64_t{d.Right}, int64_t{dest.Width()}, source.Width() - ox});
    const int64_t y0 = std::max({int64_t{d.Top}, int64_t{0}, -oy});
    const int64_t y1 = std::min({int64_t{d.Bottom}, int64_t{dest.Height()}, source.Height() - oy});
    if (x1 <= x0 || y1 <= y0) return;
    dest.MarkChanged(Rect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                          static_cast<int32_t>(y1)));
    const int n = static_cast<int>(x1 - x0);
    const int sx0 = static_cast<int>(x0 + ox);
    if (readsSource && &source == &dest && (ox != 0 || oy != 0) &&
        x0 + ox < x1 && x1 + ox > x0 && y0 + oy < y1 && y1 + oy > y0) {
      CopyBlock(source, sx0, static_cast<int>(y0 + oy), sx0 + n, static_cast<int>(y1 + oy),
                scratch.selfCopy, scratch.sourceRow, rows);
    }
    // Whole rows of two device bitmaps of one width are one contiguous run:
    // a single pass over it lets memcpy use its large-copy path. Patterns
    // change phase from row to row, so they go row by row.
    // (Attached memory may have longer rows.)
    if (deviceDest && source.PixelFormat() == pf32bit && rows.block == nullptr && n == dest.Width() &&
        n == source.Width() && dest.RowBytes() == n * 4 && source.RowBytes() == n * 4 &&
        !gd::ModeReadsPattern(mode)) {
      const int64_t count = (y1 - y0) * n;  // below 2^29: a bitmap holds under 2^31 bytes
      const uint32_t* words = readsSource ? source.DeviceLine(static_cast<int>(y0 + oy)) : nullptr;
      const uint32_t pat[8] = {};
      gd::CombineRow(mode, dest.DeviceLine(static_cast<int>(y0)), words, static_cast<int>(count), pat);
      return;
    }
    // A copy from another format converts straight into the device rows.
    if (mode == cmSrcCopy && deviceDest && source.PixelFormat() != pf32bit) {
      for (int64_t y = y0; y < y1; ++y) {
        uint32_t* row = dest.DeviceLine(static_cast<int>(y)) + x0;
        gd::ReadRow(source, static_cast<int>(y + oy), sx0, n, row);
      }
      return;
    }
    uint32_t* buffer = gd::Grow(scratch.sourceRow, static_cast<size_t>(n));
    for (int64_t y = y0; y < y1; ++y) {
      const uint32_t* words =
          readsSource ? rows.Row(static_cast<int>(y + oy), sx0, n, buffer) : nullptr;
      combine(static_cast<int>(y), static_cast<int>(x0), n, words);
    }
    return;
  }

  // Stretch: destination offset i (from d.Left, d.Top) takes source offset
  // i * sw / dw, so whole columns and rows are dropped or repeated. Sizes
  // beyond the 31-bit range draw nothing; below it no product overflows.
  if (dw > INT32_MAX || dh > INT32_MAX || sw > INT32_MAX || sh > INT32_MAX) return;
  const Axis columns = ValidRange(d.Left, dw, dest.Width(), s.Left, sw, source.Width());
  const Axis lines = ValidRange(d.Top, dh, dest.Height(), s.Top, sh, source.Height());
  if (columns.last <= columns.first || lines.last <= lines.first) return;
  const int64_t x0 = d.Left + columns.first, x1 = d.Left + columns.last;
  const int64_t y0 = d.Top + lines.first, y1 = d.Top + lines.last;
  dest.MarkChanged(Rect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                        static_cast<int32_t>(y1)));
  const auto sourceAt = [](int64_t dpos, int64_t dstart, int64_t sstart, int64_t slen, int64_t dlen) {
    return sstart + (dpos - dstart) * slen / dlen;
  };
  const int n = static_cast<int>(x1 - x0);
  const int sxFirst = static_cast<int>(sourceAt(x0, d.Left, s.Left, sw, dw));
  const int sxLast = static_cast<int>(sourceAt(x1 - 1, d.Left, s.Left, sw, dw));
  const int span = sxLast - sxFirst + 1;
  const bool sameColumns = sw == dw;
  int32_t* map = nullptr;
  if (readsSource && !sameColumns) {
    if (scratch.columnMap.size() < static_cast<size_t>(n)) scratch.columnMap.resize(static_cast<size_t>(n));
    map = scratch.columnMap.data();
    for (int i = 0; i < n; ++i) {
      map[i] = static_cast<int32_t>(sourceAt(x0 + i, d.Left, s.Left, sw, dw) - sxFirst);
    }
  }
  if (readsSource && &source == &dest) {
    const int syFirst = static_cast<int>(sourceAt(y0, d.Top, s.Top, sh, dh));
    const int syLast = static_cast<int>(sourceAt(y1 - 1, d.Top, s.Top, sh, dh));
    CopyBlock(source, sxFirst, syFirst, sxLast + 1, syLast + 1, scratch.selfCopy, scratch.sourceRow,
              rows);
  }
  uint32_t* buffer = gd::Grow(scratch.sourceRow, static_cast<size_t>(span));
  // A plain copy into a device bitmap gathers straight into the destination
  // row, and a repeated row is a copy of the row above it.
  if (mode == cmSrcCopy && deviceDest && !sameColumns) {
    int64_t lastSy = -1;
    for (int64_t y = y0; y < y1; ++y) {
      uint32_t* out = dest.DeviceLine(static_cast<int>(y)) + x0;
      const int64_t sy = sourceAt(y, d.Top, s.Top, sh, dh);
      if (sy == lastSy) {
        std::memcpy(out, dest.DeviceLine(static_cast<int>(y - 1)) + x0, static_cast<size_t>(n) * 4);
        continue;
      }
      lastSy = sy;
      const uint32_t* row = rows.Row(static_cast<int>(sy), sxFirst, span, buffer);
      for (int i = 0; i < n; ++i) out[i] = row[map[i]];
    }
    return;
  }
  uint32_t* gathered = sameColumns ? nullptr : gd::Grow(scratch.stretchRow, static_cast<size_t>(n));
  int64_t lastSy = -1;
  const uint32_t* words = nullptr;
  for (int64_t y = y0; y < y1; ++y) {
    if (readsSource) {
      const int64_t sy = sourceAt(y, d.Top, s.Top, sh, dh);
      if (sy != lastSy) {  // repeated rows reuse the gathered row
        lastSy = sy;
        const uint32_t* row = rows.Row(static_cast<int>(sy), sxFirst, span, buffer);
        if (sameColumns) {
          words = row;
        } else {
          for (int i = 0; i < n; ++i) gathered[i] = row[map[i]];
          words = gathered;
        }
      }
    }
    combine(static_cast<int>(y), static_cast<int>(x0), n, words);
  }
}
