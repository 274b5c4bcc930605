// Waveforms and spectrograms: columns, sample reduction, the bar threshold,
// the playhead, the sprite, geometry and bar-fill paths, the spectrogram
// colour map and its cache, on an offscreen painter and the recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/d2d/fault.h"
#include "toolkit/foundation/theme/theme.h"
#include "tests/toolkit/painter/shape_test_support.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;


// The recorded outer bars (every other rect record) of a waveform drawn over
// {0, 0, width, 50} (half height 24.5).
std::vector<render::PrimitiveRecord> OuterBars(const std::vector<float>& samples, float width) {
  // A playhead of -1 lies outside the width, so no playhead line is drawn.
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) {
    r.DrawWaveform({0, 0, width, 50}, samples.data(), samples.size(), kRed, kBlack, -1);
  });
  std::vector<render::PrimitiveRecord> outer;
  const auto rects = RecordsOf(run.recorder, PrimitiveKind::Rect);
  // A column records its outer bar and then its inner one, so even indices are outer bars. The
  // step of 2 is right as long as every drawn column has both.
  for (std::size_t i = 0; i < rects.size(); i += 2) outer.push_back(rects[i]);
  return outer;
}

// Inverts the bar height: an amplitude of 0.5 gives 2 * 0.49 * 50 * 0.5 = 24.5, which reads back
// as 0.5. It fits only the 50-high rect of OuterBars, and a bar raised to the one-pixel minimum
// reads as 1 / 49 instead of its sample.
float Amplitude(const render::PrimitiveRecord& outer) { return outer.geometry[3] / (2 * 0.49f * 50); }

TEST(PainterWaveform, OneColumnPerDipEndingAtTheRightEdge) {
  // 10.5 DIPs round up to 11 columns of 10.5 / 11 each, about 0.955, so before widening the last
  // one ends exactly at the right edge. Two bars per column make 22 rects; rects[2] and rects[20]
  // are the outer bars of columns 1 and 10.
  const std::vector<float> samples(11, 0.5f);
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) { r.DrawWaveform({2, 0, 10.5f, 20}, samples.data(), 11, kRed, kBlue, -1); });
  ASSERT_EQ(RecordsOf(run.recorder, PrimitiveKind::RoundedRect).size(), 1u) << "the background";
  EXPECT_FLOAT_EQ(RecordsOf(run.recorder, PrimitiveKind::RoundedRect)[0].param, 4) << "its radius";
  const auto rects = RecordsOf(run.recorder, PrimitiveKind::Rect);
  ASSERT_EQ(rects.size(), 22u);
  const float step = 10.5f / 11;
  EXPECT_FLOAT_EQ(rects[2].geometry[0], 2 + step);
  EXPECT_FLOAT_EQ(rects[2].geometry[2], step + 1) << "one device pixel wider";
  const auto& last = rects[20];
  EXPECT_FLOAT_EQ(last.geometry[0] + last.geometry[2], 2 + 10.5f + 1);
  // The tolerance covers packing to eight bits, where one step is 1 / 255, about 0.004.
  EXPECT_NEAR(render::UnpackColor(rects[0].color).a, 0.4f, 0.003f);
  EXPECT_NEAR(render::UnpackColor(rects[1].color).a, 0.9f, 0.003f);
}

TEST(PainterWaveform, FewSamplesInterpolateAtTheColumnMidpoint) {
  // With fewer samples than columns, a column reads at its midpoint, (column + 0.5) * 3 / 100 in
  // sample units. Column 33 gives 1.005, just past the peak at sample 1, hence 0.9975; column 99
  // gives 2.985, beyond index 2, where no further sample is left to blend with.
  const auto outer = OuterBars({0, 1, 0.5f}, 100);
  ASSERT_EQ(outer.size(), 100u);
  struct Case {
    std::size_t column;
    float amplitude;
  } cases[] = {
      {33, 1 - 0.005f * 0.5f},  // midpoint 1.005 between samples 1 and 2
      {50, 1 - 0.515f * 0.5f},  // midpoint 1.515
      {99, 0.5f},               // past the last sample: the last sample
  };
  for (const Case& c : cases) EXPECT_NEAR(Amplitude(outer[c.column]), c.amplitude, 1e-4f) << c.column;
  // Column 0 reads 0.015, which would make a bar 49 * 0.015 = 0.735 high, so the minimum applies.
  EXPECT_FLOAT_EQ(outer[0].geometry[3], 1) << "0.015 of the half height is less than a pixel";
}

