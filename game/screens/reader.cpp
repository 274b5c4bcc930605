// The binder Reader overlay: its contents, page opening with read marks and
// back history, keys, pointer and wheel, the contents pane, the status hint
// and the status record.
#include "game/screens/reader.h"

#include <algorithm>
#include <cmath>

#include "card/content/campaign.h"
#include "game/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Shows the binder's pages beside or instead of a list of contents and moves between them by list,
// link and back history. Enter builds the list and opens the first page; after that, list choices,
// links and Back all end in OpenPage, which sets the current page, resets the scroll and records
// the page as read. Paint picks the one-pane or two-pane layout and stores the pane rectangles,
// which the pointer handlers then test against, so input works on the layout last painted. The
// focused pane decides where most keys go.
constexpr std::int32_t kWideMinimum = 118;  // columns from which both panes show
constexpr std::int32_t kContentsWidth = 36;
// This page is exempt from read marks: OpenPage does not record it and IsUnread does not report
// it. The two tests must stay paired, or the page would carry an unread dot for good.
constexpr std::string_view kViKeysPage = "vi-keys";

namespace Key {
constexpr std::uint32_t Backspace = 0x08, Tab = 0x09, Enter = 0x0D, Escape = 0x1B, Space = 0x20, PageUp = 0x21,
                        PageDown = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
                        Down = 0x28, B = 0x42, C = 0x43, F1 = 0x70, F6 = 0x75;
}

}  // namespace

// The id is only stored here; Enter looks it up once the contents can be built.
Reader::Reader(Shell* shell, std::string_view pageId) : Screen(shell), pageId_(pageId) {}
Reader::~Reader() = default;

std::unique_ptr<Screen> MakeReader(Shell& shell, std::string_view page_id) {
  return std::make_unique<Reader>(&shell, page_id);
}

// BuildContents has to run first, because OpenPage reads contentsRow_ to select the page's row. An
// unknown id opens page 0 but leaves the focus on the contents, so the player can choose; a known
// id puts the focus on the page. If two pages share an id, the later one wins, as the search does
// not stop at a match.
void Reader::Enter() {
  BuildContents();
  const auto& pages = shell()->campaign().pages;
  if (pages.empty()) {
    focus_ = ReaderPane::Contents;
    return;
  }
  std::int32_t found = -1;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].id == pageId_) found = static_cast<std::int32_t>(i);
  }
  OpenPage(found < 0 ? 0 : found, History::Keep);
  focus_ = found < 0 ? ReaderPane::Contents : ReaderPane::Page;
}

// Flattens the pages into rows, adding a heading row wherever the section differs from that of the
// page before. contentsRow_ maps a page index to its row: with two pages in one named section and
// a third in another, the rows are heading, 0, 1, heading, 2 and contentsRow_ is 1, 2, 4. Pages of
// one section must be adjacent, or its heading appears again.
void Reader::BuildContents() {
  contents_.clear();
  sections_.clear();
  contentsRow_.clear();
  const auto& pages = shell()->campaign().pages;
  std::string section;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const tb::BinderPage& page = pages[i];
    if (page.section != section) {
      contents_.push_back({.text = page.section, .page = -1, .heading = true});
      section = page.section;
    }
    contentsRow_.push_back(static_cast<std::int32_t>(contents_.size()));
    contents_.push_back({.text = page.title, .page = static_cast<std::int32_t>(i), .heading = false});
    const std::string_view number = SectionNumber(page.title);
    // A number used by two titles ends up pointing at the later page.
    if (!number.empty()) sections_[std::string(number)] = static_cast<std::int32_t>(i);
  }
}

// An index out of range changes nothing. With Push the page being left goes on the history, except
// when the target is already current, so reopening a page adds no step that leads nowhere. The
// link focus is dropped because its index belongs to the old page's links.
void Reader::OpenPage(std::int32_t page, History history) {
  auto& pages = shell()->campaign().pages;
  if (page < 0 || page >= static_cast<std::int32_t>(pages.size())) return;
  if (history == History::Push && page != current_) history_.push_back(current_);
  current_ = page;
  focusedLink_ = -1;
  pageList_.first = 0;
  contentsList_.selected = contentsRow_[static_cast<std::size_t>(page)];
  reveal_ = true;
  const std::string& id = pages[static_cast<std::size_t>(page)].id;
  shell()->ChangeProgress([&id](tb::Progress& progress) {
    if (id != kViKeysPage) progress.binder_seen.insert(id);
  });
}

