// The text engine of the toolkit: font files, faces and collections, text
// formats, text layouts with their metrics, glyph runs and their coverage.
//
// The interface keeps the shape the toolkit's text code was written against
// (a factory that makes formats, layouts, font collections and glyph-run
// analyses; layouts that report text, line and cluster metrics; a text
// renderer that receives positioned glyph runs) with the same operation names,
// argument meanings and result codes where callers branch on them. Underneath
// it runs on FreeType (faces and rasterising), HarfBuzz (shaping), ICU (bidi
// levels and line-break opportunities) and fontconfig (the system font list and
// per-character fallback).
//
// Strings: wide strings hold UTF-16 code units, one per wchar_t (a unit above
// 0xFFFF is taken as U+FFFD). Text positions, lengths and cluster sizes are
// counted in UTF-16 units. Objects are shared through std::shared_ptr; every
// object may be used from any thread once made, except a layout, which belongs
// to one thread at a time (its setters and getters are not locked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dwrite {

// ---------------------------------------------------------------------------
// Result codes: the values callers compare with.
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
// The buffer given to a count-first query is too small; the count was written.
inline constexpr HResult kInsufficientBuffer = static_cast<HResult>(0x8007007Au);
inline constexpr HResult kFileFormat = static_cast<HResult>(0x88985000u);   // not a font file
inline constexpr HResult kNoFont = static_cast<HResult>(0x88985002u);       // no font matches
inline constexpr HResult kFileNotFound = static_cast<HResult>(0x88985003u);
inline constexpr HResult kFileAccess = static_cast<HResult>(0x88985004u);

inline bool Succeeded(HResult hr) { return hr >= 0; }
inline bool Failed(HResult hr) { return hr < 0; }

// ---------------------------------------------------------------------------
// Enumerations; numeric values are the ones the calling code uses.
enum class FactoryType { Shared = 0, Isolated = 1 };

// Weight 1..999; the named values are the common stops.
enum class FontWeight : int {
  Thin = 100, ExtraLight = 200, Light = 300, SemiLight = 350, Regular = 400,
  Medium = 500, SemiBold = 600, Bold = 700, ExtraBold = 800, Black = 900,
};
enum class FontStretch : int {
  Undefined = 0, UltraCondensed = 1, ExtraCondensed = 2, Condensed = 3, SemiCondensed = 4,
  Normal = 5, SemiExpanded = 6, Expanded = 7, ExtraExpanded = 8, UltraExpanded = 9,
};
enum class FontStyle : int { Normal = 0, Oblique = 1, Italic = 2 };
// Bit set: emboldening and slanting applied when the face itself lacks them.
enum class FontSimulations : unsigned { None = 0, Bold = 1, Oblique = 2 };
inline FontSimulations operator|(FontSimulations a, FontSimulations b) {
  return static_cast<FontSimulations>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool HasSimulation(FontSimulations set, FontSimulations bit) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(bit)) != 0;
}

enum class FontFileType { Unknown = 0, Cff = 1, TrueType = 2, OpenTypeCollection = 3 };
enum class FontFaceType { Cff = 0, TrueType = 1, OpenTypeCollection = 2, Unknown = 5 };

enum class InformationalStringId {
  None = 0, Win32FamilyNames = 11, Win32SubfamilyNames = 12, TypographicFamilyNames = 13,
  TypographicSubfamilyNames = 14, FullName = 16, PostscriptName = 17,
};
enum class FontPropertyId {
  None = 0, WeightStretchStyleFamilyName = 1, TypographicFamilyName = 2,
  WeightStretchStyleFaceName = 3, FullName = 4, Win32FamilyName = 5, PostscriptName = 6,
  Weight = 10, Stretch = 11, Style = 12,
};

enum class TextAlignment { Leading = 0, Trailing = 1, Center = 2, Justified = 3 };
enum class ParagraphAlignment { Near = 0, Far = 1, Center = 2 };
// Wrap and WholeWord break lines only where a break is allowed (after
// spaces, hyphens, between ideographs...): a word wider than the box stays
// whole on its own line. EmergencyBreak also breaks inside such a word;
// Character breaks between any two clusters. Line ends always break.
enum class WordWrapping { Wrap = 0, NoWrap = 1, EmergencyBreak = 2, WholeWord = 3, Character = 4 };
enum class ReadingDirection { LeftToRight = 0, RightToLeft = 1 };
// Trimming cuts a line that overflows the box's width (and the last line
// that fits the box's height when more follow) before the cluster or word
// that would leave no room for the sign; the delimiter is not used.
enum class TrimmingGranularity { None = 0, Character = 1, Word = 2 };

