// zembra-render motion: comes with its unit; until then it says so and fails.

#include <cstdio>

#include "render/commands.h"

int RunMotionCommand(int, char**) {
  std::fprintf(stderr, "zembra-render motion: not built into this version\n");
  return 2;
}
