/*
 * Makes test pictures in memory and reads encoded ones back, with libvips doing nearly all of the
 * drawing, converting and coding. The drawing functions return plain sample buffers, which the
 * encoders turn into a libvips image, tag or convert, and save into a byte vector. The reading
 * functions go the other way, decoding such a vector to report size, bands or colours. A HEIC with
 * an orientation goes through libheif instead, and the 12-bit JPEG is put together byte by byte.
 * The helpers that bring pixels or files into libvips start the library first, so callers need no
 * set-up call.
 */
#include "picture_fixture.h"

#include <libheif/heif.h>
#include <vips/vips.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace picturefixture {
namespace {

// Gives up the one reference the owner holds. libvips images made from another hold their own
// reference to it, so a source may be released while its result is still in use.
struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// Safe to repeat and to call from several threads. If the start fails and throws, the flag stays
// unset, so the next call tries again.
void Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("zembra-tests") != 0) throw std::runtime_error("vips does not start");
    // With no operation cache, a repeated call does its work again instead of handing back an
    // earlier result.
    vips_cache_set_max(0);
  });
}

// The samples are copied, so p may be a temporary, as it is in P3Profile. They must be rows from
// top to bottom without padding, width * height * bands bytes in all.
Image FromPixels(const Pixels& p) {
  Start();
  VipsImage* image = vips_image_new_from_memory_copy(p.samples.data(), p.samples.size(), p.width, p.height, p.bands,
                                                     VIPS_FORMAT_UCHAR);
  if (image == nullptr) throw std::runtime_error(vips_error_buffer());
  return Image(image);
}

// libvips reads from the caller's bytes without copying them and may decode only when pixels are
// asked for, so picture must outlive the returned image. Of an animated file this opens the first
// frame alone.
Image Load(const std::vector<uint8_t>& picture) {
  Start();
  VipsImage* image = vips_image_new_from_buffer(picture.data(), picture.size(), "", nullptr);
  if (image == nullptr) throw std::runtime_error(vips_error_buffer());
  return Image(image);
}

// Takes over a buffer that a libvips saver allocated. It belongs to GLib, hence g_free, and the
// caller must not touch it afterwards.
std::vector<uint8_t> Take(void* buffer, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  std::vector<uint8_t> out(bytes, bytes + length);
  g_free(buffer);
  return out;
}

// The P3 profile as libvips has it built in, as a blob.
std::vector<uint8_t> P3Profile() {
  // The pixel's value does not matter: the conversion is run because it attaches the target
  // profile to its result.
  Image one = FromPixels(Flat(1, 1, {1, 2, 3}));
  VipsImage* out = nullptr;
  if (vips_icc_transform(one.get(), &out, "p3", "input_profile", "srgb", nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  Image converted(out);
  const void* data = nullptr;
  size_t length = 0;
  if (vips_image_get_blob(converted.get(), VIPS_META_ICC_NAME, &data, &length) != 0)
    throw std::runtime_error("no profile");
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The blob still belongs to converted, so it has to be copied before that image goes out of
  // scope.
  return std::vector<uint8_t>(bytes, bytes + length);
}

// Bits into bytes, with a zero byte stuffed after each 0xFF.
class BitWriter {
 public:
  // Appends to the caller's vector, which must outlive the writer. The scan data therefore lands
  // right behind the headers already there.
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Writes the lowest count bits, highest first: Put(5, 3) writes 1, 0, 1. A count of 0 writes
  // nothing.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>((byte_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  // Flush sets filled_ back to 0, which ends the loop; on a byte boundary nothing is added. After
  // the bits 101 alone, the byte becomes 10111111, 0xBF.
  void Finish() {
    while (filled_ != 0) Put(1, 1);  // padded with one bits
  }

 private:
  // Without the stuffed zero a decoder would take an 0xFF in the scan data for the start of a
  // marker.
  void Flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

void Segment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
  out.push_back(0xFF);
  out.push_back(marker);
  // The length counts its own two bytes but not the marker: a body of 65 bytes is announced as 67,
  // 0x00 0x43. Sixteen bits hold it, so a body may have at most 65533 bytes.
  const size_t length = body.size() + 2;
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length & 0xFF));
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

// The colour's parts are cut to a byte, so they should be within 0 to 255.
Pixels Flat(int width, int height, Rgb color) {
  Pixels p{width, height, 3, {}};
  for (int i = 0; i < width * height; ++i) {
    p.samples.push_back(static_cast<uint8_t>(color.r));
    p.samples.push_back(static_cast<uint8_t>(color.g));
    p.samples.push_back(static_cast<uint8_t>(color.b));
  }
  return p;
}

Pixels HalfRedHalfBlue(int width, int height) {
  Pixels p{width, height, 3, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With an odd width the extra column is blue: of 5 columns, 2 are red and 3 blue.
      const bool left = x < width / 2;
      p.samples.push_back(left ? 255 : 0);
      p.samples.push_back(0);
      p.samples.push_back(left ? 0 : 255);
    }
  }
  return p;
}

