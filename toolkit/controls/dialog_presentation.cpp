// Dialog opening and focus hand-back, the close sequence, the stock dialog
// settings and the dialog card.
#include "toolkit/controls/dialog_presentation.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

DialogFocusTable& DialogFocusMap() {
  thread_local DialogFocusTable table;
  return table;
}

void ShowDialog(Element& dialog, bool& open) {
  // A repeated call on an open dialog skips the recording, so the element noted at the first
  // opening stays the one that gets focus back. Showing and invalidating still happen.
  if (!open) {
    if (Element* focused = dialog.FocusedElement()) {
      bool inside = false;
      // The parent chain is walked up from the focused element. Focus already inside the dialog is
      // not recorded, because handing it back on closing would aim at an element of the hidden
      // dialog.
      for (Element* e = focused; e; e = e->Parent())
        if (e == &dialog) {
          inside = true;
          break;
        }
      // An element not owned by a shared pointer gives an empty reference.
      if (!inside) DialogFocusMap()[&dialog] = focused->weak_from_this();
    }
  }
  open = true;
  dialog.SetVisible(true);
  dialog.Invalidate(kDirtyAll);
}

void RestoreDialogFocus(Element& dialog) {
  DialogFocusTable& table = DialogFocusMap();
  const auto it = table.find(&dialog);
  if (it == table.end()) return;
  // The strong reference is taken before the erase, which destroys the weak one that `it` points
  // to, and it keeps the target alive through Focus(). The record is gone by then, so each one is
  // used at most once.
  const std::shared_ptr<Element> target = it->second.lock();
  table.erase(it);
  // A target that has since moved to another tree, or was taken out of this one, has a different
  // root and is passed over.
  if (target && target->Root() == dialog.Root()) target->Focus();
}

void ForgetDialogFocus(const Element& dialog) { DialogFocusMap().erase(&dialog); }

bool HideDialog(Element& dialog, bool& open) {
  if (!open) return false;
  // The flag is cleared before anything else runs, so a nested or second call returns false and
  // its caller does not run the closing callbacks again. The dialog is hidden before focus moves
  // out of it.
  open = false;
  dialog.SetVisible(false);
  dialog.Invalidate(kDirtyAll);
  RestoreDialogFocus(dialog);
  return true;
}

void RunDialogCallback(const std::function<void()>& callback) {
  if (!callback) return;
  // Nothing here touches `callback` after the call, since the reference may no longer be valid by
  // then.
  std::function<void()> copy = callback;
  copy();
}

void ApplyStockDialogSettings(Element& dialog, std::wstring name, DialogOverlay overlay, DialogFocusable focusable,
                              DialogClipsOff clips_off) {
  dialog.SetFocusScope(true);
  dialog.SetModal(true);
  dialog.SetBackground({0, 0, 0, 0});
  dialog.SetVisible(false);
  if (!name.empty()) dialog.SetName(std::move(name));
  dialog.SetOverlay(overlay == DialogOverlay::Yes);
  dialog.SetFocusable(focusable == DialogFocusable::Yes);
  // DialogClipsOff::No leaves the clip flag as it was rather than setting it. In the same way an
  // empty name keeps the present one.
  if (clips_off == DialogClipsOff::Yes) dialog.SetClipsChildren(false);
}

Size StockDialogDesiredSize(const SizeConstraints& constraints) {
  // Each axis is decided separately: a maximum width of 500 with an unbounded height gives 500 x
  // 600.
  return {constraints.max_width >= kUnboundedLength ? 800.0f : constraints.max_width,
          constraints.max_height >= kUnboundedLength ? 600.0f : constraints.max_height};
}

void PaintDialogScrim(Renderer& renderer, const Element& dialog, bool open) {
  if (open) PaintBackdrop(renderer, dialog.Bounds());
}

ElementPlacement CenteredPlacement(float width, float height) {
  ElementPlacement p;
  p.anchor_min_x = p.anchor_min_y = p.anchor_max_x = p.anchor_max_y = 0.5f;
  p.pivot_x = p.pivot_y = 0.5f;
  p.anchored = 1;
  p.width = width;
  p.height = height;
  return p;
}

Size MakeDialogPlacement(Element& card, Size& out, const Rect& area, Size maximum, float margin) {
  const float m = std::max(margin, 0.0f);
  // With an area of 1000 x 300, a margin of 24 and a maximum of 560 x 400, the room is 952 x 252
  // and the card gets 560 x 252.
  float w = std::max(area.width - 2 * m, 0.0f);
  float h = std::max(area.height - 2 * m, 0.0f);
  w = std::min(w, std::max(maximum.width, 0.0f));
  h = std::min(h, std::max(maximum.height, 0.0f));
  out = {w, h};
  card.SetPlacement(CenteredPlacement(w, h));
  return out;
}

