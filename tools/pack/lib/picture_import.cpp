#include "pack/lib/picture_import.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "show/JpgImg_decode.h"
#include "show/bgfit.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

// The largest picture the packer reads, in pixels: bounds what a hostile
// header can make it allocate. Far above any camera's.
constexpr uint64_t kMaxSourcePixels = uint64_t{1} << 28;

// A picture its loader reads only in part (cut short, damaged data) fails
// its conversion instead of coming out with a grey or black remainder.
constexpr const char* kWholeOrNothing = "fail_on=truncated";
// The largest JPEG shrink-on-load that still fails on a cut file: at 8
// libvips lets the end of the data go unnoticed.
constexpr int kSafeJpegShrink = 4;

// How far a JPEG shrunk by factor into its box is shrunk on load: by 2 or
// 4 where the box takes at most that much (the decoder's scaled inverse
// DCT gives the lower frequencies as they are, at a fraction of the work
// and of the memory of the whole picture), the rest, at most 2, by the
// resampling.
int JpegLoadShrink(double factor) { return factor >= kSafeJpegShrink ? kSafeJpegShrink : factor >= 2 ? 2 : 1; }

// Every public function that uses libvips calls this first; repeated and parallel calls are
// harmless. When the start throws, call_once leaves the flag unset, so the next call tries again.
void StartVips() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("zembra-pack") != 0) throw PictureError("the picture library cannot start");
    // Images loaded from a buffer refer to it without a copy; a cached
    // operation could outlive the buffer. Each picture is made once anyway.
    vips_cache_set_max(0);
    // Its warnings (a colour description it ignores, ...) say nothing the
    // user can act on; errors come back as reasons.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
}

// Gives back the one reference an Image owns. unique_ptr does not call it for a null image, so an
// empty Image is fine.
struct ImageUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Takes a pipeline apart holding gVectorCode (declared below) when it
// goes out of scope, however it goes.
struct Dismantle {
  Image& image;
  ~Dismantle();
};

// libvips keeps one error text for the whole process: pictures checked on
// several threads at once take it and clear it under this lock, and a
// failure whose text another thread took is checked again holding it.
std::recursive_mutex gVipsErrors;
constexpr const char* kLibraryFailed = "the picture library failed";

// libvips compiles the resampling's inner loops with liborc when it builds
// a pipeline and frees them when the pipeline goes; liborc (0.4.33) splits
// and merges its code memory outside its own lock, so pipelines built or
// taken apart on several threads at once could corrupt it (a crash inside
// liborc about once in 50 packs of 320 photos). Pipelines that resample
// are built and taken apart holding this lock; their pixels are computed
// without it. gVipsErrors is never taken while it is held.
std::mutex gVectorCode;

Dismantle::~Dismantle() {
  std::lock_guard lock(gVectorCode);
  image.reset();
}

std::string VipsReason() {
  std::lock_guard lock(gVipsErrors);
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const size_t newline = text.find('\n');
  if (newline != std::string::npos) text.erase(newline);
  return text.empty() ? std::string(kLibraryFailed) : text;
}

// Runs one libvips operation that makes *out from the image; throws with
// the library's reason.
template <typename Operation>
Image Apply(const Image& in, Operation operation) {
  // The operation takes its own reference to its input, so callers may write image = Apply(image,
  // ...) and drop the old handle. Success often means only that the step was set up; pixel errors
  // can surface later, when the result is computed.
  VipsImage* out = nullptr;
  if (operation(in.get(), &out) != 0) throw PictureError(VipsReason());
  return Image(out);
}

