// The command palette: a keyboard-first chooser over a scrim. A card near
// the top centre holds a title, a search field and at most ten commands
// ranked against what the user types; arrow keys, Tab, Page Up/Down, Home
// and End move the highlight, Enter or a click runs it, Escape or a click
// outside the card closes. The commands come as a fixed list or from a
// provider asked again on every change of the query. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class CommandPaletteDialog : public Element, public AccessibleDialog {
 public:
  // One entry of the palette. A plain value: copying copies the action too.
  struct Command {
    std::wstring title;     // the row text; first tie-break among equal scores
    std::wstring detail;    // right-aligned: a kind ("PANEL") or a shortcut
    std::wstring keywords;  // further words it is found by; never drawn
    std::function<void()> action;  // without one the command cannot run
    bool enabled = true;    // disabled: listed 40 points lower, never runs
    std::int32_t priority = 0;  // added to the match score
    // The folded text the query is matched against; SetCommands fills it
    // from title, detail and keywords when it arrives empty.
    std::wstring searchText;
    std::wstring id;  // finds the selected command again; never shown or matched
    bool titleLiteral = false;   // drawn without translation
    bool detailLiteral = false;
  };
  using Commands = std::vector<Command>;
  // Asked with the current query for the whole list at every filter pass.
  using Provider = std::function<Commands(std::wstring_view query)>;

  // The search field: a text box whose key handler asks the hook first.
  class PaletteInput : public TextBox {
   public:
    PaletteInput();
    ~PaletteInput() override;
    // The hook's answer when it takes the key; otherwise the text box's.
    bool OnKeyDown(const KeyEvent& event) override;

    std::function<bool(const KeyEvent&)> keyHook;
  };

  // A saved view: the query, the selected command's id and title (empty
  // without a valid selection) and the selected row (possibly -1).
  struct ViewState {
    std::wstring query;
    std::wstring id;
    std::wstring title;
    std::int32_t selectedRow = 0;
  };

  static constexpr std::size_t kMaxRows = 10;
  static constexpr float kRowHeight = 38;  // DIPs before UI scaling

  CommandPaletteDialog();
  ~CommandPaletteDialog() override;

  // ---- Opening and the list ----
  // Opens with a live provider (replacing the old one) through Present.
  void Open(Provider provider, std::wstring title_text, std::wstring hint_text, std::wstring placeholder,
            std::wstring empty_text, bool keep_order);
  // A provider that ignores the query.
  void Open(std::function<Commands()> provider, std::wstring title_text, std::wstring hint_text,
            std::wstring placeholder, std::wstring empty_text, bool keep_order);
  // Clears the provider and opens with the commands through Present.
  void OpenWithCommands(Commands list, std::wstring title_text, std::wstring hint_text, std::wstring placeholder,
                        std::wstring empty_text, bool keep_order);
  // Installs the commands and texts, resets the selection, clears the
  // query, filters once, opens the dialog and focuses the search field.
  // Calling it while open re-presents.
  void Present(Commands list, std::wstring title_text, std::wstring hint_text, std::wstring placeholder,
               std::wstring empty_text, bool keep_order);
  // Takes the list over and folds every empty search text.
  void SetCommands(Commands list);
  // Rebuilds the visible rows from the query: with an empty query and
  // keepOrderWhenQueryEmpty the first ten in their own order; otherwise
  // the ten best by score (match + priority, 40 off when disabled), then
  // title (ordinal), then list order.
  void ApplyFilter();
  // Offers the query (blanks trimmed) to onSubmitQuery; when accepted the
  // palette closes and the answer is true.
  bool SubmitQueryText();

  // ---- Closing, running and list keys ----
  // Nothing while closed; else hides, hands the focus back and calls onClose.
  void Close();
  // Offers the query once; when declined, runs a copy of the selected
  // command's action after closing, provided it is enabled and has one.
  void RunSelectedCommand();
  // Escape and the list movement keys while open; true when taken.
  bool HandleListKey(const KeyEvent& event);

  // ---- View and hit testing ----
  ViewState CaptureView() const;
  // Puts the query back, then selects the row of the saved id (or, without
  // an id, of the saved title), else the saved row clamped to the list.
  void RestoreView(const ViewState& state);
  // The visible row under a window point, or -1.
  std::int32_t RowAtPoint(Point point) const;
  // The areas a row's title and detail and the hint line are drawn in.
  Rect RowTitleRect(std::size_t row) const;
  Rect RowDetailRect(std::size_t row) const;
  Rect HintRect() const;

  // ---- Element overrides ----
  Element* HitTest(Point point) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;
  // The visible rows, for assistive technology: names are the titles.
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemNameLiteral(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;

  std::function<void()> onClose;
  std::function<bool(std::wstring_view)> onSubmitQuery;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::shared_ptr<PaletteInput> input;
  Commands commands;
  Provider provider;
  std::vector<std::size_t> visibleRows;  // indices into commands, best first
  std::int32_t selectedRow = 0;          // -1 when no row is shown
  std::int32_t hoverRow = -1;
  Rect cardRect;
  Rect listRect;
  std::wstring title = L"Command Palette";
  std::wstring hint = L"Up/Down select   Enter run   Esc close";
  std::wstring emptyText = L"No matching commands";
  bool keepOrderWhenQueryEmpty = false;

 private:
  const Command* RowCommand(std::size_t row) const;
  bool HasRow(std::int32_t row) const;
};

}  // namespace vx::ui
