// The list view's selection model (a bit per row, a focus row and an anchor
// row), absorbing a changed row count, scrolling a row into view, row
// flashes, the marquee and the selection snapshot that a cancelled gesture
// puts back.
#include <algorithm>
#include <cmath>

#include "toolkit/chrome/drag_chip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Brings the bits to `length` (new bits clear) and answers how many set bits
// were dropped.
std::size_t ResizeBits(std::vector<bool>& bits, std::size_t length) {
  // Counted before the resize, which discards those bits. Bits 1, 0, 1, 1 brought to length 2
  // answer 2.
  std::size_t dropped = 0;
  for (std::size_t i = length; i < bits.size(); ++i)
    if (bits[i]) ++dropped;
  bits.resize(length, false);
  return dropped;
}

}  // namespace

// Leaves exactly one clear bit per row and a count of zero, so callers can index by any valid row
// straight afterwards. Focus, anchor, repainting and notification are left to them.
void ListView::ClearSelection() {
  if (selection.size() != rowCount)
    selection.assign(rowCount, false);
  else
    std::fill(selection.begin(), selection.end(), false);
  selectedCount = 0;
}

void ListView::ClearSelectionAndNotify() {
  ClearSelection();
  focusRow = -1;
  anchorRow = -1;
  Invalidate(kDirtyPaint);
  NotifySelection();
}

// Makes the row the sole selection, focus and anchor. An index outside the list becomes -1, which
// clears all three. The row is scrolled into view even when nothing changed, but repainting for
// the selection and notifying depend on a real change.
void ListView::SelectRow(int row, bool notify, std::uint32_t contextRows) {
  const int r = (row < -1 || (row >= 0 && static_cast<std::size_t>(row) >= rowCount)) ? -1 : row;
  bool changed = false;
  // Must be worked out before ClearSelection wipes the old state. Equal focus and a count of 1 are
  // not enough, as the one selected row may be a different one; the last test catches that.
  if (focusRow != r || selectedCount != (r >= 0 ? 1u : 0u))
    changed = true;
  else if (r >= 0)
    changed = !(static_cast<std::size_t>(r) < selection.size() && selection[static_cast<std::size_t>(r)]);
  focusRow = anchorRow = r;
  ClearSelection();
  if (r >= 0) {
    SyncSelectionSize();
    selection[static_cast<std::size_t>(r)] = true;
    selectedCount = 1;
    ScrollRowIntoView(static_cast<std::size_t>(r), contextRows);
  }
  if (changed) {
    Invalidate(kDirtyPaint);
    if (notify) NotifySelection();
  }
}

// Answers -1 for an empty list. The range methods return early in that case, because a clamp to 0
// and -1 would have its bounds reversed.
int ListView::LastRow() const { return static_cast<int>(std::min<std::size_t>(rowCount, kMaxRowCount)) - 1; }

// The focus goes to the higher end whatever the order of the arguments: both (3, 7) and (7, 3)
// focus row 7.
void ListView::SelectRange(int a, int b, bool notify) {
  if (rowCount == 0) return;
  const int last = LastRow();
  SelectSpan(a, b, std::max(std::clamp(a, 0, last), std::clamp(b, 0, last)), notify);
}

// Here the focus follows the target, so anchor 7 and target 3 focus row 3 and the next key step
// goes on from there.
void ListView::ExtendSelectionTo(int anchor, int target, bool notify) {
  if (rowCount == 0) return;
  const int last = LastRow();
  SelectSpan(anchor, target, std::clamp(target, 0, last), notify);
}

