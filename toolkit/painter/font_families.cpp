// The font-family registry, the alias and weight rules, the format-cache key
// hash and format creation for a font id.
#include "toolkit/painter/font_families.h"

#include "toolkit/foundation/fonts/font_catalogue.h"

#include <cwctype>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/embedded_fonts.h"

namespace vx::ui {
namespace {

// Maps font ids to family names and back, and turns an id into a text format. RegisterFontFamily
// hands out ids from a mutex-guarded registry and FontFamilyName reads them back, with ids 0 and 1
// taken from the current theme. ChooseFontFamily resolves an id's name through the alias rule and
// looks for a collection that holds it, the built-in one first; CreateFontTextFormat then builds
// the format from that choice. The FNV-1a functions serve both the registry's map and the format
// cache key.
struct NameHash {
  std::size_t operator()(const std::wstring& name) const { return static_cast<std::size_t>(HashUtf16Text(name)); }
};

struct FontFamilyRegistry {
  std::mutex mutex;
  // Entries are appended and not removed or reordered, because an id is a position in this list.
  std::vector<std::wstring> names;  // the name of id n is names[n - 2]
  std::unordered_map<std::wstring, FontId, NameHash> ids;
};

// Created on first use and never destroyed, so that late users at exit still
// find it.
FontFamilyRegistry& Registry() {
  static auto* registry = new FontFamilyRegistry();
  return *registry;
}

}  // namespace

// One lock covers the lookup and the insertion, so two threads registering the same new name get
// the same id.
FontId RegisterFontFamily(std::wstring_view name) {
  if (name.empty()) return 0;
  std::wstring copy(name);
  FontFamilyRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.ids.find(copy);
  if (found != registry.ids.end()) return found->second;
  // Tested after the lookup, so names already registered still get their id when the registry is
  // full.
  if (registry.names.size() >= MaxRegisteredFonts()) return 0;
  // Taken before the name is appended: the first name gets 2, and the 512th gets 513.
  const auto id = static_cast<FontId>(registry.names.size() + 2);
  registry.names.push_back(copy);
  registry.ids.emplace(std::move(copy), id);
  return id;
}

bool IsRegisteredFont(FontId font) { return font >= 2; }

// Returns a copy, since a reference into the vector could dangle once another thread registers a
// name and the vector grows.
std::wstring FontFamilyName(FontId font) {
  if (font == 1) return std::wstring(CurrentTheme().MonoFontFamily);
  if (font >= 2) {
    FontFamilyRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const std::size_t index = font - 2u;
    if (index < registry.names.size()) return registry.names[index];
  }
  return std::wstring(CurrentTheme().UiFontFamily);
}

std::size_t RegisteredFontCount() {
  FontFamilyRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.names.size();
}

bool HasBuiltInFontFamily(std::wstring_view name) {
  const std::wstring_view family = ResolveFontFamily(name);
  if (family.empty()) return false;
  std::shared_ptr<dwrite::FontCollection> collection = BuiltInFontCollection();
  if (!collection) return false;
  std::uint32_t index = 0;
  bool exists = false;
  return dwrite::Succeeded(collection->FindFamilyName(family, &index, &exists)) && exists;
}

std::uint64_t Fnv1a64(const void* bytes, std::size_t size, std::uint64_t hash) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Each unit is split by hand, low byte first, so the result does not depend on the machine's byte
// order: L"A" feeds 0x41, then 0x00.
std::uint64_t HashUtf16Text(std::wstring_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (wchar_t unit : text) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(unit & 0xFF),
                                   static_cast<std::uint8_t>((unit >> 8) & 0xFF)};
    hash = Fnv1a64(bytes, 2, hash);
  }
  return hash;
}

// Sizes that round to the same tenth share a key: 13.25 gives 132.5 + 0.5 = 133, and 13.3 gives
// 133 too.
std::int32_t TextSizeKey(float size) { return static_cast<std::int32_t>(size * 10.0f + 0.5f); }

int TextFontWeight(float size, FontBold bold) {
  if (bold == FontBold::Yes) return 700;
  return size <= 13.5f ? 500 : 400;
}

// Each field's hash is shifted by a different amount before the XOR. Without the shifts, bold 1
// with italic 0 would hash the same as bold 0 with italic 1.
std::size_t TextFormatKeyHash::operator()(const TextFormatKey& key) const {
  const std::uint64_t h = Fnv1a64(&key.size_key, sizeof key.size_key) ^
                          (Fnv1a64(&key.bold, sizeof key.bold) << 1) ^
                          (Fnv1a64(&key.italic, sizeof key.italic) << 2) ^
                          (Fnv1a64(&key.font, sizeof key.font) << 3) ^
                          (Fnv1a64(&key.theme_revision, sizeof key.theme_revision) << 4);
  return static_cast<std::size_t>(h);
}

// The name stays in a local because the resolved view may point into it. A built-in family wins
// over one of the same name in the font catalogue.
FontChoice ChooseFontFamily(FontId font) {
  const std::wstring name = FontFamilyName(font);
  const std::wstring_view resolved = ResolveFontFamily(name);
  FontChoice choice;
  choice.fallback = font == 1 ? L"Consolas" : L"Segoe UI";
  choice.family = resolved.empty() ? choice.fallback : std::wstring(resolved);
  if (HasBuiltInFontFamily(resolved)) {
    choice.collection = BuiltInFontCollection();
  } else if (!resolved.empty() && HasFontFamily(resolved)) {
    choice.collection = EmbeddedFontCollection();
  }
  // Derived from the pointer and not from the branch taken, so it stays false when the catalogue
  // gives no collection; the family is then looked up without one.
  choice.embedded = choice.collection != nullptr;
  return choice;
}

std::shared_ptr<dwrite::TextFormat> CreateFontTextFormat(dwrite::Factory& factory,
                                                         const TextFormatRequest& request) {
  const FontChoice choice = ChooseFontFamily(request.font);
  dwrite::TextFormatDesc desc;
  desc.familyName = choice.family;
  desc.fontCollection = choice.collection;
  // The weight is used as given; a caller that wants the size-dependent rule gets it from
  // TextFontWeight first.
  desc.fontWeight = static_cast<dwrite::FontWeight>(request.weight);
  desc.fontStyle = request.italic == FontItalic::Yes ? dwrite::FontStyle::Italic : dwrite::FontStyle::Normal;
  desc.fontStretch = dwrite::FontStretch::Normal;
  desc.fontSize = request.size;
  desc.localeName = L"en-us";
  std::shared_ptr<dwrite::TextFormat> format;
  // The second attempt changes the family, collection and locale but keeps the weight, style,
  // stretch and size. The collection must be dropped, as the fallback is a system font that the
  // chosen collection need not hold.
  if (dwrite::Failed(factory.CreateTextFormat(desc, &format)) || !format) {
    format.reset();
    desc.familyName = choice.fallback;
    desc.fontCollection = nullptr;
    desc.localeName = {};
    if (dwrite::Failed(factory.CreateTextFormat(desc, &format)) || !format) return nullptr;
  }
  format->SetWordWrapping(dwrite::WordWrapping::NoWrap);
  return format;
}

}  // namespace vx::ui
