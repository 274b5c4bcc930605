// The dock host's pointer side and menus: tab presses and the drag
// threshold, close boxes and title room, split drags within their limits,
// double clicks, the wheel, drop zones and preview rectangles, the preview
// fade, the tab context menu and the overflow menu, and tree edits that land
// while the pointer holds a node.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/dock/dock_fixture.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::FakeWindow;
using testing::Tree;
using testing::Workspace;

// Every tab of these tests is 60 DIPs wide (the narrowest tab) and 26 high.
constexpr float kInputStripY = 13;

class DockInputTest : public Workspace {
 protected:
  DockInputTest() {
    ApplyThemePreset("default");
    manager.overlayFactory = nullptr;
  }
  ~DockInputTest() override { SetMotionMode(Motion::System); }
  void UseRegistry(PanelDescriptor descriptor) {
    registry.panels.push_back(std::move(descriptor));
    manager.registry = &registry;
  }
  PanelRegistry registry;
};

// A host filling a 600 x 300 window.
class DockWindowInputTest : public ui::testing::WindowFixture {
 protected:
  void TearDown() override {
    host->SetRoot(nullptr);
    WindowFixture::TearDown();
  }
  // Shows the tree and paints once.
  DockNode& ShowInWindow(std::string_view tree) {
    EXPECT_TRUE(window.CreateWithDefaults(L"Dock", 600, 300));
    window.SetContent(host);
    host->SetRoot(Tree(tree));
    EXPECT_TRUE(window.PaintNow(nullptr, nullptr));
    return *host->Root();
  }
  Window window;
  std::shared_ptr<DockHost> host = std::make_shared<DockHost>();
};

TEST_F(DockInputTest, PrimaryPressActivatesAtOnceRightPressDoesNothing) {
  int reported = 0;
  manager.onPanelsChanged = [&] { ++reported; };
  Show("[a* b]");
  main->Root()->revealActive = false;
  reported = 0;
  EXPECT_FALSE(headless.PointerDown({90, kInputStripY}, 2, 0));
  EXPECT_EQ(MainTree(), "[a* b]");
  main->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(headless.PointerDown({90, kInputStripY}, 1, 0));
  EXPECT_EQ(MainTree(), "[a b*]");
  EXPECT_EQ(main->DirtyFlags(), kDirtyAll);
  EXPECT_TRUE(main->Root()->revealActive);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(main->FocusedPanelId(), L"b");
  EXPECT_TRUE(main->IsTabPressPending());
  EXPECT_FALSE(manager.IsDragging());
  EXPECT_TRUE(Panel(L"b").IsVisible());
  EXPECT_FALSE(Panel(L"a").IsVisible());
  // Pressing the active, focused tab again neither reports nor activates it.
  EXPECT_TRUE(headless.PointerUp({90, kInputStripY}, 1, 0));  // the pending press takes the release
  const int activated = Panel(L"b").activated;
  main->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(headless.PointerDown({90, kInputStripY}, 1, 0));
  EXPECT_EQ(main->DirtyFlags(), kDirtyPaint);
  headless.PointerUp({90, kInputStripY}, 1, 0);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(Panel(L"b").activated, activated);
  manager.onPanelsChanged = nullptr;
}

TEST_F(DockInputTest, ATabThatCannotMoveIsActivatedButNotHeldForADrag) {
  UseRegistry({.id = L"b", .title = L"B", .factory = {}, .canMove = false});
  Show("[a* b]");
  EXPECT_TRUE(headless.PointerDown({90, kInputStripY}, 1, 0));
  EXPECT_EQ(MainTree(), "[a b*]");
  EXPECT_FALSE(main->IsTabPressPending());
  headless.PointerMove({200, kInputStripY}, 0);
  EXPECT_FALSE(manager.IsDragging());
  headless.PointerUp({200, kInputStripY}, 1, 0);
  ASSERT_TRUE(headless.PointerDown({90, kInputStripY}, 1, 0));
  EXPECT_FALSE(headless.ReleasePointer());  // nothing held: the cancel is not taken
  // A drag the manager refuses (the pressed panel left the tree) leaves the
  // host idle: the release is not taken.
  Show("[a* b]");
  ASSERT_TRUE(headless.PointerDown({30, kInputStripY}, 1, 0));
  main->SetRoot(Tree("[b*]"));
  ASSERT_TRUE(main->IsTabPressPending());
  headless.PointerMove({200, kInputStripY}, 0);
  EXPECT_FALSE(manager.IsDragging());
  EXPECT_FALSE(main->IsTabPressPending());
  EXPECT_FALSE(headless.PointerUp({200, kInputStripY}, 1, 0));
}

