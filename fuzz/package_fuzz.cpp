// Fuzz target for the package reader and the settings readers: the bytes
// are a show package (what follows the engine, from the directory at its
// fixed offset), opened as the configuration dialog opens it. Every
// directory line is read as a number, and every pointer with its length
// copied out; every settings line is read as a text, a flag and a number,
// and the settings the show reads by name are looked up. Reading may fail
// only with the class library's exceptions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "platform/headless/headless_platform.h"
#include "show/package.h"
#include "vcl/SysUtils.h"

namespace {

// Keys the show looks up by name before anything else.
constexpr const char* kShowKeys[] = {"AudioNo", "VideoScr", "ImageScr", "AudioEnabled", "BgImgCount", "BgEnabled",
                                     "NumberOfLogos", "StartUpImage", "VidHSize", "VidVSize", "Quality"};

void ReadEveryLine(const TStringList& list, bool extract, TShowPackage& package) {
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& line = list[i];
    const std::string key = line.substr(0, line.find('='));
    ReadValue(list, key);
    ReadFlag(list, key);
    try {
      ReadNumber(list, key);
    } catch (const EConvertError&) {
    }
    // Pointer keys and their lengths, as the elements pair them.
    if (!extract) continue;
    for (const auto& [pointer, length] : {std::pair{"Pointer", "Size"}, std::pair{"Pointer", "Count"},
                                          std::pair{"Image", "SizeImage"}, std::pair{"Mask", "SizeMask"}}) {
      const size_t at = key.find(pointer);
      if (at == std::string::npos) continue;
      std::string lengthKey = key;
      if (std::string(pointer) == "Pointer") {
        lengthKey.replace(at, 7, length);
      } else {
        lengthKey = length + key.substr(at + std::char_traits<char>::length(pointer));
      }
      try {
        package.ExtractToMemory(key, lengthKey);
      } catch (const EConvertError&) {
      } catch (const EReadError&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scr = fuzzfiles::WriteAt("Fuzz.scr", kPackageOffset, data, size);
  platform::HeadlessOptions options;
  options.modulePath = scr;
  static platform::HeadlessPlatform* headless = new platform::HeadlessPlatform(options);
  (void)headless;
  TShowPackage package;
  try {
    package.OpenPackage(TPackageSide::psDialog);
  } catch (const EConvertError&) {
    return 0;
  } catch (const EStreamError&) {
    return 0;
  }
  ReadEveryLine(package.DirectoryList, true, package);
  ReadEveryLine(package.SettingsList, false, package);
  for (const char* key : kShowKeys) {
    try {
      ReadNumber(package.SettingsList, key);
    } catch (const EConvertError&) {
    }
  }
  package.ClosePackage();
  return 0;
}
