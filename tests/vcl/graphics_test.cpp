// TBitmap and TCanvas on tiny bitmaps, pixel by pixel: the raster operations,
// clipping and normalised rectangles, pattern anchoring, stretching, resizing,
// format conversion, BMP files, shapes and flood fill.

#include "vcl/Graphics.h"

#include <ostream>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace {

// Colours that the pictures below name by letter; '.' is black, '#' white.
const std::map<char, TColor> kLegend = {
    {'.', clBlack},   {'#', clWhite},   {'r', clRed},     {'g', clLime},
    {'b', clBlue},    {'a', 0x102030},  {'c', 0x405060},  {'d', 0x708090},
    {'e', 0xA0B0C0},  {'f', 0xD0E0F0},  {'h', 0x0F0F0F},  {'k', 0x336699},
};

// A bitmap drawn as rows of letters of kLegend, all rows the same length.
void Paint(TBitmap& bitmap, const std::vector<std::string>& rows,
           TPixelFormat format = pf32bit) {
  // The format is set before the size, so the new pixels are laid out in it at once. Every pixel
  // is then written, which is why a test can call Paint repeatedly on one bitmap without earlier
  // content or the canvas brush showing through.
  bitmap.SetPixelFormat(format);
  // The width comes from the first row alone, and an empty list gives a 0 x 0 bitmap. A later row
  // that is shorter would leave some pixels unpainted, and a longer one would address pixels past
  // the right edge.
  bitmap.SetSize(static_cast<int>(rows.empty() ? 0 : rows[0].size()), static_cast<int>(rows.size()));
  // kLegend.at throws std::out_of_range for a letter without a colour, so a typing error in a
  // picture ends the test instead of painting something unexpected. In an 8-bit bitmap the colour
  // kept is the nearest table entry, so Picture may give back '?' for a letter painted here.
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), kLegend.at(rows[y][x]));
}

// The bitmap as rows of letters; a colour outside the legend shows as '?'.
std::vector<std::string> Picture(const TBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) {
      char c = '?';
      // The search runs through the whole legend without stopping at a match. That gives one
      // definite letter only because no two letters share a colour; a duplicate colour added to
      // kLegend would make the later letter win and break the expected pictures.
      for (const auto& [letter, color] : kLegend)
        if (color == bitmap.Pixel(x, y)) c = letter;
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

// ---- raster operations ---------------------------------------------------

struct RopCase {
  // The instantiation also uses this as the suffix of the test's name, so it must be unique within
  // the list and made of letters, digits or underscores, which is what GoogleTest accepts.
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const RopCase& c, std::ostream* os) { *os << c.name; }
  TCopyMode mode;
  // Brush is the solid colour that stands as the pattern operand. It is given even for modes that
  // ignore the pattern, so that a mode mixing it in by mistake gives a wrong result.
  TColor source, dest, brush, expected;
};

// The fixture only binds the parameter type. Its tests run under the prefix of the instantiation,
// as Modes/RasterOperation, and so stay apart from the plain TESTs below that use the same suite
// name.
class RasterOperation : public ::testing::TestWithParam<RopCase> {};

TEST_P(RasterOperation, CombinesSourceDestinationAndPatternBitwise) {
  const RopCase& c = GetParam();
  TBitmap source, dest;
  source.SetSize(3, 2);
  dest.SetSize(3, 2);
  source.Canvas().Brush().SetColor(c.source);
  source.Canvas().FillRect(Rect(0, 0, 3, 2));
  dest.Canvas().Brush().SetColor(c.dest);
  dest.Canvas().FillRect(Rect(0, 0, 3, 2));
  // The brush changes its role here. Up to this point it supplied the fill colour of the
  // destination; from now on it is the pattern operand of Draw, so it must be set after the
  // FillRect and before the Draw.
  dest.Canvas().Brush().SetColor(c.brush);
  dest.Canvas().Draw(0, 0, source, c.mode);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dest.Pixel(x, y), c.expected) << x << "," << y;
  // The fourth byte of a device word stays clear whatever the operation.
  EXPECT_EQ(dest.DeviceLine(1)[2] >> 24, 0u);
}

