// The status bar along a window's bottom edge: a message (plain, or a
// translated label followed by an untranslated detail), an optional sync
// action icon button, a status area with a short progress track and a state
// text ("Idle" by default), a right-aligned text, an optional right action
// button and a badge. Painting fixes the rectangles that clicks, the cursor
// and tooltips read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/geometry.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Button;
class IconButton;

class StatusBar : public Element {
 public:
  StatusBar();
  ~StatusBar() override;

  // Nothing when unchanged and no labelled message is set; clears the
  // label and detail.
  void SetMessage(std::wstring text, bool literal);
  void SetLeftText(std::wstring text, bool literal) { SetMessage(std::move(text), literal); }
  // The message becomes label + detail; drawn as the translated label and
  // the detail as it is.
  void SetLabeledMessage(std::wstring label, std::wstring detail);
  void SetLeftLabelValue(std::wstring label, std::wstring detail) {
    SetLabeledMessage(std::move(label), std::move(detail));
  }
  void SetRightText(std::wstring text, bool literal);
  // A negative minimum width counts as 0. A badge appearing, disappearing
  // or changing its minimum width re-arranges; other changes repaint.
  void SetBadge(std::wstring text, std::uint32_t tone, float minimum_width);
  void SetBadgeHelpText(std::wstring text);
  // The fraction is clamped to 0..1 (NaN gives 1). Paint only.
  void SetStatus(float fraction, bool busy, std::wstring text, std::uint32_t tone);
  bool HasStatus() const { return busy_ || !status_text_.empty(); }
  // The button shows exactly when the label is not empty.
  void SetRightAction(std::wstring label, std::wstring help_text);
  // A null icon means the built-in cross.
  void SetSyncAction(std::wstring label, bool visible, std::wstring help_text, const char* icon);
  // Joins the message, badge and right text with ", ".
  void UpdateAccessibleName();

  // Widths for an available width w, in DIPs at the UI scale.
  float BadgeWidth(float w) const;
  float BadgeColumnWidth(float w) const { return BadgeWidth(w); }
  float RightPartWidth(float w) const;
  float MessageWidth(float w) const;
  float RightActionWidth() const;
  Rect BadgeRect() const;

  const std::wstring& Message() const { return message_; }
  const std::wstring& Label() const { return label_; }
  const std::wstring& Detail() const { return detail_; }
  const std::wstring& RightText() const { return right_text_; }
  const std::wstring& BadgeText() const { return badge_text_; }
  float BadgeMinimumWidth() const { return badge_minimum_width_; }
  float Progress() const { return progress_; }
  bool IsBusy() const { return busy_; }
  const std::wstring& StatusText() const { return status_text_; }
  const Rect& StatusRect() const { return status_rect_; }
  const Rect& InnerRect() const { return inner_rect_; }
  const Rect& LeftRect() const { return left_rect_; }
  const Rect& RightTextRect() const { return right_text_rect_; }
  bool LeftTextTruncated() const { return left_truncated_; }
  bool RightTextTruncated() const { return right_truncated_; }
  const std::shared_ptr<IconButton>& SyncActionButton() const { return sync_button_; }
  const std::shared_ptr<Button>& RightActionButton() const { return right_button_; }

  bool OnPointerUp(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  std::wstring_view HelpText(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void()> onRightAction;
  std::function<void()> onSyncAction;
  std::function<void()> onStatusClick;

 private:
  // The status callback is set, the area shown and the point in it.
  bool StatusClickable(Point point) const;
  void PaintStatus(Renderer& renderer, float right_column_end);

  std::wstring message_;
  bool message_literal_ = false;
  std::wstring label_;
  std::wstring detail_;
  std::wstring right_text_;
  bool right_text_literal_ = false;
  std::uint64_t name_revision_ = 0;
  std::wstring badge_text_;
  std::wstring badge_help_text_;
  std::uint32_t badge_tone_ = 0;
  float badge_minimum_width_ = 124;
  float progress_ = 0;
  bool busy_ = false;
  std::wstring status_text_ = L"Idle";
  Rect status_rect_{};
  std::uint32_t status_tone_ = 0;
  std::wstring sync_label_;
  std::wstring sync_help_;
  const char* sync_icon_ = nullptr;
  std::shared_ptr<IconButton> sync_button_;
  std::wstring right_label_;
  std::shared_ptr<Button> right_button_;
  float right_action_width_ = 0;
  Rect inner_rect_{};
  Rect left_rect_{};
  Rect right_text_rect_{};
  bool left_truncated_ = false;
  bool right_truncated_ = false;
};

}  // namespace vx::ui
