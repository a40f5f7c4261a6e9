#pragma once
// Runs one of the tools (or any command line) through the shell in a test's
// folder, bounded in time so that a tool blocked on a FIFO cannot hang the
// test.

#include <string>

#include "temp_dir.h"

namespace showfixture {

struct ToolRun {
  int code = -1;    // the exit code; -1 when a signal ended it
  std::string err;  // its standard error
};

// command (a shell line) run in dir with no input, for at most 60 s; its
// standard output is dropped.
ToolRun RunTool(const TempDir& dir, const std::string& command);

}  // namespace showfixture
