#pragma once
// A JPEG decoded by the picture control and fitted to the saver window
// (bgfit.h holds the fitting itself, which the control's decoder also uses
// to pick its DCT scale).

#include <cstdint>

#include "show/bgfit.h"

class TBitmap;
class TJPEGImage;
class TStream;

// The decode of every slot's picture, the start-up picture's and the
// slideshow's (bg_loader.cpp): stream decoded by jpeg as
// TJPEGImage::LoadFromStream decodes it, and with a fit other than None in
// true colour and divided by the DCT scale as far as the picture stays at
// least as large as its size fitted into frameWidth x frameHeight. The
// control's options stay as they were; its picture holds the result.
// Throws what the decode throws.
void DecodePicture(TJPEGImage& jpeg, TStream* stream, int32_t frameWidth, int32_t frameHeight, TBgFit fit);

// A picture DecodePicture made (decoded, which jpeg decoded or holds) made
// into a slot's bitmap target: a copy without a fit, else fitted as
// FitDecodedPicture fits it.
void TakePicture(const TJPEGImage& jpeg, const TBitmap& decoded, int32_t frameWidth, int32_t frameHeight,
                 TBgFit fit, TBitmap& target);

// Decodes stream with jpeg as TJPEGImage::LoadFromStream does and puts the
// picture, fitted into frameWidth x frameHeight, into target. The control's
// own options stay as they were; its picture afterwards holds the decoded
// (possibly DCT-scaled) result. When the control decodes to a colour table,
// target is mapped to 256 colours after scaling. Throws what the decode
// throws, leaving target as it was.
void LoadFittedPicture(TJPEGImage& jpeg, TStream* stream, int32_t frameWidth, int32_t frameHeight,
                       TBgFit fit, TBitmap& target);

// The second half of LoadFittedPicture: decoded (a picture jpeg decoded, or
// one it holds) fitted into target, mapped to 256 colours when jpeg decodes
// to a colour table.
void FitDecodedPicture(const TJPEGImage& jpeg, const TBitmap& decoded, int32_t frameWidth, int32_t frameHeight,
                       TBgFit fit, TBitmap& target);
