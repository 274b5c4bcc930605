// The audio meter's level intake, ballistics, clip latching, range, level
// text and accessible name, and the zones of its painted bars.
#include "toolkit/controls/audio_meter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using AudioMeterTest = testing::ControlsTest;

TEST_F(AudioMeterTest, LevelTextNamesChannelsAndClips) {
  struct Case {
    std::vector<float> levels;
    const wchar_t* text;
  };
  // Two channels are called left and right, any other number is counted from 1. Decibels are
  // rounded: 0.46 is about -6.74 dB and reads -7, while 0.999 is about -0.009 dB and reads 0
  // without a minus sign. It is not marked as clipped either, as it stays below 1.
  const Case cases[] = {
      {{}, L"No signal"},
      {{0.5f, 1.0f}, L"Left -6 dB, Right 0 dB clipped"},
      {{0.0f, 0.1f, 1.2f}, L"Channel 1 -60 dB, Channel 2 -20 dB, Channel 3 0 dB clipped"},
      {{NAN}, L"Channel 1 -60 dB"},
      {{0.999f}, L"Channel 1 0 dB"},
      {{0.46f}, L"Channel 1 -7 dB"},
  };
  for (const Case& c : cases) {
    // Clip marks latch, so each case needs a meter of its own.
    AudioMeter meter;
    meter.SetLevels(c.levels);
    EXPECT_EQ(meter.AccessibleLevelText(), c.text);
    EXPECT_EQ(meter.AccessibleName(), std::wstring(L"Audio levels: ") + c.text);
    EXPECT_FALSE(meter.IsAccessibleNameLiteral()) << "the reader translates the whole name";
  }
}

TEST_F(AudioMeterTest, LabelsAreStoredWithTheirLocalisedFlag) {
  AudioMeter meter;
  EXPECT_EQ(meter.AccessibleName(), L"Audio levels: No signal");
  EXPECT_TRUE(meter.ClipsChildren());
  SetLanguage(L"de");
  // The hook adds a star to whatever it translates. Hook and language are both reset before the
  // name is read, so a star in the name can only come from the SetLabel call made while they were
  // in place.
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  meter.SetLabel(L"Bus A", true);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_EQ(meter.AccessibleName(), L"Bus A: No signal*") << "a localised label's levels are translated here";
  EXPECT_TRUE(meter.IsAccessibleNameLiteral());
  // The hook is gone by now, so composing the name again would lose the star; that it stays shows
  // the repeated call left the name alone.
  meter.SetLabel(L"Bus A", true);
  EXPECT_EQ(meter.AccessibleName(), L"Bus A: No signal*") << "the same label again changes nothing";
  // An empty label falls back to the default text and drops the flag, even though true was passed
  // with it.
  meter.SetLabel(L"", true);
  EXPECT_EQ(meter.Label, L"Audio levels");
  EXPECT_FALSE(meter.LabelLocalised) << "the flag is kept only with a label given";
  EXPECT_FALSE(meter.IsAccessibleNameLiteral());
}

TEST_F(AudioMeterTest, RangeIsClampedAndUnchangedRangesChangeNothing) {
  // The range is held between 24 and 120 dB: 10 is raised to 24, and 200 and 500 are lowered to
  // 120.
  const std::pair<int, int> cases[] = {{10, 24}, {500, 120}, {200, 120}, {72, 72}};
  for (const auto& [given, stored] : cases) {
    AudioMeter meter;
    meter.SetRange(given);
    EXPECT_EQ(meter.Range, stored) << given;
  }
  AudioMeter meter;
  meter.SetLevels({0.0f});
  // Setting the level has marked the meter dirty. Clearing the flags first means the next check
  // sees only what SetRangeDb adds, which is nothing for the 60 dB already in force.
  meter.ClearDirtyFlags(kDirtyAll);
  meter.SetRangeDb(60);
  EXPECT_EQ(meter.DirtyFlags(), 0u);
  // The level itself does not change here, yet the name must be composed again, because silence is
  // read out as the bottom of the range.
  meter.SetRangeDb(24);
  EXPECT_EQ(meter.AccessibleName(), L"Audio levels: Channel 1 -24 dB") << "silence reads the new floor";
}