// The results can be checked by hand, byte by byte: "And" is 0xF0F00F & 0x3C3C3C = 0x30300C,
// "InvertDest" turns 0x0F00F0 into 0xF0FF0F whatever the source, and "DestAndPattern" is 0x123456
// & 0x00FF0F = 0x003406. The last case casts a value to the mode type and expects the destination
// to keep 0xABCDEF.
INSTANTIATE_TEST_SUITE_P(
    Modes, RasterOperation,
    ::testing::Values(RopCase{"Copy", cmSrcCopy, 0x123456, 0xABCDEF, 0x0000FF, 0x123456},
                      RopCase{"And", cmSrcAnd, 0xF0F00F, 0x3C3C3C, 0x0000FF, 0x30300C},
                      RopCase{"Or", cmSrcPaint, 0xF0000F, 0x0C3C00, 0x0000FF, 0xFC3C0F},
                      RopCase{"InvertDest", cmDstInvert, 0x123456, 0x0F00F0, 0x0000FF, 0xF0FF0F},
                      RopCase{"SourceAndPattern", cmMergeCopy, 0xF0F0F0, 0x123456, 0x3C3C3C, 0x303030},
                      RopCase{"DestAndPattern", cmDstAndPattern, 0xF0F0F0, 0x123456, 0x00FF0F, 0x003406},
                      RopCase{"UnknownDrawsNothing", static_cast<TCopyMode>(0x00660046), 0x123456,
                              0xABCDEF, 0, 0xABCDEF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RasterOperation, CopyModeIsTheDefaultOfDrawAndCopyRect) {
  TBitmap source, dest;
  Paint(source, {"rg"});
  Paint(dest, {"bb"});
  dest.Canvas().SetCopyMode(cmSrcPaint);
  dest.Canvas().Draw(0, 0, source);
  // Red or blue is 0xFF00FF, and lime or blue is 0xFFFF00. Neither is in the legend, so both
  // pixels show as '?', and the next check looks at the number itself.
  EXPECT_EQ(Picture(dest), std::vector<std::string>({"??"}));
  EXPECT_EQ(dest.Pixel(0, 0), clRed | clBlue);
  dest.Canvas().SetCopyMode(cmSrcAnd);
  dest.Canvas().CopyRect(Rect(0, 0, 2, 1), source.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(Picture(dest), std::vector<std::string>({"rg"}));
}

// A black-and-white mask drawn with "and", then the picture with "or",
// lets the old frame show through the mask's white.
TEST(RasterOperation, MaskAndThenOrGivesTransparency) {
  TBitmap frame, mask, picture;
  Paint(frame, {"aaa"});
  Paint(mask, {"#.#"});
  Paint(picture, {".g."});
  // The "and" must come first. It keeps the frame under white and blackens it under black, and the
  // "or" then adds lime to a pixel holding 0. In the other order the lime would be mixed with the
  // frame's bits and then wiped by the black mask pixel. The picture must be black wherever the
  // mask is white, or its bits would mix with the frame there.
  frame.Canvas().Draw(0, 0, mask, cmSrcAnd);
  frame.Canvas().Draw(0, 0, picture, cmSrcPaint);
  EXPECT_EQ(Picture(frame), std::vector<std::string>({"aga"}));
}

// ---- composing through a mask --------------------------------------------

struct MaskCase {
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
  TRect dest;
  // These are the source and mask pixels that meet the top-left corner of the normalised
  // destination rectangle, before any clipping. The two are independent and may lie outside their
  // bitmaps.
  TPoint sourceOrigin, maskOrigin;
  std::vector<std::string> expected;
};

class MaskCopy : public ::testing::TestWithParam<MaskCase> {};

// The source is 3 x 2 ("acd" over "efh"), the mask 3 x 2 ("#.#" over
// "##."), the destination 4 x 3 of green.
TEST_P(MaskCopy, ShowsTheSourceUnderWhiteAndKeepsTheDestinationUnderBlack) {
  const MaskCase& c = GetParam();
  TBitmap source, mask, dest;
  Paint(source, {"acd", "efh"});
  Paint(mask, {"#.#", "##."});
  Paint(dest, {"gggg", "gggg", "gggg"});
  // A destination pixel at offset (i, j) of the rectangle reads the source at sourceOrigin + (i,
  // j) and the mask at maskOrigin + (i, j). It changes only if both of those pixels exist;
  // otherwise it keeps its green.
  dest.Canvas().MaskCopy(c.dest, source, c.sourceOrigin, mask, c.maskOrigin);
  EXPECT_EQ(Picture(dest), c.expected);
}

// In "MaskShifted" the first row reads the mask from column 1: '.' keeps green, '#' shows c, and
// the third column has no mask pixel, giving "ggcg". In "DestOffLeftTop" the visible pixel (0, 0)
// is offset (1, 1) of the rectangle, so it takes f, and its neighbour meets the mask's '.' and
// stays green. Mirrored corners name the same rectangle and do not flip the picture.
INSTANTIATE_TEST_SUITE_P(
    Rects, MaskCopy,
    ::testing::Values(
        MaskCase{"Plain", Rect(1, 1, 4, 3), Point(0, 0), Point(0, 0), {"gggg", "gagd", "gefg"}},
        MaskCase{"DestMirrored", Rect(4, 3, 1, 1), Point(0, 0), Point(0, 0), {"gggg", "gagd", "gefg"}},
        // The mask read one pixel further right: the last column has none.
        MaskCase{"MaskShifted", Rect(1, 1, 4, 3), Point(0, 0), Point(1, 0), {"gggg", "ggcg", "gegg"}},
        MaskCase{"DestOffLeftTop", Rect(-1, -1, 2, 1), Point(0, 0), Point(0, 0), {"fggg", "gggg", "gggg"}},
        MaskCase{"SourceOriginNegative", Rect(0, 0, 3, 2), Point(-1, 0), Point(0, 0),
                 {"ggcg", "gegg", "gggg"}},
        MaskCase{"MaskPartlyOutside", Rect(1, 0, 4, 2), Point(0, 0), Point(0, 1), {"gacg", "gggg", "gggg"}},
        MaskCase{"MaskWhollyOutside", Rect(0, 0, 3, 2), Point(0, 0), Point(5, 5), {"gggg", "gggg", "gggg"}},
        MaskCase{"EmptyDest", Rect(2, 1, 2, 3), Point(0, 0), Point(0, 0), {"gggg", "gggg", "gggg"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskCopy, CombinesBitByBitAndKeepsTheFourthByteClear) {
  TBitmap source, mask, dest;
  for (TBitmap* b : {&source, &mask, &dest}) b->SetSize(2, 1);
  source.Canvas().Brush().SetColor(0x123456);
  source.Canvas().FillRect(Rect(0, 0, 2, 1));
  // This mask is neither black nor white, so a single pixel takes some bits from the source and
  // some from the destination. Code that merely tested the mask for zero would pass the
  // black-and-white cases and fail here.
  mask.Canvas().Brush().SetColor(0xF0F00F);
  mask.Canvas().FillRect(Rect(0, 0, 2, 1));
  dest.Canvas().Brush().SetColor(0xABCDEF);
  dest.Canvas().FillRect(Rect(0, 0, 2, 1));
  // A destination word with its fourth byte set, as raw pixel access can
  // leave it: the result has it clear all the same.
  dest.DeviceLine(0)[1] |= 0xFF000000u;
  dest.Canvas().MaskDraw(0, 0, source, mask);
  // (D and not M) or (S and M) = 0x0B0DE0 or 0x103006.
  EXPECT_EQ(dest.Pixel(0, 0), 0x1B3DE6);
  // This is the pixel whose fourth byte was set above. Its colour must equal its neighbour's, and
  // the next check reads the raw word because a colour comparison alone need not show the stray
  // byte.
  EXPECT_EQ(dest.Pixel(1, 0), 0x1B3DE6);
  EXPECT_EQ(dest.DeviceLine(0)[1] >> 24, 0u);
}

// MaskDraw gives exactly the pixels of the composition it replaces: the
// picture "and" the mask into a scratch bitmap, the mask inverted, the
// frame "and" the inverted mask, the scratch "or" the frame.
TEST(MaskCopy, MaskDrawEqualsTheFivePassComposition) {
  // The seed is fixed, so a failing round can be repeated. The unsigned arithmetic wraps modulo
  // 2^32 by definition, and the lowest 8 bits are dropped because the low bits of such a generator
  // repeat after short periods. A call returns 0 to n - 1, so n must be positive.
  uint32_t state = 11;
  auto random = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  TBitmap picture, mask, scratch, frame, expected;
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + random(20), h = 1 + random(12);
    picture.SetSize(w, h);
    mask.SetSize(w, h);
    frame.SetSize(24, 16);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // C++ does not fix the order in which the three arguments are evaluated, so another
        // compiler may swap colour components. The check does not depend on it: both ways of
        // composing read the same bitmaps, and the number of draws stays the same.
        picture.SetPixel(x, y, RGBColor(random(256), random(256), random(256)));
        mask.SetPixel(x, y, random(2) ? clWhite : clBlack);
      }
    }
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) frame.SetPixel(x, y, RGBColor(random(256), random(256), random(256)));
    // The ranges are -8 to 21 across and -6 to 15 down, on a 24 x 16 frame. The picture, at most
    // 20 x 12, therefore hangs over each of the four edges in some positions, so clipping is
    // compared as well.
    const int px = random(30) - 8, py = random(22) - 6;
    // The frame has to be copied before MaskDraw changes it, because both compositions must start
    // from the same background.
    expected.Assign(frame);
    scratch.Assign(picture);
    scratch.Canvas().Draw(0, 0, mask, cmSrcAnd);
    TBitmap inverted;
    inverted.Assign(mask);
    // The bitmap is both source and destination here. The operation uses only the destination's
    // bits, so the source merely supplies the extent, and the mask is inverted where it is.
    inverted.Canvas().Draw(0, 0, inverted, cmDstInvert);
    // The inverted mask cuts a black hole where the mask is white, and the "or" on the next line
    // fills it. Under a white mask pixel that gives 0 or picture; under a black one the frame
    // survives the "and", and the scratch, already black there, adds nothing.
    expected.Canvas().Draw(px, py, inverted, cmSrcAnd);
    expected.Canvas().Draw(px, py, scratch, cmSrcPaint);

    frame.Canvas().MaskDraw(px, py, picture, mask);
    // Whole device words are compared instead of colours, so a difference in the fourth byte would
    // also fail.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        ASSERT_EQ(frame.DeviceLine(y)[x], expected.DeviceLine(y)[x]) << "round " << round << " at " << x << "," << y;
  }
}

// Random rectangles, origins and formats, with the source or the mask
// sometimes the destination itself, against the per-pixel rule.
TEST(MaskCopy, RandomCompositionsFollowThePerPixelRule) {
  uint32_t state = 5;
  auto random = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  const TPixelFormat formats[] = {pf8bit, pf24bit, pf32bit};
  for (int round = 0; round < 3000; ++round) {
    TBitmap source, mask, dest;
    // The destination is 24-bit in about one round of three and otherwise 32-bit. It is never
    // 8-bit, because there the stored colour would be the nearest table entry and the exact
    // per-pixel rule below could not hold.
    dest.SetPixelFormat(random(3) == 0 ? pf24bit : pf32bit);
    dest.SetSize(8, 6);
    source.SetPixelFormat(formats[random(3)]);
    // Source and mask are at most 7 x 6, narrower than the 8 x 6 destination, and are sized
    // separately. Reads beyond one of them but not the other therefore occur in many rounds.
    source.SetSize(1 + random(7), 1 + random(6));
    mask.SetPixelFormat(formats[random(3)]);
    mask.SetSize(1 + random(7), 1 + random(6));
    // An 8-bit bitmap gets greys instead of random colours. With x up to 6 and y up to 5 the value
    // is at most 6 * 30 + 5 = 185, so it fits a byte and is an exact entry of the default grey
    // ramp; Pixel then returns what was set.
    for (TBitmap* b : {&source, &mask, &dest})
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x)
          b->SetPixel(x, y, b->PixelFormat() == pf8bit ? RGBColor(x * 30 + y, x * 30 + y, x * 30 + y)
                                                       : RGBColor(random(256), random(256), random(256)));
    const int self = random(6);  // 0: the source is the destination, 1: the mask
    const TBitmap& from = self == 0 ? dest : source;
    const TBitmap& through = self == 1 ? dest : mask;
    // The corners are drawn independently, so a rectangle may be mirrored, empty, partly outside
    // or wholly outside the bitmap. The expectation works with the normalised form.
    const TRect d = Rect(random(18) - 6, random(16) - 5, random(18) - 6, random(16) - 5);
    const TPoint so = Point(random(14) - 4, random(12) - 4), mo = Point(random(14) - 4, random(12) - 4);
    TBitmap before;
    // When the destination is also the source or the mask, the result must be built from its
    // pixels as they were before the call. This copy supplies them, along with the background that
    // unchanged pixels must keep.
    before.Assign(dest);
    dest.Canvas().MaskCopy(d, from, so, through, mo);

    const TBitmap& originalSource = self == 0 ? before : source;
    const TBitmap& originalMask = self == 1 ? before : mask;
    const TRect nd = d.Normalized();
    for (int y = 0; y < dest.Height(); ++y) {
      for (int x = 0; x < dest.Width(); ++x) {
        TColor expected = before.Pixel(x, y);
        // The offsets are counted from the rectangle's own corner, not from its visible part. With
        // nd.Left = -2, the bitmap's column 0 reads source column so.X + 2; counting from the
        // clipped edge would shift the picture.
        const int sx = so.X + x - nd.Left, sy = so.Y + y - nd.Top;
        const int mx = mo.X + x - nd.Left, my = mo.Y + y - nd.Top;
        // The three conditions are: inside the rectangle, inside the source, inside the mask. They
        // are tested before any Pixel call, so the expectation itself never reads outside a
        // bitmap.
        if (x >= nd.Left && x < nd.Right && y >= nd.Top && y < nd.Bottom && sx >= 0 && sy >= 0 &&
            sx < originalSource.Width() && sy < originalSource.Height() && mx >= 0 && my >= 0 &&
            mx < originalMask.Width() && my < originalMask.Height()) {
          const TColor m = originalMask.Pixel(mx, my);
          expected = (expected & ~m) | (originalSource.Pixel(sx, sy) & m);
        }
        ASSERT_EQ(dest.Pixel(x, y), expected) << "round " << round << " pixel " << x << "," << y;
      }
    }
  }
}

// ---- clipping and normalised rectangles ----------------------------------

void MakeCheckerPattern(TBitmap& pattern);

struct ClipCase {
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
  TRect dest;
  // Unlike the origins of MaskCase, this is a full rectangle. In the cases below it is as large as
  // the destination rectangle or empty, so they test clipping without stretching.
  TRect source;
  std::vector<std::string> expected;
};

class CopyRectClipping : public ::testing::TestWithParam<ClipCase> {};

// The source is 3 x 2 ("acd" over "efh"); the destination 4 x 3 of black.
TEST_P(CopyRectClipping, CopiesTheNormalisedBandInsideBothBitmaps) {
  const ClipCase& c = GetParam();
  TBitmap source, dest;
  Paint(source, {"acd", "efh"});
  Paint(dest, {"....", "....", "...."});
  dest.Canvas().CopyRect(c.dest, source.Canvas(), c.source);
  EXPECT_EQ(Picture(dest), c.expected);
}

// "SourceNegative" shows both ends of the clipping: source columns -2 to 0 and rows -1 to 0 go to
// destination columns 0 to 2 and rows 0 to 1, and only source pixel (0, 0) exists, so the letter a
// lands at (2, 1). "DestOffLeftTop" starts at offset (1, 1) and shows "fh". Mirroring either
// rectangle leaves the picture unflipped.
INSTANTIATE_TEST_SUITE_P(
    Rects, CopyRectClipping,
    ::testing::Values(
        ClipCase{"Plain", Rect(1, 1, 4, 3), Rect(0, 0, 3, 2), {"....", ".acd", ".efh"}},
        ClipCase{"DestMirrored", Rect(4, 3, 1, 1), Rect(0, 0, 3, 2), {"....", ".acd", ".efh"}},
        ClipCase{"SourceMirrored", Rect(1, 1, 4, 3), Rect(3, 2, 0, 0), {"....", ".acd", ".efh"}},
        ClipCase{"BothMirrored", Rect(1, 3, 4, 1), Rect(3, 0, 0, 2), {"....", ".acd", ".efh"}},
        ClipCase{"DestOffLeftTop", Rect(-1, -1, 2, 1), Rect(0, 0, 3, 2), {"fh..", "....", "...."}},
        ClipCase{"DestOffRight", Rect(2, 0, 5, 2), Rect(0, 0, 3, 2), {"..ac", "..ef", "...."}},
        // Source pixels beyond the source bitmap do not exist: the
        // destination keeps its own there.
        ClipCase{"SourcePartlyOutside", Rect(0, 0, 3, 2), Rect(1, 1, 4, 3), {"fh..", "....", "...."}},
        ClipCase{"SourceNegative", Rect(0, 0, 3, 2), Rect(-2, -1, 1, 1), {"....", "..a.", "...."}},
        ClipCase{"SourceWhollyOutside", Rect(0, 0, 3, 2), Rect(5, 5, 8, 7), {"....", "....", "...."}},
        ClipCase{"EmptyDest", Rect(1, 1, 1, 3), Rect(0, 0, 3, 2), {"....", "....", "...."}},
        ClipCase{"EmptySource", Rect(0, 0, 3, 2), Rect(2, 0, 2, 2), {"....", "....", "...."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyRectClipping, DrawFarOutsideTheCoordinateRangeDrawsNothing) {
  TBitmap source, dest;
  Paint(source, {"ac"});
  Paint(dest, {"..", ".."});
  // The left edge plus the source's width of 2 is INT_MAX + 1, which an int cannot hold. A right
  // edge computed in int would overflow before it could be clipped.
  dest.Canvas().Draw(INT_MAX - 1, 0, source);
  dest.Canvas().Draw(INT_MIN, INT_MIN, source);
  // This rectangle does cover the bitmap, but its width is 2^32 - 1, beyond the range of int. It
  // is expected to draw nothing at all, not to be clipped to the visible part.
  dest.Canvas().CopyRect(Rect(INT_MIN, 0, INT_MAX, 2), source.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(Picture(dest), std::vector<std::string>({"..", ".."}));
}

TEST(CopyRectClipping, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
  TBitmap bitmap;
  Paint(bitmap, {"acde", "fh.."});
  // Columns 0 to 2 move one to the right over themselves. A plain left-to-right copy would read
  // pixels it had just written and smear the first letter into "aaaa"; the old pixels give "aacd".
  bitmap.Canvas().CopyRect(Rect(1, 0, 4, 2), bitmap.Canvas(), Rect(0, 0, 3, 2));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"aacd", "ffh."}));
  // The move now goes left, so the overlap lies on the other side and the copying order that
  // suited the step above would be the wrong one. Columns 1 to 3 of "aacd" land on 0 to 2, and the
  // last column keeps its d.
  bitmap.Canvas().CopyRect(Rect(0, 0, 3, 1), bitmap.Canvas(), Rect(1, 0, 4, 1));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"acdd", "ffh."}));
  // Whole rows shifted down over themselves, and whole rows apart.
  Paint(bitmap, {"ac", "de", "fh"});
  // Rows 0 and 1 move down by one. Copying the upper row first would overwrite "de" before it was
  // read and leave "ac" three times.
  bitmap.Canvas().CopyRect(Rect(0, 1, 2, 3), bitmap.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"ac", "ac", "de"}));
  Paint(bitmap, {"ac", "de", "fh"});
  bitmap.Canvas().CopyRect(Rect(0, 0, 2, 1), bitmap.Canvas(), Rect(0, 2, 2, 3));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"fh", "de", "fh"}));
  // Stretched onto itself: doubled from a snapshot of the left half.
  Paint(bitmap, {"ac.."});
  bitmap.Canvas().CopyRect(Rect(0, 0, 4, 1), bitmap.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"aacc"}));
}

