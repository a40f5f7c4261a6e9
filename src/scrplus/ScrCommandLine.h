#pragma once
// The screen-saver command line as the pack reads it. The first argument
// names the mode by one letter, upper or lower case, after "/", "-" or
// nothing: "s" saver, "c" configuration (anything may follow the letter),
// "p" or "l" preview and "a" password change, both with a window number
// after a colon or blanks (in the same argument or the next one). No
// argument is configuration without an owner; anything else is smNone.

#include <string>
#include <vector>

#include "platform/display.h"
#include "scrplus/ScrForm.h"

struct TScrCommand {
  TScrMode mode = smNone;
  // The window given with "p", "l" or "a"; 0 otherwise.
  platform::WindowHandle window = 0;
  // "c": the dialog is owned by the foreground window; no argument: by none.
  bool ownedByForeground = false;
};

// args are the arguments after the program name.
TScrCommand ParseScrCommandLine(const std::vector<std::string>& args);

// The program's arguments after its name, as the entry received them; the
// pack reads them when it starts the mode.
void SetProgramArguments(int argc, const char* const* argv);
const std::vector<std::string>& ProgramArguments();
