// The logos: up to 11, each read from the package by ReadLogo and then
// running on its own timers (logo.h). What a logo changes on the screen it
// tells the form through its hooks.

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/clock.h"
#include "platform/platform.h"
#include "show/JpgImg.h"
#include "show/f_saver.h"
#include "show/format/keys.h"
#include "show/logo.h"
#include "show/motion_settings.h"
#include "show/package.h"
#include "vcl/Registry.h"

namespace {

// What starting 11 motion timers takes on a busy machine: 0.2 to 0.5 ms.
constexpr int64_t kMotionStartsNs = 600000;

}  // namespace

void TSaverForm::InitializeLogo(TComponent*) {
  const TStringList& settings = SettingsList();
  // Logos beyond the table are not read; the first ones that fit are shown.
  Show.LogoCount = std::clamp(ReadNumber(settings, format::key::NumberOfLogos), 0, kMaxLogos);
  const TLogoSource source{settings, *Show.Package, *JPEGImage, Show.ScreenWidth, Show.ScreenHeight,
                           [this](int l, TLogo& logo) {
                             if (!OpenSaverKey()) return;
                             ReadUserMotion(*Show.SaverRegistry, l, logo.MotionSettings);
                             CloseSaverKey();
                           },
                           ReadScreenScale(settings, Show.ScreenWidth, Show.ScreenHeight)};
  const TLogoHooks hooks{[this] { PresentPendingFrame(); }, [this] { Show.FrameChanged = true; }};
  // Every logo is read and prepared first; then their motion timers start
  // one after another, so that they begin within the same millisecond
  // rather than one picture decoding apart, and then each logo shows its
  // first frame. Nothing of a logo shows or ticks before its start, and no
  // timer's event can come in between while this runs on the main thread,
  // so the logos look as if each were started right after its reading.
  // Should a logo fail to read, the ones before it still start, as they
  // would have, and the error goes on.
  int prepared = 0;
  std::exception_ptr failure;
  try {
    for (int l = 0; l < Show.LogoCount; ++l) {
      Show.Logos[l] = std::make_unique<TLogo>(this, hooks);
      TLogo& logo = *Show.Logos[l];
      ReadLogo(source, l, logo);
      if (logo.FrameCount > 0) logo.PrepareStart();
      prepared = l + 1;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A timer's ticks keep the millisecond it started in, so the motion
  // timers start early in a millisecond, with room for all of them.
  if (platform::Clock* clock = platform::Current().clock) clock->AwaitRoomInMillisecond(kMotionStartsNs);
  for (int l = 0; l < prepared; ++l) {
    if (Show.Logos[l]->FrameCount > 0) Show.Logos[l]->StartMotion();
  }
  for (int l = 0; l < prepared; ++l) {
    if (Show.Logos[l]->FrameCount > 0) Show.Logos[l]->StartFrames();
  }
  if (failure) std::rethrow_exception(failure);
}