// Needs at least one row and a focus already clamped by the caller. It leaves anchorRow alone, so
// that repeated extensions can turn about the same row.
void ListView::SelectSpan(int a, int b, int focus, bool notify) {
  const int last = LastRow();
  a = std::clamp(a, 0, last);
  b = std::clamp(b, 0, last);
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  ClearSelection();
  // The end of the fill is exclusive, hence the + 1: rows 3 to 7 set five bits, which matches the
  // count below.
  std::fill(selection.begin() + lo, selection.begin() + hi + 1, true);
  selectedCount = static_cast<std::size_t>(hi - lo + 1);
  focusRow = focus;
  ScrollRowIntoView(static_cast<std::size_t>(focus), 4);
  Invalidate(kDirtyPaint);
  if (notify) NotifySelection();
}

void ListView::SelectAll() {
  selection.assign(rowCount, true);
  selectedCount = rowCount;
  // An existing focus is kept and the view does not scroll. Only a missing focus moves to row 0,
  // and a missing anchor then takes the focus.
  if (focusRow < 0 && rowCount > 0) focusRow = 0;
  if (anchorRow < 0) anchorRow = focusRow;
  Invalidate(kDirtyPaint);
  NotifySelection();
}

// Changes one bit and the count with it, without repainting or notifying; that is left to the
// caller. Returning early on an equal bit keeps selectedCount true when a row is set twice.
void ListView::SetRowSelected(int row, bool selected) {
  if (row < 0 || static_cast<std::size_t>(row) >= rowCount) return;
  if (selection.size() != rowCount) SyncSelectionSize();
  const auto i = static_cast<std::size_t>(row);
  if (selection[i] == selected) return;
  selection[i] = selected;
  if (selected)
    ++selectedCount;
  else
    --selectedCount;
}

// Rows outside the list and repeats are ignored: 2, 2 and 9 in a list of five rows select one row.
// A focus that is not among the selected rows is replaced by the first selected one, or -1 if
// there is none.
void ListView::SetSelectedRows(const std::vector<int>& rows, int focus, bool notify) {
  ClearSelection();
  for (int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= rowCount) continue;
    const auto i = static_cast<std::size_t>(row);
    if (!selection[i]) {
      selection[i] = true;
      ++selectedCount;
    }
  }
  int f = focus;
  if (f < 0 || static_cast<std::size_t>(f) >= selection.size() || !selection[static_cast<std::size_t>(f)])
    f = FirstSelectedRow();
  focusRow = anchorRow = f;
  if (f >= 0) ScrollRowIntoView(static_cast<std::size_t>(f), 0);
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) onSelectionChanged(f);
}

void ListView::SetAnchorRow(int row) { anchorRow = (row >= 0 && static_cast<std::size_t>(row) < rowCount) ? row : -1; }

int ListView::FirstSelectedRow() const {
  if (selectedCount == 0) return -1;
  const auto it = std::find(selection.begin(), selection.end(), true);
  return it == selection.end() ? -1 : static_cast<int>(it - selection.begin());
}

std::vector<int> ListView::SelectedRows() const {
  std::vector<int> rows;
  rows.reserve(selectedCount);
  for (std::size_t i = 0; i < selection.size(); ++i)
    if (selection[i]) rows.push_back(static_cast<int>(i));
  return rows;
}

bool ListView::IsRowSelected(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= selection.size()) return false;
  return selection[static_cast<std::size_t>(row)];
}

void ListView::SyncSelectionSize() {
  const std::size_t dropped = ResizeBits(selection, rowCount);
  // The count is unsigned, so the subtraction is capped to keep it from wrapping below zero.
  selectedCount -= std::min(dropped, selectedCount);
}

