// The configuration dialog's page "Show": the options of our own keys that
// the user may change (user_options.h). Each choice starts as the show's
// own, or as the per-saver key holds it; OK stores only what differs from
// the show's own, so a user who leaves the page as it was keeps the key as
// it always was.

#include <algorithm>
#include <iterator>

#include "platform/monitor_layout.h"
#include "show/f_config.h"
#include "show/user_options.h"
#include "vcl/Registry.h"

namespace {

// The display-time choices, in percent of the show's own.
constexpr int32_t kDisplayTimes[] = {50, 75, 100, 150, 200, 300};

// The choice nearest to percent.
int DisplayTimeIndex(int32_t percent) {
  int best = 2;
  for (int i = 0; i < static_cast<int>(std::size(kDisplayTimes)); ++i) {
    if (std::abs(kDisplayTimes[i] - percent) < std::abs(kDisplayTimes[best] - percent)) best = i;
  }
  return best;
}

template <typename T>
T* Place(TConfigForm* form, TDialogControl* parent, const char* name, int left, int top, int width, int height) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

void TConfigForm::CreateShowPage() {
  ShowTab = new TTabSheet(this);
  ShowTab->SetName("ShowTab");
  ShowTab->SetCaption("Show");
  ShowTab->SetPageControl(PageControl);
  MonitorsLabel = Place<TLabel>(this, ShowTab, "MonitorsLabel", 16, 20, 100, 16);
  MonitorsLabel->SetCaption("&Monitors");
  MonitorsBox = Place<TComboBox>(this, ShowTab, "MonitorsBox", 120, 16, 221, 24);
  MonitorsBox->SetItems({"The primary monitor only", "The same picture on every monitor",
                         "A slideshow on each monitor", "One picture across all monitors"});
  DisplayTimeLabel = Place<TLabel>(this, ShowTab, "DisplayTimeLabel", 16, 60, 100, 16);
  DisplayTimeLabel->SetCaption("&Pictures stay");
  DisplayTimeBox = Place<TComboBox>(this, ShowTab, "DisplayTimeBox", 120, 56, 221, 24);
  DisplayTimeBox->SetItems({"half as long", "three quarters as long", "as long as the show says",
                            "one and a half times as long", "twice as long", "three times as long"});
  ShuffleBox = Place<TCheckBox>(this, ShowTab, "ShuffleBox", 16, 96, 325, 20);
  ShuffleBox->SetCaption("&Shuffle the pictures");
  // While LoadShowPage fills the controls, Updating keeps the choices.
  MonitorsBox->SetOnChange([this](TComponent*) {
    if (!Updating) MonitorsChoice = std::max(MonitorsBox->ItemIndex(), 0);
  });
  DisplayTimeBox->SetOnChange([this](TComponent*) {
    const int index = DisplayTimeBox->ItemIndex();
    if (!Updating && index >= 0) DisplayTimeChoice = kDisplayTimes[index];
  });
  ShuffleBox->SetOnClick([this](TComponent*) {
    if (!Updating) ShuffleChoice = ShuffleBox->Checked();
  });
}

void TConfigForm::LoadShowPage() {
  const TStringList& settings = Package.SettingsList;
  platform::MonitorMode mode = platform::MonitorMode::kPrimary;
  platform::ParseMonitorMode(ReadValue(settings, "Monitors"), mode);
  ShowMonitors = static_cast<int32_t>(mode);
  ShowShuffle = ReadValue(settings, "BgOrder") == "shuffle";
  MonitorsChoice = ShowMonitors;
  DisplayTimeChoice = 100;
  ShuffleChoice = ShowShuffle;
  if (SaverRegistry->OpenKey(SaverKeyPath, false)) {
    TRegistry& registry = *SaverRegistry;
    if (registry.ValueExists(useroptions::kMonitors) &&
        platform::MonitorModeFromNumber(registry.ReadInteger(useroptions::kMonitors), mode))
      MonitorsChoice = static_cast<int32_t>(mode);
    if (registry.ValueExists(useroptions::kDisplayTimePercent))
      DisplayTimeChoice = std::clamp(registry.ReadInteger(useroptions::kDisplayTimePercent),
                                     useroptions::kMinDisplayTimePercent, useroptions::kMaxDisplayTimePercent);
    if (registry.ValueExists(useroptions::kShuffle)) ShuffleChoice = registry.ReadInteger(useroptions::kShuffle) != 0;
    registry.CloseKey();
  }
  Updating = true;
  MonitorsBox->SetItemIndex(MonitorsChoice);
  DisplayTimeBox->SetItemIndex(DisplayTimeIndex(DisplayTimeChoice));
  ShuffleBox->SetChecked(ShuffleChoice);
  Updating = false;
  // The pictures' options mean something only for a show with pictures.
  for (TDialogControl* control : std::initializer_list<TDialogControl*>{DisplayTimeLabel, DisplayTimeBox, ShuffleBox})
    control->SetVisible(HasBackground);
}

void TConfigForm::SaveShowPage() {
  TRegistry& registry = *SaverRegistry;
  const auto store = [&registry](const char* name, bool differs, int32_t value) {
    if (differs) {
      registry.WriteInteger(name, value);
    } else if (registry.ValueExists(name)) {
      registry.DeleteValue(name);
    }
  };
  store(useroptions::kMonitors, MonitorsChoice != ShowMonitors, MonitorsChoice);
  store(useroptions::kDisplayTimePercent, DisplayTimeChoice != 100, DisplayTimeChoice);
  store(useroptions::kShuffle, ShuffleChoice != ShowShuffle, ShuffleChoice ? 1 : 0);
}