enum class RenderingMode { Default = 0, Aliased = 1, Natural = 4, NaturalSymmetric = 5 };
enum class MeasuringMode { Natural = 0, GdiClassic = 1, GdiNatural = 2 };
enum class GridFitMode { Default = 0, Disabled = 1, Enabled = 2 };
enum class TextAntialiasMode { ClearType = 0, Grayscale = 1 };
enum class TextureType { Aliased1x1 = 0, ClearType3x1 = 1 };

// ---------------------------------------------------------------------------
// Records.
struct FontMetrics {              // design units
  std::uint16_t designUnitsPerEm = 0;
  std::uint16_t ascent = 0;       // above the baseline
  std::uint16_t descent = 0;      // below the baseline, positive
  std::int16_t lineGap = 0;
  std::uint16_t capHeight = 0;
  std::uint16_t xHeight = 0;
  std::int16_t underlinePosition = 0;
  std::uint16_t underlineThickness = 0;
};

struct TextMetrics {
  float left = 0;                 // of the visible text, from the layout box
  float top = 0;
  float width = 0;                // widest line, trailing whitespace excluded
  float widthIncludingTrailingWhitespace = 0;
  float height = 0;               // all lines
  float layoutWidth = 0;
  float layoutHeight = 0;
  std::uint32_t maxBidiReorderingDepth = 0;
  std::uint32_t lineCount = 0;
};

struct LineMetrics {
  std::uint32_t length = 0;                    // UTF-16 units, newline included
  std::uint32_t trailingWhitespaceLength = 0;  // newline included
  std::uint32_t newlineLength = 0;
  float height = 0;
  float baseline = 0;                          // from the top of the line
  bool isTrimmed = false;
};

struct ClusterMetrics {
  float width = 0;
  std::uint16_t length = 0;       // UTF-16 units
  bool canWrapLineAfter = false;
  bool isWhitespace = false;
  bool isNewline = false;
  bool isSoftHyphen = false;
  bool isRightToLeft = false;
};

struct InlineObjectMetrics {
  float width = 0;
  float height = 0;
  float baseline = 0;
  bool supportsSideways = false;
};

struct TrimmingOptions {
  TrimmingGranularity granularity = TrimmingGranularity::None;
  std::uint32_t delimiter = 0;
  std::uint32_t delimiterCount = 0;
};

struct TextRange {
  std::uint32_t startPosition = 0;
  std::uint32_t length = 0;
};

struct Matrix {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct GlyphOffset {
  float advanceOffset = 0;        // along the run's direction
  float ascenderOffset = 0;       // upwards
};

struct TextureBounds {            // pixels; right and bottom exclusive
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class FontFace;

// A run of positioned glyphs of one face at one size. The arrays are borrowed
// for the duration of the call that hands the run over. With an odd bidiLevel
// the glyphs are in logical order and advance to the left of the origin.
struct GlyphRun {
  std::shared_ptr<FontFace> fontFace;
  float fontEmSize = 0;
  std::uint32_t glyphCount = 0;
  const std::uint16_t* glyphIndices = nullptr;
  const float* glyphAdvances = nullptr;       // null: the face's own advances
  const GlyphOffset* glyphOffsets = nullptr;  // null: no offsets
  bool isSideways = false;
  std::uint32_t bidiLevel = 0;
};

struct GlyphRunDescription {
  std::wstring_view localeName;
  std::wstring_view string;                   // the run's characters
  const std::uint16_t* clusterMap = nullptr;  // per character, index of its first glyph
  std::uint32_t textPosition = 0;
};

// ---------------------------------------------------------------------------
// Font objects.

// A set of localised strings (locale name, string).
class LocalizedStrings {
 public:
  explicit LocalizedStrings(std::vector<std::pair<std::wstring, std::wstring>> entries);
  std::uint32_t GetCount() const;
  // Case-insensitive locale lookup; exists false (index 0) when absent.
  HResult FindLocaleName(std::wstring_view locale, std::uint32_t* index, bool* exists) const;
  HResult GetLocaleName(std::uint32_t index, std::wstring* out) const;
  HResult GetStringLength(std::uint32_t index, std::uint32_t* length) const;
  HResult GetString(std::uint32_t index, std::wstring* out) const;

