// The shortcuts dialog: sections and their column split, layout with the
// scroll range, painting of the two columns, and input.
#include "toolkit/controls/shortcuts_dialog.h"

#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Per section: the heading, each row and the gap after the last row.
constexpr float kHeadingHeight = 24;
// Only the text box of a heading is this high. The next row still starts kHeadingHeight below the
// heading's top, which leaves 6 units of space under the title at scale 1.
constexpr float kHeadingTextHeight = 18;
constexpr float kRowHeight = 23;
constexpr float kSectionGap = 10;

float ListTextWidth(std::wstring_view text, FontBold bold, TextTranslation translation) {
  return MeasureText(text, ThemeMetricNumber(theme_number::kFontSizeSmall), bold, 1000000, 0, translation,
                     FontItalic::No)
      .width;
}

// Measuring in OnArrange has to make the same literal or translated choice as the drawing in
// PaintShortcutList, or the column width would be worked out for a different text.
TextTranslation DescriptionTranslation(const ShortcutsDialog::Entry& entry) {
  return entry.descriptionLiteral ? TextTranslation::Literal : TextTranslation::Translate;
}

// The floor of 1 keeps the bar's line step positive however small the UI scale gets.
float LineStep() { return std::max(kRowHeight * UiScale(), 1.0f); }

}  // namespace

ShortcutsDialog::ShortcutsDialog() {
  ApplyStockDialogSettings(*this, L"ShortcutsDialog", DialogOverlay::Yes, DialogFocusable::Yes, DialogClipsOff::No);
  scroll_bar_ = std::make_shared<ScrollBar>(kScrollVertical);
  scroll_bar_->SetName(L"ShortcutsScrollBar");
  scroll_bar_->SetLineStep(LineStep());
  // A scroll needs only a repaint, not a new layout: OnPaint and ListRows subtract the bar's value
  // from the list's top each time they run.
  scroll_bar_->OnValueChanged = [this](float) { Invalidate(kDirtyPaint); };
  // The dialog scrolls from its own keys; Tab passes the bar by.
  scroll_bar_->SetTabStop(false);
  AddChild(scroll_bar_);
}

ShortcutsDialog::~ShortcutsDialog() { ForgetDialogFocus(*this); }

// Sums unscaled heights and scales once at the end. Sections of 3 and 1 entries give (24 + 69 +
// 10) + (24 + 23 + 10) = 160 at scale 1. The steps must match those in PaintShortcutList and
// ListRows, or the scroll range would no longer fit what is painted.
float ShortcutsDialog::SectionsHeight(const std::vector<Section>& list, std::size_t first, std::size_t last) {
  float height = 0;
  for (std::size_t i = first; i < last && i < list.size(); ++i)
    height += kHeadingHeight + kRowHeight * static_cast<float>(list[i].entries.size()) + kSectionGap;
  return height * UiScale();
}

// Splits by counted lines instead of by height, so the result does not depend on the UI scale.
// Layout, painting and ListRows each call it and so agree on which section starts the right
// column.
std::size_t ShortcutsDialog::ColumnSplitIndex(const std::vector<Section>& list) {
  if (list.empty()) return 0;
  std::size_t total = 0;
  // The 2 added per section stands for its heading and gap, so a section without entries still has
  // weight.
  for (const Section& section : list) total += section.entries.size() + 2;
  std::size_t covered = 0;
  for (std::size_t k = 1; k <= list.size(); ++k) {
    covered += list[k - 1].entries.size() + 2;
    // Doubling the covered count avoids a fraction for odd totals. With 3, 1 and 2 entries the
    // lines are 5, 3 and 4, total 12: after the first section 10 < 12, after the second 16 >= 12,
    // so two sections go left. A single section also goes left and leaves the right column empty.
    if (2 * covered >= total) return k;
  }
  return list.size();
}

bool ShortcutsDialog::CanScroll() const { return scroll_bar_->IsScrollable(); }

// The scroll position and the row cursor are put back before the dialog is shown, so nothing of
// the last use is seen. Focus comes last, once the dialog is up, because the keys in OnKeyDown
// need it.
void ShortcutsDialog::Open() {
  scroll_bar_->SetValue(0, ScrollNotify::kSilent);
  current_row_ = -1;
  ShowDialog(*this, open);
  Focus();
}

