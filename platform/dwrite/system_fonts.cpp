// The system font list and per-character fallback through fontconfig.
//
// The system collection lists every scalable face fontconfig knows, named by
// the same typographic rule as fonts from memory; it is rebuilt when
// fontconfig reports that its configuration or font folders changed. Faces are
// opened from their files only when used, and a file is opened once.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <fontconfig/fontconfig.h>

#include "base/utf.h"
#include "platform/dwrite/internal.h"

namespace dwrite {

namespace {

// A function-local static is built on the first call, even when several threads arrive at once.
// SystemCollection, SystemMatch and SystemFallback hold this mutex for their whole body, and
// std::mutex is not recursive, so the helpers they call must not call back into them.
std::mutex& SystemMutex() {
  static std::mutex mutex;
  return mutex;
}

struct SystemState {
  bool initialised = false;
  // Null until the first SystemCollection call. Callers share ownership, so a collection handed
  // out earlier outlives its replacement here.
  std::shared_ptr<FontCollection> collection;
  // Font files by path: one FontFile (and so one parse per face) per file.
  std::map<std::string, std::shared_ptr<FontFile>> files;
  // Fallback answers by (code point, family, weight, stretch, style).
  std::map<std::tuple<std::uint32_t, std::wstring, int, int, int>, FaceChoice> fallback;
  // Answers of SystemMatch by (family, weight, stretch, style). Empty answers are kept too, so a
  // request without a face is not sorted again.
  std::map<std::tuple<std::wstring, int, int, int>, FaceChoice> matches;
};

SystemState& State() {
  static SystemState state;
  return state;
}

// Called with SystemMutex held.
bool EnsureInit(SystemState& state) {
  // A failed FcInit leaves the flag false, so the next call tries again.
  if (!state.initialised) state.initialised = FcInit() == FcTrue;
  return state.initialised;
}

// Only the path is recorded here. All faces of one font collection file share the object returned,
// which stays in the map until SystemCollection clears it.
std::shared_ptr<FontFile> FileForPath(SystemState& state, const std::string& path) {
  auto found = state.files.find(path);
  if (found != state.files.end()) return found->second;
  auto impl = std::make_unique<FontFile::Impl>();
  impl->path = path;
  auto file = std::make_shared<FontFile>(std::move(impl));
  state.files.emplace(path, file);
  return file;
}

// Picks the nearest of nine fontconfig widths and returns its place counted from 1. The strict
// comparison gives a tie to the narrower one: 81 is 6 away from both 75 and 87 and yields 3.
int StretchOfWidth(int width) {
  static const int kWidths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
  int best = 5;
  int bestDiff = 1 << 30;
  for (int i = 0; i < 9; ++i) {
    const int diff = std::abs(kWidths[i] - width);
    if (diff < bestDiff) {
      bestDiff = diff;
      best = i + 1;
    }
  }
  return best;
}

// The way back from StretchOfWidth, with out-of-range values clamped first: 0 gives 50 and 12
// gives 200.
int WidthOfStretch(int stretch) {
  static const int kWidths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
  return kWidths[std::clamp(stretch, 1, 9) - 1];
}

// Reads only the first value of the property and gives an empty string when there is none. The
// characters belong to the pattern, so they are converted into a string of their own before the
// pattern can go away.
std::wstring StringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return vx::Utf8ToUtf16(reinterpret_cast<const char*>(value));
}

// The collection entry of one fontconfig pattern; null when it is not a
// scalable face of a file.
std::shared_ptr<Font::Entry> EntryOfPattern(SystemState& state, FcPattern* pattern) {
  FcChar8* file = nullptr;
  int index = 0;
  FcBool scalable = FcTrue;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return nullptr;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  // The result is not checked: a pattern without this property leaves the preset FcTrue and counts
  // as scalable.
  FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable);
  // Named instances of variable fonts carry the instance in the high bits.
  if (scalable != FcTrue || index < 0 || (index >> 16) != 0) return nullptr;
  auto entry = std::make_shared<Font::Entry>();
  entry->file = FileForPath(state, reinterpret_cast<const char*>(file));
  entry->index = static_cast<std::uint32_t>(index);
  SplitFamilyAndFace(StringOf(pattern, FC_FAMILY), StringOf(pattern, FC_STYLE), &entry->family,
                     &entry->faceName);
  entry->fullName = StringOf(pattern, FC_FULLNAME);
  // Tried as a double, then as an integer; if neither can be read, the weight stays regular.
  double weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
    int w = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &w) == FcResultMatch) weight = w;
  }
  // Fontconfig has a weight scale of its own; FC_WEIGHT_BOLD, for example, becomes 700 here.
  // RequestPattern converts the other way.
  entry->weight = std::clamp(static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight))), 1, 999);
  int width = FC_WIDTH_NORMAL;
  if (FcPatternGetInteger(pattern, FC_WIDTH, 0, &width) != FcResultMatch) width = FC_WIDTH_NORMAL;
  entry->stretch = StretchOfWidth(width);
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) != FcResultMatch) slant = FC_SLANT_ROMAN;
  entry->style = slant == FC_SLANT_ITALIC ? FontStyle::Italic
                 : slant == FC_SLANT_OBLIQUE ? FontStyle::Oblique
                                             : FontStyle::Normal;
  if (entry->family.empty()) return nullptr;
  return entry;
}

