// The surfaces: the empty state's compact and card layouts and its action,
// the start-up view's accessible text, progress, sweep and picture, the
// file-drop adorner's painting and icons, the settings group's labels and
// the panel's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d2d/svg.h"
#include "platform/wic/wic.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/empty_state.h"
#include "toolkit/controls/file_drop_adorner.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/settings_group.h"
#include "toolkit/controls/startup_view.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using SurfacesTest = testing::ControlsTest;

// Resource ids of the start-up pictures registered by these tests.
constexpr std::int32_t kSurfaceLargePicture = 31001;
constexpr std::int32_t kSurfaceSmallPicture = 31002;
constexpr std::int32_t kSurfaceBrokenPicture = 31003;
constexpr std::int32_t kSurfaceTallPicture = 31004;

// The height of one regular-weight line at the font size the theme holds for this metric. The
// layout tests build their rooms from it, so they follow the theme's sizes instead of fixed pixel
// counts.
float SurfaceLine(int metric) { return TextLineHeight(ThemeMetricNumber(metric), FontBold::No, 0, FontItalic::No); }
// The height of a text wrapped at the given width, in regular weight and upright. Explicit line
// breaks count too: "one\ntwo\nthree" at 200 wide gives at least three lines. The width must be
// the content width the view lays out in, after insets or margins, or the expected heights drift
// from the real ones.
float SurfaceTextHeight(const std::wstring& text, int metric, float width) {
  return MeasureText(text, ThemeMetricNumber(metric), FontBold::No, width, 0, TextTranslation::Translate,
                     FontItalic::No)
      .height;
}

TEST(SnapToWholeLines, CutsToWholeLinesWithASmallTolerance) {
  struct Case {
    float height, line, expected;
  };
  const Case cases[] = {{49.0f, 16.64f, 33.28f}, {49.6f, 16.64f, 49.92f}, {-3, 10, 0}, {12, 0, 12}, {5, 10, 0}};
  for (const Case& c : cases) EXPECT_NEAR(SnapToWholeLines(c.height, c.line), c.expected, 1e-4) << c.height;
}

TEST(StartupView, AccessibleTextJoinsTheNonEmptyParts) {
  struct Case {
    const wchar_t* title;
    const wchar_t* status;
    const wchar_t* detail;
    std::optional<float> progress;
    const wchar_t* text;
  };
  // Empty parts drop out together with their separator, and the percentage comes last. Progress is
  // clamped before it is rounded: 0.425 reads as 43 percent, 1.7 as 100 and -2 as 0. NaN counts as
  // finished, and an absent value leaves the percentage out, which is different from a value of 0.
  const Case cases[] = {
      {L"Starting", L"Loading", L"", 0.425f, L"Starting. Loading. 43 percent complete"},
      {L"Starting", L"Loading", L"", 1.7f, L"Starting. Loading. 100 percent complete"},
      {L"Starting", L"Loading", L"", NAN, L"Starting. Loading. 100 percent complete"},
      {L"Starting", L"", L"", 0.5f, L"Starting. 50 percent complete"},
      {L"", L"", L"fonts", std::nullopt, L"fonts"},
      {L"", L"", L"", -2.0f, L"0 percent complete"},
  };
  for (const Case& c : cases) {
    StartupView view(c.title, 0);
    view.SetStatus(c.status);
    view.SetDetail(c.detail);
    view.SetProgress(c.progress);
    EXPECT_EQ(view.AccessibleName(), c.text);
    EXPECT_FALSE(view.IsAccessibleNameLiteral()) << "automation translates it";
  }
  StartupView named(L"Tavrin", 0);
  // No setter has run on this view yet, so the name must come from the constructor. The later
  // SetStatus call then shows that one setter is enough to rebuild it.
  EXPECT_EQ(named.AccessibleName(), L"Tavrin") << "named from the start";
  named.SetStatus(L"Loading");
  EXPECT_EQ(named.AccessibleName(), L"Tavrin. Loading") << "a new status alone renames it";
}

// Progress and time both drive repainting here. Without a progress value the bar shows a moving
// sweep, so Advance asks for a paint; with a value the sweep is gone and Advance must leave the
// view alone. The flags are cleared before each check because they accumulate until someone clears
// them.
TEST(StartupView, UnchangedProgressChangesNothingAndOnlyTheSweepRepaints) {
  StartupView view(L"Starting", 0);
  // The view stands on the window background (theme colour 0).
  const Color background = view.ResolvedBackground(), window = ThemeColorNumber(0);
  EXPECT_EQ(background.r, window.r);
  EXPECT_EQ(background.g, window.g);
  EXPECT_EQ(background.b, window.b);
  view.ClearDirtyFlags(kDirtyAll);
  // A new view already has no progress value, so setting none again is no change and must not mark
  // anything.
  view.SetProgress(std::nullopt);
  EXPECT_EQ(view.DirtyFlags(), 0u);
  view.Advance(0.5);
  EXPECT_EQ(view.DirtyFlags(), kDirtyPaint) << "the sweep shows without a value";
  // The phase moves 0.72 per second: half a second gives 0.36. The next full second reaches 1.08,
  // which wraps to 0.08, so the phase stays within one cycle instead of growing.
  EXPECT_NEAR(view.SweepPhase, 0.36, 1e-9);
  view.Advance(1.0);
  EXPECT_NEAR(view.SweepPhase, 0.08, 1e-9);
  // The stored value is the clamped one. That is why SetProgress(1.0f) below counts as unchanged
  // after 1.5 was given: the comparison must be made on values after clamping, or the same full
  // bar would be painted again.
  view.SetProgress(1.5f);
  EXPECT_EQ(*view.Progress, 1.0f);
  view.ClearDirtyFlags(kDirtyAll);
  view.SetProgress(1.0f);
  view.Advance(0.2);
  view.Advance(NAN);
  EXPECT_EQ(view.DirtyFlags(), 0u);
  view.SetProgress(0.25f);
  view.SetProgress(0.5f);
  EXPECT_EQ(*view.Progress, 0.5f) << "a new value replaces the old one";
  view.SetStatus(L"Loading");
  view.ClearDirtyFlags(kDirtyAll);
  view.SetStatus(L"Loading");
  EXPECT_EQ(view.DirtyFlags(), 0u);
  view.SetStatus(L"Linking");
  EXPECT_EQ(view.DirtyFlags(), kDirtyPaint);
  // A non-finite step added to the phase would leave it unusable for good, since later steps could
  // not bring it back to a number. The phase is therefore compared before and after an infinite
  // step and a negative one.
  const double phase = view.SweepPhase;
  view.Advance(INFINITY);
  EXPECT_EQ(view.SweepPhase, phase);
  view.Advance(-0.25);
  EXPECT_EQ(view.SweepPhase, phase) << "time does not run backwards";

  const float saved = UiScale();
  // The unbounded size is 960 by 640 at scale 1, so scale 2 doubles it to 1920 by 1280. The scale
  // is shared by all views, so the saved one is put back at the end of the test.
  SetUiScale(2);
  const Size free = view.Measure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(free.width, 1920);
  EXPECT_EQ(free.height, 1280);
  const Size given = view.Measure({0, 500, 0, 400});
  EXPECT_EQ(given.width, 500);
  EXPECT_EQ(given.height, 400);
  const Size wide = view.Measure({0, 3000, 0, 2000});
  EXPECT_EQ(wide.width, 3000) << "a bounded room is taken whole, even above the unbounded size";
  EXPECT_EQ(wide.height, 2000);
  SetUiScale(saved);
}