void ListView::SetRowCount(std::size_t count) {
  // Rows are told to the callbacks as int: a count beyond that range could
  // never be addressed, and its selection bits would be out of all proportion.
  count = std::min<std::size_t>(count, kMaxRowCount);
  // Flashes are tied to row indices, which may mean other rows once the count changes.
  if (count != rowCount) flashes.clear();
  rowCount = count;
  // A focus past the end moves to the new last row: focus 9 with 5 rows becomes 4, and with none
  // becomes -1.
  if (focusRow >= 0 && static_cast<std::size_t>(focusRow) >= count) focusRow = static_cast<int>(count) - 1;
  SyncSelectionSize();
  // Runs after the bits are resized, so a focus whose selected rows have all been cut off becomes
  // the selection itself. No selection notice is sent from this method.
  if (focusRow >= 0 && selectedCount == 0) SetRowSelected(focusRow, true);
  if (count > 0) {
    if (anchorRow >= 0 && static_cast<std::size_t>(anchorRow) >= count) anchorRow = focusRow;
    if (hoverRow >= 0 && static_cast<std::size_t>(hoverRow) >= count) hoverRow = -1;
  } else {
    anchorRow = -1;
    hoverRow = -1;
  }
  UpdateScrollRange();
  Invalidate(kDirtyAll);
}

int ListView::MovePage(int direction) {
  if (rowCount == 0) return -1;
  const float h = RowHeightDip();
  const float view = ContentBounds().height - HeaderHeightDip();
  const int visible = h > 0 ? static_cast<int>(std::max(view / h, 0.0f)) : 0;
  // Two rows of the old page stay in sight for orientation, and the step is at least 1 so that a
  // tiny view still moves. A view of 210 with rows of 20 shows 10 and steps by 8.
  const int step = std::max(visible - 2, 1);
  // A missing focus counts as row 0. The wider type keeps the sum from overflowing before it is
  // clamped.
  const long long base = std::max(focusRow, 0);
  long long target = direction >= 0 ? base + step : base - step;
  target = std::clamp<long long>(target, 0, static_cast<long long>(rowCount) - 1);
  SelectRow(static_cast<int>(target), true, 4);
  return static_cast<int>(target);
}

void ListView::MoveFocusTo(int row, const KeyEvent& event) {
  // Shift extends from the anchor, which is set on first use from the focus or, failing that, the
  // row itself. This path does not call onRowNavigated.
  if (event.modifiers & kModShift) {
    if (anchorRow < 0) anchorRow = focusRow >= 0 ? focusRow : row;
    ExtendSelectionTo(anchorRow, row, true);
    return;
  }
  SelectRow(row, true, 4);
  // Skipped for repeats, so holding a key down does not report each row it passes.
  if (!event.repeat && focusRow >= 0 && onRowNavigated) onRowNavigated(focusRow);
}

// Moves the offset by the least amount that shows the row with the wished rows of context around
// it, and not at all if it already is.
void ListView::ScrollRowIntoView(std::size_t row, std::uint32_t contextRows) {
  const float h = RowHeightDip();
  const float view = ContentBounds().height - HeaderHeightDip();
  const double top = static_cast<double>(row) * h;
  // Half the spare room is the limit, or the two tests below would pull against each other. With a
  // view of 200, rows of 20 and 4 context rows the margin is 80; from offset 0, row 8 then ends at
  // 160 + 20 + 80 - 200 = 60.
  const double margin = std::min<double>(std::max((view - h) / 2, 0.0f), static_cast<double>(contextRows) * h);
  // Stopped first, or the next Tick would overwrite the new offset with the animation's value.
  StopScrollAnimation();
  if (scrollOffset + margin > top)
    scrollOffset = static_cast<float>(top - margin);
  else if (top + h > scrollOffset + view - margin)
    scrollOffset = static_cast<float>(top + h + margin - view);
  UpdateScrollRange();
  Invalidate(kDirtyPaint);
}

void ListView::UpdateScrollRange() {
  // The header is added because the sum is compared with the whole content height. 50 rows of 20
  // under a header of 24 in a height of 300 scroll up to 724.
  const double extent = static_cast<double>(rowCount) * RowHeightDip() + HeaderHeightDip();
  const float largest = static_cast<float>(std::max(extent - ContentBounds().height, 0.0));
  scrollOffset = std::clamp(scrollOffset, 0.0f, largest);
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
}

