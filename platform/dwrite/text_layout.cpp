// Text layouts: itemising (bidi levels from ICU, scripts, per-cluster font
// fallback, locales), shaping with HarfBuzz, clusters, line breaking (ICU's
// break opportunities), alignment, trimming, metrics, and handing glyph runs
// to a text renderer.
//
// Sections:
//   Characters and break iterators
//   The engine's state
//   Itemising
//   Shaping and clusters
//   Line breaking, trimming and placement
//   The layout: construction, settings and metrics
//   Handing glyph runs to a renderer
#include <algorithm>
#include <cassert>
#include <cmath>

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "base/utf.h"
#include "platform/dwrite/internal.h"

namespace dwrite {

// ---------------------------------------------------------------------------
// Characters and break iterators.
namespace {

// Widths within this tolerance of the box still fit (float sums of advances).
constexpr float kFitTolerance = 1e-3f;

// Decides which clusters end a line in BreakLines. Each of these also counts as a control below,
// so Shape gives line ends no width.
bool IsNewlineChar(std::uint32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Covers the C0 range with tab, delete and the C1 range, and the two Unicode separators. Shape
// replaces the glyphs of these characters with a blank.
bool IsControl(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that take the face of their neighbours instead of their own.
bool TakesNeighbourFace(std::uint32_t c) {
  return IsControl(c) || u_isUWhiteSpace(static_cast<UChar32>(c)) ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Needs i below the text's length. A surrogate pair is read from its first unit only: at the
// second unit, or at a lone surrogate, the surrogate itself comes back.
std::uint32_t CodePointAt(const std::u16string& text, std::size_t i) {
  UChar32 c = 0;
  std::size_t index = i;
  U16_NEXT(text.data(), index, text.size(), c);
  return static_cast<std::uint32_t>(c);
}

// Break iterators are costly to open; each thread keeps one of each kind
// and points it at the next text.
struct BreakIterators {
  // Reused whatever locale is passed, unlike the line iterator; Itemise passes an empty one.
  UBreakIterator* characters = nullptr;
  UBreakIterator* lines = nullptr;
  // The locale the line iterator was opened with, compared in BreaksOver to tell when it must be
  // reopened.
  std::string linesLocale;
  BreakIterators() = default;
  // The struct owns raw ICU handles, and a copy would close them twice.
  BreakIterators(const BreakIterators&) = delete;
  BreakIterators& operator=(const BreakIterators&) = delete;
  ~BreakIterators() {
    if (characters != nullptr) ubrk_close(characters);
    if (lines != nullptr) ubrk_close(lines);
  }
};

thread_local BreakIterators t_breaks;

// An iterator of the kind over the text; null when ICU cannot make one.
UBreakIterator* BreaksOver(UBreakIteratorType type, const std::string& locale, const std::u16string& text) {
  // A reference to the thread's own slot, so opening or closing below updates what the next call
  // finds.
  UBreakIterator*& slot = type == UBRK_CHARACTER ? t_breaks.characters : t_breaks.lines;
  UErrorCode error = U_ZERO_ERROR;
  // Line-break rules depend on the locale, so a change of locale costs a reopening. The slot is
  // nulled to make the code below open a new iterator.
  if (type == UBRK_LINE && slot != nullptr && t_breaks.linesLocale != locale) {
    ubrk_close(slot);
    slot = nullptr;
  }
  if (slot == nullptr) {
    slot = ubrk_open(type, locale.c_str(), nullptr, 0, &error);
    if (U_FAILURE(error)) {
      if (slot != nullptr) ubrk_close(slot);
      // Leaving the slot null lets a later call try again.
      slot = nullptr;
      return nullptr;
    }
    if (type == UBRK_LINE) t_breaks.linesLocale = locale;
  }
  // ICU reads the text in place, so it must stay unchanged while the iterator is in use. The next
  // call for the same kind on this thread points the same iterator elsewhere.
  ubrk_setText(slot, text.data(), static_cast<std::int32_t>(text.size()), &error);
  return U_SUCCESS(error) ? slot : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine's state.
struct TextLayout::Engine {
  // Every text position in the engine is an index of a UTF-16 unit in this string.
  std::u16string text;
  float maxWidth = 0;
  float maxHeight = 0;
  struct LocaleRange {
    TextRange range;
    std::wstring locale;
  };
  std::vector<LocaleRange> locales;  // a later range wins where ranges overlap
  // True from the start, so the first query builds the layout. Changed sets it again and Build
  // clears it as its last step.
  bool dirty = true;

  // A stretch of text shaped in one go. Its glyphs are [glyphStart, glyphEnd) in the engine's
  // shared arrays, in HarfBuzz's output order, which is left to right even for right-to-left text.
  struct Run {
    std::uint32_t start = 0, end = 0;  // text positions
    FaceChoice face;
    // Null when no face was found; Draw then shows nothing for the run but still moves past its
    // width.
    std::shared_ptr<FontFace> fontFace;
    std::uint8_t level = 0;
    std::uint32_t glyphStart = 0, glyphEnd = 0;
    std::wstring locale;
    std::uint32_t script = 0;  // hb_script_t
  };
  // The smallest piece a line can be broken at. The clusters follow text order and cover the text
  // without gaps; one that owns no glyphs has glyphStart equal to glyphEnd.
  struct Cluster {
    std::uint32_t start = 0;
    std::uint16_t length = 0;
    std::uint32_t run = 0;
    std::uint32_t glyphStart = 0, glyphEnd = 0;  // in the run's glyph order
    // The sum of the glyph advances, except for tabs, whose width BreakLines fills in.
    float width = 0;
    bool canWrapAfter = false, whitespace = false, newline = false, softHyphen = false, tab = false;
  };
  // BreakLines sets the cluster range and widths, and PlaceLines adds height, position and
  // trimming. The drawn part is [firstCluster, visibleEnd).
  struct Line {
    std::uint32_t firstCluster = 0, endCluster = 0;  // clusters [first, end)
    std::uint32_t visibleEnd = 0;                     // first cluster of the trailing whitespace
    LineMetrics metrics;
    float top = 0;
    // Measured from the layout's left edge; Draw adds the caller's origin.
    float x = 0;              // left edge of the drawn content
    float visibleWidth = 0;   // as drawn (after trimming)
    float fullWidth = 0;      // with trailing whitespace
    bool trimmed = false;
    float signWidth = 0;
    bool hidden = false;      // below a line trimmed for the box height
  };

  std::vector<Run> runs;
  // This array and the three below run in parallel, one entry per glyph, and Shape appends to all
  // four together.
  std::vector<std::uint16_t> glyphs;
  std::vector<float> advances;
  std::vector<GlyphOffset> offsets;  // advanceOffset in left-to-right visual terms
  std::vector<std::uint32_t> glyphClusters;  // text position of each glyph's cluster
  std::vector<Cluster> clusters;
  std::vector<Line> lines;
  TextMetrics metrics;
  // The format's own face, which gives the line height when the text is empty.
  FaceChoice primary;
  std::uint8_t maxLevel = 0;

  void Build(const TextFormat::Settings& settings);
  void Itemise(const TextFormat::Settings& settings, FontChain& chain);
  void Shape(const TextFormat::Settings& settings);
  void MakeClusters(const TextFormat::Settings& settings);
  void BreakLines(const TextFormat::Settings& settings);
  void PlaceLines(const TextFormat::Settings& settings);
  void LineHeight(const TextFormat::Settings& settings, Line& line) const;
  void Trim(const TextFormat::Settings& settings, Line& line, bool force) const;
};

// ---------------------------------------------------------------------------
// Itemising.
void TextLayout::Engine::Itemise(const TextFormat::Settings& settings, FontChain& chain) {
  const auto n = static_cast<std::int32_t>(text.size());
  // Bidi levels per unit; the reading direction gives the paragraph level.
  std::vector<UBiDiLevel> levels(text.size(), 0);
  // A fixed level, 0 for left-to-right or 1 for right-to-left, so the paragraph direction comes
  // from the settings and not from the first letters of the text.
  const UBiDiLevel paragraphLevel = settings.direction == ReadingDirection::RightToLeft ? 1 : 0;
  if (n > 0) {
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(n, 0, &error);
    if (U_SUCCESS(error)) ubidi_setPara(bidi, text.data(), n, paragraphLevel, nullptr, &error);
    if (U_SUCCESS(error)) {
      const UBiDiLevel* got = ubidi_getLevels(bidi, &error);
      if (U_SUCCESS(error)) std::copy(got, got + n, levels.begin());
    }
    // After a failure at whichever step, the whole text is treated as running in the reading
    // direction.
    if (!U_SUCCESS(error)) std::fill(levels.begin(), levels.end(), paragraphLevel);
    if (bidi != nullptr) ubidi_close(bidi);
  }

  // Faces per grapheme cluster.
  std::vector<FaceChoice> faces;
  // -1 marks a unit without a face. The two passes after the cluster loop replace all such marks
  // before the runs are made.
  std::vector<std::int32_t> faceOf(text.size(), -1);
  // Returns the index of an equal choice and adds the choice if it is new, so two units share a
  // face exactly when their indices are equal. The run loop relies on that.
  auto faceIndex = [&](const FaceChoice& choice) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (faces[i] == choice) return static_cast<std::int32_t>(i);
    }
    faces.push_back(choice);
    return static_cast<std::int32_t>(faces.size() - 1);
  };
  if (n > 0) {
    UBreakIterator* graphemes = BreaksOver(UBRK_CHARACTER, "", text);
    std::int32_t start = 0;
    std::vector<std::uint32_t> codePoints;
    while (start < n) {
      std::int32_t end = graphemes != nullptr ? ubrk_following(graphemes, start) : start + 1;
      // Without an iterator the text is walked by code point, and this keeps a surrogate pair in
      // one piece.
      if (graphemes == nullptr && U16_IS_LEAD(text[start]) && end < n && U16_IS_TRAIL(text[end])) ++end;
      // When there is no further boundary the last cluster takes the rest of the text, so the loop
      // moves forward on every turn.
      if (end == UBRK_DONE || end <= start) end = n;
      codePoints.clear();
      // One character that needs a face of its own makes the whole cluster non-neutral: a letter
      // with a joiner is looked up, a lone space is not.
      bool neutral = true;
      for (std::int32_t i = start; i < end;) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, end, c);
        codePoints.push_back(static_cast<std::uint32_t>(c));
        if (!TakesNeighbourFace(static_cast<std::uint32_t>(c))) neutral = false;
      }
      if (!neutral) {
        // The cluster is looked up as a whole and gets a single face, so a base letter and its
        // accents can be shaped together.
        const std::int32_t index = faceIndex(chain.ForCluster(codePoints.data(), codePoints.size()));
        std::fill(faceOf.begin() + start, faceOf.begin() + end, index);
      }
      start = end;
    }
  }
  // Neutral clusters take the face before them, else the one after, else the
  // format's face.
  std::int32_t previous = -1;
  // Forward, then backward: [-1, -1, 0, -1, 1] becomes [-1, -1, 0, 0, 1] here and [0, 0, 0, 0, 1]
  // in the second pass.
  for (std::size_t i = 0; i < faceOf.size(); ++i) {
    if (faceOf[i] >= 0) {
      previous = faceOf[i];
    } else if (previous >= 0) {
      faceOf[i] = previous;
    }
  }
  std::int32_t next = -1;
  for (std::size_t i = faceOf.size(); i-- > 0;) {
    if (faceOf[i] >= 0) {
      next = faceOf[i];
    } else {
      // Primary is used only when every cluster was neutral, as in a text of spaces. It also puts
      // an entry into faces, which the run loop needs for its lookup.
      faceOf[i] = next >= 0 ? next : faceIndex(chain.Primary());
    }
  }

  // Scripts per unit; common and inherited characters join their neighbours.
  std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  // Marks units that come before the first character with a real script; the backward pass
  // replaces the mark.
  hb_script_t last = HB_SCRIPT_INVALID;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t c = CodePointAt(text, i);
    const std::size_t units = c > 0xFFFF ? 2 : 1;
    hb_script_t script = hb_unicode_script(unicode, c);
    // In "(ab1" the bracket has no script before it and stays marked until the backward pass makes
    // it Latin, while the digit takes Latin from the letters at once. A text with no real script
    // at all ends up as common.
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN) {
      script = last;
    } else {
      last = script;
    }
    for (std::size_t k = 0; k < units && i + k < text.size(); ++k) scripts[i + k] = script;
    i += units;
  }
  hb_script_t following = HB_SCRIPT_COMMON;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (scripts[i] == HB_SCRIPT_INVALID) {
      scripts[i] = following;
    } else {
      following = scripts[i];
    }
  }

  // Locale per unit: an index into the ranges set, -1 for the format's.
  std::vector<std::int32_t> localeOf(text.size(), -1);
  // Writing the ranges in order lets a later one overwrite an earlier one, the same answer
  // GetLocaleName gets by searching from the back.
  for (std::size_t r = 0; r < locales.size(); ++r) {
    // The sum is made in 64 bits because start plus length can pass the 32-bit limit, for instance
    // with a length of 0xFFFFFFFF meaning "to the end". The result is clipped to the text.
    const std::uint64_t end = std::min<std::uint64_t>(
        text.size(), std::uint64_t{locales[r].range.startPosition} + locales[r].range.length);
    for (std::uint64_t i = locales[r].range.startPosition; i < end; ++i) localeOf[i] = static_cast<std::int32_t>(r);
  }

  // Runs: equal face, level, script and locale.
  runs.clear();
  // Starting from the paragraph level gives an empty text a value too.
  maxLevel = paragraphLevel;
  for (std::uint32_t i = 0; i < text.size();) {
    Run run;
    run.start = i;
    run.face = faces[static_cast<std::size_t>(faceOf[i])];
    run.level = levels[i];
    run.locale = localeOf[i] < 0 ? settings.locale : locales[static_cast<std::size_t>(localeOf[i])].locale;
    run.script = static_cast<std::uint32_t>(scripts[i]);
    std::uint32_t j = i + 1;
    while (j < text.size() && faceOf[j] == faceOf[i] && levels[j] == levels[i] &&
           scripts[j] == scripts[i] && localeOf[j] == localeOf[i]) {
      ++j;
    }
    // Never split a surrogate pair between runs.
    if (j < text.size() && U16_IS_TRAIL(text[j]) && U16_IS_LEAD(text[j - 1])) ++j;
    run.end = j;
    maxLevel = std::max<std::uint8_t>(maxLevel, run.level);
    if (run.face.face != nullptr) run.fontFace = std::make_shared<FontFace>(run.face.face, run.face.simulations);
    runs.push_back(std::move(run));
    i = j;
  }
}

