// The frame composition redraws and presents only what changed, and a
// headless window composes a frame only when it is looked at: both give,
// byte for byte, the frames of composing every layer whole at every tick.

#include "show/frame_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "show/f_saver.h"
#include "show_fixture.h"

namespace {

using namespace showfixture;

// ---- TFrameComposer on its own --------------------------------------------

void Fill(TBitmap& bitmap, std::mt19937& random) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.DeviceLine(y)[x] = random() & kDeviceColorMask;
  bitmap.MarkChanged(Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

// Every layer drawn whole onto a copy of before.
void DrawWhole(TBitmap& frame, const std::vector<TFrameLayer>& layers) {
  for (const TFrameLayer& layer : layers) frame.Canvas().Draw(layer.Left, layer.Top, *layer.Bitmap, layer.Mode);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.DeviceLine(y)[x] != b.DeviceLine(y)[x]) return false;
  return true;
}

TEST(FrameComposer, ComposingWhatChangedGivesTheWholeFrameThroughMovesChangesAndVanishedLayers) {
  constexpr int kWidth = 64, kHeight = 48;
  std::mt19937 random(7);
  TBitmap background;
  background.SetSize(kWidth, kHeight);
  Fill(background, random);
  // Masks and images of three "logos", one of them larger than the screen.
  TBitmap boxes[6];
  const int sizes[3][2] = {{20, 14}, {9, 30}, {80, 6}};
  for (int i = 0; i < 6; ++i) {
    boxes[i].SetSize(sizes[i / 2][0], sizes[i / 2][1]);
    Fill(boxes[i], random);
  }
  TBitmap composed, reference;
  composed.SetSize(kWidth, kHeight);
  reference.SetSize(kWidth, kHeight);
  TFrameComposer composer;
  composer.SetScreen(kWidth, kHeight);
  int positions[3][2] = {{5, 5}, {-4, 30}, {-20, 44}};
  for (int frame = 0; frame < 300; ++frame) {
    // Moves (partly and wholly off screen, at both ends of the int range
    // now and then), pixel changes, and a logo that comes and goes.
    const int logo = static_cast<int>(random() % 3);
    switch (random() % 5) {
      case 0:
        for (int& coordinate : positions[logo]) {
          // Kept within the int range: a box at its end does not wrap round.
          const int64_t moved = int64_t{coordinate} + static_cast<int64_t>(random() % 21) - 10;
          coordinate = static_cast<int>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
        }
        break;
      case 1:
        positions[logo][0] = random() % 2 ? INT32_MAX - 3 : INT32_MIN + 2;
        break;
      case 2: {
        TBitmap& box = boxes[2 * logo + random() % 2];
        box.Canvas().Brush().SetColor(static_cast<TColor>(random() & 0xFFFFFF));
        const int x = static_cast<int>(random() % box.Width()), y = static_cast<int>(random() % box.Height());
        box.Canvas().FillRect(Rect(x, y, x + 3, y + 2));
        break;
      }
      case 3: {
        background.Canvas().Brush().SetColor(static_cast<TColor>(random() & 0xFFFFFF));
        const int x = static_cast<int>(random() % kWidth), y = static_cast<int>(random() % kHeight);
        background.Canvas().FillRect(Rect(x, y, x + 7, y + 5));
        break;
      }
      default:
        positions[logo][0] = static_cast<int>(random() % 80) - 10;
        positions[logo][1] = static_cast<int>(random() % 60) - 10;
        break;
    }
    std::vector<TFrameLayer> layers = {{&background, 0, 0, cmSrcCopy}};
    const bool third = frame % 40 < 30;  // absent a quarter of the time
    for (int l = 0; l < (third ? 3 : 2); ++l) {
      if (l == 1) {
        layers.push_back({&boxes[3], positions[1][0], positions[1][1], cmSrcCopy});  // unmasked
        continue;
      }
      layers.push_back({&boxes[2 * l], positions[l][0], positions[l][1], cmSrcAnd});
      layers.push_back({&boxes[2 * l + 1], positions[l][0], positions[l][1], cmSrcPaint});
    }
    composer.Note(layers.data(), static_cast<int>(layers.size()));
    composer.Compose(composed);
    DrawWhole(reference, layers);
    ASSERT_TRUE(SamePixels(composed, reference)) << "frame " << frame;
  }
}

// Masked boxes composed row by row (a mask and its image in one pass)
// give the canvas's pixels for every kind of mask, also where a layer of
// another pixel format or a mask and image of different boxes send the
// rectangle back to the canvas.
TEST(FrameComposer, MaskedBoxesGiveTheCanvasPixelsForEveryKindOfMask) {
  enum MaskKind { kClear, kOpaque, kHalves, kStripes, kNoise };
  struct Case {
    const char* name;
    MaskKind mask;
    TPixelFormat imageFormat;
    int imageWidth;  // of the mask's 12 unless it differs
  };
  const Case cases[] = {
      {"all transparent", kClear, pf32bit, 12},
      {"all opaque", kOpaque, pf32bit, 12},
      {"left half opaque", kHalves, pf32bit, 12},
      {"one-pixel stripes", kStripes, pf32bit, 12},
      {"noise", kNoise, pf32bit, 12},
      {"image narrower than its mask", kNoise, pf32bit, 9},
      {"24-bit image", kNoise, pf24bit, 12},
  };
  constexpr int kWidth = 40, kHeight = 30;
  for (const Case& c : cases) {
    std::mt19937 random(3);
    TBitmap background, masks[3], images[3];
    background.SetSize(kWidth, kHeight);
    Fill(background, random);
    for (int l = 0; l < 3; ++l) {
      masks[l].SetSize(12, 10);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
          const uint32_t noise = random() & kDeviceColorMask;
          const uint32_t words[] = {kDeviceColorMask, 0, x < 6 ? 0u : kDeviceColorMask,
                                    x % 2 != 0 ? kDeviceColorMask : 0u, noise};
          masks[l].DeviceLine(y)[x] = words[c.mask];
        }
      images[l].SetSize(c.imageWidth, 10);
      Fill(images[l], random);
      images[l].SetPixelFormat(c.imageFormat);
    }
    TBitmap composed, reference;
    composed.SetSize(kWidth, kHeight);
    reference.SetSize(kWidth, kHeight);
    TFrameComposer composer;
    composer.SetScreen(kWidth, kHeight);
    // Overlapping, partly off the screen, moving by a pixel or two.
    int places[3][2] = {{-3, 2}, {5, 6}, {30, 24}};
    for (int frame = 0; frame < 12; ++frame) {
      std::vector<TFrameLayer> layers = {{&background, 0, 0, cmSrcCopy}};
      for (int l = 0; l < 3; ++l) {
        layers.push_back({&masks[l], places[l][0], places[l][1], cmSrcAnd});
        layers.push_back({&images[l], places[l][0], places[l][1], cmSrcPaint});
        places[l][0] += 1 + l;
        places[l][1] += frame % 2 == 0 ? 1 : -2;
      }
      composer.Note(layers.data(), static_cast<int>(layers.size()));
      composer.Compose(composed);
      DrawWhole(reference, layers);
      ASSERT_TRUE(SamePixels(composed, reference)) << c.name << ", frame " << frame;
    }
  }
}

