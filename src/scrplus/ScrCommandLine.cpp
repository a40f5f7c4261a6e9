/*
 * Turns the program's arguments into a run mode and, where the mode needs one, a window number.
 * The parser works only on the list it is given, and input it cannot read leaves the default
 * smNone command. A separate process-wide list keeps the arguments; it must be filled before it is
 * read, because an empty list parses as configuration.
 */
#include "scrplus/ScrCommandLine.h"

#include <cctype>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A window number: blanks or a colon, then decimal digits, then only
// blanks. False when there is none or it does not fit a handle.
bool ParseWindow(std::string_view text, platform::WindowHandle& window) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // At most one colon is skipped: ":123" and " : 123" pass, while "::5" fails the digit test
  // below.
  if (i < text.size() && text[i] == ':') ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  platform::WindowHandle value = 0;
  constexpr auto kMax = std::numeric_limits<platform::WindowHandle>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so value never wraps. If the maximum were 255, a value of 25 could
    // take the digit 5, as (255 - 5) / 10 is 25, but not 6, as (255 - 6) / 10 is 24.
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return false;
  // Written only on success; after a false return the caller's window is unchanged.
  window = value;
  return true;
}

bool OnlyBlanks(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

TScrCommand ParseScrCommandLine(const std::vector<std::string>& args) {
  TScrCommand command;
  if (args.empty()) {
    command.mode = smConfig;
    return command;
  }
  std::string_view first = args[0];
  if (!first.empty() && (first[0] == '/' || first[0] == '-')) first.remove_prefix(1);
  // An empty argument or a lone "/" gives smNone, unlike an empty list.
  if (first.empty()) return command;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(first[0])));
  const std::string_view rest = first.substr(1);
  switch (letter) {
    case 's':
      // Text after the letter rejects the mode, so "/start" does not start the saver.
      if (OnlyBlanks(rest)) command.mode = smSaver;
      break;
    case 'c':
      command.mode = smConfig;
      command.ownedByForeground = true;
      break;
    case 'p':
    case 'l':
    case 'a': {
      platform::WindowHandle window = 0;
      bool found = false;
      // "/p" followed by "123" reads the second argument, while "/p:123" reads the rest of the
      // first. Without a valid number the mode stays smNone.
      if (OnlyBlanks(rest)) {
        found = args.size() > 1 && ParseWindow(args[1], window);
      } else {
        found = ParseWindow(rest, window);
      }
      if (found) {
        command.mode = letter == 'a' ? smPasswordChange : smSPreview;
        command.window = window;
      }
      break;
    }
    default:
      break;
  }
  return command;
}

namespace {
std::vector<std::string>& Arguments() {
  // Built on first use, so it is ready even for a caller that runs during static initialisation.
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
  Arguments().clear();
  // Starts at 1 to skip the program name. A null entry becomes an empty string, so later arguments
  // keep their positions.
  for (int i = 1; i < argc; ++i) Arguments().emplace_back(argv[i] != nullptr ? argv[i] : "");
}

const std::vector<std::string>& ProgramArguments() { return Arguments(); }
