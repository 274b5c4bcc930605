// Tests of the private font files: list normalisation, the merged private
// collection and its generation. Each test runs in its own process.
#include "toolkit/foundation/fonts/private_fonts.h"

#include <unistd.h>

#include <gtest/gtest.h>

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

std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A font whose name table is hidden (its tag renamed), so its face has no
// family name of its own.
std::vector<char> Nameless(std::vector<char> font) {
  const std::uint16_t tables = static_cast<std::uint16_t>((static_cast<unsigned char>(font[4]) << 8) |
                                                          static_cast<unsigned char>(font[5]));
  for (std::size_t i = 0; i < tables; ++i) {
    char* tag = font.data() + 12 + 16 * i;
    if (std::memcmp(tag, "name", 4) == 0) std::memcpy(tag, "zzzz", 4);
  }
  return font;
}

class PrivateFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    dir_ = fs::temp_directory_path() / ("private-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "Sub");
    const std::vector<char> unscii = ReadBytes(fs::path(vesk_test::CheckoutPath("content/fonts/unscii-16.ttf")));
    ASSERT_FALSE(unscii.empty());
    WriteBytes(dir_ / "Sub" / "Mixed-Case.TTF", unscii);
    WriteBytes(dir_ / "nameless.ttf", Nameless(unscii));
    std::ofstream(dir_ / "notes.ttf") << "not a font";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::wstring Path(const std::string& relative) const { return vx::PathToUtf16(dir_ / relative); }
  fs::path dir_;
};

const wchar_t kJetBrainsMono[] = L"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";

TEST(PrivateFontKeys, NormalisedDistinctAndBounded) {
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
}

TEST_F(PrivateFonts, ListsMergeIntoOneCollectionWithPrimaryFirst) {
  const std::uint64_t start = vx::ui::PrivateFontGeneration();
  vx::ui::SetPrimaryFontFiles({kJetBrainsMono, Path("notes.ttf"), Path("Sub/Mixed-Case.TTF")});
  vx::ui::SetSecondaryFontFiles({Path("Sub/./Mixed-Case.TTF"), Path("missing.ttf")});
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 2);
  EXPECT_EQ(vx::ui::SecondaryFontFiles(), (std::vector<std::wstring>{Path("Sub/Mixed-Case.TTF"), Path("missing.ttf")}));
  EXPECT_EQ(vx::ui::PrivateFontFamilies(), (std::vector<std::wstring>{L"JetBrains Mono", L"unscii"}));
  // The file named in both lists is loaded once.
  const std::shared_ptr<dwrite::FontCollection> collection = vx::ui::PrivateFontCollection();
  ASSERT_NE(collection, nullptr);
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
  for (const auto& c : cases) EXPECT_EQ(vx::ui::HasPrivateFontFamily(c.name), c.present) << c.name;

  // The same files spelt another way change nothing.
  vx::ui::SetPrimaryFontFiles({kJetBrainsMono, Path("Sub/..//notes.ttf"), Path("x/../Sub/Mixed-Case.TTF")});
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 2);
  // Another letter case names another file here: it does not exist.
  vx::ui::SetSecondaryFontFiles({Path("sub/mixed-case.ttf")});
  vx::ui::ClearPrimaryFontFiles();
  EXPECT_EQ(vx::ui::PrivateFontGeneration(), start + 4);
  EXPECT_TRUE(vx::ui::PrivateFontFamilies().empty());
  EXPECT_EQ(vx::ui::PrivateFontCollection(), nullptr);
}

TEST_F(PrivateFonts, NamelessFaceIsAddedWhole) {
  vx::ui::SetSecondaryFontFiles({Path("nameless.ttf")});
  ASSERT_NE(vx::ui::PrivateFontCollection(), nullptr);
  EXPECT_EQ(vx::ui::PrivateFontCollection()->GetFontFamilyCount(), 1u);
}

}  // namespace
