// The surfaces: the empty state's compact and card layouts and its action,
// the start-up view's accessible text, progress, sweep and picture, the
// file-drop adorner's painting and icons, the settings group's labels and
// the panel's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d2d/svg.h"
#include "platform/wic/wic.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/controls/controls_fixture.h"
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

float SurfaceLine(int metric) { return TextLineHeight(ThemeMetricNumber(metric), FontBold::No, 0, FontItalic::No); }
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
  }
}

TEST(StartupView, UnchangedProgressChangesNothingAndOnlyTheSweepRepaints) {
  StartupView view(L"Starting", 0);
  // The view stands on the window background (theme colour 0).
  const Color background = view.ResolvedBackground(), window = ThemeColorNumber(0);
  EXPECT_EQ(background.r, window.r);
  EXPECT_EQ(background.g, window.g);
  EXPECT_EQ(background.b, window.b);
  view.ClearDirtyFlags(kDirtyAll);
  view.SetProgress(std::nullopt);
  EXPECT_EQ(view.DirtyFlags(), 0u);
  view.Advance(0.5);
  EXPECT_EQ(view.DirtyFlags(), kDirtyPaint) << "the sweep shows without a value";
  EXPECT_NEAR(view.SweepPhase, 0.36, 1e-9);
  view.Advance(1.0);
  EXPECT_NEAR(view.SweepPhase, 0.08, 1e-9);
  view.SetProgress(1.5f);
  EXPECT_EQ(*view.Progress, 1.0f);
  view.ClearDirtyFlags(kDirtyAll);
  view.SetProgress(1.0f);
  view.Advance(0.2);
  view.Advance(NAN);
  EXPECT_EQ(view.DirtyFlags(), 0u);
}

TEST_F(SurfacesTest, StartupPicturesShrinkToFitAndBrokenOnesGiveWayToTheTitle) {
  testing::RegisterPicture(kSurfaceLargePicture, 2000, 1000);
  testing::RegisterPicture(kSurfaceSmallPicture, 40, 20);
  static const std::uint8_t kNotAPicture[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kSurfaceBrokenPicture, kNotAPicture, sizeof kNotAPicture));
  const float p = 2 * ThemeMetricNumber(1596);
  struct Case {
    std::int32_t id;
    float width;  // of the drawn picture; 0: none, the title instead
  };
  const Case cases[] = {{kSurfaceLargePicture, 1000 - 2 * p}, {kSurfaceSmallPicture, 40}, {kSurfaceBrokenPicture, 0}};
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
      EXPECT_TRUE(texts.empty()) << c.id;
    } else {
      EXPECT_TRUE(widths.empty());
      EXPECT_EQ(texts, (std::vector<std::wstring>{L"Tavrin"}));
    }
  }
}

TEST_F(SurfacesTest, StartupProgressShowsAPercentageAndTheSweepEntersFromTheLeft) {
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
  EXPECT_FLOAT_EQ(segment.geometry[2], 0.26f * 420) << "a quarter and a bit of the bar";
  EXPECT_FLOAT_EQ(segment.geometry[0] + segment.geometry[2], track.geometry[0]) << "phase 0: just left of the bar";
  EXPECT_EQ(recorder_.ClipRects()[segment.clip_id].x, track.geometry[0]);
}

