#include "show/panzoom.h"

#include <algorithm>
#include <vector>

#include "show/bgeffect_internal.h"
#include "show/panzoom_rows.h"
#include "vcl/Graphics.h"

using bgeffect_detail::CubeDither;
using bgeffect_detail::Mix;
using bgeffect_detail::MixRow;
using bgeffect_detail::MixRowWeights;

namespace {

constexpr int64_t kOne = 65536;

// Exactly count integers separated by commas, nothing else; false
// otherwise.
bool ParseInts(std::string_view text, int32_t* values, int count) {
  size_t at = 0;
  for (int n = 0; n < count; ++n) {
    if (n > 0 && (at >= text.size() || text[at++] != ',')) return false;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    int64_t value = 0;
    const size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < INT32_MAX)
      value = value * 10 + (text[at++] - '0');
    if (at == first || value > INT32_MAX) return false;
    values[n] = static_cast<int32_t>(negative ? -value : value);
  }
  return at == text.size();
}

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// A view in ten-thousandths as the picture's pixels; the centre is held
// where the frame stays inside the picture (the middle when the picture is
// the smaller).
TViewPx ToPixels(const TPanZoomView& v, int64_t picW, int64_t picH, int64_t frameW, int64_t frameH, int64_t base) {
  TViewPx px;
  px.Inv = std::max<int64_t>(base * kPanZoomUnit / std::max(v.Zoom, 1), 1);
  auto place = [](int64_t fraction, int64_t size, int64_t frame, int64_t inv) {
    const int64_t whole = size * kOne;
    const int64_t half = frame * inv / 2;
    const int64_t c = std::clamp<int64_t>(fraction, 0, kPanZoomUnit) * whole / kPanZoomUnit;
    if (2 * half >= whole) return whole / 2;
    return std::clamp(c, half, whole - half);
  };
  px.CX = place(v.X, picW, frameW, px.Inv);
  px.CY = place(v.Y, picH, frameH, px.Inv);
  return px;
}

int64_t Lerp(int64_t a, int64_t b, int64_t p) { return a + (((b - a) * p) >> 16); }

// The taps of frameSize frame pixels on a picture side of picSize: frame
// pixel i's centre lies at centre + (i + 1/2 - frameSize/2) * inv in the
// picture, whose pixel centres are at k + 1/2.
void AxisTaps(std::vector<TViewTap>& taps, int frameSize, int picSize, int64_t centre, int64_t inv) {
  taps.resize(static_cast<size_t>(frameSize));
  for (int i = 0; i < frameSize; ++i) {
    const int64_t u = centre + (int64_t{2 * i + 1 - frameSize} * inv) / 2 - kOne / 2;
    int64_t k = u >> 16;
    uint32_t weight = static_cast<uint32_t>((u >> 8) & 0xFF);
    if (k < 0) {
      k = 0;
      weight = 0;
    } else if (k >= picSize - 1) {
      k = picSize - 1;
      weight = 0;
    }
    taps[static_cast<size_t>(i)] = {static_cast<int32_t>(k), static_cast<int32_t>(std::min<int64_t>(k + 1, picSize - 1)),
                                    weight};
  }
}


}  // namespace

bool ParsePanZoom(std::string_view text, TPanZoomSetting& setting) {
  setting = TPanZoomSetting{};
  if (text == "auto") {
    setting.Mode = TPanZoomMode::Auto;
    return true;
  }
  if (text == "none") return true;
  int32_t v[6];
  if (!ParseInts(text, v, 6) || v[2] < 1000 || v[5] < 1000) return false;
  setting.Mode = TPanZoomMode::Path;
  setting.From = {v[0], v[1], v[2]};
  setting.To = {v[3], v[4], v[5]};
  return true;
}

void ParseFocus(std::string_view text, int32_t& x, int32_t& y) {
  int32_t v[2];
  if (ParseInts(text, v, 2)) {
    x = std::clamp(v[0], 0, kPanZoomUnit);
    y = std::clamp(v[1], 0, kPanZoomUnit);
  } else {
    x = y = kPanZoomUnit / 2;
  }
}

TPanZoomLine ResolvePanZoom(const TPanZoomSetting& setting, int32_t picW, int32_t picH, int32_t frameW,
                            int32_t frameH, int32_t focusX, int32_t focusY, bool zoomIn) {
  TPanZoomLine line;
  if (picW <= 0 || picH <= 0 || frameW <= 0 || frameH <= 0) return line;
  const int64_t w = picW, h = picH, fw = frameW, fh = frameH;
  // Zoom 1 covers the frame: the smaller of the two ratios.
  const int64_t base = std::max<int64_t>(std::min(w * kOne / fw, h * kOne / fh), 1);
  TPanZoomView from = setting.From, to = setting.To;
  if (setting.Mode == TPanZoomMode::Auto) {
    constexpr int32_t kHalf = kPanZoomUnit / 2;
    if (3 * w * fh < 2 * h * fw) {
      // Much taller than the frame: down it.
      from = {kHalf, 0, kPanZoomUnit};
      to = {kHalf, kPanZoomUnit, kPanZoomUnit};
    } else if (2 * w * fh > 3 * h * fw) {
      // A panorama: across it.
      from = {0, kHalf, kPanZoomUnit};
      to = {kPanZoomUnit, kHalf, kPanZoomUnit};
    } else {
      const TPanZoomView whole{kHalf, kHalf, kPanZoomUnit};
      const TPanZoomView close{focusX, focusY, kAutoZoom};
      from = zoomIn ? whole : close;
      to = zoomIn ? close : whole;
    }
  } else if (setting.Mode == TPanZoomMode::None) {
    from = to = TPanZoomView{};
  }
  line.From = ToPixels(from, w, h, fw, fh, base);
  line.To = ToPixels(to, w, h, fw, fh, base);
  return line;
}

