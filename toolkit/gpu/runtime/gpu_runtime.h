// The GPU runtime interfaces: GpuRuntime (one graphics device with its
// queues, memory budget, textures and GPU work), WindowSurface (a presentable
// or offscreen target) and ResourceLease (shared ownership of one GPU
// resource), with the value records that cross them. No operation throws for
// a GPU failure: failures come back as an invalid handle or point, false,
// zero or a FenceState.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::gpu {

// Defines the contract between GPU back ends and their callers: plain value records, and abstract
// classes that exchange them. Work flows through two of the records. CreateTexture yields a
// TextureRef, which the drawing, clearing and copying calls take, and those calls answer with a
// TimelinePoint that can be given to IsComplete, Wait, QueueWait or WindowSurface::Present.
// Default-constructed handles, points and references are invalid, so returning {} reports failure.
// Enumerator values are written out because the name functions use them as array indices.
inline constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFFu;

struct RuntimeIdentity {
  std::uint64_t runtimeId = 0;
  std::uint32_t epoch = 0;
  std::uint32_t adapterIndex = kInvalidIndex;
};

// Names an object by number instead of by pointer. The first three fields repeat RuntimeIdentity,
// so a handle can be matched to the runtime and epoch it belongs to.
struct GpuHandle {
  std::uint64_t runtimeId = 0;
  std::uint32_t epoch = 0;
  std::uint32_t adapterIndex = kInvalidIndex;
  std::uint32_t index = kInvalidIndex;
  std::uint32_t generation = 0;

  // Looks only at whether the fields were filled in. Epoch and generation are not compared with
  // anything, so true does not prove that the object still exists.
  bool IsValid() const { return runtimeId != 0 && adapterIndex != kInvalidIndex && index != kInvalidIndex; }
};

struct TimelinePoint {
  GpuHandle queue;
  std::uint64_t value = 0;

  // The value is not examined: a point with value 0 on a valid queue counts as valid.
  bool IsValid() const { return queue.IsValid(); }
};

// Pending is 0 and the three other states are non-zero, so compare with Complete explicitly; a
// non-zero state does not mean that the work finished.
enum class FenceState : std::uint8_t { Pending = 0, Complete = 1, Abandoned = 2, Invalid = 3 };

inline constexpr std::size_t kMaxPointsInSet = 8;
// A fixed-size set that needs no heap allocation. Only the first count entries are meant, and
// count must not exceed kMaxPointsInSet; the struct does not enforce this.
struct TimelinePointSet {
  TimelinePoint points[kMaxPointsInSet];
  std::uint64_t count = 0;
};

enum class QueueKind : std::uint8_t { Direct = 0, Compute = 1, Copy = 2, VideoDecode = 3, VideoProcess = 4, VideoEncode = 5 };
// Must be one more than the highest QueueKind value (VideoEncode = 5), so keep it in step when a
// kind is added.
inline constexpr int kQueueKindCount = 6;

struct QueueStatus {
  GpuHandle queue;
  QueueKind kind = QueueKind::Direct;
  std::uint64_t lastSignalled = 0;
  std::uint64_t completed = 0;
};

// The values index the format table in gpu_runtime.cpp. A new format needs the next number, a
// table row at the same position and an updated kLastTextureFormat; otherwise names and pixel
// sizes shift or read as unknown.
enum class TextureFormat : std::uint16_t {
  Unknown = 0, Bgra8Unorm = 1, Bgra8UnormSrgb = 2, Rgba8Unorm = 3, Rgba8UnormSrgb = 4, Rgb10A2Unorm = 5,
  Rgba16Float = 6, Rgba16Unorm = 7, Rgba32Float = 8, R8Unorm = 9, R16Unorm = 10, R16Uint = 11, R16Float = 12,
  R32Uint = 13, R32Float = 14, Rg8Unorm = 15, Rg16Unorm = 16, Rg16Float = 17, Nv12 = 18, P010 = 19,
  D32Float = 20, D24UnormS8Uint = 21,
};
// The inclusive upper bound that TextureFormatName and BytesPerPixel test before indexing the
// table, so it must not exceed the table's last row.
inline constexpr std::uint16_t kLastTextureFormat = 21;

