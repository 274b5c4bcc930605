// The hosted window root: measuring and stacking caption, menu bar and
// content inside the painter's frame insets, and painting the frame.
#include "toolkit/chrome/menus/hosted_window_root.h"

#include <algorithm>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Stacks up to three children from top to bottom inside the frame insets of the current chrome
// painter. Measuring offers each child the height its predecessors left and adds up the results,
// while arranging takes the caption and menu bar heights from the theme and gives the content the
// rest. Both passes and painting ask for the insets afresh, so they must agree within one layout.
// When limits conflict, Within lets the minimum win.
float Within(float minimum, float maximum, float value) { return std::max(minimum, std::min(maximum, value)); }

}  // namespace

HostedWindowRoot::HostedWindowRoot(std::shared_ptr<Element> caption, std::shared_ptr<Element> menu_bar,
                                   std::shared_ptr<Element> content)
    : caption_(std::move(caption)), menu_bar_(std::move(menu_bar)), content_(std::move(content)) {
  // The list holds addresses, so the loop copies no shared pointers.
  for (const std::shared_ptr<Element>* child : {&caption_, &menu_bar_, &content_})
    if (*child) AddChild(*child);
}

HostedWindowRoot::~HostedWindowRoot() = default;

Size HostedWindowRoot::OnMeasure(const SizeConstraints& c) {
  const ChromeInsets frame = CurrentChromePainter().FrameInsets();
  const float width = std::max(c.max_width - frame.left - frame.right, 0.0f);
  float left = std::max(c.max_height - frame.top - frame.bottom, 0.0f);
  float widest = 0;
  float height = 0;
  for (const std::shared_ptr<Element>* child : {&caption_, &menu_bar_, &content_}) {
    if (!*child) continue;
    const Size size = (*child)->Measure({0, width, 0, left});
    widest = std::max(widest, size.width);
    height += size.height;
    // With 600 of inner height, a caption of 32 and a menu bar of 28, the content is measured
    // against 540. The floor at 0 keeps an oversized child from passing a negative limit on.
    left = std::max(left - size.height, 0.0f);
  }
  return {Within(c.min_width, c.max_width, widest + frame.left + frame.right),
          Within(c.min_height, c.max_height, height + frame.top + frame.bottom)};
}

void HostedWindowRoot::OnArrange(const Rect&) {
  const Theme& theme = CurrentTheme();
  const ChromeInsets frame = CurrentChromePainter().FrameInsets();
  const Rect& b = Bounds();
  const Rect inner{b.x + frame.left, b.y + frame.top, std::max(b.width - frame.left - frame.right, 0.0f),
                   std::max(b.height - frame.top - frame.bottom, 0.0f)};
  const float bottom = inner.y + inner.height;
  float cursor = inner.y;
  if (caption_) {
    // Capping at the inner height keeps the caption inside the frame when the window is shorter
    // than its caption.
    const float height = std::min(theme.CaptionHeight, inner.height);
    caption_->Arrange({inner.x, cursor, inner.width, height});
    cursor += height;
  }
  if (menu_bar_) {
    const float wanted = theme.MenuHeight > 0 ? theme.MenuHeight : theme.ToolbarHeight;
    // The inner maximum keeps the upper limit from falling below 0, which std::clamp requires.
    const float height = std::clamp(wanted, 0.0f, std::max(bottom - cursor, 0.0f));
    menu_bar_->Arrange({inner.x, cursor, inner.width, height});
    cursor += height;
  }
  if (content_) content_->Arrange({inner.x, cursor, inner.width, std::max(bottom - cursor, 0.0f)});
}

void HostedWindowRoot::OnPaint(Renderer& renderer) {
  const Theme& theme = CurrentTheme();
  ChromePainter& painter = CurrentChromePainter();
  renderer.FillRect(Bounds(), theme.WindowBackground);
  const ChromeInsets frame = painter.FrameInsets();
  // The background is already filled at this point, so the frame goes on top of it. A painter
  // whose insets add up to nothing gets no Window call.
  if (frame.left + frame.right > 0 || frame.top + frame.bottom > 0)
    painter.Paint(renderer, ChromeElement::Window,
                  {.Bounds = Bounds(), .State = kChromeActive, .Fill = theme.WindowBackground, .Stroke = theme.Border,
                   .StrokeWidth = theme.BorderWidth});
}

}  // namespace vx::ui
