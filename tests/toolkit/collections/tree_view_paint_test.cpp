// The tree view's scrolling and painting: the wheel and its animation, the
// row height following the theme, hit tests at the edges, and rows read
// back from the recorded primitives and chrome requests (chevrons, label
// position, count and status icon from the right, highlights).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/d2d/svg.h"
#include "tests/toolkit/collections/tree_view_fixture.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using testing::TreeNodeOf;

// Tests read two logs that one paint fills: recorder_ holds the primitives (text, icons, shapes)
// and painter_ holds the requests for chrome such as chevrons, highlights and the focus ring. A
// look drawn as chrome doesn't appear among the primitives a test scans, so each check has to
// query the right log.
class TreePaintTest : public testing::TreeViewTest {
 protected:
  // The sign follows the wheel: a negative value scrolls down and raises the offset, a positive
  // one scrolls up.
  PointerEvent Notches(float notches) {
    PointerEvent e;
    e.wheel_notches = notches;
    return e;
  }
  // The recorded icons with the SVG text they carry.
  struct DrawnIcon {
    std::string svg;
    Rect rect;
    std::uint32_t colour;
  };
  // An icon record's aux is an index into IconEntries, and that entry leads to the SVG text. The
  // result keeps drawing order, so with one icon per row icons[0] belongs to the upper row.
  std::vector<DrawnIcon> Icons() const {
    std::vector<DrawnIcon> icons;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Icon)
        icons.push_back({std::string(recorder_.IconData(recorder_.IconEntries()[r.aux])),
                         {r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]},
                         r.color});
    return icons;
  }
  // The box of the recorded text run `text`; x -1 when none.
  Rect TextBox(const std::wstring& text) const {
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      // All runs share one text buffer. aux picks the run, and its first and count cut out the
      // run's characters.
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      // The whole run has to match, not a part of it, so a search for "other" does not find a run
      // "other*". The first match in drawing order wins.
      if (recorder_.TextBuffer().substr(run.first, run.count) == text)
        return {r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]};
    }
    // Text drawn by these tests starts at 0 or further right, so tests use TextX >= 0 for "was
    // drawn" and -1 for "was not".
    return {-1, 0, 0, 0};
  }
  float TextX(const std::wstring& text) const { return TextBox(text).x; }
  // Both logs are emptied first, so counts and searches after a repaint see that paint alone and
  // not what an earlier one left.
  void Paint(TreeView& view) {
    recorder_.ClearForReuse();
    painter_.calls.clear();
    view.OnPaint(renderer_);
  }
  std::vector<testing::RecordingChromePainter::Call> Chrome(ChromeElement kind) const {
    std::vector<testing::RecordingChromePainter::Call> out;
    for (const auto& call : painter_.calls)
      if (call.kind == kind) out.push_back(call);
    return out;
  }
  // Replaces the alpha and does not multiply it. The colour is taken by value, so the theme's own
  // colour stays as it was.
  static Color Alpha(Color c, float a) {
    c.a = a;
    return c;
  }

  testing::RecordingChromePainter painter_;
};