// Opening for the Page pane records history and moves the focus there. Opening for the Contents
// pane is browsing: the page changes, but neither history nor focus does, so stepping through ten
// entries does not leave ten steps to go back through.
void Reader::OpenSelectedEntry(ReaderPane focus) {
  const std::int32_t index = contentsList_.selected;
  if (index < 0 || index >= static_cast<std::int32_t>(contents_.size())) return;
  const ContentsEntry& entry = contents_[static_cast<std::size_t>(index)];
  if (entry.heading) return;
  // Compared before OpenPage, which overwrites current_.
  if (entry.page != current_) shell()->PlaySound(InterfaceSound::Move);
  OpenPage(entry.page, focus == ReaderPane::Page ? History::Push : History::Keep);
  if (focus == ReaderPane::Page) focus_ = ReaderPane::Page;
}

// Without a focused link this does nothing and makes no sound, so Enter and Space may call it
// freely.
void Reader::ActivateLink() {
  if (focusedLink_ < 0 || focusedLink_ >= static_cast<std::int32_t>(links_.size())) return;
  shell()->PlaySound(InterfaceSound::Open);
  OpenPage(static_cast<std::int32_t>(links_[static_cast<std::size_t>(focusedLink_)].target), History::Push);
  focus_ = ReaderPane::Page;
}

void Reader::GoBack() {
  if (history_.empty()) {
    shell()->PlaySound(InterfaceSound::Refuse);
    return;
  }
  const std::int32_t page = history_.back();
  history_.pop_back();
  shell()->PlaySound(InterfaceSound::Back);
  // Keep matters here: with Push the page being left would go back on the history, and repeated
  // Back would swing between two pages. The page reopens at its top, as the history holds page
  // indices and no scroll positions.
  OpenPage(page, History::Keep);
  focus_ = ReaderPane::Page;
}

// Puts the selection back on the current page's row, discarding a selection moved elsewhere
// without opening. With no valid current page it falls back to row 0.
void Reader::ShowContents() {
  if (focus_ == ReaderPane::Page) shell()->PlaySound(InterfaceSound::Move);
  focus_ = ReaderPane::Contents;
  contentsList_.selected =
      current_ >= 0 && current_ < static_cast<std::int32_t>(contentsRow_.size())
          ? contentsRow_[static_cast<std::size_t>(current_)]
          : 0;
  reveal_ = true;
}

void Reader::Close() {
  shell()->PlaySound(InterfaceSound::Back);
  // Reading pages changes binder_seen, so achievements are evaluated once on leaving and not at
  // each page.
  shell()->EvaluateAchievements();
  done = true;
}

// Direction must be 1 or -1, as 0 would loop forever on a heading. When no page row lies that way
// the index comes back unchanged, so Up on the first page below the top heading stays put.
std::int32_t Reader::NextPageEntry(std::int32_t index, std::int32_t direction) const {
  const auto count = static_cast<std::int32_t>(contents_.size());
  for (std::int32_t i = index + direction; i >= 0 && i < count; i += direction) {
    if (!contents_[static_cast<std::size_t>(i)].heading) return i;
  }
  return index;
}

// Clamps the target into the list, then steps off a heading, first in the given direction and then
// in the other. With headings at rows 0 and 3, target 3 gives 4 going down and 2 going up; target
// -5 going up clamps to 0, finds nothing above and turns back to 1. An empty list gives 0.
std::int32_t Reader::NearestPageEntry(std::int32_t target, std::int32_t direction) const {
  const auto count = static_cast<std::int32_t>(contents_.size());
  const std::int32_t clamped = std::clamp(target, 0, std::max(count - 1, 0));
  if (count == 0 || !contents_[static_cast<std::size_t>(clamped)].heading) return clamped;
  for (std::int32_t i = clamped + direction; i >= 0 && i < count; i += direction) {
    if (!contents_[static_cast<std::size_t>(i)].heading) return i;
  }
  for (std::int32_t i = clamped - direction; i >= 0 && i < count; i -= direction) {
    if (!contents_[static_cast<std::size_t>(i)].heading) return i;
  }
  return clamped;
}

