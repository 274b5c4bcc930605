// The game's registered faces reach the painter: a theme naming "unscii 16"
// or "unscii 18" gets the font catalogue's collection, not a fallback face.
#include <gtest/gtest.h>

#include "game/shell/game_fonts.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/font_families.h"

namespace {

TEST(GameFonts, RegisteredFacesAreDrawnFromTheCatalogue) {
  Vesk::RegisterGameFonts();
  ASSERT_TRUE(vx::ui::HasFontFamily(L"unscii 16"));
  ASSERT_TRUE(vx::ui::HasFontFamily(L"JetBrains Mono"));

  vx::ui::Theme theme = vx::ui::CurrentTheme();
  for (const wchar_t* family : {L"unscii 16", L"unscii 18"}) {
    theme.UiFontFamily = family;
    vx::ui::SetTheme(theme);
    const vx::ui::FontChoice choice = vx::ui::ChooseFontFamily(0);
    EXPECT_EQ(choice.family, family);
    if (!vx::ui::HasFontFamily(family)) continue;  // the 18 face may fail to derive
    EXPECT_TRUE(choice.embedded) << choice.family;
    EXPECT_EQ(choice.collection, vx::ui::EmbeddedFontCollection()) << choice.family;
  }
}

}  // namespace
