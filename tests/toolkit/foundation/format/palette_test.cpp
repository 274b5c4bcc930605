// Command-palette normalisation, scoring, word starts, character masks, query
// terms and typed values.
#include "toolkit/foundation/format/palette_match.h"
#include "toolkit/foundation/format/palette_query.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Pins down how palette text is normalised, matched, scored and split into typed query terms. Both
// the query and the candidate text are folded to lower case with single blanks, then each term is
// scored against the text, with -1 for no match. Query parsing yields terms with an optional key
// and value, and separate parsers turn a value into a boolean, a byte count or seconds. Expected
// scores are written as sums so that each bonus and deduction can be seen.
TEST(NormalizeSearchText, Table) {
  struct Case {
    const wchar_t* text;
    const wchar_t* normalized;
  };
  const Case cases[] = {
      {L"  Open   RECENT\t File  ", L"open recent file"},
      {L"", L""},
      {L" \t\n ", L""},
      {L"\u00C9T\u00C9\u3000Caf\u00C9", L"\u00E9t\u00E9 caf\u00E9"},
      {L"a-b_c", L"a-b_c"},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::NormalizeSearchText(t.text), t.normalized);
}

TEST(PaletteTermMatch, Table) {
  struct Case {
    const wchar_t* term;
    const wchar_t* text;
    std::int32_t score;
  };
  // A contiguous match scores 100000 plus the term length, minus 3 per unit of position, minus the
  // text length: "file" at 5 in nine units gives 99980. Otherwise the units are matched in order,
  // for 35 at a word start and 17 elsewhere, with 5 more for the second unit of a run. In these
  // rows the first deduction is half the surplus length, rounded down ((9 - 2) / 2 = 3 for "of"),
  // and the second is the position of the first match. An empty term scores 1, so it matches any
  // text.
  const Case cases[] = {
      {L"file", L"open file", 100000 + 4 - 15 - 9},
      {L"open", L"open file", 100000 + 4 - 0 - 9},
      {L"of", L"open file", 35 + 35 - 3 - 0},
      {L"abc", L"a-b-c", 105 - 1 - 0},
      {L"abc", L"xabc", 100000 + 3 - 3 - 4},
      {L"opf", L"open file", 35 + (5 + 17) + 35 - 3 - 0},   // a run of two, then a word start
      {L"pen", L"xpxexn", 17 + 17 + 17 - 1 - 1},
      {L"", L"anything", 1},
      {L"", L"", 1},
      {L"longer", L"short", -1},
      {L"xyz", L"open file", -1},
      {L"File", L"open file", -1},  // exact units: the term is normalised first
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::PaletteTermMatch(t.term, t.text), t.score) << t.term << " in " << t.text;
  }
}

TEST(PaletteTermMatch, SubsequenceSpanLimit) {
  // "abc" may spread over at most 3 × 3 + 8 = 17 units.
  const std::wstring span17 = L"a" + std::wstring(14, L'x') + L"bc";
  // One more filler makes the span 18 units, just over the limit.
  const std::wstring span18 = L"a" + std::wstring(15, L'x') + L"bc";
  // "a" is a word start (35), "b" follows an x (17) and "c" continues the run (5 + 17). Half the
  // surplus of 14 units is taken off, which leaves 67.
  EXPECT_EQ(vx::ui::PaletteTermMatch(L"abc", span17), 35 + 17 + (5 + 17) - 7 - 0);
  EXPECT_EQ(vx::ui::PaletteTermMatch(L"abc", span18), -1);
}

TEST(PaletteMatch, NormalisesBothSides) {
  // Both sides shrink to "file" and "open file" first, so the result is the 99980 of the term
  // table. The position and length deductions count normalised units, not the extra blanks.
  EXPECT_EQ(vx::ui::PaletteMatch(L"  FILE ", L"Open   File"), 99980);
  EXPECT_EQ(vx::ui::PaletteMatch(L"OPEN", L" open  file "), 99995);
  EXPECT_EQ(vx::ui::PaletteMatch(L"\t", L"open"), 1);
}

TEST(PaletteTermMatch, LongRunsSaturateInsteadOfWrapping) {
  // Two runs of 30000 consecutive units add 5 × run per unit, about 4.5e9 in
  // all: the score is held at the 32-bit limit.
  const std::wstring term = L"z" + std::wstring(60000, L'a');
  // The "-" stops the term from being found as one piece, which would score only about 100000.
  // Each run alone adds 5 × (1 + ... + 30000), about 2.25e9, which is already over the 32-bit
  // limit.
  const std::wstring text = L"z" + std::wstring(30000, L'a') + L"-" + std::wstring(30000, L'a');
  EXPECT_EQ(vx::ui::PaletteTermMatch(term, text), INT32_MAX);
}

