// The font catalogue over the text engine: the embedded store built once,
// the installed-family cache keyed by the font generation, and the font-name
// list.
#include "toolkit/foundation/fonts/font_catalogue.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <iterator>
#include <span>

#include "platform/dwrite/dwrite.h"
#include "platform/win32/gdi.h"
#include "toolkit/foundation/fonts/font_state.h"

namespace vx::ui {
namespace {

// Serves three font lists. The embedded store is built once, on first use, from resources and the
// fonts registered by then, and queries on it map alias names through ResolveFontFamily. The
// installed list is cached with the generation it was built for and is rebuilt when that number
// has moved on. The font-name list is independent, with its own mutex and revision. Family names
// are compared unit by unit through this lowercase step, which keeps a unit whose lowercase form
// would not fit in 16 bits.
wchar_t Lower(wchar_t unit) {
  const wint_t lower = std::towlower(static_cast<wint_t>(unit));
  return lower <= 0xFFFF ? static_cast<wchar_t>(lower) : unit;
}

struct RegisteredFont {
  const void* bytes;
  std::size_t size;
};

// Holds pointers, not copies, and is read once by BuildStore.
std::vector<RegisteredFont>& Registered() {
  static std::vector<RegisteredFont> fonts;
  return fonts;
}
std::atomic<bool> g_build_started{false};

struct EmbeddedFontStore {
  std::shared_ptr<dwrite::Factory> factory;
  std::shared_ptr<dwrite::FontCollection> collection;
  std::vector<std::wstring> familyNames;
};

// The faces 305 and 306 are added under the "unscii" names whatever their
// files call themselves.
constexpr int kFirstFontResource = 301;
constexpr int kLastFontResource = 306;

// A false result costs only this one face; BuildStore carries on with the next id.
bool AddFontResource(dwrite::Factory& factory, dwrite::FontSetBuilder& builder, int id) {
  win32::HRSRC found = win32::FindResourceW(nullptr, win32::MAKEINTRESOURCEW(id), win32::RT_RCDATA);
  if (!found) return false;
  const void* bytes = win32::LockResource(win32::LoadResource(nullptr, found));
  const std::size_t size = win32::SizeofResource(nullptr, found);
  if (!bytes || size == 0) return false;
  std::shared_ptr<dwrite::FontFile> file;
  if (dwrite::Failed(factory.CreateInMemoryFontFileReference(bytes, size, &file))) return false;
  // Ids 301 to 304 keep the family names stored in their files.
  if (id < 305) return dwrite::Succeeded(builder.AddFontFile(file));
  const bool bold = id == 306;
  std::shared_ptr<dwrite::FontFaceReference> face;
  // Both faces share one family name and differ in weight: 305 is added as Regular 400, 306 as
  // Bold 700 with simulated bold.
  if (dwrite::Failed(factory.CreateFontFaceReference(
          file, 0, bold ? dwrite::FontSimulations::Bold : dwrite::FontSimulations::None, &face))) {
    return false;
  }
  using dwrite::FontPropertyId;
  const dwrite::FontProperty properties[] = {
      {FontPropertyId::WeightStretchStyleFamilyName, L"unscii", L"en-US"},
      {FontPropertyId::FullName, bold ? L"unscii-16 Bold" : L"unscii-16", L"en-US"},
      {FontPropertyId::WeightStretchStyleFaceName, bold ? L"Bold" : L"Regular", L"en-US"},
      {FontPropertyId::Weight, bold ? L"700" : L"400", L""},
      {FontPropertyId::Stretch, L"5", L""},
      {FontPropertyId::Style, L"0", L""},
  };
  return dwrite::Succeeded(builder.AddFontFaceReference(face, properties));
}

EmbeddedFontStore BuildStore() {
  // Set before Registered() is read, so that RegisterEmbeddedFont refuses later fonts instead of
  // accepting ones that would never reach the store.
  g_build_started.store(true);
  EmbeddedFontStore store;
  std::shared_ptr<dwrite::FontSetBuilder> builder;
  if (dwrite::Failed(dwrite::CreateFactory(dwrite::FactoryType::Shared, &store.factory)) ||
      dwrite::Failed(store.factory->CreateFontSetBuilder(&builder))) {
    // The store then has no collection and no names, and since it is built only once it stays that
    // way for the life of the process.
    return store;
  }
  int added = 0;
  for (int id = kFirstFontResource; id <= kLastFontResource; ++id) {
    if (AddFontResource(*store.factory, *builder, id)) ++added;
  }
  for (const RegisteredFont& font : Registered()) {
    if (!font.bytes || font.size == 0) continue;
    std::shared_ptr<dwrite::FontFile> file;
    if (dwrite::Succeeded(store.factory->CreateInMemoryFontFileReference(font.bytes, font.size, &file)) &&
        dwrite::Succeeded(builder->AddFontFile(file))) {
      ++added;
    }
  }
  // With nothing added the collection stays null, which CollectFamilyNames and
  // EmbeddedFamilyCoversText both accept.
  if (added > 0) {
    std::shared_ptr<dwrite::FontSet> set;
    if (dwrite::Succeeded(builder->CreateFontSet(&set))) {
      std::shared_ptr<dwrite::FontCollection> collection;
      if (dwrite::Succeeded(store.factory->CreateFontCollectionFromFontSet(set, &collection))) {
        store.collection = std::move(collection);
      }
    }
  }
  store.familyNames = CollectFamilyNames(store.collection.get());
  return store;
}

// The function-local static makes concurrent first callers wait for a single build.
const EmbeddedFontStore& Store() {
  static const EmbeddedFontStore store = BuildStore();
  return store;
}

// A sorted copy without exact duplicates, whereas EmbeddedFontFamilyNames keeps the order of the
// collection.
const std::vector<std::wstring>& EmbeddedFamilyList() {
  static const std::vector<std::wstring> list = [] {
    std::vector<std::wstring> names = Store().familyNames;
    SortFamilyNames(names);
    return names;
  }();
  return list;
}

// Starts at 1 while builtFor starts at 0, so the first ListInstalledFontFamilies call finds its
// cache out of date and fills it.
std::atomic<std::uint64_t> g_generation{1};

// Guarded by FontMutex. An override wins over the source, and a null source means
// SystemFontFamilyNames. An override holding an empty list is still an override and yields no
// families; only nullopt lifts it.
struct InstalledState {
  std::vector<std::wstring> cache;
  std::uint64_t builtFor = 0;
  std::optional<std::vector<std::wstring>> override;
  SystemFamilySource source = nullptr;
};
InstalledState& Installed() {
  static InstalledState state;
  return state;
}

struct NameListState {
  std::mutex mutex;
  std::vector<std::string> names;
  std::atomic<std::uint64_t> revision{1};
};
NameListState& NameList() {
  static NameListState state;
  return state;
}

bool ContainsFamily(const std::vector<std::wstring>& names, std::wstring_view family) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::wstring& name) { return FamilyNamesEqual(name, family); });
}

}  // namespace