TEST(PainterWaveform, ManySamplesTakeTheColumnMaximum) {
  // 10000 samples over 100 columns put 100 in each, so sample 250 falls in column 2, 5000 in
  // column 50, 7500 in column 75 and 9999 in column 99. Column 50 shows its 0.1 neighbours,
  // because -0.9 is not taken by its magnitude.
  std::vector<float> samples(10000, 0.1f);
  samples[250] = 0.8f;
  samples[9999] = 0.6f;
  samples[5000] = -0.9f;  // negative samples count as 0
  samples[7500] = 1.7f;   // above 1 counts as 1
  const auto outer = OuterBars(samples, 100);
  ASSERT_EQ(outer.size(), 100u);
  EXPECT_NEAR(Amplitude(outer[2]), 0.8f, 1e-5f);
  EXPECT_NEAR(Amplitude(outer[3]), 0.1f, 1e-5f);
  EXPECT_NEAR(Amplitude(outer[50]), 0.1f, 1e-5f);
  EXPECT_NEAR(Amplitude(outer[75]), 1.0f, 1e-5f);
  EXPECT_NEAR(Amplitude(outer[99]), 0.6f, 1e-5f);

  // One sample per column takes that sample, not a blend with the next; a
  // column over one and a half samples reaches into the second.
  const auto one_each = OuterBars({0.2f, 0.8f}, 2);
  ASSERT_EQ(one_each.size(), 2u);
  EXPECT_NEAR(Amplitude(one_each[0]), 0.2f, 1e-5f);
  // Column 0 covers samples 0 to 1.5, so the 0.9 that lies half inside it counts in full.
  const auto halves = OuterBars({0.1f, 0.9f, 0.2f}, 2);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_NEAR(Amplitude(halves[0]), 0.9f, 1e-5f);
}

TEST(PainterWaveform, BarThresholdAndMinimumHeight) {
  // The threshold is strict: 0.002 gives no bar, 0.0021 does. The latter would be 49 * 0.0021,
  // about 0.1 high, and the minimum lifts it to 1.
  EXPECT_TRUE(OuterBars({0.002f}, 1).empty());
  const auto bars = OuterBars({0.0021f}, 1);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_FLOAT_EQ(bars[0].geometry[3], 1);

  // Both bars are at least one device pixel high.
  ShapeRun run;
  // The outer bar's minimum is one pixel in total, the inner one's a pixel on each side of the
  // centre, so in a nearly silent column the inner bar is the taller one.
  const float quiet[] = {0.0021f};
  PaintShapes(run, [&](Renderer& r) { r.DrawWaveform({0, 0, 1, 50}, quiet, 1, kRed, kBlack, -1); });
  const auto rects = RecordsOf(run.recorder, PrimitiveKind::Rect);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[1].geometry[3], 2) << "the inner bar: one pixel each way";
}

