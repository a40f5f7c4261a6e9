/*
 * Splits showing a JPEG into a decode, which may shrink the picture while reading it, and a fit,
 * which scales that result to its final size, so a caller can run the two apart or together.
 */
#include "show/fitted_picture.h"

#include "show/JpgImg.h"
#include "vcl/Graphics.h"

void DecodePicture(TJPEGImage& jpeg, TStream* stream, int32_t frameWidth, int32_t frameHeight, TBgFit fit) {
  if (fit == TBgFit::None) {
    jpeg.LoadFromStream(stream);
    return;
  }
  // Its destructor clears the scale even when LoadFromStream throws. Declared after target, clear
  // is destroyed first, so jpeg gives up the pointer before target goes.
  struct TClearScale {
    TJPEGImage& jpeg;
    ~TClearScale() { jpeg.SetDctScale(nullptr, nullptr); }
  };
  const TFitTarget target{frameWidth, frameHeight, fit};
  jpeg.SetDctScale(FitDctScale, &target);
  TClearScale clear{jpeg};
  jpeg.LoadFromStream(stream);
}

void TakePicture(const TJPEGImage& jpeg, const TBitmap& decoded, int32_t frameWidth, int32_t frameHeight,
                 TBgFit fit, TBitmap& target) {
  if (fit == TBgFit::None) {
    target.Assign(decoded);
  } else {
    FitDecodedPicture(jpeg, decoded, frameWidth, frameHeight, fit, target);
  }
}

void LoadFittedPicture(TJPEGImage& jpeg, TStream* stream, int32_t frameWidth, int32_t frameHeight, TBgFit fit,
                       TBitmap& target) {
  DecodePicture(jpeg, stream, frameWidth, frameHeight, fit);
  FitDecodedPicture(jpeg, jpeg.Picture().Bitmap(), frameWidth, frameHeight, fit, target);
}

void FitDecodedPicture(const TJPEGImage& jpeg, const TBitmap& decoded, int32_t frameWidth, int32_t frameHeight,
                       TBgFit fit, TBitmap& target) {
  const TFitSize size = FitSize(decoded.Width(), decoded.Height(), frameWidth, frameHeight, fit);
  if (fit == TBgFit::ContainBlur) {
    BlurredFill(decoded, size.Width, size.Height, frameWidth, frameHeight, target);
  } else {
    ScalePicture(decoded, target, size.Width, size.Height);
  }
  // Comes last because blending pixels while scaling or blurring can produce colours outside the
  // cube.
  if (jpeg.NumOfColors() != TNumOfColors::TrueColor) MapToColorCube(target);
}
