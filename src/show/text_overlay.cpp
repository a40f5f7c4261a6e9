/*
 * Reads how overlay text looks, works out where it stands, and builds the clock's picture from
 * glyph masks. SetLayout turns a list of numbers into items, Text turns the items and a time into
 * glyph ids, and Render sets those glyphs side by side in one mask and scales it to the screen.
 * PlaceText gives the top-left corner for a text of a given size, shifted by the drift.
 */
#include "show/text_overlay.h"

#include <algorithm>
#include <cstring>

#include "show/package.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

// The eight places of the drift, in quarters of its reach, inward from the
// corner: far enough apart that no pixel stays lit in the same place.
constexpr uint8_t kDriftPlaces[8][2] = {{0, 0}, {2, 1}, {4, 3}, {1, 4}, {3, 2}, {4, 0}, {0, 4}, {2, 3}};

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

// Rounds down where / rounds towards zero: FloorDiv(-1, 1000) is -1, so times below zero still
// fall in the right day and drift place.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

TTextStyle ReadTextStyle(const TStringList& settings, const char* const keys[4]) {
  TTextStyle style;
  int32_t value = 0;
  // A value that doesn't parse leaves the default standing. The mask keeps the corner within 0 to
  // 3, so 5 becomes 1.
  if (TryStrToInt(ReadValue(settings, keys[0]), value)) style.Corner = static_cast<TTextCorner>(value & 3);
  if (TryStrToInt(ReadValue(settings, keys[1]), value)) style.Color = value & 0xFFFFFF;
  if (TryStrToInt(ReadValue(settings, keys[2]), value)) style.Halo = value < 0 ? -1 : (value & 0xFFFFFF);
  style.Drift = ReadFlag(settings, keys[3]);
  return style;
}

TPoint PlaceText(const TRect& area, int32_t width, int32_t height, const TTextStyle& style, int32_t screenHeight,
                 int64_t localMs) {
  // Every number here is within a few times the screen's and the text's
  // size: 32 bits suffice.
  const int32_t margin = screenHeight / 40;
  int32_t dx = 0, dy = 0;
  if (style.Drift) {
    // At height 1080 the margin is 27 and the reach 5, so place {4, 3} moves the text 5 pixels
    // sideways and 3 vertically, away from its corner.
    const int32_t reach = std::max<int32_t>(2, screenHeight / 216);
    const auto& place = kDriftPlaces[FloorDiv(localMs, kDriftPeriodMs) & 7];
    dx = reach * place[0] / 4;
    dy = reach * place[1] / 4;
  }
  const bool right = style.Corner == TTextCorner::BottomRight || style.Corner == TTextCorner::TopRight;
  const bool bottom = style.Corner == TTextCorner::BottomLeft || style.Corner == TTextCorner::BottomRight;
  return Point(right ? area.Right - margin - dx - width : area.Left + margin + dx,
               bottom ? area.Bottom - margin - dy - height : area.Top + margin + dy);
}

void TClockFace::SetLayout(const std::string& layout) {
  Layout.clear();
  // Entries that aren't numbers are dropped. Render relies on the cap: its id array has room for
  // two ids an item.
  for (size_t start = 0; start < layout.size() && Layout.size() < kMaxClockItems;) {
    const size_t comma = std::min(layout.find(',', start), layout.size());
    int32_t item = 0;
    if (TryStrToInt(std::string_view(layout).substr(start, comma - start), item)) Layout.push_back(item);
    start = comma + 1;
  }
}

int64_t TClockFace::Period() const {
  return std::find(Layout.begin(), Layout.end(), -'S') != Layout.end() ? 1000 : 60000;
}

