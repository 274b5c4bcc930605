// The popup menu's rows: measuring by UI scale, labels and shortcuts, row
// layout with scroll arrows, painting of rows, and the automation items.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/popup_menu.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;
using testing::SameRect;

// Checks how a popup menu lays out, scrolls, paints and describes its rows to automation. Place
// measures and arranges a menu at (10, 20), and the tests compare it with rectangles worked out
// from rows of 28, separators of 8 and a border of 1. Painting is read back from two sides: an
// AnsweringPainter in scope collects the chrome calls in order, and recorder_ holds the primitives
// and texts. Theme and UI scale are shared state, so a test that changes them for one step puts
// them back before steps that count on the usual sizes. A default-constructed MenuItem, as built
// here, serves as the separator.
MenuItem Separator() { return MenuItem(); }

// Content of 5 * 28 = 140, the height from which the scroll limits below are worked out.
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
    // The measure has to come first: its width goes into the arranged rectangle, and so does its
    // height when none is given.
    const Size size = menu->Measure({0, 1000, 0, 1000});
    menu->Arrange({10, 20, size.width, height > 0 ? height : size.height});
    return menu;
  }
};

TEST_F(PopupMenuTest, MeasuresRowsSeparatorsAndTheFrame) {
  // Three rows, one separator and the border make 84 + 8 + 2 = 94. The mark and the shortcut in
  // the first text add no height.
  auto menu = Place({MenuItem(1, L"&Open\tCtrl+O"), Separator(), MenuItem(2, L"Save"), MenuItem(3, L"Exit")});
  EXPECT_EQ(menu->DesiredSize().height, 3 * 28 + 8 + 2);
  auto swatches = std::make_shared<PopupMenu>(std::vector<MenuItem>{MenuItem(1, L"Tint")});
  // Replaces the row given at construction before the first measure, so the 36 of a swatch row
  // counts and not the 28 of the old one.
  swatches->SetItems({[] {
    MenuItem m(7, L"");
    m.swatches = {Color{1, 0, 0, 1}};
    return m;
  }()});
  EXPECT_EQ(swatches->Measure({0, 1000, 0, 1000}).height, 36 + 2);
  // With no rows only the border is left in the height, while the width keeps its minimum.
  const Size empty = PopupMenu({}).Measure({0, 1000, 0, 1000});
  EXPECT_EQ(empty.width, 160);
  EXPECT_EQ(empty.height, 2);
  Theme tall = CurrentTheme();
  tall.MenuHeight = 30;
  SetTheme(tall);
  EXPECT_EQ(PopupMenu({MenuItem(1, L"Save")}).Measure({0, 1000, 0, 1000}).height, 30 + 2)
      << "a theme's menu height sets the row height";
}

// At scale 1 a character is 6.5 wide and the columns add 86. Preferences with its shortcut needs
// 71.5 + 78 + 86 = 235.5 and keeps it; &Go needs 13 + 86 = 99 and is raised to 160; eighty letters
// need 606 and are cut to 480. At scale 2 the character width, the columns and both limits double.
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
  // The scale is shared state, and the widths below are worked out at 1.
  SetUiScale(1.0f);
  EXPECT_FLOAT_EQ(PopupMenu({MenuItem(1, L"Preferences and more"), MenuItem(2, L"A")}).Measure({0, 5000, 0, 5000}).width,
                  20 * 6.5f + 86)
      << "the widest label counts, wherever it stands";
  PopupMenu menu({MenuItem(1, longest)});
  EXPECT_EQ(menu.Measure({0, 300, 0, 5000}).width, 300) << "the constraints come last";
  EXPECT_EQ(menu.OnMeasure({0, 300, 0, 5000}).width, 300) << "in its own answer too, as a deriving panel reads it";
}

