// The menu bar: titles built from the menu specifications, the deep
// comparison that keeps unchanged menus from rebuilding, opening a title's
// drop-down through the window's menu session, keyboard mode with the
// remembered focus, mnemonics, measuring, arranging and painting.
#include "toolkit/chrome/menus/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {


// Keeps a row of menu titles in step with the menu specifications and runs one title's menu at a
// time through the window. SetMenus stores the specifications, RebuildTitles derives the labels
// and OnArrange gives them the bounds that hit testing and painting use. Pointer, keyboard,
// mnemonic and accessibility input all open menus through TrackMenu, which remembers the focus,
// waits for the chosen id, lets FinishTracking undo the state and then calls the command callback.
// The open, hot and pressed title indexes use -1 for none.
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Recurses through SameMenuItems into submenus. A field added to MenuItem must be compared here
// too, or SetMenus will take a changed menu for an unchanged one and keep the old data.
bool SameItem(const MenuItem& a, const MenuItem& b) {
  return a.id == b.id && a.text == b.text && a.checked == b.checked && a.selected_swatch == b.selected_swatch &&
         a.enabled == b.enabled && a.translate == b.translate &&
         std::equal(a.swatches.begin(), a.swatches.end(), b.swatches.begin(), b.swatches.end(), SameColor) &&
         SameMenuItems(a.children, b.children);
}

// The title as shown: translated, each single "&" dropped, "&&" made "&",
// cut at the first tab.
std::wstring TitleLabel(const std::wstring& title) {
  const std::wstring text = Translate(title);
  std::wstring label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\t') break;
    if (text[i] == L'&') {
      // Skipping the second "&" keeps it from being read as a new mark: "Cut && &Paste" becomes
      // "Cut & Paste".
      if (i + 1 < text.size() && text[i + 1] == L'&') {
        label.push_back(L'&');
        ++i;
      }
      continue;
    }
    label.push_back(text[i]);
  }
  return label;
}

// A title's mnemonic: the marked one, else its first letter or digit.
wchar_t TitleMnemonic(const std::wstring& title) {
  const std::wstring text = Translate(title);
  if (wchar_t marked = MarkedMnemonic(text)) return marked;
  // The fallback is lowercased because FindMnemonic compares it with a lowercased key.
  for (wchar_t c : text)
    if (std::iswalnum(static_cast<wint_t>(c))) return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return 0;
}

float BarHeight(const Theme& t) { return t.MenuHeight > 0 ? t.MenuHeight : t.ToolbarHeight; }

float LabelWidth(const std::wstring& label) { return MeasureMenuText(label, CurrentTheme().FontSize).width; }

}  // namespace

bool SameMenuItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameItem);
}

bool SameMenuSpecs(const std::vector<MenuSpec>& a, const std::vector<MenuSpec>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MenuSpec& x, const MenuSpec& y) {
    return x.title == y.title && SameMenuItems(x.items, y.items);
  });
}

MenuBar::MenuBar() {
  SetAccessibleName(L"Menu bar", false);
  SetFocusable(true);
  // Reached with Alt and F10, not with Tab.
  SetTabStop(false);
}

MenuBar::~MenuBar() = default;

void MenuBar::SetMenus(std::vector<MenuSpec>&& menus, std::function<void(int)> on_command) {
  // The callback is replaced before the equality test, so a caller passing identical menus still
  // gets its new callback installed.
  on_command_ = std::move(on_command);
  if (SameMenuSpecs(menus, menus_)) return;
  // Only titles affect the bar's own size. A change confined to the items swaps the data without a
  // new measure.
  bool titles_changed = menus.size() != menus_.size();
  for (std::size_t i = 0; !titles_changed && i < menus.size(); ++i) titles_changed = menus[i].title != menus_[i].title;
  menus_ = std::move(menus);
  // An open index past the end of the new list would point at no menu, so tracking ends: with
  // title 3 open, a new list of three menus closes it. The size is cast to int so that -1 is not
  // compared as a huge unsigned number.
  if (open_title_ >= static_cast<int>(menus_.size())) EndTracking();
  if (titles_changed) {
    RebuildTitles();
    Invalidate(kDirtyMeasure);
  }
}