TEST_F(DockInputTest, MoreThanFourDipsOfTravelStartsThePanelDrag) {
  struct Case {
    float dx;
    float dy;
    bool drags;
  };
  for (const Case c : {Case{4, 0, false}, Case{0, -4, false}, Case{4.01f, 0, true}, Case{3, 3, true}}) {
    SCOPED_TRACE(c.dx + c.dy);
    Show("h0.50([a* b] [c*])");
    headless.PointerDown({90, kInputStripY}, 1, 0);
    headless.PointerMove({90 + c.dx, kInputStripY + c.dy}, 0);
    EXPECT_EQ(manager.IsDragging(), c.drags);
    // The drag starts from the press, 30 DIPs into tab b.
    if (c.drags) {
      EXPECT_FLOAT_EQ(manager.drag.grabOffsetX, 30);
    }
    headless.ReleasePointer();
    EXPECT_FALSE(manager.IsDragging());
    EXPECT_FALSE(main->IsTabPressPending());
    EXPECT_FALSE(main->OnCapturedPointerTick({90, kInputStripY}, 0));  // no drag: nothing to follow
  }
}

TEST_F(DockInputTest, CloseBoxClosesOnlyWhenReleasedOnIt) {
  // Tab b spans 60..120; its close box 98..116 by 4..22.
  const Point box{105, kInputStripY};
  struct Case {
    std::vector<Point> moves;
    std::string after;
  };
  const std::vector<Case> cases = {
      {{}, "[a*]"},
      {{{30, kInputStripY}}, "[a* b]"},
      {{{30, kInputStripY}, box}, "[a*]"},
      {{{45, kInputStripY}}, "[a* b]"},  // released on the other tab's close box
  };
  for (const auto& c : cases) {
    Show("[a* b]");
    ASSERT_EQ(main->TabAt(box).close, 1);
    EXPECT_TRUE(headless.PointerDown(box, 1, 0));
    for (const Point p : c.moves) headless.PointerMove(p, 0);
    headless.PointerUp(c.moves.empty() ? box : c.moves.back(), 1, 0);
    EXPECT_EQ(MainTree(), c.after);
    EXPECT_FALSE(main->IsPressed());
  }
}

TEST_F(DockInputTest, CloseBoxEdgesEndSixDipsBeforeTheTabsRightEdge) {
  Show("[a* b]");
  // Tab b spans 60..120 by 0..26: the box is 98..116 by 4..22, its right
  // and bottom edges outside.
  struct Case {
    Point at;
    int close;
  };
  for (const Case c : {Case{{97.9f, 13}, 0}, Case{{98, 13}, 1}, Case{{115.9f, 13}, 1}, Case{{116, 13}, 0},
                       Case{{105, 3.9f}, 0}, Case{{105, 4}, 1}, Case{{105, 21.9f}, 1}, Case{{105, 22}, 0}}) {
    EXPECT_EQ(main->TabAt(c.at).close, c.close) << c.at.x << "," << c.at.y;
  }
  // A title that leaves the box no room takes it away.
  Panel(L"b").SetTitle(L"A title far too long for sixty DIPs");
  EXPECT_EQ(main->TabAt({105, 13}).index, 1);
  EXPECT_EQ(main->TabAt({105, 13}).close, 0);
}

TEST_F(DockInputTest, ATitleFitsWithHalfADipToSpare) {
  const std::wstring title = L"A rather long panel title";
  const float text = MeasureText(title, CurrentTheme().FontSizeSmall, FontBold::Yes, 1e6f, FontId{},
                                 TextTranslation::Translate, FontItalic::No)
                         .width;
  ASSERT_GT(text, 50);
  // Above 80 DIPs the room is the width less 12 + 24.
  EXPECT_TRUE(DockHost::TitleFits({0, 0, text + 35.55f, 26}, title, false));
  EXPECT_FALSE(DockHost::TitleFits({0, 0, text + 35.45f, 26}, title, false));
  EXPECT_FALSE(DockHost::TitleFits({0, 0, 0, 26}, L"", false));
}

TEST_F(DockInputTest, TabWithoutCloseCapabilityHasNoCloseBox) {
  UseRegistry({.id = L"b", .title = L"B", .factory = {}, .canClose = false});
  Show("[a* b]");
  EXPECT_EQ(main->TabAt({105, kInputStripY}).close, 0);
}

TEST_F(DockInputTest, ASecondaryReleaseKeepsTheClosePress) {
  Show("[a* b]");
  const Point box{105, kInputStripY};
  ASSERT_TRUE(headless.PointerDown(box, 1, 0));
  PointerEvent secondary;
  secondary.local_position = secondary.position = box;
  secondary.button = 2;
  EXPECT_TRUE(main->OnPointerUp(secondary));
  EXPECT_TRUE(main->IsPressed());
  EXPECT_EQ(MainTree(), "[a* b]");
  headless.PointerUp(box, 1, 0);
  EXPECT_EQ(MainTree(), "[a*]");
  // A cancel ends the press without closing.
  Show("[a* b]");
  ASSERT_TRUE(headless.PointerDown(box, 1, 0));
  EXPECT_TRUE(headless.ReleasePointer());
  EXPECT_FALSE(main->IsPressed());
  EXPECT_FALSE(headless.PointerMove(box, 0));
  EXPECT_EQ(MainTree(), "[a* b]");
}

