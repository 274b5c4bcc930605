// The binder Reader: an overlay with the contents list of the binder pages
// and a page view with section-number links, a back history and read marks
// kept in the player's progress; with the layout of one page into rows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/list_scroll.h"
#include "game/screen/screen.h"
#include "game/textmode/cell_grid.h"

namespace Vesk {

enum class PageRowKind : std::uint8_t { Blank = 0, Text = 1, Subheading = 2, Code = 3 };

// One row of a laid-out page.
struct PageRow {
  PageRowKind kind = PageRowKind::Blank;
  std::string text;              // UTF-8
  std::int32_t calloutWidth = 0;  // cells of a "NOTE:" or "CAUTION:" label at the row start
};

// A section-number reference inside a row that opens another page.
struct PageLink {
  std::uint32_t row = 0;
  std::uint32_t column = 0;  // cells from the start of the row text
  std::uint32_t width = 0;   // cells
  std::uint32_t target = 0;  // page index
};

// One line of the contents list: a section heading or a page.
struct ContentsEntry {
  std::string text;
  std::int32_t page = -1;  // -1 for a heading
  bool heading = false;
};

// Which pane has the keyboard.
enum class ReaderPane : std::uint8_t { Contents, Page };
// Whether opening a page remembers the page shown before.
enum class History : std::uint8_t { Keep, Push };

class Reader : public Screen {
 public:
  Reader(Shell* shell, std::string_view pageId);
  ~Reader() override;

  void Enter() override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  bool OnWheel(vx::Point position, float notches) override;
  void DescribeStatus(StatusInfo& status) override;
  Cue MusicCue() const override { return Cue::Reader; }
  const char* Name() const override { return "reader"; }

  // Rebuilds the contents (headings where the section changes) and the
  // section numbers from the campaign's binder pages.
  void BuildContents();
  // Shows a page (ignored outside the pages): no focused link, scroll at the
  // top, the contents selection on it; marks it read unless it is "vi-keys"
  // and saves the progress.
  void OpenPage(std::int32_t page, History history);
  // Opens the selected contents entry when it is a page; with Page focus the
  // page view takes the keyboard and the page shown before joins the history.
  void OpenSelectedEntry(ReaderPane focus);
  void ActivateLink();
  void GoBack();
  void ShowContents();
  void Close();
  // The first page entry from index + direction on, or index when none.
  std::int32_t NextPageEntry(std::int32_t index, std::int32_t direction) const;
  // The clamped target when it is a page entry, else the nearest page entry
  // in the direction, else back the other way, else the clamped target.
  std::int32_t NearestPageEntry(std::int32_t target, std::int32_t direction) const;

  // Lays the current page out at width cells; kept while page and width
  // stay the same.
  void LayoutPage(std::int32_t width);
  // The links to other pages inside one row text.
  std::vector<PageLink> FindLinks(std::string_view text, std::uint32_t row) const;
  // The link under the cell in the text rectangle, or -1.
  std::int32_t LinkAt(CellPoint cell) const;

  // Read access for the status and the tests.
  const std::vector<ContentsEntry>& Contents() const { return contents_; }
  const std::vector<PageRow>& Rows() const { return rows_; }
  const std::vector<PageLink>& Links() const { return links_; }
  const std::vector<std::int32_t>& BackHistory() const { return history_; }
  std::int32_t CurrentPage() const { return current_; }
  ReaderPane Focus() const { return focus_; }
  std::int32_t FocusedLink() const { return focusedLink_; }
  std::int32_t CodeIndent() const { return codeIndent_; }
  std::int32_t LayoutCount() const { return layoutCount_; }
  const ListScroll& ContentsList() const { return contentsList_; }
  const ListScroll& PageList() const { return pageList_; }
  const CellRect& CloseRect() const { return closeRect_; }

 private:
  void PaintContents(Painter& painter);
  void PaintPage(Painter& painter);
  void PaintStatusHint(Painter& painter);
  bool PageKeys(const vx::ui::KeyEvent& event);
  void ContentsMove(std::int32_t index);
  void SetFocus(ReaderPane pane, bool withSound);
  void ScrollPageTo(std::int32_t first);
  bool IsUnread(const std::string& id) const;
  CellPoint ToCell(vx::Point position) const;

  std::string pageId_;
  std::vector<ContentsEntry> contents_;
  std::vector<std::int32_t> contentsRow_;
  std::map<std::string, std::int32_t, std::less<>> sections_;
  std::vector<std::int32_t> history_;
  std::int32_t current_ = 0;
  ReaderPane focus_ = ReaderPane::Contents;
  std::int32_t focusedLink_ = -1;
  std::int32_t hoveredRow_ = -1;
  std::int32_t hoveredLink_ = -1;
  bool wide_ = true;
  bool reveal_ = true;
  ListScroll contentsList_;
  ListScroll pageList_;
  CellRect contentsRect_;
  CellRect pageRect_;
  CellRect closeRect_;
  CellRect textRect_;
  std::vector<PageRow> rows_;
  std::vector<PageLink> links_;
  std::int32_t layoutPage_ = -1;
  std::int32_t layoutWidth_ = -1;
  std::int32_t codeIndent_ = 2;
  std::int32_t layoutCount_ = 0;  // layouts computed, for the cache check
};

// The section number of a page title: the text before its first blank, or
// empty when there is none or the title begins with one.
std::string_view SectionNumber(std::string_view title);
// A paragraph that opens with a number of three or more parts and a short title.
bool IsSubheading(std::string_view paragraph);
// The first `width` code points of text.
std::string FitToWidth(std::string_view text, std::int32_t width);

}  // namespace Vesk