TEST(PainterWaveform, PlayheadInsideTheWidthOnly) {
  const float samples[] = {0.5f};
  struct Case {
    float playhead;
    bool drawn;
    float x;
  } cases[] = {{-1, false, 0}, {0, true, 10}, {1, true, 50}, {1.01f, false, 0}, {0.5f, true, 30}};
  // The line stands at the rect's x plus width times playhead, 10 + 40 * 0.5 = 30, and both 0 and
  // 1 count as inside. It runs from the rect's top, 5, to its bottom, 5 + 20 = 25.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playhead);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.DrawWaveform({10, 5, 40, 20}, samples, 1, kRed, kBlue, c.playhead); });
    // RecordsOf drops strokes by default; they are kept here so that the filter cannot hide an
    // unexpected line.
    const auto lines = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
    ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(lines[0].geometry[0], c.x);
    EXPECT_FLOAT_EQ(lines[0].geometry[1], 5);
    EXPECT_FLOAT_EQ(lines[0].geometry[3], 25);
    EXPECT_EQ(lines[0].color, render::PackColor(CurrentTheme().PlotHighlight));
    EXPECT_FLOAT_EQ(lines[0].param, 1.5f) << "its width";
  }
  ShapeRun run;
  // The playhead is in range here, so its absence is due to the missing samples.
  PaintShapes(run, [&](Renderer& r) { r.DrawWaveform({10, 5, 40, 20}, nullptr, 0, kRed, kBlue, 0.5f); });
  EXPECT_TRUE(RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep).empty())
      << "no samples: the background only";
  for (const Rect flat_rect : {Rect{10, 5, 0, 20}, Rect{10, 5, 40, 0}}) {
    ShapeRun flat;
    PaintShapes(flat, [&](Renderer& r) { r.DrawWaveform(flat_rect, samples, 1, kRed, kBlue, 0.5f); });
    EXPECT_TRUE(flat.recorder.Records().empty()) << "no width or height: nothing, not even the background";
  }
}

TEST(PainterWaveform, PeakRangeReduction) {
  // A block holds its lowest value, highest value and rms. The third one lies outside -1 to 1, so
  // results that include it show the clamp.
  const WaveformPeak peaks[] = {{-0.5f, 0.2f, 0.1f}, {-0.1f, 0.9f, 0.4f}, {-2, 3, 0.2f}};
  struct Case {
    float start, end;
    WaveformPeak expected;
  } cases[] = {
      {0, 2, {-0.5f, 0.9f, 0.4f}},            // extremes over blocks 0 and 1
      {0.5f, 3, {-1, 1, 0.4f}},               // clamped extremes over all three
      {0.25f, 0.75f, {-0.3f, 0.55f, 0.25f}},  // midpoint 0.5 between blocks 0 and 1
      {5, 5.5f, {-1, 1, 0.2f}},               // past the end: the last block
      {-3, -2, {-0.5f, 0.2f, 0.1f}},          // before the start: the first block
  };
  // A range over several blocks keeps the lowest min, the highest max and the highest rms. A range
  // narrower than a block blends at its midpoint instead: at 0.5 the min is (-0.5 - 0.1) / 2 =
  // -0.3 and the max (0.2 + 0.9) / 2 = 0.55.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const WaveformPeak p = ReducePeakRange(peaks, 3, c.start, c.end);
    EXPECT_NEAR(p.min, c.expected.min, 1e-6f);
    EXPECT_NEAR(p.max, c.expected.max, 1e-6f);
    EXPECT_NEAR(p.rms, c.expected.rms, 1e-6f);
  }
  // A null array gives a zero peak although the count says 3, so the count alone must not lead to
  // a read.
  const WaveformPeak none = ReducePeakRange(nullptr, 3, 0, 1);
  EXPECT_EQ(none.max, 0);
}