TEST_F(SurfacesTest, CompactLayoutCentresWhatFitsAndCutsWhatDoesNot) {
  const float body = SurfaceLine(1552);
  const std::wstring three_lines = L"one\ntwo\nthree";
  const std::wstring two_lines = L"four\nfive";
  const float mh = SurfaceTextHeight(three_lines, 1552, 200);
  const float dh = SurfaceTextHeight(two_lines, 1556, 200);
  ASSERT_GT(mh, 2.5f * body);

  // Ample room: the column is centred.
  EmptyState fit(three_lines, two_lines);
  fit.Arrange({0, 0, 200, 400});
  EXPECT_TRUE(fit.ArrangeContent(0, 0));
  EXPECT_NEAR(fit.MessageRect.y, (400 - (mh + 6 + dh)) / 2, 1e-3);
  EXPECT_NEAR(fit.DetailRect.y, fit.MessageRect.y + mh + 6, 1e-3);

  // Room for about four lines: the message keeps its lines, the detail gets
  // the whole lines left after the gap, and the column starts at the top.
  EmptyState cut(three_lines, two_lines);
  const float room = mh + 6 + SurfaceLine(1556) + 2;
  cut.Arrange({0, 0, 200, room});
  EXPECT_FALSE(cut.ArrangeContent(0, 0));
  EXPECT_EQ(cut.MessageRect.y, 0);
  EXPECT_NEAR(cut.MessageRect.height, SnapToWholeLines(mh, body), 1e-3);
  EXPECT_NEAR(cut.DetailRect.height, SnapToWholeLines(room - cut.MessageRect.height - 6, SurfaceLine(1556)), 1e-3);
  EXPECT_LT(cut.DetailRect.height, dh);

  // A button with texts that do not fit is pinned to the bottom.
  EmptyState pinned(three_lines, two_lines);
  pinned.SetAction(L"Open", [] {});
  pinned.Arrange({0, 0, 200, 60});
  EXPECT_FALSE(pinned.ArrangeContent(0, 0));
  const Rect& button = pinned.ActionButton()->Bounds();
  EXPECT_FLOAT_EQ(button.y + button.height, 60);
  EXPECT_FLOAT_EQ(button.height, 34);
  EXPECT_GE(button.width, 156);
  EXPECT_LE(pinned.MessageRect.height + pinned.DetailRect.height, 60 - 12 - 34 + 0.01f);

  // Room for a detail line but not a message line: the message is cut away
  // and the detail takes the room without a gap before it.
  const float small = SurfaceLine(1556);
  EmptyState no_message(L"m", L"d");
  no_message.Arrange({0, 0, 200, small + 0.5f});
  ASSERT_LT(small + 0.5f, 0.97f * body);
  EXPECT_FALSE(no_message.ArrangeContent(0, 0));
  EXPECT_EQ(no_message.MessageRect.height, 0);
  EXPECT_EQ(no_message.DetailRect.y, 0);
  EXPECT_NEAR(no_message.DetailRect.height, small, 1e-3);

  EmptyState tiny(L"m", L"d");
  tiny.Arrange({0, 0, 20, 20});
  EXPECT_FALSE(tiny.ArrangeContent(16, 4)) << "bounds within the insets place nothing";
  EXPECT_EQ(tiny.MessageRect.height, 0);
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
  squeezed.Arrange({0, 0, 100, 3 * SurfaceLine(1552) + 2 * 4 + 1});
  EXPECT_EQ(squeezed.ContentRect.y, 4) << "retried with the small inset";
}

TEST_F(SurfacesTest, CardLayoutSitsFortyTwoPercentDownAndMeasuresItsWidth) {
  EmptyState state(L"No tickets", L"Tickets you open appear here.");
  state.CardMode = true;
  state.SetTitle(L"Queue");
  EXPECT_EQ(state.AccessibleName(), L"Queue");
  state.Arrange({0, 0, 1000, 800});
  const Rect& card = state.ContentRect;
  EXPECT_FLOAT_EQ(card.width, 420);
  EXPECT_FLOAT_EQ(card.x, 290);
  EXPECT_NEAR(card.y, (800 - card.height) * 0.42f, 1e-3);
  EXPECT_FLOAT_EQ(card.height, std::max(state.CardHeight(420), 190.0f));
  EXPECT_FLOAT_EQ(state.MessageRect.y, card.y + 23 + 41) << "below the title line";
  EXPECT_FLOAT_EQ(state.MessageRect.x, card.x + 24);
  EXPECT_GT(state.DetailRect.y, state.MessageRect.y + state.MessageRect.height);

  const std::pair<float, float> widths[] = {{1e9f, 420}, {300, 300}};
  for (const auto& [maximum, width] : widths)
    EXPECT_FLOAT_EQ(state.Measure({0, maximum, 0, 1e9f}).width, width) << maximum;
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
  state.SetAction(L"Open", nullptr);
  EXPECT_FALSE(state.ActionButton()->IsVisible());
  state.SetAction(L"Open", [&] { ++clicks; });
  ASSERT_TRUE(state.ActionButton()->IsVisible());
  EXPECT_EQ(state.ActionButton()->AccessibleName(), L"Open");
  EXPECT_EQ(state.ActionButton()->Name(), L"EmptyStateAction");
  state.Arrange({0, 0, 400, 300});
  const Rect b = state.ActionButton()->Bounds();
  EXPECT_EQ(state.CursorAt({b.x + 1, b.y + 1}, 0), kCursorHand);
  EXPECT_EQ(state.CursorAt({b.x + b.width, b.y + 1}, 0), 0u);
  state.ActionButton()->Activate();
  EXPECT_EQ(clicks, 1);
  state.ClearAction();
  EXPECT_FALSE(state.ActionButton()->IsVisible());
  EXPECT_TRUE(state.ActionButton()->Label.empty());
  EXPECT_FALSE(state.ActionButton()->ClickCallback);
}