int TClockFace::Text(int64_t timeMs, int32_t* out) const {
  const int64_t day = timeMs - FloorDiv(timeMs, kDayMs) * kDayMs;
  const int hour = static_cast<int>(day / 3600000);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  // The fields by letter: their value, and whether a leading zero pads it.
  constexpr char kFields[] = "HkIlMS";
  const int values[] = {hour, hour, hour12, hour12, static_cast<int>(day / 60000 % 60),
                        static_cast<int>(day / 1000 % 60)};
  int n = 0;
  for (const int32_t item : Layout) {
    // Fields are stored as negated letters, -72 for 'H', while 58 is the id of a colon. strchr can
    // also find the closing zero, which the test of *field below rules out.
    const char* field = item < 0 ? std::strchr(kFields, -item) : nullptr;
    if (item == -'p') {
      out[n++] = hour < 12 ? kGlyphAm : kGlyphPm;
    } else if (field != nullptr && *field != 0) {
      const int i = static_cast<int>(field - kFields), value = values[i];
      // Even places in kFields, and 'S' at 5, are padded: at nine o'clock 'H' gives 09 and 'k'
      // gives 9.
      if (value >= 10 || i % 2 == 0 || i == 5) out[n++] = '0' + value / 10;
      out[n++] = '0' + value % 10;
    } else if (item >= 0) {
      out[n++] = item;
    }
  }
  return n;
}

const TTextMask* TClockFace::Glyph(int32_t id) const {
  // An empty glyph counts as missing, and Render skips it without moving the pen.
  for (size_t k = 0; k < GlyphIds.size(); ++k)
    if (GlyphIds[k] == id && !Glyphs[k].Empty()) return &Glyphs[k];
  return nullptr;
}

TTextMask TClockFace::Render(int64_t timeMs, int32_t screenHeight) const {
  int32_t ids[2 * kMaxClockItems];
  const int count = Text(timeMs, ids);
  // The pen starts at the first glyph's origin; each glyph's mask is placed
  // so that its origin stands at the pen.
  int64_t pen = -1, right = 0;
  int32_t height = 0, planes = 1;
  for (int i = 0; i < count; ++i) {
    const TTextMask* g = Glyph(ids[i]);
    if (g == nullptr) continue;
    if (pen < 0) pen = g->OriginX;
    // The maximum is kept since a mask may be wider than its advance. Two glyphs with origin 2,
    // width 20 and advance 18 stand at 0 and 18, and the whole is 38 wide.
    right = std::max<int64_t>(right, pen - g->OriginX + g->Width);
    pen += g->Advance;
    height = std::max(height, g->Height);
    planes = std::max(planes, g->Planes);
  }
  if (height == 0) return TTextMask{};
  TTextMask whole;
  whole.Width = static_cast<int32_t>(std::min<int64_t>(right, kMaxTextMaskSide));
  whole.Height = height;
  whole.Planes = planes;
  whole.Coverage.assign(static_cast<size_t>(planes) * whole.Width * height, 0);
  pen = -1;
  for (int i = 0; i < count; ++i) {
    const TTextMask* g = Glyph(ids[i]);
    if (g == nullptr) continue;
    if (pen < 0) pen = g->OriginX;
    const int64_t left = pen - g->OriginX;
    pen += g->Advance;
    // A glyph without a halo leaves the halo plane alone.
    for (int p = planes - g->Planes; p < planes; ++p) {
      const uint8_t* src = g->Plane(p - (planes - g->Planes));
      uint8_t* dst = whole.Plane(p);
      for (int32_t y = 0; y < g->Height; ++y) {
        for (int32_t x = 0; x < g->Width; ++x) {
          const int64_t wx = left + x;
          if (wx < 0 || wx >= whole.Width) continue;
          uint8_t& d = dst[static_cast<size_t>(y) * whole.Width + static_cast<size_t>(wx)];
          // Where neighbouring masks overlap the stronger coverage wins; a sum could overflow the
          // byte.
          d = std::max(d, src[static_cast<size_t>(y) * g->Width + static_cast<size_t>(x)]);
        }
      }
    }
  }
  // Scaled as a whole, so the spacing isn't rounded glyph by glyph.
  return ScaleTextMask(whole, screenHeight);
}