 private:
  std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

struct FaceData;  // the parsed face shared by faces, fonts and layouts

// One font file, held in memory (bytes copied at creation) or named by path
// (read when first analysed or opened).
class FontFile {
 public:
  struct Impl;
  explicit FontFile(std::unique_ptr<Impl> impl);
  ~FontFile();
  // Whether the file is a font the engine reads, its kind and its face count.
  // A file that cannot be read fails with the cause; one that is read but is
  // no font succeeds with isSupported false.
  HResult Analyze(bool* isSupported, FontFileType* fileType, FontFaceType* faceType,
                  std::uint32_t* numberOfFaces) const;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One face of a file with its simulations.
class FontFace {
 public:
  FontFace(std::shared_ptr<const FaceData> data, FontSimulations simulations);
  ~FontFace();
  FontSimulations GetSimulations() const { return simulations_; }
  std::uint32_t GetIndex() const;
  FontWeight GetWeight() const;
  FontStretch GetStretch() const;
  FontStyle GetStyle() const;
  void GetMetrics(FontMetrics* out) const;
  std::uint16_t GetGlyphCount() const;
  // Glyph ids for code points (0 where the face has none).
  HResult GetGlyphIndices(const std::uint32_t* codePoints, std::uint32_t count,
                          std::uint16_t* glyphIndices) const;
  // Advance of each glyph in design units (emboldening not included).
  HResult GetDesignGlyphAdvances(std::uint32_t count, const std::uint16_t* glyphIndices,
                                 std::int32_t* advances) const;
  // The face's name-table strings of one kind; exists false when it has none.
  HResult GetInformationalStrings(InformationalStringId id, std::shared_ptr<LocalizedStrings>* out,
                                  bool* exists) const;
  const std::shared_ptr<const FaceData>& data() const { return data_; }

 private:
  std::shared_ptr<const FaceData> data_;
  FontSimulations simulations_;
};

// A reference to one face of a file, opened on demand.
class FontFaceReference {
 public:
  FontFaceReference(std::shared_ptr<FontFile> file, std::uint32_t faceIndex,
                    FontSimulations simulations);
  HResult CreateFontFace(std::shared_ptr<FontFace>* out) const;
  const std::shared_ptr<FontFile>& file() const { return file_; }
  std::uint32_t faceIndex() const { return faceIndex_; }
  FontSimulations simulations() const { return simulations_; }

 private:
  std::shared_ptr<FontFile> file_;
  std::uint32_t faceIndex_;
  FontSimulations simulations_;
};

// One font of a family: a face, its simulations and its listed properties.
class Font {
 public:
  struct Entry;
  explicit Font(std::shared_ptr<const Entry> entry, FontSimulations extraSimulations);
  ~Font();
  FontWeight GetWeight() const;
  FontStretch GetStretch() const;
  FontStyle GetStyle() const;
  FontSimulations GetSimulations() const;
  HResult GetFaceNames(std::shared_ptr<LocalizedStrings>* out) const;
  HResult HasCharacter(std::uint32_t codePoint, bool* exists) const;
  HResult CreateFontFace(std::shared_ptr<FontFace>* out) const;

 private:
  std::shared_ptr<const Entry> entry_;
  FontSimulations extra_;
};

class FontCollection;

class FontFamily {
 public:
  FontFamily(std::shared_ptr<const FontCollection> owner, std::uint32_t index);
  HResult GetFamilyNames(std::shared_ptr<LocalizedStrings>* out) const;
  std::uint32_t GetFontCount() const;
  HResult GetFont(std::uint32_t index, std::shared_ptr<Font>* out) const;
  // The font nearest to the request (stretch first, then style, then weight);
  // bold and oblique are simulated when the family lacks them.
  HResult GetFirstMatchingFont(FontWeight weight, FontStretch stretch, FontStyle style,
                               std::shared_ptr<Font>* out) const;

 private:
  std::shared_ptr<const FontCollection> owner_;
  std::uint32_t index_;
};

// The faces added to a set builder, in order.
class FontSet {
 public:
  struct Impl;
  explicit FontSet(std::unique_ptr<Impl> impl);
  ~FontSet();
  std::uint32_t GetFontCount() const;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct FontProperty {
  FontPropertyId propertyId = FontPropertyId::None;
  std::wstring_view propertyValue{};
  std::wstring_view localeName{};
};

class FontSetBuilder {
 public:
  FontSetBuilder();
  ~FontSetBuilder();
  // Adds every face of the file, named from its own name table.
  HResult AddFontFile(const std::shared_ptr<FontFile>& file);
  // Adds one face; given properties (family, full and face name, weight,
  // stretch, style) override the face's own.
  HResult AddFontFaceReference(const std::shared_ptr<FontFaceReference>& face,
                               std::span<const FontProperty> properties = {});
  HResult CreateFontSet(std::shared_ptr<FontSet>* out);

