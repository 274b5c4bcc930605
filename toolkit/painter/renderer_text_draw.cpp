// Text drawing: DrawText and DrawParagraph on both back ends with the
// draw-side layout cache, the numeric fast path, the layout direction and
// overflow rules, aliased pixel text and the text-fit audit.
#include <chrono>
#include <cmath>

#include "platform/d2d/d2d.h"
#include "platform/dwrite/d2d_text.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_layout_cache.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so the difference is not negative and the unsigned cast is sound.
std::uint64_t NanosecondsSince(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// Code 1 is centre and 2 is trailing; 0 and any unknown value fall to leading.
dwrite::TextAlignment MapHorizontal(std::int32_t halign) {
  if (halign == 1) return dwrite::TextAlignment::Center;
  if (halign == 2) return dwrite::TextAlignment::Trailing;
  return dwrite::TextAlignment::Leading;
}

// Unlike the horizontal mapping, unknown values end up centred here, as does code 1.
dwrite::ParagraphAlignment MapVertical(std::int32_t valign) {
  if (valign == 0) return dwrite::ParagraphAlignment::Near;
  if (valign == 2) return dwrite::ParagraphAlignment::Far;
  return dwrite::ParagraphAlignment::Center;
}

// Resolves a size of 0 or less before it goes into a layout key or to the recorder, neither of
// which sees GetTextFormat's own default.
float ThemeSize(FontId font) { return font == 1 ? CurrentTheme().FontSizeMono : CurrentTheme().FontSize; }

// Rounds halves up and writes a plain decimal integer.
std::wstring RoundedDecimal(float value) {
  // 12.5 becomes floor(13.0) = 13 and 12.4 becomes floor(12.9) = 12. The digits are plain ASCII,
  // so widening them one by one is enough.
  const auto rounded = static_cast<long long>(std::floor(static_cast<double>(value) + 0.5));
  const std::string digits = std::to_string(rounded);
  return std::wstring(digits.begin(), digits.end());
}

// Switches the target to aliased text for pixel-text themes and back.
class AliasedTextScope {
 public:
  // Holds the context by reference, so the context must outlive the scope. When aliasing doesn't
  // apply, neither constructor nor destructor touches the mode.
  AliasedTextScope(d2d::DeviceContext& context, float dpi_scale) : context_(context) {
    if (!UsesAliasedText(dpi_scale)) return;
    changed_ = true;
    previous_ = context_.GetTextAntialiasMode();
    context_.SetTextAntialiasMode(d2d::TextAntialiasMode::ALIASED);
  }
  ~AliasedTextScope() {
    if (changed_) context_.SetTextAntialiasMode(previous_);
  }
  AliasedTextScope(const AliasedTextScope&) = delete;
  AliasedTextScope& operator=(const AliasedTextScope&) = delete;

 private:
  d2d::DeviceContext& context_;
  bool changed_ = false;
  d2d::TextAntialiasMode previous_ = d2d::TextAntialiasMode::DEFAULT;
};

}  // namespace

// Needs a pixel-snapping theme and a combined scale within 0.001 of a whole number. A UI scale of
// 1.25 at DPI scale 0.8 gives 1.0 and passes; 1.5 is 0.5 away from 2 and fails.
bool UsesAliasedText(float dpi_scale) {
  if (CurrentTheme().PixelSnap != 1) return false;
  const float scale = UiScale() * dpi_scale;
  return std::fabs(scale - std::round(scale)) <= 0.001f;
}

// Sets locale, reading direction and horizontal alignment on the layout itself, overriding the
// alignment it took from the shared format. It has to run before the layout is cached, since a
// cache hit skips it.
void ApplyLayoutDirection(dwrite::TextLayout& layout, std::wstring_view text, std::int32_t halign) {
  if (!TextLocale().empty()) {
    layout.SetLocaleName(TextLocale(), {0, static_cast<std::uint32_t>(text.size())});
  }
  const bool rtl = IsRightToLeftText(text);
  if (rtl) layout.SetReadingDirection(dwrite::ReadingDirection::RightToLeft);
  if (halign == 1) {
    layout.SetTextAlignment(dwrite::TextAlignment::Center);
  } else {
    // Leading and trailing swap sides in right-to-left text, hence the comparison with rtl. When
    // IsOppositeTextDirection returns true, left-to-right text gets Trailing and right-to-left
    // text gets Leading, and both end at the right edge.
    layout.SetTextAlignment(IsOppositeTextDirection(halign == 2) != rtl ? dwrite::TextAlignment::Trailing
                                                                        : dwrite::TextAlignment::Leading);
  }
}

