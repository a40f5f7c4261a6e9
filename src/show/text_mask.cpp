/*
 * Turns embedded coverage masks into blended pixels: ParseTextMask checks the bytes and fills a
 * mask, ScaleTextMask resamples it for the screen's height, and BlendTextMask mixes its planes
 * into a bitmap. SerializeTextMask is the way back to bytes. Scaling and blending work in
 * integers, so no result depends on floating-point rounding, and an empty mask passes through both
 * without effect.
 */
#include "show/text_mask.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// (d * (255 - a) + c * a) / 255 rounded, exactly, in integers.
inline uint8_t Mix(uint32_t d, uint32_t c, uint32_t a) {
  // The 128 rounds, and adding t >> 8 before the last shift turns a division by 256 into one by
  // 255. With d = 100, c = 200, a = 128, t is 38428 and the result 150; a = 255 gives exactly c.
  const uint32_t t = d * (255 - a) + c * a + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

bool ParseTextMask(const uint8_t* data, size_t size, TTextMask& mask) {
  // Emptied first, so that each refusal below leaves an empty mask behind.
  mask = TTextMask{};
  if (data == nullptr || size < kTextMaskHeader || std::memcmp(data, kTextMaskMagic, 4) != 0) return false;
  const uint32_t width = Get32(data + 4), height = Get32(data + 8), planes = data[12];
  if (width < 1 || height < 1 || width > kMaxTextMaskSide || height > kMaxTextMaskSide) return false;
  if (planes < 1 || planes > 2) return false;
  const uint64_t bytes = uint64_t{width} * height * planes;
  // The length must match exactly, so trailing bytes are refused as well; the subtraction can't
  // wrap, as size was checked against the header above.
  if (size - kTextMaskHeader != bytes) return false;
  mask.Width = static_cast<int32_t>(width);
  mask.Height = static_cast<int32_t>(height);
  mask.Planes = static_cast<int32_t>(planes);
  // Unlike the sides, these two may be negative and have no bound here, so the scaling below
  // multiplies them in 64 bits.
  mask.Advance = static_cast<int32_t>(Get32(data + 16));
  mask.OriginX = static_cast<int32_t>(Get32(data + 20));
  mask.Coverage.assign(data + kTextMaskHeader, data + size);
  return true;
}

std::vector<uint8_t> SerializeTextMask(const TTextMask& mask) {
  // Filled with zeros, which leaves bytes 13 to 15 as the format wants them.
  std::vector<uint8_t> out(kTextMaskHeader + mask.Coverage.size(), 0);
  std::memcpy(out.data(), kTextMaskMagic, 4);
  Put32(out.data() + 4, static_cast<uint32_t>(mask.Width));
  Put32(out.data() + 8, static_cast<uint32_t>(mask.Height));
  out[12] = static_cast<uint8_t>(mask.Planes);
  Put32(out.data() + 16, static_cast<uint32_t>(mask.Advance));
  Put32(out.data() + 20, static_cast<uint32_t>(mask.OriginX));
  if (!mask.Coverage.empty()) std::memcpy(out.data() + kTextMaskHeader, mask.Coverage.data(), mask.Coverage.size());
  return out;
}

TTextMask ScaleTextMask(const TTextMask& mask, int32_t screenHeight) {
  if (mask.Empty() || screenHeight <= 0 || screenHeight > kMaxTextScreenHeight) return TTextMask{};
  if (screenHeight == kTextReferenceHeight) return mask;
  // In units of 1 / (H * R) of a reference pixel (H the screen height, R
  // the reference height): source pixel i spans [i * H, (i + 1) * H),
  // screen pixel j spans [j * R, (j + 1) * R). Each screen pixel is the
  // sum of the coverage times the overlap, over R * R, rounded; beyond the
  // mask's edge nothing is covered. With sides up to kMaxTextMaskSide and
  // H up to 2 R every number fits in 32 bits: a sum is at most 255 R R.
  const int32_t to = screenHeight, from = kTextReferenceHeight;
  TTextMask out;
  // Rounded up to keep a last pixel that the mask covers in part: at height 1080 a width of 5
  // gives 3, and the third pixel holds half the coverage of source column 4.
  out.Width = (mask.Width * to + from - 1) / from;
  out.Height = (mask.Height * to + from - 1) / from;
  out.Planes = mask.Planes;
  out.Advance = static_cast<int32_t>(int64_t{mask.Advance} * to / from);
  out.OriginX = static_cast<int32_t>(int64_t{mask.OriginX} * to / from);
  out.Coverage.assign(static_cast<size_t>(out.Planes) * out.Width * out.Height, 0);
  // Rows averaged across first (sums times R), then down the columns.
  std::vector<uint32_t> rows(static_cast<size_t>(mask.Height) * out.Width);
  for (int p = 0; p < mask.Planes; ++p) {
    const uint8_t* src = mask.Plane(p);
    // The sums build up with +=, so each plane has to start from zero.
    std::fill(rows.begin(), rows.end(), 0);
    for (int32_t j = 0; j < out.Width; ++j) {
      const int32_t lo = j * from, hi = lo + from, last = std::min((hi - 1) / to, mask.Width - 1);
      for (int32_t i = lo / to; i <= last; ++i) {
        // The overlap is the weight: at height 1440, screen pixel 0 takes 1440 from source pixel 0
        // and 720 from source pixel 1, together R.
        const uint32_t w = static_cast<uint32_t>(std::min(hi, (i + 1) * to) - std::max(lo, i * to));
        for (int32_t y = 0; y < mask.Height; ++y) rows[static_cast<size_t>(y) * out.Width + j] += src[y * mask.Width + i] * w;
      }
    }
    uint8_t* dst = out.Plane(p);
    for (int32_t j = 0; j < out.Height; ++j) {
      const int32_t lo = j * from, hi = lo + from, last = std::min((hi - 1) / to, mask.Height - 1);
      for (int32_t x = 0; x < out.Width; ++x) {
        uint32_t sum = 0;
        for (int32_t i = lo / to; i <= last; ++i)
          sum += rows[static_cast<size_t>(i) * out.Width + x] *
                 static_cast<uint32_t>(std::min(hi, (i + 1) * to) - std::max(lo, i * to));
        dst[j * out.Width + x] = static_cast<uint8_t>((sum + from * from / 2) / (from * from));
      }
    }
  }
  return out;
}

void BlendTextMask(TBitmap& target, int32_t left, int32_t top, const TTextMask& mask, TColor color, TColor halo,
                   const TRect& clip) {
  if (mask.Empty()) return;
  const TPixelFormat format = target.PixelFormat();
  if (format != pf24bit && format != pf32bit) return;
  const int step = format == pf32bit ? 4 : 3;
  // Intersects mask, clip and target, right and bottom exclusive, in 64 bits so that left plus the
  // width can't overflow. With left = -10 and clip.Left = 0, x0 is 0 and each row starts at mask
  // column 10.
  const int64_t x0 = std::max<int64_t>({int64_t{left}, int64_t{clip.Left}, 0});
  const int64_t y0 = std::max<int64_t>({int64_t{top}, int64_t{clip.Top}, 0});
  const int64_t x1 = std::min<int64_t>({int64_t{left} + mask.Width, int64_t{clip.Right}, int64_t{target.Width()}});
  const int64_t y1 = std::min<int64_t>({int64_t{top} + mask.Height, int64_t{clip.Bottom}, int64_t{target.Height()}});
  if (x0 >= x1 || y0 >= y1) return;
  struct TInk {
    int plane;
    uint32_t b, g, r;
  };
  TInk inks[2];
  int count = 0;
  if (mask.Planes == 2 && halo >= 0)
    inks[count++] = TInk{0, uint32_t(BlueOf(halo)), uint32_t(GreenOf(halo)), uint32_t(RedOf(halo))};
  // The text is the last plane in either form and comes after the halo, so it lies on top.
  inks[count++] = TInk{mask.Planes - 1, uint32_t(BlueOf(color)), uint32_t(GreenOf(color)), uint32_t(RedOf(color))};
  for (int i = 0; i < count; ++i) {
    const TInk& ink = inks[i];
    const uint8_t* plane = mask.Plane(ink.plane);
    for (int64_t y = y0; y < y1; ++y) {
      const uint8_t* cover = plane + static_cast<size_t>(y - top) * mask.Width + (x0 - left);
      uint8_t* px = target.ScanLine(static_cast<int>(y)) + x0 * step;
      for (int64_t x = x0; x < x1; ++x, ++cover, px += step) {
        const uint32_t a = *cover;
        if (a == 0) continue;
        // The bytes run blue, green, red; the fourth byte of a 32-bit pixel stays as it was.
        px[0] = Mix(px[0], ink.b, a);
        px[1] = Mix(px[1], ink.g, a);
        px[2] = Mix(px[2], ink.r, a);
      }
    }
  }
  target.MarkChanged(Rect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                          static_cast<int32_t>(y1)));
}
