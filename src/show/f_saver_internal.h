#pragma once
// Pieces the element files of the saver form share among themselves.

#include <cstdint>
#include <set>
#include <string>

// The threaded timers count their interval in 16 bits: a number from the
// package is taken modulo 65536.
inline uint16_t Low16(int64_t ms) { return static_cast<uint16_t>(static_cast<uint64_t>(ms) & 0xFFFF); }

// A key with a decimal index and no leading zeros: "BgPointer" and 3 give
// BgPointer3.
inline std::string IndexedKey(const char* literal, int32_t index) {
  return literal + std::to_string(index);
}

// The extension part of a source file name: its last four characters, or
// the whole name when it is shorter, with a dot in front unless it has one.
// Only letters, digits and one leading dot may form it: anything else could
// reach outside the temporary directory or name a device. False then.
bool FileTypeExtension(const std::string& sourceName, std::string& extension);

// The temporary files of the music and the video live in the private
// temporary directory; they are deleted once their player has released them
// (and at exit, whatever is left). Deletes the file path names, if any, and
// empties path; quiet when the file is gone.
void DeleteTempFile(std::string& path);

// A music track or the clip that cannot be opened or played is skipped
// rather than ending the show: the reason is reported once per subject
// ("The music track 2", "The video clip") for the rest of the show;
// reported holds the subjects reported so far.
void ReportMediaProblemOnce(std::set<std::string>& reported, const std::string& subject,
                            const std::string& reason);
