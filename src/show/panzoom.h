#pragma once
// Pan and zoom: a background picture moves slowly through its whole time on
// screen, from the start of the transition into it to the end of the
// transition out of it. The view is a window of the frame's size onto the
// picture scaled to cover the frame (zoom 1) or more; its centre and zoom
// run in a straight line from one view to another at constant speed, at
// sub-pixel positions sampled bilinearly, in 16.16 fixed point so every
// platform draws the same bytes.
//
// Settings: BgPanZoom{n} is "auto", "none" (or missing) or the two views
// "x,y,zoom,x,y,zoom" in ten-thousandths (the centre as fractions of the
// picture, the zoom relative to covering the frame: 10000 is 1);
// BgFocus{n} "x,y" the picture's point of interest in ten-thousandths;
// BgPanZoomSpeed the fastest any point of the frame may move, in
// ten-thousandths of the frame's width a second (default 200: 2 %).
//
// "auto" follows the picture's shape on the frame: a picture much taller
// than the frame pans down it, one much wider (a panorama) pans across it,
// any other zooms gently (to 1.15) towards its point of interest, in on
// even slots and out on odd ones.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "show/frame_rows.h"
#include "show/panzoom_rows.h"

class TBitmap;

inline constexpr int32_t kPanZoomUnit = 10000;
inline constexpr int32_t kDefaultPanZoomSpeed = 200;
inline constexpr int32_t kAutoZoom = 11500;  // the gentle zoom of "auto"

struct TPanZoomView {
  int32_t X = kPanZoomUnit / 2;  // the centre, across the picture
  int32_t Y = kPanZoomUnit / 2;  // and down it
  int32_t Zoom = kPanZoomUnit;
};

enum class TPanZoomMode : uint8_t { None, Auto, Path };

struct TPanZoomSetting {
  TPanZoomMode Mode = TPanZoomMode::None;
  TPanZoomView From, To;  // Path only
};

// "auto", "none", or six integers "x,y,zoom,x,y,zoom" (zoom at least 1000);
// false for anything else (the setting is then None).
bool ParsePanZoom(std::string_view text, TPanZoomSetting& setting);
// "x,y" in ten-thousandths; the middle for anything else.
void ParseFocus(std::string_view text, int32_t& x, int32_t& y);

// A view in the picture's pixels, 16.16: the centre and the picture pixels
// per frame pixel (smaller is closer).
struct TViewPx {
  int64_t CX = 0;
  int64_t CY = 0;
  int64_t Inv = 65536;
};

// The path of a picture of picW x picH on a frameW x frameH frame: from and
// to as the picture's pixels, the centre held where the view stays inside
// the picture. For "auto", focus and zoomIn choose the zoom's end.
struct TPanZoomLine {
  TViewPx From, To;
};
TPanZoomLine ResolvePanZoom(const TPanZoomSetting& setting, int32_t picW, int32_t picH, int32_t frameW,
                            int32_t frameH, int32_t focusX, int32_t focusY, bool zoomIn);

// Shortens line (towards its start) so that no point of the frame moves
// faster than speed ten-thousandths of frameW a second over lengthMs.
TPanZoomLine CapPanZoom(const TPanZoomLine& line, int32_t frameW, int32_t frameH, int32_t speed,
                        int64_t lengthMs);

// The view at progress p (0..65536) along line.
TViewPx ViewAt(const TPanZoomLine& line, int64_t p);

// Draws picture (pfDevice) as seen through view into frame (pfDevice, its
// size is the frame's), bilinearly; with dither every pixel is mapped onto
// the palette display's colour cube.
void RenderView(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame);
// The same in the plain loops alone, whatever the processor has: the bytes
// RenderView's vector loops (panzoom_rows.h) must give.
void RenderViewPlain(const TBitmap& picture, const TViewPx& view, bool dither, TBitmap& frame);

// Where the frame's pixels fall in the picture along one axis: the two
// picture pixels each lies between and the weight of the second (0..255).
struct TViewTap {
  int32_t first, second;
  uint32_t weight;
};

#ifndef _WIN32
// RenderView a row at a time: the rows of the frame a view of a picture
// gives, each drawn when asked for, from tables worked out once. Row y
// holds exactly the bytes RenderView writes into the frame's row y. (Not
// in the Windows engine, which draws every view whole.)
class TViewRows final : public TFrameRows {
 public:
  // The view of picture (which must live, unchanged, while rows are
  // asked for) on a frame of frameWidth x frameHeight; fast: through the
  // vector loops where the processor has them.
  void Reset(const TBitmap& picture, const TViewPx& view, int frameWidth, int frameHeight, bool dither,
             bool fast = true);
  // Frame row y (0..frameHeight) into out (frameWidth pixels).
  void RowInto(int y, uint32_t* out);
  // The same into a row of its own.
  const uint32_t* Row(int y) override;

 private:
  const TBitmap* picture_ = nullptr;
  int fw_ = 0;
  int fh_ = 0;
  bool dither_ = false;
  bool blank_ = true;  // no picture to draw: black rows
  bool vector_ = false;
  std::vector<TViewTap> across_, down_;
  // A row of the picture's width, of which the columns the frame reaches
  // are mixed down.
  std::vector<uint32_t> column_;
  std::vector<uint32_t> left_, right_;
  std::vector<uint16_t> byteWeights_;
  std::vector<uint32_t> row_;  // Row's
  panzoom_rows::TAcross plan_;
};
#endif

// A picture on the move: its pixels, its line, when it started and how long
// it is on screen (StartMs < 0: not started yet).
struct TMovingPicture {
  std::shared_ptr<TBitmap> Picture;  // pfDevice; null: the picture stands still
  // The picture's caption where it stands on the screen (null: none): it is
  // blended over every view of the picture, so it moves in and out with it.
  std::shared_ptr<const struct TPlacedCaption> Caption;
  TPanZoomLine Line;
  int64_t StartMs = -1;
  int64_t LengthMs = 1;
  bool Active() const { return Picture != nullptr; }
  // The view at nowMs (the start before StartMs, the end after its time).
  TViewPx ViewAtTime(int64_t nowMs) const;
};
