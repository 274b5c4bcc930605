// The text box's model: configuration, editing primitives, undo, clipboard,
// the context menu, its geometry and its input-method client.
#include "toolkit/controls/text_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// The limit lies far beyond any real box, so that it does not shape the measured width.
constexpr float kMeasureWidth = 1000000.0f;

// Alignment, hit testing and character rects all measure through this one function; a different
// font size or weight in one of them would set the caret apart from the glyphs.
float BoxTextWidth(std::wstring_view text) {
  if (text.empty()) return 0;
  return MeasureText(text, ThemeMetricNumber(theme_number::kFontSize), FontBold::No, kMeasureWidth, 0,
                     TextTranslation::Literal, FontItalic::No)
      .width;
}

// The prefix count of `text` whose width is nearest x (the first on ties).
std::size_t NearestPrefix(std::wstring_view text, float x, const TextWidthFunction& measure) {
  // Whole prefixes are measured rather than single units added up, so spacing between glyphs is
  // counted. With prefix widths 0, 10 and 20, x 14 has distances 14, 4 and 6 and gives 1; x 15 is
  // a tie, and the strict comparison keeps 1.
  std::size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t k = 0; k <= text.size(); ++k) {
    const float d = std::fabs(x - (k == 0 ? 0.0f : measure(text.substr(0, k))));
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  return best;
}

}  // namespace

// Finds the largest number m of units that fits beside the dots by halving the range, which relies
// on the width growing with m. The kept units are split between both ends, the front taking the
// odd one: for m = 5, p is 3 and q is 2, so "abcdefghij" becomes "abc...ij".
ElidedText ElideMiddle(std::wstring_view text, float width, const TextWidthFunction& measure) {
  ElidedText out;
  if (text.empty() || !(width > 0)) return out;
  const float full = measure(text);
  // Text that fits keeps a suffix_length of 0, which is how IndexAtXElided knows that there are no
  // dots to consider.
  if (full <= width) {
    out.text = std::wstring(text);
    out.prefix_length = text.size();
    out.prefix_width = full;
    return out;
  }
  static constexpr std::wstring_view kDots = L"...";
  const float e = measure(kDots);
  out.text = std::wstring(kDots);
  out.ellipsis_width = e;
  // If even the dots do not fit, they are returned alone with both lengths 0.
  if (e >= width) return out;
  std::size_t lo = 0;
  // The whole text was too wide, so at least one unit must go. The text is not empty here, so this
  // cannot wrap.
  std::size_t hi = text.size() - 1;
  while (lo <= hi) {
    const std::size_t m = lo + (hi - lo) / 2;
    const std::size_t p = (m + 1) / 2;
    const std::size_t q = m - p;
    std::wstring candidate(text.substr(0, p));
    candidate += kDots;
    candidate += text.substr(text.size() - q);
    if (measure(candidate) <= width) {
      // Each fit raises lo, so a later fit is always longer and may replace the earlier one.
      out.text = std::move(candidate);
      out.prefix_length = p;
      out.suffix_length = q;
      out.prefix_width = p == 0 ? 0.0f : measure(text.substr(0, p));
      lo = m + 1;
    } else {
      // The counters are unsigned: hi = 0 - 1 would wrap and the loop would run on.
      if (m == 0) break;
      hi = m - 1;
    }
  }
  return out;
}

TextBox::TextBox() {
  SetPaddingSelectors(ThemeMetricNumberField(theme_number::kSpacing3), ThemeMetricNumberField(theme_number::kSpacing1),
                      ThemeMetricNumberField(theme_number::kSpacing2), ThemeMetricNumberField(theme_number::kSpacing1));
  SetBorderSelectors(ThemeColorNumberField(theme_number::kBorder), ThemeMetricNumberField(theme_number::kBorderWidth));
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusMedium));
  SetBackgroundSelector(ThemeColorNumberField(theme_number::kFieldBackground));
  SetFocusable(true);
  Invalidate(kDirtyMeasure);
}

TextBox::~TextBox() = default;

// ---- Configuration ----

void TextBox::SetText(std::wstring text) {
  // The comparison is made before the text is moved. Setting an equal text still drops the
  // composition and the undo history, but leaves the caret alone and tells no listener.
  const bool same = text == text_;
  composition_.text.clear();
  history_.Clear();
  if (!same) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
    NotifyChanged();
  }
  Invalidate(kDirtyPaint);
}

void TextBox::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  // A read-only box refuses further input-method edits, so an open composition could never be
  // committed.
  if (read_only_) ClearComposition();
  // The clear button disappears in a read-only box, so its hover and press state must not outlive
  // it.
  clear_hovered_ = clear_held_ = pointer_over_held_ = false;
  Invalidate(kDirtyPaint);
}