// The background goes straight into the first masked logo over a
// rectangle (never copied there first): the frames stay the canvas's
// whatever the background is (smaller than the screen, placed elsewhere,
// of another format, drawn with another operation) and whichever layer
// comes first (an unmasked logo, a pair off any edge of the screen).
TEST(FrameComposer, BackgroundDrawnWithTheFirstLogoGivesTheCanvasPixels) {
  struct Case {
    const char* name;
    int bgWidth, bgHeight, bgLeft, bgTop;
    TPixelFormat bgFormat;
    TCopyMode bgMode;
    bool unmaskedFirst;
    int startX, startY;  // of the first pair
  };
  constexpr int kW = 90, kH = 70;
  const Case cases[] = {
      {"screen-sized background", kW, kH, 0, 0, pf32bit, cmSrcCopy, false, 20, 15},
      {"first pair off the left and top", kW, kH, 0, 0, pf32bit, cmSrcCopy, false, -9, -7},
      {"first pair off the right and bottom", kW, kH, 0, 0, pf32bit, cmSrcCopy, false, kW - 8, kH - 6},
      {"background smaller than the screen", 60, 50, 0, 0, pf32bit, cmSrcCopy, false, 40, 30},
      {"background placed elsewhere", kW, kH, 3, -2, pf32bit, cmSrcCopy, false, 20, 15},
      {"24-bit background", kW, kH, 0, 0, pf24bit, cmSrcCopy, false, 20, 15},
      {"background drawn with and", kW, kH, 0, 0, pf32bit, cmSrcAnd, false, 20, 15},
      {"an unmasked logo first", kW, kH, 0, 0, pf32bit, cmSrcCopy, true, 20, 15},
  };
  for (const Case& c : cases) {
    std::mt19937 random(5);
    TBitmap background, first, masks[2], images[2];
    background.SetSize(c.bgWidth, c.bgHeight);
    Fill(background, random);
    background.SetPixelFormat(c.bgFormat);
    first.SetSize(16, 12);
    Fill(first, random);
    for (int l = 0; l < 2; ++l) {
      masks[l].SetSize(16, 12);
      images[l].SetSize(16, 12);
      Fill(masks[l], random);
      Fill(images[l], random);
    }
    TBitmap composed, reference;
    composed.SetSize(kW, kH);
    reference.SetSize(kW, kH);
    TFrameComposer composer;
    composer.SetScreen(kW, kH);
    int places[2][2] = {{c.startX, c.startY}, {c.startX + 7, c.startY + 5}};
    for (int frame = 0; frame < 16; ++frame) {
      std::vector<TFrameLayer> layers = {{&background, c.bgLeft, c.bgTop, c.bgMode}};
      if (c.unmaskedFirst) layers.push_back({&first, places[0][0] + 2, places[0][1] + 1, cmSrcCopy});
      for (int l = 0; l < 2; ++l) {
        layers.push_back({&masks[l], places[l][0], places[l][1], cmSrcAnd});
        layers.push_back({&images[l], places[l][0], places[l][1], cmSrcPaint});
      }
      composer.Note(layers.data(), static_cast<int>(layers.size()));
      composer.Compose(composed);
      DrawWhole(reference, layers);
      ASSERT_TRUE(SamePixels(composed, reference)) << c.name << ", frame " << frame;
      // The pairs cross each other and the edges, a pixel or three a frame.
      places[0][0] += frame < 8 ? 2 : -3;
      places[0][1] += frame % 3 == 0 ? -1 : 2;
      places[1][0] -= 1;
      places[1][1] += frame < 8 ? -2 : 1;
    }
  }
}

