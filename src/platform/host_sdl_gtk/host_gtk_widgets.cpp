#include "platform/host_sdl_gtk/host_gtk_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// The class library's texts mark a mnemonic with "&" ("&&" is a plain
// ampersand); GTK's markup uses "_" and needs its own characters escaped.
std::string Markup(const std::string& text, bool bold, bool underline) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      plain += "&amp;";
      ++i;
    } else if (c == '&') {
      plain += '_';
    } else if (c == '_') {
      plain += "__";
    } else if (c == '<') {
      plain += "&lt;";
    } else if (c == '>') {
      plain += "&gt;";
    } else {
      plain += c;
    }
  }
  if (bold) plain = "<b>" + plain + "</b>";
  if (underline) plain = "<u>" + plain + "</u>";
  return plain;
}

void SetLabelText(GtkWidget* label, const ControlState& state) {
  const std::string markup = Markup(state.text, state.bold, state.underline);
  gtk_label_set_markup_with_mnemonic(GTK_LABEL(label), markup.c_str());
}

// The 3-D edge of a bevel, one pixel wide, inset pixels inside the
// rectangle: lowered is dark above and left, raised the other way. The
// light side is a light grey, not white: on a desktop theme's near-white
// face a white edge does not show, and the frame seemed missing.
void DrawBevel(cairo_t* cr, int width, int height, int inset, BevelKind kind) {
  if (kind == BevelKind::kNone) return;
  const double light = 0.78;
  const double dark = 0.45;
  const double topLeft = kind == BevelKind::kLowered ? dark : light;
  const double bottomRight = kind == BevelKind::kLowered ? light : dark;
  const double x0 = inset + 0.5, y0 = inset + 0.5;
  const double x1 = width - inset - 0.5, y1 = height - inset - 0.5;
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, topLeft, topLeft, topLeft);
  cairo_move_to(cr, x0, y1);
  cairo_line_to(cr, x0, y0);
  cairo_line_to(cr, x1, y0);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, bottomRight, bottomRight, bottomRight);
  cairo_move_to(cr, x1, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x0, y1);
  cairo_stroke(cr);
}

// A container of the size it is given, whatever its children ask for: a
// label wider than its panel is cut at the panel's edge, as on Windows,
// instead of widening the panel and the dialog. fixed receives the GtkFixed
// that holds the children.
GtkWidget* ClippedFixed(GtkWidget*& fixed) {
  GtkWidget* clip = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(clip), GTK_SHADOW_NONE);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(clip), FALSE);
  GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(viewport), fixed);
  gtk_container_add(GTK_CONTAINER(clip), viewport);
  gtk_widget_show(fixed);
  gtk_widget_show(viewport);
  return clip;
}

// Width of the arrows beside a spin edit's number, as the system's up-down
// control has them.
constexpr int kArrowWidth = 16;

}  // namespace

GtkWidgetControl::GtkWidgetControl(EventLoop& loop, GtkWidgetControl* parent, GtkWidget* clientFixed,
                                   const GtkFormScale& scale, const ControlState& state)
    : loop_(loop), alive_(std::make_shared<bool>(true)), parent_(parent), scale_(scale), state_(state) {
  Build(clientFixed);
  Apply();
}

GtkWidgetControl::~GtkWidgetControl() {
  *alive_ = false;
  if (onGone_) onGone_(this);
  // A parent that went first took this widget with it; destroying it again
  // is harmless while this reference holds it.
  gtk_widget_destroy(widget_);
  g_object_unref(widget_);
}

