#include "show/bgfit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vcl/Graphics.h"

namespace {

// Filter weights are fixed point with this many fraction bits; the weights
// of one output pixel add up to exactly 1 << kWeightBits.
constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The taps of one direction: output pixel i takes count[i] source pixels
// from first[i] on, with the weights from weight[offset[i]] on.
struct TAxis {
  std::vector<int32_t> first, count, offset, weight;
};

// Area averaging: output pixel i covers the source interval
// [i * src / dst, (i + 1) * src / dst); each source pixel counts with the
// part of it inside that interval. Worked in units of 1 / dst source pixel.
// Bilinear: the output pixel's centre maps to (i + 0.5) * src / dst - 0.5
// and takes its two neighbours.
TAxis MakeAxis(int32_t src, int32_t dst) {
  TAxis axis;
  axis.first.resize(static_cast<size_t>(dst));
  axis.count.resize(static_cast<size_t>(dst));
  axis.offset.resize(static_cast<size_t>(dst));
  const int64_t s = src, d = dst;
  for (int64_t i = 0; i < d; ++i) {
    const size_t at = axis.weight.size();
    axis.offset[static_cast<size_t>(i)] = static_cast<int32_t>(at);
    if (dst < src) {
      const int64_t begin = i * s, end = (i + 1) * s;
      const int64_t j0 = begin / d, j1 = (end - 1) / d;
      int32_t total = 0;
      for (int64_t j = j0; j <= j1; ++j) {
        const int64_t overlap = std::min(end, (j + 1) * d) - std::max(begin, j * d);
        const auto w = static_cast<int32_t>(overlap * kWeightOne / s);
        axis.weight.push_back(w);
        total += w;
      }
      // The rounding remainder goes to the largest tap.
      auto largest = std::max_element(axis.weight.begin() + static_cast<std::ptrdiff_t>(at), axis.weight.end());
      *largest += kWeightOne - total;
      axis.first[static_cast<size_t>(i)] = static_cast<int32_t>(j0);
      axis.count[static_cast<size_t>(i)] = static_cast<int32_t>(j1 - j0 + 1);
    } else {
      const int64_t centre = std::max<int64_t>((2 * i + 1) * s - d, 0);  // in units of 1 / (2 dst)
      const int64_t j0 = std::min(centre / (2 * d), s - 1);
      const int64_t j1 = std::min(j0 + 1, s - 1);
      const auto frac = static_cast<int32_t>((centre - j0 * 2 * d) * kWeightOne / (2 * d));
      const int32_t near = j1 == j0 ? kWeightOne : kWeightOne - frac;
      axis.first[static_cast<size_t>(i)] = static_cast<int32_t>(j0);
      axis.weight.push_back(near);
      if (j1 != j0) axis.weight.push_back(kWeightOne - near);
      axis.count[static_cast<size_t>(i)] = j1 == j0 ? 1 : 2;
    }
  }
  return axis;
}

// Row y of source as blue, green, red bytes.
const uint8_t* BgrRow(const TBitmap& source, int y, std::vector<uint8_t>& scratch) {
  const uint8_t* row = source.ScanLine(y);
  const int width = source.Width();
  switch (source.PixelFormat()) {
    case pf24bit:
      return row;
    case pf32bit:
      for (int x = 0; x < width; ++x) {
        scratch[3 * x] = row[4 * x];
        scratch[3 * x + 1] = row[4 * x + 1];
        scratch[3 * x + 2] = row[4 * x + 2];
      }
      return scratch.data();
    case pf8bit: {
      const uint32_t* table = source.DeviceColorTable();
      for (int x = 0; x < width; ++x) {
        const uint32_t word = table[row[x]];
        scratch[3 * x] = static_cast<uint8_t>(word);
        scratch[3 * x + 1] = static_cast<uint8_t>(word >> 8);
        scratch[3 * x + 2] = static_cast<uint8_t>(word >> 16);
      }
      return scratch.data();
    }
  }
  return row;
}

}  // namespace

