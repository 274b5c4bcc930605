// The panel's and the settings group's themed frames, the group's labels and
// its overlay border.
#include "toolkit/controls/settings_group.h"

#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Padding, background, border and radius from theme numbers.
void SetFrame(Element& element, int padding, int background) {
  const ThemeFloatSelector pad = ThemeMetricNumberField(padding);
  element.SetPaddingSelectors(pad, nullptr, pad, nullptr);
  // These are selectors, not numbers read now, so the frame isn't tied to the theme in force at
  // construction.
  element.SetBackgroundSelector(ThemeColorNumberField(background));
  element.SetBorderSelectors(ThemeColorNumberField(theme_number::kBorder),
                             ThemeMetricNumberField(theme_number::kBorderWidth));
  element.SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusMedium));
}

// The label starts empty; the group's constructor fills it in. The title is made without wrapping,
// the description with it.
std::shared_ptr<Label> MakeGroupLabel(int colour, bool wrap) {
  auto label = std::make_shared<Label>(L"");
  label->SetTextSizeSelector(ThemeMetricNumberField(theme_number::kFontSizeSmall));
  label->SetForegroundSelector(ThemeColorNumberField(colour));
  label->Wrap = wrap;
  return label;
}

}  // namespace

Panel::Panel() : StackPanel(Orientation::Vertical) {
  SetFrame(*this, theme_number::kSpacing3, theme_number::kSurfaceSunken);
  SetClipsChildren(true);
}

Panel::~Panel() = default;

// Both labels must exist before UpdateLabels runs, as it reads both without a null check.
SettingsGroup::SettingsGroup(std::wstring title, std::wstring description) : StackPanel(Orientation::Vertical) {
  SetName(L"SettingsGroup");
  SetSpacingMetric(ThemeMetricNumberField(theme_number::kSpacing3));
  SetFrame(*this, theme_number::kSpacing4, theme_number::kSurface);
  SetElevation(2);
  title_ = MakeGroupLabel(theme_number::kTextSecondary, false);
  AddChild(title_);
  description_ = MakeGroupLabel(theme_number::kTextTertiary, true);
  AddChild(description_);
  // The texts are set on the labels directly, not through the setters, so one UpdateLabels at the
  // end covers both.
  title_->SetText(std::move(title));
  description_->SetText(std::move(description));
  UpdateLabels();
}

SettingsGroup::~SettingsGroup() = default;

void SettingsGroup::SetTitle(std::wstring title) {
  // The comparison has to come before the move. Setting the same text again costs no new
  // measuring.
  if (title == title_->Text) return;
  title_->SetText(std::move(title));
  UpdateLabels();
}

void SettingsGroup::SetDescription(std::wstring description) {
  if (description == description_->Text) return;
  description_->SetText(std::move(description));
  UpdateLabels();
}

void SettingsGroup::UpdateLabels() {
  // A hidden label keeps its place as a child, so a later non-empty text only has to show it
  // again. With no title and the description "Colours", the first label is hidden and the group is
  // named "Colours"; with neither text the name is empty.
  title_->SetVisible(!title_->Text.empty());
  description_->SetVisible(!description_->Text.empty());
  SetAccessibleName(title_->Text.empty() ? description_->Text : title_->Text, false);
  Invalidate(kDirtyMeasure);
}

// Uses the resolved border values, so a zero width or a practically transparent colour draws
// nothing.
void SettingsGroup::OnPaintOverlay(Renderer& renderer) {
  const Color colour = ResolvedBorderColor();
  const float width = ResolvedBorderThickness();
  if (width > 0 && colour.a > 0.001f)
    PaintChromeBorder(renderer, Bounds(), ResolvedCornerRadius(), colour, width, Style().elevation);
}

}  // namespace vx::ui