TEST_F(PopupMenuTest, LabelsDropMnemonicsAndShortcutsFollowTheTab) {
  struct Case {
    std::wstring text;
    std::wstring label, shortcut;
  };
  // A double && stands for a written ampersand and a single & marks the next letter. In Fish
  // &&&Chips the first two give & and the third marks C, which leaves Fish &Chips. What follows
  // the tab is the shortcut, where Command is shown as Ctrl.
  const Case cases[] = {
      {L"&Open\tCtrl+O", L"Open", L"Ctrl+O"},
      {L"Save && &Quit", L"Save & Quit", L""},
      {L"Trail&", L"Trail", L""},
      {L"Fish &&&Chips", L"Fish &Chips", L""},
      {L"Zoom\tCommand+Z", L"Zoom", L"Ctrl+Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopupMenu::ItemLabel(MenuItem(1, c.text)), c.label);
    EXPECT_EQ(PopupMenu::ItemShortcut(MenuItem(1, c.text)), c.shortcut);
  }
}

// Takes one menu of 140 in a viewport of 50 through its scroll range, which ends at 140 - 50 = 90.
// The offset carries over from step to step, so inserting or reordering steps changes the later
// numbers.
TEST_F(PopupMenuTest, RowsThatDoNotFitGetScrollArrowsDrawnOnlyTowardsMore) {
  auto menu = Place(FiveRows(), 100);
  // Inner 98 high: arrows of 24 at the top and bottom, a viewport of 50.
  EXPECT_TRUE(SameRect(menu->UpArrow(), {11, 21, menu->Bounds().width - 2, 24}));
  // The inside runs from 21 to 119, so the lower arrow starts at 119 - 24 = 95.
  EXPECT_TRUE(SameRect(menu->DownArrow(), {11, 95, menu->Bounds().width - 2, 24}));
  EXPECT_TRUE(SameRect(menu->Viewport(), {11, 45, menu->Bounds().width - 2, 50}));
  EXPECT_EQ(menu->ContentHeight(), 140);
  EXPECT_EQ(menu->ArrowAt({20, 30}), -1);
  EXPECT_EQ(menu->ArrowAt({20, 100}), 1);
  EXPECT_EQ(menu->ItemAt({20, 30}), -1) << "rows under an arrow are out of the viewport";
  // 74 is 29 below the viewport's top at 45, just past the 28 of row 0.
  EXPECT_EQ(menu->ItemAt({20, 74}), 1);

  struct Case {
    float scroll;
    bool up, down;
  };
  // The scrolls add up: 0 stays at the top, 1000 stops at 90, and -50 from there gives 40, where
  // there is more in both directions.
  for (const Case c : {Case{0, false, true}, Case{1000, true, false}, Case{-50, true, true}}) {
    menu->ScrollBy(c.scroll);
    AnsweringPainter painter;
    menu->OnPaint(renderer_);
    EXPECT_EQ(painter.Find(ChromeElement::ArrowUp) != nullptr, c.up) << menu->ScrollOffset();
    EXPECT_EQ(painter.Find(ChromeElement::ArrowDown) != nullptr, c.down) << menu->ScrollOffset();
  }
  EXPECT_EQ(menu->ScrollOffset(), 40);
  EXPECT_EQ(menu->ItemAt({20, 30}), -1) << "a row scrolled under the up arrow is out of reach";
  {
    AnsweringPainter counting;
    menu->OnPaint(renderer_);
    // Each arrow shown paints a MenuHighlight as its background, hence the added 2. At offset 40
    // the visible part is 40 to 90, which touches row 1 (28 to 56), row 2 and row 3 (84 to 112).
    const auto kinds = counting.Kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ChromeElement::MenuHighlight), 3 + 2)
        << "rows 1 to 3 meet the viewport; both arrows show";
  }
  {
    // Row texts are clipped to the band between the arrows.
    ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
    // Drops what earlier paints recorded, so the texts counted below come from this paint alone.
    Clear();
    AnsweringPainter clipped;
    menu->OnPaint(renderer_);
    int texts = 0;
    for (const auto& r : Records())
      if (r.kind == testing::PrimitiveKind::Text) {
        ++texts;
        EXPECT_TRUE(SameRect(recorder_.ClipRects()[r.clip_id], menu->Viewport()));
      }
    EXPECT_EQ(texts, 3);
  }
  {
    Theme marked = CurrentTheme();
    marked.TextOnSelection = Color{1, 0, 0, 1};
    SetTheme(marked);
    menu->SetHoverArrow(-1);
    AnsweringPainter hot;
    menu->OnPaint(renderer_);
    const auto kinds = hot.Kinds();
    // An arrow's background is painted just before its glyph, so index up - 1 is its
    // MenuHighlight. The check that follows keeps a missing arrow from reading outside the calls.
    const auto up = static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), ChromeElement::ArrowUp) - kinds.begin());
    ASSERT_TRUE(up > 0 && up < hot.calls.size());
    EXPECT_EQ(hot.calls[up - 1].args.State, kChromeHot) << "the hovered arrow is drawn hot";
    EXPECT_EQ(testing::Packed(hot.calls[up - 1].args.Fill), testing::Packed(CurrentTheme().SelectionBackground));
    EXPECT_EQ(testing::Packed(hot.calls[up].args.Stroke), testing::Packed(marked.TextOnSelection));
    EXPECT_EQ(hot.calls[up].args.Bounds.width, 16) << "the glyph keeps the icon size in a taller arrow";
    const auto down =
        static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), ChromeElement::ArrowDown) - kinds.begin());
    ASSERT_TRUE(down > 0 && down < hot.calls.size());
    EXPECT_EQ(hot.calls[down - 1].args.State, 0) << "the other arrow is at rest";
    EXPECT_EQ(testing::Packed(hot.calls[down - 1].args.Fill), testing::Packed(marked.MenuBackground));
    EXPECT_EQ(testing::Packed(hot.calls[down].args.Stroke), testing::Packed(marked.Text));
    // The same menu is used further on, so hover and theme go back to rest first.
    menu->SetHoverArrow(0);
    SetTheme(Theme());
  }
  EXPECT_FALSE(menu->ScrollBy(0.005f));
  EXPECT_FALSE(menu->ScrollSteps(0, 1));
  EXPECT_FALSE(menu->ScrollSteps(0, std::numeric_limits<float>::infinity())) << "no direction, however many rows";
  EXPECT_FALSE(menu->ScrollSteps(1, -1)) << "a row count below 1 scrolls nowhere";
  // Cleared so that the paint flag seen below can only come from the scroll.
  menu->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(menu->ScrollSteps(1, 1));
  EXPECT_EQ(menu->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // One row down from 40 gives 40 + 28 = 68. The rows' rectangles move with the offset, so row 0
  // now lies at -23, above the viewport.
  EXPECT_EQ(menu->ScrollOffset(), 68);
  EXPECT_EQ(menu->Rows()[0].y, 45 - 68);

  menu->SetHighlight(0, false);
  EXPECT_EQ(menu->ScrollOffset(), 0) << "a highlighted row scrolls into view";
  // Row 4 ends at 140, so the offset must reach 140 - 50 = 90 before its bottom shows.
  menu->SetHighlight(4, false);
  EXPECT_EQ(menu->ScrollOffset(), 90) << "from below too";
  EXPECT_FALSE(menu->ScrollBy(10)) << "nothing further down";
  EXPECT_TRUE(menu->ScrollBy(-1000));
  EXPECT_FALSE(menu->ScrollBy(-10)) << "nothing further up";
  // A height of 2 is used up by the border.
  EXPECT_FALSE(Place(FiveRows(), 2)->ScrollBy(10)) << "no viewport, no scrolling";
  auto fits = Place(FiveRows());
  EXPECT_TRUE(SameRect(fits->UpArrow(), {}));
  EXPECT_FALSE(fits->ScrollBy(10));
  // Rows overrunning the inner height by less than half a DIP fit: no arrow shows.
  auto nearly = Place(FiveRows(), 141.7f);
  AnsweringPainter none;
  nearly->OnPaint(renderer_);
  EXPECT_EQ(none.Find(ChromeElement::ArrowDown), nullptr);
  const auto rows_only = none.Kinds();
  EXPECT_EQ(std::count(rows_only.begin(), rows_only.end(), ChromeElement::MenuHighlight), 5);
}