TEST_F(TreePaintTest, AWheelNotchAnimatesThreeRowsAndASecondAimsFromTheRunningTarget) {
  // The view is 300 by 280 and a row is 28 high, so 100 rows make 2800 and the offset can go up to
  // 2520. The targets below stay well inside that range and are not clamped.
  auto view = MakeTree(FlatRoots(100));
  EXPECT_TRUE(view->OnPointerWheel(Notches(-1)));
  // Three rows of 28 are 84.
  EXPECT_EQ(view->scrollAnimation.target, 84);
  EXPECT_EQ(view->scrollAnimation.duration, 90);
  EXPECT_TRUE(view->IsRegistered());
  EXPECT_TRUE(view->Tick(0.045));
  EXPECT_GT(view->scrollOffset, 0);
  EXPECT_LT(view->scrollOffset, 84);
  EXPECT_TRUE(view->OnPointerWheel(Notches(-1)));
  // The second notch adds its 84 to the running target, 84 + 84 = 168. Added to the partly
  // scrolled offset instead, fast notches would lose distance.
  EXPECT_EQ(view->scrollAnimation.target, 168);
  // The limit of ten ticks makes an animation that never ends fail the checks below instead of
  // hanging the test.
  for (int i = 0; i < 10 && view->Tick(0.02);) ++i;
  EXPECT_EQ(view->scrollOffset, 168);
  EXPECT_EQ(view->scrollArea.Value(), 168);
  EXPECT_FALSE(view->Tick(0.02));  // done: no more ticks
  // A bar drag during a smooth scroll stops it where the bar puts the offset.
  EXPECT_TRUE(view->OnPointerWheel(Notches(-1)));
  ASSERT_TRUE(view->scrollAnimation.animating);
  // With kNotify the scroll area reports the change to the view, which takes over the offset and
  // drops its animation.
  view->scrollArea.ScrollTo(40, ScrollNotify::kNotify);
  EXPECT_EQ(view->scrollOffset, 40);
  EXPECT_FALSE(view->scrollAnimation.animating);
  // An animation still running would move the offset on towards its target, 168 + 84 = 252, so one
  // more tick shows that it is really gone.
  view->Tick(0.02);
  EXPECT_EQ(view->scrollOffset, 40);
}

// Every case must end without an animation, and the handler returns true even when the offset
// can't move.
TEST_F(TreePaintTest, WheelCases) {
  struct Case {
    const char* name;
    int rows;
    bool motion;
    float offset_before;
    bool precise;
    float amount;  // notches, or the precise delta
    float offset_after;
  };
  // A precise delta is subtracted from the offset and the result is kept at 0 or above: 5 - 10
  // gives 0, and 0 - (-30) gives 30. It applies at once even with motion on, while a notch jumps
  // its 84 only with motion off.
  const Case cases[] = {
      {"three rows fit: nothing to scroll", 3, true, 0, false, -1, 0},
      {"motion off: at once", 100, false, 0, false, -1, 84},
      {"up at the top", 100, true, 0, false, 1, 0},
      {"precise past the top", 100, true, 5, true, 10, 0},
      {"precise with no change", 100, true, 0, true, 10, 0},
      {"precise down", 100, true, 0, true, -30, 30},
  };
  for (const Case& c : cases) {
    SetMotionMode(c.motion ? Motion::On : Motion::Off);
    auto view = MakeTree(FlatRoots(c.rows));
    // The field is written directly, without going through the scroll area. The check of Value()
    // at the end therefore shows that the wheel handler leaves the bar and the offset in step.
    view->scrollOffset = c.offset_before;
    PointerEvent e = Notches(c.precise ? 0 : c.amount);
    e.precise = c.precise;
    e.precise_delta = c.precise ? c.amount : 0;
    EXPECT_TRUE(view->OnPointerWheel(e)) << c.name;
    EXPECT_EQ(view->scrollOffset, c.offset_after) << c.name;
    EXPECT_FALSE(view->scrollAnimation.animating) << c.name;
    EXPECT_EQ(view->scrollArea.Value(), c.offset_after) << c.name;
  }
}

TEST_F(TreePaintTest, ATallerThemeRowKeepsTheTopRow) {
  auto view = MakeTree(FlatRoots(100));
  // 280 / 28 puts row 10 at the top edge. Keeping it there at the new height needs 10 * 32 = 320;
  // an unchanged 280 would show row 8 at the top.
  view->scrollOffset = 280;
  Theme theme = CurrentTheme();
  theme.RowHeight = 32;
  SetTheme(theme);
  EXPECT_EQ(view->RowHeight(), 32);
  EXPECT_EQ(view->scrollOffset, 320);
  EXPECT_EQ(view->RowAtY(0), 10);
  // A shorter row at the end of the list: the rescaled offset is clamped.
  view->scrollOffset = 100 * 32 - 280;
  // The offset before this is 2920. Scaled by 20 / 32 it would be 1825, but 100 rows of 20 in a
  // view of 280 allow only 1720, so the clamp must follow the scaling.
  theme.RowHeight = 20;
  SetTheme(theme);
  EXPECT_EQ(view->RowHeight(), 20);
  EXPECT_EQ(view->scrollOffset, 100 * 20 - 280);
}

