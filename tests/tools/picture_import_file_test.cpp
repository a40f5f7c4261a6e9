// A picture converted from its file as the prefetch converts it: a JPEG
// shrunk into max_size lets its bytes go once they are checked whole and
// is decoded from the file again. It comes out byte for byte as the same
// bytes converted in memory, a cut one is still refused with the reason,
// and a file that changed meanwhile is refused.

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "pack/lib/picture_import.h"
#include "jpeg_maker.h"
#include "picture_fixture.h"
#include "temp_dir.h"

namespace {

using namespace picturefixture;

std::string Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

PictureOptions Box(int width, int height) {
  PictureOptions options;
  options.maxWidth = width;
  options.maxHeight = height;
  return options;
}

const std::function<bool()> kUnchanged = [] { return true; };

TEST(PictureImportFile, ComesOutAsTheSameBytesConvertedInMemory) {
  showfixture::TempDir dir("zembra-import-file");
  struct Case {
    const char* what;
    std::vector<uint8_t> picture;
    PictureOptions options;
    std::pair<int, int> size;
  };
  const Case cases[] = {
      // Shrunk on load by 2, by 4, and not at all (the box takes less
      // than 2), upright or turned by its EXIF orientation.
      {"12 MP photo into 1920 x 1080", Encode(Noise(4000, 3000), "jpg"), Box(1920, 1080), {1440, 1080}},
      {"48 MP into 1920 x 1080", LargePlainJpeg(8000, 6000, {30, 120, 200}), Box(1920, 1080), {1440, 1080}},
      {"12 MP on its side", StoredWithOrientation(Quadrants(3000, 4000), 6, "jpg"), Box(1920, 1080), {810, 1080}},
      {"odd size, less than twice the box", Encode(Noise(2501, 1407), "jpg"), Box(1920, 1080), {1920, 1080}},
      // Not decoded from the file again: other formats, a picture kept as
      // it is, one converted at its own size.
      {"PNG", Encode(Noise(3000, 2000), "png"), Box(1920, 1080), {1620, 1080}},
      {"kept as it is", Encode(Noise(640, 480), "jpg"), Box(1920, 1080), {640, 480}},
      {"turned at its size", StoredWithOrientation(Quadrants(600, 800), 8, "jpg"), {}, {600, 800}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.picture.empty());
    // The loader takes the name as it is, never options in brackets.
    const std::string path = Save(dir.Path() + "/photo " + std::to_string(n++) + "[Q=1,shrink=8].jpg", c.picture);
    const ImportedPicture inMemory = ImportPicture(c.picture, c.options);
    const ImportedPicture fromFile = ImportPictureFile(c.picture, path, kUnchanged, c.options);
    EXPECT_EQ(fromFile.jpeg, inMemory.jpeg);
    EXPECT_EQ(Size(fromFile.jpeg), c.size);
    EXPECT_EQ(fromFile.keptAsItIs, inMemory.keptAsItIs);
  }
}

TEST(PictureImportFile, ACutJpegIsRefusedWithItsReason) {
  showfixture::TempDir dir("zembra-import-file");
  const std::vector<uint8_t> whole = Encode(Noise(4000, 3000), "jpg");
  // Cut in half and near its end.
  for (const size_t keep : {whole.size() / 2, whole.size() - 1000}) {
    SCOPED_TRACE(keep);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    const std::string path = Save(dir.Path() + "/cut.jpg", cut);
    for (const PictureOptions& options : {Box(1920, 1080), Box(800, 600), Box(3000, 3000)}) {
      SCOPED_TRACE(options.maxWidth);
      try {
        ImportPictureFile(cut, path, kUnchanged, options);
        ADD_FAILURE() << "converted a cut picture";
      } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("cut short or damaged"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(PictureImportFile, AFileChangedWhileItConvertsIsRefused) {
  showfixture::TempDir dir("zembra-import-file");
  const std::vector<uint8_t> before = Encode(Noise(4000, 3000), "jpg");
  const std::string path = Save(dir.Path() + "/photo.jpg", before);
  // Overwritten after it was read: what the file holds now is not what
  // was hashed.
  Save(path, LargePlainJpeg(4000, 3000, {255, 0, 0}));
  bool asked = false;
  const std::function<bool()> changed = [&asked] {
    asked = true;
    return false;
  };
  EXPECT_THROW(ImportPictureFile(before, path, changed, Box(1920, 1080)), PictureError);
  EXPECT_TRUE(asked);
  // Converted from the bytes alone, the file is not asked about.
  asked = false;
  EXPECT_EQ(ImportPictureFile(before, path, changed, {}).jpeg, ImportPicture(before, {}).jpeg);
  EXPECT_FALSE(asked);
}

// The peak signal-to-noise ratio of picture a against b (same size), in dB.
double Psnr(VipsImage* a, VipsImage* b) {
  VipsImage* difference = nullptr;
  VipsImage* squared = nullptr;
  double mean = 0;
  const bool done = vips_subtract(a, b, &difference, nullptr) == 0 &&
                    vips_multiply(difference, difference, &squared, nullptr) == 0 && vips_avg(squared, &mean, nullptr) == 0;
  if (difference != nullptr) g_object_unref(difference);
  if (squared != nullptr) g_object_unref(squared);
  EXPECT_TRUE(done) << vips_error_buffer();
  return mean > 0 ? 10 * std::log10(255.0 * 255.0 / mean) : 99;
}

VipsImage* Decoded(const std::vector<uint8_t>& jpeg) {
  VipsImage* image = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
  EXPECT_NE(image, nullptr) << vips_error_buffer();
  return image;
}

// Shrunk on load by 2 (a 12 MP photo into 1920 x 1080) or by 4 (into
// 960 x 540), the picture stays as close to the whole picture resampled
// (Lanczos) as the JPEG encoding of that picture itself is: the decoder's
// scaled inverse DCT loses nothing that shows.
TEST(PictureImportFile, AJpegShrunkOnLoadIsAsCloseAsItsOwnEncoding) {
  jpegfixture::PhotoParams params;
  params.width = 4000;
  params.height = 3000;
  params.quality = 92;
  const std::vector<uint8_t> photo = jpegfixture::PhotoJpeg(params);
  VipsImage* whole = Decoded(photo);
  for (const auto& [boxWidth, boxHeight] : {std::pair{1920, 1080}, std::pair{960, 540}}) {
    SCOPED_TRACE(boxWidth);
    const int width = boxHeight * 4 / 3;
    const ImportedPicture made = ImportPicture(photo, Box(boxWidth, boxHeight));
    ASSERT_EQ(Size(made.jpeg), (std::pair<int, int>{width, boxHeight}));
    VipsImage* reference = nullptr;
    ASSERT_EQ(vips_resize(whole, &reference, width / 4000.0, "kernel", VIPS_KERNEL_LANCZOS3, nullptr), 0) << vips_error_buffer();
    ASSERT_EQ(vips_image_get_width(reference), width);
    void* buffer = nullptr;
    size_t length = 0;
    ASSERT_EQ(vips_jpegsave_buffer(reference, &buffer, &length, "Q", 92, "strip", TRUE, nullptr), 0);
    const std::vector<uint8_t> encoded(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    g_free(buffer);
    VipsImage* mine = Decoded(made.jpeg);
    VipsImage* ownEncoding = Decoded(encoded);
    // Measured: 44.6 dB against 44.9 for the encoding alone (by 2), 0.6
    // dB less (by 4).
    const double shrunk = Psnr(mine, reference);
    const double encodedOnly = Psnr(ownEncoding, reference);
    EXPECT_GT(shrunk, 40.0);
    EXPECT_GT(shrunk, encodedOnly - 1.0) << "encoded alone " << encodedOnly;
    for (VipsImage* image : {reference, mine, ownEncoding}) g_object_unref(image);
  }
  g_object_unref(whole);
}

TEST(PictureImportFile, ItsEstimateHoldsTheBytesOrTheDecodingNotBoth) {
  const std::vector<uint8_t> photo = Encode(Noise(4000, 3000), "jpg");
  const PictureOptions box = Box(1920, 1080);
  const uint64_t inMemory = ImportWorkingBytes(photo, photo.size(), box);
  const uint64_t fromFile = ImportWorkingBytes(photo, photo.size(), box, true);
  EXPECT_GE(fromFile, photo.size());
  EXPECT_LT(fromFile, inMemory);
  // Decoded whole at its own size (no box): the bytes are held throughout.
  EXPECT_EQ(ImportWorkingBytes(photo, photo.size(), {}, true), ImportWorkingBytes(photo, photo.size(), {}));
}

}  // namespace