void MenuBar::SetAccessory(std::shared_ptr<Element> accessory) {
  if (accessory == accessory_) return;
  if (accessory_) RemoveChild(accessory_.get());
  accessory_ = std::move(accessory);
  if (accessory_) AddChild(accessory_);
}

void MenuBar::RebuildTitles() {
  // Labels hold translated text, so the language revision is recorded with them, and TitlesStale
  // asks for a rebuild once it differs. The new titles have empty bounds until the next OnArrange.
  titles_revision_ = LanguageRevision();
  titles_.clear();
  titles_.reserve(menus_.size());
  for (const MenuSpec& spec : menus_) titles_.push_back({TitleLabel(spec.title), {}});
}

bool MenuBar::TitlesStale() const {
  return titles_.size() != menus_.size() || titles_revision_ != LanguageRevision();
}

void MenuBar::OpenMenu(int index) {
  if (index >= 0 && index < static_cast<int>(menus_.size())) TrackMenu(index, false);
}

// Returns true for every valid index, even if the menu closes without a choice; the result says
// the input was handled, not that a command ran.
bool MenuBar::TrackMenu(int index, bool pointer_pressed) {
  if (index < 0 || index >= static_cast<int>(menus_.size())) return false;
  ElementWindowLink* window = WindowOf();
  // The focus is remembered only once per session. After EnterKeyboardMode the bar itself holds
  // the focus, and recording it again would lose the element to return to.
  if (!focus_remembered_) {
    remembered_focus_ = window ? window->FocusedElement() : nullptr;
    focus_remembered_ = true;
  }
  if (open_title_ != index) {
    open_title_ = index;
    Invalidate(kDirtyPaint);
  }
  if (!window) return true;
  // The session may drop the bar from the tree; keep it alive meanwhile.
  std::shared_ptr<Element> hold = weak_from_this().lock();
  const int id = window->RunMenuBarMenu(*this, index, pointer_pressed);
  // Tracking is undone before the command runs, so the callback starts with the title closed and
  // the focus already handed back.
  FinishTracking();
  if (on_command_ && id != 0) {
    // A copy is called because the command may call SetMenus, which replaces on_command_ and would
    // destroy the function while it runs.
    auto callback = on_command_;
    callback(id);
  }
  return true;
}

void MenuBar::FinishTracking() {
  if (open_title_ < 0 && !title_pressed_ && !focus_remembered_) return;
  open_title_ = -1;
  title_pressed_ = false;
  pressed_title_ = -1;
  Invalidate(kDirtyPaint);
  if (!focus_remembered_) return;
  Element* restore = remembered_focus_;
  // The remembered state is cleared before the focus moves, so a nested call caused by the focus
  // change finds nothing left to restore.
  remembered_focus_ = nullptr;
  focus_remembered_ = false;
  ElementWindowLink* window = WindowOf();
  if (!window) return;
  // A null element means nothing had the focus before, so it is cleared. Otherwise the element
  // gets it back only if the window still contains it, since the bar holds a plain pointer and
  // does not keep it alive.
  if (!restore) {
    window->SetFocusedElement(nullptr);
  } else if (window->ContainsElement(restore)) {
    window->SetFocusedElement(restore);
  }
}

void MenuBar::EndTracking() { FinishTracking(); }

void MenuBar::EnterKeyboardMode() {
  ElementWindowLink* window = WindowOf();
  if (!window) return;
  // This must come before the bar takes the focus, or the bar would remember itself.
  if (!focus_remembered_) {
    remembered_focus_ = window->FocusedElement();
    focus_remembered_ = true;
  }
  window->SetFocusedElement(this);
}

bool MenuBar::FindMnemonic(wchar_t key) {
  const wchar_t wanted = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(key)));
  // If two titles share a mnemonic, the first in menu order wins.
  for (std::size_t i = 0; i < menus_.size(); ++i)
    if (TitleMnemonic(menus_[i].title) == wanted) return TrackMenu(static_cast<int>(i), false);
  return false;
}

int MenuBar::TitleAt(Point point) const {
  for (std::size_t i = 0; i < titles_.size(); ++i)
    if (titles_[i].bounds.Contains(point)) return static_cast<int>(i);
  return -1;
}

void MenuBar::SetHotIndex(int index) {
  const int value = index >= -1 && index < static_cast<int>(titles_.size()) ? index : -1;
  if (value == hot_title_) return;
  hot_title_ = value;
  Invalidate(kDirtyPaint);
}

