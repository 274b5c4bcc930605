// Frame statistics: recording a frame into the rings, the percentile summary,
// hit rates and the text of the metrics file.
#include "toolkit/window/frame_statistics.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vx::ui {

namespace {

// Reduces the clock readings of painted frames to millisecond samples, then to percentiles and
// JSON text. RecordFrame() writes one slot in each of the four rings at a shared index, and
// SummarizeRing() sorts a copy of a ring's filled part. MetricsText() prints summaries the caller
// has already put in the header, and takes only the two requester tables from FrameStatistics
// itself.
constexpr double kNanosecondsPerMsAsDouble = 1'000'000.0;

// The readings are subtracted as integers before the conversion, so large clock values lose no
// digits; readings 16,600,000 ns apart give 16.6.
double Milliseconds(std::int64_t from, std::int64_t to) {
  return static_cast<double>(to - from) / kNanosecondsPerMsAsDouble;
}

}  // namespace

// Picks an existing sample by nearest rank and does not interpolate. Ten samples at 0.95 give 9 *
// 0.95 + 0.5 = 9.05, so index 9; at 0.5 they give 5.0, so index 5. An empty vector would make n -
// 1 wrap around.
double PercentileOfSorted(const std::vector<double>& sorted, double p) {
  assert(!sorted.empty() && "a percentile of no samples");
  const std::size_t n = sorted.size();
  auto k = static_cast<std::size_t>(std::trunc(static_cast<double>(n - 1) * p + 0.5));
  if (k >= n) k = n - 1;
  return sorted[k];
}

// The filled slots are the first n in either state: before the first wrap the index has only grown
// from 0, and after it the whole ring is filled. A wrapped ring is not in time order, which the
// sort makes irrelevant.
SampleSummary SummarizeRing(const SampleRing& ring, std::uint64_t count) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kFrameRingSize));
  if (n == 0) return {};
  std::vector<double> sorted(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n));
  std::sort(sorted.begin(), sorted.end());
  return {.count = n,
          .p50 = PercentileOfSorted(sorted, 0.5),
          .p95 = PercentileOfSorted(sorted, 0.95),
          .p99 = PercentileOfSorted(sorted, 0.99),
          .max = sorted.back()};
}

double HitRate(std::uint64_t hits, std::uint64_t total) {
  // No real rate is negative, so -1 stays distinct from a rate of 0.
  if (total == 0) return -1.0;
  return static_cast<double>(hits) / static_cast<double>(total);
}

void FrameStatistics::RecordLayout(const FrameStamps& stamps) {
  layout_sum += Milliseconds(stamps.start, stamps.laid_out);
}

void FrameStatistics::RecordFrame(const FrameStamps& stamps, double present_ms) {
  assert(next_index < kFrameRingSize && sample_count <= kFrameRingSize && "the frame ring index ran past the ring");
  begin_sum += Milliseconds(stamps.laid_out, stamps.begun);
  const double paint = Milliseconds(stamps.begun, stamps.painted);
  paint_sum += paint;
  ++stage_frames;
  const double end = Milliseconds(stamps.painted, stamps.ended);
  end_sum += end;
  const auto i = static_cast<std::size_t>(next_index);
  // The frame time leaves out the layout step and the present; the end work
  // leaves out the present.
  frame_time[i] = std::max(0.0, Milliseconds(stamps.laid_out, stamps.ended) - present_ms);
  present_wait[i] = present_ms;
  paint_time[i] = paint;
  // Held at zero because present_ms comes from the caller and can exceed the measured span: an end
  // of 9.0 ms with 9.1 ms of present gives 0, not -0.1.
  end_work[i] = std::max(0.0, end - present_ms);
  // Slot 511 is followed by slot 0, so the oldest sample is the next one overwritten; sample_count
  // stays at 512 from then on while frames_rendered keeps growing.
  next_index = (next_index + 1) % kFrameRingSize;
  sample_count = std::min<std::uint64_t>(sample_count + 1, kFrameRingSize);
  ++frames_rendered;
}

