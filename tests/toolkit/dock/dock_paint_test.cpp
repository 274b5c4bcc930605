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
#include "toolkit/chrome/chrome_style_inset.h"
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
  // The clip rectangles of the records, one per run of records under one clip.
  std::vector<Rect> ClipRuns() const {
    std::vector<Rect> out;
    std::size_t last = 0;
    for (const auto& r : recorder.Records()) {
      if (out.empty() || r.clip_id != last) out.push_back(recorder.ClipRects()[r.clip_id]);
      last = r.clip_id;
    }
    return out;
  }
  // The colours of the rounded rectangles (filled, or outlined) on `rect`.
  std::vector<std::uint32_t> RoundedOn(const Rect& rect, bool stroke = false, float radius = -1) const {
    std::vector<std::uint32_t> out;
    for (const auto& r : recorder.Records()) {
      if (r.kind != PrimitiveKind::RoundedRect || ((r.flags & render::kRecordStroke) != 0) != stroke) continue;
      if (r.geometry != std::array<float, 4>{rect.x, rect.y, rect.width, rect.height}) continue;
      if (radius < 0 || r.param == radius) out.push_back(r.color);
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
  // No chrome style: nothing fills the host behind the groups.
  for (const auto& r : Records(PrimitiveKind::Rect)) EXPECT_NE(r.geometry, (std::array<float, 4>{0, 0, 400, 300}));
}

// Without a window nothing measured the titles: the first paint measures
// them with the painting renderer and lays the group out again.
TEST_F(DockPaintTest, AWindowlessHostMeasuresItsTabsWhenItPaints) {
  Panel(L"b").SetTitle(L"A title long enough to pass the minimum");
  Show("[a* b]");
  DockNode& tabs = *main->Root();
  ASSERT_TRUE(tabs.tabWidths.empty());
  Paint();
  ASSERT_EQ(tabs.tabWidths.size(), 2u);
  ASSERT_EQ(tabs.tabRects.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(tabs.tabWidths[i], main->MeasureTabWidth(headless, tabs.panels[i]));
    EXPECT_FLOAT_EQ(tabs.tabRects[i].width, tabs.tabWidths[i]);
  }
  EXPECT_NE(tabs.tabWidths[1], main->EstimateTabWidth(L"b"));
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
      {"the active close box held, the other tab hovered", 1, false, L"a", {{0, 2, t.Error}, {80, 0, t.TextMuted}},
       t.HoverBackground},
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

// A title is inset by 15% of its tab, at most 12 DIPs, and ends 24 DIPs
// before the tab's right edge while the close box shows; a close box shows
// only for a closable panel whose title leaves it room. Titles are centred
// vertically and translated unless literal.
TEST_F(DockPaintTest, TitlesKeepTheirInsetAndRoomForTheCloseBox) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"c", .title = L"C", .factory = {}, .canClose = false});
  manager.registry = &registry;
  Panel(L"a").SetLiteralTitle(true);
  Panel(L"b").SetTitle(L"Too long a title for its tab");
  SetPseudoLocaleMode(kPseudoLocalePadded);
  Show("h0.50([a* b] [c*])");
  const float widths[] = {150, 40, 80};
  int next = 0;
  ForEachTabsNode(main->Root(), [&](DockNode& tabs) {
    tabs.tabWidths.clear();
    for (std::size_t i = 0; i < tabs.panels.size(); ++i) tabs.tabWidths.push_back(widths[next++]);
    tabs.revealActive = false;
  });
  main->LayoutNode(main->Root(), main->Root()->bounds);
  DockNode& left = *main->Root()->first;
  main->SetPointerStateForTesting(
      {.hoverTabs = &left, .hoverIndex = 1, .hoverClose = false, .hoverOverflow = nullptr, .heldClosePanelId = L""});
  Paint();
  const Rect& a = left.tabRects.at(0);
  const Rect& b = left.tabRects.at(1);
  const Rect& c = main->Root()->second->tabRects.at(0);
  const Rect boxes[] = {{a.x + 12, a.y, 150 - 12 - 24, a.height},
                        {b.x + 6, b.y, 40 - 6 - 6, b.height},
                        {c.x + 12, c.y, 80 - 12 - 12, c.height}};
  const auto texts = Records(PrimitiveKind::Text);
  ASSERT_EQ(texts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ExpectPaintedRect({texts[i].geometry[0], texts[i].geometry[1], texts[i].geometry[2], texts[i].geometry[3]},
                      boxes[i]);
    const render::TextRunRecord& run = recorder.TextRuns()[texts[i].aux];
    EXPECT_EQ((run.flags >> 3) & 3, 0);  // left aligned
    EXPECT_EQ((run.flags >> 5) & 3, 1);  // vertically centred
  }
  EXPECT_EQ(recorder.TextSpan(recorder.TextRuns()[texts[0].aux]), L"A");
  EXPECT_NE(recorder.TextSpan(recorder.TextRuns()[texts[2].aux]), L"C");
  const auto glyphs = Calls(ChromeElement::CloseGlyph);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(glyphs[0].args.Bounds.x, a.x + a.width - 16);
  SetPseudoLocaleMode(kPseudoLocaleOff);
  manager.registry = nullptr;
}

