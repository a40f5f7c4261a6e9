// The configuration dialog's page "Show": the options of our own keys that
// the user may change (user_options.h). Each choice starts as the show's
// own, or as the per-saver key holds it; OK stores only what differs from
// the show's own, so a user who leaves the page as it was keeps the key as
// it always was.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/monitor_layout.h"
#include "show/f_config.h"
#include "show/format/keys.h"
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

// A combo box's items from one text, separated by '|'.
std::vector<std::string> Items(const char* text) {
  std::vector<std::string> items(1);
  for (; *text != '\0'; ++text) {
    if (*text == '|') {
      items.emplace_back();
    } else {
      items.back() += *text;
    }
  }
  return items;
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
  MonitorsBox->SetItems(Items("The primary monitor only|The same picture on every monitor|"
                              "A slideshow on each monitor|One picture across all monitors"));
  DisplayTimeLabel = Place<TLabel>(this, ShowTab, "DisplayTimeLabel", 16, 60, 100, 16);
  DisplayTimeLabel->SetCaption("&Pictures stay");
  DisplayTimeBox = Place<TComboBox>(this, ShowTab, "DisplayTimeBox", 120, 56, 221, 24);
  DisplayTimeBox->SetItems(Items("half as long|three quarters as long|as long as the show says|"
                                 "one and a half times as long|twice as long|three times as long"));
  ShuffleBox = Place<TCheckBox>(this, ShowTab, "ShuffleBox", 16, 96, 325, 20);
  ShuffleBox->SetCaption("&Shuffle the pictures");
  // One handler takes the page's controls as they are; while LoadShowPage
  // fills them, Updating keeps the choices.
  const TNotifyEvent changed = [this](TComponent* sender) {
    if (Updating) return;
    if (sender == MonitorsBox) MonitorsChoice = std::max(MonitorsBox->ItemIndex(), 0);
    const int index = DisplayTimeBox->ItemIndex();
    if (sender == DisplayTimeBox && index >= 0) DisplayTimeChoice = kDisplayTimes[index];
    ShuffleChoice = ShuffleBox->Checked();
  };
  MonitorsBox->SetOnChange(changed);
  DisplayTimeBox->SetOnChange(changed);
  ShuffleBox->SetOnClick(changed);
}

void TConfigForm::LoadShowPage() {
  const TStringList& settings = Package.SettingsList;
  platform::MonitorMode mode = platform::MonitorMode::kPrimary;
  platform::ParseMonitorMode(ReadValue(settings, format::key::Monitors), mode);
  ShowMonitors = static_cast<int32_t>(mode);
  ShowShuffle = ReadValue(settings, format::key::BgOrder) == "shuffle";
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
  const char* const names[] = {useroptions::kMonitors, useroptions::kDisplayTimePercent, useroptions::kShuffle};
  const bool differs[] = {MonitorsChoice != ShowMonitors, DisplayTimeChoice != 100, ShuffleChoice != ShowShuffle};
  const int32_t values[] = {MonitorsChoice, DisplayTimeChoice, ShuffleChoice ? 1 : 0};
  for (int i = 0; i < 3; ++i) {
    if (differs[i]) {
      registry.WriteInteger(names[i], values[i]);
    } else if (registry.ValueExists(names[i])) {
      registry.DeleteValue(names[i]);
    }
  }
}
