// The C++ runtime's error helpers for the Windows engine.
//
// libstdc++ raises its own errors (a string grown past max_size, a bad
// vector index, a thread the system refused) through the std::__throw_*
// functions. Its definitions construct std::logic_error and friends, whose
// copy-on-write message strings drag a second string implementation, the
// system_error category tables and a C99 printf into a static i686 build:
// about 60 KB of an executable that must end before the package offset.
// These definitions are linked first, so the library's are never pulled in.
//
// What a caller can see stays the same: each helper throws an exception
// derived from std::exception whose what() is the library's message, so the
// class library's error display shows the same text. Only the exact
// standard class is not kept; nothing in the engine catches those by type.

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// A runtime error with a message held in place: no allocation, so that it
// can also report running out of memory for a message.
class TRuntimeLibraryError final : public std::exception {
 public:
  explicit TRuntimeLibraryError(const char* text) { Append(text); }
  const char* what() const noexcept override { return text_; }

  void Append(const char* text) {
    while (*text != '\0' && length_ + 1 < sizeof text_) text_[length_++] = *text++;
    text_[length_] = '\0';
  }
  void AppendNumber(size_t value) {
    char digits[24];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char text[24];
    for (size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    Append(text);
  }

 private:
  char text_[256] = {};
  size_t length_ = 0;
};

[[noreturn]] void Raise(const char* text) { throw TRuntimeLibraryError(text); }

}  // namespace

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_bad_exception() { throw std::bad_exception(); }

void __throw_logic_error(const char* text) { Raise(text); }
void __throw_domain_error(const char* text) { Raise(text); }
void __throw_invalid_argument(const char* text) { Raise(text); }
void __throw_length_error(const char* text) { Raise(text); }
void __throw_out_of_range(const char* text) { Raise(text); }
void __throw_runtime_error(const char* text) { Raise(text); }
void __throw_range_error(const char* text) { Raise(text); }
void __throw_overflow_error(const char* text) { Raise(text); }
void __throw_underflow_error(const char* text) { Raise(text); }

// The library's range messages use only %s, %zu (size_t) and %%.
void __throw_out_of_range_fmt(const char* format, ...) {
  TRuntimeLibraryError error("");
  va_list args;
  va_start(args, format);
  char one[2] = {0, 0};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      one[0] = *p;
      error.Append(one);
      continue;
    }
    ++p;
    if (*p == 's') {
      error.Append(va_arg(args, const char*));
    } else if (*p == 'z' && p[1] == 'u') {
      ++p;
      error.AppendNumber(va_arg(args, size_t));
    } else if (*p == '%') {
      error.Append("%");
    } else {
      break;  // a conversion the library does not use: stop the text here
    }
  }
  va_end(args);
  throw error;
}

// std::thread's start and the mutexes report a refused system call so.
void __throw_system_error(int code) {
  TRuntimeLibraryError error("system error ");
  error.AppendNumber(static_cast<size_t>(code));
  if (code == EAGAIN) error.Append(": resource temporarily unavailable");
  throw error;
}

}  // namespace std
