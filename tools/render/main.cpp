// zembra-render: plays a show or one effect headless and writes pictures.

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "common/output_file.h"
#include "render/commands.h"

namespace {

// The user's first argument is matched against name; the result of run becomes the exit status.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"effect", &RunEffectCommand, "run one transition effect and write each step"},
    {"decode", &RunDecodeCommand, "decode one JPEG exactly as the engine does"},
    {"motion", &RunMotionCommand, "print the positions of a motion path"},
    {"show", &RunShowCommand, "play a show in virtual time and write frames"},
};

int Usage(FILE* out) {
  std::fprintf(out, "usage: zembra-render COMMAND [options]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
  std::fprintf(out, "\n'zembra-render COMMAND --help' describes a command's options.\n");
  // Help that was asked for goes to stdout and counts as success; usage shown after a mistake goes
  // to stderr and gives 2.
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return Usage(stdout);
  // A file being written goes again when the run is interrupted.
  outfile::CleanUpOnSignals();
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // Nothing escapes: a size too large for the memory ends the command
    // with a reason, as any other failure.
    try {
      return c.run(argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "zembra-render %s: out of memory (a smaller --size or a shorter run needs less)\n",
                   c.name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zembra-render %s: %s\n", c.name, e.what());
    }
    return 2;
  }
  std::fprintf(stderr, "zembra-render: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