void FrameStatistics::Clear() {
  // Index and count must be reset together, since a summary reads the first sample_count slots and
  // relies on writing having started at 0.
  next_index = 0;
  sample_count = 0;
  frame_time.fill(0);
  present_wait.fill(0);
  paint_time.fill(0);
  end_work.fill(0);
  frames_rendered = 0;
  layout_sum = begin_sum = paint_sum = end_sum = 0;
  backdrop_sum = clear_sum = tree_sum = 0;
  stage_frames = 0;
  redraw_requesters.clear();
  stale_requesters.clear();
}

std::string FormatMetricNumber(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
  assert(result.ec == std::errc() && "64 characters hold any double at 12 digits");
  // to_chars writes no terminating zero, so the string is built from the range up to result.ptr.
  return std::string(text, result.ptr);
}

std::string QuotedJsonName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

namespace {

// Ends with a comma unconditionally, so another member must follow in the file. The key is written
// without escaping and must be a plain name.
void AppendKeyLine(std::string& out, std::string_view key, const std::string& value) {
  out += "  \"";
  out += key;
  out += "\": ";
  out += value;
  out += ",\n";
}

// One object of the file: "  "key": {", the entries on lines of their own,
// "  }" with an optional comma; an empty object stays on one line.
template <typename Entries, typename Format>
void AppendObject(std::string& out, std::string_view key, const Entries& entries, Format format, bool comma) {
  out += "  \"";
  out += key;
  out += "\": {";
  bool first = true;
  for (const auto& entry : entries) {
    if (!first) out += ',';
    first = false;
    out += "\n    ";
    format(out, entry);
  }
  if (!first) out += '\n';
  out += comma ? "  },\n" : "  }\n";
}

void AppendCount(std::string& out, const std::pair<const std::string, std::uint64_t>& entry) {
  out += QuotedJsonName(entry.first);
  out += ": ";
  out += std::to_string(entry.second);
}

}  // namespace

std::string MetricsText(const MetricsHeader& h, const std::vector<ProbeEntry>& probes,
                        const FrameStatistics& statistics) {
  std::string out = "{\n";
  auto number = [&](std::string_view key, double value) { AppendKeyLine(out, key, FormatMetricNumber(value)); };
  AppendKeyLine(out, "frame_samples", std::to_string(h.frame.count));
  number("frame_p50_ms", h.frame.p50);
  number("frame_p95_ms", h.frame.p95);
  number("frame_p99_ms", h.frame.p99);
  number("frame_max_ms", h.frame.max);
  number("present_wait_p50_ms", h.present_wait.p50);
  number("present_wait_p95_ms", h.present_wait.p95);
  number("present_wait_p99_ms", h.present_wait.p99);
  number("present_wait_max_ms", h.present_wait.max);
  number("paint_p99_ms", h.paint.p99);
  number("paint_max_ms", h.paint.max);
  number("end_work_p99_ms", h.end_work.p99);
  number("end_work_max_ms", h.end_work.max);
  AppendKeyLine(out, "client_width_px", std::to_string(h.client_width_px));
  AppendKeyLine(out, "client_height_px", std::to_string(h.client_height_px));
  number("dpi_scale", static_cast<double>(h.dpi_scale));
  number("display_refresh_hz", h.display_refresh_hz);
  number("tick_rate_hz", h.tick_rate_hz);
  AppendObject(
      out, "app", probes,
      [](std::string& text, const ProbeEntry& probe) {
        text += QuotedJsonName(probe.name);
        text += ": ";
        text += FormatMetricNumber(probe.value);
      },
      true);
  AppendObject(out, "redraw_requesters", statistics.redraw_requesters, AppendCount, true);
  // The last member of the file, hence no comma after it.
  AppendObject(out, "playback_stale_requesters", statistics.stale_requesters, AppendCount, false);
  out += "}\n";
  return out;
}

}  // namespace vx::ui
