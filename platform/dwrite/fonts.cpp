// Font files, faces, fonts, families, font sets and collections on FreeType
// and HarfBuzz: opening faces from bytes, reading the name, OS/2 and metric
// tables, naming families by the typographic rule, and matching a request to
// the nearest font of a family.
//
// Sections:
//   The FreeType library and wide strings
//   Family naming
//   Faces
//   Font files
//   Localised strings
//   Font faces
//   Fonts, families and collections
//   Fonts from memory
//   Font sets
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cwctype>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include <hb-ot.h>
#include <hb.h>

#include "base/utf.h"
#include "platform/dwrite/internal.h"

#include <cairo.h>

namespace dwrite {

// ---------------------------------------------------------------------------
// The FreeType library and wide strings.
namespace {

// Font files larger than this are refused rather than read whole.
constexpr std::size_t kMaxFontFileBytes = std::size_t{256} << 20;

// One library serves all faces. It is created on first use and guarded by FreeTypeLibraryMutex().
FT_Library g_library = nullptr;

}  // namespace

// FreeType requires calls that open or close faces on a shared library to be serialised, so
// CountFaces, OpenFace and ~FaceData all take this lock. As a function-local static it is ready
// even for callers running during static initialisation.
std::mutex& FreeTypeLibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

void* FreeTypeLibrary() {
  // Called with FreeTypeLibraryMutex held.
  if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
  // Null means initialisation failed; the next call tries again, as the pointer was reset. Callers
  // cast the result back to FT_Library.
  return g_library;
}

// Each wide unit gives exactly one UTF-16 unit, so positions in the result match positions in the
// input. Where wchar_t is 32 bits wide, a value such as 0x1F600 becomes U+FFFD and is not split
// into a surrogate pair, which would shift everything after it.
std::u16string ToU16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t unit : text) {
    auto value = static_cast<std::uint32_t>(unit);
    out.push_back(value > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(value));
  }
  return out;
}

// Copies unit by unit, so a surrogate pair stays two wide characters even where wchar_t could hold
// the code point in one.
std::wstring FromU16(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char16_t unit : text) out.push_back(static_cast<wchar_t>(unit));
  return out;
}

// Compares unit by unit with towlower, which follows the C locale in force. Strings of different
// length never match, so foldings that change the length are not recognised.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Uses the same towlower mapping as EqualsNoCase. Collections key their families with it, so
// adding and finding must both go through here.
std::wstring LowerCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& unit : out) unit = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(unit)));
  return out;
}

// ---------------------------------------------------------------------------
// Family naming.
namespace {

// Tells style words from words that belong to the family. The bare prefixes at the end of the list
// let spaced spellings work: "Extra Bold" arrives as two words, and both must count as style.
bool IsStyleWord(std::wstring_view word) {
  static const wchar_t* const kWords[] = {
      L"regular", L"normal", L"book", L"roman", L"standard", L"plain", L"upright",
      L"italic", L"oblique", L"inclined", L"slanted", L"bold", L"thin", L"hairline",
      L"light", L"extralight", L"ultralight", L"semilight", L"demilight", L"medium",
      L"semibold", L"demibold", L"extrabold", L"ultrabold", L"black", L"heavy",
      L"extrablack", L"ultrablack", L"condensed", L"expanded", L"extended", L"narrow",
      L"wide", L"compressed", L"semicondensed", L"semiexpanded", L"extracondensed",
      L"extraexpanded", L"ultracondensed", L"ultraexpanded", L"extra", L"ultra", L"semi",
      L"demi",
  };
  for (const wchar_t* known : kWords) {
    if (EqualsNoCase(word, known)) return true;
  }
  return false;
}

std::wstring JoinWords(const std::vector<std::wstring_view>& words) {
  std::wstring out;
  for (auto word : words) {
    if (!out.empty()) out.push_back(L' ');
    out.append(word);
  }
  return out;
}

}  // namespace

// Moves subfamily words that do not describe weight, width or slant into the family name. Family
// "Sample" with subfamily "Display Semi Bold" gives family "Sample Display" and face "Semi Bold".
// Both groups keep their word order, and an empty style group becomes "Regular".
void SplitFamilyAndFace(std::wstring_view family, std::wstring_view subfamily,
                        std::wstring* outFamily, std::wstring* outFace) {
  std::vector<std::wstring_view> kept;
  std::vector<std::wstring_view> style;
  std::size_t i = 0;
  while (i < subfamily.size()) {
    while (i < subfamily.size() && subfamily[i] == L' ') ++i;
    std::size_t end = i;
    while (end < subfamily.size() && subfamily[end] != L' ') ++end;
    // Trailing spaces leave an empty range here, which must not count as a word.
    if (end > i) {
      auto word = subfamily.substr(i, end - i);
      (IsStyleWord(word) ? style : kept).push_back(word);
    }
    i = end;
  }
  *outFamily = std::wstring(family);
  if (!kept.empty()) {
    if (!outFamily->empty()) outFamily->push_back(L' ');
    outFamily->append(JoinWords(kept));
  }
  *outFace = style.empty() ? std::wstring(L"Regular") : JoinWords(style);
}

// ---------------------------------------------------------------------------
// Faces.
namespace {

// Turns a name record's language number into a locale. For Macintosh records only language 0 is
// mapped; the empty string returned for the others makes ReadNames drop the record.
std::wstring LocaleOfLanguageId(unsigned platform, unsigned language) {
  if (platform == TT_PLATFORM_MACINTOSH) return language == 0 ? L"en-us" : L"";
  switch (language) {
    case 0x0409: return L"en-us";
    case 0x0809: return L"en-gb";
    case 0x0407: return L"de-de";
    case 0x040C: return L"fr-fr";
    case 0x0410: return L"it-it";
    case 0x0C0A: return L"es-es";
    case 0x0411: return L"ja-jp";
    case 0x0412: return L"ko-kr";
    case 0x0804: return L"zh-cn";
    case 0x0404: return L"zh-tw";
    case 0x0419: return L"ru-ru";
    // Unlisted languages keep a distinct made-up tag, so their names do not merge: 0x0413 becomes
    // "x-lcid-0413".
    default: {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "x-lcid-%04x", language);
      return vx::Utf8ToUtf16(buffer);
    }
  }
}

