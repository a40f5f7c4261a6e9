/*
 * Drives forms and their child controls against a headless platform and checks the resulting
 * windows, pixels, handles and events. Each test builds its platform before the form, so a form on
 * the stack is destroyed first. Settings made before Show are stored in the form and take effect
 * when Show makes the window; the tests then find that window by its handle and read its pixels.
 * Later setters act on the live window, while injected input waits until the message loop runs.
 */
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"

namespace {

// Call this after Show: until then form.Window() is null and would be dereferenced here.
platform::HeadlessWindow* WindowOf(platform::HeadlessPlatform& headless, TForm& form) {
  return headless.Display().FindWindow(form.Window()->Handle());
}

TEST(Form, MakesItsWindowOnTheFirstShowAndRunsOnShowAfterIt) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetClientWidth(120);
  form.SetClientHeight(90);
  form.SetColor(clGreen);
  form.SetCaption("Form1");
  std::vector<std::string> events;
  // The handler records Visible() at the moment it runs, so the event list also proves that the
  // form already counts as visible when OnShow is called.
  form.SetOnShow([&](TComponent* sender) {
    EXPECT_EQ(sender, &form);
    events.push_back(form.Visible() ? "show (visible)" : "show (hidden)");
  });
  form.SetOnClose([&](TComponent*) { events.push_back("close"); });
  EXPECT_EQ(form.Window(), nullptr);

  form.Show();
  form.Show();  // already visible: nothing
  ASSERT_NE(form.Window(), nullptr);
  platform::HeadlessWindow* window = WindowOf(headless, form);
  EXPECT_EQ(window->Options().caption, "Form1");
  EXPECT_EQ(window->ClientWidth(), 120);
  EXPECT_EQ(window->Screenshot().At(5, 5), platform::ColorToPixel(clGreen));

  form.SetColor(clBlack);  // a shown form changes its window
  EXPECT_EQ(window->Screenshot().At(5, 5), 0u);

  form.Close();
  form.Close();  // already hidden: nothing
  EXPECT_FALSE(form.Visible());
  // Two Show and two Close calls leave one event each, because a call that does not change the
  // visibility raises nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"show (visible)", "close"}));
}

TEST(Form, TheWindowKindDecidesTheSize) {
  platform::HeadlessOptions options;
  options.screenWidth = 300;
  options.screenHeight = 200;
  platform::HeadlessPlatform headless(options);
  TForm form(nullptr);
  form.SetClientWidth(10);
  form.SetClientHeight(10);
  // The kind is set before Show because the window is made there: the stored 10 x 10 then gives
  // way to the 300 x 200 of the screen.
  form.SetWindowKind(platform::WindowKind::kSaver);
  EXPECT_EQ(form.ClientWidth(), 10) << "the stored size until the window exists";
  form.Show();
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 200);
}

TEST(Form, AWindowThatCannotBeMadeIsAnError) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  bool shown = false;
  form.SetOnShow([&](TComponent*) { shown = true; });
  // No window has this parent handle, so making the window fails inside Show, and OnShow must not
  // have run by then.
  form.SetWindowKind(platform::WindowKind::kEmbedded, /*parent=*/999999);
  EXPECT_THROW(form.Show(), EInvalidOperation);
  EXPECT_FALSE(shown);
}

TEST(Form, ReleaseRunsOnDestroyOnceWhileTheFormIsWhole) {
  platform::HeadlessPlatform headless;
  int destroyed = 0;
  auto* form = new TForm(nullptr);
  form->SetOnDestroy([&](TComponent*) { ++destroyed; });
  // The list of forms is shared by the whole process, so a form left over from an earlier test
  // would already fail here.
  ASSERT_EQ(TForm::Forms().size(), 1u);
  TForm::Release(form);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(TForm::Forms().empty());

  // An OnDestroy that fails still lets the form go.
  auto* failing = new TForm(nullptr);
  // The exception has to travel out of Release to the caller, yet the form must be off the list by
  // the time it arrives.
  failing->SetOnDestroy([](TComponent*) { throw EConvertError("'q' is not a valid integer value"); });
  EXPECT_THROW(TForm::Release(failing), EConvertError);
  EXPECT_TRUE(TForm::Forms().empty());
}

TEST(Form, InputReachesTheFormsHandlerThroughTheLoop) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  std::vector<platform::InputEvent::Kind> kinds;
  form.SetOnInput([&](const platform::InputEvent& e) { kinds.push_back(e.kind); });
  form.Show();
  headless.Display().InjectKey();
  headless.Display().InjectMouseMove(3, 4);
  // Injected events are queued; the handler sees them, in order, once the loop has run.
  EXPECT_TRUE(kinds.empty());
  headless.Loop().RunUntilIdle();
  EXPECT_EQ(kinds, (std::vector<platform::InputEvent::Kind>{platform::InputEvent::Kind::kKey,
                                                            platform::InputEvent::Kind::kMouseMove}));
}

TEST(Form, TheCursorSettingHoldsForAWindowMadeLater) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetCursorVisible(false);
  form.Show();
  EXPECT_FALSE(WindowOf(headless, form)->CursorVisible());
  form.SetCursorVisible(true);
  EXPECT_TRUE(WindowOf(headless, form)->CursorVisible());
}

