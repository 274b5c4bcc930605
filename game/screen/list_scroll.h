// The scroll state of a list of rows: count, selection, first visible row,
// the rectangle the rows occupy and a one-column scroll bar with an arrow at
// each end and a one-cell thumb, with the key, wheel, bar and row operations.
#pragma once

#include <cstdint>

#include "game/textmode/cell_grid.h"

namespace Vesk {

// Invariants after SetContent: 0 <= selected <= max(count - 1, 0) and
// 0 <= first <= max(count - height, 0).
struct ListScroll {
  std::int32_t count = 0;
  std::int32_t selected = 0;
  std::int32_t first = 0;
  CellRect rect;  // where the rows are shown; its height is the visible rows
  bool barShown = false;  // count > height and width > 1; the bar takes the last column
  bool dragging = false;  // the thumb is being dragged

  // Stores the rectangle and max(count, 0), decides the bar, clamps the
  // selection and the first row.
  void SetContent(const CellRect& rows, std::int32_t rowCount);
  // Selects index (clamped) and scrolls it into view.
  void Select(std::int32_t index);
  // Scrolls the selection into view and clamps the first row.
  void Clamp();
  // PgUp, PgDn, End, Home, Up and Down move the selection (a page is
  // height - 1 rows, at least 1) and answer true; other keys false.
  bool OnKey(std::uint32_t virtualKey);
  // True when the bar shows and the cell lies on its column within the rows.
  bool OnScrollBar(CellPoint cell) const;
  // A press on the bar: the arrows scroll one row, the track above or below
  // the thumb one page, the thumb starts a drag. Only `first` changes.
  void PressScrollBar(CellPoint cell);
  // While dragging, places the first row where the thumb is held.
  void DragThumb(CellPoint cell);
  // Three rows per notch, positive showing earlier rows; halves round away
  // from zero. The selection stays.
  void OnWheel(float notches);
  // Moves the first row by delta (clamped); returns the new first row.
  std::int32_t ScrollBy(std::int32_t delta);
  // The entry shown in the cell, or -1 off the rows (the bar column, past the
  // last entry, outside the rectangle).
  std::int32_t RowAt(CellPoint cell) const;
  // The screen row of an entry, not clipped to the rectangle.
  CellRect RowRect(std::int32_t index) const;
  // The rows' area without the bar column.
  CellRect RowsRect() const;
  // Rows the list can scroll: max(count - height, 0).
  std::int32_t MaxFirst() const;
  // Width of the rows without the bar column.
  std::int32_t RowsWidth() const;
};

}  // namespace Vesk