TEST_F(TreePaintTest, HitTestsAndRowRectanglesStayOffTheScrollBar) {
  auto deep = testing::TreeNodeOf(L"deep");
  auto mid = testing::TreeNodeOf(L"mid", {deep, testing::TreeNodeOf(L"leaf")});
  // The children are assigned directly after the node was built, so the parent link is set by hand
  // on the next line. The child also gives this row an expander to measure.
  deep->children = {testing::TreeNodeOf(L"inner")};
  deep->children[0]->parent = deep;
  std::vector<std::shared_ptr<TreeNode>> roots = FlatRoots(100);
  roots[0] = testing::TreeNodeOf(L"top", {mid});
  auto view = MakeTree(roots);
  view->SetNodeExpanded(roots[0], true);
  view->SetNodeExpanded(mid, true);
  // Expanding changed the rows, so the tree is laid out again before any geometry is read. The
  // rows are now top, mid, deep and leaf, followed by the flat roots.
  testing::TreeViewTest::PlaceTree(*view, {0, 0, 300, 280});
  ASSERT_EQ(testing::RowIds(*view)[2], L"deep");  // depth 2
  const float bar = view->scrollArea.Bar()->Thickness();
  ASSERT_GT(bar, 0);
  // Row 1 starts at 28, and its width ends where the scroll bar begins.
  EXPECT_TRUE(testing::RectNear(view->AutomationItemBounds(1), {0, 28, 300 - bar, 28}));
  // The left margin is 8 and each level indents by 14, so depth 2 starts at 36. Row 2 starts at 2
  // * 28 = 56, and the expander is as high as the row.
  EXPECT_TRUE(testing::RectNear(view->ExpanderRect(2), {8 + 2 * 14, 56, 16, 28}));
  EXPECT_EQ(view->RowAtPoint({10, 30}), 1);
  // The height is the same as in the hit above, so only the x position over the bar turns the
  // result into -1.
  EXPECT_EQ(view->RowAtPoint({300 - bar / 2, 30}), -1);  // over the bar
  EXPECT_EQ(view->NodeIdAtPoint({10, 30}), L"mid");
  EXPECT_TRUE(testing::RectNear(view->RowBoundsAtPoint({10, 30}), {0, 28, 300 - bar, 28}));
  EXPECT_EQ(view->NodeIdAtPoint({300 - bar / 2, 30}), L"");
  auto thin = MakeTree(FlatRoots(3), {0, 0, 1, 280});
  EXPECT_EQ(thin->RowAtY(10), -1);  // no width to hit
}

