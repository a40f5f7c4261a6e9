#include "platform/posix/host_gtk_controls.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/posix/host_gtk_widgets.h"

namespace platform {

namespace {

// The form's font is 8-point MS Sans Serif; the closest on a Linux desktop
// is a narrow sans serif (Arial's metrics, else a condensed face) at 8
// points. The paddings are cut so that buttons, lists and tabs fit the
// sizes the form gives them.
constexpr const char* kDialogCss =
    "* { font-family: \"MS Sans Serif\", \"Microsoft Sans Serif\", \"Liberation Sans\", Arial,"
    "    \"DejaVu Sans Condensed\", sans-serif;"
    "    font-size: 8pt; }"
    "button, entry, spinbutton, combobox button { min-height: 0; padding: 1px 4px; }"
    "spinbutton button { min-height: 0; min-width: 0; padding: 0 2px; }"
    "notebook tab { min-height: 0; padding: 2px 8px; }"
    "scale { padding: 2px; }"
    "scale slider { min-width: 10px; min-height: 10px; }"
    "viewport { background: none; }";

// A dialog has no video; a panel asked of it holds its bounds and nothing
// else.
class InertPanel final : public VideoPanel {
 public:
  void SetBounds(int left, int top, int width, int height) override {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
  }
  void SetVisible(bool visible) override { visible_ = visible; }
  void SetColor(uint32_t) override {}
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Visible() const override { return visible_; }
  void ShowVideoFrame(const uint32_t*, int, int, int) override {}
  WindowHandle Handle() const override { return 0; }

 private:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
};

class GtkDialogWindow;

// Set from a signal handler: every dialog is to close as Cancel closes it.
volatile std::sig_atomic_t gCloseDialogs = 0;

// The dialogs that are up, for the close that a signal asks for.
std::vector<GtkDialogWindow*>& LiveDialogs() {
  static std::vector<GtkDialogWindow*> dialogs;
  return dialogs;
}

class GtkDialogWindow final : public DialogWindow {
 public:
  GtkDialogWindow(EventLoop& loop, const WindowOptions& options)
      : loop_(loop), alive_(std::make_shared<bool>(true)), width_(options.width), height_(options.height) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), options.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kDialogCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    client_ = gtk_fixed_new();
    gtk_widget_set_size_request(client_, width_, height_);
    gtk_container_add(GTK_CONTAINER(window_), client_);
    gtk_widget_show(client_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkDialogWindow::OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkDialogWindow::OnKey), this);
    gtk_widget_realize(window_);
    if (options.parent != 0) SetOwner(options.parent);
    LiveDialogs().push_back(this);
  }

  ~GtkDialogWindow() override {
    auto& dialogs = LiveDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    *alive_ = false;
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    // Let GTK take the window off the screen now.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Show() override {
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }
  void Hide() override { gtk_widget_hide(window_); }
  bool Visible() const override { return gtk_widget_get_visible(window_); }
  void SetCaption(const std::string& caption) override {
    gtk_window_set_title(GTK_WINDOW(window_), caption.c_str());
  }
  void SetColor(uint32_t) override {}
  void SetCursorVisible(bool) override {}
  // Nothing draws on a dialog's own surface; its controls show themselves.
  void Present(const uint32_t*, int, int, int, int, int) override {}
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override {
    input_ = std::move(handler);
  }
  std::unique_ptr<VideoPanel> CreateVideoPanel() override { return std::make_unique<InertPanel>(); }
  WindowHandle Handle() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    return gdk != nullptr && GDK_IS_X11_WINDOW(gdk) ? static_cast<WindowHandle>(gdk_x11_window_get_xid(gdk)) : 0;
  }

  std::unique_ptr<NativeControl> CreateControl(NativeControl* parent, const ControlState& state) override {
    auto* parentWidget = static_cast<GtkWidgetControl*>(parent);
    auto control = std::make_unique<GtkWidgetControl>(
        loop_, parentWidget, parentWidget == nullptr ? client_ : nullptr, state);
    controls_.push_back(control.get());
    control->SetOnGone([this](GtkWidgetControl* gone) {
      controls_.erase(std::remove(controls_.begin(), controls_.end(), gone), controls_.end());
    });
    return control;
  }

 private:
  void SetOwner(WindowHandle owner) {
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, static_cast<::Window>(owner));
    if (foreign == nullptr) return;
    gdk_window_set_transient_for(gtk_widget_get_window(window_), foreign);
    g_object_unref(foreign);
  }

  // The frame's close box: the pack decides what closing means.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->PostClosed();
    return TRUE;
  }

 public:
  // Tells the form, through the loop, that the dialog was closed: what the
  // frame's close box and the termination signals do.
  void PostClosed() {
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive] {
      if (alive.lock() && *alive.lock() && input_) {
        InputEvent event;
        event.kind = InputEvent::Kind::kClosed;
        input_(event);
      }
    });
  }

 private:

  // Return and Escape press the default and the cancel button, as a system
  // dialog does, unless an open list has taken them.
  static gboolean OnKey(GtkWidget*, GdkEventKey* key, gpointer self) {
    auto* dialog = static_cast<GtkDialogWindow*>(self);
    const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter;
    const bool escape = key->keyval == GDK_KEY_Escape;
    if (!enter && !escape) return FALSE;
    for (GtkWidgetControl* control : dialog->controls_) {
      const ControlState& state = control->State();
      if (state.kind != ControlKind::kButton || !(enter ? state.isDefault : state.isCancel)) continue;
      if (!control->Usable()) continue;
      control->RaiseSoon(ControlEvent::Kind::kClicked, 0);
      return TRUE;
    }
    return FALSE;
  }

  EventLoop& loop_;
  std::shared_ptr<bool> alive_;
  int width_;
  int height_;
  GtkWidget* window_ = nullptr;
  GtkWidget* client_ = nullptr;
  std::function<void(const InputEvent&)> input_;
  std::vector<GtkWidgetControl*> controls_;
};

}  // namespace

GtkControls::GtkControls(EventLoop& loop, InputSource* next) : loop_(loop), next_(next) {}

GtkControls::~GtkControls() = default;

void GtkControls::CloseAllSoon() { gCloseDialogs = 1; }

bool GtkControls::EnsureGtk() {
  if (!tried_) {
    tried_ = true;
    // SDL draws through X11 here; the dialog's owner is an X window too.
    gdk_set_allowed_backends("x11");
    available_ = gtk_init_check(nullptr, nullptr);
  }
  return available_;
}

std::unique_ptr<DialogWindow> GtkControls::CreateDialog(const WindowOptions& options) {
  if (!EnsureGtk()) return nullptr;
  return std::make_unique<GtkDialogWindow>(loop_, options);
}

void GtkControls::Poll() {
  if (next_ != nullptr) next_->Poll();
  if (!available_) return;
  // A signal asked every dialog to close; it stays asked until a dialog is
  // up to hear it.
  if (gCloseDialogs != 0 && !LiveDialogs().empty()) {
    gCloseDialogs = 0;
    for (GtkDialogWindow* dialog : std::vector<GtkDialogWindow*>(LiveDialogs())) dialog->PostClosed();
  }
  // What GTK has pending now, bounded so that a busy GTK cannot starve the
  // loop's own calls and timers.
  for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

int64_t GtkControls::PollIntervalMs() const {
  const int64_t next = next_ != nullptr ? next_->PollIntervalMs() : kNever;
  return available_ ? std::min<int64_t>(next, 10) : next;
}

}  // namespace platform