void GtkWidgetControl::Build(GtkWidget* clientFixed) {
  switch (state_.kind) {
    case ControlKind::kPageControl:
      widget_ = gtk_notebook_new();
      container_ = widget_;
      g_signal_connect(widget_, "switch-page", G_CALLBACK(&GtkWidgetControl::OnSwitchPage), this);
      break;
    case ControlKind::kTabSheet:
    case ControlKind::kPanel:
      widget_ = ClippedFixed(container_);
      if (state_.kind == ControlKind::kPanel) {
        area_ = gtk_drawing_area_new();
        g_signal_connect(area_, "draw", G_CALLBACK(&GtkWidgetControl::OnDrawPanel), this);
        gtk_fixed_put(GTK_FIXED(container_), area_, 0, 0);
        gtk_widget_show(area_);
      }
      break;
    case ControlKind::kGroupBox:
      widget_ = ClippedFixed(container_);
      frame_ = gtk_frame_new(nullptr);
      gtk_fixed_put(GTK_FIXED(container_), frame_, 0, 0);
      gtk_widget_show(frame_);
      break;
    case ControlKind::kLabel:
      widget_ = gtk_label_new(nullptr);
      label_ = widget_;
      break;
    case ControlKind::kTrackBar:
      widget_ = gtk_scale_new_with_range(state_.vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                                         0, 1, 1);
      gtk_scale_set_draw_value(GTK_SCALE(widget_), FALSE);
      gtk_range_set_round_digits(GTK_RANGE(widget_), 0);
      g_signal_connect(widget_, "value-changed", G_CALLBACK(&GtkWidgetControl::OnValueChanged), this);
      break;
    case ControlKind::kCheckBox:
      widget_ = gtk_check_button_new();
      label_ = gtk_label_new(nullptr);
      gtk_container_add(GTK_CONTAINER(widget_), label_);
      gtk_widget_show(label_);
      g_signal_connect(widget_, "toggled", G_CALLBACK(&GtkWidgetControl::OnToggled), this);
      break;
    case ControlKind::kButton:
      widget_ = gtk_button_new();
      label_ = gtk_label_new(nullptr);
      gtk_container_add(GTK_CONTAINER(widget_), label_);
      gtk_widget_show(label_);
      g_signal_connect(widget_, "clicked", G_CALLBACK(&GtkWidgetControl::OnClicked), this);
      break;
    case ControlKind::kComboBox:
      widget_ = gtk_combo_box_text_new();
      g_signal_connect(widget_, "changed", G_CALLBACK(&GtkWidgetControl::OnComboChanged), this);
      break;
    case ControlKind::kSpinEdit:
      // The number and, beside it, a narrow pair of arrows as the system's
      // up-down control has: GTK's spin button needs twice the width the
      // form gives, and ran into the list beside it.
      widget_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      entry_ = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(entry_), 1);
      gtk_entry_set_input_purpose(GTK_ENTRY(entry_), GTK_INPUT_PURPOSE_DIGITS);
      arrows_ = gtk_drawing_area_new();
      gtk_widget_add_events(arrows_, GDK_BUTTON_PRESS_MASK);
      gtk_box_pack_start(GTK_BOX(widget_), entry_, TRUE, TRUE, 0);
      gtk_box_pack_start(GTK_BOX(widget_), arrows_, FALSE, FALSE, 0);
      gtk_widget_show(entry_);
      gtk_widget_show(arrows_);
      g_signal_connect(entry_, "changed", G_CALLBACK(&GtkWidgetControl::OnEntryChanged), this);
      g_signal_connect(entry_, "key-press-event", G_CALLBACK(&GtkWidgetControl::OnEntryKey), this);
      g_signal_connect(arrows_, "draw", G_CALLBACK(&GtkWidgetControl::OnDrawArrows), this);
      g_signal_connect(arrows_, "button-press-event", G_CALLBACK(&GtkWidgetControl::OnArrowPress), this);
      break;
    case ControlKind::kEdit:
      widget_ = gtk_entry_new();
      break;
    case ControlKind::kMonitor:
      widget_ = gtk_drawing_area_new();
      area_ = widget_;
      gtk_widget_add_events(widget_, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(widget_, "draw", G_CALLBACK(&GtkWidgetControl::OnDrawMonitor), this);
      g_signal_connect(widget_, "button-press-event", G_CALLBACK(&GtkWidgetControl::OnMonitorPress), this);
      break;
  }
  gtk_widget_set_name(widget_, state_.name.c_str());
  g_object_ref_sink(widget_);
  if (parent_ != nullptr && parent_->state_.kind == ControlKind::kPageControl) {
    GtkWidget* tab = gtk_label_new(nullptr);
    gtk_label_set_text_with_mnemonic(GTK_LABEL(tab), state_.text.c_str());
    // Adding a page is not the user's choice of a page.
    g_signal_handlers_block_matched(parent_->widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, parent_);
    gtk_notebook_append_page(GTK_NOTEBOOK(parent_->container_), widget_, tab);
    g_signal_handlers_unblock_matched(parent_->widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, parent_);
    return;
  }
  placedIn_ = parent_ != nullptr ? parent_->Container() : clientFixed;
  if (placedIn_ != nullptr && GTK_IS_FIXED(placedIn_)) {
    gtk_fixed_put(GTK_FIXED(placedIn_), widget_, scale_.X(state_.left), scale_.Y(state_.top));
  }
}

