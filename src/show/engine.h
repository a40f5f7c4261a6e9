#pragma once
// The program entry, the same for every host: the engine executable's main
// (or WinMain) installs its platform and calls RunEngine; zembra-render
// calls it on the headless platform.
//
// It keeps a second show from starting while one runs (the named lock
// "Zembra", taken only in saver mode), creates the configuration form and
// the preview form always and the saver form only when the first argument
// is exactly "/s", and runs the message loop, in which the screen-saver
// pack starts the mode. An Exception that escapes the set-up or the loop is
// shown with the application's error display. The return value is the
// process exit code: 0 on every path that comes back here.
//
// Main thread; the platform must be installed.

// The name of the lock that marks a running show.
inline constexpr const char* kShowLockName = "Zembra";

struct TSaverOptions;

int RunEngine(int argc, char** argv);
// The same with the options of the saver form, for the tests and
// benchmarks that compare ways of running a show.
int RunEngine(int argc, char** argv, const TSaverOptions& options);
