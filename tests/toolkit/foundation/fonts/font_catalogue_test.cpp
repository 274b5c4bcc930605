// Tests of the font catalogue. Its state is process-wide and its embedded
// store is built once, so every test here runs in its own process.
#include "toolkit/foundation/fonts/font_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "platform/win32/gdi.h"
#include "tests/support/checkout.h"

namespace {

// Drives the font catalogue through its public functions and compares the answers with known font
// files. Two kinds of state are covered: the embedded store, filled from numbered resources and
// registered bytes, and the installed-family list, which comes from an override or from a
// replaceable system source. Tests of the embedded store set the font sources and register fonts
// first, because the first lookup ends registration. Tests of the installed list swap in a
// counting source to see when the system is really asked. The last tests cover name-list
// revisions, sorting and aliases, which need no font at all.
std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The function-local static reads the file on the first call, and later calls share that one
// buffer. Callers can therefore take data() and size() from separate calls and still describe the
// same bytes.
const std::vector<char>& JetBrainsMono() {
  static const std::vector<char> bytes =
      ReadBytes("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf");
  return bytes;
}

// The unscii faces as the resources the catalogue names "unscii", and
// JetBrains Mono registered as bytes.
void RegisterKnownFonts() {
  // Memory-only sources keep fonts installed on the machine out of the results. The ASSERT macros
  // below return from this helper only, which is why it has to return void.
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  const std::vector<char> unscii = ReadBytes(vesk_test::CheckoutPath("content/fonts/unscii-16.ttf"));
  ASSERT_FALSE(unscii.empty());
  ASSERT_FALSE(JetBrainsMono().empty());
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 305, unscii.data(), unscii.size()));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 306, unscii.data(), unscii.size()));
  ASSERT_TRUE(vx::ui::RegisterEmbeddedFont(JetBrainsMono().data(), JetBrainsMono().size()));
}

// The family of a collection by name, with its fonts.
std::vector<std::shared_ptr<dwrite::Font>> FontsOf(const dwrite::FontCollection& collection, const wchar_t* name) {
  // A missing family and a failed call both end in an empty vector, so callers detect either by
  // checking the size.
  std::uint32_t index = 0;
  bool exists = false;
  std::vector<std::shared_ptr<dwrite::Font>> fonts;
  if (dwrite::Failed(collection.FindFamilyName(name, &index, &exists)) || !exists) return fonts;
  std::shared_ptr<dwrite::FontFamily> family;
  if (dwrite::Failed(collection.GetFontFamily(index, &family))) return fonts;
  for (std::uint32_t i = 0; i < family->GetFontCount(); ++i) {
    std::shared_ptr<dwrite::Font> font;
    if (dwrite::Succeeded(family->GetFont(i, &font))) fonts.push_back(font);
  }
  return fonts;
}

// The source is handed over as a plain function pointer, so the count has to live outside the
// function. Tests compare it with absolute values and rely on it starting at 0.
int g_system_queries = 0;
std::vector<std::wstring> CountedSystemFamilies() {
  ++g_system_queries;
  // The names are unsorted and one is repeated on purpose: the catalogue has to return DejaVu
  // Sans, then a single Noto Sans.
  return {L"Noto Sans", L"DejaVu Sans", L"Noto Sans"};
}

TEST(FontCatalogue, RegistrationIsRefusedForEmptyDataAndAfterFirstUse) {
  const char byte = 0;
  // Null data with a size and real data with size 0 are refused separately, so neither check can
  // stand in for the other.
  EXPECT_FALSE(vx::ui::RegisterEmbeddedFont(nullptr, 10));
  EXPECT_FALSE(vx::ui::RegisterEmbeddedFont(&byte, 0));
  RegisterKnownFonts();
  // This lookup is the first use of the store. It has to stay before the last registration, which
  // is refused because of it.
  EXPECT_TRUE(vx::ui::HasFontFamily(L"JetBrains Mono"));
  EXPECT_FALSE(vx::ui::RegisterEmbeddedFont(JetBrainsMono().data(), JetBrainsMono().size()));
}