// ---------------------------------------------------------------------------
// Shaping and clusters.
void TextLayout::Engine::Shape(const TextFormat::Settings& settings) {
  glyphs.clear();
  advances.clear();
  offsets.clear();
  glyphClusters.clear();
  hb_buffer_t* buffer = hb_buffer_create();
  for (Run& run : runs) {
    // Set before the face is checked, so a run without a face gets an empty range instead of an
    // old one.
    run.glyphStart = run.glyphEnd = static_cast<std::uint32_t>(glyphs.size());
    if (run.face.face == nullptr) continue;  // no font at all: nothing to show
    const FaceData& face = *run.face.face;
    // Clearing also forgets direction, script and language, which is why they are set again for
    // each run.
    hb_buffer_clear_contents(buffer);
    // The whole text is passed with the run as the item inside it. HarfBuzz can then see the
    // neighbouring characters, which matters for Arabic joining, and the cluster values it returns
    // are positions in the whole text.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()),
                        static_cast<int>(text.size()), run.start, static_cast<int>(run.end - run.start));
    // Odd bidi levels run right to left.
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
    const std::string language = vx::Utf16ToUtf8(run.locale);
    if (!language.empty()) hb_buffer_set_language(buffer, hb_language_from_string(language.c_str(), -1));
    // At this level the cluster values only rise or only fall along the output, and a grapheme
    // keeps one value. MakeClusters needs both to group neighbouring glyphs.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    // Fills in only what is still unset, such as the language when the locale is empty.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Turns design units into layout units: at size 12 with 2000 units per em, an advance of 1000
    // becomes 6.
    const float scale = settings.size / static_cast<float>(face.metrics.designUnitsPerEm);
    // Emboldening widens each inked glyph as the rasteriser does.
    const float boldExtra = HasSimulation(run.face.simulations, FontSimulations::Bold) ? settings.size / 24.0f : 0.0f;
    const std::uint16_t blank = face.GlyphOf(' ');
    for (unsigned i = 0; i < count; ++i) {
      const std::uint32_t cluster = infos[i].cluster;
      const std::uint32_t c = cluster < text.size() ? CodePointAt(text, cluster) : 0;
      // Glyph indices are stored in 16 bits, so a larger one becomes glyph 0, the missing-glyph
      // shape.
      std::uint16_t glyph = infos[i].codepoint > 0xFFFF ? 0 : static_cast<std::uint16_t>(infos[i].codepoint);
      float advance = static_cast<float>(positions[i].x_advance) * scale;
      GlyphOffset offset{static_cast<float>(positions[i].x_offset) * scale,
                         static_cast<float>(positions[i].y_offset) * scale};
      if (IsControl(c)) {
        // Line ends, tabs and other controls show nothing; a tab's advance is
        // set when its line is known.
        glyph = blank;
        advance = 0;
        offset = {};
      } else if (advance > 0) {
        // Glyphs with no advance, such as combining marks, get no extra width, so they do not push
        // the following text away. At size 24 the extra is 1.
        advance += boldExtra;
      }
      glyphs.push_back(glyph);
      advances.push_back(advance);
      offsets.push_back(offset);
      glyphClusters.push_back(cluster);
    }
    run.glyphEnd = static_cast<std::uint32_t>(glyphs.size());
  }
  hb_buffer_destroy(buffer);
}