TEST_F(TreePaintTest, MeasureArrangeAndRevealKeepTheOffsetInRange) {
  auto view = MakeTree(FlatRoots(100));
  // With practically unlimited space the tree asks for a fixed 200 by 300 and not for the 2800 its
  // rows would fill. A smaller maximum caps that, as the height of 120 shows next.
  const Size unbounded = view->OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(unbounded.width, 200);
  EXPECT_EQ(unbounded.height, 300);
  EXPECT_EQ(view->OnMeasure({0, 150, 0, 120}).height, 120);
  EXPECT_EQ(view->scrollArea.Bar()->LineStep(), 28);
  struct Row {
    float offset;
    float after;
  };
  // Layout brings an offset set from outside back into 0..2520 and passes the result to the scroll
  // bar: 280 stays, 100000 becomes 2520 and -50 becomes 0.
  for (const Row& row : {Row{280, 280}, Row{100000, 100 * 28 - 280}, Row{-50, 0}}) {
    view->scrollOffset = row.offset;
    testing::TreeViewTest::PlaceTree(*view, {0, 0, 300, 280});
    EXPECT_EQ(view->scrollOffset, row.after) << row.offset;
    EXPECT_EQ(view->scrollArea.Value(), row.after) << row.offset;
  }
  // The keyboard reveal stops a wheel animation, clamps, and ignores rows past the end.
  view->scrollOffset = 0;
  ASSERT_TRUE(view->OnPointerWheel(Notches(-1)));
  ASSERT_TRUE(view->scrollAnimation.animating);
  // Row 50 lies below the view, so it is brought just to the bottom edge: its lower end is 51 * 28
  // = 1428, and 1428 - 280 = 1148.
  view->RevealRow(50);
  EXPECT_FALSE(view->scrollAnimation.animating);
  EXPECT_FALSE(view->IsRegistered());
  EXPECT_EQ(view->scrollOffset, 51 * 28 - 280);
  // Rows are numbered 0 to 99, so 100 is the first one past the end and the offset must not move.
  view->RevealRow(100);
  EXPECT_EQ(view->scrollOffset, 51 * 28 - 280);
  // This is far beyond the maximum of 2520. Revealing the last row has to bring the offset back
  // into range.
  view->scrollOffset = 5000;
  view->RevealRow(99);
  EXPECT_EQ(view->scrollOffset, 100 * 28 - 280);
}

TEST_F(TreePaintTest, RowAtYTakesTheTopEdgeAndLeavesTheBottomEdge) {
  auto view = MakeTree(FlatRoots(100));
  // The row is the content position divided by 28 and rounded down: (0 + 30) / 28 gives 1, and
  // (279.9 + 30) / 28 gives 11. Row 11 continues below the view, yet y = 280 misses because the
  // viewport's bottom edge is exclusive. Likewise y = -0.1 misses although row 1 reaches above the
  // top.
  view->scrollOffset = 30;
  EXPECT_EQ(view->RowAtY(0), 1);
  EXPECT_EQ(view->RowAtY(279.9f), 11);
  EXPECT_EQ(view->RowAtY(280), -1);
  EXPECT_EQ(view->RowAtY(-0.1f), -1);
  view->scrollOffset = -60;  // pulled below the top: the band above the first row
  EXPECT_EQ(view->RowAtY(0), -1);
  // Without a row height nothing is hit, the top edge included.
  Theme theme = CurrentTheme();
  // The row is found by dividing by the row height, so a height of zero has to be caught first.
  theme.RowHeight = 0;
  SetTheme(theme);
  EXPECT_EQ(view->RowAtY(0), -1);
}

TEST_F(TreePaintTest, APendingNodeShowsARightChevronUntilItsEmptyLoad) {
  auto node = TreeNodeOf(L"remote");
  // The node has no children yet but announces that some may come, which is enough for it to get a
  // chevron.
  node->childrenPending = true;
  auto view = MakeTree({node});
  Paint(*view);
  const auto chevrons = Chrome(ChromeElement::Disclosure);
  ASSERT_EQ(chevrons.size(), 1u);
  EXPECT_EQ(chevrons[0].args.Direction, 6);
  // The chevron is inset by 2 from the left margin of 8, and the label follows 14 after the
  // margin.
  EXPECT_EQ(chevrons[0].args.Bounds.x, 8 + 2);
  EXPECT_EQ(TextX(L"remote"), 8 + 14);

  view->SetNodeExpanded(node, true);
  Paint(*view);
  // Nothing delivers children here, so after the expansion the node counts as a leaf. Its label
  // keeps the space of the chevron and does not jump to the left.
  EXPECT_TRUE(Chrome(ChromeElement::Disclosure).empty());
  EXPECT_EQ(TextX(L"remote"), 8 + 14);

  auto parent = TreeNodeOf(L"p", {TreeNodeOf(L"child")});
  // The flag is set before the nodes are handed over, so the child is already a visible row at the
  // first paint.
  parent->expanded = true;
  view->SetRootNodes({parent});
  Paint(*view);
  ASSERT_EQ(Chrome(ChromeElement::Disclosure).size(), 1u);
  EXPECT_EQ(Chrome(ChromeElement::Disclosure)[0].args.Direction, 4);
  // One level of indent and the chevron's space, 14 each, follow the margin of 8.
  EXPECT_EQ(TextX(L"child"), 8 + 14 + 14);
}

