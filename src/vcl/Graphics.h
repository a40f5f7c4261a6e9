#pragma once
// Bitmaps and their canvas: the raster layer in which every frame of a show
// is composed. Pixels are combined with whole-word raster operations; in the
// device format black is all zero bits and white all one bits in the colour
// channels, so a black-and-white mask drawn with "and" followed by a picture
// drawn with "or" gives transparency.
//
// Not thread-safe: a bitmap and its canvas belong to one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

class TStream;
class TBitmap;

// A colour as red + green * 256 + blue * 65536. Only the low 24 bits count.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;

constexpr TColor RGBColor(int red, int green, int blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }

// A device pixel is one 32-bit word whose bytes in memory are blue, green,
// red and a fourth byte that every operation of this layer leaves 0.
constexpr uint32_t ColorToDevice(TColor c) {
  return static_cast<uint32_t>(BlueOf(c)) | (static_cast<uint32_t>(GreenOf(c)) << 8) |
         (static_cast<uint32_t>(RedOf(c)) << 16);
}
constexpr TColor DeviceToColor(uint32_t word) {
  return static_cast<TColor>(((word >> 16) & 0xFF) | (word & 0xFF00) | ((word & 0xFF) << 16));
}
inline constexpr uint32_t kDeviceColorMask = 0x00FFFFFF;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are exclusive. A rectangle with Right < Left or
// Bottom < Top stands for the same band as its normalised form.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  // The same band with Left <= Right and Top <= Bottom.
  TRect Normalized() const;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}
// Intersection of two rectangles (both taken as given, not normalised); empty
// rectangles come back with Right == Left or Bottom == Top.
TRect IntersectRect(const TRect& a, const TRect& b);

// pf8bit: one byte per pixel indexing a 256-entry colour table.
// pf24bit: three bytes per pixel, blue, green, red.
// pf32bit (pfDevice): one device word per pixel; everything is composed in it.
// Rows of every format start on a 4-byte boundary, as in a BMP file.
enum TPixelFormat : uint8_t { pf8bit, pf24bit, pf32bit, pfDevice = pf32bit };

// Raster operations, valued as the Windows raster-operation codes. S is the
// source, D the destination, P the destination canvas's brush (its colour,
// or its 8 x 8 pattern tiled from the destination bitmap's top-left corner).
enum TCopyMode : uint32_t {
  cmSrcCopy = 0x00CC0020,        // S
  cmSrcAnd = 0x008800C6,         // S and D
  cmSrcPaint = 0x00EE0086,       // S or D
  cmDstInvert = 0x00550009,      // not D
  cmMergeCopy = 0x00C000CA,      // S and P
  cmDstAndPattern = 0x00A000C9,  // D and P
};

enum TFillStyle : uint8_t {
  fsBorder,   // fill every 4-connected pixel that is not the given colour
  fsSurface,  // fill every 4-connected pixel that is the given colour
};

// What a canvas paints areas with. A pattern bitmap, when set, takes the
// place of the colour: its top-left 8 x 8 pixels tile the destination from
// the destination bitmap's top-left corner. The brush does not own the
// pattern bitmap; it must outlive every use of the brush.
class TBrush {
 public:
  TColor Color() const { return color_; }
  // Sets a solid colour; drops any pattern bitmap.
  void SetColor(TColor color);
  const TBitmap* Bitmap() const { return bitmap_; }
  // Sets (or with nullptr clears) the pattern; the colour is kept.
  void SetBitmap(const TBitmap* pattern) { bitmap_ = pattern; }
  // Copies colour and pattern reference.
  void Assign(const TBrush& source);

 private:
  TColor color_ = clWhite;
  const TBitmap* bitmap_ = nullptr;
};

// The pen draws lines and outlines: solid, one pixel wide.
class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color & kDeviceColorMask; }
  int Width() const { return 1; }

 private:
  TColor color_ = clBlack;
};

