// The list view's painting, read back from the recorded primitives and
// chrome requests: row backgrounds, sort marks, texts shortened at the
// start, spanned first cells, drop markers, the shimmer and the measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

// Fixture for the paint tests. A test sets the list's public fields and hooks, calls OnPaint, and
// then reads back two logs: primitives from the recorder and chrome requests from a
// RecordingChromePainter. The expected numbers rest on a list of 800 by 306 DIPs with a 26-DIP
// header and 28-DIP rows, so unscrolled row r starts at y = 26 + 28 * r and ten whole rows fit.
class ListPaintTest : public testing::ListViewTest {
 protected:
  // The appearance set by ClientAnimations outlives the list, so it is cleared here and the
  // accessibility state refreshed after that. Without both steps, in this order, a later test
  // would start with this test's animation setting.
  void TearDown() override {
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    ListViewTest::TearDown();
  }
  // Starts from a default appearance and changes the animation setting alone. The refresh has to
  // come after the set, since it is what makes the new value take effect.
  static void ClientAnimations(bool on) {
    detail::SystemAppearance appearance;
    appearance.animations = on;
    detail::SetSystemAppearanceForTesting(appearance);
    RefreshSystemAccessibility();
  }
  // The chrome request that paints row `row`'s background, or null.
  static const testing::RecordingChromePainter::Call* RowBackground(const testing::RecordingChromePainter& painter,
                                                                    int row) {
    // Matches on the exact top and height of an unscrolled row, so it does not find rows of a
    // scrolled list. The header's panel is no match, being at y 0 and 26 high. The result points
    // into painter.calls and is invalid once that vector is cleared or grows.
    for (const auto& call : painter.calls)
      if ((call.kind == ChromeElement::Panel || call.kind == ChromeElement::EditArea) &&
          call.args.Bounds.y == 26 + 28.0f * row && call.args.Bounds.height == 28)
        return &call;
    return nullptr;
  }
  // Compares whole strings, so a text that was shortened before drawing does not count as the
  // original.
  int CountTexts(const std::wstring& text) const {
    const auto texts = DrawnTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  // The recorded text run drawing `text`, or null.
  const render::PrimitiveRecord* TextRecord(const std::wstring& text) const {
    // A text record holds its string indirectly: aux is an index into TextRuns, and the run gives
    // the first character and the count within the shared TextBuffer. The first match in paint
    // order is returned, and the pointer must not be used after the recorder is cleared.
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      if (recorder_.TextBuffer().substr(run.first, run.count) == text) return &r;
    }
    return nullptr;
  }
  // For text records only, because aux is read as an index into the text runs.
  const render::TextRunRecord& RunOf(const render::PrimitiveRecord& r) const { return recorder_.TextRuns()[r.aux]; }
  // The primitives of one kind drawn in `colour`, as their four geometry
  // numbers (x0, y0, x1, y1 for a line) and their parameter (width, radius).
  std::vector<std::array<float, 5>> Drawn(render::PrimitiveKind kind, const Color& colour) const {
    // Keeps the paint order, so a test that compares the whole vector also checks the order and
    // number of the shapes. Colours are compared packed, alpha included: the same accent at
    // another alpha is a different colour here.
    std::vector<std::array<float, 5>> out;
    for (const auto& r : recorder_.Records())
      if (r.kind == kind && r.color == Packed(colour))
        out.push_back({r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3], r.param});
    return out;
  }
  std::vector<std::array<float, 5>> Lines(const Color& colour) const {
    return Drawn(render::PrimitiveKind::Line, colour);
  }
  std::vector<std::array<float, 5>> RoundedRects(const Color& colour) const {
    return Drawn(render::PrimitiveKind::RoundedRect, colour);
  }
  // Looks at the top and height but not at x or width, so a match says which band was painted and
  // not how far it reaches across.
  bool HasRect(const Color& colour, float y, float height) const {
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(colour) && r.geometry[1] == y &&
          r.geometry[3] == height)
        return true;
    return false;
  }
};

// Checks which background wins when several apply to one row. From strongest to weakest the order
// is selection, hover, tint, zebra band; the band lies on odd rows, and a plain even row requests
// no background at all.
TEST_F(ListPaintTest, RowBackgroundsFollowSelectionHoverTintZebra) {
  const Theme& theme = CurrentTheme();
  Color zebra = theme.WindowBackground;
  zebra.a = 0.35f;
  const Color tint{0.5f, 0.2f, 0.1f, 0.6f};
  // One row's expected background. When painted is false, the remaining fields are not looked at.
  struct Case {
    int row;
    bool painted;
    ChromeElement kind;
    Color fill;
    std::uint16_t state;
  };
  const Case cases[] = {
      {0, false, ChromeElement::Panel, {}, 0},
      {1, true, ChromeElement::Panel, zebra, 0},
      {3, true, ChromeElement::Panel, tint, 0},  // tint wins over the zebra band
      {4, true, ChromeElement::Panel, tint, 0},
      {5, true, ChromeElement::Panel, theme.HoverBackground, kChromeHot},  // hover wins over the tint
      {6, true, ChromeElement::EditArea, theme.SelectionBackground, kChromeSelected},
      {9, true, ChromeElement::Panel, zebra, 0},  // a tint too faint to count leaves the zebra band
  };
  // The first pass checks the whole table with row 5 hovered. The second hovers the selected row 6
  // and checks that row alone.
  for (int hover : {5, 6}) {
    // The painter is not handed to the list, so it has to exist before OnPaint runs for the chrome
    // requests to end up in it. A new one for each pass keeps the passes apart.
    testing::RecordingChromePainter painter;
    auto list = MakeList(100);
    // Rows 3 to 5 get the tint, covering an odd row, an even row and the hovered one. Row 9 gets
    // it at alpha 0.005, which must count as no tint, and the other rows return the empty colour.
    list->rowTint = [&](std::size_t row) {
      if (row == 9) return WithAlpha(tint, 0.005f);
      return row >= 3 && row <= 5 ? tint : Color{};
    };
    list->SelectRow(6, false, 0);
    list->hoverRow = hover;
    list->OnPaint(renderer_);
    if (hover == 6) {  // the selected hover row keeps the selection, flagged hovered too
      const auto* call = RowBackground(painter, 6);
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->args.State, kChromeSelected | kChromeHot);
      EXPECT_EQ(Packed(call->args.Fill), Packed(theme.SelectionBackground));
      continue;
    }
    for (const Case& c : cases) {
      const auto* call = RowBackground(painter, c.row);
      // The assertion stops the test when a background is missing that should be there, so the
      // null check after it skips just those rows that are rightly bare.
      ASSERT_EQ(call != nullptr, c.painted) << "row " << c.row;
      if (!call) continue;
      EXPECT_EQ(call->kind, c.kind) << "row " << c.row;
      EXPECT_EQ(Packed(call->args.Fill), Packed(c.fill)) << "row " << c.row;
      EXPECT_EQ(call->args.State, c.state) << "row " << c.row;
    }
  }
}