TEST(CopyRectClipping, FillRectIsNormalisedAndClipped) {
  TBitmap bitmap;
  Paint(bitmap, {"...", "...", "..."});
  bitmap.Canvas().Brush().SetColor(clRed);
  // The corners normalise to columns 1 to 4 and rows -4 to 1, and clipping to the 3 x 3 bitmap
  // leaves columns 1 and 2 of rows 0 and 1.
  bitmap.Canvas().FillRect(Rect(5, 2, 1, -4));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({".rr", ".rr", "..."}));
}

// Random rectangles, operations and formats against the per-pixel rule of
// the canvas contract: destination offset i takes source offset
// i * sourceSize / destSize of the normalised rectangles, and only pixels
// inside both bitmaps change.
TEST(CopyRectClipping, RandomCopiesFollowThePerPixelRule) {
  uint32_t state = 7;
  auto random = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  const TCopyMode modes[] = {cmSrcCopy, cmSrcAnd, cmSrcPaint, cmDstInvert, cmMergeCopy, cmDstAndPattern};
  const TPixelFormat formats[] = {pf8bit, pf24bit, pf32bit};
  // The brush refers to this bitmap by address and does not copy it, so the pattern is declared
  // outside the loop and outlives every destination that uses it.
  TBitmap pattern;
  MakeCheckerPattern(pattern);
  for (int round = 0; round < 3000; ++round) {
    TBitmap source, dest;
    const bool self = random(5) == 0;
    dest.SetPixelFormat(random(3) == 0 ? pf24bit : pf32bit);
    dest.SetSize(8, 6);
    source.SetPixelFormat(formats[random(3)]);
    source.SetSize(1 + random(7), 1 + random(6));
    for (TBitmap* b : {&source, &dest})
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x)
          b->SetPixel(x, y, b->PixelFormat() == pf8bit ? RGBColor(x * 30 + y, x * 30 + y, x * 30 + y)
                                                       : RGBColor(random(256), random(256), random(256)));
    const TBitmap& from = self ? dest : source;
    const TRect d = Rect(random(18) - 6, random(16) - 5, random(18) - 6, random(16) - 5);
    const TRect r = Rect(random(18) - 6, random(16) - 5, random(18) - 6, random(16) - 5);
    const TCopyMode mode = modes[random(6)];
    TBitmap before;
    // The copy is the reference for untouched pixels and for the destination operand, and in the
    // rounds where the destination is its own source it also supplies the old source pixels.
    before.Assign(dest);
    dest.Canvas().Brush().SetBitmap(&pattern);
    dest.Canvas().CopyRect(d, from, r, mode);

    // Both rectangles are normalised before the mapping, so mirrored corners change neither
    // direction nor scale.
    const TRect nd = d.Normalized(), ns = r.Normalized();
    for (int y = 0; y < dest.Height(); ++y) {
      for (int x = 0; x < dest.Width(); ++x) {
        TColor expected = before.Pixel(x, y);
        // An empty source has to be excluded by name. With a width of 0 the formula below would
        // give ns.Left for every column and wrongly expect one source column spread over the
        // destination.
        if (!nd.IsEmpty() && !ns.IsEmpty() && x >= nd.Left && x < nd.Right && y >= nd.Top &&
            y < nd.Bottom) {
          // The offset is never negative here, so integer division rounds down. Three source
          // columns over five destination columns give 0, 3/5, 6/5, 9/5 and 12/5, that is source
          // columns 0, 0, 1, 1, 2.
          const int sx = ns.Left + (x - nd.Left) * ns.Width() / nd.Width();
          const int sy = ns.Top + (y - nd.Top) * ns.Height() / nd.Height();
          const TBitmap& original = self ? before : source;
          // This limit applies to every mode, even to cmDstInvert and cmDstAndPattern, whose
          // results do not use the source's colour: where the source has no pixel, the destination
          // is left alone.
          if (sx >= 0 && sy >= 0 && sx < original.Width() && sy < original.Height()) {
            const TColor sp = original.Pixel(sx, sy), dp = before.Pixel(x, y);
            // The pattern cell depends on the pixel's place in the destination bitmap, not on its
            // offset in the rectangle. Neither moving nor clipping the rectangle shifts the
            // pattern.
            const TColor pp = pattern.Pixel(x % 8, y % 8);
            switch (mode) {
              case cmSrcCopy: expected = sp; break;
              case cmSrcAnd: expected = sp & dp; break;
              case cmSrcPaint: expected = sp | dp; break;
              // The complement also sets the bits above the 24 colour bits, so they are masked off
              // to match what Pixel returns.
              case cmDstInvert: expected = ~dp & 0xFFFFFF; break;
              case cmMergeCopy: expected = sp & pp; break;
              case cmDstAndPattern: expected = dp & pp; break;
            }
          }
        }
        ASSERT_EQ(dest.Pixel(x, y), expected)
            << "round " << round << " pixel " << x << "," << y << " mode " << std::hex << mode;
      }
    }
  }
}