// Collects the name records in encodings it can decode, keeping one text per pair of name id and
// locale. NamesOf and EnglishName search this list, so its order decides which name serves when no
// English one exists.
void ReadNames(FT_Face face, std::vector<FaceData::Name>* out) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    std::wstring text;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS ||
         name.encoding_id == TT_MS_ID_UCS_4)) {
      // Names are big-endian UTF-16: bytes 0x00 0x41 give 0x0041. The k + 1 test drops a stray
      // last byte instead of reading beyond the string.
      for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
        text.push_back(static_cast<wchar_t>((name.string[k] << 8) | name.string[k + 1]));
      }
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
      for (FT_UInt k = 0; k < name.string_len; ++k) {
        // Only the ASCII half of Mac Roman is converted; higher bytes become the replacement
        // character.
        text.push_back(static_cast<wchar_t>(name.string[k] < 0x80 ? name.string[k] : 0xFFFD));
      }
    } else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
        text.push_back(static_cast<wchar_t>((name.string[k] << 8) | name.string[k + 1]));
      }
    } else {
      continue;
    }
    // Language ids of Apple Unicode records are not decoded, so those names are filed as English.
    std::wstring locale = name.platform_id == TT_PLATFORM_APPLE_UNICODE
                              ? std::wstring(L"en-us")
                              : LocaleOfLanguageId(name.platform_id, name.language_id);
    if (locale.empty() || text.empty()) continue;
    const bool windows = name.platform_id == TT_PLATFORM_MICROSOFT;
    // Windows names win over the others of the same id and locale.
    auto same = std::find_if(out->begin(), out->end(), [&](const FaceData::Name& n) {
      return n.id == name.name_id && n.locale == locale;
    });
    // A Windows record overwrites what is there, whichever came first in the table; a record from
    // another platform never replaces an earlier one.
    if (same != out->end()) {
      if (windows) same->text = text;
      continue;
    }
    out->push_back({name.name_id, std::move(locale), std::move(text)});
  }
}

// Fills in the design-unit metrics and the weight, stretch and style that matching relies on. The
// face must be open, and the table pointers belong to it, so they are not kept.
void ReadMetrics(FT_Face face, FaceData* data) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  FontMetrics& m = data->metrics;
  // A zero em size would break scaling, so 1000 is used instead.
  m.designUnitsPerEm = face->units_per_EM != 0 ? face->units_per_EM : 1000;
  // FreeType marks an absent OS/2 table with version 0xFFFF, hence that test beside each use. Bit
  // 0x80 of fsSelection is the font's request to use its typographic metrics.
  const bool useTypo = os2 != nullptr && os2->version != 0xFFFF && (os2->fsSelection & 0x80) != 0;
  if (useTypo) {
    m.ascent = static_cast<std::uint16_t>(std::max<int>(0, os2->sTypoAscender));
    // Descenders are stored as negative numbers below the baseline, while descent here is a
    // positive distance: -200 becomes 200. A value with the wrong sign is clamped to 0, since the
    // field is unsigned.
    m.descent = static_cast<std::uint16_t>(std::max<int>(0, -os2->sTypoDescender));
    m.lineGap = os2->sTypoLineGap;
  } else if (os2 != nullptr && os2->version != 0xFFFF &&
             (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
    m.lineGap = hhea != nullptr ? hhea->Line_Gap : 0;
  } else {
    m.ascent = static_cast<std::uint16_t>(std::max<int>(0, face->ascender));
    m.descent = static_cast<std::uint16_t>(std::max<int>(0, -face->descender));
    // The gap is what remains of the line height: height 1200, ascender 900 and descender -250
    // leave 1200 - 900 - 250 = 50.
    m.lineGap = static_cast<std::int16_t>(std::max<int>(0, face->height - face->ascender + face->descender));
  }
  // The OS/2 and hhea gaps are signed and may be negative, which would pull lines together.
  if (m.lineGap < 0) m.lineGap = 0;
  // Cap height and x-height were added in version 2 of the table; for older ones the fields keep
  // their initial values.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2) {
    m.capHeight = static_cast<std::uint16_t>(std::max<int>(0, os2->sCapHeight));
    m.xHeight = static_cast<std::uint16_t>(std::max<int>(0, os2->sxHeight));
  }
  if (post != nullptr) {
    m.underlinePosition = static_cast<std::int16_t>(post->underlinePosition);
    m.underlineThickness = static_cast<std::uint16_t>(std::max<int>(0, post->underlineThickness));
  }

  // The style flags are a first guess, replaced below where the OS/2 table gives usable values.
  int weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  int stretch = 5;
  FontStyle style = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? FontStyle::Italic : FontStyle::Normal;
  if (os2 != nullptr && os2->version != 0xFFFF) {
    int w = os2->usWeightClass;
    // A class of 4 becomes 400 and 7 becomes 700. The next line caps 1000 at 999, the highest
    // weight a text format accepts; 0 or anything above 1000 keeps the guess.
    if (w >= 1 && w <= 9) w *= 100;  // old fonts give the class as 1..9
    if (w >= 1 && w <= 1000) weight = std::min(w, 999);
    if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) stretch = os2->usWidthClass;
    // Italic wins when a font sets both the italic and the oblique bit.
    if (os2->fsSelection & 0x1) {
      style = FontStyle::Italic;
    } else if (os2->fsSelection & 0x200) {
      style = FontStyle::Oblique;
    }
  }
  data->weight = weight;
  data->stretch = stretch;
  data->style = style;
  data->monospace = FT_IS_FIXED_WIDTH(face) != 0;
  // Glyph ids are handled as 16-bit numbers, so the count is capped instead of wrapping round.
  data->glyphCount = static_cast<std::uint16_t>(std::min<FT_Long>(face->num_glyphs, 0xFFFF));
}

