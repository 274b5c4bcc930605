// Dock painting as recorded chrome requests and primitives: the default
// colours and widths of plain chrome, hover and close-box states, ellipsis
// only for a lone tab, styled cards with their shadow and opened outline,
// the drop preview's fill and outlines, the playing pulse with animations
// off, the overflow chevron, hidden tabs drawing no text, and the
// focused-tab probe of a window in test mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/dock/dock_fixture.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {
namespace {

using render::PackColor;
using render::PrimitiveKind;
using PaintedChromeCall = ui::testing::RecordingChromePainter::Call;

constexpr char kPaintedChevron[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m6 9 6 6 6-6\"/></svg>";

// The default theme, every tab 80 DIPs wide, painted by the host's own pass
// into a recorder.
class DockPaintTest : public testing::Workspace {
 protected:
  DockPaintTest() {
    ApplyThemePreset("default");
    headless.SetCurrentRecorderForTesting(&recorder);
  }
  ~DockPaintTest() override {
    headless.SetCurrentRecorderForTesting(nullptr);
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    ApplyThemePreset("default");
  }
  void Paint() {
    painter.calls.clear();
    headless.SetCurrentRecorderForTesting(nullptr);
    recorder = render::PrimitiveRecorder();
    headless.SetCurrentRecorderForTesting(&recorder);
    main->OnPaint(headless);
  }
  std::vector<PaintedChromeCall> Calls(ChromeElement kind) const {
    std::vector<PaintedChromeCall> out;
    for (const auto& call : painter.calls) {
      if (call.kind == kind) out.push_back(call);
    }
    return out;
  }
  std::vector<render::PrimitiveRecord> Records(PrimitiveKind kind) const {
    std::vector<render::PrimitiveRecord> out;
    for (const auto& r : recorder.Records()) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  DockNode* Group(std::wstring_view id) { return FindTabsNode(main->Root(), id); }
  static const Theme& T() { return CurrentTheme(); }

  ui::testing::RecordingChromePainter painter;
  render::PrimitiveRecorder recorder;
};

void ExpectPaintedRect(const Rect& got, const Rect& want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.width, want.width);
  EXPECT_FLOAT_EQ(got.height, want.height);
}

TEST_F(DockPaintTest, PlainChromeInTheDefaultColoursAndWidths) {
  ShowFixedTabs("h0.50([a* b] [c*])");
  Paint();
  const Theme& t = T();
  const Color none{};
  struct Want {
    ChromeElement kind;
    Rect bounds;
    std::uint16_t state;
    std::uint8_t variant;
    Color fill;
    Color stroke;
    float width;
    std::uint8_t last;
  };
  const Want wants[] = {
      {ChromeElement::Separator, {197.5f, 0, 5, 300}, 0, 0, t.WindowBackground, none, 0, 0},
      {ChromeElement::Panel, {0, 0, 197.5f, 26}, 0, 0, t.Surface, none, 0, 1},
      {ChromeElement::Separator, {0, 25.5f, 197.5f, 0}, 0, 1, none, t.Border, 1, 0},
      {ChromeElement::Tab, {0, 0, 80, 26}, 0x10, 3, t.SurfaceSunken, t.Accent, 2, 0},
      {ChromeElement::CloseGlyph, {64, 10, 6, 6}, 0, 0, none, t.TextMuted, 1.4f, 0},
      {ChromeElement::Tab, {80, 0, 80, 26}, 0, 3, none, t.Accent, 0, 0},
      {ChromeElement::Panel, {202.5f, 0, 197.5f, 26}, 0, 0, t.Surface, none, 0, 1},
      {ChromeElement::Separator, {202.5f, 25.5f, 197.5f, 0}, 0, 1, none, t.Border, 1, 0},
      {ChromeElement::Tab, {202.5f, 0, 80, 26}, 0x10, 3, t.SurfaceSunken, t.Accent, 2, 0},
      {ChromeElement::CloseGlyph, {266.5f, 10, 6, 6}, 0, 0, none, t.TextMuted, 1.4f, 0},
  };
  ASSERT_EQ(painter.calls.size(), std::size(wants));
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    SCOPED_TRACE(i);
    const PaintedChromeCall& call = painter.calls[i];
    const Want& want = wants[i];
    EXPECT_EQ(call.kind, want.kind);
    ExpectPaintedRect(call.args.Bounds, want.bounds);
    EXPECT_EQ(call.args.State, want.state);
    EXPECT_EQ(call.args.Direction, want.variant);
    EXPECT_EQ(PackColor(call.args.Fill), PackColor(want.fill));
    EXPECT_EQ(PackColor(call.args.Stroke), PackColor(want.stroke));
    EXPECT_FLOAT_EQ(call.args.StrokeWidth, want.width);
    EXPECT_EQ(call.args.Elevation, want.last);
  }
  // A separator 1 DIP wide at each tab's right edge, inset 4 DIPs.
  const auto lines = Records(PrimitiveKind::Line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].geometry, (std::array<float, 4>{79.5f, 4, 79.5f, 22}));
  EXPECT_EQ(lines[0].color, PackColor(t.Border));
}