// A step that measures nothing leaves the menu where it was, never at a
// position that is not a number: a row count that is not a number, and an
// endless step (a wheel set to scroll a page, in rows of no height) in a
// theme whose rows have no height, so that only separators overflow.
TEST_F(PopupMenuTest, AStepThatMeasuresNothingLeavesTheScrollWhereItWas) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kEndless = std::numeric_limits<float>::infinity();
  // With rows of height 0 an endless step is infinity times 0, which is not a number; clamping
  // cannot be relied on to turn that back into a position.
  Theme flat;
  flat.RowHeight = 0;
  flat.MenuHeight = 0;
  const struct {
    const char* what;
    Theme theme;
    float rows;
  } cases[] = {
      {"rows not a number", Theme(), kNaN},
      {"endless rows of no height", flat, kEndless},
  };
  for (const auto& c : cases) {
    SetTheme(c.theme);
    std::vector<MenuItem> items = FiveRows();
    // Forty separators of 8 make 320, so the menu overflows in the flat theme too. The ASSERT
    // below confirms it, since a menu that fits would refuse to scroll for another reason.
    items.insert(items.end(), 40, Separator());
    auto menu = Place(std::move(items), 100);
    ASSERT_GT(menu->ContentHeight(), menu->Viewport().height) << c.what;
    EXPECT_FALSE(menu->ScrollSteps(1, c.rows)) << c.what;
    EXPECT_EQ(menu->ScrollOffset(), 0) << c.what;
  }
  SetTheme(Theme());
  // An endless step in rows with a height goes to the end.
  auto menu = Place(FiveRows(), 100);
  // Infinity times 28 stays infinite and is cut to the end, 140 - 50 = 90.
  EXPECT_TRUE(menu->ScrollSteps(1, kEndless));
  EXPECT_FLOAT_EQ(menu->ScrollOffset(), menu->ContentHeight() - menu->Viewport().height);
}

