// The text box's measuring, painting, and its pointer, key, character and
// focus handling.
#include <algorithm>
#include <cmath>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {


// Measures and paints the text box and turns pointer, key, character and focus events into caret
// moves, edits and owner callbacks. Painting is also where state is derived: it updates the
// scroll, the overflow flag and the middle-elided form, and the pointer and help-text code later
// relies on what the last paint left there. A press starts either a hold of the clear button or a
// drag selection, and the moves, release, cancel, leave or focus loss that follow continue or end
// it. Edits that write the text directly here push an undo step first and notify the owner
// afterwards.
constexpr float kPaintMeasureWidth = 1000000.0f;

// The clear button's glyph: two diagonal strokes on a 24 x 24 view box.
constexpr const char* kClearGlyph =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M6 6L18 18\"/><path d=\"M18 6L6 18\"/></svg>";

// Measured with the regular, upright theme font. The floor of 1 keeps the line, caret and
// selection rectangles from getting a zero height from the font alone.
float LineHeightOfBox() {
  return std::max(TextLineHeight(ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 0, FontItalic::No), 1.0f);
}

}  // namespace

// ---- Measuring ----

Size TextBox::OnMeasure(const SizeConstraints& c) {
  const Insets p = ResolvedPadding();
  const float border = ResolvedBorderThickness();
  const float lh = LineHeightOfBox();
  // The least height that holds one line: with a line of 16, padding of 6 above and below and a
  // border of 1 this is 16 + 12 + 2 = 30.
  const float h0 = lh + p.top + p.bottom + 2 * border;
  const Size fixed = ExplicitSize();
  const float wanted = fixed.height > 0 ? fixed.height
                                        : std::max(h0 + std::max(2 * std::round(UiScale()), 2.0f),
                                                   ThemeMetricNumber(theme_number::kInputHeight));
  // An explicit width wins even below 200. Otherwise 200 is the floor and a wider placeholder
  // widens the box; the entered text has no influence, so typing does not resize it.
  float width = 200;
  if (fixed.width > 0)
    width = fixed.width;
  else if (!placeholder_.empty())
    width = std::max(200.0f, PlaceholderWidth());
  // An explicit height below h0 is raised to h0 so that the line still fits, for example 20
  // becomes 30. The constraints are applied last and can still override both sizes.
  return c.Clamp({width, std::max(h0, wanted)});
}

Size TextBox::MinimumSize() {
  Size stored = Element::MinimumSize();
  const Insets p = ResolvedPadding();
  // An explicit height plays no part here: this is the theme's input height or one padded line
  // with some slack, whichever is larger, and it can only raise the base class's minimum.
  const float h =
      std::max(LineHeightOfBox() + p.top + p.bottom + 2 * ResolvedBorderThickness() + std::max(2 * UiScale(), 2.0f),
               ThemeMetricNumber(theme_number::kInputHeight));
  stored.height = std::max(stored.height, h);
  return stored;
}

// Keeps the height rule of MinimumSize but gives up any minimum width, so the width can be set
// from elsewhere.
Size TextBox::AnchoredMinimumSize() { return {0, MinimumSize().height}; }

// ---- Painting ----