// Drawing on one bitmap. Every operation is clipped to the destination
// bitmap, and every copy also to its source bitmap, whatever the operation:
// nothing is read outside the source, and destination pixels with no source
// pixel are left as they are. Rectangles are normalised first (never
// mirrored). A copy mode other than the six above draws nothing.
// Scratch memory for conversions, stretching and flood fills is kept in the
// canvas and only grows, so repeated calls of one size do not allocate.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& owner);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TBitmap& Bitmap() const { return *bitmap_; }
  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  TPen& Pen() { return pen_; }
  const TPen& Pen() const { return pen_; }
  // The operation Draw, CopyRect and StretchDraw use when none is given.
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }

  // Paints rect with the brush.
  void FillRect(const TRect& rect);

  // Combines the whole of source, placed with its top-left corner at (x, y).
  void Draw(int x, int y, const TBitmap& source);
  void Draw(int x, int y, const TBitmap& source, TCopyMode mode);

  // Combines sourceRect of source into destRect. Equal sizes copy pixel for
  // pixel; otherwise destination offset i takes source offset
  // i * sourceSize / destSize along each axis, so whole rows and columns are
  // dropped or repeated; clipping does not change that mapping. A stretch
  // with a side of 2^31 or more draws nothing. source may be this canvas's
  // own bitmap; overlapping areas are read as they were before the call.
  void CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect);
  void CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect);
  void CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                TCopyMode mode);
  // The whole of source into destRect (stretched as CopyRect does).
  void StretchDraw(const TRect& destRect, const TBitmap& source);

  // Composes source into destRect through mask in one pass, bit by bit:
  // D = (D and not M) or (S and M), the fourth byte of the result clear (as
  // MaskBlt does with "copy" for set mask bits and "keep the destination"
  // for clear ones). With a black-and-white mask the source shows where the
  // mask is white and the destination stays where it is black: the same
  // pixels as drawing the source "and" the mask into a scratch bitmap, the
  // inverted mask "and" onto the destination and the scratch "or" onto it,
  // without the scratch bitmap and with one pass instead of five.
  // Destination pixel (x, y) of the normalised destRect takes the source
  // pixel at sourceOrigin + (x, y) - destRect's top-left corner and the mask
  // pixel at maskOrigin plus the same offset; nothing is stretched. Clipped
  // to the destination, the source and the mask: pixels without a source or
  // a mask pixel stay as they are. Any format for all three bitmaps; source
  // and mask may be this canvas's bitmap, overlapping areas being read as
  // they were before the call.
  void MaskCopy(const TRect& destRect, const TBitmap& source, TPoint sourceOrigin,
                const TBitmap& mask, TPoint maskOrigin);
  // The whole of source with its top-left corner at (x, y) through mask,
  // whose pixel (0, 0) meets the source's pixel (0, 0).
  void MaskDraw(int x, int y, const TBitmap& source, const TBitmap& mask);

  // The ellipse inscribed in rect (Right and Bottom exclusive): filled with
  // the brush, outlined with the pen one pixel wide. Empty rects draw nothing.
  void Ellipse(const TRect& rect);
  void Ellipse(int left, int top, int right, int bottom) { Ellipse(Rect(left, top, right, bottom)); }

  TPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y) { penPos_ = Point(x, y); }
  // A line with the pen from the pen position up to, not including, (x, y);
  // the pen position becomes (x, y). Consecutive pixels touch at least at a
  // corner, so the line bounds a 4-connected flood fill.
  void LineTo(int x, int y);

  // 4-connected fill with the brush colour starting at (x, y); see
  // TFillStyle. A seed outside the bitmap, or one that does not qualify,
  // paints nothing.
  void FloodFill(int x, int y, TColor color, TFillStyle style);

 private:
  struct Scratch;  // reusable buffers, defined where the canvas works

  TBitmap* bitmap_;
  TBrush brush_;
  TPen pen_;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_{};
  std::unique_ptr<Scratch> scratch_;
};

