// The combo box's selection, list menu, measuring, painting and input, and
// the path field's kind, arrangement and forwarding closures.
#include "toolkit/controls/combo_box.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {


// Three small circles in a row.
constexpr const char* kBrowseIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"5\" cy=\"12\" r=\"1\"/><circle cx=\"12\" cy=\"12\" r=\"1\"/>"
    "<circle cx=\"19\" cy=\"12\" r=\"1\"/></svg>";

// Applies the upper limit alone: a width of 160 under a maximum of 120 becomes 120, while a
// smaller value passes through untouched.
float ClampedToMaximum(float value, float maximum) { return std::min(value, maximum); }

}  // namespace

// ---- Combo box ----

ComboBox::ComboBox() {
  SetFocusable(true);
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusSmall));
  // Binds only the border width to the theme. The border colour depends on the enabled, focus and
  // open states, so OnPaintBackground picks it at each paint.
  SetBorderSelectors(nullptr, ThemeMetricNumberField(theme_number::kBorderWidth));
  SetPaddingSelectors(ThemeMetricNumberField(theme_number::kSpacing3), nullptr,
                      ThemeMetricNumberField(theme_number::kSpacing2), nullptr);
  Invalidate(kDirtyMeasure);
}

ComboBox::~ComboBox() {
  type_ahead_.prefix.clear();
  placeholder_.clear();
  items_.clear();
  onSelectionChanged = nullptr;
}

// The selection is kept by position, not by text. With index 2 selected, a new list of three items
// keeps 2 even if that item now reads differently, and a list of two drops the selection to -1.
// Neither case runs onSelectionChanged, so an owner that mirrors the selection must read it again
// after replacing the items.
void ComboBox::SetItems(std::vector<std::wstring> items) {
  if (items == items_) return;
  items_ = std::move(items);
  if (selected_ >= static_cast<int>(items_.size())) selected_ = -1;
  Invalidate(kDirtyAll);
}

// An index outside the list means no selection, so it is turned into -1 before the comparison;
// clearing an already empty selection therefore does nothing. The new value is stored before the
// callback runs, so a callback that asks the box sees the new selection, and nothing of the box is
// touched after it.
void ComboBox::SetSelectedIndex(int index, bool notify) {
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == selected_) return;
  selected_ = index;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) onSelectionChanged(index);
}

void ComboBox::SetPlaceholder(std::wstring placeholder) {
  if (placeholder == placeholder_) return;
  placeholder_ = std::move(placeholder);
  Invalidate(kDirtyPaint);
}

std::wstring ComboBox::SelectedItemText() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return {};
  return items_[selected_];
}

void ComboBox::OpenList(bool press_held) {
  // An empty list, a disabled box, or a box with neither a window nor a substitute host opens
  // nothing and leaves open_ as it was.
  if (!IsEffectivelyEnabled() || (!WindowOf() && !SubstituteHost()) || items_.empty()) return;
  std::vector<MenuItem> menu;
  menu.reserve(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Menu ids are the item index plus one, so item 0 has id 1 and id 0 stays free to mean no
    // choice. ApplyChoice takes the one off again, so the two must change together.
    MenuItem item(static_cast<std::int32_t>(i) + 1, items_[i]);
    item.checked = static_cast<int>(i) == selected_;
    // A literal box shows its items exactly as stored, here as well as in OnPaint, MinimumSize and
    // AccessibleItemName.
    item.translate = !literal;
    menu.push_back(std::move(item));
  }
  // The choice may arrive after the owner has dropped the box (a headless
  // host answers later; a window's menu session may run the owner's code),
  // so it holds the box only weakly; the box itself stays alive while its
  // own menu call runs.
  const std::shared_ptr<Element> self = weak_from_this().lock();
  // A box that no shared pointer owns yields an empty weak pointer here, and a choice from its
  // menu is then dropped.
  std::weak_ptr<Element> weak = self;
  // Set before the menu call because OnPaintBackground draws the focus border and the pressed
  // state from it while the list is showing.
  open_ = true;
  Invalidate(kDirtyPaint);
  const Rect& b = Bounds();
  // The list hangs from the lower left corner of the box. The callback locks the weak pointer for
  // as long as ApplyChoice runs, so the box survives even if onSelectionChanged makes the owner
  // let go of it.
  ShowPopupMenu({b.x, b.y + b.height}, std::move(menu),
                [weak](int id) {
                  if (auto box = weak.lock()) static_cast<ComboBox&>(*box).ApplyChoice(id);
                },
                press_held ? 1 : 0, b);
  // Safe to write after the menu call because self still holds a shared box, whatever the owner's
  // code released in the meantime.
  open_ = false;
}