void Reader::SetFocus(ReaderPane pane, bool withSound) {
  if (withSound) shell()->PlaySound(InterfaceSound::Move);
  focus_ = pane;
}

// In the wide layout the page beside the list follows the selection, and OpenSelectedEntry plays
// the sound. In the narrow one the page is hidden, so only the selection moves until Enter or
// Space opens it. An unchanged index is silent.
void Reader::ContentsMove(std::int32_t index) {
  if (index == contentsList_.selected) return;
  contentsList_.Select(index);
  if (wide_) {
    OpenSelectedEntry(ReaderPane::Contents);
  } else {
    shell()->PlaySound(InterfaceSound::Move);
  }
}

// Keeps the last screenful full: with 50 rows and 20 visible, first stops at 30, which is why End
// can simply pass the row count. A focused link that scrolls out of view loses its focus, so Enter
// cannot follow a link the player no longer sees.
void Reader::ScrollPageTo(std::int32_t first) {
  const std::int32_t visible = std::max(pageList_.rect.height, 1);
  const auto count = static_cast<std::int32_t>(rows_.size());
  pageList_.first = std::clamp(first, 0, std::max(count - visible, 0));
  if (focusedLink_ >= 0) {
    const auto row = static_cast<std::int32_t>(links_[static_cast<std::size_t>(focusedLink_)].row);
    if (row < pageList_.first || row >= pageList_.first + visible) focusedLink_ = -1;
  }
}

bool Reader::PageKeys(const vx::ui::KeyEvent& event) {
  const std::int32_t visible = std::max(pageList_.rect.height, 1);
  // A page step keeps one row of overlap: with 20 visible rows it moves 19.
  const std::int32_t step = std::max(visible - 1, 1);
  const bool shift = (event.modifiers & KeyMod::Shift) != 0;
  switch (event.virtual_key) {
    case Key::Tab: {
      if (links_.empty()) return true;
      const auto count = static_cast<std::int32_t>(links_.size());
      const auto rowOf = [this](std::int32_t i) {
        return static_cast<std::int32_t>(links_[static_cast<std::size_t>(i)].row);
      };
      const auto shown = [&](std::int32_t i) {
        return rowOf(i) >= pageList_.first && rowOf(i) < pageList_.first + visible;
      };
      // With no link focused, Tab takes the first link in view and Shift+Tab the last; if none is
      // in view, the first or last of the whole page. From then on it wraps: with 5 links,
      // Shift+Tab from 0 gives (0 + 4) % 5 = 4. Adding count - 1 avoids a negative remainder.
      if (focusedLink_ < 0) {
        std::int32_t pick = -1;
        for (std::int32_t k = 0; k < count && pick < 0; ++k) {
          const std::int32_t i = shift ? count - 1 - k : k;
          if (shown(i)) pick = i;
        }
        focusedLink_ = pick >= 0 ? pick : (shift ? count - 1 : 0);
      } else {
        focusedLink_ = (focusedLink_ + (shift ? count - 1 : 1)) % count;
      }
      shell()->PlaySound(InterfaceSound::Move);
      const std::int32_t row = rowOf(focusedLink_);
      // Scrolls just far enough to show the link: for row 25 with 20 rows visible from 0, first
      // becomes 6 and the link sits on the bottom row.
      if (row < pageList_.first) {
        pageList_.first = row;
      } else if (row >= pageList_.first + visible) {
        pageList_.first = row - visible + 1;
      }
      return true;
    }
    case Key::Enter:
    case Key::Space:
      ActivateLink();
      return true;
    case Key::PageUp: ScrollPageTo(pageList_.first - step); return true;
    case Key::PageDown: ScrollPageTo(pageList_.first + step); return true;
    case Key::Home: ScrollPageTo(0); return true;
    case Key::End: ScrollPageTo(static_cast<std::int32_t>(rows_.size())); return true;
    case Key::Up: ScrollPageTo(pageList_.first - 1); return true;
    case Key::Down: ScrollPageTo(pageList_.first + 1); return true;
    default: return true;
  }
}

