// The window's side of the frame statistics: the reset, the ring summaries,
// the client size in DIPs, and writing the metrics file with the writer's
// probes.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "toolkit/foundation/files/atomic_publish.h"
#include "toolkit/window/window.h"

namespace vx::ui {

// The frame statistics and the text and draw counters restart together because WriteMetrics
// divides one by the other. Clearing only the frame count would spread old draws over new frames
// and inflate the averages.
void Window::ResetFrameStatistics() {
  statistics_.Clear();
  // Every probe goes, those other components published included.
  probes_.clear();
  // The index goes with the list; left behind, it would still refer to removed probes.
  probe_index_.clear();
  renderer_.ResetTextCounters();
  renderer_.ResetDrawCounters();
}

SampleSummary Window::SummarizeSamples(const SampleRing& ring) const {
  // Whichever ring is passed, the same sample_count applies, so the rings must be filled in step.
  return SummarizeRing(ring, statistics_.sample_count);
}

Size Window::ClientSizeDip() const {
  // The floor keeps a zero scale from dividing by zero. At scale 1.5, 1200 by 900 pixels become
  // 800 by 600 DIPs.
  const float scale = std::max(0.01f, dpi_scale_);
  return {static_cast<float>(client_width_) / scale, static_cast<float>(client_height_) / scale};
}

namespace {

// Counts up to 2^53 convert exactly; larger ones are rounded.
double AsDouble(std::uint64_t count) { return static_cast<double>(count); }

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps line ends as they are in the text, without turning them into CR LF.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a full disk may show up only here. The result is therefore
  // tested after the close.
  out.close();
  return !out.fail();
}

}  // namespace