void ShortcutsDialog::Close() {
  // When HideDialog returns false, onClose does not run. The callback comes after hiding, so it
  // finds the dialog already hidden.
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

void ShortcutsDialog::SetIntroLines(std::vector<std::wstring> lines) {
  // The number of notes moves the list's top in OnArrange, so a change here needs layout as well
  // as paint.
  notes = std::move(lines);
  Invalidate(kDirtyMeasure | kDirtyArrange | kDirtyPaint);
}

void ShortcutsDialog::SetSections(std::vector<Section> list) {
  sections = std::move(list);
  scroll_bar_->SetValue(0, ScrollNotify::kSilent);
  // The cursor is an index into the rows of the old sections and would point at an unrelated row
  // in the new ones.
  current_row_ = -1;
  Invalidate(kDirtyMeasure | kDirtyArrange | kDirtyPaint);
}

Element* ShortcutsDialog::HitTest(Point point) {
  // A closed dialog gives no hit, so the pointer reaches whatever lies under it. While open, its
  // bounds take in the area around the card too, which is how a click outside the card arrives at
  // OnPointerUp.
  if (!open || !IsVisible() || !Bounds().Contains(point)) return nullptr;
  return Element::HitTest(point);
}

// Takes the press without acting on it; closing waits for the release in OnPointerUp.
bool ShortcutsDialog::OnPointerDown(const PointerEvent&) { return true; }

bool ShortcutsDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  // Both tests use the rectangles of the last OnArrange. A release inside the card but off the
  // close box does nothing.
  if (closeRect.Contains(event.position) || !cardRect.Contains(event.position)) Close();
  return true;
}

bool ShortcutsDialog::OnPointerWheel(const PointerEvent& event) {
  if (!open || !CanScroll()) return true;
  // A precise device gives its distance directly. A wheel notch counts as three rows, so one notch
  // at scale 1 moves the list by 3 * 23 = 69 units.
  const float delta = event.precise ? event.precise_delta : event.wheel_notches * 3 * kRowHeight * UiScale();
  // The sign is turned because a positive wheel delta moves towards the top, which is a smaller
  // scroll value.
  if (delta != 0) scroll_bar_->ScrollBy(-delta, ScrollNotify::kNotify);
  return true;
}

bool ShortcutsDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  if (event.virtual_key == kKeyEscape || event.virtual_key == kKeyF1) {
    Close();
    return true;
  }
  // Handled before the CanScroll test, since the row cursor must also move in a list that fits
  // without scrolling.
  if (event.virtual_key == kKeyUp || event.virtual_key == kKeyDown) {
    MoveCurrentRow(event.virtual_key == kKeyUp ? -1 : 1);
    return true;
  }
  if (!CanScroll()) return true;
  ScrollBar& bar = *scroll_bar_;
  switch (event.virtual_key) {
    case kKeyPageUp: bar.ScrollByPages(-1, ScrollNotify::kNotify); break;
    case kKeyPageDown: bar.ScrollByPages(1, ScrollNotify::kNotify); break;
    case kKeyHome: bar.SetValue(0, ScrollNotify::kNotify); break;
    // The last scroll position is the content height less the visible height, never below 0:
    // content of 900 in a view of 500 ends at 400.
    case kKeyEnd: bar.SetValue(std::max(bar.Extent() - bar.Viewport(), 0.0f), ScrollNotify::kNotify); break;
    default: break;
  }
  // While the dialog is open, keys it has no use for are reported as handled too.
  return true;
}

void ShortcutsDialog::MoveCurrentRow(int step) {
  const std::vector<ListRow> rows = ListRows();
  if (rows.empty()) return;
  const int last = static_cast<int>(rows.size()) - 1;
  // Without a cursor, Up and Down both land on row 0. After that the index is clamped, so a step
  // past either end gives the same row and the method returns early.
  const int next = current_row_ < 0 ? 0 : std::clamp(current_row_ + step, 0, last);
  if (next == current_row_) return;
  current_row_ = next;
  // Into view: the row's top at the list's top, or its bottom at the list's
  // bottom, whichever is the smaller move.
  const Rect& row = rows[static_cast<std::size_t>(next)].bounds;
  ScrollBar& bar = *scroll_bar_;
  // Row bounds already include the current scroll offset, so their distance from the list's edge
  // is exactly the change the bar needs. With a list from 100 to 300 and a row from 290 to 313,
  // the value grows by 13.
  if (row.y < listRect.y) {
    bar.SetValue(bar.Value() - (listRect.y - row.y), ScrollNotify::kNotify);
  } else if (row.y + row.height > listRect.y + listRect.height) {
    bar.SetValue(bar.Value() + (row.y + row.height - listRect.y - listRect.height), ScrollNotify::kNotify);
  }
  // Needed even when the bar did not move, because the cursor's ring has to be drawn at its new
  // row.
  Invalidate(kDirtyPaint);
}