TEST(FrameComposer, RedrawsOnlyTheOldAndNewBoxOfAMovedLayerAndTheChangedArea) {
  TBitmap background, box, composed;
  background.SetSize(100, 80);
  box.SetSize(10, 10);
  composed.SetSize(100, 80);
  TFrameComposer composer;
  composer.SetScreen(100, 80);
  std::vector<TFrameLayer> layers = {{&background, 0, 0, cmSrcCopy}, {&box, 20, 30, cmSrcCopy}};
  composer.Note(layers.data(), 2);
  std::vector<TRect> rects = composer.Compose(composed);
  EXPECT_EQ(rects, std::vector<TRect>{Rect(0, 0, 100, 80)});

  composer.Note(layers.data(), 2);
  EXPECT_FALSE(composer.Pending()) << "nothing changed";

  layers[1].Left = 60;
  composer.Note(layers.data(), 2);
  rects = composer.Compose(composed);
  EXPECT_EQ(rects, (std::vector<TRect>{Rect(20, 30, 30, 40), Rect(60, 30, 70, 40)}));

  box.Canvas().FillRect(Rect(2, 3, 4, 5));
  background.Canvas().FillRect(Rect(-5, 70, 10, 90));  // clipped to the bitmap
  composer.Note(layers.data(), 2);
  rects = composer.Compose(composed);
  EXPECT_EQ(rects, (std::vector<TRect>{Rect(0, 70, 10, 80), Rect(62, 33, 64, 35)}));

  // Neighbours are merged; a vanished layer leaves its box.
  composer.Note(layers.data(), 1);
  composer.AddDamage(70, 30, 75, 40);
  rects = composer.Compose(composed);
  EXPECT_EQ(rects, std::vector<TRect>{Rect(60, 30, 75, 40)});
}

// Eleven masked boxes moving by a few pixels a frame, some partly off the
// screen: the rectangles redrawn and presented cover no more pixels than
// the boxes' own old-and-new areas summed (merging them into larger unions
// would copy the screen between the boxes as well), and the frame is still
// the whole composition's.
int64_t ClippedArea(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t width, int64_t height) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  return left < right && top < bottom ? (right - left) * (bottom - top) : 0;
}

