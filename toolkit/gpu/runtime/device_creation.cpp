// Device creation: the adapter list, adapter choice, the feature probe, the
// minimum requirements and the software-adapter switch.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/utf.h"
#include "platform/d3d12/d3d12.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

// Probe reports this value as the SDK version in every case, and as the runtime's SDK version only
// when the module named below is loaded in the process.
constexpr std::uint32_t kSdkVersion = 619;
constexpr wchar_t kPackagedRuntime[] = L"D3D12Core.dll";

// Process-wide switch, atomic because it can be set and read from different threads without a
// lock. It is only one of two ways to allow software: SoftwareAdapterAllowed also accepts the
// environment variable.
std::atomic<bool> g_softwareAllowed{false};

// The environment is read once, on the first call, and the answer is kept for the life of the
// process, so changing the variable later has no effect. Only the first character decides: "1" and
// "10" both allow software, "true" does not, and an unset variable means no.
bool AllowWarpVariable() {
  static std::once_flag once;
  static bool allowed = false;
  std::call_once(once, [] {
    const char* value = std::getenv("VX_GPU_ALLOW_WARP");
    // The value must fit a 16-character buffer with its terminator.
    allowed = value && std::strlen(value) < 16 && value[0] == '1';
  });
  return allowed;
}

// Keeps the platform adapter beside its description, since creating the device needs the first and
// choosing among adapters needs the second.
struct AdapterEntry {
  std::shared_ptr<d3d12::Adapter> adapter;
  AdapterInfo info;
};

// Returns the adapters in the order the factory enumerates them, which CreateRuntime relies on
// when it takes the first match. A factory that cannot be created gives an empty list, the same
// result as a machine without adapters.
std::vector<AdapterEntry> ListAdapters() {
  std::vector<AdapterEntry> entries;
  std::shared_ptr<d3d12::Factory> factory;
  if (d3d12::Failed(d3d12::CreateDXGIFactory2(0, &factory)) || !factory) return entries;
  for (std::uint32_t position = 0;; ++position) {
    std::shared_ptr<d3d12::Adapter> adapter;
    if (factory->EnumAdapterByGpuPreference(position, &adapter) == d3d12::DXGI_ERROR_NOT_FOUND) break;
    d3d12::AdapterDesc1 desc;
    if (!adapter || d3d12::Failed(adapter->GetDesc1(&desc))) continue;
    AdapterInfo info;
    // The index counts kept entries, not enumeration positions: if position 1 is skipped above,
    // the adapter at position 2 gets index 1. RuntimeOptions::adapterIndex is matched against this
    // number.
    info.index = static_cast<std::int32_t>(entries.size());
    info.name = vx::Utf16ToUtf8(desc.description);
    info.vendorId = desc.vendor_id;
    info.deviceId = desc.device_id;
    std::uint64_t version = 0;
    if (d3d12::Succeeded(adapter->CheckInterfaceSupport(&version))) {
      char text[64];
      std::snprintf(text, sizeof text, "%hu.%hu.%hu.%hu", static_cast<unsigned short>((version >> 48) & 0xFFFF),
                    static_cast<unsigned short>((version >> 32) & 0xFFFF),
                    static_cast<unsigned short>((version >> 16) & 0xFFFF), static_cast<unsigned short>(version & 0xFFFF));
      info.driverVersion = text;
    }
    info.dedicatedVideoMemory = desc.dedicated_video_memory;
    info.sharedSystemMemory = desc.shared_system_memory;
    info.luid = desc.luid;
    // The software flag is tested first, so a software adapter keeps that kind whatever memory it
    // reports. Among the rest, zero dedicated memory means integrated and any other amount means
    // discrete.
    info.kind = (desc.flags & d3d12::DXGI_ADAPTER_FLAG_SOFTWARE) ? AdapterKind::Software
                : desc.dedicated_video_memory == 0                ? AdapterKind::Integrated
                                                                  : AdapterKind::Discrete;
    entries.push_back({std::move(adapter), std::move(info)});
  }
  // Compares each pair once and marks both sides when vendor, device and dedicated memory agree.
  // Nothing is removed, so the indices given above stay valid; the mark only leads to a note in
  // the diagnostics report.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      AdapterInfo& a = entries[i].info;
      AdapterInfo& b = entries[j].info;
      if (a.kind == AdapterKind::Software || b.kind == AdapterKind::Software) continue;
      if (a.vendorId == b.vendorId && a.deviceId == b.deviceId && a.dedicatedVideoMemory == b.dedicatedVideoMemory) {
        a.duplicateModel = b.duplicateModel = true;
      }
    }
  }
  return entries;
}

