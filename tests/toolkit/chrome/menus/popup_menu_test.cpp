// The popup menu's rows: measuring by UI scale, labels and shortcuts, row
// layout with scroll arrows, painting of rows, and the automation items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/popup_menu.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;
using testing::SameRect;

MenuItem Separator() { return MenuItem(); }

std::vector<MenuItem> FiveRows() {
  return {MenuItem(1, L"One"), MenuItem(2, L"Two"), MenuItem(3, L"Three"), MenuItem(4, L"Four"),
          MenuItem(5, L"Five")};
}

class PopupMenuTest : public testing::MenusTest {
 protected:
  // The recorded texts, in order.
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> texts;
    for (const auto& run : recorder_.TextRuns()) texts.emplace_back(recorder_.TextSpan(run));
    return texts;
  }
  // A menu arranged at (10, 20) with the given height (its measured height when 0).
  std::shared_ptr<PopupMenu> Place(std::vector<MenuItem> items, float height = 0) {
    auto menu = std::make_shared<PopupMenu>(std::move(items));
    const Size size = menu->Measure({0, 1000, 0, 1000});
    menu->Arrange({10, 20, size.width, height > 0 ? height : size.height});
    return menu;
  }
};

TEST_F(PopupMenuTest, MeasuresRowsSeparatorsAndTheFrame) {
  auto menu = Place({MenuItem(1, L"&Open\tCtrl+O"), Separator(), MenuItem(2, L"Save"), MenuItem(3, L"Exit")});
  EXPECT_EQ(menu->DesiredSize().height, 3 * 28 + 8 + 2);
  auto swatches = std::make_shared<PopupMenu>(std::vector<MenuItem>{MenuItem(1, L"Tint")});
  swatches->SetItems({[] {
    MenuItem m(7, L"");
    m.swatches = {Color{1, 0, 0, 1}};
    return m;
  }()});
  EXPECT_EQ(swatches->Measure({0, 1000, 0, 1000}).height, 36 + 2);
  const Size empty = PopupMenu({}).Measure({0, 1000, 0, 1000});
  EXPECT_EQ(empty.width, 160);
  EXPECT_EQ(empty.height, 2);
  Theme tall = CurrentTheme();
  tall.MenuHeight = 30;
  SetTheme(tall);
  EXPECT_EQ(PopupMenu({MenuItem(1, L"Save")}).Measure({0, 1000, 0, 1000}).height, 30 + 2)
      << "a theme's menu height sets the row height";
}

TEST_F(PopupMenuTest, WidthIsLabelsShortcutsAndColumnsClampedByScale) {
  struct Case {
    float scale;
    std::wstring text;
    float width;
  };
  const std::wstring longest(80, L'W');
  const Case cases[] = {
      {1.0f, L"Preferences\tCtrl+Shift+P", 11 * 6.5f + 12 * 6.5f + 86},
      {1.0f, L"&Go", 160},
      {1.0f, longest, 480},
      {2.0f, L"Preferences\tCtrl+Shift+P", 11 * 13.0f + 12 * 13.0f + 172},
      {2.0f, L"&Go", 320},
      {2.0f, longest + longest, 960},
  };
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    PopupMenu menu({MenuItem(1, L"A"), MenuItem(2, c.text)});
    EXPECT_FLOAT_EQ(menu.Measure({0, 5000, 0, 5000}).width, c.width) << c.scale << " " << c.text.size();
  }
  SetUiScale(1.0f);
  PopupMenu menu({MenuItem(1, longest)});
  EXPECT_EQ(menu.Measure({0, 300, 0, 5000}).width, 300) << "the constraints come last";
}

