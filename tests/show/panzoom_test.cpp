// Pan and zoom: the lines "auto" chooses from a picture's shape, the speed
// cap, bilinear drawing at sub-pixel positions, and whole headless shows in
// which pictures move steadily one way, through a cross-fade too.

#include "show/panzoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "show/bg_loader.h"
#include "show/bgeffect.h"
#include "show/f_saver.h"
#include "show_fixture.h"
#include "vcl/Graphics.h"

namespace {

using namespace showfixture;

TEST(PanZoom, AutoFollowsThePicturesShape) {
  TPanZoomSetting autoSetting;
  ASSERT_TRUE(ParsePanZoom("auto", autoSetting));
  EXPECT_EQ(autoSetting.Mode, TPanZoomMode::Auto);
  // A 3:4 portrait on 16:9 pans down its middle at zoom 1.
  const TPanZoomLine portrait = ResolvePanZoom(autoSetting, 3000, 4000, 1920, 1080, 5000, 5000, true);
  EXPECT_EQ(portrait.From.CX, portrait.To.CX);
  EXPECT_LT(portrait.From.CY, portrait.To.CY);
  EXPECT_EQ(portrait.From.Inv, portrait.To.Inv);
  // From the top edge to the bottom one: the view (1080 frame pixels of
  // 3000 / 1920 picture pixels) stays inside.
  const double inv = portrait.From.Inv / 65536.0;
  EXPECT_NEAR(portrait.From.CY / 65536.0, 540 * inv, 1);
  EXPECT_NEAR(portrait.To.CY / 65536.0, 4000 - 540 * inv, 1);
  // A 4:1 panorama pans across.
  const TPanZoomLine panorama = ResolvePanZoom(autoSetting, 8000, 2000, 1920, 1080, 5000, 5000, false);
  EXPECT_LT(panorama.From.CX, panorama.To.CX);
  EXPECT_EQ(panorama.From.CY, panorama.To.CY);
  // A 4:3 photo zooms gently: in towards the point of interest on one
  // picture, out from it on the next.
  const TPanZoomLine in = ResolvePanZoom(autoSetting, 4000, 3000, 1920, 1080, 3000, 2500, true);
  const TPanZoomLine out = ResolvePanZoom(autoSetting, 4000, 3000, 1920, 1080, 3000, 2500, false);
  EXPECT_GT(in.From.Inv, in.To.Inv);
  EXPECT_NEAR(static_cast<double>(in.From.Inv) / in.To.Inv, 1.15, 0.001);
  EXPECT_LT(in.To.CX, in.From.CX);  // towards x = 0.3
  EXPECT_EQ(out.From.Inv, in.To.Inv);
  EXPECT_EQ(out.To.Inv, in.From.Inv);

  TPanZoomSetting path;
  ASSERT_TRUE(ParsePanZoom("2000,5000,10000,8000,5000,12000", path));
  EXPECT_EQ(path.Mode, TPanZoomMode::Path);
  EXPECT_EQ(path.To.Zoom, 12000);
  for (const char* bad : {"", "auto ", "1,2,3", "1,2,10000,4,5,999", "1,2,10000,4,5,10000,", "a,b,c,d,e,f"}) {
    TPanZoomSetting s;
    EXPECT_EQ(ParsePanZoom(bad, s) && s.Mode != TPanZoomMode::None, false) << bad;
  }
}

TEST(PanZoom, TheSpeedCapShortensTheLineFromItsStart) {
  TPanZoomSetting autoSetting;
  ParsePanZoom("auto", autoSetting);
  const TPanZoomLine line = ResolvePanZoom(autoSetting, 3000, 4000, 1920, 1080, 5000, 5000, true);
  // 2 % of 1920 a second for 5 s: 192 frame pixels.
  const TPanZoomLine capped = CapPanZoom(line, 1920, 1080, 200, 5000);
  EXPECT_EQ(capped.From.CY, line.From.CY);
  const double moved = (capped.To.CY - capped.From.CY) / static_cast<double>(capped.From.Inv);
  EXPECT_NEAR(moved, 192, 1);
  // A line short enough already stays as it is.
  const TPanZoomLine slow = CapPanZoom(line, 1920, 1080, 200, 1000000);
  EXPECT_EQ(slow.To.CY, line.To.CY);
}

TEST(PanZoom, DrawsSubPixelPositionsBilinearly) {
  // A picture of two columns, black and white; half a pixel along, the
  // frame's pixel is their mean.
  TBitmap picture;
  picture.SetSize(2, 1);
  picture.SetPixel(0, 0, clBlack);
  picture.SetPixel(1, 0, clWhite);
  TBitmap frame;
  frame.SetSize(1, 1);
  TViewPx view;
  view.Inv = 65536;
  view.CY = 32768;
  for (auto [centre, grey] : {std::pair{1.0, 128}, {0.75, 64}, {1.25, 191}, {0.5, 0}, {1.5, 255}}) {
    view.CX = static_cast<int64_t>(centre * 65536);
    RenderView(picture, view, false, frame);
    EXPECT_NEAR(RedOf(frame.Pixel(0, 0)), grey, 1) << centre;
  }
  // At zoom 1 on a frame of the picture's size, the frame is the picture.
  TBitmap photo;
  photo.SetSize(97, 61);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) photo.SetPixel(x, y, RGBColor(x * 2, y * 3, 77));
  TPanZoomSetting none;
  const TPanZoomLine still = ResolvePanZoom(none, 97, 61, 97, 61, 5000, 5000, true);
  TBitmap same;
  same.SetSize(97, 61);
  RenderView(photo, ViewAt(still, 0), false, same);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) ASSERT_EQ(same.Pixel(x, y), photo.Pixel(x, y)) << x << "," << y;
}