void ListView::SetScrollOffset(float offset) {
  StopScrollAnimation();
  // A clamp does not remove NaN, so an offset that is not finite becomes 0 before it is used.
  scrollOffset = std::isfinite(offset) ? offset : 0;
  UpdateScrollRange();
  Invalidate(kDirtyPaint);
}

void ListView::StopScrollAnimation() {
  if (!scrollAnimation.animating) return;
  scrollAnimation.JumpTo(scrollOffset);
  // A marquee's edge scrolling (which stops the smooth scroll by this very
  // call from Tick) and a row flash still need their steps.
  if (!marqueeActive && flashes.empty()) Unregister();
}

void ListView::FlashRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rowCount) return;
  RowFlash* record = nullptr;
  for (RowFlash& f : flashes)
    if (f.row == row) {
      record = &f;
      break;
    }
  if (!record) {
    // At most eight flashes are kept, and a row already in the list reuses its record. Beyond that
    // the first record is taken over.
    if (flashes.size() < 8) {
      flashes.push_back(RowFlash{});
      // The address is taken after the push, since growth can move the elements.
      record = &flashes.back();
    } else {
      record = &flashes.front();
    }
  }
  record->row = row;
  record->intensity.JumpTo(1);
  record->intensity.SetDuration(CurrentTheme().MotionMediumMs);
  record->intensity.AnimateTo(0);
  // If the fade did not start, no step would ever lower the intensity, so the records are dropped
  // rather than left lit.
  if (!record->intensity.animating)
    flashes.clear();
  else
    Register();
  Invalidate(kDirtyPaint);
}

// ---- Marquee ----

void ListView::BeginMarquee(const PointerEvent& event) {
  // With Ctrl the present selection becomes the base that the marquee adds to; without it the
  // selection is emptied and reported at once. A cancel can bring the old state back only if
  // SaveDragState ran before this.
  if (event.modifiers & kModCtrl) {
    marqueeBaseRows = SelectedRows();
  } else {
    marqueeBaseRows.clear();
    ClearSelection();
    focusRow = anchorRow = -1;
    Invalidate(kDirtyPaint);
    NotifySelection();
  }
  marqueeStart = marqueeCurrent = event.position;
  marqueePressed = true;
  marqueeActive = false;
  deferredSelectRow = -1;
  pressPending = false;
}

void ListView::UpdateMarquee(Point point) {
  marqueeCurrent = point;
  // A press becomes a marquee only past the threshold and then stays one, even if the pointer
  // returns. Registering lets Tick scroll at an edge while the pointer rests.
  if (!marqueeActive && IsBeyondDragThreshold(marqueeStart, point, 4 * UiScale())) {
    marqueeActive = true;
    Register();
  }
  if (marqueeActive) UpdateMarqueeSelection();
  Invalidate(kDirtyPaint);
}

