// The text area's model: configuration, the wrapped line table and its hit
// testing, scrolling, the editing primitives, undo, clipboard, the context
// menu and the input-method client.
#include "toolkit/controls/text_area.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <limits>
#include <tuple>

#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Wide enough that MeasureText is not the one to break a run: line breaking belongs to
// LayOutHardLines, which needs the full width of each piece.
constexpr float kAreaMeasureWidth = 1000000.0f;

}  // namespace

TextArea::TextArea() {
  SetFocusable(true);
  SetClipsChildren(true);
  SetBorderSelectors(ThemeColorNumberField(theme_number::kBorder), ThemeMetricNumberField(theme_number::kBorderWidth));
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusSmall));
  SetPaddingSelectors(ThemeMetricNumberField(theme_number::kSpacing3), nullptr,
                      ThemeMetricNumberField(theme_number::kSpacing2), ThemeMetricNumberField(theme_number::kSpacing1));
  SetAccessibleName(L"Text", false);
  // The vertical position lives in the bar alone and VerticalScroll() reads it from there, so its
  // handler only repaints. The horizontal position is mirrored in scroll_x_, which hit testing and
  // the character rectangles use, so that handler must copy the value.
  vertical_ = std::make_shared<ScrollBar>(kScrollVertical);
  horizontal_ = std::make_shared<ScrollBar>(kScrollHorizontal);
  vertical_->OnValueChanged = [this](float) { Invalidate(kDirtyPaint); };
  horizontal_->OnValueChanged = [this](float value) {
    scroll_x_ = value;
    Invalidate(kDirtyPaint);
  };
  // The text's own keys scroll it: its bars are for the pointer, and Tab
  // passes them by (a reader still finds them in the area).
  vertical_->SetTabStop(false);
  horizontal_->SetTabStop(false);
  AddChild(vertical_);
  AddChild(horizontal_);
}

TextArea::~TextArea() {
  // The bars may outlive the area in someone else's hands.
  vertical_->OnValueChanged = nullptr;
  horizontal_->OnValueChanged = nullptr;
}

// ---- Configuration ----

void TextArea::SetText(std::wstring text, bool notify) {
  // Setting equal text back, for instance from a change handler, ends here and so keeps the caret,
  // the selection and the undo history.
  if (text == text_) return;
  text_ = std::move(text);
  // The selection collapses onto the caret: with the caret at 10, a new text of 3 units leaves
  // both ends at 3.
  caret_ = anchor_ = std::min(caret_, text_.size());
  history_.Clear();
  TextChanged();
  if (notify) NotifyChanged();
}

void TextArea::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  if (read_only_) ClearComposition();
  Invalidate(kDirtyPaint);
}

void TextArea::SetPlaceholder(std::wstring placeholder) {
  placeholder_ = std::move(placeholder);
  Invalidate(kDirtyPaint);
}

void TextArea::SetWordWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  // Wrapped lines fit the width, so an offset left from the unwrapped view would shift them
  // sideways.
  if (wrap_) scroll_x_ = 0;
  TextChanged();
}

void TextArea::SetMonospace(bool monospace) {
  if (monospace == monospace_) return;
  monospace_ = monospace;
  TextChanged();
}

void TextArea::SetItalic(bool italic) {
  if (italic == italic_) return;
  italic_ = italic;
  TextChanged();
}

void TextArea::SetTransparentBackground(bool transparent) {
  transparent_ = transparent;
  Invalidate(kDirtyPaint);
}

void TextArea::SetDrawsText(bool draws) {
  draws_text_ = draws;
  Invalidate(kDirtyPaint);
}

void TextArea::SetCustomTextColor(std::optional<Color> colour) {
  custom_colour_ = colour;
  Invalidate(kDirtyPaint);
}

void TextArea::SetVisibleRows(float rows) {
  visible_rows_ = rows;
  Invalidate(kDirtyAll);
}

// Zero or a negative height returns to the measured one in LineHeight(). The line table stores no
// heights; they are multiplied by the line number on demand.
void TextArea::SetLineHeightOverride(float height) {
  line_height_override_ = height;
  TextChanged();
}