// Turns a menu id back into an index and checks it against the present items, since the list may
// have been replaced after the menu was built. With three items left, id 3 selects index 2, while
// id 5 becomes -1 and clears the selection. An id of zero or less leaves the selection alone, and
// choosing the selected item again sends no callback.
void ComboBox::ApplyChoice(int id) {
  open_ = false;
  if (id > 0) {
    const int index = id - 1 < static_cast<int>(items_.size()) ? id - 1 : -1;
    if (index != selected_) {
      selected_ = index;
      Invalidate(kDirtyPaint);
      if (onSelectionChanged) onSelectionChanged(index);
    }
  }
  // Asked for even when the selection did not change, because clearing open_ alters the border,
  // the pressed state and the elevation.
  Invalidate(kDirtyPaint);
}

std::uint32_t ComboBox::AccessibleItemCount() { return static_cast<std::uint32_t>(items_.size()); }
std::wstring ComboBox::AccessibleItemName(std::uint32_t index) {
  if (index >= items_.size()) return {};
  return literal ? items_[index] : Translate(items_[index]);
}
bool ComboBox::IsAccessibleItemSelectable(std::uint32_t index) { return index < items_.size(); }
// Goes through SetSelectedIndex with notify, so a choice made by assistive technology reaches the
// owner as a user's choice does. The result is true for a valid item even if it was already
// selected.
bool ComboBox::SelectAccessibleItem(std::uint32_t index) {
  if (index >= items_.size()) return false;
  SetSelectedIndex(static_cast<int>(index), true);
  return true;
}
bool ComboBox::IsAccessibleItemSelected(std::uint32_t index) { return static_cast<int>(index) == selected_; }

float ComboBox::BorderWidth() const { return ResolvedBorderThickness(); }

// Measures every item and the placeholder rather than the current text, so the width does not jump
// as the selection changes. With no text to measure, the base minimum stands.
Size ComboBox::MinimumSize() {
  Size size = Element::MinimumSize();
  const float text_size = ThemeMetricNumber(theme_number::kFontSize);
  // The text is measured in the form it is drawn in: items follow the literal flag, while the
  // placeholder is translated in either case.
  const TextTranslation items_translation = literal ? TextTranslation::Literal : TextTranslation::Translate;
  float widest = 0;
  for (const std::wstring& item : items_)
    widest = std::max(widest, MeasureText(item, text_size, FontBold::No, 1e6f, 0, items_translation, FontItalic::No).width);
  if (!placeholder_.empty())
    widest = std::max(widest,
                      MeasureText(placeholder_, text_size, FontBold::No, 1e6f, 0, TextTranslation::Translate,
                                  FontItalic::No).width);
  if (widest > 0) {
    const Insets padding = ResolvedPadding();
    // The spacing added here is the arrow's square, the same amount OnPaint takes from the text
    // width. If the widest text is 80, the arrow 24, the padding 8 on both sides and the border 1,
    // the minimum is 80 + 24 + 16 + 2 = 122.
    size.width = std::max(size.width, widest + ThemeMetricNumber(theme_number::kSpacing6) + padding.left +
                                          padding.right + 2 * BorderWidth());
  }
  return size;
}

Size ComboBox::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const float explicit_width = ExplicitSize().width;
  // An explicit width is taken as it is, even below the minimum. Otherwise the box is at least 160
  // units at the current scale, or wider if its longest text needs it.
  const float width = explicit_width > 0 ? explicit_width : std::max(160 * s, MinimumSize().width);
  const Insets padding = ResolvedPadding();
  const float line =
      std::max(TextLineHeight(ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 0, FontItalic::No), 1.0f);
  // Adds slack to the text line that grows with the rounded scale but is never below 2: a scale of
  // 1.25 gives 2 and a scale of 1.5 gives 4. The theme's row height is the floor for the sum.
  const float height =
      std::max(line + padding.top + padding.bottom + 2 * BorderWidth() + std::max(2 * std::round(s), 2.0f),
               ThemeMetricNumber(theme_number::kRowHeight));
  return {ClampedToMaximum(width, c.max_width), ClampedToMaximum(height, c.max_height)};
}