TEST_F(PopupMenuTest, LabelsDropMnemonicsAndShortcutsFollowTheTab) {
  struct Case {
    std::wstring text;
    std::wstring label, shortcut;
  };
  const Case cases[] = {
      {L"&Open\tCtrl+O", L"Open", L"Ctrl+O"},
      {L"Save && &Quit", L"Save & Quit", L""},
      {L"Trail&", L"Trail", L""},
      {L"Zoom\tCommand+Z", L"Zoom", L"Ctrl+Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopupMenu::ItemLabel(MenuItem(1, c.text)), c.label);
    EXPECT_EQ(PopupMenu::ItemShortcut(MenuItem(1, c.text)), c.shortcut);
  }
}

TEST_F(PopupMenuTest, RowsThatDoNotFitGetScrollArrowsDrawnOnlyTowardsMore) {
  auto menu = Place(FiveRows(), 100);
  // Inner 98 high: arrows of 24 at the top and bottom, a viewport of 50.
  EXPECT_TRUE(SameRect(menu->UpArrow(), {11, 21, menu->Bounds().width - 2, 24}));
  EXPECT_TRUE(SameRect(menu->DownArrow(), {11, 95, menu->Bounds().width - 2, 24}));
  EXPECT_TRUE(SameRect(menu->Viewport(), {11, 45, menu->Bounds().width - 2, 50}));
  EXPECT_EQ(menu->ContentHeight(), 140);
  EXPECT_EQ(menu->ArrowAt({20, 30}), -1);
  EXPECT_EQ(menu->ArrowAt({20, 100}), 1);
  EXPECT_EQ(menu->ItemAt({20, 30}), -1) << "rows under an arrow are out of the viewport";
  EXPECT_EQ(menu->ItemAt({20, 74}), 1);

  struct Case {
    float scroll;
    bool up, down;
  };
  for (const Case c : {Case{0, false, true}, Case{1000, true, false}, Case{-50, true, true}}) {
    menu->ScrollBy(c.scroll);
    AnsweringPainter painter;
    menu->OnPaint(renderer_);
    EXPECT_EQ(painter.Find(ChromeElement::ArrowUp) != nullptr, c.up) << menu->ScrollOffset();
    EXPECT_EQ(painter.Find(ChromeElement::ArrowDown) != nullptr, c.down) << menu->ScrollOffset();
  }
  EXPECT_EQ(menu->ScrollOffset(), 40);
  EXPECT_FALSE(menu->ScrollBy(0.005f));
  EXPECT_FALSE(menu->ScrollSteps(0, 1));
  EXPECT_TRUE(menu->ScrollSteps(1, 1));
  EXPECT_EQ(menu->ScrollOffset(), 68);
  EXPECT_EQ(menu->Rows()[0].y, 45 - 68);

  menu->SetHighlight(0, false);
  EXPECT_EQ(menu->ScrollOffset(), 0) << "a highlighted row scrolls into view";
  auto fits = Place(FiveRows());
  EXPECT_TRUE(SameRect(fits->UpArrow(), {}));
  EXPECT_FALSE(fits->ScrollBy(10));
}

TEST_F(PopupMenuTest, PaintsChecksShortcutsArrowsSeparatorsDisabledAndSwatchRows) {
  MenuItem checked(1, L"Wrap\tAlt+Z");
  checked.checked = true;
  MenuItem disabled(2, L"Gone");
  disabled.enabled = false;
  MenuItem sub(0, L"More", {MenuItem(9, L"Inner")});
  MenuItem tints(20, L"");
  tints.swatches = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
  tints.selected_swatch = 1;
  auto menu = Place({checked, Separator(), disabled, sub, tints});
  menu->SetHighlight(2, true);
  AnsweringPainter painter;
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  Clear();
  menu->OnPaint(renderer_);
  const Theme& t = CurrentTheme();
  using K = ChromeElement;
  EXPECT_EQ(painter.Kinds(), (std::vector<K>{K::PopupFrame, K::MenuHighlight, K::MenuCheck, K::Separator,
                                             K::MenuHighlight, K::DisabledOverlay, K::MenuHighlight,
                                             K::SubmenuArrow, K::MenuHighlight}));
  const auto& frame = painter.calls[0].args;
  EXPECT_EQ(testing::Packed(frame.Fill), testing::Packed(t.MenuBackground));
  EXPECT_EQ(frame.Elevation, 3);
  EXPECT_EQ(frame.Radius, t.RadiusSmall);
  const auto& separator = painter.calls[3].args;
  EXPECT_TRUE(SameRect(separator.Bounds, {11 + 36, menu->Rows()[1].y + 4, menu->Bounds().width - 2 - 36 - 8, 0}));
  EXPECT_EQ(separator.Direction, 1);
  EXPECT_EQ(painter.calls[4].args.State, kChromeDisabled | kChromeSelected);
  EXPECT_EQ(testing::Packed(painter.calls[4].args.Fill), testing::Packed(t.SelectionBackground));
  EXPECT_EQ(painter.calls[1].args.Fill.a, 0) << "only the highlighted row is filled";
  EXPECT_EQ(painter.calls[7].args.Direction, 6);
  EXPECT_EQ(painter.calls[7].args.Bounds.x, menu->Rows()[3].x + menu->Rows()[3].width - 32 + 8);

  // Swatches: three fills inset by 2, the selected one outlined over its square.
  std::vector<Rect> fills, outlines;
  for (const auto& r : Records())
    if (r.kind == testing::PrimitiveKind::Rect && r.color == testing::Packed(Color{0, 1, 0, 1}))
      fills.push_back(testing::GeometryRect(r));
  const Rect& row = menu->Rows()[4];
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(SameRect(fills[0], {row.x + 36 + 24 + 2, row.y + 8 + 2, 16, 16}));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Wrap", L"Alt+Z", L"Gone", L"More"}));
  EXPECT_EQ(recorder_.TextRuns()[1].flags & (3 << 3), 2 << 3) << "the shortcut is end-aligned";
}

TEST_F(PopupMenuTest, LongLabelsAreCutToTheWidestMenuAndTrimmed) {
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  SetMenuTextMeasureForTesting(nullptr);
  auto menu = Place({MenuItem(1, std::wstring(40, L'W') + L" " + std::wstring(40, L'W'))});
  EXPECT_EQ(menu->Bounds().width, 480);
  Clear();
  menu->OnPaint(renderer_);
  const std::vector<std::wstring> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LT(texts[0].size(), 81u);
  EXPECT_EQ(texts[0].back(), L'\u2026');
}

TEST_F(PopupMenuTest, AutomationItemsSkipSeparatorsAndClipToTheViewport) {
  std::vector<MenuItem> items = FiveRows();
  items[0].text = L"&One\tCtrl+1";
  items.insert(items.begin() + 1, Separator());
  auto menu = Place(items, 100);
  EXPECT_EQ(menu->AccessibleName(), L"Menu");
  ASSERT_EQ(menu->AccessibleItemCount(), 5u);
  EXPECT_EQ(menu->AccessibleItemName(0), L"One");
  EXPECT_EQ(menu->AccessibleItemName(1), L"Two");
  EXPECT_EQ(menu->AccessibleItemName(5), L"");
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(1), {11, 81, menu->Bounds().width - 2, 28 - 14}))
      << "row two runs past the viewport's bottom";
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(4), {}));
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(9), {}));
  menu->SetHighlight(2, false);
  EXPECT_TRUE(menu->IsAccessibleItemSelected(1));
  int chosen = 0;
  menu->OnChosen = [&](int id) { chosen = id; };
  menu->InvokeAccessibleItem(3);
  EXPECT_EQ(chosen, 4);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->HitTest({0, 0}), nullptr) << "a closed menu is transparent";
}

}  // namespace
}  // namespace vx::ui