// Rebuilds the expected column by hand and compares it with what was painted. The column holds the
// picture or title, a gap, the status, the detail, a gap, the bar and the percentage line, and its
// total height is centred in 600. The variable y walks down in the same order, so moving a part in
// the view means moving it here too.
TEST_F(SurfacesTest, StartupViewStacksItsPartsAroundTheMiddle) {
  testing::RegisterPicture(kSurfaceSmallPicture, 40, 20);
  const float p = 2 * ThemeMetricNumber(1596), g = ThemeMetricNumber(1592);
  const float status = 1.8f * ThemeMetricNumber(1552), detail = 2.2f * ThemeMetricNumber(1556);
  const float bar = ThemeMetricNumber(1584), percent = 1.6f * ThemeMetricNumber(1556), above = ThemeMetricNumber(1580);
  // Everything below the picture or title and its gap. The order of the sum does not matter here,
  // but each part must be counted once, because half of the total decides where the whole column
  // starts.
  const float block = detail + status + g + bar + percent + above;
  for (const bool picture : {false, true}) {
    recorder_.ClearForReuse();
    StartupView view(L"Tavrin", picture ? kSurfaceSmallPicture : 0);
    view.SetStatus(L"Loading");
    view.SetDetail(L"fonts");
    view.SetProgress(0.5f);
    view.Arrange({0, 0, 800, 600});
    view.OnPaint(renderer_);
    // The top part is either the picture at its own height of 20 or a title line of 2.4 times the
    // title's font size. The two exclude each other: with a picture the title is not painted, so
    // the expected lines leave it out.
    const float top = picture ? 20 : 2.4f * ThemeMetricNumber(1560);
    float y = (600 - (top + g + block)) / 2;
    struct Line {
      const wchar_t* text;
      float centre;
      std::uint32_t color;
      float size;
      bool bold;
    };
    std::vector<Line> lines;
    if (!picture) lines.push_back({L"Tavrin", y + top / 2, Packed(272), ThemeMetricNumber(1560), true});
    y += top + g;
    lines.push_back({L"Loading", y + status / 2, Packed(272), ThemeMetricNumber(1552), true});
    y += status;
    lines.push_back({L"fonts", y + detail / 2, Packed(320), ThemeMetricNumber(1556), false});
    y += detail + g;  // the bar's top
    // The bar is 420 wide at most and keeps p free on both sides in a narrower view.
    const float w = std::min(800 - 2 * p, 420.0f);
    lines.push_back({L"50%", y + bar + above + percent / 2, Packed(320), ThemeMetricNumber(1556), false});
    const auto near = [](const std::array<float, 4>& got, const std::array<float, 4>& want) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << k;
    };

    std::vector<const render::PrimitiveRecord*> texts, shapes;
    // Text and shapes are told apart so that each list can be checked in paint order. The pointers
    // refer to records held by the recorder, so it must not be cleared or painted into before the
    // last check of this round.
    for (const auto& r : recorder_.Records()) (r.kind == render::PrimitiveKind::Text ? texts : shapes).push_back(&r);
    ASSERT_EQ(texts.size(), lines.size()) << picture;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const render::TextRunRecord& run = recorder_.TextRuns()[texts[i]->aux];
      EXPECT_EQ(recorder_.TextSpan(run), lines[i].text);
      // The text's own box is as high as its measured line, not as the part it stands in.
      // Comparing centres with half a unit of tolerance checks the placement without depending on
      // the font's exact height.
      EXPECT_NEAR(texts[i]->geometry[1] + texts[i]->geometry[3] / 2, lines[i].centre, 0.5f) << lines[i].text;
      EXPECT_EQ(texts[i]->color, lines[i].color) << lines[i].text;
      EXPECT_EQ(run.size, lines[i].size) << lines[i].text;
      EXPECT_EQ((run.flags & kTextRunBold) != 0, lines[i].bold) << lines[i].text;
    }
    ASSERT_EQ(shapes.size(), picture ? 3u : 2u);
    if (picture) {
      // The 40 by 20 picture is drawn at its own size, so its left edge is (800 - 40) / 2 = 380,
      // and its top is the start of the centred column.
      near(shapes[0]->geometry, {380, (600 - (20 + g + block)) / 2, 40, 20});
      EXPECT_EQ(shapes[0]->param, 1) << "drawn opaque";
    }
    // The track and the fill are painted last, in that order. Counting from the end works both
    // with a picture, which adds a shape in front, and without one.
    const auto& track = *shapes[shapes.size() - 2];
    const auto& fill = *shapes.back();
    near(track.geometry, {(800 - w) / 2, y, w, bar});
    EXPECT_EQ(track.color, Packed(416));
    // The radius is held to half the bar's height, so a theme with a large radius and a thin bar
    // still gives round ends and no overlapping corners.
    EXPECT_EQ(track.param, std::min(ThemeMetricNumber(1648), bar / 2));
    // Progress is 0.5, so the fill starts at the track's left edge and covers half its width at
    // full height.
    near(fill.geometry, {(800 - w) / 2, y, w / 2, bar});
    EXPECT_EQ(fill.color, Packed(208));
  }
}

TEST_F(SurfacesTest, StartupPicturesShrinkToFitAndBrokenOnesGiveWayToTheTitle) {
  testing::RegisterPicture(kSurfaceLargePicture, 2000, 1000);
  testing::RegisterPicture(kSurfaceSmallPicture, 40, 20);
  testing::RegisterPicture(kSurfaceTallPicture, 400, 1000);
  static const std::uint8_t kNotAPicture[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kSurfaceBrokenPicture, kNotAPicture, sizeof kNotAPicture));
  const float p = 2 * ThemeMetricNumber(1596), g = ThemeMetricNumber(1592);
  // A tall picture keeps the status, the gaps and the bar below it.
  const float below = 1.8f * ThemeMetricNumber(1552) + g + ThemeMetricNumber(1584) + g;
  struct Case {
    std::int32_t id;
    float width;  // of the drawn picture; 0: none, the title instead
  };
  // A picture keeps its proportions and is limited by width or by height, whichever binds first.
  // The 2000 by 1000 one is held to the width inside the padding; the 400 by 1000 one is held by
  // the height left, and its width follows at 400/1000 of that. The 40 wide one is not enlarged.
  // Bytes that do not decode count as no picture.
  const Case cases[] = {{kSurfaceLargePicture, 1000 - 2 * p},
                        {kSurfaceTallPicture, 400 * (700 - 2 * p - below) / 1000},
                        {kSurfaceSmallPicture, 40},
                        {kSurfaceBrokenPicture, 0}};
  for (const Case& c : cases) {
    recorder_.ClearForReuse();
    StartupView view(L"Tavrin", static_cast<std::uint32_t>(c.id));
    view.Arrange({0, 0, 1000, 700});
    view.OnPaint(renderer_);
    std::vector<float> widths;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Image) widths.push_back(r.geometry[2]);
    std::vector<std::wstring> texts;
    for (const auto& run : recorder_.TextRuns()) texts.emplace_back(recorder_.TextSpan(run));
    if (c.width > 0) {
      ASSERT_EQ(widths.size(), 1u) << c.id;
      EXPECT_NEAR(widths[0], c.width, 0.01) << c.id;
      // With a picture drawn there is no text at all: the title gives way to it, no status or
      // detail was set, and without a progress value there is no percentage.
      EXPECT_TRUE(texts.empty()) << c.id;
    } else {
      EXPECT_TRUE(widths.empty());
      EXPECT_EQ(texts, (std::vector<std::wstring>{L"Tavrin"}));
    }
  }
}

