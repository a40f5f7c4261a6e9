#pragma once
// The package's texts are 8-bit text of the ANSI code page (Windows-1252),
// which the engine compares and shows as such; the manifest's TOML texts are
// UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

// Converts utf8 into out, or returns false with bad set to the first code
// point that has no place in the code page (0xFFFD for broken UTF-8).
bool Utf8ToAnsi(std::string_view utf8, std::string& out, uint32_t& bad);

// "U+XXXX" for an error message.
std::string CodePoint(uint32_t cp);

// A file name as the package stores it: characters outside the code page
// become "?".
std::string AnsiFileName(const std::string& utf8);