void GtkWidgetControl::Update(const ControlState& state) {
  state_ = state;
  Apply();
}

void GtkWidgetControl::Apply() {
  const ControlState& s = state_;
  // Showing a state raises no event; a page shown makes its notebook
  // switch pages, which is not the user's choice either.
  GtkWidgetControl* notebook =
      s.kind == ControlKind::kTabSheet && parent_ != nullptr && parent_->state_.kind == ControlKind::kPageControl
          ? parent_
          : nullptr;
  g_signal_handlers_block_matched(widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  if (entry_ != nullptr) g_signal_handlers_block_matched(entry_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  if (notebook != nullptr)
    g_signal_handlers_block_matched(notebook->widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, notebook);
  if (placedIn_ != nullptr && GTK_IS_FIXED(placedIn_)) {
    gtk_fixed_move(GTK_FIXED(placedIn_), widget_, scale_.X(s.left), scale_.Y(s.top));
  }
  const bool sized = s.width > 0 && s.height > 0;
  const int width = scale_.X(s.width), height = scale_.Y(s.height);
  if (s.kind != ControlKind::kTabSheet) gtk_widget_set_size_request(widget_, sized ? width : -1, sized ? height : -1);
  if (area_ != nullptr && area_ != widget_) gtk_widget_set_size_request(area_, std::max(width, 1), std::max(height, 1));
  gtk_widget_set_sensitive(widget_, s.enabled);
  switch (s.kind) {
    case ControlKind::kPageControl:
      if (s.position >= 0 && s.position < gtk_notebook_get_n_pages(GTK_NOTEBOOK(widget_)))
        gtk_notebook_set_current_page(GTK_NOTEBOOK(widget_), s.position);
      break;
    case ControlKind::kTabSheet:
      if (parent_ != nullptr && parent_->state_.kind == ControlKind::kPageControl) {
        gtk_notebook_set_tab_label_text(GTK_NOTEBOOK(parent_->container_), widget_, s.text.c_str());
      }
      break;
    case ControlKind::kGroupBox:
      gtk_frame_set_label(GTK_FRAME(frame_), s.text.c_str());
      gtk_widget_set_size_request(frame_, std::max(width, 1), std::max(height, 1));
      break;
    case ControlKind::kLabel:
      SetLabelText(label_, s);
      gtk_label_set_xalign(GTK_LABEL(label_), s.centered ? 0.5f : 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label_), 0.0f);
      gtk_label_set_justify(GTK_LABEL(label_), s.centered ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
      gtk_label_set_line_wrap(GTK_LABEL(label_), s.wordWrap);
      if (s.wordWrap && s.width > 0) gtk_label_set_max_width_chars(GTK_LABEL(label_), std::max(1, width / 6));
      break;
    case ControlKind::kCheckBox:
      SetLabelText(label_, s);
      // The text left of the box, as the form asks, by laying the button
      // out right to left.
      gtk_widget_set_direction(widget_, s.textLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
      gtk_label_set_xalign(GTK_LABEL(label_), 0.0f);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_), s.checked);
      break;
    case ControlKind::kButton:
      SetLabelText(label_, s);
      break;
    case ControlKind::kTrackBar: {
      GtkRange* range = GTK_RANGE(widget_);
      gtk_range_set_range(range, s.min, std::max(s.max, s.min + 1));
      const int frequency = std::max(1, s.frequency);
      gtk_range_set_increments(range, 1, frequency);
      gtk_range_set_value(range, s.position);
      gtk_scale_clear_marks(GTK_SCALE(widget_));
      const GtkPositionType side =
          s.vertical ? (s.ticksTopLeft ? GTK_POS_LEFT : GTK_POS_RIGHT) : (s.ticksTopLeft ? GTK_POS_TOP : GTK_POS_BOTTOM);
      // A mark every Frequency steps, as the track bar's ticks; never more
      // than a scale can show apart.
      const int64_t span = int64_t{s.max} - s.min;
      if (span / frequency <= 200) {
        for (int64_t v = s.min; v <= s.max; v += frequency) gtk_scale_add_mark(GTK_SCALE(widget_), static_cast<double>(v), side, nullptr);
      }
      break;
    }
    case ControlKind::kComboBox: {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget_);
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& item : s.items) gtk_combo_box_text_append_text(combo, item.c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(widget_), s.position);
      break;
    }
    case ControlKind::kSpinEdit: {
      const int arrows = std::min(scale_.X(kArrowWidth), std::max(width / 2, 1));
      gtk_widget_set_size_request(arrows_, arrows, sized ? height : -1);
      gtk_widget_set_size_request(entry_, sized ? std::max(width - arrows, 1) : -1, sized ? height : -1);
      const std::string number = std::to_string(s.position);
      if (number != gtk_entry_get_text(GTK_ENTRY(entry_))) gtk_entry_set_text(GTK_ENTRY(entry_), number.c_str());
      gtk_widget_queue_draw(arrows_);
      break;
    }
    case ControlKind::kEdit:
      gtk_entry_set_text(GTK_ENTRY(widget_), s.text.c_str());
      break;
    case ControlKind::kPanel:
    case ControlKind::kMonitor:
      gtk_widget_queue_draw(area_);
      break;
  }
  // Pages stay in their notebook; the notebook shows the one in front.
  gtk_widget_set_visible(widget_, s.kind == ControlKind::kTabSheet || s.visible);
  if (notebook != nullptr) {
    // A notebook can bring a page to the front only once it is visible:
    // the page control's choice is applied again for each page.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook->container_), notebook->state_.position);
    g_signal_handlers_unblock_matched(notebook->widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, notebook);
  }
  if (entry_ != nullptr) g_signal_handlers_unblock_matched(entry_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  g_signal_handlers_unblock_matched(widget_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
}

bool GtkWidgetControl::Usable() const { return gtk_widget_is_drawable(widget_) && gtk_widget_is_sensitive(widget_); }

void GtkWidgetControl::RaiseSoon(ControlEvent::Kind kind, int value) {
  std::weak_ptr<bool> alive = alive_;
  loop_.Post([this, alive, kind, value] {
    const std::shared_ptr<bool> still = alive.lock();
    if (still && *still && handler_) handler_(ControlEvent{kind, value});
  });
}

gboolean GtkWidgetControl::OnDrawPanel(GtkWidget* widget, cairo_t* cr, gpointer self) {
  const ControlState& s = static_cast<GtkWidgetControl*>(self)->state_;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  DrawBevel(cr, width, height, 0, s.bevelOuter);
  const int inset = (s.bevelOuter != BevelKind::kNone ? 1 : 0);
  DrawBevel(cr, width, height, inset, s.bevelInner);
  const int edge = inset + (s.bevelInner != BevelKind::kNone ? 1 : 0);
  if (!s.pixels.empty() && s.pictureWidth > 0 && s.pictureHeight > 0 && width > 2 * edge && height > 2 * edge) {
    // The picture stretched over the client area inside the bevels. BGRX
    // words are cairo's RGB24 on this little-endian host.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(s.pixels.data())), CAIRO_FORMAT_RGB24,
        s.pictureWidth, s.pictureHeight, s.pictureWidth * 4);
    cairo_save(cr);
    cairo_translate(cr, edge, edge);
    cairo_scale(cr, static_cast<double>(width - 2 * edge) / s.pictureWidth,
                static_cast<double>(height - 2 * edge) / s.pictureHeight);
    cairo_set_source_surface(cr, picture, 0, 0);
    // Whole rows and columns repeated or dropped, as the system's stretch
    // of the picture does.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
  }
  return FALSE;
}

