#include "show/JpgImg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jpeglib.h>
// After jpeglib.h: the message codes and the ERREXIT/WARNMS macros.
#include <jerror.h>

// libjpeg-turbo's extended colour spaces give 24-bit rows in BMP order.
#ifndef JCS_EXTENSIONS
#error "the JPEG control needs libjpeg-turbo (JCS_EXT_BGR)"
#endif

#include "vcl/Classes.h"

namespace jpgimg {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kColourTableEntries = 256;

// The error manager: the library's standard one, whose error exit and first
// warning end the decode. output_message formats the text and jumps back to
// the decode function, which destroys the object and throws there, outside
// every library frame.
struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The data source over JPEGData. The library reads the stream's bytes where
// they lie instead of through a copy buffer: libjpeg-turbo's fast Huffman
// decoder only runs while at least 512 bytes per block of an MCU (3 KB for
// a 4:2:0 colour picture) are in the buffer, so a 4096-byte buffer would
// keep it on its slow path most of the time. After the stream's end only
// the two bytes of a fake end-of-image marker remain.
struct TSource {
  jpeg_source_mgr pub;
  TMemoryStream* stream;
  JOCTET* endOfImage;  // 2 bytes, from the library's permanent pool
  bool startOfFile;
};

// Everything one decode keeps between the library's calls. Only plain data:
// the library may jump out of any call, and nothing here needs a destructor.
struct TDecodeState {
  jpeg_decompress_struct cinfo;
  TErrorManager error;
  const TDecodeOptions* options;
  TMemoryStream* bitmapStream;
  TProgressCallback progress;
  void* progressContext;
  // The BMP writer's state.
  uint8_t* pixelRows;   // the file's pixel rows, inside bitmapStream
  uint32_t offBits;     // where they start in the file
  JDIMENSION rowWidth;  // bytes per stored row, a multiple of 4
  bool rgbOutput;       // 24-bit rows, stored B, G, R
  // A failure found by this unit rather than by the library.
  const char* ownFailure;
};

void OutputMessage(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) { (*cinfo->err->output_message)(cinfo); }

// Warnings (negative levels): the first one of a decode fails it; later
// ones, reachable only if a warning did not fail, would just be counted.
// Trace messages (levels 0 and up) are dropped: trace_level stays 0.
void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  jpeg_error_mgr* err = cinfo->err;
  if (msgLevel >= 0) return;
  if (err->num_warnings == 0 || err->trace_level >= 3) (*err->output_message)(cinfo);
  err->num_warnings++;
}

// The comment-marker handler: the two-byte big-endian length, then skip.
int NextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
  src->bytes_in_buffer--;
  return GETJOCTET(*src->next_input_byte++);
}

boolean SkipCommentMarker(j_decompress_ptr cinfo) {
  const int high = NextByte(cinfo);
  const long length = (static_cast<long>(high) << 8) + NextByte(cinfo);
  // A length below 2 is corrupt; there is then nothing to skip.
  if (length > 2) (*cinfo->src->skip_input_data)(cinfo, length - 2);
  return TRUE;
}

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<TSource*>(cinfo->src)->startOfFile = true;
}

// Hands the library everything from the stream's position to its end, in
// place, and moves the position there.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TSource*>(cinfo->src);
  TMemoryStream& stream = *src->stream;
  const int64_t position = stream.Position();
  const int64_t count = position >= 0 && position < stream.Size() ? stream.Size() - position : 0;
  if (count > 0) {
    src->pub.next_input_byte = stream.Memory() + position;
    src->pub.bytes_in_buffer = static_cast<size_t>(count);
    stream.SetPosition(position + count);
  } else {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // The warning fails the decode; should it not, a fake end-of-image
    // marker lets the library finish.
    src->endOfImage[0] = 0xFF;
    src->endOfImage[1] = JPEG_EOI;
    src->pub.next_input_byte = src->endOfImage;
    src->pub.bytes_in_buffer = 2;
  }
  src->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void AttachSource(TDecodeState& s, TMemoryStream& data) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&s.cinfo);
  auto* src = static_cast<TSource*>(
      (*s.cinfo.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(TSource)));
  src->endOfImage = static_cast<JOCTET*>(
      (*s.cinfo.mem->alloc_small)(common, JPOOL_PERMANENT, 2));
  src->stream = &data;
  src->startOfFile = true;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  s.cinfo.src = &src->pub;
}