// Judges by the first four bytes alone. Both outputs become Unknown for short or unrecognised
// data, and CountFaces and OpenFace refuse such files.
FontFileType FileTypeOf(const std::vector<std::uint8_t>& bytes, FontFaceType* faceType) {
  auto tag = [&](const char* t) { return bytes.size() >= 4 && std::equal(t, t + 4, bytes.begin()); };
  if (tag("ttcf")) {
    *faceType = FontFaceType::OpenTypeCollection;
    return FontFileType::OpenTypeCollection;
  }
  if (tag("OTTO")) {
    *faceType = FontFaceType::Cff;
    return FontFileType::Cff;
  }
  // TrueType outlines are marked either by the tag "true" or by version 1.0, the bytes 0 1 0 0.
  if (bytes.size() >= 4 && (tag("true") || (bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0))) {
    *faceType = FontFaceType::TrueType;
    return FontFileType::TrueType;
  }
  *faceType = FontFaceType::Unknown;
  return FontFileType::Unknown;
}

// Reads big-endian. The caller must make sure that at + 3 lies inside the bytes.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Whether the table directory of face `index` lies inside the bytes, every
// table it lists does too, and the tables shaping and metrics need are there.
// FreeType reads tables lazily, so a cut-off file would otherwise open.
bool SfntDirectoryValid(const std::vector<std::uint8_t>& b, std::uint32_t index) {
  std::uint64_t directory = 0;
  if (b.size() >= 12 && ReadU32(b, 0) == 0x74746366u) {  // 'ttcf'
    const std::uint32_t faces = ReadU32(b, 8);
    // The header takes 12 bytes and each face offset 4, so a collection of two faces needs 20
    // bytes, and the offset of face 1 is read at byte 16. Widening to 64 bits keeps a huge face
    // count from wrapping past the check.
    if (index >= faces || 12 + std::uint64_t{faces} * 4 > b.size()) return false;
    directory = ReadU32(b, 12 + std::size_t{index} * 4);
  } else if (index != 0) {
    // A plain font file has just the one face, index 0.
    return false;
  }
  if (directory + 12 > b.size()) return false;
  const auto at = static_cast<std::size_t>(directory);
  const std::uint32_t tables = (std::uint32_t{b[at + 4]} << 8) | b[at + 5];
  // Twelve header bytes are followed by 16 per table: ten tables need 172 bytes from the start of
  // the directory. Passing this check is what makes the record reads in the loop stay in bounds.
  if (directory + 12 + std::uint64_t{tables} * 16 > b.size()) return false;
  static const std::uint32_t kRequired[] = {0x68656164u /*head*/, 0x636D6170u /*cmap*/, 0x68686561u /*hhea*/,
                                            0x686D7478u /*hmtx*/, 0x6D617870u /*maxp*/};
  unsigned found = 0;
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t record = at + 12 + std::size_t{t} * 16;
    const std::uint32_t tag = ReadU32(b, record);
    const std::uint64_t offset = ReadU32(b, record + 8);
    const std::uint64_t length = ReadU32(b, record + 12);
    // Offsets count from the start of the file, in collections too. In 32 bits 0xFFFFFFF0 + 0x20
    // would wrap to 0x10 and pass, so the sum is made in 64.
    if (offset + length > b.size()) return false;
    for (unsigned r = 0; r < 5; ++r) {
      if (tag == kRequired[r]) found |= 1u << r;
    }
  }
  // One bit for each of the five required tables. Setting bits instead of counting means a table
  // listed twice cannot stand in for an absent one.
  return found == 0x1Fu;
}

}  // namespace

// The Cairo faces and the HarfBuzz font are released before the FreeType face, and all of them
// before the bytes they read from, which are a member and outlive this body. The library mutex
// must not already be held by the thread dropping the last reference.
FaceData::~FaceData() {
  for (cairo_font_face_t*& face : cairoFaces) {
    if (face != nullptr) cairo_font_face_destroy(face);
  }
  if (hb != nullptr) hb_font_destroy(hb);
  if (ft != nullptr) {
    std::lock_guard lock(FreeTypeLibraryMutex());
    FT_Done_Face(ft);
  }
}

std::vector<std::pair<std::wstring, std::wstring>> FaceData::NamesOf(unsigned nameId) const {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const Name& name : names) {
    if (name.id == nameId) out.emplace_back(name.locale, name.text);
  }
  return out;
}

// Prefers the en-us text, then the first record with that id in any locale, then an empty string,
// which OpenFace takes as "not present".
std::wstring FaceData::EnglishName(unsigned nameId) const {
  const Name* first = nullptr;
  for (const Name& name : names) {
    if (name.id != nameId) continue;
    if (name.locale == L"en-us") return name.text;
    if (first == nullptr) first = &name;
  }
  return first != nullptr ? first->text : std::wstring();
}

// Returns 0, the missing glyph, both for unmapped characters and for glyph ids that do not fit 16
// bits.
std::uint16_t FaceData::GlyphOf(std::uint32_t codePoint) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hb, codePoint, &glyph)) return 0;
  return glyph > 0xFFFF ? 0 : static_cast<std::uint16_t>(glyph);
}

