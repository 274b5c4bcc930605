// The tab bar: equal tab spans and hit testing, wrapping keys, presses, the
// label size that shrinks until the widest label fits, the painted states
// of hovered, selected and disabled tabs, and the automation hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/collections/tab_bar.h"

namespace vx::ui {
namespace {

// Drives a TabBar straight through its layout, key, pointer, paint and automation calls, with no
// window loop between them. A shared helper builds and arranges each laid-out bar and hooks its
// selection callback to a list. Paint results are read back from two recorders, one holding chrome
// calls and the other text primitives, and tab order is taken from the order of the calls. Both
// recorders keep growing from paint to paint, so a test that paints again clears the one it is
// about to read.
constexpr std::uint16_t kTabBarHovered = 1;
constexpr std::uint16_t kTabBarDisabled = 8;
// The states are separate bits and can be combined: a selected tab in a disabled bar reports 0x10
// | 8, which is 0x18.
constexpr std::uint16_t kTabBarSelected = 0x10;

class TabBarTest : public testing::ControlsTest {
 protected:
  // A bar of the labels laid out at {10, 5, width, 30}, with its selection
  // changes recorded.
  std::shared_ptr<TabBar> MakeBar(std::vector<std::wstring> labels, float width) {
    auto bar = std::make_shared<TabBar>(std::move(labels));
    // The callback captures the fixture, so the bar must not report a change after the fixture is
    // gone.
    bar->onSelectionChanged = [this](int index) { told_.push_back(index); };
    bar->Measure({0, width, 0, 30});
    // The origin is not zero, so a hit test or paint that ignored the bar's position would give
    // wrong numbers.
    bar->Arrange({10, 5, width, 30});
    return bar;
  }
  // The pointers refer into painter_.calls. Clearing that list or painting again can leave them
  // dangling, so call this anew after every paint.
  std::vector<const testing::RecordingChromePainter::Call*> TabCalls() const {
    std::vector<const testing::RecordingChromePainter::Call*> tabs;
    for (const auto& call : painter_.calls)
      if (call.kind == ChromeElement::Tab) tabs.push_back(&call);
    return tabs;
  }
  std::vector<float> TextSizes() const {
    std::vector<float> sizes;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text) sizes.push_back(recorder_.TextRuns()[r.aux].size);
    return sizes;
  }