Size ShortcutsDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

// Works from the text outwards: first the widest key cap, then the widest row, then the card, and
// from the card the list, the key column and the scroll range. OnPaint, the hit tests and ListRows
// read the rectangles stored here, so they hold only after a layout pass.
void ShortcutsDialog::OnArrange(const Rect& r) {
  const float s = UiScale();
  const float thickness = scroll_bar_->Thickness();
  // The key column asks for at least 132 units, even if each key text is short.
  float key_wanted = 132 * s;
  float content_width = 0;
  for (const Section& section : sections) {
    content_width = std::max(content_width, ListTextWidth(section.title, FontBold::Yes, TextTranslation::Translate));
    for (const Entry& entry : section.entries)
      key_wanted = std::max(key_wanted,
                            std::max(14 * s + ListTextWidth(entry.keys, FontBold::No, TextTranslation::Translate), 36 * s));
  }
  // A second pass is needed because key_wanted is the maximum over all sections and is final only
  // after the loop above. Here a row is the key column, a gap of 10 and the description.
  for (const Section& section : sections)
    for (const Entry& entry : section.entries)
      content_width = std::max(content_width, 10 * s + key_wanted +
                                                  ListTextWidth(entry.description, FontBold::No,
                                                                DescriptionTranslation(entry)));
  // Two columns, the 8 before the bar, the 24 between the columns, the side margins of 24 each and
  // the bar itself. The list width below takes the same parts off again, so a card of this width
  // gives each column exactly content_width.
  const float wanted = 2 * content_width + 8 * s + 24 * s + 48 * s + thickness;
  // The card never grows past the area, however small the area is.
  const float card_width = std::max(std::min(r.width - 48, std::min(r.width - 32 * s, std::max(wanted, 880 * s))), 0.0f);
  // The card is 700 units high unless the area is smaller. At scale 1, an area 400 high gives 368,
  // and the floor of 0 prevents a negative height in a tiny area.
  const float card_height = std::max(std::min(r.height - 32 * s, 700 * s), 0.0f);
  cardRect = {r.x + (r.width - card_width) * 0.5f, r.y + (r.height - card_height) * 0.5f, card_width, card_height};
  const Rect& c = cardRect;
  closeRect = {c.x + c.width - 40 * s, c.y + 12 * s, 28 * s, 28 * s};
  const float list_y = c.y + 16 * s + 34 * s + static_cast<float>(notes.size()) * 17 * s + 12 * s;
  const float list_width = std::max(0.0f, c.width - 48 * s - thickness - 8 * s);
  // The 42 units kept free at the bottom hold the hint line, which OnPaint draws 30 units above
  // the card's lower edge.
  const float list_height = std::max(0.0f, c.y + c.height - 42 * s - list_y);
  listRect = {c.x + 24 * s, list_y, list_width, list_height};
  // In a narrow card the key column gives way so that the description keeps some room, but it
  // never drops below 36. With a list 800 wide at scale 1 a column is 388, so keys get at most
  // 328.
  keyColumnWidth = std::min(key_wanted, std::max((list_width - 24 * s) * 0.5f - 60 * s, 36 * s));
  // Without sections the content is as high as the view, which leaves nothing to scroll.
  float content_height = list_height;
  if (!sections.empty()) {
    const std::size_t k = ColumnSplitIndex(sections);
    // Both columns scroll together, so the taller one sets the range.
    content_height = std::max(SectionsHeight(sections, 0, k), SectionsHeight(sections, k, sections.size()));
  }
  // The range must be set before IsScrollable is asked, because the answer decides whether the bar
  // gets a slot.
  scroll_bar_->SetRange(content_height, list_height);
  if (scroll_bar_->IsScrollable()) {
    const Rect slot{listRect.x + list_width + 8 * s, list_y, thickness, list_height};
    scroll_bar_->SetVisible(true);
    scroll_bar_->Measure({slot.width, slot.width, slot.height, slot.height});
    scroll_bar_->Arrange(slot);
  } else {
    scroll_bar_->SetVisible(false);
    scroll_bar_->Arrange({});
  }
  // Set again on each layout, since the UI scale may differ from the one at construction.
  scroll_bar_->SetLineStep(LineStep());
}

void ShortcutsDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void ShortcutsDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const float s = UiScale();
  const Rect& c = cardRect;
  const float c_height = ChromeDialogCaptionHeight();
  const float inner_width = std::max(c.width - 48 * s, 0.0f);
  const Renderer::TextStyle line{
      .size = ThemeMetricNumber(theme_number::kFontSizeSmall), .valign = kTextAlignCentre, .ellipsis = true};
  PaintDialogFrame(renderer, c, L"Keyboard Shortcuts");
  float y = c.y + 16 * s + c_height + ChromeDialogMargin();
  // Without a caption height from the chrome, the title and the close box are drawn here inside
  // the card.
  if (c_height <= 0) {
    renderer.DrawText(L"Keyboard Shortcuts", {c.x + 24 * s, y, std::max(c.width - 80 * s, 0.0f), 26 * s},
                      ThemeColorNumber(theme_number::kText),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeTitle) + 2 * s,
                       .bold = FontBold::Yes,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
    PaintCloseButton(renderer, closeRect, HasFocusFlag());
    y += 34 * s;
  } else {
    y += 8 * s;
  }
  for (const std::wstring& note : notes) {
    renderer.DrawText(note, {c.x + 24 * s, y, inner_width, 17 * s}, ThemeColorNumber(theme_number::kTextSecondary),
                      line);
    y += 17 * s;
  }
  // keyColumnWidth is 0 until the first layout; the fallback is the same 132 that OnArrange starts
  // from.
  const float key_width = keyColumnWidth > 0 ? keyColumnWidth : 132 * s;
  if (sections.empty()) {
    renderer.DrawText(L"This application has not published its keyboard shortcuts.",
                      {c.x + 24 * s, y + 12 * s, inner_width, 20 * s}, ThemeColorNumber(theme_number::kTextSecondary),
                      line);
  } else {
    const float column_width = (listRect.width - 24 * s) * 0.5f;
    const std::size_t k = ColumnSplitIndex(sections);
    // Scrolled columns start above the list's top and may run past its bottom. The clip keeps them
    // off the notes and the hint line, and it must stay in force until the cursor ring is drawn.
    renderer.PushClip(listRect);
    const float y0 = listRect.y - scroll_bar_->Value();
    PaintShortcutList(renderer, listRect.x, y0, 0, k, column_width, key_width);
    PaintShortcutList(renderer, listRect.x + column_width + 24 * s, y0, k, sections.size(), column_width, key_width);
    // The row cursor, while the keyboard shows its cues.
    if (const std::vector<ListRow> rows = ListRows();
        current_row_ >= 0 && static_cast<std::size_t>(current_row_) < rows.size() && IsFocusVisible())
      CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                   {.Bounds = rows[static_cast<std::size_t>(current_row_)].bounds,
                                    .State = kChromeFocused,
                                    .Fill = kNoColour,
                                    .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                    .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                    .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
    renderer.PopClip();
  }
  renderer.DrawText(CanScroll() ? L"Mouse wheel or PgUp/PgDn scrolls. Esc or click outside closes."
                                : L"Esc or click outside to close.",
                    {c.x + 24 * s, c.y + c.height - 30 * s, inner_width, 20 * s},
                    ThemeColorNumber(theme_number::kTextMuted), line);
}

// Walks the sections with the same offsets as PaintShortcutList, so that the cursor, the ring and
// the accessible items lie where the text is painted. The rows point into sections and are valid
// only until that list changes, which is why callers build them afresh instead of keeping them.
std::vector<ShortcutsDialog::ListRow> ShortcutsDialog::ListRows() const {
  std::vector<ListRow> rows;
  if (!open || sections.empty()) return rows;
  const float s = UiScale();
  const float column_width = (listRect.width - 24 * s) * 0.5f;
  const std::size_t split = ColumnSplitIndex(sections);
  const float top = listRect.y - scroll_bar_->Value();
  float y = top;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The right column starts again at the top. If the split equals the number of sections, this
    // never happens and all rows stay on the left.
    if (i == split) y = top;
    const float x = i < split ? listRect.x : listRect.x + column_width + 24 * s;
    // A null entry marks a heading row, and AccessibleItemName relies on that.
    rows.push_back({&sections[i], nullptr, {x, y, column_width, kHeadingTextHeight * s}});
    y += kHeadingHeight * s;
    for (const Entry& entry : sections[i].entries) {
      rows.push_back({&sections[i], &entry, {x, y, column_width, kRowHeight * s}});
      y += kRowHeight * s;
    }
    y += kSectionGap * s;
  }
  return rows;
}

