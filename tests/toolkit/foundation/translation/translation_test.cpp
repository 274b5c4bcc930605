// Translate and its suffix handling, pseudo-localisation, formatting,
// plurals and protected terms.
#include "toolkit/foundation/translation/translation.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace vx::ui {
namespace {

std::vector<std::wstring> g_hook_calls;

// Marks the core it was given, so tests see exactly what was translated.
std::wstring MarkingHook(std::wstring_view core) {
  g_hook_calls.emplace_back(core);
  return L"<" + std::wstring(core) + L">";
}

// Upper-cases ASCII letters: protected terms stand out by keeping their case.
std::wstring UpperHook(std::wstring_view core) {
  std::wstring out(core);
  for (wchar_t& unit : out) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return out;
}

class Translation : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    SetTranslateHook(nullptr);
    SetPseudoLocaleMode(kPseudoLocaleOff);
    SetLanguage(L"auto");
    g_hook_calls.clear();
  }
};

TEST_F(Translation, EnglishPassesThroughUntouched) {
  SetTranslateHook(MarkingHook);
  for (const wchar_t* text : {L"&Open\tCtrl+O", L"Items  (12)", L"", L"{0}"}) {
    EXPECT_EQ(Translate(text), text);
  }
  EXPECT_TRUE(g_hook_calls.empty());
}

TEST_F(Translation, EmptyTextNeverReachesTheHook) {
  SetLanguage(L"fr");
  SetTranslateHook(MarkingHook);
  EXPECT_EQ(Translate(L""), L"");
  EXPECT_TRUE(g_hook_calls.empty());
}

TEST_F(Translation, CoreAndSuffixes) {
  SetLanguage(L"fr");
  SetTranslateHook(MarkingHook);
  const struct {
    std::wstring text;
    std::wstring result;
  } cases[] = {
      {L"&Open\tCtrl+O", L"&<Open>\tCtrl+O"},
      {L"Items  (12)", L"<Items>  (12)"},
      {L"Items  (x)", L"<Items  (x)>"},
      {L"Name \u25B2", L"<Name> \u25B2"},
      {L"Name \u25BC", L"<Name> \u25BC"},
      {L"Name  (3) \u25B2", L"<Name>  (3) \u25B2"},
      {L"\tCtrl+S", L"<>\tCtrl+S"},
      {L"&", L"&<>"},
      {L"A & B", L"<A & B>"},
      {L"Go  (", L"<Go  (>"},                  // no unit after the parenthesis
      {L"A  (x)  (2)", L"<A  (x)  (2)>"},      // only the first "  (" counts
      {L"\u25B2", L"<\u25B2>"},
      {L"Name\u25B2", L"<Name\u25B2>"},
      {L"&Sort \u25BC\tF5", L"&<Sort> \u25BC\tF5"},
      {L"Go\tAlt+G\tor F9", L"<Go>\tAlt+G\tor F9"},  // the shortcut runs from the first TAB
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.text), c.result) << c.text.size();
  // A text that stops at the parenthesis while a digit follows it in memory.
  const std::wstring_view longer = L"Go  (1)";
  EXPECT_EQ(Translate(longer.substr(0, 5)), L"<Go  (>");
}

TEST_F(Translation, PseudoLocalisation) {
  const struct {
    int mode;
    std::wstring text;
    std::wstring result;
  } cases[] = {
      {1, L"Save\tCtrl+S", L"\u0160\u00E0\u1E7D\u00E9\tCtrl+S"},
      {2, L"&File", L"&[\u0191\u00EE\u013C\u00E9 \u00B7\u00B7]"},
      {2, L"123", L"[123]"},
      {2, L"Items  (12)", L"[\u00CE\u0163\u00E9\u1E3F\u0161 \u00B7\u00B7]  (12)"},
      {7, L"\u00E9", L"[\u00E9 \u00B7]"},  // a non-ASCII letter is kept but counted
  };
  for (const auto& c : cases) {
    SetPseudoLocaleMode(c.mode);
    EXPECT_EQ(Translate(c.text), c.result) << c.text.size();
  }
  // A one-unit label that is part of a longer text: the unit before it is not
  // taken for the space of a sort arrow.
  SetPseudoLocaleMode(1);
  const std::wstring around = L" \u25B2";
  EXPECT_EQ(Translate(std::wstring_view(around).substr(1)), L"\u25B2");
}

TEST_F(Translation, HookResultIsPseudoLocalised) {
  SetTranslateHook(MarkingHook);
  SetPseudoLocaleMode(1);
  EXPECT_EQ(Translate(L"Go"), L"<\u011E\u00F6>");
}

TEST_F(Translation, PseudoLetterTable) {
  EXPECT_EQ(PseudoLocalize(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1),
            L"\u00C5\u0181\u00C7\u010E\u00C9\u0191\u011E\u0124\u00CE\u0134\u0136\u013B\u1E3E"
            L"\u00D1\u00D6\u00DE\u01EA\u0158\u0160\u0162\u00DB\u1E7C\u0174\u1E8A\u00DD\u017D");
  EXPECT_EQ(PseudoLocalize(L"abcdefghijklmnopqrstuvwxyz", 1),
            L"\u00E0\u0180\u00E7\u00F0\u00E9\u0192\u011F\u0125\u00EE\u0135\u0137\u013C\u1E3F"
            L"\u00F1\u00F6\u00FE\u01EB\u0159\u0161\u0163\u00FB\u1E7D\u0175\u1E8B\u00FD\u017E");
  EXPECT_EQ(PseudoLocalize(L"Hi", 0), L"Hi");
  EXPECT_EQ(PseudoLocalize(L"", 2), L"");
  // 1 letter gives 1 dot, 5 give 2, 6 give 3.
  EXPECT_EQ(PseudoLocalize(L"a", 2), L"[\u00E0 \u00B7]");
  EXPECT_EQ(PseudoLocalize(L"aaaaa", 2), L"[\u00E0\u00E0\u00E0\u00E0\u00E0 \u00B7\u00B7]");
  EXPECT_EQ(PseudoLocalize(L"aaaaaa", 2), L"[\u00E0\u00E0\u00E0\u00E0\u00E0\u00E0 \u00B7\u00B7\u00B7]");
}

