// Frame statistics and the metrics file: percentiles and hit rates, the
// recording of frames into the rings, the reset, the file's exact text and
// where the window writes it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/window/frame_statistics.h"

namespace vx::ui {
namespace {

using testing::RecordingElement;
using testing::kMs;
using testing::WindowFixture;

// Stamps of a frame whose stages took the given milliseconds.
FrameStamps Stamps(double layout, double begin, double paint, double end) {
  // Each stamp adds its stage to the stamp before it, so differences between neighbours give the
  // arguments back: Stamps(1, 2, 3, 4) starts at 1000 ms and continues at 1001, 1003, 1006 and
  // 1010 ms.
  FrameStamps s;
  s.start = 1000 * kMs;
  s.laid_out = s.start + static_cast<std::int64_t>(layout * kMs);
  s.begun = s.laid_out + static_cast<std::int64_t>(begin * kMs);
  s.painted = s.begun + static_cast<std::int64_t>(paint * kMs);
  s.ended = s.painted + static_cast<std::int64_t>(end * kMs);
  return s;
}

// The expected indices equal p * (n - 1) rounded to the nearest, halves up. For n = 512 the p95 is
// 0.95 * 511 = 485.45, so 485, and the p99 is 505.89, so 506; for n = 2 the p50 is 0.5, so 1.
TEST(FrameStatisticsTest, PercentileIndicesFollowTheRoundingRule) {
  struct Case {
    std::uint64_t n;
    double p50, p95, p99;
  };
  // Ring slot i holds the value i, so each percentile is its index.
  const Case cases[] = {{1, 0, 0, 0}, {2, 1, 1, 1}, {10, 5, 9, 9}, {512, 256, 485, 506}};
  SampleRing ring{};
  for (std::size_t i = 0; i < ring.size(); ++i) ring[ring.size() - 1 - i] = static_cast<double>(i);
  for (const Case& c : cases) {
    // The slots past n stay zero. A summary that sorted the whole ring would pull those zeros in,
    // and for n = 10 its p50 would be 0 instead of 5.
    SampleRing slots{};
    // The first n slots, unsorted, hold 0..n-1.
    for (std::uint64_t i = 0; i < c.n; ++i) slots[i] = static_cast<double>(c.n - 1 - i);
    SampleSummary s = SummarizeRing(slots, c.n);
    EXPECT_EQ(s.count, c.n);
    EXPECT_EQ(s.p50, c.p50) << c.n;
    EXPECT_EQ(s.p95, c.p95) << c.n;
    EXPECT_EQ(s.p99, c.p99) << c.n;
    EXPECT_EQ(s.max, static_cast<double>(c.n - 1)) << c.n;
  }
  SampleSummary none = SummarizeRing(ring, 0);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.max, 0);
  // 1.5 * 2 gives index 3, while the last index is 2, so the index has to be clamped.
  EXPECT_EQ(PercentileOfSorted({2.0, 4.0, 8.0}, 1.5), 8.0) << "an index past the end takes the last";
}

// The second argument is the total, not the misses: 3 of 4 gives 0.75. The -1 keeps "nothing
// counted yet" apart from a true rate of 0.
TEST(FrameStatisticsTest, HitRateIsMinusOneWithoutData) {
  EXPECT_EQ(HitRate(0, 0), -1.0);
  EXPECT_EQ(HitRate(3, 4), 0.75);
  EXPECT_EQ(HitRate(0, 5), 0.0);
}

TEST(FrameStatisticsTest, RecordingFillsTheRingsAndWrapsAfter512Frames) {
  FrameStatistics s;
  // With a present of 1 ms each frame records 2 + 3 + 4 - 1 = 8 ms of frame time and 4 - 1 = 3 ms
  // of end work; the 1 ms of layout is in neither. Exactly 512 frames fill the ring, so the next
  // index is back at 0.
  for (int i = 0; i < 512; ++i) s.RecordFrame(Stamps(1, 2, 3, 4), 1.0);
  EXPECT_EQ(s.sample_count, 512u);
  EXPECT_EQ(s.next_index, 0u);
  EXPECT_EQ(s.frame_time[0], 8.0) << "begin + paint + end - present";
  EXPECT_EQ(s.present_wait[0], 1.0);
  EXPECT_EQ(s.paint_time[0], 3.0);
  EXPECT_EQ(s.end_work[0], 3.0);

  s.RecordFrame(Stamps(1, 2, 5, 4), 1.0);
  EXPECT_EQ(s.sample_count, 512u);
  EXPECT_EQ(s.next_index, 1u);
  EXPECT_EQ(s.paint_time[0], 5.0) << "the 513th frame overwrites slot 0";
  EXPECT_EQ(s.paint_time[1], 3.0);
  EXPECT_EQ(s.frames_rendered, 513u);
  EXPECT_EQ(s.stage_frames, 513u);
  // The sums cover every recorded frame, not just those still in the ring: the paint sum is 1541
  // although slot 0 has lost its first value.
  EXPECT_DOUBLE_EQ(s.paint_sum, 512 * 3.0 + 5.0);
  EXPECT_DOUBLE_EQ(s.begin_sum, 513 * 2.0);
  EXPECT_DOUBLE_EQ(s.end_sum, 513 * 4.0) << "the end stage keeps its present";
  EXPECT_EQ(s.layout_sum, 0) << "layout is recorded on its own";
}

// Work of 1 + 1 + 2 ms less a present of 10 would be -6, and the end stage 2 - 10 = -8. Both stop
// at 0, while the present wait keeps its full 10.
TEST(FrameStatisticsTest, APresentLongerThanTheWorkGivesZeroNotNegative) {
  FrameStatistics s;
  s.RecordFrame(Stamps(0, 1, 1, 2), 10.0);
  EXPECT_EQ(s.frame_time[0], 0.0);
  EXPECT_EQ(s.end_work[0], 0.0);
  EXPECT_EQ(s.present_wait[0], 10.0);
}

TEST(FrameStatisticsTest, NamesAreEscapedOnlyWhereJsonNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain_name", "\"plain_name\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"tab\there", "\"tab\\u0009here\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuotedJsonName(name), quoted) << name;
}

// The texts follow the rules of printf's %.12g: trailing zeros go, and an exponent appears below
// 1e-4 or from 1e12 up. 1.1f is widened to double first, which brings out the float's rounding
// error in the ninth digit.
TEST(FrameStatisticsTest, NumbersPrintWithTwelveSignificantDigits) {
  const std::pair<double, std::string> cases[] = {
      {0, "0"},      {60, "60"},    {static_cast<double>(1.1f), "1.10000002384"}, {0.00001, "1e-05"},
      {-1, "-1"},    {0.5, "0.5"},  {1.0 / 3.0, "0.333333333333"},                 {1e15, "1e+15"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatMetricNumber(value), text) << text;
}

TEST(FrameStatisticsTest, TheMetricsTextMatchesTheGolden) {
  FrameStatistics s;
  // The frame times are 0 + 2 + 3 - 1 = 4 and 0 + 4 + 1 - 0.5 = 4.5, the end work 2 and 0.5. With
  // two samples each percentile takes index 1, the larger value, hence the 4.5, 1, 4 and 2
  // expected below.
  s.RecordFrame(Stamps(0, 0, 2, 3), 1.0);
  s.RecordFrame(Stamps(0, 0, 4, 1), 0.5);
  // Unlike the probes, these come out sorted by character code whatever the order of setting: "("
  // before "A" before "z".
  s.redraw_requesters["zeta"] = 2;
  s.redraw_requesters["Alpha"] = 1;
  s.redraw_requesters["(no source)"] = 7;
  MetricsHeader h{.frame = SummarizeRing(s.frame_time, s.sample_count),
                  .present_wait = SummarizeRing(s.present_wait, s.sample_count),
                  .paint = SummarizeRing(s.paint_time, s.sample_count),
                  .end_work = SummarizeRing(s.end_work, s.sample_count),
                  .client_width_px = 1000,
                  .client_height_px = 600,
                  .dpi_scale = 1.1f,
                  .display_refresh_hz = 0,
                  .tick_rate_hz = 60};
  h.frame.p95 = 4.25;  // apart from the p99, so that each key shows its own field
  // "app" keeps the order in which names were first set.
  std::vector<ProbeEntry> probes = {{"zz_first", 0.00001}, {"text_trim_hit_rate", -1}, {"a_last", 2}};
  const std::string expected =
      "{\n"
      "  \"frame_samples\": 2,\n"
      "  \"frame_p50_ms\": 4.5,\n"
      "  \"frame_p95_ms\": 4.25,\n"
      "  \"frame_p99_ms\": 4.5,\n"
      "  \"frame_max_ms\": 4.5,\n"
      "  \"present_wait_p50_ms\": 1,\n"
      "  \"present_wait_p95_ms\": 1,\n"
      "  \"present_wait_p99_ms\": 1,\n"
      "  \"present_wait_max_ms\": 1,\n"
      "  \"paint_p99_ms\": 4,\n"
      "  \"paint_max_ms\": 4,\n"
      "  \"end_work_p99_ms\": 2,\n"
      "  \"end_work_max_ms\": 2,\n"
      "  \"client_width_px\": 1000,\n"
      "  \"client_height_px\": 600,\n"
      "  \"dpi_scale\": 1.10000002384,\n"
      "  \"display_refresh_hz\": 0,\n"
      "  \"tick_rate_hz\": 60,\n"
      "  \"app\": {\n"
      "    \"zz_first\": 1e-05,\n"
      "    \"text_trim_hit_rate\": -1,\n"
      "    \"a_last\": 2\n"
      "  },\n"
      "  \"redraw_requesters\": {\n"
      "    \"(no source)\": 7,\n"
      "    \"Alpha\": 1,\n"
      "    \"zeta\": 2\n"
      "  },\n"
      "  \"playback_stale_requesters\": {  }\n"
      "}\n";
  EXPECT_EQ(MetricsText(h, probes, s), expected);

  FrameStatistics empty;
  const std::string text = MetricsText(MetricsHeader{}, {}, empty);
  EXPECT_NE(text.find("\n  \"app\": {  },\n  \"redraw_requesters\": {  },\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in LF";
}

using WindowMetricsTest = WindowFixture;

// Takes a little time to lay out, so that a frame's layout stage is measurable.
class SlowLayoutElement : public RecordingElement {
 public:
  Size OnMeasure(const SizeConstraints& constraints) override {
    // sleep_for waits at least the time asked for, so 2 ms is a firm lower bound for the layout
    // sum on a machine of any speed.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return RecordingElement::OnMeasure(constraints);
  }
};

// Paint lays out before it tries to begin the frame. Without a renderer the begin fails, so the
// layout sum grows while the stage sums, the rings and the frame counts stay untouched.
TEST_F(WindowMetricsTest, AFrameThatCannotBeginAddsOnlyItsLayoutTime) {
  Window w;
  ASSERT_TRUE(w.Create(L"stats", 200, 100, WindowOptions{.noRenderer = true}));
  w.SetContent(std::make_shared<SlowLayoutElement>());
  w.Root()->Invalidate(kDirtyAll);
  EXPECT_FALSE(w.Paint(nullptr, nullptr));
  const FrameStatistics& s = w.Statistics();
  EXPECT_GE(s.layout_sum, 2.0);
  EXPECT_EQ(s.begin_sum, 0);
  EXPECT_EQ(s.stage_frames, 0u);
  EXPECT_EQ(s.sample_count, 0u);
  EXPECT_EQ(s.frames_rendered, 0u);
}

TEST_F(WindowMetricsTest, PaintedFramesAreRecordedAndTheClientSizeIsInDips) {
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"stats", 400, 300));
  w.SetClientSize(400, 300);
  w.SetContent(std::make_shared<RecordingElement>());
  ASSERT_TRUE(w.Paint(nullptr, nullptr));
  ASSERT_TRUE(w.Paint(nullptr, nullptr));
  EXPECT_EQ(w.Statistics().frames_rendered, 2u);
  EXPECT_EQ(w.FrameTimeSummary().count, 2u);
  EXPECT_EQ(w.PaintTimeSummary().count, 2u);
  Size dip = w.ClientSizeDip();
  EXPECT_EQ(dip.width, 400);
  EXPECT_EQ(dip.height, 300);
}

TEST_F(WindowMetricsTest, TheResetClearsEveryProbeAndTheWriterAddsItsOwnInOrder) {
  // Probes reach the file only in test mode; outside it the "app" table is empty, as the last test
  // here shows.
  SetTestMode(true);
  test::ScratchFolder folder;
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"stats", 400, 300));
  w.SetContent(std::make_shared<RecordingElement>());
  w.SetTestProbe("dock_maximized", 1);
  ASSERT_TRUE(w.Paint(nullptr, nullptr));
  ASSERT_GT(w.WindowRenderer()->DrawCounters().Total(), 0u);
  w.ResetFrameStatistics();
  EXPECT_TRUE(w.TestProbes().empty()) << "probes of other components go too";
  EXPECT_EQ(w.WindowRenderer()->DrawCounters().Total(), 0u) << "and the renderer's draw counts";
  EXPECT_EQ(w.Statistics().sample_count, 0u);
  EXPECT_TRUE(w.RedrawRequesters().empty());

