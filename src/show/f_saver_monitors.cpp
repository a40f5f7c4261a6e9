// The show on several monitors: the saver window lays its frames over the
// monitors as the mode says (platform/monitor_layout.h), and with "each"
// every monitor but the primary one runs a TScreenShow in step with the
// saver's own slideshow.

#include <memory>

#include "platform/monitor_layout.h"
#include "show/bg_loader.h"
#include "show/f_saver.h"
#include "show/format/keys.h"
#include "show/screen_show.h"
#include "show/user_options.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

void TSaverForm::SetUpMonitors() {
  platform::MonitorMode mode = platform::MonitorMode::kPrimary;
  // An unknown text counts as no key: the primary monitor.
  platform::ParseMonitorMode(ReadValue(SettingsList(), format::key::Monitors), mode);
  if (OpenSaverKey()) {
    platform::MonitorMode chosen = mode;
    if (Show.SaverRegistry->ValueExists(useroptions::kMonitors) &&
        platform::MonitorModeFromNumber(Show.SaverRegistry->ReadInteger(useroptions::kMonitors), chosen))
      mode = chosen;
    CloseSaverKey();
  }
  Show.Monitors = mode;
  platform::Window* window = Window();
  // Without the key the window stays as it always was.
  if (mode == platform::MonitorMode::kPrimary || window == nullptr) return;
  const int screens = window->SetMonitorMode(mode);
  if (mode != platform::MonitorMode::kEach) return;
  for (int screen = 1; screen < screens; ++screen) {
    int width = 0, height = 0;
    window->ScreenSize(screen, width, height);
    if (width > 0 && height > 0) Show.Screens.push_back(std::make_unique<TScreenShow>(screen, width, height));
  }
}

void TSaverForm::StartScreens(const TBgPictures& pictures) {
  // Monitor k starts k pictures further on, in the same order.
  int skip = 0;
  for (auto& screen : Show.Screens) {
    screen->Start(*JPEGImage, Show.BgSlots, Show.BgSlotCount, pictures, Show.BgOrder, Show.BgIndex, ++skip,
                  Show.BgFullScreenOption, Options.BgReading);
  }
}

void TSaverForm::NextScreenPictures(bool atOnce) {
  for (auto& screen : Show.Screens) screen->NextPicture(atOnce);
}

bool TSaverForm::StepScreens() {
  bool running = false;
  for (auto& screen : Show.Screens) {
    if (screen->Step()) {
      running = true;
    } else {
      screen->DecodeAhead();
    }
  }
  return running;
}

void TSaverForm::PresentScreens() {
  platform::Window* window = Window();
  if (window == nullptr) return;
  for (auto& screen : Show.Screens) screen->Present(*window);
}
