#pragma once
// PackageWriter assembles a screen saver file: the engine executable, zero
// bytes up to the directory offset, the package directory (text lines ended
// by one zero byte), filler up to the first embedded file, the embedded files
// without gaps in the order they were added, and the settings block, whose
// lines are grouped into their sections and separated by lines of 43
// asterisks. The writer computes every pointer and length itself; tests and
// the packer may override any directory or settings line to plant faults.
// The embedded files are not held in memory: each goes, as it is added, to
// a spool file (a temporary file without a name, gone with the writer or
// the process), and Write copies them from there into the output at their
// offsets, so a package of any size takes a few buffers of memory.
//
// Typical use:
//   PackageWriter w;
//   w.AddFile("BgPointer0", "BgSize0", jpegBytes);
//   w.AddSetting("BgEnabled", "true");
//   w.Write(enginePath, outPath);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pack/lib/input_files.h"
#include "pack/lib/pack_error.h"
#include "show/format/layout.h"

class PackageWriter {
 public:
  // The directory starts at this fixed file offset; the engine must end
  // before it.
  static constexpr int64_t kDirectoryOffset = format::kPackageOffset;
  // Room reserved for the directory text and its zero byte; a directory
  // that does not fit (a show of hundreds of pictures) gets as many more
  // such rooms as it needs, and the files start after them.
  static constexpr int64_t kDirectoryRoom = format::kDirectoryRoom;
  static constexpr int64_t kFirstFileOffset = format::kFirstFileOffset;
  // Separates the sections of the settings block.
  static constexpr std::string_view kSectionSeparator = format::kSectionSeparator;

  // Embeds bytes as the next file. The directory gets pointerKey=<offset>
  // and lengthKey=<length> lines in the order of the calls.
  void AddFile(std::string pointerKey, std::string lengthKey, std::string_view bytes);
  void AddFile(std::string pointerKey, std::string lengthKey, const std::vector<uint8_t>& bytes);

  // Sets a directory line. A key the writer computes ("DataPointer", a
  // file's pointer or length) gets value instead of the computed one, at its
  // place; any other key is appended after the computed lines. Matching
  // ignores letter case.
  void SetDirectory(std::string key, std::string value);
  // Appends a line to the directory exactly as given (any text, even one
  // without "=" or a key that is already there).
  void AddDirectoryLine(std::string raw);
  // Byte written between the directory's zero byte and the first embedded
  // file; zero by default. The engine never reads it.
  void SetFiller(uint8_t filler) { filler_ = filler; }
  // The first room for the directory and its zero byte, kDirectoryRoom by
  // default; a directory that does not fit still gets more rooms of
  // kDirectoryRoom bytes. A room large enough for every line to come keeps
  // the first file's offset fixed while lines are still being added.
  void SetDirectoryRoom(int64_t room) { room_ = room; }

  // Sets a settings line. An existing line of the same key (ignoring case)
  // gets the new value at its place; otherwise the line joins the end of
  // its key's section (unknown keys form a last section of their own).
  void AddSetting(std::string key, std::string value);
  // Appends a line after every section exactly as given; nothing is
  // replaced, so a key added this way a second time is a real duplicate.
  void AddSettingsLine(std::string raw);

  // Remembers a file the show is packed from: Write refuses to write over
  // it and checks that it did not change before the package is written.
  void AddInput(InputIdentity input) { inputs_.push_back(std::move(input)); }
  const std::vector<InputIdentity>& Inputs() const { return inputs_; }
  // The least offset the next embedded file gets (more when the directory
  // needs more than one room), without writing the directory out.
  int64_t NextFileOffset() const { return DataPointerAt(kFirstFileOffset); }

  // The whole file. Throws PackError when engine reaches kDirectoryOffset
  // or the file would end past kMaxPackageEnd (the engine's offsets are
  // 32-bit signed numbers).
  std::vector<uint8_t> Build(std::string_view engine) const;
  // Reads the engine from enginePath (a regular file) and writes the file
  // to outPath through a temporary file in the same folder, renamed at the
  // end: on any error no partial outPath is left and an existing one stays
  // as it was. Refuses an outPath that is not a regular file or is one of
  // the inputs (the engine included), and inputs that changed since they
  // were read.
  void Write(const std::string& enginePath, const std::string& outPath) const;

  // The directory text as Build writes it (without the zero byte).
  std::string DirectoryText() const;
  // The settings block as Build writes it.
  std::string SettingsText() const;

 private:
  struct Line {
    std::string key;  // empty for raw lines
    std::string text;
  };
  struct EmbeddedFile {
    std::string pointerKey;
    std::string lengthKey;
    int64_t spoolOffset = 0;  // where its bytes are in the spool
    int64_t length = 0;
  };
  class Spool;
  struct Layout {
    int64_t firstFileOffset = 0;
    std::string directory;
    std::string settings;
  };

  // The offsets and texts of the whole file; throws as Build does.
  Layout LayOut(size_t engineSize) const;
  // Writes the file for engine to fd, through write.
  void WriteTo(const std::function<void(const void*, size_t)>& write, std::string_view engine, const Layout& layout) const;

  // Where the first embedded file starts: kFirstFileOffset, or later when
  // the directory needs more room.
  int64_t FirstFileOffset() const;
  int64_t DataPointerAt(int64_t firstFileOffset) const;
  std::string DirectoryTextAt(int64_t firstFileOffset) const;

  std::vector<EmbeddedFile> files_;
  // Shared by copies of the writer: it is only appended to, and each copy
  // knows where its own files are.
  std::shared_ptr<Spool> spool_;
  std::vector<Line> directoryOverrides_;  // keyed overrides and extra lines
  std::vector<Line> settings_[12];        // 1..10 sections, 11 unknown keys; 0 unused
  std::vector<std::string> settingsTail_;
  std::vector<InputIdentity> inputs_;
  std::map<std::string, std::pair<int, size_t>> settingIndex_;  // upper-case key: section, line
  uint8_t filler_ = 0;
  int64_t room_ = kDirectoryRoom;
};

// Writes bytes to path through a temporary file beside it that is renamed
// over path at the end; mode gives the permission bits. Throws PackError
// naming path, also when path exists and is not a regular file; no partial
// file is left behind.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode);
// The same with the content written by fill, through the write function it
// is given (which throws PackError when the disk refuses); a PackError from
// fill leaves no file either.
using FileFill = std::function<void(const std::function<void(const void*, size_t)>& write)>;
void WriteFileAtomically(const std::string& path, const FileFill& fill, unsigned mode);
