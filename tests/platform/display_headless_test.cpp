/*
 * Checks the in-memory display by drawing into windows and comparing pixels of the composed
 * screenshot. A window's picture is built from its colour, then the presented frame, then its
 * visible video panels, all cut to the client area. Input takes another path: an injected event is
 * handed to the poster as a call and reaches a window's handler when that call runs. The display
 * also tracks which window is active and which windows are embedded in a host window, and the
 * later tests check both through creation, showing, hiding and destruction.
 */
#include "platform/headless/display_headless.h"

#include "platform/clip.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kRed = 0x0000FF;     // class-library colour: red in the low byte
constexpr uint32_t kRedPixel = 0xFF0000;  // the same as a BGRX word

WindowOptions Opts(WindowKind kind, int width = 0, int height = 0, WindowHandle parent = 0) {
  WindowOptions options;
  options.kind = kind;
  options.width = width;
  options.height = height;
  options.parent = parent;
  return options;
}

std::vector<uint32_t> Solid(int width, int height, uint32_t pixel) {
  return std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel);
}

TEST(HeadlessDisplay, ColoursConvertBetweenTheTwoByteOrders) {
  EXPECT_EQ(ColorToPixel(kRed), kRedPixel);
  // The low byte 0x56 is red in a colour and moves to the top of the pixel; 0x34 stays in the
  // middle, giving 0x563412.
  EXPECT_EQ(ColorToPixel(0x123456), 0x563412u);
  // The fourth byte, 0xFF here, is dropped on the way back to a colour.
  EXPECT_EQ(PixelToColor(0xFF563412), 0x123456u);
}

TEST(HeadlessDisplay, ReportsItsScreenAndColourCount) {
  HeadlessDisplay display(640, 480, kPaletteColors);
  EXPECT_EQ(display.ScreenWidth(), 640);
  EXPECT_EQ(display.ScreenHeight(), 480);
  EXPECT_EQ(display.ColorCount(), 256);
  EXPECT_EQ(HeadlessDisplay(10, 10).ColorCount(), kTrueColors);
}

TEST(HeadlessDisplay, WindowSizesFollowTheirKind) {
  HeadlessDisplay display(320, 200);
  // A saver ignores the size it asks for: 10 x 10 becomes the whole 320 x 200 screen.
  WindowOptions saver = Opts(WindowKind::kSaver, 10, 10);
  WindowOptions dialog = Opts(WindowKind::kDialog, 373, 425);
  const WindowHandle host = display.CreateHostWindow(152, 112);
  // An embedded window takes the size of its host, 152 x 112, not the 260 x 199 requested.
  WindowOptions embedded = Opts(WindowKind::kEmbedded, 260, 199, host);
  // No host window has this handle, so creation gives null instead of a window without a parent.
  WindowOptions orphan = Opts(WindowKind::kEmbedded, 260, 199, /*parent=*/12345);

  auto s = display.CreateWindow(saver);
  auto d = display.CreateWindow(dialog);
  auto e = display.CreateWindow(embedded);
  EXPECT_EQ(s->ClientWidth(), 320);
  EXPECT_EQ(s->ClientHeight(), 200);
  EXPECT_EQ(d->ClientWidth(), 373);
  EXPECT_EQ(d->ClientHeight(), 425);
  EXPECT_EQ(e->ClientWidth(), 152);
  EXPECT_EQ(e->ClientHeight(), 112);
  EXPECT_EQ(display.CreateWindow(orphan), nullptr);
}

TEST(HeadlessDisplay, ScreenshotComposesColourFrameAndPanel) {
  HeadlessDisplay display(8, 6);
  auto window = display.CreateWindow(Opts(WindowKind::kSaver));
  // Screenshot and PresentCount are reached through the concrete class; the cast holds because
  // HeadlessDisplay makes HeadlessWindow objects.
  auto* headless = static_cast<HeadlessWindow*>(window.get());
  window->SetColor(kRed);
  window->Show();

  // Nothing drawn: the form's colour everywhere.
  for (uint32_t p : headless->Screenshot().pixels) ASSERT_EQ(p, kRedPixel);

  // A 4 x 3 frame at 0,0, then a 2 x 2 panel at 5,4 that shows its colour.
  auto frame = Solid(4, 3, 0x00AA00);
  // The last argument is the row stride in bytes: 4 pixels of 4 bytes each.
  window->Present(frame.data(), 4, 3, 4 * 4);
  auto panel = window->CreateVideoPanel();
  panel->SetColor(0x000000);
  panel->SetBounds(5, 4, 2, 2);
  EXPECT_EQ(display.FindVideoPanel(panel->Handle()), panel.get());

  // The frame fills columns 0 to 3 and rows 0 to 2, so 3,2 is its last pixel and 4,2 the first one
  // beside it.
  HeadlessImage shot = headless->Screenshot();
  EXPECT_EQ(shot.At(0, 0), 0x00AA00u);
  EXPECT_EQ(shot.At(3, 2), 0x00AA00u);
  EXPECT_EQ(shot.At(4, 2), kRedPixel);
  EXPECT_EQ(shot.At(5, 4), kRedPixel) << "a hidden panel shows nothing";

  // Once visible, the panel covers columns 5 and 6 and rows 4 and 5. Column 4 stays outside it.
  panel->SetVisible(true);
  shot = headless->Screenshot();
  EXPECT_EQ(shot.At(5, 4), 0u);
  EXPECT_EQ(shot.At(6, 5), 0u);
  EXPECT_EQ(shot.At(4, 4), kRedPixel);
  // Showing the panel and taking screenshots do not count as presents.
  EXPECT_EQ(headless->PresentCount(), 1);
}

