#pragma once
// The JPEG control's decoding options and its exception, shared by the
// control (JpgImg.h) and its libjpeg side (JpgImg_decode.h).

#include <cstdint>

#include "vcl/SysUtils.h"

// Decoder failures: the library's own message text, or this control's.
ZEMBRA_EXCEPTION_CLASS(EJPEGException, Exception);

// Colour reduction of the result.
enum class TNumOfColors : uint8_t { _16, _256, TrueColor };
// Inverse-DCT algorithm.
enum class TDCTMethod : uint8_t { Integ, FastInteg, FloatingPoint };
// Dithering used by the colour reduction.
enum class TDither : uint8_t { None, FS, Ordered };