// The mark is appended to the title of the column whose key equals sortKey: "duration" is the
// column titled "Time". The key "bpm" belongs to none of the columns, so no title may change.
TEST_F(ListPaintTest, SortMarkFollowsTheSortKey) {
  struct Case {
    const wchar_t* key;
    bool ascending;
    const wchar_t* expected;  // null: no title carries a mark
  };
  const Case cases[] = {
      {L"duration", true, L"Time \u25B2"}, {L"duration", false, L"Time \u25BC"}, {L"bpm", true, nullptr}};
  for (const Case& c : cases) {
    auto list = MakeList(0);
    list->sortKey = c.key;
    list->sortAscending = c.ascending;
    // The recorder is shared by the passes and adds up what is painted, so without clearing it the
    // titles of the previous case would be counted again.
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    const auto texts = DrawnTexts();
    // Counts titles with either arrow, which also catches a mark on a wrong column or one pointing
    // the wrong way. The exact title is compared separately below.
    const int marked = static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::wstring& t) {
      return t.find(L'\u25B2') != std::wstring::npos || t.find(L'\u25BC') != std::wstring::npos;
    }));
    EXPECT_EQ(marked, c.expected ? 1 : 0) << c.key;
    if (c.expected) {
      EXPECT_EQ(CountTexts(c.expected), 1) << c.key;
    }
  }
}

TEST_F(ListPaintTest, LongPathKeepsItsTailAfterLeadingDots) {
  // The loop stops at 19 * 16 = 304 characters, and the 12 of the file name make 316, far more
  // than the path column can show.
  std::wstring path;
  while (path.size() < 290) path += L"/library/samples";
  path += L"/kick-01.wav";
  auto list = MakeList(1);
  list->cellText = [&](std::size_t, const std::wstring& key) -> std::wstring {
    if (key == L"path") return path;
    if (key == L"name") return L"kick-01.wav";
    return L"";
  };
  list->OnPaint(renderer_);
  const auto texts = DrawnTexts();
  const auto shortened = std::find_if(texts.begin(), texts.end(), [](const std::wstring& t) {
    return t.starts_with(L"...") && t.ends_with(L"/kick-01.wav");
  });
  ASSERT_NE(shortened, texts.end());
  EXPECT_LT(shortened->size(), path.size());
  EXPECT_GT(shortened->size(), 20u);
  // The longest tail that fits: one more character would not.
  const float room = list->ColumnWidths()[4] - 8;
  // Measures with the font, weight and size expected for the cell, and with a width limit so large
  // that it cannot influence the result. With other font settings the comparison against the
  // column's room would mean nothing.
  auto measure = [&](const std::wstring& t) {
    return renderer_.MeasureText(t, CurrentTheme().FontSize, FontBold::No, 1e6f, 0, FontItalic::No,
                                 Renderer::Literal::No).width;
  };
  EXPECT_LE(measure(*shortened), room);
  // The shortened text is three dots plus a tail, so the tail has size() - 3 characters and this
  // takes one more. For example, if 63 characters were drawn, the tail is 60 long and the last 61
  // characters of the path after the dots must be too wide.
  EXPECT_GT(measure(L"..." + path.substr(path.size() - (shortened->size() - 3 + 1))), room);
  EXPECT_EQ(CountTexts(L"kick-01.wav"), 1);  // a text that fits is drawn as it is
}

// Both rows have the same heading and differ in spanColumns alone, so the difference in what is
// drawn comes from the span.
TEST_F(ListPaintTest, SpannedFirstCellCoversEveryColumn) {
  const std::wstring heading = L"Drums and percussion, every take of the March sessions";
  auto list = MakeList(2);
  list->cellText = [&](std::size_t, const std::wstring& key) { return key == L"name" ? heading : L"0:42"; };
  list->rowOutline = [](std::size_t row) {
    ListView::RowOutline outline;
    outline.spanColumns = row == 0;
    outline.expanderWidth = 0;
    return outline;
  };
  list->OnPaint(renderer_);
  // Row 0 draws its heading whole and no other cell; row 1 draws every
  // cell, its heading shortened to the name column.
  EXPECT_EQ(CountTexts(heading), 1);
  // Four from row 1, one for each column after the name. If the spanned row 0 drew its other cells
  // as well, there would be eight.
  EXPECT_EQ(CountTexts(L"0:42"), 4);
}

// Covers two kinds of marker: the insertion line between rows, taken from externalDropIndex or
// dropIndex, and the highlight of a whole row, taken from dropTargetRow. Both must follow the
// scroll offset and stay out of sight when their row does.
TEST_F(ListPaintTest, DropMarkersStayInTheViewport) {
  const Color accent = CurrentTheme().Accent;
  auto list = MakeList(5);
  // An insertion index may equal the row count, meaning after the last row. The boundary is then
  // at y = 26 + 5 * 28 = 166; the 2-DIP line lies centred on it from 165 to 167, and the 6-DIP
  // knob at its left end from 163 to 169.
  list->externalDropIndex = 5;
  list->OnPaint(renderer_);
  EXPECT_TRUE(HasRect(accent, 26 + 5 * 28 - 1, 2));
  const auto knob = std::find_if(recorder_.Records().begin(), recorder_.Records().end(), [&](const auto& r) {
    return r.kind == render::PrimitiveKind::RoundedRect && r.color == Packed(accent);
  });
  ASSERT_NE(knob, recorder_.Records().end());
  EXPECT_EQ(knob->geometry, (std::array<float, 4>{0, 26 + 5 * 28 - 3, 3, 6}));
  EXPECT_EQ(knob->param, 1.5f);

  // Scrolled by exactly 40 rows, so row 40 is at the top of the body. Row 2 would land at 26 + 56
  // - 1120 = -1038 and must not be painted, while row 41 lands at 54.
  auto scrolled = MakeList(100);
  scrolled->SetScrollOffset(28 * 40);
  scrolled->dropTargetRow = 2;
  recorder_.ClearForReuse();
  scrolled->OnPaint(renderer_);
  Color fill = accent;
  fill.a = 0.16f;
  EXPECT_FALSE(HasRect(fill, 26 + 2 * 28 - 28 * 40, 28));
  scrolled->dropTargetRow = 41;
  recorder_.ClearForReuse();
  scrolled->OnPaint(renderer_);
  EXPECT_TRUE(HasRect(fill, 26 + 28, 28));
  const float viewportWidth = scrolled->RowsViewport().width;
  // The target row gets a stroked rectangle on top of the faint fill. The stroke flag and the 0.8
  // alpha tell it apart from the fill, which has the same top and height.
  const bool outlined = std::any_of(recorder_.Records().begin(), recorder_.Records().end(), [&](const auto& r) {
    return r.kind == render::PrimitiveKind::Rect && (r.flags & render::kRecordStroke) &&
           r.color == Packed(WithAlpha(accent, 0.8f)) &&
           r.geometry == std::array<float, 4>{0, 26 + 28, viewportWidth, 28} && r.param == 1.5f;
  });
  EXPECT_TRUE(outlined);

  // A drop target past the end draws nothing; the insertion index is the
  // internal drag's while one runs, measured from the scrolled top, and is
  // drawn only within a DIP of the viewport.
  list->dropTargetRow = 5;
  // Removes the insertion line left from the first part, so that this paint has just the drop
  // target to show. With five rows, index 5 is one past the last.
  list->externalDropIndex = -1;
  recorder_.ClearForReuse();
  list->OnPaint(renderer_);
  EXPECT_FALSE(HasRect(fill, 26 + 5 * 28, 28));
  // A drag state and the one marker it should give. A source of -1 means that no internal drag is
  // running, and then the internal index must be ignored even if it is set.
  struct Row {
    int source;
    int internal;
    int external;
    float markerY;  // < 0: no marker
  };
  // The marker's top is 26 + 28 * (index - 40) - 1. Index 43 gives 109, and index 50 gives 305,
  // still within the 306-DIP list. Index 39 gives -3 and index 51 gives 333, both too far outside
  // to be drawn.
  const Row rows[] = {
      {-1, 3, 41, 26 + 28 - 1},  // external: one row below the scrolled top
      {2, 43, 41, 26 + 3 * 28 - 1},  // an internal drag's own index
      {-1, -1, 39, -1},              // above the viewport
      {-1, -1, 50, 26 + 280 - 1},    // on the viewport's bottom edge
      {-1, -1, 51, -1},              // a row further down
  };
  for (const Row& row : rows) {
    scrolled->dragSourceRow = row.source;
    scrolled->dropIndex = row.internal;
    scrolled->externalDropIndex = row.external;
    // Cleared so that the row highlight from the earlier steps is not painted along with the
    // insertion line.
    scrolled->dropTargetRow = -1;
    recorder_.ClearForReuse();
    scrolled->OnPaint(renderer_);
    std::vector<float> markers;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(accent) && r.geometry[3] == 2)
        markers.push_back(r.geometry[1]);
    // Comparing the whole list of marker positions also checks that no second line appears, for
    // instance one for the external index while an internal drag is running.
    EXPECT_EQ(markers, row.markerY < 0 ? std::vector<float>{} : std::vector<float>{row.markerY}) << row.external;
  }
}