// Called with SystemMutex held.
std::shared_ptr<FontCollection> BuildCollection(SystemState& state) {
  auto impl = std::make_unique<FontCollection::Impl>();
  // An empty pattern matches every font. The object set limits what the listed patterns carry, so
  // a property newly read in EntryOfPattern must be named here as well or it will look absent.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_FILE, FC_INDEX,
                                          FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_SCALABLE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  if (fonts != nullptr) {
    for (int i = 0; i < fonts->nfont; ++i) {
      if (auto entry = EntryOfPattern(state, fonts->fonts[i])) impl->Add(std::move(entry));
    }
    // The font set, the object set and the pattern are owned here and freed once the entries have
    // been made from them.
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return std::make_shared<FontCollection>(std::move(impl));
}

// Two Windows family names, compared without regard to case, and the empty name become generic
// aliases that fontconfig's configuration resolves. Other names pass through as UTF-8.
std::string FontconfigFamily(std::wstring_view family) {
  if (EqualsNoCase(family, L"Segoe UI")) return "sans-serif";
  if (EqualsNoCase(family, L"Consolas")) return "monospace";
  if (family.empty()) return "sans-serif";
  return vx::Utf16ToUtf8(family);
}

// The caller owns the returned pattern and must destroy it. Weight and stretch come in on the
// OpenType scales and are converted to fontconfig's.
FcPattern* RequestPattern(std::wstring_view family, int weight, int stretch, FontStyle style) {
  FcPattern* pattern = FcPatternCreate();
  const std::string name = FontconfigFamily(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_WIDTH, WidthOfStretch(stretch));
  FcPatternAddInteger(pattern, FC_SLANT,
                      style == FontStyle::Italic    ? FC_SLANT_ITALIC
                      : style == FontStyle::Oblique ? FC_SLANT_OBLIQUE
                                                    : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  return pattern;
}

// The face of a matched pattern with the simulations that complete it.
FaceChoice ChoiceOf(SystemState& state, FcPattern* font, int weight, FontStyle style,
                    std::uint32_t needCodePoint) {
  auto entry = EntryOfPattern(state, font);
  // An empty choice tells FirstSortedFace to go on to the next candidate.
  if (entry == nullptr) return {};
  FaceChoice choice;
  if (Failed(entry->Face(&choice.face))) return {};
  // The opened face has the last word on coverage: glyph 0 means the character is missing,
  // whatever fontconfig's character set said.
  if (needCodePoint != 0 && choice.face->GlyphOf(needCodePoint) == 0) return {};
  // With a single candidate there is nothing to choose; MatchFont is called for the simulations it
  // reports. Passing the entry's own stretch keeps a width difference out of that call.
  std::vector<std::shared_ptr<const Font::Entry>> one{entry};
  MatchFont(one, weight, entry->stretch, style, &choice.simulations);
  return choice;
}

}  // namespace

HResult SystemCollection(bool checkForUpdates, std::shared_ptr<FontCollection>* out) {
  std::lock_guard lock(SystemMutex());
  SystemState& state = State();
  if (!EnsureInit(state)) return kFail;
  if (checkForUpdates && state.collection != nullptr && FcConfigUptoDate(nullptr) != FcTrue) {
    // All caches go together with the old configuration, since their faces and paths may belong to
    // files that have changed or vanished. Objects already handed out live on through their shared
    // pointers.
    FcInitReinitialize();
    state.collection = nullptr;
    state.fallback.clear();
    state.matches.clear();
    state.files.clear();
  }
  if (state.collection == nullptr) state.collection = BuildCollection(state);
  *out = state.collection;
  return kOk;
}

namespace {

// The first face in fontconfig's order for the request that has a glyph for
// the code point (any face when it is 0). Called with SystemMutex held.
FaceChoice FirstSortedFace(SystemState& state, std::wstring_view family, int weight, int stretch,
                           FontStyle style, std::uint32_t codePoint) {
  FcPattern* pattern = RequestPattern(family, weight, stretch, style);
  if (codePoint != 0) {
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, codePoint);
    // The pattern keeps its own hold on the set, so the local one can be destroyed straight away.
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
  }
  // Fontconfig expects both substitutions, in this order, before a sort: first the configured
  // aliases and rules, then defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FaceChoice choice;
  FcResult result = FcResultNoMatch;
  // Trimming drops fonts that add no characters to those before them. With a code point the list
  // stays whole, so a later font can still serve when an earlier one fails in ChoiceOf.
  FcFontSet* sorted = FcFontSort(nullptr, pattern, codePoint == 0 ? FcTrue : FcFalse, nullptr, &result);
  if (sorted != nullptr) {
    for (int i = 0; i < sorted->nfont && choice.face == nullptr; ++i) {
      FcCharSet* has = nullptr;
      // The character set is tested first because it needs no font file to be opened.
      if (codePoint != 0 && (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                             FcCharSetHasChar(has, codePoint) != FcTrue)) {
        continue;
      }
      // This makes a new pattern, separate from the sorted set, which is why it is destroyed on
      // its own after use.
      FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
      if (font == nullptr) continue;
      choice = ChoiceOf(state, font, weight, style, codePoint);
      FcPatternDestroy(font);
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return choice;
}

}  // namespace

FaceChoice SystemMatch(std::wstring_view family, int weight, int stretch, FontStyle style) {
  std::lock_guard lock(SystemMutex());
  SystemState& state = State();
  if (!EnsureInit(state)) return {};
  // The family goes into the key as spelled, so two spellings that differ in case make two
  // entries.
  const auto key = std::make_tuple(std::wstring(family), weight, stretch, static_cast<int>(style));
  if (auto found = state.matches.find(key); found != state.matches.end()) return found->second;
  FaceChoice choice = FirstSortedFace(state, family, weight, stretch, style, 0);
  // Once 4096 answers are held, new ones are still returned but are worked out again on each call.
  if (state.matches.size() < 4096) state.matches.emplace(key, choice);
  return choice;
}

FaceChoice SystemFallback(std::uint32_t codePoint, std::wstring_view family, int weight,
                          int stretch, FontStyle style) {
  std::lock_guard lock(SystemMutex());
  SystemState& state = State();
  if (!EnsureInit(state)) return {};
  const auto key = std::make_tuple(codePoint, std::wstring(family), weight, stretch, static_cast<int>(style));
  if (auto found = state.fallback.find(key); found != state.fallback.end()) return found->second;
  // Zero would mean "any face" to FirstSortedFace, so it is answered here with an empty choice.
  FaceChoice choice = codePoint != 0 ? FirstSortedFace(state, family, weight, stretch, style, codePoint)
                                     : FaceChoice{};
  // The answers of one process are kept, up to a generous number.
  if (state.fallback.size() < 65536) state.fallback.emplace(key, choice);
  return choice;
}

}  // namespace dwrite
