/*
 * Resolves the export's FFmpeg and FluidSynth functions into one table of pointers, filled once
 * per process. Both public functions read the same cached result, so a failed load is not retried:
 * one hands the reason to its caller, the other ends the process.
 */
#include "render/export_calls.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dynload/library_set.h"

namespace {

// Two levels, because # does not expand its argument: a major version of 59 gives "59" here, not
// the macro's name, and joins the literal before it as libavutil.so.59.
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

// Unless ok is true, calls may be partly null.
struct Loaded {
  TExportCalls calls;
  bool ok = false;
  std::string reason;
};

Loaded Load() {
  Loaded loaded;
  platform::LibrarySet libraries(kLibraries, kLibraryCount, "the export's libraries");
  if (!libraries.Loaded()) {
    loaded.reason = libraries.Reason();
    return loaded;
  }
  TExportCalls& c = loaded.calls;
  loaded.ok = true;
// The && skips every lookup after the first failure, so Reason() below is read with no later Find
// in between.
#define ZEMBRA_EXPORT_FIND(name) loaded.ok = loaded.ok && libraries.Find(#name, c.name);
  ZEMBRA_EXPORT_CALLS(ZEMBRA_EXPORT_FIND)
#undef ZEMBRA_EXPORT_FIND
  if (!loaded.ok) loaded.reason = libraries.Reason();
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
  // On success the caller's reason is left untouched.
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
