// The text area's measuring, arrangement, painting, and its key, character,
// pointer, wheel and focus handling.
#include <algorithm>
#include <cmath>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {


// The caret shows for the first 700 ms of every 1200 ms while it blinks.
constexpr std::uint64_t kBlinkPeriodMs = 1200;
// The blink comes from the clock alone, with no stored phase, so every area that shares a clock
// blinks in step.
constexpr std::uint64_t kBlinkShownMs = 700;

}  // namespace

// ---- Measuring and arrangement ----

Size TextArea::OnMeasure(const SizeConstraints& c) {
  const Insets p = ResolvedPadding();
  const float border = ResolvedBorderThickness();
  // The wish does not depend on the text: a fixed scaled width, and visible_rows_ lines plus
  // padding and both borders, each capped by the constraints. With lines of 20, 3 rows, padding of
  // 4 above and below and a border of 1, the height is 60 + 8 + 2 = 70.
  return {std::min(240 * UiScale(), c.max_width),
          std::min(LineHeight() * visible_rows_ + p.top + p.bottom + 2 * border, c.max_height)};
}

void TextArea::OnArrange(const Rect& r) {
  Element::OnArrange(r);
  // The bars are refreshed after the base class has taken the new rect and before BarNeeded is
  // asked about them.
  UpdateScrollBars();
  const float t = vertical_->Thickness();
  const bool v = BarNeeded(vertical_);
  const bool h = BarNeeded(horizontal_);
  // The two bars must not overlap in the corner. In a 200 by 100 area with a thickness of 10 and
  // both bars needed, the vertical one gets x 190 and height 90, the horizontal one y 90 and width
  // 190. A bar that is not needed gets an empty rect.
  vertical_->Arrange(v ? Rect{r.x + r.width - t, r.y, t, h ? r.height - t : r.height} : Rect{});
  horizontal_->Arrange(h ? Rect{r.x, r.y + r.height - t, r.width - t, t} : Rect{});
}

// ---- Painting ----

void TextArea::OnPaintBackground(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const bool focused = HasFocusFlag();
  std::uint16_t state = IsHovered() ? kChromeHot : 0;
  Color background;
  Color border;
  // The order of the tests is the precedence: disabled beats read-only, and read-only beats
  // transparent_. So transparent_ and the focus border colour count only in an enabled, editable
  // area, while the focused state flag below is set in every case.
  if (!enabled) {
    background = ThemeColorNumber(theme_number::kControlBackground);
    border = ThemeColorNumber(theme_number::kBorderDisabled);
    state |= kChromeDisabled;
  } else if (read_only_) {
    background = ThemeColorNumber(theme_number::kControlBackgroundAlt);
    border = ThemeColorNumber(theme_number::kBorderStrong);
  } else {
    background = transparent_ ? Color{0, 0, 0, 0} : ThemeColorNumber(theme_number::kFieldBackground);
    border = ThemeColorNumber(focused ? theme_number::kFocusBorder : theme_number::kBorder);
  }
  if (focused) state |= kChromeFocused;
  ChromeElementArgs args;
  args.Bounds = Bounds();
  args.State = state;
  args.Fill = background;
  args.Stroke = border;
  args.StrokeWidth = ResolvedBorderThickness();
  args.Radius = ResolvedCornerRadius();
  args.Elevation = enabled && !read_only_ && !transparent_ ? 1 : 0;
  CurrentChromePainter().Paint(renderer, ChromeElement::Field, args);
}

bool TextArea::CaretBlinkOn() const {
  // With animations turned off in the system the caret stays on instead of blinking.
  if (!ClientAreaAnimationsEnabled()) return true;
  // At 1500 ms the remainder is 300, below 700, so the caret shows; at 2000 ms the remainder is
  // 800 and it is hidden.
  return Now() % kBlinkPeriodMs < kBlinkShownMs;
}