void TextArea::SetFontFamily(std::wstring family) {
  if (family == font_family_) return;
  font_family_ = std::move(family);
  font_id_ = RegisterFontFamily(font_family_);
  TextChanged();
}

void TextArea::SetClock(ControlClock clock) { clock_ = std::move(clock); }

// Undo snapshots are stamped with this time, so a clock given through SetClock also drives how the
// history groups them.
std::uint64_t TextArea::Now() const { return clock_ ? clock_() : SteadyMilliseconds(); }

float TextArea::VerticalScroll() const { return vertical_ ? vertical_->Value() : 0.0f; }

// Only marks the table stale; the layout itself waits for the next EnsureLineLayout(), so several
// edits in a row cost one pass. Each change to text_ or to the composition's text must be followed
// by this call, or the old table stays in use.
void TextArea::TextChanged() {
  layout_valid_ = false;
  Invalidate(kDirtyAll);
}

void TextArea::NotifyChanged() {
  if (!onTextChanged) return;
  // Calls a copy, so the handler may replace or clear onTextChanged while it runs. The argument is
  // text_ itself by reference, so a handler that edits the area must copy what it still needs of
  // the old value.
  const std::function<void(const std::wstring&)> callback = onTextChanged;
  callback(text_);
}

// ---- Fonts and lines ----

float TextArea::FontSize() const {
  // A theme selector in the style wins over a fixed size, and a fixed size over the theme's
  // default, which differs for monospace.
  const ElementStyle& style = Style();
  if (style.text_size_selector) return CurrentTheme().*(style.text_size_selector);
  if (style.text_size > 0) return style.text_size;
  return ThemeMetricNumber(monospace_ ? theme_number::kFontSizeMono : theme_number::kFontSize);
}

FontId TextArea::EffectiveFontId() const {
  // Registration is checked on each call, so an unregistered family falls back to font 1 for
  // monospace and 0 otherwise.
  if (font_id_ != 0 && IsRegisteredFont(font_id_)) return font_id_;
  return monospace_ ? 1 : 0;
}

float TextArea::LineHeight() const {
  if (line_height_override_ > 0) return line_height_override_;
  const float h = TextLineHeight(FontSize(), Style().bold ? FontBold::Yes : FontBold::No, EffectiveFontId(),
                                 italic_ ? FontItalic::Yes : FontItalic::No);
  // Rounded up so that rows start at whole multiples (16.3 gives 17), and at least 1 because
  // IndexAtPoint divides by the line height.
  return std::max(std::ceil(h), 1.0f);
}

float TextArea::MeasureRun(std::wstring_view text) const {
  if (text.empty()) return 0;
  return MeasureText(text, FontSize(), Style().bold ? FontBold::Yes : FontBold::No, kAreaMeasureWidth,
                     EffectiveFontId(), TextTranslation::Literal, italic_ ? FontItalic::Yes : FontItalic::No)
      .width;
}

std::wstring TextArea::TextWithComposition() const { return composition_.Spliced(text_); }

// Holds what MeasureRun depends on besides the text; a new input to the measuring must be added
// here too, or cached widths go stale. Without wrapping the width is fixed at -1, so resizing does
// not throw the table away.
TextArea::LayoutKey TextArea::CurrentLayoutKey(float width) const {
  return {.width = wrap_ ? width : -1.0f,
          .size = FontSize(),
          .font = EffectiveFontId(),
          .bold = Style().bold != 0,
          .italic = italic_,
          .wrap = wrap_,
          .theme_revision = ThemeRevision()};
}

