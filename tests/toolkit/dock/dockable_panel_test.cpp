// Dockable panels: names and repaints, the background and focus outline over
// plain and styled dock chrome, whether a panel lets the decorative chrome
// style show through, and the panel registry.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/dock/dock_fixture.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::dock {
namespace {

// Paints dock panels into a recorder and checks the shapes, colours and clips they leave, so no
// GPU is needed. Theme and chrome style are process-wide, so the fixture saves the switches, sets
// a known style and undoes its changes afterwards. A test usually picks a style through the Style
// helper, arranges a panel through the Panel helper, paints it with the shared renderer and reads
// the recorder. The setter, name and registry tests paint nothing and look at the objects
// directly.
class PanelChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enabled_ = ChromeStyleEnabled();
    override_ = ChromeStyleOverride();
    ApplyThemePreset("default");
    // Taken after the preset is applied, so it holds the base theme of the "default" preset, not
    // the theme that was in force before the test.
    saved_ = BaseTheme();
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(true);
    // Under the "default" preset a style is in force only when one is chosen.
    SetChosenChromeStyle("prism");
    renderer_.SetCurrentRecorderForTesting(&recorder_);
  }
  void TearDown() override {
    renderer_.SetCurrentRecorderForTesting(nullptr);
    SetChromeStyleEnabled(enabled_);
    SetChromeStyleOverride(override_);
    SetChosenChromeStyle("");
    ApplyThemePreset("default");
    SetTheme(saved_);
    // Comes after SetTheme because the cached dock values do not follow a theme change under the
    // same preset id; without it the next user would see this test's translucency.
    ReloadDockChromeValues();
  }
  // A theme naming a style with this translucency, under the same preset id;
  // the cache follows the preset id only, so the values are reloaded.
  void Style(std::string_view name, float amount) {
    // Starts from the base theme and writes all three style fields on each call, so a loop over
    // cases inherits none of them from the case before.
    Theme t = BaseTheme();
    t.ChromeStyleName = name;
    t.ChromeStyleAllowed = true;
    t.ChromeStyleAmount = amount;
    SetTheme(t);
    ReloadDockChromeValues();
  }
  // The panel has no parent, so the bounds given here are the coordinates the tests expect in the
  // records.
  std::shared_ptr<DockablePanel> Panel(const Rect& bounds) {
    auto panel = std::make_shared<DockablePanel>(L"log", L"Log");
    panel->Arrange(bounds);
    return panel;
  }

  bool enabled_ = true;
  bool override_ = false;
  Theme saved_;
  Renderer renderer_;
  // Records pile up across paints. A test that paints twice either reads the next index or calls
  // ClearForReuse first.
  render::PrimitiveRecorder recorder_;
};

TEST_F(PanelChromeTest, ShowsThroughOnlyInsideAPanelWithAStyleInForce) {
  auto panel = std::make_shared<DockablePanel>(L"p", L"P");
  auto inner = std::make_shared<Element>();
  panel->AddChild(inner);
  // Has no panel above it, so the answer is false for it in every case, even with a style in
  // force.
  Element outside;
  struct Case {
    std::string_view name;
    float amount;
    bool enabled;
    bool expected;
  };
  // The first row meets every condition; each later row changes just one of them, and that alone
  // turns the answer to false. An amount of 0.0005 is above zero but still too small to count.
  const Case cases[] = {
      {"default", 0.18f, true, true},
      {"default", 0.0005f, true, false},
      {"", 0.18f, true, false},
      {"default", 0.18f, false, false},
  };
  for (const Case& c : cases) {
    Style(c.name, c.amount);
    // Set again in every round, after the theme, so each row decides the switch for itself.
    SetChromeStyleEnabled(c.enabled);
    EXPECT_EQ(PanelChromeShowsThrough(*inner), c.expected) << c.name << " " << c.amount;
    EXPECT_EQ(PanelChromeShowsThrough(*panel), c.expected);
    EXPECT_FALSE(PanelChromeShowsThrough(outside));
  }
}

