#pragma once
// PNG files for zembra-render: frames are written as 24-bit RGB PNGs, and
// pictures given to the commands are read into 24-bit bitmaps.

#include <string>

#include "vcl/Graphics.h"

// Writes bitmap (any pixel format) as an 8-bit-per-channel RGB PNG. Throws
// EFCreateError "Cannot create file %s" when the file cannot be written.
void SavePng(const TBitmap& bitmap, const std::string& fileName);

// Reads a PNG of any colour type and depth into bitmap as pf24bit: palettes
// and grey expand to RGB, 16-bit channels drop to 8, and transparency is
// composed over black. Throws EFOpenError "Cannot open file %s" when the file
// cannot be opened and EInvalidGraphic (with libpng's reason) when it is not
// a readable PNG; bitmap is then unchanged.
void LoadPng(TBitmap& bitmap, const std::string& fileName);

// True when the file starts with the PNG signature.
bool IsPngFile(const std::string& fileName);
