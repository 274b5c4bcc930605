// Panel drag and drop through the manager: Ctrl floats, the target under the
// pointer (strip, edge bands, zones, hosts newest first), the float
// placement, finish and cancel with a maximized panel, the chip's calls, and
// hosts destroyed while the drag runs; and the chip's arithmetic.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/dock/dock_fixture.h"
#include "toolkit/dock/dock_drag_overlay.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/presets.h"

namespace vx::ui::dock {
namespace {

using testing::FakeWindow;
using testing::Workspace;

// What the manager asked of the chip, in order: "show", "emphasized show",
// "settle" or "hide".
struct ChipLog {
  std::vector<std::string> calls;
  std::wstring title;
  Rect settle;
  float duration = 0;
  DockDragOverlayStyle style;
};

class RecordingChip : public DockDragOverlay {
 public:
  explicit RecordingChip(std::shared_ptr<ChipLog> log) : log_(std::move(log)) {}
  void Show(std::wstring_view title, float, float, const DockDragOverlayStyle& style, bool emphasized) override {
    log_->calls.push_back(emphasized ? "emphasized show" : "show");
    log_->title = std::wstring(title);
    log_->style = style;
  }
  void SettleTo(const Rect& screen, float duration) override {
    log_->calls.push_back("settle");
    log_->settle = screen;
    log_->duration = duration;
  }
  void Hide() override { log_->calls.push_back("hide"); }