void TextArea::EnsureLineLayout() {
  // The vertical bar's thickness is taken off whether or not the bar is needed. Otherwise the wrap
  // width would depend on the bar, and the bar on the number of wrapped lines.
  const float width = std::max(ContentBounds().width - vertical_->Thickness(), 0.0f);
  const LayoutKey key = CurrentLayoutKey(width);
  // A new text size, weight, face or theme measures every line again even
  // though no edit marked the table.
  LayoutKey same_width = key;
  // The width is left out of the key comparison because it gets its own test below, with a
  // tolerance of half a unit so that tiny size changes do not wrap everything again.
  same_width.width = layout_key_.width;
  if (layout_valid_ && same_width == layout_key_ && (!wrap_ || std::fabs(width - laid_out_width_) < 0.5f)) return;
  std::wstring text = TextWithComposition();
  laid_out_width_ = width;
  // Past this point the table is stale. An unchanged key means only the text differs, so the kept
  // lines' widths still hold; a changed key makes every stored width useless.
  if (!(key == layout_key_) || lines_.empty()) {
    // Measured with other fonts or for another width: lay out everything.
    layout_key_ = key;
    display_ = std::move(text);
    lines_.clear();
    widths_.clear();
    LayOutHardLines(0, display_.size(), width);
  } else {
    // Only the hard lines that the edit touched are laid out again: the
    // lines before its first changed unit and after its last stay as they
    // were, those after moved by the change in length.
    const std::wstring& old = display_;
    // Example for the steps below: "ab\ncd\nef" becomes "ab\ncXd\nef". The prefix is 4 and the
    // suffix 4, so first is 3, old_end 5, delta 1 and new_end 6. Only "cXd" is laid out again, and
    // the line "ef" moves from 6 to 7.
    const std::size_t shorter = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
    // The suffix may not reach into the prefix, or repeated units would be counted twice: from
    // "aa" to "aaa" the prefix is 2 and the suffix must stay 0.
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    // Widens the change back to the start of its hard line, since an edit anywhere in a hard line
    // can move all of its soft breaks.
    const std::size_t first = prefix == 0 ? 0 : old.rfind(L'\n', prefix - 1) + 1;  // npos + 1 is 0
    // Widens the change forward to the feed that ends its last hard line, or to the end of the
    // text. That feed lies in the common suffix, so adding delta gives its place in the new text.
    std::size_t old_end = old.find(L'\n', old.size() - suffix);
    if (old_end == std::wstring::npos) old_end = old.size();
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(old.size());
    const std::size_t new_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_end) + delta);
    const auto keep_before = std::lower_bound(lines_.begin(), lines_.end(), first,
                                              [](const DisplayLine& line, std::size_t at) { return line.start < at; });
    // Strictly after old_end: the line starting just behind the feed is kept, while an empty last
    // line that starts at the end of the text is laid out again.
    const auto keep_after = std::upper_bound(lines_.begin(), lines_.end(), old_end,
                                             [](std::size_t at, const DisplayLine& line) { return at < line.start; });
    // The tail is copied out first because the resize below drops it. lines_ and widths_ run in
    // parallel and must be cut and refilled alike.
    std::vector<DisplayLine> tail(keep_after, lines_.end());
    std::vector<float> tail_widths(widths_.begin() + (keep_after - lines_.begin()), widths_.end());
    const std::size_t head = static_cast<std::size_t>(keep_before - lines_.begin());
    lines_.resize(head);
    widths_.resize(head);
    // LayOutHardLines reads display_, so the new text must be in place before the call. old refers
    // to the same string, so anything taken from it has to be computed above.
    display_ = std::move(text);
    LayOutHardLines(first, new_end, width);
    for (DisplayLine& line : tail) line.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line.start) + delta);
    lines_.insert(lines_.end(), tail.begin(), tail.end());
    widths_.insert(widths_.end(), tail_widths.begin(), tail_widths.end());
  }
  // Taken afresh from all widths, since the line that used to be widest may be gone.
  widest_ = 0;
  for (float w : widths_) widest_ = std::max(widest_, w);
  layout_valid_ = true;
}