// Each later row of the table may override an earlier one.
void ApplyOptions(jpeg_decompress_struct& cinfo, const TDecodeOptions& o) {
  switch (o.numOfColors) {
    case TNumOfColors::_16:
      cinfo.quantize_colors = TRUE;
      cinfo.desired_number_of_colors = 16;
      break;
    case TNumOfColors::_256:
      cinfo.quantize_colors = TRUE;
      cinfo.desired_number_of_colors = 256;
      break;
    case TNumOfColors::TrueColor:
      break;
  }
  switch (o.dctMethod) {
    case TDCTMethod::Integ: cinfo.dct_method = JDCT_ISLOW; break;
    case TDCTMethod::FastInteg: cinfo.dct_method = JDCT_IFAST; break;
    case TDCTMethod::FloatingPoint: cinfo.dct_method = JDCT_FLOAT; break;
  }
  switch (o.dither) {
    case TDither::None: cinfo.dither_mode = JDITHER_NONE; break;
    case TDither::FS: cinfo.dither_mode = JDITHER_FS; break;
    case TDither::Ordered: cinfo.dither_mode = JDITHER_ORDERED; break;
  }
  if (o.fastProcessing) {
    cinfo.two_pass_quantize = FALSE;
    cinfo.dither_mode = JDITHER_ORDERED;
    if (!cinfo.quantize_colors) cinfo.desired_number_of_colors = 216;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  if (o.grayScale) cinfo.out_color_space = JCS_GRAYSCALE;
  if (o.noSmooth) cinfo.do_fancy_upsampling = FALSE;
  if (o.onePass) cinfo.two_pass_quantize = FALSE;
  if (o.dctScale != nullptr) {
    const auto width = static_cast<int32_t>(cinfo.image_width);
    const auto height = static_cast<int32_t>(cinfo.image_height);
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(o.dctScale(o.dctScaleContext, width, height));
  }
}

// Sets the BMP writer up: the colour-space check, the size checks, and
// BitmapStream sized to the whole file. The library decodes each row straight
// to its place in the file, the bottom row first in it: the file's rows are
// the whole-image buffer, so the picture is written once and not copied
// again. Returns false (with ownFailure set) when the picture cannot be
// written.
bool PrepareBitmapWriter(TDecodeState& s) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    s.rgbOutput = false;
  } else if (cinfo.out_color_space == JCS_RGB) {
    s.rgbOutput = !cinfo.quantize_colors;
  } else {
    s.ownFailure = "BMP output must be grayscale or RGB";
    return false;
  }
  // The library writes the BMP's B, G, R order itself, which spares a pass
  // over every row; the pixels are those of RGB output.
  if (s.rgbOutput) cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&cinfo);
  const uint64_t width = cinfo.output_width;
  const uint64_t height = cinfo.output_height;
  const uint64_t bytesPerPixel = s.rgbOutput ? 3 : 1;
  if (width == 0 || height == 0 || width * height > kMaxPixels) {
    s.ownFailure = nullptr;  // the caller words the size failure
    return false;
  }
  const uint64_t rowWidth = (width * bytesPerPixel + 3) & ~uint64_t{3};
  s.rowWidth = static_cast<JDIMENSION>(rowWidth);
  const uint32_t entries = s.rgbOutput ? 0 : kColourTableEntries;
  s.offBits = kFileHeaderSize + kInfoHeaderSize + 4 * entries;
  const uint64_t fileSize = s.offBits + rowWidth * height;

  // Sized once, before the first byte is written, and not zeroed: the rows
  // and FinishBitmapWriter write every byte. No library call is under this,
  // so a failing allocation throws through C++ frames only.
  TMemoryStream& out = *s.bitmapStream;
  out.SetSizeForOverwrite(static_cast<int64_t>(fileSize));
  s.pixelRows = out.Memory() + s.offBits;
  return true;
}

// Decodes one row straight to its place in the file, then zeroes its pad
// bytes.
void ReadOneRow(TDecodeState& s) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  const size_t fromBottom = cinfo.output_height - 1 - cinfo.output_scanline;
  JSAMPROW row[1] = {s.pixelRows + fromBottom * s.rowWidth};
  jpeg_read_scanlines(&cinfo, row, 1);
  const JDIMENSION used = cinfo.output_width * (s.rgbOutput ? 3 : 1);
  std::memset(row[0] + used, 0, s.rowWidth - used);
}

void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, v & 0xFFFF);
  PutLE16(p + 2, v >> 16);
}

// The BMP's sizes are 32-bit fields. Below the pixel limit even a 24-bit
// file with the most padding (3 bytes a row, at most 65500 rows) fits.
static_assert(kMaxPixels * 3 + 3 * 65500 + 14 + 40 + 4 * 256 < (uint64_t{1} << 32));