void TextBox::SetPlaceholder(std::wstring placeholder) {
  placeholder_ = std::move(placeholder);
  Invalidate(kDirtyPaint);
}

void TextBox::SetLeadingIcon(const char* svg) {
  // Only the pointer is kept, so the SVG text has to outlive its use here. Null means no icon, and
  // TextRect then reserves no room for one.
  leading_icon_ = svg;
  Invalidate(kDirtyPaint);
}

void TextBox::SetTextAlignment(std::uint32_t alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  // The old scroll position belongs to the old alignment.
  scroll_ = 0;
  Invalidate(kDirtyPaint);
}

void TextBox::SetOverflowMode(TextElideMode mode) {
  if (mode == overflow_mode_) return;
  overflow_mode_ = mode;
  Invalidate(kDirtyPaint);
}

void TextBox::SetClearButton(bool enabled) {
  if (enabled == clear_button_) return;
  clear_button_ = enabled;
  Invalidate(kDirtyPaint);
}

void TextBox::SetCaretShown(bool shown) {
  if (shown == caret_shown_) return;
  caret_shown_ = shown;
  Invalidate(kDirtyPaint);
}

void TextBox::SetBorderEffect(std::uint32_t effect) {
  if (effect == border_effect_) return;
  border_effect_ = effect;
  Invalidate(kDirtyPaint);
}

void TextBox::SetClock(ControlClock clock) { clock_ = std::move(clock); }

// A clock set through SetClock takes the place of the steady system time, and undo steps are
// stamped with it.
std::uint64_t TextBox::Now() const { return clock_ ? clock_() : SteadyMilliseconds(); }

bool TextBox::Editable() const { return IsEffectivelyEnabled() && !read_only_; }

// ---- Editing ----

std::pair<std::size_t, std::size_t> TextBox::OrderedSelection() const {
  // The caret may lie on either side of the anchor: caret 2 and anchor 7 give {2, 7}.
  return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

// The uncommitted composition is put in only for display and measuring; text_ stays as it is.
std::wstring TextBox::TextWithComposition() const { return composition_.Spliced(text_); }

// The one step beneath the box's own edits. It needs start <= end <= the length, and leaves the
// caret behind the insertion with nothing selected: "hello" with 1 to 3 replaced by "i" becomes
// "hilo" with the caret at 2. Undo, notification and repaint are left to the callers.
void TextBox::Splice(std::size_t start, std::size_t end, std::wstring_view insert) {
  text_.replace(start, end - start, insert);
  caret_ = anchor_ = start + insert.size();
}

void TextBox::NotifyChanged() {
  if (!onTextChanged) return;
  // The callback is copied first, because a listener may replace onTextChanged while it runs,
  // which would destroy the function being executed.
  const std::function<void(const std::wstring&)> callback = onTextChanged;
  callback(text_);
}

bool TextBox::EraseSelection() {
  if (!HasSelection()) return false;
  const auto [start, end] = OrderedSelection();
  Splice(start, end, {});
  return true;
}

bool TextBox::DeleteSelection() {
  if (read_only_ || !HasSelection()) return false;
  // The order matters: the undo state must hold the text with its selection, and the listener must
  // see the text without it.
  PushUndoState(UndoCoalesce::kNewStep);
  EraseSelection();
  NotifyChanged();
  Invalidate(kDirtyPaint);
  return true;
}

bool TextBox::PutSelectionOnClipboard() {
  const auto [start, end] = OrderedSelection();
  return platform::SetClipboardText(std::wstring_view(text_).substr(start, end - start));
}

bool TextBox::Copy() {
  if (!HasSelection()) return false;
  PutSelectionOnClipboard();
  return true;
}

// The selection is deleted only once the clipboard holds it, so a refused
// clipboard loses nothing.
bool TextBox::Cut() {
  if (read_only_ || !HasSelection() || !PutSelectionOnClipboard()) return false;
  return DeleteSelection();
}

bool TextBox::Paste() {
  if (read_only_) return false;
  std::optional<std::wstring> clip = platform::GetClipboardText();
  // An unreadable clipboard ends the paste before an undo step is pushed or the selection is
  // touched.
  if (!clip) return false;
  // The box holds a single line, so line breaks are dropped, not turned into blanks: "a\r\nb" is
  // pasted as "ab".
  const std::wstring insert = WithoutUnit(WithoutUnit(std::move(*clip), L'\r'), L'\n');
  PushUndoState(UndoCoalesce::kNewStep);
  const auto [start, end] = OrderedSelection();
  Splice(start, end, insert);
  NotifyChanged();
  Invalidate(kDirtyPaint);
  return true;
}

// Has to run before the edit, since it hands over the present text, caret and anchor as the state
// to return to.
void TextBox::PushUndoState(UndoCoalesce coalesce) { history_.Push(text_, caret_, anchor_, coalesce, Now()); }

bool TextBox::Undo() {
  if (!history_.CanUndo()) return false;
  // The composition's positions refer to the text that is about to be exchanged, so it is dropped
  // first.
  ClearComposition();
  history_.Undo(text_, caret_, anchor_);
  NotifyChanged();
  Invalidate(kDirtyPaint);
  return true;
}

// The box's own history goes first; the outer hook is asked only when nothing is left here. It is
// called through a copy for the same reason as in NotifyChanged.
bool TextBox::UndoOrDelegate() {
  if (Undo()) return true;
  if (!undoExternally) return false;
  const std::function<bool()> outer = undoExternally;
  return outer();
}

bool TextBox::Redo() {
  if (!history_.CanRedo()) return false;
  ClearComposition();
  history_.Redo(text_, caret_, anchor_);
  NotifyChanged();
  Invalidate(kDirtyPaint);
  return true;
}

void TextBox::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  // Typing that replaces the selection should start its own undo step instead of joining earlier
  // typing.
  history_.BreakCoalescing();
  Invalidate(kDirtyPaint);
}