TEST(HeadlessDisplay, PresentIsClippedToTheClientArea) {
  HeadlessDisplay display(4, 4);
  auto window = display.CreateWindow(Opts(WindowKind::kSaver));
  auto* headless = static_cast<HeadlessWindow*>(window.get());
  // A 6 x 6 frame whose pixel value is its x + 10 y, placed at -1,-1.
  std::vector<uint32_t> frame(36);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) frame[y * 6 + x] = static_cast<uint32_t>(x + 10 * y);
  // The offset shifts the frame one pixel up and left, so client pixel 0,0 shows frame pixel 1,1
  // (1 + 10) and 3,3 shows 4,4 (4 + 40).
  window->Present(frame.data(), 6, 6, 6 * 4, -1, -1);
  HeadlessImage shot = headless->Screenshot();
  EXPECT_EQ(shot.At(0, 0), 11u);
  EXPECT_EQ(shot.At(3, 3), 44u);
}

TEST(HeadlessDisplay, SpansAreClippedWithoutWrappingAtTheEndsOfTheRange) {
  // A span runs from its first position up to, but not including, its end. For 6, 4 and limit 8
  // the sum 10 is cut to 8, leaving positions 6 and 7.
  struct Case {
    int origin, length, limit, from, to;
  };
  const Case cases[] = {
      {2, 3, 8, 2, 5},                      // inside
      {-1, 4, 8, 0, 3},                     // cut at the start
      {6, 4, 8, 6, 8},                      // cut at the end
      {2147483646, 8, 8, 0, 0},             // origin + length passes INT32_MAX
      {-2147483647 - 1, 2147483647, 8, 0, 0},  // ends at -1
      {-5, 2147483647, 8, 0, 8},            // covers all of it
      {0, -2147483647 - 1, 8, 0, 0},        // a negative length covers nothing
  };
  for (const Case& c : cases) {
    const ClipSpan span = Clip(c.origin, c.length, c.limit);
    // An empty span is compared as 0, 0, so the test does not depend on which bounds Clip leaves
    // in it.
    EXPECT_EQ(span.Empty() ? 0 : span.From, c.from) << c.origin << " " << c.length;
    EXPECT_EQ(span.Empty() ? 0 : span.To, c.to) << c.origin << " " << c.length;
  }
}

TEST(HeadlessDisplay, APanelAtTheEndsOfTheCoordinateRangeDrawsOnlyWhereItLands) {
  HeadlessDisplay display(8, 6);
  auto window = display.CreateWindow(Opts(WindowKind::kSaver));
  auto* headless = static_cast<HeadlessWindow*>(window.get());
  window->SetColor(kRed);
  window->Show();
  auto panel = window->CreateVideoPanel();
  panel->SetColor(0x000000);
  panel->SetVisible(true);
  // left + width would wrap to a negative column in 32 bits.
  for (auto [left, top] : {std::pair{2147483646, 0}, std::pair{0, 2147483645},
                           std::pair{-2147483647 - 1, -2147483647 - 1}}) {
    panel->SetBounds(left, top, 4, 4);
    for (uint32_t p : headless->Screenshot().pixels) ASSERT_EQ(p, kRedPixel) << left << "," << top;
  }
  // The panel spans columns -2 to 1 and rows 4 to 7, of which the 8 x 6 screen keeps columns 0 and
  // 1 and rows 4 and 5.
  panel->SetBounds(-2, 4, 4, 4);  // its right half lands on columns 0 and 1
  const HeadlessImage shot = headless->Screenshot();
  EXPECT_EQ(shot.At(0, 4), 0u);
  EXPECT_EQ(shot.At(1, 5), 0u);
  EXPECT_EQ(shot.At(2, 4), kRedPixel);
  EXPECT_EQ(shot.At(0, 3), kRedPixel);
  // A frame whose far edge passes INT32_MAX is not drawn at all.
  auto frame = Solid(4, 4, 0x00AA00);
  // 2147483645 + 4 does not fit in 32 bits; a wrapped sum could put the frame back on the screen.
  window->Present(frame.data(), 4, 4, 4 * 4, 2147483645, 0);
  EXPECT_EQ(headless->Screenshot().At(7, 0), kRedPixel);
}

