// The private font lists, their merged collection and its family cache.
#include "toolkit/foundation/fonts/private_fonts.h"

#include <algorithm>
#include <atomic>

#include "base/utf.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/fonts/font_state.h"

namespace vx::ui {
namespace {

// Turns two lists of font paths into one merged font collection and offers its family names
// sorted. A setter normalises its paths before taking the font mutex, stores them only if they
// differ, then reloads both lists and raises the private generation. Readers take the same mutex
// and get copies, or a shared pointer that outlives a later rebuild. The sorted name list is made
// lazily, on the first read after the generation has moved.
struct PrivateFontState {
  std::vector<std::wstring> primary;
  std::vector<std::wstring> secondary;
  std::shared_ptr<dwrite::Factory> factory;
  std::shared_ptr<dwrite::FontCollection> collection;
  std::vector<std::wstring> familyNames;
  std::vector<std::wstring> familyCache;
  std::uint64_t cacheGeneration = 0;
};

// Built on first use. Callers hold the font mutex for as long as they use the returned reference.
PrivateFontState& State() {
  static PrivateFontState state;
  return state;
}

// Starts at 1 and only grows, so a cache generation of 0 means "not filled yet". It changes under
// the font mutex but is atomic so that it can be read without it.
std::atomic<std::uint64_t> g_private_generation{1};

// The face's strings of one kind ("en-us", else the first); empty on failure.
std::wstring FaceInformationalString(const dwrite::FontFace& face, dwrite::InformationalStringId id) {
  std::shared_ptr<dwrite::LocalizedStrings> strings;
  bool exists = false;
  if (dwrite::Failed(face.GetInformationalStrings(id, &strings, &exists)) || !exists || !strings ||
      strings->GetCount() == 0) {
    return {};
  }
  std::uint32_t index = 0;
  bool found = false;
  // A failed lookup may leave the index unusable, so it is set back to 0, which is valid because
  // the count was checked above.
  if (dwrite::Failed(strings->FindLocaleName(L"en-us", &index, &found)) || !found) index = 0;
  std::wstring value;
  if (dwrite::Failed(strings->GetString(index, &value))) return {};
  return value;
}

// Adds the faces of one file; the count of successful adds.
int AddFontFileFaces(dwrite::Factory& factory, dwrite::FontSetBuilder& builder, const std::wstring& key) {
  std::shared_ptr<dwrite::FontFile> file;
  if (dwrite::Failed(factory.CreateFontFileReference(key, &file))) return 0;
  bool supported = false;
  dwrite::FontFileType fileType{};
  dwrite::FontFaceType faceType{};
  std::uint32_t faces = 0;
  // One file can hold several faces, as font collections do; each is added under its own index
  // below.
  if (dwrite::Failed(file->Analyze(&supported, &fileType, &faceType, &faces)) || !supported || faces == 0) {
    return 0;
  }
  int added = 0;
  for (std::uint32_t index = 0; index < faces; ++index) {
    std::shared_ptr<dwrite::FontFaceReference> reference;
    std::shared_ptr<dwrite::FontFace> face;
    // A face that can't be opened is skipped, and the file's other faces still count.
    if (dwrite::Failed(factory.CreateFontFaceReference(file, index, dwrite::FontSimulations::None, &reference)) ||
        dwrite::Failed(reference->CreateFontFace(&face))) {
      continue;
    }
    // The typographic family comes first because it keeps all weights together; the Win32 name
    // often splits them, so that a light face becomes a family of its own.
    std::wstring family = FaceInformationalString(*face, dwrite::InformationalStringId::TypographicFamilyNames);
    if (family.empty()) family = FaceInformationalString(*face, dwrite::InformationalStringId::Win32FamilyNames);
    if (family.empty()) {
      // A nameless face: let the engine name the file's faces itself.
      if (dwrite::Succeeded(builder.AddFontFile(file))) ++added;
      return added;
    }
    std::wstring fullName = FaceInformationalString(*face, dwrite::InformationalStringId::FullName);
    if (fullName.empty()) fullName = family;
    // Font set properties are texts, so the numeric values are written in decimal: a weight of 400
    // becomes "400".
    const std::wstring weight = std::to_wstring(static_cast<int>(face->GetWeight()));
    const std::wstring stretch = std::to_wstring(static_cast<int>(face->GetStretch()));
    const std::wstring style = std::to_wstring(static_cast<int>(face->GetStyle()));
    using dwrite::FontPropertyId;
    const dwrite::FontProperty properties[] = {
        {FontPropertyId::WeightStretchStyleFamilyName, family, L"en-us"},
        {FontPropertyId::FullName, fullName, L"en-us"},
        {FontPropertyId::Weight, weight, L""},
        {FontPropertyId::Stretch, stretch, L""},
        {FontPropertyId::Style, style, L""},
    };
    if (dwrite::Succeeded(builder.AddFontFaceReference(reference, properties))) ++added;
  }
  return added;
}

// Called with the font mutex held.
void LoadPrivateFontFiles(PrivateFontState& state, const std::vector<std::wstring>& keys) {
  // Dropping the old results first means that every early return below leaves a null collection
  // and no family names, not those of the previous lists.
  state.collection.reset();
  state.familyNames.clear();
  if (keys.empty()) return;
  // The factory is created once and kept for later rebuilds.
  if (!state.factory && dwrite::Failed(dwrite::CreateFactory(dwrite::FactoryType::Shared, &state.factory))) {
    return;
  }
  std::shared_ptr<dwrite::FontSetBuilder> builder;
  if (dwrite::Failed(state.factory->CreateFontSetBuilder(&builder))) return;
  int added = 0;
  for (const std::wstring& key : keys) added += AddFontFileFaces(*state.factory, *builder, key);
  // With no face added the collection stays null; an empty one is never published.
  if (added == 0) return;
  std::shared_ptr<dwrite::FontSet> set;
  std::shared_ptr<dwrite::FontCollection> collection;
  if (dwrite::Failed(builder->CreateFontSet(&set)) ||
      dwrite::Failed(state.factory->CreateFontCollectionFromFontSet(set, &collection))) {
    return;
  }
  state.collection = std::move(collection);
  state.familyNames = CollectFamilyNames(state.collection.get());
}

// Called with the font mutex held.
void RebuildPrivateFontCollection(PrivateFontState& state) {
  // Primary keys keep their order and secondary keys follow unless already present: primary {A, B}
  // with secondary {B, C} gives {A, B, C}. Each list has its own limit, so the merged one can
  // exceed kMaxPrivateFontFiles.
  std::vector<std::wstring> merged = state.primary;
  for (const std::wstring& key : state.secondary) {
    if (std::find(merged.begin(), merged.end(), key) == merged.end()) merged.push_back(key);
  }
  LoadPrivateFontFiles(state, merged);
  state.familyCache.clear();
  state.cacheGeneration = 0;
  // Raised last, and also when loading failed. Whoever sees the new number and then takes the
  // mutex finds the rebuild finished.
  g_private_generation.fetch_add(1);
}

// The member pointer picks the list to replace, so both setters share one path. It locks the font
// mutex, which is not recursive, so callers must not hold it.
void SetList(std::vector<std::wstring> PrivateFontState::*list, std::vector<std::wstring> paths) {
  std::vector<std::wstring> keys = NormalizeFontFileList(std::move(paths), kMaxPrivateFontFiles);
  std::lock_guard lock(fonts_internal::FontMutex());
  PrivateFontState& state = State();
  // The comparison includes order, so the same files in another order cause a rebuild. An equal
  // list returns early: no file is read again and the generation stays.
  if (state.*list == keys) return;
  state.*list = std::move(keys);
  RebuildPrivateFontCollection(state);
}

}  // namespace

std::wstring FontFileKey(const std::wstring& path) {
  return vx::PathToUtf16(vx::PathFromUtf16(path).lexically_normal());
}

std::vector<std::wstring> NormalizeFontFileList(std::vector<std::wstring> paths, std::size_t limit) {
  std::vector<std::wstring> keys;
  keys.reserve(std::min(limit, paths.size()));
  for (const std::wstring& path : paths) {
    // The limit counts kept keys, not input paths. With limit 2, "a", "./a", "b", "c" gives "a"
    // and "b": the duplicate takes no place.
    if (keys.size() >= limit) break;
    if (path.empty()) continue;
    std::wstring key = FontFileKey(path);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

void SetPrimaryFontFiles(std::vector<std::wstring> paths) { SetList(&PrivateFontState::primary, std::move(paths)); }

void SetSecondaryFontFiles(std::vector<std::wstring> paths) {
  SetList(&PrivateFontState::secondary, std::move(paths));
}

// The secondary fonts stay loaded. If the primary list is already empty, nothing is rebuilt.
void ClearPrimaryFontFiles() { SetPrimaryFontFiles({}); }

std::vector<std::wstring> SecondaryFontFiles() {
  std::lock_guard lock(fonts_internal::FontMutex());
  return State().secondary;
}

std::shared_ptr<dwrite::FontCollection> PrivateFontCollection() {
  std::lock_guard lock(fonts_internal::FontMutex());
  return State().collection;
}

std::vector<std::wstring> PrivateFontFamilies() {
  std::lock_guard lock(fonts_internal::FontMutex());
  PrivateFontState& state = State();
  // Read under the mutex, where rebuilds also raise it, so the number stored below matches the
  // names copied here.
  const std::uint64_t generation = g_private_generation.load();
  if (state.cacheGeneration != generation) {
    state.familyCache = state.familyNames;
    SortFamilyNames(state.familyCache);
    state.cacheGeneration = generation;
  }
  return state.familyCache;
}

bool HasPrivateFontFamily(std::wstring_view family) {
  if (family.empty()) return false;
  // Works on a copy, so the comparisons run after the mutex has been released.
  const std::vector<std::wstring> families = PrivateFontFamilies();
  return std::any_of(families.begin(), families.end(),
                     [&](const std::wstring& name) { return FamilyNamesEqual(name, family); });
}

std::uint64_t PrivateFontGeneration() { return g_private_generation.load(); }

}  // namespace vx::ui
