// The list view's pointer, wheel, key and character input and its context
// menus. A primary press starts one of four exclusive gestures (row press
// that may become a reorder or a drag out, marquee, border resize, header
// press that may become a column move); the middle button pans. Esc and a
// pointer cancel end any of them and put back what they changed.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/keys.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Turns raw input into selection, scrolling, column edits and callbacks. OnPointerDown records
// which gesture began in member fields, OnPointerMove tests those fields in a fixed order and
// feeds the active gesture, and OnPointerUp commits it while OnPointerCancel undoes it. Each
// ending must reset the fields of its gesture, or the next move would carry on with it. Rows take
// effect on press, except that a press inside a multiple selection waits for the release. Keys and
// characters work from focusRow and end in the same selection and activation methods as the
// pointer.
constexpr std::uint32_t kCursorSizeWestEast = 4;
constexpr float kDragDistance = 6;  // DIPs before a row or header press becomes a drag
// Must equal kColumnInset in list_view_columns.cpp, or expander hits and header drops drift away
// from the laid-out columns.
constexpr float kColumnInsetDip = 8;

}  // namespace

bool ListView::OnPointerDown(const PointerEvent& event) {
  const Rect c = ContentBounds();
  const float h = RowHeightDip();
  const float header = HeaderHeightDip();
  const Point p = event.position;
  if (event.button == kButtonMiddle) {
    // With all rows in view there is nothing to pan, and the press is left to others. The product
    // is taken in double because a large rowCount would lose precision in float.
    if (static_cast<double>(rowCount) * h + header <= c.height) return false;
    StopScrollAnimation();
    panning = true;
    panStartY = p.y;
    panStartOffset = scrollOffset;
    SetPressed(true);
    return true;
  }
  if (event.button != kButtonPrimary) return false;
  Focus();
  const std::vector<float> widths = ColumnWidths();

  if (p.y < c.y + header) {
    // Borders are tried before the header press, so a press within the slop resizes instead of
    // sorting out a click or a move.
    const int border = ColumnBorderAtX(p.x, widths);
    int next = -1;
    if (border >= 0)
      for (std::size_t k = static_cast<std::size_t>(border) + 1; k < widths.size() && next < 0; ++k)
        if (widths[k] > 0) next = static_cast<int>(k);
    if (border >= 0 && next >= 0) {
      const auto l = static_cast<std::size_t>(border);
      const auto n = static_cast<std::size_t>(next);
      resizeColumn = border;
      resizeNeighbour = next;
      resizeStartX = p.x;
      // The start widths are laid-out pixels for the drag arithmetic; the saved ones are the
      // stored values that EndColumnResize puts back on cancel.
      resizeStartWidth = widths[l];
      resizeNeighbourStartWidth = widths[n];
      resizeSavedWidth = columns[l].width;
      resizeSavedNeighbourWidth = columns[n].width;
      resizeSavedFlexible = columns[l].flexible;
      resizeSavedNeighbourFlexible = columns[n].flexible;
      SetPressed(true);
      return true;
    }
    headerPressColumn = ColumnAtX(p.x, widths);
    headerDragging = false;
    headerPressPoint = p;
    return true;
  }

  const int row = RowAtY(p.y);
  if (row < 0) {
    // Empty space below the rows starts a marquee, but a press on the scroll bar must not.
    if (!scrollArea.HitTestBar(p)) {
      SaveDragState();
      BeginMarquee(event);
    }
    return true;
  }
  pressRow = row;
  pressColumn = CellColumnAtX(p.x, widths, row);
  if (rowOutline && onExpanderToggled) {
    const RowOutline outline = rowOutline(static_cast<std::size_t>(row));
    if (outline.expander != 0) {
      const float s = UiScale();
      const float e0 = c.x + kColumnInsetDip * s + outline.indent * s;
      // With content at x 0, scale 1, indent 16 and expanderWidth 12, the expander starts at 24
      // and takes hits from 22 to 36. A hit returns before the selection is touched and leaves
      // pressPending unset, so it neither selects nor starts a drag.
      if (p.x >= e0 - 2 * s && p.x <= e0 + outline.expanderWidth * s) {
        onExpanderToggled(row);
        return true;
      }
    }
  }
  // Must come before the selection changes below, since OnPointerCancel relies on RestoreDragState
  // to go back.
  SaveDragState();
  deferredSelectRow = -1;
  if (event.modifiers & kModShift) {
    // Without an anchor the range starts at the focused row, or at the pressed row if there is no
    // focus either.
    if (anchorRow < 0) anchorRow = focusRow >= 0 ? focusRow : row;
    ExtendSelectionTo(anchorRow, row, true);
  } else if (event.modifiers & kModCtrl) {
    focusRow = anchorRow = row;
    SetRowSelected(row, !IsRowSelected(row));
    // A Ctrl-click never leaves the selection empty.
    if (selectedCount == 0) SetRowSelected(row, true);
    ScrollRowIntoView(static_cast<std::size_t>(row), 0);
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else if (IsRowSelected(row) && selectedCount >= 2) {
    focusRow = row;
    // With rows 2, 3 and 4 selected, a press on 3 keeps all three so that a drag can begin. Only a
    // release without a drag reduces the selection to row 3.
    deferredSelectRow = row;
  } else {
    SelectRow(row, true, 0);
  }
  if (onRowPressed) onRowPressed(row);
  pressPending = true;
  pressPoint = p;
  return true;
}

bool ListView::OnPointerMove(const PointerEvent& event) {
  const Point p = event.position;
  const float s = UiScale();
  if (marqueePressed) {
    UpdateMarquee(p);
    return true;
  }
  if (panning) {
    // Counted from the offset at the press, so the content follows the pointer: moving down by 30
    // lowers the offset by 30.
    SetScrollOffset(panStartOffset - (p.y - panStartY));
    return true;
  }
  if (resizeColumn >= 0) {
    UpdateColumnResize(p.x);
    return true;
  }
  if (headerPressColumn >= 0) {
    // Only horizontal distance counts. Once set, the flag stays, so returning to the start does
    // not turn the move back into a click.
    if (!headerDragging && std::fabs(p.x - headerPressPoint.x) > kDragDistance * s) headerDragging = true;
    if (headerDragging) {
      headerDragX = p.x;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  const int hover = RowAtPoint(p);
  if (hover != hoverRow) {
    hoverRow = hover;
    Invalidate(kDirtyPaint);
  }
  if (dragSourceRow >= 0) {
    const int index = InsertionIndexAtY(p.y);
    if (index != dropIndex) {
      dropIndex = index;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (pressPending && focusRow >= 0 && IsBeyondDragThreshold(pressPoint, p, kDragDistance * s)) {
    // Reordering takes precedence over dragging out. Both drop the deferred selection, which would
    // otherwise collapse a multiple selection on release.
    if (onRowsReordered) {
      dragSourceRow = focusRow;
      dropIndex = InsertionIndexAtY(p.y);
      pressPending = false;
      deferredSelectRow = -1;
      Invalidate(kDirtyPaint);
      return true;
    }
    if (onRowDragStart) {
      onRowDragStart(focusRow, p);
      pressPending = false;
      deferredSelectRow = -1;
      // The drag now belongs to the callback, so a later cancel must not roll the selection back.
      ClearDragState();
    }
  }
  return pressPending;
}

bool ListView::OnPointerUp(const PointerEvent& event) {
  const Point p = event.position;
  if (panning && event.button == kButtonMiddle) {
    panning = false;
    SetPressed(false);
    ClearDragState();
    return true;
  }
  ClearDragState();
  if (dragSourceRow >= 0) {
    const int source = dragSourceRow;
    const int index = dropIndex;
    // The fields are reset before the callback, which may change the rows.
    dragSourceRow = dropIndex = -1;
    pressPending = false;
    SetPressed(false);
    Invalidate(kDirtyPaint);
    // dropIndex is a gap counted with the source row still in place, so the gaps on either side of
    // it change nothing. Moving row 2 to gap 5 reports 4, as taking the row out shifts later ones
    // up; moving row 5 to gap 2 reports 2.
    if (index >= 0 && index != source && index != source + 1 && onRowsReordered)
      onRowsReordered(source, index > source ? index - 1 : index);
    return true;
  }
  if (event.button != kButtonPrimary) return false;
  if (marqueePressed) {
    marqueePressed = marqueeActive = false;
    marqueeBaseRows.clear();
    ClearDragState();
    Invalidate(kDirtyPaint);
    return true;
  }
  const bool wasPending = pressPending;
  pressPending = false;
  // The press never became a drag, so the selection put off in OnPointerDown is made now.
  if (deferredSelectRow >= 0) {
    const int row = deferredSelectRow;
    deferredSelectRow = -1;
    SelectRow(row, true, 0);
  }
  if (resizeColumn >= 0) {
    EndColumnResize(true);
    return true;
  }
  const std::vector<float> widths = ColumnWidths();
  if (headerPressColumn < 0) {
    // A click needs the release on the same cell as the press, and a press that did not turn into
    // a drag.
    if (wasPending && pressRow >= 0 && pressColumn >= 0 && static_cast<std::size_t>(pressColumn) < columns.size() &&
        RowAtY(p.y) == pressRow && CellColumnAtX(p.x, widths, pressRow) == pressColumn && onCellClicked)
      onCellClicked(pressRow, columns[static_cast<std::size_t>(pressColumn)].key);
    pressRow = pressColumn = -1;
    return false;
  }
  const int pressed = headerPressColumn;
  const bool dragged = headerDragging;
  headerPressColumn = -1;
  headerDragging = false;
  if (!dragged) {
    if (onHeaderClicked && static_cast<std::size_t>(pressed) < columns.size())
      onHeaderClicked(columns[static_cast<std::size_t>(pressed)].key);
    Invalidate(kDirtyPaint);
    return true;
  }
  int target = ColumnAtX(p.x, widths);
  // A drop beside the columns goes to the nearest end: left of the first column means the first
  // shown one, anywhere else the last shown one.
  if (target < 0) {
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < widths.size(); ++i)
      if (widths[i] > 0) {
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
      }
    target = p.x < ContentBounds().x + kColumnInsetDip * UiScale() ? first : last;
  }
  if (target >= 0 && target != pressed && static_cast<std::size_t>(pressed) < columns.size()) {
    Column moved = std::move(columns[static_cast<std::size_t>(pressed)]);
    columns.erase(columns.begin() + pressed);
    // The column ends up at index target in both directions. Dragging A onto C in A B C D gives B
    // C A D; dragging D onto B gives A D B C. After the erase, target is at most the new size, so
    // the insert stays in range.
    columns.insert(columns.begin() + target, std::move(moved));
    if (onColumnsChanged) onColumnsChanged();
  }
  Invalidate(kDirtyPaint);
  return true;
}

// Also serves Esc. Several states are checked in turn, and the result is false if nothing was in
// progress, which lets the key pass on to others.
bool ListView::OnPointerCancel(const PointerEvent&) {
  bool applied = false;
  if (panning) {
    SetScrollOffset(panStartOffset);
    panning = false;
    SetPressed(false);
    applied = true;
  }
  if (dragSourceRow >= 0) {
    dragSourceRow = dropIndex = -1;
    SetPressed(false);
    Invalidate(kDirtyPaint);
    applied = true;
  }
  if (resizeColumn >= 0) {
    EndColumnResize(false);
    applied = true;
  }
  // Columns move only on release, so there is no order to put back here.
  if (headerPressColumn >= 0) {
    headerPressColumn = -1;
    headerDragging = false;
    applied = true;
  }
  if (marqueePressed) {
    EndMarquee(true);
    applied = true;
  }
  const bool restored = RestoreDragState();
  pressRow = pressColumn = -1;
  if (pressPending) {
    pressPending = false;
    deferredSelectRow = -1;
    applied = true;
  }
  if (!applied && !restored) return false;
  Invalidate(kDirtyPaint);
  return true;
}

bool ListView::OnPointerLeave(const PointerEvent&) {
  if (hoverRow != -1) {
    hoverRow = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool ListView::OnPointerWheel(const PointerEvent& event) {
  const float h = RowHeightDip();
  const double extent = static_cast<double>(rowCount) * h + HeaderHeightDip();
  const float maximum = static_cast<float>(std::max(extent - ContentBounds().height, 0.0));
  if (event.precise) {
    const float target = std::clamp(scrollOffset - event.precise_delta, 0.0f, maximum);
    if (target == scrollOffset) {
      // Keeps the animation at the actual offset; otherwise one still running would pull the list
      // back to its old target.
      scrollAnimation.JumpTo(target);
      return true;
    }
    scrollOffset = target;
    scrollAnimation.JumpTo(target);
  } else {
    const float step = -event.wheel_notches * h * 3;
    const bool running = scrollAnimation.animating != 0;
    if (!running) scrollAnimation.JumpTo(scrollOffset);
    // Notches add to the running target, not to the offset reached so far. With rows 20 high and
    // offset 100, one notch down aims at 160, and a second during the motion aims at 220.
    const float target = std::clamp((running ? scrollAnimation.target : scrollOffset) + step, 0.0f, maximum);
    if (target == scrollOffset && !running) return true;
    scrollAnimation.SetDuration(CurrentTheme().MotionFastMs);
    scrollAnimation.AnimateTo(target);
    if (scrollAnimation.animating) {
      Register();
      Invalidate(kDirtyPaint);
      return true;
    }
    // No animation is running after AnimateTo, so the offset jumps to the target.
    scrollOffset = target;
  }
  UpdateScrollRange();
  Invalidate(kDirtyPaint);
  return true;
}

bool ListView::OnPointerDoubleClick(const PointerEvent& event) {
  const int row = RowAtPoint(event.position);
  if (row < 0) return false;
  SelectRow(row, true, 0);
  const int column = CellColumnAtX(event.position.x, ColumnWidths(), row);
  // The cell callback runs before the row is activated; a double click beside the columns still
  // activates the row.
  if (column >= 0 && onCellActivated) onCellActivated(row, columns[static_cast<std::size_t>(column)].key);
  ActivateRow(row, event.modifiers);
  return true;
}

bool ListView::OnKeyDown(const KeyEvent& event) {
  // Handled before the empty check, so a column drag can be cancelled in a list without rows.
  if (event.virtual_key == kKeyEscape) return OnPointerCancel(PointerEvent{});
  if (rowCount == 0) return false;
  const int last = LastRow();
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  const float h = RowHeightDip();
  // A page is the number of whole rows in view less two, which keeps some context, and at least 1.
  // Content 300 high with a header of 30 and rows of 27 shows 10, so a page is 8.
  const int page =
      std::max((h > 0 ? static_cast<int>(std::max((ContentBounds().height - HeaderHeightDip()) / h, 0.0f)) : 0) - 2, 1);
  const int from = std::max(focusRow, 0);
  switch (event.virtual_key) {
    case kKeyUp:
      if (ctrl) return false;
      MoveFocusTo(focusRow < 0 ? 0 : std::max(focusRow - 1, 0), event);
      return true;
    case kKeyDown:
      if (ctrl) return false;
      MoveFocusTo(focusRow < 0 ? 0 : std::min(focusRow + 1, last), event);
      return true;
    case kKeyPageUp:
      MoveFocusTo(std::max(from - page, 0), event);
      return true;
    case kKeyPageDown:
      // Added as long long, as from + page could overflow int near the largest row numbers.
      MoveFocusTo(static_cast<int>(std::min<long long>(static_cast<long long>(from) + page, last)), event);
      return true;
    case kKeyHome:
      MoveFocusTo(0, event);
      return true;
    case kKeyEnd:
      MoveFocusTo(last, event);
      return true;
    case kKeyA:
      if (!ctrl) return false;
      SelectAll();
      return true;
    case kKeyEnter: {
      if (ctrl || focusRow < 0) return false;
      const int first = FirstVisibleColumn();
      if (onCellActivated && first >= 0) onCellActivated(focusRow, columns[static_cast<std::size_t>(first)].key);
      ActivateRow(focusRow, event.modifiers);
      return true;
    }
    default:
      return false;
  }
}

bool ListView::OnChar(const KeyEvent& event) {
  const wchar_t ch = event.character;
  if (!IsEffectivelyEnabled() || !typeAheadEnabled || rowCount == 0 || !cellText) return false;
  if (ch < 32 || ch == 127) return false;
  // A space can continue a typed prefix but not start one.
  if (ch == L' ' && typeAhead.prefix.empty()) return false;
  const int first = FirstVisibleColumn();
  if (first < 0) return false;
  const std::wstring key = columns[static_cast<std::size_t>(first)].key;
  const int match =
      typeAhead.Match(ch, focusRow, LastRow() + 1, [&](int i) { return cellText(static_cast<std::size_t>(i), key); });
  if (match >= 0) SelectRow(match, true, 4);
  // The character counts as handled even when no row matches.
  return true;
}

// Typing after the focus returns starts a new search instead of extending the old prefix.
void ListView::OnLostFocus() { typeAhead.prefix.clear(); }

bool ListView::OnContextMenu(Point point) {
  const Rect c = ContentBounds();
  if (point.y >= c.y && point.y < c.y + HeaderHeightDip()) {
    if (columns.empty()) return true;
    const std::size_t visible = static_cast<std::size_t>(
        std::count_if(columns.begin(), columns.end(), [](const Column& col) { return col.visible; }));
    std::vector<MenuItem> items;
    items.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Commands are the column index plus one, which ToggleColumnFromMenu subtracts again; that
      // leaves 0 free to mean no column.
      MenuItem item(static_cast<std::int32_t>(i + 1), columns[i].title, {}, columns[i].visible);
      // Greys out the entries that ToggleColumnFromMenu would refuse to hide, including the last
      // visible column.
      item.enabled = columns[i].hideable && (!columns[i].visible || visible >= 2);
      items.push_back(std::move(item));
    }
    // The choice may arrive after the owner has let the list go.
    std::weak_ptr<Element> weak = weak_from_this();
    ShowPopupMenu(
        point, std::move(items),
        [weak](int command) {
          if (auto self = weak.lock()) static_cast<ListView*>(self.get())->ToggleColumnFromMenu(command);
        },
        0, Rect{});
    return true;
  }
  const int row = RowAtPoint(point);
  if (row < 0) return false;
  // A click inside the selection keeps it, so the menu can act on all selected rows; any other row
  // is selected first, even if no menu callback is set.
  if (!IsRowSelected(row)) SelectRow(row, true, 0);
  if (!onRowContextMenu) return false;
  onRowContextMenu(row, point);
  return true;
}

std::uint32_t ListView::CursorAt(Point point, std::uint32_t) {
  // Holds the resize cursor for the whole drag, even when the pointer leaves the header.
  if (resizeColumn >= 0) return kCursorSizeWestEast;
  const Rect c = ContentBounds();
  if (point.y >= c.y && point.y < c.y + HeaderHeightDip() && ColumnBorderAtX(point.x, ColumnWidths()) >= 0)
    return kCursorSizeWestEast;
  return kCursorArrow;
}

}  // namespace vx::ui
