#pragma once
// The class library's exception classes and the few SysUtils routines the
// engine uses. Every error of the system is one of these, carrying the
// class library's message text.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Base of every exception the engine raises or shows. Message() is the text
// the error display shows (followed by a full stop there).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // The class name as the "Application Error" box names it.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

#define ZEMBRA_EXCEPTION_CLASS(Name, Base)                     \
  class Name : public Base {                                   \
   public:                                                     \
    using Base::Base;                                          \
    const char* ClassName() const override { return #Name; }   \
  }

ZEMBRA_EXCEPTION_CLASS(EConvertError, Exception);
ZEMBRA_EXCEPTION_CLASS(EStreamError, Exception);
ZEMBRA_EXCEPTION_CLASS(EFilerError, EStreamError);
ZEMBRA_EXCEPTION_CLASS(EReadError, EFilerError);
ZEMBRA_EXCEPTION_CLASS(EWriteError, EFilerError);
ZEMBRA_EXCEPTION_CLASS(EFOpenError, EStreamError);
ZEMBRA_EXCEPTION_CLASS(EFCreateError, EStreamError);
ZEMBRA_EXCEPTION_CLASS(ERegistryException, Exception);
ZEMBRA_EXCEPTION_CLASS(EOutOfMemory, Exception);
ZEMBRA_EXCEPTION_CLASS(EInvalidOperation, Exception);

// The class library's message texts; %s stands for one inserted text.
namespace vcltext {
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kReadError = "Stream read error";
inline constexpr std::string_view kWriteError = "Stream write error";
inline constexpr std::string_view kFOpenError = "Cannot open file %s";
inline constexpr std::string_view kFCreateError = "Cannot create file %s";
inline constexpr std::string_view kRegGetDataFailed = "Failed to get data for '%s'";
inline constexpr std::string_view kInvalidRegType = "Invalid data type for '%s'";
}  // namespace vcltext

// Replaces the one "%s" of a message text with arg.
std::string FormatText(std::string_view text, std::string_view arg);

// Converts text by the number rule: leading blanks, then an optional sign and
// decimal digits, or one of "$", "x", "X", "0x", "0X" and hex digits; nothing
// after the digits; decimal within int32, hex may use all 32 bits. Anything
// else throws EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);

// The same rule without the exception; false when text is not a number.
bool TryStrToInt(std::string_view text, int32_t& value);

// The int32 nearest to v: sums and products of package numbers are formed
// in 64 bits and brought back into range instead of overflowing.
constexpr int32_t ClampToInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Truncates toward zero; values outside int32 give the nearest bound and
// NaN gives 0, where a plain conversion would be undefined.
constexpr int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Folds one byte of the ANSI code page (Windows-1252) to upper case: ASCII
// letters and the accented letters of the code page.
unsigned char AnsiUpper(unsigned char c);

// Case-insensitive comparison by the code page's letters; true when equal.
bool AnsiSameText(std::string_view a, std::string_view b);