// Queries a created device for what it supports. The queries are independent: one that fails
// leaves its fields at the DeviceInfo defaults and the rest still run, so there is no error to
// return. CreateRuntime passes the result to RequirementShortfalls and then to the runtime.
DeviceInfo Probe(d3d12::Device& device, const AdapterInfo& adapter) {
  DeviceInfo info;
  info.adapter = adapter;
  d3d12::FeatureDataFeatureLevels levels{
      .levels_requested = {d3d12::D3D_FEATURE_LEVEL_12_2, d3d12::D3D_FEATURE_LEVEL_12_1, d3d12::D3D_FEATURE_LEVEL_12_0},
      .level_count = 3,
      .max_supported = d3d12::D3D_FEATURE_LEVEL_12_0};
  if (d3d12::Succeeded(device.CheckFeatureSupport(&levels))) {
    // The level holds its major number in bits 12 to 15 and its minor number in bits 8 to 11:
    // 0xC100 gives 12 and 1.
    info.featureLevelMajor = (levels.max_supported >> 12) & 15;
    info.featureLevelMinor = (levels.max_supported >> 8) & 15;
  }
  // Ask for 6.8 and step down one minor version at a time while the runtime
  // does not know the model asked for.
  d3d12::FeatureDataShaderModel model{.highest = 0x68};
  while (device.CheckFeatureSupport(&model) == d3d12::E_INVALIDARG && model.highest > 0x60) --model.highest;
  // The model holds one digit in each half of the byte, so 0x66 reads as 6 and 6. The loop above
  // goes no lower than 0x60.
  info.shaderModelMajor = (model.highest >> 4) & 15;
  info.shaderModelMinor = model.highest & 15;
  d3d12::FeatureDataOptions options;
  if (d3d12::Succeeded(device.CheckFeatureSupport(&options))) {
    info.resourceBindingTier = options.resource_binding_tier;
    info.resourceHeapTier = options.resource_heap_tier;
    info.tiledResourcesTier = options.tiled_resources_tier;
    info.typedUavLoadAdditionalFormats = options.typed_uav_load_additional_formats;
  }
  d3d12::FeatureDataRootSignature root{.highest_version = d3d12::D3D_ROOT_SIGNATURE_VERSION_1_1};
  // The query writes its answer back into the version asked for, so success alone is not enough:
  // the returned version must still be at least 1.1.
  info.rootSignature11 = d3d12::Succeeded(device.CheckFeatureSupport(&root)) &&
                         root.highest_version >= d3d12::D3D_ROOT_SIGNATURE_VERSION_1_1;
  d3d12::FeatureDataOptions1 options1;
  if (d3d12::Succeeded(device.CheckFeatureSupport(&options1))) {
    info.waveOps = options1.wave_ops;
    info.waveLaneCountMin = options1.wave_lane_count_min;
    info.waveLaneCountMax = options1.wave_lane_count_max;
  }
  d3d12::FeatureDataOptions4 options4;
  if (d3d12::Succeeded(device.CheckFeatureSupport(&options4))) info.native16BitShaderOps = options4.native_16bit_shader_ops;
  d3d12::FeatureDataOptions12 options12;
  if (d3d12::Succeeded(device.CheckFeatureSupport(&options12))) info.enhancedBarriers = options12.enhanced_barriers_supported;
  d3d12::FeatureDataArchitecture1 architecture;
  if (d3d12::Succeeded(device.CheckFeatureSupport(&architecture))) {
    info.uma = architecture.uma;
    info.cacheCoherentUma = architecture.cache_coherent_uma;
  }
  // Needs binding tier 3 together with Shader Model 6.6. RequirementShortfalls accepts tier 2, so
  // a device can meet the minimum and still have this off; code that uses it must test the flag.
  info.dynamicResources = info.resourceBindingTier >= 3 &&
                          (info.shaderModelMajor > 6 || (info.shaderModelMajor == 6 && info.shaderModelMinor >= 6));
  // Neither backend offers the video interface, so the codec lists stay empty.
  info.videoDevice = d3d12::Succeeded(device.QueryVideoDevice());
  info.sdkVersion = kSdkVersion;
  // Tells whether the module is loaded in this process at the moment of the probe, which runs
  // after the device was created. Without it the runtime's SDK version is reported as 0.
  info.packagedRuntime = d3d12::IsModuleLoaded(kPackagedRuntime);
  info.runtimeSdkVersion = info.packagedRuntime ? kSdkVersion : 0;
  return info;
}

