// The open-documents strip's painting, read back from the recorded
// primitives: title colours by state, tabs too narrow to paint, and the drop
// marker beside the overflow button.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/collections/document_strip_fixture.h"

namespace vx::ui {
namespace {

using testing::Doc;
using testing::IdsOf;
using testing::NormalDoc;
using testing::NormalDocs;

// Paints a document strip into a recorder and compares the recorded rectangles, icons, texts and
// chrome requests with the places the last layout gave the tabs. The tests set hover, press, drag
// and activation fields directly on the strip, paint, and read the result back through helpers
// that filter the records by kind, colour or place. Records pile up from one paint to the next, so
// a second paint in a test must go through Repaint or clear the recorder first. Painting does not
// lay out: after a change that moves or resizes tabs, Lay has to run before the rectangles agree
// with it.
class DocumentStripPaint : public testing::DocumentStripTest {
 protected:
  static std::array<float, 4> Geometry(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
  // The colour a filled rectangle over `rect` was painted in; 0 when none.
  std::uint32_t FillOver(const Rect& rect) const {
    // The geometry is compared exactly, so callers pass a rectangle taken from the layout or made
    // of exact numbers. Outlines are skipped and the first match wins. A fill whose packed colour
    // is 0 could not be told from no fill.
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && !(r.flags & render::kRecordStroke) && r.geometry == Geometry(rect))
        return r.color;
    return 0;
  }
  // Each icon drawn, as its rectangle and colour.
  std::vector<std::pair<std::array<float, 4>, std::uint32_t>> Icons() const {
    std::vector<std::pair<std::array<float, 4>, std::uint32_t>> icons;
    // Keeps the order of the records, so a test can compare the whole list and thereby also prove
    // that no further icon was drawn.
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Icon) icons.push_back({r.geometry, r.color});
    return icons;
  }
  // The chrome requests of one kind.
  std::vector<testing::RecordingChromePainter::Call> Chrome(ChromeElement kind) const {
    std::vector<testing::RecordingChromePainter::Call> calls;
    for (const auto& call : painter_.calls)
      if (call.kind == kind) calls.push_back(call);
    return calls;
  }
  // The accent marker rectangles, as x and width.
  std::vector<std::pair<float, float>> Markers() const {
    std::vector<std::pair<float, float>> out;
    // Goes by colour alone among the rectangles. The unsaved dot has the accent colour too, but it
    // is a circle and so is not counted.
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(theme_number::kAccent))
        out.push_back({r.geometry[0], r.geometry[2]});
    return out;
  }
  void Repaint(DocumentStrip& strip) {
    // Without clearing, FillOver would return the first match of an earlier paint. The layout is
    // left as it was, which lets tests paint a changed state over old bounds.
    recorder_.ClearForReuse();
    painter_.calls.clear();
    strip.OnPaint(renderer_);
  }

  testing::RecordingChromePainter painter_;
};

TEST_F(DocumentStripPaint, TitleColoursFollowActivePlayingAndEnabled) {
  std::vector<Doc> docs = NormalDocs(3);
  docs[1].playing = true;
  auto strip = MakeStrip(docs);
  strip->OnPaint(renderer_);
  // The colours come in tab order: the active first tab, the playing second one, and the plain
  // third one.
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(theme_number::kText), Packed(theme_number::kHighlight),
                                                       Packed(theme_number::kTextMuted)}));

  strip->SetEnabled(false);
  // Otherwise the three colours of the enabled paint would still be in the list.
  recorder_.ClearForReuse();
  strip->OnPaint(renderer_);
  // Being disabled outranks both the active and the playing colour.
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>(3, Packed(theme_number::kTextDisabled)));
}

