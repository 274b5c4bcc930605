// The font catalogue: the embedded font collection (fonts registered as bytes
// at start-up and the executable's font resources), the installed families
// with their generation-keyed cache and override, family-name comparison and
// aliasing, and the small polled font-name list.
//
// All state is process-wide and built on first use. Registration of embedded
// fonts ends when the embedded collection is first needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dwrite {
class FontCollection;
}

namespace vx::ui {

// Family aliases: "Urbanist" for "Urbanist" and "Satoshi", "unscii" for
// "unscii", "Perfect DOS VGA 437 Win" and "PxPlus IBM VGA 8x16" (compared
// case-insensitively); any other name comes back unchanged. The returned
// constant texts live for the whole process.
std::wstring_view ResolveFontFamily(std::wstring_view family);

// Same length and every UTF-16 unit equal after towlower.
bool FamilyNamesEqual(std::wstring_view a, std::wstring_view b);
// Unit-by-unit order after towlower; a prefix sorts first.
bool FamilyNameLess(std::wstring_view a, std::wstring_view b);
// Sorts by FamilyNameLess and removes adjacent names that are exactly equal.
void SortFamilyNames(std::vector<std::wstring>& names);

// Embedded fonts. Appends one font file's bytes (not copied: they must stay
// valid until the embedded collection is built). False for null or empty
// data and once the embedded collection has started to be built.
bool RegisterEmbeddedFont(const void* bytes, std::size_t size);
// The embedded collection (null when nothing could be added); built on first use.
std::shared_ptr<dwrite::FontCollection> EmbeddedFontCollection();
// Family names of the embedded collection in collection order.
std::vector<std::wstring> EmbeddedFontFamilyNames();
// The embedded family names sorted, without adjacent exact duplicates.
std::vector<std::wstring> FontFamilyNames();
// Whether the family, after alias resolution, is an embedded family.
bool HasFontFamily(std::wstring_view family);
// Whether the regular face of the embedded family has a glyph for every code
// point of the text (tab, line feed and carriage return are skipped). On
// failure `missing` (when given) receives the first code point without a
// glyph; it is 0 otherwise or when the family itself is missing.
bool EmbeddedFamilyCoversText(std::wstring_view family, std::wstring_view text,
                              std::uint32_t* missing);
// Family names of any collection in collection order ("en-us" name, else the
// first); empty for null.
std::vector<std::wstring> CollectFamilyNames(const dwrite::FontCollection* collection);

// Installed fonts. Freshly queried system families, unsorted.
std::vector<std::wstring> SystemFontFamilyNames();
// The cached installed families (sorted), rebuilt when the generation moved.
std::vector<std::wstring> ListInstalledFontFamilies();
// Engaged: these names stand in for the system's; empty: the system's again.
// Either way the font generation is bumped.
void SetInstalledFontFamiliesOverride(std::optional<std::vector<std::wstring>> names);
// An embedded family (aliases resolved) or an installed one (name as given).
bool IsFontFamilyAvailable(std::wstring_view family);
std::uint64_t FontGeneration();
// Called when the installed fonts changed.
void BumpFontGeneration();

// Where the installed-family cache takes the system's names from; null
// restores SystemFontFamilyNames. Lets tests count and control the queries.
using SystemFamilySource = std::vector<std::wstring> (*)();
void SetSystemFamilySource(SystemFamilySource source);

// Font-name list: replaced (and its revision bumped) only when it differs.
void SetFontNameList(std::vector<std::string> names);
std::vector<std::string> FontNameList();
std::uint64_t FontNameListRevision();

}  // namespace vx::ui
