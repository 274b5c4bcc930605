// A window's frame statistics: four rings of per-frame timing samples that
// share one write index, the running sums of the paint stages, the redraw
// requester counts, the percentile summary of a ring, and the text of the
// metrics file (eighteen summary numbers, the probe table, the requester
// tables). Pure data and arithmetic: the window feeds it and writes the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vx::ui {

// A named number published in test mode.
struct ProbeEntry {
  std::string name;
  double value = 0;
};

constexpr std::size_t kFrameRingSize = 512;
using SampleRing = std::array<double, kFrameRingSize>;

// The summary of one ring; all zeros over zero samples.
struct SampleSummary {
  std::uint64_t count = 0;
  double p50 = 0;
  double p95 = 0;
  double p99 = 0;
  double max = 0;
};

// The element of an ascending, non-empty vector at the fraction p: index
// trunc((n - 1) * p + 0.5), at most n - 1.
double PercentileOfSorted(const std::vector<double>& sorted, double p);

// The first `count` slots of the ring (at most its size) sorted, then the
// 50th, 95th and 99th percentiles and the largest sample.
SampleSummary SummarizeRing(const SampleRing& ring, std::uint64_t count);

// hits / total, or -1 when total is 0 (no data).
double HitRate(std::uint64_t hits, std::uint64_t total);

// The steady-clock readings (nanoseconds) a painted frame takes: before the
// layout step, after it, after the frame began, after the content was
// painted, after the frame ended (present included).
struct FrameStamps {
  std::int64_t start = 0, laid_out = 0, begun = 0, painted = 0, ended = 0;
};

struct FrameStatistics {
  std::uint64_t frames_rendered = 0;
  double layout_sum = 0;
  double begin_sum = 0;
  double paint_sum = 0;
  double end_sum = 0;
  // Stages nothing feeds; kept for the file format.
  double backdrop_sum = 0;
  double clear_sum = 0;
  double tree_sum = 0;
  std::uint64_t stage_frames = 0;
  // Keys in byte order, as the metrics file lists them.
  std::map<std::string, std::uint64_t> redraw_requesters;
  std::map<std::string, std::uint64_t> stale_requesters;
  SampleRing frame_time{};
  SampleRing present_wait{};
  SampleRing paint_time{};
  SampleRing end_work{};
  std::uint64_t next_index = 0;    // 0..511
  std::uint64_t sample_count = 0;  // 0..512

  // The layout step ran (added before the frame begin is tried, so a frame
  // that cannot begin still counts its layout).
  void RecordLayout(const FrameStamps& stamps);
  // A frame reached the renderer's frame end; `present_ms` is the time the
  // end spent presenting. Allocation-free.
  void RecordFrame(const FrameStamps& stamps, double present_ms);
  // Rings, counts, the stage sums and both requester tables back to zero.
  void Clear();
};

// The numbers the metrics file opens with, besides the four ring summaries.
struct MetricsHeader {
  SampleSummary frame;
  SampleSummary present_wait;
  SampleSummary paint;
  SampleSummary end_work;
  std::int32_t client_width_px = 0;
  std::int32_t client_height_px = 0;
  float dpi_scale = 1.0f;
  double display_refresh_hz = 0;
  double tick_rate_hz = 0;
};

// A number as the metrics file prints it: 12 significant digits in general
// notation, locale-free (0, 60, 1.10000002384, 1e-05).
std::string FormatMetricNumber(double value);

// A name between double quotes with '"', '\' and control characters escaped,
// so that any name keeps the file valid JSON; plain names come out unchanged.
std::string QuotedJsonName(std::string_view name);

// The whole metrics file, lines ending in LF.
std::string MetricsText(const MetricsHeader& header, const std::vector<ProbeEntry>& probes,
                        const FrameStatistics& statistics);

}  // namespace vx::ui