void TextArea::OnPaint(Renderer& renderer) {
  // The layout and the bars are brought up to date first, because the rest of the method reads
  // lines_, display_ and the scroll values directly.
  EnsureLineLayout();
  UpdateScrollBars();
  const bool enabled = IsEffectivelyEnabled();
  Color text_colour = ThemeColorNumber(theme_number::kTextDisabled);
  if (enabled)
    text_colour = custom_colour_ ? *custom_colour_
                                 : ThemeColorNumber(read_only_ ? theme_number::kTextSecondaryAlt : theme_number::kText);
  const Rect band = LineBand();
  const Rect content = ContentBounds();
  const ElementStyle& element_style = Style();
  // An active composition counts as content, so the placeholder gives way as soon as the input
  // method has something to show. This branch returns before the clip is pushed, which keeps
  // PushClip and PopClip paired.
  if (draws_text_ && text_.empty() && !composition_.Active() && !placeholder_.empty()) {
    Renderer::TextStyle style;
    style.size = FontSize();
    style.bold = element_style.bold ? FontBold::Yes : FontBold::No;
    style.halign = static_cast<std::int32_t>(element_style.horizontal_alignment);
    style.valign = static_cast<std::int32_t>(element_style.vertical_alignment);
    style.ellipsis = true;
    style.font = EffectiveFontId();
    style.italic = italic_ ? FontItalic::Yes : FontItalic::No;
    renderer.DrawText(placeholder_, band,
                      ThemeColorNumber(enabled ? theme_number::kTextMuted : theme_number::kTextDisabled), style);
    return;
  }
  Rect clip = band;
  // Text must not run under the vertical bar; the clamp keeps the clip from going negative in a
  // very narrow area.
  if (BarNeeded(vertical_)) clip.width = std::max(clip.width - vertical_->Thickness(), 0.0f);
  renderer.PushClip(clip);
  const float lh = LineHeight();
  const float v = VerticalScroll();
  const float offset = VerticalTextOffset();
  const std::size_t count = lines_.size();
  // Only rows that touch the band are drawn. With a line height of 20, a scroll of 50 and no
  // offset, 50 / 20 = 2.5 truncates to row 2, which is partly visible. For a band 100 high the
  // last row is 150 / 20 = 7.5, so row 7.
  const std::size_t first = static_cast<std::size_t>(std::max((v - offset) / lh, 0.0f));
  const float last_row = std::max((band.height + v - offset) / lh, 0.0f);
  // The cap of 1e15 keeps the conversion from float within the integer's range. On an empty layout
  // count - 1 wraps to a huge value, and the loop's own i < count test then prevents any access.
  const std::size_t last = std::min(static_cast<std::size_t>(std::min(last_row, 1e15f)), count - 1);
  Renderer::TextStyle style;
  style.size = FontSize();
  style.bold = element_style.bold ? FontBold::Yes : FontBold::No;
  style.valign = kTextAlignCentre;
  style.font = EffectiveFontId();
  style.italic = italic_ ? FontItalic::Yes : FontItalic::No;
  style.literal = Renderer::Literal::Yes;
  const auto [sel_start, sel_end] = OrderedSelection();
  // This is a view of display_, and each run is a view of this one, so display_ has to stay
  // unchanged until painting ends.
  const std::wstring_view shown = display_;
  for (std::size_t i = first; i <= last && i < count; ++i) {
    const DisplayLine& line = lines_[i];
    const std::size_t line_end = line.start + line.length;
    const float y = static_cast<float>(i) * lh + offset + band.y - v;
    const float x = LineAlignmentOffset(i) + content.x - scroll_x_;
    const std::wstring_view run = shown.substr(line.start, line.length);
    Rect selection{};
    // A line is marked if it holds selected units or if the selection runs on past its end. The
    // second case covers empty lines: for a line with start 3 and length 0 in a selection from 0
    // to 6, no units overlap, yet 6 > 3 gives a mark 1 + 4 = 5 wide. A selection that ends exactly
    // at the start of a non-empty line leaves that line unmarked.
    if (HasSelection() && sel_start <= line_end && sel_end >= line.start &&
        (std::max(sel_start, line.start) < std::min(sel_end, line_end) || sel_end > line_end)) {
      // The ends are cut to this line and made relative to its start, then both edges are measured
      // as prefix widths, the same way the composition underline finds its ends.
      const std::size_t a = std::clamp(sel_start, line.start, line_end) - line.start;
      const std::size_t b = std::clamp(sel_end, line.start, line_end) - line.start;
      const float x1 = MeasureRun(run.substr(0, a));
      const float x2 = MeasureRun(run.substr(0, b));
      selection = {x + x1, y, std::max(x2 - x1, 1.0f) + (sel_end > line_end ? 4.0f : 0.0f), lh};
      CurrentChromePainter().Paint(renderer, ChromeElement::EditArea,
                                   {.Bounds = selection,
                                    .State = kChromeSelected,
                                    .Fill = ThemeColorNumber(theme_number::kSelectionBackground)});
    }
    if (draws_text_ && !run.empty()) {
      Color colour = text_colour;
      if (lineColor) {
        // An answer that is missing or almost fully transparent keeps the normal text colour, so a
        // callback can decline a line without making it vanish.
        const std::optional<Color> answer = lineColor(run);
        if (answer && answer->a > 0.01f) colour = *answer;
      }
      const Rect box{x, y, std::max(LineWidth(i) + 8.0f, 1.0f), lh};
      renderer.DrawText(run, box, colour, style);
      // The run is drawn a second time in the same box, clipped to the selection, so the glyphs
      // coincide and a glyph cut by the selection's edge changes colour exactly there. A disabled
      // area keeps the fill but not this second pass.
      if (selection.width > 0 && selection.height > 0 && enabled) {
        renderer.PushClip(selection);
        renderer.DrawText(run, box, ThemeColorNumber(theme_number::kTextOnSelection), style);
        renderer.PopClip();
      }
    } else if (!draws_text_ && composition_.Active()) {
      // When the area does not draw its own text, the part being composed is still drawn here.
      // Clamping cuts the composition to the line: a range of 4 to 9 on a line from 6 to 12 leaves
      // 6 to 9, and a line outside the range ends up with c0 == c1 and draws nothing.
      const TextRange range = composition_.Range();
      const std::size_t c0 = std::clamp<std::size_t>(range.start, line.start, line_end);
      const std::size_t c1 = std::clamp<std::size_t>(range.end, line.start, line_end);
      if (c0 < c1) {
        const float cx = MeasureRun(run.substr(0, c0 - line.start));
        const float cw = MeasureRun(run.substr(c0 - line.start, c1 - c0));
        renderer.DrawText(run.substr(c0 - line.start, c1 - c0), {x + cx, y, std::max(cw + 8.0f, 1.0f), lh},
                          text_colour, style);
      }
    }
  }
  if (composition_.Active()) {
    const TextRange range = composition_.Range();
    const std::size_t c0 = std::min<std::size_t>(range.start, shown.size());
    const std::size_t c1 = std::min<std::size_t>(range.end, shown.size());
    const std::size_t l0 = LineOfIndex(c0);
    // The underline is one straight stroke 2 units above the row's bottom, so it is drawn only if
    // both ends of the composition lie on one line.
    if (l0 == LineOfIndex(c1)) {
      const DisplayLine& line = lines_[l0];
      const float x = LineAlignmentOffset(l0) + content.x - scroll_x_;
      const float y = static_cast<float>(l0) * lh + offset + band.y - v + lh - 2.0f;
      const std::wstring_view run = shown.substr(line.start, line.length);
      const float x0 = x + MeasureRun(run.substr(0, c0 - line.start));
      const float x1 = x + MeasureRun(run.substr(0, c1 - line.start));
      renderer.DrawLine({x0, y}, {x1, y}, ThemeColorNumber(theme_number::kAccent), 1.0f);
    }
  }
  // The caret needs an area that can be typed into and has the focus, and it gives way to a
  // selection. It is painted inside the clip, so a caret that is scrolled out of view does not
  // spill over the border.
  if (enabled && !read_only_ && HasFocusFlag() && !HasSelection() && CaretBlinkOn()) {
    const Point p = CaretPoint(caret_);
    CurrentChromePainter().Paint(
        renderer, ChromeElement::Caret,
        {.Bounds = {content.x + p.x - scroll_x_, band.y + p.y - v, 1.0f, lh}, .State = kChromeFocused,
         .Fill = text_colour});
  }
  renderer.PopClip();
}

