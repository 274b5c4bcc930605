// The GPU UI renderer: set-up, the offscreen surface, the atlas texture, the
// texture table with its delayed retirement, and the shared fence.
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/recorder/recorder_pool.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/text/glyph_atlas.h"

namespace vx::ui::render {

namespace {

// IsFrameReady hands out at most this many recorders at once; with all of them out it returns
// null, and FramesDropped reports the refusals.
constexpr std::size_t kRecorderCount = 3;

// Shared by all renderers of the process, hence atomic: one window's thread may set it while
// another sets up. It is read only through SelectedAdapterIndex, so a change reaches later set-ups
// and leaves running renderers on their adapter. 0 means no preference.
std::atomic<std::uint64_t> g_preferredAdapter{0};

// Width goes in the low and height in the high 32 bits: 800 x 600 gives 0x0000025800000320. The
// height is widened before the shift, because shifting a 32-bit value by 32 is undefined.
std::uint64_t PackSize(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint64_t>(width) | (static_cast<std::uint64_t>(height) << 32);
}

// A persistent one-level texture of the user interface.
gpu::TextureDesc UiTextureDesc(std::uint32_t width, std::uint32_t height, gpu::TextureFormat format,
                               std::uint32_t usage, const char* label) {
  return {.width = width,
          .height = height,
          .dimension = 0,
          .format = format,
          .usage = usage,
          .mipLevels = 1,
          .arraySize = 1,
          .sampleCount = 1,
          .lifetime = gpu::Lifetime::Persistent,
          .owner = "vxi_ui",
          .label = label};
}

}  // namespace

// The lease pointer is tested before it is asked, so an empty TextureRef, as a free table slot
// holds, simply answers false.
bool IsUsableTexture(const gpu::TextureRef& texture) {
  return texture.handle.IsValid() && texture.lease != nullptr && texture.lease->IsValid();
}

// ---- Offscreen surface ----

OffscreenSurface::OffscreenSurface(std::shared_ptr<gpu::GpuRuntime> runtime, std::uint64_t packedSize)
    : runtime_(std::move(runtime)) {
  CreateTarget(packedSize);
}

// The target is let go before the runtime that made it; keep this order if members are added or
// moved.
OffscreenSurface::~OffscreenSurface() {
  target_ = {};
  runtime_.reset();
}

// size_ is written only once the new target is usable. The old target is dropped before the new
// one is made, so after a failure IsValid answers false and the owning renderer is no longer
// usable.
bool OffscreenSurface::CreateTarget(std::uint64_t packedSize) {
  target_ = {};
  if (runtime_ == nullptr) return false;
  // The first cast keeps the low 32 bits, the width; the shift brings down the height. CopySource
  // is there beside RenderTarget because captures and read-backs copy out of this texture.
  target_ = runtime_->CreateTexture(UiTextureDesc(static_cast<std::uint32_t>(packedSize),
                                                  static_cast<std::uint32_t>(packedSize >> 32),
                                                  gpu::TextureFormat::Bgra8Unorm,
                                                  gpu::TextureUsage::RenderTarget | gpu::TextureUsage::CopySource,
                                                  "offscreen target"));
  if (!IsUsableTexture(target_)) return false;
  size_ = packedSize;
  return true;
}

bool OffscreenSurface::IsValid() const { return IsUsableTexture(target_); }

gpu::SurfaceSize OffscreenSurface::Size() const {
  return {static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(size_ >> 32)};
}

gpu::TextureRef OffscreenSurface::CurrentTarget() const { return target_; }

// There is no swap chain to wait on, so the frame's own draw point is returned. RenderFrame queues
// it in inFlight_, which lets WaitForFrameSlot pace offscreen frames like those of a window.
gpu::TimelinePoint OffscreenSurface::Present(const gpu::TimelinePoint& lastWork) {
  ++presentCount_;
  return lastWork;
}

void OffscreenSurface::SetSyncInterval(std::int32_t /*interval*/) {}

// Offscreen frames are therefore held back only by WaitForFrameSlot.
bool OffscreenSurface::WaitForFrame(std::uint32_t /*timeoutMs*/) { return true; }

bool OffscreenSurface::Resize(gpu::SurfaceSize size) {
  if (size.width == 0 || size.height == 0) return false;
  const std::uint64_t packed = PackSize(size.width, size.height);
  if (packed == size_) return true;
  return CreateTarget(packed);
}

// ---- Set-up ----

std::unique_ptr<GpuUiRenderer> GpuUiRenderer::Create() { return std::make_unique<GpuUiRenderer>(); }

// The pool and the atlas exist from construction on, before any runtime does, so ClearGlyphAtlas
// and FramesDropped may be called on a renderer that was never initialised.
GpuUiRenderer::GpuUiRenderer()
    : recorders_(std::make_unique<PrimitiveRecorderPool>(kRecorderCount)), atlas_(std::make_unique<GlyphAtlas>()) {}

// Defined here because the header only forward-declares the pool, the atlas and the shared fence,
// and unique_ptr needs the complete types to delete them.
GpuUiRenderer::~GpuUiRenderer() = default;

// Tries the hardware adapter first, then possibly the software one. An adapter found through
// SetPreferredAdapter has an index other than -1, so its failure is final and never falls back to
// software.
bool GpuUiRenderer::CreateRuntime() {
  const gpu::RuntimeOptions options{.adapterPreference = gpu::AdapterPreference::HighPerformance,
                                    .adapterIndex = SelectedAdapterIndex(),
                                    .enableDebugLayer = false,
                                    .enableGpuValidation = false,
                                    .enableDeviceRemovedData = true,
                                    .debugNames = true};
  gpu::CreateRuntimeError error;
  runtime_ = gpu::CreateRuntime(options, &error);
  // No hardware adapter fits (the refusal names none): the software one
  // serves when the user allowed it (VX_GPU_ALLOW_WARP=1, or a program's own
  // switch such as the game's --gpu-warp).
  if (runtime_ == nullptr && options.adapterIndex == -1 && error.adapter.index == -1 &&
      gpu::SoftwareAdapterAllowed()) {
    // The copy keeps the other options, so both attempts differ only in the adapter preference.
    gpu::RuntimeOptions software = options;
    software.adapterPreference = gpu::AdapterPreference::Software;
    runtime_ = gpu::CreateRuntime(software, nullptr);
  }
  return runtime_ != nullptr;
}

// The format holds one byte a pixel, which is why RenderFrame uses the texture width directly as
// the row pitch. The result is not reported here; RenderFrame checks the texture before each
// upload.
void GpuUiRenderer::CreateAtlasTexture() {
  atlasTexture_ = runtime_->CreateTexture(UiTextureDesc(
      GlyphAtlas::Width(), GlyphAtlas::Height(), gpu::TextureFormat::R8Unorm,
      gpu::TextureUsage::Sampled | gpu::TextureUsage::CopyDestination, "glyph atlas"));
}

bool GpuUiRenderer::InitializeForWindow(win32::HWND hwnd, std::int32_t width, std::int32_t height) {
  // The signs are checked before the casts to unsigned below, where -1 would become 4294967295.
  if (hwnd == nullptr || width <= 0 || height <= 0) return false;
  if (!CreateRuntime()) return false;
  surface_ = gpu::CreateWindowSurface(runtime_, hwnd,
                                      {.width = static_cast<std::uint32_t>(width),
                                       .height = static_cast<std::uint32_t>(height),
                                       .format = gpu::TextureFormat::Bgra8Unorm,
                                       .bufferCount = 3,
                                       .allowTearing = 0,
                                       .maxFrameLatency = 1,
                                       .label = "vxi window"});
  if (surface_ == nullptr) {
    runtime_.reset();
    return false;
  }
  // Made only after the surface has succeeded, so the failure path above has just the runtime to
  // undo.
  CreateAtlasTexture();
  sharedFence_ = std::make_unique<gpu::SharedFence>(runtime_);
  return true;
}

bool GpuUiRenderer::InitializeOffscreen(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (!CreateRuntime()) return false;
  surface_ = std::make_shared<OffscreenSurface>(
      runtime_, PackSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
  // A constructor cannot return failure, so the surface is asked. It holds its own reference to
  // the runtime; both must be reset for the runtime to go away.
  if (!surface_->IsValid()) {
    surface_.reset();
    runtime_.reset();
    return false;
  }
  CreateAtlasTexture();
  sharedFence_ = std::make_unique<gpu::SharedFence>(runtime_);
  return true;
}

// Null tests come before the calls they protect. lost_ is set by RenderFrame after
// kLostAfterFailures failures in a row and is not cleared again, so a lost renderer has to be
// replaced.
bool GpuUiRenderer::IsUsable() const {
  return runtime_ != nullptr && runtime_->IsDeviceAlive() && surface_ != nullptr && surface_->IsValid() &&
         lost_ == 0;
}

// The recorder is acquired last, so no early return has one to give back. The caller must pass it
// on to RenderFrame or DiscardFrame.
PrimitiveRecorder* GpuUiRenderer::IsFrameReady() {
  if (!IsUsable()) return nullptr;
  // The flag remembers a surface wait that succeeded. RenderFrame clears it only after a valid
  // present, so a discarded or failed frame, or a refusal for want of a slot below, does not wait
  // a second time for the same frame.
  if (frameWaitDone_ == 0) {
    // A timeout of 0 only polls; the slot wait further down is the one that may block.
    if (!surface_->WaitForFrame(0)) {
      ++framesPacedOut_;
      return nullptr;
    }
    frameWaitDone_ = 1;
  }
  if (!WaitForFrameSlot()) {
    ++framesPacedOut_;
    return nullptr;
  }
  return recorders_->Acquire();
}

void GpuUiRenderer::DiscardFrame(PrimitiveRecorder* recorder) {
  if (recorders_) recorders_->Discard(recorder);
}

// First drops the finished points from the front without blocking, then waits on the oldest while
// too many remain. With 3 in flight and none finished, it waits up to 2000 ms for the first; once
// that is done, 2 remain and the frame may start.
bool GpuUiRenderer::WaitForFrameSlot() {
  while (!inFlight_.empty() && runtime_->IsComplete(inFlight_.front()) != gpu::FenceState::Pending) {
    inFlight_.pop_front();
  }
  while (inFlight_.size() >= kFramesInFlight) {
    // Complete, abandoned (a lost device) or never valid: the slot is free.
    if (runtime_->Wait(inFlight_.front(), kFrameSlotWaitMs) == gpu::FenceState::Pending) return false;
    inFlight_.pop_front();
  }
  return true;
}

bool GpuUiRenderer::Resize(std::int32_t width, std::int32_t height) {
  if (!IsUsable() || width <= 0 || height <= 0) return false;
  return surface_->Resize({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
}

// An uploaded version of 0 makes RenderFrame send the whole page at its next atlas upload instead
// of only the changed rows.
void GpuUiRenderer::ClearGlyphAtlas() {
  atlas_->Clear();
  atlasUploadedVersion_ = 0;
}

// ---- Textures ----

void GpuUiRenderer::FreeSlot(std::uint32_t index) {
  // Assigning an empty entry drops the texture reference and also sets retireAtFrame to 0. Without
  // that the next sweep would free the slot again and put its index on the free stack twice,
  // giving two keys one slot.
  textures_[index] = {};
  freeSlots_.push_back(index);
}

// Released at frameCounter_ 10, the entry is due at 14. RenderFrame sweeps before it counts its
// frame, so frames 11 to 14 can still draw the texture and the sweep after them frees it. The sum
// is never 0, the mark of a live entry.
void GpuUiRenderer::RetireSlot(std::uint32_t index) {
  textures_[index].retireAtFrame = frameCounter_ + kTextureRetireFrames;
}

// Slots are reused or appended but never removed or shifted, so an index stays good for
// textureKeys_ and for frameTextures_, which RenderFrame copies slot by slot.
std::uint32_t GpuUiRenderer::StoreEntry(TextureEntry entry) {
  if (!freeSlots_.empty()) {
    const std::uint32_t index = freeSlots_.back();
    freeSlots_.pop_back();
    textures_[index] = std::move(entry);
    return index;
  }
  textures_.push_back(std::move(entry));
  return static_cast<std::uint32_t>(textures_.size() - 1);
}

void GpuUiRenderer::SweepRetiredTextures() {
  for (std::uint32_t i = 0; i < textures_.size(); ++i) {
    const std::uint64_t at = textures_[i].retireAtFrame;
    // Live and free slots both hold 0 here and are passed over.
    if (at != 0 && at <= frameCounter_) {
      FreeSlot(i);
      ++texturesRetired_;
    }
  }
}

std::uint32_t GpuUiRenderer::CreateImageTexture(std::uint64_t key, const std::uint8_t* pixels, std::int32_t width,
                                                std::int32_t height, std::uint64_t version,
                                                std::uint8_t premultiplied, std::uint8_t wide) {
  if (!IsUsable() || key == 0 || pixels == nullptr || width < 1 || height < 1) return kInvalidTextureIndex;
  // Widened before multiplying, so a large width cannot overflow 32 bits. A row of 100 pixels
  // takes 400 bytes, or 800 when wide.
  const std::uint64_t rowPitch = static_cast<std::uint64_t>(width) * (wide != 0 ? 8u : 4u);
  if (const auto found = textureKeys_.find(key); found != textureKeys_.end()) {
    const std::uint32_t index = found->second;
    TextureEntry& entry = textures_[index];
    const bool sameShape = IsUsableTexture(entry.texture) && entry.width == width && entry.height == height &&
                           entry.premultiplied == premultiplied && entry.wide == wide;
    if (sameShape && entry.version == version) return index;
    if (sameShape) {
      // A failed refresh keeps the old version, so the next call tries again.
      if (runtime_->UploadTexture(entry.texture, pixels, rowPitch, static_cast<std::uint64_t>(height)).IsValid()) {
        entry.version = version;
      }
      return index;
    }
    // Frames in flight may still sample the old texture: it leaves its slot
    // only after the retire delay.
    RetireSlot(index);
    textureKeys_.erase(found);
  }
  // The largest index that can be given out is 0xFFFFFFFD, so none can equal kInvalidTextureIndex.
  if (textures_.size() >= 0xFFFFFFFEull) return kInvalidTextureIndex;
  gpu::TextureRef texture = runtime_->CreateTexture(
      UiTextureDesc(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    wide != 0 ? gpu::TextureFormat::Rgba16Float : gpu::TextureFormat::Bgra8Unorm,
                    gpu::TextureUsage::Sampled | gpu::TextureUsage::CopyDestination, "ui image"));
  if (!IsUsableTexture(texture)) return kInvalidTextureIndex;
  // The entry is stored only after its pixels were accepted; on failure the local reference drops
  // the texture, and neither a slot nor the key is taken.
  if (!runtime_->UploadTexture(texture, pixels, rowPitch, static_cast<std::uint64_t>(height)).IsValid()) {
    return kInvalidTextureIndex;
  }
  const std::uint32_t index = StoreEntry({.texture = std::move(texture),
                                          .version = version,
                                          .width = width,
                                          .height = height,
                                          .premultiplied = premultiplied,
                                          .wide = wide,
                                          .retireAtFrame = 0});
  textureKeys_[key] = index;
  return index;
}

std::uint32_t GpuUiRenderer::ImportSharedTexture(std::uint64_t key, void* sharedHandle, std::int32_t width,
                                                 std::int32_t height) {
  if (!IsUsable() || key == 0 || sharedHandle == nullptr || width < 1 || height < 1) return kInvalidTextureIndex;
  const auto found = textureKeys_.find(key);
  // A usable entry is returned without looking at the handle or size given, so a new shared
  // texture under the same key needs ReleaseTexture first.
  if (found != textureKeys_.end() && IsUsableTexture(textures_[found->second].texture)) return found->second;
  gpu::TextureRef texture = gpu::OpenSharedTexture(
      runtime_, sharedHandle, PackSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)),
      gpu::TextureFormat::Bgra8Unorm);
  if (!IsUsableTexture(texture)) return kInvalidTextureIndex;
  if (found != textureKeys_.end()) {
    // The key's old entry is unusable: retire it rather than leave the key on
    // it, which would take a new slot every frame.
    RetireSlot(found->second);
    textureKeys_.erase(found);
  }
  const std::uint32_t index = StoreEntry({.texture = std::move(texture),
                                          .version = 1,
                                          .width = width,
                                          .height = height,
                                          .premultiplied = 0,
                                          .wide = 0,
                                          .retireAtFrame = 0});
  textureKeys_[key] = index;
  return index;
}

// The key is forgotten at once while the slot lives on: frames already recorded with the index
// still draw, and reusing the key takes another slot.
void GpuUiRenderer::ReleaseTexture(std::uint64_t key) {
  if (key == 0) return;
  const auto found = textureKeys_.find(key);
  if (found == textureKeys_.end()) return;
  RetireSlot(found->second);
  textureKeys_.erase(found);
}

std::uint32_t GpuUiRenderer::LiveTextureCount() const {
  // Entries waiting out their retire delay still hold a texture but are not counted.
  return static_cast<std::uint32_t>(std::count_if(textures_.begin(), textures_.end(), [](const TextureEntry& e) {
    return IsUsableTexture(e.texture) && e.retireAtFrame == 0;
  }));
}

std::uint32_t GpuUiRenderer::TextureIndexOf(std::uint64_t key) const {
  const auto found = textureKeys_.find(key);
  return found == textureKeys_.end() ? kInvalidTextureIndex : found->second;
}

// Repeats the tests by which CreateImageTexture returns early; a change to one must be made in the
// other.
bool GpuUiRenderer::HoldsTexture(std::uint64_t key, std::uint64_t version, std::int32_t width, std::int32_t height,
                                 std::uint8_t premultiplied, std::uint8_t wide) const {
  const std::uint32_t index = TextureIndexOf(key);
  if (index == kInvalidTextureIndex) return false;
  const TextureEntry& e = textures_[index];
  return IsUsableTexture(e.texture) && e.version == version && e.width == width && e.height == height &&
         e.premultiplied == premultiplied && e.wide == wide;
}

// ---- Fences and adapters ----

void* GpuUiRenderer::SharedDeviceHandle() { return sharedFence_ ? sharedFence_->SharedHandle() : nullptr; }

bool GpuUiRenderer::WaitExternalFence(void* handle, std::uint64_t value) {
  if (sharedFence_ == nullptr || handle == nullptr || value == 0) return false;
  // A fence that has reached 7 has also passed 5, so after a wait for 7 a call with 5 succeeds
  // without queuing another. The mark moves only when a wait was accepted, so a failed one can be
  // tried again.
  if (value <= externalWaitValue_) return true;
  if (!sharedFence_->WaitShared(handle, value)) return false;
  externalWaitValue_ = value;
  return true;
}

std::uint64_t GpuUiRenderer::SurfaceFrameCount() const { return surface_ ? surface_->PresentCount() : 0; }

void GpuUiRenderer::MarkDeviceLost() {
  if (runtime_ != nullptr) (void)runtime_->MarkDeviceLost();
}

// The preference is kept as a LUID and looked up at each set-up, since an index is only a place in
// the current list. The -1 result goes into the runtime options as no particular adapter and keeps
// the software fallback of CreateRuntime open.
std::int32_t GpuUiRenderer::SelectedAdapterIndex() {
  const std::uint64_t preferred = g_preferredAdapter.load();
  if (preferred == 0) return -1;
  for (const gpu::AdapterInfo& adapter : gpu::EnumerateAdapters()) {
    if (adapter.luid == preferred) return adapter.index;
  }
  return -1;
}

void GpuUiRenderer::SetPreferredAdapter(std::uint64_t adapterLuid) { g_preferredAdapter.store(adapterLuid); }

std::string GpuUiRenderer::DiagnosticsReport() const { return runtime_ ? runtime_->DiagnosticsReport() : std::string(); }

gpu::MemoryBudget GpuUiRenderer::MemoryBudget() const {
  return runtime_ ? runtime_->QueryMemoryBudget() : gpu::MemoryBudget{};
}

bool GpuUiRenderer::UsesRuntime(const std::shared_ptr<gpu::GpuRuntime>& runtime) const {
  // Without the null test, a renderer that has no runtime would claim to use a null one.
  return runtime != nullptr && runtime == runtime_;
}

std::uint64_t GpuUiRenderer::FramesDropped() const { return recorders_->RefusedCount(); }

}  // namespace vx::ui::render