void TextArea::LayOutHardLines(std::size_t from, std::size_t last_end, float width) {
  // Expects display_ to hold the new text already and from to be the start of a hard line. Lines
  // are appended, so the caller must first cut the table back to the lines before from.
  const std::wstring_view text = display_;
  auto emit = [&](std::size_t start, std::size_t length, bool continuation, float measured) {
    lines_.push_back({start, length, continuation});
    widths_.push_back(measured);
  };
  std::size_t pos = from;
  while (true) {
    std::size_t end = text.find(L'\n', pos);
    if (end == std::wstring_view::npos) end = text.size();
    std::size_t p = pos;
    bool continuation = false;
    while (true) {
      const std::size_t rest = end - p;
      const float rest_width = MeasureRun(text.substr(p, rest));
      // A single unit is not split further, even when it is wider than the area, so the loop ends
      // for any width.
      if (!wrap_ || width <= 0 || rest < 2 || rest_width <= width) {
        // An empty hard line still gets its own row. Thus an empty text has one line and "a\n" has
        // two, and the table is never empty after a layout, which IndexAtPoint and CaretPoint rely
        // on.
        if (rest > 0 || !continuation) emit(p, rest, continuation, rest_width);
        break;
      }
      // Binary search for the longest prefix that fits, taking widths to grow with length. fit
      // starts at 1, so each row takes at least one unit and p moves forward.
      std::size_t lo = 1;
      std::size_t hi = rest;
      std::size_t fit = 1;
      while (lo <= hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (MeasureRun(text.substr(p, mid)) <= width) {
          fit = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      std::size_t segment = fit;
      // Steps back to the last white space that fits and leaves it at the end of the row: if 8
      // units of "hello world" fit, the row is "hello " and the next starts at 6. With no white
      // space to break at, the word is cut at fit.
      for (std::size_t k = fit; k >= 2; --k) {
        if (std::iswspace(static_cast<wint_t>(text[p + k - 1]))) {
          segment = k;
          break;
        }
      }
      emit(p, segment, continuation, MeasureRun(text.substr(p, segment)));
      p += segment;
      continuation = true;
      if (p == end) break;
    }
    // Feeds stand between lines: after a final feed the loop runs once more and emits the empty
    // last line before it stops here.
    if (end >= last_end || end == text.size()) break;
    pos = end + 1;
  }
}

const std::vector<TextArea::DisplayLine>& TextArea::Lines() {
  EnsureLineLayout();
  return lines_;
}

std::size_t TextArea::LineOfIndex(std::size_t index) {
  EnsureLineLayout();
  if (lines_.empty()) return 0;
  // The last line starting at or before the index: an index at a soft
  // break belongs to the continuation, one at a line feed to its own line.
  const auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                                   [](std::size_t i, const DisplayLine& line) { return i < line.start; });
  return it == lines_.begin() ? 0 : static_cast<std::size_t>(it - lines_.begin()) - 1;
}

float TextArea::LineWidth(std::size_t line) {
  EnsureLineLayout();
  return line < widths_.size() ? widths_[line] : 0.0f;
}

bool TextArea::BarNeeded(const std::shared_ptr<ScrollBar>& bar) const { return bar && bar->IsScrollable(); }

float TextArea::LineAlignmentOffset(std::size_t line) {
  float available = ContentBounds().width;
  if (BarNeeded(vertical_)) available -= vertical_->Thickness();
  available = std::max(available, 0.0f);
  // A line wider than the room has no free space and starts at 0, so its beginning stays reachable
  // whatever the alignment.
  const float free = std::max(available - LineWidth(line), 0.0f);
  const std::uint32_t align = Style().horizontal_alignment;
  if (align == 1) return free * 0.5f;
  if (align == 2) return free;
  return 0;
}

std::size_t TextArea::IndexAtPoint(Point point) {
  EnsureLineLayout();
  const float lh = LineHeight();
  const float row = std::floor((point.y - VerticalTextOffset()) / lh);
  std::size_t line = 0;
  // Points above the text go to the first line and points below to the last. The cap keeps a huge
  // row within what the integer conversion can hold.
  if (row > 0) line = std::min(static_cast<std::size_t>(std::min(row, 1e15f)), lines_.size() - 1);
  const DisplayLine& l = lines_[line];
  const float x = point.x - LineAlignmentOffset(line);
  const std::wstring_view run = std::wstring_view(display_).substr(l.start, l.length);
  std::size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  // Measures every prefix of the row and takes the nearest boundary, so a click on the right half
  // of a glyph lands behind it. On a tie the earlier index wins.
  for (std::size_t k = 0; k <= run.size(); ++k) {
    const float d = std::fabs(x - MeasureRun(run.substr(0, k)));
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  // The table covers the displayed text, which can be longer than text_ while a composition is
  // shown; callers index text_ with the result.
  return std::min(l.start + best, text_.size());
}

Point TextArea::CaretPoint(std::size_t index) {
  EnsureLineLayout();
  const std::size_t line = LineOfIndex(index);
  const std::size_t s = lines_[line].start;
  float width = 0;
  // At the start of a line, or on an empty last line that starts at the end of the text, the width
  // stays 0 and nothing is measured.
  if (index > s && s < display_.size())
    width = MeasureRun(std::wstring_view(display_).substr(s, std::min(index - s, display_.size() - s)));
  return {LineAlignmentOffset(line) + width, static_cast<float>(line) * LineHeight() + VerticalTextOffset()};
}

// ---- Geometry and scrolling ----

Rect TextArea::TextViewportRect() const {
  const Rect c = ContentBounds();
  const float h = LineHeight();
  // When padding leaves less than one line of height, the band is centred on the bounds instead: a
  // 20-unit line in bounds 24 high starts 2 below their top.
  if (c.height >= h) return c;
  const Rect& b = Bounds();
  return {c.x, b.y + (b.height - h) * 0.5f, c.width, h};
}

Rect TextArea::LineBand() const { return TextViewportRect(); }

float TextArea::VerticalTextOffset() {
  EnsureLineLayout();
  const float lh = LineHeight();
  const float block = static_cast<float>(lines_.size()) * lh;
  // Text taller than the area gets 0, not a negative offset. Three 20-unit lines in 100 units
  // leave 40 free: 20 above when centred, 40 when aligned to the end.
  const float free = std::max(std::max(ContentBounds().height, lh) - block, 0.0f);
  switch (Style().vertical_alignment) {
    case 1: return free * 0.5f;
    case 2: return free;
    default: return 0;
  }
}

void TextArea::UpdateScrollBars() {
  EnsureLineLayout();
  const Rect c = ContentBounds();
  const float h = LineHeight();
  if (vertical_) {
    vertical_->SetRange(static_cast<float>(lines_.size()) * h, std::max(c.height, h));
    vertical_->SetLineStep(std::max(h, 1.0f));
  }
  if (horizontal_) {
    const float viewport = std::max(c.width - horizontal_->Thickness(), 0.0f);
    // With wrapping on the extent is 0, so there is nothing to scroll sideways.
    horizontal_->SetRange(wrap_ ? 0.0f : widest_ + 4.0f, viewport);
    horizontal_->SetLineStep(24.0f);
    horizontal_->SetValue(scroll_x_, ScrollNotify::kSilent);
    // Read back so that scroll_x_ agrees with the value the bar now holds after its new range.
    scroll_x_ = horizontal_->Value();
  }
}

void TextArea::ScrollCaretIntoView() {
  if (!vertical_) return;
  EnsureLineLayout();
  // The ranges must follow the new layout before a value is set; right after an edit the bars
  // still carry the old text's extent.
  UpdateScrollBars();
  const Rect c = ContentBounds();
  const float h = LineHeight();
  const float view = std::max(c.height, h);
  const Point p = CaretPoint(caret_);
  const float v = vertical_->Value();
  // Scrolls by the least amount that shows the whole caret line. With 20-unit lines, a view of 100
  // and no scroll, a caret line at 120 gives 120 + 20 - 100 = 40.
  float target = v;
  if (v > p.y)
    target = p.y;
  else if (p.y + h > view + v)
    target = p.y + h - view;
  vertical_->SetValue(target, ScrollNotify::kSilent);
  if (!wrap_) {
    const float w = std::max(c.width - vertical_->Thickness(), 0.0f);
    float x = scroll_x_;
    // The same for the caret's x, leaving 2 units at the right edge: for a width of 200 and a
    // caret at 250 the offset becomes 52.
    if (scroll_x_ > p.x)
      x = p.x;
    else if (p.x > scroll_x_ + w - 2.0f)
      x = p.x - w + 2.0f;
    scroll_x_ = std::max(x, 0.0f);
    if (horizontal_) horizontal_->SetValue(scroll_x_, ScrollNotify::kSilent);
  }
  Invalidate(kDirtyPaint);
}

void TextArea::ScrollToEnd() {
  EnsureLineLayout();
  UpdateScrollBars();
  if (vertical_)
    vertical_->SetValue(std::max(vertical_->Extent() - vertical_->Viewport(), 0.0f), ScrollNotify::kSilent);
  Invalidate(kDirtyPaint);
}

bool TextArea::AutoScrollSelection(double seconds) {
  // Written as a negated comparison so that a NaN time step is refused along with zero and
  // negative ones.
  if (!selecting_ || !(seconds > 0)) return false;
  UpdateScrollBars();
  const Rect t = TextViewportRect();
  const Point d = DragAutoScrollVelocity(t, last_pointer_, seconds, wrap_ ? 2u : 3u);
  bool moved = false;
  if (BarNeeded(vertical_) && d.y != 0) {
    const float before = vertical_->Value();
    vertical_->SetValue(before + d.y, ScrollNotify::kSilent);
    // Compares the value actually reached, so the method reports false once the bar has hit its
    // limit.
    moved = vertical_->Value() != before;
  }
  if (!wrap_ && BarNeeded(horizontal_) && d.x != 0) {
    const float before = scroll_x_;
    horizontal_->SetValue(horizontal_->Value() + d.x, ScrollNotify::kSilent);
    scroll_x_ = horizontal_->Value();
    moved = moved || scroll_x_ != before;
  }
  if (!moved) return false;
  // The content moved under a resting pointer, so the caret is placed again from the last pointer
  // position. The anchor stays, which extends the selection.
  const std::size_t index =
      IndexAtPoint({last_pointer_.x - t.x + scroll_x_, last_pointer_.y - t.y + VerticalScroll()});
  history_.BreakCoalescing();
  caret_ = std::min(index, text_.size());
  ScrollCaretIntoView();
  Invalidate(kDirtyPaint);
  return true;
}

// CharacterRect makes the opposite conversion; the two must use the same origin and scroll
// offsets, or clicks and the caret drift apart.
Point TextArea::ToTextSpace(Point window_point) {
  const Rect band = LineBand();
  return {window_point.x - ContentBounds().x + scroll_x_, window_point.y - band.y + VerticalScroll()};
}

// ---- Editing ----

std::pair<std::size_t, std::size_t> TextArea::OrderedSelection() const {
  return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

std::wstring TextArea::SelectedText() const {
  const auto [start, end] = OrderedSelection();
  return text_.substr(start, end - start);
}

// Saves the state as it is now, so it has to be called before text_, the caret or the anchor
// change.
void TextArea::PushUndoState(UndoCoalesce coalesce) { history_.Push(text_, caret_, anchor_, coalesce, Now()); }

void TextArea::SetCaretIndex(std::size_t index, bool extend) {
  caret_ = std::min(index, text_.size());
  if (!extend) anchor_ = caret_;
  // Typing after a caret move then starts a new undo step instead of joining the one before.
  history_.BreakCoalescing();
  ScrollCaretIntoView();
  Invalidate(kDirtyPaint);
}

// The bare removal: no read-only check, undo step or notification. Callers add these, so that
// replacing a selection counts as one step and one change.
bool TextArea::EraseSelection() {
  if (!HasSelection()) return false;
  const auto [start, end] = OrderedSelection();
  text_.erase(start, end - start);
  caret_ = anchor_ = start;
  TextChanged();
  return true;
}

bool TextArea::DeleteSelection() {
  if (read_only_ || !HasSelection()) return false;
  PushUndoState(UndoCoalesce::kNewStep);
  EraseSelection();
  NotifyChanged();
  return true;
}

void TextArea::InsertText(std::wstring_view text) {
  if (read_only_) return;
  // Leaves the caret at the start of the removed range, which is where the text goes in.
  EraseSelection();
  text_.insert(caret_, text);
  caret_ = anchor_ = caret_ + text.size();
  preferred_x_ = -1;
  TextChanged();
  ScrollCaretIntoView();
  // Comes last, so the handler finds the caret, the layout and the scroll position already
  // settled.
  NotifyChanged();
}

bool TextArea::Copy() {
  if (!HasSelection()) return false;
  return platform::SetClipboardText(SelectedText());
}

bool TextArea::Cut() {
  // Copies first and removes only on success, so a clipboard failure leaves the text untouched.
  if (read_only_ || !Copy()) return false;
  return DeleteSelection();
}

bool TextArea::Paste() {
  if (read_only_) return false;
  std::optional<std::wstring> clip = platform::GetClipboardText();
  if (!clip) return false;
  PushUndoState(UndoCoalesce::kNewStep);
  // Lines break at line feeds only, so "a\r\nb" goes in as "a\nb" and no CR is left in the row.
  InsertText(WithoutUnit(std::move(*clip), L'\r'));
  return true;
}

void TextArea::Undo() {
  if (!history_.Undo(text_, caret_, anchor_)) return;
  // The history writes the text, caret and anchor straight into the fields, so the table has to be
  // marked stale here.
  TextChanged();
  NotifyChanged();
}

void TextArea::Redo() {
  if (!history_.Redo(text_, caret_, anchor_)) return;
  TextChanged();
  NotifyChanged();
}

void TextArea::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  history_.BreakCoalescing();
  preferred_x_ = -1;
  ScrollCaretIntoView();
  Invalidate(kDirtyPaint);
}

void TextArea::Select(std::size_t anchor, std::size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
  history_.BreakCoalescing();
  preferred_x_ = -1;
  ScrollCaretIntoView();
  Invalidate(kDirtyPaint);
}

std::size_t TextArea::NextWordEnd(std::size_t index) const {
  // In "ab, cd", with comma and space not being word units, index 0 gives 2 and index 2 gives 6.
  std::size_t i = index;
  if (i >= text_.size()) return i;
  while (i < text_.size() && !IsWordChar(text_[i])) ++i;
  while (i < text_.size() && IsWordChar(text_[i])) ++i;
  return i;
}

std::size_t TextArea::PreviousWordStart(std::size_t index) const {
  // The mirror image of NextWordEnd: in "ab, cd" index 4 first passes the space and the comma,
  // then goes back to 0.
  std::size_t i = std::min(index, text_.size());
  while (i > 0 && !IsWordChar(text_[i - 1])) --i;
  while (i > 0 && IsWordChar(text_[i - 1])) --i;
  return i;
}

void TextArea::SelectLineAt(std::size_t index) {
  EnsureLineLayout();
  // Takes the display line, so in wrapped text only one row of a paragraph is selected, and the
  // line feed is left out.
  const DisplayLine& line = lines_[LineOfIndex(index)];
  Select(line.start, line.start + line.length);
}

// ---- Context menu ----

bool TextArea::OnContextMenu(Point point) {
  if (!IsEffectivelyEnabled()) return false;
  Focus();
  const std::size_t index = std::min(IndexAtPoint(ToTextSpace(point)), text_.size());
  const auto [start, end] = OrderedSelection();
  // A click inside the selection or at either end keeps it, so Copy and Cut act on it; elsewhere
  // the caret moves there first.
  if (index < start || index > end) {
    caret_ = anchor_ = index;
    ScrollCaretIntoView();
  }
  const TextMenuFacts facts{.read_only = read_only_,
                            .can_undo = history_.CanUndo(),
                            .can_redo = history_.CanRedo(),
                            .has_selection = HasSelection(),
                            .can_select_more = !text_.empty() && !(anchor_ == 0 && caret_ == text_.size())};
  // The callback captures nothing and gets the element back as an argument. The cast is valid
  // because this menu is opened with a TextArea.
  return ShowTextContextMenu(*this, point, facts,
                             [](Element& self, std::int32_t id) { static_cast<TextArea&>(self).RunMenuCommand(id); });
}

void TextArea::RunMenuCommand(std::int32_t id) {
  RunTextMenuCommandOn(*this, id, [this] { Undo(); });
}

// ---- Input method ----

void TextArea::SetComposition(std::wstring_view text, std::uint64_t cursor, std::uint64_t length) {
  // Unlike the text box's, the target clause is kept as the input method
  // gave it: nothing here indexes the text with it.
  const auto [start, end] = OrderedSelection();
  // The composition is tied to the selection it will replace. text_ stays as it is until
  // CommitText, so there is no undo step and no notification here.
  composition_.Update(text, cursor, length, start, end);
  // The arguments are 64 bits wide and are clamped before narrowing, which matters where
  // std::size_t is smaller.
  constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max();
  composition_.cursor = static_cast<std::size_t>(std::min(cursor, kLargest));
  composition_.target = static_cast<std::size_t>(std::min(length, kLargest));
  TextChanged();
}

void TextArea::CommitText(std::wstring_view text) {
  if (read_only_) {
    ClearComposition();
    return;
  }
  // Taken before the composition's range is erased, so one undo brings back the replaced text as
  // well.
  PushUndoState(UndoCoalesce::kJoinTyping);
  if (composition_.Active()) {
    const auto [start, end] = composition_.Replaced(text_.size());
    text_.erase(start, end - start);
    caret_ = anchor_ = start;
    // Must be cleared before InsertText, which lays out the text to scroll to the caret and would
    // otherwise splice the old composition in again.
    composition_.text.clear();
  }
  InsertText(text);
}

void TextArea::ClearComposition() {
  if (!composition_.Active()) return;
  composition_.text.clear();
  TextChanged();
}

void TextArea::ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view text) {
  if (read_only_) return;
  // An open composition is dropped first; otherwise CommitText would replace the composition's
  // range instead of the one asked for.
  if (composition_.Active()) {
    composition_.text.clear();
    TextChanged();
  }
  anchor_ = std::min<std::size_t>(start, text_.size());
  // Saturates because a caller may pass a huge count to mean the rest of the text: a plain sum
  // could wrap around to a caret before the anchor.
  caret_ = std::min(SaturatingAdd(anchor_, count), text_.size());
  CommitText(text);
}

TextRange TextArea::SelectionRange() {
  // During a composition the input method is told its target clause, not the selection in text_.
  if (composition_.Active()) return composition_.Target();
  const auto [start, end] = OrderedSelection();
  return {start, end};
}

void TextArea::SetSelection(std::uint64_t anchor, std::uint64_t caret) {
  anchor_ = std::min<std::size_t>(anchor, text_.size());
  caret_ = std::min<std::size_t>(caret, text_.size());
  history_.BreakCoalescing();
  ScrollCaretIntoView();
  Invalidate(kDirtyPaint);
}

CompositionSpan TextArea::CompositionRange() { return {composition_.start, composition_.text.size()}; }

Rect TextArea::CharacterRect(std::uint64_t index) {
  const Point p = CaretPoint(std::min<std::size_t>(index, text_.size()));
  const Rect c = ContentBounds();
  const Rect t = TextViewportRect();
  return {c.x + p.x - scroll_x_, t.y + p.y - VerticalScroll(), 1.0f, LineHeight()};
}

Rect TextArea::CaretRect() { return CharacterRect(caret_); }

std::uint64_t TextArea::PositionFromPoint(float x) {
  // Only x is given, so the caret's own line supplies the y and the answer stays on that row.
  const Point p = CaretPoint(caret_);
  return IndexAtPoint({x - ContentBounds().x + scroll_x_, p.y});
}

std::uint64_t TextArea::PositionFromViewPoint(Point point) {
  const Rect t = TextViewportRect();
  return IndexAtPoint({point.x - ContentBounds().x + scroll_x_, point.y - t.y + VerticalScroll()});
}

std::vector<Rect> TextArea::RangeRects(std::uint64_t start, std::uint64_t count) {
  std::vector<Rect> out;
  std::size_t s = std::min<std::size_t>(start, text_.size());
  const std::size_t e = std::min(SaturatingAdd(s, count), text_.size());
  while (s < e) {
    // One rectangle for each hard line touched, with the feed left out: for "ab\ncd" and the range
    // 0 to 5 the pieces are 0 to 2 and 3 to 5. An empty line yields a rectangle of zero width.
    std::size_t segment_end = text_.find(L'\n', s);
    if (segment_end == std::wstring::npos || segment_end > e) segment_end = e;
    const Rect c1 = CharacterRect(s);
    const Rect c2 = CharacterRect(segment_end);
    out.push_back({c1.x, c1.y, std::max(c2.x - c1.x, 0.0f), c1.height});
    s = segment_end + 1;
  }
  return out;
}

}  // namespace vx::ui
