// The quick-access overlay's chrome for the host: the menu-bar search box
// that hands what is typed to Quick Commands, the top bar that lines up the
// host's elements with a Themes and a Preferences button and that box, and
// the icons they show.
#include <algorithm>
#include <utility>

#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/palette/quick_access.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/format/shortcut_text.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

// A magnifier: a ring of radius 8 at (11, 11) and a short handle.
const char* const kQuickAccessSearchIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><path d=\"M21 21l-4.3-4.3\"/></svg>";

// A painter's palette: a disc of radius 10 with a thumb notch at the lower
// right and four paint dots.
const char* const kQuickAccessThemesIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M21.9 10.6A10 10 0 1 0 21.2 15.9C19.5 15.2 17.5 14.8 17.4 13.2C17.3 11.8 19.8 11.2 21.9 10.6Z\"/>"
    "<circle cx=\"13.5\" cy=\"6.5\" r=\".5\" fill=\"white\"/><circle cx=\"17.5\" cy=\"10.5\" r=\".5\" fill=\"white\"/>"
    "<circle cx=\"6.5\" cy=\"12.5\" r=\".5\" fill=\"white\"/><circle cx=\"8.5\" cy=\"7.5\" r=\".5\" fill=\"white\"/>"
    "</svg>";

// A gear: eight rounded teeth reaching radius 10 around a hub of radius 3.
const char* const kQuickAccessSettingsIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M19.3 9.9 21.9 10.4 21.9 13.6 19.3 14.1 18.6 15.7 20.1 17.9 17.9 20.1 15.7 18.6 14.1 19.3 "
    "13.6 21.9 10.4 21.9 9.9 19.3 8.3 18.6 6.1 20.1 3.9 17.9 5.4 15.7 4.7 14.1 2.1 13.6 2.1 10.4 4.7 9.9 "
    "5.4 8.3 3.9 6.1 6.1 3.9 8.3 5.4 9.9 4.7 10.4 2.1 13.6 2.1 14.1 4.7 15.7 5.4 17.9 3.9 20.1 6.1 18.6 8.3Z\"/>"
    "<circle cx=\"12\" cy=\"12\" r=\"3\"/></svg>";

namespace {

// The top bar: a horizontal stack at least as high as theme metric 1668,
// plus the root's top inset when it applies the root insets.
class QuickAccessBar : public StackPanel {
 public:
  QuickAccessBar() : StackPanel(Orientation::Horizontal) {}
  ~QuickAccessBar() override = default;

  // The minimum applies to the stack's own height and the inset is added afterwards, so the inset
  // enlarges the bar instead of disappearing into the minimum. With a minimum of 40, content of 36
  // and a top inset of 20, the height is 60. The clamp comes last, so the caller's constraints win
  // over both.
  Size OnMeasure(const SizeConstraints& c) override {
    Size size = StackPanel::OnMeasure(c);
    size.height = std::max(ThemeMetricNumber(theme_number::kToolbarHeight), size.height);
    if (AppliesRootInsets()) size.height += RootInsets().top;
    return c.Clamp(size);
  }
};

// The gap after a bar element, on its right side only. The scale is read at the call, so at a
// scale of 1.5 the margin is set to 9.
Insets RightMargin() { return {0, 0, 6 * UiScale(), 0}; }

// Replaces the margins the host gave the element, so that host elements and built-in buttons are
// spaced alike. A null element adds neither a child nor a gap.
void AddBarElement(StackPanel& bar, std::shared_ptr<Element> element) {
  if (!element) return;
  element->SetMargins(RightMargin());
  bar.AddChild(std::move(element));
}

// The button has no visible label, so the accessible name and the help text are what describe it.
std::shared_ptr<IconButton> MakeBarButton(const wchar_t* id, const char* icon, const wchar_t* name,
                                          const wchar_t* help, std::function<void()> click) {
  auto button = std::make_shared<IconButton>(L"", 30);
  button->SetName(id);
  button->Icon = icon;
  // Icon is a plain field, so the repaint is requested by hand.
  button->Invalidate(kDirtyPaint);
  button->SetAccessibleName(name, false);
  button->SetHelpText(help);
  button->SetMargins(RightMargin());
  button->ClickCallback = std::move(click);
  return button;
}

}  // namespace

