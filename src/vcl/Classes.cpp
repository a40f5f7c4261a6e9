/*
 * Implements byte streams over memory and files, a list of text lines searched by name, and a tree
 * of owned components. The base stream builds its all-or-throw transfers and its copy on the
 * virtual Read, Write and Size, so a subclass supplies just those. Subclasses advance position_
 * themselves, by the bytes really moved. The line list fills itself from a stream and builds its
 * name index lazily; whatever changes the lines must empty that index. Components register with
 * their owner on construction and leave it on destruction, which is what ends the owner's deletion
 * loop.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "vcl/SysUtils.h"

void TStream::SetPosition(int64_t position) {
  position_ = position;
  PositionChanged();
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 never reaches Read, so an empty transfer passes with a null buffer, such as the
  // data of an empty vector.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(std::string(vcltext::kReadError));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(std::string(vcltext::kWriteError));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 rewinds the source. If the source is empty too, count stays 0, the loop below is
  // skipped and 0 is returned.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The count usually comes from a package: check it against what the
  // source really holds before anything is allocated or written.
  const int64_t available = source.Size() - source.Position();
  // With size 100 and position 40, 60 bytes are available and a count of 61 throws. A position
  // past the end makes available negative, so the same test rejects it.
  if (count < 0 || source.Position() < 0 || count > available)
    throw EReadError(std::string(vcltext::kReadError));
  // One buffer serves every piece: a count of 150000 is moved as 61440, 61440 and 27120 bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kMaxCopyPiece)));
  int64_t left = count;
  while (left > 0) {
    const int64_t piece = std::min(left, kMaxCopyPiece);
    source.ReadBuffer(buffer.data(), piece);
    WriteBuffer(buffer.data(), piece);
    left -= piece;
  }
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // Positions outside the data are legal, so they are caught here, before the subtraction and the
  // pointer arithmetic below.
  if (count <= 0 || position_ < 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::copy_n(data_.data() + position_, n, static_cast<uint8_t*>(buffer));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  // Only a gap between the old end and the position is zeroed; the rest of
  // the growth is overwritten below.
  if (position_ > Size()) SetSize(position_);
  // With 4 bytes held, position 6 and count 3, the gap step has zeroed bytes 4 and 5. This resize
  // to 9 leaves bytes 6 to 8 uninitialised, and the copy fills them. A write inside the old data
  // doesn't resize at all.
  if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
  std::copy_n(static_cast<const uint8_t*>(buffer), count, data_.data() + position_);
  position_ += count;
  return count;
}

void TMemoryStream::SetSize(int64_t size) {
  const size_t old = data_.size();
  SetSizeForOverwrite(size);
  // The allocator leaves grown bytes uninitialised, so the zeroes promised for SetSize come from
  // here alone.
  if (data_.size() > old) std::memset(data_.data() + old, 0, data_.size() - old);
}

void TMemoryStream::SetSizeForOverwrite(int64_t size) {
  size = std::max<int64_t>(size, 0);
  data_.resize(static_cast<size_t>(size));
  // Shrinking pulls the position back to the new end; growing leaves it where it is.
  if (position_ > size) position_ = size;
}

void TMemoryStream::SetCapacity(int64_t capacity) {
  // Raising the request to Size() keeps the content whole: asking for 10 while 50 bytes are held
  // gives 50.
  const size_t wanted = static_cast<size_t>(std::max<int64_t>(capacity, Size()));
  if (wanted > data_.capacity()) {
    data_.reserve(wanted);
  } else if (wanted < data_.capacity()) {
    // A fresh vector of exactly the wanted capacity: shrink_to_fit is only
    // a request.
    decltype(data_) smaller;
    smaller.reserve(wanted);
    smaller.assign(data_.begin(), data_.end());
    data_.swap(smaller);
  }
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  // Sizing comes before reading because ReadBuffer writes straight into data_. If the read throws,
  // the old content is already gone.
  SetSize(size);
  source.ReadBuffer(data_.data(), size);
  position_ = 0;
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  // The create case makes its own check and returns, because its failure has a different exception
  // type. Both read modes leave the switch for the shared check below it.
  switch (mode) {
    case TFileMode::fmOpenReadExclusive:
      file_ = platform::OpenFile(fileName, platform::FileAccess::kReadExclusive);
      break;
    case TFileMode::fmOpenRead:
      file_ = platform::OpenFile(fileName, platform::FileAccess::kReadShared);
      break;
    case TFileMode::fmCreate:
      file_ = platform::OpenFile(fileName, platform::FileAccess::kCreate);
      if (!file_) throw EFCreateError(FormatText(vcltext::kFCreateError, fileName));
      return;
  }
  if (!file_) throw EFOpenError(FormatText(vcltext::kFOpenError, fileName));
}

// Defined here because the header only forward-declares platform::File, and unique_ptr needs the
// complete type to delete it.
TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  // SetPosition only changes position_; the file pointer moves here, when a transfer needs it.
  // Sequential calls find both equal and skip the seek.
  if (filePosition_ != position_) filePosition_ = file_->Seek(position_);
  const int64_t n = file_->Read(buffer, count);
  if (n <= 0) return 0;
  position_ += n;
  filePosition_ = position_;
  return n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  if (filePosition_ != position_) filePosition_ = file_->Seek(position_);
  const int64_t n = file_->Write(buffer, count);
  if (n <= 0) return 0;
  position_ += n;
  filePosition_ = position_;
  return n;
}

int64_t TFileStream::Size() const { return file_->Size(); }

void TStringList::LoadFromStream(TStream& stream) {
  // The position may come from a package: outside the stream there is
  // nothing to read, and nothing is allocated for it.
  const int64_t size = stream.Size();
  const int64_t position = stream.Position();
  const int64_t left = position < 0 || position > size ? 0 : size - position;
  std::string text(static_cast<size_t>(left), '\0');
  const int64_t n = stream.Read(text.data(), left);
  // Read may deliver less than asked, so the text is cut to the bytes that arrived and the unused
  // filler is dropped.
  text.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  LoadFromText(text);
}

void TStringList::LoadFromText(std::string_view text) {
  lines_.clear();
  names_.clear();
  // The cut comes before splitting, so text after a zero byte yields no lines.
  if (auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break: "a\r\n\r\nb" gives "a", "" and "b". A break at the very end adds
    // no empty line, so "a\n" gives one line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

namespace {

// FNV-1a over the name folded to capitals: names that AnsiSameText finds
// equal hash equally.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ AnsiUpper(static_cast<unsigned char>(c))) * 1099511628211ull;
  return hash;
}

}  // namespace

int TStringList::IndexOfName(std::string_view name) const {
  if (lines_.size() >= kIndexedLines) {
    // names_ is mutable, so a search on a const list can write to it; concurrent first searches
    // need outside locking. Its entries hold line numbers, valid only until the lines change.
    if (names_.empty()) {
      names_.reserve(lines_.size() + 1);
      for (size_t i = 0; i < lines_.size(); ++i) {
        const size_t eq = lines_[i].find('=');
        if (eq != std::string::npos) names_.push_back({NameHash(std::string_view(lines_[i]).substr(0, eq)), static_cast<int>(i)});
      }
      // By hash, and among equal hashes by line: the first line that
      // matches is the first definition.
      std::sort(names_.begin(), names_.end(), [](const TName& a, const TName& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
      });
      // Built, even when no line defines anything.
      names_.push_back({~uint64_t{0}, -1});
    }
    const uint64_t hash = NameHash(name);
    auto it = std::lower_bound(names_.begin(), names_.end(), hash,
                               [](const TName& a, uint64_t h) { return a.hash < h; });
    for (; it != names_.end() && it->hash == hash && it->index >= 0; ++it) {
      const std::string& line = lines_[static_cast<size_t>(it->index)];
      // Different names can share a hash, so the text itself decides, and a mismatch moves on to
      // the next entry.
      if (AnsiSameText(std::string_view(line).substr(0, line.find('=')), name)) return it->index;
    }
    return -1;
  }
  // Short lists are scanned directly, with the same result as the index: of "A=1" and "a=2", the
  // first line wins.
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    const size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiSameText(std::string_view(line).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  // A missing name and a line such as "name=" both give an empty string; IndexOfName tells them
  // apart.
  if (i < 0) return {};
  const std::string& line = lines_[static_cast<size_t>(i)];
  // The line found is certain to hold "=", so find can't fail here. For "a=b=c" the value is
  // "b=c".
  return line.substr(line.find('=') + 1);
}

// The owner will call delete on this object, so it must come from new, or be destroyed before its
// owner.
TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Free the owned components newest first; each one's destructor takes it
  // out of the list.
  while (!components_.empty()) delete components_.back();
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    // The remaining siblings keep their order, which newest-first deletion relies on.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}