TEST_F(DockPaintTest, HoverFillsTheTabAndTheCloseBoxTurnsToTheDangerColour) {
  struct Case {
    const char* name;
    std::int32_t hover;
    bool on_close;
    const wchar_t* held;
    // The close glyphs drawn: (tab x, state, colour).
    std::vector<std::tuple<float, std::uint16_t, Color>> glyphs;
    Color hovered_fill;
    bool relaid = false;  // the tree changed after the pointer was last seen
  };
  const Theme& t = T();
  const Case cases[] = {
      {"hover on the inactive tab", 1, false, L"", {{0, 0, t.TextMuted}, {80, 0, t.TextMuted}}, t.HoverBackground},
      {"hover on its close box", 1, true, L"", {{0, 0, t.TextMuted}, {80, 1, t.Error}}, t.HoverBackground},
      {"the active close box held", -1, false, L"a", {{0, 2, t.Error}}, Color{}},
      {"hover forgotten by a tree change", 1, true, L"", {{0, 0, t.TextMuted}}, Color{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowFixedTabs("[a* b]");
    main->SetPointerStateForTesting({.hoverTabs = c.hover >= 0 ? main->Root() : nullptr,
                                     .hoverIndex = c.hover,
                                     .hoverClose = c.on_close,
                                     .hoverOverflow = nullptr,
                                     .heldClosePanelId = c.held});
    if (c.relaid) main->NotifyLayoutChanged();
    Paint();
    const auto glyphs = Calls(ChromeElement::CloseGlyph);
    ASSERT_EQ(glyphs.size(), c.glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_FLOAT_EQ(glyphs[i].args.Bounds.x, std::get<0>(c.glyphs[i]) + 64);
      EXPECT_EQ(glyphs[i].args.State, std::get<1>(c.glyphs[i]));
      EXPECT_EQ(PackColor(glyphs[i].args.Stroke), PackColor(std::get<2>(c.glyphs[i])));
    }
    const auto tabs = Calls(ChromeElement::Tab);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].args.State, c.hover == 1 && !c.relaid ? 1 : 0);
    EXPECT_EQ(PackColor(tabs[1].args.Fill), PackColor(c.hovered_fill));
  }
}

TEST_F(DockPaintTest, OnlyALoneTabIsEllipsisedAndTheActiveTitleIsBold) {
  ShowFixedTabs("h0.50([a*] [b* c])");
  Paint();
  const Theme& t = T();
  struct Want {
    std::wstring text;
    bool ellipsis;
    bool bold;
    Color colour;
  };
  const Want wants[] = {{L"A", true, true, t.Text}, {L"B", false, true, t.Text}, {L"C", false, false, t.TextSecondary}};
  const auto texts = Records(PrimitiveKind::Text);
  ASSERT_EQ(texts.size(), std::size(wants));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const render::TextRunRecord& run = recorder.TextRuns()[texts[i].aux];
    EXPECT_EQ(recorder.TextSpan(run), wants[i].text);
    EXPECT_EQ((run.flags & kTextRunEllipsis) != 0, wants[i].ellipsis) << i;
    EXPECT_EQ((run.flags & kTextRunBold) != 0, wants[i].bold) << i;
    EXPECT_FLOAT_EQ(run.size, t.FontSizeSmall);
    EXPECT_EQ(texts[i].color, PackColor(wants[i].colour)) << i;
  }
}