  testing::RecordingChromePainter painter_;
  std::vector<int> told_;
};

TEST_F(TabBarTest, TabsShareTheWidthAndHitTestByX) {
  auto bar = MakeBar({L"One", L"Two", L"Three"}, 300);
  // 300 shared by three tabs is 100 each, so tab 1 starts at 10 + 100.
  EXPECT_EQ(bar->AutomationItemBounds(1).x, 110);
  EXPECT_EQ(bar->AutomationItemBounds(1).width, 100);
  const struct {
    float dx;
    // Each span includes its left edge and excludes its right: 100 already belongs to tab 1, and
    // 300 lies past the last tab.
    int tab;
  } rows[] = {{0, 0}, {99.9f, 0}, {100, 1}, {250, 2}, {300, -1}, {-0.5f, -1}};
  for (const auto& row : rows) EXPECT_EQ(bar->TabAtX(10 + row.dx), row.tab) << row.dx;
  EXPECT_EQ(MakeBar({}, 300)->TabAtX(20), -1);
  // Tabs narrower than a DIP are hit as one DIP wide.
  EXPECT_EQ(MakeBar({L"a", L"b", L"c"}, 0.3f)->TabAtX(10.5f), 0);
}

TEST_F(TabBarTest, ArrowKeysWrapAndNotifyOnlyForAChange) {
  const struct {
    int tabs;
    int selected;
    std::uint32_t key;
    std::uint32_t modifiers;
    bool consumed;
    int after;
    // Indices the callback must receive, in order; empty means it must stay silent.
    std::vector<int> told;
  } rows[] = {
      {3, 0, 37, 0, true, 2, {2}},   // Left on the first wraps
      {3, 2, 39, 0, true, 0, {0}},   // Right on the last wraps
      {3, 1, 39, 0, true, 2, {2}},
      {1, 0, 37, 0, true, 0, {}},    // a single tab: consumed, nothing told
      {1, 0, 39, 0, true, 0, {}},
      {3, 1, 39, kModCtrl, true, 2, {2}},  // modifiers are not examined
      {3, 1, 17 /* Ctrl */, kModCtrl, false, 1, {}},  // nor is a modifier key itself consumed
      {3, 1, 40, 0, false, 1, {}},
      {0, 0, 39, 0, false, 0, {}},
  };
  for (const auto& row : rows) {
    auto bar = MakeBar(std::vector<std::wstring>(static_cast<std::size_t>(row.tabs), L"Tab"), 300);
    bar->selectedIndex = row.selected;
    // Cleared after the starting selection is set, so only what the key press reports is compared.
    told_.clear();
    EXPECT_EQ(bar->OnKeyDown(testing::Key(row.key, row.modifiers)), row.consumed) << row.key;
    EXPECT_EQ(bar->selectedIndex, row.after) << row.key;
    EXPECT_EQ(told_, row.told) << row.key;
  }
}

TEST_F(TabBarTest, APrimaryPressSelectsTheTabUnderIt) {
  auto bar = MakeBar({L"One", L"Two", L"Three"}, 300);
  // The press is at y 100, well below the bar's bottom edge at 35, yet it selects tab 2 because
  // only x picks the tab.
  EXPECT_TRUE(bar->OnPointerDown(testing::At(10 + 250, 100)));
  EXPECT_TRUE(bar->OnPointerDown(testing::At(10 + 400, 20)));  // no tab: consumed, no change
  // The third argument makes this a non-primary press, which is left unconsumed and does not
  // select tab 0 under it.
  EXPECT_FALSE(bar->OnPointerDown(testing::At(10 + 50, 20, 2)));
  EXPECT_EQ(bar->selectedIndex, 2);
  EXPECT_EQ(told_, (std::vector<int>{2}));
  // Valid indices are 0 to 2. Values outside that range are ignored, not clamped, so tab 2 stays
  // selected and nothing more is told.
  bar->SetSelectedIndex(7);
  bar->SelectTab(3);
  bar->SelectTab(-1);
  EXPECT_EQ(bar->selectedIndex, 2);
  // Flags left by the earlier calls are dropped first, so the paint flag checked below comes from
  // the selection change.
  bar->ClearDirtyFlags(kDirtyAll);
  bar->SetSelectedIndex(0);
  EXPECT_EQ(told_, (std::vector<int>{2, 0}));
  EXPECT_TRUE(bar->DirtyFlags() & kDirtyPaint);
}

TEST_F(TabBarTest, LabelsShrinkTogetherUntilTheWidestFits) {
  Theme theme = BaseTheme();
  theme.FontSizeSmall = 10;
  SetTheme(theme);
  const std::wstring widest(13, L'w');
  // Width of the widest label in bold at the base size of 10; the rows below are scaled from it.
  const float m = renderer_.MeasureText(widest, 10, FontBold::Yes, 1000000, 0, FontItalic::No,
                                        Renderer::Literal::No)
                      .width;
  // With a zero width every row would build the same 24 DIP bar and the shrinking would not be
  // exercised.
  ASSERT_GT(m, 0);
  // Each tab keeps 8 DIPs beside its label.
  const struct {
    float room;  // the tab width less 8, as a share of the widest label
    // Half the needed room halves the size from 10 to 5. Double the room leaves it at 10, since
    // labels never grow past the theme size.
    float size;
  } rows[] = {{0.5f, 5}, {1, 10}, {2, 10}};
  for (const auto& row : rows) {
    auto bar = MakeBar({L"ab", widest, L"c"}, 3 * (m * row.room + 8));
    recorder_.ClearForReuse();
    bar->OnPaint(renderer_);
    const std::vector<float> sizes = TextSizes();
    ASSERT_EQ(sizes.size(), 3u);
    // The short labels take the reduced size too, although they would fit at 10.
    for (float size : sizes) EXPECT_NEAR(size, row.size, 0.001) << row.room;
  }
}

TEST_F(TabBarTest, PaintsHoverSelectionAndDisabledStates) {
  auto bar = MakeBar({L"One", L"Two", L"Three"}, 300);
  // x 160 is 150 into the bar, hence tab 1. The move is not consumed but is still remembered for
  // the next paint.
  EXPECT_FALSE(bar->OnPointerMove(testing::At(10 + 150, 10)));  // tab 1
  bar->selectedIndex = 2;
  bar->OnPaint(renderer_);
  auto tabs = TabCalls();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0]->args.State, 0);
  // A zero alpha means an idle tab gets no visible fill.
  EXPECT_EQ(tabs[0]->args.Fill.a, 0);
  EXPECT_EQ(tabs[1]->args.State, kTabBarHovered);
  Color hover = ThemeColorNumber(theme_number::kHoverBackground);
  hover.a = 0.5f;
  EXPECT_EQ(Packed(tabs[1]->args.Fill), Packed(hover));
  EXPECT_EQ(tabs[2]->args.State, kTabBarSelected);
  EXPECT_EQ(tabs[2]->args.StrokeWidth, 2 * CurrentTheme().BorderWidth);
  EXPECT_EQ(Packed(tabs[2]->args.Stroke), Packed(CurrentTheme().Accent));
  // Hovering changes only the fill: tab 1 keeps the muted text of tab 0.
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(theme_number::kTextMuted),
                                                       Packed(theme_number::kTextMuted), Packed(theme_number::kText)}));

  // The selected tab under the pointer looks selected, not hovered.
  bar->selectedIndex = 1;
  painter_.calls.clear();
  bar->OnPaint(renderer_);
  tabs = TabCalls();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[1]->args.State, kTabBarSelected);
  EXPECT_EQ(tabs[1]->args.Fill.a, 0);
  bar->selectedIndex = 2;
  recorder_.ClearForReuse();

  // Leaving clears the hover.
  EXPECT_FALSE(bar->OnPointerLeave(testing::At(0, 0)));
  painter_.calls.clear();
  bar->OnPaint(renderer_);
  EXPECT_EQ(TabCalls()[1]->args.State, 0);
  recorder_.ClearForReuse();

  bar->SetEnabled(false);
  painter_.calls.clear();
  recorder_.ClearForReuse();
  bar->OnPaint(renderer_);
  tabs = TabCalls();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[1]->args.State, kTabBarDisabled);  // no hover while disabled
  EXPECT_EQ(tabs[2]->args.State, kTabBarSelected | kTabBarDisabled);
  EXPECT_EQ(Packed(tabs[2]->args.Stroke), Packed(theme_number::kScrollBarThumb));
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>(3, Packed(theme_number::kTextDisabled)));
  // Right would have wrapped from 2 to 0 and the press would have chosen tab 0, so an unchanged
  // selection shows that both were refused.
  EXPECT_FALSE(bar->OnKeyDown(testing::Key(39)));
  EXPECT_FALSE(bar->OnPointerDown(testing::At(10 + 50, 10)));
  EXPECT_EQ(bar->selectedIndex, 2);
}