// Widens the clip vertically for text slightly taller than its box. With y 10, height 16, a single
// 20 high line and centred valign, overflow is 4 and shift is 2, giving y 7 and height 22: the
// text's 8 to 28 plus a 1 DIP margin on each side. Callers detect the widening by comparing
// heights.
Rect TextOverflowRect(const dwrite::TextLayout& layout, const Rect& rect, std::int32_t valign) {
  dwrite::TextMetrics metrics;
  if (dwrite::Failed(layout.GetMetrics(&metrics))) return rect;
  const float overflow = metrics.height - rect.height;
  if (overflow <= 0) return rect;
  // The average line height; a line count of zero must not reach the division.
  const float line = metrics.lineCount == 0 ? metrics.height : metrics.height / static_cast<float>(metrics.lineCount);
  // Beyond one line of overflow the text is cut at the box instead of spilling over its
  // neighbours.
  if (overflow > line) return rect;
  // The clip grows to where the text sticks out: below for top alignment, above for bottom, half
  // each way for centre.
  const float shift = valign == 0 ? 0.0f : valign == 2 ? overflow : overflow / 2.0f;
  return {rect.x, rect.y - shift - 1.0f, rect.width, rect.height + overflow + 2.0f};
}

std::size_t Renderer::TextLayoutEntries() const { return text_layouts_ ? text_layouts_->Size() : 0; }

TextLayoutCache& Renderer::Layouts() {
  if (!text_layouts_) text_layouts_ = std::make_shared<TextLayoutCache>();
  return *text_layouts_;
}

// Notes texts whose unwrapped width exceeds their box. It measures through MeasureText, so an
// active audit also raises the measure counters and fills that cache.
void Renderer::AuditTextFit(std::wstring_view text, const Rect& rect, float size, FontBold bold, FontId font,
                            FontItalic italic, Literal literal) {
  if (!text_fit_audit_ || text.empty() || !(rect.width > 0)) return;
  // A positive width turns the area filter on. The centre of the box decides, with the right and
  // bottom edges excluded, so a box centred on a shared edge belongs to one area only.
  if (text_fit_rect_.width > 0) {
    const float cx = rect.x + rect.width / 2.0f;
    const float cy = rect.y + rect.height / 2.0f;
    if (!(cx >= text_fit_rect_.x && cx < text_fit_rect_.x + text_fit_rect_.width && cy >= text_fit_rect_.y &&
          cy < text_fit_rect_.y + text_fit_rect_.height)) {
      return;
    }
  }
  const Size measured = MeasureText(text, size, bold, 1000000.0f, font, italic, literal);
  // Half a DIP of slack: in a box of 100, a width of 100.4 passes and 100.6 is reported as 101.
  if (!(rect.width + 0.5f < measured.width)) return;
  std::wstring message = literal == Literal::Yes || !translate_text_ ? std::wstring(text) : Translate(text);
  message += L" needs ";
  message += RoundedDecimal(measured.width);
  message += L" dip in ";
  message += RoundedDecimal(rect.width);
  text_fit_messages_.push_back(std::move(message));
}

