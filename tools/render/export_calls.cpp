#include "render/export_calls.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

#define ZEMBRA_STRINGIFY2(x) #x
#define ZEMBRA_STRINGIFY(x) ZEMBRA_STRINGIFY2(x)
// The sonames of the versions the headers describe; FluidSynth's comes from
// the build (its headers name no soname).
constexpr const char* kLibraries[] = {
    "libavutil.so." ZEMBRA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." ZEMBRA_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." ZEMBRA_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." ZEMBRA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." ZEMBRA_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavfilter.so." ZEMBRA_STRINGIFY(LIBAVFILTER_VERSION_MAJOR),
    ZEMBRA_FLUIDSYNTH_SONAME,
};
constexpr int kLibraryCount = static_cast<int>(sizeof kLibraries / sizeof kLibraries[0]);

struct Loaded {
  TExportCalls calls;
  bool ok = false;
  std::string reason;
};

// The symbol from the first library that has it; nullptr with the reason.
// Kept out of line: it is called once for every function.
[[gnu::noinline]] void* FindSymbol(void* const* handles, const char* name, std::string& reason) {
  for (int i = 0; i < kLibraryCount; ++i) {
    if (void* symbol = dlsym(handles[i], name)) return symbol;
  }
  reason = std::string("the export's libraries have no ") + name;
  return nullptr;
}

template <typename Function>
bool Find(void* const* handles, const char* name, Function& function, std::string& reason) {
  void* symbol = FindSymbol(handles, name, reason);
  function = reinterpret_cast<Function>(symbol);
  return symbol != nullptr;
}

Loaded Load() {
  Loaded loaded;
  void* handles[kLibraryCount] = {};
  for (int i = 0; i < kLibraryCount; ++i) {
    // Kept loaded for the rest of the program.
    handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_GLOBAL);
    if (handles[i] == nullptr) {
      loaded.reason = std::string("the export's libraries cannot be loaded (") + kLibraries[i] + ")";
      return loaded;
    }
  }
  TExportCalls& c = loaded.calls;
  std::string& r = loaded.reason;
  loaded.ok = true;
#define ZEMBRA_EXPORT_FIND(name) loaded.ok = loaded.ok && Find(handles, #name, c.name, r);
  ZEMBRA_EXPORT_CALLS(ZEMBRA_EXPORT_FIND)
#undef ZEMBRA_EXPORT_FIND
  return loaded;
}

const Loaded& TheCalls() {
  // A function's statics are made once, whichever thread comes first.
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadExportCalls(std::string& reason) {
  const Loaded& loaded = TheCalls();
  if (!loaded.ok) reason = loaded.reason;
  return loaded.ok;
}

const TExportCalls& Calls() {
  const Loaded& loaded = TheCalls();
  if (!loaded.ok) {
    std::fprintf(stderr, "zembra-render: %s\n", loaded.reason.c_str());
    std::exit(2);
  }
  return loaded.calls;
}