TEST_F(TreePaintTest, ChevronDotIconAndCountFollowTheSelection) {
  Theme distinct = CurrentTheme();
  distinct.TextOnSelection = {0, 0.5f, 1, 1};  // unlike the plain text
  SetTheme(distinct);
  // Taken after SetTheme, so that the expected colours come from the changed theme.
  const Theme& theme = CurrentTheme();
  const Color red{1, 0, 0, 1};
  auto sel = TreeNodeOf(L"sel", {TreeNodeOf(L"hidden child")});
  sel->dotColor = red;
  sel->icon = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  // A count of 0 is still a count and is drawn, unlike a node on which no count was set.
  sel->count = 0;
  auto other = TreeNodeOf(L"other");
  other->icon = sel->icon;
  other->count = 12345678;
  other->dotColor = Alpha(red, 0.005f);  // too faint to show
  auto view = MakeTree({sel, other});
  view->SetSelectedId(L"sel", false);
  Paint(*view);

  const auto chevrons = Chrome(ChromeElement::Disclosure);
  ASSERT_EQ(chevrons.size(), 1u);
  EXPECT_EQ(chevrons[0].args.State, kChromeSelected);
  EXPECT_EQ(render::PackColor(chevrons[0].args.Stroke), Packed(theme.TextOnSelection));
  std::vector<std::array<float, 4>> circles;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Circle) circles.push_back(r.geometry);
  EXPECT_EQ(circles, (std::vector<std::array<float, 4>>{{22, 9, 10, 10}}));  // radius 5 after the chevron box
  const auto icons = Icons();
  ASSERT_EQ(icons.size(), 2u);
  // The dot takes 16 after the chevron's space, so this icon starts at 38. A 22-high icon centred
  // in a 28-high row leaves 3 above it.
  EXPECT_TRUE(testing::RectNear(icons[0].rect, {22 + 16, 3, 22, 22}));
  EXPECT_EQ(icons[0].colour, Packed(theme.TextOnSelection));
  // The dot that is too faint to show takes no room either: this icon starts at 22, where the
  // other row has its dot.
  EXPECT_TRUE(testing::RectNear(icons[1].rect, {22, 28 + 3, 22, 22}));
  EXPECT_EQ(icons[1].colour, Packed(theme.Text));
  EXPECT_EQ(TextX(L"sel"), 22 + 16 + 28);
  EXPECT_EQ(TextX(L"other"), 22 + 28);

  // Counts, a 0 included: right-aligned small digits in a badge of at least 28.
  const float wide = renderer_.MeasureText(L"12345678", theme.FontSizeSmall, FontBold::No, 1000000, 0, FontItalic::No,
                                           Renderer::Literal::Yes)
                         .width +
                     8;
  // Makes sure the long number really outgrows the minimum of 28. Otherwise both cases below would
  // test the same minimum width.
  ASSERT_GT(wide, 28);
  struct Count {
    std::wstring digits;
    float width;
    Color colour;
  };
  for (const Count& c : {Count{L"0", 28, theme.TextOnSelection}, Count{L"12345678", wide, theme.TextMuted}}) {
    const render::PrimitiveRecord* drawn = nullptr;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text &&
          recorder_.TextBuffer().substr(recorder_.TextRuns()[r.aux].first, recorder_.TextRuns()[r.aux].count) ==
              c.digits)
        drawn = &r;
    ASSERT_NE(drawn, nullptr);
    // The badge ends 8 before the right edge, at 292, whatever its width. It grows to the left, so
    // the one with "0" starts at 264.
    EXPECT_NEAR(drawn->geometry[0], 300 - 8 - c.width, 0.01f);
    EXPECT_NEAR(drawn->geometry[2], c.width, 0.01f);
    EXPECT_EQ(drawn->color, Packed(c.colour));
    EXPECT_EQ(recorder_.TextRuns()[drawn->aux].size, theme.FontSizeSmall);
    EXPECT_EQ(HorizontalAlignOf(recorder_.TextRuns()[drawn->aux].flags), TextAlign::End);
  }
  // Labels: bold when selected, trimmed with an ellipsis, translated unless literal.
  for (const auto& r : recorder_.Records()) {
    if (r.kind != render::PrimitiveKind::Text) continue;
    const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
    const std::wstring text = recorder_.TextBuffer().substr(run.first, run.count);
    if (text != L"sel" && text != L"other") continue;
    EXPECT_EQ((run.flags & kTextRunBold) != 0, text == L"sel");
    EXPECT_TRUE(run.flags & kTextRunEllipsis);
  }
  other->literal = true;
  SetLanguage(L"de");
  // The hook marks translated text with a star, which tells the two labels apart: the ordinary one
  // must be drawn as "sel*" and the literal one without a star.
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  Paint(*view);
  // Hook and language are set outside the view and would outlast it, so both are put back.
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_GE(TextX(L"sel*"), 0);
  EXPECT_GE(TextX(L"other"), 0);
}