// ---- Keys and characters ----

void TextArea::RemoveForKey(bool forward, bool word) {
  // The state is pushed before the erasure, so that undo has the old text and caret to return to.
  PushUndoState(UndoCoalesce::kJoinTyping);
  // A selection takes the whole key press: direction and word are then ignored.
  if (!EraseSelection()) {
    // The range starts empty and grows only if there is something on that side, so Backspace at
    // index 0 erases nothing. With a surrogate pair at 2 and 3 and the caret at 4, Backspace takes
    // start to 2 and removes both halves.
    std::size_t start = caret_;
    std::size_t end = caret_;
    if (!forward && caret_ > 0) start = word ? PreviousWordStart(caret_) : PreviousCodePointIndex(text_, caret_);
    if (forward && caret_ < text_.size())
      end = std::min(word ? NextWordEnd(caret_) : NextCodePointIndex(text_, caret_), text_.size());
    if (start < end) {
      text_.erase(start, end - start);
      // Whichever way the key deletes, the caret belongs where the gap closed, and the anchor must
      // follow or a selection would appear.
      caret_ = anchor_ = start;
      TextChanged();
    }
  }
  // A negative preferred_x_ means that no column is remembered; the next Up or Down then takes it
  // from the caret.
  preferred_x_ = -1;
  ScrollCaretIntoView();
  NotifyChanged();
}