// The count, the indexes of the accessible items and current_row_ all number the rows of ListRows.
// A closed dialog has no rows, so it reports 0 items.
std::uint32_t ShortcutsDialog::AccessibleItemCount() { return static_cast<std::uint32_t>(ListRows().size()); }

std::wstring ShortcutsDialog::AccessibleItemName(std::uint32_t index) {
  const auto rows = ListRows();
  if (index >= rows.size()) return {};
  if (!rows[index].entry) return Translate(rows[index].section->title);
  const Entry& entry = *rows[index].entry;
  // A literal description is passed on untouched, the same choice that painting makes.
  return Translate(entry.keys) + L": " + (entry.descriptionLiteral ? entry.description : Translate(entry.description));
}

bool ShortcutsDialog::IsAccessibleItemNameLiteral(std::uint32_t) { return true; }  // translated above

Rect ShortcutsDialog::AccessibleItemBounds(std::uint32_t index) {
  const auto rows = ListRows();
  return index < rows.size() ? rows[index].bounds : Rect{};
}

bool ShortcutsDialog::IsAccessibleItemSelected(std::uint32_t index) {
  // The test against the row count makes a cursor kept from before closing count as unselected
  // while the dialog is closed.
  return current_row_ >= 0 && index == static_cast<std::uint32_t>(current_row_) && index < ListRows().size();
}

// A row scrolled wholly or partly out of the list's area.
bool ShortcutsDialog::IsAccessibleItemOffscreen(std::uint32_t index) {
  const auto rows = ListRows();
  if (index >= rows.size()) return false;
  const Rect& row = rows[index].bounds;
  // The half unit of tolerance absorbs rounding in the scroll arithmetic: a row ending 0.4 below
  // the list still counts as on screen.
  return row.y < listRect.y - 0.5f || row.y + row.height > listRect.y + listRect.height + 0.5f;
}

void ShortcutsDialog::PaintShortcutList(Renderer& renderer, float x, float y, std::size_t first, std::size_t last,
                                        float column_width, float key_width) {
  const float s = UiScale();
  const float size = ThemeMetricNumber(theme_number::kFontSizeSmall);
  ChromePainter& painter = CurrentChromePainter();
  // Stops at the end of sections as well as at last; an empty range, such as a right column
  // without sections, draws nothing.
  for (std::size_t i = first; i < last && i < sections.size(); ++i) {
    const Section& section = sections[i];
    renderer.DrawText(section.title, {x, y, column_width, kHeadingTextHeight * s}, ThemeColorNumber(theme_number::kAccent),
                      {.size = size, .bold = FontBold::Yes, .valign = kTextAlignCentre, .ellipsis = true});
    y += kHeadingHeight * s;
    for (const Entry& entry : section.entries) {
      const float text_width =
          renderer.MeasureText(entry.keys, size, FontBold::No, 1000000, 0, FontItalic::No, Renderer::Literal::No).width;
      // The cap fits its text with 14 units of padding, is at least 36 wide and never wider than
      // the key column. It starts 1 unit down and is 19 high, which leaves 3 units free below it
      // in a row of 23.
      const Rect cap{x, y + s, std::min(key_width, std::max(14 * s + text_width, 36 * s)), 19 * s};
      painter.Paint(renderer, ChromeElement::Field,
                    {.Bounds = cap,
                     .Fill = ThemeColorNumber(theme_number::kFieldBackground),
                     .Stroke = ThemeColorNumber(theme_number::kBorder),
                     .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                     .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
      renderer.DrawText(entry.keys, cap, ThemeColorNumber(theme_number::kText),
                        {.size = size, .halign = kTextAlignCentre, .valign = kTextAlignCentre});
      // Descriptions start after the full key column and not after the cap, so they line up
      // whatever the width of the keys.
      renderer.DrawText(entry.description,
                        {x + key_width + 10 * s, y, std::max(column_width - key_width - 10 * s, 0.0f), 21 * s},
                        ThemeColorNumber(theme_number::kTextSecondary),
                        {.size = size,
                         .valign = kTextAlignCentre,
                         .ellipsis = true,
                         .literal = entry.descriptionLiteral ? Renderer::Literal::Yes : Renderer::Literal::No});
      y += kRowHeight * s;
    }
    y += kSectionGap * s;
  }
}

}  // namespace vx::ui