void TextBox::MoveCaret(std::size_t index, Extend extend) {
  caret_ = std::min(index, text_.size());
  // If the selection is being extended, the anchor stays and only the caret moves.
  if (extend == Extend::No) anchor_ = caret_;
  history_.BreakCoalescing();
  Invalidate(kDirtyPaint);
}

void TextBox::RemoveRange(std::size_t start, std::size_t end) {
  // Deletions of this kind ask to join neighbouring typing, unlike DeleteSelection, which starts a
  // new step. The range is not clamped, so callers must pass one inside the text.
  PushUndoState(UndoCoalesce::kJoinTyping);
  Splice(start, end, {});
  NotifyChanged();
  Invalidate(kDirtyPaint);
}

void TextBox::InsertTyped(wchar_t unit) {
  PushUndoState(UndoCoalesce::kJoinTyping);
  // Without a selection both ends equal the caret, and the same splice becomes a plain insertion.
  const auto [start, end] = OrderedSelection();
  Splice(start, end, std::wstring_view(&unit, 1));
  NotifyChanged();
  Invalidate(kDirtyPaint);
}

// ---- Context menu ----

bool TextBox::OnContextMenu(Point point) {
  if (!IsEffectivelyEnabled()) return false;
  Focus();
  const std::size_t index = std::min<std::size_t>(PositionFromViewPoint(point), text_.size());
  const auto [start, end] = OrderedSelection();
  // A click inside the selection keeps it, so that the menu's commands can act on it. Both ends
  // count as inside: for a selection of 2 to 5, a click at 5 keeps it and one at 6 moves the
  // caret.
  if (index < start || index > end) {
    caret_ = anchor_ = index;
    Invalidate(kDirtyPaint);
  }
  // The facts are gathered after the caret may have moved, so has_selection matches what the
  // commands will find. Undo is also offered if only the outer hook can undo, in line with
  // UndoOrDelegate.
  const TextMenuFacts facts{
      .read_only = read_only_,
      .can_undo = history_.CanUndo() || (canUndoExternally && canUndoExternally()),
      .can_redo = history_.CanRedo(),
      .has_selection = HasSelection(),
      .can_select_more = !text_.empty() && !(anchor_ == 0 && caret_ == text_.size())};
  return ShowTextContextMenu(*this, point, facts,
                             [](Element& self, std::int32_t id) { static_cast<TextBox&>(self).RunMenuCommand(id); });
}

void TextBox::RunMenuCommand(std::int32_t id) {
  // The menu's undo is routed through UndoOrDelegate, so it reaches the outer hook once the box's
  // own history is used up.
  RunTextMenuCommandOn(*this, id, [this] { UndoOrDelegate(); });
}

// ---- Geometry ----

bool TextBox::ClearButtonShown() const {
  return IsEffectivelyEnabled() && !read_only_ && clear_button_ && !text_.empty();
}

