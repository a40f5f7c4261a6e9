/*
 * Shows a dialog's controls as real Windows controls, each kept in step with a ControlState. State
 * goes down through Update and Apply, which turn it into window messages. What the user does comes
 * up as notifications to the parent's window procedure; a window property leads from the sender to
 * its Win32Control, which compares the new value with its stored state and raises a deferred
 * event. The updating_ flag keeps the first path from echoing into the second. Controls refer to
 * their dialog and use the fonts of Win32Controls, so they must be destroyed before both.
 */
#include "platform/host_win32/host_win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_win32/host_win32_controls_paint.h"

namespace platform {
namespace {

using namespace controls_paint;

constexpr const char* kContainerClass = "ZembraControlArea";
constexpr const char* kMonitorClass = "ZembraMonitor";
// Window properties under these two names lead from a window handle back to its C++ object.
constexpr const char* kControlProp = "ZembraControl";
constexpr const char* kDialogProp = "ZembraDialog";
// Width of the arrows beside a spin edit's number.
constexpr int kArrowWidth = 16;
// A drop-down list's height below its closed box.
constexpr int kDropHeight = 160;

class Win32Control;
class Win32DialogWindow;

// Null for a window that carries no such property, so notifications from foreign windows fall
// through to the default handling.
Win32Control* ControlOf(HWND hwnd) {
  return hwnd != nullptr ? static_cast<Win32Control*>(GetPropA(hwnd, kControlProp)) : nullptr;
}

bool HandleNotification(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// One control and its windows. Parent and children are linked by bare pointers and do not own each
// other. A control may outlive its parent: its window is then gone, hwnd_ is null, and Update
// merely stores the state.
class Win32Control final : public NativeControl {
 public:
  Win32Control(Win32DialogWindow& dialog, Win32Control* parent, const ControlState& state);
  ~Win32Control() override;
  void Update(const ControlState& state) override;
  void SetEventHandler(std::function<void(const ControlEvent&)> handler) override { handler_ = std::move(handler); }

  // The system's notifications, from the window procedures.
  void Command(HWND from, int code);
  void Scrolled(HWND from);
  LRESULT Notify(const NMHDR& header);
  void Paint(HDC dc);
  void ClickAt(int x, int y);

  // Shown itself, every parent shown, and the page in front for a page.
  bool Showing() const;
  bool Accepts() const;
  // For Return and Escape: raises the click without the button's window taking part.
  void Press() { Raise(ControlEvent::Kind::kClicked, 0); }
  const ControlState& State() const { return state_; }

 private:
  void Create();
  void Apply(const ControlState& old, bool first);
  void PlaceWindow();
  void LayoutPages();
  int IndexOfPage(const Win32Control* sheet) const;
  void Raise(ControlEvent::Kind kind, int value);
  // The windows of this control and all below it went with a parent's.
  void Detach();
  HWND ParentWindow() const;

  Win32DialogWindow& dialog_;
  Win32Control* parent_;
  // The last state given, plus what the user has changed since; a notification that matches it is
  // no change.
  ControlState state_;
  HWND hwnd_ = nullptr;   // the control itself, or the area holding children
  HWND extra_ = nullptr;  // a group box's frame, a spin edit's arrows
  // Not owned; a child takes itself out when it is destroyed.
  std::vector<Win32Control*> children_;
  // The order must match the system's tab items, because an index in one is used in the other.
  std::vector<Win32Control*> pages_;  // page control: its pages in order
  // True while Apply sends its messages. Setting a spin edit's number, for instance, sends
  // EN_CHANGE back before the call returns, and that must not count as the user's doing.
  bool updating_ = false;
  std::function<void(const ControlEvent&)> handler_;
  // Shared with the deferred events, which may run after this control is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Takes a plain frame window and replaces its window procedure with FrameProc, so that the
// controls' notifications arrive here; what FrameProc does not handle goes to the previous
// procedure.
class Win32DialogWindow final : public DialogWindow, public Win32MessageFilter {
 public:
  Win32DialogWindow(Win32Controls& controls, std::unique_ptr<Window> frame, int width, int height)
      : controls_(controls), frame_(std::move(frame)), width_(width), height_(height) {
    HWND hwnd = Hwnd();
    // Set before the procedure is swapped, because FrameProc finds the dialog through it.
    SetPropA(hwnd, kDialogProp, this);
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc)));
    // Keyboard navigation between the controls of nested areas.
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    controls_.Display().AddMessageFilter(this);
  }
  ~Win32DialogWindow() override {
    controls_.Display().RemoveMessageFilter(this);
    HWND hwnd = Hwnd();
    // The old procedure comes back before the property goes, so FrameProc does not run without its
    // dialog. frame_ is a member and still exists at this point.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    RemovePropA(hwnd, kDialogProp);
  }