 private:
  std::shared_ptr<ChipLog> log_;
};

constexpr float kDragStripY = 13;

class DockDragTest : public Workspace {
 protected:
  DockDragTest() {
    ApplyThemePreset("default");
    SetMotionMode(Motion::On);
    manager.overlayFactory = [log = chip] { return std::make_unique<RecordingChip>(log); };
    manager.windowFactory = [](DockManager& m, GraphicsDeviceProvider*, std::wstring,
                               PanelWindowPlacement placement) -> std::unique_ptr<DockWindowHost> {
      auto window = std::make_unique<FakeWindow>(m);
      window->placement = placement;
      return window;
    };
  }
  ~DockDragTest() override { SetMotionMode(Motion::System); }
  void UseRegistry(PanelDescriptor descriptor) {
    registry.panels.push_back(std::move(descriptor));
    manager.registry = &registry;
  }
  // Presses the tab at the point and moves past the threshold.
  void StartDrag(Point tab) {
    headless.PointerDown(tab, 1, 0);
    headless.PointerMove({tab.x + 6, tab.y + 6}, 0);
    ASSERT_TRUE(manager.IsDragging());
  }
  // Drags the first tab of a floating window just past the threshold.
  void StartDragIn(FakeWindow& window) {
    window.Headless().Layout();
    window.Headless().PointerDown({30, kDragStripY}, 1, 0);
    window.Headless().PointerMove({40, 20}, 0);
    ASSERT_TRUE(manager.IsDragging());
  }
  std::string LastChipCall() const { return chip->calls.empty() ? "" : chip->calls.back(); }
  std::shared_ptr<ChipLog> chip = std::make_shared<ChipLog>();
  PanelRegistry registry;
};

TEST_F(DockDragTest, CtrlFloatsEvenOverAHost) {
  Show("h0.50([a* b] [c*])");
  StartDrag({30, kDragStripY});
  const Theme& theme = CurrentTheme();
  const auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  headless.PointerMove({250, kDragStripY}, 0);
  EXPECT_EQ(manager.drag.insertIndex, 1);
  headless.PointerMove({250, kDragStripY}, kModCtrl);
  EXPECT_EQ(manager.drag.insertIndex, -1);
  headless.PointerMove({250, kDragStripY}, 0);
  ASSERT_EQ(manager.drag.insertIndex, 1);
  headless.KeyDown(17, kModCtrl, HeadlessHost::KeyRepeat::No);  // Ctrl alone, the pointer at rest
  EXPECT_EQ(manager.drag.insertIndex, -1);
  headless.PointerMove({300, 150}, 0);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::Center);
  EXPECT_EQ(LastChipCall(), "emphasized show");
  EXPECT_TRUE(same(chip->style.border, theme.Accent));
  headless.PointerMove({300, 150}, kModCtrl);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  EXPECT_EQ(LastChipCall(), "show");
  // The chip in the theme's surface, border, text and tab title font.
  EXPECT_TRUE(same(chip->style.background, theme.Surface));
  EXPECT_TRUE(same(chip->style.border, theme.Border));
  EXPECT_TRUE(same(chip->style.text, theme.Text));
  EXPECT_EQ(chip->style.fontFamily, theme.UiFontFamily);
  EXPECT_FLOAT_EQ(chip->style.fontSize, 11);
  EXPECT_EQ(chip->title, L"a");  // no registry: the id
  EXPECT_TRUE(headless.PointerUp({300, 150}, 1, kModCtrl));
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(testing::Describe(manager.floatingWindows[0]->Host()->Root()), "[a*]");
  EXPECT_EQ(MainTree(), "h0.50([b*] [c*])");
  EXPECT_EQ(LastChipCall(), "settle");
  // The window takes the clamped size of the panel with its strip.
  const auto& made = static_cast<const FakeWindow&>(*manager.floatingWindows[0]);
  EXPECT_EQ(made.placement.width, 480);
  EXPECT_EQ(made.placement.height, 320);
}

TEST_F(DockDragTest, TargetUnderThePointer) {
  // Bands are 22 DIPs; where two overlap left wins over right, right over
  // top, top over bottom. Over a strip a panel that opens as a tab joins
  // the group; one that does not falls through to the bands and zones.
  struct Case {
    Point at;
    bool opensAsTab;
    DockZone zone;
    std::int32_t insert;
  };
  const Case cases[] = {
      {{10, 10}, false, DockZone::Left, -1},      {{390, 10}, false, DockZone::Right, -1},
      {{200, 10}, false, DockZone::Top, -1},       {{390, 290}, false, DockZone::Right, -1},
      {{200, 290}, false, DockZone::Bottom, -1},   {{10, 290}, true, DockZone::Left, -1},
      {{350, 150}, false, DockZone::Right, -1},  {{300, 150}, false, DockZone::Left, -1},    {{300, 150}, true, DockZone::Center, -1},
      {{10, kDragStripY}, true, DockZone::Center, 0}, {{250, kDragStripY}, true, DockZone::Center, 1},
      {{215, kDragStripY}, true, DockZone::Center, 0},
      // The band ends at 22 DIPs: just inside it the left band wins, just
      // outside the group's nearest edge (its top) does.
      {{21, 25}, false, DockZone::Left, -1},      {{23, 25}, false, DockZone::Top, -1},
      {{22, 25}, false, DockZone::Top, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.at.x) + "," + ::testing::PrintToString(c.at.y));
    registry.panels.clear();
    UseRegistry({.id = L"a", .title = L"Alpha", .factory = {}, .opensAsTab = c.opensAsTab});
    Show("h0.50([a* b] [c*])");
    StartDrag({30, kDragStripY});
    headless.PointerMove(c.at, 0);
    EXPECT_EQ(manager.drag.zone, c.zone);
    EXPECT_EQ(manager.drag.insertIndex, c.insert);
    EXPECT_EQ(main->DropPreviewZone(), c.zone);
    EXPECT_EQ(chip->title, L"Alpha");
    headless.ReleasePointer();
    EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  }
}

TEST_F(DockDragTest, EdgeBandsAreMeasuredFromTheHostsOwnEdges) {
  struct Case {
    Rect bounds;
    Point at;
    DockZone zone;
  };
  const Case cases[] = {
      {{0, 0, 40, 40}, {20, 30}, DockZone::Left},        // in both side bands: left wins
      {{0, 0, 400, 40}, {200, 20}, DockZone::Top},       // in both: top wins over bottom
      {{100, 50, 300, 200}, {300, 70}, DockZone::Top},   // 100 from the right edge
      {{100, 50, 300, 200}, {130, 190}, DockZone::Left}, // 60 from the bottom edge
  };
  PanelRegistry own_registry;
  own_registry.panels.push_back({.id = L"p", .title = L"P", .factory = {}, .opensAsTab = false});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.at.x) + "," + ::testing::PrintToString(c.at.y));
    DockManager own;
    own.overlayFactory = nullptr;
    own.registry = &own_registry;
    own.panels[L"p"] = std::make_shared<testing::CountingPanel>(L"p", L"P");
    DockHost host(&own);
    host.SetRoot(testing::Tree("[p*]"));
    host.Measure({c.bounds.width, c.bounds.width, c.bounds.height, c.bounds.height});
    host.Arrange(c.bounds);
    ASSERT_TRUE(own.BeginPanelDrag(host, L"p", {c.bounds.x + 5, c.bounds.y + 5}));
    own.UpdatePanelDrag(c.at, 0);
    EXPECT_EQ(own.drag.zone, c.zone);
    own.CancelPanelDrag();
  }
}

