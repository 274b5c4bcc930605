// Damage-probed frames of the text-mode painter: a Render during the probe
// records nothing and reports as damage only the cells that differ from the
// same Render of the last probed frame; a frame whose revision did not change
// keeps the last frame's cells without writing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/textmode/painter.h"
#include "tests/game/textmode/grid_fixture.h"
#include "tests/game/textmode/recording_fixture.h"
#include "toolkit/painter/frame_damage.h"

namespace Vesk {
namespace {

using testing::GridFixture;
using testing::kBlue;
using testing::kRed;
using testing::kWhite;
using testing::Style;
using vx::ui::FrameChange;
using vx::ui::FrameDamage;
using vx::ui::PixelRect;

struct DamageCase {
  Look look;
  PixelRect cellFiveOne;  // the device pixels of cell (5, 1)
};

class PaintedGrid : public testing::RecordingTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // One frame as a damage-tracked window paints it: the probe, then the
  // drawing when something changed. probeRecords gets what the probe's
  // Render recorded.
  FrameDamage Frame(const std::function<void(Painter&)>& write, std::size_t* probeRecords) {
    EXPECT_TRUE(renderer.BeginFrame());
    renderer.BeginDamageProbe({0, 0, 0, 1});
    recorder.ClearForReuse();
    renderer.SetCurrentRecorderForTesting(&recorder);
    Paint(write);
    *probeRecords = recorder.Records().size();
    const FrameDamage damage = renderer.EndDamageProbe();
    if (damage.change == FrameChange::None) {
      renderer.EndUnchangedFrame();
      return damage;
    }
    Paint(write);
    EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
    return damage;
  }
  void Paint(const std::function<void(Painter&)>& write) {
    grid.grid.Clear();
    Painter p = grid.MakePainter(&renderer);
    write(p);
    p.Render();
  }

  GridFixture grid{GetParam().look, 6, 5};
};

void Screen(Painter& p) {
  p.FillRect({0, 0, 6, 3}, Style(kWhite, kBlue), U' ');
  p.PutText(0, 1, "Ready", Style(kWhite, kBlue));
}

TEST_P(PaintedGrid, TheSameGridAgainRecordsNothingAndChangesNothing) {
  std::size_t records = 0;
  EXPECT_EQ(Frame(Screen, &records).change, FrameChange::Whole);
  EXPECT_EQ(Frame(Screen, &records).change, FrameChange::None);
  EXPECT_EQ(records, 0u);
}

TEST_P(PaintedGrid, OneChangedCellDamagesExactlyItsRectangle) {
  std::size_t records = 0;
  Frame(Screen, &records);
  const FrameDamage damage = Frame(
      [](Painter& p) {
        Screen(p);
        p.PutCell(5, 1, U'!', Style(kRed, kBlue));
      },
      &records);
  EXPECT_EQ(records, 0u);
  ASSERT_EQ(damage.change, FrameChange::Region);
  EXPECT_EQ(damage.region, GetParam().cellFiveOne);
  // Back as it was: the same cell again.
  EXPECT_EQ(Frame(Screen, &records).region, GetParam().cellFiveOne);
}

// Five rows of text, one of them changed by `mark`.
void Rows(Painter& p, char32_t mark) {
  p.FillRect({0, 0, 6, 5}, Style(kWhite, kBlue), U' ');
  for (std::int32_t row = 0; row < 5; ++row) p.PutText(0, row, "Row", Style(kWhite, kBlue));
  p.PutCell(5, 3, mark, Style(kRed, kBlue));
}

TEST_P(PaintedGrid, ADamagedRegionRasterisesOnlyTheRowsReachingItAndDrawsTheSamePixels) {
  std::size_t records = 0;
  Frame([](Painter& p) { Rows(p, U'_'); }, &records);
  const auto caretOff = [](Painter& p) { Rows(p, U' '); };
  // The drawing of the next frame: only the changed cell's row and the
  // rows next to it (a glyph may overhang its row).
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.BeginDamageProbe({0, 0, 0, 1});
  Paint(caretOff);
  ASSERT_EQ(renderer.EndDamageProbe().change, FrameChange::Region);
  recorder.ClearForReuse();
  Paint(caretOff);
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  const float rowTwo = grid.grid.RowTop(2);
  const float rowFive = grid.grid.RowTop(5);
  ASSERT_FALSE(Primitives().empty());
  for (const testing::Primitive& drawn : Primitives()) {
    EXPECT_GE(drawn.y, rowTwo - 0.01f) << "a row above the damage was drawn";
    EXPECT_LT(drawn.y, rowFive) << "a row below the grid was drawn";
  }
  std::vector<std::uint8_t> partly, whole;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(renderer.ReadbackPixels(&partly, &width, &height));
  // The same grid drawn whole.
  renderer.ForgetPresentedFrame();
  ASSERT_EQ(Frame(caretOff, &records).change, FrameChange::Whole);
  ASSERT_TRUE(renderer.ReadbackPixels(&whole, &width, &height));
  EXPECT_TRUE(partly == whole);
}

// A screen that keeps a revision of what it shows: frames drawn as the
// shell draws them, its cell writes left out when the keeper says so.
class KeptGrid : public PaintedGrid {
 protected:
  // One frame; wrote tells whether the screen wrote its cells in the probe.
  FrameChange KeptFrame(std::uint64_t revision, const std::function<void(Painter&)>& write, bool* wrote) {
    EXPECT_TRUE(renderer.BeginFrame());
    renderer.BeginDamageProbe({0, 0, 0, 1});
    *wrote = WriteUnlessKept(revision, write);
    const FrameDamage damage = renderer.EndDamageProbe();
    lastUnchanged = damage.change == FrameChange::None;
    if (lastUnchanged) {
      renderer.EndUnchangedFrame();
      return damage.change;
    }
    EXPECT_TRUE(WriteUnlessKept(revision, write)) << "a frame that draws writes its cells";
    EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
    return damage.change;
  }
  bool WriteUnlessKept(std::uint64_t revision, const std::function<void(Painter&)>& write) {
    if (keeper.Keep(renderer, lastUnchanged, revision)) return false;
    Paint(write);
    return true;
  }

