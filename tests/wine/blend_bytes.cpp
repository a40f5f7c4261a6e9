// Prints a digest of the frames the blended effects and a pan-zoom view
// draw from fixed pictures, one line each: built for Windows and for
// Linux, the two programs print the same lines (the effects work in
// integers only). The middle step of the cross-fade is also printed as its
// own digest.

#include <cstdint>
#include <cstdio>

#include "show/bgeffect.h"
#include "show/panzoom.h"
#include "vcl/Graphics.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// FNV-1a over the device bytes of the bitmap.
uint64_t Digest(const TBitmap& bitmap, uint64_t hash = 1469598103934665603ull) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int i = 0; i < bitmap.Width() * 4; ++i) {
      hash ^= row[i];
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

void Paint(TBitmap& bitmap, int width, int height, int seed) {
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, RGBColor((x * 3 + seed) & 0xFF, (y * 5 + seed * 7) & 0xFF, ((x ^ y) + seed) & 0xFF));
}

}  // namespace

int main() {
  for (int effect = TBgEffect::kFirstBlendEffect; effect <= TBgEffect::kLastEffect; ++effect) {
    for (bool dither : {false, true}) {
      TBgEffect fx(nullptr);
      fx.SetHeight(kHeight);
      fx.SetWidth(kWidth);
      Paint(fx.PreviousBitmap(), kWidth, kHeight, 1);
      Paint(fx.SourceBitmap(), 200, 150, 2);
      fx.SourceBitmap().SetPixelFormat(pf24bit);
      fx.SetPosX(60);
      fx.SetPosY(15);
      fx.SetBgColor(RGBColor(10, 20, 30));
      fx.SetEffectType(effect);
      fx.SetTransitionTime(1000);
      fx.SetEasing(static_cast<TEasing>(effect % 4));
      fx.SetPaletteDither(dither);
      uint64_t all = 1469598103934665603ull, middle = 0;
      int steps = 0;
      bool running = true;
      while (running && steps < 100) {
        running = fx.Step();
        ++steps;
        all = Digest(fx.OutputBitmap(), all);
        if (steps == 21) middle = Digest(fx.OutputBitmap());
      }
      std::printf("effect %d%s steps %d middle %016llx all %016llx\n", effect, dither ? " dithered" : "", steps,
                  static_cast<unsigned long long>(middle), static_cast<unsigned long long>(all));
    }
  }
  TBitmap picture, frame;
  Paint(picture, 900, 1200, 3);
  frame.SetSize(kWidth, kHeight);
  TPanZoomSetting setting;
  ParsePanZoom("auto", setting);
  const TPanZoomLine line = CapPanZoom(ResolvePanZoom(setting, 900, 1200, kWidth, kHeight, 5000, 5000, true),
                                       kWidth, kHeight, 200, 7000);
  uint64_t views = 1469598103934665603ull;
  for (int64_t p = 0; p <= 65536; p += 4099) {
    RenderView(picture, ViewAt(line, p), p % 2 != 0, frame);
    views = Digest(frame, views);
  }
  std::printf("pan-zoom %016llx\n", static_cast<unsigned long long>(views));
  return 0;
}