TEST_F(TabBarTest, PaintsTheDividerUnderlineBoldLabelAndFocusOutline) {
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  auto bar = MakeBar({L"One", L"Two"}, 200);
  bar->selectedIndex = 1;
  bar->SetFocused(true);
  bar->OnPaint(renderer_);
  // Read while the scale is still 1.5, the scale the bar was painted at, and before the old one is
  // restored for later tests.
  const float ring_width = ThemeMetricNumber(theme_number::kFocusRingWidth);
  SetUiScale(saved_scale);

  // A horizontal divider along the bottom of the content.
  ASSERT_FALSE(painter_.calls.empty());
  // The divider is the first chrome call of a paint, ahead of the tabs.
  const auto& divider = painter_.calls[0];
  EXPECT_EQ(divider.kind, ChromeElement::Separator);
  EXPECT_EQ(divider.args.Bounds.x, 10);
  EXPECT_EQ(divider.args.Bounds.y, 5 + 30 - 1);
  EXPECT_EQ(divider.args.Bounds.width, 200);
  // The line has no height of its own; its thickness comes from the stroke width.
  EXPECT_EQ(divider.args.Bounds.height, 0);
  EXPECT_EQ(divider.args.Direction, 1);
  EXPECT_EQ(Packed(divider.args.Stroke), Packed(theme_number::kSeparator));
  EXPECT_EQ(divider.args.StrokeWidth, 1);

  // Only the selected tab is underlined, at the bottom, inset by 6 scaled DIPs.
  const auto tabs = TabCalls();
  ASSERT_EQ(tabs.size(), 2u);
  for (const auto* tab : tabs) {
    EXPECT_EQ(tab->args.Direction, 4);
    // 6 * 1.5 = 9.
    EXPECT_FLOAT_EQ(tab->args.Inset, 9);
  }
  EXPECT_EQ(tabs[0]->args.StrokeWidth, 0);
  EXPECT_GT(tabs[1]->args.StrokeWidth, 0);

  // Labels centred both ways; only the selected one bold.
  std::vector<TextRunFlags> flags;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) flags.push_back(recorder_.TextRuns()[r.aux].flags);
  ASSERT_EQ(flags.size(), 2u);
  const auto centred = static_cast<TextRunFlags>(HorizontalAlignFlags(TextAlign::Centre) |
                                                         VerticalAlignFlags(TextAlign::Centre));
  // Masking leaves only the alignment and bold bits, so other run flags cannot affect the
  // comparison.
  EXPECT_EQ(flags[0] & (centred | kTextRunBold), centred);
  EXPECT_EQ(flags[1] & (centred | kTextRunBold), centred | kTextRunBold);

  // The focus outline: half a pixel inside the content, half-transparent focus colour.
  const testing::RecordingChromePainter::Call* ring = nullptr;
  for (const auto& call : painter_.calls)
    if (call.kind == ChromeElement::FocusRing) ring = &call;
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->args.Bounds.x, 10.5f);
  EXPECT_EQ(ring->args.Bounds.y, 5.5f);
  // Half a pixel off each side takes one from both dimensions: 200 becomes 199 and 30 becomes 29.
  EXPECT_EQ(ring->args.Bounds.width, 199);
  EXPECT_EQ(ring->args.Bounds.height, 29);
  EXPECT_EQ(ring->args.State, 4);
  Color focus = ThemeColorNumber(theme_number::kFocusBorder);
  focus.a = 0.5f;
  EXPECT_EQ(Packed(ring->args.Stroke), Packed(focus));
  EXPECT_EQ(ring->args.StrokeWidth, ring_width);

  // Disabled: no bold label and no outline; without focus, no outline either.
  for (const bool enabled : {false, true}) {
    bar->SetEnabled(enabled);
    // The passes are disabled with focus, then enabled without it, so each condition is shown to
    // suppress the outline by itself.
    bar->SetFocused(enabled ? false : true);
    painter_.calls.clear();
    recorder_.ClearForReuse();
    bar->OnPaint(renderer_);
    for (const auto& call : painter_.calls) EXPECT_NE(call.kind, ChromeElement::FocusRing) << enabled;
    for (const auto& r : recorder_.Records()) {
      // Boldness is checked only in the disabled pass, because an enabled bar does draw its
      // selected label bold.
      if (r.kind == render::PrimitiveKind::Text && !enabled) {
        EXPECT_FALSE(recorder_.TextRuns()[r.aux].flags & kTextRunBold);
      }
    }
  }
}