void TextBox::OnPaintBackground(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const bool focused = HasFocusFlag();
  const bool editable = enabled && !read_only_;
  ChromeElementArgs args;
  args.Bounds = Bounds();
  args.Radius = ResolvedCornerRadius();
  // Only an editable box gets the wider focus stroke. A focused read-only box keeps the normal
  // width, though its state still carries the focused flag.
  args.StrokeWidth =
      ThemeMetricNumber(editable && focused ? theme_number::kFocusRingWidth : theme_number::kBorderWidth);
  args.Elevation = editable ? 1 : 0;
  std::uint16_t state = IsHovered() ? kChromeHot : 0;
  // The order matters: a box that is both disabled and read-only must look disabled.
  if (!enabled) {
    args.Fill = ThemeColorNumber(theme_number::kControlBackground);
    args.Stroke = ThemeColorNumber(theme_number::kBorderDisabled);
    state |= kChromeDisabled;
  } else if (read_only_) {
    args.Fill = ThemeColorNumber(theme_number::kControlBackgroundAlt);
    args.Stroke = ThemeColorNumber(theme_number::kBorderStrong);
  } else {
    args.Fill = ThemeColorNumber(theme_number::kFieldBackground);
    args.Stroke = ThemeColorNumber(focused ? theme_number::kFocusBorder
                                           : (IsHovered() ? theme_number::kTextMuted : theme_number::kBorder));
  }
  if (focused) state |= kChromeFocused;
  args.State = state;
  CurrentChromePainter().Paint(renderer, ChromeElement::Field, args);
  // The glow is drawn over the finished field. A read-only box still gets it, a disabled one does
  // not.
  if (!enabled || border_effect_ != 1) return;
  const bool animate = MotionEnabled() && !IsHighContrast();
  // The phase is the clock in seconds, so 1500 ms gives 1.5. With motion off or high contrast on
  // it stays 0 and the glow stands still.
  const float phase = animate ? static_cast<float>(static_cast<double>(Now()) / 1000.0) : 0.0f;
  renderer.StrokeRoundedRectGlow(Bounds(), args.Radius, phase, 2 * UiScale());
  // Each animated paint asks for the next one, which keeps the glow running. Without animation no
  // request is made, so a still glow costs no repaints.
  if (animate) RequestRedraw();
}