// Glyphs with the same cluster value form a group, the groups are put in text order, and each
// reaches up to the start of the next. A ligature at position 3 followed by a group at 6 thus
// becomes one cluster of three units.
void TextLayout::Engine::MakeClusters(const TextFormat::Settings& settings) {
  clusters.clear();
  const auto n = static_cast<std::int32_t>(text.size());
  // Line-break opportunities before each position.
  std::vector<std::uint8_t> breakBefore(text.size() + 1, 0);
  if (n > 0) {
    if (UBreakIterator* breaks = BreaksOver(UBRK_LINE, vx::Utf16ToUtf8(settings.locale), text)) {
      for (std::int32_t p = ubrk_first(breaks); p != UBRK_DONE; p = ubrk_next(breaks)) {
        // ICU also reports the start of the text as a boundary; it is left out because no line can
        // end there.
        if (p > 0 && p <= n) breakBefore[static_cast<std::size_t>(p)] = 1;
      }
    }
  }

  struct Group {
    std::uint32_t start, glyphStart, glyphEnd;
  };
  std::vector<Group> groups;
  for (std::uint32_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    groups.clear();
    // A run without glyphs still gets a cluster of zero width per code point, so positions and
    // lengths keep covering the text.
    if (run.glyphEnd == run.glyphStart) {
      for (std::uint32_t i = run.start; i < run.end;) {
        groups.push_back({i, run.glyphStart, run.glyphStart});
        i += (U16_IS_LEAD(text[i]) && i + 1 < run.end && U16_IS_TRAIL(text[i + 1])) ? 2 : 1;
      }
    } else {
      for (std::uint32_t g = run.glyphStart; g < run.glyphEnd;) {
        // Comparing neighbours is enough because Shape asked for monotone cluster values.
        std::uint32_t e = g + 1;
        while (e < run.glyphEnd && glyphClusters[e] == glyphClusters[g]) ++e;
        groups.push_back({glyphClusters[g], g, e});
        g = e;
      }
      // Right-to-left runs deliver falling values: 4, 4, 2, 0 gives groups starting at 4, 2 and 0,
      // which are turned round here.
      std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.start < b.start; });
      // Makes sure that no unit at the start of the run is left outside a cluster.
      groups.front().start = run.start;
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const std::uint32_t end = k + 1 < groups.size() ? groups[k + 1].start : run.end;
      std::uint32_t start = groups[k].start;
      bool first = true;
      // A cluster longer than its length field holds is cut into pieces; the
      // glyphs stay with the first.
      while (start < end) {
        // A group of 70000 units becomes pieces of 65535 and 4465. If the cut would fall inside a
        // surrogate pair, the piece is one unit shorter.
        std::uint32_t length = std::min<std::uint32_t>(end - start, 0xFFFF);
        if (start + length < end && U16_IS_TRAIL(text[start + length])) --length;
        Cluster cluster;
        cluster.start = start;
        cluster.length = static_cast<std::uint16_t>(length);
        cluster.run = r;
        // Later pieces start where the glyphs end, so they are empty and have no width, and no
        // glyph is counted twice.
        cluster.glyphStart = first ? groups[k].glyphStart : groups[k].glyphEnd;
        cluster.glyphEnd = groups[k].glyphEnd;
        for (std::uint32_t g = cluster.glyphStart; g < cluster.glyphEnd; ++g) cluster.width += advances[g];
        const std::uint32_t c = CodePointAt(text, start);
        cluster.newline = IsNewlineChar(c);
        cluster.softHyphen = c == 0xAD;
        cluster.tab = c == 0x09;
        // Holds only if every character of the cluster is white space. Line ends qualify, so they
        // later count among a line's trailing whitespace.
        cluster.whitespace = true;
        for (std::uint32_t i = start; i < start + length;) {
          UChar32 u = 0;
          U16_NEXT(text.data(), i, start + length, u);
          if (!u_isUWhiteSpace(u)) cluster.whitespace = false;
        }
        // Carriage return and line feed make one line end.
        if (!clusters.empty()) {
          Cluster& previous = clusters.back();
          // Applies when the two were shaped as separate clusters of one run. A return at 5 and a
          // feed at 6 become one cluster at 5 with length 2, and the feed's own cluster is
          // dropped.
          if (previous.run == r && previous.length == 1 && text[previous.start] == u'\r' &&
              length == 1 && c == 0x0A && previous.start + 1 == start) {
            previous.length = 2;
            start += length;
            first = false;
            continue;
          }
        }
        clusters.push_back(cluster);
        start += length;
        first = false;
      }
    }
  }
  // Done after all clusters exist, because joining a line feed to its return moves the end of the
  // earlier one. The last cluster can always be followed by a break.
  for (Cluster& cluster : clusters) {
    const std::uint32_t end = cluster.start + cluster.length;
    cluster.canWrapAfter = cluster.newline || end >= text.size() || breakBefore[end] != 0;
  }
}

