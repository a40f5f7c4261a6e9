#include "show/f_preview.h"

#include "vcl/ExtCtrls.h"

namespace {

// Colours of the 16-colour palette the icon uses.
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kGray = 0x808080;
constexpr TColor kNavy = 0x800000;  // blue 128
constexpr TColor kDarkScreen = 0x000000;

}  // namespace

void DrawMonitorIcon(TBitmap& bitmap) {
  const int size = TPreviewForm::kIconSize;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(size, size);
  TCanvas& canvas = bitmap.Canvas();
  // Transparent parts of an icon show the form's colour; the icon is drawn
  // over the desktop colour, so those parts carry it.
  canvas.Brush().SetColor(clBackground);
  canvas.FillRect(Rect(0, 0, size, size));
  // Cabinet, bezel shadow, dark screen with a faint reflection.
  canvas.Brush().SetColor(kSilver);
  canvas.FillRect(Rect(2, 2, 30, 24));
  canvas.Brush().SetColor(kGray);
  canvas.FillRect(Rect(2, 23, 30, 24));
  canvas.FillRect(Rect(29, 2, 30, 24));
  canvas.Brush().SetColor(kDarkScreen);
  canvas.FillRect(Rect(5, 5, 27, 21));
  canvas.Brush().SetColor(kNavy);
  canvas.FillRect(Rect(7, 7, 10, 9));
  // Stand and foot.
  canvas.Brush().SetColor(kGray);
  canvas.FillRect(Rect(13, 24, 19, 27));
  canvas.Brush().SetColor(kSilver);
  canvas.FillRect(Rect(8, 27, 24, 30));
  canvas.Brush().SetColor(kGray);
  canvas.FillRect(Rect(8, 29, 24, 30));
}

TPreviewForm::TPreviewForm(TComponent* owner) : TScrForm(owner) {
  SetPurpose(smSPreview);
  SetColor(clBackground);
  SetCaption("PreviewForm");
  SetClientWidth(kStoredWidth);
  SetClientHeight(kStoredHeight);
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetAlign(alClient);
  Image1->SetCenter(true);
  DrawMonitorIcon(Image1->Picture());
}

TPreviewForm::~TPreviewForm() = default;