// A cancelled tab press fades out a preview its host still shows, and asks
// the floating window to redraw.
TEST_F(DockInputTest, ACancelledTabPressFadesOutThePreview) {
  SetMotionMode(Motion::On);
  FakeWindow& window = Float("h0.50([a* b] [c*])");
  window.Headless().Layout();
  DockHost& host = *window.Host();
  ASSERT_TRUE(window.Headless().PointerDown({30, kInputStripY}, 1, 0));
  ASSERT_TRUE(host.IsTabPressPending());
  const int shown = window.redraws;
  host.SetDropPreview(host.Root()->second.get(), DockZone::Left);
  EXPECT_EQ(window.redraws, shown + 1);
  while (host.Tick(0.05)) {
  }
  const int redraws = window.redraws;
  EXPECT_TRUE(window.Headless().ReleasePointer());
  EXPECT_EQ(host.DropPreviewZone(), DockZone::None);
  EXPECT_TRUE(host.IsDropPreviewFading());
  EXPECT_GT(window.redraws, redraws);
  host.Unregister();
}

// A panel closed by code while its close box is held ends the press: the
// pointer goes back to hovering at once.
TEST_F(DockInputTest, ClosingThePanelEndsTheHeldCloseBox) {
  Show("[a* b c]");
  ASSERT_TRUE(headless.PointerDown({105, kInputStripY}, 1, 0));
  main->ClosePanel(L"b");
  headless.Layout();
  EXPECT_FALSE(headless.PointerMove({30, kInputStripY}, 0));
  EXPECT_FALSE(headless.PointerUp({30, kInputStripY}, 1, 0));
  EXPECT_EQ(MainTree(), "[a* c]");
}

TEST_F(DockInputTest, ANewTreeEndsTheClosePressSplitDragAndPreview) {
  Show("[a* b]");
  const Point box{105, kInputStripY};
  ASSERT_TRUE(headless.PointerDown(box, 1, 0));
  ASSERT_TRUE(main->IsPressed());
  main->SetRoot(Tree("[a* b]"));
  headless.Layout();
  EXPECT_FALSE(main->IsPressed());
  headless.PointerMove({30, kInputStripY}, 0);
  headless.PointerMove(box, 0);
  headless.PointerUp(box, 1, 0);
  EXPECT_EQ(MainTree(), "[a* b]");
  // A split drag and a host-wide preview fading in end as well.
  Show("h0.50([a*] [b*])");
  const Rect bar = main->Root()->splitBar;
  ASSERT_TRUE(headless.PointerDown({bar.x + 1, 100}, 1, 0));
  ASSERT_NE(main->SplitDragNode(), nullptr);
  SetMotionMode(Motion::On);
  main->SetDropPreview(nullptr, DockZone::Left);
  main->Tick(0.05);
  ASSERT_GT(main->DropPreviewFade(), 0);
  main->SetRoot(Tree("h0.50([a*] [b*])"));
  EXPECT_EQ(main->SplitDragNode(), nullptr);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 0);
  main->Unregister();
  headless.ReleasePointer();
}

TEST_F(DockInputTest, PointOnATabsRightEdgeBelongsToTheNextTab) {
  Show("[a* b c]");
  EXPECT_EQ(main->TabAt({59.9f, kInputStripY}).index, 0);
  EXPECT_EQ(main->TabAt({60, kInputStripY}).index, 1);
  EXPECT_EQ(main->TabAt({120, kInputStripY}).index, 2);
  EXPECT_EQ(main->TabAt({180, kInputStripY}).index, -1);
  // A tab is hit only in the part the strip's viewport shows: here the
  // viewport ends at an overflow button at 100.
  DockNode& tabs = *main->Root();
  tabs.overflowButton = {100, 0, 22, 26};
  tabs.tabRects[1] = {60, 0, 200, 26};
  EXPECT_EQ(main->TabAt({90, kInputStripY}).index, 1);
  EXPECT_EQ(main->TabAt({150, kInputStripY}).index, -1);
  const Rect visible = main->VisibleTabRect(L"b");
  EXPECT_EQ(std::tuple(visible.x, visible.width), std::tuple(60.0f, 40.0f));
  // A split has no insert index.
  Show("h0.50([a*] [b*])");
  EXPECT_EQ(DockHost::TabInsertIndexAt(*main->Root(), 10), -1);
}

