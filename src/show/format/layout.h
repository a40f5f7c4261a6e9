#pragma once
// Where the parts of a show package lie in the file, shared by the engine's
// package reader, the packer's writer and inspect. The engine's executable
// ends before kPackageOffset; the directory's text lines start there and end
// at the first zero byte; the embedded files follow from kFirstFileOffset
// (later when the directory needs more room); the settings block, its
// sections divided by kSectionSeparator lines, runs from the directory's
// "DataPointer" to the end of the file.

#include <cstdint>
#include <string_view>

namespace format {

// The fixed offset of the package directory (620000, set once for the
// build in CMakeLists.txt: the engine's size check uses it too).
inline constexpr int64_t kPackageOffset = ZEMBRA_PACKAGE_OFFSET;
// The room a package keeps for its directory and its zero byte; a directory
// that needs more takes further rooms of this size.
inline constexpr int64_t kDirectoryRoom = 10000;
inline constexpr int64_t kFirstFileOffset = kPackageOffset + kDirectoryRoom;
// The line between two sections of the settings block: 43 asterisks.
inline constexpr std::string_view kSectionSeparator = "*******************************************";
// The sections of the settings block, 1..kSettingsSections in the order
// of the block.
inline constexpr int kSettingsSections = 10;

}  // namespace format
