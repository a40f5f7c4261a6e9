// BMP files: TBitmap::LoadFromStream and SaveToStream. A BMP file is a
// 14-byte file header, an info header of at least 40 bytes, for 8 bits a
// colour table of 4-byte entries (blue, green, red, 0), then the pixel rows,
// each padded to 4 bytes; a positive height stores the bottom row first.

#include <cstdint>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/GraphicsRows.h"

namespace gd = graphics_detail;

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;  // uncompressed

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Pictures with at least this many bytes of pixels are copied with
// streaming stores: they do not fit in the caches anyway, the destination is
// then not read before it is written, and the copy does not push everything
// else out of the caches. Smaller ones stay cached for whoever reads them
// next (the caller usually copies the picture out at once).
constexpr int64_t kStreamingCopyBytes = int64_t{4} << 20;

// Copies one row; with streaming stores where the processor has them.
void CopyRow(uint8_t* dest, const uint8_t* source, size_t n, bool streaming) {
#if defined(__SSE2__)
  size_t i = 0;
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(dest) & 15)) & 15;
  if (streaming && n >= head + 64) {
    std::memcpy(dest, source, head);
    i = head;
    for (; i + 64 <= n; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 48), d);
    }
  }
  std::memcpy(dest + i, source + i, n - i);
#else
  (void)streaming;
  std::memcpy(dest, source, n);
#endif
}

[[noreturn]] void Invalid() { throw EInvalidGraphic(std::string(vcltext::kInvalidBitmap)); }

}  // namespace