bool IsJpegStart(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsBmpStart(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// A picture libvips cannot load but FFmpeg's decoders can (12-bit JPEG,
// BMP where libvips has no loader for it): decoded as 8-bit RGB.
Image DecodeWithFfmpeg(const std::vector<uint8_t>& bytes, const std::string& vipsReason) {
  // The leading bytes choose the decoder. Anything that is neither JPEG nor BMP ends with the
  // reason libvips gave, since FFmpeg has nothing to add.
  const AVCodecID id = IsJpegStart(bytes) ? AV_CODEC_ID_MJPEG : IsBmpStart(bytes) ? AV_CODEC_ID_BMP : AV_CODEC_ID_NONE;
  const AVCodec* codec = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
  if (codec == nullptr) throw PictureError(vipsReason);
  av_log_set_level(AV_LOG_QUIET);
  // Releases whatever was allocated on every way out, including the throws below. The free
  // functions accept null, so a half-filled p is no problem.
  struct Parts {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    ~Parts() {
      sws_freeContext(scaler);
      av_frame_free(&frame);
      av_packet_free(&packet);
      avcodec_free_context(&context);
    }
  } p;
  p.context = avcodec_alloc_context3(codec);
  p.packet = av_packet_alloc();
  p.frame = av_frame_alloc();
  // The order of the tests matters: the size is checked before the cast to int, with room left for
  // the padding av_new_packet adds behind the data.
  if (p.context == nullptr || p.packet == nullptr || p.frame == nullptr || avcodec_open2(p.context, codec, nullptr) < 0 ||
      bytes.size() > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE || av_new_packet(p.packet, static_cast<int>(bytes.size())) < 0) {
    throw PictureError(vipsReason);
  }
  std::memcpy(p.packet->data, bytes.data(), bytes.size());
  if (avcodec_send_packet(p.context, p.packet) < 0) throw PictureError(vipsReason);
  // A null packet marks the end of input, so a decoder that holds back its frame hands it out now
  // instead of asking for more data.
  avcodec_send_packet(p.context, nullptr);
  if (avcodec_receive_frame(p.context, p.frame) < 0) throw PictureError(vipsReason);
  const int width = p.frame->width;
  const int height = p.frame->height;
  // Tested before the RGB buffer is allocated, and multiplied in 64 bits so that the product
  // cannot wrap. The limit is 2^28 pixels: 16384 x 16384 just passes, 16385 x 16384 does not.
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxSourcePixels)
    throw PictureError("the picture's size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
  // Source and target have the same size, so this only converts the pixel format to packed RGB.
  p.scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(p.frame->format), width, height, AV_PIX_FMT_RGB24,
                            SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (p.scaler == nullptr) throw PictureError(vipsReason);
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 3, 0, 0, 0};
  if (sws_scale(p.scaler, p.frame->data, p.frame->linesize, 0, height, planes, strides) != height)
    throw PictureError(vipsReason);
  // Copies the pixels, because rgb is gone when this function returns. Rows must lie without gaps,
  // which the stride of width * 3 above ensures.
  VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  if (image == nullptr) throw PictureError(VipsReason());
  return Image(image);
}

// The reason a picture's loader gave, said as damage when it is damage: the
// file ends before the picture does, or its data is corrupt.
std::string DecodeReason(const std::string& library) {
  static constexpr const char* kDamage[] = {"Premature end", "premature end", "Unexpected end", "unexpected end",
                                            "truncated",     "Corrupt",       "corrupt",        "read error",
                                            "incorrect header check", "CRC error"};
  for (const char* word : kDamage) {
    if (library.find(word) != std::string::npos)
      return "the picture is cut short or damaged and cannot be decoded whole (" + library + ")";
  }
  return library;
}

// Whether a JPEG's compressed data reaches its end-of-image marker: the
// segments are walked from the start (an EXIF thumbnail inside APP1 is
// skipped with its segment), and after each scan's header its data is
// searched for the next marker (FF followed by neither 00, which stuffs an
// FF, nor a restart marker). A file cut short ends inside a scan. Bytes
// after the marker (a phone's trailer, a motion photo's clip) do not count.
// libvips's own check of a cut file is not reliable when several threads
// read the picture; this one reads the bytes only.
bool JpegDataEnds(const std::vector<uint8_t>& jpeg) {
  const size_t size = jpeg.size();
  size_t at = 2;  // after SOI
  while (at + 2 <= size) {
    if (jpeg[at] != 0xFF) return false;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (at + 4 > size) return false;
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (length < 2 || at + 2 + length > size) return false;
    at += 2 + length;
    if (marker != 0xDA) continue;
    // The scan's data, up to the next marker.
    for (;;) {
      const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(jpeg.data() + at, 0xFF, size - at));
      if (ff == nullptr) return false;
      at = static_cast<size_t>(ff - jpeg.data());
      if (at + 1 >= size) return false;
      const uint8_t next = jpeg[at + 1];
      if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
        at += next == 0xFF ? 1 : 2;
        continue;
      }
      break;
    }
  }
  return false;
}