// The order of tests matters: Close, Contents, Back and the pane switches work from either pane,
// so they come before the focused pane gets the key. Left and Right switch only in the wide
// layout. Each key is reported as handled, including those that do nothing.
bool Reader::OnKey(const vx::ui::KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  const bool alt = (event.modifiers & KeyMod::Alt) != 0;
  if (key == Key::Escape) {
    Close();
  } else if ((key == Key::C && alt) || key == Key::F1) {
    ShowContents();
  } else if ((key == Key::B && alt) || key == Key::Backspace) {
    GoBack();
  } else if (key == Key::F6) {
    SetFocus(focus_ == ReaderPane::Page ? ReaderPane::Contents : ReaderPane::Page, true);
  } else if (key == Key::Left && wide_) {
    SetFocus(ReaderPane::Contents, focus_ != ReaderPane::Contents);
  } else if (key == Key::Right && wide_) {
    SetFocus(ReaderPane::Page, focus_ != ReaderPane::Page);
  } else if (focus_ == ReaderPane::Page) {
    PageKeys(event);
  } else if (key == Key::Tab) {
    if ((event.modifiers & KeyMod::Shift) == 0) SetFocus(ReaderPane::Page, true);
  } else if (key == Key::Enter || key == Key::Space) {
    OpenSelectedEntry(ReaderPane::Page);
  } else {
    const std::int32_t step = std::max(contentsList_.rect.height - 1, 1);
    const std::int32_t selected = contentsList_.selected;
    const auto last = static_cast<std::int32_t>(contents_.size()) - 1;
    switch (key) {
      case Key::PageUp: ContentsMove(NearestPageEntry(selected - step, -1)); break;
      case Key::PageDown: ContentsMove(NearestPageEntry(selected + step, 1)); break;
      case Key::Home: ContentsMove(NearestPageEntry(0, 1)); break;
      case Key::End: ContentsMove(NearestPageEntry(last, -1)); break;
      case Key::Up: ContentsMove(NextPageEntry(selected, -1)); break;
      case Key::Down: ContentsMove(NextPageEntry(selected, 1)); break;
      default: break;
    }
  }
  return true;
}

CellPoint Reader::ToCell(vx::Point position) const { return shell()->mainGrid().PixelToCell(position); }

bool Reader::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t) {
  if (button == PointerButton::Secondary) {
    Close();
    return true;
  }
  if (button != PointerButton::Primary) return true;
  const CellPoint cell = ToCell(position);
  // The close button is drawn on a pane's frame, so it has to be tested before the panes, or they
  // would take its clicks.
  if (CellInRect(closeRect_, cell)) {
    Close();
  } else if (CellInRect(contentsRect_, cell)) {
    focus_ = ReaderPane::Contents;
    if (contentsList_.OnScrollBar(cell)) {
      contentsList_.PressScrollBar(cell);
    } else {
      const std::int32_t index = contentsList_.RowAt(cell);
      // A click on a heading or below the last row only moves the focus.
      if (index >= 0 && index < static_cast<std::int32_t>(contents_.size()) &&
          !contents_[static_cast<std::size_t>(index)].heading) {
        contentsList_.Select(index);
        OpenSelectedEntry(ReaderPane::Page);
      }
    }
  } else if (CellInRect(pageRect_, cell)) {
    focus_ = ReaderPane::Page;
    if (pageList_.OnScrollBar(cell)) {
      pageList_.PressScrollBar(cell);
    } else {
      const std::int32_t link = LinkAt(cell);
      if (link >= 0) {
        focusedLink_ = link;
        ActivateLink();
      }
    }
  }
  return true;
}