// A picture of every kind of byte (the fourth too), from a seed.
void Noise(TBitmap& picture, int width, int height, uint32_t seed) {
  picture.SetSize(width, height);
  picture.SetPixelFormat(pfDevice);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = picture.DeviceLine(y);
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = state ^ (state >> 13);
    }
  }
}

TEST(PanZoom, TheVectorLoopsDrawThePlainLoopsBytes) {
  // Picture and frame sizes, odd ones and real ones; views closer than the
  // picture's pixels and farther (the frame then reaches past its edges),
  // at whole, half and odd sub-pixel centres, in the middle, at the edges
  // and beyond them; plain and dithered.
  struct Case {
    int pw, ph, fw, fh;
  };
  const Case sizes[] = {{4000, 3000, 1920, 1080}, {1921, 1441, 1917, 1079}, {97, 61, 101, 59}, {2, 2, 13, 9},
                        {3, 7, 17, 3},           {5, 5, 8, 8},             {6, 1, 31, 2},    {1, 1, 9, 4},
                        {33, 17, 1, 1},          {640, 480, 23, 640}};
  const double invs[] = {0.3, 0.93, 1.0, 1.0 + 1 / 65536.0, 1.07, 1.25, 1.5, 2.7, 5.0};
  const double centres[] = {0.5, 0.0, 0.37, 1.0, -0.2, 1.3};
  int compared = 0;
  for (const Case& c : sizes) {
    TBitmap picture;
    Noise(picture, c.pw, c.ph, static_cast<uint32_t>(c.pw * 7 + c.ph));
    const bool big = c.pw * c.ph > 1000000;
    for (double inv : invs) {
      for (double cx : centres) {
        if (big && cx != 0.37 && cx != 1.0) continue;  // the 1080p frames: fewer views
        const double cy = 1.0 - cx;
        TViewPx view;
        view.Inv = static_cast<int64_t>(inv * 65536);
        view.CX = static_cast<int64_t>(cx * c.pw * 65536) + 12345;
        view.CY = static_cast<int64_t>(cy * c.ph * 65536) + 777;
        const bool dither = (compared % 3) == 1;
        TBitmap fast, plain;
        fast.SetSize(c.fw, c.fh);
        plain.SetSize(c.fw, c.fh);
        RenderView(picture, view, dither, fast);
        RenderViewPlain(picture, view, dither, plain);
        for (int y = 0; y < c.fh; ++y) {
          const uint32_t* a = fast.DeviceLine(y);
          const uint32_t* b = plain.DeviceLine(y);
          for (int x = 0; x < c.fw; ++x)
            ASSERT_EQ(a[x], b[x]) << c.pw << "x" << c.ph << " on " << c.fw << "x" << c.fh << " inv " << inv
                                  << " centre " << cx << (dither ? " dithered" : "") << " at " << x << "," << y;
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 300);
  // A real show's line over its whole way, frame by frame.
  TBitmap photo;
  Noise(photo, 1920, 1440, 5);
  TPanZoomSetting setting;
  ParsePanZoom("auto", setting);
  const TPanZoomLine line = ResolvePanZoom(setting, 1920, 1440, 1920, 1080, 3000, 4000, true);
  TBitmap fast, plain;
  fast.SetSize(1920, 1080);
  plain.SetSize(1920, 1080);
  for (int64_t p = 0; p <= 65536; p += 65536 / 6) {
    RenderView(photo, ViewAt(line, p), false, fast);
    RenderViewPlain(photo, ViewAt(line, p), false, plain);
    for (int y = 0; y < 1080; ++y)
      ASSERT_EQ(std::memcmp(fast.DeviceLine(y), plain.DeviceLine(y), 1920 * 4), 0) << p << " row " << y;
  }
}

// A dark picture with a bright band across it at row bandY (or down it at
// column bandX).
std::vector<uint8_t> BandJpeg(int width, int height, int bandY, int bandX) {
  return Jpeg(width, height, [=](int x, int y) {
    const bool band = (bandY >= 0 && std::abs(y - bandY) < 6) || (bandX >= 0 && std::abs(x - bandX) < 6);
    return band ? RGBColor(250, 250, 250) : RGBColor(20, 30, 40);
  });
}

// The brightness-weighted middle of the band along a line of the frame.
double BandAt(const TBitmap& frame, bool down, int at) {
  double sum = 0, weight = 0;
  const int length = down ? frame.Height() : frame.Width();
  for (int i = 0; i < length; ++i) {
    const TColor c = down ? frame.Pixel(at, i) : frame.Pixel(i, at);
    const double w = std::max(RedOf(c) - 100, 0);
    sum += w * i;
    weight += w;
  }
  return weight > 0 ? sum / weight : -1;
}

struct Track {
  std::vector<double> band;   // where the band was, frame by frame
  std::vector<double> shift;  // the view's move from the frame before, in frame pixels
};

// Plays a show of one picture with pan_zoom and follows the band every
// 25 ms of its display time.
Track Follow(const std::vector<uint8_t>& jpeg, bool down, int width, int height, const std::string& panZoom) {
  TempDir dir;
  ShowBuilder show;
  Background b;
  b.jpeg = jpeg;
  b.displayTime = 8000;
  show.AddBackground(b);
  show.Set("BgFit0", "cover");
  show.Set("BgPanZoom0", panZoom);
  show.Set("BgPanZoomSpeed", "400");
  const std::string scr = show.Write(dir);
  Track track;
  std::multimap<int64_t, Probe> probes;
  auto last = std::make_shared<TViewPx>();
  for (int64_t t = 1000; t <= 6000; t += 25) {
    probes.emplace(t, [&track, last, down](platform::HeadlessPlatform& p) {
      const TMovingPicture& m = SaverForm->Show.BgMoving;
      ASSERT_TRUE(m.Active());
      const TViewPx v = m.ViewAtTime(p.Clock().NowMs());
      if (!track.band.empty()) {
        const double inv = v.Inv / 65536.0;
        track.shift.push_back(((down ? v.CY - last->CY : v.CX - last->CX) / 65536.0) / inv);
      }
      *last = v;
      // The output is read as every reader of it does: drawn first if the
      // display time left it to the composition.
      SaverForm->DrawDeferredOutput();
      const TBitmap& out = SaverForm->Show.BackgroundEffect->OutputBitmap();
      track.band.push_back(BandAt(out, down, down ? out.Width() / 2 : out.Height() / 2));
    });
  }
  RunOptions options;
  options.width = width;
  options.height = height;
  RunShow(scr, options, {}, probes, 6001);
  return track;
}

void ExpectSteadyOneWay(const Track& track) {
  ASSERT_GT(track.band.size(), 100u);
  // The band moves up (left) the frame, one way, never back.
  for (size_t i = 1; i < track.band.size(); ++i) {
    ASSERT_GE(track.band[i], 0) << i;
    EXPECT_LE(track.band[i], track.band[i - 1] + 0.05) << i;
  }
  EXPECT_LT(track.band.back(), track.band.front() - 10);
  // The view moves the same distance every frame: no judder.
  double low = 1e9, high = -1e9;
  for (double s : track.shift) {
    low = std::min(low, s);
    high = std::max(high, s);
  }
  EXPECT_GT(low, 0);
  EXPECT_LT(high - low, 0.5) << low << " .. " << high;
}

TEST(PanZoomShow, AutoPansDownAPortraitOnAWideScreen) {
  // 3:4 on 16:9: covered to 640 x 853, the band at picture row 300 starts
  // at frame row 160 and rises.
  const Track track = Follow(BandJpeg(600, 800, 300, -1), true, 640, 360, "auto");
  ExpectSteadyOneWay(track);
  // 4 % of 640 a second: 25.6 frame pixels a second, 0.64 a frame.
  EXPECT_NEAR(track.shift.front(), 0.64, 0.05);
}

TEST(PanZoomShow, AutoPansAcrossAPanorama) {
  const Track track = Follow(BandJpeg(1600, 400, -1, 400), false, 640, 360, "auto");
  ExpectSteadyOneWay(track);
}

TEST(PanZoomShow, BothPicturesMoveThroughACrossFade) {
  TempDir dir;
  ShowBuilder show;
  Background a;
  a.jpeg = BandJpeg(600, 800, 300, -1);
  a.displayTime = 1000;
  show.AddBackground(a);
  Background b;
  b.jpeg = BandJpeg(1600, 400, -1, 800);
  b.displayTime = 60000;
  b.effect = 40;
  show.AddBackground(b);
  show.Set("BgFit0", "cover");
  show.Set("BgFit1", "cover");
  show.Set("BgPanZoom0", "auto");
  show.Set("BgPanZoom1", "auto");
  show.Set("BgTransitionMs1", "2000");
  show.Set("BgPanZoomSpeed", "400");
  const std::string scr = show.Write(dir);
  struct Seen {
    int64_t count;
    TViewPx before, now;
  };
  std::vector<Seen> seen;
  std::multimap<int64_t, Probe> probes;
  for (int64_t t = 0; t <= 6000; t += 25) {
    probes.emplace(t + 1, [&seen](platform::HeadlessPlatform& p) {
      const TBgEffect& fx = *SaverForm->Show.BackgroundEffect;
      const TShowState& s = SaverForm->Show;
      if (!fx.Running() || fx.EffectType() != 40 || !s.BgMovingBefore.Active() || !s.BgMoving.Active()) return;
      const int64_t now = p.Clock().NowMs();
      seen.push_back({fx.CountX(), s.BgMovingBefore.ViewAtTime(now), s.BgMoving.ViewAtTime(now)});
    });
  }
  RunOptions options;
  options.width = 640;
  options.height = 360;
  RunShow(scr, options, {}, probes, 6001);
  ASSERT_GT(seen.size(), 60u);  // 2000 ms of steps
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].count, seen[i - 1].count + 1);
    EXPECT_GT(seen[i].before.CY, seen[i - 1].before.CY) << i;  // the portrait on its way down
    EXPECT_GT(seen[i].now.CX, seen[i - 1].now.CX) << i;        // the panorama across
  }
}