// ---- patterns ------------------------------------------------------------

// An 8 x 8 checker with a marked cell, so that the phase is visible.
void MakeCheckerPattern(TBitmap& pattern) {
  pattern.SetSize(8, 8);
  // Cells with an odd x + y are white, so the plain checker looks the same after a diagonal shift
  // by one. The red cell set afterwards at (0, 0) breaks that symmetry and makes a wrong anchor
  // visible.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.SetPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
  pattern.SetPixel(0, 0, clRed);
}

TEST(PatternBrush, TilesFromTheDestinationBitmapsTopLeftCorner) {
  TBitmap pattern, bitmap;
  MakeCheckerPattern(pattern);
  bitmap.SetSize(20, 19);
  bitmap.Canvas().Brush().SetBitmap(&pattern);
  // The rectangle starts at (3, 5), which is not a multiple of 8 in either direction. A pattern
  // anchored at the rectangle's corner would therefore differ from the one expected here.
  bitmap.Canvas().FillRect(Rect(3, 5, 20, 19));
  for (int y = 5; y < 19; ++y)
    for (int x = 3; x < 20; ++x) ASSERT_EQ(bitmap.Pixel(x, y), pattern.Pixel(x % 8, y % 8)) << x << "," << y;
  // 16 and 8 are multiples of 8, so this pixel meets the marked cell (0, 0) of a tile other than
  // the first.
  EXPECT_EQ(bitmap.Pixel(16, 8), clRed);
  EXPECT_EQ(bitmap.Pixel(2, 5), clWhite);  // outside the rectangle: untouched
}

TEST(PatternBrush, SourceAndDestinationPatternOperationsUseDestinationCoordinates) {
  TBitmap pattern, source, dest;
  MakeCheckerPattern(pattern);
  // The red mark is removed so that the pattern is pure black and white. "And" then either clears
  // a pixel or keeps it, and the results stay within the legend.
  pattern.SetPixel(0, 0, clBlack);
  Paint(source, {"rrr", "rrr"});
  Paint(dest, {"ggggg", "ggggg", "ggggg"});
  dest.Canvas().Brush().SetBitmap(&pattern);
  // Drawn at (1, 1): source pixel (0, 0) meets pattern cell (1, 1), black.
  dest.Canvas().Draw(1, 1, source, cmMergeCopy);
  // Row 1 meets cells (1, 1), (2, 1) and (3, 1), which are black, white and black, giving ". r ."
  // between the green edges. Row 2 has the opposite phase. The mode replaces the destination by
  // source and pattern, so black cells leave black and not green.
  EXPECT_EQ(Picture(dest), std::vector<std::string>({"ggggg", "g.r.g", "gr.rg"}));
  // The row is copied onto itself in the canvas's initial mode, which must leave it green. Only
  // the mode set on the next line brings in the pattern.
  dest.Canvas().CopyRect(Rect(0, 0, 5, 1), dest.Canvas(), Rect(0, 0, 5, 1));
  dest.Canvas().SetCopyMode(cmDstAndPattern);
  dest.Canvas().CopyRect(Rect(0, 0, 5, 1), dest.Canvas(), Rect(0, 0, 5, 1));
  // Green survives under the white cells at odd columns and is cleared under the black ones at
  // even columns. This holds although source and destination are the same row.
  EXPECT_EQ(Picture(dest)[0], ".g.g.");
}

TEST(PatternBrush, SettingAColourDropsThePatternAndAssignCopiesBoth) {
  TBitmap pattern, bitmap;
  MakeCheckerPattern(pattern);
  TBrush brush;
  brush.SetBitmap(&pattern);
  bitmap.SetSize(2, 1);
  bitmap.Canvas().Brush().Assign(brush);
  // The addresses are equal, so Assign hands over a reference to the pattern and not a copy.
  // Whoever owns the pattern must keep it alive as long as a brush uses it.
  EXPECT_EQ(bitmap.Canvas().Brush().Bitmap(), &pattern);
  bitmap.Canvas().FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
  bitmap.Canvas().Brush().SetColor(clLime);
  EXPECT_EQ(bitmap.Canvas().Brush().Bitmap(), nullptr);
  bitmap.Canvas().FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"gg"}));
}

// ---- stretching ----------------------------------------------------------

struct StretchCase {
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> source;
  TRect dest;
  std::vector<std::string> expected;  // over a 6 x 4 black destination
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, DropsOrRepeatsWholeRowsAndColumns) {
  const StretchCase& c = GetParam();
  TBitmap source, dest;
  Paint(source, c.source);
  Paint(dest, {"......", "......", "......", "......"});
  dest.Canvas().StretchDraw(c.dest, source);
  EXPECT_EQ(Picture(dest), c.expected);
}

// "Halve" maps offset i to 6i/3, so columns 0, 2 and 4 give "adf", and rows 0 and 2 are kept.
// "ClippedLeft" spans 6 columns of which 3 are visible: offsets 3, 4 and 5 map to 9/6, 12/6 and
// 15/6, that is source columns 1, 2 and 2, or "cdd". Mapping only the visible part would give
// "acd" instead.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Stretch,
    ::testing::Values(
        StretchCase{"Double", {"ac", "ef"}, Rect(0, 0, 4, 4), {"aacc..", "aacc..", "eeff..", "eeff.."}},
        StretchCase{"Halve", {"acdefh", "rgbrgb", "kkkkkk", "######"}, Rect(0, 0, 3, 2),
                    {"adf...", "kkk...", "......", "......"}},
        StretchCase{"ThreeToFive", {"acd"}, Rect(0, 0, 5, 1), {"aaccd.", "......", "......", "......"}},
        StretchCase{"RowsOnly", {"ac", "ef"}, Rect(1, 0, 3, 4), {".ac...", ".ac...", ".ef...", ".ef..."}},
        // Clipping keeps the mapping of the whole rectangle.
        StretchCase{"ClippedLeft", {"acd"}, Rect(-3, 0, 3, 1), {"cdd...", "......", "......", "......"}},
        StretchCase{"ClippedBottom", {"a", "c", "d"}, Rect(0, 1, 1, 7), {"......", "a.....", "a.....", "c....."}},
        StretchCase{"Mirrored", {"ac"}, Rect(4, 1, 0, 0), {"aacc..", "......", "......", "......"}},
        StretchCase{"ToNothing", {"ac"}, Rect(2, 2, 2, 4), {"......", "......", "......", "......"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stretch, SourceRectanglePartlyOutsideLeavesUnsourcedPixels) {
  TBitmap source, dest;
  Paint(source, {"ac"});
  Paint(dest, {"......"});
  // Source columns -1..2 onto 6 columns: -1 and 2 have no pixels.
  dest.Canvas().CopyRect(Rect(0, 0, 6, 1), source, Rect(-1, 0, 3, 1), cmSrcCopy);
  // Offsets 0 to 5 times 4/6 give 0, 0, 1, 2, 2, 3, and adding the source's left edge of -1 gives
  // columns -1, -1, 0, 1, 1, 2. Only columns 0 and 1 exist, so the outer pixels keep their black.
  EXPECT_EQ(Picture(dest), std::vector<std::string>({"..acc."}));
}

// ---- resizing and assignment ---------------------------------------------

TEST(Resize, KeepsOldPixelsTopLeftAndPaintsNewAreaWithTheBrushColour) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  // Width and height are set one after the other, so the bitmap has width 2 and height 0 in
  // between. The size must be remembered even though there are no pixels yet.
  bitmap.SetWidth(2);
  bitmap.SetHeight(1);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"##"}));  // white at first
  bitmap.SetPixel(0, 0, clRed);
  bitmap.Canvas().Brush().SetColor(clBlue);
  bitmap.Canvas().FillRect(Rect(1, 0, 2, 1));
  bitmap.SetWidth(3);
  bitmap.SetHeight(2);
  // The old row stays at the top left, and the added column and row take the blue of the current
  // brush, not the white that a new bitmap starts with.
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"rbb", "bbb"}));
  // Narrowing drops the second column for good. Widening again paints it anew with the blue brush;
  // nothing of the earlier pixels is brought back.
  bitmap.SetWidth(1);
  bitmap.SetWidth(2);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"rb", "bb"}));
  // A negative width counts as 0, and a width of 0 makes the bitmap empty although its height is
  // 3.
  bitmap.SetSize(-5, 3);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(Resize, SizesBeyondTheAddressableRefuseWithoutChange) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  // 2^20 x 2^20 pixels of 4 bytes are 2^42 bytes, a product that 32-bit arithmetic would reduce to
  // 0. The size has to be worked out in a wider type and refused before the old pixels or
  // dimensions are touched.
  EXPECT_THROW(bitmap.SetSize(1 << 20, 1 << 20), EOutOfMemory);
  EXPECT_THROW(bitmap.SetWidth(INT_MAX), EOutOfMemory);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 2);
}

TEST(Resize, AssignCopiesSizeFormatTableAndPixelsButNotTheCanvas) {
  TBitmap source, copy;
  Paint(source, {"ac", "ef"}, pf8bit);
  source.SetColorTable(200, clLime);
  // The index is written straight into the row, without a search for the nearest colour. Pixel (1,
  // 1) is therefore lime only if the changed table entry is used, so the check on the copy proves
  // that both table and index arrived.
  source.ScanLine(1)[1] = 200;
  copy.Canvas().Brush().SetColor(clRed);
  copy.Assign(source);
  EXPECT_EQ(copy.PixelFormat(), pf8bit);
  EXPECT_EQ(copy.ColorTable(200), clLime);
  EXPECT_EQ(Picture(copy), Picture(source));
  EXPECT_EQ(copy.Pixel(1, 1), clLime);
  EXPECT_EQ(copy.Canvas().Brush().Color(), clRed);
  source.SetPixel(0, 0, clWhite);  // the copy owns its pixels
  EXPECT_NE(copy.Pixel(0, 0), source.Pixel(0, 0));
}