bool Reader::OnPointerMove(vx::Point position) {
  // Cleared before the drag checks, so no row or link stays highlighted while a scroll bar thumb
  // is dragged.
  hoveredRow_ = -1;
  hoveredLink_ = -1;
  const CellPoint cell = ToCell(position);
  if (contentsList_.dragging) {
    contentsList_.DragThumb(cell);
    return true;
  }
  if (pageList_.dragging) {
    pageList_.DragThumb(cell);
    return true;
  }
  if (CellInRect(contentsRect_, cell)) {
    const std::int32_t index = contentsList_.RowAt(cell);
    if (index >= 0 && index < static_cast<std::int32_t>(contents_.size()) &&
        !contents_[static_cast<std::size_t>(index)].heading) {
      hoveredRow_ = index;
    }
  }
  hoveredLink_ = LinkAt(cell);
  return true;
}

// Ends a drag wherever the pointer is released, as it may have left the scroll bar by then.
bool Reader::OnPointerUp(vx::Point, PointerButton) {
  contentsList_.dragging = false;
  pageList_.dragging = false;
  return true;
}

bool Reader::OnWheel(vx::Point position, float notches) {
  // The wheel scrolls the pane under the pointer, whichever has the focus. One notch is three
  // rows, with the sign turned round: 1.0 passes -3 to ScrollBy.
  ListScroll& list = CellInRect(contentsRect_, ToCell(position)) ? contentsList_ : pageList_;
  list.ScrollBy(-static_cast<std::int32_t>(std::lround(notches * 3.0f)));
  return true;
}

bool Reader::IsUnread(const std::string& id) const {
  return id != kViKeysPage && !shell()->progress().binder_seen.contains(id);
}

void Reader::Paint(Painter& painter) {
  const CellRect area = painter.area;
  // At the minimum width of 118 the contents take 36 columns and the page 80, leaving 2 at the
  // right. In the narrow layout the focused pane gets the whole area and the other an empty
  // rectangle, which keeps it from being painted.
  wide_ = area.width >= kWideMinimum;
  if (wide_) {
    contentsRect_ = {area.x, area.y, kContentsWidth, area.height - 1};
    pageRect_ = {area.x + kContentsWidth, area.y, area.width - kContentsWidth - 2, area.height - 1};
  } else if (focus_ == ReaderPane::Contents) {
    contentsRect_ = area;
    pageRect_ = {};
  } else {
    contentsRect_ = {};
    pageRect_ = area;
  }
  textRect_ = {};
  // The classic shadow covers the two columns and the row the wide boxes
  // leave; the modern one is drawn over the cells beneath, so those cells are
  // cleared first or cut-off pieces of the screen below show at the edges.
  if (wide_ && painter.grid->look == Look::Modern) painter.ClearArea(area, Shading::Plain);
  if (contentsRect_.width > 0 && contentsRect_.height > 0) PaintContents(painter);
  if (pageRect_.width > 0 && pageRect_.height > 0) PaintPage(painter);
  const CellRect& frame = pageRect_.width > 0 ? pageRect_ : contentsRect_;
  // Drawn after the panes, so their frames do not cover it. It sits on the page's frame when that
  // is shown, otherwise on the contents'.
  closeRect_ = painter.DrawCloseButton(frame, shell()->theme().window);
  PaintStatusHint(painter);
}