TEST_F(SurfacesTest, StartupProgressShowsAPercentageAndTheSweepEntersFromTheLeft) {
  // The percentage is rounded to the nearest whole number, not cut: 0.4 becomes 0% and 99.6
  // becomes 100%, so the text can read 100% slightly before the value reaches 1.
  const std::pair<float, const wchar_t*> cases[] = {{0.004f, L"0%"}, {0.996f, L"100%"}};
  for (const auto& [value, percent] : cases) {
    recorder_.ClearForReuse();
    StartupView view(L"", 0);
    view.SetProgress(value);
    view.Arrange({0, 0, 800, 600});
    view.OnPaint(renderer_);
    ASSERT_FALSE(recorder_.TextRuns().empty());
    EXPECT_EQ(recorder_.TextSpan(recorder_.TextRuns().back()), percent);
  }
  recorder_.ClearForReuse();
  StartupView view(L"", 0);
  view.Arrange({0, 0, 800, 600});
  view.OnPaint(renderer_);
  const auto& records = recorder_.Records();
  ASSERT_GE(records.size(), 2u);
  const auto& track = records[records.size() - 2];
  const auto& segment = records.back();
  EXPECT_FLOAT_EQ(track.geometry[2], 420);
  const float g = ThemeMetricNumber(1592), status = 1.8f * ThemeMetricNumber(1552);
  const float top = 2.4f * ThemeMetricNumber(1560), bar = ThemeMetricNumber(1584);
  // The height used for centring still counts the title part and its gap, but the bar's offset
  // from the column's start holds just the status and one gap. With an empty title the bar
  // therefore sits top + g higher than it would under a title.
  EXPECT_NEAR(track.geometry[1], (600 - (top + g + status + g + bar)) / 2 + status + g, 1e-3)
      << "no percentage line without a value; an empty title takes no room of its own";
  EXPECT_FLOAT_EQ(segment.geometry[2], 0.26f * 420) << "a quarter and a bit of the bar";
  EXPECT_FLOAT_EQ(segment.geometry[0] + segment.geometry[2], track.geometry[0]) << "phase 0: just left of the bar";
  // The moving segment is clipped to the track. At phase 0 its right end touches the track's left
  // edge, so nothing of it shows yet; without the clip it would be painted beside the bar.
  EXPECT_EQ(recorder_.ClipRects()[segment.clip_id].x, track.geometry[0]);
  recorder_.ClearForReuse();
  // The phase is set directly, which skips Advance and its repaint request; OnPaint reads it as it
  // stands. At 0.5 the segment of 109.2 is centred on the bar, whose middle is 400 in a view 800
  // wide.
  view.SweepPhase = 0.5;
  view.OnPaint(renderer_);
  const auto& centred = recorder_.Records().back();
  EXPECT_FLOAT_EQ(centred.geometry[0] + centred.geometry[2] / 2, 400) << "phase 0.5: centred on the bar";
}

// Arrange gives the view its bounds, then ArrangeContent(0, 0) is called again by hand so that the
// expected numbers need no insets. It returns true when everything fits and false when something
// was cut or not placed; Arrange relies on that answer to try smaller insets.
TEST_F(SurfacesTest, CompactLayoutCentresWhatFitsAndCutsWhatDoesNot) {
  const float body = SurfaceLine(1552);
  const std::wstring three_lines = L"one\ntwo\nthree";
  const std::wstring two_lines = L"four\nfive";
  const float mh = SurfaceTextHeight(three_lines, 1552, 200);
  const float dh = SurfaceTextHeight(two_lines, 1556, 200);
  // The message must really take three lines, or the rooms chosen below would not cut it where the
  // test expects.
  ASSERT_GT(mh, 2.5f * body);

  // Ample room: the column is centred.
  EmptyState fit(three_lines, two_lines);
  fit.Arrange({0, 0, 200, 400});
  EXPECT_TRUE(fit.ArrangeContent(0, 0));
  // With room to spare the free height is split evenly: message, a gap of 6 and detail stand as
  // one block in the middle of 400.
  EXPECT_NEAR(fit.MessageRect.y, (400 - (mh + 6 + dh)) / 2, 1e-3);
  EXPECT_NEAR(fit.DetailRect.y, fit.MessageRect.y + mh + 6, 1e-3);

  // Room for about four lines: the message keeps its lines, the detail gets
  // the whole lines left after the gap, and the column starts at the top.
  // Three units short of two detail lines after the gap, one is left.
  for (const float room : {mh + 6 + SurfaceLine(1556) + 2, mh + 6 + 2 * SurfaceLine(1556) - 3}) {
    EmptyState cut(three_lines, two_lines);
    cut.Arrange({0, 0, 200, room});
    // Even where the detail loses just one line the answer is false, and the column starts at the
    // top: centring is for content that fits.
    EXPECT_FALSE(cut.ArrangeContent(0, 0));
    EXPECT_EQ(cut.MessageRect.y, 0);
    EXPECT_NEAR(cut.MessageRect.height, SnapToWholeLines(mh, body), 1e-3);
    EXPECT_NEAR(cut.DetailRect.height, SnapToWholeLines(room - cut.MessageRect.height - 6, SurfaceLine(1556)), 1e-3)
        << room;
    EXPECT_LT(cut.DetailRect.height, dh);
  }

  // A button with texts that do not fit is pinned to the bottom.
  EmptyState pinned(three_lines, two_lines);
  pinned.SetAction(L"Open", [] {});
  pinned.Arrange({0, 0, 200, 60});
  EXPECT_FALSE(pinned.ArrangeContent(0, 0));
  const Rect& button = pinned.ActionButton()->Bounds();
  EXPECT_FLOAT_EQ(button.y + button.height, 60);
  EXPECT_FLOAT_EQ(button.height, 34);
  EXPECT_GE(button.width, 156);
  // Of the 60 units the button takes 34 and the gap above it 12, which leaves 14 for both texts
  // together. The button has priority: the texts shrink, and its bottom edge stays on the view's.
  EXPECT_LE(pinned.MessageRect.height + pinned.DetailRect.height, 60 - 12 - 34 + 0.01f);

  // Room for a detail line but not a message line: the message is cut away
  // and the detail takes the room without a gap before it.
  const float small = SurfaceLine(1556);
  EmptyState no_message(L"m", L"d");
  no_message.Arrange({0, 0, 200, small + 0.5f});
  // The room must be clearly less than a message line, since SnapToWholeLines lets a nearly full
  // line pass. Otherwise the message would be kept and the detail would be the part cut away.
  ASSERT_LT(small + 0.5f, 0.97f * body);
  EXPECT_FALSE(no_message.ArrangeContent(0, 0));
  EXPECT_EQ(no_message.MessageRect.height, 0);
  EXPECT_EQ(no_message.DetailRect.y, 0);
  EXPECT_NEAR(no_message.DetailRect.height, small, 1e-3);

  EmptyState tiny(L"m", L"d");
  tiny.Arrange({0, 0, 20, 20});
  // Insets of 16 on both sides need 32, more than the 20 there are, so no content width is left.
  EXPECT_FALSE(tiny.ArrangeContent(16, 4)) << "bounds within the insets place nothing";
  EXPECT_EQ(tiny.MessageRect.height, 0);
  EmptyState flat(L"m", L"d");
  flat.SetAction(L"Open", [] {});
  // Arrange tries a vertical inset of 8 and then of 4. Even the smaller one takes the whole height
  // of 8, so there is no room to place the button in.
  flat.Arrange({0, 0, 200, 8});
  EXPECT_EQ(flat.ActionButton()->Bounds().width, 0) << "no room across the height: the button is not placed";
  flat.Arrange({0, 0, 200, 200});
  EXPECT_GT(flat.MessageRect.height, 0);
  // Two insets of 100 use up the width of 200. The rectangles from the successful layout just
  // before must be reset, or painting would show texts at places that are no longer valid.
  EXPECT_FALSE(flat.ArrangeContent(100, 0));
  EXPECT_EQ(flat.MessageRect.height + flat.DetailRect.height, 0) << "the last layout's rectangles are dropped";

  // Half a unit of overflow still fits; the button then stays inside.
  EmptyState snug(three_lines, L"");
  snug.Arrange({0, 0, 200, mh - 0.3f});
  EXPECT_TRUE(snug.ArrangeContent(0, 0));
  EmptyState snug_button(three_lines, L"");
  snug_button.SetAction(L"Open", [] {});
  snug_button.Arrange({0, 0, 200, mh + 12 + 34 - 0.3f});
  EXPECT_TRUE(snug_button.ArrangeContent(0, 0));
  const Rect& inside = snug_button.ActionButton()->Bounds();
  // The content is 0.3 higher than the view yet counts as fitting. The button's bottom edge must
  // still end on the view's edge and not 0.3 below it, where the view would clip it.
  EXPECT_FLOAT_EQ(inside.y + inside.height, mh + 12 + 34 - 0.3f);

  // A button of explicit height 40 below fitting text, 12 under it, the
  // whole column centred; a button in less room than 34 takes the room.
  EmptyState below(three_lines, two_lines);
  below.SetAction(L"Open", [] {});
  below.ActionButton()->SetExplicitSize(0, 40);
  below.Arrange({0, 0, 200, 400});
  EXPECT_TRUE(below.ArrangeContent(0, 0));
  EXPECT_NEAR(below.MessageRect.y, (400 - (mh + 6 + dh + 12 + 40)) / 2, 1e-3);
  EXPECT_NEAR(below.ActionButton()->Bounds().y, below.DetailRect.y + below.DetailRect.height + 12, 1e-3);
  EXPECT_FLOAT_EQ(below.ActionButton()->Bounds().height, 40);
  EmptyState low(L"", L"");
  low.SetAction(L"Open", [] {});
  low.Arrange({0, 0, 200, 20});
  // Laid out again without insets, so the button can use the full height of 20 in place of its
  // usual 34.
  low.ArrangeContent(0, 0);
  EXPECT_FLOAT_EQ(low.ActionButton()->Bounds().height, 20);

  // A cut message with no detail leaves the detail empty, even with a
  // detail line's room left over.
  ASSERT_LT(small + 1, 0.97f * body);
  for (const float room : {2.5f * body, 2 * body + small + 1}) {
    EmptyState lone(three_lines, L"");
    lone.Arrange({0, 0, 200, room});
    EXPECT_FALSE(lone.ArrangeContent(0, 0));
    EXPECT_NEAR(lone.MessageRect.height, 2 * body, 1e-3);
    EXPECT_EQ(lone.DetailRect.height, 0) << room;
  }
}

