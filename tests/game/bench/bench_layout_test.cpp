// The Bench's layout: wide and narrow splits by width and unlock stage, the
// editor width kept for the CARD pane before it shows, the LINE pane's
// height, and the test tabs that stop before the pane's title.
#include <memory>
#include <string>

#include "card/tickets/mission.h"
#include "game/bench/trace_view.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"

namespace Vesk::testing {
namespace {


class BenchLayout : public BenchHost {
 protected:
  Bench& OpenAt(std::int32_t stage) { return OpenAtStage(kLoopback, stage); }
};

struct SplitCase {
  std::int32_t width;
  std::int32_t stage;
  std::uint8_t sidePane;
  bool wide;
  std::int32_t spec;  // pane widths; 0: the pane is empty
  std::int32_t editor;
  std::int32_t card;
  std::int32_t reference;
};

TEST_F(BenchLayout, PaneWidthsFollowTheAreaAndTheStage) {
  Bench& bench = OpenAt(1);
  const SplitCase cases[] = {
      {160, 1, 0, true, 43, 84, 33, 84},
      {200, 1, 0, true, 48, 116, 36, 116},  // both side panes at their widest
      {100, 1, 0, true, 30, 42, 28, 42},
      {99, 1, 0, false, 45, 54, 0, 54},
      {99, 1, 1, false, 0, 54, 45, 54},
      // Before the CARD pane shows the editor has its columns, yet the
      // reference width is the one it will have.
      {160, 0, 0, true, 43, 117, 0, 84},
      // Stage 0 always shows the SPEC pane beside a narrow editor.
      {99, 0, 1, false, 45, 54, 0, 54},
      {60, 1, 0, false, 20, 40, 0, 40},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " columns, stage " + std::to_string(c.stage));
    SetStage(c.stage);
    Stage(bench).sidePane() = c.sidePane;
    Stage(bench).Layout({0, 1, c.width, 48});
    EXPECT_EQ(Stage(bench).wide(), c.wide);
    EXPECT_EQ(Stage(bench).specRect().width, c.spec);
    EXPECT_EQ(Stage(bench).editorRect().width, c.editor);
    EXPECT_EQ(Stage(bench).cardRect().width, c.card);
    EXPECT_EQ(Stage(bench).referenceEditorWidth(), c.reference);
    // The panes sit side by side from the area's left edge, in order.
    const CellRect& first = c.spec > 0 && c.wide ? Stage(bench).specRect() : Stage(bench).editorRect();
    EXPECT_EQ(first.x, 0);
    const std::int32_t secondX = c.wide ? Stage(bench).editorRect().x : (c.spec > 0 ? Stage(bench).specRect() : Stage(bench).cardRect()).x;
    EXPECT_EQ(secondX, c.wide ? c.spec : c.editor);
  }
}

TEST_F(BenchLayout, TheLinePaneTakesItsLanesOrFourRowsInAShortArea) {
  Bench& bench = OpenAt(1);
  const std::int32_t lanes = TraceRowsNeeded(*Stage(bench).mission());
  Stage(bench).Layout({0, 1, 160, 48});
  EXPECT_EQ(Stage(bench).lineRect().height, lanes + 2);
  EXPECT_EQ(Stage(bench).lineRect().y, 1 + 48 - (lanes + 2));
  EXPECT_EQ(Stage(bench).editorRect().height, 48 - (lanes + 2));
  EXPECT_EQ(Stage(bench).lineRect().width, 160);
  for (const std::int32_t height : {14, 12, 6}) {
    Stage(bench).Layout({0, 1, 160, height});
    EXPECT_EQ(Stage(bench).lineRect().height, 4) << height;
    EXPECT_EQ(Stage(bench).specRect().height, height - 4) << height;
  }
}

TEST_F(BenchLayout, TestTabsStopBeforeTheLineTitle) {
  Bench& bench = OpenAt(1);
  for (const auto& [width, tabs] : {std::pair{160, 6}, std::pair{40, 3}, std::pair{42, 4}, std::pair{44, 4}}) {
    Canvas canvas(width, 50);
    Painter painter = canvas.MakePainter();
    bench.Paint(painter);
    ASSERT_EQ(Stage(bench).testTabRects().size(), static_cast<std::size_t>(tabs)) << width;
    const std::string row = canvas.Row(Stage(bench).lineRect().y);
    const std::size_t title = row.find(" LINE ");
    ASSERT_NE(title, std::string::npos) << row;
    const CellRect& last = Stage(bench).testTabRects().back();
    EXPECT_LT(last.x + last.width, static_cast<std::int32_t>(title)) << row;
    EXPECT_EQ(row.substr(2, 3), " 1 ");
    EXPECT_EQ(row.substr(static_cast<std::size_t>(Stage(bench).testTabRects()[1].x), 3), " 2 ");
  }
}

TEST_F(BenchLayout, ATicketWithoutTestsShowsNoTabNotEvenTheFinalInspection) {
  Bench& bench = OpenAt(1);
  const tb::Mission& ticket = *Stage(bench).mission();
  tb::Mission bare = ticket;
  bare.tests.clear();
  Stage(bench).inspectionDeck() = std::make_shared<const tb::Mission>(ticket);
  Stage(bench).inspectionShown() = true;
  Stage(bench).mission() = &bare;
  Canvas canvas(160, 50);
  Painter painter = canvas.MakePainter();
  bench.Paint(painter);
  EXPECT_TRUE(Stage(bench).testTabRects().empty());
  const std::string row = canvas.Row(Stage(bench).lineRect().y);
  EXPECT_EQ(row.find("Final"), std::string::npos) << row;
  Stage(bench).mission() = &ticket;
}

}  // namespace
}  // namespace Vesk::testing
