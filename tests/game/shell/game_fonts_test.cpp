// The game's registered faces reach the painter: a theme naming "unscii 16"
// or "unscii 18" gets the font catalogue's collection, not a fallback face.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/game_fonts.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/shell_stage.h"
#include "toolkit/host/headless_host.h"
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
  // The grid offers nine-wide cells only when the 18 face is there to draw them.
  EXPECT_EQ(Vesk::Unscii18Registered, vx::ui::HasFontFamily(L"unscii 18"));
}

}  // namespace

namespace Vesk {
namespace {

// Titles and badges as the screens write them, bold and underlined, drawn
// through a headless host in each look: the last glyph of every run is drawn
// in its own cell just as it is drawn alone, not shifted off the grid and cut
// off at the run's edge.
TEST(GameFonts, EveryBoldRunDrawsItsLastGlyphWhole) {
  Vesk::RegisterGameFonts();
  std::vector<std::string> journal;
  auto shell = std::make_shared<Shell>(nullptr, RunKind::Automation, testing::RecordingParts(&journal));
  const char* const texts[] = {"Verify", "BINDER", "PAUSED", "Shift 1: Basics", "FIRMWARE"};
  constexpr std::int32_t kAlone = 30;
  for (const Look look : {Look::Modern, Look::Classic}) {
    SCOPED_TRACE(look == Look::Modern ? "modern" : "classic");
    testing::Stage(*shell).settings().look = look;
    testing::Stage(*shell).mainGrid().look = look;
    shell->ApplyLook();
    vx::ui::HeadlessHost host;
    ASSERT_TRUE(host.Initialize(640, 200, 96.0f, nullptr));
    host.SetRoot(shell);
    CellGrid grid = shell->mainGrid();
    grid.columns = 40;
    grid.rows = 6;
    grid.originX = 0;
    grid.originY = 0;
    grid.cells.assign(static_cast<std::size_t>(grid.columns * grid.rows), Cell{});
    const CellStyle ink{.foreground = {1, 1, 1, 1}, .background = {0, 0, 0, 1}, .strong = true};
    host.SetOverlayPainter([&](vx::ui::Renderer& renderer) {
      Painter painter(&renderer, &shell->fonts(), &shell->theme(), nullptr, &grid, {0, 0, grid.columns, grid.rows},
                      1.0f, 0.0, false, false);
      painter.FillRect({0, 0, grid.columns, grid.rows}, ink, U' ');
      for (std::int32_t row = 0; row < 5; ++row) {
        const std::int32_t end = painter.PutText(1, row, texts[row], ink);
        painter.MarkBarCells({1, row, end - 1, 1});
        // The run's last glyph again, alone, further along the row.
        const std::u32string decoded = Utf8ToUtf32(texts[row]);
        painter.PutCell(kAlone, row, decoded.back(), ink);
        painter.MarkBarCells({kAlone, row, 1, 1});
      }
      painter.Render();
    });
    ASSERT_TRUE(host.RenderFrame());
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(host.ReadbackPixels(&pixels, &width, &height));
    const bool modern = look == Look::Modern;
    const float cellWidth = modern ? grid.cellWidth : 9.0f;
    ASSERT_EQ(cellWidth, std::floor(cellWidth));  // whole pixels, so cells compare
    for (std::int32_t row = 0; row < 5; ++row) {
      // The last glyph's cell holds the same pixels as the glyph alone.
      const std::int32_t last = TextWidth(texts[row]);
      const auto top = static_cast<std::uint32_t>(modern ? grid.RowTop(row) : static_cast<float>(row) * 18.0f);
      const auto bottom = static_cast<std::uint32_t>(modern ? grid.RowTop(row + 1) : static_cast<float>(row + 1) * 18.0f);
      const auto cell = static_cast<std::uint32_t>(cellWidth);
      std::int32_t differing = 0;
      std::int32_t inked = 0;
      for (std::uint32_t y = top; y < bottom && y < height; ++y) {
        for (std::uint32_t x = 0; x < cell; ++x) {
          const bool inRun = pixels[(y * width + static_cast<std::uint32_t>(last) * cell + x) * 4 + 1] > 96;
          const bool alone = pixels[(y * width + static_cast<std::uint32_t>(kAlone) * cell + x) * 4 + 1] > 96;
          differing += inRun != alone ? 1 : 0;
          inked += alone ? 1 : 0;
        }
      }
      ASSERT_GT(inked, 0) << texts[row];
      EXPECT_EQ(differing, 0) << texts[row];
    }
  }
}

}  // namespace
}  // namespace Vesk
