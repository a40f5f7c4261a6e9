// zembra-demo-media: draws the demo show's media with our own code, so that
// no picture, tune or clip of anyone else's is shipped. Writes into OUTDIR:
// the start-up and configuration pictures, five backgrounds, two logos with
// their frames and masks, a MIDI tune, a WAV chime and an uncompressed AVI.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/font5x7.h"
#include "common/jpeg_maker.h"
#include "common/media_makers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  uint8_t r, g, b;
};

// Limits v to a byte's range, then drops the fraction: 254.9 becomes 254.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Gives a at t = 0 and b at t = 1. A t outside that range goes on along the same line until Clamp
// stops each channel, so callers need not limit it.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t)};
}

Rgb Hue(double h) {  // h in [0,1): a saturated colour wheel
  // Three cosines a third of a turn apart. At h = 0 red is 255 and the others 63, so no channel is
  // ever alone. The wheel repeats, so an h of 1 or more is fine too.
  const double r = 0.5 + 0.5 * std::cos(2 * kPi * h);
  const double g = 0.5 + 0.5 * std::cos(2 * kPi * (h - 1.0 / 3));
  const double b = 0.5 + 0.5 * std::cos(2 * kPi * (h - 2.0 / 3));
  return {Clamp(r * 255), Clamp(g * 255), Clamp(b * 255)};
}