TEST(FontCatalogue, FamiliesResolveByCaseAndAlias) {
  RegisterKnownFonts();
  // This list is sorted without regard to case, so "JetBrains Mono" comes before "unscii". The
  // collection order checked further down is the reverse.
  EXPECT_EQ(vx::ui::FontFamilyNames(), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  // The two VGA names are aliases that lead to "unscii". "Satoshi" is an alias too, but it leads
  // to "Urbanist", which is not embedded here, so the answer is false.
  const struct {
    const wchar_t* name;
    bool embedded;
  } cases[] = {
      {L"unscii", true},
      {L"UNSCII", true},
      {L"Perfect DOS VGA 437 Win", true},
      {L"pxplus ibm vga 8x16", true},
      {L"jetbrains mono", true},
      {L"unscii 16", false},
      {L"Satoshi", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vx::ui::HasFontFamily(c.name), c.embedded) << c.name;
  }
  EXPECT_NE(vx::ui::EmbeddedFontCollection(), nullptr);
  // Collection order: the resources, then the registered bytes.
  EXPECT_EQ(vx::ui::EmbeddedFontFamilyNames(), (std::vector<std::wstring>{L"unscii", L"JetBrains Mono"}));
  // With an empty installed list, the alias below can be found only through the embedded store.
  vx::ui::SetInstalledFontFamiliesOverride(std::vector<std::wstring>{});
  EXPECT_TRUE(vx::ui::IsFontFamilyAvailable(L"Perfect DOS VGA 437 Win"));
}

TEST(FontCatalogue, CoverageReportsTheFirstMissingCodePoint) {
  RegisterKnownFonts();
  // Text is read as UTF-16 units. The pair D83D DE00 is joined to 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, while a D83D without its second half is reported as itself. An unknown family gives
  // false with 0 missing, so a 0 alone does not mean the text is covered. The literals are split
  // before "b" because a hex escape would otherwise swallow that letter.
  const struct {
    const wchar_t* family;
    std::wstring text;
    bool covered;
    std::uint32_t missing;
  } cases[] = {
      {L"unscii", L"Hi", true, 0},
      {L"unscii", L"", true, 0},
      {L"unscii", L"\t\r\n", true, 0},
      {L"unscii", L"a\x4E00" L"b", false, 0x4E00},
      {L"unscii", L"a\xD83D\xDE00", false, 0x1F600},
      {L"unscii", L"\xD83D" L"b", false, 0xD83D},
      {L"Perfect DOS VGA 437 Win", L"Hi", true, 0},
      {L"JetBrains Mono", L"\x4E00", false, 0x4E00},
      {L"No Such Family", L"Hi", false, 0},
      {L"", L"Hi", false, 0},
  };
  for (const auto& c : cases) {
    // The start value 77 is expected by no case, so a call that left the output unwritten would
    // fail, even where the text is covered.
    std::uint32_t missing = 77;
    EXPECT_EQ(vx::ui::EmbeddedFamilyCoversText(c.family, c.text, &missing), c.covered) << c.family;
    EXPECT_EQ(missing, c.missing) << c.family;
  }
  // The tab, line-end and empty-text rule holds without an output too.
  EXPECT_TRUE(vx::ui::EmbeddedFamilyCoversText(L"unscii", L"\t", nullptr));
}

// Resources 301 to 304 are whole font files under their own names; 305 and
// 306 are the regular and the emboldened "unscii" faces whatever their files
// hold. Here 306 holds JetBrains Mono, so the coverage check can tell the
// regular face from the bold one.
TEST(FontCatalogue, ResourcesAreAddedWholeOrAsTheUnsciiFaces) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  const std::vector<char> unscii = ReadBytes(vesk_test::CheckoutPath("content/fonts/unscii-16.ttf"));
  const std::vector<char> italic = ReadBytes("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Italic.ttf");
  ASSERT_FALSE(unscii.empty());
  ASSERT_FALSE(italic.empty());
  ASSERT_FALSE(JetBrainsMono().empty());
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 301, JetBrainsMono().data(), JetBrainsMono().size()));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 304, italic.data(), italic.size()));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 305, unscii.data(), unscii.size()));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 306, JetBrainsMono().data(), JetBrainsMono().size()));

  // Resource 301 comes before 305, so JetBrains Mono leads here. 302 and 303 are not registered,
  // and the gap does not stop the later ones from loading.
  EXPECT_EQ(vx::ui::EmbeddedFontFamilyNames(), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  const std::shared_ptr<dwrite::FontCollection> collection = vx::ui::EmbeddedFontCollection();
  ASSERT_NE(collection, nullptr);
  // The two fonts are the regular face from 301 and the italic from 304. The same regular bytes in
  // 306 do not make a third, since they are filed under "unscii".
  EXPECT_EQ(FontsOf(*collection, L"JetBrains Mono").size(), 2u);
  const std::vector<std::shared_ptr<dwrite::Font>> faces = FontsOf(*collection, L"unscii");
  ASSERT_EQ(faces.size(), 2u);
  int bold = 0;
  for (const auto& face : faces) {
    const bool heavy = face->GetWeight() == dwrite::FontWeight::Bold;
    // Bold weight and simulated bold have to occur together: the bold face is made by emboldening,
    // and the regular one must carry no simulation.
    EXPECT_EQ(dwrite::HasSimulation(face->GetSimulations(), dwrite::FontSimulations::Bold), heavy);
    if (heavy) ++bold;
    else EXPECT_EQ(face->GetWeight(), dwrite::FontWeight::Regular);
  }
  EXPECT_EQ(bold, 1);
  // U+01A0 is in JetBrains Mono only: the check reads the regular face.
  std::uint32_t missing = 0;
  EXPECT_FALSE(vx::ui::EmbeddedFamilyCoversText(L"unscii", L"\x01A0", &missing));
  EXPECT_EQ(missing, 0x1A0u);
}