TEST_F(TreePaintTest, CountAndStatusStandFromTheRight) {
  auto node = TreeNodeOf(L"Outbox");
  node->count = 7;
  node->status = 3;
  auto view = MakeTree({node});
  Paint(*view);
  const Theme& theme = CurrentTheme();
  // Row 0..300: an 8 margin, the 28-wide badge at 264, a 6 gap, the 14-wide
  // icon at 244, a 6 gap, and the label ending at 238.
  EXPECT_EQ(TextBox(L"7").x, 264);
  EXPECT_EQ(TextBox(L"7").width, 28);
  EXPECT_EQ(TextBox(L"Outbox").x, 22);
  EXPECT_EQ(TextBox(L"Outbox").width, 238 - 22);
  const auto icons = Icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].svg, kTreeCrossedCircleIcon);
  EXPECT_EQ(icons[0].rect.x, 244);
  EXPECT_EQ(icons[0].rect.width, 14);
  // A 14-high icon centred in a 28-high row leaves 7 above it.
  EXPECT_EQ(icons[0].rect.y, 7);
  EXPECT_EQ(icons[0].colour, Packed(Alpha(theme.Error, 0.76f)));
  const auto colours = TextColours();
  ASSERT_EQ(colours.size(), 2u);
  // The count is drawn before the label, so its muted colour comes first.
  EXPECT_EQ(colours[0], Packed(theme.TextMuted));
  EXPECT_EQ(colours[1], Packed(theme.TextSecondary));
}

