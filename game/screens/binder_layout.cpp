// How a binder page becomes the Reader's rows: code, subheadings, callouts
// and wrapped text, the section-number links inside the rows, the link under
// a cell, and the page pane's painting.
#include <algorithm>
#include <string>

#include "card/content/campaign.h"
#include "game/screens/reader.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

// Turns the paragraphs of the current binder page into a flat list of rows, plus links that point
// at those rows by index, and paints the part that is scrolled into view. PaintPage drives the
// work: it measures the box, has LayoutPage rebuild the rows if the page or width changed, then
// draws rows and recolours links over them. LinkAt relies on the text rectangle and scroll offset
// of the last paint, so a page must be painted before its links can be hit. Widths and link
// columns are counted in cells from the left edge of the text.
constexpr std::string_view kCodePrefix = "    ";
constexpr std::size_t kSubheadingLimit = 60;  // code points; longer paragraphs are text

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Looks only at the start of the paragraph, so one indented first line makes every line of the
// paragraph code.
bool IsCode(std::string_view paragraph) {
  return paragraph.size() >= kCodePrefix.size() && paragraph.substr(0, kCodePrefix.size()) == kCodePrefix;
}

// Returns the width of the label in cells, 5 for "NOTE:" and 8 for "CAUTION:", or 0 when the
// paragraph does not begin with one. The match is case-sensitive.
std::int32_t CalloutWidth(std::string_view paragraph) {
  for (std::string_view label : {std::string_view("NOTE:"), std::string_view("CAUTION:")}) {
    if (paragraph.substr(0, label.size()) == label) return TextWidth(label);
  }
  return 0;
}

std::string ToUtf8(const std::u32string& text) { return Utf32ToUtf8(text); }

}  // namespace

// The result is a view into the title and must not outlive it. "4.2 Timers" gives "4.2"; a title
// without a blank, or starting with one, gives an empty view.
std::string_view SectionNumber(std::string_view title) {
  const std::size_t blank = title.find(' ');
  if (blank == std::string_view::npos || blank == 0) return {};
  return title.substr(0, blank);
}

bool IsSubheading(std::string_view paragraph) {
  std::size_t end = 0;
  std::int32_t periods = 0;
  if (paragraph.empty() || !IsDigit(paragraph[0])) return false;
  while (end < paragraph.size() && (IsDigit(paragraph[end]) || paragraph[end] == '.')) {
    if (paragraph[end] == '.') ++periods;
    ++end;
  }
  // "3.2.1 Ports" passes with two periods and a blank after the number; "3.2 Ports" has one period
  // and stays text.
  if (periods < 2 || end >= paragraph.size() || paragraph[end] != ' ') return false;
  if (static_cast<std::size_t>(TextWidth(paragraph)) >= kSubheadingLimit) return false;
  // The search starts after the number, so its own periods do not count. A later period marks a
  // sentence, which is laid out as text.
  return paragraph.find('.', end) == std::string_view::npos;
}

// Cuts by code points rather than bytes, so a multi-byte character is never split.
std::string FitToWidth(std::string_view text, std::int32_t width) {
  const std::u32string decoded = Utf8ToUtf32(text);
  if (width <= 0) return {};
  if (static_cast<std::int32_t>(decoded.size()) <= width) return std::string(text);
  return ToUtf8(decoded.substr(0, static_cast<std::size_t>(width)));
}