void TextBox::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const bool focused = HasFocusFlag();
  const Color text_colour = ThemeColorNumber(
      !enabled ? theme_number::kTextDisabled : (read_only_ ? theme_number::kTextSecondaryAlt : theme_number::kText));
  const Color secondary = ThemeColorNumber(enabled ? theme_number::kTextMuted : theme_number::kTextDisabled);
  const float size = ThemeMetricNumber(theme_number::kFontSize);
  // Every position below comes from measuring a prefix with this function. The huge width limit
  // keeps long text on one line, and the literal flag matches the style the text is drawn with, so
  // caret and selection line up with the glyphs.
  auto width = [&](std::wstring_view s) {
    return s.empty() ? 0.0f
                     : renderer.MeasureText(s, size, FontBold::No, kPaintMeasureWidth, 0, FontItalic::No,
                                            Renderer::Literal::Yes)
                           .width;
  };
  const Rect content = ContentBounds();
  if (leading_icon_) {
    const float side = ThemeMetricNumber(theme_number::kSpacing6);
    const int tint =
        focused ? theme_number::kTextSecondary : (enabled ? theme_number::kTextMuted : theme_number::kTextDisabled);
    renderer.DrawIcon(leading_icon_, {content.x, content.y + (content.height - side) / 2, side, side},
                      ThemeColorNumber(tint));
  }
  const Rect r = TextRect();
  const float lh = LineHeightOfBox();
  // A line taller than the text rectangle is cut to its height; a shorter one is centred. With a
  // height of 30 and a line of 16 it starts 7 below the top.
  const float line_h = std::min(lh, r.height);
  const float line_y = r.y + std::max((r.height - line_h) * 0.5f, 0.0f);
  // Reset on every paint so that a stale elided form cannot be used for hit testing once the text
  // fits, gains focus or changes its overflow mode.
  elided_ = {};
  renderer.PushClip(r);
  std::wstring shown = TextWithComposition();
  Renderer::TextStyle style;
  style.size = size;
  style.valign = kTextAlignCentre;
  style.literal = Renderer::Literal::Yes;
  const bool caret_visible = enabled && focused && caret_shown_ && !read_only_;
  if (shown.empty()) {
    // Nothing can be scrolled or cut off without text, and HelpText must not see an overflow left
    // from earlier text.
    scroll_ = 0;
    overflowed_ = false;
    Renderer::TextStyle placeholder_style = style;
    placeholder_style.halign = static_cast<std::int32_t>(alignment_);
    placeholder_style.literal = Renderer::Literal::No;
    renderer.DrawText(placeholder_, r, secondary, placeholder_style);
    if (caret_visible) {
      const float offset = alignment_ == 1 ? r.width * 0.5f : (alignment_ == 2 ? r.width : 0.0f);
      CurrentChromePainter().Paint(renderer, ChromeElement::Caret,
                                   {.Bounds = {r.x + offset + 1.0f, line_y, 1.0f, line_h},
                                    .State = kChromeFocused,
                                    .Fill = ThemeColorNumber(theme_number::kAccent)});
    }
  } else {
    // During composition the caret sits at the end of the composition's target. The clamp keeps
    // the prefix within the shown text.
    const std::size_t caret_index =
        std::min<std::size_t>(composition_.Active() ? composition_.Target().end : caret_, shown.size());
    const float caret_x = width(std::wstring_view(shown).substr(0, caret_index));
    const float full = width(shown);
    // Four units stay free at the right, so a text counts as overflowing slightly before it fills
    // the rectangle: at a width of 100, a text of 98 already overflows.
    const float available = r.width - 4.0f;
    overflowed_ = full > available;
    float offset = 0;
    float ellipsis = 0;
    bool elided = false;
    if (!overflowed_) {
      // With a rectangle of 100 and a text of 60, 40 is free: centring shifts the text by 20, end
      // alignment by 40. Overflowing text ignores the alignment.
      const float free = std::max(r.width - full, 0.0f);
      offset = alignment_ == 1 ? free * 0.5f : (alignment_ == 2 ? free : 0.0f);
      scroll_ = 0;
    } else if (focused) {
      // Scrolls only as far as needed to show the caret. At a width of 100 and scroll 0, a caret
      // at 150 gives scroll 54 and appears at 96; moving it back to 50 gives scroll 46 and it
      // appears at 4.
      if (caret_x - scroll_ > available) scroll_ = caret_x - r.width + 4.0f;
      if (caret_x < scroll_) scroll_ = std::max(caret_x - 4.0f, 0.0f);
    } else if (overflow_mode_ == TextElideMode::ShowEnd) {
      ellipsis = width(L"...") + ThemeMetricNumber(theme_number::kSpacing1);
      scroll_ = std::max(full - std::max(r.width - ellipsis, 0.0f) + 4.0f, 0.0f);
    } else if (overflow_mode_ == TextElideMode::Middle) {
      scroll_ = 0;
      // From here on the shown text is the shortened one, so indices into the full text no longer
      // match it. The elided flag keeps the selection and composition marks from being drawn with
      // them.
      elided_ = ElideMiddle(shown, std::max(available, 0.0f), width);
      shown = elided_.text;
      elided = true;
    } else {
      scroll_ = 0;
    }
    const float origin = r.x + offset - scroll_;
    Rect selection{};
    // Caret and anchor index the committed text, not the text with the composition spliced in, so
    // the selection is left out while a composition is active.
    if (!elided && !composition_.Active() && caret_ != anchor_) {
      const auto [start, end] = OrderedSelection();
      const float xs = width(std::wstring_view(shown).substr(0, std::min(start, shown.size())));
      const float xe = width(std::wstring_view(shown).substr(0, std::min(end, shown.size())));
      selection = {origin + xs, line_y, std::max(xe - xs, 1.0f), line_h};
      CurrentChromePainter().Paint(renderer, ChromeElement::EditArea,
                                   {.Bounds = selection,
                                    .State = kChromeSelected,
                                    .Fill = WithAlpha(ThemeColorNumber(theme_number::kAccentMuted), 0.55f)});
    } else if (!elided && composition_.Active()) {
      const std::size_t start = std::min(composition_.start, shown.size());
      const float x0 = width(std::wstring_view(shown).substr(0, start));
      const float cw = width(composition_.text);
      // The whole composition is underlined; only a non-zero target inside it also gets the
      // selection look.
      renderer.FillRect({origin + x0, line_y + line_h - 2.0f, std::max(cw, 1.0f), 1.5f},
                        ThemeColorNumber(theme_number::kAccent));
      if (composition_.target != 0) {
        const TextRange target = composition_.Target();
        const std::size_t t0 = std::min<std::size_t>(target.start, shown.size());
        const std::size_t t1 = std::min<std::size_t>(target.end, shown.size());
        const float xs = width(std::wstring_view(shown).substr(0, t0));
        const float xe = width(std::wstring_view(shown).substr(0, t1));
        selection = {origin + xs, line_y, std::max(xe - xs, 1.0f), line_h};
        CurrentChromePainter().Paint(renderer, ChromeElement::EditArea,
                                     {.Bounds = selection,
                                      .State = kChromeSelected,
                                      .Fill = WithAlpha(ThemeColorNumber(theme_number::kAccentMuted), 0.55f)});
      }
    }
    // The box reaches at least to the right edge of the text rectangle and is never narrower than
    // the text plus 4. The clip pushed above does the actual cutting.
    const Rect text_box{origin, r.y, std::max(full + 4.0f, r.width - offset + scroll_), r.height};
    renderer.DrawText(shown, text_box, text_colour, style);
    if (selection.width > 0 && selection.height > 0 && enabled) {
      // The whole text is drawn again in the selection colour, clipped to the selection. Drawing
      // it at the same origin keeps the glyphs in place, where drawing only the selected piece
      // could shift them.
      renderer.PushClip(selection);
      renderer.DrawText(shown, text_box, ThemeColorNumber(theme_number::kTextOnSelection), style);
      renderer.PopClip();
    }
    if (caret_visible) {
      CurrentChromePainter().Paint(renderer, ChromeElement::Caret,
                                   {.Bounds = {origin + caret_x, line_y, 1.0f, line_h},
                                    .State = kChromeFocused,
                                    .Fill = ThemeColorNumber(theme_number::kAccent)});
    }
    if (ellipsis > 0) {
      // The text runs on underneath, so the patch is filled with the field's own background before
      // the dots are drawn. Its colour choice must match OnPaintBackground.
      renderer.FillRect({r.x, r.y, ellipsis, r.height},
                        ThemeColorNumber(!enabled ? theme_number::kControlBackground
                                                  : (read_only_ ? theme_number::kControlBackgroundAlt
                                                                : theme_number::kFieldBackground)));
      renderer.DrawText(L"...", {r.x, r.y, ellipsis, r.height}, text_colour, style);
    }
  }
  // The clip must go before the clear button is drawn, because the text rectangle leaves out the
  // button's width.
  renderer.PopClip();
  if (ClearButtonShown()) {
    const Rect g = ClearGlyphRect();
    const float grow = ThemeMetricNumber(theme_number::kSpacing1);
    const Rect back{g.x - grow, g.y - grow, g.width + 2 * grow, g.height + 2 * grow};
    if (clear_held_ && pointer_over_held_)
      renderer.FillRoundedRect(back, ThemeMetricNumber(theme_number::kRadiusSmall),
                               ThemeColorNumber(theme_number::kSelectionBackground));
    else if (clear_hovered_)
      renderer.FillRoundedRect(back, ThemeMetricNumber(theme_number::kRadiusSmall),
                               ThemeColorNumber(theme_number::kHoverBackground));
    renderer.DrawIcon(kClearGlyph, g, clear_hovered_ ? ThemeColorNumber(theme_number::kText) : secondary);
  }
}