TEST(FrameComposer, ElevenMovingBoxesRedrawNoMoreThanTheirOwnOldAndNewAreas) {
  constexpr int kW = 1920, kH = 1080, kBox = 160, kLogos = 11, kFrames = 60;
  std::mt19937 random(21);
  TBitmap background, composed, whole;
  background.SetSize(kW, kH);
  composed.SetSize(kW, kH);
  Fill(background, random);
  std::vector<TBitmap> masks(kLogos), images(kLogos);
  struct Motion {
    int x, y, dx, dy;
  };
  std::vector<Motion> motion;
  for (int i = 0; i < kLogos; ++i) {
    masks[i].SetSize(kBox, kBox);
    images[i].SetSize(kBox, kBox);
    Fill(masks[i], random);
    Fill(images[i], random);
    motion.push_back({static_cast<int>(random() % (kW - 40)) - 60, static_cast<int>(random() % (kH - 40)) - 60,
                      1 + i % 4, 1 + (i * 3) % 5});
  }
  TFrameComposer composer;
  composer.SetScreen(kW, kH);
  std::vector<TFrameLayer> layers;
  auto note = [&] {
    layers.assign(1, TFrameLayer{&background, 0, 0, cmSrcCopy});
    for (int i = 0; i < kLogos; ++i) {
      layers.push_back({&masks[i], motion[i].x, motion[i].y, cmSrcAnd});
      layers.push_back({&images[i], motion[i].x, motion[i].y, cmSrcPaint});
    }
    composer.Note(layers.data(), static_cast<int>(layers.size()));
  };
  note();
  composer.Compose(composed);
  int64_t redrawn = 0, boxes = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (Motion& m : motion) {
      const int ox = m.x, oy = m.y;
      if (m.x + m.dx < -80 || m.x + m.dx > kW - 80) m.dx = -m.dx;
      if (m.y + m.dy < -80 || m.y + m.dy > kH - 80) m.dy = -m.dy;
      m.x += m.dx;
      m.y += m.dy;
      const int64_t both = ClippedArea(std::max(ox, m.x), std::max(oy, m.y), std::min(ox, m.x) + int64_t{kBox},
                                       std::min(oy, m.y) + int64_t{kBox}, kW, kH);
      boxes += ClippedArea(ox, oy, ox + int64_t{kBox}, oy + int64_t{kBox}, kW, kH) +
               ClippedArea(m.x, m.y, m.x + int64_t{kBox}, m.y + int64_t{kBox}, kW, kH) - both;
    }
    note();
    for (const TRect& r : composer.Compose(composed)) redrawn += int64_t{r.Width()} * r.Height();
  }
  EXPECT_GT(redrawn, 0);
  EXPECT_LE(redrawn, boxes) << "the redrawn rectangles cover more than the moving boxes";
  whole.SetSize(kW, kH);
  DrawWhole(whole, layers);
  EXPECT_TRUE(SamePixels(composed, whole));
}

// ---- whole shows ------------------------------------------------------------

// Logos that overlap each other and the video clip, leave the screen on
// their paths, have masks of their own and change frames through
// transitions, over backgrounds that come in through several effects. With
// extensions the pictures are fitted to the screen in both ways, in a
// shuffled order, and one steps by its own widths.
std::string BusyShow(const TempDir& dir, bool extensions) {
  ShowBuilder show;
  if (extensions) {
    show.Set("StartUpFit", "contain");
    show.Set("BgFit1", "cover");
    show.Set("BgFit2", "contain");
    show.Set("BgFit5", "cover");
    show.Set("BgStepX3", "7");
    show.Set("BgOrder", "shuffle");
    show.Set("BgOrderSeed", "11");
  }
  const int effects[] = {2, 10, 16, 25, 29, 33, 34, 39};
  for (int n = 0; n < 8; ++n) {
    Background b;
    b.jpeg = Jpeg(200 + 30 * n, 150, [n](int x, int y) { return RGBColor(x * 3 + n * 40, y * 2, (x ^ y) & 0xFF); });
    b.effect = effects[n];
    b.displayTime = 300;
    b.fullScreen = n % 3 == 0;
    b.tiled = n == 4;
    b.blockX = b.blockY = 16;
    b.red = 30 * n;
    show.AddBackground(b);
  }
  for (int l = 0; l < 5; ++l) {
    Logo logo;
    logo.boxWidth = 40 + 10 * l;
    logo.boxHeight = 30 + 5 * l;
    logo.masked = l != 2;
    logo.motionMode = l == 0 ? 0 : 1 + l % 4;  // the first stands at 0,0
    logo.options[1] = 60 + 50 * l;              // radii past the screen's edges
    logo.options[2] = 50 + 40 * l;
    logo.options[3] = 3 + l;
    logo.options[4] = 2 + l % 3;
    logo.options[8] = 20 + 5 * l;
    for (int f = 0; f < 3; ++f) {
      LogoFrame frame;
      frame.picture = Jpeg(logo.boxWidth, logo.boxHeight,
                           [l, f](int x, int y) { return RGBColor(200 - 40 * f, 60 * l + x, y * 4); });
      if (logo.masked) {
        frame.mask = Jpeg(logo.boxWidth, logo.boxHeight,
                          [f](int x, int y) { return ((x / (4 + f) + y / 5) & 1) ? clWhite : clBlack; });
      }
      frame.width = logo.boxWidth - 4 * f;
      frame.height = logo.boxHeight - 2 * f;
      frame.effect = 2 + 9 * f + l;
      frame.speed = 25;
      frame.displayTime = 150;
      logo.frames.push_back(frame);
    }
    show.AddLogo(logo);
  }
  Video video;
  video.clip = AviClip(32, 24, 6, 12, [](int f) { return RGBColor(40 * f, 200, 0); });
  video.width = 48;
  video.height = 36;
  video.mode = 2;
  video.options[1] = 40;
  video.options[2] = 30;
  video.options[3] = 4;
  video.options[8] = 30;
  show.SetVideo(video);
  return show.Write(dir);
}

