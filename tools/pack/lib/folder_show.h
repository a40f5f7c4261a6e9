#pragma once
// A show made from a folder of photos: every picture of the folder as a
// background, sorted by the date it was taken (EXIF), then by name, every
// music file as a track, the pictures fitted to the screen with a
// transition time, effects taken in turn from a list, the first photo,
// cut to the dialog's panel, as the dialog's picture, and the dialog's
// texts from the folder's name. The show starts with its first background
// (no start-up picture).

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

// The manifest new writes into a folder, and build FOLDER reads when it is
// there.
inline constexpr const char* kFolderManifestName = "show.toml";

// A file of the folder the show leaves out, and why.
struct SkippedFile {
  std::string name;  // as in the folder, or escaped (EscapedName)
  std::string reason;
};

// The manifest text for the show of folder. Media paths are written
// relative to manifestFolder when the media lie in it, otherwise in full.
// Files it cannot use are left out and listed in skipped: a picture that
// does not decode whole (not a picture, cut short, damaged, of a format
// not read), a track that does not play, any other file (a clip, a PDF, an
// SVG), and a file whose name is not UTF-8 (a manifest cannot name it).
// Hidden files, folders and show.toml are passed over without a word.
// Throws PackError when the folder cannot be read, holds no picture that
// can be used (the message lists what was skipped), or an effect in the
// list is unknown.
// taken, when given, receives the path (folder and name) of every file the
// manifest names.
std::string MakeFolderManifest(const std::string& folder, const std::string& manifestFolder,
                               const FolderShowOptions& options, std::vector<SkippedFile>* skipped = nullptr,
                               std::vector<std::string>* taken = nullptr);

// A file name for messages: bytes that are no UTF-8 text and control
// characters written as \xNN.
std::string EscapedName(const std::string& name);