// True means that the key is used up; false leaves it to the caller. Shortcuts with Ctrl are tried
// first, and those not listed there go on to the second switch, where Ctrl widens a step to a word
// or to the whole text.
bool TextArea::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const std::uint32_t key = event.virtual_key;
  // AltGr arrives as Ctrl and Alt together on Windows, so Ctrl counts only without Alt; otherwise
  // typing an AltGr character could set off a shortcut.
  const bool ctrl = (event.modifiers & kModCtrl) && !(event.modifiers & kModAlt);
  const bool shift = (event.modifiers & kModShift) != 0;
  const bool alt = (event.modifiers & kModAlt) != 0;
  if (ctrl) {
    switch (key) {
      case kKeyA: SelectAll(); return true;
      case kKeyC: Copy(); return true;
      case kKeyX:
        if (!read_only_) Cut();
        return true;
      case kKeyV:
        if (read_only_) return false;
        Paste();
        return true;
      case kKeyZ:
        // A read-only area takes the key and keeps its text.
        if (!read_only_) shift ? Redo() : Undo();
        return true;
      case kKeyY:
        if (!read_only_) Redo();
        return true;
      case kKeyEnter: return false;
      default: break;
    }
  }
  // Alt with an arrow is not a caret move and is left to the caller.
  if ((key == kKeyLeft || key == kKeyRight) && alt) return false;
  switch (key) {
    case kKeyBackspace:
    case kKeyDelete:
      if (!read_only_) RemoveForKey(key == kKeyDelete, ctrl);
      return true;
    case kKeyTab:
      // An area that does not accept tabs leaves the key unhandled, so that it can still serve for
      // moving the focus.
      if (!accepts_tab_ || read_only_) return false;
      PushUndoState(UndoCoalesce::kJoinTyping);
      InsertText(L"\t");
      return true;
    case kKeyEnter:
      if (read_only_) return true;
      // A line break asks for an undo step of its own, while typed characters, tabs and deletions
      // ask to join the step before them.
      PushUndoState(UndoCoalesce::kNewStep);
      InsertText(L"\n");
      return true;
    case kKeyPageUp:
    case kKeyPageDown: {
      const Point p = CaretPoint(caret_);
      const float page = std::max(LineBand().height, 1.0f);
      // The caret's point moves by the height of the visible band and is turned back into an
      // index. With a band of 200 and the caret at y 340, Page Up looks at y 140.
      SetCaretIndex(IndexAtPoint({p.x, key == kKeyPageUp ? p.y - page : p.y + page}), shift);
      preferred_x_ = -1;
      return true;
    }
    case kKeyHome:
    case kKeyEnd: {
      std::size_t target = key == kKeyHome ? 0 : text_.size();
      if (!ctrl) {
        // Without Ctrl the keys go to the ends of the displayed line: for start 10 and length 7,
        // Home gives 10 and End gives 17.
        const DisplayLine& line = Lines()[LineOfIndex(caret_)];
        target = key == kKeyHome ? line.start : line.start + line.length;
      }
      SetCaretIndex(target, shift);
      preferred_x_ = -1;
      return true;
    }
    case kKeyLeft:
      SetCaretIndex(ctrl ? PreviousWordStart(caret_) : PreviousCodePointIndex(text_, caret_), shift);
      preferred_x_ = -1;
      return true;
    case kKeyRight:
      SetCaretIndex(ctrl ? NextWordEnd(caret_) : NextCodePointIndex(text_, caret_), shift);
      preferred_x_ = -1;
      return true;
    case kKeyUp:
    case kKeyDown: {
      const std::size_t line = LineOfIndex(caret_);
      const Point p = CaretPoint(caret_);
      // The first Up or Down fixes the column and later ones reuse it. From x 120 through a line
      // only 40 wide, the caret comes back to 120 on the next long line.
      if (preferred_x_ < 0) preferred_x_ = p.x;
      const bool up = key == kKeyUp;
      // There is no row beyond the first or last one, so the caret goes to that end of the text
      // and the column is forgotten.
      if ((up && line == 0) || (!up && line + 1 >= Lines().size())) {
        SetCaretIndex(up ? 0 : text_.size(), shift);
        preferred_x_ = -1;
        return true;
      }
      const float lh = LineHeight();
      // The aim is the middle of the neighbouring row, where rounding cannot pick the wrong one.
      // With a line height of 20 and the caret at y 40, Down gives 40 + 20 + 10 = 70, halfway
      // through the row from 60 to 80.
      const float y = p.y + (up ? -lh : lh) + lh * 0.5f;
      // The column is held here and written back afterwards, so it survives whatever SetCaretIndex
      // does to it.
      const float keep = preferred_x_;
      SetCaretIndex(IndexAtPoint({keep, y}), shift);
      preferred_x_ = keep;
      return true;
    }
    default: return false;
  }
}

