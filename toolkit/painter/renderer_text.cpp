// The painter's text formats (the per-window format cache with each entry's
// line height and digit advance, and the monospace cell metrics), its
// measurement and its ellipsis trimming with their caches.
#include <unordered_map>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/bounded_cache.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_layout_cache.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

namespace {

// A layout box this large keeps a probe text on one line, so its metrics give the natural size.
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

// Font 1 has its own theme size; every other id shares the general one.
float ThemeSizeFor(FontId font) { return font == 1 ? CurrentTheme().FontSizeMono : CurrentTheme().FontSize; }

}  // namespace

// Every key here carries ThemeRevision, so entries made under an older revision simply stop
// matching. The two bounded caches evict on insertion, while formats grows with each new key until
// ClearTextCaches.
struct Renderer::TextCaches {
  struct FormatEntry {
    std::shared_ptr<dwrite::TextFormat> format;
    float line_height = 0;    // DIPs, height of "Mg"
    float digit_advance = 0;  // DIPs, font 1 only
  };
  std::unordered_map<TextFormatKey, FormatEntry, TextFormatKeyHash> formats;
  BoundedInsertionCache<TextLayoutKey, Size, TextLayoutKeyHash> measures;
  BoundedInsertionCache<TextLayoutKey, TrimInfo, TextLayoutKeyHash> trims;
};

// Creates the caches on first use. The const entry counters test the pointer instead, so asking
// for a count allocates nothing.
Renderer::TextCaches& Renderer::Text() {
  if (!text_caches_) text_caches_ = std::make_shared<TextCaches>();
  return *text_caches_;
}

// The trim cache stays: its entries leave only by the insertion bound.
void Renderer::ClearTextCaches() {
  // Layouts live in their own object, and DrawParagraph can create it before any format exists, so
  // it is cleared ahead of the early return below.
  if (text_layouts_) text_layouts_->Clear();
  if (!text_caches_) return;
  // Drops the cache's ownership of the formats, so a raw pointer obtained from GetTextFormat must
  // not be kept across this call.
  text_caches_->formats.clear();
  text_caches_->measures.Clear();
}

// Returns a format owned by the cache; the caller only borrows it. The optional outputs are
// written on success alone, so callers preset them. Callers also change alignment on the shared
// format, so its current alignment means nothing to the next user.
dwrite::TextFormat* Renderer::GetTextFormat(float size, FontBold bold, float* line_height, FontId font,
                                            float* digit_advance, FontItalic italic) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory) return nullptr;
  // Resolved before the key is built, so size 0 and the explicit theme size reach the same entry.
  if (size <= 0) size = ThemeSizeFor(font);
  // Sizes with an equal TextSizeKey share one entry, whose format keeps the exact size of the
  // first request.
  const TextFormatKey key{.size_key = TextSizeKey(size),
                          .bold = bold == FontBold::Yes ? 1u : 0u,
                          .italic = italic == FontItalic::Yes ? 1u : 0u,
                          .font = font,
                          .theme_revision = ThemeRevision()};
  auto& formats = Text().formats;
  auto found = formats.find(key);
  if (found == formats.end()) {
    TextCaches::FormatEntry entry;
    entry.format = CreateFontTextFormat(
        *factory, {.font = font, .size = size, .weight = TextFontWeight(size, bold), .italic = italic});
    // Nothing is stored on failure, so the next call tries to create the format again.
    if (!entry.format) return nullptr;
    // A failed probe leaves 0 here, and that 0 is cached together with the format.
    entry.line_height = ProbeMetrics(*factory, *entry.format, L"Mg").height;
    if (font == 1) {
      // Averages the ten digits: a total width of 72 gives an advance of 7.2. For other fonts
      // digit_advance reports 0.
      entry.digit_advance =
          ProbeMetrics(*factory, *entry.format, L"0123456789").widthIncludingTrailingWhitespace / 10.0f;
    }
    found = formats.emplace(key, std::move(entry)).first;
  }
  if (line_height) *line_height = found->second.line_height;
  if (digit_advance) *digit_advance = found->second.digit_advance;
  return found->second.format.get();
}