  w.SetTestProbe("before_writer", 5);
  const auto file = folder / "deep/er/metrics.json";
  ASSERT_TRUE(w.WriteMetrics(file)) << "missing parent folders are made";
  // One probe comes from the test and 51 from the writer. The test's probe was set first and so
  // keeps index 0.
  ASSERT_EQ(w.TestProbes().size(), 52u);
  EXPECT_EQ(w.TestProbes()[0].name, "before_writer");
  EXPECT_EQ(w.TestProbes()[1].name, "renderer_clip_imbalance");
  EXPECT_EQ(w.TestProbes()[51].name, "draws_patterns_per_frame");
  auto text = test::ReadFile(file);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("{\n  \"frame_samples\": 0,\n", 0), 0u) << *text;
  EXPECT_NE(text->find("\n    \"before_writer\": 5,\n    \"renderer_clip_imbalance\": 0,"), std::string::npos);
  EXPECT_NE(text->find("\"text_layout_hit_rate\": -1,"), std::string::npos);
  // The divisor is at least 1: 0 / 1 prints as 0, where 0 / 0 would give NaN, which JSON cannot
  // express.
  EXPECT_NE(text->find("\"stage_paint_ms\": 0,"), std::string::npos) << "no frames: the sums are taken over one";

  // A second write with a probe named with a quote replaces the file and keeps it valid.
  w.SetTestProbe("odd\"name", 1);
  // The new name ends up last in the table: the writer's probes are already there from the first
  // write, so this one updates them in place instead of appending them again.
  ASSERT_TRUE(w.WriteMetrics(file));
  text = test::ReadFile(file);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"odd\\\"name\": 1\n  },"), std::string::npos) << *text;

  // Counts per frame are divided by the frames painted; the measure hit rate is of the measures.
  w.ResetFrameStatistics();
  ASSERT_TRUE(w.Paint(nullptr, nullptr));
  ASSERT_TRUE(w.Paint(nullptr, nullptr));
  Renderer& renderer = *w.WindowRenderer();
  // The same text is measured twice: the first call misses and the second hits, which makes the
  // rate 1 / 2.
  for (int i = 0; i < 2; ++i)
    renderer.MeasureText(L"abc", 12, FontBold::No, 1000, 0, FontItalic::No, Renderer::Literal::Yes);
  const double rects = renderer.DrawCounters().rects;
  ASSERT_GT(rects, 0);
  ASSERT_TRUE(w.WriteMetrics(file));
  auto probe = [&w](const std::string& name) {
    for (const ProbeEntry& p : w.TestProbes())
      if (p.name == name) return p.value;
    // A missing name needs a value of its own, because -1 is already a real answer of the hit
    // rates.
    return -99.0;
  };
  EXPECT_EQ(probe("draws_rects_per_frame"), rects / 2);
  EXPECT_EQ(probe("text_measure_hit_rate"), 0.5);
}

