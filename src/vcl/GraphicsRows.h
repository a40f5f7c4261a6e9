#pragma once
// Row-level helpers shared by the bitmap and canvas sources: conversion of
// rows between pixel formats and the raster-operation kernels. Internal to
// the raster layer.

#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"

struct TCanvas::Scratch {
  std::vector<uint32_t> sourceRow;  // a source row converted to device words
  std::vector<uint32_t> stretchRow;  // a source row gathered through columnMap
  std::vector<uint32_t> destRow;    // a destination row of a non-device bitmap
  std::vector<int32_t> columnMap;   // stretch: source column per destination column
  std::vector<uint32_t> selfCopy;   // an overlapping source, copied out first
  std::vector<uint32_t> maskRow;    // a mask row converted to device words
  std::vector<uint32_t> maskCopy;   // an overlapping mask, copied out first
  std::vector<int32_t> fillStack;   // flood fill: pending seeds as x, y pairs
  std::vector<uint8_t> visited;     // flood fill: pixels already painted
};

namespace graphics_detail {

// At least n words of v; v only grows.
inline uint32_t* Grow(std::vector<uint32_t>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// Bitmaps with this many bytes of pixels or more are refused: every row
// offset then fits an int and no size computation can overflow.
inline constexpr int64_t kMaxPixelBytes = int64_t{1} << 31;

// Bytes of one row of width pixels in format, padded to 4 bytes.
int64_t RowBytesFor(int64_t width, TPixelFormat format);

// The device words of pixels x0 .. x0+n-1 of row y. For pf32bit this is the
// row itself; otherwise the row is converted into buffer (n words).
const uint32_t* ReadRow(const TBitmap& bitmap, int y, int x0, int n, uint32_t* buffer);

// Writes n device words to pixels x0 .. of row y of a non-device bitmap.
void WriteRow(TBitmap& bitmap, int y, int x0, int n, const uint32_t* words);

// The colour-table index nearest to a device word (exact match first).
uint8_t NearestIndex(const uint32_t* table, uint32_t word);

// An 8 x 8 pattern of device words: the brush's pattern bitmap, or its
// colour in every cell.
struct Pattern {
  uint32_t cells[8][8];
  bool solid;
};
void MakePattern(const TBrush& brush, Pattern& pattern);

// The 8 pattern words for destination pixels x0, x0+1, ... of row y, so that
// word k belongs to x0 + k (mod 8).
inline void PatternRow(const Pattern& pattern, int x0, int y, uint32_t out[8]) {
  const uint32_t* row = pattern.cells[y & 7];
  for (int k = 0; k < 8; ++k) out[k] = row[(x0 + k) & 7];
}

// Combines n source words into n destination words with mode. pat holds the
// pattern words as PatternRow gives them; source may equal dest exactly but
// must not overlap it otherwise. Unknown modes change nothing.
void CombineRow(TCopyMode mode, uint32_t* dest, const uint32_t* source, int n, const uint32_t pat[8]);

// dest = (dest and not mask) or (source and mask), word by word, with the
// fourth byte cleared. Any of the three may be the same array exactly; no
// other overlap.
void MaskRow(uint32_t* dest, const uint32_t* source, const uint32_t* mask, int n);

// Paints n destination words with the pattern row.
void FillRow(uint32_t* dest, int n, const uint32_t pat[8]);

inline bool ModeReadsSource(TCopyMode mode) {
  return mode != cmDstInvert && mode != cmDstAndPattern;
}
inline bool ModeReadsPattern(TCopyMode mode) {
  return mode == cmMergeCopy || mode == cmDstAndPattern;
}
inline bool ModeReadsDest(TCopyMode mode) {
  return mode != cmSrcCopy && mode != cmMergeCopy;
}

}  // namespace graphics_detail