TEST(FontCatalogue, NothingRegisteredGivesNoCollection) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  EXPECT_EQ(vx::ui::EmbeddedFontCollection(), nullptr);
  EXPECT_TRUE(vx::ui::FontFamilyNames().empty());
  EXPECT_FALSE(vx::ui::HasFontFamily(L"unscii"));
  // The 5 has to be overwritten with 0, which shows that the output is written even when there is
  // no collection to search.
  std::uint32_t missing = 5;
  EXPECT_FALSE(vx::ui::EmbeddedFamilyCoversText(L"unscii", L"a", &missing));
  EXPECT_EQ(missing, 0u);
}

TEST(FontCatalogue, OverrideIsSortedWithoutDuplicatesAndResetRestoresTheSystem) {
  vx::ui::SetSystemFamilySource(&CountedSystemFamilies);
  vx::ui::SetInstalledFontFamiliesOverride(
      std::vector<std::wstring>{L"Zeta", L"alpha", L"Beta", L"alpha", L"Urbanist"});
  EXPECT_EQ(vx::ui::ListInstalledFontFamilies(),
            (std::vector<std::wstring>{L"alpha", L"Beta", L"Urbanist", L"Zeta"}));
  // Still 0: while an override is set, listing the families does not reach the system source.
  EXPECT_EQ(g_system_queries, 0);
  EXPECT_TRUE(vx::ui::IsFontFamilyAvailable(L"ZETA"));
  // Installed names are taken as written: no alias maps onto them.
  EXPECT_FALSE(vx::ui::IsFontFamilyAvailable(L"Satoshi"));
  // An empty optional removes the override, whereas an empty vector would be an override with no
  // families.
  vx::ui::SetInstalledFontFamiliesOverride(std::nullopt);
  EXPECT_EQ(vx::ui::ListInstalledFontFamilies(), (std::vector<std::wstring>{L"DejaVu Sans", L"Noto Sans"}));
  EXPECT_FALSE(vx::ui::IsFontFamilyAvailable(L"Zeta"));
  EXPECT_FALSE(vx::ui::IsFontFamilyAvailable(L""));
}