TEST(BlurredFill, NoColourBorderAroundAContainedPortrait) {
  // A 3:4 portrait, orange with a blue top half, contained on 16:9 with a
  // green background colour: with fill = "blur" the sides show the picture
  // blurred and darkened, not the colour.
  const std::vector<uint8_t> portrait =
      Jpeg(900, 1200, [](int, int y) { return y < 600 ? RGBColor(40, 60, 230) : RGBColor(240, 150, 30); });
  auto play = [&](bool blur) {
    TempDir dir;
    ShowBuilder show;
    Background b;
    b.jpeg = portrait;
    b.displayTime = 60000;
    b.green = 255;
    b.fullScreen = true;
    show.AddBackground(b);
    show.Set("BgFit0", "contain");
    if (blur) show.Set("BgFill0", "blur");
    RunOptions options;
    options.width = 1280;
    options.height = 720;
    return RunShow(show.Write(dir), options, {2000}).shots.at(2000);
  };
  const platform::HeadlessImage plain = play(false);
  const platform::HeadlessImage blurred = play(true);
  // Contained: 540 x 720 in the middle, 370 columns on either side.
  EXPECT_EQ(At(plain, 10, 360), RGBColor(0, 255, 0));
  int coloured = 0;
  for (int y = 0; y < 720; y += 9)
    for (int x : {0, 100, 200, 300, 369, 911, 1000, 1279}) {
      const TColor c = At(blurred, x, y);
      if (Near(c, RGBColor(0, 255, 0), 40) || Near(c, clBlack, 8)) ++coloured;
      // Darker than the picture there (5/8 of its light).
      EXPECT_LT(RedOf(c) + GreenOf(c) + BlueOf(c), 400) << x << "," << y;
    }
  EXPECT_EQ(coloured, 0);
  // The picture's halves show through: blue above, orange below.
  EXPECT_GT(BlueOf(At(blurred, 50, 40)), RedOf(At(blurred, 50, 40)));
  EXPECT_GT(RedOf(At(blurred, 50, 680)), BlueOf(At(blurred, 50, 680)));
  // And no hard edge: neighbouring pixels of the fill differ little.
  for (int y = 1; y < 720; ++y) EXPECT_LE(std::abs(BlueOf(At(blurred, 50, y)) - BlueOf(At(blurred, 50, y - 1))), 6) << y;
  // The picture itself is as without the fill.
  EXPECT_TRUE(Near(At(blurred, 640, 100), At(plain, 640, 100), 2));
  EXPECT_TRUE(Near(At(blurred, 640, 600), At(plain, 640, 600), 2));
}

