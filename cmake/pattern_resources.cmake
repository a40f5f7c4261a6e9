# Writes the resource script of the pattern dissolve's eight brushes:
# bitmap resources "BRUSH0" to "BRUSH7", 8 x 8 pixels, one bit a pixel
# (colour 0 black, 1 white), made from the pattern rows of the effect unit
# so that the two cannot differ.
#   cmake -DSOURCE=src/show/bgeffect.cpp -DOUTPUT=patterns.rc -P pattern_resources.cmake
# A bitmap resource is a BMP file without its 14-byte file header: the
# 40-byte info header, the colour table, then the rows from the bottom up,
# each padded to 4 bytes. The script writes its bytes as 16-bit words.
file(READ "${SOURCE}" text)
string(REGEX MATCH "kPatternRows\\[8\\]\\[8\\] = {([^;]*)};" table "${text}")
if(NOT table)
  message(FATAL_ERROR "${SOURCE} has no kPatternRows[8][8] table")
endif()
string(REGEX MATCHALL "0x[0-9A-Fa-f][0-9A-Fa-f]" rows "${CMAKE_MATCH_1}")
list(LENGTH rows count)
if(NOT count EQUAL 64)
  message(FATAL_ERROR "kPatternRows in ${SOURCE} has ${count} rows, not 64")
endif()

# Info header: size 40, width 8, height 8 (bottom-up), 1 plane, 1 bit,
# no compression, 32 bytes of rows, no resolution, 2 colours used.
set(header "40, 0, 8, 0, 8, 0, 1, 1, 0, 0, 32, 0, 0, 0, 0, 0, 2, 0, 2, 0")
# Colour table: black (0, 0, 0, 0) and white (255, 255, 255, 0).
set(colours "0x0000, 0x0000, 0xFFFF, 0x00FF")

set(out "// Made by cmake/pattern_resources.cmake from ${SOURCE}; do not edit.\n")
foreach(k RANGE 7)
  set(words "")
  foreach(y 7 6 5 4 3 2 1 0)
    math(EXPR index "${k} * 8 + ${y}")
    list(GET rows ${index} row)
    # A 1 in the table is black, colour 0.
    math(EXPR bits "(~${row}) & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND words ", ${bits}, 0")
  endforeach()
  string(APPEND out "BRUSH${k} 2\nBEGIN\n  ${header},\n  ${colours}${words}\nEND\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${out}")
# Unchanged output keeps its time, so nothing is compiled again.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