TEST_F(TabBarTest, AutomationReadsAndSelectsTabs) {
  auto bar = MakeBar({L"One", L"Two"}, 200);
  EXPECT_EQ(bar->AutomationItemName(1), L"Two");
  // An index past the last tab yields an empty name and zero-width bounds.
  EXPECT_EQ(bar->AutomationItemName(2), L"");
  EXPECT_EQ(bar->AutomationItemBounds(2).width, 0);
  bar->SetSelectedIndex(1);
  EXPECT_TRUE(bar->AutomationIsItemSelected(1));
  EXPECT_FALSE(bar->AutomationIsItemSelected(0));
  // Reported as not selectable even though tab 1 exists and is selected.
  EXPECT_FALSE(bar->IsAccessibleItemSelectable(1));
  EXPECT_FALSE(MakeBar({}, 200)->AutomationIsItemSelected(0));
}

TEST_F(TabBarTest, MeasureTakesTheExplicitHeightOrThirtyScaledDips) {
  TabBar bar({L"One"});
  EXPECT_EQ(bar.Measure({0, 1e9f, 0, 1e9f}).height, 30 * UiScale());
  // A huge limit acts as unbounded and gives a width of 200, whereas a limit of 300 is taken in
  // full.
  EXPECT_EQ(bar.Measure({0, 1e9f, 0, 1e9f}).width, 200);
  EXPECT_EQ(bar.Measure({0, 300, 0, 1e9f}).width, 300);
  const float saved_scale = UiScale();
  SetUiScale(1.2f);
  // 30 * 1.2 = 36, compared with a float tolerance because 1.2 has no exact binary form.
  EXPECT_FLOAT_EQ(bar.Measure({0, 1e9f, 0, 1e9f}).height, 36);
  SetUiScale(saved_scale);
  bar.SetExplicitSize(0, 40);
  EXPECT_EQ(bar.Measure({0, 300, 0, 1e9f}).height, 40);
}

}  // namespace
}  // namespace vx::ui