// Returns 0 for a file that cannot be served. The type outputs are set even then, so Analyze
// resets them when the count is 0.
std::uint32_t CountFaces(const Bytes& bytes, FontFileType* fileType, FontFaceType* faceType) {
  *fileType = FileTypeOf(*bytes, faceType);
  std::lock_guard lock(FreeTypeLibraryMutex());
  auto library = static_cast<FT_Library>(FreeTypeLibrary());
  if (library == nullptr) return 0;
  FT_Face face = nullptr;
  // A face index of -1 asks FreeType only to recognise the file and report how many faces it
  // holds.
  if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), -1, &face) != 0) {
    return 0;
  }
  const auto count = static_cast<std::uint32_t>(std::max<FT_Long>(0, face->num_faces));
  FT_Done_Face(face);
  // Only whole scalable sfnt faces are served: shaping needs their tables.
  if (*fileType == FontFileType::Unknown) return 0;
  // One damaged face makes the whole file unsupported, so a count above 0 promises a valid table
  // directory for each index below it.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!SfntDirectoryValid(*bytes, i)) return 0;
  }
  return count;
}

// Builds the complete shared data of one face: bytes, FreeType face, metrics, names and HarfBuzz
// font. On failure it returns null and puts the reason in *hr. Cheap checks on the raw bytes run
// before either library is involved.
std::shared_ptr<const FaceData> OpenFace(const Bytes& bytes, std::uint32_t index, HResult* hr) {
  auto data = std::make_shared<FaceData>();
  // FreeType and HarfBuzz read from this buffer without copying it, so the face must share its
  // ownership.
  data->bytes = bytes;
  data->index = index;
  data->fileType = FileTypeOf(*bytes, &data->faceType);
  if (data->fileType == FontFileType::Unknown || !SfntDirectoryValid(*bytes, index)) {
    *hr = kFileFormat;
    return nullptr;
  }
  {
    // The inner block releases the lock before any later return. Those returns destroy data, whose
    // destructor takes the same non-recursive mutex.
    std::lock_guard lock(FreeTypeLibraryMutex());
    auto library = static_cast<FT_Library>(FreeTypeLibrary());
    if (library == nullptr) {
      *hr = kFail;
      return nullptr;
    }
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                           static_cast<FT_Long>(index), &data->ft) != 0) {
      // Keeps the destructor from closing a face that was never opened.
      data->ft = nullptr;
      *hr = kFileFormat;
      return nullptr;
    }
  }
  if (!FT_IS_SCALABLE(data->ft) || !FT_IS_SFNT(data->ft)) {
    *hr = kFileFormat;
    return nullptr;
  }
  ReadMetrics(data->ft, data.get());
  ReadNames(data->ft, &data->names);

  // The blob points into the bytes and has no destroy callback, so data->bytes is what keeps the
  // memory alive. Blob and face are released right after use because the next object holds its own
  // reference.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                   static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  data->hb = hb_font_create(face);
  hb_face_destroy(face);
  const int upem = data->metrics.designUnitsPerEm;
  // With the scale equal to the em size, HarfBuzz reports advances in font design units, which
  // GetDesignGlyphAdvances passes on as they are. Making the font immutable then allows it to be
  // shared by readers on several threads.
  hb_font_set_scale(data->hb, upem, upem);
  hb_font_make_immutable(data->hb);

  // Typographic names (16/17) when present, else the legacy ones (1/2); a
  // weight/stretch/style family name (21/22) wins over both.
  std::wstring base = data->EnglishName(21);
  std::wstring sub = data->EnglishName(22);
  // Family and subfamily fall back separately: a font with name 17 but no 16 takes its family from
  // name 1 and still uses 17. When name 21 exists, an empty 22 is accepted and ends up as
  // "Regular".
  if (base.empty()) {
    base = data->EnglishName(16);
    sub = data->EnglishName(17);
    if (base.empty()) base = data->EnglishName(1);
    if (sub.empty()) sub = data->EnglishName(2);
  }
  if (base.empty() && data->ft->family_name != nullptr) base = vx::Utf8ToUtf16(data->ft->family_name);
  SplitFamilyAndFace(base, sub, &data->family, &data->faceName);
  data->fullName = data->EnglishName(4);
  if (data->fullName.empty()) data->fullName = data->family + L" " + data->faceName;
  *hr = kOk;
  return data;
}

// ---------------------------------------------------------------------------
// Font files.
HResult FontFile::Impl::Load(Bytes* out) {
  // Called with the mutex held.
  if (bytes == nullptr) {
    // Runs once per successful load; the bytes are then kept for the life of the file object. A
    // failed read stores nothing, so a later call tries again.
    std::ifstream in(vx::PathFromUtf16(vx::Utf8ToUtf16(path)), std::ios::binary);
    if (!in) return kFileNotFound;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return kFileAccess;
    // The size is checked before the buffer is allocated. Exactly 256 MiB is still accepted.
    if (static_cast<std::uint64_t>(size) > kMaxFontFileBytes) return kFileFormat;
    in.seekg(0, std::ios::beg);
    auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
    // An empty file loads successfully as an empty buffer and is rejected later, when its type is
    // examined.
    if (size > 0 && !in.read(reinterpret_cast<char*>(data->data()), size)) return kFileAccess;
    bytes = std::move(data);
  }
  *out = bytes;
  return kOk;
}

