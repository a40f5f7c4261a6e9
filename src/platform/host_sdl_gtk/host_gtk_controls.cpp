#include "platform/host_sdl_gtk/host_gtk_controls.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_sdl_gtk/host_gtk_widgets.h"

namespace platform {

namespace {

// Names a file to which a dialog writes its layout, for the tests.
constexpr const char* kLayoutDumpVariable = "ZEMBRA_DIALOG_LAYOUT";

// The form's font is 8-point MS Sans Serif, 11 pixels high; here it is
// Liberation Sans (Arial's metrics) at those 11 pixels, whatever the
// desktop's font resolution. The paddings are cut so that buttons, lists
// and tabs fit the sizes the form gives them.
constexpr const char* kDialogCss =
    "* { font-family: \"Liberation Sans\", Arial, sans-serif; font-size: 11px; }"
    "button, entry, spinbutton, combobox button { min-height: 0; padding: 1px 4px; }"
    "spinbutton button { min-height: 0; min-width: 0; padding: 0 2px; }"
    "notebook tab { min-height: 0; padding: 2px 8px; }"
    "scale { padding: 2px; }"
    "scale slider { min-width: 10px; min-height: 10px; }"
    "viewport { background: none; }"
    "entry { min-width: 0; }";

// The form's font, as the form's positions were made for: 8-point MS Sans
// Serif, whose dialog base units are 6 x 13 (the 52 letters of the
// alphabet some 286 to 311 pixels wide: 299 is taken), a line 13 pixels
// high.
constexpr double kFormLetterWidth = 299.0 / 52.0;
constexpr double kFormLineHeight = 13.0;

// How much wider and taller the dialog's font is than the form's.
GtkFormScale MeasureScale(GtkWidget* window) {
  PangoLayout* layout = gtk_widget_create_pango_layout(window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  GtkFormScale scale;
  scale.x = std::clamp(width / 52.0 / kFormLetterWidth, 1.0, 2.0);
  scale.y = std::clamp(height / kFormLineHeight, 1.0, 2.0);
  return scale;
}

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
    scale_ = MeasureScale(window_);
    client_ = gtk_fixed_new();
    gtk_widget_set_size_request(client_, scale_.X(width_), scale_.Y(height_));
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

  // In the form's pixels, as it gave them.
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Show() override {
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
    if (const char* path = std::getenv(kLayoutDumpVariable); path != nullptr && *path != '\0') layoutDump_ = path;
    if (!layoutDump_.empty()) g_signal_connect(window_, "draw", G_CALLBACK(&GtkDialogWindow::OnDrawn), this);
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
        loop_, parentWidget, parentWidget == nullptr ? client_ : nullptr, scale_, state);
    controls_.push_back(control.get());
    if (!layoutDump_.empty() || std::getenv(kLayoutDumpVariable) != nullptr)
      g_signal_connect_after(control->Outer(), "size-allocate", G_CALLBACK(&GtkDialogWindow::OnAllocated), this);
    control->SetOnGone([this](GtkWidgetControl* gone) {
      controls_.erase(std::remove(controls_.begin(), controls_.end(), gone), controls_.end());
    });
    return control;
  }