TEST_F(SurfacesTest, CompactArrangeRetriesWithSmallInsetsAndCentresALoneButton) {
  EmptyState only_message(L"Nothing here", L"");
  only_message.Arrange({0, 0, 400, 300});
  const Rect& c = only_message.ContentRect;
  EXPECT_EQ(c.x, 16);
  EXPECT_EQ(c.y, 8) << "a view under 480 high takes the medium inset";
  EXPECT_NEAR(only_message.MessageRect.y + only_message.MessageRect.height / 2, c.y + c.height / 2, 1e-3);

  EmptyState button_only(L"", L"");
  button_only.SetAction(L"Create", [] {});
  button_only.Arrange({0, 0, 400, 300});
  const Rect& b = button_only.ActionButton()->Bounds();
  EXPECT_NEAR(b.x + b.width / 2, 200, 1e-3);
  EXPECT_NEAR(b.y + b.height / 2, 150, 1e-3);

  EmptyState squeezed(L"one\ntwo\nthree", L"");
  // Three lines plus 9 units. Insets of 8 above and below leave the text 7 units short, so Arrange
  // tries again with 4, which leaves 1 unit to spare.
  squeezed.Arrange({0, 0, 100, 3 * SurfaceLine(1552) + 2 * 4 + 1});
  EXPECT_EQ(squeezed.ContentRect.y, 4) << "retried with the small inset";

  EmptyState square(L"Nothing here", L"");
  square.Arrange({0, 0, 400, 400});
  EXPECT_EQ(square.ContentRect.y, 8) << "the large inset starts at 480 high";

  // With a medium spacing as small as the small one, a narrow but tall view
  // still retries when only its vertical inset was larger.
  Theme tight = CurrentTheme();
  tight.Spacing3 = tight.Spacing2;
  SetTheme(tight);
  std::wstring lines = L"line";
  for (int i = 1; i < 30; ++i) lines += L"\nline";
  // The width 192 is the view's 200 less the small inset of 4 on both sides, the width the texts
  // get after the retry.
  const float tall = SurfaceTextHeight(lines, 1552, 192);
  ASSERT_GE(tall + 9, 480);
  EmptyState deep(lines, L"");
  // The view is at least 480 high and so starts with the large vertical inset, while its
  // horizontal inset already equals the small one. A retry that looked at the horizontal inset
  // alone would be skipped and the text cut. With 4 above and below, 1 unit of the 9 is left over.
  deep.Arrange({0, 0, 200, tall + 9});
  EXPECT_EQ(deep.ContentRect.y, 4);

  const float saved = UiScale();
  SetUiScale(2);
  const Size compact = square.Measure({0, 1e9f, 0, 1e9f});
  // In unbounded room the compact state asks for 240 by 80 at scale 1, doubled here.
  EXPECT_EQ(compact.width, 480);
  EXPECT_EQ(compact.height, 160);
  SetUiScale(saved);
}

