#pragma once
// The pattern dissolve's 8 x 8 brushes as BMP files: on Windows they are
// the executable's bitmap resources "BRUSH0" to "BRUSH7", made at build
// time from the effect unit's own rows (cmake/pattern_resources.cmake).

#include <cstdint>
#include <vector>

// Reads an 8 x 8 black-and-white BMP of one bit a pixel into rows from top
// to bottom, bit 7 the leftmost pixel, 1 for black. False, rows untouched,
// for any other file: another size or depth, compression, a colour that is
// neither black nor white, or a file too short for its rows.
bool PatternRowsFromBmp(const std::vector<uint8_t>& bmp, uint8_t rows[8]);

// The effect unit's own rows of pattern k (0..7) in the same form.
const uint8_t* DissolvePatternRows(int k);
