// Button construction, activation and the hover highlight's motion.
#include "toolkit/controls/button.h"

#include <utility>

#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

Button::Button(std::wstring label) : Label(std::move(label)) {
  SetFocusable(true);
  SetPaddingSelectors(&Theme::Spacing4, nullptr, &Theme::Spacing2, &Theme::Spacing1);
  SetCornerRadiusSelector(&Theme::RadiusMedium);
}

Button::~Button() = default;

bool Button::BlocksWindowDrag(Point) { return true; }

bool Button::Tick(double seconds) {
  const bool moving = Hover.Step(seconds);
  Invalidate(kDirtyPaint);
  return moving;
}

void Button::Activate() {
  if (!IsEffectivelyEnabled()) return;
  if (ToggleMode) Toggled = !Toggled;
  if (ClickCallback) {
    // A copy: the callback may replace itself or release the button's owner.
    std::function<void()> callback = ClickCallback;
    callback();
  }
}

IconButton::IconButton(std::wstring label, float size) : Button(std::move(label)), SquareSize(size) {
  SetCornerRadiusSelector(&Theme::RadiusSmall);
}

IconButton::~IconButton() = default;

}  // namespace vx::ui