Rect TextBox::TextRect() const {
  Rect r = ContentBounds();
  if (leading_icon_) {
    // PlaceholderWidth adds the same two spacings for the icon; they have to change together.
    const float inset = ThemeMetricNumber(theme_number::kSpacing6) + ThemeMetricNumber(theme_number::kSpacing3);
    r.x += inset;
    r.width = std::max(r.width - inset, 0.0f);
  }
  if (IsEffectivelyEnabled() && !read_only_ && clear_button_ && !TextWithComposition().empty())
    r.width = std::max(r.width - ClearButtonRect().width, 0.0f);
  return r;
}

Rect TextBox::ClearButtonRect() const {
  if (!ClearButtonShown()) return {};
  const Rect c = ContentBounds();
  // The button sits flush with the right edge at full content height and is never wider than the
  // content. In a content 200 wide, a button of 24 starts at 176.
  const float w =
      std::min(std::max(ThemeMetricNumber(theme_number::kSmallControlSize), ThemeMetricNumber(theme_number::kSpacing7)),
               std::max(c.width, 0.0f));
  return {c.x + c.width - w, c.y, w, c.height};
}

Rect TextBox::ClearGlyphRect() const {
  const Rect b = ClearButtonRect();
  if (!(b.width > 0 && b.height > 0)) return {};
  // The glyph is a square: the shorter side less a margin on both sides, at least 1 and at most
  // the spacing at the end. For a 24 by 20 button with a margin of 4 and a cap of 16 it is 20 - 8
  // = 12, set in by 6 and 4 to centre it.
  const float g = std::min(std::max(std::min(b.width, b.height) - 2 * ThemeMetricNumber(theme_number::kSpacing1), 1.0f),
                           ThemeMetricNumber(theme_number::kSpacing6));
  return {b.x + (b.width - g) / 2, b.y + (b.height - g) / 2, g, g};
}

float TextBox::PlaceholderWidth() const {
  if (placeholder_.empty()) return 0;
  // The placeholder is translated first and then measured as literal text.
  float w = MeasureText(Translate(placeholder_), ThemeMetricNumber(theme_number::kFontSize), FontBold::No,
                        kMeasureWidth, 0, TextTranslation::Literal, FontItalic::No)
                .width;
  if (leading_icon_) w += ThemeMetricNumber(theme_number::kSpacing6) + ThemeMetricNumber(theme_number::kSpacing3);
  const Insets p = ResolvedPadding();
  return w + p.left + p.right + 2 * ResolvedBorderThickness();
}

float TextBox::PreferredHeight() const {
  const Insets p = ResolvedPadding();
  const float lh =
      std::max(TextLineHeight(ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 0, FontItalic::No), 1.0f);
  // A line with its padding, both borders and at least 2 units of slack, but never lower than the
  // theme's input height.
  return std::max(lh + p.top + p.bottom + 2 * ResolvedBorderThickness() + std::max(2 * UiScale(), 2.0f),
                  ThemeMetricNumber(theme_number::kInputHeight));
}

float TextBox::AlignmentOffset() const {
  const Rect r = TextRect();
  const float w = BoxTextWidth(TextWithComposition());
  // Text that fills the box to within 4 units starts at the left whatever the alignment. In a
  // width of 100, text of 60 is moved by 20 for alignment 1 and by 40 for alignment 2, while text
  // of 97 is not moved.
  if (w > r.width - 4.0f) return 0;
  const float free = std::max(r.width - w, 0.0f);
  if (alignment_ == 1) return free * 0.5f;
  if (alignment_ == 2) return free;
  return 0;
}

// This undoes the mapping in CharacterRect, which adds the same offset and subtracts the scroll;
// change both or neither.
float TextBox::TextSpaceX(float window_x) const { return window_x - TextRect().x - AlignmentOffset() + scroll_; }

// The index counts units of the shown text, composition included, so it can exceed text_.size();
// OnContextMenu clamps it before using it as a caret.
std::size_t TextBox::IndexAtX(float x) const {
  const std::wstring shown = TextWithComposition();
  if (shown.empty()) return 0;
  return NearestPrefix(shown, x, BoxTextWidth);
}

std::size_t TextBox::IndexAtXElided(float x) const {
  const std::wstring shown = TextWithComposition();
  const ElidedText& e = elided_;
  // If elided_ holds no suffix or does not fit the present text, the plain lookup is used. This
  // also keeps the subtraction below from wrapping.
  if (!(e.suffix_length > 0 && e.prefix_length < shown.size()) || e.suffix_length > shown.size())
    return IndexAtX(x);
  // The dots are split in the middle: the left half means the prefix's end, the right half the
  // suffix's start. With a prefix 30 wide and dots of 12, x 35 lies before 36 and gives at most
  // prefix_length, while x 37 gives a local x of 0 and so suffix_start.
  if (x < e.prefix_width + e.ellipsis_width * 0.5f) return std::min(e.prefix_length, IndexAtX(x));
  const std::size_t suffix_start = shown.size() - e.suffix_length;
  const float local = std::max(x - e.prefix_width - e.ellipsis_width, 0.0f);
  return suffix_start + NearestPrefix(std::wstring_view(shown).substr(suffix_start), local, BoxTextWidth);
}