TEST_F(SurfacesTest, CardLayoutSitsFortyTwoPercentDownAndMeasuresItsWidth) {
  EmptyState state(L"No tickets", L"Tickets you open appear here.");
  state.CardMode = true;
  state.SetTitle(L"Queue");
  EXPECT_EQ(state.AccessibleName(), L"Queue");
  state.Arrange({0, 0, 1000, 800});
  // A reference, not a copy: after each later Arrange it shows the new card, which the button
  // checks further down depend on.
  const Rect& card = state.ContentRect;
  EXPECT_FLOAT_EQ(card.width, 420);
  EXPECT_FLOAT_EQ(card.x, 290);
  // The free height above and below the card is split 42 to 58, so the card sits slightly above
  // the middle.
  EXPECT_NEAR(card.y, (800 - card.height) * 0.42f, 1e-3);
  EXPECT_FLOAT_EQ(card.height, std::max(state.CardHeight(420), 190.0f));
  EXPECT_FLOAT_EQ(state.MessageRect.y, card.y + 23 + 41) << "below the title line";
  EXPECT_FLOAT_EQ(state.MessageRect.x, card.x + 24);
  EXPECT_GT(state.DetailRect.y, state.MessageRect.y + state.MessageRect.height);

  const std::pair<float, float> widths[] = {{1e9f, 420}, {300, 300}};
  for (const auto& [maximum, width] : widths)
    EXPECT_FLOAT_EQ(state.Measure({0, maximum, 0, 1e9f}).width, width) << maximum;
  // The card's own answer, as a panel deriving from it reads it, lies within
  // the offer too.
  const Size held = state.OnMeasure({0, 300, 0, 100});
  EXPECT_FLOAT_EQ(held.width, 300);
  EXPECT_FLOAT_EQ(held.height, 100) << "the card's height held to the maximum";
  EXPECT_FLOAT_EQ(state.OnMeasure({500, 1e9f, 0, 1e9f}).width, 500) << "raised to the minimum";

  // The card's height: margin, title line, top inset, texts with their gap
  // and the bottom room, or the gap and an explicit button height.
  const float m = 24, inner = 420 - 2 * m;
  const float texts = SurfaceTextHeight(state.Message, 1552, inner) + 8 + SurfaceTextHeight(state.Detail, 1556, inner);
  // From the top: 23 of inset, 41 for the title line, the texts with a gap of 8 between them, then
  // 20 of room and the margin of 24. A short text gives less than 190, and then 190 counts.
  EXPECT_NEAR(state.CardHeight(420), std::max(m + 41 + 23 + texts + 20, 190.0f), 1e-3);
  state.SetAction(L"Open", [] {});
  state.ActionButton()->SetExplicitSize(0, 40);
  // With a button, its gap of 12 and its height of 40 replace the 20 of room below the texts.
  EXPECT_NEAR(state.CardHeight(420), std::max(m + 41 + 23 + texts + 12 + 40, 190.0f), 1e-3);
  // Texts that wrap within the margins lift the card above its least height.
  std::wstring sentence;
  for (int i = 0; i < 12; ++i) sentence += L"Tickets you open appear here. ";
  EmptyState tall(sentence, L"one\ntwo\nthree");
  tall.CardMode = true;
  const float wrapped = SurfaceTextHeight(sentence, 1552, inner);
  ASSERT_GT(wrapped, SurfaceTextHeight(sentence, 1552, 420)) << "more lines within the margins";
  const float tall_texts = wrapped + 8 + SurfaceTextHeight(tall.Detail, 1556, inner);
  // Guards the check that follows: if the texts were short, the least height of 190 would hide an
  // error in the sum.
  ASSERT_GT(m + 23 + tall_texts, 190);
  EXPECT_NEAR(tall.CardHeight(420), m + 23 + tall_texts + 20, 1e-3);
  // A narrow maximum narrows the card and so heightens it; a minimum above
  // the maximum wins.
  EXPECT_FLOAT_EQ(tall.Measure({0, 300, 0, 1e9f}).height, tall.CardHeight(300));
  // The minimum of 350 beats the maximum of 300. The height must be computed from that final
  // width, since the texts wrap differently at 300 and at 350.
  EXPECT_FLOAT_EQ(tall.Measure({350, 300, 0, 1e9f}).height, tall.CardHeight(350));
  tall.SetTitle(L"Queue");
  tall.SetAction(L"Open", [] {});
  tall.ActionButton()->SetExplicitSize(0, 40);
  EXPECT_NEAR(tall.CardHeight(420), m + 41 + 23 + tall_texts + 12 + 40, 1e-3);
  // An explicit size of 0 by 0 gives the button back its own size, so the least width of 156
  // applies again. Centred in the card of 420 it starts 132 from the card's left edge.
  state.ActionButton()->SetExplicitSize(0, 0);
  state.Arrange({0, 0, 1000, 800});
  const Rect& b = state.ActionButton()->Bounds();
  EXPECT_FLOAT_EQ(b.width, 156) << "at least 156 wide";
  EXPECT_FLOAT_EQ(b.x, card.x + (420 - 156) / 2);
  EXPECT_FLOAT_EQ(b.y + b.height, card.y + card.height - m) << "a margin above the card's bottom";

  // Narrow and low views: the card keeps the margins.
  state.ClearAction();
  state.Arrange({0, 0, 300, 800});
  EXPECT_FLOAT_EQ(state.ContentRect.width, 300 - 2 * m);
  state.Arrange({0, 0, 1000, 150});
  EXPECT_FLOAT_EQ(state.ContentRect.height, 150 - 2 * m);
  // The card is 102 high, so 42 percent of the free 48 would put it at about 20; it is moved down
  // to the margin of 24.
  EXPECT_FLOAT_EQ(state.ContentRect.y, m) << "never into the top margin";
  state.Arrange({0, 0, 1000, 40});
  // Here the view is lower than the two margins together. The position is held to the height less
  // one margin, 40 - 24 = 16, and that limit wins over the top margin.
  EXPECT_FLOAT_EQ(state.ContentRect.y, 40 - m) << "no room at all: the bottom-most place";
}

TEST_F(SurfacesTest, CardTextsAreCutToWholeLinesAboveTheButton) {
  const float body = SurfaceLine(1552), small = SurfaceLine(1556), m = 24;
  const std::wstring three_lines = L"one\ntwo\nthree", two_lines = L"four\nfive";
  const float mh = SurfaceTextHeight(three_lines, 1552, 420 - 2 * m);
  struct Case {
    float room;  // between the text top and the text bottom
    bool button;
  };
  const Case cases[] = {{mh + 8 + 2 * small - 3, false}, {1.5f * body, false}, {1.5f * body, true}};
  for (const Case& c : cases) {
    EmptyState state(three_lines, two_lines);
    state.CardMode = true;
    if (c.button) state.SetAction(L"Open", [] {});
    // What lies under the texts: with a button the margin of 24, its height of 34 and the gap of
    // 12, together 70; without one 20.
    const float below = c.button ? m + 34 + 12 : 20;
    // The view's height is computed backwards, so that after both outer margins, the inset of 23
    // and the part below exactly c.room is left for the texts. The next check confirms that the
    // card was really held to that height.
    state.Arrange({0, 0, 1000, c.room + 23 + below + 2 * m});
    ASSERT_NEAR(state.ContentRect.height, c.room + 23 + below, 1e-3);
    const float message = SnapToWholeLines(std::min(c.room, mh), body);
    EXPECT_NEAR(state.MessageRect.height, message, 1e-3) << c.room;
    EXPECT_NEAR(state.MessageRect.y, state.ContentRect.y + 23, 1e-3);
    // The detail gets what the cut message leaves, less the gap of 8, and never a negative height.
    // In the first case it is 3 units short of two lines and so keeps one.
    const float detail = SnapToWholeLines(std::max(c.room - message - 8, 0.0f), small);
    EXPECT_NEAR(state.DetailRect.height, detail, 1e-3) << c.room;
    if (detail > 0) {
      EXPECT_NEAR(state.DetailRect.y, state.MessageRect.y + message + 8, 1e-3);
    }
  }
}

TEST_F(SurfacesTest, ActionsShowOnlyWithLabelAndCallback) {
  EmptyState state(L"Empty", L"");
  EXPECT_EQ(state.Name(), L"EmptyState");
  EXPECT_EQ(state.AccessibleName(), L"Empty");
  EXPECT_TRUE(state.ClipsChildren());
  ASSERT_EQ(state.Children().size(), 1u);
  EXPECT_TRUE(state.ActionButton()->Primary);
  EXPECT_FALSE(state.ActionButton()->IsVisible());
  int clicks = 0;
  // A label without a callback would show a button that does nothing, so the button stays hidden
  // until both are given.
  state.SetAction(L"Open", nullptr);
  EXPECT_FALSE(state.ActionButton()->IsVisible());
  state.SetAction(L"", [&] { ++clicks; });
  EXPECT_FALSE(state.ActionButton()->IsVisible()) << "a callback needs a label";
  state.ClearDirtyFlags(kDirtyAll);
  state.SetAction(L"Open", [&] { ++clicks; });
  // The mask picks out the two flags that matter: a button that appears changes the size the state
  // asks for as well as the placing of its parts. Other flags may be set too.
  EXPECT_EQ(state.DirtyFlags() & (kDirtyMeasure | kDirtyArrange), kDirtyMeasure | kDirtyArrange);
  ASSERT_TRUE(state.ActionButton()->IsVisible());
  EXPECT_EQ(state.ActionButton()->AccessibleName(), L"Open");
  EXPECT_EQ(state.ActionButton()->Label, L"Open");
  EXPECT_EQ(state.ActionButton()->Name(), L"EmptyStateAction");
  state.Arrange({0, 0, 400, 300});
  // A copy, needed below: after ClearAction the cursor is tested at the place where the button
  // used to be.
  const Rect b = state.ActionButton()->Bounds();
  EXPECT_EQ(state.CursorAt({b.x + 1, b.y + 1}, 0), kCursorHand);
  // The right edge itself is already outside the button, so neighbouring areas do not share a
  // column of pixels.
  EXPECT_EQ(state.CursorAt({b.x + b.width, b.y + 1}, 0), 0u);
  state.ActionButton()->Activate();
  EXPECT_EQ(clicks, 1);
  state.ClearDirtyFlags(kDirtyAll);
  state.ClearAction();
  EXPECT_EQ(state.DirtyFlags() & (kDirtyMeasure | kDirtyArrange), kDirtyMeasure | kDirtyArrange);
  EXPECT_FALSE(state.ActionButton()->IsVisible());
  EXPECT_TRUE(state.ActionButton()->Label.empty());
  EXPECT_TRUE(state.ActionButton()->AccessibleName().empty());
  // ClearAction also drops the callback, so nothing captured by it, such as the counter here, is
  // kept or called after the action is gone.
  EXPECT_FALSE(state.ActionButton()->ClickCallback);
  EXPECT_EQ(state.CursorAt({b.x + 1, b.y + 1}, 0), 0u) << "no hand over a hidden button";
}