TEST(IsSearchWordStart, Table) {
  struct Case {
    const wchar_t* text;
    std::size_t position;
    bool start;
  };
  // Position 0 counts as a start even in an empty text. Elsewhere the unit before the position
  // decides: blanks, "-", "/", ":" and "_" separate words, while "." and the no-break space do
  // not. A position equal to the length is allowed, so "ab " at 3 is a start, but "ab" at 3 lies
  // beyond the end.
  const Case cases[] = {
      {L"open file", 0, true},  {L"open file", 5, true},   {L"open file", 6, false},
      {L"a-b", 2, true},        {L"a/b", 2, true},         {L"a:b", 2, true},
      {L"a_b", 2, true},        {L"a\tb", 2, true},        {L"a.b", 2, false},
      {L"a\u3000b", 2, true},   {L"a\u00A0b", 2, false},   {L"", 0, true},
      {L"ab ", 3, true},        {L"ab", 3, false},  // past the end
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::IsSearchWordStart(t.text, t.position), t.start)
        << t.text << " @ " << t.position;
  }
}

TEST(SearchCharacterMask, LettersAndDigits) {
  struct Case {
    const wchar_t* text;
    std::uint64_t mask;
  };
  // Letters take bits 0 to 25 and digits bits 26 to 35, so "z" is bit 25 and "9" is bit 35.
  // Repeats set the same bit again, and other characters set none.
  const Case cases[] = {
      {L"", 0},
      {L"aZ", (1ull << 0) | (1ull << 25)},
      {L"A a", 1ull},
      {L"09", (1ull << 26) | (1ull << 35)},
      {L"!@# \u00C9", 0},
      {L"\u212A", 1ull << 10},  // the Kelvin sign folds to "k"
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::SearchCharacterMask(t.text), t.mask) << t.text;
  EXPECT_EQ(vx::ui::FoldSearchChar(L'Q'), L'q');
  EXPECT_EQ(vx::ui::FoldSearchChar(L'['), L'[');
  // The accented letter folds to lower case although it has no bit in the mask, so a mask of 0
  // does not mean that the text is empty.
  EXPECT_EQ(vx::ui::FoldSearchChar(L'\u00C9'), L'\u00E9');
  EXPECT_EQ(vx::ui::FoldSearchChar(L'\u4E2D'), L'\u4E2D');
}

// The flag is needed because an empty value can be real: "k:" has a key with nothing after it,
// while a plain word has no key at all.
struct TermCase {
  const wchar_t* text;
  const wchar_t* key;
  const wchar_t* value;
  bool has_key;
};

