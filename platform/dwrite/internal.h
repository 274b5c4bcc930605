// Internal records of the text engine shared by its source files: parsed
// faces, collection entries, format settings and the process-wide font
// services (FreeType library, fontconfig list and fallback).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dwrite/dwrite.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace dwrite {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One opened face: FreeType for outlines, HarfBuzz for shaping, the name
// table and the metrics read once.
struct FaceData {
  FaceData() = default;
  FaceData(const FaceData&) = delete;
  FaceData& operator=(const FaceData&) = delete;
  ~FaceData();

  Bytes bytes;
  std::uint32_t index = 0;
  FontFileType fileType = FontFileType::Unknown;
  FontFaceType faceType = FontFaceType::Unknown;

  FT_Face ft = nullptr;              // guarded by ftMutex
  mutable std::mutex ftMutex;
  hb_font_t* hb = nullptr;           // scaled to design units; read-only after opening

  FontMetrics metrics;
  std::uint16_t glyphCount = 0;
  int weight = 400;
  int stretch = 5;
  FontStyle style = FontStyle::Normal;
  bool monospace = false;

  // Name-table strings by name id, as (locale, string) pairs.
  std::vector<std::pair<std::wstring, std::wstring>> NamesOf(unsigned nameId) const;
  std::wstring EnglishName(unsigned nameId) const;
  struct Name {
    unsigned id;
    std::wstring locale;
    std::wstring text;
  };
  std::vector<Name> names;

  // Family and face names after the weight/stretch/style rule.
  std::wstring family;
  std::wstring faceName;
  std::wstring fullName;

  std::uint16_t GlyphOf(std::uint32_t codePoint) const;

  // Fonts for the cairo edge, one per simulation set, made on first use.
  mutable std::mutex cairoMutex;
  mutable std::array<cairo_font_face_t*, 4> cairoFaces{};
};

// Opens face `index` of the bytes; the cause of a failure goes to *hr.
std::shared_ptr<const FaceData> OpenFace(const Bytes& bytes, std::uint32_t index, HResult* hr);
// Number of faces in the bytes (0 when they are no font).
std::uint32_t CountFaces(const Bytes& bytes, FontFileType* fileType, FontFaceType* faceType);

// The typographic family rule: words of the subfamily that do not name a
// weight, stretch or style join the family ("unscii" + "16" -> "unscii 16");
// the others make the face name ("Regular" when none).
void SplitFamilyAndFace(std::wstring_view family, std::wstring_view subfamily,
                        std::wstring* outFamily, std::wstring* outFace);

bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring LowerCase(std::wstring_view text);

struct FontFile::Impl {
  Bytes bytes;                 // loaded on first use for a path
  std::string path;            // UTF-8; empty for memory files
  std::mutex mutex;
  std::vector<std::weak_ptr<const FaceData>> faces;
  HResult Load(Bytes* out);
  HResult Face(std::uint32_t index, std::shared_ptr<const FaceData>* out);
};

struct Font::Entry {
  std::shared_ptr<FontFile> file;
  std::uint32_t index = 0;
  FontSimulations simulations = FontSimulations::None;
  std::wstring family;
  std::wstring faceName;
  std::wstring fullName;
  int weight = 400;
  int stretch = 5;
  FontStyle style = FontStyle::Normal;
  HResult Face(std::shared_ptr<const FaceData>* out) const;
};

struct FontSet::Impl {
  std::vector<std::shared_ptr<const Font::Entry>> entries;
};

struct FontCollection::Impl {
  struct Family {
    std::wstring name;
    std::vector<std::shared_ptr<const Font::Entry>> fonts;
  };
  std::vector<Family> families;
  std::unordered_map<std::wstring, std::uint32_t> byName;  // lower-cased name -> family
  void Add(std::shared_ptr<const Font::Entry> entry);
  // The family of a name (case-insensitive); false when there is none.
  bool Find(std::wstring_view name, std::uint32_t* index) const;
};

// Picks the entry of a family nearest to the request and the simulations that
// make up for what it lacks.
std::shared_ptr<const Font::Entry> MatchFont(
    const std::vector<std::shared_ptr<const Font::Entry>>& fonts, int weight, int stretch,
    FontStyle style, FontSimulations* simulations);

// A face with the simulations it is drawn with.
struct FaceChoice {
  std::shared_ptr<const FaceData> face;
  FontSimulations simulations = FontSimulations::None;
  bool operator==(const FaceChoice& o) const {
    return face == o.face && simulations == o.simulations;
  }
};

// Every face added to a font set from memory, in the order added (entries
// no collection holds any more are dropped).
void RegisterMemoryEntry(const std::shared_ptr<const Font::Entry>& entry);
std::vector<std::shared_ptr<const Font::Entry>> MemoryEntries();
// The fonts from memory as a collection.
std::shared_ptr<FontCollection> MemoryCollection();

// System fonts through fontconfig.
HResult SystemCollection(bool checkForUpdates, std::shared_ptr<FontCollection>* out);
// The face fontconfig offers for a family name ("Segoe UI" asks for
// sans-serif, "Consolas" for monospace); empty when there are no fonts.
FaceChoice SystemMatch(std::wstring_view family, int weight, int stretch, FontStyle style);
// The first system face with a glyph for the code point; empty when none.
FaceChoice SystemFallback(std::uint32_t codePoint, std::wstring_view family, int weight,
                          int stretch, FontStyle style);

struct TextFormat::Settings {
  std::wstring family;
  std::shared_ptr<FontCollection> collection;
  FontWeight weight = FontWeight::Regular;
  FontStyle style = FontStyle::Normal;
  FontStretch stretch = FontStretch::Normal;
  float size = 0;
  std::wstring locale;
  TextAlignment textAlignment = TextAlignment::Leading;
  ParagraphAlignment paragraphAlignment = ParagraphAlignment::Near;
  WordWrapping wrapping = WordWrapping::Wrap;
  ReadingDirection direction = ReadingDirection::LeftToRight;
  TrimmingOptions trimming;
  std::shared_ptr<InlineObject> sign;
};

// Faces tried for a character, in order: the format's font, the other
// families of its collection, then fontconfig.
class FontChain {
 public:
  explicit FontChain(const TextFormat::Settings& settings);
  const FaceChoice& Primary() const { return primary_; }
  // The face for a cluster of code points (the first is the base).
  FaceChoice ForCluster(const std::uint32_t* codePoints, std::size_t count);

 private:
  const TextFormat::Settings& settings_;
  bool system_ = true;
  FaceChoice primary_;
  std::vector<FaceChoice> fallbackFaces_;  // the collection's, then memory fonts'
  bool fallbackLoaded_ = false;
};

// Mutex for creating and releasing FreeType faces on the shared library.
std::mutex& FreeTypeLibraryMutex();
void* FreeTypeLibrary();  // FT_Library

// Scales a design-unit value to DIPs at an em size.
inline float ToDips(const FaceData& face, float designUnits, float emSize) {
  return designUnits * emSize / static_cast<float>(face.metrics.designUnitsPerEm);
}

// Where each glyph of a run stands: with an odd bidi level the advances run
// to the left of the origin; offsets move along the run and upwards.
struct GlyphOrigin {
  float x = 0;
  float y = 0;
};
void PlaceGlyphs(const GlyphRun& run, float baselineX, float baselineY, std::vector<GlyphOrigin>* out);

// UTF-16 text from the toolkit's wide units.
std::u16string ToU16(std::wstring_view text);
std::wstring FromU16(std::u16string_view text);

}  // namespace dwrite