// In a window a lone tab's group needs its measured tab; groups of several
// tabs need nothing; side by side the widths add up with the bar, stacked
// the wider one counts.
TEST_F(DockWindowInputTest, MinimumWidthsAddUpSideBySideAndTakeTheWiderStacked) {
  const DockNode& root = ShowInWindow("h0.50([a*] v0.50([bbbbbbbb*] [c* d]))");
  Renderer& renderer = *window.WindowRenderer();
  const float a = host->MeasureTabWidth(renderer, L"a");
  const float b = host->MeasureTabWidth(renderer, L"bbbbbbbb");
  ASSERT_GT(root.splitBar.width, 0);
  EXPECT_FLOAT_EQ(host->MinimumWidth(root.second->second.get()), 0);
  EXPECT_FLOAT_EQ(host->MinimumWidth(root.second.get()), b);
  EXPECT_FLOAT_EQ(host->MinimumWidth(&root), a + root.splitBar.width + b);
  EXPECT_FLOAT_EQ(host->MinimumWidth(nullptr), 0);  // no node: no width, even in a window
}

// A panel's screen rectangle: its bounds as they are in a headless main
// host, turned to screen through the floating window that shows it, or
// through the native window.
TEST_F(DockInputTest, PanelScreenRectsGoThroughTheirWindow) {
  Show("[a*]");
  const Rect a = Panel(L"a").Bounds();
  ASSERT_GT(a.width, 0);
  const Rect main_rect = main->PanelScreenRect(L"a");
  EXPECT_EQ(std::tuple(main_rect.x, main_rect.y, main_rect.width), std::tuple(a.x, a.y, a.width));
  EXPECT_EQ(main->PanelScreenRect(L"zz").width, 0);
  testing::FakeWindow& floating = Float("[b*]");
  floating.Headless().Layout();
  const Rect b = Panel(L"b").Bounds();
  const Rect floated = floating.Host()->PanelScreenRect(L"b");
  EXPECT_EQ(std::tuple(floated.x, floated.y, floated.width, floated.height),
            std::tuple(b.x + 1000, b.y, b.width, b.height));
}

TEST_F(DockWindowInputTest, APanelsScreenRectInAWindowIsTheWindowsAnswer) {
  host->Manager().panels[L"a"] = std::make_shared<testing::CountingPanel>(L"a", L"A");
  ShowInWindow("[a*]");
  const Rect want = window.ElementBoundsToScreen(host->Manager().FindPanel(L"a").get());
  const Rect got = host->PanelScreenRect(L"a");
  EXPECT_EQ(std::tuple(got.x, got.y, got.width, got.height), std::tuple(want.x, want.y, want.width, want.height));
  const Rect bounds = host->Manager().FindPanel(L"a")->Bounds();
  EXPECT_NE(std::tuple(got.x, got.y), std::tuple(bounds.x, bounds.y));
}

// In a window a split drag keeps each lone tab whole.
TEST_F(DockWindowInputTest, ASplitDragKeepsEachLoneTabWhole) {
  DockNode& root = ShowInWindow("h0.50([aaaaaaaaaaaaaaaaaaaaaa*] [bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb*])");
  const float avail = root.bounds.width - root.splitBar.width;
  const float first = host->MinimumWidth(root.first.get());
  const float second = host->MinimumWidth(root.second.get());
  ASSERT_GT(std::min(first, second), 80);
  PointerEvent e;
  e.button = 1;
  e.position = {root.splitBar.x + 1, 150};
  ASSERT_TRUE(host->OnPointerDown(e));
  e.position = {-1000, 150};
  host->OnPointerMove(e);
  EXPECT_NEAR(root.ratio, first / avail, 1e-5);
  e.position = {5000, 150};
  host->OnPointerMove(e);
  EXPECT_NEAR(root.ratio, 1 - second / avail, 1e-5);
  host->OnPointerUp(e);
}

TEST_F(DockInputTest, SplitDragStaysWithinItsLimits) {
  const float lo = 80.0f / 395.0f;
  struct Case {
    float to;
    float ratio;
  };
  for (const Case c : {Case{-1000, lo}, Case{1000, 1 - lo}, Case{150, 147.5f / 395.0f}}) {
    Show("h0.50([a*] [b*])");
    const Rect bar = main->Root()->splitBar;
    EXPECT_TRUE(headless.PointerDown({bar.x + 2.5f, 100}, 1, 0));
    headless.PointerMove({c.to, 100}, 0);
    EXPECT_NEAR(main->Root()->ratio, c.ratio, 1e-5);
    headless.PointerUp({c.to, 100}, 1, 0);
    EXPECT_EQ(main->SplitDragNode(), nullptr);
  }
  // Stacked halves keep 80 DIPs each of 300 - 5; every move lays out again.
  Show("v0.50([a*] [b*])");
  const Rect bar = main->Root()->splitBar;
  EXPECT_TRUE(headless.PointerDown({200, bar.y + 2}, 1, 0));
  main->ClearDirtyFlags(kDirtyAll);
  headless.PointerMove({200, -1000}, 0);
  EXPECT_NEAR(main->Root()->ratio, 80.0f / 295.0f, 1e-5);
  EXPECT_NE(main->DirtyFlags() & kDirtyArrange, 0u);
  int reported = 0;
  manager.onLayoutChanged = [&] { ++reported; };
  headless.PointerUp({200, -1000}, 1, 0);
  EXPECT_EQ(reported, 1);  // the release reports the new ratio
  manager.onLayoutChanged = nullptr;
}

