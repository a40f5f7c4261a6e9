#pragma once
// Signs a Windows .scr or an installer with osslsigncode (Authenticode,
// SHA-256), so that Windows names its publisher instead of "Unknown
// publisher".
//
// The certificate is a PKCS#12 file (.pfx). Its password comes from a file
// (--sign-password-file) or from the environment variable
// ZEMBRA_SIGN_PASSWORD, never from the command line: osslsigncode reads it
// from that file or from a pipe, so it shows in no process list and is
// written nowhere.
//
// The signature goes after the package: the engine reads the package's
// directory at its fixed offset and each text part up to its first zero
// byte, so a .scr is given one zero byte after its settings before it is
// signed, and the signature (which follows it) is never read as settings.
// The file is signed into a temporary file beside it, which replaces it
// only when osslsigncode succeeded.

#include <string>

inline constexpr const char* kSignPasswordVariable = "ZEMBRA_SIGN_PASSWORD";

struct SignOptions {
  std::string certificate;   // the .pfx
  std::string passwordFile;  // empty: the environment variable, or no password
  std::string description;   // the program's name in the signature
};

// Whether the file at path is a Windows program (starts with "MZ").
bool IsWindowsProgram(const std::string& path);

// package: path is a .scr (its package gets its ending zero byte first).
// Throws PackError with the reason (osslsigncode's last words).
void SignFile(const std::string& path, const SignOptions& options, bool package);