 private:
  std::unique_ptr<FontSet::Impl> set_;
};

// Families of fonts, in the order their first face was added (the system
// collection: in fontconfig's order).
class FontCollection : public std::enable_shared_from_this<FontCollection> {
 public:
  struct Impl;
  explicit FontCollection(std::unique_ptr<Impl> impl);
  ~FontCollection();
  std::uint32_t GetFontFamilyCount() const;
  HResult GetFontFamily(std::uint32_t index, std::shared_ptr<FontFamily>* out) const;
  // Case-insensitive family lookup; exists false when absent.
  HResult FindFamilyName(std::wstring_view familyName, std::uint32_t* index, bool* exists) const;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Text objects.
class TextRenderer;

// An object placed inline in a layout; the engine makes only the ellipsis
// sign used for trimming.
class InlineObject {
 public:
  virtual ~InlineObject() = default;
  virtual HResult GetMetrics(InlineObjectMetrics* out) const = 0;
  // Draws the object with its top-left corner at (originX, originY).
  virtual HResult Draw(void* clientDrawingContext, TextRenderer& renderer, float originX,
                       float originY, bool isSideways, bool isRightToLeft) const = 0;
};

// Receives what a layout draws. The layout asks it for its pixel snapping
// (snapping on rounds each line's baseline to whole pixels of the transform).
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual bool IsPixelSnappingDisabled(void* clientDrawingContext) = 0;
  virtual Matrix GetCurrentTransform(void* clientDrawingContext) = 0;
  virtual float GetPixelsPerDip(void* clientDrawingContext) = 0;
  virtual HResult DrawGlyphRun(void* clientDrawingContext, float baselineOriginX,
                               float baselineOriginY, MeasuringMode measuringMode,
                               const GlyphRun& glyphRun, const GlyphRunDescription& description) = 0;
  virtual HResult DrawInlineObject(void* clientDrawingContext, float originX, float originY,
                                   const InlineObject& inlineObject, bool isSideways,
                                   bool isRightToLeft) = 0;
};

struct TextFormatDesc {
  std::wstring_view familyName{};
  std::shared_ptr<FontCollection> fontCollection{};  // null: the system collection
  FontWeight fontWeight = FontWeight::Regular;
  FontStyle fontStyle = FontStyle::Normal;
  FontStretch fontStretch = FontStretch::Normal;
  float fontSize = 0;                              // DIPs, above 0
  std::wstring_view localeName{};
};

// Shared settings of layouts. A family the collection does not hold is not an
// error: layouts fall back per character.
class TextFormat {
 public:
  struct Settings;
  explicit TextFormat(const Settings& settings);
  virtual ~TextFormat();
  HResult SetTextAlignment(TextAlignment value);
  HResult SetParagraphAlignment(ParagraphAlignment value);
  HResult SetWordWrapping(WordWrapping value);
  HResult SetReadingDirection(ReadingDirection value);
  HResult SetTrimming(const TrimmingOptions& options, std::shared_ptr<InlineObject> sign);
  TextAlignment GetTextAlignment() const;
  ParagraphAlignment GetParagraphAlignment() const;
  WordWrapping GetWordWrapping() const;
  ReadingDirection GetReadingDirection() const;
  HResult GetTrimming(TrimmingOptions* options, std::shared_ptr<InlineObject>* sign) const;
  std::wstring GetFontFamilyName() const;
  std::shared_ptr<FontCollection> GetFontCollection() const;
  FontWeight GetFontWeight() const;
  FontStyle GetFontStyle() const;
  FontStretch GetFontStretch() const;
  float GetFontSize() const;
  std::wstring GetLocaleName() const;
  const Settings& settings() const { return *settings_; }

