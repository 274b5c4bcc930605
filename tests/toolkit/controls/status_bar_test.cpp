// The status bar: construction, the setters and the invalidation each one
// asks for, the width rules, the accessible name, arrangement, the painted
// rectangles, status clicks, the cursor and tooltips.
#include "toolkit/controls/status_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/button.h"
#include "toolkit/foundation/theme/theme_numbers.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::At;
using testing::ExpectRect;
using testing::Key;

// A bar of the given width in a headless host, 26 DIPs high.
class StatusBarTest : public testing::ControlsTest {
 protected:
  void Host(std::uint32_t width) {
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(width, 26, 96, nullptr);
    bar_ = std::make_shared<StatusBar>();
    host_->SetRoot(bar_);
    host_->Layout();
  }
  // The invalidation flags that a change asks for.
  template <typename Change>
  std::uint32_t FlagsOf(Change change) {
    bar_->ClearDirtyFlags(kDirtyAll);
    change();
    return bar_->DirtyFlags();
  }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<StatusBar> bar_;
};

TEST_F(StatusBarTest, NewBarShowsIdleAndOwnsHiddenButtons) {
  Host(400);
  EXPECT_EQ(bar_->StatusText(), L"Idle");
  EXPECT_TRUE(bar_->HasStatus());
  EXPECT_EQ(bar_->BadgeWidth(1000), 0.0f);
  ASSERT_EQ(bar_->Children().size(), 2u);
  EXPECT_EQ(bar_->SyncActionButton()->Name(), L"StatusBarSyncAction");
  EXPECT_EQ(bar_->RightActionButton()->Name(), L"StatusBarRightAction");
  EXPECT_FALSE(bar_->SyncActionButton()->IsVisible());
  EXPECT_FALSE(bar_->RightActionButton()->IsVisible());
}