void ComboBox::OnPaintBackground(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const bool focus_or_open = IsFocusVisible() || open_;
  // The disabled state outranks hover here, and outranks focus and the open list in the border
  // choice below.
  const int fill = !enabled ? theme_number::kControlBackground
                            : (IsHovered() ? theme_number::kHoverBackground : theme_number::kFieldBackground);
  const int border =
      !enabled ? theme_number::kBorderDisabled : (focus_or_open ? theme_number::kFocusBorder : theme_number::kBorder);
  // Written only on a change: each write asks for another paint.
  const auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  const Color fill_colour = ThemeColorNumber(fill);
  const Color border_colour = ThemeColorNumber(border);
  if (!same(Style().background, fill_colour)) SetBackground(fill_colour);
  // Hands the stored thickness back unchanged, so that only the colour is altered.
  if (!same(Style().border, border_colour)) SetBorder(border_colour, Style().border_thickness);
  std::uint16_t state = 0;
  if (!enabled) state |= kChromeDisabled;
  if (IsHovered()) state |= kChromeHot;
  if (focus_or_open) state |= kChromeFocused;
  if (open_) state |= kChromePressed;
  // Reads the fill and border back through the resolved style, so the writes above have to come
  // first or this paint would show the previous state's colours. The box is raised only while it
  // is enabled and closed.
  CurrentChromePainter().Paint(renderer, ChromeElement::Field,
                               {.Bounds = Bounds(), .State = state, .Direction = 0,
                                .Fill = ResolvedBackground(), .Stroke = ResolvedBorderColor(),
                                .StrokeWidth = ResolvedBorderThickness(), .Radius = ResolvedCornerRadius(),
                                .Inset = 0, .Elevation = static_cast<std::uint8_t>(enabled && !open_ ? 1 : 0)});
}

// Splits the content into the text and a square for the arrow at the right end. With a content
// width of 100 and a square of 24, the text gets 76 and the arrow starts at 76; in a height of 32
// the arrow's top is 4 below the content's top.
void ComboBox::OnPaint(Renderer& renderer) {
  const Rect c = ContentBounds();
  const float a = ThemeMetricNumber(theme_number::kSpacing6);
  const bool enabled = IsEffectivelyEnabled();
  const bool placeholder = selected_ < 0;
  const std::wstring text = placeholder ? placeholder_ : SelectedItemText();
  const Color colour = ThemeColorNumber(!enabled ? theme_number::kTextDisabled
                                                 : (placeholder ? theme_number::kTextMuted : theme_number::kText));
  const Rect text_rect{c.x, c.y, std::max(c.width - a, 0.0f), c.height};
  const bool literal_text = literal && !placeholder;
  // The renderer's translation switch outlives this call, so its earlier value is saved and put
  // back after the text; otherwise whatever is drawn next would go untranslated too.
  const bool translating = renderer.TranslatesText();
  if (literal_text) renderer.SetTranslateText(false);
  renderer.DrawText(text, text_rect, colour,
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::No,
                     .halign = kTextAlignStart,
                     .valign = kTextAlignCentre,
                     .ellipsis = true,
                     .font = 0});
  if (literal_text) renderer.SetTranslateText(translating);
  ChromePainter& painter = CurrentChromePainter();
  // Painted after the text and before the arrow, over the text's rectangle only. The arrow shows
  // the disabled state through its own colour.
  if (!enabled && text_rect.width > 0 && text_rect.height > 0)
    painter.Paint(renderer, ChromeElement::DisabledOverlay,
                  {.Bounds = text_rect,
                   .State = kChromeDisabled,
                   .Direction = 0,
                   .Fill = ThemeColorNumber(theme_number::kControlBackground)});
  painter.Paint(renderer, ChromeElement::ArrowDown,
                {.Bounds = {c.x + c.width - a, c.y + c.height / 2 - a / 2, a, a},
                 .State = enabled ? std::uint16_t{0} : kChromeDisabled,
                 .Direction = 0,
                 .Fill = kNoColour,
                 .Stroke = ThemeColorNumber(enabled ? theme_number::kTextSecondary : theme_number::kTextDisabled),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                 .Radius = 0});
}

