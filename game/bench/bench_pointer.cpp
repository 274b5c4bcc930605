// The Bench's pointer and wheel: presses on the form, the slot and test
// tabs, the zoom controls, the gutter, the SPEC pane's scroll bar, the trace
// and the editor; moves, releases and the wheel over the trace and the SPEC
// pane. Everything is matched against the rectangles of the last paint.
#include <algorithm>
#include <cmath>

#include "game/bench/bench.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"

namespace Vesk {
namespace {

constexpr float kControlGain = 0.6f;
constexpr std::int32_t kWheelRows = 3;

}  // namespace

bool Bench::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  if (button != PointerButton::Primary) return false;
  if (mission_ == nullptr) return true;
  // A control keeps the keys where they went before the click; a click in
  // the FIRMWARE pane gives them to the editor, one elsewhere to the panels.
  if (PressControl(position, clickCount)) shell()->ReturnKeysAfterControlPress();
  return true;
}

bool Bench::PressControl(vx::Point position, std::uint32_t clickCount) {
  Shell& host = *shell();
  const CellPoint cell = host.mainGrid().PixelToCell(position);

  const FormEvent event = form_.OnPointerDown(position, PointerButton::Primary, clickCount);
  if (event.kind != FormEventKind::None || form_.pressedId != 0) {
    ApplyFormEvent(event);
    return true;
  }
  for (std::size_t i = 0; i < slotTabRects_.size(); ++i) {
    if (CellInRect(slotTabRects_[i], cell)) {
      SwitchFirmwareSlot(static_cast<std::uint32_t>(i));
      return true;
    }
  }
  for (std::size_t i = 0; i < testTabRects_.size(); ++i) {
    if (CellInRect(testTabRects_[i], cell)) {
      SelectTest(static_cast<std::int32_t>(i));
      return true;
    }
  }
  const bool zoomIn = CellInRect(zoomInRect_, cell);
  const bool zoomOut = CellInRect(zoomOutRect_, cell);
  if (zoomIn || zoomOut || CellInRect(wholeRect_, cell)) {
    if (zoomIn) {
      trace_.Zoom(-1);
    } else if (zoomOut) {
      trace_.Zoom(1);
    } else {
      trace_.FitAll();
    }
    host.PlaySound(InterfaceSound::Move, kControlGain);
    return true;
  }
  if (CellInRect(gutterRect_, cell)) {
    const std::int32_t line = LineAtTextRow(cell.row - gutterRect_.y);
    if (line >= 1 && line <= EditorLineCount()) ToggleBreakpoint(line);
    return true;
  }
  if (specScroll_.OnScrollBar(cell)) {
    specScroll_.PressScrollBar(cell);
    return true;
  }
  if (trace_.OnPointerDown(cell)) {
    ShowTraceCursorLine();
    return true;
  }
  if (CellInRect(editorRect_, cell)) host.SetEditorFocus(true);
  return false;
}

bool Bench::OnPointerMove(vx::Point position) {
  const CellPoint cell = shell()->mainGrid().PixelToCell(position);
  pointerCell_ = cell;
  hasPointerCell_ = true;
  form_.OnPointerMove(position);
  trace_.OnPointerMove(cell);
  if (specScroll_.dragging) specScroll_.DragThumb(cell);
  return true;
}

bool Bench::OnPointerUp(vx::Point position, PointerButton button) {
  specScroll_.dragging = false;
  trace_.OnPointerUp();
  if (button != PointerButton::Primary) return false;
  ApplyFormEvent(form_.OnPointerUp(position, button));
  return true;
}

bool Bench::OnWheel(vx::Point position, float notches) {
  const CellPoint cell = shell()->mainGrid().PixelToCell(position);
  if (shell()->UnlockStage() < 2 && trace_.Contains(cell)) return true;
  if (trace_.OnWheel(cell, notches)) return true;
  if (CellInRect(specRect_, cell)) {
    const auto delta = static_cast<std::int32_t>(-std::lround(notches * static_cast<float>(kWheelRows)));
    const std::int32_t limit = std::max(specScroll_.count - specScroll_.rect.height, 0);
    specScroll_.first = std::clamp(specScroll_.first + delta, 0, limit);
    return true;
  }
  return false;
}

}  // namespace Vesk