TEST_F(PanelChromeTest, SunkenBackgroundInsideAPanelBecomesTransparent) {
  Style("default", 0.18f);
  auto panel = std::make_shared<DockablePanel>(L"p", L"P");
  auto sunken = std::make_shared<Element>();
  auto raised = std::make_shared<Element>();
  // The same selector a panel has by default. Inside a panel that shows through, this surface is
  // left out, while the plain Surface below is still filled.
  sunken->SetBackgroundSelector(&Theme::SurfaceSunken);
  raised->SetBackgroundSelector(&Theme::Surface);
  panel->AddChild(sunken);
  panel->AddChild(raised);
  panel->Arrange({0, 0, 100, 100});
  sunken->Arrange({0, 0, 10, 10});
  raised->Arrange({0, 0, 10, 10});
  panel->PaintSubtree(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 1u);  // only the raised surface; the panel paints none
}

TEST_F(PanelChromeTest, HandSetTranslucencyReachesTheElementPass) {
  Style("default", 0);
  auto panel = Panel({0, 0, 50, 50});
  auto sunken = std::make_shared<Element>();
  sunken->SetBackgroundSelector(&Theme::SurfaceSunken);
  panel->AddChild(sunken);
  sunken->Arrange({0, 0, 10, 10});
  ASSERT_FALSE(PanelChromeShowsThrough(*sunken));
  // Must follow Style, which reloads the values from the theme and would replace the 0.3 with the
  // theme's 0. The theme itself stays at 0, so the change in the answer comes from the dock values
  // alone.
  SetDockChromeValues({.translucency = 0.3f});
  EXPECT_TRUE(PanelChromeShowsThrough(*sunken));
  panel->PaintSubtree(renderer_);
  // Neither the panel nor its sunken child fills anything, so both read the hand-set value.
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(PanelChromeTest, NamesFollowTheIdAndTitle) {
  DockablePanel panel(L"a", L"b");
  EXPECT_EQ(panel.Name(), L"a");
  EXPECT_EQ(panel.AccessibleName(), L"b");
  EXPECT_TRUE(panel.ClipsChildren());
  EXPECT_EQ(panel.Style().background_selector, &Theme::SurfaceSunken);
  panel.SetTitle(L"c");
  EXPECT_EQ(panel.Title(), L"c");
  EXPECT_EQ(panel.AccessibleName(), L"c");
  panel.SetLiteralTitle(true);
  EXPECT_TRUE(panel.IsAccessibleNameLiteral());
  EXPECT_EQ(panel.AccessibleName(), L"c");
}

TEST_F(PanelChromeTest, SettersRepaintOnChangeAndSetTitleAlways) {
  // One panel goes through all the steps in order: the "again" and "same" rows rely on the state
  // left by earlier rows.
  DockablePanel panel(L"a", L"b");
  const struct {
    const char* what;
    void (*set)(DockablePanel&);
    bool repaints;
  } steps[] = {
      {"playing on", [](DockablePanel& p) { p.SetPlaying(true); }, true},
      {"playing on again", [](DockablePanel& p) { p.SetPlaying(true); }, false},
      {"same title", [](DockablePanel& p) { p.SetTitle(L"b"); }, true},
      {"detail", [](DockablePanel& p) { p.SetDetail(L"d"); }, true},
      {"same detail", [](DockablePanel& p) { p.SetDetail(L"d"); }, false},
      {"literal title", [](DockablePanel& p) { p.SetLiteralTitle(true); }, true},
      {"literal title again", [](DockablePanel& p) { p.SetLiteralTitle(true); }, false},
  };
  for (const auto& step : steps) {
    // Clears what construction and the previous step marked, so the flags read below come from
    // this step alone.
    panel.ClearDirtyFlags(kDirtyAll);
    step.set(panel);
    // Compares the whole flag set, not one bit: a setter that also marked layout would fail the
    // rows that expect a repaint.
    EXPECT_EQ(panel.DirtyFlags() == kDirtyPaint, step.repaints) << step.what;
  }
  EXPECT_TRUE(panel.IsPlaying());
  EXPECT_EQ(panel.Detail(), L"d");
}

TEST_F(PanelChromeTest, OpaqueBackgroundFillsTheBoundsWithTheSunkenSurface) {
  Style("", 0.3f);  // no style in force: opaque whatever the values
  auto panel = Panel({10, 20, 200, 100});
  panel->OnPaintBackground(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 1u);
  const auto& fill = recorder_.Records()[0];
  EXPECT_EQ(fill.kind, render::PrimitiveKind::Rect);
  EXPECT_EQ(fill.geometry, (std::array<float, 4>{10, 20, 200, 100}));
  EXPECT_EQ(fill.color, render::PackColor(CurrentTheme().SurfaceSunken));
  // Another selector set on the panel picks the fill.
  panel->SetBackgroundSelector(&Theme::Surface);
  panel->OnPaintBackground(renderer_);
  // The recorder was not cleared, so the second paint is record 1.
  ASSERT_EQ(recorder_.Records().size(), 2u);
  EXPECT_EQ(recorder_.Records()[1].color, render::PackColor(CurrentTheme().Surface));
}

TEST_F(PanelChromeTest, UnderAnInsetTheCornersFollowTheStyle) {
  testing::ApplyInsetStyleTheme();
  // Without a style in force the shape starts one radius higher: with radius 8, y is 20 - 8 = 12
  // and the height 100 + 8 = 108. Clipping to the panel's bounds then cuts off the rounded top,
  // leaving square corners there. With a style in force all four corners are rounded at the true
  // bounds and no clip is needed.
  const struct {
    const char* what;
    bool style_in_force;
    std::array<float, 4> geometry;
    bool clipped;
  } cases[] = {
      // Square top corners under the tab strip, rounded bottom corners.
      {"no style in force", false, {10, 12, 200, 108}, true},
      {"style in force", true, {10, 20, 200, 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetChromeStyleOverride(c.style_in_force);
    recorder_.ClearForReuse();
    auto panel = Panel({10, 20, 200, 100});
    panel->OnPaintBackground(renderer_);
    ASSERT_EQ(recorder_.Records().size(), 1u);
    const auto& fill = recorder_.Records()[0];
    EXPECT_EQ(fill.kind, render::PrimitiveKind::RoundedRect);
    EXPECT_EQ(fill.geometry, c.geometry);
    EXPECT_FLOAT_EQ(fill.param, 8);
    // A clip id of 0 means the fill was drawn under no clip of its own; any other id is an index
    // into ClipRects.
    EXPECT_EQ(fill.clip_id != 0, c.clipped);
    if (c.clipped) {
      const Rect clip = recorder_.ClipRects()[fill.clip_id];
      EXPECT_EQ((std::array<float, 4>{clip.x, clip.y, clip.width, clip.height}),
                (std::array<float, 4>{10, 20, 200, 100}));
    }
    EXPECT_EQ(recorder_.ClipDepth(), 1u);  // the clip was popped
  }
}

TEST_F(PanelChromeTest, WithoutAnInsetOrARadiusAboveHalfADipTheBackgroundIsPlain) {
  const struct {
    const char* what;
    float radius;
    bool styles_enabled;
  } cases[] = {{"no inset", 8, false}, {"a radius of 0.5", 0.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reapplied in each round, so the radius set by one case does not reach the next.
    testing::ApplyInsetStyleTheme();
    Theme t = BaseTheme();
    t.ChromeStyleRadius = c.radius;
    ApplyCustomTheme(t);
    SetChromeStyleEnabled(c.styles_enabled);
    // Makes sure each case tests what it names: the first really has no inset, and the second has
    // one, so its plain fill can only be due to the radius. The limit itself, 0.5, still counts as
    // plain.
    ASSERT_EQ(ChromeStyleInset() > 0, c.styles_enabled);
    recorder_.ClearForReuse();
    Panel({10, 20, 200, 100})->OnPaintBackground(renderer_);
    ASSERT_EQ(recorder_.Records().size(), 1u);
    EXPECT_EQ(recorder_.Records()[0].kind, render::PrimitiveKind::Rect);
    EXPECT_EQ(recorder_.Records()[0].geometry, (std::array<float, 4>{10, 20, 200, 100}));
  }
}

TEST_F(PanelChromeTest, FocusOutlineLiesInsideTheBounds) {
  Theme t = BaseTheme();
  t.FocusRingWidth = 2;
  SetTheme(t);
  // It is not handed to the panel; it has to exist before the paint calls for them to reach it.
  vx::ui::testing::RecordingChromePainter painter;
  auto panel = Panel({10, 20, 200, 100});
  panel->OnPaintOverlay(renderer_);
  EXPECT_TRUE(painter.calls.empty());  // no focus, no outline

  panel->SetFocused(true);
  panel->OnPaintOverlay(renderer_);
  ASSERT_EQ(painter.calls.size(), 1u);
  const auto& call = painter.calls[0];
  const Theme& theme = CurrentTheme();
  EXPECT_EQ(call.kind, ChromeElement::FocusRing);
  EXPECT_EQ(call.args.State, kChromeFocused);
  const Rect& r = call.args.Bounds;
  // The outline is moved in by half its width so that the stroke stays inside: with width 2, x is
  // 10 + 1 = 11 and the width 200 - 2 = 198, and the stroke covers x from 10 to 12.
  EXPECT_EQ((std::array<float, 4>{r.x, r.y, r.width, r.height}), (std::array<float, 4>{11, 21, 198, 98}));
  EXPECT_FLOAT_EQ(call.args.StrokeWidth, 2);
  EXPECT_EQ(render::PackColor(call.args.Stroke), render::PackColor(theme.FocusBorder));
  // A fill of zero alpha leaves the panel's content visible under the outline.
  EXPECT_FLOAT_EQ(call.args.Fill.a, 0);
  EXPECT_FLOAT_EQ(call.args.Radius, theme.RadiusMedium);
}

// Does not set a literal title itself, so the flag read from the created panel must come from the
// registry entry.
class Probe : public DockablePanel {
 public:
  Probe() : DockablePanel(L"probe", L"Probe") {}
};

TEST(PanelRegistryTest, LookupsTakeTheFirstMatchAndDefaultForUnlistedIds) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"log",
                             .title = L"Log",
                             .factory = [] { return std::make_shared<Probe>(); },
                             .canMove = true,
                             .canFloat = false,
                             .canClose = false,
                             .opensAsTab = true,
                             .literalTitle = true});
  // Shares its id with the entry above but differs in title and flags, so a lookup that took the
  // last match would fail the title and capability checks.
  registry.panels.push_back({.id = L"log", .title = L"Second log", .factory = {}});
  // This factory exists but makes nothing, whereas the next entry has no factory at all;
  // CreatePanel has to return null for both.
  registry.panels.push_back({.id = L"empty", .title = L"Empty", .factory = [] { return nullptr; }});
  registry.panels.push_back({.id = L"none", .title = L"None", .factory = {}, .opensAsTab = false});

  ASSERT_NE(registry.Find(L"log"), nullptr);
  EXPECT_EQ(registry.Find(L"log")->title, L"Log");
  EXPECT_EQ(registry.Find(L"Log"), nullptr);  // exact match
  EXPECT_TRUE(registry.Contains(L"none"));
  EXPECT_EQ(registry.Title(L"log"), L"Log");
  const PanelCapabilities caps = registry.Capabilities(L"log");
  EXPECT_TRUE(caps.canMove);
  EXPECT_FALSE(caps.canFloat);
  EXPECT_FALSE(caps.canClose);
  EXPECT_TRUE(caps.opensAsTab);
  EXPECT_FALSE(registry.Capabilities(L"none").opensAsTab);

  auto made = registry.CreatePanel(L"log");
  ASSERT_NE(made, nullptr);
  // CreatePanel carries the entry's literalTitle over to the panel the factory made.
  EXPECT_TRUE(made->LiteralTitle());
  EXPECT_EQ(registry.CreatePanel(L"empty"), nullptr);
  EXPECT_EQ(registry.CreatePanel(L"none"), nullptr);

  // An unlisted id can be moved, floated and closed, is titled by its id and
  // makes no panel.
  EXPECT_FALSE(registry.Contains(L"stray"));
  const PanelCapabilities stray = registry.Capabilities(L"stray");
  EXPECT_TRUE(stray.canMove && stray.canFloat && stray.canClose && stray.opensAsTab);
  EXPECT_EQ(registry.Title(L"stray"), L"stray");
  EXPECT_EQ(registry.CreatePanel(L"stray"), nullptr);
}

}  // namespace
}  // namespace vx::ui::dock
