/*
 * Checks the small preview form on a headless platform, without a real screen. One test reads the
 * form's fixed design values, one shows it embedded in host windows of several sizes and compares
 * every pixel, and one samples the icon by itself. The picture made by DrawMonitorIcon is the
 * reference: the pixel test draws its own copy and expects to find it in the middle of the
 * screenshot, with the desktop colour everywhere else.
 */
#include "show/f_preview.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "vcl/ExtCtrls.h"

namespace {

TEST(PreviewForm, IsThePreviewModesStaticForm) {
  platform::HeadlessPlatform headless;
  TPreviewForm form(nullptr);
  EXPECT_EQ(form.Purpose(), smSPreview);
  EXPECT_EQ(form.Color(), clBackground);
  EXPECT_EQ(form.Caption(), "PreviewForm");
  EXPECT_EQ(form.ClientWidth(), 260);
  EXPECT_EQ(form.ClientHeight(), 199);
  ASSERT_NE(form.Image1, nullptr);
  EXPECT_EQ(form.Image1->Align(), alClient);
  EXPECT_EQ(form.Image1->Picture().Width(), 32);
  EXPECT_EQ(form.Image1->Picture().Height(), 32);
}

TEST(PreviewForm, ShowsTheIconInTheMiddleOfTheDesktopColourAtAnySize) {
  TBitmap icon;
  DrawMonitorIcon(icon);
  const uint32_t desktop = ColorToDevice(clBackground);
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{152, 112}, Case{260, 199}, Case{640, 480}, Case{20, 10}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::HeadlessPlatform headless;
    const platform::WindowHandle host = headless.Display().CreateHostWindow(c.width, c.height);
    TPreviewForm form(nullptr);
    form.SetWindowKind(platform::WindowKind::kEmbedded, host);
    form.Show();
    const platform::HeadlessImage shot =
        headless.Display().FindWindow(form.Window()->Handle())->Screenshot();
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    // For 260 x 199 this gives 114 and 83. In the 20 x 10 host both turn negative, -6 and -11, so
    // only a middle part of the icon is visible and the lookup below starts at its column 6 and
    // row 11.
    const int left = (c.width - 32) / 2;
    const int top = (c.height - 32) / 2;
    int iconPixels = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inIcon = x >= left && x < left + 32 && y >= top && y < top + 32;
        const uint32_t expected = inIcon ? icon.DeviceLine(y - top)[x - left] : desktop;
        ASSERT_EQ(shot.At(x, y) & kDeviceColorMask, expected) << x << "," << y;
        iconPixels += inIcon && expected != desktop;
      }
    }
    EXPECT_GT(iconPixels, 0) << "some of the monitor is visible";
  }
}

TEST(PreviewForm, TheIconShowsAMonitorWithADarkScreen) {
  TBitmap icon;
  DrawMonitorIcon(icon);
  EXPECT_EQ(icon.Pixel(16, 12), clBlack) << "the screen";
  EXPECT_NE(icon.Pixel(3, 3), clBlack) << "the cabinet";
  EXPECT_EQ(icon.Pixel(0, 0), clBackground) << "outside the monitor";
}

}  // namespace
