// The tag dialog: the tag lists and their editing, the chip layout shared by
// painting, hit lists and the accessible items, and input.
#include "toolkit/controls/tag_dialog.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Compares with SameTag and does not trim, so a caller has to trim the tag first or " red " would
// miss "Red".
bool ListHolds(const std::vector<std::wstring>& list, std::wstring_view tag) {
  return std::any_of(list.begin(), list.end(), [tag](const std::wstring& entry) { return TagDialog::SameTag(entry, tag); });
}

// Chip widths are measured with the same small font size and literal setting that OnPaint passes
// to PaintBadge. Change both together, or the text no longer fits its chip.
float ChipWidth(std::wstring_view label) {
  return BadgeWidth(label, ThemeMetricNumber(theme_number::kFontSizeSmall), Renderer::Literal::Yes);
}

// These three builders serve both the measuring in ComputeLayout and the painting through
// ChipLabel, so a chip is as wide as the text it shows.
std::wstring AllChipLabel(const std::wstring& tag) { return tag + L"  x"; }
std::wstring PlusLabel(const std::wstring& tag) { return L"+ " + tag; }
std::wstring MinusLabel(const std::wstring& tag) { return L"- " + tag; }

// The heading is 18 high, within the 24 that ComputeLayout moves down after placing one.
void DrawHeading(Renderer& renderer, std::wstring_view text, float x, float y, float width) {
  renderer.DrawText(text, {x, y, std::max(width, 0.0f), 18}, ThemeColorNumber(theme_number::kTextMuted),
                    {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                     .bold = FontBold::Yes,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

void DrawNote(Renderer& renderer, std::wstring_view text, const Rect& rect) {
  renderer.DrawText(
      text, rect, ThemeColorNumber(theme_number::kTextMuted),
      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall), .valign = kTextAlignCentre, .ellipsis = true});
}

}  // namespace