TEST_F(AudioMeterTest, DecibelsAndFractionsStayWithinTheRange) {
  struct Case {
    float amplitude;
    std::int32_t range;
    float decibels, fraction;
  };
  // The fraction is 1 + decibels / range: an amplitude of 0.5 is -6.0206 dB, which in a 24 dB
  // range gives 1 - 0.25086 = 0.74914. Amplitudes above 1 stop at 0 dB, 1e-5 would be -100 dB and
  // stops at the floor, and infinity counts as silence, not as full scale.
  const Case cases[] = {{2.0f, 60, 0, 1},          {1e-5f, 60, -60, 0},   {INFINITY, 60, -60, 0},
                        {-0.5f, 24, -24, 0},        {0.5f, 24, -6.0206f, 0.74914f}};
  for (const Case& c : cases) {
    AudioMeter meter;
    meter.SetRangeDb(c.range);
    EXPECT_NEAR(AmplitudeToDecibels(c.amplitude, c.range), c.decibels, 1e-4) << c.amplitude;
    EXPECT_NEAR(meter.LevelFraction(c.amplitude), c.fraction, 1e-4) << c.amplitude;
  }
}

TEST_F(AudioMeterTest, SetLevelsKeepsEightChannelsClampsAndLatchesClips) {
  AudioMeter meter;
  // The last two of the ten values lie beyond the eight channels and are dropped. The others cover
  // a clip at 1.2, both values that are not finite, and a negative one.
  const std::vector<float> ten = {0.1f, 1.2f, NAN, INFINITY, 0.5f, -0.3f, 0.2f, 0.3f, 0.9f, 0.9f};
  meter.SetLevels(ten);
  ASSERT_EQ(meter.ChannelCount(), 8u);
  EXPECT_FLOAT_EQ(meter.Levels[1], 1.0f);
  EXPECT_TRUE(meter.IsChannelClipped(1));
  EXPECT_FLOAT_EQ(meter.Levels[2], 0.0f) << "NaN counts as silence";
  EXPECT_FLOAT_EQ(meter.Levels[3], 0.0f);
  EXPECT_FLOAT_EQ(meter.Levels[5], 0.0f);
  // Channel 8 is one past the last and answers false, so callers need not check the index first.
  EXPECT_FALSE(meter.IsChannelClipped(8));
  EXPECT_EQ(meter.Holds[0], AudioMeter::kPeakHoldSeconds);
  // A NaN and a negative level are both silence: a peak of 0, held like any other.
  EXPECT_EQ(meter.Holds[2], AudioMeter::kPeakHoldSeconds);
  EXPECT_EQ(meter.Holds[5], AudioMeter::kPeakHoldSeconds);
  EXPECT_FLOAT_EQ(meter.Peaks[5], 0.0f);

  // Ten seconds in all. A level falling 36 dB a second crosses the 60 dB range in under two, so it
  // has reached exactly 0 long before the end.
  for (int i = 0; i < 100; ++i) meter.Advance(0.1);
  EXPECT_TRUE(meter.IsClipping()) << "the clip mark survives the decay";
  EXPECT_FLOAT_EQ(meter.Levels[1], 0.0f);

  meter.SetChannelCount(8);
  EXPECT_TRUE(meter.IsChannelClipped(1)) << "a channel-count reset keeps the latched clips";
  meter.ResetClip();
  EXPECT_FALSE(meter.IsClipping());
  // Resetting the clips must also refresh the name, which would otherwise go on announcing a clip
  // that is no longer shown.
  EXPECT_EQ(meter.AccessibleName().find(L"clipped"), std::wstring::npos);
  meter.ClearLevels();
  EXPECT_EQ(meter.ChannelCount(), 0u);
  EXPECT_EQ(meter.AccessibleLevelText(), L"No signal");
}

TEST_F(AudioMeterTest, SetChannelCountZeroesStateOnlyWhenSomethingDiffers) {
  AudioMeter meter;
  meter.SetChannelCount(20);
  EXPECT_EQ(meter.ChannelCount(), 8u);
  // The meter now has eight channels with nothing in them, so asking for eight again finds no
  // difference and must not cause a repaint.
  meter.ClearDirtyFlags(kDirtyAll);
  meter.SetChannelCount(8);
  EXPECT_EQ(meter.DirtyFlags(), 0u);
  meter.SetLevels({0.5f, 1.0f});
  // The count is the same as before, but the channels hold sound, so levels, peaks and holds still
  // go back to zero. The clip flag set by the 1.0 stays.
  meter.SetChannelCount(2);
  EXPECT_EQ(meter.Levels, (std::vector<float>{0, 0}));
  EXPECT_EQ(meter.Holds, (std::vector<double>{0, 0}));
  EXPECT_TRUE(meter.IsChannelClipped(1)) << "clip flags outlast a channel-count change";
  // Silence starts a hold like any other level, so here only the holds differ from zero. Comparing
  // just levels and peaks would miss them and leave the holds running.
  meter.SetLevels({0.0f, 0.0f});
  meter.SetChannelCount(2);
  EXPECT_EQ(meter.Holds, (std::vector<double>{0, 0})) << "held silence is reset too";
}