// Fills the caller's error, if one was passed, and returns null, so that CreateRuntime can refuse
// in a single return statement.
std::shared_ptr<GpuRuntime> Refuse(CreateRuntimeError* error, ErrorKind kind, std::string message,
                                   std::vector<std::string> details = {}, AdapterInfo adapter = {}) {
  if (error) *error = {kind, std::move(message), std::move(details), std::move(adapter)};
  return nullptr;
}

}  // namespace

// Lists the adapters afresh on every call and keeps only the descriptions; the platform adapters
// are released with the temporary list. An index taken from here is looked up in a new listing by
// CreateRuntime.
std::vector<AdapterInfo> EnumerateAdapters() {
  std::vector<AdapterInfo> list;
  for (AdapterEntry& entry : ListAdapters()) list.push_back(std::move(entry.info));
  return list;
}

// Returns the previous setting, so a caller can put it back afterwards.
bool SetSoftwareAdapterAllowed(bool allowed) { return g_softwareAllowed.exchange(allowed); }

// Either source is enough: passing false to SetSoftwareAdapterAllowed does not override an
// environment variable that allows software.
bool SoftwareAdapterAllowed() { return AllowWarpVariable() || g_softwareAllowed.load(); }

const char* const kVulkanShortfallAdvice =
    "The renderer runs on Vulkan, where these levels stand for Vulkan 1.3 with dynamic rendering, synchronization2, "
    "timeline semaphores and push descriptors: update the Vulkan driver of your graphics card (mesa-vulkan-drivers "
    "for Mesa's drivers) and the Vulkan loader (libvulkan1).";

// Collects every unmet requirement instead of stopping at the first, so the user sees them all at
// once. An empty result means the device qualifies.
std::vector<std::string> RequirementShortfalls(const DeviceInfo& info) {
  std::vector<std::string> lines;
  auto number = [](std::uint32_t value) { return std::to_string(value); };
  if (info.featureLevelMajor < 12) {
    lines.push_back("Direct3D feature level 12_0 is required; this adapter reports " + number(info.featureLevelMajor) +
                    "_" + number(info.featureLevelMinor) + ".");
  }
  // Major and minor are compared as a pair: 6.5 is refused, 6.6 passes, and so would 7.0.
  if (!(info.shaderModelMajor > 6 || (info.shaderModelMajor == 6 && info.shaderModelMinor >= 6))) {
    lines.push_back("Shader Model 6.6 is required; this adapter reports " + number(info.shaderModelMajor) + "." +
                    number(info.shaderModelMinor) + ".");
  }
  if (info.resourceBindingTier < 2) {
    lines.push_back("Resource Binding Tier 2 is required; this adapter reports tier " + number(info.resourceBindingTier) +
                    ".");
  }
  if (!info.rootSignature11) lines.push_back("Root Signature 1.1 is required and is not supported.");
  return lines;
}