TEST_F(DocumentStripPaint, CloseButtonsShowOnTheActiveAndTheHoveredTab) {
  auto strip = MakeStrip(NormalDocs(3));  // the first document is active
  strip->hoverIndex = 2;
  strip->OnPaint(renderer_);
  std::vector<std::pair<float, std::uint32_t>> icons;  // x and colour of each icon
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Icon) icons.push_back({r.geometry[0], r.color});
  // Exactly two: the middle tab, neither active nor hovered, adds none. The position checks below
  // tie one icon to the first tab and the other to the third.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_LT(icons[0].first, strip->tabSlots[1].bounds.x);
  EXPECT_EQ(icons[0].second, Packed(theme_number::kText));
  EXPECT_GT(icons[1].first, strip->tabSlots[2].bounds.x);
  EXPECT_EQ(icons[1].second, Packed(theme_number::kTextSecondary));

  // A tab that can no longer close shows no button, active or hovered, also
  // before the next layout takes the button's place away.
  auto bare = MakeStrip(NormalDocs(2));
  std::vector<Doc> fixed = NormalDocs(2);
  fixed[0].closable = fixed[1].closable = false;
  // Replaces the documents without a layout, so the slots keep the close rectangles of the
  // closable tabs. The assertion below confirms that, which leaves the closable field as the only
  // reason for painting no button.
  bare->SetDocuments(fixed);
  ASSERT_GT(bare->tabSlots[0].closeBounds.width, 0);
  bare->hoverIndex = 1;
  Repaint(*bare);
  EXPECT_TRUE(Icons().empty());
  // Nor does a pinned tab, which has no close button even when closable.
  Doc pin = testing::PinnedDoc(9);
  pin.closable = true;
  auto pinned = MakeStrip({pin, NormalDoc(1)});
  ASSERT_EQ(pinned->activeId, 9u);
  Repaint(*pinned);
  // The pinned tab is active and would otherwise be due a button; the other tab is neither active
  // nor hovered. An icon of zero width is accepted as not shown.
  for (const auto& [geometry, colour] : Icons()) EXPECT_LE(geometry[2], 0) << geometry[0];
  // At a larger scale before the next layout an icon still keeps within its
  // button (laid out at a small scale, with small buttons).
  Theme small = CurrentTheme();
  // With no small control size to widen it, the button falls to its 24 DIP minimum, which is 12
  // wide at scale 0.5.
  small.SmallControlSize = 0;
  SetTheme(small);
  const float saved_scale = UiScale();
  SetUiScale(0.5f);
  auto scaled = MakeStrip(NormalDocs(2));
  // No layout follows, so the close rectangles keep their size from scale 0.5 while the paint
  // works at scale 2.
  SetUiScale(2);
  Repaint(*scaled);
  // Restored ahead of the ASSERT, which leaves the test when it fails and would skip this line.
  SetUiScale(saved_scale);
  // The loop below would pass without checking anything if no icon had been drawn.
  ASSERT_FALSE(Icons().empty());
  for (const auto& [geometry, colour] : Icons()) EXPECT_LE(geometry[2], scaled->tabSlots[0].closeBounds.width) << geometry[0];
}

TEST_F(DocumentStripPaint, ATabShrunkToHalfADipIsNotPainted) {
  std::vector<Doc> docs = NormalDocs(2);
  docs[1].title = L"second";
  auto strip = MakeStrip(docs);
  // Widths are keyed by document id, so this is the second tab. The jump sets its width without an
  // animation, and the layout that follows gives the slot that width.
  strip->tabWidths[2].JumpTo(0.5f);
  Lay(*strip, {0, 0, 600, 29});
  strip->OnPaint(renderer_);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{docs[0].title}));
  // The active tab is normally the one with a fill and a close button. The first tab loses its
  // button by the same change, so no icon at all may remain.
  strip->activeId = 2;  // nor its fill and close button
  Repaint(*strip);
  EXPECT_TRUE(Icons().empty());
  EXPECT_EQ(FillOver(strip->tabSlots[1].bounds), 0u);
}