namespace fonts_internal {
std::mutex& FontMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace fonts_internal

// The result views either a static name or the caller's own text, so an unmapped family is valid
// only as long as that text. Case is ignored: "satoshi" gives "Urbanist".
std::wstring_view ResolveFontFamily(std::wstring_view family) {
  static constexpr std::wstring_view kUrbanist = L"Urbanist";
  static constexpr std::wstring_view kUnscii = L"unscii";
  if (FamilyNamesEqual(family, kUrbanist) || FamilyNamesEqual(family, L"Satoshi")) return kUrbanist;
  if (FamilyNamesEqual(family, kUnscii) || FamilyNamesEqual(family, L"Perfect DOS VGA 437 Win") ||
      FamilyNamesEqual(family, L"PxPlus IBM VGA 8x16")) {
    return kUnscii;
  }
  return family;
}

bool FamilyNamesEqual(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// When one name is the start of the other the shorter comes first: "Arial" and "Arial Black" agree
// over 5 units, so the lengths decide.
bool FamilyNameLess(std::wstring_view a, std::wstring_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const wchar_t la = Lower(a[i]);
    const wchar_t lb = Lower(b[i]);
    if (la != lb) return la < lb;
  }
  return a.size() < b.size();
}

void SortFamilyNames(std::vector<std::wstring>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::wstring& a, const std::wstring& b) { return FamilyNameLess(a, b); });
  // Ordering ignores case but this comparison does not, so "Arial" and "arial" both stay, in their
  // input order.
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Only the pointer is kept, so the bytes must stay alive and unchanged at least until the store is
// built. Fonts have to be registered before the first query that touches the store.
bool RegisterEmbeddedFont(const void* bytes, std::size_t size) {
  if (!bytes || size == 0 || g_build_started.load()) return false;
  Registered().push_back({bytes, size});
  return true;
}

std::shared_ptr<dwrite::FontCollection> EmbeddedFontCollection() { return Store().collection; }

std::vector<std::wstring> EmbeddedFontFamilyNames() { return Store().familyNames; }

std::vector<std::wstring> FontFamilyNames() { return EmbeddedFamilyList(); }

bool HasFontFamily(std::wstring_view family) {
  if (family.empty()) return false;
  return ContainsFamily(EmbeddedFamilyList(), ResolveFontFamily(family));
}

