// The GPU UI renderer of one window or offscreen target: its own runtime and
// surface, the recorder pool through which the painter's frames arrive, the
// glyph atlas and its texture, the table of image and imported textures, the
// fence shared with the Direct3D 11 device, and per frame the build, upload,
// draw, capture and present with four timing rings. Used from the thread of
// its window only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/handles.h"
#include "toolkit/gpu/renderer/frame_batches.h"
#include "toolkit/gpu/runtime/gpu_runtime.h"
#include "toolkit/gpu/runtime/pipelines.h"

namespace vx::gpu {
class SharedFence;
}  // namespace vx::gpu

namespace vx::ui::render {

class GlyphAtlas;
class PrimitiveRecorder;
class PrimitiveRecorderPool;

inline constexpr std::uint32_t kInvalidTextureIndex = 0xFFFFFFFFu;
// Frames a released texture stays in its slot, for the frames still in flight.
inline constexpr std::uint64_t kTextureRetireFrames = 4;
// Failed frames in a row after which the renderer is lost for good.
inline constexpr std::uint32_t kLostAfterFailures = 120;
// Presented frames the GPU may still be working on: a frame starts once
// fewer are, so frames fed faster than the GPU finishes them wait for it
// instead of running the runtime out of views and upload space.
inline constexpr std::size_t kFramesInFlight = 3;
// How long a frame waits for its slot before it is refused (counted as paced
// out, like a frame the swap chain does not let start yet).
inline constexpr std::uint32_t kFrameSlotWaitMs = 2000;
// Samples each timing ring keeps.
inline constexpr std::size_t kTimingRingSize = 4096;

// A texture that can be drawn and uploaded: a valid handle whose lease
// answers valid.
bool IsUsableTexture(const gpu::TextureRef& texture);

// One slot of the texture table; a free slot has an empty texture.
struct TextureEntry {
  gpu::TextureRef texture;
  std::uint64_t version = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t premultiplied = 0;
  std::uint8_t wide = 0;              // 8-byte Rgba16Float pixels, else Bgra8Unorm
  std::uint64_t retireAtFrame = 0;    // 0 while live
};

// Percentiles of a timing ring, milliseconds; all 0 for an empty ring.
struct TimingSummary {
  double percentile50 = 0;
  double percentile99 = 0;
  double maximum = 0;
  std::uint64_t count = 0;
};

// s[min(floor(n x 0.5), n - 1)] and s[min(floor(n x 0.99), n - 1)] of the
// sorted samples, no interpolation.
TimingSummary SummarizeTimings(const std::vector<double>& samples);

// A surface over one runtime texture, for offscreen painters: presents count
// and hand back the point given; the frame wait never blocks.
class OffscreenSurface final : public gpu::WindowSurface {
 public:
  // Creates the target at the packed size (width low, height high 32 bits);
  // IsValid tells whether that worked.
  OffscreenSurface(std::shared_ptr<gpu::GpuRuntime> runtime, std::uint64_t packedSize);
  ~OffscreenSurface() override;
  bool IsValid() const override;
  gpu::SurfaceSize Size() const override;
  gpu::TextureRef CurrentTarget() const override;
  gpu::TimelinePoint Present(const gpu::TimelinePoint& lastWork) override;
  void SetSyncInterval(std::int32_t interval) override;
  bool WaitForFrame(std::uint32_t timeoutMs) override;
  // Refuses a zero side; the same size succeeds without work; else a new
  // target, keeping the old size when it cannot be made.
  bool Resize(gpu::SurfaceSize size) override;
  std::uint64_t PresentCount() const override { return presentCount_; }
  std::uint64_t OccludedCount() const override { return 0; }

 private:
  bool CreateTarget(std::uint64_t packedSize);

  std::shared_ptr<gpu::GpuRuntime> runtime_;
  gpu::TextureRef target_;
  std::uint64_t size_ = 0;
  std::uint64_t presentCount_ = 0;
};

class GpuUiRenderer {
 public:
  // An empty renderer: no runtime, no surface, unusable until initialised.
  static std::unique_ptr<GpuUiRenderer> Create();
  GpuUiRenderer();
  ~GpuUiRenderer();
  GpuUiRenderer(const GpuUiRenderer&) = delete;
  GpuUiRenderer& operator=(const GpuUiRenderer&) = delete;