gboolean GtkWidgetControl::OnDrawMonitor(GtkWidget* widget, cairo_t* cr, gpointer self) {
  const ControlState& s = static_cast<GtkWidgetControl*>(self)->state_;
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  // The case, the screen, and a box in each corner of the screen.
  const double stand = height * 0.15;
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_rectangle(cr, 0, 0, width, height - stand);
  cairo_fill(cr);
  cairo_rectangle(cr, width * 0.35, height - stand, width * 0.3, stand);
  cairo_fill(cr);
  const double sx = width * 0.08, sy = (height - stand) * 0.1;
  const double sw = width - 2 * sx, sh = (height - stand) * 0.8;
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.5);
  cairo_rectangle(cr, sx, sy, sw, sh);
  cairo_fill(cr);
  const double box = std::min(sw, sh) * 0.22;
  const double corners[4][2] = {{sx, sy}, {sx + sw - box, sy}, {sx + sw - box, sy + sh - box}, {sx, sy + sh - box}};
  for (int i = 0; i < 4; ++i) {
    const char letter = i < static_cast<int>(s.corners.size()) ? s.corners[static_cast<size_t>(i)] : '-';
    if (letter == '-') continue;
    if (letter == 'S') {
      cairo_set_source_rgb(cr, 0.0, 0.7, 0.0);
    } else {
      cairo_set_source_rgb(cr, 0.8, 0.0, 0.0);
    }
    cairo_rectangle(cr, corners[i][0], corners[i][1], box, box);
    cairo_fill(cr);
  }
  return FALSE;
}