TEST_F(AudioMeterTest, LevelsFallAndPeaksHoldThenFall) {
  struct Case {
    const char* name;
    std::vector<double> steps;  // Advance calls after one SetLevels(0.5)
    float level_db;             // before the floor
    float peak_db;
  };
  // About -6.02 dB; the expected values below are counted down from here.
  const float start = AmplitudeToDecibels(0.5f, 60);
  // Levels fall 36 dB a second and stop at -60. Peaks wait 1.5 s and then fall 12 dB a second, so
  // a single step of 2 s uses up the hold and spends the remaining 0.5 s falling 6 dB. Two steps
  // of 1 s must end at the same place, or the picture would depend on the frame rate.
  const Case cases[] = {
      {"a second of hold", {1.0}, start - 36, start},
      {"hold ends inside the step", {2.0}, -60, start - 6},
      {"hold used up in two steps", {1.0, 1.0}, -60, start - 6},
      {"peak falls at 12 dB/s", {1.5, 1.0}, -60, start - 12},
  };
  for (const Case& c : cases) {
    AudioMeter meter;
    meter.SetLevels({0.5f});
    for (const double dt : c.steps) meter.Advance(dt);
    // A level that has gone to 0 converts to the floor of -60, which is what the table expects for
    // it.
    EXPECT_NEAR(AmplitudeToDecibels(meter.Levels[0], 60), c.level_db, 0.01) << c.name;
    EXPECT_NEAR(AmplitudeToDecibels(meter.Peaks[0], 60), c.peak_db, 0.01) << c.name;
  }
  AudioMeter meter;
  meter.SetLevels({0.5f});
  meter.ClearDirtyFlags(kDirtyAll);
  // Steps that are zero, negative or not finite are ignored whole. NaN needs care in such a guard,
  // because every ordered comparison with it is false and a plain test for dt <= 0 lets it
  // through.
  for (const double bad : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) meter.Advance(bad);
  EXPECT_FLOAT_EQ(meter.Levels[0], 0.5f);
  EXPECT_EQ(meter.DirtyFlags(), 0u);
  // Nor does it touch channel vectors a caller wrote directly: holds left
  // short stay short until a step that runs.
  AudioMeter written;
  // Writing the vectors directly leaves Holds empty, a state SetLevels does not produce. The first
  // step that really runs brings Holds up to the two channels.
  written.Levels = written.Peaks = {0.5f, 0.25f};
  for (const double bad : {0.0, static_cast<double>(NAN)}) written.Advance(bad);
  EXPECT_TRUE(written.Holds.empty());
  written.Advance(0.1);
  EXPECT_EQ(written.Holds.size(), 2u);

  // A value equal to the peak renews its hold; a lower one leaves the level.
  AudioMeter held;
  held.SetLevels({0.5f});
  held.Advance(1.0);
  EXPECT_EQ(held.AccessibleName(), L"Audio levels: Channel 1 -42 dB") << "the name follows the fall";
  // After one second the level is down to about -42 dB and 0.5 s of the hold is left. A value
  // equal to the peak starts the full 1.5 s again, so the peak still stands after the next second;
  // without that it would have dropped 6 dB. The 0.25 that follows is below both level and peak
  // and changes neither.
  held.SetLevels({0.5f});
  held.SetLevels({0.25f});
  EXPECT_FLOAT_EQ(held.Levels[0], 0.5f);
  held.Advance(1.0);
  EXPECT_FLOAT_EQ(held.Peaks[0], 0.5f);
}