// Two movements depend on the client animation setting: the band sweeping over the name of a row
// in progress, and the pulse of the active row. With animations off the name is drawn once, the
// pulse holds still, and the list does not note that it needs further frames.
TEST_F(ListPaintTest, ShimmerAndMovingPulseOnlyWhileClientAnimationsRun) {
  for (bool animations : {true, false}) {
    ClientAnimations(animations);
    auto list = MakeList(3);
    list->SetPaintClock([] { return std::uint64_t{700}; });  // the band lies over the name
    list->rowProgress = [](std::size_t row) {
      ListView::RowProgress p;
      p.animated = row == 0;
      p.progress = 0.5f;
      p.color = {0.2f, 0.8f, 0.4f, 1};
      return p;
    };
    list->rowActive = [](std::size_t row) { return row == 1; };
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    // At 700 ms a running pulse is 700 / 1800 = 0.39 through its period and has a different alpha.
    // Finding exactly the phase 0 colour therefore shows that the pulse is standing still.
    Color steady = CurrentTheme().Accent;
    steady.a = 0.105f;  // the pulse at phase 0
    EXPECT_EQ(HasRect(steady, 26 + 28, 28), !animations);
    // The band is made by drawing the name again inside narrow clips, so a running shimmer shows
    // up as extra copies of the same text.
    if (animations)
      EXPECT_GT(CountTexts(L"intro.wav"), 1);
    else
      EXPECT_EQ(CountTexts(L"intro.wav"), 1);
    EXPECT_EQ(list->activeRowsAnimating, animations);
  }
  // The shimmer's clock wraps every 100 s: 100.7 s shows the band of 0.7 s.
  ClientAnimations(true);
  // One list of clip rectangles for each clock reading. 100700 ms less the 100000 ms wrap is 700
  // ms, so both readings must give the same slices.
  std::vector<std::vector<Rect>> bands;
  for (std::uint64_t ms : {700u, 100700u}) {
    auto list = MakeList(1);
    list->SetPaintClock([ms] { return ms; });
    list->rowProgress = [](std::size_t) {
      ListView::RowProgress p;
      p.animated = true;
      p.color = {0.2f, 0.8f, 0.4f, 1};
      return p;
    };
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    std::vector<Rect> clips;
    for (const auto& r : recorder_.Records())  // the name drawn again for each slice of the band
      if (r.kind == render::PrimitiveKind::Text && r.color != Packed(CurrentTheme().Text) &&
          recorder_.TextBuffer().substr(RunOf(r).first, RunOf(r).count) == L"intro.wav")
        clips.push_back(recorder_.ClipRects()[r.clip_id]);
    // Without this check, two paints with no shimmer at all would compare as equal and the test
    // would pass without testing anything.
    ASSERT_FALSE(clips.empty());
    bands.push_back(clips);
  }
  ASSERT_EQ(bands[0].size(), bands[1].size());
  for (std::size_t i = 0; i < bands[0].size(); ++i) EXPECT_TRUE(testing::RectNear(bands[1][i], bands[0][i])) << i;
}

// 450 ms is 1800 / 4, where the pulse reaches its peak alpha of 0.13, against 0.105 at phase 0. A
// different period would give another alpha at this moment and the exact colour would not be
// found.
TEST_F(ListPaintTest, TheActiveRowPulsesOverAPeriodOf1800Milliseconds) {
  ClientAnimations(true);
  auto list = MakeList(3);
  list->rowActive = [](std::size_t row) { return row == 1; };
  list->SetPaintClock([] { return std::uint64_t{450}; });  // a quarter period: the brightest
  list->OnPaint(renderer_);
  EXPECT_TRUE(HasRect(WithAlpha(CurrentTheme().Accent, 0.13f), 26 + 28, 28));
}

// The drag runs up and to the left, so the current point lies before the start point on both axes.
// The rectangle must still have its origin at the smaller coordinates and a positive size: 300 -
// 100 = 200 wide and 200 - 60 = 140 high.
TEST_F(ListPaintTest, TheMarqueeIsDrawnWhileItIsActive) {
  auto list = MakeList(20);
  list->marqueeStart = {300, 200};
  list->marqueeCurrent = {100, 60};
  const std::array<float, 4> spanned = {100, 60, 200, 140};
  for (bool active : {false, true}) {
    list->marqueeActive = active;
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    // Compares the geometry alone, so it holds for the marquee's fill and its outline alike,
    // whatever their colours.
    const bool drawn = std::any_of(recorder_.Records().begin(), recorder_.Records().end(), [&](const auto& r) {
      return r.kind == render::PrimitiveKind::Rect && r.geometry == spanned;
    });
    EXPECT_EQ(drawn, active);
  }
}

// The progress is clamped to the range 0 to 1 before it is scaled by the row's width. With one row
// there is no scroll bar, so the full width is 800 DIPs.
TEST_F(ListPaintTest, ProgressFillIsLimitedToTheRow) {
  struct Case {
    float progress;
    float alpha;  // of the record's colour
    float width;  // of the fill; 0 none
  };
  // 1.7 is cut to 1 and fills all 800 DIPs, 0.5 fills 400, and -0.5 becomes 0 and fills nothing.
  // The last case has valid progress but a colour too faint to count, so it must leave no fill
  // either.
  for (const Case& c : {Case{1.7f, 1, 800}, Case{0.5f, 1, 400}, Case{-0.5f, 1, 0}, Case{0.5f, 0.005f, 0}}) {
    const Color colour{0.2f, 0.8f, 0.4f, c.alpha};
    auto list = MakeList(1);
    list->rowProgress = [&](std::size_t) {
      ListView::RowProgress p;
      p.progress = c.progress;
      p.color = colour;
      return p;
    };
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    const Color fill = WithAlpha(colour, 0.16f);
    // Stays 0 when no fill is recorded, which makes a missing fill and one of zero width the same
    // result.
    float drawn = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(fill) && r.geometry[1] == 26) drawn = r.geometry[2];
    EXPECT_FLOAT_EQ(drawn, c.width) << c.progress;
  }
}

