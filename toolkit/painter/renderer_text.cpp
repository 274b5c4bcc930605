// The painter's text formats: the per-window format cache with each entry's
// line height and digit advance, and the monospace cell metrics.
#include <unordered_map>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

struct FormatEntry {
  std::shared_ptr<dwrite::TextFormat> format;
  float line_height = 0;    // DIPs, height of "Mg"
  float digit_advance = 0;  // DIPs, font 1 only
};

constexpr float kProbeExtent = 1000000.0f;

// Height or width-with-trailing-whitespace of a probe text; 0 on failure.
dwrite::TextMetrics ProbeMetrics(dwrite::Factory& factory, const dwrite::TextFormat& format,
                                 std::wstring_view text) {
  dwrite::TextMetrics metrics;
  std::shared_ptr<dwrite::TextLayout> layout;
  if (dwrite::Failed(factory.CreateTextLayout(text, format, kProbeExtent, kProbeExtent, &layout)) ||
      !layout || dwrite::Failed(layout->GetMetrics(&metrics))) {
    return {};
  }
  return metrics;
}

}  // namespace

struct Renderer::TextCaches {
  std::unordered_map<TextFormatKey, FormatEntry, TextFormatKeyHash> formats;
};

Renderer::TextCaches& Renderer::Text() {
  if (!text_caches_) text_caches_ = std::make_shared<TextCaches>();
  return *text_caches_;
}

void Renderer::ClearTextCaches() {
  if (text_caches_) *text_caches_ = TextCaches{};
}

dwrite::TextFormat* Renderer::GetTextFormat(float size, FontBold bold, float* line_height, FontId font,
                                            float* digit_advance, FontItalic italic) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory) return nullptr;
  if (size <= 0) size = font == 1 ? CurrentTheme().FontSizeMono : CurrentTheme().FontSize;
  const TextFormatKey key{.size_key = TextSizeKey(size),
                          .bold = bold == FontBold::Yes ? 1u : 0u,
                          .italic = italic == FontItalic::Yes ? 1u : 0u,
                          .font = font,
                          .theme_revision = ThemeRevision()};
  auto& formats = Text().formats;
  auto found = formats.find(key);
  if (found == formats.end()) {
    FormatEntry entry;
    entry.format = CreateFontTextFormat(
        *factory, {.font = font, .size = size, .weight = TextFontWeight(size, bold), .italic = italic});
    if (!entry.format) return nullptr;
    entry.line_height = ProbeMetrics(*factory, *entry.format, L"Mg").height;
    if (font == 1) {
      entry.digit_advance =
          ProbeMetrics(*factory, *entry.format, L"0123456789").widthIncludingTrailingWhitespace / 10.0f;
    }
    found = formats.emplace(key, std::move(entry)).first;
  }
  if (line_height) *line_height = found->second.line_height;
  if (digit_advance) *digit_advance = found->second.digit_advance;
  return found->second.format.get();
}

float Renderer::MonoLineHeight(float size) {
  float height = 0;
  if (!GetTextFormat(size, FontBold::No, &height, 1, nullptr, FontItalic::No)) return 0;
  return height;
}

float Renderer::MonoCharWidth(float size) {
  float advance = 0;
  if (!GetTextFormat(size, FontBold::No, nullptr, 1, &advance, FontItalic::No)) return 0;
  return advance;
}

}  // namespace vx::ui
