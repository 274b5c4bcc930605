// The GPU UI renderer's frame: build, atlas upload, draw, capture, present,
// the shared fence signal and the timing rings; read-backs of the target.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/recorder/recorder_pool.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/text/glyph_atlas.h"

namespace vx::ui::render {

namespace {

// How long a read-back waits for the frame it copies: only a guard against a
// device that never finishes. A software adapter draws on the CPU, and on a
// busy machine its first frames (which also build the pipelines' code) take
// seconds; a capture then takes longer, but must not fail.
constexpr std::uint32_t kReadbackTimeoutMs = 60000;

double SteadyMs() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<double>(ns.count()) / 1000000.0;
}

// Appends while the ring is short; a full ring overwrites at the cursor.
void PutSample(std::vector<double>& ring, std::uint64_t cursor, double sample) {
  if (ring.size() < kTimingRingSize) {
    ring.push_back(sample);
  } else {
    ring[cursor % kTimingRingSize] = sample;
  }
}

}  // namespace

double GpuUiRenderer::NowMs() const { return clock_ != nullptr ? clock_() : SteadyMs(); }

TimingSummary SummarizeTimings(const std::vector<double>& samples) {
  if (samples.empty()) return {};
  std::vector<double> s = samples;
  std::sort(s.begin(), s.end());
  const std::size_t n = s.size();
  const auto at = [&](double fraction) {
    return s[std::min(static_cast<std::size_t>(std::floor(static_cast<double>(n) * fraction)), n - 1)];
  };
  return {.percentile50 = at(0.5), .percentile99 = at(0.99), .maximum = s[n - 1], .count = n};
}

void GpuUiRenderer::AppendTimings(double batch, double upload, double present, double submit) {
  const bool full = submitMs_.size() >= kTimingRingSize;
  PutSample(batchMs_, timingCursor_, batch);
  PutSample(uploadMs_, timingCursor_, upload);
  PutSample(presentMs_, timingCursor_, present);
  PutSample(submitMs_, timingCursor_, submit);
  if (full) ++timingCursor_;
}

void GpuUiRenderer::ResetTimings() {
  submitMs_.clear();
  batchMs_.clear();
  uploadMs_.clear();
  presentMs_.clear();
  // The rings fill again from their start, so the first overwrite is there.
  timingCursor_ = 0;
}