TEST(BlurredFill, TheLoadersWorkerMakesItAsTheEagerReadingDoes) {
  TempDir dir;
  ShowBuilder show;
  for (int n = 0; n < 3; ++n) {
    Background b;
    b.jpeg = Jpeg(600 + 300 * n, 800, [n](int x, int y) { return RGBColor((x * 7 + n * 50) & 0xFF, y & 0xFF, 90); });
    b.displayTime = 400;
    b.effect = 40;
    b.fullScreen = true;
    show.AddBackground(b);
    show.Set("BgFit" + std::to_string(n), "contain");
    show.Set("BgFill" + std::to_string(n), "blur");
    show.Set("BgTransitionMs" + std::to_string(n), "200");
  }
  const std::string scr = show.Write(dir);
  const std::vector<int64_t> times = {300, 900, 1500, 2100, 2700, 3300};
  auto play = [&](TBgReading reading, int* ahead, int* late) {
    std::multimap<int64_t, Probe> probes;
    probes.emplace(3400, [ahead, late](platform::HeadlessPlatform&) {
      if (SaverForm->Show.BgLoader) {
        *ahead = SaverForm->Show.BgLoader->AheadDecodes();
        *late = SaverForm->Show.BgLoader->LateDecodes();
      }
    });
    RunOptions options;
    options.width = 640;
    options.height = 360;
    options.saver.BgReading = reading;
    return RunShow(scr, options, times, probes);
  };
  int ahead = 0, late = 0, unused = 0;
  const RunResult eager = play(TBgReading::kEager, &unused, &unused);
  const RunResult worker = play(TBgReading::kAhead, &ahead, &late);
  EXPECT_GE(ahead, 3);  // the worker blurred the pictures while the one before was on screen
  EXPECT_EQ(late, 0);
  for (int64_t t : times) EXPECT_EQ(eager.shots.at(t).pixels, worker.shots.at(t).pixels) << t;
}

