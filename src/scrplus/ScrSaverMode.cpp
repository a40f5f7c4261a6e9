/*
 * Runs one saver window from its start to its close. Start records the threshold, pointer position
 * and time, hooks the form's input and shows the form; HandleInput turns events into close
 * attempts, and TryClose decides whether a password comes first. The threshold is read once at the
 * start, while the password settings are read afresh at each close attempt.
 */
#include "scrplus/ScrSaverMode.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "scrplus/ScrForm.h"
#include "vcl/SysUtils.h"

namespace {

// A registry integer, or a decimal string; false when missing or neither.
bool ReadSetting(const char* key, const char* name, int32_t& value) {
  platform::RegistryStore* registry = platform::Current().registry;
  if (registry == nullptr) return false;
  platform::RegistryValue stored;
  if (!registry->ReadValue(key, name, stored)) return false;
  switch (stored.type) {
    case platform::RegistryType::kInteger:
      value = static_cast<int32_t>(stored.integer);
      return true;
    case platform::RegistryType::kString:
      return TryStrToInt(stored.text, value);
    case platform::RegistryType::kOther:
      break;
  }
  return false;
}

bool KeyExists(const char* key) {
  platform::RegistryStore* registry = platform::Current().registry;
  return registry != nullptr && registry->KeyExists(key);
}

}  // namespace

int32_t ReadMouseThreshold() {
  // The key is tested first because ReadSetting returns the same false for a missing key and a
  // missing value. With no registry at all the result is 10 as well.
  if (!KeyExists(scrsettings::kScreenSaversKey)) return 10;
  int32_t threshold = 100;
  if (!ReadSetting(scrsettings::kScreenSaversKey, scrsettings::kMouseThreshold, threshold)) return 100;
  return threshold;
}

int32_t ReadPasswordDelay() {
  int32_t delay = 100;
  if (!ReadSetting(scrsettings::kScreenSaversKey, scrsettings::kPasswordDelay, delay)) return 100;
  return delay;
}

bool ReadUsePassword() {
  int32_t use = 0;
  return ReadSetting(scrsettings::kDesktopKey, scrsettings::kUsePassword, use) && use != 0;
}

bool MovedBeyondThreshold(int startX, int startY, int x, int y, int32_t threshold) {
  if (threshold >= scrsettings::kThresholdOff) return false;
  // Widened before subtracting, so coordinates far apart cannot overflow an int.
  const int64_t dx = int64_t{x} - startX;
  const int64_t dy = int64_t{y} - startY;
  // Any distance is more than a negative threshold.
  if (threshold < 0) return true;
  // Squares are compared, which needs no root. With threshold 10, a move of 6 and 8 gives 100, not
  // more than 100, and the show goes on; 7 and 8 gives 113 and ends it.
  return dx * dx + dy * dy > int64_t{threshold} * threshold;
}

TScrSaverMode::TScrSaverMode(TScrForm& form, bool requirePassword)
    : form_(form), requirePassword_(requirePassword) {}

TScrSaverMode::~TScrSaverMode() {
  SetRunning(false);
  // The form may already be gone when the pack ends; only a live one is
  // told to stop sending input here.
  for (TForm* form : TForm::Forms()) {
    // Only the address is compared until a match is found, so a destroyed form is not touched.
    if (form == &form_) form_.SetOnInput(nullptr);
  }
}

void TScrSaverMode::Start() {
  threshold_ = ReadMouseThreshold();
  TakePointer();
  platform::Clock* clock = platform::Current().clock;
  startMs_ = clock != nullptr ? clock->NowMs() : 0;
  form_.SetWindowKind(platform::WindowKind::kSaver);
  form_.SetOnInput([this](const platform::InputEvent& event) { HandleInput(event); });
  form_.SetCursorVisible(false);
  SetRunning(true);
  form_.Show();
}

void TScrSaverMode::TakePointer() {
  if (platform::Display* display = platform::Current().display) display->CursorPos(startX_, startY_);
}

void TScrSaverMode::HandleInput(const platform::InputEvent& event) {
  using Kind = platform::InputEvent::Kind;
  switch (event.kind) {
    case Kind::kKey:
    case Kind::kMouseButton:
    case Kind::kDeactivated:
    case Kind::kClosed:
      TryClose();
      break;
    case Kind::kMouseMove:
      // Distance is taken from the stored start point, not from the previous event, so a slow
      // drift adds up and ends the show too.
      if (MovedBeyondThreshold(startX_, startY_, event.x, event.y, threshold_)) TryClose();
      break;
  }
}

void TScrSaverMode::TryClose() {
  // Input that arrives while the password is asked, or after the close
  // began, changes nothing.
  if (asking_ || closing_) return;
  platform::Platform& p = platform::Current();
  if (requirePassword_ && ReadUsePassword() && p.dialogs != nullptr) {
    const int64_t upMs = p.clock != nullptr ? p.clock->NowMs() - startMs_ : 0;
    // A delay of 100 means 100000 ms: a window up for 99999 ms closes without a question. The
    // product is 64-bit so that a large delay cannot overflow.
    if (upMs >= int64_t{ReadPasswordDelay()} * 1000) {
      asking_ = true;
      form_.SetCursorVisible(true);
      const platform::WindowHandle owner = form_.Window() != nullptr ? form_.Window()->Handle() : 0;
      const bool passed = p.dialogs->VerifyScreenSaverPassword(owner);
      form_.SetCursorVisible(false);
      asking_ = false;
      if (!passed) {
        // After a failed check the show goes on, and movement counts from where the pointer is
        // now; otherwise moves made during the dialog could end the show again at once.
        TakePointer();
        return;
      }
    }
  }
  // Set before Close, so that events the closing window raises return early in TryClose.
  closing_ = true;
  SetRunning(false);
  form_.Close();
}

void TScrSaverMode::SetRunning(bool running) {
  // The display hears only of changes, so the destructor's call after a normal close does nothing.
  if (running_ == running) return;
  running_ = running;
  if (platform::Display* display = platform::Current().display) display->SetScreenSaverRunning(running);
}