TPanZoomLine CapPanZoom(const TPanZoomLine& line, int32_t frameW, int32_t frameH, int32_t speed, int64_t lengthMs) {
  (void)frameH;
  const TViewPx& a = line.From;
  const TViewPx& b = line.To;
  // How far the frame's content moves over the line, in frame pixels 16.16
  // (at the closer of the two zooms): the centre's way, and the frame's
  // edge under the zoom.
  const int64_t moved = (std::max(Abs(b.CX - a.CX), Abs(b.CY - a.CY)) + int64_t{frameW} / 2 * Abs(b.Inv - a.Inv)) *
                        kOne / std::max<int64_t>(std::min(a.Inv, b.Inv), 1);
  // Frame pixels 16.16 a second, then over the time on screen.
  const int64_t perSecond = int64_t{std::clamp(speed, 0, 1000000)} * std::max(frameW, 0) * kOne / kPanZoomUnit;
  const int64_t allowed = perSecond * std::clamp<int64_t>(lengthMs, 0, INT32_MAX) / 1000;
  if (moved <= allowed) return line;
  return TPanZoomLine{a, ViewAt(line, allowed * kOne / moved)};
}

TViewPx ViewAt(const TPanZoomLine& line, int64_t p) {
  p = std::clamp<int64_t>(p, 0, kOne);
  TViewPx v;
  v.CX = Lerp(line.From.CX, line.To.CX, p);
  v.CY = Lerp(line.From.CY, line.To.CY, p);
  v.Inv = Lerp(line.From.Inv, line.To.Inv, p);
  return v;
}

TViewPx TMovingPicture::ViewAtTime(int64_t nowMs) const {
  if (StartMs < 0) return Line.From;
  return ViewAt(Line, (nowMs - StartMs) * kOne / std::max<int64_t>(LengthMs, 1));
}

#ifndef _WIN32
void TViewRows::Reset(const TBitmap& picture, const TViewPx& view, int frameWidth, int frameHeight, bool dither,
                      bool fast) {
  picture_ = &picture;
  fw_ = std::max(frameWidth, 0);
  fh_ = std::max(frameHeight, 0);
  dither_ = dither;
  const int pw = picture.Width(), ph = picture.Height();
  blank_ = fw_ == 0 || fh_ == 0 || pw <= 0 || ph <= 0 || picture.PixelFormat() != pfDevice;
  if (blank_) return;
  AxisTaps(across_, fw_, pw, view.CX, view.Inv);
  AxisTaps(down_, fh_, ph, view.CY, view.Inv);
  column_.resize(static_cast<size_t>(pw));
  vector_ = fast && pw >= 2 && panzoom_rows::Available();
  if (vector_) {
    // The same two passes in the processor's vector instructions.
    std::vector<int32_t> first(static_cast<size_t>(fw_));
    std::vector<uint32_t> weight(static_cast<size_t>(fw_));
    for (int x = 0; x < fw_; ++x) {
      first[static_cast<size_t>(x)] = across_[static_cast<size_t>(x)].first;
      weight[static_cast<size_t>(x)] = across_[static_cast<size_t>(x)].weight;
    }
    panzoom_rows::PlanAcross(plan_, fw_, pw, first.data(), weight.data());
    left_.resize(dither ? static_cast<size_t>(fw_) : 0);
    return;
  }
  left_.resize(static_cast<size_t>(fw_));
  right_.resize(static_cast<size_t>(fw_));
  byteWeights_.resize(static_cast<size_t>(fw_) * 4);
  for (int x = 0; x < fw_; ++x)
    for (int c = 0; c < 4; ++c)
      byteWeights_[static_cast<size_t>(x) * 4 + c] = static_cast<uint16_t>(across_[static_cast<size_t>(x)].weight);
}

const uint32_t* TViewRows::Row(int y) {
  row_.resize(static_cast<size_t>(fw_));
  RowInto(y, row_.data());
  return row_.data();
}