void Reader::PaintContents(Painter& painter) {
  const BoxStyle& style = shell()->theme().window;
  const bool focused = focus_ == ReaderPane::Contents;
  const CellRect inner = painter.DrawBox(contentsRect_, "CONTENTS", style,
                                         focused ? BoxFocus::Active : BoxFocus::Inactive,
                                         wide_ ? DropShadow::Cast : DropShadow::None);
  contentsList_.SetContent(inner, static_cast<std::int32_t>(contents_.size()));
  // A one-time request from OpenPage or ShowContents, handled after SetContent has given the list
  // its current size. In the narrow layout it stays pending while the page hides the contents.
  if (reveal_) {
    reveal_ = false;
    contentsList_.Clamp();
  }
  const std::int32_t width = contentsList_.RowsWidth();
  const std::int32_t last =
      std::min(contentsList_.first + inner.height, static_cast<std::int32_t>(contents_.size()));
  const auto& pages = shell()->campaign().pages;
  for (std::int32_t i = contentsList_.first; i < last; ++i) {
    const ContentsEntry& entry = contents_[static_cast<std::size_t>(i)];
    const std::int32_t y = inner.y + i - contentsList_.first;
    const CellRect row{inner.x, y, width, 1};
    if (entry.heading) {
      painter.FillRect(row, style.emphasis, U' ');
      painter.PutText(inner.x + 1, y, FitToWidth(entry.text, width - 1), style.emphasis);
      continue;
    }
    const CellStyle* look = &style.label;
    // Selection takes precedence over hover, and its style shows whether the pane has the focus.
    if (i == contentsList_.selected) {
      look = focused ? &style.selection : &style.selectionUnfocused;
    } else if (i == hoveredRow_) {
      look = &style.emphasis;
    }
    // Read and unread marks are both three characters, so titles line up.
    const std::string mark = IsUnread(pages[static_cast<std::size_t>(entry.page)].id) ? " \u2022 " : "   ";
    painter.FillRect(row, *look, U' ');
    painter.PutText(inner.x, y, FitToWidth(mark + entry.text, width), *look);
  }
  if (contentsList_.barShown) {
    painter.DrawScrollBar(inner.x + inner.width - 1, inner.y, inner.height, contentsList_.count, inner.height,
                          contentsList_.first, style, BarOrientation::Vertical);
  }
}

// The first match wins: hovered link, focused link, hovered row, selected row, then the visible
// line range. The hover goes first because it shows what a click would open. In the wide layout
// the current page's row is passed over, as that page is already on show.
void Reader::PaintStatusHint(Painter& painter) {
  const auto& pages = shell()->campaign().pages;
  const auto pageTitle = [&pages](std::int64_t page) -> std::string {
    if (page < 0 || page >= static_cast<std::int64_t>(pages.size())) return {};
    return pages[static_cast<std::size_t>(page)].title;
  };
  std::int32_t link = hoveredLink_;
  if (link < 0 && focus_ == ReaderPane::Page) link = focusedLink_;
  if (link >= 0 && link < static_cast<std::int32_t>(links_.size())) {
    painter.SetStatusHint("Opens " + pageTitle(links_[static_cast<std::size_t>(link)].target) + ".");
    return;
  }
  std::int32_t entry = hoveredRow_;
  if (entry < 0 && focus_ == ReaderPane::Contents) entry = contentsList_.selected;
  if (entry >= 0 && entry < static_cast<std::int32_t>(contents_.size())) {
    const ContentsEntry& e = contents_[static_cast<std::size_t>(entry)];
    if (!e.heading && !(wide_ && e.page == current_)) {
      painter.SetStatusHint("Opens " + pageTitle(e.page) + ".");
      return;
    }
  }
  const auto count = static_cast<std::int32_t>(rows_.size());
  const std::int32_t visible = pageList_.rect.height;
  if (count > visible) {
    painter.SetStatusHint("Lines " + std::to_string(pageList_.first + 1) + " to " +
                          std::to_string(std::min(pageList_.first + visible, count)) + " of " +
                          std::to_string(count) + ".");
  } else {
    painter.SetStatusHint("");
  }
}

void Reader::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.titleBarMenu = false;
  status.title = "BINDER";
  // Back stays listed but is disabled while the history is empty, when GoBack would only refuse.
  status.hints = {
      {.keyText = "Esc", .label = "Close", .virtualKey = Key::Escape, .enabled = true},
      {.keyText = "Alt+C", .label = "Contents", .virtualKey = Key::C, .modifiers = KeyMod::Alt, .enabled = true},
      {.keyText = "Alt+B",
       .label = "Back",
       .virtualKey = Key::B,
       .modifiers = KeyMod::Alt,
       .enabled = !history_.empty()},
      {.keyText = "Tab", .label = "Link", .virtualKey = Key::Tab, .enabled = true},
  };
}

}  // namespace Vesk