// Paints the header of a list without rows, so all chrome requests and lines come from the header.
// One column is hidden to check that it takes no room, gets no title and leaves no divider.
TEST_F(ListPaintTest, HeaderBandTitlesSeparatorsAndTheDraggedColumn) {
  const Theme& theme = CurrentTheme();
  testing::RecordingChromePainter painter;
  auto list = MakeList(0);
  list->columns[2].visible = false;  // "Format"
  // The column widths are worked out when the list is placed, so it has to be placed again after a
  // column's visibility changes. A hidden column then has width 0, which the steps below rely on.
  testing::ListViewTest::Place(*list, {0, 0, 800, 306});
  const std::vector<float> widths = list->ColumnWidths();
  ASSERT_EQ(widths[2], 0);
  list->headerPressColumn = 1;
  list->OnPaint(renderer_);
  // Guards the two indexed reads that follow. The order matters as well: the band is painted first
  // and the separator along its bottom edge second.
  ASSERT_GE(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[0].kind, ChromeElement::Panel);
  EXPECT_TRUE(testing::RectNear(painter.calls[0].args.Bounds, {0, 0, 800, 26}));
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(theme.Surface));
  EXPECT_EQ(painter.calls[1].kind, ChromeElement::Separator);
  EXPECT_TRUE(testing::RectNear(painter.calls[1].args.Bounds, {0, 26, 800, 0}));
  for (const auto& call : painter.calls) EXPECT_NE(call.kind, ChromeElement::Button);  // pressed, not dragged

  // Titles from the 8-DIP inset, each in its column less the inset; a
  // divider after every shown column but the last.
  const wchar_t* titles[] = {L"Name", L"Time", L"Format", L"SR", L"Path"};
  std::vector<std::array<float, 5>> dividers;
  // The left edge of the current column. It advances by the column's width after its title is
  // checked, so the divider pushed at that point lies on the column's right edge. The hidden
  // column is skipped before either step.
  float x = 8;
  for (std::size_t i = 0; i < 5; ++i) {
    const render::PrimitiveRecord* title = TextRecord(titles[i]);
    if (widths[i] == 0) {
      EXPECT_EQ(title, nullptr) << i;
      continue;
    }
    ASSERT_NE(title, nullptr) << i;
    EXPECT_TRUE(testing::RectNear({title->geometry[0], title->geometry[1], title->geometry[2], title->geometry[3]},
                                {x, 0, widths[i] - 8, 26}))
        << i;
    EXPECT_EQ(title->color, Packed(theme.TextSecondary)) << i;
    EXPECT_EQ(RunOf(*title).size, theme.FontSizeSmall) << i;
    EXPECT_TRUE(RunOf(*title).flags & kTextRunBold) << i;
    x += widths[i];
    if (i < 4) dividers.push_back({x, 6, x, 20, 1});
  }
  EXPECT_EQ(Lines(theme.Separator), dividers);

  // While the pressed column is dragged it is highlighted, and a marker
  // shows where it would land.
  struct Row {
    float dragX;
    float marker;
  };
  // The left edge of "Path". The hidden column's width is left out of the sum because it is 0.
  const float beforeLast = 8 + widths[0] + widths[1] + widths[3];
  // The marker is placed on the left edge of a shown column. A pointer beyond either end therefore
  // snaps to the first or the last column's left edge, and there is no position after the last
  // one.
  const Row rows[] = {
      {2, 8},                                                      // left of the columns: before the first
      {8 + widths[0] + widths[1] + 5, 8 + widths[0] + widths[1]},  // over "SR" (after the hidden one)
      {beforeLast + widths[4] + 5, beforeLast},                    // past the columns: before the last
  };
  for (const Row& row : rows) {
    // Both logs still hold the previous paint. Without clearing them the search below could find
    // an old highlight and the marker lines would add up.
    painter.calls.clear();
    recorder_.ClearForReuse();
    list->headerDragging = true;
    list->headerDragX = row.dragX;
    list->OnPaint(renderer_);
    const auto highlight = std::find_if(painter.calls.begin(), painter.calls.end(),
                                        [](const auto& call) { return call.kind == ChromeElement::Button; });
    ASSERT_NE(highlight, painter.calls.end());
    // The highlight stays on the pressed column 1, whose left edge is 8 + widths[0], wherever the
    // pointer has gone. The marker alone follows the drag.
    EXPECT_TRUE(testing::RectNear(highlight->args.Bounds, {8 + widths[0], 0, widths[1], 26}));
    EXPECT_EQ(highlight->args.State, kChromePressed);
    EXPECT_EQ(Packed(highlight->args.Fill), Packed(theme.HoverBackground));
    EXPECT_EQ(Lines(theme.Accent), (std::vector<std::array<float, 5>>{{row.marker, 2, row.marker, 24, 2}})) << row.dragX;
  }
}

// Asking for cell texts can be costly for the owner of a long list, so painting must be confined
// to the rows in view.
TEST_F(ListPaintTest, OnlyTheShownRowsAreAskedForAndTheirAnimationIsNoted) {
  auto list = MakeList(100);
  list->SetScrollOffset(28 * 50);
  // Both start at the opposite extreme, so the first request replaces them. If no cell were asked
  // for, they would stay at 100 and 0 and the expectations would fail.
  std::size_t lowest = 100;
  std::size_t highest = 0;
  list->cellText = [&](std::size_t row, const std::wstring&) {
    lowest = std::min(lowest, row);
    highest = std::max(highest, row);
    return std::wstring(L"x");
  };
  // No row is active in this list, so the paint has to work the flag out anew and reset it. If it
  // kept the old value, Tick would go on asking for frames.
  list->activeRowsAnimating = true;  // from an earlier paint
  list->OnPaint(renderer_);
  EXPECT_EQ(lowest, 50u);
  EXPECT_EQ(highest, 60u);  // ten whole rows and the one on the bottom edge
  EXPECT_FALSE(list->activeRowsAnimating);
}

// The ring is requested as chrome, inset half a DIP on every side: 800 - 1 = 799 wide and 306 - 1
// = 305 high.
TEST_F(ListPaintTest, TheFocusRingShowsOnlyWithFocus) {
  const Theme& theme = CurrentTheme();
  for (bool focused : {false, true}) {
    testing::RecordingChromePainter painter;
    auto list = MakeList(3);
    list->SetFocused(focused);
    list->OnPaint(renderer_);
    std::vector<testing::RecordingChromePainter::Call> rings;
    for (const auto& call : painter.calls)
      if (call.kind == ChromeElement::FocusRing) rings.push_back(call);
    ASSERT_EQ(rings.size(), focused ? 1u : 0u);
    if (!focused) continue;
    EXPECT_TRUE(testing::RectNear(rings[0].args.Bounds, {0.5f, 0.5f, 799, 305}));
    EXPECT_EQ(rings[0].args.State, kChromeFocused);
    EXPECT_EQ(Packed(rings[0].args.Stroke), Packed(WithAlpha(theme.FocusBorder, 0.5f)));
    EXPECT_EQ(rings[0].args.StrokeWidth, theme.FocusRingWidth);
  }
}

