#pragma once
// LibrarySet opens a set of shared libraries together and looks functions up
// in each in turn. The libraries stay loaded for the rest of the program: the
// functions found are kept in tables of plain pointers.

#include <string>
#include <vector>

namespace platform {

class LibrarySet {
 public:
  // Opens every library by its soname. `what` names the set in the reasons
  // ("FFmpeg cannot be loaded (libavutil.so.57)", "no function sws_scale in
  // FFmpeg").
  LibrarySet(const char* const* sonames, int count, std::string what);

  bool Loaded() const { return loaded_; }
  // Why opening or the last failed lookup went wrong.
  const std::string& Reason() const { return reason_; }

  // Sets `function` to the symbol of the first library that has it; false,
  // with the reason, when none has it.
  template <typename Function>
  bool Find(const char* name, Function& function) {
    void* symbol = Symbol(name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
  }

 private:
  // Kept out of line: it is called once for every function of a table.
  void* Symbol(const char* name);

  std::vector<void*> handles_;
  std::string what_;
  std::string reason_;
  bool loaded_ = false;
};

}  // namespace platform
