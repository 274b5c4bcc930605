// Tests of the private font files: list normalisation, the merged private
// collection and its generation. Each test runs in its own process.
#include "toolkit/foundation/fonts/private_fonts.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/utf.h"
#include "platform/dwrite/dwrite.h"
#include "tests/support/checkout.h"
#include "toolkit/foundation/fonts/font_catalogue.h"

namespace {

namespace fs = std::filesystem;

// Writes small font files to a temporary directory, hands their paths to the private font lists
// and checks the collection built from them. The helpers derive special files from one real font:
// one without a readable name and one holding two faces. The fixture creates the files before each
// test that uses it and removes them afterwards. Paths go through normalisation first, then the
// primary and secondary lists are merged, and a generation number moves only when a normalised
// list changes.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the file is complete before anything opens it.
void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A font whose name table is hidden (its tag renamed), so its face has no
// family name of its own.
std::vector<char> Nameless(std::vector<char> font) {
  // Bytes 4 and 5 of the font header hold the table count, high byte first: 00 0F means 15. The
  // casts to unsigned char stop a byte of 0x80 or more from being sign-extended.
  const std::uint16_t tables = static_cast<std::uint16_t>((static_cast<unsigned char>(font[4]) << 8) |
                                                          static_cast<unsigned char>(font[5]));
  for (std::size_t i = 0; i < tables; ++i) {
    // Table records follow the 12-byte header, 16 bytes each, with the tag first. Record 2
    // therefore starts at byte 44.
    char* tag = font.data() + 12 + 16 * i;
    // Both tags are four bytes long, so no table moves and the offsets in the file remain right.
    if (std::memcmp(tag, "name", 4) == 0) std::memcpy(tag, "zzzz", 4);
  }
  return font;
}

std::uint32_t BigEndian32(const char* at) {
  // Reading through unsigned char keeps high bytes positive before the shifts. The bytes 00 01 02
  // 03 give 0x00010203.
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

void PutBigEndian32(char* at, std::uint32_t value) {
  // The shifts run 24, 16, 8, 0, so the highest byte is stored first, matching BigEndian32.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (24 - 8 * i));
}

// A font collection file holding the font twice: a 'ttcf' header, then each
// copy with its table offsets moved to where the copy lies.
std::vector<char> TwoFaceCollection(const std::vector<char>& font) {
  // 12 fixed bytes plus one 4-byte offset for each of the two fonts, 20 in all.
  const std::uint32_t header = 12 + 4 * 2;
  std::vector<char> out(header);
  // After the tag come version 1.0 and a font count of 2, both big-endian. The length is given
  // explicitly because the literal contains zero bytes.
  std::memcpy(out.data(), "ttcf\0\1\0\0\0\0\0\2", 12);
  const std::uint16_t tables = static_cast<std::uint16_t>((static_cast<unsigned char>(font[4]) << 8) |
                                                          static_cast<unsigned char>(font[5]));
  for (int copy = 0; copy < 2; ++copy) {
    // Taken before the copy is appended, so it is the place where the copy will start: 20 for the
    // first, 20 plus the font size for the second.
    const auto at = static_cast<std::uint32_t>(out.size());
    PutBigEndian32(out.data() + 12 + 4 * copy, at);
    out.insert(out.end(), font.begin(), font.end());
    for (std::size_t i = 0; i < tables; ++i) {
      // The offset field lies 8 bytes into the record, after tag and checksum. The pointer is
      // taken from out.data() after the insert, since growing the vector may move its storage.
      char* offset = out.data() + at + 12 + 16 * i + 8;
      // Offsets in a collection count from the start of the whole file, not of the single font. A
      // table at 300 in the font is at 320 in the first copy.
      PutBigEndian32(offset, BigEndian32(offset) + at);
    }
  }
  return out;
}

class PrivateFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    // The process id keeps tests that run at the same time in separate processes from sharing, or
    // deleting, one another's files.
    dir_ = fs::temp_directory_path() / ("private-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "Sub");
    const std::vector<char> unscii = ReadBytes(fs::path(vesk_test::CheckoutPath("content/fonts/unscii-16.ttf")));
    // A fatal failure in SetUp skips the test body, but TearDown still runs and removes the
    // directory.
    ASSERT_FALSE(unscii.empty());
    WriteBytes(dir_ / "Sub" / "Mixed-Case.TTF", unscii);
    WriteBytes(dir_ / "nameless.ttf", Nameless(unscii));
    WriteBytes(dir_ / "two.ttc", TwoFaceCollection(unscii));
    // The extension is right but the content is not a font, so a loader that went by the name
    // alone would be caught out.
    std::ofstream(dir_ / "notes.ttf") << "not a font";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::wstring Path(const std::string& relative) const { return vx::PathToUtf16(dir_ / relative); }
  fs::path dir_;
};

// A macro rather than a constant, because adjacent string literals are joined only at compile
// time.
#define JETBRAINS_MONO_DIR L"/usr/share/fonts/truetype/jetbrains-mono/"
const wchar_t kJetBrainsMono[] = JETBRAINS_MONO_DIR L"JetBrainsMono-Regular.ttf";

TEST(PrivateFontKeys, NormalisedDistinctAndBounded) {
  // In the first case four spellings of one path collapse into a single key, the empty path is
  // dropped, and "A.ttf" stays because letter case counts. Keys keep the order in which they first
  // appear.
  const struct {
    std::vector<std::wstring> paths;
    std::vector<std::wstring> keys;
  } cases[] = {
      {{L"/f/a.ttf", L"/f/./a.ttf", L"/f//a.ttf", L"/f/x/../a.ttf", L"", L"/f/A.ttf"}, {L"/f/a.ttf", L"/f/A.ttf"}},
      {{L"rel/../b.otf", L"b.otf"}, {L"b.otf"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::ui::NormalizeFontFileList(c.paths, 64), c.keys);
  std::vector<std::wstring> seventy;
  for (int i = 0; i < 70; ++i) seventy.push_back(L"/f/" + std::to_wstring(i) + L".ttf");
  const std::vector<std::wstring> kept = vx::ui::NormalizeFontFileList(seventy, vx::ui::kMaxPrivateFontFiles);
  EXPECT_EQ(kept, std::vector<std::wstring>(seventy.begin(), seventy.begin() + 64));
  // The limit counts distinct keys, not the paths read.
  seventy.insert(seventy.begin(), seventy.front());
  EXPECT_EQ(vx::ui::NormalizeFontFileList(seventy, vx::ui::kMaxPrivateFontFiles), kept);
}

TEST_F(PrivateFonts, ListsMergeIntoOneCollectionWithPrimaryFirst) {
  const std::uint64_t start = vx::ui::PrivateFontGeneration();
  vx::ui::SetPrimaryFontFiles({kJetBrainsMono, Path("notes.ttf"), Path("Sub/Mixed-Case.TTF")});
  vx::ui::SetSecondaryFontFiles({Path("Sub/./Mixed-Case.TTF"), Path("missing.ttf")});
  // One step for each setter call that changed its list. Files that cannot be loaded do not
  // prevent the step.
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 2);
  // The getter returns normalised paths and keeps the missing file: a failed load does not take an
  // entry off the list.
  EXPECT_EQ(vx::ui::SecondaryFontFiles(), (std::vector<std::wstring>{Path("Sub/Mixed-Case.TTF"), Path("missing.ttf")}));
  EXPECT_EQ(vx::ui::PrivateFontFamilies(), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  // The file named in both lists is loaded once.
  const std::shared_ptr<dwrite::FontCollection> collection = vx::ui::PrivateFontCollection();
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(vx::ui::CollectFamilyNames(collection.get()), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  std::uint32_t index = 0;
  bool exists = false;
  ASSERT_TRUE(dwrite::Succeeded(collection->FindFamilyName(L"unscii", &index, &exists)));
  ASSERT_TRUE(exists);
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_TRUE(dwrite::Succeeded(collection->GetFontFamily(index, &family)));
  EXPECT_EQ(family->GetFontCount(), 1u);

  const struct {
    const wchar_t* name;
    bool present;
  } cases[] = {{L"UNSCII", true}, {L"jetbrains mono", true}, {L"Perfect DOS VGA 437 Win", false}, {L"", false}};
  // Case is ignored, but the catalogue's alias for "unscii" is not applied to private families.
  for (const auto& c : cases) EXPECT_EQ(vx::ui::HasPrivateFontFamily(c.name), c.present) << c.name;

  // The same files spelt another way change nothing.
  vx::ui::SetPrimaryFontFiles({kJetBrainsMono, Path("Sub/..//notes.ttf"), Path("x/../Sub/Mixed-Case.TTF")});
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 2);
  // Another letter case names another file here: it does not exist.
  vx::ui::SetSecondaryFontFiles({Path("sub/mixed-case.ttf")});
  // Changing the secondary list and clearing the primary one add a step each, giving start + 4.
  // What remains names no existing file, so the collection is null rather than empty.
  vx::ui::ClearPrimaryFontFiles();
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 4);
  EXPECT_TRUE(vx::ui::PrivateFontFamilies().empty());
  EXPECT_EQ(vx::ui::PrivateFontCollection(), nullptr);
}

TEST_F(PrivateFonts, NamelessFaceIsAddedWhole) {
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), 1u);
  vx::ui::SetSecondaryFontFiles({Path("nameless.ttf")});
  ASSERT_NE(vx::ui::PrivateFontCollection(), nullptr);
  // The face does reach the collection as one family, so the empty list below comes from leaving
  // out unnamed families, not from a failed load.
  EXPECT_EQ(vx::ui::PrivateFontCollection()->GetFontFamilyCount(), 1u);
  // A family without a name is not offered.
  EXPECT_TRUE(vx::ui::PrivateFontFamilies().empty());
}

// Every face of every file is added under its typographic family, with its
// own weight and style; the offered families are sorted.
TEST_F(PrivateFonts, FacesKeepTheirFamilyWeightAndStyle) {
  vx::ui::SetPrimaryFontFiles({Path("two.ttc"), kJetBrainsMono, JETBRAINS_MONO_DIR L"JetBrainsMono-ExtraBold.ttf",
                               JETBRAINS_MONO_DIR L"JetBrainsMono-Italic.ttf"});
  const std::shared_ptr<dwrite::FontCollection> collection = vx::ui::PrivateFontCollection();
  ASSERT_NE(collection, nullptr);
  // The collection follows file order, so "unscii" from two.ttc has index 0 and JetBrains Mono
  // index 1. The two GetFontFamily calls below depend on that.
  EXPECT_EQ(vx::ui::CollectFamilyNames(collection.get()), (std::vector<std::wstring>{L"unscii", L"JetBrains Mono"}));
  EXPECT_EQ(vx::ui::PrivateFontFamilies(), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  std::shared_ptr<dwrite::FontFamily> family;
  ASSERT_TRUE(dwrite::Succeeded(collection->GetFontFamily(0, &family)));
  EXPECT_EQ(family->GetFontCount(), 2u);
  ASSERT_TRUE(dwrite::Succeeded(collection->GetFontFamily(1, &family)));
  std::vector<std::pair<int, int>> weightAndStyle;
  for (std::uint32_t i = 0; i < family->GetFontCount(); ++i) {
    std::shared_ptr<dwrite::Font> font;
    ASSERT_TRUE(dwrite::Succeeded(family->GetFont(i, &font)));
    weightAndStyle.emplace_back(static_cast<int>(font->GetWeight()), static_cast<int>(font->GetStyle()));
  }
  // Sorting by weight, then style, makes the comparison independent of the order of fonts within
  // the family.
  std::sort(weightAndStyle.begin(), weightAndStyle.end());
  const int italic = static_cast<int>(dwrite::FontStyle::Italic);
  EXPECT_EQ(weightAndStyle, (std::vector<std::pair<int, int>>{{400, 0}, {400, italic}, {800, 0}}));
}

}  // namespace
