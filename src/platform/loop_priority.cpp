// Thread priorities: the class library's system priorities on each OS.

#include "platform/loop.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

bool SetCurrentThreadPriority(int systemPriority) {
  if (systemPriority == 0) return true;  // every thread starts at normal
#ifdef _WIN32
  return SetThreadPriority(GetCurrentThread(), systemPriority) != 0;
#else
  // Linux keeps a nice value per thread: -15 (idle) .. 15 (time critical)
  // become nice 19 .. -20. Raising needs rights a user rarely has; the
  // thread then keeps its priority.
  int nice;
  if (systemPriority <= -15) {
    nice = 19;
  } else if (systemPriority >= 15) {
    nice = -20;
  } else {
    nice = -5 * systemPriority;
  }
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, tid, nice) == 0;
#endif
}

}  // namespace platform
