// TApplication: the message loop and the error displays.

#include "vcl/Application.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/dialogs.h"
#include "platform/file.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "vcl/SysUtils.h"

TApplication* Application = nullptr;

namespace {

platform::EventLoop& CurrentLoop() {
  platform::EventLoop* loop = platform::Current().loop;
  if (loop == nullptr) throw platform::ProgramError("the platform has no event loop");
  return *loop;
}

// The file name of path without folder (either separator).
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModulePath() {
  try {
    return platform::Current().modulePath;
  } catch (const platform::ProgramError&) {
    return std::string();
  }
}

void ShowBox(const std::string& title, const std::string& text) {
  platform::Dialogs* dialogs = nullptr;
  try {
    dialogs = platform::Current().dialogs;
  } catch (const platform::ProgramError&) {
  }
  if (dialogs != nullptr) {
    dialogs->MessageBox(title, text, platform::MessageIcon::kError);
  } else {
    const std::string line = "message: " + title + ": " + text + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace

TApplication::TApplication() : loop_(CurrentLoop()) {
  std::string name = FileNameOf(ModulePath());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  title_ = name;
  if (Application == nullptr) Application = this;
  loop_.SetExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  loop_.SetExceptionHandler(nullptr);
  if (Application == this) Application = nullptr;
}

void TApplication::Run() { loop_.Run(); }

void TApplication::Terminate() { loop_.Quit(); }

bool TApplication::Terminated() const { return loop_.QuitRequested(); }

void TApplication::ProcessMessages() { loop_.ProcessMessages(); }

void TApplication::ShowException(const Exception& e) {
  std::string text = e.Message();
  if (!text.empty() && text.back() != '.') text += '.';
  ShowBox(title_, text);
}

void TApplication::HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    ShowException(e);
  }
}

std::string FatalErrorText(std::exception_ptr error) {
  std::string className = "Exception";
  std::string message;
  const void* address = nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    className = e.ClassName();
    message = e.Message();
    address = &e;
  } catch (const std::exception& e) {
    message = e.what();
    address = &e;
  } catch (...) {
    message = "Unknown exception";
  }
  std::string module = FileNameOf(ModulePath());
  if (module.empty()) module = "zembra";
  // The address as the system prints a pointer: upper-case hex digits, as
  // many as a pointer has, without a prefix. Formatted by hand: the C
  // library's printf family would add its whole formatter to the Windows
  // engine.
  char addressText[2 * sizeof(void*) + 1];
  uintptr_t addressBits = reinterpret_cast<uintptr_t>(address);
  for (size_t i = 2 * sizeof(void*); i-- > 0; addressBits >>= 4) addressText[i] = "0123456789ABCDEF"[addressBits & 0xF];
  addressText[2 * sizeof(void*)] = '\0';
  std::string text = "Exception " + className + " in module " + module + " at " + addressText + ".";
  text += '\n';
  text += message;
  return text;
}

void (*BeforeFatalEnd)() = nullptr;

void ShowFatalException(std::exception_ptr error) {
  ShowBox("Application Error", FatalErrorText(error));
  std::fflush(stdout);
  std::fflush(stderr);
  if (BeforeFatalEnd != nullptr) BeforeFatalEnd();
  // Other threads still run: ending here without the exit handlers keeps
  // them from seeing their objects destroyed under them. The temporary
  // files (music, video) go first, since no destructor
  // will delete them.
  platform::RemoveTempFilesNow();
  std::_Exit(1);
}