TEST(PainterWaveform, ColumnBars) {
  const Rect rect{0, 10, 20, 100};  // half 49, centre 60
  // The column is 1 wide, with low -0.5, high 0.25 and rms 0.1. The outer bar starts at 60 - 0.25
  // * 49 = 47.75 and is (0.25 + 0.5) * 49 = 36.75 high; the inner one takes the rms both ways, 2 *
  // 0.1 * 49 = 9.8. Widening adds one device pixel to the width.
  const WaveformBars bars = WaveformColumnBars(rect, {4, 1, -0.5f, 0.25f, 0.1f}, 2, BarWidening::On);
  ASSERT_TRUE(bars.has_outer);
  ASSERT_TRUE(bars.has_inner);
  EXPECT_FLOAT_EQ(bars.outer.y, 60 - 0.25f * 49);
  EXPECT_FLOAT_EQ(bars.outer.height, 0.75f * 49);
  EXPECT_FLOAT_EQ(bars.outer.width, 1.5f) << "half a DIP is one pixel at scale 2";
  EXPECT_FLOAT_EQ(bars.inner.height, 2 * 4.9f);
  // High and rms sit exactly on the 0.002 threshold and the low is nearer to zero, so neither bar
  // passes.
  const WaveformBars quiet = WaveformColumnBars(rect, {4, 1, -0.001f, 0.002f, 0.002f}, 1, BarWidening::Off);
  EXPECT_FALSE(quiet.has_outer);
  EXPECT_FALSE(quiet.has_inner);
  // A column without width has no outer bar, however loud it is.
  EXPECT_FALSE(WaveformColumnBars(rect, {4, 0, -1, 1, 1}, 1, BarWidening::Off).has_outer);
  // The outer bar is not mirrored: with a high of 0 it starts at the centre and extends downwards.
  // The inner bar depends on the rms, which is 0 here.
  const WaveformBars below = WaveformColumnBars(rect, {4, 1, -0.5f, 0, 0}, 1, BarWidening::Off);
  ASSERT_TRUE(below.has_outer) << "a negative swing alone is a bar";
  EXPECT_FLOAT_EQ(below.outer.y, 60);
  EXPECT_FLOAT_EQ(below.outer.height, 0.5f * 49);
  EXPECT_FALSE(below.has_inner);
  const WaveformBars above = WaveformColumnBars(rect, {4, 1, 0, 0.5f, 0}, 1, BarWidening::Off);
  ASSERT_TRUE(above.has_outer) << "a positive swing alone is a bar";
  EXPECT_FLOAT_EQ(above.outer.y, 60 - 0.5f * 49);
  EXPECT_FLOAT_EQ(above.outer.height, 0.5f * 49);
  const WaveformBars flat = WaveformColumnBars({0, 10, 20, 0}, {4, 1, -1, 1, 1}, 1, BarWidening::Off);
  EXPECT_FALSE(flat.has_outer || flat.has_inner) << "a rect without height has no bars";
  // An rms of 0.003 passes the threshold without any swing, and its height of 2 * 0.003 * 49 =
  // 0.294 is raised to the minimum.
  const WaveformBars faint = WaveformColumnBars(rect, {4, 1, 0, 0, 0.003f}, 1, BarWidening::Off);
  ASSERT_TRUE(faint.has_inner);
  EXPECT_FLOAT_EQ(faint.inner.height, 2) << "at least a pixel each way";
}

// Ways to draw the same peaks, in the order they are tried: sprites, then cached geometries if the
// sprites fail, then one rectangle per bar if the geometries fail too. BarFills reaches the
// rectangles through a current recorder instead of a failure.
enum class ColumnPath { Sprites, Geometry, FailedGeometry, BarFills };

// Draws 30 equal peaks by the chosen path and returns the pixels. The optional outputs take the
// draw counters, the number of cached geometries and the recorded rects; the last are found under
// BarFills alone, as the other paths run without a recorder.
FrameCapture PeakPicture(ColumnPath path, DrawCounters* counters = nullptr, std::size_t* slots = nullptr,
                         std::vector<render::PrimitiveRecord>* recorded = nullptr) {
  const std::vector<WaveformPeak> peaks(30, WaveformPeak{-0.5f, 0.5f, 0.25f});
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) {
    if (path == ColumnPath::Geometry || path == ColumnPath::FailedGeometry) {
      // A forced result is meant for the next call of its kind, so it is set right before the draw
      // that should meet it.
      d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kAddSprites, d2d::E_OUTOFMEMORY);
    }
    if (path == ColumnPath::FailedGeometry) {
      d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreatePathGeometry, d2d::E_OUTOFMEMORY);
    }
    r.DrawPeakWaveform({4, 4, 30, 30}, peaks.data(), peaks.size(), kRed);
    // Read inside the callback, because the painter is local to PaintShapes and gone once it
    // returns.
    if (slots != nullptr) *slots = r.WaveformGeometryCount();
  }, path == ColumnPath::BarFills ? UseRecorder::Yes : UseRecorder::No);
  if (counters != nullptr) *counters = run.counters;
  if (recorded != nullptr) *recorded = RecordsOf(run.recorder, PrimitiveKind::Rect);
  return run.capture;
}

