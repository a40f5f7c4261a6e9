// Windows entry of the engine executable: the screen-saver arguments as
// Windows passes them ("/s", "/c", "/c:HWND", "/p HWND", "/a HWND", none).

#include <cstdlib>
#include <exception>

#include "platform/host_win32/host_win32_platform.h"
#include "platform/os_win32/windows_clean.h"
#include "show/engine.h"

// The default terminate handler of a static libstdc++ pulls in the C++
// name demangler (some 75 KB); the engine reports its own errors, so an
// unexpected end only needs to end.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::Win32Platform host;
  platform::SetCurrent(&host.Get());
  const int code = RunEngine(__argc, __argv);
  platform::SetCurrent(nullptr);
  return code;
}