// A bitmap of the same amount of memory is written over where it is (the
// old and the new pixels are never held at once); any other gets memory of
// its size. Either way the copy is the source's, and its own.
TEST(Resize, AssignOverMemoryOfTheSameSizeWritesItInPlace) {
  struct AssignCase {
    const char* name;
    int fromW, fromH;
    TPixelFormat fromFormat;
    int toW, toH;
    TPixelFormat toFormat;
    // True where both bitmaps need the same number of bytes, whatever their shape.
    bool inPlace;
  };
  // 5 x 37 and 37 x 5 device pixels are both 185 words, so that case is written in place although
  // width and height differ. "OtherFormat" has equal dimensions but needs 112 bytes a row instead
  // of 148, which calls for memory of its own.
  const AssignCase cases[] = {
      {"SameSizeAndFormat", 37, 5, pf32bit, 37, 5, pf32bit, true},
      {"SameWordsOtherShape", 5, 37, pf32bit, 37, 5, pf32bit, true},
      {"TwentyFourBitRows", 7, 3, pf24bit, 7, 3, pf24bit, true},
      {"Larger", 37, 6, pf32bit, 37, 5, pf32bit, false},
      {"OtherFormat", 37, 5, pf24bit, 37, 5, pf32bit, false},
  };
  for (const AssignCase& c : cases) {
    TBitmap source, copy;
    source.SetPixelFormat(c.fromFormat);
    source.SetSize(c.fromW, c.fromH);
    for (int y = 0; y < c.fromH; ++y)
      for (int x = 0; x < c.fromW; ++x) source.SetPixel(x, y, RGBColor(x * 5, y * 9, 77));
    copy.SetPixelFormat(c.toFormat);
    copy.SetSize(c.toW, c.toH);
    const uint8_t* before = copy.ScanLine(0);
    copy.Assign(source);
    // The address of row 0 shows whether the memory was kept. The content checks after it apply to
    // both outcomes, and the last one makes sure the copy does not share the source's memory.
    EXPECT_EQ(copy.ScanLine(0) == before, c.inPlace) << c.name;
    EXPECT_EQ(copy.Width(), c.fromW) << c.name;
    EXPECT_EQ(copy.PixelFormat(), c.fromFormat) << c.name;
    EXPECT_EQ(copy.RowBytes(), source.RowBytes()) << c.name;
    EXPECT_EQ(Picture(copy), Picture(source)) << c.name;
    EXPECT_NE(copy.ScanLine(0), source.ScanLine(0)) << c.name;
  }
}

// ---- formats -------------------------------------------------------------

TEST(PixelFormat, EightBitPixelsDrawThroughTheirColourTable) {
  TBitmap indexed, device;
  indexed.SetPixelFormat(pf8bit);
  indexed.SetSize(3, 1);
  indexed.SetColorTable(7, clRed);
  indexed.SetColorTable(8, 0x336699);
  indexed.ScanLine(0)[0] = 7;
  indexed.ScanLine(0)[1] = 8;
  indexed.ScanLine(0)[2] = 255;  // default table: grey ramp
  device.SetSize(3, 1);
  device.Canvas().Draw(0, 0, indexed);
  EXPECT_EQ(device.Pixel(0, 0), clRed);
  EXPECT_EQ(device.Pixel(1, 0), 0x336699);
  EXPECT_EQ(device.Pixel(2, 0), clWhite);
  // 0x336699 is red 0x99, green 0x66, blue 0x33: bytes 33 66 99 00 in memory.
  const uint8_t expected[4] = {0x33, 0x66, 0x99, 0x00};
  // Byte 4 is where the second pixel starts, since device pixels take four bytes each. Comparing
  // memory instead of a colour fixes the byte order itself, which Pixel alone would hide.
  EXPECT_EQ(std::memcmp(device.ScanLine(0) + 4, expected, 4), 0);
}

TEST(PixelFormat, TwentyFourBitRowsAreBlueGreenRedAndConvert) {
  TBitmap rgb, device;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(2, 1);
  EXPECT_EQ(rgb.RowBytes(), 8);  // 6 bytes padded to 4
  uint8_t* row = rgb.ScanLine(0);
  const uint8_t bytes[6] = {0x11, 0x22, 0x33, 0xFF, 0x00, 0x80};
  std::memcpy(row, bytes, 6);
  // The stored bytes 11 22 33 are blue, green and red, so the arguments of RGBColor, which begin
  // with red, appear in reverse order.
  EXPECT_EQ(rgb.Pixel(0, 0), RGBColor(0x33, 0x22, 0x11));
  device.SetSize(2, 1);
  device.Canvas().Draw(0, 0, rgb);
  EXPECT_EQ(device.Pixel(1, 0), RGBColor(0x80, 0x00, 0xFF));
  // Converting in place keeps the colours.
  rgb.SetPixelFormat(pf32bit);
  EXPECT_EQ(rgb.Pixel(0, 0), RGBColor(0x33, 0x22, 0x11));
  // The grey nearest to red 0x33, green 0x22, blue 0x11 is 0x22, their mean: it differs by 0x11, 0
  // and 0x11. The conversion loses colour, so it comes last.
  rgb.SetPixelFormat(pf8bit);  // nearest entries of the grey ramp
  EXPECT_EQ(rgb.Pixel(0, 0), RGBColor(0x22, 0x22, 0x22));
}

// Rows are converted four pixels at a time with the rest one by one: every
// start column and length gives each pixel its own bytes, and nothing
// beyond the copied run changes.
TEST(PixelFormat, TwentyFourBitRowsConvertAtAnyStartAndLength) {
  TBitmap rgb, device;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(13, 2);
  for (int y = 0; y < 2; ++y) {
    uint8_t* row = rgb.ScanLine(y);
    // The factor 37 is odd, so the 39 bytes of a row are all different modulo 256, and the second
    // row is shifted by 101. A pixel built from neighbouring bytes or from the other row therefore
    // shows up.
    for (int i = 0; i < 13 * 3; ++i) row[i] = static_cast<uint8_t>(7 + 37 * i + 101 * y);
  }
  for (int from = 0; from < 5; ++from) {
    // With 13 columns the lengths run from 0 to 13, covering no pixels at all, fewer than four,
    // whole groups of four and each possible remainder. Length 0 is an empty rectangle and must
    // leave the lime untouched.
    for (int count = 0; count <= 13 - from; ++count) {
      device.SetSize(13, 2);
      device.Canvas().Brush().SetColor(clLime);
      // The bitmap is reused and SetSize with the same size keeps its pixels, so it has to be
      // filled again before each copy. Otherwise pixels of an earlier run could pass for copied
      // ones or spoil the lime check.
      device.Canvas().FillRect(Rect(0, 0, 13, 2));
      device.Canvas().CopyRect(Rect(from, 0, from + count, 2), rgb, Rect(from, 0, from + count, 2));
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 13; ++x) {
          const uint8_t* p = rgb.ScanLine(y) + x * 3;
          const bool copied = x >= from && x < from + count;
          ASSERT_EQ(device.Pixel(x, y), copied ? RGBColor(p[2], p[1], p[0]) : clLime)
              << "from " << from << " count " << count << " at " << x << "," << y;
          // A conversion that loads four bytes for a three-byte pixel picks up the next pixel's
          // blue byte here. It must be cleared, which the colour check above need not notice.
          ASSERT_EQ(device.DeviceLine(y)[x] >> 24, 0u);
        }
      }
    }
  }
}

TEST(PixelFormat, OperationsOnNonDeviceDestinations) {
  TBitmap rgb, mask;
  Paint(rgb, {"acd", "efh"}, pf24bit);
  Paint(mask, {"#.#"});
  rgb.Canvas().Draw(0, 1, mask, cmSrcAnd);
  // The mask has one row and is drawn at row 1, so only "efh" is combined: white keeps e and h,
  // and black clears f.
  EXPECT_EQ(Picture(rgb), std::vector<std::string>({"acd", "e.h"}));
  rgb.Canvas().Brush().SetColor(clRed);
  rgb.Canvas().FillRect(Rect(2, 0, 3, 2));
  rgb.Canvas().StretchDraw(Rect(0, 0, 2, 1), mask);
  // The three mask columns shrink to two, with offsets 0 and 3/2 = 1 giving white and black. This
  // replaces a and c in row 0, while the red column lies outside the rectangle.
  EXPECT_EQ(Picture(rgb), std::vector<std::string>({"#.r", "e.r"}));
}

// ---- BMP files -------------------------------------------------------------

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // The lowest byte goes first, as BMP files store numbers: the value 40 in 4 bytes becomes 28 00
  // 00 00 in hexadecimal.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file written field by field. pixel(x, y) gives the bytes of one
// pixel (1 or 3); rows are padded with 0xEE so that padding is seen to be
// skipped.
struct BmpFields {
  int32_t width = 3;
  int32_t height = 2;
  uint16_t bits = 24;
  // Top-down files are marked by a negative height in the header. The height field of this struct
  // stays positive, and MakeBmp changes the sign.
  bool topDown = false;
  // For 8-bit files 0 means a full table of 256 entries. Other depths get no table, whatever this
  // says.
  uint32_t colorsUsed = 0;
  // The value is written to the header and used for the offset of the pixels. The header's 40
  // bytes are written even when it is smaller; when it is larger, zeros fill the difference.
  uint32_t infoSize = 40;
  uint16_t planes = 1;
  uint32_t compression = 0;
  // Added to the correct offset of the pixels. A negative value makes the header point into
  // itself; a positive one leaves a gap filled with zeros.
  int64_t pixelOffsetDelta = 0;
  size_t truncateBy = 0;
  char magic = 'B';
};

