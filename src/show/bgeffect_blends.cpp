// The blended effects 40..62: every step draws the whole frame from the old
// frame (PreviousBitmap) and the new one (TargetBitmap). Progress, easing,
// weights and positions are integers (16.16 fixed point for progress, 0..256
// for a pixel's weight), so every platform draws the same bytes.

#include <algorithm>
#include <vector>

#include "show/bgeffect.h"
#include "show/bgeffect_internal.h"

using bgeffect_detail::Advance;
using bgeffect_detail::CubeDither;
using bgeffect_detail::Mix;
using bgeffect_detail::MixRow;

namespace {

constexpr int32_t kOne = 65536;  // progress 1 in 16.16
constexpr int kStepMs = 25;      // the slideshow's step interval

// The effects by name (kCrossFade, ...), as numbers for the arithmetic on
// them.
enum Effect : int32_t {
#define ZEMBRA_EFFECT_CONSTANT(number, name, kind, routine, rule) k##name = number,
  ZEMBRA_EFFECTS(ZEMBRA_EFFECT_CONSTANT)
#undef ZEMBRA_EFFECT_CONSTANT
};

// The grey of the same brightness (Rec. 601 weights, summing to 256).
inline uint32_t Grey(uint32_t c) {
  const uint32_t l = (((c >> 16) & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + (c & 0xFF) * 29 + 128) >> 8;
  return l | (l << 8) | (l << 16);
}

// Progress p of 16.16 as a pixel weight of 0..256.
inline uint32_t Weight(int64_t p) { return static_cast<uint32_t>(std::clamp<int64_t>((p * 256 + kOne / 2) >> 16, 0, 256)); }

// length times p, rounded.
inline int64_t Part(int64_t length, int64_t p) { return (length * p + kOne / 2) >> 16; }

// The integer square root (the largest r with r * r <= v).
int64_t ISqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = 0;
  int64_t bit = int64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return r;
}

// Floor division for a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

uint32_t bgeffect_detail::CubeDither(uint32_t c, int x, int y) {
  static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int threshold = kBayer[y & 3][x & 3];
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int q = static_cast<int>((c >> shift) & 0xFF) * 5;
    const int level = q / 255 + ((q % 255) * 16 / 255 > threshold ? 1 : 0);
    out |= static_cast<uint32_t>(level * 51) << shift;
  }
  return out;
}

TEasing ParseEasing(std::string_view text) {
  if (text == "linear") return TEasing::Linear;
  if (text == "ease-in") return TEasing::EaseIn;
  if (text == "ease-out") return TEasing::EaseOut;
  return TEasing::Ease;
}

int32_t EaseProgress(TEasing easing, int32_t p) {
  const int64_t x = std::clamp(p, 0, kOne);
  switch (easing) {
    case TEasing::Linear:
      return static_cast<int32_t>(x);
    case TEasing::EaseIn:
      return static_cast<int32_t>((x * x) >> 16);
    case TEasing::EaseOut: {
      const int64_t q = kOne - x;
      return static_cast<int32_t>(kOne - ((q * q) >> 16));
    }
    case TEasing::Ease:
      break;
  }
  // Smoothstep: 3x^2 - 2x^3.
  return static_cast<int32_t>((x * x * (3 * int64_t{kOne} - 2 * x)) >> 32);
}

int32_t TBgEffect::BlendSteps(int32_t timeMs) {
  const int64_t intervals = (std::max<int64_t>(timeMs, 0) + kStepMs - 1) / kStepMs;
  return static_cast<int32_t>(std::max<int64_t>(intervals, 1) + 1);
}

bool TBgEffect::ReadsStepRows() const { return running_ && effectType_ == kCrossFade; }