 protected:
  virtual void Changed() {}
  std::unique_ptr<Settings> settings_;
};

// A laid-out text: the format's settings, a box and per-range locales. Layout
// work happens lazily at the first query after a change.
class TextLayout final : public TextFormat {
 public:
  struct Engine;
  TextLayout(std::u16string text, const Settings& settings, float maxWidth, float maxHeight);
  ~TextLayout() override;
  HResult SetMaxWidth(float value);
  HResult SetMaxHeight(float value);
  float GetMaxWidth() const;
  float GetMaxHeight() const;
  HResult SetLocaleName(std::wstring_view localeName, TextRange range);
  // The locale at a text position: the last range set over it, else the
  // format's.
  using TextFormat::GetLocaleName;
  std::wstring GetLocaleName(std::uint32_t position) const;
  HResult GetMetrics(TextMetrics* out) const;
  // Count-first protocol: with a buffer too small (or none) the actual count
  // is written and kInsufficientBuffer returned.
  HResult GetLineMetrics(LineMetrics* lines, std::uint32_t maxLineCount,
                         std::uint32_t* actualLineCount) const;
  HResult GetClusterMetrics(ClusterMetrics* clusters, std::uint32_t maxClusterCount,
                            std::uint32_t* actualClusterCount) const;
  // Hands every visible glyph run (and the trimming sign) to the renderer,
  // the layout box's top-left corner at (originX, originY).
  HResult Draw(void* clientDrawingContext, TextRenderer& renderer, float originX,
               float originY) const;
  Engine& engine() const { return *engine_; }

 private:
  void Changed() override;
  std::unique_ptr<Engine> engine_;
};

// Coverage of a glyph run: 8-bit grayscale (aliased mode: 0 or 255).
class GlyphRunAnalysis {
 public:
  struct Impl;
  explicit GlyphRunAnalysis(std::unique_ptr<Impl> impl);
  ~GlyphRunAnalysis();
  HResult GetAlphaTextureBounds(TextureType type, TextureBounds* bounds) const;
  // One byte per pixel of the bounds, rows top first; bufferSize must hold them.
  HResult CreateAlphaTexture(TextureType type, const TextureBounds& bounds, std::uint8_t* buffer,
                             std::size_t bufferSize) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// The factory.
class Factory {
 public:
  Factory();
  ~Factory();
  HResult GetSystemFontCollection(std::shared_ptr<FontCollection>* out, bool checkForUpdates);
  // A font file from memory: the bytes are copied.
  HResult CreateInMemoryFontFileReference(const void* bytes, std::size_t size,
                                          std::shared_ptr<FontFile>* out);
  // A font file by path (read when first analysed or opened).
  HResult CreateFontFileReference(std::wstring_view path, std::shared_ptr<FontFile>* out);
  HResult CreateFontFaceReference(const std::shared_ptr<FontFile>& file, std::uint32_t faceIndex,
                                  FontSimulations simulations,
                                  std::shared_ptr<FontFaceReference>* out);
  HResult CreateFontSetBuilder(std::shared_ptr<FontSetBuilder>* out);
  HResult CreateFontCollectionFromFontSet(const std::shared_ptr<FontSet>& set,
                                          std::shared_ptr<FontCollection>* out);
  HResult CreateTextFormat(const TextFormatDesc& desc, std::shared_ptr<TextFormat>* out);
  HResult CreateTextLayout(std::wstring_view text, const TextFormat& format, float maxWidth,
                           float maxHeight, std::shared_ptr<TextLayout>* out);
  // The ellipsis sign (U+2026 in the format's font) as an inline object.
  HResult CreateEllipsisTrimmingSign(const TextFormat& format, std::shared_ptr<InlineObject>* out);
  HResult CreateGlyphRunAnalysis(const GlyphRun& run, const Matrix* transform,
                                 RenderingMode renderingMode, MeasuringMode measuringMode,
                                 GridFitMode gridFitMode, TextAntialiasMode antialiasMode,
                                 float baselineOriginX, float baselineOriginY,
                                 std::shared_ptr<GlyphRunAnalysis>* out);
};

// The process-wide shared factory (FactoryType::Shared) or a new one.
HResult CreateFactory(FactoryType type, std::shared_ptr<Factory>* out);

// Where layouts look for faces beyond a format's collection. Fonts added to
// a font set from memory always come first; with MemoryOnly the system's
// fonts are never consulted (the system collection is then the fonts from
// memory), which makes text deterministic for tests of the code above.
enum class FontSources { MemoryAndSystem, MemoryOnly };
void SetFontSources(FontSources sources);
FontSources GetFontSources();

}  // namespace dwrite