bool TextArea::OnChar(const KeyEvent& event) {
  if (read_only_ || !IsEffectivelyEnabled()) return false;
  const wchar_t unit = event.character;
  // Tab, Enter and Backspace are dealt with in OnKeyDown; taking their control characters here as
  // well would apply them twice.
  if (unit < 0x20 || unit == 0x7F) return false;
  PushUndoState(UndoCoalesce::kJoinTyping);
  InsertText(std::wstring_view(&unit, 1));
  return true;
}

// ---- Pointer ----

bool TextArea::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  Focus();
  // The index is found before ScrollCaretIntoView runs, since scrolling changes which text lies
  // under the pointer.
  const std::size_t index = IndexAtPoint(ToTextSpace(event.position));
  // A third click selects the line and returns before selecting_ is set, so it starts no drag.
  if (event.click_count >= 3) {
    SelectLineAt(index);
    return true;
  }
  caret_ = std::min(index, text_.size());
  // A plain press collapses the selection to the caret; with Shift the anchor stays and the
  // selection stretches to the pressed spot.
  if (!(event.modifiers & kModShift)) anchor_ = caret_;
  // Typing after a click must not join the undo step from before it.
  history_.BreakCoalescing();
  ScrollCaretIntoView();
  selecting_ = true;
  last_pointer_ = event.position;
  SetPressed(true);
  preferred_x_ = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool TextArea::OnPointerMove(const PointerEvent& event) {
  if (!selecting_) return false;
  last_pointer_ = event.position;
  // Only the caret follows the pointer. The anchor stays where the press left it, so the selection
  // can grow to either side.
  caret_ = std::min(IndexAtPoint(ToTextSpace(event.position)), text_.size());
  ScrollCaretIntoView();
  return true;
}

