#include "tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace showfixture {

ToolRun RunTool(const TempDir& dir, const std::string& command) {
  // Standard error goes to a file of the folder, read and removed here, so
  // that the folder holds only what the tool wrote.
  const std::string err = dir.File("stderr.log");
  const std::string line =
      "cd '" + dir.Path() + "' && timeout 60 " + command + " 2>'" + err + "' >/dev/null </dev/null";
  const int status = std::system(line.c_str());
  ToolRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  ::unlink(err.c_str());
  return run;
}

}  // namespace showfixture