// Hands out one shared FaceData per index for as long as somebody holds it. The file's mutex stays
// locked while the face opens, so two threads asking for the same face do not build it twice.
// OpenFace takes the FreeType lock inside this one, and that order must not be reversed.
HResult FontFile::Impl::Face(std::uint32_t index, std::shared_ptr<const FaceData>* out) {
  std::lock_guard lock(mutex);
  Bytes loaded;
  if (HResult hr = Load(&loaded); Failed(hr)) return hr;
  // The cache holds weak references, so an unused face is freed and simply opened again on the
  // next request.
  if (index < faces.size()) {
    if (auto face = faces[index].lock()) {
      *out = std::move(face);
      return kOk;
    }
  }
  HResult hr = kOk;
  auto face = OpenFace(loaded, index, &hr);
  if (face == nullptr) return hr;
  // Bounds the growth of the cache, which is sized by index: storing face 3 makes it 4 long. Faces
  // from 4096 up work too but are reopened on each call.
  if (index < 4096) {
    if (faces.size() <= index) faces.resize(index + 1);
    faces[index] = face;
  }
  *out = std::move(face);
  return kOk;
}

FontFile::FontFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFile::~FontFile() = default;

// An unusable font is not an error: the call returns kOk with a count of 0 and Unknown types.
// Failure codes are left to loading the bytes. Each output pointer may be null.
HResult FontFile::Analyze(bool* isSupported, FontFileType* fileType, FontFaceType* faceType,
                          std::uint32_t* numberOfFaces) const {
  Bytes bytes;
  {
    // The lock covers loading alone. The shared pointer then keeps the bytes alive while the faces
    // are counted.
    std::lock_guard lock(impl_->mutex);
    if (HResult hr = impl_->Load(&bytes); Failed(hr)) return hr;
  }
  FontFileType type = FontFileType::Unknown;
  FontFaceType face = FontFaceType::Unknown;
  const std::uint32_t count = CountFaces(bytes, &type, &face);
  if (isSupported != nullptr) *isSupported = count > 0;
  if (fileType != nullptr) *fileType = count > 0 ? type : FontFileType::Unknown;
  if (faceType != nullptr) *faceType = count > 0 ? face : FontFaceType::Unknown;
  if (numberOfFaces != nullptr) *numberOfFaces = count;
  return kOk;
}

// ---------------------------------------------------------------------------
// Localised strings.
LocalizedStrings::LocalizedStrings(std::vector<std::pair<std::wstring, std::wstring>> entries)
    : entries_(std::move(entries)) {}

std::uint32_t LocalizedStrings::GetCount() const { return static_cast<std::uint32_t>(entries_.size()); }

// An absent locale still returns kOk; the caller has to look at exists, because index is 0 in that
// case as well as for a match in first place.
HResult LocalizedStrings::FindLocaleName(std::wstring_view locale, std::uint32_t* index,
                                         bool* exists) const {
  if (index == nullptr || exists == nullptr) return kInvalidArg;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (EqualsNoCase(entries_[i].first, locale)) {
      *index = static_cast<std::uint32_t>(i);
      *exists = true;
      return kOk;
    }
  }
  *index = 0;
  *exists = false;
  return kOk;
}

HResult LocalizedStrings::GetLocaleName(std::uint32_t index, std::wstring* out) const {
  if (out == nullptr || index >= entries_.size()) return kInvalidArg;
  *out = entries_[index].first;
  return kOk;
}

// The length is in wchar_t units and has no terminator included.
HResult LocalizedStrings::GetStringLength(std::uint32_t index, std::uint32_t* length) const {
  if (length == nullptr || index >= entries_.size()) return kInvalidArg;
  *length = static_cast<std::uint32_t>(entries_[index].second.size());
  return kOk;
}

HResult LocalizedStrings::GetString(std::uint32_t index, std::wstring* out) const {
  if (out == nullptr || index >= entries_.size()) return kInvalidArg;
  *out = entries_[index].second;
  return kOk;
}

// ---------------------------------------------------------------------------
// Font faces.
FontFace::FontFace(std::shared_ptr<const FaceData> data, FontSimulations simulations)
    : data_(std::move(data)), simulations_(simulations) {
  assert(data_ != nullptr && "a font face needs its file data");
}
FontFace::~FontFace() = default;

std::uint32_t FontFace::GetIndex() const { return data_->index; }
FontWeight FontFace::GetWeight() const { return static_cast<FontWeight>(data_->weight); }
FontStretch FontFace::GetStretch() const { return static_cast<FontStretch>(data_->stretch); }
FontStyle FontFace::GetStyle() const { return data_->style; }
void FontFace::GetMetrics(FontMetrics* out) const { *out = data_->metrics; }
std::uint16_t FontFace::GetGlyphCount() const { return data_->glyphCount; }

// Null arrays are accepted when count is 0. Characters the font lacks yield glyph 0 and not an
// error.
HResult FontFace::GetGlyphIndices(const std::uint32_t* codePoints, std::uint32_t count,
                                  std::uint16_t* glyphIndices) const {
  if (count > 0 && (codePoints == nullptr || glyphIndices == nullptr)) return kInvalidArg;
  for (std::uint32_t i = 0; i < count; ++i) glyphIndices[i] = data_->GlyphOf(codePoints[i]);
  return kOk;
}

// Advances come out in design units because OpenFace set the HarfBuzz scale to the em size.
HResult FontFace::GetDesignGlyphAdvances(std::uint32_t count, const std::uint16_t* glyphIndices,
                                         std::int32_t* advances) const {
  if (count > 0 && (glyphIndices == nullptr || advances == nullptr)) return kInvalidArg;
  for (std::uint32_t i = 0; i < count; ++i) {
    advances[i] = hb_font_get_glyph_h_advance(data_->hb, glyphIndices[i]);
  }
  return kOk;
}

