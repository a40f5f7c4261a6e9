// zembra-render decode: comes with its unit; until then it says so and fails.

#include <cstdio>

#include "render/commands.h"

int RunDecodeCommand(int, char**) {
  std::fprintf(stderr, "zembra-render decode: not built into this version\n");
  return 2;
}