  // ---- Set-up ----
  // Runtime, swap chain (3 buffers, latency 1), atlas texture and shared
  // fence; false without a window, with a zero side or when the runtime or
  // the swap chain cannot be made (no runtime is kept then).
  bool InitializeForWindow(win32::HWND hwnd, std::int32_t width, std::int32_t height);
  // The same over an offscreen target texture.
  bool InitializeOffscreen(std::int32_t width, std::int32_t height);
  // Runtime alive, surface valid, not lost.
  bool IsUsable() const;
  // The recorder for the coming frame, or null: unusable, the surface's
  // frame wait refused or no frame slot freed within kFrameSlotWaitMs (both
  // counted as paced out), or no free recorder (counted as dropped). One
  // successful surface wait admits one presented frame.
  PrimitiveRecorder* IsFrameReady();
  // Gives back the recorder of a frame that is not drawn (its recording
  // showed nothing changed): nothing is built, drawn or presented.
  void DiscardFrame(PrimitiveRecorder* recorder);
  bool Resize(std::int32_t width, std::int32_t height);
  // Empties the atlas; the next frame uploads it whatever its version.
  void ClearGlyphAtlas();
  void ReleaseSurfaceTargets() { ClearGlyphAtlas(); }

  // ---- Textures ----
  // Uploads tightly packed rows (4 bytes a pixel, 8 when wide) under key;
  // the same key, version, size and flags costs nothing, a new version is
  // uploaded into the same texture, anything else retires the old entry and
  // takes a new slot. kInvalidTextureIndex on refusal.
  std::uint32_t CreateImageTexture(std::uint64_t key, const std::uint8_t* pixels, std::int32_t width,
                                   std::int32_t height, std::uint64_t version, std::uint8_t premultiplied,
                                   std::uint8_t wide);
  // Opens a texture another device shared by handle under key.
  std::uint32_t ImportSharedTexture(std::uint64_t key, void* sharedHandle, std::int32_t width, std::int32_t height);
  // Retires the key's entry: its slot is freed by the sweep of the frame
  // built kTextureRetireFrames frames later.
  void ReleaseTexture(std::uint64_t key);
  void DestroyImageTexture(std::uint64_t key) { ReleaseTexture(key); }
  std::uint32_t LiveTextureCount() const;
  // The table index under key; kInvalidTextureIndex when the key is unknown.
  std::uint32_t TextureIndexOf(std::uint64_t key) const;
  // The texture of a table slot (empty for a free slot or a bad index), and
  // the runtime it lives on; for read-backs.
  const gpu::TextureRef& AtlasTexture() const { return atlasTexture_; }
  gpu::TextureRef TextureAt(std::uint32_t index) const {
    return index < textures_.size() ? textures_[index].texture : gpu::TextureRef{};
  }
  const std::shared_ptr<gpu::GpuRuntime>& Runtime() const { return runtime_; }
  // Whether CreateImageTexture with these arguments would upload nothing.
  bool HoldsTexture(std::uint64_t key, std::uint64_t version, std::int32_t width, std::int32_t height,
                    std::uint8_t premultiplied, std::uint8_t wide) const;

  // ---- Fences and adapters ----
  // The shared fence's handle, made on first request; null without one.
  void* SharedDeviceHandle();
  std::uint64_t SharedFenceValue() const { return sharedFenceValue_; }
  // Makes the direct queue wait for value of another device's fence.
  bool WaitExternalFence(void* handle, std::uint64_t value);
  std::uint64_t SurfaceFrameCount() const;
  void MarkDeviceLost();
  // The index of the adapter named by the preferred identifier; -1 when
  // none is named or listed.
  static std::int32_t SelectedAdapterIndex();
  // Names the adapter (its LUID) later set-ups use; 0 names none.
  static void SetPreferredAdapter(std::uint64_t adapterLuid);
  std::string DiagnosticsReport() const;
  gpu::MemoryBudget MemoryBudget() const;
  bool UsesRuntime(const std::shared_ptr<gpu::GpuRuntime>& runtime) const;

  // ---- Frames ----
  // Builds, uploads, draws, optionally captures and presents the recorder's
  // frame; true when it was drawn and presented.
  bool RenderFrame(PrimitiveRecorder* recorder, const float* clearColor, float scale, std::uint32_t syncInterval);
  void RequestCapture() { captureRequested_ = 1; }
  bool TakeCapture(std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height);
  // Reads the current target back, whatever it holds.
  bool ReadbackFrame(std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height);
  TimingSummary Statistics() const { return SummarizeTimings(submitMs_); }
  TimingSummary BatchP99Ms() const { return SummarizeTimings(batchMs_); }
  TimingSummary UploadP99Ms() const { return SummarizeTimings(uploadMs_); }
  TimingSummary PresentP99Ms() const { return SummarizeTimings(presentMs_); }
  void ResetTimings();
  // For tests: the clock of the frame timings, in milliseconds (null: the
  // steady clock).
  using FrameClock = double (*)();
  void SetClockForTesting(FrameClock clock) { clock_ = clock; }