Element* HitTestDialogChildren(Element& dialog, bool open, Point point) {
  if (!open || !dialog.IsVisible() || !dialog.Bounds().Contains(point)) return nullptr;
  // The qualified call bypasses virtual dispatch, so a dialog's own HitTest override can call this
  // function without recursing into itself.
  Element* hit = dialog.Element::HitTest(point);
  return hit ? hit : &dialog;
}

Rect CenterDialogCard(const Rect& bounds, float maximum_width, float height) {
  // Bounds 800 wide with a maximum of 480 give a card of 480 starting 160 in. Bounds 40 wide would
  // give -8, which becomes 0. The height is used as given.
  const float width = std::max(std::min(bounds.width - 48, maximum_width), 0.0f);
  return {bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2, width, height};
}

float DialogHeaderHeight() {
  if (CurrentChromePainter().IsClassic())
    return ChromeDialogMargin() + ChromeDialogCaptionHeight() + ThemeMetricNumber(theme_number::kSpacing2);
  // RefreshStyle ends the header at kSpacing4 + kSpacing2 + kFontSizeTitle, so the body starts
  // kSpacing3 less kSpacing2 below it, before its own offset is added. Change the two together.
  return ThemeMetricNumber(theme_number::kSpacing4) + ThemeMetricNumber(theme_number::kFontSizeTitle) +
         ThemeMetricNumber(theme_number::kSpacing3);
}

DialogCard::DialogCard() {
  SetBackgroundSelector(ThemeColorNumberField(theme_number::kSurface));
  SetBorderSelectors(ThemeColorNumberField(theme_number::kBorder), ThemeMetricNumberField(theme_number::kBorderWidth));
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusLarge));
  if (Style().elevation != 4) SetElevation(4);
  SetMeasureBoundary(true);
}

DialogCard::~DialogCard() = default;

Size DialogCard::OnMeasure(const SizeConstraints& constraints) {
  // The painter, the theme metrics or the scale may have changed since the setters ran, so the
  // placements are renewed before the base class measures the children with them.
  RefreshStyle();
  return AnchorPanel::OnMeasure(constraints);
}

void DialogCard::OnPaintBackground(Renderer& renderer) {
  if (CurrentChromePainter().IsClassic()) {
    PaintDialogFrame(renderer, Bounds(), title_);
    return;
  }
  Element::OnPaintBackground(renderer);
}

void DialogCard::SetTitle(std::wstring title) {
  // Of the card's own painting only the classic caption uses this text. The header element is not
  // updated here, so its text has to be set separately.
  if (title == title_) return;
  title_ = std::move(title);
  SetAccessibleName(title_, false);
  Invalidate(kDirtyPaint);
}

void DialogCard::SetHeader(const std::shared_ptr<Element>& header, float inset) {
  header_ = header;
  header_inset_ = inset;
  // The flag lets each later RefreshStyle place the header again. AttachHeader clears it, even
  // after an earlier SetHeader.
  place_header_ = true;
  RefreshStyle();
}

void DialogCard::AttachHeader(const std::shared_ptr<Element>& header) {
  header_ = header;
  place_header_ = false;
  RefreshStyle();
}

void DialogCard::SetBody(const std::shared_ptr<Element>& body, float offset) {
  body_ = body;
  body_offset_ = offset;
  RefreshStyle();
}

void DialogCard::RefreshStyle() {
  const float s = UiScale();
  if (const std::shared_ptr<Element> header = header_.lock()) {
    header->SetVisible(!CurrentChromePainter().IsClassic());
    if (place_header_) {
      // The horizontal anchors at 0 and 1 stretch the header across the card, and both vertical
      // anchors at 0 pin it to the top. The inset is scaled here, while the theme metrics are used
      // as they come.
      ElementPlacement p;
      p.anchor_min_x = 0;
      p.anchor_min_y = 0;
      p.anchor_max_x = 1;
      p.anchor_max_y = 0;
      p.offset_left = p.offset_right = header_inset_ * s;
      p.offset_top = ThemeMetricNumber(theme_number::kSpacing4);
      p.offset_bottom = 0;
      p.anchored = 1;
      p.width = -1;
      p.height = ThemeMetricNumber(theme_number::kSpacing2) + ThemeMetricNumber(theme_number::kFontSizeTitle);
      header->SetPlacement(p);
    }
  }
  if (const std::shared_ptr<Element> body = body_.lock()) {
    // Starting from the body's present placement changes its top alone and keeps the anchors and
    // other offsets its owner chose.
    ElementPlacement p = body->Placement();
    p.offset_top = DialogHeaderHeight() + body_offset_ * s;
    body->SetPlacement(p);
  }
}

}  // namespace vx::ui