// Passes font 1, so a size of 0 or less means FontSizeMono. A result of 0 means there was no
// format or its probe failed.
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

// Measures the text as it will be shown, after translation, wrapping at max_width if that is a
// real limit. Empty text and failures give a zero size, so a caller can't tell them apart.
Size Renderer::MeasureText(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
                           FontItalic italic, Literal literal) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory || text.empty()) return {};
  ++text_counters_.measures;
  // The key holds the translated string, so a changed translation gets its own entry. The size
  // goes in unresolved: 0 and the explicit theme size are measured separately here, though they
  // share a format.
  TextLayoutKey key{
      .text = literal == Literal::Yes || !translate_text_ ? std::wstring(text) : Translate(text),
      .width = max_width,
      .size_tenths = TextSizeKey(size),
      .bold = bold == FontBold::Yes ? 1u : 0u,
      .italic = italic == FontItalic::Yes ? 1u : 0u,
      .font = font,
      .theme_revision = ThemeRevision()};
  auto& measures = Text().measures;
  if (const Size* hit = measures.Find(key)) {
    ++text_counters_.measure_hits;
    ++measure_hits_lifetime_;
    return *hit;
  }
  dwrite::TextFormat* format = GetTextFormat(size, bold, nullptr, font, nullptr, italic);
  // This failure and the layout failure below are not cached, so a later call measures again.
  if (!format) return {};
  std::shared_ptr<dwrite::TextLayout> layout;
  if (dwrite::Failed(factory->CreateTextLayout(key.text, *format, max_width, kProbeExtent, &layout)) || !layout) {
    return {};
  }
  if (!TextLocale().empty()) {
    layout->SetLocaleName(TextLocale(), {0, static_cast<std::uint32_t>(key.text.size())});
  }
  const bool rtl = IsRightToLeftText(key.text);
  if (rtl) layout->SetReadingDirection(dwrite::ReadingDirection::RightToLeft);
  // Same rule as ApplyLayoutDirection uses for a halign that is neither centre nor right.
  layout->SetTextAlignment(IsOppositeTextDirection(false) != rtl ? dwrite::TextAlignment::Trailing
                                                                 : dwrite::TextAlignment::Leading);
  // Callers ask for a single-line measure by passing a huge width such as 1000000; those keep the
  // format's own wrapping mode.
  if (max_width < 100000.0f) layout->SetWordWrapping(dwrite::WordWrapping::Wrap);
  // A failed metrics call still caches its zero size.
  dwrite::TextMetrics metrics;
  // Trailing whitespace counts, so a lone space has a width. DrawNumericText relies on that when
  // it measures character by character.
  const Size measured = dwrite::Succeeded(layout->GetMetrics(&metrics))
                            ? Size{metrics.widthIncludingTrailingWhitespace, metrics.height}
                            : Size{};
  measures.Insert(key, measured);
  return measured;
}