TEST_F(SurfacesTest, EmptyStatePaintsTheCardTitleOnlyInCardMode) {
  for (const bool card : {false, true}) {
    recorder_.ClearForReuse();
    EmptyState state(L"Nothing yet", L"");
    state.Title = L"Inbox";
    state.CardMode = card;
    state.Arrange({0, 0, 600, 500});
    state.OnPaint(renderer_);
    std::vector<std::wstring> texts;
    for (const auto& run : recorder_.TextRuns()) texts.emplace_back(recorder_.TextSpan(run));
    const std::vector<std::wstring> expected =
        card ? std::vector<std::wstring>{L"Inbox", L"Nothing yet"} : std::vector<std::wstring>{L"Nothing yet"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(state.AccessibleName(), L"Nothing yet") << "a title assigned directly does not rename";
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
  silent.Target = {0, 0, 500, 500};
  silent.OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty());
  EXPECT_FALSE(silent.IsHitTestable());
  EXPECT_EQ(silent.AccessibleName(), L"File drop target");
}

TEST(FileDropAdorner, IconsParse) {
  for (const char* icon : {kFolderPlusIcon, kDropRefusedIcon}) {
    std::shared_ptr<d2d::SvgDocument> document;
    EXPECT_GE(d2d::ParseSvgDocument(icon, {24, 24}, &document), 0);
    EXPECT_TRUE(document);
  }
}

TEST_F(SurfacesTest, SettingsGroupShowsTheLabelsThatHaveText) {
  struct Case {
    const wchar_t* title;
    const wchar_t* description;
    bool title_shown, description_shown;
    const wchar_t* name;
  };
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
  group.SetDescription(L"Output device");
  EXPECT_TRUE(group.DescriptionLabel()->IsVisible());
  group.SetTitle(L"");
  EXPECT_EQ(group.AccessibleName(), L"Output device");
  EXPECT_EQ(group.Name(), L"SettingsGroup");
}

TEST_F(SurfacesTest, SettingsRowsStackBelowTheLabelsInsideThePadding) {
  auto group = std::make_shared<SettingsGroup>(L"Audio", L"Output device");
  auto row = std::make_shared<Element>();
  row->SetExplicitSize(100, 20);
  group->AddChild(row);
  group->Measure({0, 300, 0, 1e9f});
  group->Arrange({0, 0, 300, group->DesiredSize().height});
  const Rect& description = group->DescriptionLabel()->Bounds();
  EXPECT_EQ(group->TitleLabel()->Bounds().y, 12 + 1) << "padding theme metric 1592";
  EXPECT_FLOAT_EQ(row->Bounds().y, description.y + description.height + 8) << "spacing theme metric 1588";
  EXPECT_EQ(row->Bounds().x, 12 + 1) << "inside a border of 1";

  recorder_.ClearForReuse();
  group->OnPaintOverlay(renderer_);
  EXPECT_FALSE(recorder_.Records().empty());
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
  EXPECT_EQ(child->Bounds().x, 8 + 1) << "padding theme metric 1588 inside a border of 1";
  EXPECT_EQ(Packed(panel->ResolvedBackground()), Packed(48));
}

}  // namespace
}  // namespace vx::ui
