#pragma once
// TScrMonitor: the picture of a monitor on the general page on which the
// user chooses what each screen corner does. A click on a corner moves that
// corner to its next choice: none, start the saver at once, never start it
// (the letters of scrsettings). Main thread only.

#include <string>

#include "vcl/StdCtrls.h"

class TScrMonitor : public TDialogControl {
 public:
  explicit TScrMonitor(TComponent* owner);
  // Four letters, top-left, top-right, bottom-right, bottom-left.
  const std::string& Corners() const { return State().corners; }
  // Unknown letters are taken as none; no event is raised.
  void SetCorners(const std::string& corners);
  // The user's click on corner 0..3; raises OnChange.
  void ClickCorner(int corner);
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  TNotifyEvent onChange_;
};