TEST(FontCatalogue, SystemIsQueriedOnlyAfterTheGenerationMoves) {
  vx::ui::SetSystemFamilySource(&CountedSystemFamilies);
  const std::uint64_t before = vx::ui::FontGeneration();
  // The first call queries the source and the second is answered from the kept list, so the count
  // stops at 1.
  vx::ui::ListInstalledFontFamilies();
  vx::ui::ListInstalledFontFamilies();
  EXPECT_EQ(g_system_queries, 1);
  vx::ui::BumpFontGeneration();
  EXPECT_EQ(vx::ui::FontGeneration(), before + 1);
  // After the bump this availability check does the one new query, and the listing after it reuses
  // the result. That makes 2 in all, not 3.
  EXPECT_TRUE(vx::ui::IsFontFamilyAvailable(L"noto sans"));
  vx::ui::ListInstalledFontFamilies();
  EXPECT_EQ(g_system_queries, 2);
}

TEST(FontCatalogue, SystemFamiliesComeFromTheEngine) {
  // System sources are switched on here, so this test needs JetBrains Mono installed on the
  // machine.
  dwrite::SetFontSources(dwrite::FontSources::MemoryAndSystem);
  const std::vector<std::wstring> names = vx::ui::SystemFontFamilyNames();
  EXPECT_NE(std::find(names.begin(), names.end(), L"JetBrains Mono"), names.end());
}

TEST(FontCatalogue, FontNameListRevisesOnlyOnChange) {
  EXPECT_EQ(vx::ui::FontGeneration(), 1u);
  EXPECT_EQ(vx::ui::FontNameListRevision(), 1u);
  // Each list is compared with the current one only. Setting the empty list at the start keeps
  // revision 1, and going back to {"a", "b"} at the end gives 5, not its earlier 2.
  const struct {
    std::vector<std::string> names;
    std::uint64_t revision;
  } steps[] = {
      {{}, 1}, {{"a", "b"}, 2}, {{"a", "b"}, 2}, {{"a", "c"}, 3}, {{"a"}, 4}, {{"a", "b"}, 5},
  };
  for (const auto& step : steps) {
    vx::ui::SetFontNameList(step.names);
    EXPECT_EQ(vx::ui::FontNameList(), step.names);
    EXPECT_EQ(vx::ui::FontNameListRevision(), step.revision);
  }
}

TEST(FontCatalogue, FamilyNameOrderIgnoresCaseAndPutsPrefixesFirst) {
  std::vector<std::wstring> names{L"b", L"Ab", L"a", L"B", L"ab", L"a"};
  vx::ui::SortFamilyNames(names);
  // Six names become five: only the exact repeat of "a" goes. "Ab" and "ab" both stay, and so do
  // "b" and "B". The checks below ignore case, so they do not fix which spelling of a pair comes
  // first.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_TRUE(vx::ui::FamilyNamesEqual(names[0], L"a"));
  EXPECT_TRUE(vx::ui::FamilyNamesEqual(names[1], L"ab"));
  EXPECT_TRUE(vx::ui::FamilyNamesEqual(names[2], L"AB"));
  EXPECT_TRUE(vx::ui::FamilyNamesEqual(names[3], L"b"));
  EXPECT_TRUE(vx::ui::FamilyNamesEqual(names[4], L"B"));
  EXPECT_EQ(vx::ui::ResolveFontFamily(L"SATOSHI"), L"Urbanist");
  // A known family comes back in its catalogue spelling, and an unknown name is returned as given.
  EXPECT_EQ(vx::ui::ResolveFontFamily(L"urbanist"), L"Urbanist");
  EXPECT_EQ(vx::ui::ResolveFontFamily(L"UNSCII"), L"unscii");
  EXPECT_EQ(vx::ui::ResolveFontFamily(L"Other"), L"Other");
}

}  // namespace

