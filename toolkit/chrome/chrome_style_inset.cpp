// The outer inset of the chosen decorative chrome style.
#include "toolkit/chrome/chrome_style_inset.h"

#include "toolkit/chrome/chrome_styles.h"

namespace vx::ui {

float ChromeStyleInset() { return ChromeStyleChosen(); }

}  // namespace vx::ui