bool GpuUiRenderer::RenderFrame(PrimitiveRecorder* recorder, const float* clearColor, float scale,
                                std::uint32_t syncInterval) {
  if (!IsUsable() || recorder == nullptr) return false;
  surface_->SetSyncInterval(static_cast<std::int32_t>(syncInterval));
  const double t0 = NowMs();
  recorders_->Submit(recorder);
  PrimitiveRecorder* taken = recorders_->TakeOldest();
  if (taken == nullptr) return false;

  atlas_->ResetIfStale();
  SweepRetiredTextures();
  if (!(scale > 0.0f)) scale = 1.0f;

  const double t1 = NowMs();
  BuildFrameBatches(frame_, *taken, atlas_.get(), scale);
  ++frameCounter_;
  deferredLastFrame_ = frame_.skipped;
  commandsDeferred_ += frame_.skipped;
  commandsUnsupported_ += taken->unsupported_commands;
  const double t2 = NowMs();

  double uploadMs = 0;
  if (IsUsableTexture(atlasTexture_) && atlas_->Version() != atlasUploadedVersion_) {
    const double start = NowMs();
    // Only the rows packed since the last upload go up, unless the whole page
    // is asked for (a new texture, a clear) or no band is known.
    GlyphAtlas::RowBand band = atlas_->ChangedRows();
    if (atlasUploadedVersion_ == 0 || band.top >= band.bottom) band = {0, GlyphAtlas::Height()};
    const std::uint64_t rowBytes = GlyphAtlas::TextureWidth();
    const gpu::TimelinePoint uploaded =
        band.top == 0 && band.bottom == GlyphAtlas::Height()
            ? runtime_->UploadTexture(atlasTexture_, atlas_->Pixels(), rowBytes, GlyphAtlas::Height())
            : gpu::UploadTextureRows(runtime_, atlasTexture_, atlas_->Pixels() + rowBytes * band.top, rowBytes,
                                     band.top, band.bottom - band.top);
    // A failed upload leaves the version and the band unrecorded, so the next
    // frame tries again instead of sampling stale coverage for good.
    if (uploaded.IsValid()) {
      atlasUploadedVersion_ = atlas_->Version();
      atlas_->MarkRowsUploaded();
      ++atlasUploads_;
      atlasUploadBytes_ += rowBytes * (band.bottom - band.top);
    }
    uploadMs = NowMs() - start;
  }

  drawList_.clear();
  for (const UiBatch& batch : frame_.batches) {
    drawList_.push_back({.firstInstance = batch.first_instance,
                         .instanceCount = batch.instance_count,
                         .textureIndex = batch.texture});
  }
  frameTextures_.clear();
  frameTextures_.reserve(textures_.size());
  for (const TextureEntry& entry : textures_) frameTextures_.push_back(entry.texture);

  bool presented = false;
  double presentMs = 0;
  const gpu::TextureRef target = surface_->CurrentTarget();
  if (IsUsableTexture(target)) {
    float color[4] = {0, 0, 0, 0};
    if (clearColor != nullptr) std::copy(clearColor, clearColor + 4, color);
    gpu::TimelinePoint work;
    if (!drawList_.empty()) {
      gpu::UiFrameDesc desc;
      desc.instances = frame_.instances.data();
      desc.instanceCount = frame_.instances.size();
      desc.glyphAtlas = atlasTexture_;
      desc.textures = frameTextures_.data();
      desc.textureCount = frameTextures_.size();
      desc.colorMatrices = frame_.color_matrices.data();
      desc.colorMatrixCount = frame_.color_matrices.size();
      desc.transforms = frame_.transforms.data();
      desc.transformCount = frame_.transforms.size();
      desc.draws = drawList_.data();
      desc.drawCount = drawList_.size();
      desc.scale = scale;
      work = runtime_->DrawUiFrame(target, color, desc);
    } else {
      work = runtime_->ClearTexture(target, color);
    }
    if (work.queue.IsValid()) {
      if (captureRequested_ != 0) {
        captureRequested_ = 0;
        if (runtime_->ReadbackTexture(target, captureBuffer_, kReadbackTimeoutMs) && !captureBuffer_.empty()) {
          const gpu::SurfaceSize size = surface_->Size();
          captureWidth_ = size.width;
          captureHeight_ = size.height;
          captureReady_ = 1;
        } else {
          // An earlier capture nobody took is not offered with the failed
          // one's empty pixels.
          ++captureFailures_;
          captureBuffer_.clear();
          captureReady_ = 0;
        }
      }
      const double t3 = NowMs();
      if (const gpu::TimelinePoint shown = surface_->Present(work); shown.queue.IsValid()) {
        inFlight_.push_back(shown);
        frameWaitDone_ = 0;
        presentMs = NowMs() - t3;
        presented = true;
      }
    }
  }

  if (presented) {
    consecutiveFailures_ = 0;
    if (sharedFence_ != nullptr) sharedFenceValue_ = sharedFence_->SignalShared();
    const double submitMs = (NowMs() - t0) - presentMs;
    AppendTimings(t2 - t1, uploadMs, presentMs, submitMs);
  } else {
    ++framesRefused_;
    ++consecutiveFailures_;
    if (consecutiveFailures_ >= kLostAfterFailures) lost_ = 1;
  }
  recorders_->Release(taken);
  return presented;
}

bool GpuUiRenderer::TakeCapture(std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height) {
  if (captureReady_ == 0) return false;
  pixels = std::move(captureBuffer_);
  captureBuffer_ = {};
  width = captureWidth_;
  height = captureHeight_;
  captureReady_ = 0;
  return true;
}

bool GpuUiRenderer::ReadbackFrame(std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height) {
  if (!IsUsable()) return false;
  const gpu::TextureRef target = surface_->CurrentTarget();
  if (!IsUsableTexture(target) || !runtime_->ReadbackTexture(target, pixels, kReadbackTimeoutMs)) return false;
  const gpu::SurfaceSize size = surface_->Size();
  width = size.width;
  height = size.height;
  return true;
}

}  // namespace vx::ui::render