namespace TextureUsage {
// Single bits to be combined with |, for example Sampled | RenderTarget = 0x3. Bit 0x4 has no name
// here.
inline constexpr std::uint32_t Sampled = 0x1;
inline constexpr std::uint32_t RenderTarget = 0x2;
inline constexpr std::uint32_t UnorderedAccess = 0x8;
inline constexpr std::uint32_t CopySource = 0x10;
inline constexpr std::uint32_t CopyDestination = 0x20;
}  // namespace TextureUsage

enum class Lifetime : std::uint8_t { Critical = 0, Persistent = 1, Transient = 2, Streaming = 3, Optional = 4 };

// The defaults describe one mip, one array layer and one sample, but leave size at zero and format
// at Unknown, so a caller has to fill those in. Owner and label are borrowed pointers: the strings
// must outlive the call that the description is passed to.
struct TextureDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t dimension = 0;
  TextureFormat format = TextureFormat::Unknown;
  std::uint32_t usage = 0;
  std::uint16_t mipLevels = 1;
  std::uint16_t arraySize = 1;
  std::uint8_t sampleCount = 1;
  Lifetime lifetime = Lifetime::Critical;
  const char* owner = nullptr;
  const char* label = nullptr;
};

class ResourceLease;

// Pairs the handle with shared ownership of the resource. Copies share one lease, so the lease
// object lives until the last copy is gone.
struct TextureRef {
  GpuHandle handle;
  std::shared_ptr<const ResourceLease> lease;

  // Requires both parts but does not ask the lease whether it is itself still valid; the draw
  // methods make that further check through lease->IsValid().
  bool IsValid() const { return handle.IsValid() && lease != nullptr; }
};

struct MemoryBudget {
  std::uint64_t localBudget = 0;
  std::uint64_t localUsage = 0;
  std::uint64_t localReservation = 0;
  std::uint32_t refusedAllocations = 0;
  std::uint64_t nonLocalBudget = 0;
  std::uint64_t nonLocalUsage = 0;
};

struct SurfaceSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class ErrorKind : std::uint8_t {
  Ok = 0, Unsupported = 1, OutOfMemory = 2, DeviceRemoved = 3, InvalidArgument = 4, NotReady = 5, Abandoned = 6, Failed = 7,
};

// None is the default in AdapterInfo, so a record that was not filled in differs from a real
// Discrete adapter, whose value is 0.
enum class AdapterKind : std::uint8_t { Discrete = 0, Integrated = 1, Software = 2, None = 3 };

struct AdapterInfo {
  std::int32_t index = -1;
  std::string name;
  AdapterKind kind = AdapterKind::None;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::string driverVersion;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
  std::uint64_t luid = 0;
  bool duplicateModel = false;
};

enum class AdapterPreference : std::uint8_t { HighPerformance = 0, PreferIntegrated = 1, Software = 2 };

struct RuntimeOptions {
  AdapterPreference adapterPreference = AdapterPreference::HighPerformance;
  std::int32_t adapterIndex = -1;
  bool enableDebugLayer = false;
  bool enableGpuValidation = false;
  bool enableDeviceRemovedData = false;
  bool debugNames = false;
};

// The values index the name array in VideoCodecName, so keep both in the same order.
enum class VideoCodec : std::uint8_t {
  H264 = 0, Hevc8 = 1, Hevc10 = 2, Av1_8 = 3, Av1_10 = 4, Vp9_8 = 5, Vp9_10 = 6, Mpeg2 = 7, Vc1 = 8,
};