// The length test comes first because the loop indexes b with a's positions. "Red" equals "RED",
// but "red " differs from "red" by its length.
bool TagDialog::SameTag(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

// The first spelling wins: with "Red" in the list, a later " red " is trimmed, found and dropped.
void TagDialog::AppendUniqueTag(std::vector<std::wstring>& list, std::wstring tag) {
  TrimWhitespace(tag);
  if (tag.empty() || ListHolds(list, tag)) return;
  list.push_back(std::move(tag));
}

TagDialog::TagDialog() {
  ApplyStockDialogSettings(*this, L"", DialogOverlay::No, DialogFocusable::No, DialogClipsOff::No);
  input_ = std::make_shared<TextBox>();
  input_->SetPlaceholder(L"Add a tag and press Enter...");
  // Named for assistive technology, which does not read the placeholder as
  // the field's name.
  input_->SetAccessibleName(L"Add a tag", /*literal=*/false);
  input_->onSubmit = [this] {
    // AddTag silently ignores an empty tag or one already on all, so growth of the list is the
    // sign that something was added. The field is cleared in either case.
    const std::size_t before = tagsOnAll.size();
    AddTag(input_->CommittedText());
    input_->SetText(L"");
    // The tag joins the chips out of a reader's way: it is said.
    if (tagsOnAll.size() > before) Announce(tagsOnAll.back() + L" " + Translate(L"added"));
  };
  input_->onEscape = [this] {
    // Escape in the field takes two steps: the first press clears typed text, and a press on an
    // empty field closes the dialog.
    if (!input_->CommittedText().empty())
      input_->SetText(L"");
    else
      Close();
    return true;
  };
  AddChild(input_);
}

TagDialog::~TagDialog() { ForgetDialogFocus(*this); }

void TagDialog::Open(std::wstring title_text, std::vector<std::wstring> on_all, std::vector<std::wstring> known,
                     std::vector<std::wstring> on_some, bool several_items) {
  // The lists are filled in dependency order: on-all first, since on-some is filtered against it,
  // and the known tags last, since they take in both. With on_all {" Red "}, on_some {"red",
  // "Blue"} and known {"blue"}, the result is on-all {"Red"}, on-some {"Blue"} and known {"blue",
  // "Red"}. The tag callbacks do not run for this filling.
  title = std::move(title_text);
  tagsOnAll.clear();
  for (std::wstring& tag : on_all) AppendUniqueTag(tagsOnAll, std::move(tag));
  tagsOnSome.clear();
  for (std::wstring& tag : on_some) {
    // Compared trimmed: " red " is on all when "Red" is.
    std::wstring trimmed = tag;
    TrimWhitespace(trimmed);
    if (!ListHolds(tagsOnAll, trimmed)) AppendUniqueTag(tagsOnSome, std::move(trimmed));
  }
  availableTags.clear();
  for (std::wstring& tag : known) AppendUniqueTag(availableTags, std::move(tag));
  for (const std::wstring& tag : tagsOnAll) AppendUniqueTag(availableTags, tag);
  for (const std::wstring& tag : tagsOnSome) AppendUniqueTag(availableTags, tag);
  // Decided once per opening. Adding or removing the last partial tag later leaves it as it is, so
  // the headings and wording do not switch during editing.
  showSomeSection = several_items || !tagsOnSome.empty();
  input_->SetText(L"");
  ShowDialog(*this, open);
  input_->Focus();
}

// The tag is taken by value on purpose: callers pass an element of tagsOnSome, and the erase below
// would otherwise destroy the string still in use.
void TagDialog::AddTag(std::wstring tag) {
  TrimWhitespace(tag);
  if (tag.empty() || ListHolds(tagsOnAll, tag)) return;
  // Matching ignores case, so typing "RED" while "red" is partial removes "red" here and puts
  // "RED" on all; the known list keeps its "red".
  std::erase_if(tagsOnSome, [&tag](const std::wstring& entry) { return SameTag(entry, tag); });
  if (!ListHolds(availableTags, tag)) availableTags.push_back(tag);
  tagsOnAll.push_back(std::move(tag));
  // The tag has been moved into the list, so the callback reads it from there. All three lists are
  // already up to date when the callbacks run.
  if (onTagAdded) onTagAdded(tagsOnAll.back());
  if (onTagsChanged) onTagsChanged(tagsOnAll);
  // A repaint is enough, because chip positions are computed anew from the lists at each paint and
  // not in OnArrange.
  Invalidate(kDirtyPaint);
}

void TagDialog::RemoveTag(std::uint64_t index) {
  if (index >= tagsOnAll.size()) return;
  // The name is moved out before the erase so that the callback can still receive it. The tag
  // stays in availableTags and can therefore come back as an offered chip.
  const std::wstring removed = std::move(tagsOnAll[index]);
  tagsOnAll.erase(tagsOnAll.begin() + static_cast<std::ptrdiff_t>(index));
  if (onTagRemoved) onTagRemoved(removed);
  if (onTagsChanged) onTagsChanged(tagsOnAll);
  Invalidate(kDirtyPaint);
}

// onTagsChanged carries tagsOnAll, which this does not touch, so only the removal is reported.
void TagDialog::RemoveSomeTag(std::uint64_t index) {
  if (index >= tagsOnSome.size()) return;
  const std::wstring removed = std::move(tagsOnSome[index]);
  tagsOnSome.erase(tagsOnSome.begin() + static_cast<std::ptrdiff_t>(index));
  if (onTagRemoved) onTagRemoved(removed);
  Invalidate(kDirtyPaint);
}

void TagDialog::Close() {
  // When HideDialog returns false, onClose is not run.
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

// An AvailableChip's index counts in this filtered list, not in availableTags. With known {a, b,
// c} and a on all, the result is {b, c} and index 0 means b.
std::vector<std::wstring> TagDialog::MatchingTags() const {
  std::vector<std::wstring> out;
  for (const std::wstring& tag : availableTags) {
    // Only accepted tags count towards the limit; those skipped for being on an item do not use it
    // up.
    if (out.size() >= kMaxOffered) break;
    if (!ListHolds(tagsOnAll, tag) && !ListHolds(tagsOnSome, tag)) out.push_back(tag);
  }
  return out;
}

// Flows the chips downwards from cardRect, so OnArrange must have set that first. x and y are the
// place of the next chip, and the order of the items is also the order in which the keys and the
// accessible items go through them.
TagDialog::Layout TagDialog::ComputeLayout() const {
  Layout layout;
  const Rect& c = cardRect;
  const float x0 = c.x + 20;
  const float right = c.x + c.width - 20;
  const float bottom = c.y + c.height;
  const float h = StandardControlHeight();
  const float row = h + 6;
  // Each partial tag gives two chips, and 2 * 12 covers the 24 offered tags of kMaxOffered.
  layout.items.reserve(tagsOnAll.size() + 2 * (tagsOnSome.size() + 12));
  // The field ends at 52 + 32 = 84 below the card's top, which leaves 14 before the first row.
  float y = c.y + 98;
  if (showSomeSection) {
    layout.allHeadingY = y;
    y += 24;
  }
  if (tagsOnAll.empty()) {
    layout.emptyTextY = y;
    y += row;
  }
  float x = x0;
  for (std::size_t i = 0; i < tagsOnAll.size(); ++i) {
    const float w = ChipWidth(AllChipLabel(tagsOnAll[i]));
    // For a card at x 0 and 560 wide, the row runs from 20 to 540. A chip 70 wide at x 480 would
    // end at 550, so it starts the next row at 20.
    if (x + w > right) {
      x = x0;
      y += row;
    }
    layout.items.push_back({ItemKind::TagChip, i, {x, y, w, h}});
    x += w + 8;
  }
  y += h + 18;
  // The limit is the row limit below plus the heading: 92 + 24 = 116. A heading is thus placed
  // only when its first row starts above bottom - 92.
  if (showSomeSection && !tagsOnSome.empty() && y < bottom - 116) {
    layout.someHeadingY = y;
    y += 24;
    x = x0;
    for (std::size_t i = 0; i < tagsOnSome.size(); ++i) {
      const float a = ChipWidth(PlusLabel(tagsOnSome[i]));
      const float b = ChipWidth(MinusLabel(tagsOnSome[i]));
      // The add and remove chips of a tag wrap as a pair. With x 400, both chips 80 wide and right
      // at 540, the pair would end at 566, so both move down.
      if (a + 6 + b + x > right) {
        y += row;
        // After this break y is still on the refused row, which pushes the next section down too.
        // With h at 24, y passes bottom - 92 + 42 = bottom - 50, beyond the bottom - 70 limit, and
        // no available tags are placed.
        if (y > bottom - 92) break;
        x = x0;
      }
      // Both chips carry the same index into tagsOnSome; only the kind tells them apart.
      layout.items.push_back({ItemKind::AddToAllChip, i, {x, y, a, h}});
      layout.items.push_back({ItemKind::RemoveFromAllChip, i, {x + a + 6, y, b, h}});
      x += a + 6 + b + 8;
    }
    y += h + 18;
  }
  // Kept in the layout so that labels are read from the very list the item indexes refer to.
  layout.offered = MatchingTags();
  if (!layout.offered.empty() && y < bottom - 70) {
    layout.availableHeadingY = y;
    y += 24;
    x = x0;
    for (std::size_t i = 0; i < layout.offered.size(); ++i) {
      const float w = ChipWidth(PlusLabel(layout.offered[i]));
      if (x + w > right) {
        y += row;
        // Tags past this row get no item, so they are neither painted nor reachable by click or
        // key, but they can still be typed in the field.
        if (y > bottom - 60) break;
        x = x0;
      }
      layout.items.push_back({ItemKind::AvailableChip, i, {x, y, w, h}});
      x += w + 8;
    }
  }
  return layout;
}

// Computed anew at each call, so a position is good only until a list changes. The empty result
// while closed also gives an accessible count of 0.
std::vector<TagDialog::Item> TagDialog::LayoutItems() {
  if (!open) return {};
  return ComputeLayout().items;
}

// Indexes without a range check: the item must come from a layout of the present lists, and
// offered must be that layout's own list.
std::wstring TagDialog::ChipLabel(const Item& item, const std::vector<std::wstring>& offered) const {
  switch (item.kind) {
    case ItemKind::TagChip: return AllChipLabel(tagsOnAll[item.index]);
    case ItemKind::AddToAllChip: return PlusLabel(tagsOnSome[item.index]);
    case ItemKind::RemoveFromAllChip: return MinusLabel(tagsOnSome[item.index]);
    case ItemKind::AvailableChip: return PlusLabel(offered[item.index]);
  }
  return {};
}

// The index is the one within the kind's list, not the position among the layout items.
void TagDialog::ActOn(ItemKind kind, std::uint64_t index) {
  switch (kind) {
    case ItemKind::TagChip:
      RemoveTag(index);
      break;
    case ItemKind::AddToAllChip:
      if (index < tagsOnSome.size()) AddTag(tagsOnSome[index]);
      break;
    case ItemKind::RemoveFromAllChip:
      RemoveSomeTag(index);
      break;
    case ItemKind::AvailableChip: {
      // Gives the same order as the layout did, as long as the lists have not changed in between.
      const std::vector<std::wstring> offered = MatchingTags();
      if (index < offered.size()) AddTag(offered[index]);
      break;
    }
  }
}

std::uint32_t TagDialog::AccessibleItemCount() { return static_cast<std::uint32_t>(LayoutItems().size()); }

// Spells out the action in place of the "x", "+" and "-" marks of the visible label. The part
// about all selected items is left out for the on-all and available chips when the dialog has no
// partial section.
std::wstring TagDialog::AccessibleItemName(std::uint32_t index) {
  const std::vector<Item> items = LayoutItems();
  if (index >= items.size()) return {};
  const Item& item = items[index];
  const std::wstring to_all = L" to all selected items";
  const std::wstring from_all = L" from all selected items";
  switch (item.kind) {
    case ItemKind::TagChip:
      if (item.index >= tagsOnAll.size()) return {};
      return L"Remove " + tagsOnAll[item.index] + (showSomeSection ? from_all : L"");
    case ItemKind::AddToAllChip:
      if (item.index >= tagsOnSome.size()) return {};
      return L"Add " + tagsOnSome[item.index] + to_all;
    case ItemKind::RemoveFromAllChip:
      if (item.index >= tagsOnSome.size()) return {};
      return L"Remove " + tagsOnSome[item.index] + from_all;
    case ItemKind::AvailableChip: {
      const std::vector<std::wstring> offered = MatchingTags();
      if (item.index >= offered.size()) return {};
      return L"Add " + offered[item.index] + (showSomeSection ? to_all : L"");
    }
  }
  return {};
}

Rect TagDialog::AccessibleItemBounds(std::uint32_t index) {
  const std::vector<Item> items = LayoutItems();
  return index < items.size() ? items[index].rect : Rect{};
}

// Each chip kind has an action in ActOn; an index out of range is turned away in
// InvokeAccessibleItem.
bool TagDialog::IsAccessibleItemInvokable(std::uint32_t) { return true; }

void TagDialog::InvokeAccessibleItem(std::uint32_t index) {
  const std::vector<Item> items = LayoutItems();
  if (index >= items.size()) return;
  ActOn(items[index].kind, items[index].index);
  // Unlike Enter on a chip, which keeps the keys among the chips, invoking an item puts the focus
  // in the field.
  input_->Focus();
}

// The dialog answers for its whole bounds, not just the card, so that a click beside the card
// reaches OnPointerUp and closes it. The field is asked first to get its own clicks.
Element* TagDialog::HitTest(Point point) {
  if (!open || !IsVisible() || !Bounds().Contains(point)) return nullptr;
  if (Element* hit = input_->HitTest(point)) return hit;
  return this;
}

bool TagDialog::OnPointerDown(const PointerEvent&) { return true; }

// Tests the close button, then the chips, and last whether the point is outside the card. The chip
// rectangles are those of the last paint, so each branch returns after one change: the stored hits
// no longer match the lists until the next paint.
bool TagDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  const Point p = event.position;
  if (closeRect.Contains(p)) {
    Close();
    return true;
  }
  // The limit passes over hits whose index has left the list since the paint: with two partial
  // tags left, a stored index of 2 is ignored.
  const auto first_hit = [p](const std::vector<ChipHit>& hits, std::size_t limit) -> const ChipHit* {
    for (const ChipHit& hit : hits)
      if (hit.rect.Contains(p) && hit.index < limit) return &hit;
    return nullptr;
  };
  // Used where RemoveTag and RemoveSomeTag check the index themselves; the adding branches index a
  // list directly and need a real limit.
  constexpr std::size_t kAnyIndex = static_cast<std::size_t>(-1);
  if (const ChipHit* hit = first_hit(tagChipHits, kAnyIndex)) {
    RemoveTag(hit->index);
    return true;
  }
  if (const ChipHit* hit = first_hit(addToAllHits, tagsOnSome.size())) {
    AddTag(tagsOnSome[hit->index]);
    return true;
  }
  if (const ChipHit* hit = first_hit(removeFromAllHits, kAnyIndex)) {
    RemoveSomeTag(hit->index);
    return true;
  }
  const std::vector<std::wstring> offered = MatchingTags();
  if (const ChipHit* hit = first_hit(availableHits, offered.size())) {
    AddTag(offered[hit->index]);
    return true;
  }
  if (!cardRect.Contains(p)) Close();
  return true;
}

bool TagDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  // From the chips, Escape closes at once, whatever text the field holds.
  if (event.virtual_key == kKeyEscape) {
    Close();
    return true;
  }
  if (HasFocusFlag()) return OnChipKey(event);
  // Tab from the field goes to the chips (Shift+Tab to the last of them).
  if (event.virtual_key == kKeyTab && !(event.modifiers & kModCtrl)) {
    // With no chips Tab does nothing here, and the focus stays in the field.
    const int count = static_cast<int>(LayoutItems().size());
    if (count > 0) FocusChip((event.modifiers & kModShift) ? count - 1 : 0);
  }
  return true;
}