void MenuBar::SetOpenIndex(int index) {
  // Unlike SetHotIndex, a bad index is ignored here rather than turned into -1, so this method can
  // switch the open title but not close it.
  if (index < 0 || index >= static_cast<int>(menus_.size()) || index == open_title_) return;
  open_title_ = index;
  Invalidate(kDirtyPaint);
}

std::uint32_t MenuBar::AccessibleItemCount() { return static_cast<std::uint32_t>(titles_.size()); }

std::wstring MenuBar::AccessibleItemName(std::uint32_t index) {
  return index < titles_.size() ? titles_[index].label : std::wstring();
}

Rect MenuBar::AccessibleItemBounds(std::uint32_t index) {
  return index < titles_.size() ? titles_[index].bounds : Rect{};
}

bool MenuBar::IsAccessibleItemSelected(std::uint32_t index) {
  // Widening to a signed type keeps -1 from matching an index of 0xFFFFFFFF.
  return static_cast<std::int64_t>(index) == open_title_;
}

void MenuBar::InvokeAccessibleItem(std::uint32_t index) {
  if (index < menus_.size()) TrackMenu(static_cast<int>(index), false);
}

bool MenuBar::OnPointerLeave(const PointerEvent&) {
  // Forgetting the pressed title means a later release will not close the menu, while
  // title_pressed_ stays set so that OnPointerUp still consumes the release.
  pressed_title_ = -1;
  if (hot_title_ < 0) return false;
  hot_title_ = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool MenuBar::OnPointerMove(const PointerEvent& event) {
  const int title = TitleAt(event.position);
  const bool changed = title != hot_title_;
  if (changed) {
    hot_title_ = title;
    Invalidate(kDirtyPaint);
  }
  if (open_title_ >= 0 && title >= 0 && title != open_title_) {
    SetOpenIndex(title);
    // Without this, sliding to another title and back before releasing could close the menu as if
    // it had been a plain click.
    pressed_title_ = -1;
    return true;
  }
  return changed;
}

bool MenuBar::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1) return false;
  const int title = TitleAt(event.position);
  if (title < 0) return false;
  hot_title_ = title;
  title_pressed_ = true;
  if (open_title_ >= 0) {
    // Pressing the title that is already open and releasing on it closes the menu: SetOpenIndex
    // changes nothing, and OnPointerUp then finds the pressed, released and open titles equal.
    pressed_title_ = title;
    SetOpenIndex(title);
    return true;
  }
  // This press opens the menu, so it leaves no pressed title that its own release could match to
  // close it again.
  pressed_title_ = -1;
  const bool opened = TrackMenu(title, true);
  if (WindowOf()) {
    title_pressed_ = false;
    pressed_title_ = -1;
  }
  return opened;
}

bool MenuBar::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1 || !title_pressed_) return false;
  const int title = TitleAt(event.position);
  const bool close = pressed_title_ >= 0 && pressed_title_ == title && title == open_title_;
  title_pressed_ = false;
  pressed_title_ = -1;
  if (close) EndTracking();
  return true;
}

bool MenuBar::OnPointerCancel(const PointerEvent&) {
  if (!title_pressed_ && open_title_ < 0) return false;
  title_pressed_ = false;
  pressed_title_ = -1;
  EndTracking();
  return true;
}

bool MenuBar::OnKeyDown(const KeyEvent& event) {
  const int count = static_cast<int>(menus_.size());
  if (count == 0 || event.virtual_key < kKeyEnter || event.virtual_key > kKeyDown) return false;
  switch (event.virtual_key) {
    case kKeyEnter:
    case kKeySpace:
    case kKeyDown:
      return TrackMenu(std::max(open_title_, 0), false);
    case kKeyEscape:
      if (open_title_ < 0 && !focus_remembered_) return false;
      EndTracking();
      return true;
    case kKeyEnd:
      return TrackMenu(count - 1, false);
    case kKeyHome:
      return TrackMenu(0, false);
    case kKeyLeft:
      // Left wraps to the end: with four menus, title 2 goes to 1, while title 0 or no open title
      // goes to 3. Right mirrors this, going from 3 or none to 0.
      return TrackMenu((open_title_ >= 1 ? open_title_ : count) - 1, false);
    case kKeyRight:
      return TrackMenu(open_title_ >= 0 && open_title_ < count - 1 ? open_title_ + 1 : 0, false);
    default:
      return false;
  }
}

