// List scrolling: selection, scroll-into-view, the scroll bar's arrows, track
// and thumb, the wheel and the row hit test.
#include "game/screen/list_scroll.h"

#include <algorithm>
#include <cmath>

#include "game/screen/virtual_keys.h"

namespace Vesk {

// Keeps a list's selection and its first visible row within bounds. SetContent stores the size
// that the other calculations depend on, so it comes before input. Keys go through Select and
// Clamp, which pull the view to the selection, while the wheel, ScrollBy and the bar move only the
// view. A press on the thumb sets the flag without which DragThumb does nothing.
std::int32_t ListScroll::MaxFirst() const { return std::max(count - rect.height, 0); }

std::int32_t ListScroll::RowsWidth() const { return barShown ? rect.width - 1 : rect.width; }

void ListScroll::SetContent(const CellRect& rows, std::int32_t rowCount) {
  count = std::max(rowCount, 0);
  rect = rows;
  barShown = count > rect.height && rect.width > 1;
  selected = std::clamp(selected, 0, std::max(count - 1, 0));
  // Needs the new count and rect, which MaxFirst reads. It only bounds the view and doesn't chase
  // the selection, so a list scrolled away from its selection stays there when its content is set
  // again.
  first = std::clamp(first, 0, MaxFirst());
}

void ListScroll::Select(std::int32_t index) {
  selected = std::clamp(index, 0, std::max(count - 1, 0));
  Clamp();
}

void ListScroll::Clamp() {
  if (selected < first) first = selected;
  // With height 10, selecting row 12 from first 0 gives first 3, showing rows 3 to 12. At height 0
  // this step would put first past the selection.
  if (rect.height > 0 && selected >= first + rect.height) first = selected - rect.height + 1;
  first = std::clamp(first, 0, MaxFirst());
}

bool ListScroll::OnKey(std::uint32_t virtualKey) {
  // One row less than the height, so a row stays in view as context across a page.
  const std::int32_t page = std::max(rect.height - 1, 1);
  switch (virtualKey) {
    case Vk::PageUp: Select(selected - page); return true;
    case Vk::PageDown: Select(selected + page); return true;
    case Vk::End: Select(count - 1); return true;
    case Vk::Home: Select(0); return true;
    case Vk::Up: Select(selected - 1); return true;
    case Vk::Down: Select(selected + 1); return true;
    default: return false;
  }
}

bool ListScroll::OnScrollBar(CellPoint cell) const {
  return barShown && cell.column == rect.x + rect.width - 1 && cell.row >= rect.y && cell.row < rect.y + rect.height;
}

void ListScroll::PressScrollBar(CellPoint cell) {
  const std::int32_t offset = cell.row - rect.y;
  const std::int32_t height = rect.height;
  const std::int32_t range = count - height;
  const std::int32_t top = std::max(range, 0);
  if (offset <= 0) {
    first = std::clamp(first - 1, 0, top);
    return;
  }
  if (offset >= height - 1) {
    first = std::clamp(first + 1, 0, top);
    return;
  }
  std::int32_t thumb = 0;
  // The track has height - 2 cells, so the thumb has height - 3 steps. With count 30, height 10
  // and first 10, 10 / 20 * 7 = 3.5 rounds to 4, and the thumb sits at offset 5, below the arrow.
  if (height - 2 >= 1 && range >= 1) {
    thumb = static_cast<std::int32_t>(
        std::lround(static_cast<double>(first) / static_cast<double>(range) * static_cast<double>(height - 3)));
  }
  if (offset == thumb + 1) {
    dragging = true;
  } else if (offset < thumb + 1) {
    first = std::clamp(first - (height - 1), 0, top);
  } else {
    first = std::clamp(first + (height - 1), 0, top);
  }
}

void ListScroll::DragThumb(CellPoint cell) {
  const std::int32_t height = rect.height;
  const std::int32_t range = count - height;
  // These limits also keep both divisors, here and in the inverse mapping, above zero.
  if (!dragging || height <= 3 || range <= 0) return;
  const std::int32_t offset = std::clamp(cell.row - rect.y - 1, 0, height - 3);
  first = static_cast<std::int32_t>(
      std::lround(static_cast<double>(offset) / static_cast<double>(height - 3) * static_cast<double>(range)));
}

void ListScroll::OnWheel(float notches) {
  // lround rounds halves away from zero; a non-finite or huge movement is
  // saturated to the list's length first.
  const double rows = std::clamp(static_cast<double>(notches) * 3.0, -1.0e9, 1.0e9);
  // NaN passes through the clamp, and lround has no defined result for it.
  const long step = std::isnan(rows) ? 0 : std::lround(rows);
  const std::int64_t target = static_cast<std::int64_t>(first) - step;
  first = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, MaxFirst()));
}

std::int32_t ListScroll::ScrollBy(std::int32_t delta) {
  // Added in 64 bits so an extreme delta can't overflow before the clamp.
  const std::int64_t target = static_cast<std::int64_t>(first) + delta;
  first = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, MaxFirst()));
  return first;
}

std::int32_t ListScroll::RowAt(CellPoint cell) const {
  if (cell.column < rect.x || cell.column >= rect.x + RowsWidth()) return -1;
  if (cell.row < rect.y || cell.row >= rect.y + rect.height) return -1;
  const std::int32_t index = first + (cell.row - rect.y);
  // A list shorter than its rectangle leaves blank rows, which give -1.
  return index < count ? index : -1;
}

CellRect ListScroll::RowRect(std::int32_t index) const { return {rect.x, rect.y + index - first, RowsWidth(), 1}; }

CellRect ListScroll::RowsRect() const { return {rect.x, rect.y, RowsWidth(), rect.height}; }

}  // namespace Vesk
