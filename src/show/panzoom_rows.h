#pragma once
// The pan-zoom's two row loops in AVX2 instructions, for the processors
// that have them (chosen while the engine runs): the picture's columns
// mixed down between two rows, then the frame's row mixed across them. Both
// give exactly the bytes of the plain loops in panzoom.cpp: every byte is
// (a * (256 - w) + b * w + 128) >> 8, worked out in 16-bit lanes as
// 256 a + (b - a) w + 128, which stays within 0..65408 for w in 0..256, so
// the lanes' wrap-around never shows.
//
// Only the 64-bit x86 Linux and headless builds have them; the Windows
// engine draws with the plain loops.

#include <cstdint>
#include <vector>

namespace panzoom_rows {

// True where the fast loops exist and the processor runs them.
bool Available();

// out[i] = a[i] and b[i] mixed byte by byte with b's weight w (0..256) of
// 256, for n pixels; ahead (if not null) is the n pixels the next call
// will read, fetched into the caches meanwhile.
void MixDown(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w, const uint32_t* ahead);

// The frame's columns as pairs of neighbouring picture columns: pixel x is
// row[first[x]] and row[first[x] + 1] mixed with the second's weight
// weight[x] (0..256; the picture's last column is the pair before it with
// weight 256). Blocks of eight columns whose pairs lie within nine picture
// columns (any view at zoom 1 or closer) are read with two permutations:
// base[b] is the first of block b's nine and at[8 b + i] its column i's
// place among them; other views gather every pixel.
struct TAcross {
  std::vector<int32_t> first;
  std::vector<uint16_t> weight;
  std::vector<uint32_t> weightLanes;  // weight[x] in both 16-bit halves
  std::vector<int32_t> base;
  std::vector<int32_t> at;
  bool permuted = false;  // every block fits the nine
};

// The columns of a frame of width frameWidth over a picture row of
// pictureWidth (at least 2) pixels, from the taps' first columns and
// weights (0..255, 0 where the pair is clamped at an edge).
void PlanAcross(TAcross& plan, int frameWidth, int pictureWidth, const int32_t* first, const uint32_t* weight);

// One frame row from one picture row (mixed down already): out[x] for x
// in 0..frameWidth.
void MixAcross(uint32_t* out, const uint32_t* row, const TAcross& plan, int frameWidth);

}  // namespace panzoom_rows