// The dialog holds the focus only while its chips have the keys.
void TagDialog::OnLostFocus() { SetFocusable(false); }

void TagDialog::FocusChip(int index) {
  // The dialog is built not focusable and OnLostFocus makes it so again, so it has to be made
  // focusable before each Focus call.
  chip_cursor_ = index;
  SetFocusable(true);
  Focus();
  Invalidate(kDirtyPaint);
}

int TagDialog::CurrentChip() {
  if (!open || !HasFocusFlag()) return -1;
  const int count = static_cast<int>(LayoutItems().size());
  // The cursor is clamped on reading and not written back. If it is 4 and removals leave four
  // chips, the current chip is 3.
  return count > 0 ? std::clamp(chip_cursor_, 0, count - 1) : -1;
}

bool TagDialog::OnChipKey(const KeyEvent& event) {
  const std::vector<Item> items = LayoutItems();
  const int count = static_cast<int>(items.size());
  const int current = CurrentChip();
  // With no chip left any key returns to the field, and so does Tab with or without Shift.
  if (current < 0 || (event.virtual_key == kKeyTab && !(event.modifiers & kModCtrl))) {
    input_->Focus();
    return true;
  }
  switch (event.virtual_key) {
    // The arrows follow the item order and stop at both ends; Up and Down do not look at the rows.
    case kKeyLeft:
    case kKeyUp: chip_cursor_ = std::max(current - 1, 0); break;
    case kKeyRight:
    case kKeyDown: chip_cursor_ = std::min(current + 1, count - 1); break;
    case kKeyHome: chip_cursor_ = 0; break;
    case kKeyEnd: chip_cursor_ = count - 1; break;
    case kKeyEnter:
    case kKeySpace: {
      // As a click, and said: the keys stay on the chip now in its place,
      // or go back to the field when none is left.
      const Item& item = items[static_cast<std::size_t>(current)];
      const std::vector<std::wstring> offered = MatchingTags();
      const std::vector<std::wstring>& list = item.kind == ItemKind::TagChip       ? tagsOnAll
                                              : item.kind == ItemKind::AvailableChip ? offered
                                                                                     : tagsOnSome;
      // Copied before ActOn, which may erase this entry from the list that the reference names.
      const std::wstring tag = item.index < list.size() ? list[item.index] : std::wstring();
      const bool adds = item.kind == ItemKind::AddToAllChip || item.kind == ItemKind::AvailableChip;
      // chip_cursor_ is left alone. With two tags on all and the cursor at 2, on the "+" chip of
      // the first partial tag, that tag becomes the third on all, and position 2 is now its "x"
      // chip.
      ActOn(item.kind, item.index);
      if (!tag.empty()) Announce(tag + L" " + Translate(adds ? L"added" : L"removed"));
      if (LayoutItems().empty()) input_->Focus();
      break;
    }
    default: return true;
  }
  Invalidate(kDirtyPaint);
  return true;
}