void TBitmap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t available = stream.Size() - start;
  if (available < kFileHeaderSize + kInfoHeaderSize) Invalid();

  uint8_t header[kFileHeaderSize + kInfoHeaderSize];
  stream.ReadBuffer(header, sizeof header);
  if (header[0] != 'B' || header[1] != 'M') Invalid();
  const int64_t pixelOffset = Get32(header + 10);
  const uint8_t* info = header + kFileHeaderSize;
  const int64_t infoSize = Get32(info);
  const int32_t width = static_cast<int32_t>(Get32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(Get32(info + 8));
  const uint16_t planes = Get16(info + 12);
  const uint16_t bitCount = Get16(info + 14);
  const uint32_t compression = Get32(info + 16);
  const uint32_t colorsUsed = Get32(info + 32);

  if (infoSize < kInfoHeaderSize || infoSize > available - kFileHeaderSize) Invalid();
  if (planes != 1 || compression != kBiRgb) Invalid();
  if (bitCount != 8 && bitCount != 24 && bitCount != 32) Invalid();
  if (width < 0 || rawHeight == INT32_MIN) Invalid();
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  const TPixelFormat format = bitCount == 8 ? pf8bit : bitCount == 24 ? pf24bit : pf32bit;

  // The colour table follows the info header.
  const int64_t tableOffset = kFileHeaderSize + infoSize;
  int64_t tableEntries = 0;
  if (format == pf8bit) {
    tableEntries = colorsUsed == 0 ? 256 : colorsUsed;
    if (tableEntries > 256) Invalid();
  }
  if (pixelOffset < tableOffset + 4 * tableEntries || pixelOffset > available) Invalid();
  // The rows must lie in the stream: checked by division, so that no
  // product of sizes from the file can overflow.
  const int64_t rowBytes = gd::RowBytesFor(width, format);
  if (height != 0 && rowBytes > (available - pixelOffset) / height) Invalid();
  const int64_t pixelBytes = rowBytes * height;
  if (pixelBytes >= gd::kMaxPixelBytes) Invalid();

  // Everything is read into new storage first, so a failure leaves the
  // bitmap as it was.
  uint32_t table[256] = {};
  if (tableEntries > 0) {
    uint8_t entries[256 * 4];
    stream.SetPosition(start + tableOffset);
    stream.ReadBuffer(entries, tableEntries * 4);
    for (int i = 0; i < tableEntries; ++i) {
      const uint8_t* e = entries + 4 * i;
      table[i] = static_cast<uint32_t>(e[0]) | (static_cast<uint32_t>(e[1]) << 8) |
                 (static_cast<uint32_t>(e[2]) << 16);
    }
  }
  // The rows lie in memory already when the stream is a memory stream: they
  // are copied from there, so nothing can fail once the first one is, and
  // pixels of the same size and format can be overwritten in place. From
  // any other stream a read may still fail, so the rows go into new storage
  // that replaces the pixels only once all of them are read.
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  const bool inPlace = memory != nullptr && external_ == nullptr && width == width_ && height == height_ &&
                       format == format_ && static_cast<size_t>(rowBytes) == rowBytes_;
  // The pixels fit in what the stream holds, so this allocation is bounded
  // by the file's own size. It is not zeroed: the rows overwrite every byte.
  PixelWords pixels;
  if (!inPlace) {
    try {
      pixels.resize(static_cast<size_t>(pixelBytes / 4));
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(std::string(vcltext::kBitmapOutOfMemory));
    }
  }
  uint8_t* base = reinterpret_cast<uint8_t*>(inPlace ? pixels_.data() : pixels.data());
  const size_t rowSize = static_cast<size_t>(rowBytes);
  if (memory != nullptr) {
    const uint8_t* rows = memory->Memory() + start + pixelOffset;
    const bool streaming = pixelBytes >= kStreamingCopyBytes;
    // A picture 0 pixels wide has no row bytes (and no pixel memory).
    for (int32_t i = 0; rowSize != 0 && i < height; ++i) {
      uint8_t* dest = base + rowSize * static_cast<size_t>(topDown ? i : height - 1 - i);
      const uint8_t* source = rows + rowSize * static_cast<size_t>(i);
      if (format == pf32bit) {
        // Converted while copied: the fourth byte of a device word stays 0.
        uint32_t* d = reinterpret_cast<uint32_t*>(dest);
        for (size_t x = 0; x < rowSize / 4; ++x) {
          uint32_t word;
          std::memcpy(&word, source + 4 * x, 4);
          d[x] = word & kDeviceColorMask;
        }
      } else {
        CopyRow(dest, source, rowSize, streaming);
      }
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered: make them visible before the
    // pixels are used.
    if (streaming) _mm_sfence();
#endif
    stream.SetPosition(start + pixelOffset + pixelBytes);
  } else {
    stream.SetPosition(start + pixelOffset);
    if (topDown) {
      stream.ReadBuffer(base, pixelBytes);
    } else {
      for (int32_t i = 0; i < height; ++i) {
        stream.ReadBuffer(base + static_cast<size_t>(height - 1 - i) * rowSize, rowBytes);
      }
    }
    if (format == pf32bit) {
      for (auto& word : pixels) word &= kDeviceColorMask;
    }
  }

  width_ = width;
  height_ = height;
  format_ = format;
  rowBytes_ = rowSize;
  if (!inPlace) pixels_.swap(pixels);
  external_ = nullptr;
  if (format == pf8bit) std::memcpy(colorTable_, table, sizeof table);
  MarkChanged(Rect(0, 0, width_, height_));
}

void TBitmap::SaveToStream(TStream& stream) const {
  const int bitCount = format_ == pf8bit ? 8 : format_ == pf24bit ? 24 : 32;
  const int64_t tableBytes = format_ == pf8bit ? 256 * 4 : 0;
  const int64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + tableBytes;
  const int64_t pixelBytes = static_cast<int64_t>(rowBytes_) * height_;
  uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(pixelOffset + pixelBytes));
  Put32(header + 10, static_cast<uint32_t>(pixelOffset));
  uint8_t* info = header + kFileHeaderSize;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, static_cast<uint32_t>(width_));
  Put32(info + 8, static_cast<uint32_t>(height_));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<uint32_t>(bitCount));
  Put32(info + 32, format_ == pf8bit ? 256 : 0);
  stream.WriteBuffer(header, sizeof header);
  if (format_ == pf8bit) {
    uint8_t entries[256 * 4];
    for (int i = 0; i < 256; ++i) Put32(entries + 4 * i, colorTable_[i] & kDeviceColorMask);
    stream.WriteBuffer(entries, sizeof entries);
  }
  for (int y = height_ - 1; y >= 0; --y) stream.WriteBuffer(ScanLine(y), static_cast<int64_t>(rowBytes_));
}
