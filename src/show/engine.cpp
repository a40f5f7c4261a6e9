#include "show/engine.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/platform.h"
#include "scrplus/ScrCommandLine.h"
#include "show/f_config.h"
#include "show/f_preview.h"
#include "show/f_saver.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace {

// The forms in creation order. They are deleted newest first, each one's
// OnDestroy running while the whole form still exists.
struct EngineForms {
  TConfigForm* config = nullptr;
  TPreviewForm* preview = nullptr;
  TSaverForm* saver = nullptr;

  // Only when an exception that is not ours leaves the entry: the forms
  // still go, so that nothing of them outlives the entry.
  ~EngineForms() {
    for (TForm* form : {static_cast<TForm*>(saver), static_cast<TForm*>(preview), static_cast<TForm*>(config)}) {
      try {
        TForm::Release(form);
      } catch (...) {
      }
    }
  }

  // An error in one form's OnDestroy is shown; the other forms still go.
  void Destroy(TApplication& application) {
    TForm* const order[] = {std::exchange(saver, nullptr), std::exchange(preview, nullptr),
                            std::exchange(config, nullptr)};
    for (TForm* form : order) {
      try {
        TForm::Release(form);
      } catch (const Exception& e) {
        application.ShowException(e);
      }
    }
  }
};

}  // namespace

int RunEngine(int argc, char** argv) { return RunEngine(argc, argv, TSaverOptions{}); }

int RunEngine(int argc, char** argv, const TSaverOptions& options) {
  platform::InstanceLocks* locks = platform::Current().instanceLocks;
  // Is a show running? Asked before anything else is made.
  const bool showRunning = locks != nullptr && locks->Exists(kShowLockName);
  SetProgramArguments(argc, argv);

  std::unique_ptr<platform::InstanceLock> showLock;
  EngineForms forms;
  TApplication application;
  // The program's title is empty, and so is the caption of every error box
  // the event loop shows.
  application.SetTitle("");
  try {
    // The forms every mode has; the first becomes the main form.
    forms.config = new TConfigForm(nullptr);
    forms.preview = new TPreviewForm(nullptr);
    // Only the exact "/s" makes a show.
    if (argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "/s") == 0) {
      if (showRunning) {
        forms.Destroy(application);
        return 0;
      }
      if (locks != nullptr) {
        showLock = locks->Create(kShowLockName);
        // Another show took the lock between the test and now: it runs.
        if (!showLock) {
          forms.Destroy(application);
          return 0;
        }
      }
      forms.saver = new TSaverForm(nullptr);
      forms.saver->Options = options;
    }
    // The loop, in which the pack starts the mode.
    application.Run();
  } catch (const Exception& e) {
    application.ShowException(e);
  }
  // The loop is over: the lock goes, then the forms with the application.
  showLock.reset();
  forms.Destroy(application);
  return application.ExitCode();
}