TEST_F(DockPaintTest, PlayingTitleHoldsTheMixWhileAnimationsAreOff) {
  detail::SystemAppearance desktop;
  desktop.animations = false;
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  ASSERT_FALSE(ClientAreaAnimationsEnabled());
  Panel(L"b").SetPlaying(true);
  ShowFixedTabs("[a* b]");
  main->Update(1.3);
  Paint();
  const Theme& t = T();
  Color mix;
  mix.r = t.HighlightStrong.r + (t.Highlight.r - t.HighlightStrong.r) * 0.28f;
  mix.g = t.HighlightStrong.g + (t.Highlight.g - t.HighlightStrong.g) * 0.28f;
  mix.b = t.HighlightStrong.b + (t.Highlight.b - t.HighlightStrong.b) * 0.28f;
  mix.a = t.HighlightStrong.a + (t.Highlight.a - t.HighlightStrong.a) * 0.28f;
  const auto texts = Records(PrimitiveKind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].color, PackColor(t.Text));
  EXPECT_EQ(texts[1].color, PackColor(mix));
}

TEST_F(DockPaintTest, OverflowChevronTurnsToTheTextColourUnderThePointer) {
  const Theme& t = T();
  for (const bool hot : {false, true}) {
    SCOPED_TRACE(hot);
    // Six 80-DIP tabs in 400: the button takes (378, 0, 22, 26); the sixth
    // tab starts past the viewport and draws nothing.
    ShowFixedTabs("[a* b c d e f]");
    DockHost::PointerState pointer;
    pointer.hoverOverflow = hot ? main->Root() : nullptr;
    main->SetPointerStateForTesting(pointer);
    Paint();
    const auto icons = Records(PrimitiveKind::Icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].geometry, (std::array<float, 4>{382, 6, 14, 14}));
    EXPECT_EQ(icons[0].color, PackColor(hot ? t.Text : t.TextMuted));
    EXPECT_EQ(recorder.IconData(recorder.IconEntries()[icons[0].aux]), kPaintedChevron);
    EXPECT_EQ(Records(PrimitiveKind::Text).size(), 5u);
    const auto fills = Records(PrimitiveKind::Rect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.back().color, PackColor(hot ? t.HoverBackground : t.Surface));
  }
  main->NotifyLayoutChanged();  // a changed tree forgets the hovered button
  Paint();
  ASSERT_EQ(Records(PrimitiveKind::Icon).size(), 1u);
  EXPECT_EQ(Records(PrimitiveKind::Icon)[0].color, PackColor(t.TextMuted));
}

TEST_F(DockPaintTest, TheDropPreviewFillsItsZoneAndOutlinesItsGroup) {
  SetMotionMode(Motion::Off);  // the preview stands at once, fade 1
  ShowFixedTabs("h0.50([a*] [b*])");
  DockNode* b = main->Root()->second.get();
  main->SetDropPreview(b, DockZone::Left);
  recorder = render::PrimitiveRecorder();
  main->OnPaintOverlay(headless);
  SetMotionMode(Motion::System);
  const Theme& t = T();
  const Rect zone = main->DropPreviewRect(b, DockZone::Left);
  const Rect& g = b->bounds;
  const auto rects = Records(PrimitiveKind::Rect);
  ASSERT_EQ(rects.size(), 3u);
  Color fill = t.Accent;
  fill.a *= 0.22f;
  Color half = t.Accent;
  half.a *= 0.5f;
  const struct {
    std::array<float, 4> geometry;
    std::uint32_t color;
    bool stroke;
    float width;
  } wants[] = {
      {{zone.x, zone.y, zone.width, zone.height}, PackColor(fill), false, 0},
      {{zone.x, zone.y, zone.width, zone.height}, PackColor(t.Accent), true, 2},
      {{g.x + 1, g.y + 1, g.width - 2, g.height - 2}, PackColor(half), true, 1},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rects[i].geometry, wants[i].geometry);
    EXPECT_EQ(rects[i].color, wants[i].color);
    EXPECT_EQ((rects[i].flags & render::kRecordStroke) != 0, wants[i].stroke);
    if (wants[i].stroke) {
      EXPECT_FLOAT_EQ(rects[i].param, wants[i].width);
    }
  }
}