TEST_F(AudioMeterTest, AFallingAmplitudeRestsOnTheFloorForOneStep) {
  // Ten to the power -3 is -60 dB, the floor as an amplitude. A fall that passes the floor first
  // stops on this value, and the next fall from there gives exactly 0.
  const float floor_value = std::pow(10.0f, -3.0f);
  EXPECT_NEAR(DecayAmplitude(0.5f, 100, 60), floor_value, 1e-7);
  EXPECT_EQ(DecayAmplitude(floor_value, 1, 60), 0.0f);
  EXPECT_EQ(DecayAmplitude(NAN, 1, 60), 0.0f);
  // With a level rate of 0 and no hold left, only the peak moves. Ten seconds at 12 dB would take
  // it 120 dB down, but it stops at the level of 0.1.
  MeterChannel peak_above_level{.level = 0.1f, .peak = 0.2f, .hold = 0};
  EXPECT_TRUE(StepMeterChannel(peak_above_level, 10, {.level_db_per_second = 0, .peak_db_per_second = 12}, 60));
  EXPECT_FLOAT_EQ(peak_above_level.peak, 0.1f) << "never below the level";
  // The result reports whether anything changed, so it has to cover the peak as well: a channel
  // that is already silent still needs painting while its peak comes down.
  MeterChannel silent_with_peak{.level = 0, .peak = 0.5f, .hold = 0};
  EXPECT_TRUE(StepMeterChannel(silent_with_peak, 0.1, {}, 60)) << "a falling peak alone is a change";
  for (const double bad : {-1.0, static_cast<double>(INFINITY)}) {
    MeterChannel channel{.level = 0.5f, .peak = 0.5f, .hold = 0};
    EXPECT_FALSE(StepMeterChannel(channel, bad, {}, 60)) << bad;
    EXPECT_FLOAT_EQ(channel.level, 0.5f) << bad;
  }
}

TEST_F(AudioMeterTest, BarsFillTheThreeZonesAndMarkPeaksAndClips) {
  struct Case {
    float level;
    std::vector<float> zone_widths;  // of a 100-wide bar
  };
  // In the 60 dB range -18 dB fills 1 - 18/60 = 0.7 of the bar. The zones meet at 75 and 90 of
  // 100, that is at -15 and -6 dB, so this level stays inside the first one.
  const float minus18 = std::pow(10.0f, -18.0f / 20);
  const Case cases[] = {{1.0f, {75, 15, 10}}, {minus18, {70}}, {0.0f, {}}};
  for (const Case& c : cases) {
    // The recorder is shared by all cases, so the shapes of the last one have to go first.
    recorder_.ClearForReuse();
    AudioMeter meter;
    meter.SetLevels({c.level});
    meter.Arrange({0, 0, 100, 10});
    meter.OnPaint(renderer_);
    std::vector<float> widths;
    // Filled rectangles as high as the bar are the zones and the clip block. The track is a
    // rounded rectangle and the peak mark a line, so neither is counted.
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.geometry[3] == 10) widths.push_back(r.geometry[2]);
    const bool clipped = c.level >= 1;
    // The clip block is painted after the zones, so it is the last width found and is taken off
    // before the zones are compared.
    if (clipped) {
      ASSERT_FALSE(widths.empty());
      EXPECT_FLOAT_EQ(widths.back(), 10) << "the clip block is as long as the bar is thick";
      widths.pop_back();
    }
    ASSERT_EQ(widths.size(), c.zone_widths.size()) << c.level;
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.zone_widths[i], 1e-3) << c.level;
  }
}

