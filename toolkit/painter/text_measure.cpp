// The layout-cache key hash, the ellipsis cut and the window-less measurer.
#include "toolkit/painter/text_measure.h"

#include <algorithm>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/bounded_cache.h"

namespace vx::ui {
namespace {

// Measures text through DirectWrite layouts without needing a window, and supplies the key hash
// and ellipsis cut used for laid-out text. The free functions forward to one process-wide
// TextMeasurer, whose Measure creates the factory on first need, drops both caches when the theme
// revision has moved, and only then looks up the size or lays the text out. That order matters,
// since a lookup before the revision check could return a size from the previous theme.
constexpr float kLayoutExtent = 1000000.0f;
constexpr float kWrapBelow = 100000.0f;

template <typename T>
std::uint64_t FieldHash(const T& value) {
  // Hashes raw bytes, so it suits only types without padding whose equal values have equal bytes.
  return Fnv1a64(&value, sizeof value);
}

std::uint64_t Combine(std::uint64_t h, std::uint64_t v) {
  // Depends on order, so swapping the values of two fields gives a different hash.
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

bool IsSpaceOrTab(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

}  // namespace

std::size_t TextLayoutKeyHash::operator()(const TextLayoutKey& key) const {
  // +0.0 and -0.0 are equal keys, so they must hash alike.
  const float width = key.width == 0 ? 0.0f : key.width;
  const float height = key.height == 0 ? 0.0f : key.height;
  std::uint64_t h = HashUtf16Text(key.text);
  h = Combine(h, FieldHash(width));
  h = Combine(h, FieldHash(height));
  h = Combine(h, FieldHash(key.size_tenths));
  h = Combine(h, FieldHash(key.bold));
  h = Combine(h, FieldHash(key.italic));
  h = Combine(h, FieldHash(key.font));
  h = Combine(h, FieldHash(key.horizontal));
  h = Combine(h, FieldHash(key.vertical));
  h = Combine(h, FieldHash(key.ellipsis));
  h = Combine(h, FieldHash(key.paragraph));
  return static_cast<std::size_t>(Combine(h, FieldHash(key.theme_revision)));
}

std::optional<std::wstring> CutWithEllipsis(std::wstring_view text, const TrimInfo& info, float max_width) {
  // Half a DIP of slack keeps rounding from cutting text that practically fits. No value means the
  // text can be used whole.
  if (max_width + 0.5f >= info.width || info.stops.empty()) return std::nullopt;
  const float available = max_width - info.ellipsis_width;
  // The first stop whose right edge exceeds the room; the cut ends the one before.
  auto past = std::upper_bound(info.stops.begin(), info.stops.end(), available,
                               [](float room, const auto& stop) { return room < stop.first; });
  // The stops must be sorted by right edge. In "open the file" with 8 DIPs per letter, a width of
  // 70 and an ellipsis of 10 leave 60, so the cut falls at 7, backs up to the word start at 5,
  // loses the space and gives "open" plus the ellipsis. When not even the first stop fits, only
  // the ellipsis remains.
  std::size_t cut = past == info.stops.begin() ? 0 : std::prev(past)->second;
  cut = std::min(cut, text.size());
  if (cut > 0 && cut < text.size() && !IsSpaceOrTab(text[cut - 1]) && !IsSpaceOrTab(text[cut])) {
    std::size_t scan = cut;
    while (scan > 0 && !IsSpaceOrTab(text[scan - 1])) --scan;
    // A first word too long for the room has no earlier break, so it stays cut in the middle.
    if (scan > 0) cut = scan;
  }
  while (cut > 0 && IsSpaceOrTab(text[cut - 1])) --cut;
  std::wstring out(text.substr(0, cut));
  out.push_back(L'\u2026');
  return out;
}

struct TextMeasurer::State {
  struct MeasureKey {
    // An owned copy, because the entry outlives the view passed to Measure.
    std::wstring text;
    std::int32_t size_key = 0;
    std::uint8_t bold = 0;
    std::uint16_t font = 0;
    std::uint8_t italic = 0;
    std::int32_t width_key = 0;
    bool operator==(const MeasureKey&) const = default;
  };
  struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& key) const {
      std::uint64_t h = HashUtf16Text(key.text);
      h = Combine(h, FieldHash(key.size_key));
      h = Combine(h, FieldHash(key.bold));
      h = Combine(h, FieldHash(key.font));
      h = Combine(h, FieldHash(key.italic));
      return static_cast<std::size_t>(Combine(h, FieldHash(key.width_key)));
    }
  };
  // Width is absent here because a format does not depend on it; one format serves measurements at
  // many widths.
  struct FormatKeyHash {
    std::size_t operator()(const TextMeasurer::FormatKey& key) const {
      std::uint64_t h = FieldHash(key.size_key);
      h = Combine(h, FieldHash(key.bold));
      h = Combine(h, FieldHash(key.font));
      return static_cast<std::size_t>(Combine(h, FieldHash(key.italic)));
    }
  };

