#pragma once
// The configuration dialog's picture made from a photo: the photo scaled
// with the engine's own fit ("cover") to the dialog's picture panel, its
// middle cut out, stored as a small JPEG.

#include <cstdint>
#include <vector>

// The dialog shows its picture stretched into a panel of this size.
inline constexpr int kDialogPictureWidth = 313;
inline constexpr int kDialogPictureHeight = 71;

// A baseline JPEG of width x height from the JPEG photo. Throws PackError
// when the photo does not decode.
std::vector<uint8_t> MakeDialogPicture(const std::vector<uint8_t>& photo, int width = kDialogPictureWidth,
                                       int height = kDialogPictureHeight);
