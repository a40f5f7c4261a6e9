#pragma once
// One dialog control as GTK widgets (see host_gtk_controls.h). Every
// container is a GtkFixed, so children sit at the pixel positions the form
// gives, relative to their parent's top-left corner; panels, group boxes
// and the monitor draw their own frames and pictures beneath the children.

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/loop.h"

namespace platform {

class GtkWidgetControl final : public NativeControl {
 public:
  // In parent's container, or (parent nullptr) in clientFixed.
  GtkWidgetControl(EventLoop& loop, GtkWidgetControl* parent, GtkWidget* clientFixed,
                   const ControlState& state);
  ~GtkWidgetControl() override;

  void Update(const ControlState& state) override;
  void SetEventHandler(std::function<void(const ControlEvent&)> handler) override {
    handler_ = std::move(handler);
  }

  const ControlState& State() const { return state_; }
  // On the screen and taking input.
  bool Usable() const;
  // Hands a user action to the handler from the event loop, after GTK's
  // signal has returned; dropped when this control is gone by then.
  void RaiseSoon(ControlEvent::Kind kind, int value);
  void SetOnGone(std::function<void(GtkWidgetControl*)> gone) { onGone_ = std::move(gone); }

 private:
  void Build(GtkWidget* clientFixed);
  void Apply();
  // Where children go: a GtkFixed, or the notebook of a page control.
  GtkWidget* Container() const { return container_; }

  static gboolean OnDrawPanel(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnDrawMonitor(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnMonitorPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnValueChanged(GtkRange* range, gpointer self);
  static void OnSpinChanged(GtkSpinButton* spin, gpointer self);
  static void OnToggled(GtkToggleButton* button, gpointer self);
  static void OnClicked(GtkButton* button, gpointer self);
  static void OnComboChanged(GtkComboBox* combo, gpointer self);
  static void OnSwitchPage(GtkNotebook* notebook, GtkWidget* page, guint index, gpointer self);

  EventLoop& loop_;
  std::shared_ptr<bool> alive_;
  GtkWidgetControl* parent_;
  ControlState state_;
  GtkWidget* widget_ = nullptr;     // the outer widget, placed in the parent
  GtkWidget* container_ = nullptr;  // for children
  GtkWidget* frame_ = nullptr;      // a group box's frame
  GtkWidget* area_ = nullptr;       // a panel's or the monitor's drawing
  GtkWidget* label_ = nullptr;      // the text of a label or check box
  GtkWidget* placedIn_ = nullptr;   // the GtkFixed the widget lies in
  std::function<void(const ControlEvent&)> handler_;
  std::function<void(GtkWidgetControl*)> onGone_;
};

}  // namespace platform