TEST_F(SurfacesTest, EmptyStateSettersRenameAndReArrangeOnlyOnChange) {
  EmptyState state(L"Empty", L"");
  // Construction leaves flags set; they are cleared so that the check after the two unchanged
  // setters shows just what those setters did.
  state.ClearDirtyFlags(kDirtyAll);
  state.SetTitle(L"");
  state.SetMessage(L"Empty", L"");
  EXPECT_EQ(state.DirtyFlags(), 0u);
  state.SetMessage(L"Empty", L"Add a file");
  EXPECT_EQ(state.Detail, L"Add a file");
  EXPECT_EQ(state.DirtyFlags() & kDirtyArrange, kDirtyArrange);
  state.SetMessage(L"Nothing", L"Add a file");
  EXPECT_EQ(state.AccessibleName(), L"Nothing");
  state.ClearDirtyFlags(kDirtyAll);
  state.SetTitle(L"Inbox");
  EXPECT_EQ(state.AccessibleName(), L"Inbox");
  EXPECT_EQ(state.DirtyFlags() & kDirtyArrange, kDirtyArrange);
  // The name is the title if there is one, otherwise the message. A new message therefore leaves
  // the name alone while a title is set, and clearing the title brings in the current message, not
  // the one from before.
  state.SetMessage(L"Still nothing", L"");
  EXPECT_EQ(state.AccessibleName(), L"Inbox") << "the title names the state";
  state.SetTitle(L"");
  EXPECT_EQ(state.AccessibleName(), L"Still nothing");
}

TEST_F(SurfacesTest, EmptyStatePaintsTheCardTitleOnlyInCardMode) {
  // The rectangles exist only after an arrangement, so painting earlier must draw neither the card
  // nor the title, although card mode and a title are set.
  EmptyState unarranged(L"Nothing yet", L"");
  unarranged.CardMode = true;
  unarranged.Title = L"Inbox";
  unarranged.OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "nothing before the first arrangement";
  for (const bool card : {false, true}) {
    recorder_.ClearForReuse();
    // The painter is not handed to the state, yet the panel drawn by OnPaint arrives in its calls.
    // It must therefore exist before OnPaint runs, and a new one for each round starts with an
    // empty list.
    testing::RecordingChromePainter painter;
    EmptyState state(L"Nothing yet", L"Add one");
    state.Title = L"Inbox";
    state.CardMode = card;
    state.Arrange({0, 0, 600, 500});
    state.OnPaint(renderer_);
    std::vector<std::wstring> texts;
    for (const auto& run : recorder_.TextRuns()) {
      texts.emplace_back(recorder_.TextSpan(run));
      EXPECT_EQ(HorizontalAlignOf(run.flags), TextAlign::Centre) << texts.back();
    }
    const std::vector<std::wstring> expected = card ? std::vector<std::wstring>{L"Inbox", L"Nothing yet", L"Add one"}
                                                    : std::vector<std::wstring>{L"Nothing yet", L"Add one"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(state.AccessibleName(), L"Nothing yet") << "a title assigned directly does not rename";
    // The message takes a different colour on the card (320) than on the bare view (352); the
    // detail keeps 336 in both. The order follows the painting: title, message, detail.
    const std::vector<std::uint32_t> colours =
        card ? std::vector<std::uint32_t>{Packed(272), Packed(320), Packed(336)}
             : std::vector<std::uint32_t>{Packed(352), Packed(336)};
    EXPECT_EQ(TextColours(), colours);
    std::vector<const render::PrimitiveRecord*> runs;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text) runs.push_back(&r);
    if (!card) {
      EXPECT_TRUE(painter.calls.empty());
      continue;
    }
    ASSERT_EQ(painter.calls.size(), 1u);
    const auto& panel = painter.calls[0].args;
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::Panel);
    EXPECT_EQ(Packed(panel.Fill), Packed(16));
    EXPECT_EQ(Packed(panel.Stroke), Packed(144));
    EXPECT_EQ(panel.Radius, ThemeMetricNumber(1656));
    EXPECT_EQ(panel.Elevation, 2);
    const render::TextRunRecord& title = recorder_.TextRuns()[runs[0]->aux];
    EXPECT_EQ(title.size, ThemeMetricNumber(1560));
    EXPECT_NE(title.flags & kTextRunBold, 0);
    // The title line starts at the card's inset of 23, and its middle is 16 further down. The 41
    // reserved for it in the layout leaves 9 between this line and the message.
    EXPECT_NEAR(runs[0]->geometry[1] + runs[0]->geometry[3] / 2, state.ContentRect.y + 23 + 16, 0.5f)
        << "centred in a line 32 high";
  }
}

TEST_F(SurfacesTest, DropAdornerDrawsTallAndShortPillsAndNothingWithoutAMessage) {
  struct Case {
    float height;
    std::uint32_t accepted;
    int outlines;
  };
  // The highlight is the target less 3 DIPs a side; from 52 DIPs high it
  // holds the tall, outlined pill.
  const Case cases[] = {{200, 1, 2}, {40, 0, 1}, {58, 1, 2}, {57, 1, 1}};
  for (const Case& c : cases) {
    recorder_.ClearForReuse();
    FileDropAdorner adorner;
    adorner.Update({10, 10, 300, c.height}, c.accepted, L"Open files");
    ASSERT_TRUE(adorner.IsVisible());
    adorner.OnPaint(renderer_);
    int outlines = 0, icons = 0;
    // Counting stroked rounded rectangles tells the pills apart: the highlight's outline is there
    // in both forms, the tall pill adds a second one, and the short pill has just its fill. A
    // target 58 high leaves a highlight of 52 and gets the tall pill, one of 57 leaves 51 and does
    // not.
    for (const auto& r : recorder_.Records()) {
      outlines += r.kind == render::PrimitiveKind::RoundedRect && (r.flags & render::kRecordStroke) ? 1 : 0;
      icons += r.kind == render::PrimitiveKind::Icon ? 1 : 0;
      if (r.kind == render::PrimitiveKind::RoundedRect && (r.flags & render::kRecordStroke)) {
        EXPECT_EQ(r.color, Packed(c.accepted ? 208 : 480));
      }
    }
    EXPECT_EQ(outlines, c.outlines) << c.height;
    EXPECT_EQ(icons, 1) << c.height;
  }
  recorder_.ClearForReuse();
  FileDropAdorner silent;
  // The fields are set directly, past Update, so that OnPaint's own conditions are tested. The
  // recorder is not cleared between the three paints, so the one check at the end covers them all.
  silent.Target = {0, 0, 500, 500};
  silent.OnPaint(renderer_);
  silent.Target = {0, 0, 500, 0};
  silent.TargetLabel = L"Open files";
  silent.OnPaint(renderer_);
  silent.Target = {0, 0, 0, 500};
  silent.OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "no message, no height or no width: nothing";
  FileDropAdorner flat;
  flat.Update({10, 10, 0, 100}, 1, L"Open files");
  EXPECT_FALSE(flat.IsVisible()) << "a target without width is not shown";
  // Update was not called on this adorner, so it is shown by hand before it is measured.
  silent.SetVisible(true);
  const Size unbounded = silent.Measure({0, 1e9f, 0, 1e9f}), bounded = silent.Measure({0, 300, 0, 200});
  EXPECT_EQ(unbounded.width + unbounded.height, 0);
  EXPECT_EQ(bounded.width, 300);
  EXPECT_EQ(bounded.height, 200) << "it fills the room it is given";
  // The adorner covers the target, so it must let pointer input through to what lies beneath it.
  EXPECT_FALSE(silent.IsHitTestable());
  EXPECT_EQ(silent.AccessibleName(), L"File drop target");
}

