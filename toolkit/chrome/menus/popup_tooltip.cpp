// The popup tooltip: wrapping, measuring and painting.
#include "toolkit/chrome/menus/popup_tooltip.h"

#include <algorithm>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"
#include "toolkit/painter/text_wrap.h"

namespace vx::ui {
namespace {

// Sizes and paints a tooltip box from its text and optional thumbnail. Measuring and painting both
// wrap through WrappedLines and use the same line height, padding, border and painter insets, so a
// change to one side of that arithmetic must be made to the other. Nothing is cached between the
// two: wrapping is repeated in each from the current text, theme and interface scale.
constexpr float kWrapWidth = 360;
constexpr float kThumbnailSide = 56;
constexpr float kNarrowestImageWrap = 96;

float LineHeight() { return MenuTextLineHeight(CurrentTheme().FontSizeSmall, FontBold::No); }

}  // namespace

PopupTooltip::PopupTooltip(std::wstring text, std::uint32_t image) : text_(std::move(text)), image_(image) {
  // Reads the member because the parameter has already been moved from.
  SetAccessibleName(text_, true);
}

PopupTooltip::~PopupTooltip() = default;

void PopupTooltip::SetText(std::wstring text) {
  if (text == text_) return;
  text_ = std::move(text);
  SetAccessibleName(text_, true);
  Invalidate(kDirtyAll);
}

float PopupTooltip::ThumbnailSide() { return kThumbnailSide * UiScale(); }

float PopupTooltip::WrapWidth() const {
  const float s = UiScale();
  if (image_ == 0) return kWrapWidth * s;
  // At scale 1 an image leaves 360 - 56 = 304 less the theme's gap. The lower bound keeps a large
  // gap from squeezing the text into a sliver.
  return std::max(kWrapWidth * s - ThumbnailSide() - CurrentTheme().Spacing2, kNarrowestImageWrap * s);
}

std::vector<std::wstring> PopupTooltip::WrappedLines() const {
  return WrapText(text_, WrapWidth(), {.size = CurrentTheme().FontSizeSmall, .bold = FontBold::No, .font = 0});
}

Size PopupTooltip::OnMeasure(const SizeConstraints& constraints) {
  const Theme& t = CurrentTheme();
  const ChromeInsets insets = CurrentChromePainter().PopupInsets();
  const std::vector<std::wstring> lines = WrappedLines();
  float text_width = 0;
  // The lines are already broken, so each is measured against a practically unlimited width; the
  // widest sets the text column, which lets short texts have a narrow box.
  for (const std::wstring& line : lines)
    text_width = std::max(text_width, MeasureText(line, t.FontSizeSmall, FontBold::No, 1'000'000, 0,
                                                  TextTranslation::Literal, FontItalic::No)
                                          .width);
  const float thumbnail = image_ != 0 ? ThumbnailSide() : 0;
  const float gap = image_ != 0 ? t.Spacing2 : 0;
  // Empty text still reserves the height of one line.
  const float line_count = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
  const float width = thumbnail + text_width + gap + 2 * t.Spacing4 + 2 * t.BorderWidth + insets.left + insets.right;
  // The thumbnail and the text stand side by side, so the taller one sets the height: two lines of
  // 16 beside a thumbnail of 56 give 56 before padding.
  const float height = std::max(line_count * LineHeight(), thumbnail) + 2 * t.Spacing3 + 2 * t.BorderWidth +
                       insets.top + insets.bottom;
  return constraints.Clamp({width, height});
}

void PopupTooltip::OnPaint(Renderer& renderer) {
  const Theme& t = CurrentTheme();
  ChromePainter& painter = CurrentChromePainter();
  const Rect& b = Bounds();
  painter.Paint(renderer, ChromeElement::Tooltip,
                {.Bounds = b, .Fill = t.Surface, .Stroke = t.Border, .StrokeWidth = t.BorderWidth,
                 .Radius = t.RadiusSmall, .Inset = 0, .Elevation = 3});
  const ChromeInsets insets = painter.PopupInsets();
  // Steps inward by the same amounts OnMeasure added. Sizes stop at zero when the box was arranged
  // smaller than its frame needs.
  Rect content{b.x + insets.left + t.BorderWidth + t.Spacing4, b.y + insets.top + t.BorderWidth + t.Spacing3,
               std::max(b.width - insets.left - insets.right - 2 * t.BorderWidth - 2 * t.Spacing4, 0.0f),
               std::max(b.height - insets.top - insets.bottom - 2 * t.BorderWidth - 2 * t.Spacing3, 0.0f)};
  if (image_ != 0) {
    const float side = ThumbnailSide();
    const Rect thumb{content.x, content.y + (content.height - side) / 2, side, side};
    renderer.DrawImage(static_cast<std::int32_t>(image_), thumb, 1.0f);
    renderer.StrokeRoundedRect(thumb, t.RadiusSmall, t.Border, t.BorderWidth);
    // Moves the text area past the thumbnail and its gap, which must happen before the lines are
    // placed.
    content.x += side + t.Spacing2;
    content.width = std::max(content.width - side - t.Spacing2, 0.0f);
  }
  const std::vector<std::wstring> lines = WrappedLines();
  const float line_height = LineHeight();
  // Centres the block of lines: two lines of 16 in a height of 56 start 12 below the top. Lines
  // taller than the area overflow equally above and below.
  float top = content.y + (content.height - static_cast<float>(lines.size()) * line_height) / 2;
  for (const std::wstring& line : lines) {
    // Drawn literally because the text arrives already translated.
    renderer.DrawText(line, {content.x, top, content.width, line_height}, t.Text,
                      {.size = t.FontSizeSmall, .bold = FontBold::No, .halign = 0, .valign = 1, .ellipsis = false,
                       .font = 0, .literal = Renderer::Literal::Yes});
    top += line_height;
  }
}

}  // namespace vx::ui