// Defaults describe a device with no capabilities, and MeetsRequirements fails on them. That
// method reads only the feature level major, the shader model, the binding tier and
// rootSignature11; the other fields are informative as far as it is concerned.
struct DeviceInfo {
  AdapterInfo adapter;
  std::uint32_t featureLevelMajor = 0;
  std::uint32_t featureLevelMinor = 0;
  std::uint32_t shaderModelMajor = 0;
  std::uint32_t shaderModelMinor = 0;
  std::uint32_t resourceBindingTier = 0;
  bool rootSignature11 = false;
  bool enhancedBarriers = false;
  bool waveOps = false;
  std::uint32_t waveLaneCountMin = 0;
  std::uint32_t waveLaneCountMax = 0;
  bool native16BitShaderOps = false;
  bool typedUavLoadAdditionalFormats = false;
  std::uint32_t resourceHeapTier = 0;
  std::uint32_t tiledResourcesTier = 0;
  bool dynamicResources = false;
  bool uma = false;
  bool cacheCoherentUma = false;
  bool videoDevice = false;
  std::vector<VideoCodec> decodeCodecs;
  std::vector<VideoCodec> encodeCodecs;
  std::uint32_t sdkVersion = 0;
  std::uint32_t runtimeSdkVersion = 0;
  bool packagedRuntime = false;
  bool debugLayerRequested = false;
  bool debugLayerActive = false;

  bool SupportsDecode(VideoCodec codec) const;
  bool SupportsEncode(VideoCodec codec) const;
  // Feature level 12, shader model 6.6, binding tier 2 and root signature 1.1.
  bool MeetsRequirements() const;
};

struct CreateRuntimeError {
  ErrorKind kind = ErrorKind::Ok;
  std::string message;
  std::vector<std::string> details;
  AdapterInfo adapter;
};

// The frame record of the UI pipeline (declared with the pipelines).
struct UiFrameDesc;
// The frame graph, its plan and the records its pass callback takes and
// gives (declared with the frame graph).
struct FrameGraph;
// Declarations suffice here because the interface uses these types only by reference or in a
// std::function signature. Code that builds or calls such a callback needs the full definitions
// from the frame graph header.
struct FrameGraphPlan;
struct FramePassContext;
struct FramePassResult;
// A render-pipeline description; no back end builds one.
struct RenderPipelineDesc;