// Probes are set first, then turned into text, then published. They stay in probes_ afterwards,
// even if publishing fails; an empty path or a failed directory returns before any is touched.
bool Window::WriteMetrics(const std::filesystem::path& path) {
  if (path.empty()) return false;
  const std::filesystem::path parent = path.parent_path();
  // A bare file name has no parent, and asking to create an empty path would report an error.
  if (!parent.empty()) {
    std::error_code error;
    // Directories that already exist are no error, so repeated writes to one place succeed.
    std::filesystem::create_directories(parent, error);
    if (error) return false;
  }

  const FrameStatistics& s = statistics_;
  // Stage times and the other averages have separate divisors, stage_frames and frames_rendered.
  // Both are at least 1, so metrics written before the first frame divide by 1 rather than 0.
  const double stage_frames = AsDouble(std::max<std::uint64_t>(1, s.stage_frames));
  const double frames = AsDouble(std::max<std::uint64_t>(1, s.frames_rendered));
  const vx::ui::TextCounters& text = renderer_.TextCounters();
  const vx::ui::DrawCounters& draws = renderer_.DrawCounters();
  auto per_frame = [frames](double count) { return count / frames; };
  // 120,000,000 ns over 60 frames is 2 ms per frame.
  auto ms_per_frame = [frames](std::uint64_t nanoseconds) { return AsDouble(nanoseconds) / frames / 1'000'000.0; };

  SetTestProbe("renderer_clip_imbalance", AsDouble(renderer_.ClipImbalanceCount()));
  SetTestProbe("gpu_backend", renderer_.HasGpuRenderer() ? 1 : 0);
  SetTestProbe("gpu_submit_p50_ms", renderer_.GpuSubmitP50Ms());
  SetTestProbe("gpu_submit_p99_ms", renderer_.GpuSubmitP99Ms());
  SetTestProbe("gpu_batch_p99_ms", renderer_.GpuBatchP99Ms());
  SetTestProbe("gpu_upload_p99_ms", renderer_.GpuUploadP99Ms());
  SetTestProbe("gpu_present_p99_ms", renderer_.GpuPresentP99Ms());
  SetTestProbe("gpu_atlas_uploads", AsDouble(renderer_.GpuAtlasUploads()));
  SetTestProbe("gpu_frames_presented", AsDouble(renderer_.GpuFramesPresented()));
  SetTestProbe("gpu_frames_dropped", AsDouble(renderer_.GpuFramesDropped()));
  SetTestProbe("gpu_frames_paced_out", AsDouble(renderer_.GpuFramesPacedOut()));
  SetTestProbe("gpu_frames_refused", AsDouble(renderer_.GpuFramesRefused()));
  SetTestProbe("gpu_recoveries", AsDouble(renderer_.GpuRecoveries()));
  SetTestProbe("gpu_commands_deferred", AsDouble(renderer_.GpuCommandsDeferred()));
  SetTestProbe("gpu_commands_unsupported", AsDouble(renderer_.GpuCommandsUnsupported()));
  SetTestProbe("frames_rendered", AsDouble(s.frames_rendered));
  SetTestProbe("device_busy_frames", AsDouble(renderer_.DeviceBusyFrames()));
  SetTestProbe("submission_waits", AsDouble(renderer_.SubmissionWaits()));
  SetTestProbe("submission_wait_micros", AsDouble(renderer_.SubmissionWaitMicros()));
  // The stage sums are only divided, not converted, so they must already be in milliseconds,
  // unlike the nanosecond text timers below.
  SetTestProbe("stage_layout_ms", s.layout_sum / stage_frames);
  SetTestProbe("stage_begin_ms", s.begin_sum / stage_frames);
  SetTestProbe("stage_paint_ms", s.paint_sum / stage_frames);
  SetTestProbe("stage_backdrop_ms", s.backdrop_sum / stage_frames);
  SetTestProbe("stage_clear_ms", s.clear_sum / stage_frames);
  SetTestProbe("stage_tree_ms", s.tree_sum / stage_frames);
  SetTestProbe("stage_end_ms", s.end_sum / stage_frames);
  SetTestProbe("stage_frames", AsDouble(s.stage_frames));
  SetTestProbe("text_draws_per_frame", per_frame(AsDouble(text.draws)));
  SetTestProbe("text_chars_per_frame", per_frame(AsDouble(text.characters)));
  SetTestProbe("text_paragraphs_per_frame", per_frame(AsDouble(text.paragraphs)));
  SetTestProbe("text_measures_per_frame", per_frame(AsDouble(text.measures)));
  // Layout lookups have no total of their own, so hits and misses are added: 90 hits and 10 misses
  // are 90 out of 100. Measures and trims are counted as totals already.
  SetTestProbe("text_layout_hit_rate", HitRate(text.layout_hits, text.layout_hits + text.layout_misses));
  SetTestProbe("text_measure_hit_rate", HitRate(text.measure_hits, text.measures));
  SetTestProbe("text_trim_hit_rate", HitRate(text.trim_hits, text.trims));
  SetTestProbe("text_layout_entries", AsDouble(renderer_.TextLayoutEntries()));
  SetTestProbe("text_measure_entries", AsDouble(renderer_.TextMeasureEntries()));
  SetTestProbe("text_draw_ms_per_frame", ms_per_frame(text.draw_ns));
  SetTestProbe("text_draw_submit_ms_per_frame", ms_per_frame(text.submit_ns));
  SetTestProbe("text_paragraph_ms_per_frame", ms_per_frame(text.paragraph_ns));
  SetTestProbe("draws_per_frame", per_frame(draws.Total()));
  SetTestProbe("draws_rects_per_frame", per_frame(draws.rects));
  SetTestProbe("draws_rounded_per_frame", per_frame(draws.rounded_rects));
  SetTestProbe("draws_lines_per_frame", per_frame(draws.lines));
  SetTestProbe("draws_images_per_frame", per_frame(draws.images));
  SetTestProbe("draws_icons_per_frame", per_frame(draws.icons));
  SetTestProbe("draws_text_per_frame", per_frame(draws.text));
  SetTestProbe("draws_clips_per_frame", per_frame(draws.clips));
  SetTestProbe("draws_transforms_per_frame", per_frame(draws.transforms));
  SetTestProbe("draws_circles_per_frame", per_frame(draws.circles));
  SetTestProbe("draws_polygons_per_frame", per_frame(draws.polygons));
  SetTestProbe("draws_patterns_per_frame", per_frame(draws.patterns));

  // The size goes out in pixels with the scale beside it, so a reader can work out DIPs.
  // Designated initializers must keep the order in which the members are declared.
  const MetricsHeader header{.frame = FrameTimeSummary(),
                             .present_wait = PresentWaitSummary(),
                             .paint = PaintTimeSummary(),
                             .end_work = EndWorkSummary(),
                             .client_width_px = client_width_,
                             .client_height_px = client_height_,
                             .dpi_scale = dpi_scale_,
                             .display_refresh_hz = display_rate_,
                             .tick_rate_hz = tick_rate_};
  // This must follow the last SetTestProbe call, because the text is built from probes_ as it
  // stands here.
  const std::string contents = MetricsText(header, probes_, statistics_);
  // The writer fills the temporary path it is handed, not the final one, and reports a failed
  // write by returning false. Any status other than Published makes WriteMetrics return false.
  return vx::platform::PublishFileAtomically(path, [&contents](const std::filesystem::path& temporary) {
           return WriteText(temporary, contents);
         }) == vx::platform::PublishStatus::Published;
}

}  // namespace vx::ui