TEST_F(DocumentStripPaint, EachTabPaintsTheFillIconsAndTitleOfItsState) {
  std::vector<Doc> docs = NormalDocs(4);
  docs[1].playing = true;
  docs[1].unsaved = true;
  auto strip = MakeStrip(docs);  // the first document is active
  // Gives each tab a state of its own: the first is active, the second hovered while playing and
  // unsaved, the third held with the middle button, and the fourth plain.
  strip->hoverIndex = 1;
  strip->pressedPart = DocumentStrip::PressedPart::MiddleClose;
  strip->pressedId = 3;
  strip->pressedInside = true;
  Repaint(*strip);
  const float xs = ThemeMetricNumber(theme_number::kSpacing1);
  const float sm = ThemeMetricNumber(theme_number::kSpacing2);
  const float md = ThemeMetricNumber(theme_number::kSpacing3);
  const float b = DocumentStrip::ButtonSize();
  std::vector<Rect> tab;
  for (const auto& slot : strip->tabSlots) tab.push_back(slot.bounds);
  const Rect stop = strip->tabSlots[1].stopBounds;
  // The stop icon expected below is 13 wide; in a narrower button it would be shrunk to fit and
  // the centred rectangle would not match.
  ASSERT_GT(stop.width, 13);

  EXPECT_EQ(FillOver(tab[0]), Packed(theme_number::kSurfaceSunken));       // active
  EXPECT_EQ(FillOver(tab[1]), Packed(theme_number::kHoverBackground));     // hovered
  EXPECT_EQ(FillOver(tab[2]), Packed(theme_number::kSelectionBackground));  // middle-pressed
  EXPECT_EQ(FillOver(tab[3]), 0u);
  EXPECT_EQ(FillOver({0, 0, 600, 29}), Packed(theme_number::kWindowBackground));
  auto centred = [](const Rect& r, float side) {
    return std::array<float, 4>{r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
  };
  // Icons follow the tabs from left to right, the stop icon ahead of the close icon within a tab.
  // The middle-pressed third tab shows no close button.
  EXPECT_EQ(Icons(), (std::vector<std::pair<std::array<float, 4>, std::uint32_t>>{
                         {centred(strip->tabSlots[0].closeBounds, 12), Packed(theme_number::kText)},
                         {centred(stop, 13), Packed(theme_number::kHighlight)},
                         {centred(strip->tabSlots[1].closeBounds, 12), Packed(theme_number::kTextSecondary)},
                     }));
  // The unsaved dot follows the stop button; the title follows the dot.
  const float dot = stop.x + stop.width + xs;
  std::vector<std::array<float, 4>> circles;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Circle && r.color == Packed(theme_number::kAccent)) circles.push_back(r.geometry);
  // The dot is centred in the strip's height of 29, hence 14.5 less half its size.
  EXPECT_EQ(circles, (std::vector<std::array<float, 4>>{{dot, 14.5f - sm * 0.5f, sm, sm}}));
  struct Title {
    std::size_t tab;
    float x;
    bool bold;
  };
  const Title titles[] = {{0, tab[0].x + md, true}, {1, dot + 2 * sm, true}, {2, tab[2].x + md, false}};
  for (const Title& title : titles) {
    const render::PrimitiveRecord* drawn = nullptr;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text && r.geometry[0] == title.x && !drawn) drawn = &r;
    ASSERT_NE(drawn, nullptr) << title.tab;
    const Rect& t = tab[title.tab];
    // The title ends where the close button begins, 76 for the first tab, which is 100 wide with a
    // 24 wide button. The third tab keeps that room free although its button is not shown.
    EXPECT_EQ(drawn->geometry, (std::array<float, 4>{title.x, t.y, t.x + t.width - b - title.x, t.height})) << title.tab;
    const auto flags = recorder_.TextRuns()[drawn->aux].flags;
    EXPECT_EQ((flags & kTextRunBold) != 0, title.bold) << title.tab;
    EXPECT_TRUE(flags & kTextRunEllipsis) << title.tab;
  }

  // Pressed buttons: a pressed background while the pointer is on them; a
  // pressed close button shows even on a plain tab, also once the pointer left.
  struct Press {
    DocumentStrip::PressedPart part;
    std::uint64_t id;
    bool inside;
    std::vector<Rect> backgrounds;
    bool closeOnLast;
  };
  // The second tab stays hovered throughout, so three icons are there in each case: the close
  // button of the active tab and both buttons of the hovered one. A fourth can only be the pressed
  // close button on the last tab.
  const Press presses[] = {
      {DocumentStrip::PressedPart::StopButton, 2, true, {stop}, false},
      {DocumentStrip::PressedPart::CloseButton, 4, true, {strip->tabSlots[3].closeBounds}, true},
      {DocumentStrip::PressedPart::CloseButton, 4, false, {}, true},
      {DocumentStrip::PressedPart::MiddleClose, 3, false, {}, false},
  };
  for (const Press& press : presses) {
    strip->pressedPart = press.part;
    strip->pressedId = press.id;
    strip->pressedInside = press.inside;
    Repaint(*strip);
    std::vector<Rect> backgrounds;
    for (const auto& call : Chrome(ChromeElement::Card)) {
      EXPECT_EQ(call.args.State, 2);
      EXPECT_EQ(Packed(call.args.Fill), Packed(theme_number::kSelectionBackground));
      EXPECT_EQ(call.args.Radius, ThemeMetricNumber(theme_number::kRadiusSmall));
      backgrounds.push_back(call.args.Bounds);
    }
    ASSERT_EQ(backgrounds.size(), press.backgrounds.size()) << press.id;
    for (std::size_t i = 0; i < backgrounds.size(); ++i) EXPECT_TRUE(testing::RectNear(backgrounds[i], press.backgrounds[i]));
    EXPECT_EQ(Icons().size(), press.closeOnLast ? 4u : 3u) << press.id;
    EXPECT_EQ(FillOver(tab[2]), 0u) << press.id;  // a middle press shows only while on its tab
  }
  strip->hoverIndex = 0;  // the active tab keeps its own fill under the pointer
  Repaint(*strip);
  EXPECT_EQ(FillOver(tab[0]), Packed(theme_number::kSurfaceSunken));
}