// ---- Pointer ----

void TextBox::SetClearHover(bool hovered) {
  // Pointer moves call this repeatedly, so a repaint is requested only when the state changes.
  if (hovered == clear_hovered_) return;
  clear_hovered_ = hovered;
  Invalidate(kDirtyPaint);
}

bool TextBox::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  // Read before Focus() changes it: the user pressed on the text as it was painted without focus,
  // which may have been the middle-elided form.
  const bool was_focused = HasFocusFlag();
  Focus();
  if (ClearButtonRect().Contains(event.position)) {
    clear_hovered_ = clear_held_ = pointer_over_held_ = true;
    Invalidate(kDirtyPaint);
    return true;
  }
  clear_held_ = pointer_over_held_ = false;
  const float x = TextSpaceX(event.position.x);
  const bool use_elided =
      !was_focused && overflowed_ && overflow_mode_ == TextElideMode::Middle && elided_.suffix_length > 0;
  const std::size_t index = use_elided ? IndexAtXElided(x) : IndexAtX(x);
  // Shift keeps the anchor and extends the selection; a plain press puts both ends at the index,
  // and the drag then moves only the caret.
  MoveCaret(index, (event.modifiers & kModShift) ? Extend::Yes : Extend::No);
  selecting_ = true;
  Invalidate(kDirtyPaint);
  return true;
}