// ---------------------------------------------------------------------------
// Line breaking, trimming and placement.
void TextLayout::Engine::BreakLines(const TextFormat::Settings& settings) {
  // Fills each line with as many clusters as fit, then starts the next where it stopped. Clusters
  // from i on are measured again for every line, because a tab's width depends on where it lands.
  lines.clear();
  const bool wrap = settings.wrapping != WordWrapping::NoWrap;
  const bool emergency =
      settings.wrapping == WordWrapping::EmergencyBreak || settings.wrapping == WordWrapping::Character;
  // Character wrapping may break after any cluster, so the last one that fitted is always a break.
  const bool everyCluster = settings.wrapping == WordWrapping::Character;
  const float tabStop = 4.0f * settings.size;
  const std::size_t count = clusters.size();
  std::size_t i = 0;
  // Runs at least once, so even an empty text has one line, and lines is never empty afterwards.
  while (true) {
    Line line;
    line.firstCluster = static_cast<std::uint32_t>(i);
    float x = 0;
    // Index of the last cluster on this line after which it may end, or -1 for none; hence the
    // signed type.
    std::ptrdiff_t lastBreak = -1;
    bool hard = false;
    std::size_t j = i;
    while (j < count) {
      Cluster& c = clusters[j];
      if (c.tab) {
        // Stops lie four ems apart from the line's start. At size 10, a tab at x = 25 is 15 wide
        // and one at x = 40 is a full 40.
        float width = tabStop - std::fmod(x, tabStop);
        // A tab that would be next to invisible goes on to the following stop.
        if (width < kFitTolerance) width += tabStop;
        c.width = width;
        // Draw passes on glyph advances, not cluster widths, so the two must agree.
        if (c.glyphEnd > c.glyphStart) advances[c.glyphStart] = width;
      }
      // The line end belongs to the line it closes and is never wrapped, even when the box is
      // full.
      if (c.newline) {
        x += c.width;
        ++j;
        hard = true;
        break;
      }
      // Whitespace may hang past the edge and does not wrap. Requiring j > i puts at least one
      // cluster on each line, so the loop advances even when the box is 0 wide.
      if (wrap && !c.whitespace && j > i && x + c.width > maxWidth + kFitTolerance) {
        // Goes back to just after the last break. With "aa bb", clusters 10 wide and a box of 40,
        // the second b does not fit; the break after the space ends the line at cluster 3, and
        // both b's move down.
        if (lastBreak >= static_cast<std::ptrdiff_t>(i)) {
          j = static_cast<std::size_t>(lastBreak) + 1;
          break;
        }
        // No break on this line yet, so it ends right before the cluster that does not fit.
        if (emergency) break;
        // Whole words only: the word runs past the box until its end.
      }
      x += c.width;
      if (c.canWrapAfter || everyCluster) lastBreak = static_cast<std::ptrdiff_t>(j);
      ++j;
    }
    line.endCluster = static_cast<std::uint32_t>(j);
    lines.push_back(line);
    i = j;
    if (i >= count) {
      // A text that ends with a line end has an empty last line.
      if (hard) {
        // The empty range sits past the last cluster, where LineHeight finds the line end before
        // it.
        Line last;
        last.firstCluster = last.endCluster = static_cast<std::uint32_t>(count);
        lines.push_back(last);
      }
      break;
    }
  }

  for (Line& line : lines) {
    LineMetrics& m = line.metrics;
    line.visibleEnd = line.endCluster;
    while (line.visibleEnd > line.firstCluster && clusters[line.visibleEnd - 1].whitespace) --line.visibleEnd;
    for (std::uint32_t k = line.firstCluster; k < line.endCluster; ++k) {
      m.length += clusters[k].length;
      line.fullWidth += clusters[k].width;
      // The line end is counted here as well: "ab", a space and a line feed give length 4,
      // trailing whitespace 2 and newline length 1.
      if (k >= line.visibleEnd) m.trailingWhitespaceLength += clusters[k].length;
      else line.visibleWidth += clusters[k].width;
    }
    if (line.endCluster > line.firstCluster && clusters[line.endCluster - 1].newline) {
      m.newlineLength = clusters[line.endCluster - 1].length;
    }
  }
}