TEST_F(SurfacesTest, DropAdornerPlacesItsHighlightPillIconAndMessage) {
  const float inset = ThemeMetricNumber(1580) + ThemeMetricNumber(1572), radius = ThemeMetricNumber(1652);
  // Tall and short pills; a wide target meets the tall pill's cap, a low one
  // an icon cut to the pill's height.
  for (const Rect& target : {Rect{10, 10, 300, 200}, Rect{10, 10, 300, 40}, Rect{10, 10, 600, 200}, Rect{10, 10, 300, 30}}) {
    // A shortcut that suits the four targets here, which are 30, 40 or 200 high; the real limit is
    // a highlight 52 high.
    const bool tall = target.height > 100;
    recorder_.ClearForReuse();
    FileDropAdorner adorner;
    adorner.Update(target, tall ? 1 : 2, L"Open files");
    ASSERT_TRUE(adorner.IsVisible());
    adorner.OnPaint(renderer_);
    const Rect h{target.x + inset, target.y + inset, target.width - 2 * inset, target.height - 2 * inset};
    const float pill_width = std::min(h.width - ThemeMetricNumber(1608), 360.0f);
    // The tall pill is 46 high and centred in the highlight: for the target 200 high, the
    // highlight is 194 high from y 13, so the pill starts at 87. The short pill fills the
    // highlight up to 8 at the sides and 2 above and below: 34 high gives a pill of 30.
    const Rect pill = tall ? Rect{h.x + (h.width - pill_width) / 2, h.y + (h.height - 46) / 2, pill_width, 46}
                           : Rect{h.x + 8, h.y + 2, h.width - 16, h.height - 4};
    const float side = std::min(pill.height - ThemeMetricNumber(1588), ThemeMetricNumber(1604));
    const Rect icon{pill.x + 10, pill.y + (pill.height - side) / 2, side, side};
    const std::uint32_t tone = Packed(208);  // kind 2 counts as accepted too
    struct Shape {
      render::PrimitiveKind kind;
      Rect rect;
      std::uint32_t color;
      float param;  // radius
    };
    using enum render::PrimitiveKind;
    // The expected records stand in paint order, since later ones cover earlier ones: tint,
    // outline, pill, icon, message. A change in the painting order fails here even if all shapes
    // are still drawn.
    std::vector<Shape> expected = {{RoundedRect, h, Packed(WithAlpha(ThemeColorNumber(208), 0.14f)), radius},
                                   {RoundedRect, h, tone, radius},
                                   {RoundedRect, pill, Packed(WithAlpha(ThemeColorNumber(16), 0.96f)), radius}};
    if (tall) expected.push_back({RoundedRect, pill, tone, radius});
    expected.push_back({Icon, icon, tone, 0});
    expected.push_back({Text, {}, Packed(tall ? 320 : 272), 0});
    const auto& records = recorder_.Records();
    ASSERT_EQ(records.size(), expected.size()) << tall;
    // The loop stops before the last record. The message has no expected rectangle in the list;
    // its position, width and colour are checked separately below.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
      EXPECT_EQ(records[i].kind, expected[i].kind) << i;
      EXPECT_EQ(records[i].geometry, (std::array<float, 4>{expected[i].rect.x, expected[i].rect.y, expected[i].rect.width,
                                                           expected[i].rect.height}))
          << tall << " " << i;
      EXPECT_EQ(records[i].color, expected[i].color) << tall << " " << i;
      if (expected[i].kind == RoundedRect) {
        EXPECT_EQ(records[i].param, expected[i].param) << i;
      }
    }
    // For an outline, aux holds the stroke width as a fixed-point number, so the expected width
    // goes through the same conversion.
    EXPECT_EQ(records[1].aux, render::PrimitiveRecorder::ToFixed8(2)) << "the highlight's outline is 2 wide";
    if (tall) {
      EXPECT_EQ(records[3].aux, render::PrimitiveRecorder::ToFixed8(ThemeMetricNumber(1572)));
    }
    EXPECT_EQ(recorder_.IconData(recorder_.IconEntries()[0]), std::string_view(kFolderPlusIcon));
    const auto& text = records.back();
    EXPECT_EQ(text.color, expected.back().color);
    EXPECT_FLOAT_EQ(text.geometry[0], icon.x + side + 8) << "start-aligned after the icon";
    // The message takes the room from 8 after the icon to 18 before the pill's right end, and the
    // ellipsis flag checked below cuts a longer text there.
    EXPECT_FLOAT_EQ(text.geometry[2], pill.x + pill.width - 18 - (icon.x + side + 8)) << "18 short of the pill's end";
    const render::TextRunRecord& run = recorder_.TextRuns()[text.aux];
    EXPECT_EQ(HorizontalAlignOf(run.flags), TextAlign::Start);
    EXPECT_EQ(VerticalAlignOf(run.flags), TextAlign::Centre);
    EXPECT_EQ(run.size, ThemeMetricNumber(1552));
    EXPECT_EQ(run.flags & (kTextRunBold | kTextRunEllipsis),
              kTextRunBold | kTextRunEllipsis);
  }
  recorder_.ClearForReuse();
  FileDropAdorner refused;
  refused.Update({0, 0, 300, 200}, 0, L"Not here");
  refused.OnPaint(renderer_);
  ASSERT_EQ(recorder_.IconEntries().size(), 1u);
  EXPECT_EQ(recorder_.IconData(recorder_.IconEntries()[0]), std::string_view(kDropRefusedIcon));
  // A target too narrow for a pill keeps only its highlight.
  recorder_.ClearForReuse();
  FileDropAdorner narrow;
  narrow.Update({10, 10, 20, 40}, 1, L"Open files");
  narrow.OnPaint(renderer_);
  // The highlight is 14 wide, less than the 16 the short pill leaves free at its sides. The two
  // records are the highlight's fill and its outline; icon and text are dropped with the pill.
  EXPECT_EQ(recorder_.Records().size(), 2u);
}