// For pixel (1, 1) this is 0x204060 + 0x050000 = 0x254060, which MakeBmp stores as blue 0x25,
// green 0x40, red 0x60. Each of the small pictures' pixels gets its own colour, so swapped rows or
// columns are noticed.
uint32_t SampleColor(int x, int y) { return 0x102030u * static_cast<uint32_t>(x + 1) + 0x050000u * static_cast<uint32_t>(y); }

std::vector<uint8_t> MakeBmp(const BmpFields& s) {
  const int bytesPerPixel = s.bits / 8;
  // Rows are rounded up to a multiple of 4 bytes: three 24-bit pixels take 9 bytes, and (9 + 3) /
  // 4 * 4 = 12, which leaves 3 pad bytes.
  const int rowBytes = (s.width * bytesPerPixel + 3) / 4 * 4;
  const uint32_t entries = s.bits == 8 ? (s.colorsUsed ? s.colorsUsed : 256) : 0;
  // A negative delta becomes a large unsigned number, and the addition wraps back to the intended
  // result: 14 + 40 - 20 gives 34.
  const uint32_t offset = 14 + s.infoSize + 4 * entries + static_cast<uint32_t>(s.pixelOffsetDelta);
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(s.magic));
  out.push_back('M');
  Put(out, offset + static_cast<uint32_t>(rowBytes * s.height), 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, s.infoSize, 4);
  Put(out, static_cast<uint32_t>(s.width), 4);
  Put(out, static_cast<uint32_t>(s.topDown ? -s.height : s.height), 4);
  Put(out, s.planes, 2);
  Put(out, s.bits, 2);
  Put(out, s.compression, 4);
  Put(out, 0, 4);
  Put(out, 2835, 4);
  Put(out, 2835, 4);
  Put(out, s.colorsUsed, 4);
  Put(out, 0, 4);
  while (out.size() < 14 + s.infoSize) out.push_back(0);
  // At most 256 entries are written even if more are claimed; the next loop fills the rest of the
  // claimed table with zeros. The components stay separate only up to i = 85, where blue reaches
  // 255. Beyond that blue carries into green, so a test that checks colours should keep its table
  // short.
  for (uint32_t i = 0; i < entries && i < 256; ++i) Put(out, 0x00010203u * i, 4);  // b=3i g=2i r=i
  while (out.size() < offset) out.push_back(0);
  for (int i = 0; i < s.height; ++i) {
    // The loop counts rows in file order and y is the row of the picture. In a bottom-up file of
    // height 2 the first stored row is y = 1.
    const int y = s.topDown ? i : s.height - 1 - i;
    for (int x = 0; x < s.width; ++x) {
      if (s.bits == 8) {
        // The index tells both the column and the row. It stays unambiguous for heights up to 10
        // and must not pass 255.
        out.push_back(static_cast<uint8_t>(10 * x + y));
      } else {
        const uint32_t c = SampleColor(x, y);  // stored blue, green, red
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
      }
    }
    for (int p = s.width * bytesPerPixel; p < rowBytes; ++p) out.push_back(0xEE);
  }
  // The header is already complete, so it still promises the bytes cut off here. truncateBy must
  // not exceed the size of the file built so far.
  out.resize(out.size() - s.truncateBy);
  return out;
}

void LoadBytes(TBitmap& bitmap, const std::vector<uint8_t>& bytes, int64_t lead = 0) {
  TMemoryStream stream;
  // Bytes in front of the file show that offsets in the header count from the stream's position at
  // the call, not from the start of the stream.
  std::vector<uint8_t> lead_bytes(static_cast<size_t>(lead), 0x55);
  stream.WriteBuffer(lead_bytes.data(), lead);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(lead);
  bitmap.LoadFromStream(stream);
  // The file ends with its last row, so a complete load leaves the stream exactly at its end, last
  // pad bytes included.
  EXPECT_EQ(stream.Position(), stream.Size());
}

class BmpOrientation : public ::testing::TestWithParam<bool> {};

TEST_P(BmpOrientation, TwentyFourBitRowsLandTopToBottomWithoutPadding) {
  BmpFields fields;
  fields.width = 3;  // 9 bytes a row, 3 bytes of padding
  fields.height = 2;
  fields.topDown = GetParam();
  TBitmap bitmap;
  LoadBytes(bitmap, MakeBmp(fields), /*lead=*/7);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint32_t c = SampleColor(x, y);
      EXPECT_EQ(bitmap.Pixel(x, y), RGBColor(c & 0xFF, (c >> 8) & 0xFF, c >> 16)) << x << "," << y;
    }
}

TEST_P(BmpOrientation, EightBitPixelsIndexTheFilesColourTable) {
  BmpFields fields;
  fields.width = 5;  // 5 bytes a row, padded to 8
  fields.height = 3;
  fields.bits = 8;
  // The indices used run from 0 to 10 * 4 + 2 = 42, inside the 50 entries of the file. What lies
  // beyond them is checked through ColorTable(50) at the end.
  fields.colorsUsed = 50;
  fields.topDown = GetParam();
  TBitmap bitmap;
  LoadBytes(bitmap, MakeBmp(fields));
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap.RowBytes(), 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const int i = 10 * x + y;
      EXPECT_EQ(bitmap.ScanLine(y)[x], i);
      EXPECT_EQ(bitmap.Pixel(x, y), i < 50 ? RGBColor(i, 2 * i, 3 * i) : clBlack) << x << "," << y;
    }
  EXPECT_EQ(bitmap.ColorTable(49), RGBColor(49, 98, 147));
  EXPECT_EQ(bitmap.ColorTable(50), clBlack);  // entries beyond the file's
}

INSTANTIATE_TEST_SUITE_P(Rows, BmpOrientation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TopDown" : "BottomUp"; });

TEST(BmpFile, SaveAndLoadRoundTripEveryFormat) {
  for (TPixelFormat format : {pf8bit, pf24bit, pf32bit}) {
    TBitmap original, loaded;
    Paint(original, {"acdr", "efhg"}, format == pf8bit ? pf32bit : format);
    if (format == pf8bit) {
      // The picture is painted in 32 bits and then reduced to the grey ramp. Changing the first
      // four entries and pointing row 0 at them afterwards mixes file colours with ramp colours,
      // so the round trip fails if the table is not saved.
      original.SetPixelFormat(pf8bit);
      for (int i = 0; i < 4; ++i) original.SetColorTable(i, kLegend.at("acdr"[i]));
      for (int x = 0; x < 4; ++x) original.ScanLine(0)[x] = static_cast<uint8_t>(x);
    }
    TMemoryStream stream;
    original.SaveToStream(stream);
    // Saving leaves the position behind the written file, and loading starts wherever the stream
    // stands, so it must be rewound.
    stream.SetPosition(0);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.PixelFormat(), format);
    EXPECT_EQ(Picture(loaded), Picture(original)) << format;
  }
}

struct BadBmp {
  const char* name;
  // Shown by the test runner instead of the case's bytes.
  friend void PrintTo(const BadBmp& c, std::ostream* os) { *os << c.name; }
  BmpFields fields;
};

class MalformedBmp : public ::testing::TestWithParam<BadBmp> {};

TEST_P(MalformedBmp, ThrowsInvalidGraphicAndKeepsTheBitmap) {
  TBitmap bitmap;
  Paint(bitmap, {"ac"});
  TMemoryStream stream;
  const std::vector<uint8_t> bytes = MakeBmp(GetParam().fields);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  // A plain try block is used instead of EXPECT_THROW because the message and the class name are
  // checked too. If nothing is thrown, ADD_FAILURE reports it and the checks on the bitmap still
  // run.
  try {
    bitmap.LoadFromStream(stream);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    EXPECT_STREQ(e.ClassName(), "EInvalidGraphic");
  }
  // Picture, size and format must be those from before the call. A loader that set the format to
  // 24 bits before finishing its checks would fail on the next line.
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"ac"}));
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
}

// This lets a case in the list below be written as one expression: valid default fields with a
// change applied. The parameter is a plain function pointer, so the lambdas passed to it cannot
// capture anything.
BmpFields With(void (*change)(BmpFields&)) {
  BmpFields s;
  change(s);
  return s;
}