TEST(PaintBox, DrawingABitmapPresentsItInOneCopyClippedToTheBox) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetClientWidth(20);
  form.SetClientHeight(10);
  form.SetColor(clWhite);
  auto* box = new TPaintBox(&form);
  // The box covers columns 2 to 7 and rows 1 to 4 of the form, which is why the checks below probe
  // (2, 1) and (7, 4) inside and their neighbours outside.
  box->SetBounds(2, 1, 6, 4);
  TBitmap picture;
  picture.SetSize(10, 10);
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(Rect(0, 0, 10, 10));

  box->Canvas().Draw(0, 0, picture);  // no window yet: nothing happens
  form.Show();
  platform::HeadlessWindow* window = WindowOf(headless, form);
  EXPECT_EQ(window->PresentCount(), 0);
  // Coordinates are the box's own: the 10 x 10 picture runs from column -1 to 8 and so overhangs
  // the 6 x 4 box on the left, right and bottom.
  box->Canvas().Draw(-1, 0, picture);
  EXPECT_EQ(window->PresentCount(), 1);
  const platform::HeadlessImage shot = window->Screenshot();
  const uint32_t red = platform::ColorToPixel(clRed);
  const uint32_t white = platform::ColorToPixel(clWhite);
  EXPECT_EQ(shot.At(2, 1), red);
  EXPECT_EQ(shot.At(7, 4), red);
  EXPECT_EQ(shot.At(8, 4), white) << "clipped to the box";
  EXPECT_EQ(shot.At(2, 5), white);
  EXPECT_EQ(shot.At(1, 1), white);
}

TEST(PaintBox, AClientAlignedBoxTakesOtherFormatsToo) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetClientWidth(4);
  form.SetClientHeight(3);
  auto* box = new TPaintBox(&form);
  box->SetAlign(alClient);
  form.Show();
  EXPECT_EQ(box->Width(), 4);
  EXPECT_EQ(box->Height(), 3);
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(4, 3);
  picture.SetPixel(3, 2, RGBColor(10, 20, 30));
  box->Canvas().Draw(0, 0, picture);
  // The last pixel of the last row shows that the 24-bit rows were converted over their full width
  // and height.
  EXPECT_EQ(WindowOf(headless, form)->Screenshot().At(3, 2), platform::ColorToPixel(RGBColor(10, 20, 30)));
}

TEST(Panel, IsAVideoPanelOfTheWindowWithItsBoundsColourAndVisibility) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetClientWidth(40);
  form.SetClientHeight(30);
  form.SetColor(clWhite);
  auto* panel = new TPanel(&form);
  panel->SetColor(clBlack);
  panel->SetVisible(false);
  // The panel takes columns 10 to 17 and rows 5 to 10, so the probe at (12, 7) lies inside it
  // until it moves.
  panel->SetBounds(10, 5, 8, 6);
  EXPECT_EQ(panel->Handle(), 0u) << "no window, no panel";

  form.Show();
  ASSERT_NE(panel->Handle(), 0u);
  EXPECT_EQ(headless.Display().FindVideoPanel(panel->Handle()), panel->VideoPanel());
  platform::HeadlessWindow* window = WindowOf(headless, form);
  EXPECT_EQ(window->Screenshot().At(12, 7), platform::ColorToPixel(clWhite)) << "hidden";
  panel->SetVisible(true);
  EXPECT_EQ(window->Screenshot().At(12, 7), 0u);
  panel->SetBounds(0, 0, 2, 2);
  EXPECT_EQ(window->Screenshot().At(12, 7), platform::ColorToPixel(clWhite)) << "moved away";
  EXPECT_EQ(window->Screenshot().At(1, 1), 0u);

  // A panel made while the window is up gets its platform panel at once.
  auto* later = new TPanel(&form);
  EXPECT_NE(later->Handle(), 0u);
}

TEST(Image, ACentredPictureSitsInTheMiddleOfTheControl) {
  platform::HeadlessPlatform headless;
  TForm form(nullptr);
  form.SetClientWidth(9);
  form.SetClientHeight(7);
  form.SetColor(clWhite);
  auto* image = new TImage(&form);
  image->SetAlign(alClient);
  image->SetCenter(true);
  image->Picture().SetSize(3, 3);
  image->Picture().Canvas().Brush().SetColor(clBlue);
  image->Picture().Canvas().FillRect(Rect(0, 0, 3, 3));
  form.Show();
  const platform::HeadlessImage shot = WindowOf(headless, form)->Screenshot();
  const uint32_t blue = platform::ColorToPixel(clBlue);
  // The margins are (9 - 3) / 2 = 3 columns and (7 - 3) / 2 = 2 rows, so the picture fills columns
  // 3 to 5 and rows 2 to 4.
  EXPECT_EQ(shot.At(3, 2), blue);
  EXPECT_EQ(shot.At(5, 4), blue);
  EXPECT_NE(shot.At(2, 2), blue);
  EXPECT_NE(shot.At(6, 4), blue);
}

}  // namespace
