// Font files, names, collections, matching and the system font list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/dwrite/dwrite.h"
#include "platform/dwrite/internal.h"
#include "tests/platform/dwrite/text_fixture.h"

namespace {

using dwrite_test::KnownFonts;

// Checks the font layer from names and file bytes up to matching: how a font's names become family
// and face, how collections list and match families, what a face reads from its tables, and how
// broken files fail. Most tests share the factory and collection from KnownFonts, where JetBrains
// Mono has index 0 and unscii 16 index 1, and they use these indices directly. NameCase pairs the
// names a font states with those it should be listed under. The last test uses the system
// collection instead, so JetBrains Mono has to be installed with its weights from 100 to 800.
struct NameCase {
  const wchar_t* family;
  const wchar_t* subfamily;
  const wchar_t* listedFamily;
  const wchar_t* faceName;
};

// Words for weight, width or slant stay in the face name, and the others move to the end of the
// family name. From "SemiBold Display", Display goes to the family and SemiBold stays, giving
// "Sans Display" and "SemiBold". If no style word is left, as with "16" or an empty subfamily, the
// face is called Regular.
TEST(DwriteFamilyNameRule, SubfamilyWordsThatAreNoStyleJoinTheFamily) {
  const NameCase cases[] = {
      {L"unscii", L"16", L"unscii 16", L"Regular"},
      {L"JetBrains Mono", L"Regular", L"JetBrains Mono", L"Regular"},
      {L"Serif", L"Bold Italic", L"Serif", L"Bold Italic"},
      {L"Sans", L"Condensed Bold", L"Sans", L"Condensed Bold"},
      {L"Sans", L"ExtraBold Italic", L"Sans", L"ExtraBold Italic"},
      {L"Sans", L"Caption", L"Sans Caption", L"Regular"},
      {L"Sans", L"SemiBold Display", L"Sans Display", L"SemiBold"},
      {L"Sans", L"", L"Sans", L"Regular"},
  };
  for (const NameCase& c : cases) {
    std::wstring family;
    std::wstring face;
    dwrite::SplitFamilyAndFace(c.family, c.subfamily, &family, &face);
    EXPECT_EQ(family, c.listedFamily) << vx::Utf16ToUtf8(c.subfamily);
    EXPECT_EQ(face, c.faceName) << vx::Utf16ToUtf8(c.subfamily);
  }
}

// Returns the names in index order, so a test can check the order of the collection as well. Each
// name is looked up by locale, because a font may carry its name in several languages.
std::vector<std::wstring> FamilyNames(const dwrite::FontCollection& collection) {
  std::vector<std::wstring> names;
  for (std::uint32_t i = 0; i < collection.GetFontFamilyCount(); ++i) {
    std::shared_ptr<dwrite::FontFamily> family;
    EXPECT_EQ(collection.GetFontFamily(i, &family), dwrite::kOk);
    std::shared_ptr<dwrite::LocalizedStrings> strings;
    EXPECT_EQ(family->GetFamilyNames(&strings), dwrite::kOk);
    std::uint32_t index = 0;
    bool exists = false;
    // Written en-us here and en-US in a later test; both spellings are found.
    EXPECT_EQ(strings->FindLocaleName(L"en-us", &index, &exists), dwrite::kOk);
    EXPECT_TRUE(exists);
    std::wstring name;
    EXPECT_EQ(strings->GetString(index, &name), dwrite::kOk);
    names.push_back(name);
  }
  return names;
}

TEST(DwriteMemoryFonts, CollectionListsFamiliesInAddedOrderUnderTheTypographicRule) {
  const auto& fonts = KnownFonts();
  EXPECT_EQ(FamilyNames(*fonts.collection), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii 16"}));
  std::uint32_t index = 0;
  bool exists = false;
  // The lookup ignores case but needs the whole listed name: "UNSCII 16" finds index 1, while
  // "unscii", the family name in the file itself, finds nothing.
  EXPECT_EQ(fonts.collection->FindFamilyName(L"UNSCII 16", &index, &exists), dwrite::kOk);
  EXPECT_TRUE(exists);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(fonts.collection->FindFamilyName(L"unscii", &index, &exists), dwrite::kOk);
  EXPECT_FALSE(exists);
}

// Each request gets the Regular face back, with simulations for what it lacks. Medium is close
// enough to need none, while Bold is emboldened. GetWeight still says Regular then, so code that
// wants to know whether text will look bold has to read the simulations too.
TEST(DwriteMemoryFonts, MatchingSimulatesWhatTheFamilyLacks) {
  struct Case {
    dwrite::FontWeight weight;
    dwrite::FontStyle style;
    dwrite::FontSimulations simulations;
  };
  const Case cases[] = {
      {dwrite::FontWeight::Regular, dwrite::FontStyle::Normal, dwrite::FontSimulations::None},
      {dwrite::FontWeight::Medium, dwrite::FontStyle::Normal, dwrite::FontSimulations::None},
      {dwrite::FontWeight::Bold, dwrite::FontStyle::Normal, dwrite::FontSimulations::Bold},
      {dwrite::FontWeight::Regular, dwrite::FontStyle::Italic, dwrite::FontSimulations::Oblique},
      {dwrite::FontWeight::Bold, dwrite::FontStyle::Italic,
       dwrite::FontSimulations::Bold | dwrite::FontSimulations::Oblique},
  };
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_EQ(KnownFonts().collection->GetFontFamily(0, &family), dwrite::kOk);
  for (const Case& c : cases) {
    std::shared_ptr<dwrite::Font> font;
    ASSERT_EQ(family->GetFirstMatchingFont(c.weight, dwrite::FontStretch::Normal, c.style, &font), dwrite::kOk);
    EXPECT_EQ(font->GetWeight(), dwrite::FontWeight::Regular);
    EXPECT_EQ(font->GetSimulations(), c.simulations) << static_cast<int>(c.weight);
  }
}

TEST(DwriteMemoryFonts, FaceReadsItsTablesAndLooksUpGlyphs) {
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_EQ(KnownFonts().collection->GetFontFamily(1, &family), dwrite::kOk);
  std::shared_ptr<dwrite::Font> font;
  ASSERT_EQ(family->GetFont(0, &font), dwrite::kOk);
  // unscii states weight class 0, which is no weight: it lists as regular.
  EXPECT_EQ(font->GetWeight(), dwrite::FontWeight::Regular);
  std::shared_ptr<dwrite::FontFace> face;
  ASSERT_EQ(font->CreateFontFace(&face), dwrite::kOk);
  dwrite::FontMetrics metrics;
  face->GetMetrics(&metrics);
  // The ascent fills the whole em and nothing lies below the baseline. With the line gap a line
  // takes 64 + 0 + 6 = 70 units, which at size 16 is 16 x 70 / 64 = 17.5.
  EXPECT_EQ(metrics.designUnitsPerEm, 64);
  EXPECT_EQ(metrics.ascent, 64);
  EXPECT_EQ(metrics.descent, 0);
  EXPECT_EQ(metrics.lineGap, 6);

  struct NameCase {
    dwrite::InformationalStringId id;
    bool exists;
    const wchar_t* text;
  };
  // The file has no typographic family name, so the listed name "unscii 16" can only come from
  // joining the two Win32 names by the rule tested above.
  const NameCase names[] = {
      {dwrite::InformationalStringId::Win32FamilyNames, true, L"unscii"},
      {dwrite::InformationalStringId::Win32SubfamilyNames, true, L"16"},
      {dwrite::InformationalStringId::FullName, true, L"unscii-16"},
      {dwrite::InformationalStringId::TypographicFamilyNames, false, L""},
  };
  for (const NameCase& c : names) {
    std::shared_ptr<dwrite::LocalizedStrings> strings;
    // Starts as the opposite of the expected value, so a call that never writes it fails the
    // check.
    bool exists = !c.exists;
    ASSERT_EQ(face->GetInformationalStrings(c.id, &strings, &exists), dwrite::kOk);
    EXPECT_EQ(exists, c.exists) << static_cast<int>(c.id);
    if (!exists) continue;
    std::uint32_t index = 0;
    bool found = false;
    strings->FindLocaleName(L"en-US", &index, &found);
    EXPECT_TRUE(found);
    std::wstring text;
    strings->GetString(index, &text);
    EXPECT_EQ(text, c.text);
  }

  // unscii draws Hebrew; JetBrains Mono does not.
  const std::uint32_t codePoints[] = {'H', 0x05D0};
  // 0x05D0 is the Hebrew letter alef. Glyph 0 stands for a missing character in a font, so
  // non-zero means that the face can draw it; the array starts at zero, so an entry left unwritten
  // fails as well.
  std::uint16_t glyphs[2] = {};
  ASSERT_EQ(face->GetGlyphIndices(codePoints, 2, glyphs), dwrite::kOk);
  EXPECT_NE(glyphs[0], 0);
  EXPECT_NE(glyphs[1], 0);
  std::shared_ptr<dwrite::FontFamily> mono;
  ASSERT_EQ(KnownFonts().collection->GetFontFamily(0, &mono), dwrite::kOk);
  std::shared_ptr<dwrite::Font> monoFont;
  ASSERT_EQ(mono->GetFont(0, &monoFont), dwrite::kOk);
  // Starts true, so the false expected for the Hebrew letter has to come from the call.
  bool has = true;
  ASSERT_EQ(monoFont->HasCharacter(0x05D0, &has), dwrite::kOk);
  EXPECT_FALSE(has);
  ASSERT_EQ(monoFont->HasCharacter('H', &has), dwrite::kOk);
  EXPECT_TRUE(has);
}

// Properties given along with a face reference win over what the file says: the file used above as
// the regular "unscii 16" is listed here as a bold font of the family "unscii".
TEST(DwriteMemoryFonts, FaceReferenceWithPropertiesOverridesTheNames) {
  const auto& factory = KnownFonts().factory;
  const std::vector<std::uint8_t> bytes = dwrite_test::ReadFile(dwrite_test::UnsciiPath());
  std::shared_ptr<dwrite::FontFile> file;
  ASSERT_EQ(factory->CreateInMemoryFontFileReference(bytes.data(), bytes.size(), &file), dwrite::kOk);
  std::shared_ptr<dwrite::FontFaceReference> reference;
  ASSERT_EQ(factory->CreateFontFaceReference(file, 0, dwrite::FontSimulations::Bold, &reference), dwrite::kOk);
  // Numbers are passed as text with an empty locale, names with a real one. The weight "700" comes
  // back below as FontWeight::Bold.
  const dwrite::FontProperty properties[] = {
      {dwrite::FontPropertyId::WeightStretchStyleFamilyName, L"unscii", L"en-US"},
      {dwrite::FontPropertyId::FullName, L"unscii-16 Bold", L"en-US"},
      {dwrite::FontPropertyId::WeightStretchStyleFaceName, L"Bold", L"en-US"},
      {dwrite::FontPropertyId::Weight, L"700", L""},
      {dwrite::FontPropertyId::Stretch, L"5", L""},
      {dwrite::FontPropertyId::Style, L"0", L""},
  };
  std::shared_ptr<dwrite::FontSetBuilder> builder;
  ASSERT_EQ(factory->CreateFontSetBuilder(&builder), dwrite::kOk);
  ASSERT_EQ(builder->AddFontFaceReference(reference, properties), dwrite::kOk);
  std::shared_ptr<dwrite::FontSet> set;
  ASSERT_EQ(builder->CreateFontSet(&set), dwrite::kOk);
  std::shared_ptr<dwrite::FontCollection> collection;
  ASSERT_EQ(factory->CreateFontCollectionFromFontSet(set, &collection), dwrite::kOk);
  // The given family name is used as it stands; the subfamily "16" in the file is not joined to
  // it.
  EXPECT_EQ(FamilyNames(*collection), std::vector<std::wstring>{L"unscii"});
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_EQ(collection->GetFontFamily(0, &family), dwrite::kOk);
  std::shared_ptr<dwrite::Font> font;
  // Asks for Regular on purpose. The set has a single font, so that one is returned, and its bold
  // simulation comes from the face reference and not from the matching.
  ASSERT_EQ(family->GetFirstMatchingFont(dwrite::FontWeight::Regular, dwrite::FontStretch::Normal,
                                         dwrite::FontStyle::Normal, &font),
            dwrite::kOk);
  EXPECT_EQ(font->GetWeight(), dwrite::FontWeight::Bold);
  EXPECT_EQ(font->GetSimulations(), dwrite::FontSimulations::Bold);
}

// Bad content does not show when the file object is made. Analyze succeeds too, but reports an
// unsupported file with no faces, and the error kFileFormat comes when the file is added to a set
// or a face is created from it.
TEST(DwriteFontFiles, BrokenFilesFailCleanly) {
  const auto& factory = KnownFonts().factory;
  const std::vector<std::uint8_t> whole = dwrite_test::ReadFile(dwrite_test::JetBrainsMonoPath());
  // Stops the test if the file is short or could not be read, since the slices below would then
  // run past its end.
  ASSERT_GT(whole.size(), 4096u);
  const std::string text = "This is plainly no font file at all.";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // A font file starts with a directory that points to its tables. The nine-tenths cut keeps this
  // directory while data at the end is gone, so looking at the header alone would not be enough to
  // refuse it.
  const Case cases[] = {
      {"header only", {whole.begin(), whole.begin() + 12}},
      {"first kilobyte", {whole.begin(), whole.begin() + 1024}},
      {"nine tenths", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 9 / 10)}},
      {"text", {text.begin(), text.end()}},
      {"zeros", std::vector<std::uint8_t>(4096, 0)},
  };
  for (const Case& c : cases) {
    std::shared_ptr<dwrite::FontFile> file;
    ASSERT_EQ(factory->CreateInMemoryFontFileReference(c.bytes.data(), c.bytes.size(), &file), dwrite::kOk);
    // Both outputs start with wrong values, so false and 0 have to be written by Analyze.
    bool supported = true;
    std::uint32_t faces = 7;
    ASSERT_EQ(file->Analyze(&supported, nullptr, nullptr, &faces), dwrite::kOk) << c.name;
    EXPECT_FALSE(supported) << c.name;
    EXPECT_EQ(faces, 0u) << c.name;
    std::shared_ptr<dwrite::FontSetBuilder> builder;
    ASSERT_EQ(factory->CreateFontSetBuilder(&builder), dwrite::kOk);
    EXPECT_EQ(builder->AddFontFile(file), dwrite::kFileFormat) << c.name;
    std::shared_ptr<dwrite::FontFaceReference> reference;
    // Making the reference does not report the bad file, so callers have to check the result of
    // CreateFontFace as well.
    ASSERT_EQ(factory->CreateFontFaceReference(file, 0, dwrite::FontSimulations::None, &reference), dwrite::kOk);
    std::shared_ptr<dwrite::FontFace> face;
    EXPECT_EQ(reference->CreateFontFace(&face), dwrite::kFileFormat) << c.name;
    EXPECT_EQ(face, nullptr);
  }
  std::shared_ptr<dwrite::FontFile> file;
  // Missing data, unlike bad data, is refused at once: first a valid pointer with length 0, then a
  // null pointer with length 10.
  EXPECT_EQ(factory->CreateInMemoryFontFileReference(whole.data(), 0, &file), dwrite::kInvalidArg);
  EXPECT_EQ(factory->CreateInMemoryFontFileReference(nullptr, 10, &file), dwrite::kInvalidArg);
}