// Pixels lie row by row in one vector. At does not check its coordinates; Set, Disc and Rect clip
// to the picture, so shapes and text may hang over an edge.
class Image {
 public:
  Image(int w, int h, Rgb fill = {0, 0, 0}) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
  int W() const { return w_; }
  int H() const { return h_; }
  Rgb& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgb& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) At(x, y) = c;
  }
  template <typename F>
  void Each(F f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) At(x, y) = f(x, y);
  }
  void Disc(double cx, double cy, double r, Rgb c) {
    // Visits just the square around the disc, cut to the picture, and tests each pixel's distance.
    // A radius of 1 on a whole-numbered centre gives five pixels, a small plus.
    for (int y = std::max(0, int(cy - r)); y <= std::min(h_ - 1, int(cy + r)); ++y)
      for (int x = std::max(0, int(cx - r)); x <= std::min(w_ - 1, int(cx + r)); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) At(x, y) = c;
  }
  // x1 and y1 are left out, so squares placed side by side share no pixels.
  void Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) At(x, y) = c;
  }
  // Text in the 5x7 font, each font pixel drawn as a scale x scale square.
  void Text(int x, int y, const std::string& text, int scale, Rgb c, Rgb shadow, bool withShadow = true) {
    // The shadow goes first, so that the text covers it. At scale 4 it lies 3 pixels to the right
    // and below.
    if (withShadow) DrawText(x + scale / 2 + 1, y + scale / 2 + 1, text, scale, shadow);
    DrawText(x, y, text, scale, c);
  }
  // A character takes five columns and a gap of one; the gap after the last is taken off. "ZEMBRA"
  // at scale 14 is 6 * 84 - 14 = 490 pixels wide.
  static int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }
  void CenteredText(int y, const std::string& text, int scale, Rgb c, Rgb shadow) {
    Text((w_ - TextWidth(text, scale)) / 2, y, text, scale, c, shadow);
  }

 private:
  void DrawText(int x, int y, const std::string& text, int scale, Rgb c) {
    for (char ch : text) {
      if (const demo::Glyph* g = demo::FindGlyph(ch)) {
        // Bit 0x10 is the leftmost of the five columns, so a row of 0x11 draws the two outer ones.
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g->rows[row] & (0x10 >> col)) Rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
      }
      // Moves on for a character without a glyph too, which leaves a blank.
      x += 6 * scale;
    }
  }
  int w_, h_;
  std::vector<Rgb> px_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Turns a failed write into an exception, which main reports before it ends with status 1.
  if (!media_test::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

void WriteJpeg(const Image& img, const std::string& path, int quality) {
  jpegfixture::JpegParams params;
  params.width = img.W();
  params.height = img.H();
  params.quality = quality;
  // Holds img by reference, so params must not be used after img is gone.
  params.pixel = [&img](int x, int y, int c) {
    const Rgb& p = img.At(x, y);
    return c == 0 ? p.r : c == 1 ? p.g : p.b;
  };
  WriteBytes(path, jpegfixture::MakeJpeg(params));
}

// ---- pictures ---------------------------------------------------------------

Image StartupPicture() {
  Image img(640, 400);
  img.Each([&](int x, int y) {
    const double t = y / 399.0;
    Rgb c = Mix({10, 20, 70}, {120, 30, 110}, t);
    // A round glow that is 1 at its centre and falls to about 0.37 at 134 pixels, the square root
    // of 18000.
    const double glow = std::exp(-((x - 320.0) * (x - 320.0) + (y - 170.0) * (y - 170.0)) / 18000.0);
    return Mix(c, {255, 210, 120}, glow * 0.6);
  });
  img.CenteredText(120, "ZEMBRA", 14, {255, 250, 235}, {40, 10, 40});
  img.CenteredText(250, "A SHOW OF OUR OWN", 4, {255, 220, 150}, {40, 10, 40});
  return img;
}

Image Sunset() {
  Image img(1024, 768);
  img.Each([&](int x, int y) {
    // The power of 1.5 keeps the orange high above the horizon: halfway up, the purple's share is
    // 0.35, not 0.5.
    Rgb sky = Mix({255, 140, 40}, {40, 20, 90}, std::pow(1.0 - y / 767.0, 1.5));
    const double sun = std::hypot(x - 512.0, y - 470.0);
    // Reads from left to right as the square of sun / 120: a quarter sky at 60 pixels, all sky at
    // 120, so the sun has no hard rim.
    if (sun < 120) sky = Mix({255, 240, 150}, sky, sun / 120 * sun / 120);
    const double hill1 = 520 + 40 * std::sin(x / 90.0) + 20 * std::sin(x / 37.0);
    const double hill2 = 600 + 30 * std::sin(x / 60.0 + 1.3);
    // The nearer hill is tested first, as it hides the one behind it.
    if (y > hill2) return Mix({20, 40, 30}, {5, 15, 10}, (y - hill2) / 200.0);
    if (y > hill1) return Mix({60, 40, 70}, {30, 30, 50}, (y - hill1) / 120.0);
    return sky;
  });
  img.Text(40, 40, "EVENING", 6, {255, 255, 255}, {60, 20, 20});
  return img;
}

Image Bubbles() {
  Image img(800, 600);
  img.Each([](int x, int y) { return Mix(Hue((x + y) / 1400.0), {255, 255, 255}, 0.55); });
  // A fixed seed gives the same bubbles on every run.
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    // A linear congruential generator that relies on unsigned wrap-around. The low eight bits, the
    // least random, are dropped; the other 24 give a number from 0 up to but not including 1.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < 40; ++i) {
    // The order of the draws is part of the picture: one call more or less changes every bubble
    // after it.
    const double cx = rnd() * 800, cy = rnd() * 600, r = 15 + rnd() * 60;
    img.Disc(cx, cy, r, Hue(rnd()));
    // The highlight ends about 0.67 r from the centre, so it stays inside its bubble.
    img.Disc(cx - r * 0.3, cy - r * 0.3, r * 0.25, {255, 255, 255});
  }
  img.CenteredText(260, "BUBBLES", 10, {20, 20, 60}, {255, 255, 255});
  return img;
}

Image Plasma() {
  Image img(1024, 640);
  img.Each([](int x, int y) {
    const double v = std::sin(x / 40.0) + std::sin(y / 30.0) + std::sin((x + y) / 50.0) +
                     std::sin(std::hypot(x - 512.0, y - 320.0) / 25.0);
    // Four sines add up to -4..4, which this maps to 0..1, one full turn of the colour wheel.
    return Hue(v / 8.0 + 0.5);
  });
  img.CenteredText(280, "PLASMA", 12, {0, 0, 0}, {255, 255, 255});
  return img;
}