Size TagDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

void TagDialog::OnArrange(const Rect& r) {
  // Leaves 48 of the height free and never exceeds 420: a height of 400 gives 352, and one of 40
  // gives 0 instead of a negative card.
  const float height = std::max(std::min(r.height - 48, 420.0f), 0.0f);
  cardRect = CenterDialogCard(r, 560, height);
  const Rect& c = cardRect;
  closeRect = {c.x + c.width - 40, c.y + 12, 28, 28};
  // The field spans the card less 20 on each side. The chips are not arranged here; they follow
  // from cardRect in ComputeLayout.
  const float width = std::max(c.width - 40, 0.0f);
  input_->Measure({width, width, 32, 32});
  input_->Arrange({c.x + 20, c.y + 52, width, 32});
}

void TagDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void TagDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Rect& c = cardRect;
  PaintDialogFrame(renderer, c, title);
  // The title and close button are drawn here only when the chrome has no caption height. On a
  // card 560 wide the title ends at 20 + 492 = 512, 8 before the close button at 520.
  if (ChromeDialogCaptionHeight() <= 0) {
    renderer.DrawText(title, {c.x + 20, c.y + 14, std::max(c.width - 68, 0.0f), 28},
                      ThemeColorNumber(theme_number::kText),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeTitle),
                       .bold = FontBold::Yes,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
    PaintCloseButton(renderer, closeRect, false);
  }
  // One layout serves the headings, chips, stored hits and focus ring, so they agree within a
  // paint.
  const Layout layout = ComputeLayout();
  const float x0 = c.x + 20;
  const float width = c.width - 40;
  const float h = StandardControlHeight();
  if (layout.allHeadingY >= 0) DrawHeading(renderer, L"ON ALL SELECTED", x0, layout.allHeadingY, width);
  if (layout.emptyTextY >= 0)
    DrawNote(renderer, showSomeSection ? L"No tag is on every selected item." : L"No tags yet - type one above.",
             {x0, layout.emptyTextY, std::max(width, 0.0f), h});
  if (layout.someHeadingY >= 0) DrawHeading(renderer, L"ON SOME SELECTED", x0, layout.someHeadingY, width);
  if (layout.availableHeadingY >= 0) DrawHeading(renderer, L"AVAILABLE TAGS", x0, layout.availableHeadingY, width);
  // Refilled at each paint, so that OnPointerUp tests the rectangles the user actually sees.
  tagChipHits.clear();
  addToAllHits.clear();
  removeFromAllHits.clear();
  availableHits.clear();
  for (const Item& item : layout.items) {
    // The starting values are those of an available chip, which is why its case below changes
    // nothing.
    int colour = theme_number::kTextMuted;
    std::vector<ChipHit>* hits = &availableHits;
    switch (item.kind) {
      case ItemKind::TagChip:
        colour = theme_number::kAccent;
        hits = &tagChipHits;
        break;
      case ItemKind::AddToAllChip:
        colour = theme_number::kAccentMuted;
        hits = &addToAllHits;
        break;
      case ItemKind::RemoveFromAllChip: hits = &removeFromAllHits; break;
      case ItemKind::AvailableChip: break;
    }
    PaintBadge(renderer, item.rect, ChipLabel(item, layout.offered), ThemeColorNumber(colour), FontBold::No,
               kTextAlignStart, ThemeMetricNumber(theme_number::kFontSizeSmall), BadgeSwatch::Yes,
               Renderer::Literal::Yes);
    hits->push_back({item.rect, item.index});
  }
  // The chip that has the keys, while the keyboard shows its cues.
  if (const int current = CurrentChip(); current >= 0 && IsFocusVisible())
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = layout.items[static_cast<std::size_t>(current)].rect,
                                  .State = kChromeFocused,
                                  .Fill = kNoColour,
                                  .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
  // The hint sits 34 above the card's bottom and is 22 high, which leaves a margin of 12.
  DrawNote(renderer,
           showSomeSection ? L"+ applies to all. - removes from all. Enter adds. Esc closes."
                           : L"Enter adds a tag. Click a chip to remove it. Esc closes.",
           {x0, c.y + c.height - 34, std::max(width, 0.0f), 22});
}

}  // namespace vx::ui
