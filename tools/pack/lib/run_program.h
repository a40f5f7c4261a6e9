#pragma once
// Runs another program the packer needs (osslsigncode, makensis) without a
// shell: the arguments go to it as they are, whatever they hold, so no name
// of a file or show can change what is run.

#include <string>
#include <vector>

struct ProgramResult {
  int exitCode = -1;   // 127 when the program could not be started
  std::string output;  // its standard output and standard error together
};

// Runs argv[0] (looked up on PATH) with argv, input on its standard input.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "");

// The first line of a program's output that is neither empty nor only
// "Failed" (the reason osslsigncode and makensis give first).
std::string ReasonLine(const std::string& output);