// Starts again from the base rows on each call, so rows that the rectangle has left are
// deselected. Also called by AutoScrollMarquee when the rows move under a still pointer.
void ListView::UpdateMarqueeSelection() {
  const Rect r = RectFromPoints(marqueeStart, marqueeCurrent);
  std::vector<int> rows = marqueeBaseRows;
  const float h = RowHeightDip();
  auto install = [this](const std::vector<int>& list) {
    ClearSelection();
    for (int row : list)
      if (row >= 0 && static_cast<std::size_t>(row) < rowCount && !selection[static_cast<std::size_t>(row)]) {
        selection[static_cast<std::size_t>(row)] = true;
        ++selectedCount;
      }
  };
  int f = -1;
  // With no row height there is nothing to divide by, and only the base rows are put back.
  if (h <= 0 || rowCount == 0) {
    install(rows);
    f = FirstSelectedRow();
  } else {
    const float top = ContentBounds().y + HeaderHeightDip() - scrollOffset;
    // Narrows the search to rows the rectangle can reach. With rows of 20 starting at 24, a
    // rectangle from 70 to 130 gives floor(46 / 20) = 2 to floor(106 / 20) = 5.
    const double first = std::max(std::floor((r.y - top) / h), 0.0f);
    const double last = std::min<double>(std::floor((r.y + r.height - top) / h), static_cast<double>(rowCount) - 1);
    for (double d = first; d <= last; d += 1) {
      const auto row = static_cast<std::size_t>(d);
      const Rect b = RowBounds(row);
      const bool touched = r.x < b.x + b.width && b.x < r.x + r.width && r.y < b.y + b.height && b.y < r.y + r.height;
      if (touched && std::find(rows.begin(), rows.end(), static_cast<int>(row)) == rows.end())
        rows.push_back(static_cast<int>(row));
    }
    // The focus is the last row added, or the last base row if none was. The check after install
    // replaces it when it is no longer a selected row.
    f = rows.empty() ? -1 : rows.back();
    install(rows);
    if (f < 0 || static_cast<std::size_t>(f) >= selection.size() || !selection[static_cast<std::size_t>(f)])
      f = FirstSelectedRow();
  }
  focusRow = anchorRow = f;
  if (f >= 0) ScrollRowIntoView(static_cast<std::size_t>(f), 0);
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) onSelectionChanged(f);
}

void ListView::EndMarquee(bool cancel) {
  // Must come before ClearDragState below, which throws the snapshot away.
  if (cancel) RestoreDragState();
  marqueePressed = false;
  marqueeActive = false;
  marqueeBaseRows.clear();
  ClearDragState();
  Invalidate(kDirtyPaint);
}

void ListView::PaintMarquee(Renderer& renderer) {
  if (!marqueeActive) return;
  Rect body = ContentBounds();
  const float header = HeaderHeightDip();
  body.y += header;
  body.height = std::max(body.height - header, 0.0f);
  // The call below is fully qualified because this member hides the free function of the same
  // name.
  renderer.PushClip(body);
  ::vx::ui::PaintMarquee(renderer, RectFromPoints(marqueeStart, marqueeCurrent));
  renderer.PopClip();
}

// ---- Selection snapshot ----

void ListView::SaveDragState() {
  dragStateSaved = true;
  savedSelection = selection;
  savedSelectedCount = selectedCount;
  savedFocusRow = focusRow;
  savedAnchorRow = anchorRow;
}

bool ListView::RestoreDragState() {
  if (!dragStateSaved) return false;
  std::vector<bool> bits = savedSelection;
  std::size_t count = savedSelectedCount;
  // The row count changed since the snapshot, so the saved count may include rows that are gone
  // and is taken afresh.
  if (bits.size() != rowCount) {
    bits.resize(rowCount, false);
    count = static_cast<std::size_t>(std::count(bits.begin(), bits.end(), true));
  }
  const int focus = (savedFocusRow >= 0 && static_cast<std::size_t>(savedFocusRow) < rowCount) ? savedFocusRow : -1;
  // An anchor that was unset stays unset; one whose row is gone falls back to the restored focus.
  const int anchor =
      (savedAnchorRow < 0 || static_cast<std::size_t>(savedAnchorRow) < rowCount) ? savedAnchorRow : focus;
  // Compared before the members are overwritten. The anchor is left out, so a change in it alone
  // neither repaints nor notifies.
  const bool changed = focus != focusRow || bits != selection;
  selection = std::move(bits);
  selectedCount = count;
  focusRow = focus;
  anchorRow = anchor;
  // Dropped before the notice goes out, so a handler that calls back finds the restore complete
  // and a second restore answers false.
  ClearDragState();
  if (changed) {
    Invalidate(kDirtyPaint);
    NotifySelection();
  }
  return true;
}

void ListView::ClearDragState() {
  dragStateSaved = false;
  savedSelection.clear();
  savedSelectedCount = 0;
  savedFocusRow = savedAnchorRow = -1;
}

}  // namespace vx::ui