TEST(ParsePaletteQuery, Table) {
  struct Case {
    const wchar_t* query;
    std::vector<TermCase> terms;
  };
  // The first colon splits key from value, so "k:a:b" has the value "a:b", and a colon with
  // nothing before it makes no key. Quotes keep blanks inside a term but do not hide a colon. A
  // backslash escapes only inside quotes, and an unclosed quote runs to the end. A pair of empty
  // quotes alone adds no term.
  const Case cases[] = {
      {L"name:foo \"bar baz\"", {{L"name:foo", L"name", L"foo", true}, {L"bar baz", L"", L"", false}}},
      {L"\"say \\\"hi\\\"\"", {{L"say \"hi\"", L"", L"", false}}},
      {L"a\\b", {{L"a\\b", L"", L"", false}}},
      {L":x", {{L":x", L"", L"", false}}},
      {L"k:", {{L"k:", L"k", L"", true}}},
      {L"k:a:b", {{L"k:a:b", L"k", L"a:b", true}}},
      {L"\"Size:Big One\"", {{L"size:big one", L"size", L"big one", true}}},
      {L"  Open\t\tFILE  ", {{L"open", L"", L"", false}, {L"file", L"", L"", false}}},
      {L"\"unclosed quote", {{L"unclosed quote", L"", L"", false}}},
      {L"\"ends in escape\\", {{L"ends in escape\\", L"", L"", false}}},
      {L"a\"\"b", {{L"ab", L"", L"", false}}},
      {L"\"\" ", {}},
      {L"", {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::wstring(t.query));
    const std::vector<vx::ui::PaletteTerm> terms = vx::ParsePaletteQuery(t.query);
    // Fatal on purpose: the loop below indexes both lists, and a shorter expected list would be
    // read past its end.
    ASSERT_EQ(terms.size(), t.terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
      EXPECT_EQ(terms[i].text, t.terms[i].text);
      EXPECT_EQ(terms[i].key, t.terms[i].key);
      EXPECT_EQ(terms[i].value, t.terms[i].value);
      EXPECT_EQ(terms[i].has_key, t.terms[i].has_key);
    }
  }
}

TEST(ParseQueryBool, Table) {
  struct Case {
    const wchar_t* text;
    std::optional<bool> value;
  };
  // Only exact lower-case words and the digits 1 and 0 are accepted. Anything else gives no value,
  // which callers can tell apart from false.
  const Case cases[] = {
      {L"true", true},  {L"yes", true}, {L"1", true},          {L"false", false},
      {L"no", false},   {L"0", false},  {L"TRUE", std::nullopt}, {L" yes", std::nullopt},
      {L"", std::nullopt}, {L"2", std::nullopt},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::ParseQueryBool(t.text), t.value) << t.text;
}

TEST(ParseQueryByteSize, Table) {
  struct Case {
    const wchar_t* text;
    std::optional<std::uint64_t> bytes;
  };
  // Units are powers of 1024 in either letter case, and a remaining fraction is cut off, so "2.9"
  // gives 2. A blank may come before the number but not between number and unit. 17179869184 is
  // 2^34, and times 2^30 it no longer fits in 64 bits, so it gives no value instead of wrapping to
  // 0. The row just below that limit still passes.
  const Case cases[] = {
      {L"10k", 10240},
      {L"1.5MB", 1572864},
      {L"2m", 2097152},
      {L"2 kb", std::nullopt},  // the blank belongs to the rest
      {L" 5", 5},
      {L"512", 512},
      {L"7b", 7},
      {L"3Gb", 3221225472},
      {L"2.9", 2},
      {L"1e3", 1000},
      {L"0x10k", 16384},
      {L"-0", 0},
      {L"-1", std::nullopt},
      {L"17179869184g", std::nullopt},  // 2^64
      {L"17179869183.99g", 18446744073698813952ull},
      {L"1e400", std::nullopt},
      {L"inf", std::nullopt},
      {L"nan", std::nullopt},
      {L"k", std::nullopt},
      {L"", std::nullopt},
      {L"5tb", std::nullopt},
      {L"5\u00A0k", std::nullopt},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::ParseQueryByteSize(t.text), t.bytes) << t.text;
}

TEST(ParseQueryDuration, Table) {
  struct Case {
    const wchar_t* text;
    std::optional<double> seconds;
  };
  // A number without a unit counts as seconds, and both "m" and "min" multiply by 60. Unlike byte
  // sizes, negative values are accepted. "5h" fails because hours are not a known unit.
  const Case cases[] = {
      {L"250ms", 0.25},   {L"2m", 120.0},         {L"2min", 120.0},         {L"2MIN", 120.0},
      {L"-3s", -3.0},     {L"1.5", 1.5},          {L"5h", std::nullopt},    {L"", std::nullopt},
      {L"s", std::nullopt}, {L"1e400", std::nullopt}, {L"nan", std::nullopt}, {L"2 s", std::nullopt},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::ParseQueryDuration(t.text), t.seconds) << t.text;
}

TEST(PaletteQueryValues, NumbersDoNotFollowTheLocale) {
  // The test build makes this locale (decimal comma) under LOCPATH.
  const char* chosen = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // A null result means the locale is not available and the old one stays in force, so the checks
  // would prove nothing.
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // All three values are parsed while the comma locale is active. A parser that followed it would
  // stop at the dot in "1.5MB" and accept "1,5MB".
  const std::optional<std::uint64_t> bytes = vx::ui::ParseQueryByteSize(L"1.5MB");
  const std::optional<std::uint64_t> comma = vx::ui::ParseQueryByteSize(L"1,5MB");
  const std::optional<double> seconds = vx::ui::ParseQueryDuration(L"0.5s");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(bytes, std::optional<std::uint64_t>(1572864)) << chosen;
  EXPECT_EQ(comma, std::nullopt) << chosen;
  EXPECT_EQ(seconds, std::optional<double>(0.5)) << chosen;
}

}  // namespace
