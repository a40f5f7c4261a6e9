#include "scrplus/ScrControl.h"

#include "platform/dialogs.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "scrplus/ScrSaverMode.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

void EndApplication() {
  if (Application != nullptr) {
    Application->Terminate();
  } else if (platform::EventLoop* loop = platform::Current().loop) {
    loop->Quit();
  }
}

namespace {

// A mode whose window cannot be made (no screen to open, no dialog toolkit)
// says so once and ends the program with exit code 1, instead of leaving a
// loop that waits for a window that never comes. An error of a window that
// was made (its OnShow failing) is the loop's to show, as any other.
template <typename ShowCall>
bool ShowModeWindow(TScrForm& form, ShowCall show) {
  try {
    show();
    return true;
  } catch (const EInvalidOperation& e) {
    if (form.Window() != nullptr) throw;
    if (Application != nullptr) {
      Application->ShowException(e);
      Application->SetExitCode(1);
    }
    EndApplication();
    return false;
  }
}

}  // namespace

TScrControl::TScrControl(TComponent* owner) : TComponent(owner), alive_(std::make_shared<bool>(true)) {
  if (platform::EventLoop* loop = platform::Current().loop) {
    std::weak_ptr<bool> alive = alive_;
    loop->Post([this, alive] {
      if (alive.lock() && autoExecute_) Execute();
    });
  }
}

TScrControl::~TScrControl() { alive_.reset(); }

void TScrControl::Execute() {
  // The first form of each purpose serves its mode.
  TScrForm* byPurpose[smNone + 1] = {};
  for (TForm* form : TForm::Forms()) {
    auto* scrForm = dynamic_cast<TScrForm*>(form);
    if (scrForm != nullptr && byPurpose[scrForm->Purpose()] == nullptr) {
      byPurpose[scrForm->Purpose()] = scrForm;
    }
  }
  const TScrCommand command = ParseScrCommandLine(ProgramArguments());
  mode_ = command.mode;
  switch (command.mode) {
    case smSaver:
      StartSaver(byPurpose[smSaver]);
      break;
    case smSPreview:
      StartPreview(byPurpose[smSPreview], command.window);
      break;
    case smConfig:
      StartConfig(byPurpose[smConfig], command.ownedByForeground);
      break;
    case smPasswordChange:
      if (platform::Dialogs* dialogs = platform::Current().dialogs) {
        dialogs->ChangeScreenSaverPassword(command.window);
      }
      EndApplication();
      break;
    default:
      EndApplication();
      break;
  }
}

void TScrControl::StartSaver(TScrForm* form) {
  if (form == nullptr) {
    EndApplication();
    return;
  }
  form->SetOnModeEnd(&EndApplication);
  saver_ = std::make_unique<TScrSaverMode>(*form, requirePassword_ != rpNever);
  // Without its window the show is not running: the system hears so at once.
  if (!ShowModeWindow(*form, [this] { saver_->Start(); })) saver_.reset();
}

void TScrControl::StartPreview(TScrForm* form, platform::WindowHandle parent) {
  if (form == nullptr) {
    EndApplication();
    return;
  }
  form->SetWindowKind(platform::WindowKind::kEmbedded, parent);
  form->SetOnModeEnd(&EndApplication);
  form->SetOnInput([form](const platform::InputEvent& event) {
    if (event.kind == platform::InputEvent::Kind::kClosed) form->Close();
  });
  try {
    form->Show();
  } catch (const EInvalidOperation&) {
    // The number given is not a window: there is nothing to preview in.
    if (form->Window() != nullptr) throw;
    EndApplication();
  }
}

void TScrControl::StartConfig(TScrForm* form, bool ownedByForeground) {
  if (form == nullptr) {
    EndApplication();
    return;
  }
  platform::WindowHandle owner = 0;
  if (ownedByForeground) {
    if (platform::Display* display = platform::Current().display) owner = display->ForegroundWindow();
  }
  form->SetWindowKind(platform::WindowKind::kDialog, owner);
  // The owner takes no input while the dialog is up.
  form->SetOnModeEnd([owner] {
    if (owner != 0) {
      if (platform::Display* display = platform::Current().display) display->SetWindowEnabled(owner, true);
    }
    EndApplication();
  });
  if (owner != 0) {
    if (platform::Display* display = platform::Current().display) display->SetWindowEnabled(owner, false);
  }
  form->SetOnInput([form](const platform::InputEvent& event) {
    if (event.kind == platform::InputEvent::Kind::kClosed) form->Close();
  });
  if (!ShowModeWindow(*form, [form] { form->Show(); }) && owner != 0) {
    if (platform::Display* display = platform::Current().display) display->SetWindowEnabled(owner, true);
  }
}