TEST_F(DockDragTest, ReleaseInAZoneDocksThePanelThere) {
  Show("h0.50([a* b] [c*])");
  StartDrag({30, kDragStripY});
  EXPECT_TRUE(headless.PointerUp({300, 280}, 1, 0));
  EXPECT_EQ(MainTree(), "h0.50([b*] v0.50([c*] [a*]))");
  EXPECT_FALSE(manager.IsDragging());
  EXPECT_EQ(manager.drag.sourceHost, nullptr);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  EXPECT_FALSE(headless.PointerMove({30, kDragStripY}, 0));  // back to hovering: the drag is over
  EXPECT_EQ(LastChipCall(), "settle");
  // Into the lower half of c's group, over the slow animation time.
  EXPECT_EQ(std::tuple(chip->settle.x, chip->settle.y, chip->settle.width, chip->settle.height),
            std::tuple(202.5f, 150.0f, 197.5f, 150.0f));
  EXPECT_FLOAT_EQ(chip->duration, 340);
  // Over another host's strip the panel goes in before the tab under the
  // pointer.
  Show("h0.50([a* b] [c*])");
  FakeWindow& window = Float("[x* y]");
  window.Headless().Layout();
  StartDrag({30, kDragStripY});
  EXPECT_TRUE(headless.PointerUp({1010, kDragStripY}, 1, 0));
  EXPECT_EQ(testing::Describe(window.Host()->Root()), "[a* x y]");
}

TEST_F(DockDragTest, ChipHidesInsteadOfSettlingWithoutMotionTimeOrRoom) {
  struct Case {
    const char* tree;
    Point release;
    bool motion;
    float slow;
  };
  const Case cases[] = {
      {"h0.50([a* b] [c*])", {300, 280}, false, 340},
      {"h0.50([a* b] [c*])", {300, 280}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    SetMotionMode(c.motion ? Motion::On : Motion::Off);
    Theme t = BaseTheme();
    t.MotionSlowMs = c.slow;
    ApplyCustomTheme(t);
    Show(c.tree);
    StartDrag({30, kDragStripY});
    EXPECT_TRUE(headless.PointerUp(c.release, 1, 0));
    EXPECT_EQ(LastChipCall(), "hide");
    ApplyThemePreset("default");
  }
  // A group with no room below its strip, or no width, gives the chip
  // nothing to settle into.
  SetMotionMode(Motion::On);
  for (const bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "no height" : "no width");
    Show("h0.50([a* b] [c*])");
    StartDrag({30, kDragStripY});
    Rect& content = main->Root()->second->content;
    (flat ? content.height : content.width) = 0;
    EXPECT_TRUE(headless.PointerUp({300, kDragStripY}, 1, 0));
    EXPECT_EQ(LastChipCall(), "hide");
  }
}

TEST_F(DockDragTest, ChipIsMadeOnceAndOnlyForAHostInAWindow) {
  int made = 0;
  manager.overlayFactory = [&made, log = chip] {
    ++made;
    return std::make_unique<RecordingChip>(log);
  };
  Show("h0.50([a* b] [c*])");
  main->SetDropPreview(main->Root()->second.get(), DockZone::Left);
  ASSERT_TRUE(manager.BeginPanelDrag(*main, L"a", {30, kDragStripY}));
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);  // a begun drag starts clear
  manager.CancelPanelDrag();
  main->Unregister();
  StartDrag({30, kDragStripY});
  headless.ReleasePointer();
  EXPECT_EQ(made, 1);
  DockManager own;
  own.overlayFactory = manager.overlayFactory;
  own.panels[L"p"] = std::make_shared<testing::CountingPanel>(L"p", L"P");
  DockHost loose(&own);
  loose.SetRoot(testing::Tree("[p*]"));
  ASSERT_TRUE(own.BeginPanelDrag(loose, L"p", {5, 5}));
  EXPECT_EQ(own.dragOverlay, nullptr);
  EXPECT_EQ(made, 1);
  own.CancelPanelDrag();
}