// The active row has a bar at its left edge and three level bars near its right edge. It is
// painted once without a scroll bar and once with one, since the level bars have to move left by
// the scroll bar's thickness.
TEST_F(ListPaintTest, ActiveRowsShowASideBarAndLevelBarsClearOfTheScrollBar) {
  ClientAnimations(false);  // phase 0
  const Color accent = CurrentTheme().Accent;
  for (std::size_t rows : {3u, 100u}) {
    auto list = MakeList(rows);
    list->rowActive = [](std::size_t row) { return row == 1; };
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    EXPECT_EQ(RoundedRects(WithAlpha(accent, 0.75f)),
              (std::vector<std::array<float, 5>>{{1, 26 + 28 + 3, 3, 22, 1.5f}}));
    // Three rows fit and need no scroll bar, so its thickness is taken only for the list of 100
    // rows.
    const float bar = rows == 100 ? list->scrollArea.Bar()->Thickness() : 0;
    ASSERT_EQ(rows == 100, bar > 0);
    std::vector<std::array<float, 5>> levels;
    // The level bars stand 4 DIPs apart, starting 18 from the free right edge, and are centred on
    // the row's middle. Their heights lie between 5 and 13: bar 0 has sin(0) = 0, so h = 5 + 0.5 *
    // 8 = 9 and its top is at 68 - 4.5 = 63.5.
    for (int i = 0; i < 3; ++i) {
      const float h = 5 + static_cast<float>(0.5 * std::sin(1.9 * i) + 0.5) * 8;
      levels.push_back({800 - bar - 18 + 4.0f * i, 26 + 28 + 14 - h / 2, 2.5f, h, 1.2f});
    }
    // The level bars have the accent's own alpha, while the side bar has 0.75, so this list does
    // not contain the side bar. The small tolerance allows for the rounding of the sine.
    const auto drawn = RoundedRects(accent);
    ASSERT_EQ(drawn.size(), 3u) << rows;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 5; ++k) EXPECT_NEAR(drawn[i][k], levels[i][k], 1e-3) << rows << " bar " << i << " " << k;
  }
}

// The four rows cover the outline's cases: row 0 has its own guide colour, row 1 is a last child,
// row 2 has an expander and row 3 is an ordinary child.
TEST_F(ListPaintTest, ColourStripsAndTreeGuides) {
  const Color red{1, 0, 0, 1};
  const Color strip{0, 0, 1, 1};
  const Color guide = WithAlpha(CurrentTheme().TextSecondary, 0.72f);
  auto list = MakeList(4);
  list->rowColorStrip = [&](std::size_t row) { return row == 0 ? strip : WithAlpha(strip, 0.005f); };
  list->rowOutline = [&](std::size_t row) {
    ListView::RowOutline outline;
    outline.indent = 10;
    outline.expanderWidth = 16;
    // A fully transparent guide colour means that none was given, and the row then uses the
    // secondary text colour at alpha 0.72.
    outline.guideColor = row == 0 ? red : Color{0, 0, 0, 0};
    outline.guide = row == 1 ? 2 : 1;
    outline.expander = row == 2 ? 2 : 0;
    return outline;
  };
  list->OnPaint(renderer_);
  EXPECT_EQ(RoundedRects(strip), (std::vector<std::array<float, 5>>{{1, 26 + 4, 4, 20, 2}}));
  int strips = 0;  // a strip too faint to count draws nothing, not even faintly
  // The mask drops the alpha byte, so a strip drawn at any strength is counted. Comparing the full
  // colour would miss one drawn at 0.005.
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::RoundedRect && (r.color & 0xFFFFFF) == (Packed(strip) & 0xFFFFFF)) ++strips;
  EXPECT_EQ(strips, 1);
  // The guide runs 7 DIPs into the 16-DIP expander slot after the indent,
  // and a row without an expander branches off to 2 DIPs short of the slot's end.
  const float x = 8 + 10 + 7;
  // The expander slot runs from 18 to 34, so the guide stands at x = 25 and its branch ends at 32.
  const float end = 8 + 10 + 14;
  auto row = [](int r) { return 26.0f + 28.0f * static_cast<float>(r); };
  EXPECT_EQ(Lines(red), (std::vector<std::array<float, 5>>{{x, row(0), x, row(1), 1.25f},
                                                          {x, row(0) + 14, end, row(0) + 14, 1.25f}}));
  // The vector also fixes what is absent: row 2 has an expander and so gets no branch. Its guide
  // starts at 82 + 14 = 96, below the middle of the expander, and reaches the next row at 110.
  EXPECT_EQ(Lines(guide), (std::vector<std::array<float, 5>>{
                              {x, row(1), x, row(1) + 14, 1.25f},           // a last child stops halfway
                              {x, row(1) + 14, end, row(1) + 14, 1.25f},
                              {x, row(2) + 14, x, row(3), 1.25f},           // an expander's row starts halfway
                              {x, row(3), x, row(4), 1.25f},
                              {x, row(3) + 14, end, row(3) + 14, 1.25f}}));
}

// Each row combines the colour sources in another way, which pins down their precedence. The name
// and duration cells are both checked, because the first column has a default colour and a
// provider of its own.
TEST_F(ListPaintTest, CellTextColoursFollowSelectionMutingProvidersAndDimming) {
  const Theme& theme = CurrentTheme();
  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  auto list = MakeList(8);
  list->columns[2].visible = false;
  testing::ListViewTest::Place(*list, {0, 0, 800, 306});
  // Makes a distinct text for each checked cell, such as "r4n" for the name and "r4d" for the
  // duration in row 4, so that TextRecord can find one cell by its text.
  list->cellText = [](std::size_t row, const std::wstring& key) {
    return L"r" + std::to_wstring(row) + key.substr(0, 1);  // short enough for every column
  };
  list->SelectRow(1, false, 0);
  list->cellMuted = [](std::size_t row, const std::wstring&) { return row == 2 || row == 7; };
  list->primaryTextColor = [&](std::size_t row) { return row == 1 || row == 3 || row == 6 ? red : Color{}; };
  list->cellTextColor = [&](std::size_t row, const std::wstring& key) {
    return row == 4 && key == L"duration" ? blue : Color{};
  };
  list->rowDimmed = [](std::size_t row) { return row >= 5; };
  list->OnPaint(renderer_);
  struct Row {
    int row;
    Color name;
    Color duration;
  };
  // Row 7 is both muted and dimmed and keeps the muted colour. Row 6 is dimmed like row 5, yet its
  // given red stays, while its duration has the secondary colour that an ordinary row has too.
  const Row rows[] = {
      {0, theme.Text, theme.TextSecondary},
      {1, theme.TextOnSelection, theme.TextOnSelection},  // the selection wins over a given colour
      {2, theme.TextMuted, theme.TextMuted},
      {3, red, theme.TextSecondary},  // the primary colour is the first column's only
      {4, theme.Text, blue},
      {5, theme.TextSecondary, theme.TextSecondary},  // dimmed
      {6, red, theme.TextSecondary},                  // a given colour outlasts the dimming
      {7, theme.TextMuted, theme.TextMuted},
  };
  for (const Row& row : rows) {
    const std::wstring r = L"r" + std::to_wstring(row.row);
    const render::PrimitiveRecord* name = TextRecord(r + L"n");
    const render::PrimitiveRecord* duration = TextRecord(r + L"d");
    ASSERT_NE(name, nullptr) << row.row;
    ASSERT_NE(duration, nullptr) << row.row;
    EXPECT_EQ(name->color, Packed(row.name)) << row.row;
    EXPECT_EQ(duration->color, Packed(row.duration)) << row.row;
    // Rows 0 to 4 have a bold name, the selected and the muted one included. Dimming starts at row
    // 5 and takes the weight away even where the colour is kept.
    EXPECT_EQ((RunOf(*name).flags & kTextRunBold) != 0, row.row < 5) << row.row;  // a dimmed row is not bold
    EXPECT_EQ(TextRecord(r + L"f"), nullptr) << row.row;                            // the hidden column
  }
}