// New items reopen a closed menu with nothing highlighted, pressed or
// scrolled, and ask for a new measure; closing lets a pressed row go.
TEST_F(PopupMenuTest, SetItemsStartsAfreshAndCloseLetsGo) {
  auto menu = Place(FiveRows(), 100);
  menu->ScrollBy(1000);
  menu->SetHighlight(4, false);
  menu->SetPressedRow(4);
  menu->Close();
  EXPECT_EQ(menu->Pressed(), -1);
  // Set again because Close has cleared it; otherwise the check after SetItems would pass even if
  // SetItems left the pressed row alone.
  menu->SetPressedRow(4);
  menu->ClearDirtyFlags(kDirtyAll);
  menu->SetItems(FiveRows());
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(menu->Highlighted(), -1);
  EXPECT_EQ(menu->Pressed(), -1);
  EXPECT_EQ(menu->ScrollOffset(), 0);
  EXPECT_EQ(menu->DirtyFlags() & kDirtyMeasure, kDirtyMeasure);

  MenuItem gone(2, L"Gone");
  gone.enabled = false;
  // Row 1 is a separator and row 2 is disabled. The second argument of SetHighlight admits the
  // disabled row but neither the separator nor an index past the end, and a refused index clears
  // the highlight that was there.
  auto rules = Place({MenuItem(1, L"One"), Separator(), gone});
  rules->SetHighlight(1, true);
  EXPECT_EQ(rules->Highlighted(), -1) << "a separator is never highlighted";
  rules->SetHighlight(2, false);
  EXPECT_EQ(rules->Highlighted(), -1) << "a disabled row only when allowed";
  rules->SetHighlight(2, true);
  EXPECT_EQ(rules->Highlighted(), 2);
  rules->SetHighlight(3, true);
  EXPECT_EQ(rules->Highlighted(), -1) << "past the last row, even where disabled rows are allowed";
  rules->SetPressedRow(2);
  rules->ClearHighlight();
  EXPECT_EQ(rules->Highlighted(), -1);
  EXPECT_EQ(rules->Pressed(), -1);
}