TEST_F(TreePaintTest, EachStatusHasItsIconAndTint) {
  const Theme& theme = CurrentTheme();
  struct Case {
    int status;
    const char* icon;
    Color tint;
    Color label;
  };
  // Status 1 is the one that also mutes the label. The unlisted value 9 falls back to the crossed
  // circle, but with a muted tint in place of the error colour.
  const Case cases[] = {
      {1, kTreeAlarmClockIcon, Alpha(theme.TextMuted, 0.76f), theme.TextMuted},
      {2, kTreeSparkleIcon, Alpha(theme.Accent, 0.88f), theme.TextSecondary},
      {3, kTreeCrossedCircleIcon, Alpha(theme.Error, 0.76f), theme.TextSecondary},
      {9, kTreeCrossedCircleIcon, Alpha(theme.TextMuted, 0.76f), theme.TextSecondary},
  };
  for (const Case& c : cases) {
    auto node = TreeNodeOf(L"job");
    node->status = c.status;
    auto view = MakeTree({node});
    Paint(*view);
    const auto icons = Icons();
    ASSERT_EQ(icons.size(), 1u) << c.status;
    EXPECT_EQ(icons[0].svg, c.icon) << c.status;
    EXPECT_EQ(icons[0].colour, Packed(c.tint)) << c.status;
    EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(c.label)}) << c.status;
    bool pulse = false;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.geometry[2] == 300 && r.geometry[3] == 28) pulse = true;
    EXPECT_EQ(pulse, c.status == 2) << c.status;
  }
  // The icons are string constants, so a damaged one would go unnoticed by the comparisons above.
  // Parsing each one shows that it is valid SVG drawn on a 24-wide view box.
  for (const char* icon : {kTreeSparkleIcon, kTreeAlarmClockIcon, kTreeCrossedCircleIcon}) {
    std::shared_ptr<d2d::SvgDocument> document;
    EXPECT_GE(d2d::ParseSvgDocument(icon, {24, 24}, &document), 0);
    EXPECT_TRUE(document);
    EXPECT_EQ(ParseSvgViewBoxSize(icon).width, 24);
  }
}

TEST_F(TreePaintTest, TheNewStatusPulsesWithTheClockOnlyWithClientAnimations) {
  const Theme& theme = CurrentTheme();
  struct Case {
    bool animations;
    std::uint64_t ms;
    // The alpha swings like a sine by 0.0175 around 0.0525. At 450 ms it is a quarter through the
    // period and at 0.07; 3150 ms is one full period plus three quarters, so it is at the low
    // point of 0.035. The phase at the start gives the middle value.
    float alpha;
  };
  // A quarter of the 1.8 s period is the peak; with animations off the
  // phase stays at its start.
  const Case cases[] = {{true, 450, 0.07f}, {true, 1800 + 1350, 0.035f}, {false, 450, 0.0525f}};
  for (const Case& c : cases) {
    detail::SystemAppearance appearance;
    appearance.animations = c.animations;
    detail::SetSystemAppearanceForTesting(appearance);
    // The override is picked up only when the settings are read again, so this has to come after
    // it and before the paint.
    RefreshSystemAccessibility();
    auto node = TreeNodeOf(L"job");
    node->status = 2;
    auto view = MakeTree({node});
    view->SetPaintClock([ms = c.ms] { return ms; });
    Paint(*view);
    bool found = false;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.geometry[3] == 28)
        found = found || r.color == Packed(Alpha(theme.Accent, c.alpha));
    EXPECT_TRUE(found) << c.ms << " " << c.animations;
    bool bar = false;  // the side bar of a working row
    // The bar keeps 4 clear above and below, which leaves 20 of the row's 28. Its corner value of
    // 1.5 is half its width of 3.
    for (const auto& r : recorder_.Records())
      bar = bar || (r.kind == render::PrimitiveKind::RoundedRect && r.color == Packed(Alpha(theme.Accent, 0.72f)) &&
                    r.geometry == std::array<float, 4>{1, 4, 3, 20} && r.param == 1.5f);
    EXPECT_TRUE(bar) << c.ms;
  }
  // The override is global and must not reach later tests. The checks in the loop are EXPECTs, so
  // this is reached even when one of them fails.
  detail::ClearSystemAppearanceForTesting();
  RefreshSystemAccessibility();
}