 private:
  // The layout dump for the tests: once the dialog has been drawn after
  // its controls were last laid out, every control on the screen as
  //   client WIDTH HEIGHT SCALEX SCALEY
  //   NAME PARENT KIND LEFT TOP WIDTH HEIGHT TEXTWIDTH TEXTHEIGHT BEVELS
  //     FORMLEFT FORMTOP FORMWIDTH FORMHEIGHT
  // with the rectangles in the dialog's client coordinates (logical
  // pixels), PARENT "-" for the dialog itself, and the room the control's
  // text takes laid out (0 0 without text), BEVELS the outer and inner
  // bevel kinds as one number (outer * 3 + inner), and the rectangle the
  // form gives in its parent (a size 0 for "as large as its text").
  // Written whole, then renamed.
  static void OnAllocated(GtkWidget*, GdkRectangle*, gpointer self) { static_cast<GtkDialogWindow*>(self)->dumpDue_ = true; }
  static gboolean OnDrawn(GtkWidget*, cairo_t*, gpointer self) {
    auto* dialog = static_cast<GtkDialogWindow*>(self);
    if (dialog->dumpDue_ || !dialog->dumped_) {
      dialog->dumpDue_ = false;
      dialog->dumped_ = true;
      // After this frame: the allocations of this pass are final.
      g_idle_add(&GtkDialogWindow::WriteDump, new DumpCall{dialog->alive_, dialog});
    }
    return FALSE;
  }
  struct DumpCall {
    std::weak_ptr<bool> alive;
    GtkDialogWindow* dialog;
  };
  static gboolean WriteDump(gpointer data) {
    std::unique_ptr<DumpCall> call(static_cast<DumpCall*>(data));
    const std::shared_ptr<bool> still = call->alive.lock();
    if (still && *still) call->dialog->Dump();
    return G_SOURCE_REMOVE;
  }
  void Dump() const {
    std::string text = "client " + std::to_string(gtk_widget_get_allocated_width(client_)) + " " +
                       std::to_string(gtk_widget_get_allocated_height(client_)) + " " + std::to_string(scale_.x) + " " +
                       std::to_string(scale_.y) + "\n";
    for (const GtkWidgetControl* control : controls_) {
      GtkWidget* widget = control->Outer();
      if (!gtk_widget_is_drawable(widget)) continue;
      int x = 0, y = 0;
      if (!gtk_widget_translate_coordinates(widget, client_, 0, 0, &x, &y)) continue;
      int textWidth = 0, textHeight = 0;
      if (GtkWidget* label = control->TextWidget(); label != nullptr && control->State().text.find_first_not_of(' ') != std::string::npos)
        pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &textWidth, &textHeight);
      const GtkWidgetControl* parent = control->Parent();
      text += control->State().name + " " + (parent != nullptr ? parent->State().name : std::string("-")) + " " +
              std::to_string(static_cast<int>(control->State().kind)) + " " + std::to_string(x) + " " +
              std::to_string(y) + " " + std::to_string(gtk_widget_get_allocated_width(widget)) + " " +
              std::to_string(gtk_widget_get_allocated_height(widget)) + " " + std::to_string(textWidth) + " " +
              std::to_string(textHeight) + " " +
              std::to_string(static_cast<int>(control->State().bevelOuter) * 3 + static_cast<int>(control->State().bevelInner)) +
              " " + std::to_string(control->State().left) + " " + std::to_string(control->State().top) + " " +
              std::to_string(control->State().width) + " " + std::to_string(control->State().height) + "\n";
    }
    const std::string temporary = layoutDump_ + ".new";
    if (g_file_set_contents(temporary.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr))
      std::rename(temporary.c_str(), layoutDump_.c_str());
  }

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
  GtkFormScale scale_;
  std::string layoutDump_;
  bool dumpDue_ = false;
  bool dumped_ = false;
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

bool GtkControls::WaitsForInput() const { return !available_ && next_ != nullptr && next_->WaitsForInput(); }

void GtkControls::WaitForInput(int64_t timeoutMs) {
  if (next_ != nullptr) next_->WaitForInput(timeoutMs);
}

void GtkControls::WaitForInputNs(int64_t timeoutNs) {
  if (next_ != nullptr) next_->WaitForInputNs(timeoutNs);
}

void GtkControls::Wake() {
  if (next_ != nullptr) next_->Wake();
}

int64_t GtkControls::PollIntervalMs() const {
  const int64_t next = next_ != nullptr ? next_->PollIntervalMs() : kNever;
  return available_ ? std::min<int64_t>(next, 10) : next;
}

}  // namespace platform