// The first cell is laid out from left to right as indent, expander slot, badges, icon and text,
// each part pushing the next. The three rows vary which parts are there, and the expected
// positions add up the same widths.
TEST_F(ListPaintTest, FirstCellDecorationsComeBeforeItsText) {
  // An image without any shapes is enough, since the test looks at the icon record's place and
  // colour and not at its content.
  static const char kIcon[] = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const Theme& theme = CurrentTheme();
  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  testing::RecordingChromePainter painter;
  auto list = MakeList(3);
  list->columns[2].visible = false;  // its icon is not drawn
  testing::ListViewTest::Place(*list, {0, 0, 800, 306});
  list->SelectRow(0, false, 0);
  list->cellText = [](std::size_t row, const std::wstring& key) { return L"r" + std::to_wstring(row) + key.substr(0, 1); };
  list->rowOutline = [](std::size_t row) {
    ListView::RowOutline outline;
    outline.expander = row == 0 ? 2 : row == 1 ? 1 : 0;
    outline.indent = 10;
    outline.expanderWidth = 16;
    return outline;
  };
  list->rowBadges = [&](std::size_t row) {
    std::vector<ListView::RowBadge> badges;
    if (row == 0) badges.push_back({L"NEW", blue, true, true});
    return badges;
  };
  list->cellIcon = [&](std::size_t row, const std::wstring& key) {
    ListView::CellIcon icon;
    if (key == L"format") icon.svg = kIcon;
    if (key != L"name") return icon;
    icon.svg = kIcon;
    // Rows 0 and 1 have a tile behind the icon and row 2 does not. Row 1 alone names an icon
    // colour, so the others show the two defaults, with a tile and without.
    icon.tile = row != 2;
    icon.color = row == 1 ? red : Color{};
    return icon;
  };
  list->cellTextIsLiteral = [](std::size_t row, const std::wstring& key) { return row == 1 && key == L"name"; };
  // With another language set and a hook that appends a star, a text that went through translation
  // is recognisable: "r0n" becomes "r0n*", while a literal text stays as it was. Both settings are
  // global and are put back after the paint.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  list->OnPaint(renderer_);
  // The badge was drawn as literal text and so has to be measured as literal too. Measured with
  // the translated "NEW*" it would come out wider, and the positions after it would be off.
  const float badge = BadgeWidth(L"NEW", theme.FontSizeSmall, Renderer::Literal::Yes);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");

  // Chevrons after the indent, down for an expanded row, marked selected.
  std::vector<testing::RecordingChromePainter::Call> chevrons;
  std::vector<Rect> tiles;
  for (const auto& call : painter.calls) {
    if (call.kind == ChromeElement::Disclosure) chevrons.push_back(call);
    if (call.kind == ChromeElement::Field) tiles.push_back(call.args.Bounds);
  }
  ASSERT_EQ(chevrons.size(), 2u);
  // The expander slot runs from 18 to 34; the chevron is inset 2 DIPs at either side, leaving x =
  // 20 and a width of 12. Vertically it is inset 5, leaving 18 of the row's 28 DIPs.
  EXPECT_TRUE(testing::RectNear(chevrons[0].args.Bounds, {8 + 10 + 2, 26 + 5, 12, 18}));
  EXPECT_EQ(chevrons[0].args.Direction, 4);
  EXPECT_EQ(chevrons[0].args.State, kChromeSelected);
  EXPECT_EQ(Packed(chevrons[0].args.Stroke), Packed(theme.TextOnSelection));
  EXPECT_EQ(chevrons[1].args.Direction, 6);
  EXPECT_EQ(chevrons[1].args.State, 0);

  // Row 0's badge, vertically centred after the outline's room, literal,
  // with its swatch; nothing of it in later columns.
  const float first = 8 + 26;
  // The outline takes 10 + 16 = 26 DIPs after the 8-DIP inset, so the content starts at 34. Row 2
  // has no expander but keeps the slot free, which lines its icon up with that of row 1.
  EXPECT_EQ(CountTexts(L"NEW"), 1);
  EXPECT_TRUE(HasRect(blue, 26 + 6, 16));
  bool swatch = false;
  for (const auto& r : recorder_.Records())
    swatch = swatch || (r.kind == render::PrimitiveKind::Rect && r.color == Packed(blue) && r.geometry[0] == first &&
                        r.geometry[2] == BadgeSwatchWidth(16));
  EXPECT_TRUE(swatch);

  // Icons: on a tile inset 4 and secondary by default, in their own colour,
  // or without a tile inset 2 in the text's colour; the text follows 22 DIPs on.
  const float square0 = first + badge + 5;
  // One tile each for rows 0 and 1. Row 2 asked for none, and the icons of the hidden format
  // column must not bring any tiles with them.
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_TRUE(testing::RectNear(tiles[0], {square0, 26 + 5, 18, 18}));
  EXPECT_TRUE(testing::RectNear(tiles[1], {first, 54 + 5, 18, 18}));
  std::vector<std::array<float, 4>> icons;
  std::vector<std::uint32_t> iconColours;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Icon) {
      icons.push_back(r.geometry);
      iconColours.push_back(r.color);
    }
  // An 18-DIP square with an inset of 4 leaves a 10-DIP icon, and with an inset of 2 a 14-DIP one.
  // A fourth entry would mean that an icon of the hidden column was drawn.
  EXPECT_EQ(icons, (std::vector<std::array<float, 4>>{
                       {square0 + 4, 26 + 9, 10, 10}, {first + 4, 54 + 9, 10, 10}, {first + 2, 82 + 7, 14, 14}}));
  EXPECT_EQ(iconColours, (std::vector<std::uint32_t>{Packed(theme.TextSecondary), Packed(red), Packed(theme.Text)}));
  // The text's right limit stays where it is while decorations push its start to the right, so the
  // width shrinks by the same amount. In row 1 the text starts at 34 + 22 = 56 and has nameWidth -
  // 48 left.
  const float nameWidth = list->ColumnWidths()[0] - 8;
  struct Text {
    std::wstring text;
    float x;
    float width;
  };
  const Text texts[] = {
      {L"r0n*", square0 + 22, nameWidth - (square0 + 22 - 8)},
      {L"r1n", first + 22, nameWidth - (first + 22 - 8)},  // literal: not translated
      {L"r2n*", first + 22, nameWidth - (first + 22 - 8)},
      {L"r0d*", 8 + list->ColumnWidths()[0], list->ColumnWidths()[1] - 8},
  };
  for (const Text& t : texts) {
    const render::PrimitiveRecord* r = TextRecord(t.text);
    ASSERT_NE(r, nullptr) << std::string(t.text.begin(), t.text.end());
    EXPECT_NEAR(r->geometry[0], t.x, 0.01f) << std::string(t.text.begin(), t.text.end());
    EXPECT_NEAR(r->geometry[2], t.width, 0.01f) << std::string(t.text.begin(), t.text.end());
    EXPECT_EQ(HorizontalAlignOf(RunOf(*r).flags), TextAlign::Start);
    EXPECT_TRUE(RunOf(*r).flags & kTextRunEllipsis);
  }
}