// Pointer up, pointer cancel and loss of focus all end a drag here; the selected range itself is
// kept.
void TextArea::EndSelecting() {
  selecting_ = false;
  SetPressed(false);
}

bool TextArea::OnPointerUp(const PointerEvent&) {
  if (!selecting_) return false;
  EndSelecting();
  return true;
}

bool TextArea::OnPointerCancel(const PointerEvent&) {
  if (!selecting_) return false;
  EndSelecting();
  return true;
}

bool TextArea::OnPointerDoubleClick(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  const std::size_t index = IndexAtPoint(ToTextSpace(event.position));
  // A third click may be reported through this handler too, and gets the same answer as in
  // OnPointerDown.
  if (event.click_count >= 3) {
    SelectLineAt(index);
    return true;
  }
  // The anchor goes to the front and the caret to the back, so a later Shift press extends from
  // the word's start.
  anchor_ = std::min(PreviousWordStart(index), text_.size());
  caret_ = std::min(NextWordEnd(index), text_.size());
  history_.BreakCoalescing();
  preferred_x_ = -1;
  ScrollCaretIntoView();
  return true;
}

bool TextArea::OnPointerWheel(const PointerEvent& event) {
  UpdateScrollBars();
  const float lh = LineHeight();
  float dx = 0;
  float dy = 0;
  if (event.precise) {
    dx = -event.horizontal_precise_delta;
    dy = -event.precise_delta;
  } else {
    // A notch moves three lines, and the sign is turned because a positive notch scrolls towards
    // the start: with a line height of 20, one notch gives -60. Precise deltas are used unscaled.
    dx = -lh * event.horizontal_wheel_notches * 3;
    dy = -lh * event.wheel_notches * 3;
  }
  bool moved = false;
  if (dy != 0 && BarNeeded(vertical_)) {
    const float before = vertical_->Value();
    vertical_->SetValue(before + dy, ScrollNotify::kSilent);
    // The value is read back because the bar may have stopped at its end. If nothing moved, the
    // method returns false and the wheel is left to the caller.
    moved = vertical_->Value() != before;
  }
  if (dx != 0 && BarNeeded(horizontal_)) {
    const float before = horizontal_->Value();
    horizontal_->SetValue(before + dx, ScrollNotify::kSilent);
    // The bar was set silently, so scroll_x_, which painting uses, has to be copied from it by
    // hand.
    scroll_x_ = horizontal_->Value();
    moved = moved || scroll_x_ != before;
  }
  if (moved) Invalidate(kDirtyPaint);
  return moved;
}

std::uint32_t TextArea::CursorAt(Point, std::uint32_t) {
  return IsEffectivelyEnabled() ? kCursorIBeam : kCursorArrow;
}

// ---- Focus ----

void TextArea::OnGotFocus() { Invalidate(kDirtyPaint); }

void TextArea::OnLostFocus() {
  // Without focus, neither a half-finished composition nor a drag may go on; the repaint removes
  // the caret.
  ClearComposition();
  EndSelecting();
  Invalidate(kDirtyPaint);
}

}  // namespace vx::ui