bool TextBox::OnPointerMove(const PointerEvent& event) {
  const bool over = ClearButtonRect().Contains(event.position);
  if (clear_held_) {
    // The button stays held when the pointer slides off it, and only its look changes. Sliding
    // back on restores the pressed look, and a release elsewhere clears nothing.
    if (over != pointer_over_held_ || over != clear_hovered_) {
      pointer_over_held_ = clear_hovered_ = over;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (selecting_) {
    // The displayed text can be longer than the committed text while a composition is spliced in,
    // so the index is clamped to the committed length.
    caret_ = std::min(IndexAtX(TextSpaceX(event.position.x)), text_.size());
    Invalidate(kDirtyPaint);
    return true;
  }
  SetClearHover(over);
  return false;
}

bool TextBox::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1) return false;
  if (clear_held_) {
    // Evaluated before the flags are reset on the next line, as it depends on one of them.
    const bool clear = pointer_over_held_ && ClearButtonRect().Contains(event.position);
    clear_held_ = pointer_over_held_ = false;
    clear_hovered_ = ClearButtonRect().Contains(event.position);
    if (clear) {
      // The undo step has to be taken while the text is still there. An empty text adds no step,
      // since there would be nothing to restore.
      if (!text_.empty()) PushUndoState(UndoCoalesce::kNewStep);
      text_.clear();
      caret_ = anchor_ = 0;
      scroll_ = 0;
      NotifyChanged();
    }
    Invalidate(kDirtyPaint);
    return true;
  }
  if (!selecting_) return false;
  selecting_ = false;
  return true;
}

bool TextBox::OnPointerCancel(const PointerEvent&) {
  // Reports whether a hold or drag was really ended, so a cancel that concerns nothing here goes
  // on unhandled. The hover state is left alone.
  const bool any = clear_held_ || pointer_over_held_ || selecting_;
  clear_held_ = pointer_over_held_ = selecting_ = false;
  if (any) Invalidate(kDirtyPaint);
  return any;
}