// The name is too long for its column, but it must not be given the leading dots that the path
// column uses, because the start of a name is the part worth keeping.
TEST_F(ListPaintTest, OnlyColumnsThatAskForItAreShortenedAtTheStart) {
  const std::wstring name(200, L'n');
  auto list = MakeList(1);
  list->cellText = [&](std::size_t, const std::wstring& key) { return key == L"name" ? name : std::wstring(); };
  list->OnPaint(renderer_);
  for (const std::wstring& text : DrawnTexts()) EXPECT_FALSE(text.starts_with(L"...")) << text.size();
}

// Recomputes the sweep independently and compares it slice by slice. A 64-DIP band crosses the
// first cell in 2.2 seconds, cut into six slices, each of which redraws the text in its own clip
// and alpha.
TEST_F(ListPaintTest, TheShimmerSweepsTheFirstCellOfRowsBeingWorkedOn) {
  ClientAnimations(true);
  const Color colour{0.2f, 0.8f, 0.4f, 0.5f};
  auto list = MakeList(3);
  list->SelectRow(2, false, 0);
  list->SetPaintClock([] { return std::uint64_t{700}; });
  list->rowProgress = [&](std::size_t) {
    ListView::RowProgress p;
    p.animated = true;
    p.color = colour;
    return p;
  };
  list->OnPaint(renderer_);
  const float x = 8;
  const float w = list->ColumnWidths()[0] - 8;
  for (int row = 0; row < 3; ++row) {
    std::vector<std::pair<Rect, std::uint32_t>> expected;
    if (row != 2) {  // the selected row shows none
      // Each row runs 0.17 s ahead of the one above it, so the bands are staggered. Row 0 at 0.7 s
      // has the phase 0.7 / 2.2 = 0.318.
      double phase = std::fmod(0.17 * row + 0.7, 2.2) / 2.2;
      // At phase 0 the band lies just left of the cell and at phase 1 just right of it, so it
      // slides in and out completely. With a cell 200 DIPs wide, row 0 gives 264 * 0.318 - 64 =
      // 20, and the band covers 20 to 84.
      const double start = (64 + w) * phase - 64;
      for (int i = 0; i < 6; ++i) {
        const double a = i / 6.0;
        const double b = (i + 1) / 6.0;
        // A raised cosine taken at the middle of the slice, which makes the band soft at both
        // edges. The six weights are about 0.07, 0.5, 0.93, 0.93, 0.5 and 0.07.
        const double weight = (1 - std::cos(std::numbers::pi * (a + b))) / 2;
        // Slices are cut to the cell's text area, and one that lies wholly outside is skipped and
        // must not be recorded at all.
        const double lo = std::max<double>(x + start + a * 64, x);
        const double hi = std::min<double>(x + start + b * 64, x + w);
        if (hi <= lo) continue;
        expected.push_back({{static_cast<float>(lo), 26 + 28.0f * row, static_cast<float>(hi - lo), 28},
                            Packed(WithAlpha(colour, static_cast<float>(weight) * 0.5f))});
      }
      ASSERT_FALSE(expected.empty()) << row;
    }
    std::vector<std::pair<Rect, std::uint32_t>> drawn;
    // The slices differ in alpha alone, so they are collected by colour without alpha and by the
    // row's top. The full colour, alpha included, is compared afterwards.
    const std::uint32_t rgb = Packed(colour) & 0xFFFFFF;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text && (r.color & 0xFFFFFF) == rgb && r.geometry[1] == 26 + 28.0f * row)
        drawn.push_back({recorder_.ClipRects()[r.clip_id], r.color});
    ASSERT_EQ(drawn.size(), expected.size()) << row;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_TRUE(testing::RectNear(drawn[i].first, expected[i].first)) << row << " slice " << i;
      EXPECT_EQ(drawn[i].second, expected[i].second) << row << " slice " << i;
    }
  }
}

// Without a first-cell text or a visible colour there is nothing to sweep:
// a row being worked on paints as a still one.
TEST_F(ListPaintTest, NoShimmerWithoutATextOrAColourToShow) {
  ClientAnimations(true);
  struct Case {
    const char* name;
    const wchar_t* text;
    float alpha;
  };
  const Case cases[] = {{"an empty first cell", L"", 1}, {"a transparent colour", L"intro.wav", 0}};
  for (const Case& c : cases) {
    std::vector<std::pair<std::size_t, std::size_t>> painted;  // records and clips
    // The still row is painted first, so painted[0] is the reference for the animated row in
    // painted[1].
    for (bool animated : {false, true}) {
      auto list = MakeList(1);
      list->SetPaintClock([] { return std::uint64_t{700}; });
      list->cellText = [&c](std::size_t, const std::wstring& key) -> std::wstring {
        return key == L"name" ? c.text : L"0:42";
      };
      list->rowProgress = [&c, animated](std::size_t) {
        ListView::RowProgress p;
        p.animated = animated;
        p.color = {0.2f, 0.8f, 0.4f, c.alpha};
        return p;
      };
      recorder_.ClearForReuse();
      list->OnPaint(renderer_);
      painted.push_back({recorder_.Records().size(), recorder_.ClipRects().size()});
    }
    // Equal numbers of records and clips show that no slice was added. The clips are counted too,
    // so that a sweep which only set up clip rectangles would be noticed.
    EXPECT_EQ(painted[1], painted[0]) << c.name;
  }
}