TEST_F(StatusBarTest, WidthRules) {
  Host(400);
  struct Case {
    float w;
    const wchar_t* badge;
    bool status;
    float right, message;
  };
  // "ABCDE" at 11 DIPs in the monospace face is 33 wide: max(33 + 14, 124).
  const Case cases[] = {
      {1000, L"", false, 320, 670},           {600, L"", false, 192, 398},
      {2000, L"", false, 320, 1670},          // the right text stops at 320
      {1000, L"", true, 320, 320},            {1000, L"ABCDE", false, 320 + 8 + 124, 1000 - 452 - 10},
      {300, L"ABCDE", false, 144, 146},       // badge 0.34 w = 102; right capped at 0.48 w
      {1000, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", false, 480, 510},  // capped at 0.48 w
  };
  for (const Case& c : cases) {
    bar_->SetBadge(c.badge, 0, 124);
    bar_->SetStatus(0, false, c.status ? L"Saving" : L"", 0);
    EXPECT_NEAR(bar_->RightPartWidth(c.w), c.right, 0.01) << c.w;
    EXPECT_NEAR(bar_->MessageWidth(c.w), c.message, 0.01) << c.w;
  }
  bar_->SetBadge(L"ABCDE", 0, 124);
  EXPECT_NEAR(bar_->BadgeWidth(1000), 124, 0.01);
  EXPECT_NEAR(bar_->BadgeWidth(300), 102, 0.01);
  bar_->SetBadge(L"ABCDE", 0, 0);
  const float bold_text = MeasureText(L"ABCDE", 11, FontBold::Yes, 1e6f, 0, TextTranslation::Translate,
                                      FontItalic::No).width;
  EXPECT_NEAR(bar_->BadgeWidth(1000), bold_text + 14, 0.01) << "the bold text and its padding";
  bar_->SetBadge(L"ABCDE", 0, 124);
  const float scale = UiScale();
  SetUiScale(2);
  EXPECT_NEAR(bar_->BadgeWidth(2000), 248, 0.01);
  EXPECT_NEAR(bar_->RightPartWidth(2000), 640 + 16 + 248, 0.01);
  SetUiScale(scale);
}

TEST_F(StatusBarTest, SettersAskForTheInvalidationTheyNeed) {
  Host(400);
  EXPECT_EQ(FlagsOf([&] { bar_->SetMessage(L"Ready", false); }), kDirtyPaint);
  EXPECT_EQ(FlagsOf([&] { bar_->SetMessage(L"Ready", false); }), 0u);
  EXPECT_EQ(FlagsOf([&] { bar_->SetLabeledMessage(L"Line ", L"12"); }), kDirtyPaint);
  EXPECT_EQ(bar_->Message(), L"Line 12");
  EXPECT_EQ(FlagsOf([&] { bar_->SetMessage(L"Line 12", false); }), kDirtyPaint);  // clears the label
  EXPECT_EQ(bar_->Label(), L"");
  EXPECT_EQ(FlagsOf([&] { bar_->SetBadge(L"Offline", 0, 124); }), kDirtyArrange | kDirtyPaint);
  EXPECT_EQ(FlagsOf([&] { bar_->SetBadge(L"Online", 0, 124); }), kDirtyPaint);
  EXPECT_EQ(FlagsOf([&] { bar_->SetBadge(L"Online", 0, -5); }), kDirtyArrange | kDirtyPaint);
  EXPECT_EQ(bar_->BadgeMinimumWidth(), 0.0f);
  EXPECT_EQ(FlagsOf([&] { bar_->SetStatus(0.5f, true, L"Saving", 0); }), kDirtyPaint);
  EXPECT_EQ(FlagsOf([&] { bar_->SetStatus(0.5f, true, L"Saving", 0); }), 0u);
  EXPECT_EQ(FlagsOf([&] { bar_->SetRightAction(L"Retry", L"Try again"); }), kDirtyAll);
  EXPECT_TRUE(bar_->RightActionButton()->IsVisible());
  EXPECT_EQ(FlagsOf([&] { bar_->SetRightAction(L"Retry", L"Try again"); }), 0u);
  EXPECT_EQ(FlagsOf([&] { bar_->SetRightAction(L"Retry now", L"Try again"); }), kDirtyAll);  // still shown
  host_->Layout();
  EXPECT_GT(bar_->RightActionWidth(), 0.0f);
  EXPECT_EQ(FlagsOf([&] { bar_->SetRightText(L"3 of 9", true); }), kDirtyPaint);
  EXPECT_EQ(FlagsOf([&] { bar_->SetRightText(L"3 of 9", true); }), 0u);
  bar_->SetSyncAction(L"Sync", true, L"", nullptr);
  EXPECT_EQ(bar_->SyncActionButton()->Element::HelpText({}), L"Sync");
  EXPECT_EQ(bar_->SyncActionButton()->AccessibleName(), L"Sync");
  EXPECT_EQ(FlagsOf([&] { bar_->SetSyncAction(L"Sync", true, L"Synchronise", nullptr); }),
            kDirtyArrange | kDirtyPaint);
  EXPECT_EQ(bar_->SyncActionButton()->Element::HelpText({}), L"Synchronise");
  EXPECT_EQ(FlagsOf([&] { bar_->SetSyncAction(L"Sync", true, L"Synchronise", nullptr); }), 0u);
  EXPECT_EQ(FlagsOf([&] { bar_->SetSyncAction(L"Sync now", true, L"Synchronise", nullptr); }),
            kDirtyArrange | kDirtyPaint);
  EXPECT_EQ(bar_->SyncActionButton()->AccessibleName(), L"Sync now") << "a new label alone applies";
  // The same texts with another visibility still apply it; a null icon is
  // the built-in one, not the last one given.
  bar_->SetSyncAction(L"Sync", false, L"Synchronise", nullptr);
  EXPECT_FALSE(bar_->SyncActionButton()->IsVisible());
  const char* const built_in = bar_->SyncActionButton()->Icon;
  static const char kOther[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"/>";
  bar_->SetSyncAction(L"Sync", true, L"Synchronise", kOther);
  EXPECT_EQ(bar_->SyncActionButton()->Icon, kOther);
  bar_->SetSyncAction(L"Sync", true, L"Synchronise", nullptr);
  EXPECT_EQ(bar_->SyncActionButton()->Icon, built_in);
  EXPECT_EQ(FlagsOf([&] { bar_->SetBadgeHelpText(L"Connection"); }), 0u);
  bar_->SetRightAction(L"", L"");
  EXPECT_FALSE(bar_->RightActionButton()->IsVisible());
  EXPECT_EQ(bar_->RightActionWidth(), 0.0f);
}

TEST_F(StatusBarTest, ProgressIsClampedAndNanCountsAsDone) {
  Host(400);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float cases[][2] = {{-0.5f, 0}, {0.25f, 0.25f}, {7, 1}, {nan, 1}};
  for (const auto& c : cases) {
    bar_->SetStatus(c[0], true, L"Busy", 0);
    EXPECT_EQ(bar_->Progress(), c[1]);
  }
  bar_->SetStatus(0.5f, false, L"", 0);
  EXPECT_FALSE(bar_->HasStatus());
  EXPECT_EQ(bar_->Progress(), 0.5f);
}

TEST_F(StatusBarTest, AccessibleNameJoinsItsParts) {
  Host(400);
  bar_->SetMessage(L"Ready", false);
  bar_->SetBadge(L"Offline", 0, 124);
  bar_->SetRightText(L"12 items", true);
  EXPECT_EQ(bar_->AccessibleName(), L"Ready, Offline, 12 items");
  EXPECT_TRUE(bar_->IsAccessibleNameLiteral());
  bar_->SetMessage(L"", false);
  bar_->SetRightText(L"", false);
  EXPECT_EQ(bar_->AccessibleName(), L"Offline");
  bar_->SetLabeledMessage(L"Line ", L"7");
  EXPECT_EQ(bar_->AccessibleName(), L"Line 7, Offline");
  bar_->SetMessage(L"Done", false);
  EXPECT_EQ(bar_->AccessibleName(), L"Done, Offline");
}

// Literal texts are named as given, the others translated; a labelled message
// is translatable again; a language change renames the bar at its next paint.
TEST_F(StatusBarTest, TheNameFollowsTheLiteralFlagsAndTheLanguage) {
  Host(400);
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  bar_->SetMessage(L"x", true);
  bar_->SetBadge(L"b", 0, 124);
  bar_->SetRightText(L"12", true);
  EXPECT_EQ(bar_->AccessibleName(), L"x, b*, 12");
  bar_->SetLabeledMessage(L"Line", L"");
  EXPECT_EQ(bar_->AccessibleName(), L"Line*, b*, 12");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"#"; });
  SetLanguage(L"fr");
  EXPECT_EQ(bar_->AccessibleName(), L"Line*, b*, 12");
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_EQ(bar_->AccessibleName(), L"Line#, b#, 12");
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

TEST_F(StatusBarTest, TheButtonsCallTheirOwnCallbacks) {
  Host(400);
  int sync = 0, right = 0;
  bar_->onSyncAction = [&sync] { ++sync; };
  bar_->onRightAction = [&right] { ++right; };
  bar_->SyncActionButton()->ClickCallback();
  EXPECT_EQ(sync, 1);
  EXPECT_EQ(right, 0);
  bar_->RightActionButton()->ClickCallback();
  EXPECT_EQ(sync, 1);
  EXPECT_EQ(right, 1);
}

TEST_F(StatusBarTest, SyncActionMovesTheStatusArea) {
  Host(1020);  // inner width 1000
  const Rect plain = bar_->StatusRect();
  ExpectRect(plain, {10, 0, 320, 26});
  bar_->SetSyncAction(L"Sync", true, L"", nullptr);
  host_->Layout();
  ExpectRect(bar_->StatusRect(), {40, 0, 290, 26});
  ExpectRect(bar_->SyncActionButton()->Bounds(), {338, 2, 22, 22});
  bar_->SetStatus(0, false, L"", 0);
  host_->Layout();
  ExpectRect(bar_->StatusRect(), {});
}

TEST_F(StatusBarTest, ClicksCursorAndTooltipsUseThePaintedRectangles) {
  Host(420);
  int clicks = 0;
  bar_->SetStatus(0.5f, true, L"Uploading", 1);
  ASSERT_TRUE(host_->RenderFrame());
  const Rect status = bar_->StatusRect();
  ASSERT_GT(status.width, 0);
  const Point inside{status.x + 2, 13};
  EXPECT_EQ(bar_->CursorAt(inside, 0), 0u);  // no callback yet
  EXPECT_FALSE(bar_->OnPointerUp(At(inside.x, inside.y)));
  bar_->onStatusClick = [&clicks] { ++clicks; };
  EXPECT_EQ(bar_->CursorAt(inside, 0), kCursorHand);
  EXPECT_EQ(bar_->CursorAt({status.x + status.width + 1, 13}, 0), 0u);
  EXPECT_FALSE(bar_->OnPointerUp(At(inside.x, inside.y, 2)));
  EXPECT_TRUE(bar_->OnPointerUp(At(inside.x, inside.y)));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(host_->TooltipTextAt(inside), L"Uploading");
  EXPECT_EQ(host_->TooltipTextAt({status.x + status.width + 1, 13}), L"") << "the status's tooltip only over it";

  bar_->SetStatus(0, false, L"Idle", 0);
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_EQ(host_->TooltipTextAt({bar_->StatusRect().x + 2, 13}), L"");

  // A message wider than its part gives its full text as tooltip.
  const std::wstring long_message(80, L'm');
  bar_->SetMessage(L"ok", true);
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_FALSE(bar_->LeftTextTruncated());
  EXPECT_EQ(host_->TooltipTextAt({15, 13}), L"");  // it fits
  bar_->SetRightText(L"3", true);
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_FALSE(bar_->RightTextTruncated());
  EXPECT_EQ(host_->TooltipTextAt({bar_->RightTextRect().x + bar_->RightTextRect().width - 2, 13}), L"");
  bar_->SetMessage(long_message, true);
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_TRUE(bar_->LeftTextTruncated());
  EXPECT_EQ(host_->TooltipTextAt({15, 13}), long_message);
  EXPECT_EQ(host_->TooltipTextAt({bar_->RightTextRect().x + bar_->RightTextRect().width - 2, 13}), L"")
      << "the message's tooltip only over the message";

  bar_->SetBadge(L"Offline", 1, 124);
  bar_->SetBadgeHelpText(L"No connection");
  host_->Layout();
  ASSERT_TRUE(host_->RenderFrame());
  EXPECT_EQ(host_->TooltipTextAt({405, 13}), L"No connection");
  EXPECT_EQ(host_->TooltipTextAt({15, 13}), long_message) << "the badge's help only over the badge";
  // A badge without help text leaves its column to the bar's own help.
  bar_->SetBadgeHelpText(L"");
  bar_->SetHelpText(L"Connection state");
  EXPECT_EQ(host_->TooltipTextAt({405, 13}), L"Connection state");
  // A truncated right text gives its tooltip only over itself; a busy bar
  // without status text has no status tooltip.
  bar_->SetMessage(L"ok", true);
  bar_->SetRightText(std::wstring(80, L'r'), true);
  bar_->SetStatus(0.5f, true, L"", 0);
  ASSERT_TRUE(host_->RenderFrame());
  ASSERT_TRUE(bar_->RightTextTruncated());
  ASSERT_GT(bar_->StatusRect().width, 0);
  EXPECT_EQ(host_->TooltipTextAt({bar_->StatusRect().x + 2, 13}), L"Connection state");
}

// The right action button: its height raises the bar's, it is cut to 0.4 of
// the inner width and it sits left of the badge column and its gap.
TEST_F(StatusBarTest, TheRightActionSitsLeftOfTheBadgeAndIsCut) {
  Host(420);  // inner 10 .. 410
  bar_->SetRightAction(L"Retry", L"");
  const float control = ThemeMetricNumber(theme_number::kSmallControlSize);
  EXPECT_EQ(bar_->OnMeasure({0, 1e9f, 0, 1e9f}).height, std::max(26.0f, 2 + control));
  bar_->SetBadge(L"Offline", 0, 124);
  host_->Layout();
  const Rect button = bar_->RightActionButton()->Bounds();
  EXPECT_NEAR(button.x + button.width, 410 - bar_->BadgeWidth(400) - 8, 0.01);
  bar_->SetRightAction(std::wstring(80, L'W'), L"");
  host_->Layout();
  EXPECT_NEAR(bar_->RightActionButton()->Bounds().width, 160, 0.01);
}

// The status area's painting: the track stops at 160; an idle bar shows the
// small marker only for the exact text "Idle"; a busy toned message is bold.
TEST_F(StatusBarTest, StatusTrackMarkerAndToneArePainted) {
  Host(1020);
  bar_->Arrange({0, 0, 1020, 26});
  const auto painted = [&] {
    recorder_.ClearForReuse();
    bar_->OnPaint(renderer_);
  };
  // Rounded rectangles of height 6 at the track's row, in order.
  const auto tracks = [&] {
    std::vector<float> widths;
    for (const auto& r : recorder_.Records())
      if (r.kind != render::PrimitiveKind::Text && r.geometry[3] == 6 && r.geometry[1] == 10)
        widths.push_back(r.geometry[2]);
    return widths;
  };
  painted();
  EXPECT_EQ(tracks(), (std::vector<float>{160, 4}));  // the track and the idle marker
  bar_->SetStatus(0, false, L"Saved", 0);
  painted();
  EXPECT_EQ(tracks(), (std::vector<float>{160}));
  for (const std::uint32_t tone : {0u, 1u}) {
    bar_->SetStatus(0.5f, true, L"Uploading", tone);
    painted();
    bool bold = false;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      if (recorder_.TextBuffer().substr(run.first, run.count) == L"Uploading")
        bold = (run.flags & kTextRunBold) != 0;
    }
    EXPECT_EQ(bold, tone != 0) << tone;
  }
  // Only badge tone 1 changes the badge's colours; any other tone paints as 0.
  const auto colours_of = [&](std::uint32_t tone) {
    bar_->SetBadge(L"Offline", tone, 124);
    painted();
    std::vector<std::uint32_t> colours;
    for (const auto& r : recorder_.Records()) colours.push_back(r.color);
    return colours;
  };
  const std::vector<std::uint32_t> plain = colours_of(0);
  EXPECT_NE(colours_of(1), plain);
  EXPECT_EQ(colours_of(2), plain);
}

TEST_F(StatusBarTest, MeasuresAStripOf26) {
  Host(400);
  const Size unbounded = bar_->OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(unbounded.width, 200);
  EXPECT_EQ(unbounded.height, 26);
  const Size bounded = bar_->OnMeasure({0, 500, 30, 100});
  EXPECT_EQ(bounded.width, 500);
  EXPECT_EQ(bounded.height, 30);
  // The root's bottom inset counts only for a bar that uses the root insets.
  bar_->SetRootInsets({0, 0, 0, 12});
  EXPECT_EQ(bar_->OnMeasure({0, 1e9f, 0, 1e9f}).height, 26);
  bar_->SetUsesRootInsets(true);
  EXPECT_EQ(bar_->OnMeasure({0, 1e9f, 0, 1e9f}).height, 38);
}

}  // namespace
}  // namespace vx::ui