TEST_F(WindowMetricsTest, OutsideTestModeTheFileHasEmptyTablesAndBadPathsFail) {
  test::ScratchFolder folder;
  Window w;
  ASSERT_TRUE(w.CreateWithDefaults(L"stats", 400, 300));
  EXPECT_FALSE(w.WriteMetrics({}));
  ASSERT_TRUE(test::WriteFile(folder / "plain", "x"));
  EXPECT_FALSE(w.WriteMetrics(folder / "plain" / "metrics.json")) << "the parent cannot be a folder";
  EXPECT_FALSE(test::Exists(folder / "plain" / "metrics.json"));
  // A write that fails on the way (here past the file size limit) is reported.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
  // without privileges. Even a metrics text with empty tables is longer than 100 bytes.
  const rlimit small{100, limit.rlim_max};
  // SIGXFSZ ends the process by default. While it is ignored, a write past the limit fails with an
  // error that can be reported, so this has to come before the limit is set.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is only stored here and checked after both settings are restored. An assertion that
  // returned at this point would leave the limit in force for later tests and for files the test
  // program itself writes.
  const bool written = w.WriteMetrics(folder / "big.json");
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  ASSERT_TRUE(w.WriteMetrics(folder / "m.json"));
  auto text = test::ReadFile(folder / "m.json");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("  \"app\": {  },\n  \"redraw_requesters\": {  },\n  \"playback_stale_requesters\": {  }\n}\n"),
            std::string::npos)
      << *text;
}

}  // namespace
}  // namespace vx::ui
