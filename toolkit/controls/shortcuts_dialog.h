// The shortcuts dialog: lists the host's keyboard shortcuts under "Keyboard
// Shortcuts" in sections laid out in two columns inside a centred card, with
// a vertical scroll bar when they do not fit. Read-only: no filter; Escape,
// F1, the close box or a click outside the card close it. Up and Down move a
// row cursor through the titles and entries in reading order (scrolling it
// into view), so a screen reader reads them one by one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class ScrollBar;

class ShortcutsDialog : public Element, public AccessibleDialog {
 public:
  struct Entry {
    std::wstring keys;
    std::wstring description;
    // The description is shown and measured as it is, not translated.
    bool descriptionLiteral = false;
  };
  struct Section {
    std::wstring title;
    std::vector<Entry> entries;
  };

  ShortcutsDialog();
  ~ShortcutsDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;
  // The painted section titles and entries, in reading order, for assistive
  // technology: a title as shown, then its entries, each named
  // "<keys>: <description>" as shown, each at its place in its column.
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemNameLiteral(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemOffscreen(std::uint32_t index) override;
  // The row cursor is the one selected item (the keyboard focus inside).
  bool IsAccessibleItemSelected(std::uint32_t index) override;

  // Scrolls to the top silently, opens and focuses the dialog.
  void Open();
  void Close();
  // Replace the note lines or the sections (the latter scrolls to the top
  // silently) and request layout and paint.
  void SetIntroLines(std::vector<std::wstring> lines);
  void SetSections(std::vector<Section> list);

  // The height of sections [first, last) (stopping at the end of the list):
  // 24 for each heading, 23 per entry and 10 after each, times the UI scale.
  static float SectionsHeight(const std::vector<Section>& list, std::size_t first, std::size_t last);
  // How many leading sections go into the left column: the fewest (at least
  // one) whose lines (entries + 2 each) cover half of all lines; 0 without
  // sections.
  static std::size_t ColumnSplitIndex(const std::vector<Section>& list);
  static std::size_t ColumnSplit(const std::vector<Section>& list) { return ColumnSplitIndex(list); }

  const std::shared_ptr<ScrollBar>& VerticalBar() const { return scroll_bar_; }
  // The row of the cursor (an index of the accessible items), -1 before Up
  // or Down first moves it; opening and new sections take it away.
  int CurrentRow() const { return current_row_; }
  // Whether the list is taller than its area by more than half a unit.
  bool CanScroll() const;

  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return L"Keyboard Shortcuts"; }
  Rect cardRect;
  Rect closeRect;
  Rect listRect;
  float keyColumnWidth = 0;
  std::vector<std::wstring> notes;
  std::vector<Section> sections;

 private:
  // Paints sections [first, last) as one column from (x, y).
  void PaintShortcutList(Renderer& renderer, float x, float y, std::size_t first, std::size_t last,
                         float column_width, float key_width);
  // A section's title (no entry) or one of its entries, where it is painted.
  struct ListRow {
    const Section* section;
    const Entry* entry;
    Rect bounds;
  };
  // The titles and entries as laid out and scrolled now, in reading order.
  std::vector<ListRow> ListRows() const;

  // Moves the row cursor one row up (-1) or down (1), stopping at the ends,
  // and scrolls its row into view.
  void MoveCurrentRow(int step);

  std::shared_ptr<ScrollBar> scroll_bar_;
  int current_row_ = -1;
};

}  // namespace vx::ui