// The navigation keys change the selection without opening the list, do not wrap, and report true
// even when there is nowhere to go.
bool ComboBox::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const int count = static_cast<int>(items_.size());
  switch (event.virtual_key) {
    case kKeyEnter:
    case kKeySpace: OpenList(false); return true;
    case kKeyHome:
      if (count > 0) SetSelectedIndex(0, true);
      return true;
    case kKeyEnd:
      if (count > 0) SetSelectedIndex(count - 1, true);
      return true;
    case kKeyUp:
      if (selected_ >= 1) SetSelectedIndex(selected_ - 1, true);
      return true;
    case kKeyDown:
      // With no selection, -1 + 1 is 0, so Down picks the first item of a list that has one.
      if (selected_ + 1 < count) SetSelectedIndex(selected_ + 1, true);
      return true;
    default: return false;
  }
}

bool ComboBox::OnChar(const KeyEvent& event) {
  const wchar_t ch = event.character;
  // Control characters are refused, and a space counts only once a prefix has begun, so it can
  // continue a search such as "New York" but never start one.
  if (!IsEffectivelyEnabled() || items_.empty() || ch < 32 || ch == 127 || (ch == L' ' && type_ahead_.prefix.empty()))
    return false;
  const int match = type_ahead_.Match(ch, selected_, static_cast<int>(items_.size()),
                                      [this](int i) { return items_[static_cast<std::size_t>(i)]; });
  // A character without a match keeps the selection and is still reported as handled.
  if (match >= 0) SetSelectedIndex(match, true);
  return true;
}

void ComboBox::OnLostFocus() {
  // Ends the running search, so typing after the focus returns begins a new prefix instead of
  // extending the old one.
  type_ahead_.prefix.clear();
  type_ahead_.last_key_time = 0;
  Element::OnLostFocus();
}

bool ComboBox::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  // Takes the focus before the menu call, which may run the owner's code before it returns.
  Focus();
  OpenList(true);
  return true;
}

bool ComboBox::OnPointerWheel(const PointerEvent& event) {
  const bool inside = Bounds().Contains(event.position);
  const float delta = event.precise ? event.precise_delta : event.wheel_notches;
  // Only a wheel turn with Ctrl over the box changes the selection; a plain turn returns false.
  // Each refused event also discards the stored fraction, so an abandoned turn cannot add to a
  // later one.
  if (!IsEffectivelyEnabled() || items_.empty() || (event.modifiers & kModCtrl) == 0 || !inside || delta == 0) {
    wheel_remainder_ = 0;
    return false;
  }
  const int steps = WheelSteps(event, wheel_remainder_);
  // A turn too small for a whole step is still reported as handled.
  if (steps == 0) return true;
  // Positive steps move towards the start of the list, and the result stops at both ends: from
  // index 2 of four items, steps of -3 give 5, held to 3. No selection counts as index 0, so one
  // step down from there selects index 1 and one step up selects index 0.
  const int index = std::clamp(std::max(selected_, 0) - steps, 0, static_cast<int>(items_.size()) - 1);
  if (index != selected_) SetSelectedIndex(index, true);
  return true;
}

std::uint32_t ComboBox::CursorAt(Point, std::uint32_t) {
  return IsEffectivelyEnabled() ? kCursorHand : kCursorArrow;
}

// ---- Path field ----

PathField::PathField(PathFieldKind kind) : kind_(kind) {
  SetPadding({0, 0, 0, 0});
  text_box_ = std::make_shared<TextBox>();
  text_box_->SetClearButton(false);
  // The destructor clears these closures, so a child that someone else
  // keeps never calls into a destroyed field.
  text_box_->onTextChanged = [this](const std::wstring& text) {
    // The owner's callback is looked up when the text changes, not when the closure is made, so it
    // can be set or replaced after construction. The submit and browse closures work the same way.
    if (onPathChanged) onPathChanged(text);
  };
  text_box_->onSubmit = [this] {
    if (onSubmit) onSubmit();
  };
  AddChild(text_box_);
  browse_button_ = std::make_shared<IconButton>(L"", 22);
  browse_button_->Icon = kBrowseIcon;
  browse_button_->ClickCallback = [this] {
    if (onBrowse) onBrowse();
  };
  AddChild(browse_button_);
  // Runs last because it sets up both children.
  ApplyKind();
}

