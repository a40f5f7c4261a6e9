/*
 * Implements a page control with its sheets, a slider and an up-down paired with an edit. The
 * dialog controls keep their state in a record that they change through Edit() and then pass on
 * with Apply(); user actions come back through HandleEvent. Page control and sheet point at each
 * other, and SetPageControl keeps both sides in step. The up-down holds its own range and position
 * and pushes them to its edit after each change.
 */
#include "vcl/ComCtrls.h"

#include <algorithm>

TPageControl::TPageControl(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kPageControl) {}

TPageControl::~TPageControl() {
  // Sheets owned by this control are deleted later, in the base destructor, when pages_ no longer
  // exists. With the back pointer cleared, their SetPageControl(nullptr) returns at once.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = ActivePageIndex();
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  // The position field holds the index of the front page. Unlike HandleEvent, this method doesn't
  // call onChange_ itself.
  Edit().position = static_cast<int>(it - pages_.begin());
  Apply();
}

void TPageControl::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind != platform::ControlEvent::Kind::kChanged) return;
  if (event.value < 0 || event.value >= PageCount()) return;
  Edit().position = event.value;
  Apply();
  if (onChange_) onChange_(this);
}

TTabSheet::TTabSheet(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kTabSheet) {}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  // Setting the same page control again returns here, so the sheet keeps its place instead of
  // moving to the end.
  if (pageControl_ == pageControl) return;
  if (pageControl_ != nullptr) {
    auto& pages = pageControl_->pages_;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  }
  pageControl_ = pageControl;
  if (pageControl_ != nullptr) pageControl_->pages_.push_back(this);
  SetParent(pageControl_);
}

int TTabSheet::PageIndex() const {
  if (pageControl_ == nullptr) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

TTrackBar::TTrackBar(TComponent* owner) : TDialogControl(owner, platform::ControlKind::kTrackBar) {
  Edit().min = 0;
  Edit().max = 10;
}

void TTrackBar::SetRange(int min, int max) {
  Edit().min = min;
  Edit().max = std::max(min, max);
  Apply();
  // The old position may lie outside the new range. At position 10, SetRange(0, 5) moves it to 5
  // and raises OnChange; a position that still fits raises nothing.
  Move(Position());
}

void TTrackBar::SetPosition(int position) { Move(position); }

void TTrackBar::Move(int position) {
  position = std::clamp(position, Min(), Max());
  // User and program moves both end here, and an unchanged position stops before the handler. A
  // handler that sets the same position again therefore doesn't recurse.
  if (position == Position()) return;
  Edit().position = position;
  Apply();
  if (onChange_) onChange_(this);
}

void TTrackBar::SetFrequency(int frequency) {
  Edit().frequency = frequency;
  Apply();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  Edit().vertical = orientation == trVertical;
  Apply();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  Edit().ticksTopLeft = marks == tmTopLeft;
  Apply();
}

void TTrackBar::HandleEvent(const platform::ControlEvent& event) {
  if (event.kind == platform::ControlEvent::Kind::kChanged) Move(event.value);
}

TUpDown::TUpDown(TComponent* owner) : TComponent(owner) {}

TUpDown::~TUpDown() {
  // The edit's handler captures this object, so it must be removed before the up-down is gone.
  if (associate_ != nullptr) associate_->SetOnUserNumber(nullptr);
}

void TUpDown::SetRange(int min, int max) {
  min_ = min;
  // SetRange(10, 5) becomes 10..10, which also keeps the bounds of clamp in order.
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  Show();
}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  Show();
}

void TUpDown::SetAssociate(TEdit* edit) {
  if (associate_ != nullptr) associate_->SetOnUserNumber(nullptr);
  associate_ = edit;
  // A number from the user goes through SetPosition: 500 in the range 0..100 becomes 100, and Show
  // passes that back to the edit.
  if (associate_ != nullptr) associate_->SetOnUserNumber([this](int number) { SetPosition(number); });
  Show();
}

void TUpDown::Show() {
  if (associate_ != nullptr) associate_->ShowNumber(min_, max_, position_);
}