TEST(PainterWaveform, SpriteAndGeometryPathsMatchTheBarFills) {
  DrawCounters sprite_counts, geometry_counts;
  std::size_t sprite_slots = 0, geometry_slots = 0;
  const FrameCapture sprites = PeakPicture(ColumnPath::Sprites, &sprite_counts, &sprite_slots);
  const FrameCapture geometry = PeakPicture(ColumnPath::Geometry, &geometry_counts, &geometry_slots);
  std::vector<render::PrimitiveRecord> recorded;
  const FrameCapture fills = PeakPicture(ColumnPath::BarFills, nullptr, nullptr, &recorded);
  // Starts at 1, so the 0 expected below must have been written by the run.
  std::size_t failed_slots = 1;
  EXPECT_EQ(PeakPicture(ColumnPath::FailedGeometry, nullptr, &failed_slots).pixels, fills.pixels)
      << "bars that cannot become geometries are filled one by one";
  EXPECT_EQ(failed_slots, 0u);
  ASSERT_EQ(recorded.size(), 60u) << "with a recorder every bar is a rectangle fill";
  EXPECT_NEAR(render::UnpackColor(recorded[0].color).a, 0.4f, 0.003f);
  EXPECT_NEAR(render::UnpackColor(recorded[1].color).a, 0.9f, 0.003f);
  EXPECT_EQ(sprite_counts.rects, 2u) << "one per kind of bar";
  EXPECT_EQ(geometry_counts.rects, 2u);
  EXPECT_EQ(sprite_slots, 0u);
  // Both kinds of bar share one slot.
  EXPECT_EQ(geometry_slots, 1u);
  // Rows away from the bars' fractional edges (the outer bar spans 11.65 to
  // 26.35, the inner one 15.325 to 22.675), where antialiased and aliased
  // edges cannot differ. The bar fills are widened by a pixel, so there the
  // same pixels are lit (uniform peaks give equal neighbouring bars).
  ASSERT_EQ(sprites.pixels.size(), geometry.pixels.size());
  // Row 5 is above the bars, 13 and 24 cross the outer bar alone, 18 crosses both and 30 is below
  // them.
  for (const std::uint32_t y : {5u, 13u, 18u, 24u, 30u}) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const std::size_t at = (std::size_t(y) * 40 + x) * 4;
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(sprites.pixels[at + c], geometry.pixels[at + c], 1) << x << "," << y;
      // Byte 2 of a pixel is red. The check stops before column 34, because the widened last fill
      // reaches one pixel past the rect's right edge.
      if (x >= 4 && x < 34) {
        EXPECT_EQ(sprites.pixels[at + 2] > 0, fills.pixels[at + 2] > 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(sprites.pixels[(19 * 40 + 10) * 4 + 2], sprites.pixels[(8 * 40 + 10) * 4 + 2])
      << "the inner band is stronger than the outer";

  // Under half opacity the sprites light the inner band about half as much.
  const std::vector<WaveformPeak> peaks(30, WaveformPeak{-0.5f, 0.5f, 0.25f});
  ShapeRun faded;
  PaintShapes(faded, [&](Renderer& r) {
    r.PushOpacity(0.5f);
    r.DrawPeakWaveform({4, 4, 30, 30}, peaks.data(), peaks.size(), kRed);
    r.PopOpacity();
  }, UseRecorder::No);
  const int full_red = sprites.pixels[(19 * 40 + 10) * 4 + 2];
  // Halving each alpha does not halve the blend. Source-over, 0.4 under 0.9 covers 1 - 0.6 * 0.1 =
  // 0.94, while 0.2 under 0.45 covers 1 - 0.8 * 0.55 = 0.56, a ratio near 0.6; hence the wide
  // window.
  EXPECT_LT(faded.Pixel(10, 19)[2], full_red * 0.7);
  EXPECT_GT(faded.Pixel(10, 19)[2], full_red * 0.4);
  // The sprites are aliased: row 11, whose centre lies above the outer bar's
  // top edge at 11.65, stays dark, where the antialiased geometry is lit.
  EXPECT_EQ(sprites.pixels[(11 * 40 + 10) * 4 + 2], 0);
  EXPECT_GT(geometry.pixels[(11 * 40 + 10) * 4 + 2], 0);
  // ...and what is drawn after them is antialiased again.
  auto circle_after = [&](bool peaks_first) {
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) {
      if (peaks_first) r.DrawPeakWaveform({4, 4, 30, 30}, peaks.data(), peaks.size(), kRed);
      // The circle spans 35.1 to 39.5, clear of the waveform's rect, which ends at 34, so the two
      // runs differ there only if drawing state leaks out of the waveform. Its off-grid centre
      // gives partly covered edge pixels, which would reveal an aliased mode.
      r.FillCircle({37.3f, 37.3f}, 2.2f, kBlue);
    }, UseRecorder::No);
    return run;
  };
  const ShapeRun alone = circle_after(false), after = circle_after(true);
  for (std::uint32_t y = 34; y < 40; ++y) {
    for (std::uint32_t x = 34; x < 40; ++x) EXPECT_EQ(after.Pixel(x, y), alone.Pixel(x, y)) << x << "," << y;
  }
}