  // In the form's pixels, as it gave them.
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Show() override {
    frame_->Show();
    // Controls shown while the frame was hidden paint once more, whole.
    RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  void Hide() override { frame_->Hide(); }
  bool Visible() const override { return frame_->Visible(); }
  void SetCaption(const std::string& caption) override { frame_->SetCaption(caption); }
  void SetColor(uint32_t color) override { frame_->SetColor(color); }
  void SetCursorVisible(bool visible) override { frame_->SetCursorVisible(visible); }
  void Present(const uint32_t* pixels, int width, int height, int stride, int left, int top) override {
    frame_->Present(pixels, width, height, stride, left, top);
  }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override {
    frame_->SetInputHandler(std::move(handler));
  }
  std::unique_ptr<VideoPanel> CreateVideoPanel() override { return frame_->CreateVideoPanel(); }
  WindowHandle Handle() const override { return frame_->Handle(); }
  std::unique_ptr<NativeControl> CreateControl(NativeControl* parent, const ControlState& state) override {
    // The cast requires that parent is null or a control made by this method.
    return std::make_unique<Win32Control>(*this, static_cast<Win32Control*>(parent), state);
  }

  HWND Hwnd() const { return reinterpret_cast<HWND>(frame_->Handle()); }
  Win32Controls& Controls() const { return controls_; }
  void Add(Win32Control* control) { all_.push_back(control); }
  void Remove(Win32Control* control) { all_.erase(std::remove(all_.begin(), all_.end(), control), all_.end()); }

  // True means the message is used up. Messages for windows outside this dialog are left alone.
  bool Filter(MSG& msg) override {
    HWND hwnd = Hwnd();
    if (msg.hwnd != hwnd && !IsChild(hwnd, msg.hwnd)) return false;
    // Handled here because IsDialogMessage would turn these keys into commands for the ids IDOK
    // and IDCANCEL, and the buttons are created without ids.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      // An open drop-down list takes its own Return and Escape.
      HWND focus = GetFocus();
      char cls[16] = {0};
      if (focus != nullptr && GetClassNameA(focus, cls, sizeof cls) > 0 && lstrcmpiA(cls, "ComboBox") == 0 &&
          SendMessageA(focus, CB_GETDROPPEDSTATE, 0, 0) != 0)
        return false;
      const bool isReturn = msg.wParam == VK_RETURN;
      // In creation order, the first matching button that is enabled and showing wins; a disabled
      // default button is passed over in favour of a later one.
      for (Win32Control* control : all_) {
        const ControlState& s = control->State();
        if (s.kind == ControlKind::kButton && (isReturn ? s.isDefault : s.isCancel) && control->Accepts()) {
          control->Press();
          return true;
        }
      }
      return false;
    }
    // Does Tab and arrow navigation. When it returns nonzero it has already dispatched the
    // message, which must then not be dispatched again.
    return IsDialogMessageA(hwnd, &msg) != 0;
  }

