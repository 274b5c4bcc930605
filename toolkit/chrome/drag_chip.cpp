// Drag chip and marquee painting.
#include "toolkit/chrome/drag_chip.h"

#include <algorithm>
#include <utility>

#include "base/steady_clock.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Builds a closure that draws a drag label beside the pointer, and paints the selection rectangle
// directly. Both read the current theme while painting, so neither keeps theme values between
// frames. The clock pointer is shared by its setter and the marquee, and null selects the steady
// clock.
MarqueeClock g_marquee_clock = nullptr;

}  // namespace

void SetMarqueeClockForTesting(MarqueeClock clock) { g_marquee_clock = clock; }

ChipPainter MakeDragChip(std::wstring label, const char* icon) {
  // The label moves into the closure, but the icon is kept as a bare pointer, so its text must
  // outlive the painter.
  return [label = std::move(label), icon](Renderer& renderer, Point p) {
    const float u = UiScale();
    const Theme& theme = CurrentTheme();
    const Size text = renderer.MeasureText(label, theme.FontSizeSmall, FontBold::No, 1000000.0f, 0, FontItalic::No,
                                           Renderer::Literal::No);
    const float icon_room = icon ? 22 * u : 0;
    const float padding = 10 * u;
    // At scale 1, a 30-wide label without an icon needs 50 and is widened to 72.
    const Rect chip{p.x + 12 * u, p.y + 10 * u, std::max(2 * padding + text.width + icon_room, 72 * u), 28 * u};
    renderer.FillRoundedRect(chip, theme.RadiusSmall, WithAlpha(theme.Surface, 0.96f));
    renderer.StrokeRoundedRect(chip, theme.RadiusSmall, theme.Accent, u);
    if (icon) renderer.DrawIcon(icon, {chip.x + 7 * u, chip.y + 5 * u, 18 * u, 18 * u}, theme.TextSecondary);
    Renderer::TextStyle style;
    style.size = theme.FontSizeSmall;
    style.halign = 0;
    style.valign = 1;
    style.ellipsis = true;
    renderer.DrawText(label, {chip.x + padding + icon_room, chip.y, chip.width - 2 * padding - icon_room, chip.height},
                      theme.Text, style);
  };
}

void PaintMarquee(Renderer& renderer, const Rect& rect) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const Theme& theme = CurrentTheme();
  renderer.FillRect(rect, WithAlpha(theme.Accent, 0.12f));
  renderer.StrokeRect(rect, theme.OverlayInverse, 1);
  const std::int64_t ms = g_marquee_clock ? g_marquee_clock() : SteadyClockMilliseconds();
  // The remainder is taken on the integer because a float cannot hold large millisecond counts
  // exactly: 1005 gives 13.
  renderer.StrokeDashedRect(rect, theme.OverlayStrong, 1, 4, static_cast<float>(ms % 16));
}

}  // namespace vx::ui