// Entry r * 36 + g * 6 + b of the cube holds the levels r, g, b times 51.
void MapToColorCube(TBitmap& bitmap) {
  static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  TBitmap mapped;
  mapped.SetPixelFormat(pf8bit);
  mapped.SetSize(bitmap.Width(), bitmap.Height());
  for (int i = 0; i < 256; ++i) {
    const int r = i / 36 % 6, g = i / 6 % 6, b = i % 6;
    mapped.SetColorTable(i, i < 216 ? RGBColor(r * 51, g * 51, b * 51) : clBlack);
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = mapped.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int threshold = kBayer[y & 3][x & 3];
      int level[3];
      for (int c = 0; c < 3; ++c) {
        const int q = in[3 * x + c] * 5;
        level[c] = q / 255 + ((q % 255) * 16 / 255 > threshold ? 1 : 0);
      }
      out[x] = static_cast<uint8_t>(level[2] * 36 + level[1] * 6 + level[0]);
    }
  }
  bitmap.Assign(mapped);
}

TBgFit ParseBgFit(std::string_view value) {
  if (value == "contain") return TBgFit::Contain;
  if (value == "cover") return TBgFit::Cover;
  return TBgFit::None;
}

TFitSize FitSize(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight, TBgFit fit) {
  if (fit == TBgFit::None || width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0)
    return TFitSize{width, height};
  const int64_t w = width, h = height, fw = frameWidth, fh = frameHeight;
  // The picture is relatively wider than the window when w / h > fw / fh.
  const bool wider = w * fh > h * fw;
  const bool byWidth = (fit != TBgFit::Cover) == wider;
  TFitSize size;
  if (byWidth) {
    size.Width = frameWidth;
    size.Height = static_cast<int32_t>(std::max<int64_t>((2 * h * fw + w) / (2 * w), 1));
  } else {
    size.Height = frameHeight;
    size.Width = static_cast<int32_t>(std::max<int64_t>((2 * w * fh + h) / (2 * h), 1));
  }
  // Contained with an aspect a pixel or two off the window's (3000 x 1688
  // on 1920 x 1080 comes to 1919 wide), the picture fills the window
  // instead of leaving a line of background at its edge.
  if (fit == TBgFit::Contain) {
    if (size.Width < frameWidth && frameWidth - size.Width <= kContainSnap) size.Width = frameWidth;
    if (size.Height < frameHeight && frameHeight - size.Height <= kContainSnap) size.Height = frameHeight;
  }
  const int64_t pixels = int64_t{size.Width} * size.Height;
  if (pixels > kMaxFitPixels) {
    const double shrink = std::sqrt(static_cast<double>(kMaxFitPixels) / static_cast<double>(pixels));
    size.Width = std::max(static_cast<int32_t>(size.Width * shrink), 1);
    size.Height = std::max(static_cast<int32_t>(size.Height * shrink), 1);
  }
  return size;
}

int DctScaleDenominator(int32_t width, int32_t height, TFitSize target) {
  for (int denominator : {8, 4, 2}) {
    if ((width + denominator - 1) / denominator >= target.Width &&
        (height + denominator - 1) / denominator >= target.Height)
      return denominator;
  }
  return 1;
}

int FitDctScale(const void* context, int32_t width, int32_t height) {
  const auto& target = *static_cast<const TFitTarget*>(context);
  return DctScaleDenominator(width, height,
                             FitSize(width, height, target.FrameWidth, target.FrameHeight, target.Fit));
}