void TViewRows::RowInto(int y, uint32_t* out) {
  const int fw = fw_;
  if (blank_) {
    std::fill(out, out + fw, 0u);
    return;
  }
  const TBitmap& picture = *picture_;
  const TViewTap& d = down_[static_cast<size_t>(y)];
  const uint32_t* mixed = picture.DeviceLine(d.first);
  if (vector_) {
    const int left = plan_.first.front(), right = plan_.first.back() + 2;
    if (d.weight != 0) {
      // The next frame row's new picture row, if it has one.
      const int next = y + 1 < fh_ ? down_[static_cast<size_t>(y) + 1].second : d.second;
      const uint32_t* ahead = next > d.second ? picture.DeviceLine(next) + left : nullptr;
      panzoom_rows::MixDown(column_.data() + left, mixed + left, picture.DeviceLine(d.second) + left, right - left,
                            d.weight, ahead);
      mixed = column_.data();
    }
    if (dither_) {
      panzoom_rows::MixAcross(left_.data(), mixed, plan_, fw);
      for (int x = 0; x < fw; ++x) out[x] = CubeDither(left_[static_cast<size_t>(x)], x, y);
    } else {
      panzoom_rows::MixAcross(out, mixed, plan_, fw);
    }
    return;
  }
  // Down first, over the picture's columns the frame reaches (a vector
  // loop), then across. Mixing down then across gives other bytes than
  // across then down, the same on every platform.
  if (d.weight != 0) {
    const int from = across_.front().first, to = across_.back().second + 1;
    MixRow(column_.data() + from, mixed + from, picture.DeviceLine(d.second) + from, to - from, d.weight);
    mixed = column_.data();
  }
  // The pairs side by side, then mixed byte by byte with the columns'
  // weights (a vector loop): the bytes of Mix.
  if (!dither_) {
    for (int x = 0; x < fw; ++x) {
      const TViewTap& a = across_[static_cast<size_t>(x)];
      left_[static_cast<size_t>(x)] = mixed[a.first];
      right_[static_cast<size_t>(x)] = mixed[a.second];
    }
    MixRowWeights(out, left_.data(), right_.data(), fw, byteWeights_.data());
    return;
  }
  for (int x = 0; x < fw; ++x) {
    const TViewTap& a = across_[static_cast<size_t>(x)];
    out[x] = CubeDither(Mix(mixed[a.first], mixed[a.second], a.weight), x, y);
  }
}

#endif

namespace {

#ifdef _WIN32
// The Windows engine, built for size, draws in the plain loops alone.
void Render(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame, bool /*fast*/) {
  const int fw = frame.Width(), fh = frame.Height();
  const int pw = picture.Width(), ph = picture.Height();
  frame.MarkChanged(Rect(0, 0, fw, fh));
  if (fw <= 0 || fh <= 0) return;
  if (pw <= 0 || ph <= 0 || picture.PixelFormat() != pfDevice) {
    for (int y = 0; y < fh; ++y) std::fill(frame.DeviceLine(y), frame.DeviceLine(y) + fw, 0u);
    return;
  }
  std::vector<TViewTap> across, down;
  AxisTaps(across, fw, pw, view.CX, view.Inv);
  AxisTaps(down, fh, ph, view.CY, view.Inv);
  // Down first, over the picture's columns the frame reaches, then across.
  // Mixing down then across gives other bytes than across then down, the
  // same on every platform.
  const int from = across.front().first, to = across.back().second + 1;
  // A row of the picture's width, of which columns from..to are mixed.
  std::vector<uint32_t> column(static_cast<size_t>(pw));
  for (int y = 0; y < fh; ++y) {
    const TViewTap& d = down[static_cast<size_t>(y)];
    const uint32_t* mixed = picture.DeviceLine(d.first);
    if (d.weight != 0) {
      MixRow(column.data() + from, mixed + from, picture.DeviceLine(d.second) + from, to - from, d.weight);
      mixed = column.data();
    }
    uint32_t* out = frame.DeviceLine(y);
    if (dither) {
      for (int x = 0; x < fw; ++x) {
        const TViewTap& a = across[static_cast<size_t>(x)];
        out[x] = CubeDither(Mix(mixed[a.first], mixed[a.second], a.weight), x, y);
      }
    } else {
      for (int x = 0; x < fw; ++x) {
        const TViewTap& a = across[static_cast<size_t>(x)];
        out[x] = Mix(mixed[a.first], mixed[a.second], a.weight);
      }
    }
  }
}

#else
// fast: through panzoom_rows where the processor runs it.
void Render(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame, bool fast) {
  const int fw = frame.Width(), fh = frame.Height();
  frame.MarkChanged(Rect(0, 0, fw, fh));
  if (fw <= 0 || fh <= 0) return;
  TViewRows rows;
  rows.Reset(picture, view, fw, fh, dither, fast);
  for (int y = 0; y < fh; ++y) rows.RowInto(y, frame.DeviceLine(y));
}

#endif

}  // namespace

void RenderView(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame) {
  Render(picture, view, dither, frame, true);
}

void RenderViewPlain(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame) {
  Render(picture, view, dither, frame, false);
}
