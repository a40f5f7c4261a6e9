#pragma once
// Which engine zembra-pack build appends a show to.
//
//   (none)    the Linux engine built beside zembra-pack in a build tree
//             (<build>/tools/zembra-pack and <build>/src/engine/engine), or
//             else the one installed with it (<prefix>/libexec/zembra/engine)
//   windows   the Windows engine: the build tree's (build-win32/src/engine/
//             engine.exe beside the source tree) or the installed one
//             (<prefix>/share/zembra/windows/engine.exe)
//   PATH      that file
//
// ResolveEngine returns the path to use; for "windows" it throws PackError
// with a sentence for the user when neither engine exists.

#include <string>

// The word that names the Windows engine.
inline constexpr const char* kWindowsEngineWord = "windows";

std::string ResolveEngine(const std::string& requested);

// The folder of this program, with a trailing slash, or an empty text.
std::string OwnFolder();
