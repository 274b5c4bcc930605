// Text on a drawing-layer context through the context's Cairo edge.
#include "platform/dwrite/d2d_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/color.h"
#include "platform/d2d/cairo_access.h"
#include "platform/d2d/d2d.h"
#include "platform/dwrite/cairo_text.h"

namespace dwrite {
namespace {

// The colour a solid brush gives text, or none for other brushes.
std::optional<vx::Color> TextColorOf(const d2d::Brush* brush) {
  // The kind check must come before the static_cast below, which does no checking itself.
  if (brush == nullptr || brush->kind() != d2d::Brush::Kind::kSolid) return std::nullopt;
  const d2d::ColorF c = static_cast<const d2d::SolidColorBrush*>(brush)->GetColor();
  // A colour alpha of 0.5 under a brush opacity of 0.5 gives 0.25. Only alpha is clamped here;
  // red, green and blue are limited later, when the cairo source is set.
  float alpha = c.a * brush->GetOpacity();
  alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  return vx::Color{c.r, c.g, c.b, alpha};
}

// Reads the draw state through the context, so callers check for null first.
TextAntialias AntialiasOf(const d2d::DeviceContext* context) {
  return d2d::CairoDrawStateOf(context).text_antialias == d2d::TextAntialiasMode::ALIASED
             ? TextAntialias::Aliased
             : TextAntialias::Grayscale;
}

}  // namespace

void DrawTextLayout(d2d::DeviceContext* context, d2d::Point2F origin, const TextLayout& layout,
                    const d2d::Brush* brush, DrawTextOptions options) {
  const std::optional<vx::Color> color = TextColorOf(brush);
  // The context is tested before its cairo handle is requested; a null handle then ends the call,
  // as an unusable brush does.
  cairo_t* cr = context != nullptr ? d2d::CairoContextOf(context) : nullptr;
  if (!color || cr == nullptr) return;
  // A scoped enum has no built-in bitwise operators, hence the casts. NO_SNAP with CLIP is 3, and
  // 3 & 2 is nonzero, so the box clips; NO_SNAP alone gives 0.
  const bool clip = (static_cast<std::uint32_t>(options) & static_cast<std::uint32_t>(DrawTextOptions::CLIP)) != 0;
  dwrite::DrawTextLayout(cr, origin.x, origin.y, layout, *color,
                         {.antialias = AntialiasOf(context), .clip = clip ? TextClip::LayoutBox : TextClip::None});
}

void DrawGlyphRun(d2d::DeviceContext* context, d2d::Point2F baseline, const GlyphRun& run,
                  const d2d::Brush* brush) {
  const std::optional<vx::Color> color = TextColorOf(brush);
  cairo_t* cr = context != nullptr ? d2d::CairoContextOf(context) : nullptr;
  if (!color || cr == nullptr) return;
  // The cairo_t pointer selects the overload that does the drawing, so this does not call itself.
  dwrite::DrawGlyphRun(cr, baseline.x, baseline.y, run, *color, AntialiasOf(context));
}

}  // namespace dwrite