TEST(FileDropAdorner, IconsParse) {
  for (const char* icon : {kFolderPlusIcon, kDropRefusedIcon}) {
    std::shared_ptr<d2d::SvgDocument> document;
    // A result of 0 or more means success. The document is checked as well, so that a success
    // without a parsed picture fails the test.
    EXPECT_GE(d2d::ParseSvgDocument(icon, {24, 24}, &document), 0);
    EXPECT_TRUE(document);
  }
  // The plus from (12, 10) to (12, 16) and (9, 13) to (15, 13); the cross in
  // a circle of radius 10 about the centre.
  for (const char* part : {"M12 10v6", "M9 13h6"}) EXPECT_TRUE(std::strstr(kFolderPlusIcon, part)) << part;
  for (const char* part : {"cx=\"12\" cy=\"12\" r=\"10\"", "M15 9 9 15", "M9 9l6 6"})
    EXPECT_TRUE(std::strstr(kDropRefusedIcon, part)) << part;
}

TEST_F(SurfacesTest, SettingsGroupShowsTheLabelsThatHaveText) {
  struct Case {
    const wchar_t* title;
    const wchar_t* description;
    bool title_shown, description_shown;
    const wchar_t* name;
  };
  // A label without text is hidden and takes no row. The group is named after its title, or after
  // the description when there is no title.
  const Case cases[] = {{L"Audio", L"", true, false, L"Audio"},
                        {L"", L"Output device", false, true, L"Output device"},
                        {L"", L"", false, false, L""},
                        {L"Audio", L"Output device", true, true, L"Audio"}};
  for (const Case& c : cases) {
    SettingsGroup group(c.title, c.description);
    EXPECT_EQ(group.TitleLabel()->IsVisible(), c.title_shown) << c.name;
    EXPECT_EQ(group.DescriptionLabel()->IsVisible(), c.description_shown) << c.name;
    EXPECT_EQ(group.AccessibleName(), c.name);
  }
  SettingsGroup group(L"Audio", L"");
  group.ClearDirtyFlags(kDirtyAll);
  group.SetTitle(L"Audio");
  EXPECT_EQ(group.DirtyFlags(), 0u) << "an unchanged title changes nothing";
  group.SetDescription(L"Output device");
  EXPECT_TRUE(group.DescriptionLabel()->IsVisible());
  EXPECT_EQ(group.DirtyFlags() & kDirtyMeasure, kDirtyMeasure);
  group.SetTitle(L"");
  EXPECT_EQ(group.AccessibleName(), L"Output device");
  EXPECT_EQ(group.Name(), L"SettingsGroup");
  // A label's text written directly, then the labels updated: the group is
  // named after it and measures again.
  group.SetTitle(L"Audio");
  // Writing the label's field directly bypasses SetTitle, so the group does not learn of it until
  // UpdateLabels reads the labels' texts again. Code that changes a label this way must make that
  // call itself.
  group.TitleLabel()->Text = L"Output";
  group.ClearDirtyFlags(kDirtyAll);
  group.UpdateLabels();
  EXPECT_TRUE(group.TitleLabel()->IsVisible());
  EXPECT_EQ(group.AccessibleName(), L"Output");
  EXPECT_EQ(group.DirtyFlags() & kDirtyMeasure, kDirtyMeasure);

  // Both labels are small; the title in the secondary colour on one line,
  // the description in the tertiary colour, wrapping.
  const std::pair<const Label*, std::pair<int, bool>> labels[] = {{group.TitleLabel().get(), {320, false}},
                                                                   {group.DescriptionLabel().get(), {336, true}}};
  for (const auto& [label, look] : labels) {
    // The style is compared by the theme field it refers to, not by a number, so a label with a
    // fixed size that happens to match today's theme would still fail.
    EXPECT_EQ(label->Style().text_size_selector, ThemeMetricNumberField(1556));
    EXPECT_EQ(Packed(label->ResolvedForeground()), Packed(look.first));
    EXPECT_EQ(label->Wrap, look.second);
  }
  EXPECT_EQ(Packed(group.ResolvedBackground()), Packed(16));
  EXPECT_EQ(Packed(group.ResolvedBorderColor()), Packed(144));
  EXPECT_EQ(group.ResolvedCornerRadius(), ThemeMetricNumber(1652));
  EXPECT_EQ(group.Style().elevation, 2);
}

TEST_F(SurfacesTest, SettingsRowsStackBelowTheLabelsInsideThePadding) {
  auto group = std::make_shared<SettingsGroup>(L"Audio", L"Output device");
  auto row = std::make_shared<Element>();
  row->SetExplicitSize(100, 20);
  group->AddChild(row);
  // Measure must come first: the height passed to Arrange is the desired size it computes, and the
  // labels' heights within it depend on the width of 300.
  group->Measure({0, 300, 0, 1e9f});
  group->Arrange({0, 0, 300, group->DesiredSize().height});
  const Rect& description = group->DescriptionLabel()->Bounds();
  EXPECT_EQ(group->TitleLabel()->Bounds().y, 12 + 1) << "padding theme metric 1592";
  EXPECT_FLOAT_EQ(row->Bounds().y, description.y + description.height + 8) << "spacing theme metric 1588";
  EXPECT_EQ(row->Bounds().x, 12 + 1) << "inside a border of 1";

  // The overlay is the chrome border of the bounds, with the group's radius
  // and raised level.
  recorder_.ClearForReuse();
  PaintChromeBorder(renderer_, group->Bounds(), ThemeMetricNumber(1652), ThemeColorNumber(144),
                    ThemeMetricNumber(1572), 2);
  // A copy, because the recorder is cleared before the overlay is painted. The helper's own
  // drawing serves as the expected result, so the test holds for whatever number of shapes the
  // chrome border consists of.
  const std::vector<render::PrimitiveRecord> border = recorder_.Records();
  ASSERT_FALSE(border.empty());
  recorder_.ClearForReuse();
  group->OnPaintOverlay(renderer_);
  ASSERT_EQ(recorder_.Records().size(), border.size());
  for (std::size_t i = 0; i < border.size(); ++i) {
    EXPECT_EQ(recorder_.Records()[i].geometry, border[i].geometry) << i;
    EXPECT_EQ(recorder_.Records()[i].param, border[i].param) << i;
    EXPECT_EQ(recorder_.Records()[i].color, border[i].color) << i;
  }
  // The colour still comes from the theme while the width is 0, so this checks that the width
  // alone is enough to suppress the overlay.
  group->SetBorderSelectors(ThemeColorNumberField(144), nullptr);
  group->SetBorder(ThemeColorNumber(144), 0);
  recorder_.ClearForReuse();
  group->OnPaintOverlay(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "a border of no width draws no overlay";
  // The opposite case: a width of 1 with a colour of zero alpha. The colour selector is dropped as
  // well, so that the theme's colour does not stand in for the transparent one.
  group->SetBorder({0, 0, 0, 0}, 1);
  group->SetBorderSelectors(nullptr, nullptr);
  recorder_.ClearForReuse();
  group->OnPaintOverlay(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "a transparent border draws no overlay";
}

TEST_F(SurfacesTest, PanelsArePaddedFramedAndClip) {
  auto panel = std::make_shared<Panel>();
  EXPECT_TRUE(panel->ClipsChildren());
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(50, 10);
  panel->AddChild(child);
  panel->Measure({0, 200, 0, 200});
  panel->Arrange({0, 0, 200, 200});
  // The child starts inside both the border of 1 and the padding of 8, so its 50 by 10 box never
  // lies under the frame.
  EXPECT_EQ(child->Bounds().x, 8 + 1) << "padding theme metric 1588 inside a border of 1";
  EXPECT_EQ(Packed(panel->ResolvedBackground()), Packed(48));
  EXPECT_EQ(Packed(panel->ResolvedBorderColor()), Packed(144));
  EXPECT_EQ(panel->ResolvedCornerRadius(), ThemeMetricNumber(1652));
}

}  // namespace
}  // namespace vx::ui