TEST(DwriteFontFiles, FileByPathIsAnalysed) {
  const auto& factory = KnownFonts().factory;
  std::shared_ptr<dwrite::FontFile> file;
  // A path that does not exist already fails here, so there is no file object to analyse.
  EXPECT_EQ(factory->CreateFontFileReference(L"/nonexistent/font.ttf", &file), dwrite::kFileNotFound);
  ASSERT_EQ(factory->CreateFontFileReference(vx::Utf8ToUtf16(dwrite_test::UnsciiPath()), &file), dwrite::kOk);
  bool supported = false;
  dwrite::FontFileType type = dwrite::FontFileType::Unknown;
  std::uint32_t faces = 0;
  ASSERT_EQ(file->Analyze(&supported, &type, nullptr, &faces), dwrite::kOk);
  EXPECT_TRUE(supported);
  EXPECT_EQ(type, dwrite::FontFileType::TrueType);
  EXPECT_EQ(faces, 1u);
}

TEST(DwriteSystemFonts, ListsTheInstalledMonospaceFamilyWithItsBoldFace) {
  std::shared_ptr<dwrite::FontCollection> system;
  ASSERT_EQ(KnownFonts().factory->GetSystemFontCollection(&system, /*checkForUpdates=*/true), dwrite::kOk);
  std::uint32_t index = 0;
  bool exists = false;
  // The name is given in lower case and still found. The test stops if the family is not
  // installed, because index would then mean nothing.
  ASSERT_EQ(system->FindFamilyName(L"jetbrains mono", &index, &exists), dwrite::kOk);
  ASSERT_TRUE(exists);
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_EQ(system->GetFontFamily(index, &family), dwrite::kOk);
  EXPECT_GE(family->GetFontCount(), 2u);
  std::shared_ptr<dwrite::Font> bold;
  ASSERT_EQ(family->GetFirstMatchingFont(dwrite::FontWeight::Bold, dwrite::FontStretch::Normal,
                                         dwrite::FontStyle::Normal, &bold),
            dwrite::kOk);
  EXPECT_EQ(bold->GetWeight(), dwrite::FontWeight::Bold);
  // This family has a real bold face, so Bold is matched without simulation, unlike in the
  // in-memory collection above.
  EXPECT_EQ(bold->GetSimulations(), dwrite::FontSimulations::None);
  std::shared_ptr<dwrite::FontFace> face;
  ASSERT_EQ(bold->CreateFontFace(&face), dwrite::kOk);
  EXPECT_EQ(dwrite_test::FamilyOf(*face), L"JetBrains Mono");

  // The family has every weight from 100 to 800.
  struct WeightCase {
    int asked;
    int matched;
  };
  // The first three weights lie halfway between two faces, so distance alone cannot decide: 450
  // and 550 go up to 500 and 600, while 350 goes down to 300. 900 is above the heaviest face and
  // falls back to 800, and 400 is met exactly.
  const WeightCase weights[] = {{450, 500}, {550, 600}, {350, 300}, {900, 800}, {400, 400}};
  for (const WeightCase& c : weights) {
    std::shared_ptr<dwrite::Font> font;
    ASSERT_EQ(family->GetFirstMatchingFont(static_cast<dwrite::FontWeight>(c.asked), dwrite::FontStretch::Normal,
                                           dwrite::FontStyle::Normal, &font),
              dwrite::kOk);
    EXPECT_EQ(static_cast<int>(font->GetWeight()), c.matched) << c.asked;
    EXPECT_EQ(font->GetStyle(), dwrite::FontStyle::Normal);
    // Holds for 900 too: the 800 face is used as it is, with no emboldening to make up the
    // difference.
    EXPECT_EQ(font->GetSimulations(), dwrite::FontSimulations::None) << c.asked;
  }
}

}  // namespace