// A chosen style and a custom theme with the style's inset.
class StyledPaintTest : public DockPaintTest {
 protected:
  StyledPaintTest() {
    enabled_ = ChromeStyleEnabled();
    override_ = ChromeStyleOverride();
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(true);
    SetChosenChromeStyle("prism");
    testing::ApplyInsetStyleTheme();
  }
  ~StyledPaintTest() override {
    SetChromeStyleEnabled(enabled_);
    SetChromeStyleOverride(override_);
    SetChosenChromeStyle("");
    ApplyThemePreset("default");
    ReloadDockChromeValues();
  }
  bool enabled_ = true;
  bool override_ = false;
};

TEST_F(StyledPaintTest, GroupsAreRoundedCardsWithALevelThreeShadowAndAnOpenedOutline) {
  ShowFixedTabs("h0.50([a* b] [c*])");
  Paint();
  const Theme& t = T();
  // No split bars and no plain strips: the gaps show the styled background.
  for (const auto& call : painter.calls) {
    EXPECT_NE(call.kind, ChromeElement::Panel);
    EXPECT_FALSE(call.kind == ChromeElement::Separator && call.args.Direction == 0);
  }
  const auto tabs = Calls(ChromeElement::Tab);
  ASSERT_EQ(tabs.size(), 3u);
  for (const auto& tab : tabs) EXPECT_EQ(tab.args.Direction, 4);
  EXPECT_EQ(PackColor(tabs[1].args.Fill), PackColor(Color{}));

  // Per group: the shadow, then the card in the surface colour, radius 8.
  std::vector<PrimitiveKind> order;
  int outlines = 0;
  for (const auto& r : recorder.Records()) {
    if (r.kind == PrimitiveKind::Shadow && (order.empty() || order.back() != PrimitiveKind::Shadow)) {
      order.push_back(r.kind);
    }
    if (r.kind == PrimitiveKind::RoundedRect && !(r.flags & render::kRecordStroke) &&
        r.color == PackColor(t.SurfaceSunken) && r.param == 8) {
      order.push_back(r.kind);
    }
    if (r.kind == PrimitiveKind::RoundedRect && (r.flags & render::kRecordStroke) && r.color == PackColor(t.Border) &&
        r.param == 8) {
      ++outlines;
    }
  }
  const std::vector<PrimitiveKind> card = {PrimitiveKind::Shadow, PrimitiveKind::RoundedRect};
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<PrimitiveKind>(order.begin(), order.begin() + 2), card);
  // Each card's outline is stroked three times around the opening under its
  // active tab, and the active tab has an outline of its own.
  EXPECT_EQ(outlines, 2 * (3 + 1));
}

class DockProbeTest : public ui::testing::WindowFixture {
 protected:
  static double Probe(const Window& window, std::string_view name) {
    for (const auto& entry : window.TestProbes()) {
      if (entry.name == name) return entry.value;
    }
    ADD_FAILURE() << "no probe " << name;
    return -1.0;
  }
};