bool EmbeddedFamilyCoversText(std::wstring_view family, std::wstring_view text,
                              std::uint32_t* missing) {
  // Cleared first, so a failure to find the family or its face leaves 0 here.
  if (missing) *missing = 0;
  const std::shared_ptr<dwrite::FontCollection>& collection = Store().collection;
  if (!collection || family.empty()) return false;
  std::uint32_t index = 0;
  bool exists = false;
  if (dwrite::Failed(collection->FindFamilyName(ResolveFontFamily(family), &index, &exists)) ||
      !exists) {
    return false;
  }
  std::shared_ptr<dwrite::FontFamily> fontFamily;
  std::shared_ptr<dwrite::Font> font;
  std::shared_ptr<dwrite::FontFace> face;
  // Only the regular upright face is examined; coverage of a bold or italic face is not tested.
  if (dwrite::Failed(collection->GetFontFamily(index, &fontFamily)) ||
      dwrite::Failed(fontFamily->GetFirstMatchingFont(dwrite::FontWeight::Regular,
                                                      dwrite::FontStretch::Normal,
                                                      dwrite::FontStyle::Normal, &font)) ||
      dwrite::Failed(font->CreateFontFace(&face))) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = static_cast<std::uint16_t>(text[i]);
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra increment skips the low half. An unpaired surrogate is looked up as it stands.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Tab, line feed and carriage return need no glyph.
    if (code == 9 || code == 10 || code == 13) continue;
    std::uint16_t glyph = 0;
    // Glyph 0 is the font's "missing glyph" entry, so it counts as not covered. The search ends at
    // the first such character.
    if (dwrite::Failed(face->GetGlyphIndices(&code, 1, &glyph)) || glyph == 0) {
      if (missing) *missing = code;
      return false;
    }
  }
  return true;
}

std::vector<std::wstring> CollectFamilyNames(const dwrite::FontCollection* collection) {
  std::vector<std::wstring> names;
  if (!collection) return names;
  const std::uint32_t count = collection->GetFontFamilyCount();
  names.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<dwrite::FontFamily> family;
    std::shared_ptr<dwrite::LocalizedStrings> strings;
    if (dwrite::Failed(collection->GetFontFamily(i, &family)) ||
        dwrite::Failed(family->GetFamilyNames(&strings))) {
      // Unreadable or unnamed families are left out, so a position in the result need not equal
      // the family's index in the collection.
      continue;
    }
    std::uint32_t at = 0;
    bool exists = false;
    // Without an English name the first string is taken.
    if (dwrite::Failed(strings->FindLocaleName(L"en-us", &at, &exists)) || !exists) at = 0;
    std::wstring name;
    if (dwrite::Failed(strings->GetString(at, &name)) || name.empty()) continue;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::wstring> SystemFontFamilyNames() {
  std::shared_ptr<dwrite::Factory> factory;
  std::shared_ptr<dwrite::FontCollection> system;
  if (dwrite::Failed(dwrite::CreateFactory(dwrite::FactoryType::Shared, &factory)) ||
      dwrite::Failed(factory->GetSystemFontCollection(&system, /*checkForUpdates=*/true))) {
    return {};
  }
  return CollectFamilyNames(system.get());
}

std::vector<std::wstring> ListInstalledFontFamilies() {
  std::lock_guard lock(fonts_internal::FontMutex());
  InstalledState& state = Installed();
  // Read before the list is built: a bump during the build leaves builtFor behind, and the next
  // call builds again.
  const std::uint64_t generation = g_generation.load();
  if (state.builtFor != generation) {
    if (state.override) {
      state.cache = *state.override;
    } else {
      // The source runs with FontMutex held, so it must not call back into anything that locks it,
      // such as ListInstalledFontFamilies.
      state.cache = state.source ? state.source() : SystemFontFamilyNames();
    }
    SortFamilyNames(state.cache);
    state.builtFor = generation;
  }
  return state.cache;
}

void SetInstalledFontFamiliesOverride(std::optional<std::vector<std::wstring>> names) {
  {
    std::lock_guard lock(fonts_internal::FontMutex());
    Installed().override = std::move(names);
  }
  // The bump follows the change. The other way round, another thread could cache the old names
  // under the new generation and keep serving them.
  BumpFontGeneration();
}

void SetSystemFamilySource(SystemFamilySource source) {
  {
    std::lock_guard lock(fonts_internal::FontMutex());
    Installed().source = source;
  }
  BumpFontGeneration();
}

bool IsFontFamilyAvailable(std::wstring_view family) {
  if (family.empty()) return false;
  if (HasFontFamily(family)) return true;
  // Installed names are compared with the family as given, without the alias mapping that
  // HasFontFamily applies.
  return ContainsFamily(ListInstalledFontFamilies(), family);
}

std::uint64_t FontGeneration() { return g_generation.load(); }

void BumpFontGeneration() { g_generation.fetch_add(1); }

void SetFontNameList(std::vector<std::string> names) {
  NameListState& state = NameList();
  std::lock_guard lock(state.mutex);
  // An equal list, order included, leaves the revision alone, so callers watching it see no false
  // change.
  if (names == state.names) return;
  state.names = std::move(names);
  state.revision.fetch_add(1);
}

std::vector<std::string> FontNameList() {
  NameListState& state = NameList();
  std::lock_guard lock(state.mutex);
  return state.names;
}

// Reads the atomic without the mutex, so checking for a change never waits for a list being
// copied.
std::uint64_t FontNameListRevision() { return NameList().revision.load(); }

}  // namespace vx::ui