TEST_F(AudioMeterTest, VerticalBarsStandSideBySideAndFillUpwards) {
  struct Shape {
    render::PrimitiveKind kind;
    std::array<float, 4> geometry;
    std::uint32_t color;
  };
  AudioMeter meter;
  meter.Direction = 1;
  meter.ShowScale = true;
  meter.SetLevels({1.0f, 0.0f});
  meter.Arrange({0, 0, 12, 100});
  meter.OnPaint(renderer_);
  std::vector<Shape> shapes;
  int ticks = 0;
  for (const auto& r : recorder_.Records()) {
    // Scale ticks are told from the peak mark, also a line, by their colour. Each is 0.4 × 5 = 2
    // units long.
    if (r.kind == render::PrimitiveKind::Line && r.color == Packed(144)) {
      EXPECT_FLOAT_EQ(std::abs(r.geometry[2] - r.geometry[0]), 2) << "ticks reach 0.4 of a thin bar";
      ++ticks;
    } else {
      shapes.push_back({r.kind, r.geometry, r.color});
    }
  }
  EXPECT_EQ(ticks, 16) << "four marks on both sides of two bars";
  using enum render::PrimitiveKind;
  // Bars 5 wide with a gap of 2; zones from the bottom; the clip block on top.
  const Shape expected[] = {{RoundedRect, {0, 0, 5, 100}, Packed(416)}, {Rect, {0, 25, 5, 75}, Packed(448)},
                            {Rect, {0, 10, 5, 15}, Packed(464)},        {Rect, {0, 0, 5, 10}, Packed(480)},
                            {Line, {0, 0, 5, 0}, Packed(272)},          {Rect, {0, 0, 5, 5}, Packed(480)},
                            {RoundedRect, {7, 0, 5, 100}, Packed(416)}};
  // Shapes are compared by position, so this also fixes the paint order: track, zones from the
  // bottom up, peak line, clip block. The silent second bar paints its track alone. Equal counts
  // are asserted first, because the loop indexes both lists.
  ASSERT_EQ(shapes.size(), std::size(expected));
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i].kind, expected[i].kind) << i;
    EXPECT_EQ(shapes[i].color, expected[i].color) << i;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(shapes[i].geometry[k], expected[i].geometry[k], 1e-3) << i;
  }

  // Bars one unit thick: the clip block is still 2 long and the track's
  // radius half the thickness; a disabled meter takes the faint track.
  recorder_.ClearForReuse();
  AudioMeter thin;
  thin.SetLevels({1.0f, 1.0f, 1.0f});
  thin.SetEnabled(false);
  // Three bars with two gaps of 2 share a height of 5, which leaves (5 - 4) / 3, a third of a
  // unit, unless the gap shrinks; the radius checked below is half of the thickness of 1.
  thin.Arrange({0, 0, 100, 5});
  thin.OnPaint(renderer_);
  int tracks = 0, blocks = 0, scale_lines = 0;
  for (const auto& r : recorder_.Records()) {
    if (r.kind == Line && r.color == Packed(144)) ++scale_lines;
    if (r.kind == RoundedRect) {
      ++tracks;
      EXPECT_EQ(r.color, Packed(432));
      EXPECT_FLOAT_EQ(r.param, 0.5f);
    }
    // The last zone has the same colour as the clip block, so the block is recognised by its
    // place: it starts at 98 and is 2 wide, ending at the bar's end.
    if (r.kind == Rect && r.color == Packed(480) && r.geometry[0] == 98 && r.geometry[2] == 2) ++blocks;
  }
  EXPECT_EQ(tracks, 3);
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(scale_lines, 0) << "no scale unless asked";

  recorder_.ClearForReuse();
  AudioMeter silent;
  silent.Arrange({0, 0, 100, 10});
  silent.OnPaint(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 1u) << "no channels: one empty track";
  EXPECT_EQ(recorder_.RecordAt(0).geometry, (std::array<float, 4>{0, 0, 100, 10}));
}

TEST_F(AudioMeterTest, MeasuresItsLengthUnscaledAndItsThicknessScaled) {
  // The scale is shared by the whole program, so it is saved here and put back at the end for the
  // tests that follow.
  const float saved = UiScale();
  SetUiScale(2);
  for (const std::int32_t direction : {0, 1}) {
    AudioMeter meter;
    meter.Direction = direction;
    // The four numbers are minimum and maximum width, then minimum and maximum height. The huge
    // maximum leaves the meter free to choose its own size.
    const Size size = meter.Measure({0, 1e9f, 0, 1e9f});
    EXPECT_EQ(direction == 1 ? size.height : size.width, 96) << direction;
    EXPECT_EQ(direction == 1 ? size.width : size.height, 36) << direction;
    // The meter's own answer, as a panel deriving from it reads it: explicit
    // sides in place of the defaults, and every side within the offer.
    meter.SetExplicitSize(direction == 1 ? 10.0f : 150.0f, direction == 1 ? 150.0f : 10.0f);
    const Size own = meter.OnMeasure({0, 1e9f, 0, 1e9f});
    EXPECT_EQ(direction == 1 ? own.height : own.width, 150) << direction << ": explicit length";
    EXPECT_EQ(direction == 1 ? own.width : own.height, 10) << direction << ": explicit thickness";
    // Lying flat, the explicit 150 by 10 becomes 50 by 20; upright, 10 by 150 becomes 20 by 100.
    // The offer wins over an explicit size in both directions.
    const Size offered = meter.OnMeasure({20, 50, 20, 100});
    EXPECT_EQ(offered.width, direction == 1 ? 20 : 50) << direction << ": raised to the minimum, held to the maximum";
    EXPECT_EQ(offered.height, direction == 1 ? 100 : 20) << direction;
  }
  SetUiScale(saved);
}

TEST_F(AudioMeterTest, ScaleMarksStayAboveTheFloor) {
  // A shorter range has room for fewer marks: two at 24 dB against four at 60. No levels are set,
  // so the single empty track carries one line for each mark.
  for (const auto& [range, marks] : {std::pair{24, 2}, std::pair{60, 4}}) {
    recorder_.ClearForReuse();
    AudioMeter meter;
    meter.ShowScale = true;
    meter.SetRange(range);
    meter.Arrange({0, 0, 100, 10});
    meter.OnPaint(renderer_);
    int lines = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Line && r.color == Packed(144)) ++lines;
    EXPECT_EQ(lines, marks) << range;
  }
}

}  // namespace
}  // namespace vx::ui