  std::shared_ptr<dwrite::Factory> factory;
  // The theme revision that both caches below were filled under.
  std::uint64_t revision = 0;
  std::unordered_map<FormatKey, std::shared_ptr<dwrite::TextFormat>, FormatKeyHash> formats;
  BoundedInsertionCache<MeasureKey, Size, MeasureKeyHash> sizes;
};

TextMeasurer::TextMeasurer() : state_(std::make_unique<State>()) { state_->revision = ThemeRevision(); }
// Defined here, where State is complete, as destroying the unique_ptr requires.
TextMeasurer::~TextMeasurer() = default;

std::size_t TextMeasurer::MeasureEntries() const { return state_->sizes.Size(); }

// The returned pointer is owned by the map and stays valid until a theme change clears it. A
// failure is not stored, so a later call tries again.
dwrite::TextFormat* TextMeasurer::GetTextFormat(const FormatKey& key) {
  State& s = *state_;
  auto found = s.formats.find(key);
  if (found != s.formats.end()) return found->second.get();
  if (!s.factory) return nullptr;
  // The size is rebuilt from the key in tenths (135 becomes 13.5), so requests that share a key
  // share exactly the same format.
  const float size = static_cast<float>(key.size_key) / 10.0f;
  std::shared_ptr<dwrite::TextFormat> format = CreateFontTextFormat(
      *s.factory, {.font = key.font,
                   .size = size,
                   .weight = TextFontWeight(size, key.bold ? FontBold::Yes : FontBold::No),
                   .italic = key.italic ? FontItalic::Yes : FontItalic::No});
  if (!format) return nullptr;
  return s.formats.emplace(key, std::move(format)).first->second.get();
}

Size TextMeasurer::Measure(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
                           TextTranslation translation, FontItalic italic) {
  if (text.empty()) return {};
  State& s = *state_;
  if (!s.factory &&
      (dwrite::Failed(dwrite::CreateFactory(dwrite::FactoryType::Shared, &s.factory)) || !s.factory)) {
    // Left empty so that the next call retries; the failed call reports a zero size, as do the
    // later failures.
    s.factory.reset();
    return {};
  }
  if (ThemeRevision() != s.revision) {
    s.revision = ThemeRevision();
    s.formats.clear();
    s.sizes.Clear();
  }
  if (size <= 0) size = font == 1 ? CurrentTheme().FontSizeMono : CurrentTheme().FontSize;
  // Written so that NaN lands on the lower bound.
  const float width = max_width >= 1.0f ? std::min(max_width, kLayoutExtent) : 1.0f;
  // Keyed by the translated text, so a change of translation leads to a new entry rather than the
  // old wording's size.
  State::MeasureKey key{.text = translation == TextTranslation::Translate ? Translate(text) : std::wstring(text),
                 .size_key = TextSizeKey(size),
                 .bold = static_cast<std::uint8_t>(bold == FontBold::Yes),
                 .font = font,
                 .italic = static_cast<std::uint8_t>(italic == FontItalic::Yes),
                 .width_key = TextSizeKey(width)};
  if (const Size* hit = s.sizes.Find(key)) return *hit;
  dwrite::TextFormat* format =
      GetTextFormat({.size_key = key.size_key, .bold = key.bold, .font = key.font, .italic = key.italic});
  if (!format) return {};
  std::shared_ptr<dwrite::TextLayout> layout;
  if (dwrite::Failed(s.factory->CreateTextLayout(key.text, *format, width, kLayoutExtent, &layout)) || !layout) {
    return {};
  }
  // A limit of 300 wraps into lines and the height grows with them; from 100000 upwards the
  // format's own wrapping mode stays in place.
  if (width < kWrapBelow) layout->SetWordWrapping(dwrite::WordWrapping::Wrap);
  dwrite::TextMetrics metrics;
  if (dwrite::Failed(layout->GetMetrics(&metrics))) return {};
  // Trailing spaces count towards the width, so a text ending in a space measures wider than one
  // without it.
  const Size measured{metrics.widthIncludingTrailingWhitespace, metrics.height};
  s.sizes.Insert(key, measured);
  return measured;
}

TextMeasurer& ProcessTextMeasurer() {
  // Never destroyed, so that text measured during exit still finds it.
  static auto* measurer = new TextMeasurer();
  return *measurer;
}

Size MeasureText(std::wstring_view text, float size, FontBold bold, float max_width, FontId font,
                 TextTranslation translation, FontItalic italic) {
  return ProcessTextMeasurer().Measure(text, size, bold, max_width, font, translation, italic);
}

float TextLineHeight(float size, FontBold bold, FontId font, FontItalic italic) {
  // A capital and a descender stand for the line, and the huge width keeps them from wrapping.
  return MeasureText(L"Mg", size, bold, kLayoutExtent, font, TextTranslation::Translate, italic).height;
}

}  // namespace vx::ui
