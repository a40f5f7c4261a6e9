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

// The form's pixels are laid out for its 8-point font; the dialog's font
// may be wider or taller. Positions and sizes are multiplied by these
// factors (never below 1), measured once per dialog from the font in use.
struct GtkFormScale {
  double x = 1.0;
  double y = 1.0;
  int X(int formPixels) const { return static_cast<int>(formPixels * x + 0.5); }
  int Y(int formPixels) const { return static_cast<int>(formPixels * y + 0.5); }
};

class GtkWidgetControl final : public NativeControl {
 public:
  // In parent's container, or (parent nullptr) in clientFixed; scale
  // outlives the control.
  GtkWidgetControl(EventLoop& loop, GtkWidgetControl* parent, GtkWidget* clientFixed, const GtkFormScale& scale,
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

  // For the layout dump: the outer widget, the widget whose text the
  // control shows (nullptr without one), and the parent control.
  GtkWidget* Outer() const { return widget_; }
  GtkWidget* TextWidget() const { return label_; }
  const GtkWidgetControl* Parent() const { return parent_; }

 private:
  void Build(GtkWidget* clientFixed);
  void Apply();
  // Where children go: a GtkFixed, or the notebook of a page control.
  GtkWidget* Container() const { return container_; }

  static gboolean OnDrawPanel(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnDrawMonitor(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnMonitorPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnDrawArrows(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnArrowPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnEntryChanged(GtkEditable* editable, gpointer self);
  static gboolean OnEntryKey(GtkWidget* widget, GdkEventKey* key, gpointer self);
  // A spin edit's number: shown in its entry, a new position raised.
  void StepSpin(int delta);
  static void OnValueChanged(GtkRange* range, gpointer self);
  static void OnToggled(GtkToggleButton* button, gpointer self);
  static void OnClicked(GtkButton* button, gpointer self);
  static void OnComboChanged(GtkComboBox* combo, gpointer self);
  static void OnSwitchPage(GtkNotebook* notebook, GtkWidget* page, guint index, gpointer self);

  EventLoop& loop_;
  std::shared_ptr<bool> alive_;
  GtkWidgetControl* parent_;
  const GtkFormScale& scale_;
  ControlState state_;
  GtkWidget* widget_ = nullptr;     // the outer widget, placed in the parent
  GtkWidget* container_ = nullptr;  // for children
  GtkWidget* frame_ = nullptr;      // a group box's frame
  GtkWidget* area_ = nullptr;       // a panel's or the monitor's drawing
  GtkWidget* label_ = nullptr;      // the text of a label or check box
  GtkWidget* entry_ = nullptr;      // a spin edit's number
  GtkWidget* arrows_ = nullptr;     // a spin edit's up and down arrows
  GtkWidget* placedIn_ = nullptr;   // the GtkFixed the widget lies in
  std::function<void(const ControlEvent&)> handler_;
  std::function<void(GtkWidgetControl*)> onGone_;
};

}  // namespace platform