// ---- Input method ----

void TextBox::SetComposition(std::wstring_view text, std::uint64_t cursor, std::uint64_t length) {
  if (!Editable()) return;
  // The composition remembers the selection it will replace; text_ itself changes only on
  // CommitText.
  const auto [start, end] = OrderedSelection();
  composition_.Update(text, cursor, length, start, end);
  Invalidate(kDirtyPaint);
}

void TextBox::CommitText(std::wstring_view text) {
  if (!Editable()) return;
  PushUndoState(UndoCoalesce::kJoinTyping);
  std::size_t start = 0;
  std::size_t end = 0;
  // An active composition decides the range by itself, because the caret may have moved since it
  // began.
  if (composition_.Active()) {
    std::tie(start, end) = composition_.Replaced(text_.size());
  } else {
    std::tie(start, end) = OrderedSelection();
  }
  Splice(start, end, text);
  // The composition is emptied before the listener is called, so the committed text is not shown
  // twice.
  composition_ = {.text = {}, .start = caret_, .end = caret_};
  NotifyChanged();
  Invalidate(kDirtyPaint);
}

void TextBox::ClearComposition() {
  if (!composition_.Active()) return;
  composition_ = {.text = {}, .start = caret_, .end = caret_};
  Invalidate(kDirtyPaint);
}

void TextBox::ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view text) {
  if (!Editable()) return;
  // CommitText would otherwise use the composition's range in place of the selection set up here.
  composition_.text.clear();
  anchor_ = std::min<std::size_t>(start, text_.size());
  // The saturating sum turns a huge count into the end of the text, where a plain sum could wrap
  // to a small index.
  caret_ = std::min(SaturatingAdd(anchor_, count), text_.size());
  CommitText(text);
}

TextRange TextBox::SelectionRange() {
  if (composition_.Active()) return composition_.Target();
  const auto [start, end] = OrderedSelection();
  return {start, end};
}

void TextBox::SetSelection(std::uint64_t anchor, std::uint64_t caret) {
  // The two ends are clamped but not sorted, so a selection with the caret in front keeps its
  // direction.
  anchor_ = std::min<std::size_t>(anchor, text_.size());
  caret_ = std::min<std::size_t>(caret, text_.size());
  history_.BreakCoalescing();
  Invalidate(kDirtyPaint);
}

CompositionSpan TextBox::CompositionRange() {
  // The largest possible start together with length 0 stands for no composition.
  if (!composition_.Active()) return {std::numeric_limits<std::uint64_t>::max(), 0};
  return {composition_.start, composition_.text.size()};
}

Rect TextBox::CharacterRect(std::uint64_t index) {
  const std::wstring shown = TextWithComposition();
  const Rect r = TextRect();
  const std::size_t i = std::min<std::size_t>(index, shown.size());
  const float p = i == 0 ? 0.0f : BoxTextWidth(std::wstring_view(shown).substr(0, i));
  const float lh =
      std::max(TextLineHeight(ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 0, FontItalic::No), 1.0f);
  const float h = std::min(r.height, lh);
  return {r.x + AlignmentOffset() + p - scroll_, r.y + std::max((r.height - h) * 0.5f, 0.0f), 1.0f,
          std::max(h, 1.0f)};
}

// While composing, this follows the end of the composition's target instead of the selection.
Rect TextBox::CaretRect() { return CharacterRect(SelectionRange().end); }

std::uint64_t TextBox::PositionFromPoint(float x) { return IndexAtX(TextSpaceX(x)); }

// With a single line only x matters, so a point above or below the text still finds an index.
std::uint64_t TextBox::PositionFromViewPoint(Point point) { return PositionFromPoint(point.x); }

std::vector<Rect> TextBox::RangeRects(std::uint64_t start, std::uint64_t count) {
  if (count == 0) return {};
  const Rect c1 = CharacterRect(start);
  const Rect c2 = CharacterRect(SaturatingAdd(start, count));
  // One rect is enough on a single line; its width is the distance between the two edges, and an
  // end past the text has already been clamped by CharacterRect.
  return {{c1.x, c1.y, std::max(c2.x - c1.x, 0.0f), c1.height}};
}

}  // namespace vx::ui
