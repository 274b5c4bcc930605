// Measuring and painting of the label, compact label, icon glyph and
// separator.
#include "toolkit/controls/label.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

constexpr float kUnboundedWidth = 1000000;

}  // namespace

Label::Label(std::wstring text) : Text(std::move(text)) {}
Label::~Label() = default;

void Label::SetText(std::wstring text) {
  if (text == Text) return;
  Text = std::move(text);
  Invalidate(ExplicitSize().width > 0 && !Wrap ? kDirtyPaint : kDirtyMeasure);
}

Size Label::OnMeasure(const SizeConstraints& c) {
  const Insets p = ResolvedPadding();
  const float b = ResolvedBorderThickness();
  const float size = ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSize));
  const FontBold bold = Style().bold ? FontBold::Yes : FontBold::No;
  float wrap_width = kUnboundedWidth;
  if (Wrap && c.max_width > 0 && c.max_width < 100000)
    wrap_width = std::max(1.0f, c.max_width - p.left - p.right - 2 * b);
  const Size text = MeasureText(Text, size, bold, wrap_width, 0,
                                Literal ? TextTranslation::Literal : TextTranslation::Translate, FontItalic::No);
  const float text_height = text.height > 0 ? text.height : TextLineHeight(size, bold, 0, FontItalic::No);
  Size result{text.width + p.left + p.right + 2 * b, text_height + p.top + p.bottom + 2 * b};
  const Size fixed = ExplicitSize();
  if (fixed.width > 0) result.width = fixed.width;
  if (fixed.height > 0) result.height = fixed.height;
  return c.Clamp(result);
}

void Label::OnPaint(Renderer& renderer) {
  const Rect rect = ContentBounds();
  const Color colour = ResolveTextColor(*this, ThemeColorNumber(theme_number::kText));
  const float size = ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSize));
  const FontBold bold = Style().bold ? FontBold::Yes : FontBold::No;
  const auto halign = static_cast<std::int32_t>(Style().horizontal_alignment);
  const auto valign = static_cast<std::int32_t>(Style().vertical_alignment);
  const bool translated = renderer.TranslatesText();
  if (Literal) renderer.SetTranslateText(false);
  if (Wrap)
    renderer.DrawParagraph(Text, rect, colour, size, bold, halign, 0, Renderer::Literal::No);
  else if (Numeric)
    DrawNumericText(renderer, Text, rect, colour, size, bold, halign, valign, 0, FontItalic::No);
  else
    renderer.DrawText(Text, rect, colour,
                      {.size = size, .bold = bold, .halign = halign, .valign = valign, .ellipsis = true});
  renderer.SetTranslateText(translated);
}

CompactLabel::CompactLabel(std::wstring text) : Text(std::move(text)) { SetAccessibleName(Text, false); }
CompactLabel::~CompactLabel() = default;

void CompactLabel::SetText(std::wstring text) {
  if (text == Text) return;
  Text = std::move(text);
  SetAccessibleName(Text, IsAccessibleNameLiteral());
  Invalidate(ExplicitSize().width > 0 ? kDirtyPaint : kDirtyMeasure);
}

float CompactLabel::WidthForText(std::wstring_view text) {
  return MeasureText(text, ThemeMetricNumber(theme_number::kFontSizeSmall), FontBold::No, kUnboundedWidth, 0,
                     TextTranslation::Literal, FontItalic::No)
             .width +
         ThemeMetricNumber(theme_number::kSpacing5);
}

Size CompactLabel::OnMeasure(const SizeConstraints& c) {
  const Size fixed = ExplicitSize();
  // Measuring reads only the explicit size, not the element's size metric.
  const float size = Style().text_size > 0 ? Style().text_size : ThemeMetricNumber(theme_number::kFontSizeSmall);
  Size result{fixed.width, fixed.height};
  if (fixed.width <= 0)
    result.width =
        MeasureText(Text, size, FontBold::No, kUnboundedWidth, 0, TextTranslation::Translate, FontItalic::No).width +
        ThemeMetricNumber(theme_number::kSpacing5);
  if (fixed.height <= 0) result.height = 18 * UiScale();
  return c.Clamp(result);
}

void CompactLabel::OnPaint(Renderer& renderer) {
  PaintBadge(renderer, Bounds(), Text, BadgeColor, Bold ? FontBold::Yes : FontBold::No, kTextAlignCentre,
             ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSizeSmall)), BadgeSwatch::Yes,
             Renderer::Literal::No);
}

IconGlyph::IconGlyph(const char* icon, float size) : Icon(icon), GlyphSize(size) {}
IconGlyph::~IconGlyph() = default;

Size IconGlyph::OnMeasure(const SizeConstraints& c) {
  const float side = GlyphSize * UiScale();
  return c.Clamp({side, side});
}

void IconGlyph::OnPaint(Renderer& renderer) {
  if (!Icon) return;
  const Rect& b = Bounds();
  const float side = std::min(b.width, b.height);
  renderer.DrawIcon(Icon, {b.x + (b.width - side) / 2, b.y + (b.height - side) / 2, side, side},
                    ResolveTextColor(*this, ThemeColorNumber(theme_number::kTextMuted)));
}

Separator::Separator(Orientation orientation) : Direction(orientation) {}
Separator::~Separator() = default;

Size Separator::OnMeasure(const SizeConstraints& c) {
  const float thickness = ThemeMetricNumber(theme_number::kBorderWidth);
  const bool vertical = Direction != Orientation::Horizontal;
  float length = 100;
  if (LengthMetric >= 0)
    length = ThemeMetricNumber(LengthMetric);
  else if (const float offered = vertical ? c.max_height : c.max_width; offered < 1e8f)
    length = offered;
  return c.Clamp(vertical ? Size{thickness, length} : Size{length, thickness});
}

void Separator::OnPaint(Renderer& renderer) {
  CurrentChromePainter().Paint(renderer, ChromeElement::Separator,
                               {.Bounds = Bounds(), .Fill = ThemeColorNumber(theme_number::kSeparator), .Stroke = {}});
}

}  // namespace vx::ui
