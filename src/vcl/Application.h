#pragma once
// TApplication: the program's message loop and its error displays.
//
// - Run() runs the platform's event loop until Terminate().
// - An exception of our base class (Exception) that leaves a handler run by
//   the loop is shown by ShowException: a message box with the error icon,
//   titled with Title(), whose text is the message followed by a full stop
//   (no second full stop when the message already ends with one, none for
//   an empty message); the loop then goes on. Other exceptions are not caught: they leave Run.
// - An exception that leaves a thread's Execute (for a threaded timer: one
//   that escaped its handler) ends the program: ShowFatalException shows
//   the "Application Error" box "Exception <class> in module <module> at
//   <address>." with the message on a second line, then the process ends
//   with exit code 1.
//
// One TApplication exists per program, created on the main thread after the
// platform is installed; Application points to it while it lives.

#include <exception>
#include <string>

namespace platform {
class EventLoop;
}
class Exception;

class TApplication {
 public:
  // Uses platform::Current().loop and installs the error display as its
  // exception handler.
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Runs the loop until Terminate. Main thread.
  void Run();
  // Asks Run to end once the running handler has returned. Any thread.
  void Terminate();
  bool Terminated() const;
  // The process's exit code once the loop is over: 0 unless something set
  // it (a mode whose window could not be made ends with 1).
  int ExitCode() const { return exitCode_; }
  void SetExitCode(int code) { exitCode_ = code; }
  // Runs what is due now without waiting. Main thread.
  void ProcessMessages();

  // The error box's title: the file name of the running module without its
  // folder and extension, unless set.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Shows e's message with a full stop in an error box. Main thread.
  void ShowException(const Exception& e);
  // Shows an Exception with ShowException; rethrows anything else.
  void HandleException(std::exception_ptr error);

 private:
  platform::EventLoop& loop_;
  std::string title_;
  int exitCode_ = 0;
};

extern TApplication* Application;

// The text of the "Application Error" box for error (two lines).
std::string FatalErrorText(std::exception_ptr error);

// Shows the "Application Error" box for error and ends the process with
// exit code 1, without running destructors of other threads' objects. Any
// thread: the box is shown on the main thread when it can be reached,
// otherwise from the calling thread.
[[noreturn]] void ShowFatalException(std::exception_ptr error);

// Called by ShowFatalException after the box, before the temporary files
// go: a tool keeps there what it wrote up to then. Null: nothing.
extern void (*BeforeFatalEnd)();