// The pointer's hover follows its moves: over a tab's close box the glyph
// is hot, over the overflow button the chevron.
TEST_F(DockPaintTest, PointerMovesSetTheHover) {
  ShowFixedTabs("[a* b c d e f]");
  headless.PointerMove({146, 13}, 0);  // the close box of tab b (80..160)
  Paint();
  const auto glyphs = Calls(ChromeElement::CloseGlyph);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[1].args.State, 1);
  headless.PointerMove({390, 13}, 0);  // the overflow button
  Paint();
  const auto icons = Records(PrimitiveKind::Icon);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].color, PackColor(T().Text));
}

// A held close box shows pressed only while the pointer is on it.
TEST_F(DockPaintTest, AHeldCloseBoxShowsPressedOnlyUnderThePointer) {
  ShowFixedTabs("[a* b]");
  const Point box{66, 13};
  ASSERT_EQ(main->TabAt(box).close, 1);
  ASSERT_TRUE(headless.PointerDown(box, 1, 0));
  for (const auto& [at, state] : {std::pair{Point{30, 13}, 0}, std::pair{box, 2}}) {
    headless.PointerMove(at, 0);
    Paint();
    const auto glyphs = Calls(ChromeElement::CloseGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].args.State, state);
  }
  headless.PointerUp({30, 13}, 1, 0);
}

// Tab i takes entry i of the theme's tab accent palette, wrapping; the close
// glyph's stroke follows the UI scale.
TEST_F(DockPaintTest, AccentsCycleThroughThePaletteAndTheCloseStrokeScales) {
  Theme t = CurrentTheme();
  t.DecorationColorCount = 2;
  t.DecorationColors[0] = {1, 0, 0, 1};
  t.DecorationColors[1] = {0, 1, 0, 1};
  SetTheme(t);
  const float scale = UiScale();
  SetUiScale(2);
  ShowFixedTabs("[a* b c]");
  Paint();
  SetUiScale(scale);
  const auto tabs = Calls(ChromeElement::Tab);
  ASSERT_EQ(tabs.size(), 3u);
  const Color wants[] = {t.DecorationColors[0], t.DecorationColors[1], t.DecorationColors[0]};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(PackColor(tabs[i].args.Stroke), PackColor(wants[i])) << i;
  const auto glyphs = Calls(ChromeElement::CloseGlyph);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(glyphs[0].args.StrokeWidth, 2.8f);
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
    // A line at the button's left edge, inset 4 DIPs.
    const auto lines = Records(PrimitiveKind::Line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().geometry, (std::array<float, 4>{377.5f, 4, 377.5f, 22}));
    const auto fills = Records(PrimitiveKind::Rect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.back().color, PackColor(hot ? t.HoverBackground : t.Surface));
  }
  // Scrolled by 100 the first tab lies wholly left of the viewport and draws
  // nothing; the second shows its right part.
  ShowFixedTabs("[a* b c d e f]", 100);
  Paint();
  const auto scrolled = Records(PrimitiveKind::Text);
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(recorder.TextSpan(recorder.TextRuns()[scrolled[0].aux]), L"B");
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
  const auto rects = Records(PrimitiveKind::Rect);
  // Taken away with motion on, it fades out over the same zone and group.
  SetMotionMode(Motion::On);
  main->SetDropPreview(nullptr, DockZone::None);
  ASSERT_TRUE(main->IsDropPreviewFading());
  EXPECT_TRUE(main->IsRegistered());
  recorder = render::PrimitiveRecorder();
  main->OnPaintOverlay(headless);
  main->Unregister();
  const auto fading = Records(PrimitiveKind::Rect);
  SetMotionMode(Motion::System);
  const Theme& t = T();
  const Rect zone = main->DropPreviewRect(b, DockZone::Left);
  const Rect& g = b->bounds;
  ASSERT_EQ(rects.size(), 3u);
  ASSERT_EQ(fading.size(), 3u);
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
    EXPECT_EQ(fading[i].geometry, wants[i].geometry);
    EXPECT_EQ(rects[i].color, wants[i].color);
    EXPECT_EQ((rects[i].flags & render::kRecordStroke) != 0, wants[i].stroke);
    if (wants[i].stroke) {
      EXPECT_FLOAT_EQ(rects[i].param, wants[i].width);
    }
  }
}