// The content lies inside the popup insets and the border, never negative;
// rows that fit within half a DIP take the whole content, unscrolled, and
// drop a hovered arrow.
TEST_F(PopupMenuTest, ContentRectAndRowsThatFit) {
  AnsweringPainter painter;
  // Left, top, right and bottom. With the border of 1 they put the content's corner at 3 + 1 = 4
  // and 5 + 1 = 6, and take 3 + 7 + 2 = 12 off the width and 5 + 9 + 2 = 16 off the height.
  painter.popup = {3, 5, 7, 9};
  auto menu = Place(FiveRows(), 200);
  EXPECT_EQ(menu->DesiredSize().height, 5 * 28 + 2 + 5 + 9) << "the popup insets add to the height";
  const Rect& b = menu->Bounds();
  EXPECT_TRUE(SameRect(menu->ContentRect(), {b.x + 4, b.y + 6, b.width - 12, 200 - 16}));
  // Smaller than the insets and border together: the size stops at 0 while the corner stays where
  // the insets put it.
  menu->Arrange({10, 20, 4, 4});
  EXPECT_TRUE(SameRect(menu->ContentRect(), {14, 26, 0, 0}));

  // This painter takes over from the one above and has no insets, so the figures below count the
  // border alone.
  AnsweringPainter plain;
  auto snug = Place(FiveRows(), 100);
  snug->ScrollBy(40);
  const Rect down = snug->DownArrow();
  PointerEvent over;
  over.position = {down.x + 5, down.y + 5};
  // Hovering the lower arrow also scrolls one row, from 40 to 68.
  snug->TrackPointer(over);
  ASSERT_EQ(snug->HoverArrow(), 1);
  ASSERT_EQ(snug->ScrollOffset(), 68);
  // The inside is 128; less two arrows of 24 it leaves a viewport of 80, so the furthest offset
  // drops to 140 - 80 = 60.
  snug->Arrange({10, 20, snug->Bounds().width, 130});
  EXPECT_EQ(snug->ScrollOffset(), 60) << "a taller menu scrolls less far";
  snug->Arrange({10, 20, snug->Bounds().width, 141.6f});  // 139.6 inside for 140 of rows
  EXPECT_TRUE(SameRect(snug->UpArrow(), {}));
  EXPECT_EQ(snug->ScrollOffset(), 0);
  EXPECT_EQ(snug->HoverArrow(), 0);

  // The inside is 48, and a third of that is 16.
  EXPECT_FLOAT_EQ(Place(FiveRows(), 50)->UpArrow().height, 16) << "at most a third of the inside";
  Theme low = CurrentTheme();
  low.MenuHeight = 20;
  SetTheme(low);
  EXPECT_EQ(Place(FiveRows(), 100)->UpArrow().height, 24) << "an arrow keeps room for its icon";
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
  // Disabled, highlighted and pressed at once, so one row shows the three state bits together and
  // whether its text stays dimmed under the highlight.
  menu->SetHighlight(2, true);
  menu->SetPressedRow(2);
  AnsweringPainter painter;
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  Clear();
  menu->OnPaint(renderer_);
  const Theme& t = CurrentTheme();
  using K = ChromeElement;
  // The paint order fixes the indices used below: 0 is the frame, 1 and 2 the checked row, 3 the
  // separator, 4 and 5 the disabled row, 6 and 7 the submenu row and 8 the swatch row.
  EXPECT_EQ(painter.Kinds(), (std::vector<K>{K::PopupFrame, K::MenuHighlight, K::MenuCheck, K::Separator,
                                             K::MenuHighlight, K::DisabledOverlay, K::MenuHighlight,
                                             K::SubmenuArrow, K::MenuHighlight}));
  const auto& frame = painter.calls[0].args;
  EXPECT_EQ(testing::Packed(frame.Fill), testing::Packed(t.MenuBackground));
  EXPECT_EQ(frame.Elevation, 3);
  EXPECT_EQ(frame.Radius, t.RadiusSmall);
  const auto& separator = painter.calls[3].args;
  // The line starts after the lead column of 36, stops 8 short of the right edge and runs at 4,
  // the middle of the separator's 8.
  EXPECT_TRUE(SameRect(separator.Bounds, {11 + 36, menu->Rows()[1].y + 4, menu->Bounds().width - 2 - 36 - 8, 0}));
  EXPECT_EQ(separator.Direction, 1);
  EXPECT_EQ(testing::Packed(separator.Stroke), testing::Packed(t.Separator));
  EXPECT_TRUE(SameRect(painter.calls[2].args.Bounds, {menu->Rows()[0].x + 8, menu->Rows()[0].y + 6, 16, 16}))
      << "the check mark sits in the lead column, centred on its row";
  EXPECT_EQ(painter.calls[4].args.State, kChromeDisabled | kChromeSelected | kChromePressed);
  EXPECT_EQ(testing::Packed(painter.calls[4].args.Fill), testing::Packed(t.SelectionBackground));
  EXPECT_EQ(painter.calls[1].args.Fill.a, 0) << "only the highlighted row is filled";
  EXPECT_EQ(painter.calls[1].args.State, 0) << "an enabled row at rest has no state";
  EXPECT_EQ(painter.calls[7].args.Direction, 6);
  // The trail column is 32 wide, so a glyph of 16 centred in it starts 8 in.
  EXPECT_EQ(painter.calls[7].args.Bounds.x, menu->Rows()[3].x + menu->Rows()[3].width - 32 + 8);

  // Swatches: three fills inset by 2, the selected one outlined over its square.
  std::vector<Rect> fills, outlines;
  // Strokes are kept as outlines, and of the fills only the green one, which is the second swatch.
  // Its square starts at 36 + 24 and, being 20 tall in a row of 36, lies 8 down; the inset of 2 on
  // each side leaves 16.
  for (const auto& r : Records()) {
    if (r.kind != testing::PrimitiveKind::Rect) continue;
    if (r.flags & render::kRecordStroke) {
      EXPECT_EQ(r.color, testing::Packed(t.Text));
      outlines.push_back(testing::GeometryRect(r));
    } else if (r.color == testing::Packed(Color{0, 1, 0, 1})) {
      fills.push_back(testing::GeometryRect(r));
    }
  }
  const Rect& row = menu->Rows()[4];
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(SameRect(fills[0], {row.x + 36 + 24 + 2, row.y + 8 + 2, 16, 16}));
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(SameRect(outlines[0], {row.x + 36 + 24, row.y + 8, 20, 20}));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Wrap", L"Alt+Z", L"Gone", L"More"}));
  EXPECT_EQ(recorder_.TextRuns()[1].flags & (3 << 3), 2 << 3) << "the shortcut is end-aligned";
  // Labels sit between the lead and trail columns, centred on their row; a
  // disabled row's text is dimmed even while highlighted.
  std::vector<const testing::PrimitiveRecord*> labels;
  // The records come in the same order as the texts above, so labels[2] is Gone, the disabled row.
  for (const auto& r : Records())
    if (r.kind == testing::PrimitiveKind::Text) labels.push_back(&r);
  ASSERT_EQ(labels.size(), 4u);
  const Rect& first = menu->Rows()[0];
  EXPECT_TRUE(SameRect(testing::GeometryRect(*labels[0]), {first.x + 36, first.y, first.width - 36 - 32, 28}));
  EXPECT_EQ(VerticalAlignOf(recorder_.TextRuns()[0].flags), TextAlign::Centre);
  EXPECT_EQ(labels[0]->color, testing::Packed(t.Text));
  EXPECT_EQ(labels[2]->color, testing::Packed(t.TextDisabled));

  // The highlighted row's text and glyphs take the selected text colour.
  Theme marked = CurrentTheme();
  marked.TextOnSelection = Color{1, 0, 0, 1};
  SetTheme(marked);
  // Row 3 is enabled, so here the highlight does change the text colour.
  menu->SetHighlight(3, false);
  Clear();
  AnsweringPainter lit;
  menu->OnPaint(renderer_);
  ASSERT_EQ(Texts().back(), L"More");
  // The loop leaves the colour of the last text, and the ASSERT above has made sure that this text
  // is More.
  std::uint32_t more = 0;
  for (const auto& r : Records())
    if (r.kind == testing::PrimitiveKind::Text) more = r.color;
  EXPECT_EQ(more, testing::Packed(marked.TextOnSelection));
  ASSERT_NE(lit.Find(ChromeElement::SubmenuArrow), nullptr);
  EXPECT_EQ(testing::Packed(lit.Find(ChromeElement::SubmenuArrow)->args.Stroke),
            testing::Packed(marked.TextOnSelection));
  SetTheme(Theme());
}