// The tallest ascent and the deepest descent with line gap are found separately, perhaps in
// different faces. Faces with 9 above and 3 below, and 8 above and 5 below, give a baseline of 9
// and a height of 14.
void TextLayout::Engine::LineHeight(const TextFormat::Settings& settings, Line& line) const {
  float ascent = 0;
  float below = 0;
  auto take = [&](const FaceChoice& choice) {
    if (choice.face == nullptr) return;
    const FaceData& face = *choice.face;
    ascent = std::max(ascent, ToDips(face, face.metrics.ascent, settings.size));
    below = std::max(below, ToDips(face, static_cast<float>(face.metrics.descent) + face.metrics.lineGap,
                                   settings.size));
  };
  // No run has this index, so the first cluster always takes its face; after that, a face is taken
  // only when the run changes.
  std::uint32_t lastRun = 0xFFFFFFFFu;
  for (std::uint32_t k = line.firstCluster; k < line.endCluster; ++k) {
    if (clusters[k].run != lastRun) {
      lastRun = clusters[k].run;
      take(runs[lastRun].face);
    }
  }
  if (line.endCluster == line.firstCluster) {
    // An empty line is as tall as the face of the line end before it.
    take(line.firstCluster > 0 ? runs[clusters[line.firstCluster - 1].run].face : primary);
  }
  line.metrics.baseline = ascent;
  line.metrics.height = ascent + below;
}

