// The captions' and the clock's pixels as one platform computes them: a
// two-plane text mask of fixed pseudo-random coverage scaled to several
// screen heights, blended into 32-bit and 24-bit bitmaps, and a clock
// laid out from glyphs. Prints one line per case with a 64-bit FNV-1a hash
// of the bytes; built for Windows (run under Wine) and for Linux, whose
// outputs must be the same.

#include <cinttypes>
#include <cstdio>

#include "show/text_mask.h"
#include "show/text_overlay.h"

namespace {

uint64_t Hash(const uint8_t* data, size_t size, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

uint64_t HashBitmap(const TBitmap& b) {
  const size_t rowBytes = static_cast<size_t>(b.Width()) * (b.PixelFormat() == pf32bit ? 4 : 3);
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < b.Height(); ++y) h = Hash(b.ScanLine(y), rowBytes, h);
  return h;
}

// Coverage that varies smoothly, with pseudo-random grain: like text's
// antialiased edges, every value from 0 to 255 turns up.
TTextMask MakeMask(int width, int height, uint32_t seed) {
  TTextMask m;
  m.Width = width;
  m.Height = height;
  m.Planes = 2;
  m.Advance = width - 10;
  m.OriginX = 5;
  for (int p = 0; p < 2; ++p)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int wave = ((x * 7 + y * (3 + p)) % 64) * 4;
        m.Coverage.push_back(static_cast<uint8_t>((wave + (seed >> 27)) % 256));
      }
  return m;
}

}  // namespace

int main() {
  const TTextMask mask = MakeMask(517, 113, 12345);
  for (const int height : {2160, 1080, 1440, 1200, 768, 600, 4320}) {
    const TTextMask scaled = ScaleTextMask(mask, height);
    std::printf("scale %d %dx%d %016" PRIx64 "\n", height, scaled.Width, scaled.Height,
                Hash(scaled.Coverage.data(), scaled.Coverage.size()));
  }
  const TTextMask screen = ScaleTextMask(mask, 1080);
  for (const TPixelFormat format : {pf32bit, pf24bit}) {
    for (const TColor halo : {TColor{-1}, RGBColor(10, 20, 30)}) {
      TBitmap bitmap;
      bitmap.SetPixelFormat(format);
      bitmap.SetSize(301, 77);
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, RGBColor(x % 256, y * 3, (x + y) % 256));
      BlendTextMask(bitmap, -17, 9, screen, RGBColor(255, 229, 153), halo, Rect(3, 2, 290, 70));
      std::printf("blend %s halo %d %016" PRIx64 "\n", format == pf32bit ? "32" : "24", halo >= 0,
                  HashBitmap(bitmap));
    }
  }
  TClockFace face;
  face.SetLayout("-72,58,-77,32,-112");
  const int32_t ids[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ' ', kGlyphAm, kGlyphPm};
  uint32_t seed = 7;
  for (const int32_t id : ids) {
    face.GlyphIds.push_back(id);
    face.Glyphs.push_back(MakeMask(60 + id % 13, 113, seed += 101));
  }
  for (const int64_t time : {int64_t{0}, int64_t{9 * 3600000 + 41 * 60000}, int64_t{23 * 3600000 + 59 * 60000}}) {
    const TTextMask clock = face.Render(time, 1080);
    std::printf("clock %" PRId64 " %dx%d %016" PRIx64 "\n", time, clock.Width, clock.Height,
                Hash(clock.Coverage.data(), clock.Coverage.size()));
  }
  return 0;
}