Image Stripes() {
  Image img(640, 480);
  img.Each([](int x, int y) {
    // Whole-number division makes cells of 40 pixels, and cells on one diagonal share a colour:
    // (100, 50) is in cell 2, 1 and gets band 3.
    const int band = ((x / 40) + (y / 40)) % 6;
    return Mix(Hue(band / 6.0), {0, 0, 0}, 0.2 + 0.3 * (y / 479.0));
  });
  // The panel is 520 pixels wide and the text on it 472; it must be drawn before the text.
  img.Rect(60, 170, 580, 310, {250, 250, 240});
  img.CenteredText(210, "SLIDE FOUR", 8, {30, 30, 30}, {180, 180, 180});
  return img;
}

Image Night() {
  Image img(1024, 768);
  img.Each([](int, int y) { return Mix({0, 0, 20}, {20, 30, 80}, y / 767.0); });
  uint32_t seed = 777;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < 600; ++i) {
    const double x = rnd() * 1024, y = rnd() * 768, b = rnd();
    // b sets brightness and size together, so about one star in ten is both large and bright.
    img.Disc(x, y, b < 0.9 ? 1 : 2.5, Mix({120, 120, 160}, {255, 255, 255}, b));
  }
  img.Disc(800, 180, 70, {240, 240, 210});
  // A disc close to the sky's colour covers part of the moon and leaves a crescent.
  img.Disc(830, 160, 62, {5, 8, 40});
  img.Text(60, 660, "GOOD NIGHT", 7, {230, 230, 255}, {0, 0, 0});
  return img;
}

Image ConfigPicture() {
  Image img(160, 120);
  img.Each([](int x, int y) { return Mix(Hue(x / 160.0), {20, 20, 60}, y / 119.0); });
  img.CenteredText(48, "ZEMBRA", 4, {255, 255, 255}, {0, 0, 0});
  return img;
}

// A star of five points turned by angle; inside() tells whether a pixel is in it.
bool InStar(double x, double y, double cx, double cy, double r, double angle) {
  const double dx = x - cx, dy = y - cy;
  const double d = std::hypot(dx, dy);
  double a = std::atan2(dy, dx) - angle;
  // Folds the direction into one of five equal sectors. The added 20 pi is fifty whole sectors, so
  // it keeps fmod's argument positive without turning the star. A result of 0 is a tip, which puts
  // the tips 36 degrees to either side of angle.
  a = std::fmod(a + 20 * kPi, 2 * kPi / 5) - kPi / 5;  // -36..36 degrees from a point
  // The outline falls evenly from r at a tip to 0.45 r in a notch; 18 degrees off a tip it is
  // 0.725 r.
  const double edge = r * (0.45 + 0.55 * (1 - std::fabs(a) / (kPi / 5)));
  return d <= edge;
}

// A logo frame and its mask: the picture is black wherever the mask is white,
// so "and" with the mask and then "or" with the picture shows only the shape.
void StarFrame(int frame, Image& pic, Image& mask) {
  // Each frame turns a third of the 72 degrees between tips, 24 degrees, so the shape after the
  // third frame is the first again.
  const double angle = frame * (2 * kPi / 5) / 3;
  for (int y = 0; y < pic.H(); ++y)
    for (int x = 0; x < pic.W(); ++x) {
      // The centre and radius are fixed for pictures of 160 x 160, with a margin of 4 pixels.
      const bool in = InStar(x, y, 80, 80, 76, angle - kPi / 2);
      const double t = std::hypot(x - 80.0, y - 80.0) / 76.0;
      // The green value fits a byte up to frame 3 (240); a fourth step would wrap.
      pic.At(x, y) = in ? Mix({255, 250, 140}, {255, static_cast<uint8_t>(120 + 40 * frame), 0}, t) : Rgb{0, 0, 0};
      mask.At(x, y) = in ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    }
}

void BadgeFrame(int frame, Image& pic, Image& mask) {
  const Rgb ring = frame == 0 ? Rgb{40, 120, 255} : Rgb{255, 60, 120};
  for (int y = 0; y < pic.H(); ++y)
    for (int x = 0; x < pic.W(); ++x) {
      // 63.5 is the middle of 128 pixels, between two of them, which keeps the badge symmetrical.
      const double d = std::hypot(x - 63.5, y - 63.5);
      const bool in = d <= 62;
      pic.At(x, y) = !in ? Rgb{0, 0, 0} : (d > 52 ? ring : Mix({250, 250, 250}, {200, 210, 230}, d / 52));
      mask.At(x, y) = in ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    }
  // The letter's corners lie about 42 pixels from the centre, inside the face of radius 52, so the
  // mask needs no change for it.
  pic.Text(64 - Image::TextWidth("Z", 10) / 2, 29, "Z", 10, ring, {0, 0, 0}, false);
}

