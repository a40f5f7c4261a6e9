#pragma once
// Pictures for the packer's tests, made in the test: simple images encoded
// with libvips in any format it writes, JPEGs with an EXIF orientation, a
// CMYK or a colour profile, and a 12-bit JPEG written by hand (libjpeg here
// has 8 bits only). Checks of what came out: size, a pixel, the markers.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace picturefixture {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Interleaved 8-bit samples, bands 3 (RGB) or 4 (RGBA).
struct Pixels {
  int width = 0;
  int height = 0;
  int bands = 3;
  std::vector<uint8_t> samples;
};

Pixels HalfRedHalfBlue(int width, int height);
Pixels Flat(int width, int height, Rgb color);
Pixels Noise(int width, int height);
// Red top-left, green top-right, blue bottom-left and white bottom-right
// quarters: which way up and which way round a picture shows.
Pixels Quadrants(int width, int height);
// Left half opaque white, right half fully transparent.
Pixels HalfTransparentWhite(int width, int height);

// The pixels in a format by its usual extension ("jpg", "png", "webp",
// "tif", "gif", "bmp", "heic", "avif"); empty when this machine has no
// encoder for it.
std::vector<uint8_t> Encode(const Pixels& pixels, const std::string& format, bool progressive = false);
// An animated GIF of the frames (all of one size), one after the other.
std::vector<uint8_t> AnimatedGif(const std::vector<Pixels>& frames);
// A JPEG (or a picture in format, as Encode names them) of one colour made
// without holding its pixels (for pictures of tens of megapixels).
std::vector<uint8_t> LargePlainJpeg(int width, int height, Rgb color, const std::string& format = "jpg");
// A JPEG stored turned so that the EXIF orientation shows it as pixels.
std::vector<uint8_t> JpegOnItsSide(const Pixels& pixels, int orientation);
// The upright pixels stored turned or mirrored in a format ("jpg", "png",
// "webp", "heic") with an orientation (1-8) that shows them upright again,
// as a camera or a phone writes them: an EXIF tag, or for HEIC the irot and
// imir boxes. Empty when this machine has no encoder for the format.
std::vector<uint8_t> StoredWithOrientation(const Pixels& upright, int orientation, const std::string& format);
std::vector<uint8_t> CmykJpeg(const Pixels& pixels);
// The pixel values tagged with a Display P3 profile.
std::vector<uint8_t> JpegWithP3Profile(const Pixels& pixels);
// What a P3 colour is in sRGB.
Rgb P3ToSrgb(Rgb p3);
// A grey 12-bit JPEG (extended sequential), each 8 x 8 block of the level
// levelAt gives at its centre (0..4095).
std::vector<uint8_t> TwelveBitJpeg(int width, int height, const std::function<int(int x, int y)>& levelAt);

// Of a picture in any format libvips reads.
std::pair<int, int> Size(const std::vector<uint8_t>& picture);
int Bands(const std::vector<uint8_t>& picture);
Rgb PixelAt(const std::vector<uint8_t>& picture, int x, int y);
// Several pixels of one decoding (for large pictures).
std::vector<Rgb> PixelsAt(const std::vector<uint8_t>& picture, const std::vector<std::pair<int, int>>& points);
bool Near(Rgb a, Rgb b, int tolerance);
// Baseline (SOF0), 8-bit, and no EXIF, XMP or colour profile segment.
bool IsBaselineJpegWithoutMetadata(const std::vector<uint8_t>& jpeg);

}  // namespace picturefixture