TEST_F(TreePaintTest, SelectionHoverAndPressLooks) {
  auto view = MakeTree(FlatRoots(4));
  view->SetSelectedId(L"n1", false);
  view->hoveredRow = 1;
  ASSERT_TRUE(view->OnPointerDown(testing::At(100, 28 * 2 + 14)));
  // The hover moves away from the pressed row, so each look has a row of its own: 1 is selected, 2
  // pressed and 3 hovered.
  view->hoveredRow = 3;
  Paint(*view);
  const Theme& theme = CurrentTheme();
  const auto selected = Chrome(ChromeElement::EditArea);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].args.Bounds.y, 28);
  EXPECT_EQ(selected[0].args.State, kChromeSelected);
  const auto hovered = Chrome(ChromeElement::Panel);
  ASSERT_EQ(hovered.size(), 1u);
  EXPECT_EQ(hovered[0].args.Bounds.y, 28 * 3);
  EXPECT_EQ(hovered[0].args.State, kChromeHot);
  const auto pressed = Chrome(ChromeElement::Button);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].args.Bounds.y, 28 * 2);
  EXPECT_EQ(render::PackColor(pressed[0].args.Fill), Packed(Alpha(theme.Accent, 0.14f)));
  // Rows are painted from top to bottom with one text each, so entry 1 is the label of the
  // selected row 1.
  EXPECT_EQ(TextColours()[1], Packed(theme.TextOnSelection));
  EXPECT_EQ(render::PackColor(selected[0].args.Fill), Packed(theme.SelectionBackground));
  EXPECT_EQ(render::PackColor(hovered[0].args.Fill), Packed(theme.HoverBackground));
  // A press shows only while the pointer stays on its row.
  view->pressedInside = false;
  Paint(*view);
  EXPECT_TRUE(Chrome(ChromeElement::Button).empty());
  // Under the pointer the selected row still looks selected only.
  view->hoveredRow = 1;
  Paint(*view);
  EXPECT_EQ(Chrome(ChromeElement::EditArea).size(), 1u);
  EXPECT_TRUE(Chrome(ChromeElement::Panel).empty());
  // No selection selects no node, not even one without an id.
  auto unnamed = MakeTree({TreeNodeOf(L"")});
  Paint(*unnamed);
  EXPECT_TRUE(Chrome(ChromeElement::EditArea).empty());
}

TEST_F(TreePaintTest, RowsFromTheOffsetAreClippedToTheViewportAndFocusIsOutlined) {
  auto view = MakeTree(FlatRoots(100));
  // Half a row is scrolled away, so row 10 covers 266 to 294 and is cut at 280. Row 11 starts at
  // 294, outside the view, and is drawn but clipped.
  view->scrollOffset = 14;
  Paint(*view);
  const float bar = view->scrollArea.Bar()->Thickness();
  EXPECT_GE(TextX(L"n10"), 0);  // half shown at the bottom
  EXPECT_GE(TextX(L"n11"), 0);  // the visible range's second spare row
  EXPECT_EQ(TextX(L"n12"), -1);
  // Because rows are drawn past the bottom edge, every text must carry the viewport without the
  // bar as its clip, or labels would run out of the view or under the bar.
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) {
      EXPECT_TRUE(testing::RectNear(recorder_.ClipRects()[r.clip_id], {0, 0, 300 - bar, 280}));
    }
  EXPECT_TRUE(Chrome(ChromeElement::FocusRing).empty());
  view->SetFocused(true);
  Paint(*view);
  const auto rings = Chrome(ChromeElement::FocusRing);
  ASSERT_EQ(rings.size(), 1u);
  // The ring goes around the whole view, scroll bar included, inset by half a pixel on each side.
  EXPECT_TRUE(testing::RectNear(rings[0].args.Bounds, {0.5f, 0.5f, 299, 279}));
  EXPECT_EQ(rings[0].args.State, kChromeFocused);
  EXPECT_EQ(render::PackColor(rings[0].args.Stroke), Packed(Alpha(CurrentTheme().FocusBorder, 0.5f)));
  EXPECT_EQ(rings[0].args.StrokeWidth, CurrentTheme().FocusRingWidth);
}

}  // namespace
}  // namespace vx::ui