// Maps the id to a number in the font's name table. An id that maps to nothing, or a name the font
// lacks, returns kOk with exists false and a null list.
HResult FontFace::GetInformationalStrings(InformationalStringId id,
                                          std::shared_ptr<LocalizedStrings>* out,
                                          bool* exists) const {
  if (out == nullptr || exists == nullptr) return kInvalidArg;
  unsigned nameId = 0;
  switch (id) {
    case InformationalStringId::Win32FamilyNames: nameId = 1; break;
    case InformationalStringId::Win32SubfamilyNames: nameId = 2; break;
    case InformationalStringId::TypographicFamilyNames: nameId = 16; break;
    case InformationalStringId::TypographicSubfamilyNames: nameId = 17; break;
    case InformationalStringId::FullName: nameId = 4; break;
    case InformationalStringId::PostscriptName: nameId = 6; break;
    case InformationalStringId::None: break;
  }
  auto entries = nameId != 0 ? data_->NamesOf(nameId) : decltype(data_->NamesOf(0)){};
  *exists = !entries.empty();
  *out = *exists ? std::make_shared<LocalizedStrings>(std::move(entries)) : nullptr;
  return kOk;
}

FontFaceReference::FontFaceReference(std::shared_ptr<FontFile> file, std::uint32_t faceIndex,
                                     FontSimulations simulations)
    : file_(std::move(file)), faceIndex_(faceIndex), simulations_(simulations) {}

// The first point at which the file is read and the face index tested, so a reference to a bad
// file fails here and not when it is made.
HResult FontFaceReference::CreateFontFace(std::shared_ptr<FontFace>* out) const {
  if (out == nullptr) return kInvalidArg;
  std::shared_ptr<const FaceData> face;
  if (HResult hr = file_->impl().Face(faceIndex_, &face); Failed(hr)) return hr;
  *out = std::make_shared<FontFace>(std::move(face), simulations_);
  return kOk;
}

// ---------------------------------------------------------------------------
// Fonts, families and collections.
HResult Font::Entry::Face(std::shared_ptr<const FaceData>* out) const {
  return file->impl().Face(index, out);
}

Font::Font(std::shared_ptr<const Entry> entry, FontSimulations extraSimulations)
    : entry_(std::move(entry)), extra_(extraSimulations) {}
Font::~Font() = default;

FontWeight Font::GetWeight() const { return static_cast<FontWeight>(entry_->weight); }
FontStretch Font::GetStretch() const { return static_cast<FontStretch>(entry_->stretch); }
FontStyle Font::GetStyle() const { return entry_->style; }
// Joins what the entry was registered with and what matching added; CreateFontFace passes the same
// union on to the face.
FontSimulations Font::GetSimulations() const { return entry_->simulations | extra_; }

HResult Font::GetFaceNames(std::shared_ptr<LocalizedStrings>* out) const {
  if (out == nullptr) return kInvalidArg;
  *out = std::make_shared<LocalizedStrings>(
      std::vector<std::pair<std::wstring, std::wstring>>{{L"en-us", entry_->faceName}});
  return kOk;
}

// Opens the face to look, so it can fail with a file error; exists is then left unwritten.
HResult Font::HasCharacter(std::uint32_t codePoint, bool* exists) const {
  if (exists == nullptr) return kInvalidArg;
  std::shared_ptr<const FaceData> face;
  if (HResult hr = entry_->Face(&face); Failed(hr)) return hr;
  *exists = face->GlyphOf(codePoint) != 0;
  return kOk;
}

HResult Font::CreateFontFace(std::shared_ptr<FontFace>* out) const {
  if (out == nullptr) return kInvalidArg;
  std::shared_ptr<const FaceData> face;
  if (HResult hr = entry_->Face(&face); Failed(hr)) return hr;
  *out = std::make_shared<FontFace>(std::move(face), GetSimulations());
  return kOk;
}

// Scores each font by its distance from the request and returns the cheapest, along with the
// simulations that make up for what is still lacking. An empty list returns null and leaves
// *simulations alone.
std::shared_ptr<const Font::Entry> MatchFont(
    const std::vector<std::shared_ptr<const Font::Entry>>& fonts, int weight, int stretch,
    FontStyle style, FontSimulations* simulations) {
  // Stretch counts most, then style, then weight.
  auto styleCost = [&](FontStyle have) {
    if (have == style) return 0;
    if (style == FontStyle::Normal) return 2;
    return have == FontStyle::Normal ? 2 : 1;  // italic and oblique stand in for each other
  };
  // The CSS order: for 400..500, heavier up to 500, then lighter, then
  // heavier still; below 400 lighter first; above 500 heavier first.
  auto weightCost = [&](int have) {
    // For a request of 450, a 500 font costs 51, a 400 font 1050 and a 600 font 2100. For 300, a
    // 200 font costs 101 and a 400 font 1100. For 700, an 800 font costs 101 and a 600 font 1100.
    if (have == weight) return 0;
    if (weight >= 400 && weight <= 500) {
      if (have > weight && have <= 500) return 1 + (have - weight);
      if (have < weight) return 1000 + (weight - have);
      return 2000 + (have - 500);
    }
    if (weight < 400) return have < weight ? 1 + (weight - have) : 1000 + (have - weight);
    return have > weight ? 1 + (have - weight) : 1000 + (weight - have);
  };
  std::shared_ptr<const Font::Entry> best;
  long bestCost = 0;
  for (const auto& font : fonts) {
    // The factors keep the three criteria apart: for weights in the usual 1 to 999 a weight cost
    // stays below 10000, and a style cost plus any such weight stays below 100000. For a normal
    // 400 request, an italic of the right width costs 20000 and an upright one width step away
    // 100000, so the italic wins.
    const long cost = std::abs(font->stretch - stretch) * 100000L + styleCost(font->style) * 10000L +
                      weightCost(font->weight);
    // The strict comparison keeps the earlier font on a tie, so the order in which fonts were
    // added matters.
    if (best == nullptr || cost < bestCost) {
      best = font;
      bestCost = cost;
    }
  }
  if (best == nullptr) return nullptr;
  FontSimulations sims = FontSimulations::None;
  // Emboldening needs a clear gap: 700 served by a 400 font gets it, 700 served by a 550 font is
  // only 150 short and does not.
  if (weight >= 600 && best->weight < 600 && weight - best->weight >= 200) sims = sims | FontSimulations::Bold;
  // An upright font is slanted for italic requests as well as oblique ones; an italic standing in
  // for an oblique is left as it is.
  if (style != FontStyle::Normal && best->style == FontStyle::Normal) sims = sims | FontSimulations::Oblique;
  *simulations = sims;
  return best;
}

