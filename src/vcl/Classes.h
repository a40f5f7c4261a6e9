#pragma once
// Streams, string lists and component ownership: the Classes unit of the
// class library, as far as the engine uses it.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class File;
}

namespace classes_detail {

// An allocator whose resize() leaves new elements of trivial types
// uninitialised (default-initialised), for buffers that are written whole
// right after they grow: a value-initialising resize would first fill every
// byte with zero, a full pass over memory the caller overwrites at once.
template <class T>
class DefaultInitAllocator : public std::allocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace classes_detail

// A sequence of bytes with a position. Read/Write transfer what they can;
// ReadBuffer/WriteBuffer transfer all or throw.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Size() const = 0;
  int64_t Position() const { return position_; }
  // Any position is accepted, as the class library does; a read there
  // transfers nothing.
  void SetPosition(int64_t position);

  // Throws EReadError "Stream read error" unless count bytes were read.
  void ReadBuffer(void* buffer, int64_t count);
  // Throws EWriteError "Stream write error" unless count bytes were written.
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies count bytes from source's position into this stream, in pieces of
  // at most 61440 bytes. A count of 0 copies the whole source from position
  // 0. Throws EReadError before anything is allocated or written when the
  // source holds fewer than count bytes from its position, or when count is
  // negative. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  static constexpr int64_t kMaxCopyPiece = 61440;

 protected:
  virtual void PositionChanged() {}
  int64_t position_ = 0;
};

// Bytes in memory; grows on write. Bytes that growing adds (SetSize, a write
// beyond the end) are zero. Shrinking, Clear included, keeps the memory for
// later growth; SetCapacity gives it back.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size);
  void Clear();
  // The bytes held in memory, never fewer than Size(). Growing the size up
  // to it neither allocates nor moves Memory().
  int64_t Capacity() const { return static_cast<int64_t>(data_.capacity()); }
  // Holds memory for at least capacity bytes; a value below Capacity()
  // gives memory back down to max(capacity, Size()). Content and position
  // are kept. Negative counts as 0.
  void SetCapacity(int64_t capacity);
  // SetSize for a caller that writes every new byte at once: bytes beyond
  // the old size are left unspecified instead of zeroed, so a stream whose
  // Capacity() already holds size touches no memory here.
  void SetSizeForOverwrite(int64_t size);
  const uint8_t* Memory() const { return data_.data(); }
  uint8_t* Memory() { return data_.data(); }
  // Loads the whole of source (from position 0); position ends at 0.
  void LoadFromStream(TStream& source);

 private:
  std::vector<uint8_t, classes_detail::DefaultInitAllocator<uint8_t>> data_;
};

enum class TFileMode {
  fmOpenReadExclusive,  // read only, not shared with any other opener
  fmOpenRead,           // read only, shared for reading
  fmCreate,             // created or emptied
};

// A file on disk. Opening failures throw EFOpenError "Cannot open file %s",
// creation failures EFCreateError "Cannot create file %s".
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::unique_ptr<platform::File> file_;
  int64_t filePosition_ = 0;  // where the OS file pointer stands
};

// Text lines. LoadFromStream reads every byte from the stream's position to
// its end, stops at the first zero byte, and splits at CR, LF or CR LF.
class TStringList {
 public:
  void LoadFromStream(TStream& stream);
  void LoadFromText(std::string_view text);
  void Clear() {
    lines_.clear();
    names_.clear();
  }
  void Add(std::string line) {
    lines_.push_back(std::move(line));
    names_.clear();
  }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Index of the first line whose text before its first "=" equals name,
  // ignoring letter case (ASCII and the ANSI code page's letters); -1 when
  // none. Lines without "=" define nothing. A long list (a show of
  // thousands of pictures) is searched through an index of its keys, built
  // at the first search after a change.
  int IndexOfName(std::string_view name) const;
  // Everything after the first "=" of that line, unchanged; empty when no
  // line defines name.
  std::string Values(std::string_view name) const;

 private:
  // A long list (a show's settings hold some 14 lines a picture) is looked
  // up through an index of its names' hashes (of the names folded to
  // capitals), sorted, built at the first lookup: a show of thousands of
  // pictures reads its settings in time proportional to their number, not
  // to its square.
  static constexpr size_t kIndexedLines = 64;
  struct TName {
    uint64_t hash;
    int index;
  };
  std::vector<std::string> lines_;
  mutable std::vector<TName> names_;  // empty until the first lookup
};

// Ownership as far as the engine needs it: an owner frees the components it
// owns, newest first, when it is destroyed; a component destroyed earlier
// leaves its owner's list.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // The components it owns, in the order they were made; index is within
  // 0 .. ComponentCount() - 1.
  TComponent* Component(int index) const { return components_[static_cast<size_t>(index)]; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
  std::string name_;
};
