// The pan-zoom's AVX2 row loops (panzoom_rows.h). The functions that use
// AVX2 are marked so, and run only once the processor has said it has it;
// the rest of the engine stays built for any 64-bit x86.

#include "show/panzoom_rows.h"

#include <algorithm>

#if defined(__x86_64__) && !defined(_WIN32)
#include <cpuid.h>
#include <immintrin.h>
#define ZEMBRA_PANZOOM_AVX2 1
#endif

namespace panzoom_rows {

namespace {

// One pixel's four bytes mixed as the vector loops do: the even and the odd
// bytes in 16-bit fields of their own, none of which carries into the next.
inline uint32_t MixBytes(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t even = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t odd = (((a >> 8) & 0xFF00FF) * v + ((b >> 8) & 0xFF00FF) * w + 0x800080) & 0xFF00FF00;
  return even | odd;
}

}  // namespace

void PlanAcross(TAcross& plan, int frameWidth, int pictureWidth, const int32_t* first, const uint32_t* weight) {
  const auto n = static_cast<size_t>(frameWidth);
  plan.first.resize(n);
  plan.weight.resize(n);
  plan.weightLanes.resize(n);
  for (size_t x = 0; x < n; ++x) {
    int32_t k = first[x];
    uint32_t w = weight[x];
    // The last column alone: the pair before it, all of the second.
    if (k >= pictureWidth - 1) {
      k = pictureWidth - 2;
      w = 256;
    }
    plan.first[x] = k;
    plan.weight[x] = static_cast<uint16_t>(w);
    plan.weightLanes[x] = w * 0x10001u;
  }
  // Blocks of eight whose pairs lie in nine columns that end inside the row.
  const size_t blocks = n / 8;
  plan.base.resize(blocks);
  plan.at.resize(blocks * 8);
  plan.permuted = pictureWidth >= 9;
  for (size_t g = 0; g < blocks && plan.permuted; ++g) {
    const int32_t* k = plan.first.data() + 8 * g;
    const int32_t base = std::min(k[0], pictureWidth - 9);
    plan.base[g] = base;
    for (size_t i = 0; i < 8; ++i) {
      plan.at[8 * g + i] = k[i] - base;
      if (k[i] < base || k[i] > base + 7) plan.permuted = false;
    }
  }
}

#ifdef ZEMBRA_PANZOOM_AVX2

namespace {

// Eight pixels of a and b mixed with the weights w (one per 16-bit lane):
// the even bytes in the lanes' low halves, the odd ones in their high.
__attribute__((target("avx2"))) inline __m256i Mix8(__m256i a, __m256i b, __m256i w) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i half = _mm256_set1_epi16(0x0080);
  const __m256i aEven = _mm256_and_si256(a, low), bEven = _mm256_and_si256(b, low);
  const __m256i aOdd = _mm256_srli_epi16(a, 8), bOdd = _mm256_srli_epi16(b, 8);
  const __m256i even = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bEven, aEven), w)), half);
  const __m256i odd = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_andnot_si256(low, a), _mm256_mullo_epi16(_mm256_sub_epi16(bOdd, aOdd), w)), half);
  return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void Store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

__attribute__((target("avx2"))) void MixDownAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b, int n,
                                                uint32_t w, const uint32_t* ahead) {
  const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(w));
  int i = 0;
  if (ahead != nullptr) {
    // The row after b is read into the caches meanwhile, a line a step.
    for (; i + 16 <= n; i += 16) {
      _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
      Store8(out + i, Mix8(Load8(a + i), Load8(b + i), weight));
      Store8(out + i + 8, Mix8(Load8(a + i + 8), Load8(b + i + 8), weight));
    }
    if (i < n) _mm_prefetch(reinterpret_cast<const char*>(ahead + n - 1), _MM_HINT_T0);
  }
  for (; i + 8 <= n; i += 8) Store8(out + i, Mix8(Load8(a + i), Load8(b + i), weight));
  for (; i < n; ++i) out[i] = MixBytes(a[i], b[i], w);
}

__attribute__((target("avx2"))) void MixAcrossAvx2(uint32_t* out, const uint32_t* row, const TAcross& plan,
                                                  int frameWidth) {
  const int blocks = frameWidth / 8 * 8;
  const int32_t* first = plan.first.data();
  const uint32_t* lanes = plan.weightLanes.data();
  if (plan.permuted) {
    // Eight columns from nine neighbours: the first pixels from the nine's
    // first eight, the second ones from their last eight.
    const int32_t* base = plan.base.data();
    const int32_t* at = plan.at.data();
    for (int x = 0; x < blocks; x += 8) {
      const uint32_t* p = row + base[x / 8];
      const __m256i index = Load8(reinterpret_cast<const uint32_t*>(at + x));
      const __m256i a = _mm256_permutevar8x32_epi32(Load8(p), index);
      const __m256i b = _mm256_permutevar8x32_epi32(Load8(p + 1), index);
      Store8(out + x, Mix8(a, b, Load8(lanes + x)));
    }
  } else {
    const auto* pairs = reinterpret_cast<const int*>(row);
    for (int x = 0; x < blocks; x += 8) {
      const __m256i index = Load8(reinterpret_cast<const uint32_t*>(first + x));
      const __m256i a = _mm256_i32gather_epi32(pairs, index, 4);
      const __m256i b = _mm256_i32gather_epi32(pairs + 1, index, 4);
      Store8(out + x, Mix8(a, b, Load8(lanes + x)));
    }
  }
  for (int x = blocks; x < frameWidth; ++x) out[x] = MixBytes(row[first[x]], row[first[x] + 1], plan.weight[x]);
}

}  // namespace

namespace {

// AVX2 in the processor, and its 256-bit registers saved by the system.
bool HasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  uint32_t low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

}  // namespace

bool Available() {
  static const bool avx2 = HasAvx2();
  return avx2;
}

void MixDown(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w, const uint32_t* ahead) {
  MixDownAvx2(out, a, b, n, w, ahead);
}

void MixAcross(uint32_t* out, const uint32_t* row, const TAcross& plan, int frameWidth) {
  MixAcrossAvx2(out, row, plan, frameWidth);
}

#else

bool Available() { return false; }

void MixDown(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w, const uint32_t*) {
  for (int i = 0; i < n; ++i) out[i] = MixBytes(a[i], b[i], w);
}

void MixAcross(uint32_t* out, const uint32_t* row, const TAcross& plan, int frameWidth) {
  for (int x = 0; x < frameWidth; ++x)
    out[x] = MixBytes(row[plan.first[x]], row[plan.first[x] + 1], plan.weight[x]);
}

#endif

}  // namespace panzoom_rows
