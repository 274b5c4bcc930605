// The list view's painting, read back from the recorded primitives and
// chrome requests: row backgrounds, sort marks, texts shortened at the
// start, spanned first cells, drop markers, the shimmer and the measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/system_appearance.h"

namespace vx::ui {
namespace {

class ListPaintTest : public testing::ListViewTest {
 protected:
  void TearDown() override {
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    ListViewTest::TearDown();
  }
  static void ClientAnimations(bool on) {
    detail::SystemAppearance appearance;
    appearance.animations = on;
    detail::SetSystemAppearanceForTesting(appearance);
    RefreshSystemAccessibility();
  }
  // The chrome request that paints row `row`'s background, or null.
  static const testing::RecordingChromePainter::Call* RowBackground(const testing::RecordingChromePainter& painter,
                                                                    int row) {
    for (const auto& call : painter.calls)
      if ((call.kind == ChromeElement::Panel || call.kind == ChromeElement::EditArea) &&
          call.args.Bounds.y == 26 + 28.0f * row && call.args.Bounds.height == 28)
        return &call;
    return nullptr;
  }
  int CountTexts(const std::wstring& text) const {
    const auto texts = DrawnTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  bool HasRect(const Color& colour, float y, float height) const {
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(colour) && r.geometry[1] == y &&
          r.geometry[3] == height)
        return true;
    return false;
  }
};

TEST_F(ListPaintTest, RowBackgroundsFollowSelectionHoverTintZebra) {
  const Theme& theme = CurrentTheme();
  Color zebra = theme.WindowBackground;
  zebra.a = 0.35f;
  const Color tint{0.5f, 0.2f, 0.1f, 0.6f};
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
  };
  for (int hover : {5, 6}) {
    testing::RecordingChromePainter painter;
    auto list = MakeList(100);
    list->rowTint = [&](std::size_t row) { return row >= 3 && row <= 5 ? tint : Color{}; };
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
      ASSERT_EQ(call != nullptr, c.painted) << "row " << c.row;
      if (!call) continue;
      EXPECT_EQ(call->kind, c.kind) << "row " << c.row;
      EXPECT_EQ(Packed(call->args.Fill), Packed(c.fill)) << "row " << c.row;
      EXPECT_EQ(call->args.State, c.state) << "row " << c.row;
    }
  }
}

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
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    const auto texts = DrawnTexts();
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
  auto measure = [&](const std::wstring& t) {
    return renderer_.MeasureText(t, CurrentTheme().FontSize, FontBold::No, 1e6f, 0, FontItalic::No,
                                 Renderer::Literal::No).width;
  };
  EXPECT_LE(measure(*shortened), room);
  EXPECT_GT(measure(L"..." + path.substr(path.size() - (shortened->size() - 3 + 1))), room);
  EXPECT_EQ(CountTexts(L"kick-01.wav"), 1);  // a text that fits is drawn as it is
}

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
  EXPECT_EQ(CountTexts(L"0:42"), 4);
}

TEST_F(ListPaintTest, DropMarkersStayInTheViewport) {
  const Color accent = CurrentTheme().Accent;
  auto list = MakeList(5);
  list->externalDropIndex = 5;
  list->OnPaint(renderer_);
  EXPECT_TRUE(HasRect(accent, 26 + 5 * 28 - 1, 2));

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
}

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
    Color steady = CurrentTheme().Accent;
    steady.a = 0.105f;  // the pulse at phase 0
    EXPECT_EQ(HasRect(steady, 26 + 28, 28), !animations);
    if (animations)
      EXPECT_GT(CountTexts(L"intro.wav"), 1);
    else
      EXPECT_EQ(CountTexts(L"intro.wav"), 1);
    EXPECT_EQ(list->activeRowsAnimating, animations);
  }
}

TEST_F(ListPaintTest, ProgressFillIsLimitedToTheRow) {
  struct Case {
    float progress;
    float width;  // of the fill; 0 none
  };
  const Color colour{0.2f, 0.8f, 0.4f, 1};
  for (const Case& c : {Case{1.7f, 800}, Case{0.5f, 400}, Case{-0.5f, 0}}) {
    auto list = MakeList(1);
    list->rowProgress = [&](std::size_t) {
      ListView::RowProgress p;
      p.progress = c.progress;
      p.color = colour;
      return p;
    };
    recorder_.ClearForReuse();
    list->OnPaint(renderer_);
    Color fill = colour;
    fill.a = 0.16f;
    float drawn = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(fill) && r.geometry[1] == 26) drawn = r.geometry[2];
    EXPECT_FLOAT_EQ(drawn, c.width) << c.progress;
  }
}

TEST_F(ListPaintTest, EmptyListShowsItsTextAndMeasureFollowsTheSpace) {
  auto list = MakeList(0);
  list->SetEmptyText(L"No files");
  list->OnPaint(renderer_);
  EXPECT_EQ(CountTexts(L"No files"), 1);
  EXPECT_EQ(TextColours().back(), Packed(CurrentTheme().TextMuted));

  const Size unbounded = list->OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(unbounded.width, 400 * UiScale());
  EXPECT_EQ(unbounded.height, 300 * UiScale());
  const Size bounded = list->OnMeasure({0, 250, 0, 120});
  EXPECT_EQ(bounded.width, 250);
  EXPECT_EQ(bounded.height, 120);
}

}  // namespace
}  // namespace vx::ui
