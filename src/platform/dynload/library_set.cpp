/*
 * Stops at the first library that fails; handles opened before it stay in the list, where lookups
 * still search them in order.
 */
#include "platform/dynload/library_set.h"

#include <dlfcn.h>

namespace platform {

LibrarySet::LibrarySet(const char* const* sonames, int count, std::string what) : what_(std::move(what)) {
  for (int i = 0; i < count; ++i) {
    // RTLD_NOW makes unresolved symbols fail here; RTLD_GLOBAL offers this library's symbols to
    // those opened after it.
    void* handle = dlopen(sonames[i], RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
      reason_ = what_ + " cannot be loaded (" + sonames[i] + ")";
      return;
    }
    handles_.push_back(handle);
  }
  loaded_ = true;
}

[[gnu::noinline]] void* LibrarySet::Symbol(const char* name) {
  for (void* handle : handles_) {
    if (void* symbol = dlsym(handle, name)) return symbol;
  }
  reason_ = std::string("no function ") + name + " in " + what_;
  return nullptr;
}

}  // namespace platform