TEST_F(DockPaintTest, ThePreviewGrowsInAsItFadesAndLeavesNothingBehind) {
  SetMotionMode(Motion::On);
  ShowFixedTabs("h0.50([a*] [b*])");
  DockNode* b = main->Root()->second.get();
  const auto overlay = [&] {
    recorder = render::PrimitiveRecorder();
    main->OnPaintOverlay(headless);
    return Records(PrimitiveKind::Rect);
  };
  main->SetDropPreview(b, DockZone::Left);
  EXPECT_TRUE(overlay().empty());  // the fade starts at 0
  main->Tick(0.03);
  const float f = main->DropPreviewFade();
  ASSERT_GT(f, 0.001f);
  ASSERT_LT(f, 1);
  const auto rects = overlay();
  ASSERT_EQ(rects.size(), 3u);
  const Rect zone = main->DropPreviewRect(b, DockZone::Left);
  const float by = 4 * (1 - f);
  EXPECT_EQ(rects[0].geometry, (std::array<float, 4>{zone.x + by, zone.y + by, zone.width - 2 * by, zone.height - 2 * by}));
  Color fill = T().Accent;
  fill.a *= 0.22f * f;
  EXPECT_EQ(rects[0].color, PackColor(fill));
  // Once faded out, nothing stays painted.
  main->SetDropPreview(nullptr, DockZone::None);
  while (main->Tick(0.05)) {
  }
  EXPECT_TRUE(overlay().empty());
  // A zone of a node narrower than one DIP fills nothing; its group is still outlined.
  b->bounds = {10, 10, 1.5f, 1.5f};
  main->SetDropPreview(b, DockZone::Left);
  while (main->Tick(0.05)) {
  }
  EXPECT_EQ(overlay().size(), 1u);
  main->Unregister();
  SetMotionMode(Motion::System);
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
  main->SetPointerStateForTesting({.hoverTabs = main->Root()->first.get(),
                                   .hoverIndex = 1,
                                   .hoverClose = false,
                                   .hoverOverflow = nullptr,
                                   .heldClosePanelId = L""});
  Paint();
  EXPECT_TRUE(Records(PrimitiveKind::Line).empty());  // no separators between the tabs
  const Theme& t = T();
  // No split bars and no plain strips: the gaps show the styled background.
  for (const auto& call : painter.calls) {
    EXPECT_NE(call.kind, ChromeElement::Panel);
    EXPECT_FALSE(call.kind == ChromeElement::Separator && call.args.Direction == 0);
  }
  // The strip's viewport keeps clear of its rounded ends: min(26 / 2, 8) on
  // each side.
  const DockNode& left = *main->Root()->first;
  const Rect viewport = main->TabStripViewport(left);
  EXPECT_FLOAT_EQ(viewport.x, left.tabStrip.x + 8);
  EXPECT_FLOAT_EQ(viewport.width, left.tabStrip.width - 16);
  const auto tabs = Calls(ChromeElement::Tab);
  ASSERT_EQ(tabs.size(), 3u);
  for (const auto& tab : tabs) EXPECT_EQ(tab.args.Direction, 4);
  EXPECT_EQ(PackColor(tabs[1].args.Fill), PackColor(Color{}));  // hovered, but the surface shows it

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

// The chrome layer paints the strips again above the panels, but only while
// its host's window is live.
TEST_F(DockProbeTest, TheChromeLayerPaintsOnlyInALiveWindow) {
  Window window;
  auto host = std::make_shared<DockHost>();
  window.SetContent(host);
  host->SetRoot(testing::Tree("[a* b]"));
  host->LayoutNode(host->Root(), {0, 0, 400, 300});
  HeadlessHost canvas;
  canvas.Initialize(400, 300, 96, nullptr);
  render::PrimitiveRecorder recorder;
  const auto titles = [&] {
    recorder = render::PrimitiveRecorder();
    canvas.SetCurrentRecorderForTesting(&recorder);
    host->Chrome()->OnPaint(canvas);
    canvas.SetCurrentRecorderForTesting(nullptr);
    std::size_t n = 0;
    for (const auto& r : recorder.Records()) n += r.kind == render::PrimitiveKind::Text ? 1 : 0;
    return n;
  };
  ASSERT_EQ(host->Root()->tabRects.size(), 2u);
  EXPECT_EQ(titles(), 0u);  // the native window does not exist yet
  auto loose = std::make_shared<DockHost>();  // in no window at all
  loose->SetRoot(testing::Tree("[a* b]"));
  loose->LayoutNode(loose->Root(), {0, 0, 400, 300});
  recorder = render::PrimitiveRecorder();
  canvas.SetCurrentRecorderForTesting(&recorder);
  loose->Chrome()->OnPaint(canvas);
  canvas.SetCurrentRecorderForTesting(nullptr);
  EXPECT_TRUE(recorder.Records().empty());
  ASSERT_TRUE(window.CreateWithDefaults(L"Dock", 400, 300));
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  EXPECT_EQ(titles(), 2u);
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


// Translucent panels: the style fills the host, shows again inside each card
// and through the visible part of its active tab; each card and tab surface
// lets the style through by the translucency and takes the sheen; the
// outline opens under the active tab.
TEST_F(StyledPaintTest, TranslucentCardsShowTheStyleBehindThemAndThroughTheActiveTab) {
  SetDockChromeValues({.translucency = 0.3f, .patternStrength = 0.3f, .sheen = 0.5f});
  // Tabs a, b, c overflow the strip; scrolled by 40 the active tab shows
  // only its right half.
  ShowFixedTabs("h0.50([a* b c] [d*])", 40);
  DockNode& left = *main->Root()->first;
  DockNode& right = *main->Root()->second;
  main->SetPointerStateForTesting(
      {.hoverTabs = &left, .hoverIndex = 1, .hoverClose = false, .hoverOverflow = &left, .heldClosePanelId = L""});
  Paint();
  const Theme& t = T();
  const auto runs_of = [&](const DockNode& g) {
    const Rect& card = g.content;
    const Rect viewport = main->TabStripViewport(g);
    const Rect& tab = g.tabRects.at(0);
    const Rect span{std::max(tab.x, viewport.x), tab.y, tab.x + tab.width - std::max(tab.x, viewport.x), tab.height};
    return std::vector<Rect>{card,
                             span,
                             render::PrimitiveRecorder::kBaseClip,
                             {card.x, card.y + 1, card.width, card.height - 1},
                             {card.x, card.y, span.x - card.x, 1},
                             {span.x + span.width, card.y, card.x + card.width - span.x - span.width, 1},
                             viewport};
  };
  // The overflow button: its surface inside the strip, its chevron outside
  // any clip.
  ASSERT_GT(left.overflowButton.width, 0);
  ASSERT_GT(main->TabStripViewport(left).x, left.tabRects[0].x);  // the active tab is cut
  std::vector<Rect> want{main->Bounds()};
  for (const DockNode* g : {&left, &right}) {
    const auto more = runs_of(*g);
    want.insert(want.end(), more.begin(), more.end());
    if (g == &left) want.insert(want.end(), {left.tabStrip, render::PrimitiveRecorder::kBaseClip});
  }
  const std::vector<Rect> runs = ClipRuns();
  ASSERT_EQ(runs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPaintedRect(runs[i], want[i]);
  }
  const float level = RelativeLuminance(t.SurfaceSunken) > 0.25f ? 1.0f : 0.0f;
  const std::uint32_t sheen = PackColor({level, level, level, 0.5f * 0.3f * 0.8f});
  const auto see_through = [](Color c) {
    c.a *= 0.7f;
    return PackColor(c);
  };
  EXPECT_EQ(RoundedOn(left.content, false, 8), (std::vector<std::uint32_t>{see_through(t.SurfaceSunken), sheen}));
  // Each tab's surface reaches the tab radius down under the content.
  const auto surface = [](const Rect& tab) { return Rect{tab.x, tab.y, tab.width, tab.height + 8}; };
  EXPECT_EQ(RoundedOn(surface(left.tabRects[0]), false, 8),
            (std::vector<std::uint32_t>{see_through(t.SurfaceSunken), sheen}));
  EXPECT_EQ(RoundedOn(surface(left.tabRects[0]), true, 8), (std::vector<std::uint32_t>{PackColor(t.Border)}));
  EXPECT_EQ(RoundedOn(surface(left.tabRects[1]), false, 8),
            (std::vector<std::uint32_t>{see_through(t.HoverBackground), sheen}));
  EXPECT_EQ(RoundedOn(surface(left.tabRects[2]), false, 8),
            (std::vector<std::uint32_t>{see_through(t.WindowBackground), sheen}));
  EXPECT_EQ(RoundedOn(surface(left.overflowButton), false, 8),
            (std::vector<std::uint32_t>{see_through(t.HoverBackground), sheen}));
  // The card's pattern is the style over the host at the pattern strength.
  HeadlessHost reference;
  reference.Initialize(400, 300, 96, nullptr);
  render::PrimitiveRecorder expected;
  reference.SetCurrentRecorderForTesting(&expected);
  reference.PushClip(left.content);
  PaintChromeStyle(reference, main->Bounds(), "prism", 0.3f);
  reference.PopClip();
  reference.SetCurrentRecorderForTesting(nullptr);
  std::vector<render::PrimitiveRecord> pattern;
  for (const auto& r : recorder.Records()) {
    const Rect& clip = recorder.ClipRects()[r.clip_id];
    if (clip.x == left.content.x && clip.y == left.content.y && clip.width == left.content.width) pattern.push_back(r);
  }
  ASSERT_EQ(pattern.size(), expected.Records().size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    EXPECT_EQ(pattern[i].kind, expected.Records()[i].kind);
    EXPECT_EQ(pattern[i].geometry, expected.Records()[i].geometry);
    EXPECT_EQ(pattern[i].param, expected.Records()[i].param);
    EXPECT_EQ(pattern[i].color, expected.Records()[i].color);
  }
}

// What the styled host pass leaves out: high contrast drops the style
// background and the card pattern, a faint pattern is not drawn, an
// invisible border draws no outline.
TEST_F(StyledPaintTest, HighContrastFaintPatternsAndInvisibleBordersLeaveTheirPartsOut) {
  const struct {
    const char* what;
    bool high_contrast;
    float pattern;
    float border_alpha;
    bool background;
    bool card_pattern;
    bool outline;
  } cases[] = {
      {"all shown", false, 20, 1, true, true, true},
      {"high contrast", true, 20, 1, false, false, true},
      {"a pattern of 0.01", false, 0.01f, 1, true, false, true},
      {"a border of alpha 0.001", false, 20, 0.001f, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Theme t = CurrentTheme();
    t.Border.a = c.border_alpha;
    SetTheme(t);
    detail::SystemAppearance desktop;
    desktop.high_contrast = c.high_contrast;
    detail::SetSystemAppearanceForTesting(desktop);
    RefreshSystemAccessibility();
    // High contrast zeroes the values the painter reads; the translucent
    // card of the other cases shows the pattern.
    SetDockChromeValues({.translucency = 0.3f, .patternStrength = c.pattern, .sheen = 0});
    ShowFixedTabs("[a*]");
    Paint();
    const DockNode& g = *main->Root();
    bool background = false;
    bool card_pattern = false;
    for (const Rect& run : ClipRuns()) {
      background = background || (run.x == 0 && run.y == 0 && run.width == 400 && run.height == 300);
      card_pattern = card_pattern || (run.x == g.content.x && run.y == g.content.y &&
                                      run.width == g.content.width && run.height == g.content.height);
    }
    EXPECT_EQ(background, c.background);
    EXPECT_EQ(card_pattern, c.card_pattern);
    EXPECT_EQ(RoundedOn(g.content, true).empty(), !c.outline);
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
  }
}

// Above the panels the chrome layer repeats only the outlines and the tabs:
// no style background, no pattern, no shadow and no card surface.
TEST_F(StyledPaintTest, TheChromeLayerRepeatsOnlyTheChrome) {
  SetDockChromeValues({.translucency = 0.3f, .patternStrength = 20, .sheen = 0.5f});
  Window window;
  ASSERT_TRUE(window.CreateWithDefaults(L"Dock", 400, 300));
  auto host = std::make_shared<DockHost>(&manager);
  window.SetContent(host);
  host->SetRoot(testing::Tree("[a* b]"));
  ASSERT_TRUE(window.PaintNow(nullptr, nullptr));
  recorder = render::PrimitiveRecorder();
  headless.SetCurrentRecorderForTesting(&recorder);
  host->Chrome()->OnPaint(headless);
  const DockNode& g = *host->Root();
  const Rect& tab = g.tabRects.at(0);
  const Rect& bounds = host->Bounds();
  for (const auto& r : recorder.Records()) {
    EXPECT_NE(r.kind, PrimitiveKind::Shadow);
    EXPECT_NE(r.kind, PrimitiveKind::Image);
    const Rect& clip = recorder.ClipRects()[r.clip_id];
    EXPECT_FALSE(clip.width == bounds.width && clip.height == bounds.height);  // the style over the host
  }
  EXPECT_TRUE(RoundedOn(g.content, false).empty());
  EXPECT_EQ(RoundedOn(g.content, true).size(), 3u);  // the opened outline
  EXPECT_EQ(RoundedOn({tab.x, tab.y, tab.width, tab.height + 8}, false).size(), 2u);
  host->SetRoot(nullptr);
}

// The theme's corner radius, border and surface shape the card: the tab
// radius stops at half the strip, a square card opens its outline without an
// empty piece, a thin border still opens one DIP, an opaque card takes no
// sheen, and a light surface (relative luminance above 0.25) a white one.
TEST_F(StyledPaintTest, CardsFollowTheThemesRadiusBorderAndSurface) {
  const struct {
    const char* what;
    float radius;
    float border;
    Color surface;
    DockChromeValues values;
    float tab_radius;
    std::vector<float> sheen;  // the sheen's level on the card, if any
  } cases[] = {
      {"a radius of 20", 20, 1, {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0, 0.5f}, 13, {0}},
      {"a square card", 0, 1, {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0, 0.5f}, 0, {0}},
      {"a thin border", 8, 0.5f, {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0, 0.5f}, 8, {0}},
      {"opaque", 8, 1, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0.5f}, 8, {}},
      {"a light surface", 8, 1, {0.6f, 0.6f, 0.6f, 1}, {0.3f, 0, 0.5f}, 8, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Theme t = CurrentTheme();
    t.ChromeStyleRadius = c.radius;
    t.BorderWidth = c.border;
    t.SurfaceSunken = c.surface;
    SetTheme(t);
    SetDockChromeValues(c.values);
    ShowFixedTabs("[a* b]");
    Paint();
    const DockNode& g = *main->Root();
    const Rect& tab = g.tabRects.at(0);
    EXPECT_EQ(RoundedOn({tab.x, tab.y, tab.width, tab.height + c.tab_radius}, true, c.tab_radius).size(), 1u);
    // The outline's pieces: below the strip's edge, then left and right of
    // the active tab where they have a width.
    std::vector<Rect> pieces;
    for (const auto& r : recorder.Records()) {
      if (r.kind == PrimitiveKind::RoundedRect && (r.flags & render::kRecordStroke) &&
          r.geometry == std::array<float, 4>{g.content.x, g.content.y, g.content.width, g.content.height}) {
        pieces.push_back(recorder.ClipRects()[r.clip_id]);
      }
    }
    std::vector<Rect> want{{g.content.x, g.content.y + 1, g.content.width, g.content.height - 1}};
    if (tab.x > g.content.x) want.push_back({g.content.x, g.content.y, tab.x - g.content.x, 1});
    want.push_back({tab.x + tab.width, g.content.y, g.content.x + g.content.width - tab.x - tab.width, 1});
    ASSERT_EQ(pieces.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) ExpectPaintedRect(pieces[i], want[i]);
    Color fill = c.surface;
    fill.a *= 1 - c.values.translucency;
    std::vector<std::uint32_t> fills{PackColor(fill)};
    for (const float level : c.sheen) fills.push_back(PackColor({level, level, level, 0.5f * 0.3f * 0.8f}));
    EXPECT_EQ(RoundedOn(g.content, false), fills);
  }
}

// Where the style's inset applies but no style is in force, the active tab
// piece is not filled. (A style in force always has its inset.)
TEST_F(StyledPaintTest, AnInsetWithoutAStyleLeavesTheActiveTabUnfilled) {
  SetChromeStyleOverride(false);
  ASSERT_GT(ChromeStyleInset(), 0);
  ASSERT_FALSE(ChromeStyleActive());
  ShowFixedTabs("[a* b]");
  Paint();
  const auto tabs = Calls(ChromeElement::Tab);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(PackColor(tabs[0].args.Fill), PackColor(Color{}));
}

}  // namespace
}  // namespace vx::ui::dock
