#pragma once
// Pictures fitted to the saver window: the optional settings BgFit{n} and
// StartUpFit scale a decoded picture, aspect kept, to the window size
// measured when the window was shown. "contain" makes the whole picture as
// large as the window allows, "cover" fills the window and lets the
// placement cut the picture's edges. The fitted picture takes the place of
// the decoded one in its slot; centring, offsets, FullScreen and colours
// then work on it as on any picture.
//
// Scaling down averages areas, after libjpeg has scaled the picture by 1/2,
// 1/4 or 1/8 while decoding when that still leaves it larger than its
// fitted size; scaling up interpolates bilinearly. On a palette display the
// picture is decoded and scaled in true colour and only then mapped to 256
// colours. Decoding a JPEG into a fitted picture is fitted_picture.h.

#include <cstdint>
#include <string_view>

class TBitmap;

// ContainBlur: "contain" with BgFill{n} = "blur": the fitted picture lies
// on the frame's size of the same picture covering it, blurred and
// darkened (made at a sixteenth of the frame's size, then enlarged).
enum class TBgFit : uint8_t { None, Contain, Cover, ContainBlur };

// "contain" and "cover" (exactly, lower case, as flags are written); any
// other value, and the empty text of a missing key, is None.
TBgFit ParseBgFit(std::string_view value);

struct TFitSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// A fitted picture holds at most this many pixels (as many as the decoder
// takes): covering a window with a very long strip would otherwise ask for
// gigabytes. Such a picture is made smaller, aspect kept, and then does not
// quite cover the window.
inline constexpr int64_t kMaxFitPixels = int64_t{1} << 26;

// The size of a width x height picture fitted into a frameWidth x
// frameHeight window, rounded to the nearest pixel and at least 1 x 1, at
// most kMaxFitPixels. None, and an empty picture or window, keep the
// picture's own size.
// A contained picture that falls short of the window by at most this many
// pixels across or down fills it that way.
inline constexpr int32_t kContainSnap = 2;
TFitSize FitSize(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight, TBgFit fit);

// The largest of 8, 4 and 2 by which libjpeg may divide a width x height
// picture (rounding up, as its DCT scaling does) and still leave it at
// least target large in both directions; 1 when none does.
int DctScaleDenominator(int32_t width, int32_t height, TFitSize target);

// The window a picture is fitted into, and how.
struct TFitTarget {
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  TBgFit Fit = TBgFit::None;
};
// The DCT scale of a width x height picture fitted as *context (a
// TFitTarget) says: DctScaleDenominator of its fitted size. The JPEG
// control's DCT scale (TJPEGImage::SetDctScale) for a fitted picture.
int FitDctScale(const void* context, int32_t width, int32_t height);

// Makes target a pf24bit copy of source (any format) scaled to width x
// height: each direction averages areas when it shrinks and interpolates
// bilinearly when it grows. A size of 0 or an empty source gives an empty
// target.
void ScalePicture(const TBitmap& source, TBitmap& target, int32_t width, int32_t height);

// The frameWidth x frameHeight pf24bit frame of ContainBlur: decoded
// covering it at low resolution, blurred, darkened and enlarged, with
// decoded contained (pictureWidth x pictureHeight) in its middle.
void BlurredFill(const TBitmap& decoded, int32_t pictureWidth, int32_t pictureHeight, int32_t frameWidth,
                 int32_t frameHeight, TBitmap& target);

// Maps bitmap (pf24bit) onto the 256 colours of a palette display: ordered
// dithering onto the 6 x 6 x 6 colour cube, the other 40 entries black.
void MapToColorCube(TBitmap& bitmap);