void CheckJpegWhole(const std::vector<uint8_t>& source) {
  if (!JpegDataEnds(source))
    throw PictureError("the picture is cut short or damaged and cannot be decoded whole (its JPEG data ends before "
                       "the end-of-image marker)");
}

// The picture's header as libvips reads it, or nullptr when it cannot.
Image Header(const std::vector<uint8_t>& bytes, std::string& reason) {
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (image == nullptr) {
    reason = VipsReason();
    // The last loader tried (ImageMagick's) says only that it found no
    // decoder for the bytes.
    if (reason.find("not a known") != std::string::npos || reason.find("known format") != std::string::npos ||
        reason.find("delegate") != std::string::npos)
      reason = "the file is not a picture in a format that can be read";
    return nullptr;
  }
  return Image(image);
}

bool IsJpegLoader(VipsImage* image) {
  const char* loader = nullptr;
  return vips_image_get_string(image, "vips-loader", &loader) == 0 && loader != nullptr &&
         std::strncmp(loader, "jpegload", 8) == 0;
}

int Orientation(VipsImage* image) {
  int orientation = 1;
  // Asking for the type first keeps a picture without the field at 1 (upright) without raising a
  // library error.
  if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) != 0) vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation);
  return orientation;
}

bool HasProfile(VipsImage* image) { return vips_image_get_typeof(image, VIPS_META_ICC_NAME) != 0; }

bool FitsInto(int width, int height, const PictureOptions& options) {
  // One limit of zero or less switches both off: 1920 x 0 means no limit at all. A picture exactly
  // as large as the maximum fits.
  if (options.maxWidth <= 0 || options.maxHeight <= 0) return true;
  return width <= options.maxWidth && height <= options.maxHeight;
}

// Upright, in sRGB (or grey for a mask), 8 bits, no transparency.
Image Normalise(Image image, bool profileDone, const PictureOptions& options) {
  // The profile is applied first, while the pixel values are still those it describes.
  if (!profileDone && HasProfile(image.get())) {
    image = Apply(image, [](VipsImage* in, VipsImage** out) {
      return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE, nullptr);
    });
  }
  // JPEG has no transparency. Flattening mixes by alpha, so a value of 200 at half opacity over
  // black becomes about 100; the single 0.0 serves for all bands.
  if (vips_image_hasalpha(image.get())) {
    image = Apply(image, [](VipsImage* in, VipsImage** out) {
      VipsArrayDouble* black = vips_array_double_newv(1, 0.0);
      const int result = vips_flatten(in, out, "background", black, nullptr);
      vips_area_unref(VIPS_AREA(black));
      return result;
    });
  }
  const VipsInterpretation target = options.mask ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  image = Apply(image, [target](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, target, nullptr); });
  // Sources with deeper samples can still be wider than 8 bits here; the cast clips values to
  // 0..255.
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    image = Apply(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
  }
  return image;
}

}  // namespace

// Looks at the header alone. A picture that only FFmpeg can decode also gives 0. PicturePrefetch
// weighs pictures by this number against its budget.
uint64_t PicturePixels(const std::vector<uint8_t>& source) {
  StartVips();
  std::string unused;
  Image header = Header(source, unused);
  if (!header) return 0;
  return uint64_t(vips_image_get_width(header.get())) * uint64_t(vips_image_get_height(header.get()));
}

void ClearPictureLibraryErrors() {
  std::lock_guard lock(gVipsErrors);
  vips_error_clear();
}

namespace {
bool PictureUsableOnce(const std::vector<uint8_t>& source, std::string& reason);
}  // namespace

bool PictureUsable(const std::vector<uint8_t>& source, std::string& reason) {
  if (PictureUsableOnce(source, reason)) return true;
  if (reason.find(kLibraryFailed) == std::string::npos) return false;
  // Another thread took this failure's text: once more, alone.
  std::lock_guard lock(gVipsErrors);
  vips_error_clear();
  return PictureUsableOnce(source, reason);
}