TEST(PainterWaveform, GeometrySlotsAreReusedAndEvicted) {
  const std::vector<WaveformPeak> peaks(4, WaveformPeak{-0.5f, 0.5f, 0.25f});
  // A painter of its own instead of PaintShapes, since the cache has to be followed across two
  // frames and a DPI change.
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(40, 40, 96));
  ASSERT_TRUE(r.BeginFrame());
  auto draw = [&](float width) {
    // Forced anew for every draw: if the sprites succeeded, no geometry would be cached.
    d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kAddSprites, d2d::E_OUTOFMEMORY);
    r.DrawPeakWaveform({0, 0, width, 20}, peaks.data(), peaks.size(), kRed);
  };
  draw(10);
  draw(10);
  EXPECT_EQ(r.WaveformGeometryCount(), 1u);
  // Other peaks over the same rect are other bars.
  const std::vector<WaveformPeak> louder(4, WaveformPeak{-0.9f, 0.9f, 0.5f});
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kAddSprites, d2d::E_OUTOFMEMORY);
  r.DrawPeakWaveform({0, 0, 10, 20}, louder.data(), louder.size(), kRed);
  EXPECT_EQ(r.WaveformGeometryCount(), 2u);
  // So is the same set at another DPI (its bars are a device pixel apart).
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
  r.SetDpi(192);
  ASSERT_TRUE(r.BeginFrame());
  draw(10);
  EXPECT_EQ(r.WaveformGeometryCount(), 3u);
  // Nine new widths, 11 to 19, would bring the count from 3 to 12; the cap of 8 leaves widths 12
  // to 19.
  for (int i = 1; i <= 9; ++i) draw(10 + static_cast<float>(i));
  EXPECT_EQ(r.WaveformGeometryCount(), 8u);
  // The least recently used pair goes first: width 12, the oldest held, is
  // drawn again and stays, and width 20 takes the slot of width 13.
  const std::uint64_t builds = r.WaveformGeometryBuilds();
  draw(12);
  EXPECT_EQ(r.WaveformGeometryBuilds(), builds) << "a hit";
  draw(20);
  EXPECT_EQ(r.WaveformGeometryBuilds(), builds + 1);
  draw(12);
  EXPECT_EQ(r.WaveformGeometryBuilds(), builds + 1) << "still held";
  draw(13);
  EXPECT_EQ(r.WaveformGeometryBuilds(), builds + 2) << "evicted";
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
}

TEST(PainterSpectrogram, ColourMap) {
  struct Case {
    float value;
    std::uint32_t color;
  } cases[] = {
      {0.0f, 0xFF060912u},   // the first stop
      {0.2f, 0xFF0E1C42u},   // exactly the second stop
      {0.1f, 0xFF0A122Au},   // halfway between the first two
      {0.45f, 0xFF085C78u},  // the third stop
      {0.86f, 0xFFF1BE4Au},  // the fifth stop
      {1.0f, 0xFFFFF9D2u},
      {1.7f, 0xFFFFF9D2u},   // treated as 1.0
      {-0.5f, 0xFF060912u},
      {std::nanf(""), 0xFF060912u},
  };
  // Colours between stops are blended per channel: at 0.1 red is halfway between 0x06 and 0x0E,
  // 0x0A, while green falls at 18.5 and is expected as 0x12, which is 18, so rounding it up would
  // fail. NaN has to be caught explicitly or by the order of the clamp, and takes the lowest
  // colour.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SpectrogramColorMap(c.value), c.color);
  }
}