// Feeds the recorder, the Direct2D context or both, whichever is present. The recorder gets a
// string already cut by TrimText, while Direct2D gets the full string in a cached layout that
// trims itself.
void Renderer::DrawText(std::wstring_view text, const Rect& rect, const Color& color, const TextStyle& style) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory || text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  const Clock::time_point start = text_cost_timing_ ? Clock::now() : Clock::time_point{};
  ++text_counters_.draws;
  text_counters_.characters += text.size();
  if (draw_counting_) ++counters_.text;
  AuditTextFit(text, rect, style.size, style.bold, style.font, style.italic, style.literal);
  const std::wstring shown =
      style.literal == Literal::Yes || !translate_text_ ? std::wstring(text) : Translate(text);

  float line_height = 0;
  dwrite::TextFormat* format =
      GetTextFormat(style.size, style.bold, &line_height, style.font, nullptr, style.italic);
  if (format) {
    const float size = style.size > 0 ? style.size : ThemeSize(style.font);
    if (current_recorder_ != nullptr) {
      // May become a view into trimmed_text_, so that member must stay unchanged until
      // DrawGlyphRun has returned.
      std::wstring_view recorded = shown;
      if (style.ellipsis && TrimText(shown, rect.width, size, style.bold, style.font, style.italic, &trimmed_text_)) {
        recorded = trimmed_text_;
      }
      TextRunFlags flags = 0;
      if (style.bold == FontBold::Yes) flags |= kTextRunBold;
      if (style.italic == FontItalic::Yes) flags |= kTextRunItalic;
      if (style.ellipsis) flags |= kTextRunEllipsis;
      // Alignments are packed as two-bit fields, halign from bit 3 and valign from bit 5: halign 2
      // with valign 1 adds 16 + 32 = 48. The masks keep odd values out of neighbouring bits.
      flags |= static_cast<TextRunFlags>((style.halign & 3) << 3);
      flags |= static_cast<TextRunFlags>((style.valign & 3) << 5);
      if (UsesAliasedText(dpi_scale_)) flags |= kTextRunAliased;
      current_recorder_->DrawGlyphRun(rect, render::PackColor(color), recorded, size, style.font, flags);
    }
    if (d2d_->context) {
      // Only boxes of little more than one line, or texts with line breaks, may draw past the box.
      // At a line height of 20 that means boxes under 23.
      const bool tight = rect.height < 1.15f * line_height || shown.find(L'\n') != std::wstring::npos;
      // Holds all that is built into the layout. Position and colour are absent, so moved or
      // recoloured text still hits; a changed width or height needs a new layout.
      TextLayoutKey key{.text = shown,
                        .width = rect.width,
                        .height = rect.height,
                        .size_tenths = TextSizeKey(size),
                        .bold = style.bold == FontBold::Yes ? 1u : 0u,
                        .italic = style.italic == FontItalic::Yes ? 1u : 0u,
                        .font = style.font,
                        .horizontal = style.halign,
                        .vertical = style.valign,
                        .ellipsis = style.ellipsis ? 1u : 0u,
                        .paragraph = 0,
                        .theme_revision = ThemeRevision()};
      std::shared_ptr<dwrite::TextLayout> layout;
      if (auto* hit = Layouts().Find(key)) {
        ++text_counters_.layout_hits;
        // Copies the shared pointer, so the layout stays alive whatever happens to the cache
        // entry.
        layout = *hit;
      } else {
        ++text_counters_.layout_misses;
        // The format is shared and may carry another caller's alignment, so both are set before
        // each layout is created. The vertical one is not set again on the layout.
        format->SetTextAlignment(MapHorizontal(style.halign));
        format->SetParagraphAlignment(MapVertical(style.valign));
        if (dwrite::Succeeded(factory->CreateTextLayout(shown, *format, rect.width, rect.height, &layout)) &&
            layout) {
          ApplyLayoutDirection(*layout, shown, style.halign);
          if (style.ellipsis) {
            std::shared_ptr<dwrite::InlineObject> sign;
            // Without a sign the layout is still used and cached; overlong text is then just
            // clipped.
            if (dwrite::Succeeded(factory->CreateEllipsisTrimmingSign(*format, &sign)) && sign) {
              layout->SetTrimming({.granularity = dwrite::TrimmingGranularity::Character}, sign);
            }
          }
          Layouts().Insert(key, layout);
        } else {
          // Failures are not cached, so the next draw tries again.
          layout.reset();
        }
      }
      d2d::SolidColorBrush* brush = layout ? BrushFor(color) : nullptr;
      // Suppression is tested only here, so layouts, counters and recording go on as usual while
      // nothing is submitted to Direct2D.
      if (brush && (paint_suppression_ & kSuppressText) == 0) {
        const Clock::time_point submit = text_cost_timing_ ? Clock::now() : Clock::time_point{};
        DrawLayoutClipped(*layout, rect, tight ? TextOverflowRect(*layout, rect, style.valign) : rect, brush);
        if (text_cost_timing_) text_counters_.submit_ns += NanosecondsSince(submit);
      }
    }
  }
  // This total includes the time counted in submit_ns, so the two must not be added.
  if (text_cost_timing_) text_counters_.draw_ns += NanosecondsSince(start);
}

