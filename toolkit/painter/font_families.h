// Font selection for text: the process-wide registry of extra font families,
// the alias rule that maps a family name to the one requested, the weight
// rule, the key of the painter's text-format cache, and the creation of a
// text format for a font id (shared by every format cache).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/gpu/recorder/text_run.h"

namespace dwrite {
class Factory;
class FontCollection;
class TextFormat;
}  // namespace dwrite

namespace vx::ui {

// ---- Registry (any thread; one mutex guards it) ----
// The id of a family name: an empty name gives 0; a name already registered
// its id; a new name the next id (2 and up) while fewer than 512 names are
// registered, else 0 and nothing is stored. Names are exact (case-sensitive).
FontId RegisterFontFamily(std::wstring_view name);
// True for every id of 2 and above, handed out or not.
bool IsRegisteredFont(FontId font);
// The family of an id: 0 the theme's UI family, 1 its monospace family, a
// registered id its name; an id never handed out the theme's UI family.
std::wstring FontFamilyName(FontId font);
std::size_t RegisteredFontCount();
constexpr std::size_t MaxRegisteredFonts() { return 512; }

// Whether the painter's built-in font collection holds the family the name
// resolves to (aliases as the font catalogue's ResolveFontFamily maps them).
bool HasBuiltInFontFamily(std::wstring_view name);

// 64-bit FNV-1a over bytes, continuing from `hash`.
std::uint64_t Fnv1a64(const void* bytes, std::size_t size,
                      std::uint64_t hash = 0xcbf29ce484222325ull);

// 64-bit FNV-1a over the UTF-16 units of a text as little-endian byte pairs.
std::uint64_t HashUtf16Text(std::wstring_view text);

// A text size in tenths of a DIP: size x 10 + 0.5, truncated toward zero.
std::int32_t TextSizeKey(float size);

enum class FontBold { No, Yes };
enum class FontItalic { No, Yes };

// 700 when bold; else 500 up to 13.5 DIPs and 400 above.
int TextFontWeight(float size, FontBold bold);

// The key of the painter's format cache.
struct TextFormatKey {
  std::int32_t size_key = 0;
  std::uint32_t bold = 0;
  std::uint32_t italic = 0;
  std::uint32_t font = 0;
  std::uint64_t theme_revision = 0;
  bool operator==(const TextFormatKey&) const = default;
};
struct TextFormatKeyHash {
  std::size_t operator()(const TextFormatKey& key) const;
};

// What a font id requests: the family name and the collection that holds it
// when it is not an installed font: the painter's built-in collection, else
// the fonts the application registered with the font catalogue.
struct FontChoice {
  std::wstring family;    // never empty
  std::wstring fallback;  // "Consolas" for font 1, "Segoe UI" otherwise
  bool embedded = false;  // collection is set
  std::shared_ptr<dwrite::FontCollection> collection;
};
FontChoice ChooseFontFamily(FontId font);

struct TextFormatRequest {
  FontId font = 0;
  float size = 0;  // DIPs, above 0
  int weight = 400;
  FontItalic italic = FontItalic::No;
};
// Creates a non-wrapping format: the chosen family (in the built-in
// collection when it has it) with locale "en-us", else the fallback family
// in the system's collection with no locale; null when both fail.
std::shared_ptr<dwrite::TextFormat> CreateFontTextFormat(dwrite::Factory& factory,
                                                         const TextFormatRequest& request);

}  // namespace vx::ui