// Entries with no window or no host, as an owner's own factory may leave
// them, are passed over while the pointer looks for a target.
TEST_F(DockDragTest, FloatingEntriesWithoutAWindowOrAHostArePassedOver) {
  Show("h0.50([a* b] [c*])");
  manager.floatingWindows.push_back(nullptr);
  manager.floatingWindows.push_back(std::make_unique<testing::HostlessWindow>(manager));
  StartDrag({30, kDragStripY});
  headless.PointerMove({300, 150}, 0);
  EXPECT_EQ(manager.drag.targetHost, main.get());
  headless.ReleasePointer();
}

TEST_F(DockDragTest, ADragWithoutASourceHostIsNotFollowed) {
  Show("h0.50([a* b] [c*])");
  manager.drag.active = true;
  manager.UpdatePanelDrag({300, 150}, 0);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
  EXPECT_FALSE(manager.FinishPanelDrag({300, 150}, 0));
  EXPECT_EQ(MainTree(), "h0.50([a* b] [c*])");
}

TEST_F(DockDragTest, MainHostDestroyedDuringAFloatingDrag) {
  Show("[a*]");
  FakeWindow& window = Float("[x* y]");
  StartDragIn(window);
  headless.SetRoot(nullptr);
  main.reset();
  ASSERT_EQ(manager.mainHost, nullptr);
  window.Headless().PointerMove({900, 700}, 0);  // outside the floating window
  EXPECT_TRUE(manager.IsDragging());
  EXPECT_EQ(manager.drag.targetHost, nullptr);
  manager.CancelPanelDrag();
}

TEST_F(DockDragTest, NewestOpenFloatingWindowIsTriedFirst) {
  Show("h0.50([a* b] [c*])");
  FakeWindow& older = Float("[x*]");
  FakeWindow& newer = Float("[y*]");
  older.Headless().Layout();
  newer.Headless().Layout();
  StartDrag({30, kDragStripY});
  headless.PointerMove({1150, 100}, 0);
  EXPECT_EQ(manager.drag.targetHost, newer.Host());
  newer.open = false;
  headless.PointerMove({1150, 101}, 0);
  EXPECT_EQ(manager.drag.targetHost, older.Host());
  EXPECT_EQ(older.Host()->DropPreviewZone(), DockZone::Center);
  // Back over the main window: the floating host's preview goes first.
  headless.PointerMove({300, 150}, 0);
  EXPECT_EQ(manager.drag.targetHost, main.get());
  EXPECT_EQ(older.Host()->DropPreviewZone(), DockZone::None);
  // A cancel over a floating window clears that window's preview too.
  headless.PointerMove({1150, 100}, 0);
  ASSERT_EQ(older.Host()->DropPreviewZone(), DockZone::Center);
  headless.ReleasePointer();
  EXPECT_EQ(older.Host()->DropPreviewZone(), DockZone::None);
  // A floating window lying over the main window takes the drop there.
  older.origin = {100, 50};
  StartDrag({30, kDragStripY});
  headless.PointerMove({250, 150}, 0);
  EXPECT_EQ(manager.drag.targetHost, older.Host());
  headless.ReleasePointer();
}

TEST_F(DockDragTest, PanelThatCannotFloatNeverTargetsAFloatingWindow) {
  UseRegistry({.id = L"a", .title = L"A", .factory = {}, .canFloat = false});
  Show("h0.50([a* b] [c*])");
  FakeWindow& window = Float("[x*]");
  window.Headless().Layout();
  StartDrag({30, kDragStripY});
  headless.PointerMove({1150, 100}, 0);
  EXPECT_EQ(manager.drag.targetHost, nullptr);
  EXPECT_FALSE(headless.PointerUp({1150, 100}, 1, 0));
  EXPECT_EQ(MainTree(), "h0.50([a* b] [c*])");
  EXPECT_EQ(LastChipCall(), "hide");
}