// Completes the BMP file in front of its rows: the headers and the colour
// table, which the quantizer's final colour map decides.
void FinishBitmapWriter(TDecodeState& s) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  const uint32_t entries = s.rgbOutput ? 0 : kColourTableEntries;
  const uint32_t offBits = s.offBits;
  const uint64_t fileSize = offBits + uint64_t{s.rowWidth} * cinfo.output_height;

  uint8_t* p = s.bitmapStream->Memory();
  std::memset(p, 0, offBits);
  p[0] = 'B';
  p[1] = 'M';
  PutLE32(p + 2, static_cast<uint32_t>(fileSize));
  PutLE32(p + 10, offBits);
  PutLE32(p + 14, kInfoHeaderSize);
  PutLE32(p + 18, cinfo.output_width);
  PutLE32(p + 22, cinfo.output_height);
  PutLE16(p + 26, 1);
  PutLE16(p + 28, s.rgbOutput ? 24 : 8);
  if (cinfo.density_unit == 2) {
    PutLE32(p + 38, uint32_t{cinfo.X_density} * 100);
    PutLE32(p + 42, uint32_t{cinfo.Y_density} * 100);
  }
  PutLE32(p + 46, entries);

  uint8_t* table = p + kFileHeaderSize + kInfoHeaderSize;
  if (entries != 0) {
    if (cinfo.quantize_colors && cinfo.colormap != nullptr) {
      const int colours = cinfo.actual_number_of_colors;
      const bool rgbMap = cinfo.out_color_components == 3;
      for (int i = 0; i < colours && i < static_cast<int>(entries); ++i) {
        uint8_t* e = table + 4 * i;
        if (rgbMap) {
          e[0] = GETJSAMPLE(cinfo.colormap[2][i]);
          e[1] = GETJSAMPLE(cinfo.colormap[1][i]);
          e[2] = GETJSAMPLE(cinfo.colormap[0][i]);
        } else {
          e[0] = e[1] = e[2] = GETJSAMPLE(cinfo.colormap[0][i]);
        }
      }
    } else {
      for (uint32_t i = 0; i < entries; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] =
          static_cast<uint8_t>(i);
    }
  }
}

enum class TOutcome { Done, LibraryFailed, OwnFailure, TooLarge };

// Everything that calls the library. Its own frame holds nothing that needs
// a destructor, so the error exit may jump out of any call below it.
TOutcome RunDecode(TDecodeState& s, TMemoryStream& data) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxMemoryToUse;
  jpeg_set_marker_processor(&cinfo, JPEG_COM, SkipCommentMarker);
  AttachSource(s, data);
  jpeg_read_header(&cinfo, TRUE);
  ApplyOptions(cinfo, *s.options);
  if (!PrepareBitmapWriter(s)) return s.ownFailure ? TOutcome::OwnFailure : TOutcome::TooLarge;
  jpeg_start_decompress(&cinfo);

  const uint8_t step = s.options->progressStep;
  uint64_t lastPercent = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    ReadOneRow(s);
    const uint64_t percent = uint64_t{cinfo.output_scanline} * 100 / cinfo.output_height;
    // A step of 0 has no positive multiples: nothing is reported.
    if (percent != lastPercent && step != 0 && percent % step == 0) {
      lastPercent = percent;
      if (s.progress) s.progress(s.progressContext, static_cast<int>(percent));
    }
  }
  FinishBitmapWriter(s);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return TOutcome::Done;
}

// The one place that catches the library's error exit.
TOutcome TryDecode(TDecodeState& s, TMemoryStream& data) {
  if (setjmp(s.error.jump) != 0) return TOutcome::LibraryFailed;
  return RunDecode(s, data);
}

// Destroys the decompression object on every way out, thrown exceptions
// included. jpeg_destroy on an object never created, or already destroyed,
// does nothing: the state starts zeroed and destruction clears mem.
struct TDestroyGuard {
  jpeg_decompress_struct* cinfo;
  ~TDestroyGuard() { jpeg_destroy(reinterpret_cast<j_common_ptr>(cinfo)); }
};

}  // namespace

void DecodeToBitmapStream(TMemoryStream& data, const TDecodeOptions& options,
                          TMemoryStream& bitmapStream, TProgressCallback progress,
                          void* progressContext) {
  TDecodeState s;
  std::memset(&s, 0, sizeof s);
  s.options = &options;
  s.bitmapStream = &bitmapStream;
  s.progress = progress;
  s.progressContext = progressContext;
  s.cinfo.err = jpeg_std_error(&s.error.pub);
  s.error.pub.error_exit = ErrorExit;
  s.error.pub.output_message = OutputMessage;
  s.error.pub.emit_message = EmitMessage;
  s.error.pub.trace_level = 0;
  TDestroyGuard guard{&s.cinfo};

  data.SetPosition(0);
  switch (TryDecode(s, data)) {
    case TOutcome::Done:
      return;
    case TOutcome::LibraryFailed:
      jpeg_destroy(reinterpret_cast<j_common_ptr>(&s.cinfo));
      throw EJPEGException(s.error.message);
    case TOutcome::OwnFailure:
      throw EJPEGException(s.ownFailure);
    case TOutcome::TooLarge:
      break;
  }
  // Put together without the printf family, which would add its whole
  // formatter to the Windows engine.
  throw EJPEGException("JPEG image too large to decode: " + std::to_string(static_cast<unsigned>(s.cinfo.output_width)) +
                       " x " + std::to_string(static_cast<unsigned>(s.cinfo.output_height)) + " pixels (limit " +
                       std::to_string(static_cast<unsigned>(kMaxPixels)) + ")");
}

}  // namespace jpgimg
