// Names and classifications of the runtime's value types, and the bodies the
// runtime interface gives its reserved slots.
#include "toolkit/gpu/runtime/gpu_runtime.h"

#include <algorithm>

namespace vx::gpu {

namespace {

// Turns the runtime's enum values into display names and sizes, and answers simple questions about
// formats and device capabilities. The name functions index static arrays with the enum's numeric
// value, so array order and enumerator values must stay in step. A value past the end of its array
// gives a fallback string, so a number cast from outside still yields a printable name. The
// GpuRuntime bodies at the end are what a back end inherits when it does not override those slots.
struct FormatRow {
  const char* name;
  std::uint32_t bytes;
};

// Indexed directly by TextureFormat, so a row's position is its format's value: row 18 is Nv12
// because Nv12 = 18. Zero bytes marks formats without a single per-pixel size here, namely Unknown
// and the two video formats.
constexpr FormatRow kFormats[] = {
    {"Unknown", 0},      {"Bgra8Unorm", 4},  {"Bgra8UnormSrgb", 4}, {"Rgba8Unorm", 4}, {"Rgba8UnormSrgb", 4},
    {"Rgb10A2Unorm", 4}, {"Rgba16Float", 8}, {"Rgba16Unorm", 8},    {"Rgba32Float", 16}, {"R8Unorm", 1},
    {"R16Unorm", 2},     {"R16Uint", 2},     {"R16Float", 2},       {"R32Uint", 4},    {"R32Float", 4},
    {"Rg8Unorm", 2},     {"Rg16Unorm", 4},   {"Rg16Float", 4},      {"Nv12", 0},       {"P010", 0},
    {"D32Float", 4},     {"D24UnormS8Uint", 4},
};

// N is deduced from the array, so adding a name moves the bound by itself. The value is unsigned,
// which leaves one comparison to catch everything outside the array.
template <std::size_t N>
const char* Pick(const char* const (&names)[N], unsigned value, const char* otherwise) {
  return value < N ? names[value] : otherwise;
}

}  // namespace

const char* QueueKindName(QueueKind kind) {
  static const char* const kNames[] = {"Direct", "Compute", "Copy", "VideoDecode", "VideoProcess", "VideoEncode"};
  return Pick(kNames, static_cast<unsigned>(kind), "Unknown");
}

const char* TextureFormatName(TextureFormat format) {
  const auto value = static_cast<unsigned>(format);
  return value <= kLastTextureFormat ? kFormats[value].name : "Unknown";
}

const char* LifetimeName(Lifetime lifetime) {
  static const char* const kNames[] = {"Critical", "Persistent", "Transient", "Streaming", "Optional"};
  return Pick(kNames, static_cast<unsigned>(lifetime), "Unknown");
}

const char* ErrorKindName(ErrorKind kind) {
  static const char* const kNames[] = {"Ok",       "Unsupported", "OutOfMemory", "DeviceRemoved",
                                       "InvalidArgument", "NotReady", "Abandoned", "Failed"};
  return Pick(kNames, static_cast<unsigned>(kind), "Unknown");
}

const char* MemoryPressureName(std::uint8_t level) {
  static const char* const kNames[] = {"none", "soft", "trimming", "critical"};
  return Pick(kNames, level, "unknown");
}

// AdapterKind::None is 3, one past the three names, so it comes out as "Unknown".
const char* AdapterKindName(AdapterKind kind) {
  static const char* const kNames[] = {"Discrete", "Integrated", "Software"};
  return Pick(kNames, static_cast<unsigned>(kind), "Unknown");
}

const char* VideoCodecName(VideoCodec codec) {
  static const char* const kNames[] = {"H264",     "HEVC 8-bit", "HEVC 10-bit", "AV1 8-bit", "AV1 10-bit",
                                       "VP9 8-bit", "VP9 10-bit", "MPEG-2",      "VC-1"};
  return Pick(kNames, static_cast<unsigned>(codec), "Unknown");
}

// Returns 0 for Unknown, Nv12, P010 and out-of-range values; check for that before dividing by the
// result or sizing a buffer with it.
std::uint32_t BytesPerPixel(TextureFormat format) {
  const auto value = static_cast<unsigned>(format);
  return value <= kLastTextureFormat ? kFormats[value].bytes : 0;
}

bool IsDepthFormat(TextureFormat format) {
  return format == TextureFormat::D32Float || format == TextureFormat::D24UnormS8Uint;
}

bool IsVideoFormat(TextureFormat format) { return format == TextureFormat::Nv12 || format == TextureFormat::P010; }

bool DeviceInfo::SupportsDecode(VideoCodec codec) const {
  return std::find(decodeCodecs.begin(), decodeCodecs.end(), codec) != decodeCodecs.end();
}

bool DeviceInfo::SupportsEncode(VideoCodec codec) const {
  return std::find(encodeCodecs.begin(), encodeCodecs.end(), codec) != encodeCodecs.end();
}

// The minor version counts only when the major is exactly 6: 6.5 fails, 6.6 passes, and 7.0 passes
// although its minor is below 6.
bool DeviceInfo::MeetsRequirements() const {
  const bool shaderModel = shaderModelMajor > 6 || (shaderModelMajor == 6 && shaderModelMinor >= 6);
  return featureLevelMajor >= 12 && shaderModel && resourceBindingTier >= 2 && rootSignature11;
}

bool GpuRuntime::SupportsFormat(TextureFormat format) const { return format != TextureFormat::Unknown; }

TextureRef GpuRuntime::Reserved19() { return {}; }

// A default point has a queue handle with runtimeId 0, so its IsValid is false.
TimelinePoint GpuRuntime::Reserved20() { return {}; }

// Always returns an invalid handle; the message is written only when the caller passed a string to
// receive it.
GpuHandle GpuRuntime::CreateRenderPipeline(const RenderPipelineDesc* /*desc*/, std::string* error) {
  if (error) *error = "This GPU backend does not implement render pipeline creation yet.";
  return {};
}

void GpuRuntime::Reserved22() {}

std::uint64_t GpuRuntime::Reserved30() const { return 0; }

}  // namespace vx::gpu