 private:
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* dialog = static_cast<Win32DialogWindow*>(GetPropA(hwnd, kDialogProp));
    if (dialog == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    if (HandleNotification(msg, wp, lp, result)) return result;
    // Claims the erasing is done; WM_PAINT fills the area instead, which avoids a flicker between
    // the two.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
      // The dialog's face is the system's, as its controls' are.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(hwnd, &ps);
      return 0;
    }
    return CallWindowProcA(dialog->previousProc_, hwnd, msg, wp, lp);
  }

  Win32Controls& controls_;
  std::unique_ptr<Window> frame_;
  int width_, height_;
  WNDPROC previousProc_ = nullptr;
  std::vector<Win32Control*> all_;  // in creation order
};

// Called first by both window procedures, since a control notifies its direct parent, be that the
// frame or an area. result is written only when the answer is true.
bool HandleNotification(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // lp is the sending control's window. A menu command has 0 there, finds no control and goes
      // on to the default handling.
      if (Win32Control* control = ControlOf(reinterpret_cast<HWND>(lp))) {
        control->Command(reinterpret_cast<HWND>(lp), HIWORD(wp));
        result = 0;
        return true;
      }
      return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (Win32Control* control = ControlOf(reinterpret_cast<HWND>(lp))) {
        control->Scrolled(reinterpret_cast<HWND>(lp));
        result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (Win32Control* control = header != nullptr ? ControlOf(header->hwndFrom) : nullptr) {
        result = control->Notify(*header);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK AreaProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (HandleNotification(msg, wp, lp, result)) return result;
  // Null while the window is being created: Create sets the property after CreateWindowExA has
  // returned.
  Win32Control* control = ControlOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // all of it is painted in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (control != nullptr) control->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Through short, because the coordinates are signed: 0xFFFF means -1, not 65535.
      if (control != nullptr) control->ClickAt(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// The window style bits that follow the state, over the rest of style.
LONG_PTR StateStyle(const ControlState& s, LONG_PTR style) {
  switch (s.kind) {
    case ControlKind::kLabel:
      // The label types are numbers in a shared field, not separate flags, so the old one has to
      // be cleared first. Centred wins over word wrap.
      style &= ~static_cast<LONG_PTR>(SS_TYPEMASK);
      return style | (s.centered ? SS_CENTER : s.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
    case ControlKind::kTrackBar:
      style &= ~static_cast<LONG_PTR>(TBS_VERT | TBS_TOP);
      return style | (s.vertical ? TBS_VERT : TBS_HORZ) | (s.ticksTopLeft ? TBS_TOP : TBS_BOTTOM);
    case ControlKind::kCheckBox:
      return s.textLeft ? (style | BS_LEFTTEXT) : (style & ~static_cast<LONG_PTR>(BS_LEFTTEXT));
    default:
      return style;
  }
}

Win32Control::Win32Control(Win32DialogWindow& dialog, Win32Control* parent, const ControlState& state)
    : dialog_(dialog), parent_(parent), state_(state) {
  // The links come before the window: Create asks the parent for its window, and Apply finds a tab
  // sheet's index in the parent's pages_.
  dialog_.Add(this);
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
    if (state_.kind == ControlKind::kTabSheet && parent_->state_.kind == ControlKind::kPageControl)
      parent_->pages_.push_back(this);
  }
  Create();
  Apply(state_, true);
}

Win32Control::~Win32Control() {
  *alive_ = false;
  dialog_.Remove(this);
  for (Win32Control* child : children_) {
    // Destroying a window destroys its child windows too. The children forget their handles first,
    // so that their own destructors do not destroy them a second time.
    child->parent_ = nullptr;
    child->Detach();  // destroyed with this control's window below
  }
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    auto& pages = parent_->pages_;
    auto page = std::find(pages.begin(), pages.end(), this);
    if (page != pages.end()) {
      if (parent_->hwnd_ != nullptr)
        SendMessageA(parent_->hwnd_, TCM_DELETEITEM, static_cast<WPARAM>(page - pages.begin()), 0);
      pages.erase(page);
      parent_->LayoutPages();
    }
  }
  // The arrows are a sibling of the edit, not its child, so they need a call of their own.
  if (extra_ != nullptr) DestroyWindow(extra_);
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void Win32Control::Detach() {
  hwnd_ = nullptr;
  extra_ = nullptr;
  for (Win32Control* child : children_) child->Detach();
}

// Null when the parent has no window; Create then makes none either, and Apply does nothing.
HWND Win32Control::ParentWindow() const { return parent_ != nullptr ? parent_->hwnd_ : dialog_.Hwnd(); }

// Creates the window hidden and with no size; Apply then gives it its font, text, place and
// visibility.
void Win32Control::Create() {
  HWND parent = ParentWindow();
  if (parent == nullptr) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const char* cls = kContainerClass;
  switch (state_.kind) {
    case ControlKind::kPageControl:
      cls = WC_TABCONTROLA;
      style |= WS_CLIPCHILDREN | WS_TABSTOP;
      break;
    case ControlKind::kTabSheet:
    case ControlKind::kPanel:
    case ControlKind::kGroupBox:
      style |= WS_CLIPCHILDREN;
      exStyle = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::kLabel:
      cls = "STATIC";
      break;
    case ControlKind::kTrackBar:
      cls = TRACKBAR_CLASSA;
      style |= TBS_AUTOTICKS | WS_TABSTOP;
      break;
    case ControlKind::kCheckBox:
      cls = "BUTTON";
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case ControlKind::kButton:
      cls = "BUTTON";
      style |= WS_TABSTOP;
      break;
    case ControlKind::kComboBox:
      cls = "COMBOBOX";
      // A list without free text, so the choice is fully described by an index.
      style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
      break;
    case ControlKind::kEdit:
    case ControlKind::kSpinEdit:
      cls = "EDIT";
      style |= ES_AUTOHSCROLL | WS_TABSTOP;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kMonitor:
      cls = kMonitorClass;
      break;
  }
  style = static_cast<DWORD>(StateStyle(state_, style));
  hwnd_ = CreateWindowExA(exStyle, cls, "", style, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
  if (hwnd_ == nullptr) return;
  SetPropA(hwnd_, kControlProp, this);
  if (state_.kind == ControlKind::kSpinEdit) {
    extra_ = CreateWindowExA(0, UPDOWN_CLASSA, "",
                             WS_CHILD | WS_CLIPSIBLINGS | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0,
                             0, parent, nullptr, instance, nullptr);
    if (extra_ != nullptr) SendMessageA(extra_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hwnd_), 0);
  }
  // The arrows lead to the same control as the edit.
  if (extra_ != nullptr) SetPropA(extra_, kControlProp, this);
}

int Win32Control::IndexOfPage(const Win32Control* sheet) const {
  auto it = std::find(pages_.begin(), pages_.end(), sheet);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// Gives the pages the area inside the tabs, shows the one in front and hides the others. Runs
// whenever the position, the size, the list of pages or a page's visibility changes.
void Win32Control::LayoutPages() {
  if (hwnd_ == nullptr || state_.kind != ControlKind::kPageControl) return;
  // Pages made after the position was set: the tab in front follows.
  if (SendMessageA(hwnd_, TCM_GETCURSEL, 0, 0) != state_.position)
    SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(state_.position), 0);
  RECT area{};
  GetClientRect(hwnd_, &area);
  // With FALSE, turns the whole client area into the part left for a page beside the tabs.
  SendMessageA(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (size_t i = 0; i < pages_.size(); ++i) {
    Win32Control* page = pages_[i];
    if (page->hwnd_ == nullptr) continue;
    MoveWindow(page->hwnd_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    // A page whose own state is hidden stays hidden even when its tab is in front.
    const bool front = static_cast<int>(i) == state_.position && page->state_.visible;
    ShowWindow(page->hwnd_, front ? SW_SHOWNA : SW_HIDE);
  }
}

void Win32Control::PlaceWindow() {
  // Screen pixels from here on.
  const Win32Controls& scale = dialog_.Controls();
  const int left = scale.Scale(state_.left), top = scale.Scale(state_.top);
  int width = scale.Scale(state_.width), height = scale.Scale(state_.height);
  if (state_.kind == ControlKind::kLabel && (width <= 0 || height <= 0)) {
    // A label of no size is as large as its text in the scaled font.
    HDC dc = GetDC(hwnd_);
    // A fresh device context carries the system font, so measuring needs the label's own; the old
    // one is put back before the release.
    HGDIOBJ old = SelectObject(dc, dialog_.Controls().Font(state_.bold, state_.underline));
    // Without a width, 10000 leaves room for a single line and DT_CALCRECT shrinks the rectangle
    // to the text. With a width, wrapped text is measured inside it and only the height is taken
    // from the result.
    RECT r{0, 0, width > 0 ? width : 10000, 0};
    const UINT wrap = state_.wordWrap && width > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextA(dc, state_.text.c_str(), static_cast<int>(state_.text.size()), &r, DT_CALCRECT | wrap);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    if (width <= 0) width = r.right;
    if (height <= 0) height = r.bottom;
  }
  switch (state_.kind) {
    case ControlKind::kTabSheet:
      return;  // placed by its page control
    case ControlKind::kComboBox:
      // The height given to a combo box includes its opened list, not just the closed box.
      MoveWindow(hwnd_, left, top, width, height + scale.Scale(kDropHeight), TRUE);
      return;
    case ControlKind::kSpinEdit: {
      // Unscaled, a width of 60 gives 16 to the arrows and 44 to the edit; a width of 20 gives 10
      // to both.
      const int arrows = std::min(scale.Scale(kArrowWidth), width / 2);
      MoveWindow(hwnd_, left, top, width - arrows, height, TRUE);
      if (extra_ != nullptr) MoveWindow(extra_, left + width - arrows, top, arrows, height, TRUE);
      return;
    }
    default:
      MoveWindow(hwnd_, left, top, width, height, TRUE);
      // The pages' area follows from the page control's size.
      if (state_.kind == ControlKind::kPageControl) LayoutPages();
      return;
  }
}

void Win32Control::Update(const ControlState& state) {
  // Copied before it is overwritten, since Apply sends most settings only where old and new
  // differ.
  const ControlState old = state_;
  state_ = state;
  Apply(old, false);
}

// Sends the state to the window; first forces the parts that are otherwise sent on a change. Font
// and text come before the placing, because a label without a size is measured from both.
void Win32Control::Apply(const ControlState& old, bool first) {
  if (hwnd_ == nullptr) return;
  updating_ = true;
  const ControlState& s = state_;
  const ControlKind kind = s.kind;

  if (first || s.bold != old.bold || s.underline != old.underline) {
    // WM_SETFONT does not hand over ownership: the fonts stay with Win32Controls, which must
    // outlive the windows using them.
    HFONT font = dialog_.Controls().Font(s.bold, s.underline);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (extra_ != nullptr) SendMessageA(extra_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }

  const LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  const LONG_PTR wanted = StateStyle(s, style);
  // Touched only on a real difference, so that an Update which changes nothing here causes no
  // repaint.
  if (wanted != style) {
    SetWindowLongPtrA(hwnd_, GWL_STYLE, wanted);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  if (kind == ControlKind::kButton && (first || s.isDefault != old.isDefault))
    SendMessageA(hwnd_, BM_SETSTYLE, s.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);

  if (first || s.text != old.text) {
    if (kind == ControlKind::kTabSheet) {
      if (parent_ != nullptr && parent_->hwnd_ != nullptr) {
        // On the first call the sheet has just been appended to pages_, so its tab is inserted at
        // the end. The cast is harmless because these messages only read the text.
        const int index = parent_->IndexOfPage(this);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(s.text.c_str());
        if (index >= 0)
          SendMessageA(parent_->hwnd_, first ? TCM_INSERTITEMA : TCM_SETITEMA, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&item));
      }
    } else if (kind == ControlKind::kGroupBox) {
      InvalidateRect(hwnd_, nullptr, FALSE);  // its caption is painted with its frame
    } else if (kind != ControlKind::kPageControl && kind != ControlKind::kComboBox &&
               kind != ControlKind::kSpinEdit) {
      SetWindowTextA(hwnd_, s.text.c_str());
    }
  }

  if (first || s.left != old.left || s.top != old.top || s.width != old.width || s.height != old.height ||
      (kind == ControlKind::kLabel && (s.text != old.text || s.bold != old.bold)))
    PlaceWindow();

  switch (kind) {
    case ControlKind::kTrackBar:
      SendMessageA(hwnd_, TBM_SETRANGEMIN, FALSE, s.min);
      // A maximum below the minimum is raised to it, since std::clamp needs its bounds in order:
      // min 0 and max -1 give the range 0 to 0 and position 0.
      SendMessageA(hwnd_, TBM_SETRANGEMAX, FALSE, std::max(s.min, s.max));
      SendMessageA(hwnd_, TBM_SETTICFREQ, static_cast<WPARAM>(std::max(s.frequency, 1)), 0);
      SendMessageA(hwnd_, TBM_SETPOS, TRUE, std::clamp(s.position, s.min, std::max(s.min, s.max)));
      break;
    case ControlKind::kCheckBox:
      SendMessageA(hwnd_, BM_SETCHECK, s.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::kComboBox:
      // Refilling clears the selection, which is why the position is set after it on each call. A
      // position of -1 selects nothing.
      if (first || s.items != old.items) {
        SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : s.items) SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      }
      SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(s.position), 0);
      break;
    case ControlKind::kSpinEdit:
      if (extra_ != nullptr) {
        // The range goes first, because the arrows hold a new position to the range in force.
        SendMessageA(extra_, UDM_SETRANGE32, static_cast<WPARAM>(s.min), s.max);
        SendMessageA(extra_, UDM_SETPOS32, 0, s.position);
      }
      break;
    case ControlKind::kPageControl:
      SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(s.position), 0);
      LayoutPages();
      break;
    case ControlKind::kPanel:
    case ControlKind::kMonitor:
    case ControlKind::kGroupBox:
      if (!first && (s.pixels != old.pixels || s.bevelInner != old.bevelInner || s.bevelOuter != old.bevelOuter ||
                     s.corners != old.corners))
        InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    default:
      break;
  }

  if (first || s.enabled != old.enabled) {
    EnableWindow(hwnd_, s.enabled ? TRUE : FALSE);
    if (extra_ != nullptr) EnableWindow(extra_, s.enabled ? TRUE : FALSE);
  }
  if (kind == ControlKind::kTabSheet) {
    // Whether a page shows depends on the tab in front as well, so its page control decides.
    if ((first || s.visible != old.visible) && parent_ != nullptr) parent_->LayoutPages();
  } else if (first || s.visible != old.visible) {
    ShowWindow(hwnd_, s.visible ? SW_SHOWNA : SW_HIDE);
    if (kind == ControlKind::kSpinEdit && extra_ != nullptr) ShowWindow(extra_, s.visible ? SW_SHOWNA : SW_HIDE);
  }
  // The messages above are sent, not posted, so their echoes have arrived by now.
  updating_ = false;
}

bool Win32Control::Showing() const {
  if (!dialog_.Visible()) return false;
  // Walks up to the root; a single hidden ancestor, or a page that is not in front, is enough for
  // false.
  for (const Win32Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->state_.visible) return false;
    const Win32Control* up = c->parent_;
    if (c->state_.kind == ControlKind::kTabSheet && up != nullptr && up->state_.kind == ControlKind::kPageControl &&
        up->IndexOfPage(c) != up->state_.position)
      return false;
  }
  return true;
}

bool Win32Control::Accepts() const {
  // A disabled parent disables what lies inside it, though the child's own state still says
  // enabled.
  for (const Win32Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->state_.enabled) return false;
  }
  return Showing();
}

void Win32Control::Raise(ControlEvent::Kind kind, int value) {
  // Delivered after the pump, outside the window procedures; a control
  // destroyed meanwhile gets nothing.
  dialog_.Controls().Display().Defer([this, kind, value, alive = alive_] {
    if (*alive && handler_) handler_(ControlEvent{kind, value});
  });
}

void Win32Control::Command(HWND from, int code) {
  if (updating_) return;
  switch (state_.kind) {
    case ControlKind::kButton:
      if (code == BN_CLICKED) Raise(ControlEvent::Kind::kClicked, 0);
      break;
    case ControlKind::kCheckBox:
      if (code == BN_CLICKED) {
        // The box has already toggled itself (BS_AUTOCHECKBOX), so its new state is read back.
        const bool checked = SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (checked == state_.checked) break;
        state_.checked = checked;
        Raise(ControlEvent::Kind::kChanged, checked ? 1 : 0);
      }
      break;
    case ControlKind::kComboBox:
      if (code == CBN_SELCHANGE) {
        const int item = static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
        // A negative index means no selection; choosing the same item again is no change.
        if (item < 0 || item == state_.position) break;
        state_.position = item;
        Raise(ControlEvent::Kind::kChanged, item);
      }
      break;
    case ControlKind::kSpinEdit:
      if (code == EN_CHANGE && from == hwnd_) {
        // Only a whole number within the range is a new position; the
        // user may be halfway through typing one.
        char text[16] = {0};
        GetWindowTextA(hwnd_, text, sizeof text);
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // With a range of 10 to 99, typing 42 passes "4", which is below the range and ignored,
        // and then "42", which is raised. Empty text and a number followed by other characters are
        // ignored too.
        if (end == text || *end != '\0' || value < state_.min || value > state_.max) break;
        if (value == state_.position) break;
        state_.position = static_cast<int>(value);
        Raise(ControlEvent::Kind::kChanged, state_.position);
      }
      break;
    default:
      break;
  }
}

void Win32Control::Scrolled(HWND from) {
  if (updating_ || state_.kind != ControlKind::kTrackBar || from != hwnd_) return;
  // Asked of the track bar, because only some scroll codes carry the position. The closing message
  // of a drag repeats the last position and is dropped below.
  const int position = static_cast<int>(SendMessageA(hwnd_, TBM_GETPOS, 0, 0));
  if (position == state_.position) return;
  state_.position = position;
  Raise(ControlEvent::Kind::kChanged, position);
}

LRESULT Win32Control::Notify(const NMHDR& header) {
  if (state_.kind == ControlKind::kPageControl && header.code == static_cast<UINT>(TCN_SELCHANGE) && !updating_) {
    const int page = static_cast<int>(SendMessageA(hwnd_, TCM_GETCURSEL, 0, 0));
    if (page >= 0 && page != state_.position) {
      state_.position = page;
      // The system only moves the tab; showing the page that belongs to it is done here, before
      // the event goes out.
      LayoutPages();
      Raise(ControlEvent::Kind::kChanged, page);
    }
  }
  return 0;
}

void Win32Control::Paint(HDC dc) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (state_.kind == ControlKind::kMonitor) {
    PaintMonitor(dc, client, state_.corners);
    return;
  }
  // The whole client area is filled, as AreaProc has told the system that erasing was done.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (state_.kind == ControlKind::kGroupBox) {
    PaintGroupFrame(dc, client, state_.text, dialog_.Controls().Font(state_.bold, state_.underline));
    return;
  }
  RECT inside = client;
  const UINT edge = EdgeOf(state_.bevelInner, state_.bevelOuter);
  // A bevel takes one pixel on each side: with both, the picture is inset by 2. The edge is drawn
  // last, over that rim.
  const int border = (state_.bevelInner != BevelKind::kNone ? 1 : 0) + (state_.bevelOuter != BevelKind::kNone ? 1 : 0);
  InflateRect(&inside, -border, -border);
  FillPicture(dc, inside, state_);
  if (edge != 0) DrawEdge(dc, &client, edge, BF_RECT);
}

// Corners are numbered clockwise from the top left. In a client area of 200 x 160 the split is at
// x = 100 and y = 60: a click at 150, 30 raises 1 and one at 150, 100 raises 2.
void Win32Control::ClickAt(int x, int y) {
  if (state_.kind != ControlKind::kMonitor || !Accepts()) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const bool right = x >= client.right / 2;
  const bool bottom = y >= client.bottom * 3 / 8;  // the middle of the screen part
  const int corner = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
  Raise(ControlEvent::Kind::kClicked, corner);
}

}  // namespace