// Draws wrapped text from the top of the box. Both back ends need the layout here, because the
// recorder is given the lines that it broke; without a layout nothing is drawn or recorded.
void Renderer::DrawParagraph(std::wstring_view text, const Rect& rect, const Color& color, float size,
                             FontBold bold, std::int32_t halign, FontId font, Literal literal) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory || text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  const Clock::time_point start = text_cost_timing_ ? Clock::now() : Clock::time_point{};
  ++text_counters_.paragraphs;
  const std::wstring shown = literal == Literal::Yes || !translate_text_ ? std::wstring(text) : Translate(text);
  const float effective = size > 0 ? size : ThemeSize(font);
  // paragraph = 1 keeps this wrapped layout apart from a DrawText layout with the same text, box
  // and style.
  TextLayoutKey key{.text = shown,
                    .width = rect.width,
                    .height = rect.height,
                    .size_tenths = TextSizeKey(effective),
                    .bold = bold == FontBold::Yes ? 1u : 0u,
                    .italic = 0,
                    .font = font,
                    .horizontal = halign,
                    .vertical = 0,
                    .ellipsis = 0,
                    .paragraph = 1,
                    .theme_revision = ThemeRevision()};
  std::shared_ptr<dwrite::TextLayout> layout;
  if (auto* hit = Layouts().Find(key)) {
    ++text_counters_.layout_hits;
    layout = *hit;
  } else {
    ++text_counters_.layout_misses;
    dwrite::TextFormat* format = GetTextFormat(size, bold, nullptr, font, nullptr, FontItalic::No);
    if (format) {
      format->SetTextAlignment(MapHorizontal(halign));
      format->SetParagraphAlignment(dwrite::ParagraphAlignment::Near);
      if (dwrite::Succeeded(factory->CreateTextLayout(shown, *format, rect.width, rect.height, &layout)) &&
          layout) {
        // Set on the layout rather than the format, which DrawText shares and which would
        // otherwise start wrapping there too.
        layout->SetWordWrapping(dwrite::WordWrapping::Wrap);
        ApplyLayoutDirection(*layout, shown, halign);
        Layouts().Insert(key, layout);
      } else {
        layout.reset();
      }
    }
  }
  if (layout) {
    // Valign 0 matches the Near alignment above, so the extra height lies below the box, apart
    // from the 1 DIP margin.
    Rect clip = TextOverflowRect(*layout, rect, 0);
    const bool clip_is_rect = clip.height <= rect.height;
    if (clip_is_rect) clip = rect;
    if (current_recorder_ != nullptr) RecordParagraphLines(*layout, shown, rect, clip, color, effective, bold, halign, font);
    if (d2d_->context) {
      d2d::SolidColorBrush* brush = BrushFor(color);
      if (brush && (paint_suppression_ & kSuppressParagraph) == 0) DrawLayoutClipped(*layout, rect, clip, brush);
    }
  }
  if (text_cost_timing_) text_counters_.paragraph_ns += NanosecondsSince(start);
}

// A clip no taller than the box means no overflow was granted, and the draw option cuts at the
// layout's own box. A taller clip needs an explicit push with that option off, or the overflowing
// part would be lost.
void Renderer::DrawLayoutClipped(const dwrite::TextLayout& layout, const Rect& rect, const Rect& clip,
                                 d2d::SolidColorBrush* brush) {
  // Covers both draw paths; the old antialias mode returns on either exit.
  AliasedTextScope aliased(*d2d_->context, dpi_scale_);
  if (clip.height <= rect.height) {
    dwrite::DrawTextLayout(d2d_->context.get(), {rect.x, rect.y}, layout, brush, dwrite::DrawTextOptions::CLIP);
    return;
  }
  PushClip(clip);
  dwrite::DrawTextLayout(d2d_->context.get(), {rect.x, rect.y}, layout, brush, dwrite::DrawTextOptions::NONE);
  PopClip();
}

