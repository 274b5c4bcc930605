// The factory, text formats, the chain of faces a layout falls back through,
// and the ellipsis trimming sign.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/utf.h"
#include "platform/dwrite/internal.h"

namespace dwrite {

namespace {

// Layouts of longer texts are refused: a bound on untrusted input.
constexpr std::size_t kMaxTextUnits = std::size_t{1} << 24;

// NaN and infinity fail along with negatives; zero passes, and so does the largest finite float.
bool ValidExtent(float value) { return std::isfinite(value) && value >= 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Text formats.
TextFormat::TextFormat(const Settings& settings) : settings_(std::make_unique<Settings>(settings)) {}
// Destroying the unique_ptr needs Settings to be a complete type, so this must be defined where
// that type is fully known.
TextFormat::~TextFormat() = default;

// The cast to unsigned lets one comparison refuse both ends: -1 turns into a huge number and fails
// just as 4 does. A refused value leaves the settings untouched and Changed() uncalled; the other
// setters keep the same order of check, store, notify.
HResult TextFormat::SetTextAlignment(TextAlignment value) {
  if (static_cast<unsigned>(value) > 3) return kInvalidArg;
  settings_->textAlignment = value;
  Changed();
  return kOk;
}

HResult TextFormat::SetParagraphAlignment(ParagraphAlignment value) {
  if (static_cast<unsigned>(value) > 2) return kInvalidArg;
  settings_->paragraphAlignment = value;
  Changed();
  return kOk;
}

HResult TextFormat::SetWordWrapping(WordWrapping value) {
  if (static_cast<unsigned>(value) > 4) return kInvalidArg;
  settings_->wrapping = value;
  Changed();
  return kOk;
}

HResult TextFormat::SetReadingDirection(ReadingDirection value) {
  if (static_cast<unsigned>(value) > 1) return kInvalidArg;
  settings_->direction = value;
  Changed();
  return kOk;
}

// Options and sign are replaced as a pair, so a null sign drops the one set before. Of the
// options, the granularity alone is range-checked.
HResult TextFormat::SetTrimming(const TrimmingOptions& options, std::shared_ptr<InlineObject> sign) {
  if (static_cast<unsigned>(options.granularity) > 2) return kInvalidArg;
  settings_->trimming = options;
  settings_->sign = std::move(sign);
  Changed();
  return kOk;
}

TextAlignment TextFormat::GetTextAlignment() const { return settings_->textAlignment; }
ParagraphAlignment TextFormat::GetParagraphAlignment() const { return settings_->paragraphAlignment; }
WordWrapping TextFormat::GetWordWrapping() const { return settings_->wrapping; }
ReadingDirection TextFormat::GetReadingDirection() const { return settings_->direction; }

// Both outputs are required, and neither is written when one is missing. The caller shares
// ownership of the sign.
HResult TextFormat::GetTrimming(TrimmingOptions* options, std::shared_ptr<InlineObject>* sign) const {
  if (options == nullptr || sign == nullptr) return kInvalidArg;
  *options = settings_->trimming;
  *sign = settings_->sign;
  return kOk;
}

std::wstring TextFormat::GetFontFamilyName() const { return settings_->family; }
std::shared_ptr<FontCollection> TextFormat::GetFontCollection() const { return settings_->collection; }
FontWeight TextFormat::GetFontWeight() const { return settings_->weight; }
FontStyle TextFormat::GetFontStyle() const { return settings_->style; }
FontStretch TextFormat::GetFontStretch() const { return settings_->stretch; }
float TextFormat::GetFontSize() const { return settings_->size; }
std::wstring TextFormat::GetLocaleName() const { return settings_->locale; }

// ---------------------------------------------------------------------------
// The fallback chain.
namespace {

// Picks the font of one family nearest to the settings and opens its face. The family index must
// be valid, since it is not checked here. The result is either complete or wholly empty, so
// callers need only test the face pointer.
FaceChoice ChoiceIn(const FontCollection& collection, std::uint32_t family,
                    const TextFormat::Settings& settings) {
  const auto& fonts = collection.impl().families[family].fonts;
  FaceChoice choice;
  auto entry = MatchFont(fonts, static_cast<int>(settings.weight), static_cast<int>(settings.stretch),
                         settings.style, &choice.simulations);
  if (entry == nullptr || Failed(entry->Face(&choice.face))) return {};
  // Simulations the font entry carries itself are joined with those MatchFont asks for to bridge
  // the gap between request and font.
  choice.simulations = entry->simulations | choice.simulations;
  return choice;
}

// Glyph 0 is the missing glyph, so a single unmapped code point disqualifies the face for the
// whole cluster.
bool Covers(const FaceChoice& choice, const std::uint32_t* codePoints, std::size_t count) {
  if (choice.face == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (choice.face->GlyphOf(codePoints[i]) == 0) return false;
  }
  return true;
}

}  // namespace

namespace {

// Process-wide and atomic, because formats and layouts may be made on several threads. FontChain
// reads it once on construction, so a change affects chains built afterwards and not existing
// ones.
std::atomic<FontSources> g_sources{FontSources::MemoryAndSystem};

// The face of a family found by name in a collection; empty when absent.
FaceChoice FamilyIn(const std::shared_ptr<FontCollection>& collection, std::wstring_view family,
                    const TextFormat::Settings& settings) {
  std::uint32_t index = 0;
  if (collection == nullptr || !collection->impl().Find(family, &index)) return {};
  return ChoiceIn(*collection, index, settings);
}

}  // namespace

void SetFontSources(FontSources sources) { g_sources = sources; }
FontSources GetFontSources() { return g_sources; }

// Settles the primary face in falling order of preference: the format's own collection, fonts from
// memory, the installed family of that name, the system's nearest match, and last some family from
// memory. Each step runs only if the earlier ones gave no face. If nothing at all is found,
// primary_ keeps a null face.
FontChain::FontChain(const TextFormat::Settings& settings)
    : settings_(settings), system_(g_sources.load() == FontSources::MemoryAndSystem) {
  primary_ = FamilyIn(settings.collection, settings.family, settings);
  if (primary_.face == nullptr) {
    // Fonts from memory come before the system's.
    std::shared_ptr<FontCollection> memory = MemoryCollection();
    primary_ = FamilyIn(memory, settings.family, settings);
    if (primary_.face == nullptr && system_) {
      std::shared_ptr<FontCollection> installed;
      if (Succeeded(SystemCollection(false, &installed))) primary_ = FamilyIn(installed, settings.family, settings);
      if (primary_.face == nullptr) {
        primary_ = SystemMatch(settings.family, static_cast<int>(settings.weight),
                               static_cast<int>(settings.stretch), settings.style);
      }
    }
    // Also reached with system_ set, if the system match yields no face.
    if (primary_.face == nullptr) {
      // Without the system: the first family from memory, a monospace one
      // for the monospace stand-in.
      const bool wantMono = EqualsNoCase(settings.family, L"Consolas");
      const auto& families = memory->impl().families;
      // The first pass honours the monospace wish and the second takes any family that opens. With
      // a proportional family at 0 and a monospace one at 1, a monospace request skips 0 and takes
      // 1 in the first pass; if neither were monospace, the second pass would take 0.
      for (std::uint32_t pass = 0; pass < 2 && primary_.face == nullptr; ++pass) {
        for (std::uint32_t i = 0; i < families.size() && primary_.face == nullptr; ++i) {
          FaceChoice choice = ChoiceIn(*memory, i, settings);
          if (choice.face != nullptr && (pass == 1 || !wantMono || choice.face->monospace)) primary_ = choice;
        }
      }
    }
  }
}

// Chooses one face for a whole cluster, so that a base character and its marks are not split
// between fonts. An empty cluster gets the primary face, which also guards the later reads of
// codePoints[0]. The returned face can be null when no source has a font.
FaceChoice FontChain::ForCluster(const std::uint32_t* codePoints, std::size_t count) {
  if (count == 0 || Covers(primary_, codePoints, count)) return primary_;
  // The format's collection, then the fonts from memory, then the system's.
  if (!fallbackLoaded_) {
    // The list is built on the first cluster the primary face cannot cover, and just once. Fonts
    // registered in memory after that are not seen by this chain.
    fallbackLoaded_ = true;
    // The order of this pair is the order of preference, because the search below takes the first
    // face that covers the cluster.
    for (const auto& collection : {settings_.collection, MemoryCollection()}) {
      if (collection == nullptr) continue;
      const auto& families = collection->impl().families;
      for (std::uint32_t i = 0; i < families.size(); ++i) {
        FaceChoice choice = ChoiceIn(*collection, i, settings_);
        // Skipping null faces here is what lets the later loops use choice.face untested. The
        // primary has already failed, so it is left out, and a font present in both collections is
        // kept once.
        if (choice.face == nullptr || choice == primary_) continue;
        if (std::find(fallbackFaces_.begin(), fallbackFaces_.end(), choice) == fallbackFaces_.end()) {
          fallbackFaces_.push_back(choice);
        }
      }
    }
  }
  // Whole coverage comes first. For an "e" followed by a combining accent, a fallback face with
  // both beats a primary face that has the "e" alone.
  for (const FaceChoice& choice : fallbackFaces_) {
    if (Covers(choice, codePoints, count)) return choice;
  }
  FaceChoice fallback;
  if (system_) {
    // The system is asked about the first code point only, so its answer still has to be checked
    // against the rest of the cluster.
    fallback = SystemFallback(codePoints[0], settings_.family, static_cast<int>(settings_.weight),
                              static_cast<int>(settings_.stretch), settings_.style);
    if (Covers(fallback, codePoints, count)) return fallback;
  }
  // Nothing holds the whole cluster: a face with its base character, else
  // the format's own face (which draws its missing-glyph box).
  if (primary_.face != nullptr && primary_.face->GlyphOf(codePoints[0]) != 0) return primary_;
  for (const FaceChoice& choice : fallbackFaces_) {
    if (choice.face->GlyphOf(codePoints[0]) != 0) return choice;
  }
  // The system picked this face for the base character, so it is preferred to the primary even
  // though it failed the coverage test.
  if (fallback.face != nullptr) return fallback;
  return primary_;
}

// ---------------------------------------------------------------------------
// The ellipsis sign: a one-character layout in the format's settings.
namespace {

// Wraps a finished layout as an inline object, so a trimmed line can measure and draw the sign
// like any other object. It shares ownership of the layout, which lives as long as the sign.
class EllipsisSign final : public InlineObject {
 public:
  explicit EllipsisSign(std::shared_ptr<TextLayout> layout) : layout_(std::move(layout)) {}

  HResult GetMetrics(InlineObjectMetrics* out) const override {
    if (out == nullptr) return kInvalidArg;
    TextMetrics metrics;
    if (HResult hr = layout_->GetMetrics(&metrics); Failed(hr)) return hr;
    LineMetrics line;
    std::uint32_t count = 0;
    if (HResult hr = layout_->GetLineMetrics(&line, 1, &count); Failed(hr)) return hr;
    // The output is written after both queries have succeeded, so a failure leaves it untouched.
    // The baseline comes from the first line, which is all an unwrapped single character needs.
    out->width = metrics.widthIncludingTrailingWhitespace;
    out->height = metrics.height;
    out->baseline = line.baseline;
    out->supportsSideways = false;
    return kOk;
  }

  // The two unnamed flags are ignored: the sign draws the same way whatever the caller passes for
  // them.
  HResult Draw(void* context, TextRenderer& renderer, float originX, float originY, bool,
               bool) const override {
    return layout_->Draw(context, renderer, originX, originY);
  }

 private:
  std::shared_ptr<TextLayout> layout_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The factory.
Factory::Factory() = default;
Factory::~Factory() = default;

// Shared calls all return the same instance, any other type a new one.
HResult CreateFactory(FactoryType type, std::shared_ptr<Factory>* out) {
  if (out == nullptr) return kInvalidArg;
  if (type == FactoryType::Shared) {
    // Initialisation of a function-local static is thread-safe, so racing first callers get the
    // same factory.
    static const std::shared_ptr<Factory> shared = std::make_shared<Factory>();
    *out = shared;
  } else {
    *out = std::make_shared<Factory>();
  }
  return kOk;
}

// With memory fonts only, checkForUpdates has no effect: MemoryCollection() builds a fresh
// collection on each call.
HResult Factory::GetSystemFontCollection(std::shared_ptr<FontCollection>* out, bool checkForUpdates) {
  if (out == nullptr) return kInvalidArg;
  if (g_sources.load() == FontSources::MemoryOnly) {
    *out = MemoryCollection();
    return kOk;
  }
  return SystemCollection(checkForUpdates, out);
}

// The bytes are copied, so the caller may free its buffer on return. They are not parsed here; bad
// data shows up when the file is analysed or a face opened. The path stays empty, which is how
// FontSetBuilder later recognises a font from memory.
HResult Factory::CreateInMemoryFontFileReference(const void* bytes, std::size_t size,
                                                 std::shared_ptr<FontFile>* out) {
  if (out == nullptr || bytes == nullptr || size == 0) return kInvalidArg;
  auto impl = std::make_unique<FontFile::Impl>();
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  impl->bytes = std::make_shared<const std::vector<std::uint8_t>>(begin, begin + size);
  *out = std::make_shared<FontFile>(std::move(impl));
  return kOk;
}

HResult Factory::CreateFontFileReference(std::wstring_view path, std::shared_ptr<FontFile>* out) {
  if (out == nullptr || path.empty()) return kInvalidArg;
  auto impl = std::make_unique<FontFile::Impl>();
  impl->path = vx::Utf16ToUtf8(path);
  std::error_code error;
  // The error_code overload reports trouble without throwing, and a directory is refused like an
  // absent file. The contents are read later, on first use.
  if (!std::filesystem::is_regular_file(vx::PathFromUtf16(path), error)) return kFileNotFound;
  *out = std::make_shared<FontFile>(std::move(impl));
  return kOk;
}

// The face index is not checked against the file here; a bad one makes CreateFontFace fail on the
// reference. Simulations are two flag bits, so 3 means both.
HResult Factory::CreateFontFaceReference(const std::shared_ptr<FontFile>& file, std::uint32_t faceIndex,
                                         FontSimulations simulations,
                                         std::shared_ptr<FontFaceReference>* out) {
  if (out == nullptr || file == nullptr || static_cast<unsigned>(simulations) > 3) return kInvalidArg;
  *out = std::make_shared<FontFaceReference>(file, faceIndex, simulations);
  return kOk;
}

HResult Factory::CreateFontSetBuilder(std::shared_ptr<FontSetBuilder>* out) {
  if (out == nullptr) return kInvalidArg;
  *out = std::make_shared<FontSetBuilder>();
  return kOk;
}

// The collection shares the set's entries instead of copying them. Families are numbered in the
// order their first font appears in the set.
HResult Factory::CreateFontCollectionFromFontSet(const std::shared_ptr<FontSet>& set,
                                                 std::shared_ptr<FontCollection>* out) {
  if (out == nullptr || set == nullptr) return kInvalidArg;
  auto impl = std::make_unique<FontCollection::Impl>();
  for (const auto& entry : set->impl().entries) impl->Add(entry);
  *out = std::make_shared<FontCollection>(std::move(impl));
  return kOk;
}

HResult Factory::CreateTextFormat(const TextFormatDesc& desc, std::shared_ptr<TextFormat>* out) {
  if (out == nullptr) return kInvalidArg;
  const int weight = static_cast<int>(desc.fontWeight);
  const int stretch = static_cast<int>(desc.fontStretch);
  // Written as !(size > 0) because NaN fails every comparison and would slip past size <= 0.
  if (!(desc.fontSize > 0) || !std::isfinite(desc.fontSize) || weight < 1 || weight > 999 ||
      stretch < 1 || stretch > 9 || static_cast<unsigned>(desc.fontStyle) > 2) {
    return kInvalidArg;
  }
  TextFormat::Settings settings;
  settings.family = std::wstring(desc.familyName);
  settings.collection = desc.fontCollection;
  settings.weight = desc.fontWeight;
  settings.style = desc.fontStyle;
  settings.stretch = desc.fontStretch;
  settings.size = desc.fontSize;
  settings.locale = std::wstring(desc.localeName);
  *out = std::make_shared<TextFormat>(settings);
  return kOk;
}

// A text of exactly 16,777,216 units is still accepted, one more is refused. Nothing is written to
// the output on refusal.
HResult Factory::CreateTextLayout(std::wstring_view text, const TextFormat& format, float maxWidth,
                                  float maxHeight, std::shared_ptr<TextLayout>* out) {
  if (out == nullptr || !ValidExtent(maxWidth) || !ValidExtent(maxHeight) ||
      text.size() > kMaxTextUnits) {
    return kInvalidArg;
  }
  *out = std::make_shared<TextLayout>(ToU16(text), format.settings(), maxWidth, maxHeight);
  return kOk;
}

// Works on a copy of the format's settings, so the sign keeps the font of that moment and later
// changes to the format do not reach it.
HResult Factory::CreateEllipsisTrimmingSign(const TextFormat& format, std::shared_ptr<InlineObject>* out) {
  if (out == nullptr) return kInvalidArg;
  TextFormat::Settings settings = format.settings();
  // Wrapping, trimming and the nested sign are cleared so that the sign stays whole and does not
  // hold another sign. Leading and near alignment matter because the box is as large as a float
  // allows: centring would move the character half that distance away.
  settings.wrapping = WordWrapping::NoWrap;
  settings.trimming = {};
  settings.sign = nullptr;
  settings.textAlignment = TextAlignment::Leading;
  settings.paragraphAlignment = ParagraphAlignment::Near;
  settings.direction = ReadingDirection::LeftToRight;  // the sign's box starts at its left edge
  auto layout = std::make_shared<TextLayout>(u"\u2026", settings, std::numeric_limits<float>::max(),
                                             std::numeric_limits<float>::max());
  // Laid out now, so that layouts on any thread only read it afterwards.
  TextMetrics metrics;
  if (HResult hr = layout->GetMetrics(&metrics); Failed(hr)) return hr;
  *out = std::make_shared<EllipsisSign>(std::move(layout));
  return kOk;
}

}  // namespace dwrite