// Registers the two window classes and makes the fonts that Create and Apply rely on, so it has to
// exist before the first dialog.
Win32Controls::Win32Controls(Win32Display& display) : display_(display) {
  INITCOMMONCONTROLSEX init{};
  init.dwSize = sizeof init;
  init.dwICC = ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS;
  InitCommonControlsEx(&init);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA area{};
  area.lpfnWndProc = &AreaProc;
  area.hInstance = instance;
  area.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  area.lpszClassName = kContainerClass;
  RegisterClassA(&area);
  // The same window procedure, but with a full repaint on a change of size, since the picture is
  // fitted to the client area.
  WNDCLASSA monitor = area;
  monitor.style = CS_HREDRAW | CS_VREDRAW;
  monitor.lpszClassName = kMonitorClass;
  RegisterClassA(&monitor);
  // The screen's DPI (the system's: that of the primary monitor).
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // A value outside this range is ignored and dpi_ keeps its initial value.
  if (dpi >= 48 && dpi <= 960) dpi_ = dpi;
  // The form's font: "MS Sans Serif", 11 pixels high (8 points) at 96 DPI.
  // That face is a bitmap font of a few fixed sizes; at any other DPI its
  // outline twin "Microsoft Sans Serif" takes the scaled size exactly.
  const char* face = dpi_ == 96 ? "MS Sans Serif" : "Microsoft Sans Serif";
  // Bit 0 of the index is bold and bit 1 is underline, so fonts_[3] is both. The negative height
  // asks for the height of the characters, not of the line cell.
  for (int i = 0; i < 4; ++i) {
    fonts_[i] = CreateFontA(-Scale(11), 0, 0, 0, (i & 1) != 0 ? FW_BOLD : FW_NORMAL, FALSE, (i & 2) != 0 ? TRUE : FALSE,
                            FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, face);
  }
}

Win32Controls::~Win32Controls() {
  for (HFONT font : fonts_) {
    if (font != nullptr) DeleteObject(font);
  }
}

std::unique_ptr<DialogWindow> Win32Controls::CreateDialog(const WindowOptions& options) {
  // The frame is made in screen pixels, while the dialog keeps the unscaled size and reports that
  // as its client size. Null when the display makes no window.
  WindowOptions scaled = options;
  scaled.width = Scale(options.width);
  scaled.height = Scale(options.height);
  std::unique_ptr<Window> frame = display_.CreateWindow(scaled);
  if (!frame) return nullptr;
  return std::make_unique<Win32DialogWindow>(*this, std::move(frame), options.width, options.height);
}

}  // namespace platform