// Turns each laid-out line into a glyph run of its own. The text must be the string the layout was
// made from, since line lengths are used as offsets into it.
void Renderer::RecordParagraphLines(const dwrite::TextLayout& layout, const std::wstring& text, const Rect& rect,
                                    const Rect& clip, const Color& color, float size, FontBold bold,
                                    std::int32_t halign, FontId font) {
  std::uint32_t count = 0;
  const dwrite::HResult counted = layout.GetLineMetrics(nullptr, 0, &count);
  if ((dwrite::Failed(counted) && counted != dwrite::kInsufficientBuffer) || count == 0) return;
  std::vector<dwrite::LineMetrics> lines(count);
  if (dwrite::Failed(layout.GetLineMetrics(lines.data(), count, &count))) return;
  // The valign bits stay 0, meaning top, because each run's box is exactly its line's height.
  TextRunFlags flags = static_cast<TextRunFlags>((halign & 3) << 3);
  if (bold == FontBold::Yes) flags |= kTextRunBold;
  if (UsesAliasedText(dpi_scale_)) flags |= kTextRunAliased;
  const std::uint32_t packed = render::PackColor(color);
  // Pushed after the last early return, so the push and the pop stay paired.
  current_recorder_->PushClip(clip);
  std::size_t position = 0;
  float y = 0;
  for (const dwrite::LineMetrics& line : lines) {
    // Stops at the first line that starts below the box. At height 30 with 20 high lines, those at
    // 0 and 20 are recorded and the one at 40 is not; the clip cuts the second.
    if (y >= rect.height) break;
    if (line.length > line.trailingWhitespaceLength) {
      const std::size_t visible = line.length - line.trailingWhitespaceLength;
      if (position + visible <= text.size()) {
        current_recorder_->DrawGlyphRun({rect.x, rect.y + y, rect.width, line.height}, packed,
                                        std::wstring_view(text).substr(position, visible), size, font, flags);
      }
    }
    // Counts the trailing whitespace that was not drawn, and runs for skipped lines too, so the
    // offset stays in step with the text.
    position += line.length;
    y += line.height;
  }
  current_recorder_->PopClip();
}

// Draws short numeric text one character at a time, so a changing value reuses cached layouts for
// its digits instead of adding one per value. Other text goes to DrawText whole, with an ellipsis.
void DrawNumericText(Renderer& renderer, std::wstring_view text, const Rect& rect, const Color& color,
                     float size, FontBold bold, std::int32_t halign, std::int32_t valign, FontId font,
                     FontItalic italic) {
  if (text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  const auto numeric = [](wchar_t c) {
    return c == L' ' || c == L'+' || c == L'-' || c == L'.' || c == L'/' || c == L':' || (c >= L'0' && c <= L'9');
  };
  // 64 is also the size of the cells array below, so the two limits must change together.
  bool fast = text.size() <= 64;
  for (std::size_t i = 0; fast && i < text.size(); ++i) fast = numeric(text[i]);
  Renderer::TextStyle style{.size = size, .bold = bold, .halign = halign, .valign = valign, .ellipsis = !fast,
                            .font = font, .italic = italic, .literal = Renderer::Literal::No};
  if (!fast) {
    renderer.DrawText(text, rect, color, style);
    return;
  }
  float cells[64];
  float sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Size measured =
        renderer.MeasureText(text.substr(i, 1), size, bold, 1000000.0f, font, italic, Renderer::Literal::No);
    // At least 1 DIP, so characters still advance when a measurement fails and returns 0.
    cells[i] = measured.width >= 1.0f ? measured.width : 1.0f;
    sum += cells[i];
  }
  // With x 10, width 100 and a sum of 40, centred text starts at 40 and right-aligned text at 70.
  float x = halign == 1 ? rect.x + (rect.width - sum) / 2.0f : halign == 2 ? rect.x + rect.width - sum : rect.x;
  // The start position already contains the alignment, so each character sits at the left of its
  // cell.
  style.halign = 0;
  // Cells can run past the box when the sum exceeds its width, and this path has no ellipsis, so
  // the clip cuts them off.
  renderer.PushClip(rect);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The box is 1 DIP wider than the cell to give the glyph slack, but x advances by the cell
    // alone, so spacing is unaffected.
    renderer.DrawText(text.substr(i, 1), {x, rect.y, cells[i] + 1.0f, rect.height}, color, style);
    x += cells[i];
  }
  renderer.PopClip();
}

}  // namespace vx::ui