std::vector<int64_t> ShotTimes() {
  // Irregular times, so that the shots meet every phase of the 25 ms tick.
  std::vector<int64_t> times;
  for (int64_t t = 0; t < 4500; t += 17 + (t / 17) % 11) times.push_back(t);
  return times;
}

RunResult PlayBusy(const std::string& scr, bool whole, bool whenSeen, bool inWindow = false) {
  RunOptions options;
  options.saver.WholeFrameComposition = whole;
  options.presentWhenSeen = whenSeen;
  options.lendFrameSurfaces = inWindow;
  return RunShow(scr, options, ShotTimes());
}

void ExpectSameShots(const RunResult& run, const RunResult& reference, const char* what) {
  ASSERT_EQ(run.shots.size(), reference.shots.size());
  for (const auto& [t, shot] : reference.shots) {
    const platform::HeadlessImage& other = run.shots.at(t);
    ASSERT_EQ(other.width, shot.width);
    ASSERT_EQ(other.pixels, shot.pixels) << what << " differs at " << t << " ms";
  }
}

TEST(SaverFrame, PartialAndLateCompositionShowTheFramesOfWholeComposition) {
  for (const bool extensions : {false, true}) {
    SCOPED_TRACE(extensions ? "fitted, shuffled pictures" : "plain show");
    TempDir dir;
    const std::string scr = BusyShow(dir, extensions);
    const RunResult reference = PlayBusy(scr, /*whole=*/true, /*whenSeen=*/false);
    ASSERT_EQ(reference.exitCode, 0);
    ASSERT_TRUE(reference.messages.empty());
    ASSERT_GT(reference.shots.size(), 200u);
    // The shots must see a show that moves: most differ from the one before.
    int changes = 0;
    const platform::HeadlessImage* previous = nullptr;
    for (const auto& [t, shot] : reference.shots) {
      if (previous != nullptr && previous->pixels != shot.pixels) ++changes;
      previous = &shot;
    }
    EXPECT_GT(changes, static_cast<int>(reference.shots.size()) * 3 / 4);

    const RunResult partial = PlayBusy(scr, /*whole=*/false, /*whenSeen=*/false);
    ExpectSameShots(partial, reference, "composing what changed");
    const RunResult late = PlayBusy(scr, /*whole=*/false, /*whenSeen=*/true);
    ExpectSameShots(late, reference, "composing when seen");
    // Frames kept until seen count as presented, as on a screen.
    EXPECT_EQ(late.presents, partial.presents);
    EXPECT_EQ(partial.presents, reference.presents);
    // Composed in the window's own memory, at once and when seen.
    const RunResult inWindow = PlayBusy(scr, /*whole=*/false, /*whenSeen=*/false, /*inWindow=*/true);
    ExpectSameShots(inWindow, reference, "composing in the window's surface");
    EXPECT_EQ(inWindow.presents, reference.presents);
    const RunResult inWindowLate = PlayBusy(scr, /*whole=*/false, /*whenSeen=*/true, /*inWindow=*/true);
    ExpectSameShots(inWindowLate, reference, "composing in the window's surface when seen");
  }
}

}  // namespace