void ScalePicture(const TBitmap& source, TBitmap& target, int32_t width, int32_t height) {
  target.SetSize(0, 0);
  target.SetPixelFormat(pf24bit);
  if (width <= 0 || height <= 0 || source.Empty()) return;
  target.SetSize(width, height);
  const int32_t srcWidth = source.Width(), srcHeight = source.Height();
  const TAxis across = MakeAxis(srcWidth, width);
  const TAxis down = MakeAxis(srcHeight, height);
  const size_t midRow = static_cast<size_t>(width) * 3;

  // Across first, every source row into 8.8 fixed point; then down.
  std::vector<uint16_t> mid(midRow * static_cast<size_t>(srcHeight));
  std::vector<uint8_t> scratch(static_cast<size_t>(srcWidth) * 3);
  for (int y = 0; y < srcHeight; ++y) {
    const uint8_t* in = BgrRow(source, y, scratch);
    uint16_t* out = mid.data() + midRow * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x) {
      const int32_t* w = across.weight.data() + across.offset[static_cast<size_t>(x)];
      const uint8_t* p = in + 3 * across.first[static_cast<size_t>(x)];
      uint32_t b = 0, g = 0, r = 0;
      for (int k = 0; k < across.count[static_cast<size_t>(x)]; ++k, p += 3) {
        b += static_cast<uint32_t>(w[k]) * p[0];
        g += static_cast<uint32_t>(w[k]) * p[1];
        r += static_cast<uint32_t>(w[k]) * p[2];
      }
      constexpr int kShift = kWeightBits - 8;
      out[3 * x] = static_cast<uint16_t>((b + (1u << (kShift - 1))) >> kShift);
      out[3 * x + 1] = static_cast<uint16_t>((g + (1u << (kShift - 1))) >> kShift);
      out[3 * x + 2] = static_cast<uint16_t>((r + (1u << (kShift - 1))) >> kShift);
    }
  }
  std::vector<uint32_t> acc(midRow);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0u);
    const int32_t* w = down.weight.data() + down.offset[static_cast<size_t>(y)];
    for (int k = 0; k < down.count[static_cast<size_t>(y)]; ++k) {
      const uint16_t* in = mid.data() + midRow * static_cast<size_t>(down.first[static_cast<size_t>(y)] + k);
      const auto weight = static_cast<uint32_t>(w[k]);
      for (size_t i = 0; i < midRow; ++i) acc[i] += weight * in[i];
    }
    uint8_t* out = target.ScanLine(y);
    constexpr int kShift = kWeightBits + 8;
    for (size_t i = 0; i < midRow; ++i) out[i] = static_cast<uint8_t>((acc[i] + (1u << (kShift - 1))) >> kShift);
  }
}

void BlurredFill(const TBitmap& decoded, int32_t pictureWidth, int32_t pictureHeight, int32_t frameWidth,
                 int32_t frameHeight, TBitmap& target) {
  target.SetSize(0, 0);
  target.SetPixelFormat(pf24bit);
  if (frameWidth <= 0 || frameHeight <= 0 || decoded.Empty()) return;
  // The picture covering a thirty-second of the frame (averaging areas),
  // darkened to 5/8 of its light, then enlarged in two bilinear steps
  // (to a quarter, then to the whole): a soft, strong blur.
  const TFitSize cover = FitSize(decoded.Width(), decoded.Height(), frameWidth, frameHeight, TBgFit::Cover);
  TBitmap low, mid, whole;
  ScalePicture(decoded, low, std::max(cover.Width / 32, 1), std::max(cover.Height / 32, 1));
  for (int y = 0; y < low.Height(); ++y) {
    uint8_t* row = low.ScanLine(y);
    for (int x = 0; x < low.Width() * 3; ++x) row[x] = static_cast<uint8_t>(row[x] * 5 / 8);
  }
  ScalePicture(low, mid, std::max(cover.Width / 4, 1), std::max(cover.Height / 4, 1));
  ScalePicture(mid, whole, cover.Width, cover.Height);
  TBitmap picture;
  ScalePicture(decoded, picture, pictureWidth, pictureHeight);
  target.SetSize(frameWidth, frameHeight);
  // The middle of each: the fill cut to the frame, the picture on it.
  auto place = [&target, frameWidth, frameHeight](const TBitmap& from) {
    const int32_t px = (frameWidth - from.Width()) / 2, py = (frameHeight - from.Height()) / 2;
    const int32_t left = std::max(-px, 0), right = std::min(from.Width(), frameWidth - px);
    for (int y = std::max(-py, 0); y < std::min(from.Height(), frameHeight - py); ++y)
      if (right > left)
        std::memcpy(target.ScanLine(py + y) + 3 * (px + left), from.ScanLine(y) + 3 * left,
                    static_cast<size_t>(right - left) * 3);
  };
  place(whole);
  place(picture);
}
