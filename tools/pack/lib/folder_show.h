#pragma once
// A show made from a folder of photos: every picture of the folder as a
// background, sorted by the date it was taken (EXIF), then by name, every
// music file as a track, the pictures fitted to the screen with a
// transition time, effects taken in turn from a list, the first photo as
// the start-up picture and, cut to the dialog's panel, as the dialog's
// picture, and the dialog's texts from the folder's name.

#include <string>
#include <vector>

struct FolderShowOptions {
  bool shuffle = false;
  // Effect names or numbers taken in turn; empty: a CrossFade into every
  // picture. {"all"} takes every effect in number order.
  std::vector<std::string> effects;
  int transitionTime = 1500;  // ms
  int displayTime = 5000;     // ms
  std::string panZoom = "auto";  // the show's pan_zoom: "auto" or "none"
};

// The file name extensions (lower case, with the dot) taken as pictures
// and as music.
bool IsPictureFile(const std::string& name);
bool IsMusicFile(const std::string& name);

// The "DateTimeOriginal" of a JPEG's EXIF data, as "YYYY:MM:DD HH:MM:SS";
// empty when the file has none.
std::string ExifDateTaken(const std::string& path);

// The manifest text for the show of folder. Media paths are written
// relative to manifestFolder when the media lie in it, otherwise in full.
// Throws PackError when the folder cannot be read, holds no picture, or an
// effect in the list is unknown.
std::string MakeFolderManifest(const std::string& folder, const std::string& manifestFolder,
                               const FolderShowOptions& options);