// Cuts a line and leaves room for the sign. With force, the line is treated as trimmed even if it
// fits, which PlaceLines uses when further lines are hidden below it.
void TextLayout::Engine::Trim(const TextFormat::Settings& settings, Line& line, bool force) const {
  if (settings.trimming.granularity == TrimmingGranularity::None) return;
  if (!force && line.visibleWidth <= maxWidth + kFitTolerance) return;
  float signWidth = 0;
  if (settings.sign != nullptr) {
    InlineObjectMetrics sign;
    if (Succeeded(settings.sign->GetMetrics(&sign))) signWidth = sign.width;
  }
  // Negative when the sign is wider than the box. Then no cluster fits and the sign stands alone.
  const float available = maxWidth - signWidth;
  const bool byWord = settings.trimming.granularity == TrimmingGranularity::Word;
  float x = 0;
  std::uint32_t cut = line.firstCluster;
  for (std::uint32_t k = line.firstCluster; k < line.visibleEnd; ++k) {
    if (x + clusters[k].width > available + kFitTolerance) break;
    x += clusters[k].width;
    // By word, the cut moves only to break opportunities. For "aa bb" with clusters 10 wide and 42
    // available, four clusters fit: character trimming keeps "aa b", word trimming stops after the
    // space and keeps "aa".
    if (!byWord || clusters[k].canWrapAfter) cut = k + 1;
  }
  // Whitespace before the sign is dropped.
  while (cut > line.firstCluster && clusters[cut - 1].whitespace) --cut;
  line.trimmed = true;
  line.metrics.isTrimmed = true;
  line.visibleEnd = cut;
  // The sign counts as part of the drawn width, so alignment places text and sign together.
  line.visibleWidth = signWidth;
  for (std::uint32_t k = line.firstCluster; k < cut; ++k) line.visibleWidth += clusters[k].width;
  line.signWidth = signWidth;
}

// Heights come first, since they decide which lines are hidden; trimming follows, since it changes
// the widths that alignment and the metrics use.
void TextLayout::Engine::PlaceLines(const TextFormat::Settings& settings) {
  float top = 0;
  for (Line& line : lines) {
    LineHeight(settings, line);
    line.top = top;
    top += line.metrics.height;
  }
  // Lines below the box are hidden and the last one that fits ends with the
  // sign when the format trims.
  if (settings.trimming.granularity != TrimmingGranularity::None && top > maxHeight + kFitTolerance &&
      lines.size() > 1) {
    // The first line is kept even if it is taller than the box, which is why the search starts at
    // 1.
    std::size_t last = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].top + lines[i].metrics.height <= maxHeight + kFitTolerance) last = i;
    }
    if (last + 1 < lines.size()) {
      // Forced because this line may well fit in width, yet the sign has to show that text
      // follows.
      Trim(settings, lines[last], /*force=*/true);
      // Hidden lines are not drawn, but they still count in the line count, the widths and the
      // total height.
      for (std::size_t i = last + 1; i < lines.size(); ++i) lines[i].hidden = true;
    }
  }
  const bool rtl = settings.direction == ReadingDirection::RightToLeft;
  metrics = {};
  bool anyVisible = false;
  float left = 0;
  for (Line& line : lines) {
    // The line already cut for the height is skipped; a second pass would start from its shortened
    // range.
    if (!line.hidden && !line.trimmed) Trim(settings, line, /*force=*/false);
    // Negative when a line is wider than the box. A centred line of 120 in a box of 100 starts at
    // -10 and sticks out equally on both sides.
    const float free = maxWidth - line.visibleWidth;
    switch (settings.textAlignment) {
      case TextAlignment::Center: line.x = free / 2; break;
      case TextAlignment::Trailing: line.x = rtl ? 0 : free; break;
      case TextAlignment::Leading:
      case TextAlignment::Justified: line.x = rtl ? free : 0; break;
    }
    metrics.width = std::max(metrics.width, line.visibleWidth);
    // A trimmed line reports its cut width, because fullWidth still includes the text that was
    // taken away.
    metrics.widthIncludingTrailingWhitespace = std::max(
        metrics.widthIncludingTrailingWhitespace, line.trimmed ? line.visibleWidth : line.fullWidth);
    // Lines with nothing to show do not pull the left edge; only if all lines are like that do
    // their positions count.
    if (line.visibleWidth > 0) {
      left = anyVisible ? std::min(left, line.x) : line.x;
      anyVisible = true;
    }
  }
  if (!anyVisible) {
    for (std::size_t i = 0; i < lines.size(); ++i) left = i == 0 ? lines[i].x : std::min(left, lines[i].x);
  }
  float offset = 0;
  switch (settings.paragraphAlignment) {
    case ParagraphAlignment::Near: offset = 0; break;
    // Negative when the text is taller than the box, which moves the first lines above its top.
    case ParagraphAlignment::Far: offset = maxHeight - top; break;
    case ParagraphAlignment::Center: offset = (maxHeight - top) / 2; break;
  }
  metrics.left = left;
  metrics.top = offset;
  metrics.height = top;
  metrics.layoutWidth = maxWidth;
  metrics.layoutHeight = maxHeight;
  metrics.lineCount = static_cast<std::uint32_t>(lines.size());
  metrics.maxBidiReorderingDepth = static_cast<std::uint32_t>(maxLevel) + 1;
}