  // ---- Counters ----
  std::uint64_t AtlasUploads() const { return atlasUploads_; }
  // Bytes of atlas rows uploaded so far.
  std::uint64_t AtlasUploadBytes() const { return atlasUploadBytes_; }
  std::uint64_t FramesPacedOut() const { return framesPacedOut_; }
  std::uint64_t FramesDropped() const;
  std::uint64_t FramesRefused() const { return framesRefused_; }
  std::uint64_t CommandsDeferred() const { return commandsDeferred_; }
  std::uint64_t CommandsUnsupported() const { return commandsUnsupported_; }
  std::uint64_t CaptureFailures() const { return captureFailures_; }
  std::uint64_t TexturesRetired() const { return texturesRetired_; }
  std::uint32_t DeferredLastFrame() const { return deferredLastFrame_; }
  bool IsLost() const { return lost_ != 0; }
  GlyphAtlas& Atlas() { return *atlas_; }

  // Rebuilds `out` from the recorder: copies its colour matrices and
  // transforms, and turns each batch run into instances and batches; texts
  // are shaped and icons rasterised into the atlas (without one every text
  // and icon is dropped) at the frame scale (1 when not above 0) times the
  // quantised scale of their transform. Every record that resolves to
  // nothing is counted in out.skipped. Touches nothing but its arguments.
  static void BuildFrameBatches(FrameBatches& out, const PrimitiveRecorder& recorder, GlyphAtlas* atlas,
                                float scale);

 private:
  // Waits (at most kFrameSlotWaitMs) until fewer than kFramesInFlight
  // presented frames are still on the GPU; false when none finished in time.
  bool WaitForFrameSlot();
  bool CreateRuntime();
  void CreateAtlasTexture();
  // Empties entry i and puts it on the free stack.
  void FreeSlot(std::uint32_t index);
  // Marks entry i to be freed kTextureRetireFrames frames from now.
  void RetireSlot(std::uint32_t index);
  // Puts an entry in a slot from the free stack, or appends it.
  std::uint32_t StoreEntry(TextureEntry entry);
  void SweepRetiredTextures();
  void AppendTimings(double batch, double upload, double present, double submit);
  // The frame timings' clock in milliseconds.
  double NowMs() const;

  // Fields in the order they are set up; destroyed in reverse.
  std::shared_ptr<gpu::GpuRuntime> runtime_;
  std::shared_ptr<gpu::WindowSurface> surface_;
  std::unique_ptr<PrimitiveRecorderPool> recorders_;
  FrameBatches frame_;
  std::unique_ptr<GlyphAtlas> atlas_;
  gpu::TextureRef atlasTexture_;
  std::uint64_t atlasUploadedVersion_ = 0;
  std::uint64_t timingCursor_ = 0;
  std::vector<TextureEntry> textures_;
  std::unordered_map<std::uint64_t, std::uint32_t> textureKeys_;
  std::vector<std::uint32_t> freeSlots_;
  std::uint64_t frameCounter_ = 0;
  std::uint64_t texturesRetired_ = 0;
  std::vector<gpu::TextureRef> frameTextures_;
  std::uint32_t deferredLastFrame_ = 0;
  std::uint64_t commandsDeferred_ = 0;
  std::uint64_t commandsUnsupported_ = 0;
  std::uint64_t framesPacedOut_ = 0;
  std::uint64_t framesRefused_ = 0;
  std::uint64_t captureFailures_ = 0;
  std::uint32_t consecutiveFailures_ = 0;
  std::uint8_t lost_ = 0;
  std::uint8_t frameWaitDone_ = 0;
  // The points of the presented frames still in flight, oldest first.
  std::deque<gpu::TimelinePoint> inFlight_;
  std::uint8_t captureRequested_ = 0;
  std::uint8_t captureReady_ = 0;
  std::vector<std::uint8_t> captureBuffer_;
  std::uint32_t captureWidth_ = 0;
  std::uint32_t captureHeight_ = 0;
  std::vector<gpu::UiDraw> drawList_;
  std::unique_ptr<gpu::SharedFence> sharedFence_;
  std::uint64_t externalWaitValue_ = 0;
  std::uint64_t sharedFenceValue_ = 0;
  std::vector<double> submitMs_;
  std::vector<double> batchMs_;
  std::vector<double> uploadMs_;
  std::vector<double> presentMs_;
  FrameClock clock_ = nullptr;
  std::uint64_t atlasUploads_ = 0;
  std::uint64_t atlasUploadBytes_ = 0;
};

}  // namespace vx::ui::render
