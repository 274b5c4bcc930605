// The built-in fonts and their collection.
#include "toolkit/painter/embedded_fonts.h"

#include <gtest/gtest.h>

#include "platform/dwrite/dwrite.h"

namespace vx::ui {
namespace {

// Walks the built-in fonts to check their length and leading signature bytes, then looks families
// up in the one shared collection. A lookup passes only if the call succeeds and the flag it
// writes is as expected, so an unknown family is a successful call with a false flag.
TEST(EmbeddedFonts, FilesAreTrueTypeAndTheCollectionHoldsTheirFamilies) {
  for (const EmbeddedFont& font : EmbeddedFonts()) {
    ASSERT_GE(font.bytes.size(), 12u) << font.name;
    // The TrueType signature 0x00010000.
    EXPECT_EQ(font.bytes[0], 0) << font.name;
    EXPECT_EQ(font.bytes[1], 1) << font.name;
  }
  const std::shared_ptr<dwrite::FontCollection> collection = BuiltInFontCollection();
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(BuiltInFontCollection(), collection) << "built once";
  struct Case {
    const char* label;
    const wchar_t* family;
  } cases[] = {{"mono", L"JetBrains Mono"}, {"pixel", L"unscii"}, {"pixel any case", L"UNSCII"}, {"any case", L"JETBRAINS MONO"}};
  for (const Case& c : cases) {
    std::uint32_t index = 0;
    bool exists = false;
    ASSERT_GE(collection->FindFamilyName(c.family, &index, &exists), 0) << c.label;
    EXPECT_TRUE(exists) << c.label;
  }
  // Starts as true, so the last check holds only if the lookup itself writes false.
  std::uint32_t index = 0;
  bool exists = true;
  ASSERT_GE(collection->FindFamilyName(L"Comic Sans", &index, &exists), 0);
  EXPECT_FALSE(exists);
}

}  // namespace
}  // namespace vx::ui
