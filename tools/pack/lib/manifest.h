#pragma once
// The show manifest: a TOML file, written for people, that names a show's
// media and options. ReadManifest turns it into the embedded files, the
// directory and the settings block of a package; docs/manifest.md describes
// the format.

#include <cstdint>
#include <functional>
#include <string>

#include "pack/lib/package_writer.h"

// A manifest that cannot be used. what() reads
// "<manifest file>:<line>: <key>: <reason>".
class ManifestError : public PackError {
 public:
  using PackError::PackError;
};

// Reads the manifest at path and adds its files, directory overrides and
// settings to writer, in package order: music tracks, configuration
// picture, start-up picture, per logo its frame pictures and then its
// masks, background pictures, video clip. Media paths are relative to the
// manifest's folder. Throws ManifestError on a TOML syntax error, an unknown
// or mistyped key, a value out of range or a media file that cannot be read.
//
// progress, when given, is called after each background picture and music
// track is read, with how many of them are read, how many there are and
// the bytes read so far.
using PackProgress = std::function<void(size_t done, size_t total, uint64_t bytes)>;
void ReadManifest(const std::string& path, PackageWriter& writer, const PackProgress& progress = {});

// The same for a manifest held in text: name stands for its file in
// messages, and media paths are relative to folder (which ends in "/", or
// is empty for the current folder). madeFromFolder: the text is
// MakeFolderManifest's, which the user never saw; its errors name the file
// at fault without a line of the text.
void ReadManifestText(const std::string& text, const std::string& name, const std::string& folder,
                      PackageWriter& writer, const PackProgress& progress = {}, bool madeFromFolder = false);

// Motion modes by name ("none", "bounce", "orbit", "ball", "lissajous",
// "sweep", "glide"); -1 for an unknown name.
int MotionModeNumber(const std::string& name);
