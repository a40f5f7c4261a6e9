// zembra-render show: comes with its unit; until then it says so and fails.

#include <cstdio>

#include "render/commands.h"

int RunShowCommand(int, char**) {
  std::fprintf(stderr, "zembra-render show: not built into this version\n");
  return 2;
}