namespace {

bool PictureUsableOnce(const std::vector<uint8_t>& source, std::string& reason) {
  StartVips();
  if (source.empty()) {
    reason = "the file is empty";
    return false;
  }
  Image header = Header(source, reason);
  try {
    if (!header) {
      DecodeWithFfmpeg(source, reason);
      return true;
    }
    const int width = vips_image_get_width(header.get());
    const int height = vips_image_get_height(header.get());
    if (uint64_t(width) * uint64_t(height) > kMaxSourcePixels)
      throw PictureError("the picture's size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    // Every byte of the picture's data is decoded, at a quarter of each
    // side where the format decodes smaller (libvips does not notice a cut
    // JPEG decoded at an eighth).
    VipsImage* out = nullptr;
    std::unique_lock buildLock(gVectorCode, std::defer_lock);
    if (!IsJpegLoader(header.get())) buildLock.lock();  // it resamples
    const int failed = IsJpegLoader(header.get())
                           ? (out = vips_image_new_from_buffer(source.data(), source.size(), kWholeOrNothing, "shrink",
                                                               kSafeJpegShrink, "access", VIPS_ACCESS_SEQUENTIAL, nullptr)) ==
                                 nullptr
                           : vips_thumbnail_buffer(const_cast<uint8_t*>(source.data()), source.size(), &out,
                                                   std::max(1, width / kSafeJpegShrink), "height",
                                                   std::max(1, height / kSafeJpegShrink), "size", VIPS_SIZE_DOWN, "no_rotate",
                                                   TRUE, "option_string", kWholeOrNothing, nullptr);
    if (buildLock.owns_lock()) buildLock.unlock();
    if (failed != 0) throw PictureError(DecodeReason(VipsReason()));
    Image small(out);
    const Dismantle dismantle{small};
    double average = 0;
    if (vips_avg(small.get(), &average, nullptr) != 0) throw PictureError(DecodeReason(VipsReason()));
    if (IsJpegLoader(header.get())) CheckJpegWhole(source);
  } catch (const PictureError& e) {
    reason = e.what();
    return false;
  }
  return true;
}

}  // namespace

uint64_t ImportWorkingBytes(const std::vector<uint8_t>& head, uint64_t sourceSize, const PictureOptions& options, bool fromFile) {
  StartVips();
  // The bytes read, and the whole-file check's copy (the reading holds one
  // more, one picture at a time).
  const uint64_t held = 2 * sourceSize;
  std::string unused;
  Image header = Header(head, unused);
  // Decoded by FFmpeg whole, as RGB and as its own frame, or a header
  // beyond the head: a guess from the compressed size.
  if (!header) return held + 16 * sourceSize;
  const int width = vips_image_get_width(header.get());
  const int height = vips_image_get_height(header.get());
  const uint64_t pixels = std::min(uint64_t(width) * uint64_t(height), kMaxSourcePixels);
  // Measured peaks above the packer's own: a JPEG shrunk into its box,
  // its bytes, 3/4 of a byte a pixel as decoded (shrunk on load; the
  // loader's and the resampling's strips) and 6 a pixel as it comes out
  // (the resampled picture, turned and encoded), 3 MB besides (converted
  // from its file, shrunk on load, the bytes or the rest); other
  // formats shrunk, decoded whole, 3 bytes a pixel; converted at its size,
  // a strip at a time, 1; turned, 3 more for the whole picture held;
  // checked as it is by the engine's control, 3 for its bitmap.
  if (!FitsInto(width, height, options)) {
    if (!IsJpegLoader(header.get())) return held + pixels * 3;
    const double factor = std::max(static_cast<double>(width) / options.maxWidth, static_cast<double>(height) / options.maxHeight);
    // Either way round: a turned picture's box is the other way.
    const double turnedFactor =
        std::max(static_cast<double>(height) / options.maxWidth, static_cast<double>(width) / options.maxHeight);
    const double least = std::min(factor, turnedFactor);
    const auto shrink = static_cast<uint64_t>(JpegLoadShrink(least));
    const uint64_t decoded = pixels / (shrink * shrink);
    const auto out = static_cast<uint64_t>(static_cast<double>(pixels) / (least * least)) + 1;
    const uint64_t working = decoded * 3 / 4 + out * 6;
    return (fromFile && shrink > 1 ? std::max(sourceSize, working) : sourceSize + working) + (uint64_t{3} << 20);
  }
  if (Orientation(header.get()) > 1) return held + pixels * 4;
  if (IsJpegLoader(header.get()) && !HasProfile(header.get())) return held + pixels * 3;
  return held + pixels;
}

void SetPictureLibraryThreads(int threads) {
  StartVips();
  vips_concurrency_set(threads);
}

bool EngineDecodes(const std::vector<uint8_t>& bytes, std::string& reason, DecodeFor display, DecodeFit fit) {
  TMemoryStream data;
  data.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  TMemoryStream bitmap;
  // The dialog's control keeps the control's defaults (256 colours, exact
  // DCT, Floyd-Steinberg); the saver's decoder is stored with fast
  // processing, one pass and no smoothing, and the start-up adjusts it to
  // the display.
  jpgimg::TDecodeOptions options;
  options.progressStep = 0;
  if (display != DecodeFor::kDialog) {
    options.dctMethod = TDCTMethod::FastInteg;
    options.dither = TDither::None;
    options.fastProcessing = true;
    options.noSmooth = true;
    options.onePass = true;
  }
  if (display == DecodeFor::kTrueColour) options.numOfColors = TNumOfColors::TrueColor;
  const TFitTarget target{fit.screenWidth, fit.screenHeight, static_cast<TBgFit>(fit.fit)};
  if (fit.fit != 0) {
    // As the saver's control decodes a fitted picture (TJPEGImage).
    options.numOfColors = TNumOfColors::TrueColor;
    options.dctScale = FitDctScale;
    options.dctScaleContext = &target;
  }
  if (display == DecodeFor::kPaletteQuality) {
    options.dctMethod = TDCTMethod::Integ;
    options.dither = TDither::FS;
    options.fastProcessing = false;
    options.noSmooth = false;
  }
  try {
    jpgimg::DecodeToBitmapStream(data, options, bitmap, nullptr, nullptr);
  } catch (const Exception& e) {
    reason = e.Message();
    return false;
  }
  return true;
}

namespace {

// The file a picture's bytes were read from, for a conversion that lets
// them go and decodes the file again.
struct FileAgain {
  const std::string& path;
  const std::function<bool()>& unchanged;
  std::vector<uint8_t>& bytes;  // the source's own vector, emptied
};

ImportedPicture Import(const std::vector<uint8_t>& source, const FileAgain* file, const PictureOptions& options) {
  StartVips();
  if (source.empty()) throw PictureError("the file is empty");
  std::string reason;
  Image header = Header(source, reason);
  ImportedPicture result;
  if (header) {
    const int width = vips_image_get_width(header.get());
    const int height = vips_image_get_height(header.get());
    if (uint64_t(width) * uint64_t(height) > kMaxSourcePixels)
      throw PictureError("the picture's size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    const bool jpeg = IsJpegLoader(header.get());
    std::string unused;
    if (jpeg && Orientation(header.get()) <= 1 && !HasProfile(header.get()) && FitsInto(width, height, options) &&
        EngineDecodes(source, unused)) {
      result.jpeg = source;
      result.keptAsItIs = true;
      result.width = width;
      result.height = height;
      return result;
    }
  }

  // A JPEG converted here is checked whole first (one kept as it is was
  // decoded whole by the engine's control already).
  if (header && IsJpegLoader(header.get())) CheckJpegWhole(source);
  Image image;
  const Dismantle dismantle{image};
  bool profileDone = false;
  if (header && !FitsInto(vips_image_get_width(header.get()), vips_image_get_height(header.get()), options)) {
    // Shrink-on-load where the format has it (JPEG, WebP, HEIF), then
    // Lanczos; upright and in sRGB on the way.
    const bool profile = HasProfile(header.get());
    VipsImage* out = nullptr;
    const int storedWidth = vips_image_get_width(header.get()), storedHeight = vips_image_get_height(header.get());
    const bool turned = Orientation(header.get()) >= 5;
    const double factor = std::max(static_cast<double>(turned ? storedHeight : storedWidth) / options.maxWidth,
                                   static_cast<double>(turned ? storedWidth : storedHeight) / options.maxHeight);
    const int loadShrink = JpegLoadShrink(factor);
    if (IsJpegLoader(header.get()) && loadShrink > 1) {
      // Shrunk on load no further than a cut file is still noticed at, the
      // rest by the resampling. From the file, when there is one: the
      // bytes (checked whole above) are not held while it converts.
      VipsImage* loaded = nullptr;
      if (file != nullptr) {
        header.reset();  // it reads from the bytes
        std::vector<uint8_t>().swap(file->bytes);
        // jpegload takes the name as it is (no options after it in [ ]).
        if (vips_jpegload(file->path.c_str(), &loaded, "shrink", loadShrink, "fail_on", VIPS_FAIL_ON_TRUNCATED, "access",
                          VIPS_ACCESS_SEQUENTIAL, nullptr) != 0)
          loaded = nullptr;
      } else {
        loaded = vips_image_new_from_buffer(source.data(), source.size(), kWholeOrNothing, "shrink", loadShrink, "access",
                                            VIPS_ACCESS_SEQUENTIAL, nullptr);
      }
      if (loaded == nullptr) throw PictureError(DecodeReason(VipsReason()));
      const Image shrunk(loaded);
      // Turned after it is resampled, outside the lock (turning holds the
      // resampled picture whole, computed as it is copied): into the box
      // the other way round while it lies on its side.
      const int orientation = Orientation(shrunk.get());
      const bool onItsSide = orientation >= 5;
      const int boxWidth = onItsSide ? options.maxHeight : options.maxWidth;
      const int boxHeight = onItsSide ? options.maxWidth : options.maxHeight;
      int thumbnailed = 0;
      {
        std::lock_guard lock(gVectorCode);
        thumbnailed = profile ? vips_thumbnail_image(shrunk.get(), &out, boxWidth, "height", boxHeight, "size", VIPS_SIZE_DOWN,
                                                     "no_rotate", TRUE, "export_profile", "srgb", nullptr)
                              : vips_thumbnail_image(shrunk.get(), &out, boxWidth, "height", boxHeight, "size", VIPS_SIZE_DOWN,
                                                     "no_rotate", TRUE, nullptr);
      }
      if (thumbnailed != 0) throw PictureError(DecodeReason(VipsReason()));
      image = Image(out);
      if (orientation > 1) {
        VipsImage* whole = vips_image_copy_memory(image.get());
        if (whole == nullptr) throw PictureError(DecodeReason(VipsReason()));
        {
          std::lock_guard lock(gVectorCode);
          image.reset();  // the resampling's last reference: the copy holds its pixels
        }
        vips_image_set_int(whole, VIPS_META_ORIENTATION, orientation);
        image = Apply(Image(whole), [](VipsImage* in, VipsImage** turned) { return vips_autorot(in, turned, nullptr); });
      }
    }
    // Turned, it computes the picture while it builds: the lock is held
    // only for an upright one.
    std::unique_lock buildLock(gVectorCode, std::defer_lock);
    if (!image && Orientation(header.get()) <= 1) buildLock.lock();
    const int failed =
        image ? 0 : profile ? vips_thumbnail_buffer(const_cast<uint8_t*>(source.data()), source.size(), &out, options.maxWidth, "height",
                                        options.maxHeight, "size", VIPS_SIZE_DOWN, "export_profile", "srgb",
                                        "option_string", kWholeOrNothing, nullptr)
                : vips_thumbnail_buffer(const_cast<uint8_t*>(source.data()), source.size(), &out, options.maxWidth, "height",
                                        options.maxHeight, "size", VIPS_SIZE_DOWN, "option_string", kWholeOrNothing, nullptr);
    if (buildLock.owns_lock()) buildLock.unlock();
    if (failed != 0) throw PictureError(DecodeReason(VipsReason()));
    if (!image) image = Image(out);
    profileDone = true;
  } else if (header) {
    VipsImage* loaded = vips_image_new_from_buffer(source.data(), source.size(), kWholeOrNothing, "access",
                                                   VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (loaded == nullptr) throw PictureError(DecodeReason(VipsReason()));
    image = Image(loaded);
    if (Orientation(image.get()) > 1) {
      // Turning reads the rows in another order than the file holds them:
      // the decoded picture is held whole in memory first (its pixels
      // times its bands, 3 bytes a pixel for a photo; the prefetch counts
      // it in its pixel budget), read top to bottom as it is stored.
      VipsImage* whole = vips_image_copy_memory(image.get());
      if (whole == nullptr) throw PictureError(DecodeReason(VipsReason()));
      image = Apply(Image(whole), [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); });
    }
  } else {
    image = DecodeWithFfmpeg(source, reason);
    if (!FitsInto(vips_image_get_width(image.get()), vips_image_get_height(image.get()), options)) {
      VipsImage* shrunk = nullptr;
      int failed = 0;
      {
        std::lock_guard lock(gVectorCode);
        failed = vips_thumbnail_image(image.get(), &shrunk, options.maxWidth, "height", options.maxHeight, "size",
                                      VIPS_SIZE_DOWN, nullptr);
      }
      if (failed != 0) throw PictureError(VipsReason());
      image = Image(shrunk);
    }
  }
  image = Normalise(std::move(image), profileDone, options);

  void* buffer = nullptr;
  size_t length = 0;
  // The pixels are decoded while they are saved: damage shows here.
  if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", options.quality, "strip", TRUE, "interlace", FALSE, nullptr) != 0)
    throw PictureError(DecodeReason(VipsReason()));
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  result.jpeg.assign(bytes, bytes + length);
  g_free(buffer);
  result.width = vips_image_get_width(image.get());
  result.height = vips_image_get_height(image.get());
  if (file != nullptr && file->bytes.empty() && !file->unchanged())
    throw PictureError("the file changed while it was converted");
  return result;
}

}  // namespace

ImportedPicture ImportPicture(const std::vector<uint8_t>& source, const PictureOptions& options) {
  return Import(source, nullptr, options);
}

ImportedPicture ImportPictureFile(std::vector<uint8_t> source, const std::string& path, const std::function<bool()>& unchanged,
                                  const PictureOptions& options) {
  const FileAgain file{path, unchanged, source};
  return Import(source, &file, options);
}

namespace {

// The attention point of the picture; false when it cannot be found.
bool Attention(const std::vector<uint8_t>& jpeg, AttentionPoint& point) {
  // A picture of 256 pixels across: built, found and taken apart at once.
  std::lock_guard lock(gVectorCode);
  // At 256 pixels across the attention map is found in a moment and points
  // at the same place.
  VipsImage* small = nullptr;
  if (vips_thumbnail_buffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), &small, 256, nullptr) != 0) return false;
  const Image in(small);
  const int w = in->Xsize, h = in->Ysize;
  VipsImage* crop = nullptr;
  // A window a quarter of each side: its middle is the point of interest;
  // the crop keeps where it was cut as its (negative) offset.
  if (w < 4 || h < 4 ||
      vips_smartcrop(in.get(), &crop, w / 4, h / 4, "interesting", VIPS_INTERESTING_ATTENTION, nullptr) != 0)
    return false;
  const Image cut(crop);
  const int64_t cx = int64_t{-cut->Xoffset} + cut->Xsize / 2, cy = int64_t{-cut->Yoffset} + cut->Ysize / 2;
  point.x = static_cast<int>(std::clamp<int64_t>(cx * 10000 / w, 0, 10000));
  point.y = static_cast<int>(std::clamp<int64_t>(cy * 10000 / h, 0, 10000));
  return true;
}

}  // namespace

AttentionPoint FindAttention(const std::vector<uint8_t>& jpeg) {
  StartVips();
  AttentionPoint point;
  // The error text is cleared outside gVectorCode (never taken inside it).
  if (!Attention(jpeg, point)) {
    ClearPictureLibraryErrors();
    return AttentionPoint{};
  }
  return point;
}