  CellKeeper keeper;
  bool lastUnchanged = false;
};

TEST_P(KeptGrid, TheSameRevisionKeepsTheCellsOnceAFrameHasShownThemUnchanged) {
  bool wrote = false;
  EXPECT_EQ(KeptFrame(1, Screen, &wrote), FrameChange::Whole);
  EXPECT_TRUE(wrote);
  // The frame after a drawn one writes again: painting may have changed
  // what the screen shows next.
  EXPECT_EQ(KeptFrame(1, Screen, &wrote), FrameChange::None);
  EXPECT_TRUE(wrote);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(KeptFrame(1, Screen, &wrote), FrameChange::None);
    EXPECT_FALSE(wrote) << "frame " << frame;
  }
}

TEST_P(KeptGrid, ANewRevisionWritesAndItsChangedCellIsTheDamage) {
  bool wrote = false;
  for (int frame = 0; frame < 3; ++frame) KeptFrame(1, Screen, &wrote);
  ASSERT_FALSE(wrote);
  const auto changed = [](Painter& p) {
    Screen(p);
    p.PutCell(5, 1, U'!', Style(kRed, kBlue));
  };
  EXPECT_EQ(KeptFrame(2, changed, &wrote), FrameChange::Region);
  EXPECT_TRUE(wrote);
  // After the kept frames the grid still compares with the last one written.
  EXPECT_EQ(KeptFrame(2, changed, &wrote), FrameChange::None);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(KeptFrame(2, changed, &wrote), FrameChange::None);
  EXPECT_FALSE(wrote);
}

TEST_P(KeptGrid, OutsideADamageProbeTheCellsAreAlwaysWritten) {
  bool wrote = false;
  for (int frame = 0; frame < 3; ++frame) KeptFrame(1, Screen, &wrote);
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_FALSE(keeper.Keep(renderer, true, 1));
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Looks, KeptGrid,
                         ::testing::Values(DamageCase{Look::Classic, {45, 18, 54, 36}},
                                           DamageCase{Look::Modern, {45, 20, 54, 40}}),
                         [](const auto& info) { return info.param.look == Look::Modern ? "Modern" : "Classic"; });

INSTANTIATE_TEST_SUITE_P(Looks, PaintedGrid,
                         ::testing::Values(DamageCase{Look::Classic, {45, 18, 54, 36}},
                                           DamageCase{Look::Modern, {45, 20, 54, 40}}),
                         [](const auto& info) { return info.param.look == Look::Modern ? "Modern" : "Classic"; });

}  // namespace
}  // namespace Vesk