// A picture in memory: size, pixel format, pixels (rows top to bottom) and,
// for pf8bit, a 256-entry colour table. A new bitmap is empty and pf32bit.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Resizing keeps the old pixels in the top-left corner and paints new area
  // with the canvas's brush colour; keeping size and format keeps the pixel
  // memory. Negative sizes count as 0. A size whose pixels would not fit in
  // 2^31 bytes throws EOutOfMemory.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels. To pf8bit each colour becomes its nearest entry of
  // the colour table.
  void SetPixelFormat(TPixelFormat format);

  // Makes this bitmap a copy of source: size, format, colour table, pixels.
  // The canvas (brush, pen, copy mode) stays this bitmap's own.
  void Assign(const TBitmap& source);

  // Reads a BMP file from the stream's position: BITMAPINFOHEADER (or a
  // later header that begins with it), uncompressed, 8, 24 or 32 bits,
  // bottom-up or top-down rows. Every size is checked against what the
  // stream holds before anything is allocated; a bad file throws
  // EInvalidGraphic "Bitmap image is not valid" and leaves the bitmap as it
  // was (as does EOutOfMemory when the pixels do not fit in memory). The
  // format becomes the file's (8 -> pf8bit, 24 -> pf24bit, 32 -> pf32bit).
  // From a TMemoryStream the rows are copied straight from its memory into
  // the pixels, and a file of the bitmap's own size and format reuses the
  // pixel memory; the stream's position ends after the rows either way.
  void LoadFromStream(TStream& stream);
  // Writes the bitmap as a bottom-up BMP file (8 bits with its colour table,
  // 24 or 32 bits) at the stream's position.
  void SaveToStream(TStream& stream) const;

  // Row y (0 = top) in the bitmap's format; RowBytes() bytes long.
  // y must be in 0..Height()-1.
  uint8_t* ScanLine(int y) {
    return reinterpret_cast<uint8_t*>(external_ != nullptr ? external_ : pixels_.data()) + static_cast<size_t>(y) * rowBytes_;
  }
  const uint8_t* ScanLine(int y) const {
    return reinterpret_cast<const uint8_t*>(external_ != nullptr ? external_ : pixels_.data()) +
           static_cast<size_t>(y) * rowBytes_;
  }
  // Row y as device words; only for pf32bit.
  uint32_t* DeviceLine(int y) { return reinterpret_cast<uint32_t*>(ScanLine(y)); }
  const uint32_t* DeviceLine(int y) const { return reinterpret_cast<const uint32_t*>(ScanLine(y)); }
  int RowBytes() const { return static_cast<int>(rowBytes_); }

  // Makes this bitmap what source was (size, format, colour table, pixels)
  // without copying the pixels, and source empty. The canvas stays each
  // bitmap's own.
  void TakeFrom(TBitmap& source);

  // Makes memory the bitmap does not own its pixels (pf32bit): width x
  // height device words, rowBytes bytes a row (a multiple of 4, at least
  // width * 4), whose content becomes the bitmap's. The bitmap's own pixel
  // memory is freed. A resize, a format change, Assign or a load give it
  // memory of its own again (a resize keeps the top-left pixels, as ever);
  // so does DetachPixels. The memory must outlive its use here.
  void AttachPixels(uint32_t* pixels, int width, int height, int rowBytes);
  // Own memory again, of the same size, black.
  void DetachPixels();
  // The memory attached; nullptr while the bitmap owns its pixels.
  const uint32_t* AttachedPixels() const { return external_; }

  // The colour at (x, y), through the colour table for pf8bit; clBlack
  // outside the bitmap.
  TColor Pixel(int x, int y) const;
  // Sets (x, y); outside the bitmap nothing happens. pf8bit takes the
  // nearest entry of the colour table.
  void SetPixel(int x, int y, TColor color);

  // The colour table (pf8bit); 256 entries, by default the grey ramp
  // (entry i = i, i, i).
  TColor ColorTable(int index) const { return DeviceToColor(colorTable_[index & 0xFF]); }
  void SetColorTable(int index, TColor color) { colorTable_[index & 0xFF] = ColorToDevice(color); }
  const uint32_t* DeviceColorTable() const { return colorTable_; }

  TCanvas& Canvas() { return canvas_; }
  const TCanvas& Canvas() const { return canvas_; }

  // The bounds of every pixel written since the last ClearChanged, for a
  // caller that redraws only what changed: the canvas's operations add the
  // area they draw on (clipped to the bitmap), SetPixel its pixel, and a
  // resize, format change, Assign or load the whole bitmap. Writes through
  // ScanLine or DeviceLine are not seen; such a writer calls MarkChanged.
  const TRect& Changed() const { return changed_; }
  void ClearChanged() { changed_ = TRect{}; }
  // Counts the writes Changed has seen (ClearChanged does not reset it): an
  // unchanged count means nothing was drawn on the bitmap meanwhile.
  uint64_t ChangeCount() const { return changeCount_; }
  // Adds a rectangle (clipped to the bitmap) to Changed.
  void MarkChanged(const TRect& area);

 private:
  // Gives the bitmap a size and format, keeping the top-left pixels.
  void Reallocate(int width, int height, TPixelFormat format);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf32bit;
  size_t rowBytes_ = 0;
  // Words, so that device rows are aligned. Growing leaves the new words
  // uninitialised: every path that grows it writes them all.
  using PixelWords = std::vector<uint32_t, classes_detail::DefaultInitAllocator<uint32_t>>;

  PixelWords pixels_;
  uint32_t* external_ = nullptr;  // AttachPixels' memory, used instead of pixels_
  TRect changed_;
  uint64_t changeCount_ = 0;
  uint32_t colorTable_[256];
  TCanvas canvas_;
};

ZEMBRA_EXCEPTION_CLASS(EInvalidGraphic, Exception);

namespace vcltext {
inline constexpr std::string_view kInvalidBitmap = "Bitmap image is not valid";
inline constexpr std::string_view kBitmapOutOfMemory = "Out of memory";
}  // namespace vcltext