// Groups fonts by family name without regard to case. The displayed name is the spelling of the
// first font added, and later spellings join that family.
void FontCollection::Impl::Add(std::shared_ptr<const Font::Entry> entry) {
  // The index offered is the one the next family would get. If the name is already known, emplace
  // ignores it and returns the existing position.
  auto [at, added] = byName.emplace(LowerCase(entry->family), static_cast<std::uint32_t>(families.size()));
  if (added) {
    // Items in a braced list are evaluated from left to right, so the family name is copied before
    // the entry is moved away.
    families.push_back({entry->family, {std::move(entry)}});
  } else {
    families[at->second].fonts.push_back(std::move(entry));
  }
}

// Leaves *index untouched when the name is unknown.
bool FontCollection::Impl::Find(std::wstring_view name, std::uint32_t* index) const {
  auto found = byName.find(LowerCase(name));
  if (found == byName.end()) return false;
  *index = found->second;
  return true;
}

FontCollection::FontCollection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontCollection::~FontCollection() = default;

std::uint32_t FontCollection::GetFontFamilyCount() const {
  return static_cast<std::uint32_t>(impl_->families.size());
}

// The family keeps its collection alive through shared_from_this(), so the collection itself must
// be owned by a shared_ptr.
HResult FontCollection::GetFontFamily(std::uint32_t index, std::shared_ptr<FontFamily>* out) const {
  if (out == nullptr || index >= impl_->families.size()) return kInvalidArg;
  *out = std::make_shared<FontFamily>(shared_from_this(), index);
  return kOk;
}

HResult FontCollection::FindFamilyName(std::wstring_view familyName, std::uint32_t* index,
                                       bool* exists) const {
  if (index == nullptr || exists == nullptr) return kInvalidArg;
  *exists = impl_->Find(familyName, index);
  // An unknown family returns kOk with an index no collection can hold, so using it by mistake is
  // refused by GetFontFamily.
  if (!*exists) *index = 0xFFFFFFFFu;
  return kOk;
}

FontFamily::FontFamily(std::shared_ptr<const FontCollection> owner, std::uint32_t index)
    : owner_(std::move(owner)), index_(index) {}

HResult FontFamily::GetFamilyNames(std::shared_ptr<LocalizedStrings>* out) const {
  if (out == nullptr) return kInvalidArg;
  *out = std::make_shared<LocalizedStrings>(std::vector<std::pair<std::wstring, std::wstring>>{
      {L"en-us", owner_->impl().families[index_].name}});
  return kOk;
}

std::uint32_t FontFamily::GetFontCount() const {
  return static_cast<std::uint32_t>(owner_->impl().families[index_].fonts.size());
}

// A font fetched by position carries no simulations beyond its entry's own, unlike one from
// GetFirstMatchingFont.
HResult FontFamily::GetFont(std::uint32_t index, std::shared_ptr<Font>* out) const {
  const auto& fonts = owner_->impl().families[index_].fonts;
  if (out == nullptr || index >= fonts.size()) return kInvalidArg;
  *out = std::make_shared<Font>(fonts[index], FontSimulations::None);
  return kOk;
}

// The simulations MatchFont asks for travel with the returned font. kNoFont is returned for a
// family without any fonts.
HResult FontFamily::GetFirstMatchingFont(FontWeight weight, FontStretch stretch, FontStyle style,
                                         std::shared_ptr<Font>* out) const {
  if (out == nullptr) return kInvalidArg;
  FontSimulations sims = FontSimulations::None;
  auto entry = MatchFont(owner_->impl().families[index_].fonts, static_cast<int>(weight),
                         static_cast<int>(stretch), style, &sims);
  if (entry == nullptr) return kNoFont;
  *out = std::make_shared<Font>(std::move(entry), sims);
  return kOk;
}

// ---------------------------------------------------------------------------
// Fonts from memory.
namespace {

// Weak references, so registering a font does not keep it loaded: it drops out once the last set,
// collection or font holding its entry is gone.
struct MemoryRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<const Font::Entry>> entries;
};

MemoryRegistry& Memory() {
  static MemoryRegistry registry;
  return registry;
}

}  // namespace

// Expired entries are swept out on each registration, which keeps the list from growing as fonts
// come and go. The entry must be complete by now, since other threads can pick it up as soon as
// the lock is released.
void RegisterMemoryEntry(const std::shared_ptr<const Font::Entry>& entry) {
  MemoryRegistry& registry = Memory();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.entries, [](const auto& weak) { return weak.expired(); });
  registry.entries.push_back(entry);
}

// Returns strong references, so the fonts stay valid after the lock is released even if their
// owners let go meanwhile.
std::vector<std::shared_ptr<const Font::Entry>> MemoryEntries() {
  MemoryRegistry& registry = Memory();
  std::lock_guard lock(registry.mutex);
  std::vector<std::shared_ptr<const Font::Entry>> out;
  for (const auto& weak : registry.entries) {
    if (auto entry = weak.lock()) out.push_back(std::move(entry));
  }
  return out;
}