TEST_F(DockInputTest, SplitTooNarrowForBothLimitsHoldsTheMiddle) {
  Show("h0.50([a*] h0.50([b*] h0.30([c*] [d*])))");
  DockNode* narrow = main->Root()->second->second.get();
  ASSERT_LT(narrow->bounds.width, 165);
  headless.PointerDown({narrow->splitBar.x + 1, 100}, 1, 0);
  headless.PointerMove({narrow->splitBar.x + 30, 100}, 0);
  EXPECT_FLOAT_EQ(narrow->ratio, 0.5f);
}

TEST_F(DockInputTest, CancelledSplitDragRestoresTheRatio) {
  Show("v0.40([a*] [b*])");
  const Rect bar = main->Root()->splitBar;
  headless.PointerDown({200, bar.y + 1}, 1, 0);
  headless.PointerMove({200, bar.y + 40}, 0);
  EXPECT_GT(main->Root()->ratio, 0.5f);
  EXPECT_EQ(main->CursorAt({10, 100}, 0), 5u);  // the drag's cursor anywhere
  main->ClearDirtyFlags(kDirtyAll);
  headless.ReleasePointer();
  EXPECT_FLOAT_EQ(main->Root()->ratio, 0.4f);
  EXPECT_NE(main->DirtyFlags() & kDirtyArrange, 0u);
}

TEST_F(DockInputTest, DoubleClicksResetABarAndMaximizeAGroup) {
  Show("h0.30([a*] [b*])");
  const Rect bar = main->Root()->splitBar;
  int reported = 0;
  manager.onLayoutChanged = [&] { ++reported; };
  EXPECT_TRUE(headless.DoubleClick({bar.x + 1, 100}, 0));
  EXPECT_FLOAT_EQ(main->Root()->ratio, 0.5f);
  EXPECT_EQ(reported, 2);  // the release of the first click's bar drag, then the reset
  manager.onLayoutChanged = nullptr;
  headless.Layout();
  const float b_tab = main->Root()->second->tabStrip.x + 20;
  EXPECT_TRUE(headless.DoubleClick({b_tab, kInputStripY}, 0));
  EXPECT_TRUE(main->IsMaximized());
  EXPECT_EQ(MainTree(), "[b*]");
  headless.Layout();
  EXPECT_TRUE(headless.DoubleClick({20, kInputStripY}, 0));
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(MainTree(), "h0.50([a*] [b*])");
  // A double click on a close box maximizes nothing.
  Show("h0.50([a* b] [c*])");
  PointerEvent on_box;
  on_box.local_position = on_box.position = {105, kInputStripY};
  on_box.button = 1;
  ASSERT_EQ(main->TabAt(on_box.position).close, 1);
  EXPECT_FALSE(main->OnPointerDoubleClick(on_box));
  EXPECT_FALSE(main->IsMaximized());
}

TEST_F(DockInputTest, WheelScrollsOnlyAnOverflowingStrip) {
  Show("[a* b]");
  EXPECT_FALSE(headless.Wheel({30, kInputStripY}, -1, 0));
  PointerEvent below;  // under every strip
  below.local_position = below.position = {30, 200};
  below.wheel_notches = -1;
  EXPECT_FALSE(main->OnPointerWheel(below));
  // Eight tabs of 60 in a 400 strip: the viewport ends at the 22-DIP
  // button, so the strip scrolls at most 480 - 378 = 102.
  struct Case {
    float from;
    float notches;
    float to;
  };
  for (const Case c : {Case{0, -1, 60}, Case{60, -1, 102}, Case{0, 1, 0}, Case{80, 1, 20}}) {
    Show("[a* b c d e f g h]");
    DockNode* tabs = main->Root();
    tabs->tabScroll = c.from;
    main->ClearDirtyFlags(kDirtyAll);
    EXPECT_TRUE(headless.Wheel({30, kInputStripY}, c.notches, 0));
    EXPECT_FLOAT_EQ(tabs->tabScroll, c.to);
    EXPECT_EQ((main->DirtyFlags() & kDirtyArrange) != 0, c.to != c.from);  // a new scroll lays the strip out
  }
  // Precise input scrolls by its horizontal delta, else by its vertical one.
  struct Precise {
    float horizontal;
    float vertical;
    bool handled;
    float to;
  };
  for (const Precise c : {Precise{-25, -40, true, 25}, Precise{0, -40, true, 40}, Precise{0, 0, false, 0}}) {
    Show("[a* b c d e f g h]");
    PointerEvent wheel;
    wheel.local_position = wheel.position = {30, kInputStripY};
    wheel.precise = 1;
    wheel.precise_delta = c.vertical;
    wheel.horizontal_precise_delta = c.horizontal;
    EXPECT_EQ(main->OnPointerWheel(wheel), c.handled);
    EXPECT_FLOAT_EQ(main->Root()->tabScroll, c.to);
  }
}