PathField::~PathField() {
  // The children may outlive the field when someone else holds them.
  if (browse_button_) browse_button_->ClickCallback = nullptr;
  if (text_box_) {
    text_box_->onTextChanged = nullptr;
    text_box_->onSubmit = nullptr;
  }
  browse_button_.reset();
  text_box_.reset();
  onBrowse = nullptr;
  onSubmit = nullptr;
  onPathChanged = nullptr;
}

// Sets how a long path is shortened and how the button is named. The text box is touched only when
// its mode differs, and any kind other than a folder or an output file gets the plain file
// wording.
void PathField::ApplyKind() {
  const TextElideMode mode = kind_ == PathFieldKind::OutputFile ? TextElideMode::ShowEnd : TextElideMode::Middle;
  if (text_box_ && text_box_->OverflowMode() != mode) {
    text_box_->SetOverflowMode(mode);
    text_box_->Invalidate(kDirtyPaint);
  }
  if (!browse_button_) return;
  switch (kind_) {
    case PathFieldKind::Folder:
      browse_button_->SetAccessibleName(L"Browse for Folder", false);
      browse_button_->SetHelpText(L"Choose a folder...");
      break;
    case PathFieldKind::OutputFile:
      browse_button_->SetAccessibleName(L"Choose Output File", false);
      browse_button_->SetHelpText(L"Choose an output file...");
      break;
    default:
      browse_button_->SetAccessibleName(L"Browse for File", false);
      browse_button_->SetHelpText(L"Choose a file...");
      break;
  }
}

void PathField::SetPath(std::wstring path) {
  if (text_box_) text_box_->SetText(std::move(path));
}

void PathField::SetPlaceholder(std::wstring placeholder) {
  if (text_box_) text_box_->SetPlaceholder(std::move(placeholder));
}

void PathField::SetReadOnly(bool read_only) {
  if (text_box_) text_box_->SetReadOnly(read_only);
}

bool PathField::IsReadOnly() const { return text_box_ && text_box_->IsReadOnly(); }

const std::wstring& PathField::Text() const {
  // Gives the returned reference a lasting string to refer to when there is no text box.
  static const std::wstring kEmpty;
  return text_box_ ? text_box_->CommittedText() : kEmpty;
}

std::filesystem::path PathField::Path() const { return PathFromUtf16(Text()); }

Size PathField::MinimumSize() {
  Size size = Element::MinimumSize();
  // A field is never shorter than its text box needs, whatever the base minimum says.
  if (text_box_) size.height = std::max(size.height, text_box_->MinimumSize().height);
  return size;
}

Size PathField::OnMeasure(const SizeConstraints& c) {
  const Size explicit_size = ExplicitSize();
  const float width = explicit_size.width > 0 ? explicit_size.width : 240 * UiScale();
  const float height = explicit_size.height > 0 ? explicit_size.height : ThemeMetricNumber(theme_number::kRowHeight);
  // The upper bound is raised to the minimum first, because std::clamp is undefined when its
  // bounds are reversed. A minimum of 100 with a maximum of 80 therefore gives 100.
  return {std::clamp(width, c.min_width, std::max(c.min_width, c.max_width)),
          std::clamp(height, c.min_height, std::max(c.min_height, c.max_height))};
}

void PathField::OnArrange(const Rect& content) {
  // The base arrangement goes first so that the children's places set below are the final ones.
  Element::OnArrange(content);
  const Rect& r = Bounds();
  // The button has priority and takes the whole width of a very narrow field. At a width of 200
  // with a control height of 28 and a gap of 4, the text box gets 168 and the button starts at
  // 172; at a width of 20 the button gets all 20, with no gap and an empty text box.
  const float b = std::min(ThemeMetricNumber(theme_number::kControlHeight), r.width);
  const float gap = r.width > b ? ThemeMetricNumber(theme_number::kSpacing1) : 0.0f;
  const float box_width = std::max(r.width - b - gap, 0.0f);
  if (text_box_) text_box_->Arrange({r.x, r.y, box_width, r.height});
  if (browse_button_) browse_button_->Arrange({r.x + box_width + gap, r.y, b, r.height});
}

}  // namespace vx::ui