TEST(PainterSpectrogram, ComputedOncePerVersionAndDrawn) {
  const float values[] = {0, 1};
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(40, 40, 96));
  ASSERT_TRUE(r.BeginFrame());
  r.Clear(kBlack);
  // The numbers after the values are grid width, grid height, version and cache key. The second,
  // identical draw finds the image under key 42 and builds nothing.
  r.DrawSpectrogram({0, 0, 20, 10}, values, 2, 1, 1, 42);
  r.DrawSpectrogram({0, 0, 20, 10}, values, 2, 1, 1, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 1u);
  r.DrawSpectrogram({0, 20, 20, 10}, values, 2, 1, 2, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 2u) << "a new version";
  // A 1 x 2 grid has as many cells as a 2 x 1 grid, so comparing cell counts would miss the
  // change.
  r.DrawSpectrogram({0, 20, 20, 10}, values, 1, 2, 2, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 3u) << "another grid size";
  r.DrawSpectrogram({0, 20, 20, 10}, values, 1, 1, 2, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 4u) << "another height alone";
  // The same size and version were already built as the second image; building them again shows
  // that a key keeps just its latest image.
  r.DrawSpectrogram({0, 20, 20, 10}, values, 2, 1, 2, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 5u) << "another width alone";
  // Version 3 is new, so a build would be due if the empty grid did not stop it first.
  r.DrawSpectrogram({0, 20, 20, 10}, values, 0, 1, 3, 42);
  r.DrawSpectrogram({0, 20, 20, 10}, values, 2, 0, 3, 42);
  EXPECT_EQ(r.SpectrogramBuilds(), 5u) << "a grid with no width or no height is not drawn";
  FrameCapture capture;
  ASSERT_TRUE(r.EndFrame(nullptr, &capture));
  // Two cells over 20 pixels have their centres at x = 5 and 15. Pixels 3 and 17 lie outside these
  // and show the pure end colours, 0xFF060912 and 0xFFFFF9D2, read here in B, G, R order; pixel 10
  // is about halfway.
  const std::uint8_t* left = &capture.pixels[(5 * 40 + 3) * 4];
  EXPECT_NEAR(left[0], 0x12, 1);
  EXPECT_NEAR(left[1], 0x09, 1);
  EXPECT_NEAR(left[2], 0x06, 1);
  const std::uint8_t* right = &capture.pixels[(5 * 40 + 17) * 4];
  EXPECT_NEAR(right[2], 0xFF, 1);
  EXPECT_NEAR(right[0], 0xD2, 1);
  const std::uint8_t* middle = &capture.pixels[(5 * 40 + 10) * 4];
  EXPECT_GT(middle[2], 0x40) << "the two cells are blended (linear interpolation)";
  EXPECT_LT(middle[2], 0xE0);
}

TEST(PainterSpectrogram, FollowsTheOpacityAndSkipsAFailedBitmap) {
  const float values[] = {1};
  ShapeRun faded;
  PaintShapes(faded, [&](Renderer& r) {
    r.PushOpacity(0.5f);
    r.DrawSpectrogram({0, 0, 20, 10}, values, 1, 1, 1, 42);
    r.PopOpacity();
  }, UseRecorder::No);
  EXPECT_NEAR(faded.Pixel(10, 5)[2], 0xFF / 2, 3) << "the top stop's red at half opacity over black";

  ShapeRun failed;
  std::uint64_t builds = 0;
  PaintShapes(failed, [&](Renderer& r) {
    // One bitmap creation fails, so the first draw ends after its background. The failure must not
    // be cached: the second draw has the same key, version and size, and would otherwise count as
    // a hit without an image.
    d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
    r.DrawSpectrogram({0, 0, 20, 10}, values, 1, 1, 1, 42);
    r.DrawSpectrogram({0, 20, 20, 10}, values, 1, 1, 1, 42);
    builds = r.SpectrogramBuilds();
  });
  EXPECT_EQ(builds, 2u) << "the failed entry is made again";
  const auto records = failed.recorder.Records();
  ASSERT_EQ(records.size(), 3u) << "the first: its background only; the second: background and outline";
  // Record 1 is the second draw's background, a fill, and record 2 its outline, a stroke.
  EXPECT_FALSE(records[1].flags & render::kRecordStroke);
  EXPECT_TRUE(records[2].flags & render::kRecordStroke);
}

