// The code editor's layout and scrolling: the text area beside the gutter and
// under the find bar, the measure and arrange passes, the scroll bars' ranges,
// keeping the cursor in view, edge scrolling while a selection handle is
// dragged, and the touch selection handles.
#include <algorithm>
#include <cmath>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Rows of the horizontal extent's window, from the first visible row.
constexpr std::uint64_t kExtentRowWindow = 500;
// Default width of a measured editor, in DIPs.
constexpr float kMeasuredWidth = 480.0f;
// Touch-sized themes (a touch target of at least this) show selection handles.
constexpr float kTouchHandleTarget = 34.0f;

// Zero has one digit, as 9 has; 1000 goes round the loop three times and gives 4.
std::uint64_t DecimalDigits(std::uint64_t value) {
  std::uint64_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

// Room for three digits is the minimum, so the text area keeps its left edge up to 999 lines; at
// 1000 the gutter grows from 5.5 to 6.5 cells and wrapped rows get narrower.
float CodeEditor::GutterWidth() {
  if (!showLineNumbers) return 0;
  float digits = static_cast<float>(std::max<std::uint64_t>(DecimalDigits(LineCount()), 3));
  return digits * charWidth + 2.5f * charWidth;
}

// A closed bar has height 0, so callers subtract the height without asking whether the bar is
// open.
Rect CodeEditor::FindBarRect(const Rect& bounds) {
  float height = 0;
  if (findOpen) {
    // 1.6 or 2.4 lines, but never less than its field rows (each a line and
    // 6 DIPs, with 2 DIPs above and below): with short lines 2.4 lines are
    // too few for two rows, and the Replace row would cover the first line.
    const float rows = replaceVisible ? 2.0f : 1.0f;
    // With Replace shown the field rows decide below a line height of 40: at 20 they need 2 * 26 +
    // 4 = 56, against 2.4 * 20 = 48.
    height = std::max((replaceVisible ? 2.4f : 1.6f) * lineHeight, rows * (lineHeight + 6) + 4);
  }
  return {bounds.x, bounds.y, bounds.width, height};
}

// The horizontal bar's strip is taken off only without word wrap, as in OnArrange; the two must
// change together. A side with no room left gives 0, which callers test for.
Rect CodeEditor::ViewportRect() {
  const Rect& b = Bounds();
  float gutter = GutterWidth();
  float bar = verticalBar->Thickness();
  float find = FindBarRect(b).height;
  return {b.x + gutter, b.y + find, std::max(b.width - gutter - bar, 0.0f),
          std::max(b.height - (wordWrap ? 0.0f : bar) - find, 0.0f)};
}

Size CodeEditor::OnMeasure(const SizeConstraints& constraints) {
  float width = std::min(constraints.max_width, std::max(constraints.min_width, kMeasuredWidth));
  float wanted = lineHeight * preferredLines + verticalBar->Thickness();
  float height = wanted > constraints.max_height ? constraints.max_height : std::max(constraints.min_height, wanted);
  return {width, height};
}

void CodeEditor::OnArrange(const Rect& bounds) {
  float gutter = GutterWidth();
  float bar = verticalBar->Thickness();
  float find = FindBarRect(bounds).height;
  float text_width = std::max(bounds.width - gutter - bar, 0.0f);
  // Wrapped rows hold only for the width they were built for; a difference under half a DIP keeps
  // them. This has to precede SyncScrollBars, which counts the rows.
  if (wordWrap && displayRowsValid && std::fabs(displayRowsWidth - text_width) >= 0.5f) InvalidateDisplayRows();
  verticalBar->Arrange({bounds.x + bounds.width - bar, bounds.y + find, bar,
                        std::max(bounds.height - (wordWrap ? 0.0f : bar) - find, 0.0f)});
  if (wordWrap) {
    horizontalBar->Arrange({0, 0, 0, 0});
  } else {
    horizontalBar->Arrange({bounds.x + gutter, bounds.y + bounds.height - bar, text_width, bar});
  }
  SyncScrollBars();
}

void CodeEditor::SyncScrollBars() {
  Rect vp = ViewportRect();
  EnsureDisplayRows();
  std::uint64_t rows = displayRows.size();
  std::uint64_t first = 0;
  if (lineHeight > 0) {
    // Limited to the row count before the cast, so a scrollY left beyond a shortened text gives an
    // empty window instead of an index past the rows.
    first = static_cast<std::uint64_t>(std::min(std::floor(static_cast<double>(scrollY) / lineHeight),
                                                static_cast<double>(rows)));
  }
  std::uint64_t widest = 0;
  // Measuring only this window bounds the cost for long texts; in return the horizontal range
  // changes with the vertical position.
  for (std::uint64_t r = first; r < std::min(first + kExtentRowWindow, rows); ++r) {
    const DisplayRow& row = displayRows[r];
    widest = std::max(widest, DisplayColumns(std::wstring_view(text).substr(row.start, row.length), row.length,
                                             tabWidth));
  }
  // One blank line follows the last row: ten rows of 20 give 220, so a viewport of 100 scrolls as
  // far as 120.
  float extent = static_cast<float>(rows) * lineHeight + lineHeight;
  verticalBar->SetRange(extent, vp.height);
  verticalBar->SetLineStep(std::max(lineHeight, 1.0f));
  verticalBar->SetValue(std::min(std::max(extent - vp.height, 0.0f), scrollY), ScrollNotify::kSilent);
  scrollY = verticalBar->Value();
  float wide = wordWrap ? 0.0f : charWidth * static_cast<float>(widest + 4);
  horizontalBar->SetRange(wide, vp.width);
  horizontalBar->SetLineStep(std::max(4.0f * charWidth, 1.0f));
  horizontalBar->SetValue(std::min(std::max(wide - vp.width, 0.0f), scrollX), ScrollNotify::kSilent);
  scrollX = horizontalBar->Value();
}

void CodeEditor::ScrollCursorIntoView() {
  Rect vp = ViewportRect();
  if (vp.width <= 0 || vp.height <= 0) return;
  Point p = PointOfIndex(cursor);
  if (scrollY > p.y) {
    scrollY = p.y;
  } else if (p.y + lineHeight > scrollY + vp.height) {
    // Scrolls no further than needed: a cursor row at 300, 20 high, in a viewport of 200 gives
    // 120.
    scrollY = p.y + lineHeight - vp.height;
  }
  if (wordWrap) {
    scrollX = 0;
  } else {
    float margin = 3.0f * charWidth;
    if (scrollX > p.x - margin) {
      scrollX = std::max(p.x - margin, 0.0f);
    } else if (p.x + margin > scrollX + vp.width) {
      scrollX = p.x + margin - vp.width;
    }
  }
  scrollX = std::max(scrollX, 0.0f);
  scrollY = std::max(scrollY, 0.0f);
  SyncScrollBars();
}

bool CodeEditor::AutoScrollHandleDrag(float seconds) {
  Rect vp = ViewportRect();
  if (dragHandle == 0 || !(seconds > 0) || vp.height <= 0 || lineHeight <= 0) return false;
  // At most a quarter of the height, so the zones at both edges leave at least half of the
  // viewport where dragging does not scroll.
  float zone = std::min(0.25f * vp.height, CurrentTheme().SmallControlSize);
  float y = dragPoint.y;
  float direction = 0;
  float distance = 0;
  if (y < vp.y + zone) {
    direction = -1;
    distance = vp.y + zone - y;
  } else if (y > vp.y + vp.height - zone) {
    direction = 1;
    distance = y - (vp.y + vp.height - zone);
  } else {
    return false;
  }
  // Lines per second: 4 where the zone begins, 16 at the viewport's edge, and 24 at most once the
  // finger is well outside.
  float speed = std::min(distance / std::max(zone, 1.0f) * 12.0f + 4.0f, 24.0f) * direction;
  EnsureDisplayRows();
  float limit = std::max(static_cast<float>(displayRows.size()) * lineHeight - vp.height, 0.0f);
  float moved = std::clamp(scrollY + speed * lineHeight * seconds, 0.0f, limit);
  if (moved == scrollY) return false;
  scrollY = moved;
  // The finger rests while the text moves under it, so the index is looked up again after scrollY
  // has changed.
  std::uint64_t index = IndexAtPoint(dragPoint);
  TextRange range = SelectionRange();
  // The end that is not dragged becomes the anchor; the range is read first because both ends are
  // overwritten here.
  anchor = dragHandle == 1 ? range.end : range.start;
  cursor = index;
  SyncScrollBars();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  return true;
}

bool CodeEditor::ShowsSelectionHandles() {
  TextRange range = SelectionRange();
  return CurrentTheme().SmallControlSize >= kTouchHandleTarget && range.start != range.end;
}

// A touch-sized square centred on the top of the selection's first character for handle 1, and on
// the bottom of its end otherwise. PaintSelectionHandles draws a much smaller circle in its
// middle.
Rect CodeEditor::SelectionHandleRect(std::uint32_t handle) {
  if (handle == 0) return {};
  TextRange range = SelectionRange();
  Rect r = CharacterRect(handle == 1 ? range.start : range.end);
  float size = UiScale() * CurrentTheme().SmallControlSize;
  float y = handle == 1 ? r.y : r.y + r.height;
  return {r.x - size / 2, y - size / 2, size, size};
}

void CodeEditor::PaintSelectionHandles(Renderer& renderer) {
  if (!ShowsSelectionHandles()) return;
  Rect vp = ViewportRect();
  const Theme& theme = CurrentTheme();
  float radius = UiScale() * theme.SmallControlSize * 0.18f;
  for (std::uint32_t handle = 1; handle <= 2; ++handle) {
    Rect square = SelectionHandleRect(handle);
    Point centre{square.x + square.width / 2, square.y + square.height / 2};
    // The edges count as inside: unscrolled, a selection starting on the first row has its handle
    // centred exactly on vp.y.
    if (centre.y >= vp.y && centre.y <= vp.y + vp.height) renderer.FillCircle(centre, radius, theme.Accent);
  }
}

}  // namespace vx::ui
