#pragma once
// The common controls the dialog uses: the page control with its pages,
// the track bar and the up-down. See StdCtrls.h for how controls show.
// Main thread only.

#include <string>
#include <vector>

#include "vcl/StdCtrls.h"

class TTabSheet;

class TPageControl : public TDialogControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  const std::vector<TTabSheet*>& Pages() const { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The page in front; nullptr without pages.
  TTabSheet* ActivePage() const;
  int ActivePageIndex() const { return State().position; }
  // A page of another control, or nullptr, changes nothing.
  void SetActivePage(TTabSheet* page);
  // Raised when the user brings another page to the front.
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> pages_;
  TNotifyEvent onChange_;
};

// One page of a page control; its caption is the tab's text. Its client
// area lies below the tabs.
class TTabSheet : public TDialogControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  // Makes this the page control's last page (and its child control).
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
};

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickMark : uint8_t { tmBottomRight, tmTopLeft };

// A slider over Min..Max. Its position always lies within the range: a
// value outside it is kept at the nearer end. OnChange is raised whenever
// the position changes, by the user or the program.
class TTrackBar : public TDialogControl {
 public:
  explicit TTrackBar(TComponent* owner);
  int Min() const { return State().min; }
  int Max() const { return State().max; }
  // A Max below Min is taken as Min. The position is kept in the new range.
  void SetRange(int min, int max);
  void SetMin(int min) { SetRange(min, Max()); }
  void SetMax(int max) { SetRange(Min(), max); }
  int Position() const { return State().position; }
  void SetPosition(int position);
  int Frequency() const { return State().frequency; }
  void SetFrequency(int frequency);
  TTrackBarOrientation Orientation() const { return State().vertical ? trVertical : trHorizontal; }
  void SetOrientation(TTrackBarOrientation orientation);
  TTickMark TickMarks() const { return State().ticksTopLeft ? tmTopLeft : tmBottomRight; }
  void SetTickMarks(TTickMark marks);
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 protected:
  void HandleEvent(const platform::ControlEvent& event) override;

 private:
  void Move(int position);
  TNotifyEvent onChange_;
};

// The arrows of a number field: a position within Min..Max that it writes
// into its associated edit as decimal text. The up-down owns the pairing:
// it makes the edit a number field, shows every change of its position
// there and takes the number the user sets in the edit as its position.
class TUpDown : public TComponent {
 public:
  explicit TUpDown(TComponent* owner);
  ~TUpDown() override;
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  // Kept within the range; the edit shows it.
  void SetPosition(int position);
  TEdit* Associate() const { return associate_; }
  // The edit must outlive the up-down (make the up-down after it). An edit
  // left for another one, or by the up-down's end, stays a number field
  // showing the last position and no longer changes the up-down.
  void SetAssociate(TEdit* edit);

 private:
  void Show();
  int min_ = 0, max_ = 100, position_ = 0;
  TEdit* associate_ = nullptr;
};