TEST_F(DockDragTest, FloatPlacementIsClamped) {
  struct Case {
    int width;
    int height;
    std::int32_t floatWidth;
    std::int32_t floatHeight;
  };
  // The panel fills the host below its 26-DIP strip.
  for (const Case c : {Case{300, 200, 480, 320}, Case{700, 500, 700, 500}, Case{2000, 1500, 960, 900}}) {
    DockManager own;
    own.overlayFactory = nullptr;
    own.panels[L"p"] = std::make_shared<testing::CountingPanel>(L"p", L"P");
    own.panels[L"q"] = std::make_shared<testing::CountingPanel>(L"q", L"Q");
    HeadlessHost screen;
    screen.Initialize(c.width, c.height, 96, nullptr);
    auto host = std::make_shared<DockHost>(&own);
    screen.SetRoot(host);
    host->SetRoot(testing::Tree("[p* q]"));
    screen.Layout();
    ASSERT_TRUE(own.BeginPanelDrag(*host, L"p", {20, 10}));
    EXPECT_EQ(own.drag.floatX, 0);  // the tab's corner, not the press
    EXPECT_EQ(own.drag.floatY, 0);
    EXPECT_EQ(own.drag.floatWidth, c.floatWidth);
    EXPECT_EQ(own.drag.floatHeight, c.floatHeight);
    EXPECT_FLOAT_EQ(own.drag.grabOffsetX, 20);
    EXPECT_FLOAT_EQ(own.drag.grabOffsetY, 10);
    own.UpdatePanelDrag({120, 60}, 0);
    EXPECT_EQ(own.drag.floatX, 100);
    EXPECT_EQ(own.drag.floatY, 50);
    own.CancelPanelDrag();
  }
}

TEST_F(DockDragTest, BeginIsRefusedForAPanelThatMayNotMove) {
  UseRegistry({.id = L"a", .title = L"A", .factory = {}, .canMove = false});
  Show("[a* b]");
  EXPECT_FALSE(manager.BeginPanelDrag(*main, L"a", {30, kDragStripY}));
  EXPECT_FALSE(manager.BeginPanelDrag(*main, L"", {30, kDragStripY}));
  EXPECT_FALSE(manager.BeginPanelDrag(*main, L"z", {30, kDragStripY}));
  ASSERT_TRUE(manager.BeginPanelDrag(*main, L"b", {90, kDragStripY}));
  EXPECT_FALSE(manager.BeginPanelDrag(*main, L"b", {90, kDragStripY}));
  EXPECT_TRUE(manager.CancelPanelDrag());
  EXPECT_FALSE(manager.CancelPanelDrag());
  main->Root()->panels.push_back(L"");  // a hand-made tree that carries an empty id
  EXPECT_FALSE(manager.BeginPanelDrag(*main, L"", {30, kDragStripY}));
}

TEST_F(DockDragTest, CancelMaximizesAgainFinishDoesNot) {
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish);
    chip->calls.clear();
    Show("h0.50([a* b] [c*])");
    main->ToggleMaximize(L"a");
    headless.Layout();
    StartDrag({30, kDragStripY});
    EXPECT_FALSE(main->IsMaximized());
    headless.Layout();
    if (finish) {
      headless.PointerUp({300, 150}, 1, 0);
      EXPECT_FALSE(main->IsMaximized());
      EXPECT_EQ(MainTree(), "h0.50([b*] [c a*])");
    } else {
      headless.ReleasePointer();
      EXPECT_TRUE(main->IsMaximized());
      EXPECT_EQ(main->MaximizedPanelId(), L"a");
      EXPECT_EQ(LastChipCall(), "hide");
    }
  }
}

