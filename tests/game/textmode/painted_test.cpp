// Damage-probed frames of the text-mode painter: a Render during the probe
// records nothing and reports as damage only the cells that differ from the
// same Render of the last probed frame.
#include <gtest/gtest.h>

#include <functional>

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

  GridFixture grid{GetParam().look, 6, 3};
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

INSTANTIATE_TEST_SUITE_P(Looks, PaintedGrid,
                         ::testing::Values(DamageCase{Look::Classic, {45, 18, 54, 36}},
                                           DamageCase{Look::Modern, {45, 20, 54, 40}}),
                         [](const auto& info) { return info.param.look == Look::Modern ? "Modern" : "Classic"; });

}  // namespace
}  // namespace Vesk