// Returns the runtime, or null with the reason in error. The order matters: the debug layer is
// switched on before the device exists, the adapter is chosen, the device is created and probed,
// and only then are the minimum requirements checked.
std::shared_ptr<GpuRuntime> CreateRuntime(const RuntimeOptions& options, CreateRuntimeError* error) {
  if (options.adapterPreference == AdapterPreference::Software && !SoftwareAdapterAllowed()) {
    return Refuse(error, ErrorKind::Unsupported,
                  "A software adapter was requested but is not enabled. Set VX_GPU_ALLOW_WARP=1 or pass --gpu-warp to "
                  "run on the software Vulkan renderer (mesa-vulkan-drivers) deliberately.");
  }
  // The debug layer (the layer has no device-removed data to switch on).
  bool debugLayerOn = false;
  // The layer applies to devices created after it is enabled, so this must come before
  // D3D12CreateDevice. GPU validation is considered only when the layer itself was requested.
  if (options.enableDebugLayer) {
    std::shared_ptr<d3d12::Debug> debug;
    if (d3d12::Succeeded(d3d12::D3D12GetDebugInterface(&debug)) && debug) {
      debug->EnableDebugLayer();
      if (options.enableGpuValidation) debug->SetEnableGPUBasedValidation(true);
      debugLayerOn = true;
    }
  }

  std::vector<AdapterEntry> entries = ListAdapters();
  if (entries.empty()) {
    return Refuse(error, ErrorKind::Unsupported,
                  "No Vulkan device was found. Install the Vulkan driver of your graphics card (Mesa's are in "
                  "mesa-vulkan-drivers, with its software renderer) and the Vulkan loader (libvulkan1).");
  }
  const AdapterEntry* chosen = nullptr;
  // An index other than -1 takes precedence over the adapter preference, and an index that is not
  // in the list is an error, not a reason to fall back to another adapter.
  if (options.adapterIndex != -1) {
    for (const AdapterEntry& entry : entries) {
      if (entry.info.index == options.adapterIndex) chosen = &entry;
    }
    if (!chosen) return Refuse(error, ErrorKind::InvalidArgument, "The requested adapter no longer exists.");
  } else {
    const bool software = options.adapterPreference == AdapterPreference::Software;
    const bool skipDiscrete = options.adapterPreference == AdapterPreference::PreferIntegrated && entries.size() >= 2;
    for (const AdapterEntry& entry : entries) {
      // A software adapter is picked only when software was asked for, and hardware only when it
      // was not, so neither silently replaces the other.
      if ((entry.info.kind == AdapterKind::Software) != software) continue;
      if (skipDiscrete && entry.info.kind == AdapterKind::Discrete) continue;
      chosen = &entry;
      break;
    }
    if (!chosen) {
      return Refuse(error, ErrorKind::Unsupported,
                    software ? "No software adapter is available."
                             : "No hardware Vulkan device was found. The software renderer (mesa-vulkan-drivers) is used "
                               "only when VX_GPU_ALLOW_WARP=1 or --gpu-warp allows it.");
    }
  }

  std::shared_ptr<d3d12::Device> device;
  bool firstAttempt = d3d12::Succeeded(
      d3d12::D3D12CreateDevice(chosen->adapter.get(), d3d12::D3D_FEATURE_LEVEL_12_0, &device));
  // A failure with the debug layer on gets a second try. What counts afterwards is whether a
  // device came out, while firstAttempt stays false so that the layer is not reported as active
  // for a device made by the retry.
  if (!firstAttempt && debugLayerOn) {
    d3d12::D3D12CreateDevice(chosen->adapter.get(), d3d12::D3D_FEATURE_LEVEL_12_0, &device);
  }
  if (!device) {
    // With the packaged module loaded the failure is put down to the adapter and reported as
    // Unsupported; otherwise it is reported as Failed, with advice on the driver and loader.
    if (d3d12::IsModuleLoaded(kPackagedRuntime)) {
      return Refuse(error, ErrorKind::Unsupported, "This adapter does not support Direct3D 12 at feature level 12_0.",
                    {"Direct3D feature level 12_0 is required."}, chosen->info);
    }
    return Refuse(error, ErrorKind::Failed,
                  "The Vulkan device could not be created. The renderer needs Vulkan 1.3 with timeline semaphores, "
                  "dynamic rendering and push descriptors: update the Vulkan driver of your graphics card "
                  "(mesa-vulkan-drivers for Mesa's drivers) and the Vulkan loader (libvulkan1).",
                  {}, chosen->info);
  }
  DeviceInfo info = Probe(*device, chosen->info);
  info.debugLayerRequested = options.enableDebugLayer;
  // Active when the device answers for the layer's messages: a layer that
  // could not be loaded for it leaves it without them.
  std::shared_ptr<d3d12::InfoQueue> messages;
  info.debugLayerActive = debugLayerOn && firstAttempt && d3d12::Succeeded(device->QueryInfoQueue(&messages));
  // Software adapters are exempt from the minimum requirements, since running on one is a
  // deliberate choice.
  if (chosen->info.kind != AdapterKind::Software) {
    std::vector<std::string> shortfalls = RequirementShortfalls(info);
    if (!shortfalls.empty()) {
      // The levels are those the Vulkan device is read as; say what they
      // stand for there and what the user can do about it.
      shortfalls.push_back(kVulkanShortfallAdvice);
      return Refuse(error, ErrorKind::Unsupported, "This graphics adapter does not meet the minimum requirements.",
                    std::move(shortfalls), chosen->info);
    }
  }
  auto runtime = std::make_shared<RuntimeD3D12>(device, chosen->adapter, std::move(info), options);
  if (options.debugNames) runtime->SetDebugName("vx::gpu::GpuRuntime");
  // Clears whatever an earlier failed call left in the caller's error.
  if (error) *error = {};
  return runtime;
}

}  // namespace vx::gpu