TEST_F(Translation, Format) {
  const struct {
    std::wstring pattern;
    std::vector<std::wstring_view> args;
    std::wstring result;
  } cases[] = {
      {L"{0} of {1}", {L"3"}, L"3 of {1}"},
      {L"{}", {L"x"}, L"{}"},
      {L"{12", {L"x"}, L"{12"},
      {L"{0}{0}-{1}", {L"a", L"b"}, L"aa-b"},
      {L"{00}", {L"a"}, L"a"},
      {L"{99999999999999999999999}", {L"a"}, L"{99999999999999999999999}"},
      {L"{10}", {L"a"}, L"{10}"},
      {L"{{0}}", {L"a"}, L"{a}"},
      {L"{0", {L"a"}, L"{0"},
      {L"{0x", {L"a"}, L"{0x"},  // digits not closed by a brace
      {L"{0}", {}, L"{0}"},
      {L"{1}", {L"a", L"{0}"}, L"{0}"},  // arguments are not scanned again
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateAndFormat(c.pattern, c.args.data(), c.args.size()), c.result) << c.pattern.size();
  }
  EXPECT_EQ(TranslateAndFormat(L"{1}, {0}", {L"a", L"b"}), L"b, a");
}

TEST_F(Translation, FormatArgumentsStayUntranslated) {
  SetPseudoLocaleMode(1);
  EXPECT_EQ(TranslateAndFormat(L"a {0}", {L"b"}), L"\u00E0 b");
}

TEST_F(Translation, Plural) {
  const struct {
    std::uint64_t count;
    std::wstring result;
  } cases[] = {{1, L"1 file"}, {0, L"0 files"}, {2, L"2 files"}, {18446744073709551615ULL, L"18446744073709551615 files"}};
  for (const auto& c : cases) EXPECT_EQ(TranslatePlural(c.count, L"{0} file", L"{0} files"), c.result);
}

TEST_F(Translation, KeepingTerms) {
  SetLanguage(L"de");
  SetTranslateHook(UpperHook);
  const struct {
    std::wstring text;
    std::vector<std::wstring_view> terms;
    std::wstring result;
  } cases[] = {
      {L"Open Foo.txt", {L"Foo"}, L"OPEN Foo.TXT"},
      {L"Open Foobar", {L"Foo"}, L"OPEN FOOBAR"},
      {L"Open foo.txt", {L"Foo"}, L"OPEN FOO.TXT"},  // terms match exactly
      {L"Open _Foo", {L"Foo"}, L"OPEN _FOO"},
      {L"Foo and Foo", {L"Foo"}, L"Foo AND Foo"},
      {L"Foo Bar x", {L"Foo", L"Foo Bar"}, L"Foo Bar X"},        // the longest term wins
      {L"save a.txt", {L".txt", L""}, L"SAVE A.txt"},             // an edge that is no word unit
      {L"", {L"Foo"}, L""},
      {L"plain", {}, L"PLAIN"},
      // A "{0}" the user wrote is kept as text, not replaced by the first term.
      {L"Use {0} with Foo", {L"Foo"}, L"USE {0} WITH Foo"},
      {L"{1}{0} Foo", {L"Foo"}, L"{1}{0} Foo"},
      {L"{x} Foo", {L"Foo"}, L"{X} Foo"},
      {L"{Foo}", {L"Foo"}, L"{Foo}"},
      {L"say {0}", {L"Foo"}, L"SAY {0}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateKeepingTerms(c.text, c.terms), c.result) << c.text.size();
  }
}

TEST_F(Translation, KeepingTermsHidesTermsFromTheHook) {
  SetLanguage(L"de");
  SetTranslateHook(MarkingHook);
  const std::wstring_view terms[] = {L"Foo"};
  EXPECT_EQ(TranslateKeepingTerms(L"Open Foo or {0}", terms), L"<Open Foo or {0}>");
  ASSERT_EQ(g_hook_calls.size(), 1u);
  EXPECT_EQ(g_hook_calls[0], L"Open {0} or {1}");
  // A term met twice keeps its first index.
  EXPECT_EQ(TranslateKeepingTerms(L"Foo or Foo", terms), L"<Foo or Foo>");
  ASSERT_EQ(g_hook_calls.size(), 2u);
  EXPECT_EQ(g_hook_calls[1], L"{0} or {0}");
}

TEST_F(Translation, WholeWord) {
  const struct {
    std::wstring text;
    std::size_t pos;
    std::size_t length;
    bool whole;
  } cases[] = {
      {L"a Foo b", 2, 3, true}, {L"aFoo", 1, 3, false}, {L"Foo1", 0, 3, false}, {L"Foo_", 0, 3, false},
      {L"x.txt", 1, 4, true},   {L"Foo", 0, 3, true},   {L"Foo", 1, 5, false},  {L"Foo", 0, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWholeWordAt(c.text, c.pos, c.length), c.whole) << c.text << c.pos;
}

}  // namespace
}  // namespace vx::ui