Pixels Quadrants(int width, int height) {
  Pixels p{width, height, 3, {}};
  p.samples.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* out = p.samples.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Top left comes out red, top right green, bottom left blue and bottom right white. Four
      // different corners let a test tell every quarter turn and mirroring apart.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      *out++ = (!bottom && !right) || (bottom && right) ? 255 : 0;
      *out++ = right ? 255 : 0;
      *out++ = bottom ? 255 : 0;
    }
  }
  return p;
}

Pixels Noise(int width, int height) {
  Pixels p{width, height, 3, {}};
  // The fixed seed gives the same noise on every run.
  uint32_t state = 12345;
  for (int i = 0; i < width * height * 3; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // The state wraps at 32 bits, which is well defined for unsigned numbers.
    p.samples.push_back(static_cast<uint8_t>(state >> 24));
  }
  return p;
}

// The hidden half is white too, so the halves differ in alpha alone.
Pixels HalfTransparentWhite(int width, int height) {
  Pixels p{width, height, 4, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t alpha = x < width / 2 ? 255 : 0;
      p.samples.insert(p.samples.end(), {255, 255, 255, alpha});
    }
  }
  return p;
}

// The format is a file extension without its dot; those not named here go to whichever libvips
// saver the extension selects. The progressive flag counts for "jpg" only.
std::vector<uint8_t> Encode(const Pixels& pixels, const std::string& format, bool progressive) {
  Image image = FromPixels(pixels);
  void* buffer = nullptr;
  size_t length = 0;
  int failed = 0;
  if (format == "jpg") {
    failed = vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 95, "interlace", progressive ? TRUE : FALSE,
                                  nullptr);
  } else if (format == "bmp") {
    failed = vips_magicksave_buffer(image.get(), &buffer, &length, "format", "bmp", nullptr);
  } else if (format == "avif") {
    failed = vips_heifsave_buffer(image.get(), &buffer, &length, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1,
                                  "lossless", TRUE, nullptr);
  } else if (format == "heic") {
    failed = vips_heifsave_buffer(image.get(), &buffer, &length, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC,
                                  "Q", 100, nullptr);
  } else {
    failed = vips_image_write_to_buffer(image.get(), ("." + format).c_str(), &buffer, &length, nullptr);
  }
  if (failed != 0) {
    // A failed save is reported as an empty vector, so a test can notice that an encoder is not
    // there. libvips gathers its messages in one buffer, and without clearing, this one would show
    // up in the text of a later error.
    vips_error_clear();
    return {};
  }
  return Take(buffer, length);
}

