/*
 * Draws synthetic JPEGs from a formula, assembles them into a show of one background plus copies
 * of one logo, and opens the saver form.
 */
#include "bench_shows.h"

#include "show/f_saver.h"

namespace benchshows {

std::vector<uint8_t> Picture(int width, int height, int seed) {
  return showfixture::Jpeg(width, height, [seed](int x, int y) {
    // Blue alternates in 32-pixel squares: x=32, y=0 gives 1 & 1, so 200; x=32, y=32 gives 2 & 1,
    // so 40.
    return RGBColor((x + seed * 37) & 0xFF, (y * 2 + seed) & 0xFF, ((x / 32 + y / 32) & 1) ? 200 : 40);
  });
}

showfixture::ShowBuilder StillShow(int width, int height, int logos, int logoWidth, int logoHeight) {
  showfixture::ShowBuilder show;
  showfixture::Background background;
  background.jpeg = Picture(width, height, 1);
  background.displayTime = 600000;
  show.AddBackground(background);
  showfixture::Logo logo;
  logo.boxWidth = logoWidth;
  logo.boxHeight = logoHeight;
  logo.masked = true;
  showfixture::LogoFrame frame;
  frame.picture = Picture(logoWidth, logoHeight, 2);
  frame.mask = Picture(logoWidth, logoHeight, 3);
  frame.width = logoWidth;
  frame.height = logoHeight;
  frame.displayTime = 600000;
  logo.frames = {frame};
  for (int l = 0; l < logos; ++l) show.AddLogo(logo);
  return show;
}

TSaverForm* ShowSaver() {
  // The form outlives this call; the caller ends it with TForm::Release.
  auto* form = new TSaverForm(nullptr);
  form->SetWindowKind(platform::WindowKind::kSaver);
  // TForm::Show: the form's own Show is its show's state.
  form->TForm::Show();
  return form;
}

}  // namespace benchshows