// Expects one line that is already wrapped, since the columns are measured from its start. A
// number broken across two lines is not joined.
std::vector<PageLink> Reader::FindLinks(std::string_view text, std::uint32_t row) const {
  std::vector<PageLink> links;
  std::size_t i = 0;
  while (i < text.size()) {
    // In "$4.20" no digit can start a number: 4 follows the dollar sign, 2 follows a period and 0
    // follows a digit.
    const bool starts = IsDigit(text[i]) &&
                        (i == 0 || (!IsDigit(text[i - 1]) && text[i - 1] != '.' && text[i - 1] != '$'));
    if (!starts) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::size_t firstPeriod = std::string_view::npos;
    std::size_t secondPeriod = std::string_view::npos;
    while (end < text.size()) {
      if (IsDigit(text[end])) {
        // A period belongs to the number only when a digit follows, so the full stop in "see 4.2."
        // stays outside the link.
        ++end;
      } else if (text[end] == '.' && end + 1 < text.size() && IsDigit(text[end + 1])) {
        if (firstPeriod == std::string_view::npos) {
          firstPeriod = end;
        } else if (secondPeriod == std::string_view::npos) {
          secondPeriod = end;
        }
        ++end;
      } else {
        break;
      }
    }
    const bool followedByLetter = end < text.size() && IsLetter(text[end]);
    if (firstPeriod != std::string_view::npos && !followedByLetter) {
      // Sections are looked up by their first two parts: "4.2.1" searches for "4.2", while the
      // link still covers all five cells.
      const std::size_t keyEnd = secondPeriod == std::string_view::npos ? end : secondPeriod;
      const auto found = sections_.find(text.substr(i, keyEnd - i));
      const std::int32_t* section = found != sections_.end() ? &found->second : nullptr;
      // A reference to the page being shown gets no link.
      if (section != nullptr && *section != current_) {
        links.push_back({.row = row,
                         .column = static_cast<std::uint32_t>(TextWidth(text.substr(0, i))),
                         .width = static_cast<std::uint32_t>(TextWidth(text.substr(i, end - i))),
                         .target = static_cast<std::uint32_t>(*section)});
      }
    }
    // The scan moved past at least one digit, so this always advances.
    i = end;
  }
  return links;
}

void Reader::LayoutPage(std::int32_t width) {
  // Only the page index and the width decide whether the rows are stale. Both are stored before
  // the range check, so an invalid page also counts as laid out, with no rows.
  if (current_ == layoutPage_ && width == layoutWidth_) return;
  layoutPage_ = current_;
  layoutWidth_ = width;
  rows_.clear();
  links_.clear();
  const auto& pages = shell()->campaign().pages;
  if (current_ < 0 || current_ >= static_cast<std::int32_t>(pages.size())) return;
  ++layoutCount_;
  const tb::BinderPage& page = pages[static_cast<std::size_t>(current_)];

  // Starts at -1 to tell a page without code from one whose code lines are empty.
  std::int32_t widestCode = -1;
  for (const std::string& paragraph : page.body) {
    if (!IsCode(paragraph)) continue;
    for (const std::u32string& line : SplitLines(paragraph)) {
      widestCode = std::max(widestCode, static_cast<std::int32_t>(line.size()) - 4);
    }
  }
  // Code gives up its indent before it loses text: at width 40, a widest line of 38 keeps 2
  // columns, 39 keeps 1 and 40 or more keeps none.
  codeIndent_ = widestCode < 0 ? 2 : std::clamp(width - widestCode, 0, 2);

  // Keeps blank rows from opening the page or from doubling up between neighbouring blocks.
  const auto blankWhenNeeded = [this] {
    if (!rows_.empty() && rows_.back().kind != PageRowKind::Blank) rows_.push_back({});
  };
  for (const std::string& paragraph : page.body) {
    if (IsCode(paragraph)) {
      blankWhenNeeded();
      for (const std::u32string& line : SplitLines(paragraph)) {
        // A line of four characters or fewer becomes an empty code row, which preserves the gaps
        // inside a listing.
        rows_.push_back({.kind = PageRowKind::Code, .text = line.size() > 4 ? ToUtf8(line.substr(4)) : ""});
      }
      blankWhenNeeded();
    } else if (IsSubheading(paragraph)) {
      blankWhenNeeded();
      rows_.push_back({.kind = PageRowKind::Subheading, .text = paragraph});
      blankWhenNeeded();
    } else {
      std::int32_t callout = CalloutWidth(paragraph);
      for (std::string& line : WrapLines(paragraph, width)) {
        const auto row = static_cast<std::uint32_t>(rows_.size());
        // Links must be found before the next statement moves the line away. The row number is the
        // index that line is about to take.
        for (const PageLink& link : FindLinks(line, row)) links_.push_back(link);
        rows_.push_back({.kind = PageRowKind::Text, .text = std::move(line), .calloutWidth = callout});
        // Only the first wrapped line carries the label, so the following lines get no callout.
        callout = 0;
      }
      blankWhenNeeded();
    }
  }
  while (!rows_.empty() && rows_.back().kind == PageRowKind::Blank) rows_.pop_back();
}