std::vector<uint8_t> AnimatedGif(const std::vector<Pixels>& frames) {
  // The frames stacked top to bottom, with the page height telling where
  // one ends.
  std::vector<Image> images;
  // Borrowed pointers for the C call; images owns the pictures and must live until they are
  // joined. Growing images moves the owners, not the pictures, so the pointers stay valid.
  std::vector<VipsImage*> raw;
  for (const Pixels& frame : frames) {
    images.push_back(FromPixels(frame));
    raw.push_back(images.back().get());
  }
  VipsImage* joined = nullptr;
  // One picture across gives a single column: three frames 20 high become a strip 60 high, which
  // the page height of 20 cuts into three again.
  if (vips_arrayjoin(raw.data(), &joined, static_cast<int>(raw.size()), "across", 1, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  Image strip(joined);
  VipsImage* copy = nullptr;
  vips_copy(strip.get(), &copy, nullptr);
  Image paged(copy);
  // One height serves for the whole strip, so all frames should be as high as the first. It is set
  // on a copy because libvips metadata should be changed only on an image that nothing else
  // shares.
  vips_image_set_int(paged.get(), VIPS_META_PAGE_HEIGHT, frames[0].height);
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_gifsave_buffer(paged.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
  return Take(buffer, length);
}

// Takes the upright picture and stores it turned: 40 x 20 pixels with orientation 6 are stored as
// 20 x 40. Orientations other than 6 and 8 are stored turned half way, which suits 3.
std::vector<uint8_t> JpegOnItsSide(const Pixels& pixels, int orientation) {
  Image image = FromPixels(pixels);
  // Orientation 6 shows the stored picture turned 90 degrees clockwise, so
  // it is stored turned the other way.
  VipsImage* turned = nullptr;
  const VipsAngle angle = orientation == 6 ? VIPS_ANGLE_D270 : orientation == 8 ? VIPS_ANGLE_D90 : VIPS_ANGLE_D180;
  if (vips_rot(image.get(), &turned, angle, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
  Image side(turned);
  VipsImage* copy = nullptr;
  vips_copy(side.get(), &copy, nullptr);
  Image tagged(copy);
  vips_image_set_int(tagged.get(), VIPS_META_ORIENTATION, orientation);
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(tagged.get(), &buffer, &length, "Q", 95, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  return Take(buffer, length);
}

// The picture is computed piece by piece while it is saved, so even a very large one needs no full
// sample buffer, as Flat would. Unlike Encode, a failed save throws.
std::vector<uint8_t> LargePlainJpeg(int width, int height, Rgb color, const std::string& format) {
  Start();
  VipsImage* black = nullptr;
  if (vips_black(&black, width, height, "bands", 3, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
  Image blackImage(black);
  double add[3] = {static_cast<double>(color.r), static_cast<double>(color.g), static_cast<double>(color.b)};
  double one[3] = {1, 1, 1};
  VipsImage* coloured = nullptr;
  // Each sample becomes 0 * 1 plus the colour's part. "uchar" keeps the result at 8 bits, where
  // this operation would otherwise give floating point.
  if (vips_linear(blackImage.get(), &coloured, one, add, 3, "uchar", TRUE, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  Image colouredImage(coloured);
  void* buffer = nullptr;
  size_t length = 0;
  const int failed = format == "jpg" ? vips_jpegsave_buffer(colouredImage.get(), &buffer, &length, "Q", 90, nullptr)
                                     : vips_image_write_to_buffer(colouredImage.get(), ("." + format).c_str(), &buffer, &length, nullptr);
  if (failed != 0) throw std::runtime_error(vips_error_buffer());
  return Take(buffer, length);
}

namespace {

// A HEIC as a phone writes one: the pixels stored as the sensor saw them,
// with irot and imir boxes saying how to show them (libheif writes them
// from the orientation). Empty without an HEVC encoder.
std::vector<uint8_t> HeicWithOrientation(const Pixels& stored, int orientation) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  heif_encoding_options* options = heif_encoding_options_alloc();
  std::vector<uint8_t> out;
  // The libheif objects are plain C handles, so each way out has to call this exactly once. The
  // image and encoder may still be null when an early step fails.
  auto cleanUp = [&] {
    heif_encoding_options_free(options);
    if (image != nullptr) heif_image_release(image);
    if (encoder != nullptr) heif_encoder_release(encoder);
    heif_context_free(context);
  };
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok ||
      heif_image_create(stored.width, stored.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code !=
          heif_error_Ok ||
      heif_image_add_plane(image, heif_channel_interleaved, stored.width, stored.height, 8).code != heif_error_Ok) {
    cleanUp();
    return out;
  }
  // libheif may pad its rows, so they are copied one at a time: the target advances by stride, the
  // source by width * 3. The stored pixels must therefore have three bands.
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < stored.height; ++y)
    std::memcpy(plane + static_cast<size_t>(y) * stride, stored.samples.data() + static_cast<size_t>(y) * stored.width * 3,
                static_cast<size_t>(stored.width) * 3);
  heif_encoder_set_lossy_quality(encoder, 90);
  // libheif numbers its orientations 1 to 8 as EXIF does, so the value can be cast as it is.
  options->image_orientation = static_cast<heif_orientation>(orientation);
  heif_writer writer{};
  writer.writer_api_version = 1;
  // libheif takes a plain function pointer, so the lambda can capture nothing and gets the output
  // vector through userdata.
  writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(userdata);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
  };
  // When encoding fails nothing is written, and the caller gets the empty vector.
  if (heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok)
    heif_context_write(context, &writer, &out);
  cleanUp();
  return out;
}

// Makes libvips compute the whole picture into one block of unpadded rows, the layout FromPixels
// takes. The block is the caller's to free.
Pixels PixelsOf(VipsImage* image) {
  Pixels p{vips_image_get_width(image), vips_image_get_height(image), vips_image_get_bands(image), {}};
  size_t length = 0;
  void* memory = vips_image_write_to_memory(image, &length);
  if (memory == nullptr) throw std::runtime_error(vips_error_buffer());
  p.samples.assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + length);
  g_free(memory);
  return p;
}

}  // namespace

std::vector<uint8_t> StoredWithOrientation(const Pixels& upright, int orientation, const std::string& format) {
  Image image = FromPixels(upright);
  // What undoes the orientation's turn: 2 and 4 mirror, 3 turns half way,
  // 5 and 7 mirror across a diagonal (their own undoing), 6 is shown turned
  // clockwise and so stored turned the other way, 8 the reverse.
  auto apply = [](Image in, auto operation) {
    VipsImage* out = nullptr;
    if (operation(in.get(), &out) != 0) throw std::runtime_error(vips_error_buffer());
    return Image(out);
  };
  auto rot = [&](Image in, VipsAngle angle) {
    return apply(std::move(in), [angle](VipsImage* i, VipsImage** o) { return vips_rot(i, o, angle, nullptr); });
  };
  auto flip = [&](Image in) {
    return apply(std::move(in), [](VipsImage* i, VipsImage** o) { return vips_flip(i, o, VIPS_DIRECTION_HORIZONTAL, nullptr); });
  };
  // In the nested cases the inner step runs first. For 5, the quarter turn takes pixel (x, y) to
  // (height - 1 - y, x) and the mirroring takes that to (y, x), so rows and columns swap.
  // Orientation 1 stores the picture as it is.
  switch (orientation) {
    case 2: image = flip(std::move(image)); break;
    case 3: image = rot(std::move(image), VIPS_ANGLE_D180); break;
    case 4: image = rot(flip(std::move(image)), VIPS_ANGLE_D180); break;
    case 5: image = flip(rot(std::move(image), VIPS_ANGLE_D90)); break;
    case 6: image = rot(std::move(image), VIPS_ANGLE_D270); break;
    case 7: image = flip(rot(std::move(image), VIPS_ANGLE_D270)); break;
    case 8: image = rot(std::move(image), VIPS_ANGLE_D90); break;
    default: break;
  }
  // Made whole, so that the tag set next belongs to a picture of its own.
  VipsImage* whole = vips_image_copy_memory(image.get());
  if (whole == nullptr) throw std::runtime_error(vips_error_buffer());
  Image tagged(whole);
  // libheif gets the orientation as an encoding option, so this path leaves before the libvips tag
  // is set.
  if (format == "heic") return HeicWithOrientation(PixelsOf(tagged.get()), orientation);
  vips_image_set_int(tagged.get(), VIPS_META_ORIENTATION, orientation);
  void* buffer = nullptr;
  size_t length = 0;
  int failed = 0;
  if (format != "jpg") {
    // The other savers write the tag only into an EXIF block the picture
    // already has: the one a JPEG of it gets.
    if (vips_jpegsave_buffer(tagged.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    // Must be declared before withExif, which reads from these bytes and so has to be destroyed
    // first. Take has freed the buffer, which is why both variables are reset before the final
    // save.
    const std::vector<uint8_t> jpeg = Take(buffer, length);
    Image withExif = Load(jpeg);
    const void* exif = nullptr;
    size_t exifLength = 0;
    if (vips_image_get_blob(withExif.get(), VIPS_META_EXIF_NAME, &exif, &exifLength) != 0)
      throw std::runtime_error(vips_error_buffer());
    // The JPEG was saved after the tag was set, so its EXIF block carries the orientation. The
    // block belongs to withExif, which ends with this scope, hence the copying call.
    vips_image_set_blob_copy(tagged.get(), VIPS_META_EXIF_NAME, exif, exifLength);
    buffer = nullptr;
    length = 0;
  }
  if (format == "jpg") failed = vips_jpegsave_buffer(tagged.get(), &buffer, &length, "Q", 90, nullptr);
  else failed = vips_image_write_to_buffer(tagged.get(), ("." + format).c_str(), &buffer, &length, nullptr);
  if (failed != 0) {
    // Only a failure of the requested format's saver gives an empty result; the preparing steps
    // above throw.
    vips_error_clear();
    return {};
  }
  return Take(buffer, length);
}

std::vector<uint8_t> CmykJpeg(const Pixels& pixels) {
  Image image = FromPixels(pixels);
  VipsImage* cmyk = nullptr;
  // The samples carry no profile of their own, so the source is named as sRGB. The result has four
  // bands, which the JPEG saver writes as a four-component file.
  if (vips_icc_transform(image.get(), &cmyk, "cmyk", "input_profile", "srgb", nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  Image converted(cmyk);
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(converted.get(), &buffer, &length, "Q", 95, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  return Take(buffer, length);
}

std::vector<uint8_t> JpegWithP3Profile(const Pixels& pixels) {
  Image image = FromPixels(pixels);
  const std::vector<uint8_t> profile = P3Profile();
  // The samples are labelled, not converted: the same numbers now mean P3 colours. P3ToSrgb gives
  // what a reader that honours the profile should show for them.
  vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
  void* buffer = nullptr;
  size_t length = 0;
  // Full colour resolution and high quality keep the decoded colours close to the input, also at
  // edges between colours.
  if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 98, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  return Take(buffer, length);
}

Rgb P3ToSrgb(Rgb p3) {
  Image image = FromPixels(Flat(1, 1, p3));
  const std::vector<uint8_t> profile = P3Profile();
  vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
  VipsImage* out = nullptr;
  // With "embedded" the profile attached above is used as the source, so this is the conversion a
  // reader of JpegWithP3Profile's output would make.
  if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, nullptr) != 0)
    throw std::runtime_error(vips_error_buffer());
  Image converted(out);
  double* values = nullptr;
  int n = 0;
  vips_getpoint(converted.get(), &values, &n, 0, 0, nullptr);
  Rgb rgb{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2])};
  g_free(values);
  return rgb;
}

// Asks levelAt once per 8 x 8 block, at its centre, and paints the whole block with that level.
// Levels run from 0 to 4095. With a size that is not a multiple of 8 the point may lie outside the
// picture: at width 9 the second block asks for x = 12.
std::vector<uint8_t> TwelveBitJpeg(int width, int height, const std::function<int(int x, int y)>& levelAt) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  // One quantization table of ones (8-bit entries).
  std::vector<uint8_t> dqt = {0x00};
  // The first byte says 8-bit entries, table 0; the resize adds the 64 ones. Dividing by one
  // leaves the coefficients unchanged.
  dqt.resize(65, 1);
  Segment(out, 0xDB, dqt);
  // Extended sequential, 12 bits, one grey component.
  Segment(out, 0xC1,
          {12, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
           static_cast<uint8_t>(width), 1, 1, 0x11, 0});
  // DC: categories 0..15, each a 5-bit code equal to the category. AC: only
  // the end of block, the 1-bit code 0.
  std::vector<uint8_t> dht = {0x00};
  // A table is sixteen counts, one per code length, followed by its symbols. Codes are handed out
  // in rising order, so the sixteen 5-bit codes become 00000 to 01111 for categories 0 to 15.
  for (int length = 1; length <= 16; ++length) dht.push_back(length == 5 ? 16 : 0);
  for (int category = 0; category < 16; ++category) dht.push_back(static_cast<uint8_t>(category));
  dht.push_back(0x10);
  for (int length = 1; length <= 16; ++length) dht.push_back(length == 1 ? 1 : 0);
  dht.push_back(0x00);
  Segment(out, 0xC4, dht);
  // One component, using DC and AC table 0, with all coefficients 0 to 63 in a single pass. The
  // coded bits must follow this segment directly.
  Segment(out, 0xDA, {1, 1, 0x00, 0, 63, 0});
  BitWriter bits(out);
  int previous = 0;
  for (int by = 0; by < (height + 7) / 8; ++by) {
    for (int bx = 0; bx < (width + 7) / 8; ++bx) {
      // A flat block: its DC coefficient is 8 times the level-shifted value.
      const int dc = 8 * (levelAt(bx * 8 + 4, by * 8 + 4) - 2048);
      // The file stores the change from the block before, starting from 0. Levels 0 to 4095 keep
      // it within 32760 either way, which needs 15 bits, so the sixteen categories are enough.
      int diff = dc - previous;
      previous = dc;
      int category = 0;
      for (int magnitude = diff < 0 ? -diff : diff; magnitude != 0; magnitude >>= 1) ++category;
      bits.Put(static_cast<uint32_t>(category), 5);
      if (category > 0) {
        // Negative changes are stored offset, with a leading 0 bit. From level 2148 to 2048 the
        // change is -800, category 10, written as -800 + 1023 = 223 in ten bits; +800 would be
        // written as 800.
        if (diff < 0) diff += (1 << category) - 1;
        bits.Put(static_cast<uint32_t>(diff), category);
      }
      bits.Put(0, 1);  // end of block
    }
  }
  bits.Finish();
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// A JPEG's orientation tag is not applied, so one stored on its side reports its stored width and
// height.
std::pair<int, int> Size(const std::vector<uint8_t>& picture) {
  Image image = Load(picture);
  return {vips_image_get_width(image.get()), vips_image_get_height(image.get())};
}

// The loaded image is a temporary that lives until the end of the whole expression, long enough
// for the count to be read.
int Bands(const std::vector<uint8_t>& picture) { return vips_image_get_bands(Load(picture).get()); }

Rgb PixelAt(const std::vector<uint8_t>& picture, int x, int y) {
  Image image = Load(picture);
  double* values = nullptr;
  int n = 0;
  if (vips_getpoint(image.get(), &values, &n, x, y, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
  Rgb rgb;
  rgb.r = static_cast<int>(values[0]);
  // With one or two bands the first is repeated, so grey 90 reads as (90, 90, 90). Alpha is left
  // out.
  rgb.g = static_cast<int>(values[n >= 3 ? 1 : 0]);
  rgb.b = static_cast<int>(values[n >= 3 ? 2 : 0]);
  g_free(values);
  return rgb;
}

std::vector<Rgb> PixelsAt(const std::vector<uint8_t>& picture, const std::vector<std::pair<int, int>>& points) {
  Image loaded = Load(picture);
  // Decodes the picture once into memory, so the points can come in any order without decoding
  // again for each, as repeated PixelAt calls would.
  VipsImage* whole = vips_image_copy_memory(loaded.get());
  if (whole == nullptr) throw std::runtime_error(vips_error_buffer());
  Image image(whole);
  std::vector<Rgb> out;
  for (auto [x, y] : points) {
    double* values = nullptr;
    int n = 0;
    if (vips_getpoint(image.get(), &values, &n, x, y, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    out.push_back({static_cast<int>(values[0]), static_cast<int>(values[n >= 3 ? 1 : 0]), static_cast<int>(values[n >= 3 ? 2 : 0])});
    g_free(values);
  }
  return out;
}

// Each channel is compared by itself and the limit is included: a tolerance of 0 asks for equal
// colours.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Walks the segments from the start marker to the first scan. It fails on EXIF, XMP or colour
// profile segments and on frames other than 8-bit baseline; other segments, such as the JFIF
// header, are stepped over.
bool IsBaselineJpegWithoutMetadata(const std::vector<uint8_t>& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  bool baseline = false;
  size_t i = 2;
  while (i + 4 <= jpeg.size()) {
    if (jpeg[i] != 0xFF) return false;
    const uint8_t marker = jpeg[i + 1];
    const size_t length = static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (marker == 0xC0) baseline = i + 4 < jpeg.size() && jpeg[i + 4] == 8;
    // These markers start other kinds of frame, progressive among them. The three excepted values
    // lie in the same range but are not frame headers; 0xC4, for one, holds Huffman tables.
    if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) return false;
    if (marker == 0xE1 || marker == 0xE2) return false;  // EXIF/XMP, colour profile
    // Stops here because coded data follows, which has no segment lengths to step by. A scan with
    // no baseline frame before it gives false.
    if (marker == 0xDA) return baseline;
    // The length includes its own two bytes, so only the marker's two are added: a segment at 2
    // with length 16 is followed by one at 20.
    i += 2 + length;
  }
  return false;
}

}  // namespace picturefixture
