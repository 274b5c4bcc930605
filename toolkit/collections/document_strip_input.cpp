// The open-documents strip's input: keys, presses on tabs and their close
// and stop buttons, middle-click closing, drag reordering, hover, the
// overflow menu of scrolled-out tabs, dropped files and payloads, help texts
// and the hooks through which the automation provider reads and selects the
// tabs.
#include <memory>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/element/drag_tracker.h"

namespace vx::ui {
namespace {


}  // namespace

// Ends a press on a tab's button or with the middle button. It leaves the drag fields alone, so
// OnPointerCancel calls it together with ResetDrag to end either kind of gesture.
void DocumentStrip::ClearPress() {
  pressedPart = PressedPart::None;
  pressedId = 0;
  pressedInside = false;
  pressedButton = 0;
  SetPressed(false);
}

// Returns the drag to idle. A dragFrom or dropIndex of -1 means no tab and no drop place, which
// CommitDrag and OnPaint test for.
void DocumentStrip::ResetDrag() {
  dragArmed = false;
  dragging = false;
  dragFrom = -1;
  dropIndex = -1;
  SetPressed(false);
}

bool DocumentStrip::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  // Escape is taken only while a press or an armed drag is under way; otherwise it comes back
  // unhandled. The test stands ahead of the empty-list check, so a gesture can still be cancelled
  // once the documents are gone.
  if (event.virtual_key == kKeyEscape && (dragArmed || pressedPart != PressedPart::None)) {
    OnPointerCancel(PointerEvent{});
    Invalidate(kDirtyPaint);
    return true;
  }
  const int n = static_cast<int>(documents.size());
  if (n == 0) return false;
  const int active = ActiveDocumentIndex();
  // Without an active document the arrow keys count from index 0.
  const int a = active < 0 ? 0 : active;
  if (event.modifiers == 0) {
    switch (event.virtual_key) {
      case kKeyLeft:
        // Adding n keeps the left operand of % from going negative: with 4 documents, Left on
        // index 0 gives (0 - 1 + 4) % 4 = 3, the last tab.
        ActivateDocumentAt((a - 1 + n) % n);
        return true;
      case kKeyRight:
        ActivateDocumentAt((a + 1) % n);
        return true;
      case kKeyHome:
        ActivateDocument(documents.front().id, FocusedElement());
        return true;
      case kKeyEnd:
        ActivateDocumentAt(n - 1);
        return true;
      case kKeyEnter:
        // Enter reports the document that is already active and changes nothing itself; an
        // activeId of 0 stands for none.
        if (onDocumentActivated && activeId != 0) onDocumentActivated(activeId);
        return true;
      case kKeyDelete:
        RequestCloseDocument(activeId);
        return true;
      default:
        return false;
    }
  }
  if (event.modifiers == kModCtrl && event.virtual_key == kKeyW) {
    RequestCloseDocument(activeId);
    return true;
  }
  return false;
}

bool DocumentStrip::OnPointerDown(const PointerEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const Point at = event.position;
  // The overflow button is tested before the tabs because LayoutTabs shows at least one normal tab
  // even when it is too wide, and that tab can then reach under the button.
  if (overflowVisible && overflowBounds.Contains(at)) {
    if (event.button != kButtonPrimary) return false;
    OpenOverflowMenu(at);
    return true;
  }
  const int i = TabAtPoint(at);
  if (i < 0) return false;
  const Document& d = documents[static_cast<std::size_t>(i)];
  const TabSlot& slot = tabSlots[static_cast<std::size_t>(i)];
  // Only records the press; OnPointerUp acts on it if the pointer is still on the part. The
  // document's id is kept rather than its index, so a list that changes before the release cannot
  // redirect the press to another tab.
  auto press = [&](PressedPart part, std::uint32_t button) {
    pressedPart = part;
    pressedId = d.id;
    pressedInside = true;
    pressedButton = button;
    SetPressed(true);
    Invalidate(kDirtyPaint);
    return true;
  };
  if (event.button == kButtonMiddle) return d.closable && press(PressedPart::MiddleClose, kButtonMiddle);
  if (event.button != kButtonPrimary) return false;
  // Both buttons are tested before the focus moves and the tab is activated, so pressing one does
  // neither.
  if (d.playing && slot.stopBounds.Contains(at)) return press(PressedPart::StopButton, kButtonPrimary);
  if (d.closable && slot.closeBounds.Contains(at)) return press(PressedPart::CloseButton, kButtonPrimary);
  // Read before Focus() moves the focus to the strip, so that ActivateDocument receives the
  // element that had it before.
  Element* focused = FocusedElement();
  Focus();
  const std::uint64_t id = d.id;
  const bool draggable = d.kind == DocumentKind::Normal;
  ActivateDocument(id, focused);  // the owner may replace the list here; `d` is not used after it
  // Activation may have moved or removed the document. The drag is armed only if it still sits at
  // the pressed index, since otherwise dragFrom would name a different tab.
  if (draggable && IndexOfDocument(id) == i) {
    dragArmed = true;
    dragFrom = i;
    pressPoint = at;
    SetPressed(true);
  }
  return true;
}

