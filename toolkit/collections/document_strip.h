// The open-documents strip: one tab per document the owner has open, with
// the owner's pinned tabs first (they never scroll), an overflow button and
// menu for the tabs that do not fit, close and stop buttons, an unsaved dot,
// width animations when a tab opens or closes, drag reordering and file
// drops. The owner keeps the real documents; the strip holds a copy of their
// descriptions and reports what the user asks for through its callbacks. The
// only change it makes to its own list is removing a document whose close
// has completed.
//
// Everything runs on the UI thread; the automation hooks are called by the
// automation provider while it holds the element's accessibility lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class Renderer;

class DocumentStrip : public Element, public MotionTarget {
 public:
  enum class DocumentKind : std::uint32_t { Normal = 0, Pinned = 1 };

  // One document as the owner describes it. Id 0 stands for no document.
  struct Document {
    std::uint64_t id = 0;
    std::wstring title;
    std::wstring path;  // help text of the tab; empty for a file never saved
    bool unsaved = false;
    bool closable = false;
    DocumentKind kind = DocumentKind::Normal;
    bool playing = false;
    bool operator==(const Document&) const = default;
  };

  // The layout of one document's tab; a hidden (scrolled-out) slot has
  // empty rectangles.
  struct TabSlot {
    std::uint64_t index = 0;
    Rect bounds;
    Rect closeBounds;
    Rect stopBounds;
    bool hidden = false;
  };

  enum class PressedPart : std::uint32_t { None = 0, CloseButton = 1, StopButton = 2, MiddleClose = 3 };

  DocumentStrip();
  ~DocumentStrip() override;

  // ---- Callbacks (each skipped when unset) ----
  std::function<void(std::uint64_t previousId, std::uint64_t nextId, Element* focused)> onActivationChanging;
  std::function<void(std::uint64_t id)> onDocumentActivated;
  std::function<bool(std::uint64_t id)> onCloseRequested;  // false keeps the document open
  std::function<void(std::uint64_t id)> onStopPlayback;
  std::function<void(int from, int to)> onReorder;
  std::function<void(const std::vector<std::wstring>& paths)> onFilesDropped;
  std::function<void(const DragPayload&)> onPayloadDropped;

  // ---- State ----
  std::vector<Document> documents;  // display order, pinned ones first
  std::vector<TabSlot> tabSlots;    // slot i for document i after each layout
  std::uint64_t activeId = 0;
  std::uint64_t closingId = 0;
  std::int32_t hoverIndex = -1;
  std::int32_t hoverCloseIndex = -1;
  Rect overflowBounds;
  bool overflowVisible = false;
  std::uint64_t scrollOffset = 0;  // non-pinned tabs scrolled out at the left
  std::unordered_map<std::uint64_t, AnimatedFloat> tabWidths;
  bool dragArmed = false;
  bool dragging = false;
  std::int32_t dragFrom = -1;
  std::int32_t dropIndex = -1;
  Point pressPoint;
  PressedPart pressedPart = PressedPart::None;
  std::uint64_t pressedId = 0;
  bool pressedInside = false;
  std::uint32_t pressedButton = 0;
  std::wstring helpText;

  // ---- Model (document_strip.cpp) ----
  // Replaces the list; a list equal to the current one changes nothing.
  void SetDocuments(std::vector<Document> list);
  void ActivateDocument(std::uint64_t id, Element* focused);
  void ActivateDocument(std::uint64_t id);
  void ActivateDocumentAt(int index);
  int ActiveDocumentIndex() const;
  // Starts closing a document: false when it is unknown, not closable or
  // refused by the owner. A close still animating is finished first.
  bool RequestCloseDocument(std::uint64_t id);
  void FinishPendingClose();
  void ScrollToReveal(std::uint64_t index);
  const Document* FindDocument(std::uint64_t id) const;
  Document* FindDocument(std::uint64_t id);
  int IndexOfDocument(std::uint64_t id) const;
  int PlayingDocumentIndex() const;
  void SortPinnedFirst();
  static bool IsPinned(const Document& document) { return document.kind == DocumentKind::Pinned; }
  // The number of leading pinned documents.
  std::size_t PinnedCount() const;
  static float Dip(float value);
  static float ButtonSize();
  // The natural width of a document's tab.
  static float TabWidth(const Document& document);

  // ---- Layout, animation and painting (document_strip_paint.cpp) ----
  static float OverflowButtonWidth();
  float DisplayedTabWidth(std::uint64_t id, float natural) const;
  void LayoutTabs();
  int TabAtPoint(Point point) const;
  Rect TabBounds(std::uint64_t id) const;
  Rect CloseButtonBounds(std::uint64_t id) const;
  Rect StopButtonBounds(std::uint64_t id) const;
  bool IsTabHidden(std::uint64_t id) const;
  bool Tick(double seconds) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  // ---- Input, overflow menu, drop, help and automation (document_strip_input.cpp) ----
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool CanAcceptDrop(const DragEvent& event) override;
  std::uint32_t OnDragOver(const DragEvent& event) override;
  bool OnDrop(const DragEvent& event) override;
  std::wstring_view HelpText(Point point) override;
  int DropIndexAt(float x) const;
  void CommitDrag();
  void ResetDrag();
  void SelectFromOverflow(int index);
  bool AcceptsDrag(const DragEvent& event) const;
  std::wstring AutomationItemName(std::size_t index) const;
  Rect AutomationItemBounds(std::size_t index) const;
  bool AutomationIsItemSelected(std::size_t index) const;
  void AutomationSelect(std::size_t index);

 private:
  void OpenOverflowMenu(Point point);
  // The slot of the first document with the id, when it is laid out.
  const TabSlot* VisibleSlotOf(std::uint64_t id) const;
  void ClearPress();
  // Reports a finished drag to the owner when the tab's place changes.
  void ReportReorder(int from, int drop);
};

}  // namespace vx::ui