std::shared_ptr<TextBox> QuickAccessOverlay::CreateMenuSearchBox() {
  // The callbacks below hold the overlay weakly, so a search box left in the host's menu bar
  // doesn't keep it alive. Each one locks it first and does nothing once it is gone.
  const std::weak_ptr<QuickAccessOverlay> overlay =
      std::static_pointer_cast<QuickAccessOverlay>(shared_from_this());
  auto box = std::make_shared<TextBox>();
  box->SetName(L"QuickAccess.Search");
  box->SetLeadingIcon(kQuickAccessSearchIcon);
  box->SetExplicitSize(0, 30 * UiScale());
  box->SetPlaceholder(FormatShortcut(L"Search commands (Ctrl+Shift+P)", ShortcutPlatform()));
  box->SetAccessibleName(L"Search all commands", false);
  box->SetHelpText(L"Find and run any command");
  // The callback is stored in the box itself; a strong pointer here would form a cycle and the box
  // would never be freed.
  const std::weak_ptr<TextBox> weak_box = box;
  // Typing "t" opens Quick Commands with the query "t" and then empties the box. The toggle
  // argument is false, so text that arrives while that mode is open updates the query rather than
  // closing the overlay.
  box->onTextChanged = [overlay, weak_box](const std::wstring& text) {
    const std::shared_ptr<QuickAccessOverlay> self = overlay.lock();
    // The guard lives on the overlay, so all boxes built from it share it. Empty text is never
    // handed over, so deleting the last character opens nothing.
    if (!self || self->searchBoxBusy || text.empty()) return;
    self->searchBoxBusy = true;
    self->RefreshCommands(QuickAccessMode::QuickCommands, text, false);
    // Clearing the box comes back here and is ignored under the guard.
    if (const std::shared_ptr<TextBox> still = weak_box.lock()) still->SetText(L"");
    self->searchBoxBusy = false;
  };
  // Submitting passes an empty query with toggle set: it opens the whole command list, or closes
  // Quick Commands if that mode is open.
  box->onSubmit = [overlay] {
    if (const std::shared_ptr<QuickAccessOverlay> self = overlay.lock())
      self->RefreshCommands(QuickAccessMode::QuickCommands, {}, true);
  };
  return box;
}

// Children are added in display order. Paddings and margins are scaled with the factor in force
// now, while the background goes through a theme selector.
std::shared_ptr<StackPanel> QuickAccessOverlay::CreateTopBar(std::vector<std::shared_ptr<Element>> leading,
                                                             std::vector<std::shared_ptr<Element>> trailing) {
  const std::weak_ptr<QuickAccessOverlay> overlay =
      std::static_pointer_cast<QuickAccessOverlay>(shared_from_this());
  const float s = UiScale();
  auto bar = std::make_shared<QuickAccessBar>();
  bar->SetName(L"QuickAccess.Bar");
  bar->SetAccessibleName(L"Quick access", false);
  bar->alignment = kAlignCentre;
  // The alignment is a plain field, so a new arrangement has to be requested here.
  bar->Invalidate(kDirtyArrange);
  // No spacing between children, because each element brings its own right margin; a spacing would
  // add to it.
  bar->SetSpacing(0);
  bar->SetPadding({8 * s, 4 * s, 8 * s, 4 * s});
  bar->SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
  bar->SetBackgroundSelector(ThemeColorNumberField(theme_number::kSurface));
  for (auto& element : leading) AddBarElement(*bar, std::move(element));
  auto spacer = std::make_shared<Element>();
  spacer->SetName(L"QuickAccess.Spacer");
  spacer->SetExplicitSize(ThemeMetricNumber(theme_number::kSpacing1), ThemeMetricNumber(theme_number::kControlHeight));
  // The spacer takes the free width and so pushes the elements added after it to the far end.
  spacer->SetFlex(1, 1, -1);
  bar->AddChild(spacer);
  for (auto& element : trailing) AddBarElement(*bar, std::move(element));
  // Tested once, while the bar is built: a callback set later doesn't bring the button in.
  if (onOpenThemes)
    bar->AddChild(MakeBarButton(L"QuickAccess.Themes", kQuickAccessThemesIcon, L"Themes", L"Open Themes", [overlay] {
      const std::shared_ptr<QuickAccessOverlay> self = overlay.lock();
      // Read again at the click, so a callback replaced since then is the one that runs and a
      // cleared one is skipped.
      if (self && self->onOpenThemes) RunDialogCallback(self->onOpenThemes);
    }));
  // Added even when no callback is set; the click then does nothing until the host sets one.
  bar->AddChild(MakeBarButton(L"QuickAccess.Settings", kQuickAccessSettingsIcon, L"Preferences",
                              L"Open Preferences", [overlay] {
                                const std::shared_ptr<QuickAccessOverlay> self = overlay.lock();
                                if (self && self->onOpenPreferences) RunDialogCallback(self->onOpenPreferences);
                              }));
  // Added without the right margin, since the bar's own right padding already ends the row.
  bar->AddChild(CreateMenuSearchBox());
  return bar;
}

}  // namespace vx::ui