TEST(HeadlessDisplay, VideoFramesAreScaledToThePanel) {
  HeadlessDisplay display(8, 8);
  auto window = display.CreateWindow(Opts(WindowKind::kSaver));
  auto panel = window->CreateVideoPanel();
  panel->SetBounds(0, 0, 4, 2);
  // A 2 x 1 frame: left half 1, right half 2.
  const uint32_t frame[2] = {1, 2};
  // The stride is 8 bytes for two pixels. Scaling 2 x 1 to 4 x 2 doubles each pixel across and
  // repeats the single row.
  panel->ShowVideoFrame(frame, 2, 1, 8);
  // The panel keeps its scaled picture even though neither it nor its window has been shown.
  // Pixels are stored row by row, so index 4 starts the second row.
  const HeadlessImage& image = static_cast<HeadlessVideoPanel*>(panel.get())->Image();
  const uint32_t expected[8] = {1, 1, 2, 2, 1, 1, 2, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(image.pixels[i], expected[i]) << i;
}

TEST(HeadlessDisplay, InjectedInputGoesThroughThePosterToTheActiveWindow) {
  HeadlessDisplay display(100, 100);
  std::vector<std::function<void()>> queue;
  // The poster stores the calls instead of running them, which lets the test decide when delivery
  // happens.
  display.SetPoster([&](std::function<void()> call) { queue.push_back(std::move(call)); });
  auto first = display.CreateWindow(Opts(WindowKind::kDialog, 10, 10));
  auto second = display.CreateWindow(Opts(WindowKind::kSaver));
  std::vector<InputEvent> firstEvents, secondEvents;
  first->SetInputHandler([&](const InputEvent& e) { firstEvents.push_back(e); });
  second->SetInputHandler([&](const InputEvent& e) { secondEvents.push_back(e); });
  first->Show();
  second->Show();

  display.InjectMouseMove(30, 40);
  // The handle sends the key to the first window, although the second was shown last and is the
  // active one that receives the mouse move.
  display.InjectKey('A', first->Handle());
  EXPECT_TRUE(secondEvents.empty()) << "nothing arrives before the loop runs the posts";
  int cx = 0, cy = 0;
  // The cursor position changes at injection, before the queued event has been delivered.
  display.CursorPos(cx, cy);
  EXPECT_EQ(cx, 30);
  EXPECT_EQ(cy, 40);

  for (auto& call : queue) call();
  queue.clear();
  ASSERT_EQ(secondEvents.size(), 1u);
  EXPECT_EQ(secondEvents[0].kind, InputEvent::Kind::kMouseMove);
  EXPECT_EQ(secondEvents[0].x, 30);
  ASSERT_EQ(firstEvents.size(), 1u);
  EXPECT_EQ(firstEvents[0].key, 'A');

  // An event for a window destroyed before delivery is dropped.
  display.InjectKey();
  // The key was queued for the active second window. Running the call after that window is gone
  // must neither reach its handler nor fall back to the first window, so both counts stay at 1.
  second.reset();
  for (auto& call : queue) call();
  EXPECT_EQ(secondEvents.size(), 1u);
  EXPECT_EQ(firstEvents.size(), 1u);
}

TEST(HeadlessDisplay, DestroyingAHostWindowClosesWhatIsEmbeddedInIt) {
  HeadlessDisplay display(100, 100);
  const WindowHandle host = display.CreateHostWindow(50, 40);
  auto preview = display.CreateWindow(Opts(WindowKind::kEmbedded, 0, 0, host));
  auto other = display.CreateWindow(Opts(WindowKind::kDialog, 5, 5));
  int closedPreview = 0, closedOther = 0;
  // The comparison adds 1 for a close event and 0 for other events.
  preview->SetInputHandler([&](const InputEvent& e) { closedPreview += e.kind == InputEvent::Kind::kClosed; });
  other->SetInputHandler([&](const InputEvent& e) { closedOther += e.kind == InputEvent::Kind::kClosed; });
  display.DestroyHostWindow(host);
  EXPECT_EQ(closedPreview, 1);
  EXPECT_EQ(closedOther, 0);
}

TEST(HeadlessDisplay, ActiveWindowIsTheLastShownVisibleOne) {
  HeadlessDisplay display(100, 100);
  EXPECT_EQ(display.ActiveWindow(), nullptr);
  auto a = display.CreateWindow(Opts(WindowKind::kDialog, 1, 1));
  auto b = display.CreateWindow(Opts(WindowKind::kDialog, 1, 1));
  a->Show();
  b->Show();
  EXPECT_EQ(display.ActiveWindow()->Handle(), b->Handle());
  EXPECT_EQ(display.ForegroundWindow(), b->Handle());
  // Hiding the active window makes the one shown before it active again.
  b->Hide();
  EXPECT_EQ(display.ActiveWindow()->Handle(), a->Handle());
  // The remaining window still exists but is hidden, so there is no active window.
  a.reset();
  EXPECT_EQ(display.ActiveWindow(), nullptr);
}

}  // namespace
}  // namespace platform