TEST_F(DocumentStripPaint, OverflowChevronDropMarkersAndFocusOutline) {
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  Repaint(*strip);
  const auto icons = Icons();
  ASSERT_FALSE(icons.empty());
  // The button takes the last 28 of 250, so it starts at 222. The 16 by 13 chevron is centred in
  // 28 by 29: (28 - 16) / 2 = 6 and (29 - 13) / 2 = 8. It is painted after the tabs' icons.
  EXPECT_EQ(icons.back(), (std::pair<std::array<float, 4>, std::uint32_t>{{222 + 6, 8, 16, 13},
                                                                         Packed(theme_number::kTextSecondary)}));
  struct Row {
    bool dragging;
    int dropIndex;
    std::vector<std::pair<float, float>> markers;
  };
  // A marker is 2 wide and centred on its boundary: the second tab starts at 100, giving 99, and
  // the last shown tab ends at 200, giving 199.
  const Row rows[] = {
      {false, 1, {}},           // armed, not yet dragging
      {true, 1, {{99, 2}}},     // before tab 1
      {true, 2, {{199, 2}}},    // tab 2 is hidden: after the last shown tab
  };
  for (const Row& row : rows) {
    strip->dragging = row.dragging;
    strip->dropIndex = row.dropIndex;
    Repaint(*strip);
    EXPECT_EQ(Markers(), row.markers) << row.dropIndex;
  }
  auto wide = MakeStrip(NormalDocs(3));
  wide->dragging = true;
  wide->dropIndex = 3;
  Repaint(*wide);
  // The three tabs end at 300, yet the marker for a drop past the last one is centred on the
  // strip's edge at 600.
  EXPECT_EQ(Markers(), (std::vector<std::pair<float, float>>{{599, 2}}));  // the right edge without the button
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  Lay(*wide, {0, 0, 600, 29});
  Repaint(*wide);
  SetUiScale(saved_scale);
  EXPECT_EQ(Markers(), (std::vector<std::pair<float, float>>{{599, 2}}));  // 2 DIPs at any scale

  struct Focus {
    bool focused;
    bool enabled;
    bool outline;
  };
  for (const Focus& f : {Focus{false, true, false}, Focus{true, false, false}, Focus{true, true, true}}) {
    wide->SetEnabled(f.enabled);
    wide->SetFocused(f.focused);
    Repaint(*wide);
    const auto rings = Chrome(ChromeElement::FocusRing);
    ASSERT_EQ(rings.size(), f.outline ? 1u : 0u) << f.focused << f.enabled;
    if (!f.outline) continue;
    // Inset by half a DIP on each side, so 600 by 29 becomes 599 by 28.
    EXPECT_TRUE(testing::RectNear(rings[0].args.Bounds, {0.5f, 0.5f, 599, 28}));
    EXPECT_EQ(rings[0].args.State, 4);
    EXPECT_EQ(Packed(rings[0].args.Stroke), Packed(WithAlpha(ThemeColorNumber(theme_number::kFocusBorder), 0.5f)));
    EXPECT_EQ(rings[0].args.StrokeWidth, ThemeMetricNumber(theme_number::kFocusRingWidth));
  }
}

TEST_F(DocumentStripPaint, ACloseWaitsForItsAnimationAndWidthChangesAskForALayout) {
  SetMotionMode(Motion::On);
  auto strip = MakeStrip(NormalDocs(3));
  ASSERT_TRUE(strip->RequestCloseDocument(2));
  // Drops the flags raised by the layout and the close request, so those checked below come from
  // the tick alone.
  strip->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(strip->Tick(0.01));
  EXPECT_EQ(strip->documents.size(), 3u);  // still closing
  EXPECT_EQ(strip->DirtyFlags() & (kDirtyArrange | kDirtyPaint), kDirtyArrange | kDirtyPaint);
  // The limit keeps an animation that never finishes from hanging the test. The document leaves
  // the list during these ticks, once its tab has finished shrinking.
  int ticks = 0;
  while (ticks < 1000 && strip->Tick(0.05)) ++ticks;
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(DocumentStripPaint, TheDropMarkerPastTheLastTabStandsLeftOfTheOverflowButton) {
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  strip->dragging = true;
  // One past the last document. Unlike index 2, which marks the end of the last shown tab at 200,
  // this marks the left edge of the button at 250 - 28 = 222, so the marker starts at 221.
  strip->dropIndex = 3;
  strip->OnPaint(renderer_);
  bool found = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(theme_number::kAccent))
      found = found || (r.geometry[0] == 250 - 28 - 1 && r.geometry[2] == 2);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vx::ui