bool TextBox::OnPointerLeave(const PointerEvent&) {
  // Leaving ends neither a hold nor a drag selection: both flags stay set, and OnPointerMove picks
  // them up again when moves arrive.
  if (clear_hovered_ || pointer_over_held_) {
    clear_hovered_ = pointer_over_held_ = false;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool TextBox::OnPointerDoubleClick(const PointerEvent& event) {
  if (event.button != 1) return false;
  // Two clicks select the word at the pointer, three or more the whole text. An empty text has no
  // word, so it takes the second path too.
  if (event.click_count < 3 && !text_.empty()) {
    const std::size_t index = PositionFromViewPoint(event.position);
    const auto [start, end] = WordRangeAt(text_, index);
    anchor_ = start;
    caret_ = end;
  } else {
    SelectAll();
  }
  Invalidate(kDirtyPaint);
  return true;
}

std::uint32_t TextBox::CursorAt(Point point, std::uint32_t) {
  if (!IsEffectivelyEnabled()) return kCursorArrow;
  if (ClearButtonRect().Contains(point)) return kCursorHand;
  return kCursorIBeam;
}

std::wstring_view TextBox::HelpText(Point point) {
  const std::wstring_view own = Element::HelpText(point);
  if (!own.empty()) return own;
  // Offers the full text when the last paint could not show all of it. The returned view points
  // into the member, so it is valid only until the text changes.
  if (overflowed_ && !text_.empty()) return text_;
  return {};
}

// ---- Keys and characters ----

bool TextBox::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const std::uint32_t key = event.virtual_key;
  if (key == kKeyEscape && onEscape) {
    // Called through a copy so that the handler may replace or clear onEscape while it runs. If it
    // returns false, the key goes through the handling below.
    const std::function<bool()> escape = onEscape;
    if (escape()) return true;
  }
  // Ctrl together with Alt does not count as Ctrl, because AltGr arrives as that pair on Windows
  // and must not trigger shortcuts.
  const bool ctrl = (event.modifiers & kModCtrl) && !(event.modifiers & kModAlt);
  const bool shift = (event.modifiers & kModShift) != 0;
  const Extend extend = shift ? Extend::Yes : Extend::No;
  if (ctrl) {
    if (key == kKeyA) {
      SelectAll();
      return true;
    }
    if (key == kKeyZ && !shift) {
      // A read-only box consumes the key without undoing anything, so the shortcut does not travel
      // on to another handler.
      if (!read_only_) UndoOrDelegate();
      return true;
    }
    if ((key == kKeyZ && shift) || key == kKeyY) {
      if (!read_only_) Redo();
      return true;
    }
    if (key == kKeyC) {
      Copy();
      return true;
    }
    if (key == kKeyX) {
      Cut();
      return true;
    }
  }
  // Select all, copy and cut were dealt with above. Of the rest a read-only box takes only caret
  // movement; Enter, Ctrl+V and the deleting keys are reported as unhandled.
  if (read_only_ && key != kKeyHome && key != kKeyEnd && key != kKeyLeft && key != kKeyRight) return false;
  if (ctrl && (key == kKeyLeft || key == kKeyRight)) {
    MoveCaret(key == kKeyLeft ? PreviousWordBoundary(text_, caret_) : NextWordBoundary(text_, caret_), extend);
    return true;
  }
  if (key == kKeyBackspace || key == kKeyDelete) {
    const bool back = key == kKeyBackspace;
    // DeleteSelection brings its own undo step, callback and repaint. The branch below does these
    // itself, because a plain deletion asks for a step that can join the typing before it.
    if (ctrl && HasSelection()) {
      DeleteSelection();
    } else if (HasSelection()) {
      PushUndoState(UndoCoalesce::kJoinTyping);
      EraseSelection();
      NotifyChanged();
      Invalidate(kDirtyPaint);
    } else if (back && caret_ > 0) {
      RemoveRange(ctrl ? PreviousWordBoundary(text_, caret_) : PreviousCodePointIndex(text_, caret_), caret_);
    } else if (!back && caret_ < text_.size()) {
      RemoveRange(caret_, ctrl ? NextWordBoundary(text_, caret_) : NextCodePointIndex(text_, caret_));
    }
    // Consumed even when there was nothing to remove, such as Backspace at index 0.
    return true;
  }
  // Alt with an arrow is left to others. Ctrl+Alt with an arrow passes this test and moves the
  // caret like a plain arrow.
  if ((key == kKeyLeft || key == kKeyRight) && (event.modifiers & kModAlt) && !(event.modifiers & kModCtrl))
    return false;
  if (key == kKeyLeft || key == kKeyRight) {
    const auto [start, end] = OrderedSelection();
    // Without Shift an arrow first collapses the selection to its near end instead of stepping:
    // with 2 to 5 selected, Left goes to 2 and Right to 5.
    if (!shift && HasSelection())
      MoveCaret(key == kKeyLeft ? start : end, Extend::No);
    else
      MoveCaret(key == kKeyLeft ? PreviousCodePointIndex(text_, caret_) : NextCodePointIndex(text_, caret_), extend);
    return true;
  }
  if (key == kKeyHome || key == kKeyEnd) {
    MoveCaret(key == kKeyHome ? 0 : text_.size(), extend);
    return true;
  }
  if (key == kKeyEnter) {
    if (onSubmit) {
      const std::function<void()> submit = onSubmit;
      submit();
    }
    // Enter is consumed even when no submit callback is set.
    return true;
  }
  if (ctrl && key == kKeyV) {
    Paste();
    return true;
  }
  return false;
}

bool TextBox::OnChar(const KeyEvent& event) {
  if (read_only_ || !IsEffectivelyEnabled()) return false;
  const wchar_t unit = event.character;
  // Backspace (0x08), Enter (0x0D) and Ctrl+letter also arrive as characters on Windows. They
  // belong to OnKeyDown, so they are swallowed here instead of being inserted.
  if (unit < 0x20 || unit == 0x7F) return true;
  InsertTyped(unit);
  return true;
}

// ---- Focus ----

void TextBox::OnGotFocus() { Invalidate(kDirtyPaint); }

void TextBox::OnLostFocus() {
  // Without this a later pointer move would go on extending a selection whose press is long over.
  clear_held_ = pointer_over_held_ = selecting_ = false;
  if (composition_.Active()) {
    // The copy keeps the view passed to CommitText independent of the composition, which may
    // change during the commit.
    const std::wstring pending = composition_.text;
    CommitText(pending);
  }
  Invalidate(kDirtyPaint);
  // Runs last, so the owner sees the text with the pending composition already handed to
  // CommitText.
  if (onFocusLost) {
    const std::function<void()> lost = onFocusLost;
    lost();
  }
}

}  // namespace vx::ui
