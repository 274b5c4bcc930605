// Text measurement and trimming: the layout-cache key, the trim information
// of a text and the cut it gives for a width, the window-less measurer and
// the line height of a font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "toolkit/painter/font_families.h"

namespace vx::ui {

// The key of the painter's layout, measure and trim caches.
struct TextLayoutKey {
  std::wstring text;          // as laid out (after translation)
  float width = 0;            // maximum width (measurement), layout width (drawing), 0 (trimming)
  float height = 0;           // layout height; 0 for measurement and trimming
  std::int32_t size_tenths = 0;
  std::uint32_t bold = 0;
  std::uint32_t italic = 0;
  std::uint32_t font = 0;
  std::int32_t horizontal = 0;
  std::int32_t vertical = 0;
  std::uint32_t ellipsis = 0;
  std::uint32_t paragraph = 0;
  std::uint64_t theme_revision = 0;
  bool operator==(const TextLayoutKey&) const = default;  // floats compare as values
};
struct TextLayoutKeyHash {
  std::size_t operator()(const TextLayoutKey& key) const;
};

// Cluster stops of a single-line text: per cluster, the right edge from the
// start of the text and the UTF-16 count up to the cluster's end.
struct TrimInfo {
  std::vector<std::pair<float, std::uint32_t>> stops;
  float width = 0;           // the whole text, trailing whitespace included
  float ellipsis_width = 0;  // of the ellipsis sign in the text's format
};

// The display text of `text` cut to `max_width` with an ellipsis (U+2026):
// nothing when it fits (max width + 0.5 covers its width) or has no stops.
// The cut falls after the last whole cluster that leaves room for the
// ellipsis, moves back to a word start when it splits a word that has a space
// or tab before it, and drops the spaces and tabs before it.
std::optional<std::wstring> CutWithEllipsis(std::wstring_view text, const TrimInfo& info, float max_width);

// Whether the measurer translates the text first.
enum class TextTranslation { Translate, Literal };

// Measurement without a window: its own text factory and format and measure
// caches, emptied when the theme revision changes. UI thread only.
class TextMeasurer {
 public:
  TextMeasurer();
  ~TextMeasurer();
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;

  // The width (trailing whitespace included) and height of the text laid out
  // at most max_width wide (clamped to 1..1000000; wrapping below 100000).
  // Size 0 or below takes the theme's size for the font. (0, 0) for empty
  // text or on failure.
  Size Measure(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
               TextTranslation translation, FontItalic italic);
  std::size_t MeasureEntries() const;

  struct FormatKey {
    std::int32_t size_key = 0;
    std::uint8_t bold = 0;
    std::uint16_t font = 0;
    std::uint8_t italic = 0;
    bool operator==(const FormatKey&) const = default;
  };
  // The cached format for the key; null when none can be made.
  dwrite::TextFormat* GetTextFormat(const FormatKey& key);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The process-wide measurer, made on first use.
TextMeasurer& ProcessTextMeasurer();
Size MeasureText(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
                 TextTranslation translation, FontItalic italic);
// The height of "Mg" at the size (0 or below: the theme's), translated, in
// the font, weight and style.
float TextLineHeight(float size, FontBold bold, FontId font, FontItalic italic);

}  // namespace vx::ui