gboolean GtkWidgetControl::OnMonitorPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  if (event->button != 1) return FALSE;
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  const bool right = event->x >= width / 2;
  const bool bottom = event->y >= height / 2;
  const int corner = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kClicked, corner);
  return TRUE;
}

void GtkWidgetControl::OnValueChanged(GtkRange* range, gpointer self) {
  const int value = static_cast<int>(std::lround(gtk_range_get_value(range)));
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kChanged, value);
}

gboolean GtkWidgetControl::OnDrawArrows(GtkWidget* widget, cairo_t* cr, gpointer self) {
  const bool enabled = static_cast<GtkWidgetControl*>(self)->state_.enabled;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // Two raised buttons, one above the other, each with its triangle.
  for (int half = 0; half < 2; ++half) {
    const int top = half * height / 2, bottom = (half + 1) * height / 2;
    cairo_save(cr);
    cairo_translate(cr, 0, top);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_rectangle(cr, 0, 0, width, bottom - top);
    cairo_fill(cr);
    DrawBevel(cr, width, bottom - top, 0, BevelKind::kRaised);
    const double grey = enabled ? 0.1 : 0.6;
    cairo_set_source_rgb(cr, grey, grey, grey);
    const double cx = width / 2.0, cy = (bottom - top) / 2.0, r = std::max(2.0, std::min(width, bottom - top) / 4.0);
    cairo_move_to(cr, cx - r, half == 0 ? cy + r / 2 : cy - r / 2);
    cairo_line_to(cr, cx + r, half == 0 ? cy + r / 2 : cy - r / 2);
    cairo_line_to(cr, cx, half == 0 ? cy - r / 2 : cy + r / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  return FALSE;
}

gboolean GtkWidgetControl::OnArrowPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  auto* control = static_cast<GtkWidgetControl*>(self);
  // A double click is two presses, two steps: GDK's extra double-click
  // event is no third.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !control->state_.enabled) return FALSE;
  control->StepSpin(event->y < gtk_widget_get_allocated_height(widget) / 2.0 ? 1 : -1);
  return TRUE;
}

gboolean GtkWidgetControl::OnEntryKey(GtkWidget*, GdkEventKey* key, gpointer self) {
  // The arrow keys step the number, as the up-down control's do.
  const bool up = key->keyval == GDK_KEY_Up || key->keyval == GDK_KEY_KP_Up;
  const bool down = key->keyval == GDK_KEY_Down || key->keyval == GDK_KEY_KP_Down;
  if (!up && !down) return FALSE;
  static_cast<GtkWidgetControl*>(self)->StepSpin(up ? 1 : -1);
  return TRUE;
}

void GtkWidgetControl::StepSpin(int delta) {
  const int64_t next = std::clamp<int64_t>(int64_t{state_.position} + delta, state_.min, std::max(state_.min, state_.max));
  // The entry's "changed" raises the new position.
  gtk_entry_set_text(GTK_ENTRY(entry_), std::to_string(next).c_str());
}

void GtkWidgetControl::OnEntryChanged(GtkEditable* editable, gpointer self) {
  auto* control = static_cast<GtkWidgetControl*>(self);
  ControlState& s = control->state_;
  // Only a whole number within the range is a new position; the user may
  // be halfway through typing one.
  const char* text = gtk_entry_get_text(GTK_ENTRY(editable));
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < s.min || value > s.max || value == s.position) return;
  s.position = static_cast<int>(value);
  control->RaiseSoon(ControlEvent::Kind::kChanged, s.position);
}

void GtkWidgetControl::OnToggled(GtkToggleButton* button, gpointer self) {
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kChanged,
                                                  gtk_toggle_button_get_active(button) ? 1 : 0);
}

void GtkWidgetControl::OnClicked(GtkButton*, gpointer self) {
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kClicked, 0);
}

void GtkWidgetControl::OnComboChanged(GtkComboBox* combo, gpointer self) {
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kChanged, gtk_combo_box_get_active(combo));
}

void GtkWidgetControl::OnSwitchPage(GtkNotebook*, GtkWidget*, guint index, gpointer self) {
  static_cast<GtkWidgetControl*>(self)->RaiseSoon(ControlEvent::Kind::kChanged, static_cast<int>(index));
}

}  // namespace platform
