#pragma once
// Pictures into the package: the engine decodes baseline 8-bit JPEG only,
// so the packer turns every picture a user has (JPEG, PNG, WebP, TIFF, GIF's
// first frame, BMP, HEIC and AVIF, 12-bit JPEG) into one. Through libvips:
// upright by the EXIF orientation, embedded colour profiles converted to
// sRGB, transparency laid over black, metadata dropped, larger pictures
// shrunk into a maximum size (shrink-on-load, then Lanczos; never
// enlarged), saved as a baseline JPEG at the given quality. A JPEG that the
// engine decodes as it is, that is upright, has no colour profile and needs
// no shrinking is kept byte for byte. Only the packer links this; the
// engines never do.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A picture that cannot be made into a package picture; what() says why,
// without the file's name.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureOptions {
  // The JPEG quality of converted pictures (1..100).
  int quality = 92;
  // Pictures larger than this in either direction are shrunk to fit, their
  // proportions kept; 0 x 0: no limit.
  int maxWidth = 0;
  int maxHeight = 0;
  // A logo mask: stored as grey levels.
  bool mask = false;
};

struct ImportedPicture {
  std::vector<uint8_t> jpeg;
  bool keptAsItIs = false;  // the source bytes, unchanged
  int width = 0;            // of the stored picture
  int height = 0;
};

// How many threads the picture library gives each conversion (0: one per
// core, its default). Converting several pictures at once, each does best
// with one: the cores are used and each pipeline keeps little memory.
void SetPictureLibraryThreads(int threads);

// The picture's width times height as its header gives them; 0 when it
// cannot be read.
uint64_t PicturePixels(const std::vector<uint8_t>& source);

// Whether the picture can be read whole: a format the packer reads, a size
// in range, and data that decodes to its end (not cut short or damaged).
// Cheaper than an import: decoded at a reduced scale where the format
// allows, nothing encoded. False with the reason. Thread-safe.
bool PictureUsable(const std::vector<uint8_t>& source, std::string& reason);
// The point a viewer looks at first in a picture (libvips' smart-crop
// attention: skin, saturation, edges), in ten-thousandths of its width and
// height; the middle when the picture cannot be read.
struct AttentionPoint {
  int x = 5000;
  int y = 5000;
};
AttentionPoint FindAttention(const std::vector<uint8_t>& jpeg);

// About how much memory ImportPicture (fromFile: ImportPictureFile) takes
// for a source of sourceSize bytes with options, at its peak, in bytes
// (the source included); from the header in head, the file's first bytes
// (kPictureHeadBytes are enough for the formats whose header comes first).
inline constexpr size_t kPictureHeadBytes = size_t{1} << 20;
uint64_t ImportWorkingBytes(const std::vector<uint8_t>& head, uint64_t sourceSize, const PictureOptions& options,
                            bool fromFile = false);
// Clears libvips' error text (one for the whole process) without taking
// another thread's failure from it.
void ClearPictureLibraryErrors();

// Thread-safe: pictures may be imported in parallel.
ImportedPicture ImportPicture(const std::vector<uint8_t>& source, const PictureOptions& options);
// The same picture made from the same bytes, source as read from the file
// at path, holding less memory: where the picture is decoded as it is
// converted (a JPEG shrunk into max_size, once its bytes are checked
// whole), the bytes are let go and the file is decoded again; unchanged()
// then says whether the file is still the one source was read from
// (PictureError when not).
ImportedPicture ImportPictureFile(std::vector<uint8_t> source, const std::string& path, const std::function<bool()>& unchanged,
                                  const PictureOptions& options);

// The displays a show decodes its pictures for: the saver on a true-colour
// display, the saver on a palette display (with or without the show's
// Quality flag), and the configuration dialog's picture control.
enum class DecodeFor { kTrueColour, kPalette, kPaletteQuality, kDialog };

// A picture's fit ("contain" 1, "cover" 2, as the engine's TBgFit) on a
// screen: the engine decodes a fitted picture divided by the DCT scale that
// brings it nearest the screen, in true colour.
struct DecodeFit {
  int fit = 0;  // 0: shown at its own size, decoded whole
  int screenWidth = 0;
  int screenHeight = 0;
};
// Whether the engine's own JPEG control decodes bytes with the options it
// uses for that display (and the picture's fit). False with the decoder's
// message.
bool EngineDecodes(const std::vector<uint8_t>& bytes, std::string& reason, DecodeFor display = DecodeFor::kTrueColour,
                   DecodeFit fit = {});