void MenuBar::OnLostFocus() {
  Element::OnLostFocus();
  // With no menu open, the user has moved the focus elsewhere and the old element must not take it
  // back. While one is open, the memory is kept for FinishTracking.
  if (open_title_ < 0) {
    remembered_focus_ = nullptr;
    focus_remembered_ = false;
  }
}

float MenuBar::AccessoryGap() const {
  // The layout methods also use a gap above 0 as the sign that there is a visible accessory to
  // measure and arrange.
  return accessory_ && accessory_->IsVisible() ? CurrentTheme().Spacing2 : 0.0f;
}

Size MenuBar::OnMeasure(const SizeConstraints& constraints) {
  if (TitlesStale()) RebuildTitles();
  const Theme& t = CurrentTheme();
  const float gap = AccessoryGap();
  float accessory_width = 0;
  if (gap > 0) accessory_width = accessory_->Measure({0, constraints.max_width, 0, BarHeight(t)}).width;
  float width = accessory_width + gap;
  for (const Title& title : titles_) width += LabelWidth(title.label) + 2 * t.Spacing4;
  return {std::min(width, constraints.max_width), BarHeight(t)};
}

void MenuBar::OnArrange(const Rect& content) {
  if (TitlesStale()) RebuildTitles();
  const Theme& t = CurrentTheme();
  const Rect& b = content;
  const float gap = AccessoryGap();
  const float accessory_width = gap > 0 ? accessory_->DesiredSize().width : 0.0f;
  std::vector<float> widths;
  float sum = 0;
  for (const Title& title : titles_) {
    widths.push_back(LabelWidth(title.label));
    sum += widths.back();
  }
  float padding = 0;
  if (!titles_.empty()) {
    const float room = std::max(0.0f, b.width - gap - accessory_width);
    // Padding shrinks before labels do: with room for 300 and three labels totalling 240, each
    // side gets 60 / 6 = 10, or Spacing4 if that is less. The check for empty titles avoids
    // dividing by zero.
    padding = std::min(std::max(0.0f, (room - sum) / (2.0f * static_cast<float>(titles_.size()))), t.Spacing4);
  }
  float x = b.x;
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    const float w = widths[i] + 2 * padding;
    titles_[i].bounds = {x, b.y, w, b.height};
    x += w;
  }
  if (gap > 0) {
    // The accessory follows the last title instead of sitting at the right edge, and is cut to the
    // width that remains.
    const float ax = x + gap;
    accessory_->Arrange({ax, b.y, std::min(std::max(b.x + b.width - ax, 0.0f), accessory_width), b.height});
  }
}

void MenuBar::OnPaint(Renderer& renderer) {
  const Theme& t = CurrentTheme();
  const Rect& b = Bounds();
  renderer.FillRect(b, t.WindowBackground);
  const float line = std::max(std::round(t.BorderWidth), 1.0f);
  renderer.FillRect({b.x, b.y + b.height - line, b.width, line}, t.Border);
  ChromePainter& painter = CurrentChromePainter();
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    const bool open = static_cast<int>(i) == open_title_;
    const bool hot = static_cast<int>(i) == hot_title_;
    std::uint16_t state = (open ? kChromeSelected : 0) | (hot ? kChromeHot : 0);
    // An open title that is also hot carries both state bits but takes the selection fill.
    Color fill = open ? t.SelectionBackground : (hot ? t.HoverBackground : Color{0, 0, 0, 0});
    painter.Paint(renderer, ChromeElement::MenuBar, {.Bounds = titles_[i].bounds, .State = state, .Fill = fill});
    Renderer::TextStyle style{.size = t.FontSize, .halign = 1, .valign = 1, .ellipsis = true,
                              .literal = Renderer::Literal::Yes};
    // TitleLabel has already resolved the mnemonic marks, so an "&" left in a label belongs to its
    // text.
    renderer.DrawText(titles_[i].label, titles_[i].bounds, open ? t.TextOnSelection : t.Text, style);
  }
}

}  // namespace vx::ui