// Each case spoils a valid 3 x 2 file. "NegativeWidth" also sets the height to 0 so that MakeBmp
// writes no rows. "InfoHeaderPastEnd" leaves 4038 - 3900 = 138 bytes while the header claims 4014.
// "PixelsInsideHeader" points to byte 34 of 54 header bytes. "TruncatedRows" lacks only the last
// pad byte, so even the padding of the final row has to be present.
INSTANTIATE_TEST_SUITE_P(
    Headers, MalformedBmp,
    ::testing::Values(
        BadBmp{"Magic", With([](BmpFields& s) { s.magic = 'X'; })},
        BadBmp{"Planes", With([](BmpFields& s) { s.planes = 2; })},
        BadBmp{"Compressed", With([](BmpFields& s) { s.compression = 1; })},
        BadBmp{"SixteenBits", With([](BmpFields& s) { s.bits = 16; s.width = 2; })},
        BadBmp{"ShortInfoHeader", With([](BmpFields& s) { s.infoSize = 12; })},
        BadBmp{"InfoHeaderPastEnd", With([](BmpFields& s) { s.infoSize = 4000; s.truncateBy = 3900; })},
        BadBmp{"NegativeWidth", With([](BmpFields& s) { s.width = -3; s.height = 0; })},
        BadBmp{"TooManyColours", With([](BmpFields& s) { s.bits = 8; s.colorsUsed = 300; })},
        BadBmp{"PixelsInsideHeader", With([](BmpFields& s) { s.pixelOffsetDelta = -20; })},
        BadBmp{"TruncatedRows", With([](BmpFields& s) { s.truncateBy = 1; })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpFile, HeaderSizesThatCannotFitAreRefusedBeforeAllocating) {
  // A header claiming 2^31 - 1 rows of 2^31 - 1 pixels over a few bytes.
  std::vector<uint8_t> bytes = MakeBmp(BmpFields{});
  // Bytes 18 and 22 hold width and height. Rows of over 6 * 10^9 bytes times 2^31 - 1 rows come to
  // about 1.4 * 10^19, more than a signed 64-bit number holds, so simply multiplying and comparing
  // with the stream's size would not be enough.
  const uint32_t big = 0x7FFFFFFF;
  std::memcpy(&bytes[18], &big, 4);
  std::memcpy(&bytes[22], &big, 4);
  TBitmap bitmap;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
  const uint32_t three = 3, lowest = 0x80000000u;  // a height with no positive form
  std::memcpy(&bytes[18], &three, 4);
  std::memcpy(&bytes[22], &lowest, 4);
  stream.SetPosition(0);
  // The new bytes have the same length as the old and are written from position 0, so they replace
  // the first file completely.
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
  // Too short for the two headers.
  TMemoryStream tiny;
  // 20 bytes cover the first header of 14 bytes and only the start of the second; the two together
  // need 54.
  tiny.WriteBuffer(bytes.data(), 20);
  tiny.SetPosition(0);
  EXPECT_THROW(bitmap.LoadFromStream(tiny), EInvalidGraphic);
  EXPECT_TRUE(bitmap.Empty());
}

// Random header bytes: every file either loads into a bitmap whose rows lie
// inside what was read, or is refused with EInvalidGraphic.
TEST(BmpFile, RandomHeaderBytesLoadOrAreRefusedNeverOverrun) {
  for (const uint16_t bits : {8, 24}) {
    BmpFields fields;
    fields.bits = bits;
    fields.width = 5;
    fields.height = 4;
    const std::vector<uint8_t> valid = MakeBmp(fields);
    uint32_t state = bits;
    auto random = [&state] {
      state = state * 1664525u + 1013904223u;
      return state >> 8;
    };
    int loaded = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
      std::vector<uint8_t> bytes = valid;
      // Only the first 54 bytes, the two headers, are changed; table and pixels stay valid. The
      // same byte may be hit more than once, so a round changes at most three.
      for (int k = 0; k < 3; ++k) bytes[random() % 54] = static_cast<uint8_t>(random());
      TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      stream.SetPosition(0);
      TBitmap bitmap;
      try {
        bitmap.LoadFromStream(stream);
        ++loaded;
        // A loaded bitmap cannot hold more row bytes than the stream had in total. This catches a
        // width or height that was accepted without being covered by the file.
        EXPECT_LE(static_cast<int64_t>(bitmap.RowBytes()) * bitmap.Height(), stream.Size());
        // Reading the last pixel touches the end of the pixel memory, where a row length that was
        // too small would show up under a memory checker.
        if (!bitmap.Empty()) bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
      } catch (const EInvalidGraphic&) {
        ++refused;
      }
    }
    // If every round loaded, or every round was refused, the loop would have tested only one side.
    // Both counts must be positive for the test to mean anything.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
  }
}

// ---- shapes --------------------------------------------------------------

TEST(Ellipse, FillsWithTheBrushInsideAOnePixelPenOutline) {
  TBitmap bitmap;
  bitmap.SetSize(11, 9);
  bitmap.Canvas().Brush().SetColor(clBlack);
  bitmap.Canvas().FillRect(Rect(0, 0, 11, 9));
  bitmap.Canvas().Brush().SetColor(clWhite);
  bitmap.Canvas().Pen().SetColor(clRed);
  // The right and bottom edges are exclusive, so the shape covers columns 1 to 9 and rows 1 to 7,
  // with its centre at (5, 4). The checks below rest on these numbers.
  bitmap.Canvas().Ellipse(1, 1, 10, 8);
  const std::vector<std::string> picture = Picture(bitmap);
  // Nothing outside the bounding rectangle; its corners stay black.
  for (int x = 0; x < 11; ++x) {
    EXPECT_EQ(picture[0][x], '.');
    EXPECT_EQ(picture[8][x], '.');
  }
  EXPECT_EQ(picture[1][1], '.');
  EXPECT_EQ(picture[7][9], '.');
  // The middle row: outline at the rectangle's edges, brush between.
  EXPECT_EQ(picture[4], ".r#######r.");
  EXPECT_EQ(picture[4][5], '#');
  // Every white pixel is enclosed: its four neighbours are white or red.
  for (int y = 1; y < 8; ++y) {
    for (int x = 1; x < 10; ++x) {
      if (picture[y][x] != '#') continue;
      // Only the four direct neighbours count, so outline pixels may touch at their corners. The
      // loops stay within columns 1 to 9 and rows 1 to 7, which keeps each neighbour inside the
      // picture.
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        EXPECT_NE(picture[y + dy][x + dx], '.') << x << "," << y;
      }
    }
  }
  // Left-right and top-bottom symmetric.
  for (int y = 0; y < 9; ++y) {
    // Column x mirrors to 10 - x and row y to 8 - y. The picture as a whole is symmetric because
    // the rectangle leaves the same margin of one pixel on each side.
    EXPECT_EQ(picture[y], std::string(picture[y].rbegin(), picture[y].rend()));
    EXPECT_EQ(picture[y], picture[8 - y]);
  }
}

TEST(Ellipse, EmptyOrOffBitmapRectanglesDrawNothingAndHugeOnesAreClipped) {
  TBitmap bitmap;
  Paint(bitmap, {"...", "..."});
  bitmap.Canvas().Ellipse(1, 1, 1, 2);
  bitmap.Canvas().Ellipse(10, 10, 20, 20);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"...", "..."}));
  // The bitmap lies deep inside this shape, so only the white brush shows and the outline is far
  // away. Squares of such radii are about 10^12, beyond 32-bit arithmetic.
  bitmap.Canvas().Ellipse(-1000000, -1000000, 1000000, 1000000);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"###", "###"}));
}

TEST(Line, RunsUpToButNotIncludingItsEndAndMovesThePen) {
  TBitmap bitmap;
  Paint(bitmap, {"#####", "#####", "#####", "#####"});
  TCanvas& canvas = bitmap.Canvas();
  canvas.MoveTo(0, 0);
  canvas.LineTo(4, 0);
  EXPECT_EQ(canvas.PenPos(), Point(4, 0));
  canvas.LineTo(4, 3);
  canvas.MoveTo(0, 3);
  canvas.LineTo(3, 0);
  // The first line covers columns 0 to 3, and its missing end pixel (4, 0) is drawn as the start
  // of the second, which stops before (4, 3). The diagonal sets (0, 3), (1, 2) and (2, 1) and
  // leaves out (3, 0), which is black already.
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({".....", "##.#.", "#.##.", ".####"}));
}

TEST(Line, EndsFarOutsideAreClippedWithoutWalkingTheWholeLine) {
  TBitmap bitmap;
  Paint(bitmap, {"###", "###", "###"});
  bitmap.Canvas().Pen().SetColor(clRed);
  bitmap.Canvas().MoveTo(INT_MIN, 1);
  // The distance is 2^32 - 1, which an int cannot hold, and visiting each point would take over
  // four billion steps. The second line runs upwards, so the reversed direction is covered too.
  bitmap.Canvas().LineTo(INT_MAX, 1);
  bitmap.Canvas().MoveTo(1, INT_MAX);
  bitmap.Canvas().LineTo(1, INT_MIN);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"#r#", "rrr", "#r#"}));
}

// ---- flood fill ----------------------------------------------------------

TEST(FloodFill, StopsAtAOnePixelLineEvenDiagonal) {
  TBitmap bitmap;
  bitmap.SetSize(12, 10);  // white
  TCanvas& canvas = bitmap.Canvas();
  // Both ends lie outside the bitmap, so the line crosses every row and leaves no gap at the edges
  // through which the fill could run.
  canvas.MoveTo(-1, 11);  // a steep diagonal from bottom-left to top-right
  canvas.LineTo(9, -1);
  canvas.Brush().SetColor(clBlack);
  canvas.FloodFill(0, 0, clBlack, fsBorder);
  // Everything above-left of the line is black; below-right stays white.
  EXPECT_EQ(bitmap.Pixel(0, 0), clBlack);
  EXPECT_EQ(bitmap.Pixel(11, 9), clWhite);
  EXPECT_EQ(bitmap.Pixel(11, 0), clWhite);
  int white = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) white += bitmap.Pixel(x, y) == clWhite;
  // The bounds are loose on purpose: of 120 pixels a fair share must stay white, without fixing
  // which pixels the line takes.
  EXPECT_GT(white, 30);
  EXPECT_LT(white, 90);
  // Each row is black up to the line, then white to the right edge.
  for (int y = 0; y < 10; ++y) {
    // The two loops pass over one black run and then one white run. If black appeared again after
    // white, because of a leak or a missed pixel, x would stop short of 12.
    int x = 0;
    while (x < 12 && bitmap.Pixel(x, y) == clBlack) ++x;
    while (x < 12 && bitmap.Pixel(x, y) == clWhite) ++x;
    EXPECT_EQ(x, 12) << "row " << y;
  }
}

