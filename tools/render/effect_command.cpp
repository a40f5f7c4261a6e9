// zembra-render effect: comes with its unit; until then it says so and fails.

#include <cstdio>

#include "render/commands.h"

int RunEffectCommand(int, char**) {
  std::fprintf(stderr, "zembra-render effect: not built into this version\n");
  return 2;
}