TEST_F(PopupMenuTest, LongLabelsAreCutToTheWidestMenuAndTrimmed) {
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  // Takes away the replacement text measure, so the width and the cut come from the menu's own
  // measuring.
  SetMenuTextMeasureForTesting(nullptr);
  auto menu = Place({MenuItem(1, std::wstring(40, L'W') + L" " + std::wstring(40, L'W'))});
  EXPECT_EQ(menu->Bounds().width, 480);
  Clear();
  menu->OnPaint(renderer_);
  const std::vector<std::wstring> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // The label has 40 + 1 + 40 = 81 characters, so a shorter recorded text, ellipsis included, was
  // cut.
  EXPECT_LT(texts[0].size(), 81u);
  EXPECT_EQ(texts[0].back(), L'\u2026');
}

TEST_F(PopupMenuTest, AutomationItemsSkipSeparatorsAndClipToTheViewport) {
  std::vector<MenuItem> items = FiveRows();
  items[0].text = L"&One\tCtrl+1";
  // The separator becomes row 1, so from there on an automation index is one less than its row:
  // item 1 is Two, at row 2.
  items.insert(items.begin() + 1, Separator());
  auto menu = Place(items, 100);
  EXPECT_EQ(menu->AccessibleName(), L"Menu");
  ASSERT_EQ(menu->AccessibleItemCount(), 5u);
  MenuItem tints(0, L"");
  tints.swatches = {Color{1, 0, 0, 1}};
  EXPECT_EQ(PopupMenu({MenuItem(5, L""), MenuItem(0, L"", {MenuItem(6, L"In")}), tints, MenuItem(0, L"Note")})
                .AccessibleItemCount(),
            4u)
      << "a row with an id, text, children or swatches is no separator";
  EXPECT_EQ(menu->AccessibleItemName(0), L"One");
  EXPECT_EQ(menu->AccessibleItemName(1), L"Two");
  EXPECT_EQ(menu->AccessibleItemName(5), L"");
  // Row 2 starts at 45 + 28 + 8 = 81 and the viewport ends at 95, so 14 of its 28 show.
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(1), {11, 81, menu->Bounds().width - 2, 28 - 14}))
      << "row two runs past the viewport's bottom";
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(4), {}));
  EXPECT_TRUE(SameRect(menu->AccessibleItemBounds(9), {}));
  EXPECT_FALSE(menu->IsAccessibleItemSelected(9)) << "no item past the last is selected, even with no highlight";
  menu->SetHighlight(2, false);
  EXPECT_TRUE(menu->IsAccessibleItemSelected(1));
  int chosen = 0;
  menu->OnChosen = [&](int id) { chosen = id; };
  EXPECT_EQ(menu->HitTest({0, 0}), menu.get()) << "an open menu takes the pointer wherever it is";
  // Item 3 is Four, at row 4. Choosing it closes the menu, which the hit test and paint checks
  // below depend on.
  menu->InvokeAccessibleItem(3);
  EXPECT_EQ(chosen, 4);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->HitTest({0, 0}), nullptr) << "a closed menu is transparent";
  AnsweringPainter quiet;
  menu->OnPaint(renderer_);
  EXPECT_TRUE(quiet.calls.empty()) << "a closed menu paints nothing";

  auto more = Place({MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(9, L"In")})});
  std::vector<std::pair<int, bool>> opened;
  more->OnOpenSubmenu = [&](int row, bool keys) { opened.emplace_back(row, keys); };
  more->InvokeAccessibleItem(1);
  EXPECT_EQ(more->Highlighted(), 1);
  EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{1, true}})) << "invoked as by the keyboard";
}

}  // namespace
}  // namespace vx::ui