// ---- sound ------------------------------------------------------------------

// A tune of our own: a pentatonic melody over a walking bass, 16 bars of 4/4
// at 112 beats a minute, as a format-0 MIDI file with 480 ticks a beat.
std::vector<uint8_t> Tune() {
  struct Event {
    uint32_t tick;
    uint8_t status, a, b;
  };
  std::vector<Event> ev;
  constexpr uint32_t kBeat = 480;
  auto note = [&](uint8_t ch, uint32_t start, uint32_t len, uint8_t key, uint8_t vel) {
    ev.push_back({start, static_cast<uint8_t>(0x90 | ch), key, vel});
    // Ends 10 ticks early, so the same key can start again on the next beat. len must be more than
    // 10.
    ev.push_back({start + len - 10, static_cast<uint8_t>(0x80 | ch), key, 0});
  };
  const uint8_t melody[] = {72, 74, 76, 79, 76, 74, 72, 69, 67, 69, 72, 74, 76, 74, 72, 72,
                            79, 81, 79, 76, 74, 76, 79, 84, 81, 79, 76, 74, 72, 74, 72, 69};
  const uint8_t roots[] = {48, 45, 41, 43};
  for (uint32_t bar = 0; bar < 16; ++bar) {
    const uint8_t root = roots[bar % 4];
    for (uint32_t beat = 0; beat < 4; ++beat) {
      // Root, fifth, octave and fifth in semitones: the first bar plays 48, 55, 60, 55.
      const uint8_t walk[] = {0, 7, 12, 7};
      note(1, (bar * 4 + beat) * kBeat, kBeat, static_cast<uint8_t>(root + walk[beat]), 80);
    }
    for (uint32_t half = 0; half < 2; ++half) {
      // Two notes a bar over 16 bars use each of the 32 entries once.
      const uint8_t key = melody[(bar * 2 + half) % 32];
      note(0, (bar * 4 + half * 2) * kBeat, kBeat * 3 / 2, key, 100);
      // Fills the last 240 of the half bar's 960 ticks, after a note of 720, three semitones below
      // it.
      note(0, (bar * 4 + half * 2) * kBeat + kBeat * 3 / 2, kBeat / 2, static_cast<uint8_t>(key - 3), 85);
    }
  }
  // Notes were added by voice, each with its end, so they are not yet in time order. The unsigned
  // differences below would wrap if a tick came before the last one.
  std::stable_sort(ev.begin(), ev.end(), [](const Event& x, const Event& y) { return x.tick < y.tick; });

  media_test::Track track;
  // 535714 microseconds a beat.
  track.Tempo(0, 60000000 / 112);
  for (auto [ch, program] : {std::pair<uint8_t, uint8_t>{0, 11}, {1, 32}})  // vibraphone, bass
    track.Event(0, {static_cast<uint8_t>(0xC0 | ch), program});
  uint32_t last = 0;
  for (const Event& e : ev) {
    // Ticks become distances from the event before: a bass note ending at 470 and the next
    // starting at 480 give a delta of 10.
    track.Event(e.tick - last, {e.status, e.a, e.b});
    last = e.tick;
  }
  track.End(0);
  return media_test::Midi(0, kBeat, {track});
}

// A three-second chime: a rising arpeggio of decaying partials, 22050 Hz,
// 16-bit mono.
std::vector<uint8_t> Chime() {
  constexpr int kRate = 22050;
  constexpr int kSamples = kRate * 3;
  const double freqs[] = {523.25, 659.25, 783.99, 1046.5};
  media_test::Bytes samples;
  for (int i = 0; i < kSamples; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (int n = 0; n < 4; ++n) {
      const double start = n * 0.25;
      // The notes enter a quarter of a second apart; the last still has 2.25 seconds, enough to
      // fade below one hundredth.
      if (t < start) continue;
      const double local = t - start;
      // Each note is a sine with a weaker one an octave above. The sum peaks near 0.6, when the
      // fourth note enters, so the clamp acts only if the levels are raised.
      v += 0.22 * std::exp(-local * 2.2) * (std::sin(2 * kPi * freqs[n] * local) + 0.3 * std::sin(4 * kPi * freqs[n] * local));
    }
    // Goes through int16_t because converting a negative double straight to an unsigned type is
    // undefined.
    media_test::LE16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 30000)));
  }
  // byteRate does not follow sampleRate by itself, so both are set; the other fields keep their
  // defaults.
  const media_test::WaveFormat format{.sampleRate = kRate, .byteRate = kRate * 2};  // 16-bit mono PCM
  return media_test::Wave(format, samples);
}

