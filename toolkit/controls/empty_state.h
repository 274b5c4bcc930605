// The empty state: what a view shows while it has no content. A message, a
// detail line and an optional action button, laid out compactly in the view
// (texts cut to whole lines when they do not fit) or on a centred card that
// may also carry a title line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/element/element.h"

namespace vx::ui {

class Button;

// floor(height / line + 0.02) whole lines of `line` (a height within 0.02 of
// a line below the next whole line counts as that line), never below 0; the
// height unchanged when the line height is not positive.
float SnapToWholeLines(float height, float line_height);

class EmptyState : public Element {
 public:
  // Automation id "EmptyState"; clips its children; makes the hidden,
  // primary action button ("EmptyStateAction").
  EmptyState(std::wstring message, std::wstring detail);
  ~EmptyState() override;

  // The card's title line (card mode only); it names the state when set.
  void SetTitle(std::wstring title);
  void SetMessage(std::wstring message, std::wstring detail);
  // The button takes the label (as its text and accessible name) and the
  // callback, and shows only when both are given.
  void SetAction(std::wstring label, std::function<void()> click);
  // Hides the button and drops its label and callback.
  void ClearAction();

  // Lays out message, detail and button inside the bounds less the insets;
  // texts that do not fit lose whole lines (the message last) and the
  // button is pinned to the bottom. True when everything fitted.
  bool ArrangeContent(float inset_x, float inset_y);
  // Places message and detail in the column's x and width between top and
  // bottom, below the title line when there is a title.
  void LayoutCardTexts(const Rect& column, float top, float bottom);
  void LayoutTexts(const Rect& column, float top, float bottom) { LayoutCardTexts(column, top, bottom); }
  // The card's height for a card of width w.
  float CardHeight(float width) const;

  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  const std::shared_ptr<Button>& ActionButton() const { return action_; }

  // Owners that assign these directly invalidate measure, arrange and paint.
  std::wstring Title;
  std::wstring Message;
  std::wstring Detail;
  bool CardMode = false;
  // From the last arrangement: the card (card mode) or the content area,
  // and where each text goes (zero height: not drawn).
  Rect ContentRect;
  Rect MessageRect;
  Rect DetailRect;

 private:
  void UpdateName();
  bool ButtonShown() const;
  // The button's height: its explicit height, at least 34 s, at most `limit`.
  float ButtonHeight(float limit) const;

  std::shared_ptr<Button> action_;
};

}  // namespace vx::ui