TEST_F(DockInputTest, CursorNamesWhatLiesUnderThePoint) {
  Show("h0.50([a* b c d] v0.50([e*] [f*]))");
  const DockNode* right = main->Root()->second.get();
  EXPECT_EQ(main->CursorAt({main->Root()->splitBar.x + 1, 200}, 0), 4u);
  EXPECT_EQ(main->CursorAt({300, right->splitBar.y + 1}, 0), 5u);
  EXPECT_EQ(main->CursorAt({30, kInputStripY}, 0), 2u);
  EXPECT_EQ(main->CursorAt({30, 200}, 0), 1u);
  const Rect button = main->Root()->first->overflowButton;
  ASSERT_GT(button.width, 0);
  EXPECT_EQ(main->CursorAt({button.x + button.width / 2, kInputStripY}, 0), 2u);
}

TEST_F(DockInputTest, DropZoneAtFollowsTheNearestEdge) {
  auto node = Tree("[a*]");
  node->bounds = {100, 100, 200, 100};
  struct Case {
    float fx;
    float fy;
    bool center;
    DockZone zone;
  };
  const Case cases[] = {
      {0.5f, 0.5f, true, DockZone::Center}, {0.1f, 0.5f, true, DockZone::Left},
      {0.5f, 0.9f, true, DockZone::Bottom}, {0.9f, 0.5f, true, DockZone::Right},
      {0.5f, 0.1f, true, DockZone::Top},    {0.5f, 0.5f, false, DockZone::Left},
      {0.1f, 0.1f, true, DockZone::Left},   {0.9f, 0.9f, true, DockZone::Right},
      {1.01f, 0.5f, true, DockZone::None},  {0.5f, -0.01f, true, DockZone::None},
      // The centre lies strictly between 0.35 and 0.65: its edges are the sides'.
      {0.35f, 0.5f, true, DockZone::Left},  {0.5f, 0.65f, true, DockZone::Bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.fx) + "," + ::testing::PrintToString(c.fy));
    EXPECT_EQ(main->DropZoneAt(node.get(), {100 + 200 * c.fx, 100 + 100 * c.fy}, c.center), c.zone);
  }
  node->bounds.width = 0;
  EXPECT_EQ(main->DropZoneAt(node.get(), {100, 150}, true), DockZone::None);
  // Without a node the host's own bounds (400 x 300) decide.
  Show("[b*]");
  EXPECT_EQ(main->DropZoneAt(nullptr, {200, 150}, true), DockZone::Center);
  EXPECT_EQ(main->DropZoneAt(nullptr, {390, 150}, true), DockZone::Right);
}

TEST_F(DockInputTest, DropPreviewRectsHalveTheNodeAndTheCentreIsItsContent) {
  auto node = Tree("[a*]");
  node->bounds = {100, 100, 200, 100};
  node->content = {100, 126, 200, 74};
  struct Case {
    DockZone zone;
    Rect rect;
  };
  for (const Case& c : {Case{DockZone::Left, {100, 100, 100, 100}}, Case{DockZone::Top, {100, 100, 200, 50}},
                        Case{DockZone::Right, {200, 100, 100, 100}}, Case{DockZone::Bottom, {100, 150, 200, 50}},
                        Case{DockZone::Center, {100, 126, 200, 74}}, Case{DockZone::None, {}}}) {
    const Rect r = main->DropPreviewRect(node.get(), c.zone);
    EXPECT_EQ(std::tuple(r.x, r.y, r.width, r.height), std::tuple(c.rect.x, c.rect.y, c.rect.width, c.rect.height))
        << static_cast<int>(c.zone);
  }
}