// Random walls, including concave pockets and spirals of open pixels: the
// fill paints exactly the 4-connected component of the seed, as a plain
// breadth-first search finds it.
TEST(FloodFill, PaintsExactlyTheSeedsComponentOnRandomWalls) {
  const int width = 41, height = 29;
  uint32_t state = 12345;
  // A call returns 15 bits taken from the upper half of the state. The fixed seed makes each round
  // repeatable.
  auto random = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 20; ++round) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);  // white
    std::vector<std::string> walls(height, std::string(width, ' '));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (static_cast<int>(random() % 100) < 30 + round) {
          walls[y][x] = '#';
          bitmap.SetPixel(x, y, clBlack);
        }
    const int seedX = static_cast<int>(random() % width), seedY = static_cast<int>(random() % height);
    // The seed is opened even if a wall was placed there, since a seed on the border would paint
    // nothing and waste the round.
    walls[seedY][seedX] = ' ';
    bitmap.SetPixel(seedX, seedY, RGBColor(1, 2, 3));  // any colour but black is open
    // A vector with a running index serves as the queue. Nothing is removed, so it ends up holding
    // the whole component in the order of discovery.
    std::vector<std::pair<int, int>> queue = {{seedX, seedY}};
    std::vector<std::string> reached = walls;
    reached[seedY][seedX] = 'o';
    for (size_t i = 0; i < queue.size(); ++i) {
      // The pair is copied, not referenced: push_back below may move the vector's memory, and a
      // reference into it would then be invalid.
      const auto [x, y] = queue[i];
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height || reached[ny][nx] != ' ') continue;
        // A pixel is marked when it enters the queue, not when it is taken out, so it can be
        // entered only once.
        reached[ny][nx] = 'o';
        queue.push_back({nx, ny});
      }
    }
    bitmap.Canvas().Brush().SetColor(clBlack);
    bitmap.Canvas().FloodFill(seedX, seedY, clBlack, fsBorder);
    // The fill colour is the border colour, so walls and filled pixels look alike afterwards.
    // Black is therefore expected wherever the map holds '#' or 'o', and any other colour where it
    // is still blank.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(bitmap.Pixel(x, y) == clBlack, reached[y][x] != ' ')
            << "round " << round << " at " << x << "," << y;
  }
}

// Long rows with few walls, in a border colour other than black: the fill
// runs along whole rows and stops at each single border pixel wherever it
// lies, also where a pixel differs from the border only in one bit or only
// in the fourth byte (which does not count).
TEST(FloodFill, LongOpenRunsStopAtEveryBorderPixel) {
  const int width = 203, height = 7;
  // Rows are written as raw device words here, so the border is needed in that form; clRed itself
  // is passed to FloodFill.
  const uint32_t border = ColorToDevice(clRed);
  uint32_t state = 99;
  auto random = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 60; ++round) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    std::vector<std::string> reached(height, std::string(width, ' '));
    for (int y = 0; y < height; ++y) {
      uint32_t* row = bitmap.DeviceLine(y);
      for (int x = 0; x < width; ++x) {
        const int kind = random(100);
        // The share of border pixels grows from 2 in 100 in the first rounds to 7 in 100 in the
        // last. Odd values give the plain word and even ones set the fourth byte, which must still
        // count as border.
        if (kind < 2 + round / 10) {
          row[x] = kind % 2 ? border : border | 0xFF000000u;  // border either way
          reached[y][x] = '#';
        } else {
          // Values up to 19 give a word that differs from the border in exactly one of the 24
          // colour bits; the others give any colour. A random colour may happen to equal the
          // border, so the next line flips its lowest bit to keep the map true.
          row[x] = kind < 20 ? border ^ (1u << random(24)) : static_cast<uint32_t>(random(1 << 24));
          if (row[x] == border) row[x] ^= 1;
        }
      }
    }
    const int seedX = random(width), seedY = random(height);
    // A seed on the border would paint nothing, so such a round is skipped. The map must be
    // complete before this test.
    if (reached[seedY][seedX] == '#') continue;
    std::vector<std::pair<int, int>> queue = {{seedX, seedY}};
    reached[seedY][seedX] = 'o';
    for (size_t i = 0; i < queue.size(); ++i) {
      const auto [x, y] = queue[i];
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height || reached[ny][nx] != ' ') continue;
        reached[ny][nx] = 'o';
        queue.push_back({nx, ny});
      }
    }
    bitmap.Canvas().Brush().SetColor(clRed);
    bitmap.Canvas().FloodFill(seedX, seedY, clRed, fsBorder);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(bitmap.Pixel(x, y) == clRed, reached[y][x] != ' ')
            << "round " << round << " at " << x << "," << y;
  }
}

TEST(FloodFill, ColourOtherThanTheBorderAndSurfaceFills) {
  TBitmap bitmap;
  Paint(bitmap, {"##.##", "r#.#r", "##.##"});
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clRed);
  canvas.FloodFill(0, 0, clBlack, fsBorder);  // also through the red pixel
  // The fill stops only at black. It covers the pixel that was already red as well, and the black
  // column keeps it away from the right half.
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"rr.##", "rr.#r", "rr.##"}));
  canvas.Brush().SetColor(clLime);
  canvas.FloodFill(4, 0, clWhite, fsSurface);
  // A surface fill spreads over the seed's own colour, here white, and stops at anything else. The
  // red pixel at (4, 1) therefore stays, and the two lime corners are joined through column 3.
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"rr.gg", "rr.gr", "rr.gg"}));
  // A seed on the border, outside the bitmap, or a surface fill with its
  // own colour paints nothing.
  canvas.FloodFill(2, 1, clBlack, fsBorder);
  canvas.FloodFill(-1, 0, clBlack, fsBorder);
  canvas.FloodFill(3, 0, clLime, fsSurface);
  EXPECT_EQ(Picture(bitmap), std::vector<std::string>({"rr.gg", "rr.gr", "rr.gg"}));
}

TEST(FloodFill, WorksOnEightBitBitmapsThroughTheirColourTable) {
  TBitmap bitmap;
  Paint(bitmap, {"#.#", "#.#"}, pf8bit);  // grey ramp: black and white exist
  bitmap.Canvas().Brush().SetColor(clRed);  // not in the table: nearest grey
  bitmap.Canvas().FloodFill(0, 0, clBlack, fsBorder);
  // The exact grey is left open, since it depends on the table search. It is enough that the left
  // column changed evenly and that the black column protected the right one.
  EXPECT_NE(bitmap.Pixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.Pixel(0, 1), bitmap.Pixel(0, 0));
  EXPECT_EQ(bitmap.Pixel(2, 0), clWhite);
}

}  // namespace

namespace {

// ---- attached pixels ------------------------------------------------------

TEST(AttachedPixels, DrawingWritesTheLentMemoryRowByRowAndLeavesItsPadding) {
  // 3 x 2 pixels in rows of 5 words, as a window's surface may be.
  std::vector<uint32_t> memory(10, 0xABCDEFu);
  TBitmap frame;
  // The last argument is the distance between rows in bytes: 5 words of 4 bytes, of which the
  // bitmap uses 3. The memory still belongs to the vector, so it must not be freed or reallocated
  // while attached.
  frame.AttachPixels(memory.data(), 3, 2, 5 * 4);
  EXPECT_EQ(frame.AttachedPixels(), memory.data());
  EXPECT_EQ(frame.Width(), 3);
  EXPECT_EQ(frame.RowBytes(), 20);
  // Directly after attaching, the whole bitmap counts as changed, before anything has been drawn.
  EXPECT_EQ(frame.Changed(), Rect(0, 0, 3, 2));
  TBitmap source;
  Paint(source, {"rgb", "abc"});
  // Whole rows of equal width: the path that copies them as one run.
  frame.Canvas().Draw(0, 0, source);
  EXPECT_EQ(Picture(frame), (std::vector<std::string>{"rgb", "abc"}));
  // Words 3 and 4 of each row, which are indices 3, 4, 8 and 9 of the vector, lie outside the
  // bitmap. A copy that took both rows as one run without regard to the row distance would
  // overwrite some of them.
  for (int x = 3; x < 5; ++x) {
    EXPECT_EQ(memory[static_cast<size_t>(x)], 0xABCDEFu);
    EXPECT_EQ(memory[static_cast<size_t>(5 + x)], 0xABCDEFu);
  }
  // Row 1 starts at word 5, not at word 3, and holds the letter a in device form.
  EXPECT_EQ(memory[5], ColorToDevice(kLegend.at('a')));
  TBitmap mask;
  Paint(mask, {"#.#", "..."});
  frame.Canvas().Draw(0, 0, mask, cmSrcAnd);
  EXPECT_EQ(Picture(frame), (std::vector<std::string>{"r.b", "..."}));

  // A copy of it owns its pixels, in rows of its own width.
  TBitmap copy;
  copy.Assign(frame);
  EXPECT_EQ(copy.AttachedPixels(), nullptr);
  // The copy needs 3 pixels of 4 bytes a row. It takes over neither the 20-byte distance nor the
  // lent memory.
  EXPECT_EQ(copy.RowBytes(), 12);
  EXPECT_EQ(Picture(copy), Picture(frame));

  // A resize keeps the top-left pixels in memory of the bitmap's own.
  frame.SetSize(2, 2);
  EXPECT_EQ(frame.AttachedPixels(), nullptr);
  EXPECT_EQ(Picture(frame), (std::vector<std::string>{"r.", ".."}));
  // The vector keeps its ten words, so its memory is overwritten where it lies. The picture must
  // not change, which shows that the resized bitmap no longer reads from it.
  memory.assign(10, 0);
  EXPECT_EQ(Picture(frame), (std::vector<std::string>{"r.", ".."}));

  // Detached: its own memory, black, of the same size.
  TBitmap other;
  other.AttachPixels(memory.data(), 2, 2, 5 * 4);
  other.DetachPixels();
  EXPECT_EQ(other.AttachedPixels(), nullptr);
  // Two pixels of 4 bytes make 8, so detaching also drops the wider row distance of the lent
  // memory.
  EXPECT_EQ(other.RowBytes(), 8);
  EXPECT_EQ(Picture(other), (std::vector<std::string>{"..", ".."}));
}

}  // namespace
