/*
 * Both ways of changing the corner letters edit the control's state and then call Apply, but only
 * a click raises the change event.
 */
#include "scrplus/ScrMonitor.h"

#include "scrplus/ScrSettings.h"

TScrMonitor::TScrMonitor(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kMonitor) {
  Edit().corners = "----";
}

void TScrMonitor::SetCorners(const std::string& corners) {
  // A temporary settings object without an owner cleans the letters by the settings' own rule, so
  // "SX" becomes "S---".
  TScrSettings normalised(nullptr);
  normalised.SetHotCorners(corners);
  Edit().corners = normalised.HotCorners();
  Apply();
}

void TScrMonitor::ClickCorner(int corner) {
  if (corner < 0 || corner > 3) return;
  char& c = Edit().corners[static_cast<size_t>(corner)];
  c = c == scrsettings::kCornerNone ? scrsettings::kCornerNow
      : c == scrsettings::kCornerNow ? scrsettings::kCornerNever
                                     : scrsettings::kCornerNone;
  Apply();
  if (onChange_) onChange_(this);
}

void TScrMonitor::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind == platform::ControlEvent::Kind::kClicked) ClickCorner(event.value);
}