// ---- video ------------------------------------------------------------------

// An uncompressed AVI (32-bit DIB frames, bottom-up): every player plays
// it. Wine's draws 24-bit frames garbled, 32-bit ones right. 128 x 96 at 12
// frames a second, 36 frames.
std::vector<uint8_t> Clip() {
  constexpr int kW = 128, kH = 96, kFrames = 36, kFps = 12;
  const media_test::AviFormat format{
      .width = kW, .height = kH, .scale = 1, .rate = kFps, .bitsPerPixel = 32, .handler = nullptr};
  return media_test::AviFile(format, kFrames, [&](int f) -> media_test::AviPixel {
    // Each frame is drawn once and then read pixel by pixel. The returned function shares
    // ownership, so the picture lives as long as any copy of that function.
    auto img = std::make_shared<Image>(kW, kH);
    const double phase = f / double(kFrames);
    img->Each([&](int x, int y) { return Mix(Hue(phase + x / 400.0), {0, 0, 30}, y / 140.0); });
    // The ball goes up and down twice while it crosses and returns once, a figure of eight. With
    // its radius of 12 it stays within 8..120 and 6..90, inside the frame, and the next round
    // would start where this one did.
    const double bx = 64 + 44 * std::cos(2 * kPi * phase), by = 48 + 30 * std::sin(4 * kPi * phase);
    img->Disc(bx, by, 12, {255, 255, 255});
    img->Text(4, 84, std::to_string(f + 1), 1, {255, 255, 255}, {0, 0, 0});
    return [img](int x, int y) {
      const Rgb& p = img->At(x, y);
      // Packed as 0x00RRGGBB, the form AviFile takes apart again.
      return uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b;
    };
  });
}

}  // namespace

// OUTDIR must exist, as no folder is made. The first failure ends the run, and files already
// written stay.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zembra-demo-media OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    WriteJpeg(StartupPicture(), dir + "/startup.jpg", 90);
    WriteJpeg(ConfigPicture(), dir + "/config.jpg", 90);
    WriteJpeg(Sunset(), dir + "/bg-evening.jpg", 88);
    WriteJpeg(Bubbles(), dir + "/bg-bubbles.jpg", 88);
    WriteJpeg(Plasma(), dir + "/bg-plasma.jpg", 88);
    WriteJpeg(Stripes(), dir + "/bg-stripes.jpg", 88);
    WriteJpeg(Night(), dir + "/bg-night.jpg", 88);
    for (int f = 0; f < 3; ++f) {
      // The sizes here and for the badge must match the centres fixed in StarFrame and BadgeFrame.
      Image pic(160, 160), mask(160, 160);
      StarFrame(f, pic, mask);
      // Masks and shapes on black want no ringing at their edges: top quality.
      WriteJpeg(pic, dir + "/star-" + std::to_string(f) + ".jpg", 100);
      WriteJpeg(mask, dir + "/star-mask-" + std::to_string(f) + ".jpg", 100);
    }
    for (int f = 0; f < 2; ++f) {
      Image pic(128, 128), mask(128, 128);
      BadgeFrame(f, pic, mask);
      WriteJpeg(pic, dir + "/badge-" + std::to_string(f) + ".jpg", 100);
      WriteJpeg(mask, dir + "/badge-mask-" + std::to_string(f) + ".jpg", 100);
    }
    WriteBytes(dir + "/tune.mid", Tune());
    WriteBytes(dir + "/chime.wav", Chime());
    WriteBytes(dir + "/clip.avi", Clip());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zembra-demo-media: %s\n", e.what());
    return 1;
  }
  return 0;
}