// Returns an index into the links, or -1. The right and bottom edges are exclusive.
std::int32_t Reader::LinkAt(CellPoint cell) const {
  if (textRect_.width <= 0 || textRect_.height <= 0 || cell.column < textRect_.x ||
      cell.column >= textRect_.x + textRect_.width || cell.row < textRect_.y ||
      cell.row >= textRect_.y + textRect_.height) {
    return -1;
  }
  // Adds the scroll offset: with row 10 at the top, a cell two rows down is row 12.
  const auto row = static_cast<std::uint32_t>(pageList_.first + (cell.row - textRect_.y));
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const PageLink& link = links_[i];
    const std::int32_t left = textRect_.x + static_cast<std::int32_t>(link.column);
    if (link.row == row && cell.column >= left && cell.column < left + static_cast<std::int32_t>(link.width)) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

void Reader::PaintPage(Painter& painter) {
  const BoxStyle& style = shell()->theme().window;
  const CellStyle& link = style.label;
  const auto& pages = shell()->campaign().pages;
  const bool valid = current_ >= 0 && current_ < static_cast<std::int32_t>(pages.size());
  const std::string title = valid ? pages[static_cast<std::size_t>(current_)].title : "SPEC BINDER";
  const CellRect inner =
      painter.DrawBox(pageRect_, title, style, focus_ == ReaderPane::Page ? BoxFocus::Active : BoxFocus::Inactive,
                      wide_ ? DropShadow::Cast : DropShadow::None);
  // Text starts one column in and leaves a blank column before the scroll bar, hence 3. An inner
  // width of 40 gives 37.
  const std::int32_t width = std::max(inner.width - 3, 8);
  // The layout must come before the scroll list is given its content, because the row count
  // depends on the width.
  LayoutPage(width);
  pageList_.SetContent(inner, static_cast<std::int32_t>(rows_.size()));
  textRect_ = {inner.x + 1, inner.y, width, inner.height};

  const std::int32_t last = std::min(pageList_.first + inner.height, static_cast<std::int32_t>(rows_.size()));
  for (std::int32_t r = pageList_.first; r < last; ++r) {
    const PageRow& row = rows_[static_cast<std::size_t>(r)];
    const std::int32_t y = inner.y + r - pageList_.first;
    switch (row.kind) {
      case PageRowKind::Text:
        painter.PutText(textRect_.x, y, row.text, style.body);
        if (row.calloutWidth > 0) painter.Restyle({textRect_.x, y, row.calloutWidth, 1}, style.emphasis);
        break;
      case PageRowKind::Subheading:
        // Subheadings and code are not wrapped by the layout, so they are cut to fit here.
        painter.PutText(textRect_.x, y, FitToWidth(row.text, width), style.emphasis);
        break;
      case PageRowKind::Code:
        painter.PutText(textRect_.x + codeIndent_, y, FitToWidth(row.text, width - codeIndent_), style.emphasis);
        break;
      case PageRowKind::Blank:
        break;
    }
  }
  // Links recolour cells that the loop above has drawn, so this pass has to come second.
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const PageLink& l = links_[i];
    const auto row = static_cast<std::int32_t>(l.row);
    if (row < pageList_.first || row >= last) continue;
    const CellStyle* look = &link;
    // Keyboard focus wins over hovering, but only while the page pane has the focus.
    if (static_cast<std::int32_t>(i) == focusedLink_ && focus_ == ReaderPane::Page) {
      look = &style.selection;
    } else if (static_cast<std::int32_t>(i) == hoveredLink_) {
      look = &style.emphasis;
    }
    painter.Restyle({textRect_.x + static_cast<std::int32_t>(l.column), inner.y + row - pageList_.first,
                     static_cast<std::int32_t>(l.width), 1},
                    *look);
  }
  if (pageList_.barShown) {
    painter.DrawScrollBar(inner.x + inner.width - 1, inner.y, inner.height, pageList_.count, inner.height,
                          pageList_.first, style, BarOrientation::Vertical);
  }
}

}  // namespace Vesk