// A back end must implement the pure virtual methods. SupportsFormat, CreateRenderPipeline and the
// reserved slots have default bodies in gpu_runtime.cpp and may be left alone.
class GpuRuntime {
 public:
  virtual ~GpuRuntime() = default;
  // The type is written with its namespace because the method of the same name hides it inside the
  // class. QueueStatus below needs the same.
  virtual const vx::gpu::DeviceInfo& DeviceInfo() const = 0;
  virtual RuntimeIdentity Identity() const = 0;
  virtual std::uint32_t Epoch() const = 0;
  virtual bool IsDeviceAlive() const = 0;
  virtual MemoryBudget QueryMemoryBudget() const = 0;
  virtual std::uint8_t MemoryPressure() const = 0;
  virtual bool CanAllocate(Lifetime lifetime, std::uint64_t bytes) const = 0;
  virtual void SetBudgetOverride(std::uint64_t bytes) = 0;
  virtual bool HasQueue(QueueKind kind) const = 0;
  virtual GpuHandle QueueHandle(QueueKind kind) const = 0;
  virtual vx::gpu::QueueStatus QueueStatus(const GpuHandle& queue) const = 0;
  virtual TimelinePoint Signal(QueueKind kind) = 0;
  virtual FenceState IsComplete(const TimelinePoint& point) const = 0;
  virtual bool AreAllComplete(const TimelinePointSet& points) const = 0;
  virtual FenceState Wait(const TimelinePoint& point, std::uint32_t timeoutMs) = 0;
  virtual bool QueueWait(QueueKind kind, const TimelinePoint& point) = 0;
  virtual TextureRef CreateTexture(const TextureDesc& desc) = 0;
  // The default body accepts any format except Unknown, so a back end with narrower support has to
  // override it.
  virtual bool SupportsFormat(TextureFormat format) const;
  virtual TextureRef Reserved19();
  virtual TimelinePoint Reserved20();
  virtual GpuHandle CreateRenderPipeline(const RenderPipelineDesc* desc, std::string* error);
  virtual void Reserved22();
  virtual TimelinePoint ClearTexture(const TextureRef& target, const float color[4]) = 0;
  // The untyped vertices must point to vertexCount tightly packed PrimitiveVertex records. The
  // count is in vertices, not bytes.
  virtual TimelinePoint DrawPrimitives(const TextureRef& target, const float clearColor[4], const void* vertices,
                                       std::uint64_t vertexCount) = 0;
  virtual TimelinePoint DrawUiFrame(const TextureRef& target, const float clearColor[4], const UiFrameDesc& frame) = 0;
  virtual bool ReadbackTexture(const TextureRef& texture, std::vector<std::uint8_t>& pixels, std::uint32_t timeoutMs) = 0;
  virtual TimelinePoint UploadTexture(const TextureRef& texture, const std::uint8_t* pixels, std::uint64_t rowPitch,
                                      std::uint64_t rows) = 0;
  // Runs the passes of `graph` in the order of `plan` on the direct queue;
  // `imported` holds the supplied textures by resource index, `callback` (may
  // be null or empty) decides each pass's clear and copy.
  virtual TimelinePoint ExecuteFrameGraph(const FrameGraphPlan& plan, const FrameGraph& graph,
                                          const std::vector<TextureRef>& imported,
                                          const std::function<FramePassResult(const FramePassContext&)>* callback) = 0;
  virtual std::int64_t PooledCommandAllocatorCount() const = 0;
  virtual std::uint64_t Reserved30() const;
  virtual std::uint32_t AddListener(std::function<void()> callback) = 0;
  virtual void RemoveListener(std::uint32_t id) = 0;
  virtual bool MarkDeviceLost() = 0;
  virtual std::string DiagnosticsReport() const = 0;
  virtual void SetDebugName(std::string_view name) = 0;
};

class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  virtual bool IsValid() const = 0;
  virtual SurfaceSize Size() const = 0;
  virtual TextureRef CurrentTarget() const = 0;
  virtual TimelinePoint Present(const TimelinePoint& lastWork) = 0;
  // Does nothing unless overridden, so callers can set an interval without knowing which kind of
  // surface they hold.
  virtual void SetSyncInterval(std::int32_t /*interval*/) {}
  virtual bool WaitForFrame(std::uint32_t timeoutMs) = 0;
  virtual bool Resize(SurfaceSize size) = 0;
  virtual std::uint64_t PresentCount() const = 0;
  virtual std::uint64_t OccludedCount() const = 0;
};

// TextureRef holds this through a shared_ptr to const, which is why the methods are const. The
// virtual destructor lets a back end's own lease type be destroyed through this base.
class ResourceLease {
 public:
  virtual ~ResourceLease() = default;
  virtual RuntimeIdentity Owner() const = 0;
  virtual bool IsValid() const = 0;
  virtual std::uint64_t SizeInBytes() const = 0;
};

// The name functions return pointers to static strings: never null, valid for the whole run and
// not to be freed.
const char* QueueKindName(QueueKind kind);
const char* TextureFormatName(TextureFormat format);
const char* LifetimeName(Lifetime lifetime);
const char* ErrorKindName(ErrorKind kind);
const char* MemoryPressureName(std::uint8_t level);
const char* AdapterKindName(AdapterKind kind);
const char* VideoCodecName(VideoCodec codec);
std::uint32_t BytesPerPixel(TextureFormat format);
bool IsDepthFormat(TextureFormat format);
bool IsVideoFormat(TextureFormat format);

}  // namespace vx::gpu
