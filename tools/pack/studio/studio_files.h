#pragma once
// What the studio's server does with files and texts: paths from the page
// resolved inside one folder, uploads written under unique names,
// thumbnails, and the manifest's fields that problems belong to.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

// A JSON string literal of text (UTF-8 passes through; controls escaped).
std::string JsonString(const std::string& text);

// The folder resolved (realpath) with a trailing slash; throws PackError
// when it is no folder.
std::string RealFolder(const std::string& folder);

// Resolves a path the page gives inside folder (resolved, with its trailing
// slash): relative, without "." or ".." parts, without a backslash or a
// control character, naming an existing regular file whose real path (links
// followed) lies inside folder. False with the reason otherwise.
bool ResolveInFolder(const std::string& folder, const std::string& path, std::string& full, std::string& why);

// The same for a folder under root (path empty: root itself); full gets it
// with a trailing slash.
bool ResolveFolderIn(const std::string& root, const std::string& path, std::string& full, std::string& why);

// The folders directly in folder that are not hidden, sorted by name.
std::vector<std::string> SubFolders(const std::string& folder);

// The picture and music files directly in folder, sorted by name.
std::vector<std::string> FolderMediaFiles(const std::string& folder);

// Reads a regular file of at most limit bytes (opened without following a
// final link only when it is the real path; callers resolve first).
bool ReadSmallFile(const std::string& path, std::string& bytes, int64_t limit = int64_t{1} << 20);

// Reads a PNG file that is written whole: it ends with its IEND chunk.
bool ReadWholePng(const std::string& path, std::string& bytes);

// Every media path of a manifest with the field it is given in:
// "background[3].picture", "track[0].file", "startup.picture", ...
std::vector<std::pair<std::string, std::string>> MediaPaths(const toml::table& manifest);

// The manifest field an inspect problem ("BgPointer3: ...") is about:
// "background[3]", "track[1]", "startup", "config", "video", "logo[0]";
// empty for the show as a whole.
std::string FieldOfPackageKey(const std::string& problem);

// A ManifestError's "<file>:<line>: <key>: <reason>" as field and text.
std::pair<std::string, std::string> ManifestProblem(const std::string& message);

// A JPEG thumbnail at most width x height of a picture's bytes (libvips).
bool MakeThumbnail(const std::string& bytes, int width, int height, std::string& jpeg);

// A name an upload may have: a plain file name (no folder, no leading dot,
// no control character, at most 200 bytes) with a picture or music
// extension.
bool UploadNameAllowed(const std::string& name, std::string& why);

// Writes bytes as a new file in folder named name, or "stem-2.ext",
// "stem-3.ext", ... when that exists; never over an existing file and never
// through a link. written gets the name used. No partial file is left.
bool WriteNewFile(const std::string& folder, const std::string& name, const std::string& bytes, std::string& written,
                  std::string& why);

// The Content-Type of a page file by its extension.
const char* ContentType(const std::string& name);