// Tick returns whether the list needs another frame. Each source of movement is started alone
// here, and where it ends by itself the ticks must run out.
TEST_F(ListPaintTest, TicksRunWhileAnythingMoves) {
  auto list = MakeList(100);
  // The flags are cleared first so that the paint flag seen below must come from the tick. Even a
  // tick that asks for no further one leaves the list marked for painting.
  list->ClearDirtyFlags(kDirtyAll);
  EXPECT_FALSE(list->Tick(0.01));
  EXPECT_EQ(list->DirtyFlags() & kDirtyPaint, kDirtyPaint);

  // The limit turns a list that never comes to rest into a failed expectation, as the result is
  // then 1000, and not into an endless loop.
  auto settle = [&] {  // ticks until the list asks for no more
    int ticks = 0;
    while (ticks < 1000 && list->Tick(0.05)) ++ticks;
    return ticks;
  };
  // A flash stays in the list while it fades, and Tick removes it once it has finished. If it
  // stayed behind, the ticks would not end.
  list->FlashRow(2);
  EXPECT_TRUE(list->Tick(0.01));
  EXPECT_EQ(list->flashes.size(), 1u);  // kept while it runs
  EXPECT_LT(settle(), 1000);
  EXPECT_TRUE(list->flashes.empty());

  // The first tick must already move the offset, which shows that the animation's value is carried
  // over to the list and not merely advanced.
  list->scrollAnimation.SetDuration(200);
  list->scrollAnimation.AnimateTo(280);
  EXPECT_TRUE(list->Tick(0.05));
  EXPECT_GT(list->scrollOffset, 0);
  EXPECT_LT(settle(), 1000);

  // The flag is normally set by painting, and nothing is painted here, so the test sets it and
  // takes it back by hand. Left on, it would make the later ticks return true regardless of the
  // marquee.
  list->activeRowsAnimating = true;
  EXPECT_TRUE(list->Tick(0.01));
  list->activeRowsAnimating = false;

  // A marquee pointer just under the header scrolls up: the header is not
  // part of the body whose edges scroll.
  list->SetScrollOffset(280);
  list->marqueeActive = true;
  list->marqueeStart = {100, 200};
  // y = 40 is 14 DIPs below the header's bottom edge at 26, near enough to the top of the body to
  // scroll towards smaller offsets.
  list->marqueeCurrent = {100, 40};
  EXPECT_TRUE(list->Tick(0.02));
  EXPECT_LT(list->scrollOffset, 280);
}

TEST_F(ListPaintTest, FlashesFadeOverTheirRowsAcrossTheViewport) {
  const Color accent = CurrentTheme().Accent;
  auto list = MakeList(5);
  auto flash = [](int row, float intensity) {
    ListView::RowFlash f;
    f.row = row;
    // JumpTo sets the value at once, so the paint sees exactly this intensity and no tick is
    // needed first.
    f.intensity.JumpTo(intensity);
    return f;
  };
  // Row 3 is almost faded out and row 5 is past the end of a five-row list, as can happen when
  // rows are removed while a flash runs. Neither may be painted.
  list->flashes = {flash(1, 1), flash(2, 0.5f), flash(3, 0.001f), flash(5, 1)};
  list->OnPaint(renderer_);
  EXPECT_TRUE(HasRect(WithAlpha(accent, 0.35f), 26 + 28, 28));
  EXPECT_TRUE(HasRect(WithAlpha(accent, 0.175f), 26 + 2 * 28, 28));
  // These two rows are checked without regard to alpha, because a flash drawn very faintly would
  // also be wrong.
  for (float y : {26 + 3 * 28.0f, 26 + 5 * 28.0f}) {  // faded out; past the end
    for (const auto& r : recorder_.Records())
      EXPECT_FALSE(r.kind == render::PrimitiveKind::Rect && (r.color & 0xFFFFFF) == (Packed(accent) & 0xFFFFFF) &&
                   r.geometry[1] == y)
          << y;
  }
}

// Placing the list passes the row height to the scroll bar as its line step and brings the offset
// and the bar's value into agreement.
TEST_F(ListPaintTest, ArrangingStepsByRowsAndKeepsTheOffsetInRange) {
  auto list = MakeList(100);
  ASSERT_NE(list->scrollArea.Bar(), nullptr);
  EXPECT_EQ(list->scrollArea.Bar()->LineStep(), 28);
  // Set directly, past SetScrollOffset, so the bar does not know of it until the list is placed
  // again.
  list->scrollOffset = 280;
  testing::ListViewTest::Place(*list, {0, 0, 800, 306});
  EXPECT_EQ(list->scrollArea.Value(), 280);  // the bar follows the offset
  // Far beyond the end. The largest offset is the content less the body, 2800 - 280 = 2520, and
  // both the list and the bar must end up there.
  list->scrollOffset = 100000;
  testing::ListViewTest::Place(*list, {0, 0, 800, 306});
  EXPECT_EQ(list->scrollOffset, 100 * 28 - 280);
  EXPECT_EQ(list->scrollArea.Value(), 100 * 28 - 280);
}

// Half a row is scrolled away at the top, so row 10 starts at 26 + 280 - 14 = 292 and shows 14 of
// its 28 DIPs above the bottom edge at 306. Row 11 would start at 320 and is not drawn.
TEST_F(ListPaintTest, RowsArePaintedInsideTheBodyDownToAPartlyShownLastRow) {
  auto list = MakeList(100);
  list->SetScrollOffset(14);
  list->OnPaint(renderer_);
  const render::PrimitiveRecord* last = TextRecord(L"track-10.wav");  // its top half shows
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(TextRecord(L"track-11.wav"), nullptr);
  // The partly shown rows are cut off by this clip, which is the whole body below the header.
  // Without it, row 0 would paint over the header's lower half.
  EXPECT_TRUE(testing::RectNear(recorder_.ClipRects()[last->clip_id], {0, 26, 800, 280}));
}

// The empty text fills the body below the header, inset 8 DIPs at either side, and is centred
// there. The second half checks the size the list asks for.
TEST_F(ListPaintTest, EmptyListShowsItsTextAndMeasureFollowsTheSpace) {
  auto list = MakeList(0);
  list->SetEmptyText(L"No files");
  list->OnPaint(renderer_);
  EXPECT_EQ(CountTexts(L"No files"), 1);
  // The empty text is expected to be the last text painted, after the column titles.
  EXPECT_EQ(TextColours().back(), Packed(CurrentTheme().TextMuted));
  const render::PrimitiveRecord* empty = TextRecord(L"No files");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(testing::RectNear({empty->geometry[0], empty->geometry[1], empty->geometry[2], empty->geometry[3]},
                              {8, 26, 800 - 16, 306 - 26}));
  EXPECT_EQ(HorizontalAlignOf(RunOf(*empty).flags), TextAlign::Centre);

  // The constraints are the minimum and maximum width, then the same for the height. A maximum of
  // 1e9 counts as unbounded, and the list then asks for 400 by 300 times the UI scale.
  const Size unbounded = list->OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(unbounded.width, 400 * UiScale());
  EXPECT_EQ(unbounded.height, 300 * UiScale());
  // The scale is global, so it is put back straight after the measurement. At 1.5 the default size
  // becomes 600 by 450.
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  const Size scaled = list->OnMeasure({0, 1e9f, 0, 1e9f});
  SetUiScale(saved_scale);
  EXPECT_EQ(scaled.width, 600);
  EXPECT_EQ(scaled.height, 450);
  // With finite limits the list takes all the space offered, even where that is less than its
  // default size.
  const Size bounded = list->OnMeasure({0, 250, 0, 120});
  EXPECT_EQ(bounded.width, 250);
  EXPECT_EQ(bounded.height, 120);
}

}  // namespace
}  // namespace vx::ui