TEST(PanZoomShow, NoneAndAMissingKeyPlayAlike) {
  TempDir dir;
  auto build = [&](const std::string& value) {
    ShowBuilder show;
    Background a;
    a.jpeg = BandJpeg(600, 800, 300, -1);
    a.displayTime = 500;
    show.AddBackground(a);
    Background b;
    b.jpeg = BandJpeg(400, 300, 100, -1);
    b.displayTime = 500;
    b.effect = 2;
    show.AddBackground(b);
    if (!value.empty()) show.Set("BgPanZoom1", value);
    return show.Write(dir, value.empty() ? "Plain.scr" : "None.scr");
  };
  const std::vector<int64_t> times = {300, 600, 900, 1200, 2500};
  const RunResult plain = Play(build(""), times);
  const RunResult none = Play(build("none"), times);
  for (int64_t t : times) EXPECT_EQ(plain.shots.at(t).pixels, none.shots.at(t).pixels) << t;
}

// Three pictures of real shapes (a 3:2 photo, a portrait, a panorama)
// panning and zooming, cross-fading into each other, one of them standing
// still, on a wide frame: the cross-fade reads the moving views row by row
// and must show the frames it showed when each view was drawn whole first,
// on a true-colour screen and on a palette one (dithered); through the
// display times the view goes straight into the composition and must show
// what the output drawn and copied showed.
TEST(PanZoomShow, TheCrossFadeMixingViewRowsShowsTheWholeViewsFrames) {
  TempDir dir;
  ShowBuilder show;
  const int sizes[4][2] = {{1500, 1000}, {600, 800}, {1600, 400}, {1501, 999}};
  for (int n = 0; n < 4; ++n) {
    Background b;
    b.jpeg = Jpeg(sizes[n][0], sizes[n][1], [n](int x, int y) {
      return RGBColor((x * (3 + n) + y) & 0xFF, (y * (5 - n) ^ x) & 0xFF, (x * y / 7 + 40 * n) & 0xFF);
    });
    b.displayTime = 400;
    b.effect = 40;
    const int i = show.AddBackground(b);
    show.Set("BgFit" + std::to_string(i), n % 2 == 0 ? "contain" : "cover");
    // The last picture stands still: the cross-fades into it and out of
    // it mix a whole frame with a view's rows.
    if (n < 3) show.Set("BgPanZoom" + std::to_string(i), "auto");
    show.Set("BgTransitionMs" + std::to_string(i), "500");
  }
  show.Set("BgPanZoomSpeed", "2000");
  const std::string scr = show.Write(dir);
  std::vector<int64_t> times;
  for (int64_t t = 0; t <= 4000; t += 25 + (t / 25) % 7) times.push_back(t);
  for (const int64_t colours : {platform::kTrueColors, int64_t{256}}) {
    SCOPED_TRACE(colours == 256 ? "palette" : "true colour");
    auto play = [&](bool whole, bool inWindow = false) {
      RunOptions options;
      options.lendFrameSurfaces = inWindow;
      options.width = 1023;
      options.height = 577;
      options.colorCount = colours;
      options.presentWhenSeen = false;
      options.saver.WholeMovingFrames = whole;
      return RunShow(scr, options, times);
    };
    const RunResult reference = play(true);
    const RunResult rows = play(false);
    // Composed in the window's own memory, as on the Linux host.
    const RunResult inWindow = play(false, true);
    ASSERT_EQ(reference.exitCode, 0);
    ASSERT_TRUE(reference.messages.empty());
    ASSERT_EQ(rows.shots.size(), reference.shots.size());
    ASSERT_EQ(inWindow.shots.size(), reference.shots.size());
    int changes = 0;
    const platform::HeadlessImage* previous = nullptr;
    for (const auto& [t, shot] : reference.shots) {
      ASSERT_EQ(rows.shots.at(t).pixels, shot.pixels) << t << " ms";
      ASSERT_EQ(inWindow.shots.at(t).pixels, shot.pixels) << t << " ms in the window's memory";
      if (previous != nullptr && previous->pixels != shot.pixels) ++changes;
      previous = &shot;
    }
    // The shots see a show that moves all the time.
    EXPECT_GT(changes, static_cast<int>(reference.shots.size()) * 3 / 4);
  }
}

}  // namespace