TEST_F(DockDragTest, FloatingTargetDestroyedDuringTheDrag) {
  Show("h0.50([a* b] [c*])");
  Float("[x*]").Headless().Layout();
  StartDrag({30, kDragStripY});
  headless.PointerMove({1150, 100}, 0);
  ASSERT_NE(manager.drag.targetHost, nullptr);
  ASSERT_NE(manager.drag.targetHost, main.get());
  manager.floatingWindows.clear();
  EXPECT_EQ(manager.drag.targetHost, nullptr);
  EXPECT_TRUE(manager.IsDragging());
  EXPECT_TRUE(headless.PointerUp({300, 280}, 1, 0));
  EXPECT_EQ(MainTree(), "h0.50([b*] v0.50([c*] [a*]))");
}

TEST_F(DockDragTest, FloatingSourceDestroyedDuringTheDrag) {
  Show("[a*]");
  FakeWindow& window = Float("[x* y]");
  StartDragIn(window);
  manager.floatingWindows.clear();
  EXPECT_FALSE(manager.IsDragging());
  EXPECT_EQ(LastChipCall(), "hide");
  headless.PointerMove({200, 150}, 0);
  EXPECT_EQ(main->DropPreviewZone(), DockZone::None);
}

// ---- The chip's arithmetic ----

TEST(DockChipTest, SizeAndInsetsFollowTheDpi) {
  struct Case {
    std::size_t units;
    std::uint32_t dpi;
    float width;
    float height;
    std::int32_t inset;
  };
  const Case cases[] = {{3, 96, 160, 36, 14}, {60, 96, 360, 36, 14}, {3, 192, 320, 72, 28},
                        {60, 192, 720, 72, 28}, {20, 96, 212, 36, 14}, {20, 0, 212, 36, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units * 1000 + c.dpi);
    const float scale = chip::DpiScale(c.dpi);
    const Point size = chip::Size(c.units, scale);
    EXPECT_FLOAT_EQ(size.x, c.width);
    EXPECT_FLOAT_EQ(size.y, c.height);
    EXPECT_EQ(chip::TextInset(scale), c.inset);
  }
  EXPECT_EQ(chip::Position(100.5f, 200.2f).left, 117);
  EXPECT_EQ(chip::Position(100.5f, 200.2f).top, 220);
  EXPECT_EQ(chip::BorderWidth(1, false), 1);
  EXPECT_EQ(chip::BorderWidth(1, true), 2);
  EXPECT_EQ(chip::BorderWidth(2, true), 4);
  // Below 96 DPI the outlines keep their floors of 1 and 2 pixels.
  EXPECT_EQ(chip::BorderWidth(0.5f, false), 1);
  EXPECT_EQ(chip::BorderWidth(0.5f, true), 2);
  EXPECT_EQ(chip::BorderWidth(0.4f, false), 1);
  EXPECT_EQ(chip::FontHeight(1.5f, 11), -17);
}

TEST(DockChipTest, SettleEasesInAndFadesAfterTwoThirds) {
  const chip::Edges from{0, 0, 160, 36};
  const chip::Edges to{1000, 500, 1480, 820};
  struct Case {
    double ms;
    std::uint8_t alpha;
    bool done;
  };
  // 231.2 of 340 ms is t = 0.68, the last opaque moment.
  for (const Case c : {Case{0, 236, false}, Case{200, 236, false}, Case{231.1, 236, false}, Case{285.6, 118, false},
                       Case{340, 0, true}, Case{500, 0, true}}) {
    SCOPED_TRACE(c.ms);
    const chip::SettleFrame frame = chip::Settle(from, to, c.ms, 340);
    EXPECT_EQ(frame.alpha, c.alpha);
    EXPECT_EQ(frame.done, c.done);
  }
  EXPECT_LT(chip::Settle(from, to, 232, 340).alpha, 236);
  const chip::SettleFrame half = chip::Settle(from, to, 170, 340);  // e = 1 - 0.5^3
  EXPECT_EQ(half.edges.left, 875);
  EXPECT_EQ(half.edges.bottom, 722);
  const chip::SettleFrame end = chip::Settle(from, to, 340, 340);
  EXPECT_EQ(end.edges.right, 1480);
  // A late step lands on the target, not past it.
  EXPECT_EQ(chip::Settle(from, to, 500, 340).edges.right, 1480);
}

}  // namespace
}  // namespace vx::ui::dock