TEST_F(DockInputTest, PreviewFadesOnlyWithMotion) {
  Show("h0.50([a*] [b*])");
  DockNode* b = main->Root()->second.get();
  SetMotionMode(Motion::Off);
  main->SetDropPreview(b, DockZone::Left);
  EXPECT_FALSE(main->IsDropPreviewFading());
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 1);
  main->SetDropPreview(nullptr, DockZone::None);
  EXPECT_FALSE(main->IsDropPreviewFading());
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 0);

  SetMotionMode(Motion::On);
  main->SetDropPreview(b, DockZone::Left);
  EXPECT_TRUE(main->IsDropPreviewFading());
  EXPECT_TRUE(main->IsRegistered());
  main->ClearDirtyFlags(kDirtyAll);
  for (int i = 0; i < 10; ++i) main->Tick(0.01);  // 100 ms: past the 90 of the fast fade
  EXPECT_NE(main->DirtyFlags() & kDirtyPaint, 0u);  // every step repaints
  EXPECT_FALSE(main->IsDropPreviewFading());
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 1);
  main->ClearDirtyFlags(kDirtyAll);
  main->SetDropPreview(b, DockZone::Left);  // unchanged: nothing to do
  EXPECT_EQ(main->DirtyFlags(), 0u);
  main->SetDropPreview(b, DockZone::Right);  // another zone: no new fade
  EXPECT_FALSE(main->IsDropPreviewFading());
  main->SetDropPreview(nullptr, DockZone::None);
  EXPECT_TRUE(main->IsDropPreviewFading());
  main->Tick(0.03);
  ASSERT_GT(main->DropPreviewFade(), 0);
  main->SetDropPreview(b, DockZone::Left);  // shown again mid-fade: from 0
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 0);
  main->SetDropPreview(nullptr, DockZone::None);
  for (int i = 0; i < 20; ++i) main->Tick(0.01);
  ASSERT_FALSE(main->IsDropPreviewFading());
  main->SetDropPreview(b, DockZone::None);  // a group without a zone shows nothing: no fade in
  EXPECT_FALSE(main->IsDropPreviewFading());
  EXPECT_FLOAT_EQ(main->DropPreviewFade(), 0);
  main->Unregister();
}

// ---- Menus ----

std::vector<std::pair<int, std::wstring>> MenuEntries(const HeadlessHost& host) {
  std::vector<std::pair<int, std::wstring>> out;
  for (const MenuItem& item : host.PopupMenu().Items) out.emplace_back(item.enabled ? item.id : -item.id, item.text);
  return out;
}

TEST_F(DockInputTest, TabContextMenuItems) {
  // Disabled items carry their id negated.
  using Entries = std::vector<std::pair<int, std::wstring>>;
  const Entries plain = {{2, L"Float Panel"}, {0, L""}, {3, L"Maximize Panel"}, {4, L"Close Panel"}};
  const Entries fixed = {{-2, L"Float Panel"}, {0, L""}, {3, L"Maximize Panel"}, {-4, L"Close Panel"}};
  Show("[a* b]");
  ASSERT_TRUE(headless.ContextMenuAt({30, kInputStripY}));
  EXPECT_EQ(MenuEntries(headless), plain);
  EXPECT_FLOAT_EQ(headless.PopupMenu().Position.x, 30);
  EXPECT_FLOAT_EQ(headless.PopupMenu().Position.y, kInputStripY);
  for (const MenuItem& item : headless.PopupMenu().Items) EXPECT_TRUE(item.translate || item.text.empty());

  UseRegistry({.id = L"b", .title = L"B", .factory = {}, .canMove = false, .canClose = false});
  ASSERT_TRUE(headless.ContextMenuAt({90, kInputStripY}));
  EXPECT_EQ(MenuEntries(headless), fixed);
  // Moving alone is not enough to float.
  UseRegistry({.id = L"a", .title = L"A", .factory = {}, .canFloat = false});
  ASSERT_TRUE(headless.ContextMenuAt({30, kInputStripY}));
  EXPECT_EQ(MenuEntries(headless).front(), (std::pair<int, std::wstring>{-2, L"Float Panel"}));

  // In a floating window the first entry docks, whatever the panel allows.
  testing::FakeWindow& window = Float("[b*]");
  window.Headless().Layout();
  ASSERT_TRUE(window.Headless().ContextMenuAt({20, kInputStripY}));
  EXPECT_EQ(MenuEntries(window.Headless()),
            (Entries{{1, L"Dock Panel"}, {0, L""}, {3, L"Maximize Panel"}, {-4, L"Close Panel"}}));

  main->ToggleMaximize(L"a");
  headless.Layout();
  ASSERT_TRUE(headless.ContextMenuAt({30, kInputStripY}));
  EXPECT_EQ(headless.PopupMenu().Items[2].text, L"Restore Panel");
  ASSERT_TRUE(headless.InvokeMenuCommand(3));
  EXPECT_FALSE(main->IsMaximized());
}

TEST_F(DockInputTest, ContextMenuOpensOnlyOverATab) {
  // A host in no window has no menu to show.
  auto loose = std::make_shared<DockHost>(&manager);
  loose->SetRoot(Tree("[a* b]"));
  loose->LayoutNode(loose->Root(), {0, 0, 300, 200});
  EXPECT_FALSE(loose->OnContextMenu({30, kInputStripY}));
  Show("h0.50([a*] [b*])");
  EXPECT_FALSE(main->OnContextMenu({150, kInputStripY}));  // empty strip
  EXPECT_FALSE(main->OnContextMenu({main->Root()->splitBar.x + 1, 100}));
  EXPECT_FALSE(main->OnContextMenu({50, 150}));
  EXPECT_FALSE(headless.PopupMenu().Open);
}

TEST_F(DockInputTest, ContextMenuChoicesActOnThePanel) {
  Show("[a* b]");
  headless.ContextMenuAt({90, kInputStripY});
  ASSERT_TRUE(headless.InvokeMenuCommand(4));
  EXPECT_EQ(MainTree(), "[a*]");
}

