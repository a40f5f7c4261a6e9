#include "show/text_overlay.h"

#include <algorithm>

#include "show/package.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

// The eight places of the drift, in quarters of its reach, inward from the
// corner: far enough apart that no pixel stays lit in the same place.
constexpr uint8_t kDriftPlaces[8][2] = {{0, 0}, {2, 1}, {4, 3}, {1, 4}, {3, 2}, {4, 0}, {0, 4}, {2, 3}};

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void AddTwoDigits(std::vector<int32_t>& out, int value, bool leadingZero) {
  if (value >= 10 || leadingZero) out.push_back('0' + value / 10);
  out.push_back('0' + value % 10);
}

}  // namespace

TTextCorner ParseTextCorner(std::string_view text) {
  if (text == "bottom-right") return TTextCorner::BottomRight;
  if (text == "top-left") return TTextCorner::TopLeft;
  if (text == "top-right") return TTextCorner::TopRight;
  return TTextCorner::BottomLeft;
}

TTextStyle ReadTextStyle(const TStringList& settings, std::string_view prefix) {
  const std::string p(prefix);
  TTextStyle style;
  style.Corner = ParseTextCorner(ReadValue(settings, p + "Corner"));
  int32_t value = 0;
  if (TryStrToInt(ReadValue(settings, p + "Color"), value)) style.Color = value & 0xFFFFFF;
  if (TryStrToInt(ReadValue(settings, p + "Halo"), value)) style.Halo = value < 0 ? -1 : (value & 0xFFFFFF);
  style.Drift = ReadFlag(settings, p + "Drift");
  return style;
}

TPoint PlaceText(const TRect& area, int32_t width, int32_t height, const TTextStyle& style, int32_t screenHeight,
                 int64_t localMs) {
  const int64_t margin = screenHeight / 40;
  int64_t dx = 0, dy = 0;
  if (style.Drift) {
    const int64_t reach = std::max<int32_t>(2, screenHeight / 216);
    const auto& place = kDriftPlaces[FloorDiv(localMs, kDriftPeriodMs) & 7];
    dx = reach * place[0] / 4;
    dy = reach * place[1] / 4;
  }
  const bool right = style.Corner == TTextCorner::BottomRight || style.Corner == TTextCorner::TopRight;
  const bool bottom = style.Corner == TTextCorner::BottomLeft || style.Corner == TTextCorner::BottomRight;
  const int64_t x = right ? int64_t{area.Right} - margin - dx - width : int64_t{area.Left} + margin + dx;
  const int64_t y = bottom ? int64_t{area.Bottom} - margin - dy - height : int64_t{area.Top} + margin + dy;
  return Point(ClampToInt32(x), ClampToInt32(y));
}

void TClockFace::SetLayout(const std::string& layout) {
  Layout.clear();
  for (size_t start = 0; start < layout.size();) {
    const size_t comma = std::min(layout.find(',', start), layout.size());
    const std::string_view item(layout.data() + start, comma - start);
    int32_t cp = 0;
    if (item.size() == 1 && std::string_view("HIklMSp").find(item[0]) != std::string_view::npos) {
      Layout.push_back(-item[0]);
    } else if (TryStrToInt(item, cp) && cp >= 0) {
      Layout.push_back(cp);
    }
    start = comma + 1;
  }
}

int64_t TClockFace::Period() const {
  return std::find(Layout.begin(), Layout.end(), -'S') != Layout.end() ? 1000 : 60000;
}

std::vector<int32_t> TClockFace::Text(int64_t timeMs) const {
  const int64_t day = timeMs - FloorDiv(timeMs, kDayMs) * kDayMs;
  const int hour = static_cast<int>(day / 3600000), minute = static_cast<int>(day / 60000 % 60),
            second = static_cast<int>(day / 1000 % 60);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  std::vector<int32_t> out;
  for (const int32_t item : Layout) {
    switch (item) {
      case -'H': AddTwoDigits(out, hour, true); break;
      case -'k': AddTwoDigits(out, hour, false); break;
      case -'I': AddTwoDigits(out, hour12, true); break;
      case -'l': AddTwoDigits(out, hour12, false); break;
      case -'M': AddTwoDigits(out, minute, true); break;
      case -'S': AddTwoDigits(out, second, true); break;
      case -'p': out.push_back(hour < 12 ? kGlyphAm : kGlyphPm); break;
      default: out.push_back(item);
    }
  }
  return out;
}

TTextMask TClockFace::Render(int64_t timeMs, int32_t screenHeight) const {
  std::vector<const TTextMask*> glyphs;
  for (const int32_t id : Text(timeMs)) {
    for (size_t k = 0; k < GlyphIds.size(); ++k) {
      if (GlyphIds[k] == id && !Glyphs[k].Empty()) {
        glyphs.push_back(&Glyphs[k]);
        break;
      }
    }
  }
  if (glyphs.empty()) return TTextMask{};
  // The pen starts at the first glyph's origin; each glyph's mask is placed
  // so that its origin stands at the pen.
  int64_t pen = glyphs.front()->OriginX, right = 0;
  int32_t height = 0, planes = 1;
  for (const TTextMask* g : glyphs) {
    right = std::max<int64_t>(right, pen - g->OriginX + g->Width);
    pen += g->Advance;
    height = std::max(height, g->Height);
    planes = std::max(planes, g->Planes);
  }
  TTextMask whole;
  whole.Width = static_cast<int32_t>(std::min<int64_t>(right, kMaxTextMaskSide));
  whole.Height = height;
  whole.Planes = planes;
  whole.Coverage.assign(static_cast<size_t>(planes) * whole.Width * height, 0);
  pen = glyphs.front()->OriginX;
  for (const TTextMask* g : glyphs) {
    const int64_t left = pen - g->OriginX;
    for (int p = 0; p < planes; ++p) {
      // A glyph without a halo lends its text to the halo plane too: the
      // halo never hides part of the text.
      const uint8_t* src = g->Plane(std::min(p, g->Planes - 1));
      if (planes == 2 && p == 0 && g->Planes == 1) continue;
      uint8_t* dst = whole.Plane(p);
      for (int32_t y = 0; y < g->Height; ++y) {
        for (int32_t x = 0; x < g->Width; ++x) {
          const int64_t wx = left + x;
          if (wx < 0 || wx >= whole.Width) continue;
          uint8_t& d = dst[static_cast<size_t>(y) * whole.Width + static_cast<size_t>(wx)];
          d = std::max(d, src[static_cast<size_t>(y) * g->Width + static_cast<size_t>(x)]);
        }
      }
    }
    pen += g->Advance;
  }
  return ScaleTextMask(whole, screenHeight);
}