// Lays the text out on one line and records where it may be cut. It expects text that is already
// translated, and leaves *out untouched when it returns false.
bool Renderer::TrimTextUncached(const std::wstring& text, float size, FontBold bold, FontId font,
                                FontItalic italic, TrimInfo* out) {
  dwrite::Factory* factory = d2d_->dwrite_factory.get();
  if (!factory || text.empty()) return false;
  dwrite::TextFormat* format = GetTextFormat(size, bold, nullptr, font, nullptr, italic);
  if (!format) return false;
  std::shared_ptr<dwrite::TextLayout> layout;
  if (dwrite::Failed(factory->CreateTextLayout(text, *format, kProbeExtent, kProbeExtent, &layout)) || !layout) {
    return false;
  }
  std::uint32_t count = 0;
  // The first call passes no buffer and only asks for the count, so an insufficient-buffer result
  // is the expected answer, not an error.
  const dwrite::HResult counted = layout->GetClusterMetrics(nullptr, 0, &count);
  if (dwrite::Failed(counted) && counted != dwrite::kInsufficientBuffer) return false;
  std::vector<dwrite::ClusterMetrics> clusters(count);
  if (dwrite::Failed(layout->GetClusterMetrics(clusters.data(), count, &count))) return false;
  TrimInfo info;
  info.stops.reserve(count);
  float x = 0;
  std::uint32_t end = 0;
  // Each stop pairs the running width with the text offset after that cluster. Widths 5 and 6 with
  // lengths 1 and 2 give (5, 1) and (11, 3), so a cut at a stop never splits a cluster.
  for (std::uint32_t i = 0; i < count; ++i) {
    x += clusters[i].width;
    end += clusters[i].length;
    info.stops.emplace_back(x, end);
  }
  dwrite::TextMetrics metrics;
  info.width = dwrite::Succeeded(layout->GetMetrics(&metrics)) ? metrics.widthIncludingTrailingWhitespace : x;
  std::shared_ptr<dwrite::InlineObject> sign;
  dwrite::InlineObjectMetrics sign_metrics;
  if (dwrite::Succeeded(factory->CreateEllipsisTrimmingSign(*format, &sign)) && sign &&
      dwrite::Succeeded(sign->GetMetrics(&sign_metrics))) {
    info.ellipsis_width = sign_metrics.width;
  }
  // Without a usable sign width, the measured width of the ellipsis character stands in. The
  // negated comparison also catches NaN.
  if (!(info.ellipsis_width > 0)) {
    info.ellipsis_width = ProbeMetrics(*factory, *format, L"\u2026").widthIncludingTrailingWhitespace;
  }
  *out = std::move(info);
  return true;
}

// True means *out holds a shortened text. False covers both "no cut made" and "could not measure",
// and in either case the caller goes on with the full text.
bool Renderer::TrimText(const std::wstring& text, float max_width, float size, FontBold bold, FontId font,
                        FontItalic italic, std::wstring* out) {
  if (text.empty() || !(max_width > 0)) return false;
  // The stops run along a single line, so text with line breaks is left whole.
  if (text.find(L'\n') != std::wstring::npos) return false;
  if (size <= 0) size = ThemeSizeFor(font);
  // The available width is left out of the key on purpose: the stops don't depend on it, so one
  // entry serves a column at any width while it is resized.
  TextLayoutKey key{.text = text,
                    .size_tenths = TextSizeKey(size),
                    .bold = bold == FontBold::Yes ? 1u : 0u,
                    .italic = italic == FontItalic::Yes ? 1u : 0u,
                    .font = font,
                    .theme_revision = ThemeRevision()};
  ++text_counters_.trims;
  auto& trims = Text().trims;
  const TrimInfo* info = trims.Find(key);
  if (info) {
    ++text_counters_.trim_hits;
  } else {
    TrimInfo made;
    if (!TrimTextUncached(text, size, bold, font, italic, &made)) return false;
    // info now points into the cache, so it has to be used before another insertion could evict
    // the entry.
    info = &trims.Insert(key, std::move(made));
  }
  std::optional<std::wstring> cut = CutWithEllipsis(text, *info, max_width);
  if (!cut) return false;
  *out = std::move(*cut);
  return true;
}

// TrimText does not translate, so that happens first; its false result falls back to the whole
// shown text.
std::wstring Renderer::TrimmedText(std::wstring_view text, float max_width, float size, FontBold bold,
                                   FontId font, FontItalic italic, Literal literal) {
  std::wstring shown = literal == Literal::Yes ? std::wstring(text) : Translate(text);
  std::wstring trimmed;
  if (TrimText(shown, max_width, size, bold, font, italic, &trimmed)) return trimmed;
  return shown;
}

std::size_t Renderer::TextMeasureEntries() const { return text_caches_ ? text_caches_->measures.Size() : 0; }
std::size_t Renderer::TextTrimEntries() const { return text_caches_ ? text_caches_->trims.Size() : 0; }

}  // namespace vx::ui