// A snapshot built anew on each call: fonts registered later are missing from it, and the ones it
// holds stay alive with it. It is never null, though it may have no families.
std::shared_ptr<FontCollection> MemoryCollection() {
  auto impl = std::make_unique<FontCollection::Impl>();
  for (auto& entry : MemoryEntries()) impl->Add(std::move(entry));
  return std::make_shared<FontCollection>(std::move(impl));
}

// ---------------------------------------------------------------------------
// Font sets.
FontSet::FontSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontSet::~FontSet() = default;
std::uint32_t FontSet::GetFontCount() const { return static_cast<std::uint32_t>(impl_->entries.size()); }

FontSetBuilder::FontSetBuilder() : set_(std::make_unique<FontSet::Impl>()) {}
FontSetBuilder::~FontSetBuilder() = default;

namespace {

// Copies what matching and naming need out of the face and holds on to the file, so the face
// itself can be closed until it is wanted again.
std::shared_ptr<Font::Entry> EntryOf(const std::shared_ptr<FontFile>& file, std::uint32_t index,
                                     FontSimulations sims, const FaceData& face) {
  auto entry = std::make_shared<Font::Entry>();
  entry->file = file;
  entry->index = index;
  entry->simulations = sims;
  entry->family = face.family;
  entry->faceName = face.faceName;
  entry->fullName = face.fullName;
  entry->weight = face.weight;
  entry->stretch = face.stretch;
  entry->style = face.style;
  return entry;
}

// The whole text must be a number: "700" passes, while "700px", " 700" and the empty string fail.
// On failure the output is not written.
bool ParseInt(std::wstring_view text, int* out) {
  const std::string utf8 = vx::Utf16ToUtf8(text);
  int value = 0;
  auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
  if (ec != std::errc() || end != utf8.data() + utf8.size()) return false;
  *out = value;
  return true;
}

}  // namespace

// Adds each face of the file that opens. The entries are gathered aside first, so a failing call
// leaves the set unchanged.
HResult FontSetBuilder::AddFontFile(const std::shared_ptr<FontFile>& file) {
  if (file == nullptr) return kInvalidArg;
  bool supported = false;
  FontFileType fileType;
  FontFaceType faceType;
  std::uint32_t count = 0;
  if (HResult hr = file->Analyze(&supported, &fileType, &faceType, &count); Failed(hr)) return hr;
  if (!supported || count == 0) return kFileFormat;
  std::vector<std::shared_ptr<const Font::Entry>> added;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<const FaceData> face;
    // A face that passed the directory check can still fail to open; it is skipped, and the call
    // fails only if no face is left.
    if (Failed(file->impl().Face(i, &face))) continue;
    added.push_back(EntryOf(file, i, FontSimulations::None, *face));
  }
  if (added.empty()) return kFileFormat;
  // An empty path marks a file made from bytes. Its fonts are registered process-wide, so font
  // chains find them even in formats that name no collection.
  if (file->impl().path.empty()) {
    for (const auto& entry : added) RegisterMemoryEntry(entry);
  }
  set_->entries.insert(set_->entries.end(), added.begin(), added.end());
  return kOk;
}

// Adds one face whose description the caller may override. The overrides change the entry used for
// naming and matching, not the font data. Values that are out of range or not numeric are ignored
// and the font's own value stays.
HResult FontSetBuilder::AddFontFaceReference(const std::shared_ptr<FontFaceReference>& reference,
                                             std::span<const FontProperty> properties) {
  if (reference == nullptr) return kInvalidArg;
  std::shared_ptr<const FaceData> face;
  if (HResult hr = reference->file()->impl().Face(reference->faceIndex(), &face); Failed(hr)) return hr;
  auto entry = EntryOf(reference->file(), reference->faceIndex(), reference->simulations(), *face);
  for (const FontProperty& property : properties) {
    int number = 0;
    switch (property.propertyId) {
      // All three ids write the same field, so the last non-empty one in the list wins. An empty
      // family name is ignored, while empty face and full names are accepted.
      case FontPropertyId::WeightStretchStyleFamilyName:
      case FontPropertyId::TypographicFamilyName:
      case FontPropertyId::Win32FamilyName:
        if (!property.propertyValue.empty()) entry->family = std::wstring(property.propertyValue);
        break;
      case FontPropertyId::WeightStretchStyleFaceName:
        entry->faceName = std::wstring(property.propertyValue);
        break;
      case FontPropertyId::FullName:
        entry->fullName = std::wstring(property.propertyValue);
        break;
      case FontPropertyId::Weight:
        if (ParseInt(property.propertyValue, &number) && number >= 1 && number <= 999) entry->weight = number;
        break;
      case FontPropertyId::Stretch:
        if (ParseInt(property.propertyValue, &number) && number >= 1 && number <= 9) entry->stretch = number;
        break;
      case FontPropertyId::Style:
        if (ParseInt(property.propertyValue, &number) && number >= 0 && number <= 2) {
          entry->style = static_cast<FontStyle>(number);
        }
        break;
      default:
        break;
    }
  }
  // Registration follows the overrides, so that others see the final names, and precedes the push,
  // which moves the pointer away.
  if (reference->file()->impl().path.empty()) RegisterMemoryEntry(entry);
  set_->entries.push_back(std::move(entry));
  return kOk;
}

// The set gets its own copy of the entry list, so the builder can go on adding fonts without
// changing sets already handed out. The entries themselves are shared.
HResult FontSetBuilder::CreateFontSet(std::shared_ptr<FontSet>* out) {
  if (out == nullptr) return kInvalidArg;
  *out = std::make_shared<FontSet>(std::make_unique<FontSet::Impl>(*set_));
  return kOk;
}

}  // namespace dwrite
