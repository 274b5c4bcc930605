// The dock host's tabs as automation items: count, names (a playing panel's
// in the "{0}, playing" pattern, reported literal), bounds cut to the strip
// and the offscreen flag of a half-scrolled tab, selection, kind, and the
// activation that selecting an item performs.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/dock/dock_fixture.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui::dock {
namespace {

// Two groups titled Editor and Console, Output and Log, tabs 80 DIPs wide.
class DockAccessTest : public testing::Workspace {
 protected:
  DockAccessTest() {
    Panel(L"a").SetTitle(L"Editor");
    Panel(L"b").SetTitle(L"Console");
    Panel(L"c").SetTitle(L"Output");
    Panel(L"d").SetTitle(L"Log");
    ShowFixedTabs("h0.50([a* b] [c* d])");
  }
};

TEST_F(DockAccessTest, EveryTabIsANamedTabItem) {
  ASSERT_EQ(main->AccessibleItemCount(), 4u);
  struct Want {
    std::wstring name;
    bool selected;
  };
  const Want wants[] = {{L"Editor", true}, {L"Console", false}, {L"Output", true}, {L"Log", false}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(main->AccessibleItemName(i), wants[i].name);
    EXPECT_EQ(main->IsAccessibleItemSelected(i), wants[i].selected);
    EXPECT_EQ(main->AccessibleItemKind(i), 2);
    EXPECT_FALSE(main->IsAccessibleItemNameLiteral(i));
    EXPECT_FALSE(main->IsAccessibleItemOffscreen(i));
  }
  const Rect output = main->AccessibleItemBounds(2);
  EXPECT_FLOAT_EQ(output.x, 202.5f);
  EXPECT_FLOAT_EQ(output.width, 80);
  EXPECT_FLOAT_EQ(output.height, 26);
  // Past the last item every slot answers empty or false.
  EXPECT_EQ(main->AccessibleItemName(4), L"");
  EXPECT_FALSE(main->IsAccessibleItemSelected(4));
  EXPECT_FALSE(main->IsAccessibleItemOffscreen(4));
  EXPECT_EQ(main->AccessibleItemBounds(4).width, 0);
  EXPECT_EQ(main->AccessibleItemKind(4), 0);
  Show("-");
  EXPECT_EQ(main->AccessibleItemCount(), 0u);
  EXPECT_EQ(main->AccessibleItemName(0), L"");
}

TEST_F(DockAccessTest, HalfScrolledTabReportsItsVisibleHalfAndOffscreen) {
  // Six tabs in 400 overflow (the button at 378); scrolled by 40, the first
  // tab shows its right half and the sixth starts at 360, cut at 378.
  ShowFixedTabs("[a* b c d e f]", 40);
  struct Want {
    float x;
    float width;
    bool offscreen;
  };
  const Want wants[] = {{0, 40, true}, {40, 80, false}, {360, 18, true}};
  const std::uint32_t items[] = {0, 1, 5};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i]);
    const Rect bounds = main->AccessibleItemBounds(items[i]);
    EXPECT_FLOAT_EQ(bounds.x, wants[i].x);
    EXPECT_FLOAT_EQ(bounds.width, wants[i].width);
    EXPECT_EQ(main->IsAccessibleItemOffscreen(items[i]), wants[i].offscreen);
  }
  // Less than half a DIP cut off still counts as wholly visible.
  ShowFixedTabs("[a* b c d e f]", 0.25f);
  EXPECT_FLOAT_EQ(main->AccessibleItemBounds(0).width, 79.75f);
  EXPECT_FALSE(main->IsAccessibleItemOffscreen(0));
  // Scrolled wholly out of view: no bounds, offscreen.
  ShowFixedTabs("[a* b c d e f]", 80);
  EXPECT_EQ(main->AccessibleItemBounds(0).width, 0);
  EXPECT_TRUE(main->IsAccessibleItemOffscreen(0));
}

TEST_F(DockAccessTest, PlayingPanelIsNamedAsPlayingAndLiteral) {
  Panel(L"a").SetTitle(L"Radio");
  Panel(L"a").SetPlaying(true);
  Panel(L"b").SetLiteralTitle(true);
  EXPECT_EQ(main->AccessibleItemName(0), L"Radio, playing");
  EXPECT_TRUE(main->IsAccessibleItemNameLiteral(0));
  EXPECT_EQ(main->AccessibleItemName(1), L"Console");
  EXPECT_TRUE(main->IsAccessibleItemNameLiteral(1));
  EXPECT_FALSE(main->IsAccessibleItemNameLiteral(2));
  // Under a translation the pattern is translated, and so is the title
  // unless it is literal.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  Panel(L"b").SetPlaying(true);
  const std::wstring radio = main->AccessibleItemName(0);
  const std::wstring console = main->AccessibleItemName(1);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_EQ(radio, L"Radio*, playing*");
  EXPECT_EQ(console, L"Console, playing*");
}

TEST_F(DockAccessTest, SelectingAnItemActivatesAndFocusesItsPanel) {
  main->ActivateTabAt(3);
  EXPECT_EQ(MainTree(), "h0.50([a* b] [c d*])");
  EXPECT_EQ(main->FocusedPanelId(), L"d");
  EXPECT_TRUE(main->IsAccessibleItemSelected(3));
  main->ActivateTabAt(4);
  EXPECT_EQ(MainTree(), "h0.50([a* b] [c d*])");
  EXPECT_EQ(main->FocusedPanelId(), L"d");
}

}  // namespace
}  // namespace vx::ui::dock
