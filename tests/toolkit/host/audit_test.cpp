// The layout audit's lines, byte for byte: overlaps and tight button rows,
// missing area and overflow, sibling overlaps, labels, minimum heights, the
// tree dump, and the number formats.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/host/probe.h"
#include "toolkit/controls/button.h"
#include "toolkit/element/panels/command_bar.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::HostFixture;
using testing::Probe;
using Lines = std::vector<std::wstring>;

// A root probe named "root" (0, 0, 400, 300) with unnamed children.
struct AuditTree : HostFixture {
  // Rectangles are in root coordinates even below a nested parent. Without a parent the element
  // goes under the root. The new element stays unnamed, so report lines call it by its index.
  template <typename T = Element>
  std::shared_ptr<T> Put(Rect place, Probe* parent = nullptr) {
    auto e = std::make_shared<T>();
    (parent ? parent : root.get())->Place(e, place);
    // The audits read the bounds of the last layout, so the tree is laid out again before the
    // element is handed back.
    host.Layout();
    return e;
  }
  // The caption is empty, so the overlap and geometry lines fall back to "nodeN" for these
  // buttons.
  std::shared_ptr<Button> PutButton(Rect place) {
    auto b = std::make_shared<Button>(L"");
    root->Place(b, place);
    host.Layout();
    return b;
  }
};

// The first button spans x 10 to 90 and the second 60 to 140, so they share 30 by 24. The overlap
// report counts the two as node0 and node1, while the geometry audit counts the root as node0 and
// so starts them at node1.
TEST(AuditOverlapsTest, OverlappingButtonsGiveOneOverlapLineAndOneSiblingLine) {
  AuditTree t;
  auto a = t.PutButton({10, 10, 80, 24});
  auto b = t.PutButton({60, 10, 80, 24});
  const auto report = t.host.AuditOverlaps(nullptr, 0);
  // Two siblings make one pair; the root is not paired with its own children.
  EXPECT_EQ(report.PairsExamined, 1u);
  EXPECT_EQ(report.Overlaps,
            Lines{L"node0 overlaps node1 by 30.0 x 24.0 dip (10.0, 10.0  80.0 x 24.0) and (60.0, 10.0  80.0 x 24.0)"});
  // A pair already reported as an overlap is not reported again as a tight row.
  EXPECT_TRUE(report.TightGaps.empty());
  // Reported once, from the element at the lower address (pre-order labels
  // node1 and node2); the sibling is always named with index 0.
  const std::wstring from = std::less<const Element*>()(a.get(), b.get()) ? L"node1" : L"node2";
  // The rectangle is the shared area: x from 60 to 90, y from 10 to 34.
  EXPECT_EQ(t.host.AuditGeometry(), Lines{from + L" overlaps sibling node0 over (60.0, 10.0  30.0 x 24.0)"});
}

struct GapCase {
  const char* name;
  // The first button is fixed at x 10 to 90 and y 10 to 34, so this rectangle alone decides how
  // the two relate.
  Rect second;
  // Zero asks for the theme's own spacing, which is 4 here; another value replaces it.
  float gap;
  Lines overlaps;
  Lines tight;
};

class TightGapTest : public ::testing::TestWithParam<GapCase> {};

// Both lists are compared in full, so a case also fails when its pair lands in the wrong list or
// in both.
TEST_P(TightGapTest, RowOfTwoButtons) {
  const GapCase& c = GetParam();
  AuditTree t;
  t.PutButton({10, 10, 80, 24});
  t.PutButton(c.second);
  const auto report = t.host.AuditOverlaps(nullptr, c.gap);
  EXPECT_EQ(report.Overlaps, c.overlaps);
  EXPECT_EQ(report.TightGaps, c.tight);
}