TEST_F(DockInputTest, MenuChoiceAfterTheHostIsGoneDoesNothing) {
  HeadlessHost other;
  other.Initialize(300, 200, 96, nullptr);
  auto host = std::make_shared<DockHost>(&manager);
  other.SetRoot(host);
  host->SetRoot(Tree("[x* y z]"));
  other.Layout();
  ASSERT_TRUE(other.ContextMenuAt({90, kInputStripY}));
  other.SetRoot(nullptr);
  host.reset();
  EXPECT_TRUE(other.InvokeMenuCommand(4));  // answered, and nothing happens
  EXPECT_TRUE(manager.FindPanel(L"y") != nullptr);
}

TEST_F(DockInputTest, OverflowMenuListsTheTabsAndSelectsTheChoice) {
  manager.panels[L"c"]->SetTitle(L"Wörterbuch");
  manager.panels[L"c"]->SetLiteralTitle(true);
  Show("[a b* c d e f g h]");
  const Rect button = main->Root()->overflowButton;
  ASSERT_GT(button.width, 0);
  EXPECT_TRUE(headless.PointerDown({button.x + 5, kInputStripY}, 1, 0));
  headless.PointerUp({button.x + 5, kInputStripY}, 1, 0);
  const auto& menu = headless.PopupMenu();
  ASSERT_TRUE(menu.Open);
  ASSERT_EQ(menu.Items.size(), 8u);
  for (std::size_t i = 0; i < menu.Items.size(); ++i) {
    EXPECT_EQ(menu.Items[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(menu.Items[i].checked, i == 1);
    EXPECT_EQ(menu.Items[i].translate, i != 2);
  }
  EXPECT_EQ(menu.Items[2].text, L"Wörterbuch");
  EXPECT_FLOAT_EQ(menu.Position.y, button.y + button.height);
  std::int32_t panels_changed = 0;
  manager.onPanelsChanged = [&] { ++panels_changed; };
  ASSERT_TRUE(headless.InvokeMenuCommand(7));
  EXPECT_EQ(MainTree(), "[a b c d e f g* h]");
  EXPECT_TRUE(Panel(L"g").IsVisible());
  EXPECT_EQ(panels_changed, 1);
  EXPECT_EQ(main->FocusedPanelId(), L"g");
}

TEST_F(DockInputTest, OverflowMenuNeedsAGroupWithTabs) {
  Show("[a* b c d e f g h]");
  main->OpenTabOverflowMenu(nullptr);
  EXPECT_FALSE(headless.PopupMenu().Open);
  DockNode bare;  // a group that holds no tab
  main->OpenTabOverflowMenu(&bare);
  EXPECT_FALSE(headless.PopupMenu().Open);
}

TEST_F(DockInputTest, StaleOverflowChoiceDoesNothing) {
  Show("[a* b c d e f g h]");
  main->OpenTabOverflowMenu(main->Root());
  ASSERT_TRUE(headless.PopupMenu().Open);
  Show("[a* b c d e f g h]");  // the same panels in a new tree
  headless.InvokeMenuCommand(5);
  EXPECT_EQ(MainTree(), "[a* b c d e f g h]");
  main->OnTabOverflowChosen(main->Root(), 9);  // past the last of 8 tabs
  EXPECT_EQ(MainTree(), "[a* b c d e f g h]");
}

// ---- Tree edits while the pointer holds a node ----

TEST_F(DockInputTest, TreeEditDuringASplitDragEndsIt) {
  Show("h0.50([a*] [b*])");
  headless.PointerDown({main->Root()->splitBar.x + 1, 100}, 1, 0);
  main->ClosePanel(L"b");  // the split node is freed
  headless.PointerMove({50, 100}, 0);
  EXPECT_EQ(main->SplitDragNode(), nullptr);
  EXPECT_EQ(MainTree(), "[a*]");
  headless.PointerUp({50, 100}, 1, 0);
}

TEST_F(DockInputTest, TreeEditForgetsHoverAndPreviewNodes) {
  Show("h0.50([a*] [b* c])");
  DockNode* right = main->Root()->second.get();
  headless.PointerMove({right->tabStrip.x + 10, kInputStripY}, 0);
  main->SetDropPreview(right, DockZone::Center);
  // An edit by code that frees the hovered and previewed group.
  ASSERT_TRUE(RemovePanel(main->RootSlot(), L"b"));
  ASSERT_TRUE(RemovePanel(main->RootSlot(), L"c"));
  main->OnPaintOverlay(headless);
  EXPECT_EQ(main->DropPreviewNode(), nullptr);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  main->NotifyLayoutChanged();
  headless.Layout();
  headless.PointerMove({20, kInputStripY}, 0);
  EXPECT_EQ(main->CursorAt({20, kInputStripY}, 0), 2u);
}

}  // namespace
}  // namespace vx::ui::dock