bool DocumentStrip::OnPointerMove(const PointerEvent& event) {
  const Point at = event.position;
  // A held press follows the pointer: leaving the part disarms it and coming back arms it again.
  // When the tab is gone or scrolled out, VisibleSlotOf returns null and the press counts as
  // outside.
  if (pressedPart != PressedPart::None) {
    bool inside = false;
    if (const TabSlot* slot = VisibleSlotOf(pressedId)) {
      const Rect& part = pressedPart == PressedPart::CloseButton  ? slot->closeBounds
                         : pressedPart == PressedPart::StopButton ? slot->stopBounds
                                                                   : slot->bounds;
      inside = part.Contains(at);
    }
    if (inside != pressedInside) {
      pressedInside = inside;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (dragArmed && dragFrom >= 0) {
    // Movement within the threshold still counts as a click. Once dragging is set the threshold is
    // not tested again, so returning to the start point does not end the drag.
    if (!dragging && !IsBeyondDragThreshold(pressPoint, at, Dip(4))) return true;
    dragging = true;
    dropIndex = DropIndexAt(at.x);
    Invalidate(kDirtyPaint);
    return true;
  }
  const int i = TabAtPoint(at);
  // The tab's own index while the pointer is over its close button, else -1. Comparing it
  // separately repaints the strip when the pointer moves on or off the button within one tab.
  const int c = i >= 0 && tabSlots[static_cast<std::size_t>(i)].closeBounds.Contains(at) ? i : -1;
  if (i != hoverIndex) {
    hoverCloseIndex = c;
    hoverIndex = i;
    Invalidate(kDirtyPaint);
  } else if (c != hoverCloseIndex) {
    hoverCloseIndex = c;
    Invalidate(kDirtyPaint);
  }
  return false;
}

// Returns an insertion place, not a tab index: passing a tab's middle puts the place behind it.
// The search starts at the pinned count, so nothing lands among the pinned tabs. With one pinned
// tab and normal tabs at 50 to 150 and 150 to 250, x = 120 is past the first middle (100) but not
// the second (200) and gives 2.
int DocumentStrip::DropIndexAt(float x) const {
  const std::size_t p = PinnedCount();
  int result = static_cast<int>(p);
  for (const TabSlot& slot : tabSlots) {
    if (slot.hidden || slot.index < p) continue;
    if (x >= slot.bounds.x + slot.bounds.width * 0.5f) result = static_cast<int>(slot.index) + 1;
  }
  return result;
}

void DocumentStrip::ReportReorder(int from, int drop) {
  // The drop place is counted with the dragged tab still in the list, so removing that tab shifts
  // later places down by one. From index 1, drop 3 becomes index 2, while drops 1 and 2 both
  // become 1 and report nothing.
  const int to = drop > from ? drop - 1 : drop;
  if (to != from && onReorder) onReorder(from, to);
}

bool DocumentStrip::OnPointerUp(const PointerEvent& event) {
  if (pressedPart == PressedPart::None) {
    // Releasing another button neither ends nor commits an armed drag.
    if (event.button != kButtonPrimary) return dragArmed;
    if (!dragging) {
      if (!dragArmed) return false;
      ResetDrag();
      return true;
    }
    CommitDrag();
    return true;
  }
  if (event.button != pressedButton) return true;
  // Copied because ClearPress resets these fields, and it must run before the callbacks so that
  // they find no press in progress.
  const PressedPart part = pressedPart;
  const std::uint64_t id = pressedId;
  const bool inside = pressedInside;
  ClearPress();
  Invalidate(kDirtyPaint);
  if (!inside) return true;
  if (part == PressedPart::StopButton) {
    if (onStopPlayback) onStopPlayback(id);
  } else {
    RequestCloseDocument(id);
  }
  return true;
}

void DocumentStrip::CommitDrag() {
  if (!dragging || dragFrom < 0 || dropIndex < 0) {
    ResetDrag();
    return;
  }
  const int from = dragFrom;
  const int drop = dropIndex;
  ResetDrag();  // cleared first: the owner answers a reorder with a new list
  ReportReorder(from, drop);
  Invalidate(kDirtyPaint);
}

bool DocumentStrip::OnPointerLeave(const PointerEvent&) {
  if (dragArmed || (hoverIndex == -1 && hoverCloseIndex == -1)) return false;
  hoverIndex = -1;
  hoverCloseIndex = -1;
  Invalidate(kDirtyPaint);
  return false;
}

bool DocumentStrip::OnPointerCancel(const PointerEvent&) {
  // Read before the resets below, so the result tells whether there was a gesture to cancel.
  const bool had = pressedPart != PressedPart::None || dragArmed;
  ClearPress();
  Invalidate(kDirtyPaint);
  ResetDrag();
  return had;
}

void DocumentStrip::OpenOverflowMenu(Point point) {
  std::vector<std::pair<std::int32_t, std::wstring>> entries;
  for (const TabSlot& slot : tabSlots) {
    const Document& d = documents[slot.index];
    if (!slot.hidden || IsPinned(d)) continue;
    // Each entry carries the document's index, which SelectFromOverflow takes back as the choice.
    entries.emplace_back(static_cast<std::int32_t>(slot.index), d.unsaved ? d.title + L" *" : d.title);
  }
  if (entries.empty()) return;
  // The choice may arrive after the owner destroyed the strip.
  std::weak_ptr<Element> weak = weak_from_this();
  ShowContextMenu(point, entries, [weak](int index) {
    if (auto strip = weak.lock()) static_cast<DocumentStrip*>(strip.get())->SelectFromOverflow(index);
  });
}

void DocumentStrip::SelectFromOverflow(int index) {
  // The list can have shrunk while the menu was open, so the index is checked against the current
  // documents.
  if (index < 0 || static_cast<std::size_t>(index) >= documents.size()) return;
  const std::size_t i = static_cast<std::size_t>(index);
  const std::size_t p = PinnedCount();
  // The offset counts normal tabs only, hence the subtraction of the pinned ones. A tab left of
  // the visible window becomes its first tab: with p = 1 and scrollOffset = 4, index 3 gives
  // offset 2.
  if (!IsPinned(documents[i]) && i >= p && i - p < scrollOffset) scrollOffset = i - p;
  ActivateDocument(documents[i].id, FocusedElement());
  Invalidate(kDirtyAll);
}

bool DocumentStrip::AcceptsDrag(const DragEvent& event) const {
  if (!event.payload) return false;
  // Matches the order in OnDrop: files go to onFilesDropped when it is set, and everything else
  // falls to onPayloadDropped.
  return (!event.payload->files.empty() && onFilesDropped) || static_cast<bool>(onPayloadDropped);
}

bool DocumentStrip::CanAcceptDrop(const DragEvent& event) { return AcceptsDrag(event); }

std::uint32_t DocumentStrip::OnDragOver(const DragEvent& event) { return AcceptsDrag(event) ? 1 : 0; }

bool DocumentStrip::OnDrop(const DragEvent& event) {
  if (!event.payload) return false;
  if (!event.payload->files.empty() && onFilesDropped) {
    onFilesDropped(event.payload->files);
    return true;
  }
  if (onPayloadDropped) {
    onPayloadDropped(*event.payload);
    return true;
  }
  return false;
}

std::wstring_view DocumentStrip::HelpText(Point point) {
  // The returned view points into this member, so it holds only until the next call rewrites the
  // text.
  helpText.clear();
  if (overflowVisible && overflowBounds.Contains(point)) {
    helpText = L"More open documents";
    return helpText;
  }
  const int i = TabAtPoint(point);
  if (i < 0) return helpText;
  const Document& d = documents[static_cast<std::size_t>(i)];
  if (d.playing && tabSlots[static_cast<std::size_t>(i)].stopBounds.Contains(point))
    helpText = L"Stop playback";
  else if (IsPinned(d) && !d.closable)
    helpText = FormatShortcutForPlatform(L"Browse and audition. Ctrl+double-click or Edit opens a tab.");
  else if (!d.path.empty())
    helpText = d.path;
  else
    helpText = L"Unsaved audio file";
  return helpText;
}

std::wstring DocumentStrip::AutomationItemName(std::size_t index) const {
  if (index >= documents.size()) return {};
  const Document& d = documents[index];
  std::wstring name = d.title;
  auto append = [&name](const wchar_t* part) {
    if (!name.empty()) name += L", ";
    name += part;
  };
  if (d.unsaved) append(L"unsaved");
  if (d.playing) append(L"playing, Stop playback available");
  return name;
}

Rect DocumentStrip::AutomationItemBounds(std::size_t index) const {
  if (index >= documents.size()) return {};
  // A hidden tab has no rectangle of its own, so it reports the overflow button, through which it
  // can be reached.
  for (const TabSlot& slot : tabSlots)
    if (slot.index == index) return slot.hidden ? overflowBounds : slot.bounds;
  return {};
}

bool DocumentStrip::AutomationIsItemSelected(std::size_t index) const {
  return index < documents.size() && documents[index].id == activeId;
}

void DocumentStrip::AutomationSelect(std::size_t index) {
  if (index < documents.size()) ActivateDocumentAt(static_cast<int>(index));
}

}  // namespace vx::ui
