// The list view's automation hooks (one item per row: name, bounds,
// selection state, select, add, remove and invoke) and its tooltips, which
// show a cell's full text only where the cell shortens it.
#include <algorithm>

#include "toolkit/collections/list_view.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

// Lets automation clients read, select and invoke rows by index, and builds the hover text of
// cells. Row numbers from outside are checked against rowCount first, and one past the end gives
// an empty result or no action. Selection changes go through the same SetRowSelected, SelectRow
// and NotifySelection as pointer input. HelpText finds the cell with the shared column layout and
// keeps its answer in tooltipText, because it returns only a view.
std::wstring ListView::AutomationItemName(std::uint32_t row) {
  if (row >= rowCount || !cellText) return {};
  std::wstring name;
  auto piece = [&name](std::wstring_view text) {
    if (!name.empty()) name += L", ";
    name += text;
  };
  if (rowBadges)
    for (const RowBadge& badge : rowBadges(row))
      if (!badge.text.empty()) piece(badge.literal ? badge.text : Translate(badge.text));
  // The visible flag is not consulted, so hidden columns are read out too. A row may read "Name:
  // a.txt, Size: 3"; a cell with empty text adds neither title nor value.
  for (const Column& column : columns) {
    if (cellIcon) {
      const CellIcon icon = cellIcon(row, column.key);
      if (icon.svg && !icon.label.empty()) piece(Translate(icon.label));
    }
    const std::wstring text = cellText(row, column.key);
    if (text.empty()) continue;
    const bool literal = cellTextIsLiteral && cellTextIsLiteral(row, column.key);
    const std::wstring shown = literal ? text : Translate(text);
    piece(column.title.empty() ? shown : Translate(column.title) + L": " + shown);
  }
  return name;
}

Rect ListView::AutomationItemBounds(std::uint32_t row) {
  if (row >= rowCount) return {};
  return RowBounds(row);
}

bool ListView::AutomationIsItemSelected(std::uint32_t row) {
  // selection may be shorter than rowCount; a row beyond its end counts as unselected.
  return row < rowCount && row <= kMaxRowCount && row < selection.size() && selection[row];
}

void ListView::AutomationSelect(std::uint32_t row, bool add, bool remove) {
  if (row >= rowCount) return;
  const int r = static_cast<int>(row);
  // remove wins when both flags are set. The focus moves only if it was on this row, and then to
  // what FirstSelectedRow finds after the change.
  if (remove) {
    SetRowSelected(r, false);
    if (focusRow == r) focusRow = FirstSelectedRow();
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else if (add) {
    SetRowSelected(r, true);
    focusRow = anchorRow = r;
    ScrollRowIntoView(row, 2);
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else {
    SelectRow(r, true, 4);
  }
}

void ListView::InvokeItem(std::uint32_t row) {
  if (row >= rowCount) return;
  SelectRow(static_cast<int>(row), true, 4);
  ActivateRow(static_cast<int>(row), 0);
}

std::wstring_view ListView::HelpText(Point point) {
  const std::wstring_view own = Element::HelpText(point);
  if (!own.empty()) return own;
  const int row = RowAtPoint(point);
  const std::vector<float> widths = ColumnWidths();
  const int column = CellColumnAtX(point.x, widths, row);
  if (row < 0 || column < 0 || (!cellTooltip && !cellText)) {
    tooltipText.clear();
    return {};
  }
  const std::wstring& key = columns[static_cast<std::size_t>(column)].key;
  // When set, cellTooltip decides alone: even an empty answer keeps cellText from being tried.
  if (cellTooltip) {
    tooltipText = cellTooltip(static_cast<std::size_t>(row), key);
    return tooltipText;
  }
  tooltipText = cellText(static_cast<std::size_t>(row), key);
  if (!tooltipText.empty()) {
    const float s = UiScale();
    const RowOutline outline = OutlineOf(static_cast<std::size_t>(row));
    float available = 0;
    if (outline.spanColumns)
      for (float w : widths) available += w;
    else
      available = widths[static_cast<std::size_t>(column)];
    available -= 8 * s;
    // At scale 1 a first column 100 wide with indent 16 and expanderWidth 16 leaves 100 - 8 - 32 =
    // 60, so text measuring 70 gets a tooltip.
    if (column == 0 && rowOutline) available -= (outline.expanderWidth + outline.indent) * s;
    const Size measured = MeasureText(tooltipText, CurrentTheme().FontSize, FontBold::No, 1e6f, 0,
                                      TextTranslation::Translate, FontItalic::No);
    if (measured.width > available) return tooltipText;
  }
  tooltipText.clear();
  return {};
}

}  // namespace vx::ui