// Each step reads what the one before left behind: runs, then glyphs, then clusters, then lines.
// Every step clears or replaces its own results, so a rebuild starts afresh.
void TextLayout::Engine::Build(const TextFormat::Settings& settings) {
  FontChain chain(settings);
  primary = chain.Primary();
  Itemise(settings, chain);
  Shape(settings);
  MakeClusters(settings);
  BreakLines(settings);
  PlaceLines(settings);
  dirty = false;
}

// ---------------------------------------------------------------------------
// The layout: construction, settings and metrics.
TextLayout::TextLayout(std::u16string text, const Settings& settings, float maxWidth, float maxHeight)
    : TextFormat(settings), engine_(std::make_unique<Engine>()) {
  // Nothing is measured here; the engine starts dirty and builds at the first query or Draw.
  engine_->text = std::move(text);
  engine_->maxWidth = maxWidth;
  engine_->maxHeight = maxHeight;
}

// Defaulted here because the unique_ptr needs the complete Engine type to delete it.
TextLayout::~TextLayout() = default;

// Only marks the layout, so several changes in a row cost a single rebuild.
void TextLayout::Changed() { engine_->dirty = true; }

// Negative, infinite and NaN widths are refused before anything changes, so the old layout stays
// valid.
HResult TextLayout::SetMaxWidth(float value) {
  if (!std::isfinite(value) || value < 0) return kInvalidArg;
  engine_->maxWidth = value;
  Changed();
  return kOk;
}

HResult TextLayout::SetMaxHeight(float value) {
  if (!std::isfinite(value) || value < 0) return kInvalidArg;
  engine_->maxHeight = value;
  Changed();
  return kOk;
}

float TextLayout::GetMaxWidth() const { return engine_->maxWidth; }
float TextLayout::GetMaxHeight() const { return engine_->maxHeight; }

// An empty range is accepted and has no effect. Others are added at the end without being checked
// against the text; Itemise clips them.
HResult TextLayout::SetLocaleName(std::wstring_view localeName, TextRange range) {
  if (range.length == 0) return kOk;
  engine_->locales.push_back({range, std::wstring(localeName)});
  Changed();
  return kOk;
}

std::wstring TextLayout::GetLocaleName(std::uint32_t position) const {
  for (auto it = engine_->locales.rbegin(); it != engine_->locales.rend(); ++it) {
    // The start is subtracted instead of adding the length to it, so a range reaching to the
    // 32-bit limit does not overflow.
    if (position >= it->range.startPosition && position - it->range.startPosition < it->range.length) {
      return it->locale;
    }
  }
  return TextFormat::GetLocaleName();
}

HResult TextLayout::GetMetrics(TextMetrics* out) const {
  if (out == nullptr) return kInvalidArg;
  // The method is const, yet it may rebuild the engine behind the pointer, as the other queries
  // and Draw do.
  if (engine_->dirty) engine_->Build(*settings_);
  *out = engine_->metrics;
  return kOk;
}

HResult TextLayout::GetLineMetrics(LineMetrics* lines, std::uint32_t maxLineCount,
                                   std::uint32_t* actualLineCount) const {
  if (actualLineCount == nullptr) return kInvalidArg;
  if (engine_->dirty) engine_->Build(*settings_);
  const auto count = static_cast<std::uint32_t>(engine_->lines.size());
  *actualLineCount = count;
  // The count has already been written, so a caller can ask with room for 0, read the size needed
  // and call again.
  if (maxLineCount < count) return kInsufficientBuffer;
  if (lines == nullptr) return kInvalidArg;
  for (std::uint32_t i = 0; i < count; ++i) lines[i] = engine_->lines[i].metrics;
  return kOk;
}

HResult TextLayout::GetClusterMetrics(ClusterMetrics* clusters, std::uint32_t maxClusterCount,
                                      std::uint32_t* actualClusterCount) const {
  if (actualClusterCount == nullptr) return kInvalidArg;
  if (engine_->dirty) engine_->Build(*settings_);
  const auto count = static_cast<std::uint32_t>(engine_->clusters.size());
  *actualClusterCount = count;
  if (maxClusterCount < count) return kInsufficientBuffer;
  // Empty text has no clusters, so a null array is accepted then. GetLineMetrics has no such case
  // because there is always a line.
  if (clusters == nullptr && count > 0) return kInvalidArg;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Engine::Cluster& c = engine_->clusters[i];
    ClusterMetrics& m = clusters[i];
    m.width = c.width;
    m.length = c.length;
    m.canWrapLineAfter = c.canWrapAfter;
    m.isWhitespace = c.whitespace;
    m.isNewline = c.newline;
    m.isSoftHyphen = c.softHyphen;
    m.isRightToLeft = (engine_->runs[c.run].level & 1) != 0;
  }
  return kOk;
}