void TBgEffect::Blend() {
  const int32_t steps = BlendSteps(transitionTime_);
  const int64_t k = countX_;
  countX_ = Advance(countX_, 1);
  TBitmap& output = outputBitmap_;
  const int w = std::min({output.Width(), previousBitmap_.Width(), targetBitmap_.Width()});
  const int h = std::min({output.Height(), previousBitmap_.Height(), targetBitmap_.Height()});
  if (k + 1 >= steps) {
    // The last step: the new frame, exactly.
    if (targetRows_ != nullptr) {
      const int tw = std::min(output.Width(), targetBitmap_.Width()), th = std::min(output.Height(), targetBitmap_.Height());
      output.MarkChanged(Rect(0, 0, tw, th));
      for (int y = 0; y < th; ++y) std::copy_n(targetRows_->Row(y), tw, output.DeviceLine(y));
    } else {
      output.Canvas().Draw(0, 0, targetBitmap_, cmSrcCopy);
    }
    running_ = false;
    return;
  }
  output.MarkChanged(Rect(0, 0, w, h));
  if (w <= 0 || h <= 0) return;
  const int32_t e = EaseProgress(easing_, static_cast<int32_t>((k << 16) / (steps - 1)));
  const bool dither = blendDither_;
  // Row y of the old, the new and the output frame.
  // (The caller's rows, where it gives them, are read only by the
  // cross-fade: top to bottom, each row once.)
  auto oldRow = [&](int y) -> const uint32_t* {
    return previousRows_ != nullptr ? previousRows_->Row(y) : previousBitmap_.DeviceLine(y);
  };
  auto newRow = [&](int y) -> const uint32_t* {
    return targetRows_ != nullptr ? targetRows_->Row(y) : targetBitmap_.DeviceLine(y);
  };
  auto outRow = [&](int y) { return output.DeviceLine(y); };
  // One output pixel of old a and new b with b's weight wt (0..256).
  auto put = [dither](uint32_t* out, int x, int y, uint32_t a, uint32_t b, uint32_t wt) {
    if (wt == 0) {
      out[x] = a;
    } else if (wt >= 256) {
      out[x] = b;
    } else {
      const uint32_t c = Mix(a, b, wt);
      out[x] = dither ? CubeDither(c, x, y) : c;
    }
  };
  // Every pixel from the same weight; a flat row stands for every row of
  // the old or the new frame.
  auto mixAll = [&](const uint32_t* flatOld, const uint32_t* flatNew, uint32_t wt) {
    for (int y = 0; y < h; ++y) {
      const uint32_t* ra = flatOld != nullptr ? flatOld : oldRow(y);
      const uint32_t* rb = flatNew != nullptr ? flatNew : newRow(y);
      uint32_t* out = outRow(y);
      if (wt == 0 || wt >= 256 || dither) {
        for (int x = 0; x < w; ++x) put(out, x, y, ra[x], rb[x], wt);
      } else {
        MixRow(out, ra, rb, w, wt);
      }
    }
  };
  const int32_t type = effectType_;
  switch (type) {
    case kCrossFade:
      mixAll(nullptr, nullptr, Weight(e));
      break;
    case kFadeBlack:
    case kFadeWhite: {
      // To the colour in the first half, from it in the second.
      const uint32_t colour = type == kFadeBlack ? 0 : 0xFFFFFF;
      std::vector<uint32_t> flat(static_cast<size_t>(w), colour);
      if (e <= kOne / 2) {
        mixAll(nullptr, flat.data(), Weight(2 * int64_t{e}));
      } else {
        mixAll(flat.data(), nullptr, Weight(2 * int64_t{e} - kOne));
      }
      break;
    }
    case kFadeGrey: {
      // The cross-fade drained of colour towards its middle.
      const uint32_t wt = Weight(e);
      const uint32_t drain = Weight(kOne - std::abs(2 * int64_t{e} - kOne));
      for (int y = 0; y < h; ++y) {
        const uint32_t* ra = oldRow(y);
        const uint32_t* rb = newRow(y);
        uint32_t* out = outRow(y);
        for (int x = 0; x < w; ++x) {
          const uint32_t c = Mix(ra[x], rb[x], wt);
          const uint32_t g = Mix(c, Grey(c), drain);
          out[x] = g == ra[x] || g == rb[x] || !dither ? g : CubeDither(g, x, y);
        }
      }
      break;
    }
    case kSmoothLeft:
    case kSmoothRight:
    case kSmoothUp:
    case kSmoothDown: {
      // A soft edge an eighth of the frame wide runs from beyond one side to
      // beyond the other; behind it lies the new frame.
      const bool across = type == kSmoothLeft || type == kSmoothRight;
      const int64_t length = across ? w : h;
      const int64_t soft = std::max<int64_t>(length / 8, 1);
      const int64_t edge = Part(length + soft, e);
      std::vector<int32_t> weights(static_cast<size_t>(length));
      for (int64_t i = 0; i < length; ++i) {
        const int64_t from = type == kSmoothRight || type == kSmoothDown ? i : length - 1 - i;
        weights[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>((edge - from) * 256 / soft, 0, 256));
      }
      for (int y = 0; y < h; ++y) {
        const uint32_t* ra = oldRow(y);
        const uint32_t* rb = newRow(y);
        uint32_t* out = outRow(y);
        for (int x = 0; x < w; ++x)
          put(out, x, y, ra[x], rb[x], static_cast<uint32_t>(weights[static_cast<size_t>(across ? x : y)]));
      }
      break;
    }
    case kCoverLeft:
    case kCoverRight:
    case kCoverUp:
    case kCoverDown:
    case kRevealLeft:
    case kRevealRight:
    case kRevealUp:
    case kRevealDown:
    case kSlideLeft:
    case kSlideRight:
    case kSlideUp:
    case kSlideDown: {
      // Cover: the new frame moves in over the old; reveal: the old moves
      // out from over the new; slide: both move. Direction: where the
      // pictures go ("left" moves them to the left).
      const int group = (type - kCoverLeft) / 4;  // 0 cover, 1 reveal, 2 slide
      const int dir = (type - kCoverLeft) % 4;    // left, right, up, down
      const bool across = dir < 2;
      const bool forward = dir == 1 || dir == 3;  // right or down
      const int64_t length = across ? w : h;
      const int64_t d = Part(length, e);
      // For position i along the motion: the new frame's pixel, the old's,
      // or -1 (where the other one shows), as an index along the axis.
      // The new frame comes in from the side the motion starts at.
      auto source = [&](int64_t i, bool& fromNew) -> int64_t {
        const int64_t n = forward ? i + length - d : i - (length - d);  // new frame's pixel at i
        const int64_t o = forward ? i - d : i + d;                     // the old frame's, moved
        const bool newHere = forward ? i < d : i >= length - d;
        switch (group) {
          case 0:  // cover: the new frame over the unmoved old one
            fromNew = newHere;
            return newHere ? n : i;
          case 1:  // reveal: the moved old frame over the unmoved new one
            fromNew = !(o >= 0 && o < length);
            return fromNew ? i : o;
          default:
            fromNew = newHere;
            return newHere ? n : o;
        }
      };
      if (across) {
        // Per column: the new frame's column + 1, or the old one's - 1 - w.
        std::vector<int32_t> from(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
          bool fromNew = false;
          const auto i = static_cast<int32_t>(source(x, fromNew));
          from[static_cast<size_t>(x)] = fromNew ? i : i - w;
        }
        for (int y = 0; y < h; ++y) {
          const uint32_t* ra = oldRow(y) + w;
          const uint32_t* rb = newRow(y);
          uint32_t* out = outRow(y);
          for (int x = 0; x < w; ++x) {
            const int32_t f = from[static_cast<size_t>(x)];
            out[x] = f >= 0 ? rb[f] : ra[f];
          }
        }
      } else {
        for (int y = 0; y < h; ++y) {
          bool fromNew = false;
          const int64_t row = source(y, fromNew);
          const uint32_t* in = fromNew ? newRow(static_cast<int>(row)) : oldRow(static_cast<int>(row));
          std::copy(in, in + w, outRow(y));
        }
      }
      break;
    }
    case kZoomIn: {
      // The new frame grows from a quarter of its size at the middle while
      // it fades in over the old one.
      const int64_t scale = kOne / 4 + Part(3 * kOne / 4, e);
      const uint32_t wt = Weight(e);
      // Pixel i of the grown frame comes from pixel ((2i + 1 - L) / scale +
      // L) / 2 of the new one; outside it the old frame stays.
      auto axis = [scale](int64_t length) {
        std::vector<int32_t> from(static_cast<size_t>(length));
        for (int64_t i = 0; i < length; ++i) {
          const int64_t f = (FloorDiv((2 * i + 1 - length) * kOne, scale) + length) >> 1;
          from[static_cast<size_t>(i)] = f >= 0 && f < length ? static_cast<int32_t>(f) : -1;
        }
        return from;
      };
      const std::vector<int32_t> fromX = axis(w), fromY = axis(h);
      for (int y = 0; y < h; ++y) {
        const uint32_t* ra = oldRow(y);
        uint32_t* out = outRow(y);
        const int32_t sy = fromY[static_cast<size_t>(y)];
        if (sy < 0) {
          std::copy(ra, ra + w, out);
          continue;
        }
        const uint32_t* rb = newRow(sy);
        for (int x = 0; x < w; ++x) {
          const int32_t sx = fromX[static_cast<size_t>(x)];
          if (sx < 0) {
            out[x] = ra[x];
          } else {
            put(out, x, y, ra[x], rb[sx], wt);
          }
        }
      }
      break;
    }
    case kIrisSoft: {
      // A circle opening from the middle with a soft rim a tenth of the
      // shorter side wide; distances in half pixels from the middle.
      const int64_t soft = 2 * std::max<int64_t>(std::min(w, h) / 10, 1);
      const int64_t reach = ISqrt(int64_t{w} * w + int64_t{h} * h) + 1;
      const int64_t radius = Part(reach + soft, e);
      const int64_t inner = std::max<int64_t>(radius - soft, 0);
      for (int y = 0; y < h; ++y) {
        const uint32_t* ra = oldRow(y);
        const uint32_t* rb = newRow(y);
        uint32_t* out = outRow(y);
        const int64_t dy = 2 * int64_t{y} + 1 - h;
        for (int x = 0; x < w; ++x) {
          const int64_t dx = 2 * int64_t{x} + 1 - w;
          const int64_t d2 = dx * dx + dy * dy;
          uint32_t wt;
          if (d2 <= inner * inner && radius > soft) {
            wt = 256;
          } else if (d2 >= radius * radius) {
            wt = 0;
          } else {
            wt = static_cast<uint32_t>(std::clamp<int64_t>((radius - ISqrt(d2)) * 256 / soft, 0, 256));
          }
          put(out, x, y, ra[x], rb[x], wt);
        }
      }
      break;
    }
    case kPixelize: {
      // Blocks that grow to a twentieth of the shorter side half way and
      // shrink again, each one colour of the cross-fade at its middle.
      const int64_t largest = std::max<int64_t>(std::min(w, h) / 20, 1);
      const int64_t block = 1 + Part(largest - 1, kOne - std::abs(2 * int64_t{e} - kOne));
      const uint32_t wt = Weight(e);
      if (block <= 1) {
        mixAll(nullptr, nullptr, wt);
        break;
      }
      for (int top = 0; top < h; top += static_cast<int>(block)) {
        const int bottom = static_cast<int>(std::min<int64_t>(top + block, h));
        const int sy = (top + bottom - 1) / 2;
        const uint32_t* ra = oldRow(sy);
        const uint32_t* rb = newRow(sy);
        for (int y = top; y < bottom; ++y) {
          uint32_t* out = outRow(y);
          for (int left = 0; left < w; left += static_cast<int>(block)) {
            const int right = static_cast<int>(std::min<int64_t>(left + block, w));
            const int sx = (left + right - 1) / 2;
            for (int x = left; x < right; ++x) put(out, x, y, ra[sx], rb[sx], wt);
          }
        }
      }
      break;
    }
    default:
      break;
  }
}