// In a window every tab title is measured with the window's renderer: bold
// at the small text size, translated unless literal, plus 12 + 12 DIPs of
// padding, the 14-DIP close box and 4 DIPs of slack.
TEST_F(DockProbeTest, HostInAWindowMeasuresItsTabs) {
  static constexpr wchar_t kTitle[] = L"iiiiiiiiiiiiiiiiiiii";
  SetPseudoLocaleMode(kPseudoLocalePadded);  // translation pads the text
  Window window;
  ASSERT_TRUE(window.CreateWithDefaults(L"Dock", 600, 300));
  auto host = std::make_shared<DockHost>();
  PanelRegistry registry;
  registry.panels.push_back({.id = L"lit", .title = kTitle, .factory = {}, .literalTitle = true});
  registry.panels.push_back({.id = L"tr", .title = kTitle, .factory = {}});
  host->Manager().registry = &registry;
  window.SetContent(host);
  host->SetRoot(testing::Tree("[lit* tr]"));
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  const Renderer::Literal literal[] = {Renderer::Literal::Yes, Renderer::Literal::No};
  for (std::size_t i = 0; i < 2; ++i) {
    const Size title = window.WindowRenderer()->MeasureText(kTitle, CurrentTheme().FontSizeSmall, FontBold::Yes, 1e6f,
                                                           FontId{}, FontItalic::No, literal[i]);
    EXPECT_FLOAT_EQ(host->Root()->tabRects.at(i).width, title.width + 42) << i;
  }
  EXPECT_NE(host->Root()->tabRects.at(0).width, host->Root()->tabRects.at(1).width);
  EXPECT_NE(host->Root()->tabRects.at(0).width, host->EstimateTabWidth(L"lit"));
  SetPseudoLocaleMode(kPseudoLocaleOff);
  host->SetRoot(nullptr);
  host->Manager().registry = nullptr;
}

TEST_F(DockProbeTest, RootSplitProbesFollowTheArrangedRoot) {
  SetTestMode(true);
  Window window;
  ASSERT_TRUE(window.CreateWithDefaults(L"Dock", 400, 300));
  auto host = std::make_shared<DockHost>();
  window.SetContent(host);
  struct Case {
    const char* tree;
    double ratio;
    double vertical;
  };
  for (const Case& c : {Case{"v0.30([a*] [b*])", 0.3, 1}, Case{"h0.60([a*] [b*])", 0.6, 0}, Case{"[a*]", -1, 0}}) {
    SCOPED_TRACE(c.tree);
    host->SetRoot(testing::Tree(c.tree));
    ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
    const Rect bar = host->Root()->splitBar;
    EXPECT_NEAR(Probe(window, "dock_root_split_ratio"), c.ratio, 1e-6);
    EXPECT_DOUBLE_EQ(Probe(window, "dock_root_split_x"), bar.x);
    EXPECT_DOUBLE_EQ(Probe(window, "dock_root_split_y"), bar.y);
    EXPECT_DOUBLE_EQ(Probe(window, "dock_root_split_width"), bar.width);
    EXPECT_DOUBLE_EQ(Probe(window, "dock_root_split_height"), bar.height);
    EXPECT_DOUBLE_EQ(Probe(window, "dock_root_split_vertical"), c.vertical);
  }
}

TEST_F(DockProbeTest, FocusedTabWidthCountsOnlyItsVisiblePart) {
  SetTestMode(true);
  Window window;
  ASSERT_TRUE(window.CreateWithDefaults(L"Dock", 400, 300));
  auto host = std::make_shared<DockHost>();
  for (const wchar_t* id : {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}) {
    host->Manager().panels[id] = std::make_shared<testing::CountingPanel>(id, id);
  }
  window.SetContent(host);
  // Eight tabs of at least 60 DIPs overflow the 400-DIP strip.
  host->SetRoot(testing::Tree("[a* b c d e f g h]"));
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  ASSERT_TRUE(host->Manager().FindPanel(L"a")->Focus());
  DockNode& tabs = *host->Root();
  const Rect first = tabs.tabRects.at(0);
  tabs.tabScroll = first.width / 2;
  host->Invalidate(kDirtyAll);
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  const auto probe = [&](std::string_view name) { return Probe(window, name); };
  EXPECT_DOUBLE_EQ(probe("dock_focused_tab_x"), 0);
  EXPECT_NEAR(probe("dock_focused_tab_width"), first.width / 2, 1e-4);
  EXPECT_DOUBLE_EQ(probe("dock_focused_tab_height"), tabs.tabStrip.height);
  EXPECT_DOUBLE_EQ(probe("dock_maximized"), 0);
  host->ToggleMaximize(L"a");
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  EXPECT_DOUBLE_EQ(probe("dock_maximized"), 1);
}

}  // namespace
}  // namespace vx::ui::dock