// ---------------------------------------------------------------------------
// Handing glyph runs to a renderer.
HResult TextLayout::Draw(void* context, TextRenderer& renderer, float originX, float originY) const {
  Engine& e = *engine_;
  if (e.dirty) e.Build(*settings_);
  const bool rtl = settings_->direction == ReadingDirection::RightToLeft;

  // Baselines snap to whole pixels of the renderer's transform when it is
  // axis-aligned and snapping is on.
  bool snap = !renderer.IsPixelSnappingDisabled(context);
  Matrix transform;
  float pixelsPerDip = 1;
  if (snap) {
    transform = renderer.GetCurrentTransform(context);
    pixelsPerDip = renderer.GetPixelsPerDip(context);
    // Without rotation or skew, the vertical device position depends on y alone. The other two
    // tests keep snapY from dividing by zero.
    snap = transform.m12 == 0 && transform.m21 == 0 && transform.m22 != 0 && pixelsPerDip > 0;
  }
  // Goes to device pixels, rounds and comes back. With 1.5 pixels per unit, no scaling and no
  // shift, 10.3 becomes 15.45, rounds to 15 and returns as 10.
  auto snapY = [&](float y) {
    if (!snap) return y;
    const float device = y * pixelsPerDip * transform.m22 + transform.dy;
    return (std::round(device) - transform.dy) / transform.m22 / pixelsPerDip;
  };

  // Reused for each glyph run. The GlyphRun points into these vectors, so its pointers hold only
  // during the DrawGlyphRun call.
  std::vector<std::uint16_t> ids;
  std::vector<float> advances;
  std::vector<GlyphOffset> offsets;
  // The part of one run that lies on the current line; a run wrapped over two lines gives a
  // segment on each.
  struct Segment {
    std::uint32_t first, end;  // clusters
    float width;
  };
  std::vector<Segment> segments;
  std::vector<UBiDiLevel> levels;
  std::vector<std::int32_t> order;

  for (const Engine::Line& line : e.lines) {
    if (line.hidden) continue;
    const float baseline = snapY(originY + e.metrics.top + line.top + line.metrics.baseline);
    float x = originX + line.x;
    // Taken from the snapped baseline, so the sign shifts together with the text.
    const float signTop = baseline - line.metrics.baseline;
    // In right-to-left reading the sign stands at the left end of the line, so it is drawn first
    // and the text starts after it.
    if (line.trimmed && rtl && settings_->sign != nullptr) {
      if (HResult hr = renderer.DrawInlineObject(context, x, signTop, *settings_->sign, false, true); Failed(hr)) return hr;
      x += line.signWidth;
    }
    segments.clear();
    // Stops at visibleEnd, so neither trailing whitespace nor trimmed text reaches the renderer.
    for (std::uint32_t k = line.firstCluster; k < line.visibleEnd;) {
      std::uint32_t end = k + 1;
      float width = e.clusters[k].width;
      while (end < line.visibleEnd && e.clusters[end].run == e.clusters[k].run) width += e.clusters[end++].width;
      segments.push_back({k, end, width});
      k = end;
    }
    levels.resize(segments.size());
    order.resize(segments.size());
    for (std::size_t s = 0; s < segments.size(); ++s) levels[s] = e.runs[e.clusters[segments[s].first].run].level;
    // Fills order with the logical segment index for each place from left to right: two segments
    // of level 1 give 1, 0.
    if (!segments.empty()) ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(segments.size()), order.data());

    for (std::int32_t visual : order) {
      const Segment& segment = segments[static_cast<std::size_t>(visual)];
      const Engine::Run& run = e.runs[e.clusters[segment.first].run];
      const bool runRtl = (run.level & 1) != 0;
      // Starts as an impossible range, so a segment whose clusters have no glyphs fails the test
      // below and is not drawn.
      std::uint32_t glyphStart = 0xFFFFFFFFu;
      std::uint32_t glyphEnd = 0;
      for (std::uint32_t k = segment.first; k < segment.end; ++k) {
        if (e.clusters[k].glyphEnd == e.clusters[k].glyphStart) continue;
        glyphStart = std::min(glyphStart, e.clusters[k].glyphStart);
        glyphEnd = std::max(glyphEnd, e.clusters[k].glyphEnd);
      }
      if (glyphStart < glyphEnd && run.fontFace != nullptr) {
        ids.clear();
        advances.clear();
        offsets.clear();
        for (std::uint32_t g = glyphStart; g < glyphEnd; ++g) {
          // Runs hand their glyphs over in logical order.
          const std::uint32_t at = runRtl ? glyphEnd - 1 - (g - glyphStart) : g;
          // For a right-to-left run with glyphs 10 to 12, the loop reads 12, 11, 10.
          ids.push_back(e.glyphs[at]);
          advances.push_back(e.advances[at]);
          GlyphOffset offset = e.offsets[at];
          // Offsets are stored as left-to-right distances, while the renderer gets them along the
          // run's own direction, so the sign flips.
          if (runRtl) offset.advanceOffset = -offset.advanceOffset;
          offsets.push_back(offset);
        }
        GlyphRun glyphRun;
        glyphRun.fontFace = run.fontFace;
        glyphRun.fontEmSize = settings_->size;
        glyphRun.glyphCount = static_cast<std::uint32_t>(ids.size());
        glyphRun.glyphIndices = ids.data();
        glyphRun.glyphAdvances = advances.data();
        glyphRun.glyphOffsets = offsets.data();
        glyphRun.bidiLevel = run.level;
        const std::uint32_t textStart = e.clusters[segment.first].start;
        const std::uint32_t textEnd = e.clusters[segment.end - 1].start + e.clusters[segment.end - 1].length;
        // A named local, so the text lasts until DrawGlyphRun returns.
        const std::wstring segmentText = FromU16(std::u16string_view(e.text).substr(textStart, textEnd - textStart));
        GlyphRunDescription description;
        description.localeName = run.locale;
        description.string = segmentText;
        description.textPosition = textStart;
        // Right-to-left runs start at their right edge: with x at 30 and a width of 20, the origin
        // is 50.
        const float runOrigin = runRtl ? x + segment.width : x;
        if (HResult hr = renderer.DrawGlyphRun(context, runOrigin, baseline, MeasuringMode::Natural, glyphRun, description);
            Failed(hr)) {
          // The first failure ends the drawing and goes back to the caller; what was drawn before
          // it stays.
          return hr;
        }
      }
      // Also done for segments that drew nothing, so the ones after them keep their place.
      x += segment.width;
    }
    // By now x is past the last segment, so the sign follows the text directly.
    if (line.trimmed && !rtl && settings_->sign != nullptr) {
      if (HResult hr = renderer.DrawInlineObject(context, x, signTop, *settings_->sign, false, false); Failed(hr)) return hr;
    }
  }
  return kOk;
}

}  // namespace dwrite