// The gap is the distance between facing edges: 92 - 90 = 2 is tight under 4, while 93.5 - 90 =
// 3.5 passes because half a DIP is forgiven. At 89.5 the gap is -0.5, too little for an overlap
// but still a tight row. On the left, -72 + 80 = 8 leaves 2 up to 10. A row needs more than half
// of the shorter height: starting at y 22 shares 12 of 24, which is not enough.
INSTANTIATE_TEST_SUITE_P(
    Rows, TightGapTest,
    ::testing::Values(
        GapCase{"TwoApart",
                {92, 10, 80, 24},
                4,
                {},
                {L"node0 and node1 are 2.0 dip apart, under the 4.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(92.0, 10.0  80.0 x 24.0)"}},
        GapCase{"ThemeSpacingWhenTheGapIsZero",
                {92, 10, 80, 24},
                0,
                {},
                {L"node0 and node1 are 2.0 dip apart, under the 4.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(92.0, 10.0  80.0 x 24.0)"}},
        GapCase{"GivenGapWins",
                {96, 10, 80, 24},
                10,
                {},
                {L"node0 and node1 are 6.0 dip apart, under the 10.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(96.0, 10.0  80.0 x 24.0)"}},
        GapCase{"ToleranceMakesUp", {93.5f, 10, 80, 24}, 4, {}, {}},
        GapCase{"HalfADipOfHeightIsNoOverlap", {60, 33.5f, 80, 24}, 4, {}, {}},
        GapCase{"HalfADipOverlapIsARowPair",
                {89.5f, 10, 80, 24},
                4,
                {},
                {L"node0 and node1 are -0.5 dip apart, under the 4.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(89.5, 10.0  80.0 x 24.0)"}},
        GapCase{"SecondOnTheLeft",
                {-72, 10, 80, 24},
                4,
                {},
                {L"node0 and node1 are 2.0 dip apart, under the 4.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(-72.0, 10.0  80.0 x 24.0)"}},
        GapCase{"StackedButtonsAreNoRow", {10, 34, 80, 24}, 4, {}, {}},
        GapCase{"HalfTheHeightSharedIsNoRow", {92, 22, 80, 24}, 4, {}, {}},
        // 14 shared: more than half of the shorter button, less than half of the taller.
        GapCase{"ShorterButtonDecidesTheRow",
                {92, 20, 80, 40},
                4,
                {},
                {L"node0 and node1 are 2.0 dip apart, under the 4.0 dip a row needs (10.0, 10.0  80.0 x 24.0) and "
                 L"(92.0, 20.0  80.0 x 40.0)"}}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// Four children give 4 * 3 / 2 = 6 pairs. Pairs with the overlay are counted too, although its
// area covers the other three.
TEST(AuditOverlapsTest, PlainElementsTouchingGiveNothingAndOverlaysAreOnlyCounted) {
  AuditTree t;
  t.Put({10, 10, 80, 24});
  t.Put({90, 10, 80, 24});
  auto overlay = t.Put({0, 0, 400, 300});
  // Without this flag the full-size element would be reported as overlapping each of its siblings.
  overlay->SetOverlay(true);
  // The plain neighbour ends at 170, so the gap of 2 would be tight between two buttons.
  t.PutButton({172, 10, 80, 24});  // 2 from a plain element: no row check
  t.host.Layout();
  const auto report = t.host.AuditOverlaps(nullptr, 4);
  EXPECT_EQ(report.PairsExamined, 6u);
  EXPECT_TRUE(report.Overlaps.empty());
  EXPECT_TRUE(report.TightGaps.empty());
  EXPECT_TRUE(t.host.AuditGeometry().empty());
}

// The box is the root's sole child, so the pairs counted here come from the elements inside it.
TEST(AuditOverlapsTest, NothingBelowAHiddenElement) {
  AuditTree t;
  auto box = t.root->Add("box", {0, 0, 300, 200});
  box->Place(std::make_shared<Element>(), {30, 10, 0, 24});  // no area: never paired
  auto first = std::make_shared<Element>();
  box->Place(first, {10, 10, 80, 24});
  auto second = std::make_shared<Element>();
  box->Place(second, {20, 10, 80, 24});
  t.host.Layout();
  // A null root audits the whole tree. The two sized children span 10 to 90 and 20 to 100, which
  // is one overlap.
  EXPECT_EQ(t.host.AuditOverlaps(nullptr, 4).Overlaps.size(), 1u);
  // With the child of zero width counted there would be three pairs instead of one.
  EXPECT_EQ(t.host.AuditOverlaps(box.get(), 4).PairsExamined, 1u);
  EXPECT_EQ(t.host.AuditOverlaps(first.get(), 4).PairsExamined, 0u);  // a given root: its own pairs only
  second->SetVisible(false);
  EXPECT_EQ(t.host.AuditOverlaps(box.get(), 4).PairsExamined, 0u);  // a hidden child is never paired
  // Made visible again so that the next check can choose which of the two to hide.
  second->SetVisible(true);
  // A hidden sibling overlaps nothing in the geometry audit either (hide the
  // one at the higher address, the side the visible one looks from).
  Element* later = std::less<const Element*>()(first.get(), second.get()) ? second.get() : first.get();
  later->SetVisible(false);
  // The child of zero width is node2, after the root and the box. Its line remains because it is
  // visible itself; the overlap line is gone.
  EXPECT_EQ(t.host.AuditGeometry(), Lines{L"node2: visible but has no area (30.0, 10.0  0.0 x 24.0)"});
  later->SetVisible(true);
  // Two overlapping elements three levels below the box.
  auto inner = box->Add("inner", {100, 100, 100, 50});
  // Nested this deep, the two elements show that hiding the box cuts off its whole subtree and not
  // just its direct children.
  auto deeper = inner->Add("deeper", {100, 100, 100, 50});
  deeper->Place(std::make_shared<Element>(), {100, 100, 40, 20});
  deeper->Place(std::make_shared<Element>(), {110, 100, 40, 20});
  t.host.Layout();
  // No layout follows on purpose: the descendants keep real, overlapping bounds and are themselves
  // still visible, so the box's flag alone must silence them.
  box->SetVisible(false);
  // The audit reads the last layout: the bounds stay, the flag hides them.
  EXPECT_EQ(t.host.AuditOverlaps(nullptr, 4).PairsExamined, 0u);
  // Even the line about the child of zero width goes away, since the walk does not enter a hidden
  // box.
  EXPECT_TRUE(t.host.AuditGeometry().empty());
}

// A host without a root must answer each audit with an empty result instead of reaching into a
// missing tree.
TEST(AuditOverlapsTest, NoRootGivesEmptyResults) {
  HeadlessHost h;
  const auto report = h.AuditOverlaps(nullptr, 0);
  EXPECT_EQ(report.PairsExamined, 0u);
  EXPECT_TRUE(report.Overlaps.empty() && report.TightGaps.empty());
  EXPECT_TRUE(h.AuditGeometry().empty());
  const auto labels = h.AuditLabels();
  EXPECT_EQ(labels.HelpTextsExamined + labels.IconButtonsExamined, 0u);
  EXPECT_EQ(h.DumpTree(), L"");
  // The checks are turned on first, so the empty list below comes from the missing root and not
  // from checks being off.
  h.SetLayoutChecks(true);
  h.CheckMinimumHeights();
  EXPECT_TRUE(h.TakeLayoutWarnings().empty());
}

struct OverflowCase {
  const char* name;
  // May be null, in which case the parent keeps its default settings.
  std::function<void(Probe&)> parent_setup;
  Rect parent;
  // Given in root coordinates like the parent's rectangle, so the two can be compared directly.
  Rect child;
  Lines lines;
};

class OverflowTest : public ::testing::TestWithParam<OverflowCase> {};

// In pre-order the root is 0, the box 1 and the child 2, which is why the expected lines say
// node2. The box has a name and is reported by it.
TEST_P(OverflowTest, ChildOutsideItsParent) {
  const OverflowCase& c = GetParam();
  AuditTree t;
  auto box = t.root->Add("box", c.parent);
  // Runs before the layout, so the setting is in place when the bounds are worked out.
  if (c.parent_setup) c.parent_setup(*box);
  box->Place(std::make_shared<Element>(), c.child);
  t.host.Layout();
  EXPECT_EQ(t.host.AuditGeometry(), c.lines);
}

// The parent ends at 110 on both axes. A child reaching 110.5 is within the half DIP allowed, one
// reaching 110.6 is not, and a left edge of 9.4 misses 10 by 0.6. An element without area gets the
// no-area line instead of an overflow line: the child at x 500 gives one line, and so does a
// parent of zero width, whose child is not measured against it.
INSTANTIATE_TEST_SUITE_P(
    Edges, OverflowTest,
    ::testing::Values(
        OverflowCase{"HalfADipIsTolerated", nullptr, {10, 10, 100, 100}, {10, 10, 100.5f, 100}, {}},
        OverflowCase{"MoreIsReported",
                     nullptr,
                     {10, 10, 100, 100},
                     {10, 10, 100.6f, 100},
                     {L"node2: overflows its parent (10.0, 10.0  100.6 x 100.0) outside (10.0, 10.0  100.0 x 100.0)"}},
        OverflowCase{"LeftEdge",
                     nullptr,
                     {10, 10, 100, 100},
                     {9.4f, 12, 20, 20},
                     {L"node2: overflows its parent (9.4, 12.0  20.0 x 20.0) outside (10.0, 10.0  100.0 x 100.0)"}},
        OverflowCase{"TopEdge",
                     nullptr,
                     {10, 10, 100, 100},
                     {12, 9.4f, 20, 20},
                     {L"node2: overflows its parent (12.0, 9.4  20.0 x 20.0) outside (10.0, 10.0  100.0 x 100.0)"}},
        OverflowCase{"BottomEdge",
                     nullptr,
                     {10, 10, 100, 100},
                     {12, 90, 20, 20.6f},
                     {L"node2: overflows its parent (12.0, 90.0  20.0 x 20.6) outside (10.0, 10.0  100.0 x 100.0)"}},
        OverflowCase{"ClippingParent", [](Probe& p) { p.SetClipsChildren(true); }, {10, 10, 100, 100},
                     {10, 10, 300, 100}, {}},
        OverflowCase{"ParentWithoutArea", nullptr, {10, 10, 0, 100}, {10, 10, 300, 100},
                     {L"box: visible but has no area (10.0, 10.0  0.0 x 100.0)"}},
        OverflowCase{"ChildWithoutArea", nullptr, {10, 10, 100, 100}, {500, 10, 0, 0},
                     {L"node2: visible but has no area (500.0, 10.0  0.0 x 0.0)"}}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

// Covers the exemption from the no-area line for an item whose bar record says it is not shown.
TEST(AuditGeometryTest, ItemMovedOutOfACommandBarNeedsNoArea) {
  AuditTree t;
  auto bar = std::make_shared<CommandBar>();
  t.root->Place(bar, {0, 0, 400, 40});
  auto item = std::make_shared<Element>();
  bar->AddChild(item);
  t.host.Layout();
  // Arranged by hand after the layout, because the audit reads these bounds and another layout
  // could replace them.
  item->Arrange({5, 5, 0, 0});
  bar->ItemRecord(item.get()).shown = false;
  EXPECT_TRUE(t.host.AuditGeometry().empty());
  // The bounds are the same as before; the flag alone makes the line appear, so it was the flag
  // that held it back.
  bar->ItemRecord(item.get()).shown = true;
  EXPECT_EQ(t.host.AuditGeometry(), Lines{L"node2: visible but has no area (5.0, 5.0  0.0 x 0.0)"});
}

// The content is 600 tall inside a view of 100, which under an ordinary parent that does not clip
// would be an overflow.
TEST(AuditGeometryTest, ScrolledContentDoesNotOverflow) {
  AuditTree t;
  auto viewer = std::make_shared<ScrollViewer>();
  t.root->Place(viewer, {0, 0, 200, 100});
  auto content = std::make_shared<Element>();
  content->SetExplicitSize(180, 600);
  viewer->SetContent(content);
  t.host.Layout();
  // If the content were not taller than the view, the empty results below would prove nothing.
  ASSERT_GT(content->Bounds().height, 100);
  EXPECT_TRUE(t.host.AuditGeometry().empty());
  // With clipping off, the exemption can no longer come from the rule for clipping parents.
  viewer->SetClipsChildren(false);  // a scroll viewer is exempt as such
  EXPECT_TRUE(t.host.AuditGeometry().empty());
}

TEST(AuditGeometryTest, AnOverlayOverlapsNoSiblingWhicheverComesFirst) {
  // Each pair is looked at once, from the element at the lower address: the
  // overlay is put at the lower address, then at the higher one.
  for (const bool lower_is_overlay : {true, false}) {
    // A new tree for each pass, so no overlay flag is left from the pass before.
    AuditTree t;
    auto a = t.Put({10, 10, 80, 24});
    auto b = t.Put({20, 10, 80, 24});
    // The elements are separate allocations, for which a plain < has no specified result;
    // std::less gives a consistent total order. When this answer equals the loop's flag, a is the
    // one to mark, otherwise b.
    const bool a_lower = std::less<const Element*>()(a.get(), b.get());
    (a_lower == lower_is_overlay ? a : b)->SetOverlay(true);
    t.host.Layout();
    EXPECT_TRUE(t.host.AuditGeometry().empty()) << lower_is_overlay;
  }
}

// The second element begins at x 89 and the third at y 33, so each goes 1 DIP into the first,
// which ends at 90 and 34. The third ends at x 80 and misses the second.
TEST(AuditGeometryTest, SiblingsMustOverlapByMoreThanOneDip) {
  AuditTree t;
  t.Put({10, 10, 80, 24});
  t.Put({89, 10, 80, 24});
  t.Put({10, 33, 70, 24});  // 1 DIP into the first one's height
  EXPECT_TRUE(t.host.AuditGeometry().empty());
  // The overlap audit allows half a DIP, so the same 1 DIP intrusions count here.
  EXPECT_EQ(t.host.AuditOverlaps(nullptr, 4).Overlaps.size(), 2u);
}

TEST(AuditLabelsTest, IconOnlyButtonsAndRedundantHelp) {
  AuditTree t;
  auto close = t.PutButton({0, 0, 24, 24});
  close->Icon = "<svg/>";
  close->SetAccessibleName(L"Close", false);
  // Trailing dots and spaces are dropped and case is ignored, so this text equals the name "Close"
  // and adds nothing to it.
  close->SetHelpText(L"close. ");
  auto report = t.host.AuditLabels();
  EXPECT_EQ(report.HelpTextsExamined, 1u);
  EXPECT_EQ(report.IconButtonsExamined, 1u);
  EXPECT_EQ(report.RedundantHelpTexts, Lines{L"Close"});
  // A redundant help text still counts as help, so the button is not listed a second time.
  EXPECT_TRUE(report.IconButtonsWithoutHelp.empty());

  close->SetHelpText(L"");
  report = t.host.AuditLabels();
  // An empty help text is not counted as examined.
  EXPECT_EQ(report.HelpTextsExamined, 0u);
  EXPECT_EQ(report.IconButtonsWithoutHelp, Lines{L"Close"});

  // Without an accessible name the record's label names it.
  close->SetAccessibleName(L"", false);
  // The button comes right after the root in pre-order, hence index 1.
  EXPECT_EQ(t.host.AuditLabels().IconButtonsWithoutHelp, Lines{L"node1"});

  // Hidden: not an icon button any more, but its help text still counts.
  close->SetVisible(false);
  close->SetHelpText(L"Shuts the panel");
  report = t.host.AuditLabels();
  EXPECT_EQ(report.IconButtonsExamined, 0u);
  EXPECT_EQ(report.HelpTextsExamined, 1u);
  EXPECT_TRUE(report.RedundantHelpTexts.empty());
  // Without an accessible name nothing is repeated, even by a help text
  // that normalises to nothing.
  close->SetHelpText(L" .");
  report = t.host.AuditLabels();
  // The count looks at the raw text, which is not empty, rather than at its normalised form.
  EXPECT_EQ(report.HelpTextsExamined, 1u);
  EXPECT_TRUE(report.RedundantHelpTexts.empty());
}

// An icon button needs an icon and no label; each half of the rule is broken once.
TEST(AuditLabelsTest, LabelledOrIconlessButtonIsNoIconButton) {
  AuditTree t;
  auto ok = t.PutButton({0, 0, 24, 24});
  ok->Icon = "<svg/>";
  ok->Label = L"OK";
  EXPECT_EQ(t.host.AuditLabels().IconButtonsExamined, 0u);
  t.PutButton({30, 0, 24, 24});  // neither icon nor label
  EXPECT_EQ(t.host.AuditLabels().IconButtonsExamined, 0u);
}

TEST(MinimumHeightTest, LinesRepeatPerFrameWhileTheChecksAreOn) {
  AuditTree t;
  auto save = t.Put({0, 0, 80, 20});
  save->SetName(L"Save");
  save->SetMinimumSize(0, 24);
  // 0.4 under its minimum of 24, which is close enough to give no line.
  auto fits = t.Put({0, 30, 80, 23.6f});
  fits->SetMinimumSize(0, 24);
  ASSERT_TRUE(t.host.RenderFrame());
  EXPECT_TRUE(t.host.TakeLayoutWarnings().empty());  // checks off
  t.host.SetLayoutChecks(true);
  ASSERT_TRUE(t.host.RenderFrame());
  ASSERT_TRUE(t.host.RenderFrame());
  const std::wstring line = L"Save: arranged height 20 dip below minimum 24";
  // One line for each of the two frames drawn while the checks were on; repeats are not merged.
  EXPECT_EQ(t.host.TakeLayoutWarnings(), (Lines{line, line}));
  // Taking the warnings empties the list.
  EXPECT_TRUE(t.host.TakeLayoutWarnings().empty());
  ASSERT_TRUE(t.host.RenderFrame());
  // Turning the checks off also discards the line that the last frame had collected.
  t.host.SetLayoutChecks(false);
  EXPECT_TRUE(t.host.TakeLayoutWarnings().empty());
}

TEST(MinimumHeightTest, RoundsHalfUpAndSkipsHiddenAndMovedOutElements) {
  AuditTree t;
  // 19.6 against 23.6 is a real shortfall, and the line prints both as whole numbers, 20 and 24.
  auto low = t.Put({0, 0, 80, 19.6f});
  low->SetName(L"Low");
  low->SetMinimumSize(0, 23.6f);
  auto hidden = t.Put({0, 30, 80, 10});
  hidden->SetMinimumSize(0, 24);
  auto bar = std::make_shared<CommandBar>();
  t.root->Place(bar, {0, 50, 400, 40});
  auto item = std::make_shared<Element>();
  item->SetMinimumSize(0, 24);
  bar->AddChild(item);
  t.host.Layout();
  hidden->SetVisible(false);  // the bounds of the last layout stay
  // No height at all against a minimum of 24: this would give a line if the bar's record said the
  // item was shown.
  item->Arrange({5, 5, 0, 0});
  bar->ItemRecord(item.get()).shown = false;
  t.host.SetLayoutChecks(true);
  // Called directly because a frame would lay the tree out again and lose the bounds set by hand.
  t.host.CheckMinimumHeights();
  EXPECT_EQ(t.host.TakeLayoutWarnings(), Lines{L"Low: arranged height 20 dip below minimum 24"});
}

// The line prints whole numbers, and converting 1e30 to an int is undefined in C++, so the value
// has to be clamped to the largest 32-bit integer first.
TEST(MinimumHeightTest, HugeMinimumSaturates) {
  AuditTree t;
  auto big = t.Put({0, 0, 80, 20});
  big->SetName(L"Big");
  big->SetMinimumSize(0, 1e30f);
  t.host.SetLayoutChecks(true);
  t.host.CheckMinimumHeights();
  EXPECT_EQ(t.host.TakeLayoutWarnings(), Lines{L"Big: arranged height 20 dip below minimum 2147483647"});
}

TEST(DumpTreeTest, HiddenAndParentHiddenMarks) {
  HostFixture f;
  ASSERT_TRUE(f.host.Resize(800, 600));
  auto hidden = std::make_shared<Probe>("", &f.log);
  // With an empty name the dump falls back to the pre-order index.
  hidden->SetName(L"");
  f.root->Place(hidden, {10, 10, 50, 50});
  hidden->Place(std::make_shared<Element>(), {0, 0, 5, 5});
  // Hidden before the layout, so neither it nor its child receives the placed bounds and both
  // print as zero.
  hidden->SetVisible(false);
  f.host.Layout();
  // Two spaces of indent mark one level. The inner element is visible itself, so its mark tells
  // that the cause lies above it.
  EXPECT_EQ(f.host.DumpTree(),
            L"root  (0.0, 0.0  800.0 x 600.0)\n"
            L"  node1  (0.0, 0.0  0.0 x 0.0)  [hidden]\n"
            L"    node2  (0.0, 0.0  0.0 x 0.0)  [parent hidden]\n");
}

// Set up from the weakest source to the strongest: each new name wins over what was used before,
// and an accessible name is put in angle brackets.
TEST(DescribeElementTest, NameThenAccessibleNameThenIndex) {
  Element e;
  EXPECT_EQ(HeadlessHost::DescribeElement(&e, 12), L"node12");
  e.SetAccessibleName(L"Volume", false);
  EXPECT_EQ(HeadlessHost::DescribeElement(&e, 0), L"<Volume>");
  e.SetName(L"volume_slider");
  EXPECT_EQ(HeadlessHost::DescribeElement(&e, 0), L"volume_slider");
}

TEST(FormatTest, OneDecimalWithoutLengthLimit) {
  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3.
  EXPECT_EQ(HeadlessHost::FormatDip(2.25f), L"2.2");  // the float's exact value rounds to even
  // The sign of a small negative value survives the rounding.
  EXPECT_EQ(HeadlessHost::FormatDip(-0.04f), L"-0.0");
  EXPECT_EQ(HeadlessHost::FormatDip(1e30f), L"1000000015047466219876688855040.0");
  const float max = std::numeric_limits<float>::max();
  const std::wstring big = HeadlessHost::FormatDip(max);
  // The largest float has 39 digits before the point; ".0" makes 41. Four of them in one rectangle
  // must not be cut short either.
  EXPECT_EQ(big.size(), 41u);
  EXPECT_EQ(HeadlessHost::FormatRect({max, max, max, max}), L"(" + big + L", " + big + L"  " + big + L" x " + big + L")");
  // 1.25 is another exact tie and goes to 1.2, while 0.05f is stored slightly above 0.05 and so
  // rounds up to 0.1.
  EXPECT_EQ(HeadlessHost::FormatRect({1.25f, -3, 0.05f, 7}), L"(1.2, -3.0  0.1 x 7.0)");
}

TEST(FormatTest, NormalizeLabelText) {
  // Dots and spaces are stripped from the end in any mix; the leading space stays.
  EXPECT_EQ(HeadlessHost::NormalizeLabelText(L" Close. . "), L" close");
  EXPECT_EQ(HeadlessHost::NormalizeLabelText(L"A.B..."), L"a.b");
  EXPECT_EQ(HeadlessHost::NormalizeLabelText(L". ."), L"");
  // Lower-casing reaches beyond ASCII letters.
  EXPECT_EQ(HeadlessHost::NormalizeLabelText(L"\x00C9T\x00C9"), L"\x00E9t\x00E9");
}

}  // namespace
}  // namespace vx::ui