TEST(PainterSpectrogram, KeyZeroDrawsTheBackgroundOnly) {
  const float values[] = {0.5f};
  ShapeRun run;
  std::uint64_t builds = 0;
  PaintShapes(run, [&](Renderer& r) {
    // Key 0 means no image even with usable values, and null values mean none even with a usable
    // key.
    r.DrawSpectrogram({0, 0, 20, 10}, values, 1, 1, 1, 0);
    r.DrawSpectrogram({0, 20, 20, 10}, nullptr, 1, 1, 1, 5);
    builds = r.SpectrogramBuilds();
  });
  EXPECT_EQ(builds, 0u);
  EXPECT_EQ(RecordsOf(run.recorder, PrimitiveKind::RoundedRect).size(), 2u);
  // RecordsOf skips strokes, so the total is compared as well; an outline would raise it.
  EXPECT_EQ(run.recorder.Records().size(), 2u) << "no outline";
  EXPECT_EQ(run.counters.rounded_rects, 2u);
  // The background on the target is the theme's plot background.
  const Color background = CurrentTheme().PlotBackground;
  const auto inside = run.Pixel(10, 5);
  EXPECT_NEAR(inside[2], background.r * 255, 2);
  EXPECT_NEAR(inside[1], background.g * 255, 2);
  EXPECT_NEAR(inside[0], background.b * 255, 2);
  ShapeRun whole;
  // The rect equals the 40 x 40 surface, so the background alone counts as a full-surface fill,
  // even with no values to show.
  PaintShapes(whole, [&](Renderer& r) { r.DrawSpectrogram({0, 0, 40, 40}, nullptr, 0, 0, 1, 0); });
  EXPECT_EQ(whole.counters.full_surface_fills, 1u) << "a spectrogram over the whole surface is audited";

  ShapeRun full;
  PaintShapes(full, [&](Renderer& r) { r.DrawSpectrogram({0, 0, 20, 10}, values, 1, 1, 1, 5); });
  ASSERT_EQ(full.recorder.Records().size(), 2u) << "background and outline (the image is drawn on the target)";
  EXPECT_TRUE(full.recorder.Records()[1].flags & render::kRecordStroke);
  EXPECT_NEAR(render::UnpackColor(full.recorder.Records()[1].color).a, 0.55f, 0.003f);
}

TEST(PainterSpectrogram, WithoutATargetTheImageIsRecordedAndRecomputed) {
  const float values[] = {0.2f, 0.9f};
  // No target is attached and no frame begun, so the image cannot be kept as a bitmap. It goes to
  // the recorder instead, which gets no image record when there is a target.
  Renderer r;
  render::PrimitiveRecorder recorder;
  r.SetCurrentRecorderForTesting(&recorder);
  r.DrawSpectrogram({0, 0, 20, 10}, values, 2, 1, 1, 42);
  r.DrawSpectrogram({0, 0, 20, 10}, values, 2, 1, 1, 42);
  r.SetCurrentRecorderForTesting(nullptr);
  EXPECT_EQ(r.SpectrogramBuilds(), 2u) << "no bitmap is kept, so the pixels are made each time";
  EXPECT_EQ(RecordsOf(recorder, PrimitiveKind::Image).size(), 2u);
  // A background and an outline for each of the two draws; strokes are kept because the outline is
  // one.
  EXPECT_EQ(RecordsOf(recorder, PrimitiveKind::RoundedRect, Strokes::Keep).size(), 4u);
}

}  // namespace
}  // namespace vx::ui
