#pragma once
// Pieces the element files of the saver form share among themselves.

#include <cstdint>
#include <set>
#include <string>

#include "show/show_keys.h"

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
