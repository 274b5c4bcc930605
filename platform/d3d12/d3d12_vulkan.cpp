// The Vulkan backend of the Direct3D 12 layer (the process's default). Each
// object maps onto one Vulkan object: adapters are physical devices, a device
// is a VkDevice with dynamic rendering, synchronization2, timeline semaphores
// and push descriptors, fences are timeline semaphores, allocators are
// command pools, textures are images with a dedicated allocation in the
// GENERAL layout while they rest, and buffers are persistently mapped.
//
// Swap chains are VkSwapchainKHRs on Xlib surfaces of the windows of the
// platform/win32 X11 backend. An image is acquired by the frame-latency wait
// (or by the first look at the current buffer), brought into GENERAL on the
// direct queue, and brought into the present layout just before it is
// presented.
//
// Destruction is deferred: every submission also signals its queue's own
// timeline, and a destroyed object's Vulkan handles are freed only once every
// queue has passed what was submitted before the release (or when the device
// goes, after it is idle).
#include <vulkan/vulkan.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/utf.h"
#include "platform/d3d12/d3d12.h"
#include "platform/d3d12/d3d12_vulkan_check.h"
#include "platform/d3d12/d3d12_vulkan_xlib.h"
#include "platform/win32/sync.h"
#include "platform/win32/x11/x11.h"

// Vulkan's C records are filled with designated initializers: the fields not
// named are zero, as Vulkan wants them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace d3d12 {

namespace {

// ---- The one check of every Vulkan call (d3d12_vulkan_check.h) ----

// The test seam: the next call of the function named answers the result
// given, without being made.
struct CallSeam {
  // Guards function, result, lastFailure and reported. The armed flag is atomic because SeamFails
  // reads it before taking this lock.
  std::mutex mutex;
  // Lets SeamFails answer with one relaxed load while no failure is scripted, so ordinary Vulkan
  // calls take no lock. It is true only while function holds a name.
  std::atomic<bool> armed{false};
  std::string function;
  VkResult result = VK_SUCCESS;
  std::string lastFailure;
  std::vector<std::string> reported;  // functions already written to stderr
};
CallSeam& Seam() {
  // A function-local static is built on first use, and the language makes that thread-safe, so the
  // seam works however early the first Vulkan call comes.
  static CallSeam seam;
  return seam;
}

const char* ResultName(VkResult result) {
  // Only error codes are named. Anything else, positive codes such as VK_TIMEOUT included, reads
  // as VK_ERROR_UNKNOWN.
  switch (result) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED: return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    default: return "VK_ERROR_UNKNOWN";
  }
}

}  // namespace

namespace vulkan {

// Answers whether the call named must fail without being made, and with which result. The scripted
// failure is used up by the first match: the name is cleared and the flag dropped under the lock,
// so the same function called again goes through to Vulkan.
bool SeamFails(const char* function, VkResult* result) {
  CallSeam& seam = Seam();
  if (!seam.armed.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(seam.mutex);
  // A call of some other function leaves the scripted failure armed for the one it was meant for.
  if (seam.function != function) return false;
  *result = seam.result;
  seam.function.clear();
  seam.armed = false;
  return true;
}

// Keeps the newest failure for LastVulkanFailure every time, but writes to stderr only once per
// function name, so a call that fails each frame does not flood the output. A later failure of the
// same function with a different result therefore shows in lastFailure alone.
void NoteFailure(const char* function, VkResult result) {
  CallSeam& seam = Seam();
  std::lock_guard lock(seam.mutex);
  seam.lastFailure = std::string(function) + ": " + ResultName(result);
  if (std::find(seam.reported.begin(), seam.reported.end(), function) != seam.reported.end()) return;
  seam.reported.emplace_back(function);
  std::fprintf(stderr, "gpu: %s failed: %s\n", function, ResultName(result));
}

}  // namespace vulkan

namespace {

using vulkan::Checked;

// The result code a caller of the layer branches on.
HRESULT ToHresult(VkResult result) {
  // Only VK_SUCCESS becomes S_OK. Vulkan's positive codes, such as VK_TIMEOUT or
  // VK_SUBOPTIMAL_KHR, fall to E_FAIL, so a caller that accepts one must test for it before
  // converting, as VulkanFence::WaitForCompletion does.
  switch (result) {
    case VK_SUCCESS: return S_OK;
    case VK_ERROR_DEVICE_LOST: return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return E_OUTOFMEMORY;
    default: return E_FAIL;
  }
}

constexpr std::uint32_t kVendorPci = 0;
// Counts the buffers made in the process, over all devices. CreateCommittedResource shifts the
// count plus one into the high bits of a buffer's GPU address, so the first buffer gets 1 <<
// GPU_ADDRESS_BUFFER_SHIFT, no two buffers share a base, and 0 stays free to mean no address.
std::atomic<std::uint64_t> g_buffers{0};
constexpr char kValidationLayer[] = "VK_LAYER_KHRONOS_validation";
// Switched on through the debug interface: factories made from then on list
// the adapters of an instance with the validation layer.
std::atomic<bool> g_debugLayer{false};
// Read only when FactoryInstance makes an instance with the validation layer; set alone, without
// the debug layer, it changes nothing.
std::atomic<bool> g_gpuValidation{false};

// The validation layer's messages of one instance, and so of the one device
// made from its adapters, oldest first; the oldest go past kKept.
class MessageLog final : public InfoQueue {
 public:
  static constexpr std::size_t kKept = 1024;
  void Add(MessageSeverity severity, std::string text) {
    std::lock_guard lock(mutex_);
    // Room is made before the new message goes in, so the log holds at most kKept entries. The
    // 1025th message pushes the first one out and brings discarded_ to 1.
    if (messages_.size() == kKept) {
      messages_.pop_front();
      ++discarded_;
    }
    messages_.push_back({severity, std::move(text)});
  }
  std::uint64_t GetNumStoredMessages() const override {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  // The index counts from the oldest message still kept, so once the log is full each new message
  // moves the others down by one. The message is copied out under the lock, since Add may change
  // the deque from another thread.
  bool GetMessage(std::uint64_t index, DebugMessage* message) const override {
    std::lock_guard lock(mutex_);
    if (!message || index >= messages_.size()) return false;
    *message = messages_[index];
    return true;
  }
  std::uint64_t GetNumMessagesDiscardedByMessageCountLimit() const override {
    std::lock_guard lock(mutex_);
    return discarded_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<DebugMessage> messages_;
  std::uint64_t discarded_ = 0;
};

// The callback Vulkan runs on the thread whose call caused the message; `log` is the MessageLog
// given as pUserData. It answers VK_FALSE because VK_TRUE would ask the layer to abort the call
// that triggered it.
VKAPI_ATTR VkBool32 VKAPI_CALL KeepValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                     VkDebugUtilsMessageTypeFlagsEXT,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data, void* log) {
  // The severity bits are tested from the gravest down, so a value with several bits set is kept
  // under the highest of them.
  const MessageSeverity kept = severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT     ? MessageSeverity::ERROR
                               : severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT ? MessageSeverity::WARNING
                               : severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT    ? MessageSeverity::INFO
                                                                                             : MessageSeverity::MESSAGE;
  // A message without text is kept as an empty string: building a std::string from a null pointer
  // is undefined.
  static_cast<MessageLog*>(log)->Add(kept, data && data->pMessage ? data->pMessage : "");
  return VK_FALSE;
}

// Asks twice, first for the number and then for the list. A null layer asks what the loader and
// drivers offer; a layer name asks what that layer adds. Any answer but VK_SUCCESS counts as not
// offered, VK_INCOMPLETE included, which comes when the list grew between the two calls.
bool LoaderOffers(const char* layer, const char* extension) {
  std::uint32_t count = 0;
  if (VX_VULKAN(vkEnumerateInstanceExtensionProperties, layer, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkExtensionProperties> list(count);
  if (VX_VULKAN(vkEnumerateInstanceExtensionProperties, layer, &count, list.data()) != VK_SUCCESS) return false;
  return std::any_of(list.begin(), list.end(),
                     [extension](const auto& e) { return std::strcmp(e.extensionName, extension) == 0; });
}

// Decides whether VulkanBackend::GetDebugInterface hands out a debug interface at all. Like
// LoaderOffers, it takes a failed or incomplete listing as a no.
bool ValidationLayerInstalled() {
  std::uint32_t count = 0;
  if (VX_VULKAN(vkEnumerateInstanceLayerProperties, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkLayerProperties> layers(count);
  if (VX_VULKAN(vkEnumerateInstanceLayerProperties, &count, layers.data()) != VK_SUCCESS) return false;
  return std::any_of(layers.begin(), layers.end(),
                     [](const auto& l) { return std::strcmp(l.layerName, kValidationLayer) == 0; });
}

// A Vulkan instance with what it was made with. One without the validation
// layer serves the process; while the debug layer is on, each factory makes
// one with the layer, whose messages are then its device's alone.
struct Instance {
  VkInstance handle = VK_NULL_HANDLE;
  bool xlib = false;  // VK_KHR_surface and VK_KHR_xlib_surface are enabled
  // Object names through VK_EXT_debug_utils, where the loader offers it.
  PFN_vkSetDebugUtilsObjectNameEXT setObjectName = nullptr;
  // The validation layer's messages (null without the layer), kept while
  // its messenger is there to fill them; the log outlives the instance's
  // destruction, whose messages it hears too.
  std::shared_ptr<MessageLog> log;
  // Stays null when the validation layer is off or its messenger could not be made.
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  // Keyed on the messenger and not on the log: MakeInstance makes the log before it knows whether
  // a messenger can be had. Without one this answers null, and VulkanDevice::QueryInfoQueue then
  // reports no interface.
  std::shared_ptr<MessageLog> Messages() const { return messenger ? log : nullptr; }
  // The messenger is a child of the instance and has to go first. Its destroy function belongs to
  // an extension, so it is looked up through the instance rather than linked.
  ~Instance() {
    if (messenger) {
      const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(handle, "vkDestroyDebugUtilsMessengerEXT"));
      if (destroy) destroy(handle, messenger, nullptr);
    }
    // Members are destroyed only after this body has run, so the log is still there for what the
    // layer says while the instance goes.
    if (handle) vkDestroyInstance(handle, nullptr);
  }
};
using InstancePtr = std::shared_ptr<const Instance>;

// An instance; with `validation` under the validation layer, its messages
// kept in the instance's log (GPU-assisted checks as well with
// `gpuAssisted`). Null when Vulkan refuses it.
InstancePtr MakeInstance(bool validation, bool gpuAssisted) {
  // Makes the Instance record first and fills it step by step, so that an early return leaves the
  // clean-up to its destructor. The order matters: the extension list and the log must be settled
  // before the creation record points at them, and functions can be looked up only once the
  // instance exists.
  auto made = std::make_shared<Instance>();
  VkApplicationInfo app{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO, .apiVersion = VK_API_VERSION_1_3};
  std::vector<const char*> extensions;
  // Windows of the X11 backend get surfaces where the loader offers them.
  made->xlib = xlib::SurfaceExtensionOffered();
  if (made->xlib) extensions = {VK_KHR_SURFACE_EXTENSION_NAME, xlib::kSurfaceExtension};
  // The debug-utils extension may come from the loader or drivers or, when the layer is wanted,
  // from the validation layer itself; either source is enough to ask for it.
  const bool debugUtils = LoaderOffers(nullptr, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) ||
                          (validation && LoaderOffers(kValidationLayer, VK_EXT_DEBUG_UTILS_EXTENSION_NAME));
  if (debugUtils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  // GPU-assisted checks need the layer's own validation-features extension. Where the layer does
  // not offer it the wish is dropped, and plain validation goes on.
  gpuAssisted = validation && gpuAssisted && LoaderOffers(kValidationLayer, VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
  if (gpuAssisted) extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
  // Without debug utils there is no way to hear the layer, so validation is switched off here: no
  // log, no layer name and no messenger follow.
  validation = validation && debugUtils;
  if (validation) made->log = std::make_shared<MessageLog>();
  // The same messenger also hears what instance creation and destruction say.
  const VkDebugUtilsMessengerCreateInfoEXT messenger{
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
      .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
      // Not the performance advice: it would only repeat that images rest
      // in the GENERAL layout, as this layer wants them.
      .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
      .pfnUserCallback = KeepValidationMessage,
      .pUserData = made->log.get()};
  const VkValidationFeatureEnableEXT gpuChecks = VK_VALIDATION_FEATURE_ENABLE_GPU_ASSISTED_EXT;
  const VkValidationFeaturesEXT features{.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT, .pNext = &messenger,
                                         .enabledValidationFeatureCount = 1, .pEnabledValidationFeatures = &gpuChecks};
  const char* layers[] = {kValidationLayer};
  // The records hang on the creation call as a chain. With GPU-assisted checks it is features,
  // then messenger; with plain validation the messenger alone; otherwise nothing. They live on
  // this stack frame, which is long enough because Vulkan reads them during the call.
  const void* chain = !validation ? nullptr : gpuAssisted ? static_cast<const void*>(&features) : &messenger;
  VkInstanceCreateInfo info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO, .pNext = chain,
                            .pApplicationInfo = &app,
                            .enabledLayerCount = validation ? 1u : 0u, .ppEnabledLayerNames = layers,
                            .enabledExtensionCount = static_cast<std::uint32_t>(extensions.size()),
                            .ppEnabledExtensionNames = extensions.data()};
  if (VX_VULKAN(vkCreateInstance, &info, nullptr, &made->handle) != VK_SUCCESS) {
    // Vulkan leaves the handle undefined after a failure; null keeps ~Instance from destroying it.
    made->handle = VK_NULL_HANDLE;
    return nullptr;
  }
  // The lookup may answer null; Core::Name tests the pointer before each use.
  if (debugUtils) {
    made->setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetInstanceProcAddr(made->handle, "vkSetDebugUtilsObjectNameEXT"));
  }
  if (validation) {
    // The messenger chained to the creation record covers only instance creation and destruction.
    // This second one, made from the same description, hears everything between.
    const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(made->handle, "vkCreateDebugUtilsMessengerEXT"));
    // Without a messenger the layer's messages go nowhere the device can
    // answer for: the device then counts as one without the layer.
    if (!create || Checked(nullptr, "vkCreateDebugUtilsMessengerEXT", [&] {
          return create(made->handle, &messenger, nullptr, &made->messenger);
        }) != VK_SUCCESS) {
      made->messenger = VK_NULL_HANDLE;
    }
  }
  return made;
}

// The process's instance without the validation layer (made once, kept).
InstancePtr PlainInstance() {
  // The pointer is allocated and not deleted, so the instance outlives static destructors that
  // might still use it. A null result is kept too: when Vulkan refuses the first attempt, later
  // calls answer null without trying again.
  static const InstancePtr* plain = new InstancePtr(MakeInstance(false, false));
  return *plain;
}

// The instance a new factory lists its adapters from.
InstancePtr FactoryInstance() {
  // With the debug layer on, each call makes an instance of its own; if that fails the factory
  // quietly gets the shared plain one, whose devices have no info queue.
  if (g_debugLayer.load()) {
    if (InstancePtr debug = MakeInstance(true, g_gpuValidation.load())) return debug;
  }
  return PlainInstance();
}

// Asks for the count and then the list; a failed or incomplete listing counts as not having the
// extension, so the optional feature behind it stays off.
bool HasExtension(VkPhysicalDevice physical, const char* name) {
  std::uint32_t count = 0;
  if (VX_VULKAN(vkEnumerateDeviceExtensionProperties, physical, nullptr, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkExtensionProperties> list(count);
  if (VX_VULKAN(vkEnumerateDeviceExtensionProperties, physical, nullptr, &count, list.data()) != VK_SUCCESS) {
    return false;
  }
  return std::any_of(list.begin(), list.end(), [name](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// The instance's physical devices; none when Vulkan cannot list them.
std::vector<VkPhysicalDevice> PhysicalDevices(VkInstance instance) {
  std::uint32_t count = 0;
  if (VX_VULKAN(vkEnumeratePhysicalDevices, instance, &count, nullptr) != VK_SUCCESS) return {};
  std::vector<VkPhysicalDevice> devices(count);
  // The comparison is with less than, not with inequality: VK_INCOMPLETE is positive, and then the
  // devices that did fit are used. The second call may write fewer than the first announced, which
  // is why the vector is cut to count.
  if (VX_VULKAN(vkEnumeratePhysicalDevices, instance, &count, devices.data()) < VK_SUCCESS) return {};
  devices.resize(count);
  return devices;
}

// What the layer needs of a device to offer the full feature table.
bool HasAllFeatures(VkPhysicalDevice physical) {
  // The query fills the three chained records at once, and a flag that is not written stays zero
  // and so reads as unsupported. The answer becomes Core::full, which decides the feature level,
  // shader model and root-signature version reported, and whether drawing features are switched on
  // when the device is made.
  VkPhysicalDeviceVulkan13Features v13{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features v12{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, .pNext = &v13};
  VkPhysicalDeviceFeatures2 features{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, .pNext = &v12};
  vkGetPhysicalDeviceFeatures2(physical, &features);
  return v13.dynamicRendering && v13.synchronization2 && v12.timelineSemaphore &&
         HasExtension(physical, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
}

// Stands in for a LUID where the driver gives none. It runs an xor-then-multiply hash over the
// device UUID followed by the driver UUID, 32 bytes in all: i = 15 reads device[15] and i = 16
// reads driver[0]. The same device and driver give the same number each time; a hash of 0 becomes
// 1, so the answer is never zero.
std::uint64_t HashUuids(const std::uint8_t* device, const std::uint8_t* driver) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned i = 0; i < 2 * VK_UUID_SIZE; ++i) {
    hash ^= i < VK_UUID_SIZE ? device[i] : driver[i - VK_UUID_SIZE];
    hash *= 0x100000001b3ull;
  }
  return hash == 0 ? 1 : hash;
}

class VulkanAdapter final : public Adapter {
 public:
  // The adapter shares the instance because a VkPhysicalDevice is valid only as long as the
  // instance it was listed from.
  VulkanAdapter(InstancePtr instance, VkPhysicalDevice physical) : instance(std::move(instance)), physical(physical) {}
  HRESULT GetDesc1(AdapterDesc1* desc) const override {
    VkPhysicalDeviceIDProperties ids{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
    VkPhysicalDeviceProperties2 props{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, .pNext = &ids};
    vkGetPhysicalDeviceProperties2(physical, &props);
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    // Heap sizes are summed by whether the heap is device-local. A discrete GPU reports the two
    // sums apart; any other kind reports no dedicated memory and both sums as shared. With 8 GiB
    // local and 16 GiB other, a discrete GPU gives 8 and 16, an integrated one 0 and 24.
    std::uint64_t local = 0;
    std::uint64_t shared = 0;
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
      (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT ? local : shared) += memory.memoryHeaps[i].size;
    }
    const VkPhysicalDeviceType type = props.properties.deviceType;
    *desc = {};
    desc->description = vx::Utf8ToUtf16(props.properties.deviceName);
    desc->vendor_id = props.properties.vendorID + kVendorPci;
    desc->device_id = props.properties.deviceID;
    desc->dedicated_video_memory = type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ? local : 0;
    desc->shared_system_memory = type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ? shared : shared + local;
    // The eight LUID bytes are taken as a low and a high half: low 5 and high 1 give 0x100000005.
    // The validity flag has to be tested first, since the bytes mean nothing without it.
    if (ids.deviceLUIDValid) {
      std::uint32_t low = 0;
      std::int32_t high = 0;
      std::memcpy(&low, ids.deviceLUID, 4);
      std::memcpy(&high, ids.deviceLUID + 4, 4);
      desc->luid = (std::uint64_t{static_cast<std::uint32_t>(high)} << 32) | low;
    } else {
      desc->luid = HashUuids(ids.deviceUUID, ids.driverUUID);
    }
    desc->flags = type == VK_PHYSICAL_DEVICE_TYPE_CPU ? DXGI_ADAPTER_FLAG_SOFTWARE : 0;
    return S_OK;
  }
  // Spreads Vulkan's packed driver version over 16-bit fields, as a user-mode driver version is
  // laid out. Version 1.2.3 gives 0x0001000200030000; the lowest field stays 0.
  HRESULT CheckInterfaceSupport(std::uint64_t* umd_version) const override {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical, &props);
    const std::uint32_t v = props.driverVersion;
    *umd_version = (std::uint64_t{VK_API_VERSION_MAJOR(v)} << 48) | (std::uint64_t{VK_API_VERSION_MINOR(v)} << 32) |
                   (std::uint64_t{VK_API_VERSION_PATCH(v)} << 16);
    return S_OK;
  }
  // Adds up budget and use over the heaps of one kind. Only node 0 exists, and without the
  // memory-budget extension the record would stay unfilled, so the query is refused instead. A
  // device whose heaps are all device-local answers success with zeros for the other group.
  HRESULT QueryVideoMemoryInfo(std::uint32_t node, MemorySegmentGroup group, VideoMemoryInfo* info) const override {
    if (node != 0 || !HasExtension(physical, VK_EXT_MEMORY_BUDGET_EXTENSION_NAME)) return DXGI_ERROR_UNSUPPORTED;
    VkPhysicalDeviceMemoryBudgetPropertiesEXT budget{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT};
    VkPhysicalDeviceMemoryProperties2 memory{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2, .pNext = &budget};
    vkGetPhysicalDeviceMemoryProperties2(physical, &memory);
    *info = {};
    for (std::uint32_t i = 0; i < memory.memoryProperties.memoryHeapCount; ++i) {
      const bool local = memory.memoryProperties.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT;
      if (local != (group == MemorySegmentGroup::LOCAL)) continue;
      info->budget += budget.heapBudget[i];
      info->current_usage += budget.heapUsage[i];
    }
    return S_OK;
  }
  InstancePtr instance;
  VkPhysicalDevice physical;
};

class VulkanFactory final : public Factory {
 public:
  explicit VulkanFactory(InstancePtr instance) : instance_(std::move(instance)) {}
  // Lists the devices afresh at every call, in Vulkan's own order. A position past the end answers
  // DXGI_ERROR_NOT_FOUND, which is how a caller walking upwards from 0 knows to stop; an instance
  // that cannot list its devices looks the same as one with none.
  HRESULT EnumAdapterByGpuPreference(std::uint32_t position, std::shared_ptr<Adapter>* adapter) override {
    std::vector<VkPhysicalDevice> devices = PhysicalDevices(instance_->handle);
    if (position >= devices.size()) return DXGI_ERROR_NOT_FOUND;
    *adapter = std::make_shared<VulkanAdapter>(instance_, devices[position]);
    return S_OK;
  }
  HRESULT CheckFeatureSupport(DxgiFeature feature, void* data, std::uint32_t size) override;
  HRESULT CreateSwapChainForHwnd(CommandQueue* queue, win32::HWND window, const SwapChainDesc1& desc,
                                 std::shared_ptr<SwapChain>* swap_chain) override;

 private:
  InstancePtr instance_;
};

// The device's state that every object of it shares.
struct Core {
  // First, so that it goes last: the device and its surfaces need it.
  InstancePtr instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  // The answer of HasAllFeatures, set before the device is made. Features may be used later only
  // if it was true then, as they are enabled at creation.
  bool full = false;
  bool swapchains = false;  // VK_KHR_swapchain is enabled
  // Families and queues are indexed by slot as Slot gives it. Two slots may hold the same family
  // and the same VkQueue, so locks and timelines are reached through Owner.
  std::uint32_t families[3] = {};  // graphics, compute, transfer
  VkQueue queues[3] = {};
  // Vulkan wants one thread at a time on a VkQueue. Only the mutex of the owning slot is used;
  // locking a sharing slot's own mutex would protect nothing.
  std::mutex queueMutex[3];
  // Each platform queue's own submission count, signalled on its own
  // timeline with every submission: what a released object waits for.
  VkSemaphore serial[3] = {};
  // The last value handed out on each owner's timeline, guarded by garbageMutex. Entries of slots
  // that share another's queue stay 0.
  std::uint64_t serialValue[3] = {};
  // `after` is a snapshot of the three submission counts at the release: the object may be
  // destroyed once each timeline has reached its number.
  struct Garbage {
    std::uint64_t after[3];
    std::function<void()> destroy;
  };
  // Guards both garbage and serialValue, so that Defer takes its snapshot of the counts as one.
  // Submit takes it while holding a queue's lock; nothing here takes the two in the other order,
  // which would risk a deadlock.
  std::mutex garbageMutex;
  std::vector<Garbage> garbage;
  std::atomic<bool> lost{false};
  // Null unless the device is full. Every use tests it first, and CreateRootSignature refuses
  // signatures with descriptors when it is null.
  PFN_vkCmdPushDescriptorSetKHR pushDescriptorSet = nullptr;
  // Buffers by the base of their GPU addresses, for root views and vertex
  // buffers.
  std::mutex bufferMutex;
  std::map<std::uint64_t, VkBuffer> buffers;
  // Where an address lands: the buffer and the offset in it, or no buffer.
  std::pair<VkBuffer, VkDeviceSize> Locate(std::uint64_t address) {
    // Shifting down and up again clears the low bits, which hold the offset, and leaves the
    // buffer's base, so an exact lookup is enough. An address 256 past the base of buffer number 3
    // gives that buffer and 256. The offset is not compared with the buffer's size.
    const std::uint64_t base = address >> GPU_ADDRESS_BUFFER_SHIFT << GPU_ADDRESS_BUFFER_SHIFT;
    std::lock_guard lock(bufferMutex);
    const auto it = buffers.find(base);
    if (it == buffers.end()) return {VK_NULL_HANDLE, 0};
    return {it->second, address - base};
  }

  // The 1 x 1 transparent image behind null views, made on first use.
  VkImage nullImage = VK_NULL_HANDLE;
  VkDeviceMemory nullMemory = VK_NULL_HANDLE;
  // Made last in VulkanDevice::MakeNullImage, so a non-null view means that the image and memory
  // behind it exist too.
  VkImageView nullView = VK_NULL_HANDLE;

  // Runs when the last object sharing the core has gone, so everything deferred is in the list by
  // now. The deferred functions capture plain handles and not a CorePtr: one that held the core
  // would keep it alive for ever, since the core holds the list.
  ~Core() {
    if (!device) return;
    VX_VULKAN_ON(*this, vkDeviceWaitIdle, device);
    // With the device idle no timeline has to be asked; what is left can go at once, before the
    // device that owns it.
    for (Garbage& g : garbage) g.destroy();
    if (nullView) vkDestroyImageView(device, nullView, nullptr);
    if (nullImage) vkDestroyImage(device, nullImage, nullptr);
    if (nullMemory) vkFreeMemory(device, nullMemory, nullptr);
    for (int slot = 0; slot < 3; ++slot) {
      if (serial[slot]) vkDestroySemaphore(device, serial[slot], nullptr);
    }
    vkDestroyDevice(device, nullptr);
  }
  // Slot of the platform queue of a list type; video types have none.
  int Slot(CommandListType type) const {
    // The slot picks the family, the queue and, through Owner, the lock and timeline. Callers
    // treat -1 as an invalid argument.
    switch (type) {
      case CommandListType::DIRECT: return 0;
      case CommandListType::COMPUTE: return 1;
      case CommandListType::COPY: return 2;
      default: return -1;
    }
  }
  // The first slot on the same VkQueue: kinds that share one queue share its
  // lock and its submission timeline.
  int Owner(int slot) const {
    // With queues A, B, A the owner of slot 2 is 0 and slot 1 owns itself; with one queue for
    // everything all three answers are 0. Taking the lowest slot makes every sharer agree on the
    // same mutex and timeline.
    for (int i = 0; i < slot; ++i) {
      if (queues[i] == queues[slot]) return i;
    }
    return slot;
  }
  bool MakeSerials() {
    // A timeline is made for owning slots only; sharing slots keep a null semaphore, which Collect
    // and the destructor skip. On failure the ones already made stay in the core, and its
    // destructor frees them.
    for (int slot = 0; slot < 3; ++slot) {
      if (Owner(slot) != slot) continue;
      VkSemaphoreTypeCreateInfo timeline{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO,
                                         .semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE, .initialValue = 0};
      VkSemaphoreCreateInfo info{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, .pNext = &timeline};
      if (VX_VULKAN_ON(*this, vkCreateSemaphore, device, &info, nullptr, &serial[slot]) != VK_SUCCESS) return false;
    }
    return true;
  }
  // Submits under the queue's lock, also signalling the queue's timeline. A
  // submission that fails gives its value on the timeline back: nothing
  // will signal it, and waits for the queue's last value must not wait for it.
  VkResult Submit(int slot, VkSubmitInfo2 submit) {
    // The path of every submission. A value is taken, added to the caller's signals and submitted
    // under one hold of the queue's lock, because signals on a timeline must rise in the order
    // they reach the queue. The serial is what makes the work visible to Drain, WaitSerial and
    // Collect.
    const int owner = Owner(slot);
    VkResult result;
    {
      std::lock_guard queueLock(queueMutex[owner]);
      std::uint64_t value;
      {
        std::lock_guard lock(garbageMutex);
        value = ++serialValue[owner];
      }
      // The caller's list is constant and may be empty, so it is copied and the queue's own signal
      // appended. The vector has to live until the submit call has returned.
      std::vector<VkSemaphoreSubmitInfo> signals(submit.pSignalSemaphoreInfos,
                                                 submit.pSignalSemaphoreInfos + submit.signalSemaphoreInfoCount);
      signals.push_back({.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, .semaphore = serial[owner], .value = value,
                         .stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT});
      submit.signalSemaphoreInfoCount = static_cast<std::uint32_t>(signals.size());
      submit.pSignalSemaphoreInfos = signals.data();
      result = VX_VULKAN_ON(*this, vkQueueSubmit2, queues[owner], 1, &submit, VK_NULL_HANDLE);
      if (result != VK_SUCCESS) {
        // No other submission to this queue can have taken a value since:
        // the queue's lock is held.
        std::lock_guard lock(garbageMutex);
        // Left counted, the value would never be reached, and Drain, which waits without a time
        // limit, would hang on it.
        --serialValue[owner];
      }
    }
    // Each submission is also an occasion to free what the queues have passed. It runs after the
    // queue's lock is gone, so destroying objects does not hold up other submitters.
    Collect();
    return result;
  }
  // Presents under the queue's lock.
  VkResult Present(int slot, const VkPresentInfoKHR& info) {
    // Presenting uses the VkQueue just as a submission does, so it takes the same lock. It adds
    // nothing to the timeline, which is why Idle and not Drain is needed before a swap chain is
    // destroyed.
    const int owner = Owner(slot);
    std::lock_guard queueLock(queueMutex[owner]);
    return VX_VULKAN_ON(*this, vkQueuePresentKHR, queues[owner], &info);
  }
  // Waits until the queue of `slot` is idle, presents included.
  void Idle(int slot) {
    // The lock is held for the whole wait, so other threads cannot submit to this queue until it
    // is idle.
    const int owner = Owner(slot);
    std::lock_guard queueLock(queueMutex[owner]);
    VX_VULKAN_ON(*this, vkQueueWaitIdle, queues[owner]);
  }
  // The value of the last submission to the queue of `slot`.
  std::uint64_t LastSerial(int slot) {
    // Another thread may have submitted since the caller did. The value is then later than the
    // caller's own, so waiting for it is longer than needed but never too short.
    std::lock_guard lock(garbageMutex);
    return serialValue[Owner(slot)];
  }
  // Waits at most `timeout_ns` for the queue of `slot` to pass `value`.
  bool WaitSerial(int slot, std::uint64_t value, std::uint64_t timeout_ns) {
    // A timeout of 0 only polls. A time-out and an error both answer false, so callers cannot tell
    // a slow queue from a lost device here.
    VkSemaphoreWaitInfo wait{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO, .semaphoreCount = 1,
                             .pSemaphores = &serial[Owner(slot)], .pValues = &value};
    return VX_VULKAN_ON(*this, vkWaitSemaphores, device, &wait, timeout_ns) == VK_SUCCESS;
  }
  // Records one command buffer with `record` and submits it on the queue of
  // `slot`, waiting for `wait` and signalling `signal` (binary semaphores,
  // either may be null).
  VkResult OneShot(int slot, const std::function<void(VkCommandBuffer)>& record, VkSemaphore wait = VK_NULL_HANDLE,
                   VkSemaphore signal = VK_NULL_HANDLE) {
    // Makes a transient pool for a single command buffer, records, submits and returns without
    // waiting for the GPU. A success therefore means that the work was accepted, not that it is
    // done; later work on the same queue is ordered after it by the barriers recorded in it.
    VkCommandPoolCreateInfo poolInfo{.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                     .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
                                     .queueFamilyIndex = families[slot]};
    VkCommandPool pool;
    if (const VkResult made = VX_VULKAN_ON(*this, vkCreateCommandPool, device, &poolInfo, nullptr, &pool);
        made != VK_SUCCESS) {
      return made;
    }
    // The pool goes once the queues have passed this submission (deferred
    // after it is made).
    VkDevice d = device;
    // Defers the pool's destruction on every way out. Because the destructor runs after Submit,
    // the snapshot in Defer includes this submission; deferring earlier would let the pool be
    // freed while its buffer still runs.
    struct PoolGuard {
      Core* core;
      VkDevice device;
      VkCommandPool pool;
      ~PoolGuard() {
        core->Defer([d = device, p = pool] { vkDestroyCommandPool(d, p, nullptr); });
      }
    } guard{this, d, pool};
    VkCommandBufferAllocateInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO, .commandPool = pool,
                                     .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY, .commandBufferCount = 1};
    VkCommandBuffer buffer;
    if (const VkResult made = VX_VULKAN_ON(*this, vkAllocateCommandBuffers, device, &info, &buffer);
        made != VK_SUCCESS) {
      return made;
    }
    VkCommandBufferBeginInfo begin{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                   .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
    if (const VkResult begun = VX_VULKAN_ON(*this, vkBeginCommandBuffer, buffer, &begin); begun != VK_SUCCESS) {
      return begun;
    }
    record(buffer);
    if (const VkResult ended = VX_VULKAN_ON(*this, vkEndCommandBuffer, buffer); ended != VK_SUCCESS) return ended;
    VkCommandBufferSubmitInfo submitBuffer{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, .commandBuffer = buffer};
    // Both semaphore records are filled even for null handles; the counts in the submission are
    // then 0 and Vulkan does not look at them. The wait covers every stage, so nothing in the
    // buffer starts before the semaphore is signalled.
    VkSemaphoreSubmitInfo waitInfo{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, .semaphore = wait,
                                   .stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    VkSemaphoreSubmitInfo signalInfo{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO, .semaphore = signal,
                                     .stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    return Submit(slot, {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2,
                         .waitSemaphoreInfoCount = wait ? 1u : 0u, .pWaitSemaphoreInfos = &waitInfo,
                         .commandBufferInfoCount = 1, .pCommandBufferInfos = &submitBuffer,
                         .signalSemaphoreInfoCount = signal ? 1u : 0u, .pSignalSemaphoreInfos = &signalInfo});
  }
  // Waits until the queue of `slot` has run everything submitted to it so far.
  VkResult Drain(int slot) {
    // Takes the last value handed out and waits for it on the timeline, without holding any lock,
    // so other threads can go on submitting. What they add is not waited for. Before the first
    // submission the value is 0, which the timeline already has, and the wait ends at once.
    const int owner = Owner(slot);
    std::uint64_t value;
    {
      std::lock_guard lock(garbageMutex);
      value = serialValue[owner];
    }
    VkSemaphoreWaitInfo wait{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO, .semaphoreCount = 1,
                             .pSemaphores = &serial[owner], .pValues = &value};
    const VkResult result = VX_VULKAN_ON(*this, vkWaitSemaphores, device, &wait, UINT64_MAX);
    Collect();
    return result;
  }
  // Frees `destroy`'s objects once every queue has passed what was submitted
  // before now.
  void Defer(std::function<void()> destroy) {
    // The caller must have made its last submission that uses the objects before this call, since
    // the snapshot covers only what is counted by now. Slots that share a queue contribute 0,
    // which holds nothing back.
    std::lock_guard lock(garbageMutex);
    garbage.push_back({{serialValue[0], serialValue[1], serialValue[2]}, std::move(destroy)});
  }
  void Collect() {
    // The counters are read before the lock is taken. They only rise, so an old reading can only
    // keep an object longer, never free it early. If one cannot be read nothing is freed, and the
    // list waits for a later call or for the destructor.
    std::uint64_t passed[3] = {};
    for (int slot = 0; slot < 3; ++slot) {
      if (serial[slot] &&
          VX_VULKAN_ON(*this, vkGetSemaphoreCounterValue, device, serial[slot], &passed[slot]) != VK_SUCCESS) {
        return;
      }
    }
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(garbageMutex);
      // Entries still needed go to the front, the rest behind them. One with after {5, 2, 0} stays
      // while the queues stand at {5, 1, 0} and goes when the second reaches 2.
      auto kept = std::partition(garbage.begin(), garbage.end(), [&passed](const Garbage& g) {
        return g.after[0] > passed[0] || g.after[1] > passed[1] || g.after[2] > passed[2];
      });
      for (auto it = kept; it != garbage.end(); ++it) ready.push_back(std::move(it->destroy));
      garbage.erase(kept, garbage.end());
    }
    // Run outside the lock, so that driver calls do not block Submit and Defer.
    for (auto& destroy : ready) destroy();
  }
  // Names a Vulkan object of the device (VK_EXT_debug_utils), where the
  // instance has the extension; the validation layer's messages show it.
  void Name(VkObjectType type, std::uint64_t handle, const std::string& name) const {
    // Does nothing for a zero handle, which is what objects with no Vulkan object behind them
    // report.
    if (!instance->setObjectName || !device || handle == 0) return;
    const VkDebugUtilsObjectNameInfoEXT info{.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT,
                                             .objectType = type, .objectHandle = handle,
                                             .pObjectName = name.c_str()};
    instance->setObjectName(device, &info);
  }
  // Takes the first memory type that the resource allows (a set bit in `bits`) and that has every
  // wanted property. With bits 0b110 type 0 is passed over whatever it offers. Wanting 0 accepts
  // any allowed type; UINT32_MAX means that none fits.
  std::uint32_t MemoryType(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
      if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    }
    return UINT32_MAX;
  }
};

using CorePtr = std::shared_ptr<Core>;

// A layout change of every subresource of a colour image, ordered after all
// earlier work of the queue and before all later work.
void ImageLayout(VkCommandBuffer buffer, VkImage image, VkImageLayout from, VkImageLayout to) {
  // Only writes are listed as source accesses, since earlier reads have nothing to make visible. A
  // change from UNDEFINED lets Vulkan throw the old pixels away, so it fits only new images or
  // those about to be redrawn. The barrier is wide on purpose: callers need not say what came
  // before or follows.
  VkImageMemoryBarrier2 barrier{.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2,
                                .srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                .srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT,
                                .dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                .dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
                                .oldLayout = from,
                                .newLayout = to,
                                .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                .image = image,
                                .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0,
                                                     VK_REMAINING_ARRAY_LAYERS}};
  VkDependencyInfo dependency{.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO, .imageMemoryBarrierCount = 1,
                              .pImageMemoryBarriers = &barrier};
  vkCmdPipelineBarrier2(buffer, &dependency);
}

// A Vulkan object's type and handle, for its name.
struct VulkanObject {
  VkObjectType type = VK_OBJECT_TYPE_UNKNOWN;
  std::uint64_t handle = 0;
};
template <class T>
VulkanObject ObjectOf(VkObjectType type, T handle) {
  return {type, reinterpret_cast<std::uint64_t>(handle)};
}

// An object of the layer; its name goes to the Vulkan object behind it (and
// again to the one that takes its place, see ApplyName).
template <class Base>
class Named : public Base {
 public:
  // The shared core keeps the device alive until the last object made from it has gone.
  explicit Named(CorePtr core) : core(std::move(core)) {}
  // The name is kept as well as applied, because the handle behind an object can change: a list
  // gets another command buffer at each Reset, and a swap chain's buffers get other images when it
  // is rebuilt.
  HRESULT SetName(std::wstring_view name) override {
    name_ = vx::Utf16ToUtf8(name);
    ApplyName();
    return S_OK;
  }
  // Gives the name, if any, to the Vulkan object behind it now.
  void ApplyName() const {
    const VulkanObject object = NamedObject();
    if (!name_.empty()) core->Name(object.type, object.handle, name_);
  }
  CorePtr core;

 protected:
  // The default is a zero handle, which Core::Name ignores, so naming a descriptor heap succeeds
  // and has no effect.
  virtual VulkanObject NamedObject() const { return {}; }

 private:
  std::string name_;
};

VkFormat ToVk(Format format) {
  // Serves images, views, vertex attributes and pipelines, so a format added here becomes
  // available to all of them. VK_FORMAT_UNDEFINED makes CreateCommittedResource refuse the
  // texture.
  switch (format) {
    case Format::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case Format::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case Format::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::R16G16B16A16_UNORM: return VK_FORMAT_R16G16B16A16_UNORM;
    // The same bits under reversed names: Vulkan's packed formats list channels from the highest
    // bit, the other side from the lowest. Red is in the low ten bits in both.
    case Format::R10G10B10A2_UNORM: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case Format::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::R8G8B8A8_UNORM_SRGB: return VK_FORMAT_R8G8B8A8_SRGB;
    case Format::R16G16_FLOAT: return VK_FORMAT_R16G16_SFLOAT;
    case Format::R16G16_UNORM: return VK_FORMAT_R16G16_UNORM;
    case Format::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case Format::R32_UINT: return VK_FORMAT_R32_UINT;
    case Format::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
    case Format::R16_FLOAT: return VK_FORMAT_R16_SFLOAT;
    case Format::R16_UNORM: return VK_FORMAT_R16_UNORM;
    case Format::R16_UINT: return VK_FORMAT_R16_UINT;
    case Format::R8_UNORM: return VK_FORMAT_R8_UNORM;
    case Format::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::B8G8R8A8_UNORM_SRGB: return VK_FORMAT_B8G8R8A8_SRGB;
    default: return VK_FORMAT_UNDEFINED;  // depth and video formats are not offered
  }
}

class VulkanResource final : public Named<Resource> {
 public:
  using Named::Named;
  ~VulkanResource() override {
    // The address is taken out of the map at once, though the buffer itself lives on until the
    // queues have passed it: from here Locate no longer finds it for new commands.
    if (address) {
      std::lock_guard lock(core->bufferMutex);
      core->buffers.erase(address);
    }
    if (view) {
      core->Defer([device = core->device, v = view] { vkDestroyImageView(device, v, nullptr); });
    }
    // A swap chain's images are destroyed with their VkSwapchainKHR; destroying one here would
    // free it twice.
    if (!owned) return;
    VkDevice device = core->device;
    VkImage i = image;
    VkBuffer b = buffer;
    VkDeviceMemory m = memory;
    // The handles are copied into the function because it runs after this object is gone. Image
    // and buffer go before the memory they are bound to, and freeing the memory also ends its
    // mapping.
    core->Defer([device, i, b, m] {
      if (i) vkDestroyImage(device, i, nullptr);
      if (b) vkDestroyBuffer(device, b, nullptr);
      if (m) vkFreeMemory(device, m, nullptr);
    });
  }
  ResourceDesc GetDesc() const override { return desc; }
  GpuVirtualAddress GetGPUVirtualAddress() const override { return address; }
  // Hands out the mapping made at creation, so repeated calls give the same pointer. Textures have
  // no mapping and answer E_INVALIDARG. A read-back buffer is first invalidated so that the
  // processor sees what the GPU wrote; the caller must still have waited for that work.
  HRESULT Map(std::uint32_t subresource, void** data) override {
    if (subresource != 0 || !mapped) return E_INVALIDARG;
    if (readback) {
      VkMappedMemoryRange range{.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, .memory = memory, .size = VK_WHOLE_SIZE};
      if (const VkResult made = VX_VULKAN_ON(*core, vkInvalidateMappedMemoryRanges, core->device, 1, &range);
          made != VK_SUCCESS) {
        return ToHresult(made);
      }
    }
    *data = mapped;
    return S_OK;
  }
  // The memory stays mapped for the buffer's whole life and is host-coherent, so there is nothing
  // to flush or undo.
  void Unmap(std::uint32_t) override {}
  // Lets a swap chain's image go, its view with it, so that the next view is
  // made of the image that takes its place, at that image's size. The caller
  // has the swap chain's queue idle.
  void ForgetImage() {
    // The view is destroyed on the spot rather than deferred, which is why the queue has to be
    // idle. The image is only forgotten, as the swap chain frees it.
    if (view) vkDestroyImageView(core->device, view, nullptr);
    view = VK_NULL_HANDLE;
    image = VK_NULL_HANDLE;
  }
  // The image's view of its own format (all of mip 0), made on first use.
  VkImageView View() {
    // Answers null for a buffer, and for a swap-chain buffer that has lost its image. A failed
    // creation leaves the view null, so the next use tries again.
    if (view || !image) return view;
    VkImageViewCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO, .image = image,
                               .viewType = VK_IMAGE_VIEW_TYPE_2D, .format = ToVk(desc.format),
                               .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}};
    if (VX_VULKAN_ON(*core, vkCreateImageView, core->device, &info, nullptr, &view) != VK_SUCCESS) view = VK_NULL_HANDLE;
    return view;
  }
  ResourceDesc desc;
  VkImageView view = VK_NULL_HANDLE;
  VkImage image = VK_NULL_HANDLE;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  // Set for buffers in the READBACK heap; it makes Map invalidate before it answers.
  bool readback = false;
  // 0 for textures and for a buffer whose creation did not finish. The destructor takes a nonzero
  // value to mean that the buffer is in the core's map.
  GpuVirtualAddress address = 0;
  // False for a swap chain's image: the swap chain owns it, and empties
  // `image` when it lets the image go.
  bool owned = true;

 private:
  VulkanObject NamedObject() const override {
    return image ? ObjectOf(VK_OBJECT_TYPE_IMAGE, image) : ObjectOf(VK_OBJECT_TYPE_BUFFER, buffer);
  }
};

class VulkanFence final : public Named<Fence> {
 public:
  using Named::Named;
  // A submission may still wait for or signal the semaphore, so it goes the deferred way. If its
  // creation failed the handle is null, which Vulkan's destroy call ignores.
  ~VulkanFence() override {
    VkDevice device = core->device;
    VkSemaphore s = semaphore;
    core->Defer([device, s] { vkDestroySemaphore(device, s, nullptr); });
  }
  std::uint64_t GetCompletedValue() const override {
    // 0 when the value cannot be read (a lost device is marked by then).
    std::uint64_t value = 0;
    if (VX_VULKAN_ON(*core, vkGetSemaphoreCounterValue, core->device, semaphore, &value) != VK_SUCCESS) return 0;
    return value;
  }
  HRESULT WaitForCompletion(std::uint64_t value, std::uint32_t timeout_ms) override {
    VkSemaphoreWaitInfo wait{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO, .semaphoreCount = 1,
                             .pSemaphores = &semaphore, .pValues = &value};
    // The milliseconds are widened to 64 bits before the multiplication; in 32 bits anything above
    // 4294 ms would overflow.
    const VkResult result = VX_VULKAN_ON(*core, vkWaitSemaphores, core->device, &wait, std::uint64_t{timeout_ms} * 1000000ull);
    // VK_TIMEOUT is a success code in Vulkan, and ToHresult would turn it into E_FAIL, so it is
    // answered here.
    if (result == VK_TIMEOUT) return d2d::S_FALSE;
    return ToHresult(result);
  }
  VkSemaphore semaphore = VK_NULL_HANDLE;

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_SEMAPHORE, semaphore); }
};

class VulkanAllocator final : public Named<CommandAllocator> {
 public:
  using Named::Named;
  ~VulkanAllocator() override {
    VkDevice device = core->device;
    VkCommandPool p = pool;
    core->Defer([device, p] { vkDestroyCommandPool(device, p, nullptr); });
  }
  // Resets every command buffer of the pool at once. The queue must have finished with all of
  // them, so callers wait on a fence first. The buffers are kept, and only the position goes back
  // to 0.
  HRESULT Reset() override {
    if (VX_VULKAN_ON(*core, vkResetCommandPool, core->device, pool, 0) != VK_SUCCESS) return E_FAIL;
    used = 0;
    return S_OK;
  }
  // The next command buffer of the pool, reused after each reset of it.
  VkCommandBuffer Next() {
    // Hands the buffers out in order and allocates only when they run out. Two lists after a reset
    // take buffers 0 and 1; after the next reset the first list gets buffer 0 again. So an
    // allocator grows to the most lists recorded between resets and then allocates no more.
    if (used == buffers.size()) {
      VkCommandBufferAllocateInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO, .commandPool = pool,
                                       .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY, .commandBufferCount = 1};
      VkCommandBuffer buffer = VK_NULL_HANDLE;
      if (VX_VULKAN_ON(*core, vkAllocateCommandBuffers, core->device, &info, &buffer) != VK_SUCCESS) return VK_NULL_HANDLE;
      buffers.push_back(buffer);
    }
    return buffers[used++];
  }
  VkCommandPool pool = VK_NULL_HANDLE;
  std::vector<VkCommandBuffer> buffers;
  std::size_t used = 0;

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_COMMAND_POOL, pool); }
};

class VulkanHeap final : public Named<DescriptorHeap> {
 public:
  // A heap holds no memory or descriptors, only the first of a range of handle numbers. The device
  // and its lists use these numbers as keys into the device's maps of views.
  VulkanHeap(CorePtr core, std::uint64_t base) : Named(std::move(core)), base(base) {}
  CpuDescriptorHandle GetCPUDescriptorHandleForHeapStart() const override { return {base}; }
  std::uint64_t base;
};

// A root signature is a pipeline layout: root constants are push constants,
// root SRVs (t registers) storage buffers and a table's SRVs sampled images,
// each at the binding of its register in one push-descriptor set; static
// samplers are immutable samplers at binding 16 + register.
constexpr std::uint32_t kSamplerBindingBase = 16;

VkShaderStageFlags Stages(ShaderVisibility visibility) {
  // Any visibility but VERTEX and PIXEL opens the binding to both stages. The same answer must be
  // given when a layout is made and when constants are pushed, since Vulkan compares the two.
  switch (visibility) {
    case ShaderVisibility::VERTEX: return VK_SHADER_STAGE_VERTEX_BIT;
    case ShaderVisibility::PIXEL: return VK_SHADER_STAGE_FRAGMENT_BIT;
    default: return VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
  }
}

class VulkanRootSignature final : public Named<RootSignature> {
 public:
  using Named::Named;
  ~VulkanRootSignature() override {
    // The samplers are copied into the function, as this object is gone when it runs. Handles may
    // be null when creation stopped half-way.
    core->Defer([device = core->device, l = layout, s = setLayout, samplers = samplers] {
      if (l) vkDestroyPipelineLayout(device, l, nullptr);
      if (s) vkDestroyDescriptorSetLayout(device, s, nullptr);
      for (VkSampler sampler : samplers) vkDestroySampler(device, sampler, nullptr);
    });
  }
  // Indexed by the root parameter number that a list's Set calls give.
  std::vector<RootParameter> parameters;
  // Byte offset of each constants parameter in the push-constant block.
  std::vector<std::uint32_t> constantOffsets;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  // In the same order as samplerBindings: entry i is pushed at samplerBindings[i] with every
  // descriptor table.
  std::vector<VkSampler> samplers;
  std::vector<std::uint32_t> samplerBindings;

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_PIPELINE_LAYOUT, layout); }
};

class VulkanPipeline final : public Named<PipelineState> {
 public:
  using Named::Named;
  ~VulkanPipeline() override {
    core->Defer([device = core->device, p = pipeline] { vkDestroyPipeline(device, p, nullptr); });
  }
  VkPipeline pipeline = VK_NULL_HANDLE;

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_PIPELINE, pipeline); }
};

// A shader resource view written into a heap slot.
struct ShaderView {
  // Not owned. The resource is kept rather than its VkImageView, so a table set after a swap chain
  // was rebuilt takes a view of the new image.
  VulkanResource* resource = nullptr;  // null for a null view
};

class VulkanList final : public Named<GraphicsCommandList> {
 public:
  // The two maps belong to the VulkanDevice and are read while commands are recorded, so the
  // device object itself, not just the core, has to outlive recording.
  VulkanList(CorePtr core, std::map<std::uint64_t, VulkanResource*>* views,
             std::map<std::uint64_t, ShaderView>* shaderViews)
      : Named(std::move(core)), views_(views), shaderViews_(shaderViews) {}
  // Takes the allocator's next command buffer and begins it, so a list is ready for commands as
  // soon as this succeeds. Signature and target are forgotten and must be set again. When no
  // buffer is to be had the member is null and Close answers E_FAIL.
  HRESULT Reset(CommandAllocator* allocator) override {
    EndRendering();
    signature_ = nullptr;
    target_ = nullptr;
    buffer = allocator ? static_cast<VulkanAllocator*>(allocator)->Next() : VK_NULL_HANDLE;
    if (!buffer) return E_OUTOFMEMORY;
    // The name belongs to the list, but the command buffer behind it has probably changed, so it
    // is given again.
    ApplyName();
    VkCommandBufferBeginInfo begin{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                   .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
    return VX_VULKAN_ON(*core, vkBeginCommandBuffer, buffer, &begin) == VK_SUCCESS ? S_OK : E_FAIL;
  }
  HRESULT Close() override {
    // Vulkan does not let a command buffer end inside a rendering scope, and the last draw may
    // have left one open.
    EndRendering();
    return buffer && VX_VULKAN_ON(*core, vkEndCommandBuffer, buffer) == VK_SUCCESS ? S_OK : E_FAIL;
  }
  void ResourceBarrier(Resource* resource, ResourceState before, ResourceState after) override {
    // Layout barriers, clears and copies are not allowed inside a rendering scope, so each of
    // these commands closes it. The next draw opens it again.
    EndRendering();
    auto* r = static_cast<VulkanResource*>(resource);
    // A buffer needs no layout, and its barrier is dropped without a command.
    if (!r || !r->image) return;
    // Both layouts come out as GENERAL whatever the states are, so this is purely a memory
    // barrier: writes before it are finished and visible to everything after it. The states given
    // by the caller do not have to be right for the image to stay usable.
    VkImageMemoryBarrier2 barrier{.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2,
                                  .srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                  .srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT,
                                  .dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                  .dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
                                  .oldLayout = Layout(before),
                                  .newLayout = Layout(after),
                                  .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                  .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                  .image = r->image,
                                  .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0,
                                                       VK_REMAINING_ARRAY_LAYERS}};
    VkDependencyInfo dependency{.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO, .imageMemoryBarrierCount = 1,
                                .pImageMemoryBarriers = &barrier};
    vkCmdPipelineBarrier2(buffer, &dependency);
  }
  void ClearRenderTargetView(CpuDescriptorHandle view, const float color[4]) override {
    EndRendering();
    // The handle is looked up while recording, so it means the resource last written to that slot.
    // An empty or unknown slot makes the clear do nothing.
    const auto it = views_->find(view.ptr);
    if (it == views_->end() || !it->second) return;
    VkClearColorValue value;
    std::memcpy(value.float32, color, sizeof value.float32);
    // Mip 0 of layer 0, the same part that View shows and draws go to.
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(buffer, it->second->image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
  }
  void CopyTextureRegion(const TextureCopyLocation& dst, const TextureCopyLocation& src) override {
    EndRendering();
    // The side with a footprint is the buffer, the other the texture, which also gives the
    // direction of the copy. If neither side has one, the source is taken as the buffer; it has no
    // VkBuffer, and the test below drops the copy.
    const TextureCopyLocation& placed = dst.footprint ? dst : src;
    const TextureCopyLocation& imaged = dst.footprint ? src : dst;
    auto* image = static_cast<VulkanResource*>(imaged.resource);
    auto* buffer_ = static_cast<VulkanResource*>(placed.resource);
    if (!image || !buffer_ || !image->image || !buffer_->buffer) return;
    // Needed to turn bytes into texels; a format without a known size would otherwise divide by
    // zero.
    const std::uint32_t bytes = FormatBytes(placed.placed.format);
    if (bytes == 0) return;
    // Vulkan counts the row length in texels. A footprint 100 pixels wide at 4 bytes each, padded
    // to a pitch of 512, gives 512 / 4 = 128. The size copied is the footprint's, and `top` moves
    // the image side down by that many rows.
    const VkBufferImageCopy region{.bufferOffset = placed.placed.offset,
                                   .bufferRowLength = placed.placed.row_pitch / bytes,
                                   .bufferImageHeight = 0,
                                   .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                                   .imageOffset = {0, static_cast<std::int32_t>(imaged.top), 0},
                                   .imageExtent = {placed.placed.width, placed.placed.height, 1}};
    if (dst.footprint) {
      vkCmdCopyImageToBuffer(buffer, image->image, VK_IMAGE_LAYOUT_GENERAL, buffer_->buffer, 1, &region);
    } else {
      vkCmdCopyBufferToImage(buffer, buffer_->buffer, image->image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    }
  }
  void CopyResource(Resource* dst, Resource* src) override {
    EndRendering();
    auto* to = static_cast<VulkanResource*>(dst);
    auto* from = static_cast<VulkanResource*>(src);
    if (!to || !from || !to->image || !from->image) return;
    // Copies only mip 0 of layer 0, over the part that both images have: from 64 x 48 to 32 x 100
    // it is 32 x 48. Vulkan does not allow a region beyond either image.
    const VkImageCopy region{.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                             .dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                             .extent = {static_cast<std::uint32_t>(std::min(to->desc.width, from->desc.width)),
                                        std::min(to->desc.height, from->desc.height), 1}};
    vkCmdCopyImage(buffer, from->image, VK_IMAGE_LAYOUT_GENERAL, to->image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  }

  void OMSetRenderTargets(CpuDescriptorHandle view) override {
    // The open scope, if any, is on the old target. The new one is only noted here; rendering
    // starts with the first draw.
    EndRendering();
    const auto it = views_->find(view.ptr);
    // An unknown handle leaves no target, and the draws that follow are then dropped by
    // BeginRendering.
    target_ = it == views_->end() ? nullptr : it->second;
  }
  void RSSetViewports(const Viewport& v) override {
    const VkViewport viewport{v.left, v.top, v.width, v.height, v.min_depth, v.max_depth};
    vkCmdSetViewport(buffer, 0, 1, &viewport);
  }
  // Extents are unsigned in Vulkan, so an inverted rectangle is made empty: left 10 and right 4
  // give a width of 0, where a plain conversion of -6 would give 4294967290.
  void RSSetScissorRects(const Rect& r) override {
    const VkRect2D scissor{{r.left, r.top},
                           {static_cast<std::uint32_t>(std::max(0, r.right - r.left)),
                            static_cast<std::uint32_t>(std::max(0, r.bottom - r.top))}};
    vkCmdSetScissor(buffer, 0, 1, &scissor);
  }
  // Nothing is recorded. The signature is kept because every push of constants and descriptors
  // needs its layout and parameters, so it must be set before them and outlive the recording.
  void SetGraphicsRootSignature(RootSignature* signature) override {
    signature_ = static_cast<VulkanRootSignature*>(signature);
  }
  void SetPipelineState(PipelineState* pipeline) override {
    auto* vk = static_cast<VulkanPipeline*>(pipeline);
    if (vk && vk->pipeline) vkCmdBindPipeline(buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, vk->pipeline);
  }
  void SetGraphicsRoot32BitConstants(std::uint32_t index, std::uint32_t count, const void* values,
                                     std::uint32_t offset) override {
    // Parameter refuses a wrong index or kind, and a range past the parameter's end is dropped
    // whole rather than cut.
    const RootParameter* p = Parameter(index, RootParameterType::CONSTANTS_32BIT);
    if (!p || offset + count > p->count) return;
    // Offsets count 32-bit values, Vulkan's count bytes. For a parameter that starts at byte 16,
    // one value at offset 4 goes to 16 + 4 * 4 = 32. The stages have to be those of the range made
    // in CreateRootSignature.
    vkCmdPushConstants(buffer, signature_->layout, Stages(p->visibility),
                       signature_->constantOffsets[index] + 4 * offset, 4 * count, values);
  }
  void SetGraphicsRootShaderResourceView(std::uint32_t index, GpuVirtualAddress location) override {
    const RootParameter* p = Parameter(index, RootParameterType::SRV);
    if (!p || !core->pushDescriptorSet) return;
    // The GPU address is turned back into a buffer and an offset. The view then runs to the end of
    // the buffer, as an address carries no length. An address that belongs to no live buffer
    // pushes nothing.
    const auto [vkBuffer, offset] = core->Locate(location);
    if (!vkBuffer) return;
    const VkDescriptorBufferInfo info{vkBuffer, offset, VK_WHOLE_SIZE};
    const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                     .dstBinding = p->shader_register, .descriptorCount = 1,
                                     .descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, .pBufferInfo = &info};
    core->pushDescriptorSet(buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, signature_->layout, 0, 1, &write);
  }
  // Views travel with the draw (push descriptors): nothing to bind.
  void SetDescriptorHeaps(DescriptorHeap*) override {}
  void SetGraphicsRootDescriptorTable(std::uint32_t index, GpuDescriptorHandle table) override {
    const RootParameter* p = Parameter(index, RootParameterType::DESCRIPTOR_TABLE);
    // The limit of 8 is the size of the array below; a longer table is ignored as a whole.
    if (!p || !core->pushDescriptorSet || p->count > 8) return;
    VkDescriptorImageInfo images[8];
    for (std::uint32_t i = 0; i < p->count; ++i) {
      // Each slot's key is the table's handle plus 32 per descriptor. The map is filled under the
      // CPU handles given to CreateShaderResourceView, so a slot's GPU handle has to be the same
      // number as its CPU handle. The views are read now: later writes to the heap do not change a
      // table already set.
      const auto it = shaderViews_->find(table.ptr + std::uint64_t{i} * kDescriptorIncrement);
      VulkanResource* resource = it == shaderViews_->end() ? nullptr : it->second.resource;
      VkImageView view = resource ? resource->View() : VK_NULL_HANDLE;
      // Empty slots and images without a view fall back to the shared transparent image, so
      // shaders read zeros there.
      images[i] = {VK_NULL_HANDLE, view ? view : core->nullView, VK_IMAGE_LAYOUT_GENERAL};
    }
    if (!images[0].imageView) return;  // no null image could be made
    // One write covers the whole table. A count larger than the first binding runs on into the
    // following ones, which Vulkan allows because CreateRootSignature gave them consecutive
    // numbers, the same type and the same stages.
    std::vector<VkWriteDescriptorSet> writes{{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                              .dstBinding = p->shader_register, .descriptorCount = p->count,
                                              .descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                                              .pImageInfo = images}};
    // Sized in full before the loop: the writes point at its elements, and growing the vector
    // would leave those pointers dangling.
    std::vector<VkDescriptorImageInfo> samplers(signature_->samplers.size());
    for (std::size_t i = 0; i < samplers.size(); ++i) {
      samplers[i] = {signature_->samplers[i], VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
      writes.push_back({.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, .dstBinding = signature_->samplerBindings[i],
                        .descriptorCount = 1, .descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER,
                        .pImageInfo = &samplers[i]});
    }
    core->pushDescriptorSet(buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, signature_->layout, 0,
                            static_cast<std::uint32_t>(writes.size()), writes.data());
  }
  void IASetVertexBuffers(std::uint32_t slot, const VertexBufferView& view) override {
    // Only the address of the view is used. The stride is part of the pipeline, so the vertex
    // layout set there has to match the data.
    const auto [vkBuffer, offset] = core->Locate(view.location);
    if (vkBuffer) vkCmdBindVertexBuffers(buffer, slot, 1, &vkBuffer, &offset);
  }
  void IASetPrimitiveTopology(PrimitiveTopology topology) override {
    // Dynamic state, so it has to be set in each recording before a draw. Everything but a strip
    // is drawn as a list.
    vkCmdSetPrimitiveTopology(buffer, topology == PrimitiveTopology::TRIANGLESTRIP
                                          ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                          : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  }
  void DrawInstanced(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex,
                     std::uint32_t first_instance) override {
    // Without a usable render target the draw is dropped silently. Scopes open lazily here, so
    // consecutive draws share one.
    if (!BeginRendering()) return;
    vkCmdDraw(buffer, vertices, instances, first_vertex, first_instance);
  }

  // Handles are only map keys, so the step has no size to match; it just keeps neighbouring slots
  // apart.
  static constexpr std::uint32_t kDescriptorIncrement = 32;
  VkCommandBuffer buffer = VK_NULL_HANDLE;

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_COMMAND_BUFFER, buffer); }
  // Every state rests in GENERAL: clears and copies all work in it.
  static VkImageLayout Layout(ResourceState) { return VK_IMAGE_LAYOUT_GENERAL; }
  // The gate of the Set calls for root parameters. It answers null with no signature set, an index
  // past the end or a parameter of another kind, and the caller then records nothing.
  const RootParameter* Parameter(std::uint32_t index, RootParameterType type) const {
    if (!signature_ || index >= signature_->parameters.size()) return nullptr;
    const RootParameter& p = signature_->parameters[index];
    return p.type == type ? &p : nullptr;
  }
  // Draws run inside a rendering scope on the render target; any other
  // command ends it first.
  bool BeginRendering() {
    if (rendering_) return true;
    // A target can fail here after it was set: the view is made on demand, and a swap-chain buffer
    // may have lost its image.
    if (!target_ || !target_->View()) return false;
    // The contents are loaded and stored, so leaving the scope for a barrier or copy and opening
    // it again keeps what was drawn. Clearing is left to ClearRenderTargetView.
    const VkRenderingAttachmentInfo color{.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
                                          .imageView = target_->View(), .imageLayout = VK_IMAGE_LAYOUT_GENERAL,
                                          .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
                                          .storeOp = VK_ATTACHMENT_STORE_OP_STORE};
    const VkRenderingInfo info{.sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
                               .renderArea = {{0, 0},
                                              {static_cast<std::uint32_t>(target_->desc.width), target_->desc.height}},
                               .layerCount = 1, .colorAttachmentCount = 1, .pColorAttachments = &color};
    vkCmdBeginRendering(buffer, &info);
    rendering_ = true;
    return true;
  }
  void EndRendering() {
    // Harmless when no scope is open, so every command that must run outside one calls it without
    // asking.
    if (!rendering_) return;
    vkCmdEndRendering(buffer);
    rendering_ = false;
  }
  std::map<std::uint64_t, VulkanResource*>* views_;
  std::map<std::uint64_t, ShaderView>* shaderViews_;
  VulkanRootSignature* signature_ = nullptr;
  VulkanResource* target_ = nullptr;
  bool rendering_ = false;
};

class VulkanQueue final : public Named<CommandQueue> {
 public:
  // Several queue objects may stand on one slot, and slots may share a VkQueue; the core's locks
  // order their submissions.
  VulkanQueue(CorePtr core, int slot) : Named(std::move(core)), slot_(slot) {}
  int slot() const { return slot_; }
  // The list must be closed. The call returns as soon as the queue has taken it, without waiting;
  // the timeline value added by Core::Submit is what keeps released objects alive meanwhile.
  HRESULT ExecuteCommandLists(GraphicsCommandList* list) override {
    auto* vk = static_cast<VulkanList*>(list);
    VkCommandBufferSubmitInfo buffer{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, .commandBuffer = vk->buffer};
    return ToHresult(core->Submit(slot_, {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2, .commandBufferInfoCount = 1,
                                          .pCommandBufferInfos = &buffer}));
  }
  HRESULT Signal(Fence* fence, std::uint64_t value) override {
    if (core->lost) return DXGI_ERROR_DEVICE_REMOVED;
    // A CpuFence has no semaphore the GPU could signal. This thread therefore waits until the
    // queue has run what was submitted so far, so such a Signal can block for as long as that work
    // takes.
    if (auto* cpu = dynamic_cast<CpuFence*>(fence)) {
      // A counter in processor memory: set once the work before it is done.
      if (const VkResult drained = core->Drain(slot_); drained != VK_SUCCESS) return ToHresult(drained);
      cpu->Complete(value);
      return S_OK;
    }
    const VkSemaphore semaphore = OwnSemaphore(fence);
    if (!semaphore) return E_INVALIDARG;
    // An otherwise empty submission. Signalling after all stages also covers the earlier
    // submissions to the queue, so the value appears only when they are done.
    VkSemaphoreSubmitInfo signal{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO,
                                 .semaphore = semaphore, .value = value,
                                 .stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    return ToHresult(core->Submit(slot_, {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2, .signalSemaphoreInfoCount = 1,
                                          .pSignalSemaphoreInfos = &signal}));
  }
  HRESULT Wait(Fence* fence, std::uint64_t value) override {
    // The fence handles its own wait for a queue, and is given this queue for it; no Vulkan
    // submission is made here.
    if (auto* cpu = dynamic_cast<CpuFence*>(fence)) return cpu->WaitForQueue(this, value);
    const VkSemaphore semaphore = OwnSemaphore(fence);
    if (!semaphore) return E_INVALIDARG;
    // A submission that only waits still holds back what comes later on the same queue, since a
    // semaphore wait also covers commands later in submission order. The calling thread goes on at
    // once.
    VkSemaphoreSubmitInfo wait{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO,
                               .semaphore = semaphore, .value = value,
                               .stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    return ToHresult(core->Submit(slot_, {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2, .waitSemaphoreInfoCount = 1,
                                          .pWaitSemaphoreInfos = &wait}));
  }

 private:
  // Kinds that share a VkQueue share its name: the last one given.
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_QUEUE, core->queues[slot_]); }
  // The timeline of a fence of this device; none for another device's (a
  // shared handle can carry one here, and Vulkan cannot use it).
  VkSemaphore OwnSemaphore(Fence* fence) const {
    // The core is compared because a semaphore belongs to one VkDevice. A fence of some other
    // class or device gives null, which callers turn into E_INVALIDARG.
    const auto* vk = dynamic_cast<VulkanFence*>(fence);
    return vk && vk->core == core ? vk->semaphore : VK_NULL_HANDLE;
  }
  int slot_;
};

// How long a look at the current buffer, or a present that holds no image,
// waits for one.
constexpr std::uint64_t kAcquireNs = 2'000'000'000ull;

// At most one image is held between an acquire and its present, with its index in held_. Acquire
// takes it and brings it into GENERAL; Present turns it to the present layout and hands it over.
// The public calls that touch this state take mutex_; Build, Acquire and Release expect it held,
// except while the object is still private to its maker or being destroyed.
class VulkanSwapChain final : public Named<SwapChain>, public std::enable_shared_from_this<VulkanSwapChain> {
 public:
  VulkanSwapChain(CorePtr core, int slot, VkSurfaceKHR surface, win32::x11::NativeWindow window,
                  const SwapChainDesc1& desc)
      : Named(std::move(core)), slot_(slot), surface_(surface), window_(window), desc_(desc),
        immediate_((desc.flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0) {}
  ~VulkanSwapChain() override {
    // Presents are not on the timeline, so only an idle queue shows that the semaphores and images
    // are free. The swap chain has to go before the surface it was made on.
    core->Idle(slot_);
    Release();
    vkDestroySurfaceKHR(core->instance->handle, surface_, nullptr);
  }

  // Makes the VkSwapchainKHR for the recorded description (replacing the
  // current one once the queue is idle), its images and semaphores.
  HRESULT Build() {
    // Runs at creation, on a resize and on a change of present mode. The new chain is made first
    // with the old one named as its predecessor, then the queue is drained and the old one
    // released. After a failure chain_ is null, and acquiring and presenting answer failure until
    // a later Build succeeds.
    VkSurfaceCapabilitiesKHR caps;
    if (const VkResult asked =
            VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfaceCapabilitiesKHR, core->physical, surface_, &caps);
        asked != VK_SUCCESS) {
      return ToHresult(asked);
    }
    std::uint32_t formatCount = 0;
    std::vector<VkSurfaceFormatKHR> formats;
    if (VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfaceFormatsKHR, core->physical, surface_, &formatCount, nullptr) ==
        VK_SUCCESS) {
      formats.resize(formatCount);
      if (VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfaceFormatsKHR, core->physical, surface_, &formatCount,
                       formats.data()) != VK_SUCCESS) {
        formats.clear();
      }
    }
    // Only 8-bit BGRA without sRGB conversion is taken, with whatever colour space the surface
    // lists it under first. A failed query leaves the list empty and ends in the same refusal.
    const auto format = std::find_if(formats.begin(), formats.end(), [](const VkSurfaceFormatKHR& f) {
      return f.format == VK_FORMAT_B8G8R8A8_UNORM;
    });
    if (format == formats.end()) return DXGI_ERROR_UNSUPPORTED;
    VkExtent2D extent{desc_.width, desc_.height};
    // A current width of UINT32_MAX means that the surface takes its size from the swap chain, and
    // the size asked for stands. On Xlib the two limits are the window's size, so asking 640 x 480
    // of an 800 x 600 window gives 800 x 600.
    if (caps.currentExtent.width != UINT32_MAX) {
      // The X server shows the window's own size: the images take it.
      extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
      extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    // At least as many images as asked for and as the surface needs, then cut to its maximum,
    // where 0 means no limit. Asking 2 with a minimum of 3 gives 3; asking 10 with a maximum of 8
    // gives 8. Vulkan may still make more, so the true number is read back below.
    std::uint32_t count = std::max(desc_.buffer_count, caps.minImageCount);
    if (caps.maxImageCount != 0) count = std::min(count, caps.maxImageCount);
    const VkImageUsageFlags usage = (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                     VK_IMAGE_USAGE_TRANSFER_DST_BIT) & caps.supportedUsageFlags;
    // Opaque when it is offered, else the lowest bit that is: x & -x keeps only that one, so
    // 0b1010 gives 0b0010. Vulkan wants exactly one bit.
    const VkCompositeAlphaFlagBitsKHR alpha =
        caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
            : static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    // Remembered so that Acquire can tell when the mode wanted differs from the one in use.
    mode_ = Mode(immediate_);
    VkSwapchainCreateInfoKHR info{.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                  .surface = surface_,
                                  .minImageCount = count,
                                  .imageFormat = format->format,
                                  .imageColorSpace = format->colorSpace,
                                  .imageExtent = extent,
                                  .imageArrayLayers = 1,
                                  .imageUsage = usage,
                                  .imageSharingMode = VK_SHARING_MODE_EXCLUSIVE,
                                  .preTransform = caps.currentTransform,
                                  .compositeAlpha = alpha,
                                  .presentMode = mode_,
                                  .clipped = VK_TRUE,
                                  .oldSwapchain = chain_};
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult result = VX_VULKAN_ON(*core, vkCreateSwapchainKHR, core->device, &info, nullptr, &made);
    // Also needed when creation failed: the old swap chain is retired by having been named as
    // predecessor, and its images and semaphores are released below either way.
    core->Idle(slot_);
    // The buffers the caller holds stay the same objects: a new swap chain
    // (a resize, a change of present mode) gives them its images.
    std::vector<std::shared_ptr<VulkanResource>> buffers = std::move(buffers_);
    // Done here because the buffers were moved out of buffers_, where Release would have found
    // them. Their views have to go before the images of the old chain.
    for (auto& buffer : buffers) buffer->ForgetImage();
    Release();
    if (result != VK_SUCCESS) return ToHresult(result);
    chain_ = made;
    std::uint32_t imageCount = 0;
    VkResult ready = VX_VULKAN_ON(*core, vkGetSwapchainImagesKHR, core->device, chain_, &imageCount, nullptr);
    if (ready == VK_SUCCESS) {
      images_.resize(imageCount);
      ready = VX_VULKAN_ON(*core, vkGetSwapchainImagesKHR, core->device, chain_, &imageCount, images_.data());
    }
    // Every image needs both its semaphores, and the spare one is the next
    // acquisition's: an acquisition must never go without one.
    const VkSemaphoreCreateInfo semaphore{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    if (ready == VK_SUCCESS) ready = VX_VULKAN_ON(*core, vkCreateSemaphore, core->device, &semaphore, nullptr, &spare_);
    // Filled with null first, so that Release can run over both lists when a semaphore fails
    // half-way; destroying a null handle does nothing.
    acquired_.assign(images_.size(), VK_NULL_HANDLE);
    rendered_.assign(images_.size(), VK_NULL_HANDLE);
    for (std::size_t i = 0; i < images_.size() && ready == VK_SUCCESS; ++i) {
      ready = VX_VULKAN_ON(*core, vkCreateSemaphore, core->device, &semaphore, nullptr, &acquired_[i]);
      if (ready == VK_SUCCESS) {
        ready = VX_VULKAN_ON(*core, vkCreateSemaphore, core->device, &semaphore, nullptr, &rendered_[i]);
      }
    }
    if (ready != VK_SUCCESS) {
      Release();
      return ToHresult(ready);
    }
    // Buffer i keeps its object and gets the new image i. Going from two images to three makes one
    // new object; going from three to two leaves the third, if somebody still holds it, without an
    // image.
    for (std::size_t i = 0; i < images_.size(); ++i) {
      std::shared_ptr<VulkanResource> buffer =
          i < buffers.size() ? std::move(buffers[i]) : std::make_shared<VulkanResource>(core);
      // Keeps ~VulkanResource from destroying an image that belongs to the swap chain.
      buffer->owned = false;
      buffer->image = images_[i];
      buffer->desc = {.dimension = ResourceDimension::TEXTURE2D, .width = extent.width, .height = extent.height,
                      .format = Format::B8G8R8A8_UNORM, .flags = RESOURCE_FLAG_ALLOW_RENDER_TARGET};
      buffer->ApplyName();
      buffers_.push_back(std::move(buffer));
    }
    ApplyName();
    return S_OK;
  }

  HRESULT GetDesc1(SwapChainDesc1* desc) const override {
    std::lock_guard lock(mutex_);
    *desc = desc_;
    // The number of images that exist, which the surface's limits may have made different from the
    // number asked for.
    desc->buffer_count = static_cast<std::uint32_t>(images_.size());
    return S_OK;
  }
  HRESULT GetBuffer(std::uint32_t index, std::shared_ptr<Resource>* buffer) override {
    std::lock_guard lock(mutex_);
    if (!buffer || index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
    *buffer = buffers_[index];
    return S_OK;
  }
  // Not a plain getter: when no image is held it acquires one and may block for up to kAcquireNs.
  // On failure it answers the number of images, an index that GetBuffer refuses.
  std::uint32_t GetCurrentBackBufferIndex() override {
    std::lock_guard lock(mutex_);
    if (held_ < 0 && !Acquire(kAcquireNs)) return static_cast<std::uint32_t>(images_.size());
    return static_cast<std::uint32_t>(held_);
  }
  // Acquires if nobody has, submits the change to the present layout, notes the submission as in
  // flight and queues the present behind it. The image is given up on the way, so the next frame
  // has to acquire again.
  HRESULT Present(std::uint32_t sync_interval, std::uint32_t flags) override {
    std::lock_guard lock(mutex_);
    if (!chain_) return DXGI_ERROR_INVALID_CALL;
    // A change of mode takes a new VkSwapchainKHR: made at the next acquire.
    immediate_ = sync_interval == 0 || (flags & DXGI_PRESENT_ALLOW_TEARING) != 0;
    // Tested before an image is taken or given up, so a hidden window costs nothing and an image
    // already held stays held for the next present.
    if (!xlib::Viewable(window_.display, window_.window)) return DXGI_STATUS_OCCLUDED;
    // The acquire belongs in the frame-latency wait; a present without one
    // waits for its image rather than fail for being busy.
    if (held_ < 0 && !Acquire(kAcquireNs)) return DXGI_ERROR_WAS_STILL_DRAWING;
    const auto index = static_cast<std::uint32_t>(held_);
    // Cleared before the submission: whatever happens from here, this image is not presented
    // twice.
    held_ = -1;
    const VkImage image = images_[index];
    // The image handle is captured by value for the recording. The submission signals the image's
    // own semaphore, and the present below waits for it, so the display does not get the image
    // before drawing and layout change are finished.
    const VkResult ready = core->OneShot(slot_, [image](VkCommandBuffer buffer) {
      ImageLayout(buffer, image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }, VK_NULL_HANDLE, rendered_[index]);
    if (ready != VK_SUCCESS) return DXGI_ERROR_DEVICE_REMOVED;
    while (!inFlight_.empty() && core->WaitSerial(slot_, inFlight_.front(), 0)) inFlight_.pop_front();
    // The value after the submission above marks this frame's end on the queue; WaitForFrame
    // counts these entries. Finished ones were dropped first, so the list stays short even if
    // nobody uses the frame-latency object.
    inFlight_.push_back(core->LastSerial(slot_));
    VkPresentInfoKHR info{.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR, .waitSemaphoreCount = 1,
                          .pWaitSemaphores = &rendered_[index], .swapchainCount = 1, .pSwapchains = &chain_,
                          .pImageIndices = &index};
    switch (core->Present(slot_, info)) {
      case VK_SUCCESS:
      // The image was shown, though the surface no longer fits exactly; that is still a success
      // for the caller.
      case VK_SUBOPTIMAL_KHR: return S_OK;
      case VK_ERROR_OUT_OF_DATE_KHR: return DXGI_ERROR_INVALID_CALL;  // the window's resize follows
      case VK_ERROR_DEVICE_LOST: return DXGI_ERROR_DEVICE_REMOVED;
      default: return E_FAIL;
    }
  }
  HRESULT ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, Format format,
                        std::uint32_t flags) override {
    std::lock_guard lock(mutex_);
    // Only the one format that Build can make is accepted, and an empty size is refused before the
    // description is touched.
    if (width == 0 || height == 0 || format != Format::B8G8R8A8_UNORM) return DXGI_ERROR_INVALID_CALL;
    // A count of 0 keeps the recorded one. The new values are stored before Build reads them, and
    // they stay stored if it fails, so a later rebuild uses them.
    desc_.buffer_count = count == 0 ? desc_.buffer_count : count;
    desc_.width = width;
    desc_.height = height;
    desc_.flags = flags;
    return Build();
  }
  HRESULT SetMaximumFrameLatency(std::uint32_t latency) override {
    // Accepts 1 to 16. With 0, WaitForFrame would find its limit reached with nothing in flight to
    // wait for.
    if (latency == 0 || latency > 16) return DXGI_ERROR_INVALID_CALL;
    std::lock_guard lock(mutex_);
    maxLatency_ = latency;
    return S_OK;
  }
  win32::HANDLE GetFrameLatencyWaitableObject() override {
    // The handle's source holds only a weak reference, so an open handle does not keep the swap
    // chain alive.
    return win32::CreateWaitSourceHandle(std::make_shared<LatencySource>(weak_from_this()));
  }

 private:
  // A frame may start when fewer presents than the maximum latency are in
  // flight and the next image is acquired.
  class LatencySource final : public win32::WaitSource {
   public:
    explicit LatencySource(std::weak_ptr<VulkanSwapChain> chain) : chain_(std::move(chain)) {}
    bool Wait(win32::DWORD timeout_ms) override {
      // The lock keeps the swap chain alive for the length of the wait; once it has gone, the wait
      // answers false at once.
      const std::shared_ptr<VulkanSwapChain> chain = chain_.lock();
      return chain && chain->WaitForFrame(timeout_ms);
    }

   private:
    std::weak_ptr<VulkanSwapChain> chain_;
  };

  bool WaitForFrame(win32::DWORD timeout_ms) {
    using Clock = std::chrono::steady_clock;
    // One deadline serves both stages: of 100 ms, 60 spent on the GPU leave 40 for the image.
    // mutex_ stays held all the while, so a present or resize from another thread waits until this
    // ends.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    auto left = [deadline] {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
      // A passed deadline counts as 0. Converted as it is, a negative rest would become an
      // enormous unsigned time-out.
      return static_cast<std::uint64_t>(std::max<std::int64_t>(ns, 0));
    };
    std::lock_guard lock(mutex_);
    if (!chain_) return false;
    while (!inFlight_.empty() && core->WaitSerial(slot_, inFlight_.front(), 0)) inFlight_.pop_front();
    // With a latency of 3, three unfinished presents make this wait for the oldest. A loop is
    // needed because the maximum may have been lowered while more were in flight.
    while (inFlight_.size() >= maxLatency_) {
      if (!core->WaitSerial(slot_, inFlight_.front(), left())) return false;
      inFlight_.pop_front();
    }
    // An image already held is enough, so waiting twice before a present does not take two images.
    return held_ >= 0 || Acquire(left());
  }

  // Takes the next image and brings it into GENERAL on the queue. The caller
  // holds mutex_ and no image.
  bool Acquire(std::uint64_t timeout_ns) {
    if (!chain_) return false;
    // Present only notes the wish for another mode; the swap chain is rebuilt here, when no image
    // is held. A first present with sync interval 0 on a FIFO chain thus leads to one rebuild at
    // the next acquire, if the surface offers another mode.
    if (Mode(immediate_) != mode_ && Failed(Build())) return false;
    std::uint32_t index = 0;
    // The index is known only after the call, so the semaphore cannot be chosen by image. The
    // spare one goes in, and the swap below files it under the image it turned out to be for.
    const VkResult result = VX_VULKAN_ON(*core, vkAcquireNextImageKHR, core->device, chain_, timeout_ns, spare_, VK_NULL_HANDLE, &index);
    // A time-out lands here too. No image was taken and the spare semaphore was not used, so the
    // call can simply be repeated.
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return false;
    // The semaphore that last waited for this image's acquisition is free now.
    std::swap(spare_, acquired_[index]);
    const VkImage image = images_[index];
    // Starting from UNDEFINED drops the image's old pixels, so each frame has to draw everything
    // it wants shown. The submission waits for the acquisition, and later work on the queue comes
    // after its barrier.
    if (core->OneShot(slot_, [image](VkCommandBuffer buffer) {
          ImageLayout(buffer, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
        }, acquired_[index]) != VK_SUCCESS) {
      return false;
    }
    held_ = static_cast<int>(index);
    return true;
  }

  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_SWAPCHAIN_KHR, chain_); }

  // FIFO paces to the display; IMMEDIATE (or MAILBOX) when asked for none.
  VkPresentModeKHR Mode(bool immediate) const {
    // FIFO needs no query, since Vulkan requires every surface to support it; for the same reason
    // it is the last resort below.
    if (!immediate) return VK_PRESENT_MODE_FIFO_KHR;
    std::uint32_t count = 0;
    std::vector<VkPresentModeKHR> modes;
    if (VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfacePresentModesKHR, core->physical, surface_, &count, nullptr) ==
        VK_SUCCESS) {
      modes.resize(count);
      if (VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfacePresentModesKHR, core->physical, surface_, &count,
                       modes.data()) != VK_SUCCESS) {
        modes.clear();
      }
    }
    // In order of preference: IMMEDIATE does not wait for the blank at all, MAILBOX replaces the
    // waiting frame rather than block.
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}) {
      if (std::find(modes.begin(), modes.end(), wanted) != modes.end()) return wanted;
    }
    return VK_PRESENT_MODE_FIFO_KHR;
  }

  // Lets the images and semaphores go (the queue is idle) and destroys the
  // swap chain they came from; buffers still held name no image.
  void Release() {
    // The views go first and the VkSwapchainKHR last, as views must not outlive their images.
    // Everything is reset to its empty state, so calling this twice, or before a first Build, does
    // no harm.
    for (auto& buffer : buffers_) buffer->ForgetImage();
    buffers_.clear();
    for (VkSemaphore s : acquired_) vkDestroySemaphore(core->device, s, nullptr);
    for (VkSemaphore s : rendered_) vkDestroySemaphore(core->device, s, nullptr);
    if (spare_) vkDestroySemaphore(core->device, spare_, nullptr);
    acquired_.clear();
    rendered_.clear();
    spare_ = VK_NULL_HANDLE;
    images_.clear();
    held_ = -1;
    inFlight_.clear();
    if (chain_) vkDestroySwapchainKHR(core->device, chain_, nullptr);
    chain_ = VK_NULL_HANDLE;
  }

  mutable std::mutex mutex_;
  int slot_;
  VkSurfaceKHR surface_;
  win32::x11::NativeWindow window_;
  SwapChainDesc1 desc_;
  // What the last present asked for; mode_ is what the current swap chain was made with. The two
  // are compared at the next acquire.
  bool immediate_;
  VkPresentModeKHR mode_ = VK_PRESENT_MODE_FIFO_KHR;
  VkSwapchainKHR chain_ = VK_NULL_HANDLE;
  std::vector<VkImage> images_;
  std::vector<std::shared_ptr<VulkanResource>> buffers_;
  // By image index: the semaphore that the image's latest acquisition signalled.
  std::vector<VkSemaphore> acquired_;
  // By image index: signalled when the image is ready to be shown, and waited for by its present.
  std::vector<VkSemaphore> rendered_;
  // Belongs to no image at the moment and is free for the next acquisition.
  VkSemaphore spare_ = VK_NULL_HANDLE;
  // The index of the acquired image, or -1 when there is none.
  int held_ = -1;
  std::uint32_t maxLatency_ = 3;
  // The queue's serial after each present still in flight, oldest first.
  std::deque<std::uint64_t> inFlight_;
};

class VulkanDevice final : public Named<Device> {
 public:
  using Named::Named;
  HRESULT GetDeviceRemovedReason() const override { return core->lost ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }
  // The feature table of the layer (see the README).
  HRESULT CheckFeatureSupport(FeatureDataFeatureLevels* data) override {
    data->max_supported = core->full ? D3D_FEATURE_LEVEL_12_0 : D3D_FEATURE_LEVEL_11_0;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataShaderModel* data) override {
    // The high digit is the major and the low digit the minor version, so 0x66 is 6.6. A request
    // above the limit is refused rather than lowered, and one within it is left as asked, so a
    // caller tries from the top down until one is accepted.
    const std::uint32_t highest = core->full ? 0x66 : 0x60;
    if (data->highest > highest) return E_INVALIDARG;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataOptions* data) override {
    *data = {.resource_binding_tier = core->full ? 2u : 1u, .resource_heap_tier = 1, .tiled_resources_tier = 0};
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataRootSignature* data) override {
    // Lowers the version asked for when it is too high and never raises it.
    data->highest_version = std::min(data->highest_version, core->full ? D3D_ROOT_SIGNATURE_VERSION_1_1
                                                                       : D3D_ROOT_SIGNATURE_VERSION_1_0);
    return S_OK;
  }
  // Wave operations: the subgroup operations of wave intrinsics in fragment
  // and compute shaders; the lane counts are the subgroup sizes.
  HRESULT CheckFeatureSupport(FeatureDataOptions1* data) override {
    VkPhysicalDeviceSubgroupSizeControlProperties sizes{
        .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_SIZE_CONTROL_PROPERTIES};
    // The size-control record is chained only for devices of Vulkan 1.3 or later; otherwise it
    // stays zero, and the single subgroup size serves as both limits. A device with size 32 and no
    // range thus reports 32 and 32.
    VkPhysicalDeviceSubgroupProperties subgroup{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES,
                                                .pNext = ApiVersion() >= VK_API_VERSION_1_3 ? &sizes : nullptr};
    VkPhysicalDeviceProperties2 props{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, .pNext = &subgroup};
    vkGetPhysicalDeviceProperties2(core->physical, &props);
    constexpr VkSubgroupFeatureFlags kWaveOperations =
        VK_SUBGROUP_FEATURE_BASIC_BIT | VK_SUBGROUP_FEATURE_VOTE_BIT | VK_SUBGROUP_FEATURE_ARITHMETIC_BIT |
        VK_SUBGROUP_FEATURE_BALLOT_BIT | VK_SUBGROUP_FEATURE_SHUFFLE_BIT | VK_SUBGROUP_FEATURE_QUAD_BIT;
    constexpr VkShaderStageFlags kWaveStages = VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
    *data = {};
    // Every operation and both stages are required; one absent bit turns wave operations off as a
    // whole.
    data->wave_ops = (subgroup.supportedOperations & kWaveOperations) == kWaveOperations &&
                     (subgroup.supportedStages & kWaveStages) == kWaveStages;
    data->wave_lane_count_min = sizes.minSubgroupSize != 0 ? sizes.minSubgroupSize : subgroup.subgroupSize;
    data->wave_lane_count_max = sizes.maxSubgroupSize != 0 ? sizes.maxSubgroupSize : subgroup.subgroupSize;
    return S_OK;
  }
  // Native 16-bit shader operations: 16-bit storage (storage and uniform
  // buffers) with 16-bit float and integer arithmetic.
  HRESULT CheckFeatureSupport(FeatureDataOptions4* data) override {
    VkPhysicalDeviceVulkan12Features v12{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceVulkan11Features v11{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES, .pNext = &v12};
    VkPhysicalDeviceFeatures2 features{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, .pNext = &v11};
    vkGetPhysicalDeviceFeatures2(core->physical, &features);
    // All four are needed: two for storing 16-bit values in buffers, two for calculating with
    // them.
    data->native_16bit_shader_ops = v11.storageBuffer16BitAccess && v11.uniformAndStorageBuffer16BitAccess &&
                                    v12.shaderFloat16 && features.features.shaderInt16;
    return S_OK;
  }
  // Enhanced barriers (layouts, stages and accesses in one barrier) are what
  // synchronization2 offers.
  HRESULT CheckFeatureSupport(FeatureDataOptions12* data) override {
    VkPhysicalDeviceVulkan13Features v13{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // A device below 1.3 does not know the record, so it is left out of the chain; its zeros then
    // answer not supported.
    VkPhysicalDeviceFeatures2 features{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2,
                                       .pNext = ApiVersion() >= VK_API_VERSION_1_3 ? &v13 : nullptr};
    vkGetPhysicalDeviceFeatures2(core->physical, &features);
    data->enhanced_barriers_supported = v13.synchronization2;
    return S_OK;
  }
  HRESULT QueryInfoQueue(std::shared_ptr<InfoQueue>* queue) override {
    // Null without a working validation messenger, and the caller gets E_NOINTERFACE.
    std::shared_ptr<MessageLog> messages = core->instance->Messages();
    if (!queue || !messages) return E_NOINTERFACE;
    *queue = std::move(messages);
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataArchitecture1* data) override {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(core->physical, &props);
    // Everything but a discrete GPU counts as sharing memory with the processor, software devices
    // included, and is taken as cache-coherent too.
    data->uma = props.deviceType != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    data->cache_coherent_uma = data->uma;
    return S_OK;
  }

  HRESULT CreateCommandQueue(CommandListType type, std::shared_ptr<CommandQueue>* queue) override {
    // Makes a new object over the slot's existing VkQueue, so two queues of one type run on the
    // same hardware queue, in the order of their submissions.
    const int slot = core->Slot(type);
    if (slot < 0 || !core->queues[slot]) return E_INVALIDARG;
    *queue = std::make_shared<VulkanQueue>(core, slot);
    return S_OK;
  }
  HRESULT CreateFence(std::uint64_t initial, std::uint32_t flags, std::shared_ptr<Fence>* fence) override {
    VkSemaphoreTypeCreateInfo timeline{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO,
                                       .semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE, .initialValue = initial};
    VkSemaphoreCreateInfo info{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, .pNext = &timeline};
    // The wrapper is made before the semaphore, so its destructor covers every way out.
    // CreateCommandAllocator and CreateCommittedResource work the same way.
    auto made = std::make_shared<VulkanFence>(core);
    if (VX_VULKAN_ON(*core, vkCreateSemaphore, core->device, &info, nullptr, &made->semaphore) != VK_SUCCESS) return E_FAIL;
    made->shareable = (flags & FENCE_FLAG_SHARED) != 0;
    *fence = std::move(made);
    return S_OK;
  }
  HRESULT CreateCommandAllocator(CommandListType type, std::shared_ptr<CommandAllocator>* allocator) override {
    const int slot = core->Slot(type);
    if (slot < 0) return E_INVALIDARG;
    // No flag for resetting single buffers is given: they are reset together through the
    // allocator's Reset. The pool is tied to the slot's family, and lists recorded from it may run
    // only on queues of that family.
    VkCommandPoolCreateInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                 .queueFamilyIndex = core->families[slot]};
    auto made = std::make_shared<VulkanAllocator>(core);
    if (VX_VULKAN_ON(*core, vkCreateCommandPool, core->device, &info, nullptr, &made->pool) != VK_SUCCESS) return E_OUTOFMEMORY;
    *allocator = std::move(made);
    return S_OK;
  }
  HRESULT CreateCommandList(CommandListType type, CommandAllocator* allocator,
                            std::shared_ptr<GraphicsCommandList>* list) override {
    // The type is only checked; the queue family really comes from the allocator, so the two have
    // to match.
    if (core->Slot(type) < 0 || !allocator) return E_INVALIDARG;
    auto made = std::make_shared<VulkanList>(core, &views_, &shaderViews_);
    // Reset begins the recording, so the new list is open and has to be closed before it can be
    // executed or reset.
    if (Failed(made->Reset(allocator))) return E_OUTOFMEMORY;
    *list = std::move(made);
    return S_OK;
  }
  HRESULT CreateCommittedResource(HeapType heap, const ResourceDesc& desc, ResourceState,
                                  std::shared_ptr<Resource>* resource) override {
    // Creates the image or buffer, finds memory for it, binds it and brings it into its resting
    // state. Each handle is stored in the wrapper as soon as it exists, so a failure at any step
    // frees what was made. The initial state is ignored, as every image rests in GENERAL.
    auto made = std::make_shared<VulkanResource>(core);
    made->desc = desc;
    VkMemoryRequirements needs{};
    VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if (desc.dimension == ResourceDimension::TEXTURE2D) {
      const VkFormat format = ToVk(desc.format);
      // Textures live in device memory only; upload and read-back go through buffers with a
      // footprint.
      if (heap != HeapType::DEFAULT || format == VK_FORMAT_UNDEFINED || desc.width == 0 || desc.height == 0) {
        return E_INVALIDARG;
      }
      VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                VK_IMAGE_USAGE_SAMPLED_BIT;
      if (desc.flags & RESOURCE_FLAG_ALLOW_RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
      if (desc.flags & RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
      // Zeros in the description become 1 for mips, layers and samples, because Vulkan refuses 0.
      // A mip count of 0 therefore means a single level here, not a full chain.
      VkImageCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
                             .imageType = VK_IMAGE_TYPE_2D,
                             .format = format,
                             .extent = {static_cast<std::uint32_t>(desc.width), desc.height, 1},
                             .mipLevels = std::max<std::uint32_t>(desc.mip_levels, 1),
                             .arrayLayers = std::max<std::uint32_t>(desc.depth_or_array_size, 1),
                             .samples = static_cast<VkSampleCountFlagBits>(std::max<std::uint32_t>(desc.sample_count, 1)),
                             .tiling = VK_IMAGE_TILING_OPTIMAL,
                             .usage = usage,
                             .sharingMode = VK_SHARING_MODE_EXCLUSIVE,
                             .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED};
      if (VX_VULKAN_ON(*core, vkCreateImage, core->device, &info, nullptr, &made->image) != VK_SUCCESS) return E_OUTOFMEMORY;
      vkGetImageMemoryRequirements(core->device, made->image, &needs);
    } else {
      // Buffers exist only in the processor-visible heaps, so each of them can be mapped.
      if (desc.width == 0 || heap == HeapType::DEFAULT) return E_INVALIDARG;
      VkBufferCreateInfo info{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, .size = desc.width,
                              .usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                       VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                              .sharingMode = VK_SHARING_MODE_EXCLUSIVE};
      if (VX_VULKAN_ON(*core, vkCreateBuffer, core->device, &info, nullptr, &made->buffer) != VK_SUCCESS) return E_OUTOFMEMORY;
      vkGetBufferMemoryRequirements(core->device, made->buffer, &needs);
      // Coherent memory is what lets Unmap do nothing: writes through the mapping reach the GPU
      // without a flush.
      wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
      made->readback = heap == HeapType::READBACK;
    }
    std::uint32_t type = core->MemoryType(needs.memoryTypeBits, wanted);
    // An image can live in any memory it allows when no device-local type fits. A buffer has no
    // such way out, because it has to be mapped.
    if (type == UINT32_MAX && made->image) type = core->MemoryType(needs.memoryTypeBits, 0);
    if (type == UINT32_MAX) return E_OUTOFMEMORY;
    // One dedicated allocation per resource.
    VkMemoryDedicatedAllocateInfo dedicated{.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO,
                                            .image = made->image, .buffer = made->buffer};
    VkMemoryAllocateInfo allocate{.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, .pNext = &dedicated,
                                  .allocationSize = needs.size, .memoryTypeIndex = type};
    if (VX_VULKAN_ON(*core, vkAllocateMemory, core->device, &allocate, nullptr, &made->memory) != VK_SUCCESS) return E_OUTOFMEMORY;
    if (made->image) {
      if (VX_VULKAN_ON(*core, vkBindImageMemory, core->device, made->image, made->memory, 0) != VK_SUCCESS) return E_FAIL;
      // Memory has to be bound before the image is used in a command. The change is submitted on
      // the direct queue and not waited for here.
      if (!ToGeneral(made->image)) return E_FAIL;
    } else {
      if (VX_VULKAN_ON(*core, vkBindBufferMemory, core->device, made->buffer, made->memory, 0) != VK_SUCCESS) return E_FAIL;
      if (VX_VULKAN_ON(*core, vkMapMemory, core->device, made->memory, 0, VK_WHOLE_SIZE, 0, &made->mapped) != VK_SUCCESS) return E_FAIL;
      // Given only after binding and mapping have succeeded, so a buffer that failed has address 0
      // and leaves no entry in the map.
      made->address = (g_buffers.fetch_add(1) + 1) << GPU_ADDRESS_BUFFER_SHIFT;
      std::lock_guard lock(core->bufferMutex);
      core->buffers[made->address] = made->buffer;
    }
    *resource = std::move(made);
    return S_OK;
  }
  HRESULT CreateDescriptorHeap(std::uint32_t count, std::shared_ptr<DescriptorHeap>* heap) override {
    // Reserves a range of handle numbers and allocates nothing. Eight descriptors from 0x10000
    // move the next heap to 0x10000 + 8 * 32 + 4096 = 0x11100. The gap keeps a handle slightly
    // past one heap from naming a slot of the next, and ranges are not reused.
    const std::uint64_t base = nextHeap_;
    nextHeap_ += std::uint64_t{count} * GetDescriptorHandleIncrementSize() + 4096;
    *heap = std::make_shared<VulkanHeap>(core, base);
    return S_OK;
  }
  std::uint32_t GetDescriptorHandleIncrementSize() const override { return VulkanList::kDescriptorIncrement; }
  void CreateRenderTargetView(Resource* resource, CpuDescriptorHandle view) override {
    // A plain pointer is stored and read when a list clears or sets the target, so the resource
    // has to live until then.
    views_[view.ptr] = static_cast<VulkanResource*>(resource);
  }
  HRESULT CreateDescriptorHeap(const DescriptorHeapDesc& desc, std::shared_ptr<DescriptorHeap>* heap) override {
    // Both kinds of heap draw from the same numbers, so a handle is unique on the device; of the
    // description only the count is used.
    if (desc.count == 0) return E_INVALIDARG;
    return CreateDescriptorHeap(desc.count, heap);
  }
  // The resource must outlive the lists that set a table holding the view.
  void CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc&, CpuDescriptorHandle view) override {
    auto* vk = static_cast<VulkanResource*>(resource);
    // The null image has to exist before a list reads the slot, because
    // SetGraphicsRootDescriptorTable only picks up core->nullView. A buffer given here counts as a
    // null view. Later calls return at once when the view is there.
    if (!vk || !vk->image) MakeNullImage();
    shaderViews_[view.ptr] = {vk && vk->image ? vk : nullptr};
  }
  HRESULT CreateRootSignature(std::uint32_t, const void* blob, std::size_t size,
                              std::shared_ptr<RootSignature>* signature) override;
  HRESULT CreateGraphicsPipelineState(const GraphicsPipelineStateDesc& desc,
                                      std::shared_ptr<PipelineState>* pipeline) override;
  // Another device's images and memory are not this device's to use.
  bool CanUse(const Resource* resource) const override {
    // The cast also turns away null and resources of other backends; the core comparison turns
    // away those of another VkDevice.
    const auto* vk = dynamic_cast<const VulkanResource*>(resource);
    return vk && vk->core == core;
  }

 private:
  VulkanObject NamedObject() const override { return ObjectOf(VK_OBJECT_TYPE_DEVICE, core->device); }
  std::uint32_t ApiVersion() const {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(core->physical, &props);
    return props.apiVersion;
  }
  // Brings a new image from UNDEFINED into GENERAL, where every image rests.
  bool ToGeneral(VkImage image) {
    // Slot 0 is the direct queue. True means that the change was accepted, not that it has run.
    return core->OneShot(0, [image](VkCommandBuffer buffer) {
      ImageLayout(buffer, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
    }) == VK_SUCCESS;
  }

  // The transparent 1 x 1 image of null views.
  void MakeNullImage() {
    if (core->nullView) return;
    VkImageCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO, .imageType = VK_IMAGE_TYPE_2D,
                           .format = VK_FORMAT_R8G8B8A8_UNORM, .extent = {1, 1, 1}, .mipLevels = 1,
                           .arrayLayers = 1, .samples = VK_SAMPLE_COUNT_1_BIT, .tiling = VK_IMAGE_TILING_OPTIMAL,
                           .usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                           .sharingMode = VK_SHARING_MODE_EXCLUSIVE, .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED};
    if (VX_VULKAN_ON(*core, vkCreateImage, core->device, &info, nullptr, &core->nullImage) != VK_SUCCESS) return;
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(core->device, core->nullImage, &needs);
    // Asks for no property at all, so any memory type the image allows will do for a single pixel.
    const VkMemoryAllocateInfo allocate{.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, .allocationSize = needs.size,
                                        .memoryTypeIndex = core->MemoryType(needs.memoryTypeBits, 0)};
    if (VX_VULKAN_ON(*core, vkAllocateMemory, core->device, &allocate, nullptr, &core->nullMemory) != VK_SUCCESS) return;
    if (VX_VULKAN_ON(*core, vkBindImageMemory, core->device, core->nullImage, core->nullMemory, 0) != VK_SUCCESS) return;
    VkImage image = core->nullImage;
    // Three steps in one buffer: into GENERAL, clear to zeros, then a barrier from GENERAL to
    // GENERAL. The last changes no layout but makes the clear visible to the shaders that read the
    // image later.
    core->OneShot(0, [image](VkCommandBuffer buffer) {
      ImageLayout(buffer, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
      const VkClearColorValue clear{};
      const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      vkCmdClearColorImage(buffer, image, VK_IMAGE_LAYOUT_GENERAL, &clear, 1, &range);
      ImageLayout(buffer, image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL);
    });
    VkImageViewCreateInfo view{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO, .image = image,
                               .viewType = VK_IMAGE_VIEW_TYPE_2D, .format = VK_FORMAT_R8G8B8A8_UNORM,
                               .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}};
    if (VX_VULKAN_ON(*core, vkCreateImageView, core->device, &view, nullptr, &core->nullView) != VK_SUCCESS) core->nullView = VK_NULL_HANDLE;
  }

  std::map<std::uint64_t, VulkanResource*> views_;
  std::map<std::uint64_t, ShaderView> shaderViews_;
  // Starts above zero, so a handle of 0 names no slot.
  std::uint64_t nextHeap_ = 0x10000;
};

HRESULT VulkanDevice::CreateRootSignature(std::uint32_t, const void* blob, std::size_t size,
                                          std::shared_ptr<RootSignature>* signature) {
  // Turns the parsed blob into a pipeline layout with at most one descriptor set, number 0.
  // Handles go into `made` as they are created, so a failure further down frees them.
  auto made = std::make_shared<VulkanRootSignature>(core);
  std::uint32_t flags = 0;
  std::vector<StaticSamplerDesc> samplers;
  if (!ParseRootSignature(static_cast<const std::uint8_t*>(blob), size, &made->parameters, &samplers, &flags)) {
    return E_INVALIDARG;
  }
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  std::vector<VkPushConstantRange> ranges;
  std::uint32_t constantBytes = 0;
  for (const RootParameter& p : made->parameters) {
    // An entry is added for every parameter, not only for constants, so that a list can index by
    // parameter number. Four constants, an SRV and two constants give offsets 0, 16 and 16, and 24
    // bytes in all.
    made->constantOffsets.push_back(constantBytes);
    switch (p.type) {
      case RootParameterType::CONSTANTS_32BIT:
        ranges.push_back({Stages(p.visibility), constantBytes, 4 * p.count});
        constantBytes += 4 * p.count;
        break;
      case RootParameterType::SRV:
        // The register number is the binding number, for root SRVs and tables alike, so they must
        // not overlap and have to stay below kSamplerBindingBase, where the samplers begin.
        bindings.push_back({p.shader_register, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, Stages(p.visibility), nullptr});
        break;
      case RootParameterType::DESCRIPTOR_TABLE:
        for (std::uint32_t i = 0; i < p.count; ++i) {
          // One binding per register, and not one binding with an array, so that each texture is
          // reached under its own register number. The single write for a table relies on these
          // being consecutive and alike.
          bindings.push_back({p.shader_register + i, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, Stages(p.visibility), nullptr});
        }
        break;
      default: return E_INVALIDARG;
    }
  }
  for (const StaticSamplerDesc& desc : samplers) {
    // Only the all-point filter becomes nearest; every other one becomes linear in all directions,
    // mips included.
    const VkFilter filter = desc.filter == Filter::MIN_MAG_MIP_POINT ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    auto mode = [](TextureAddressMode m) {
      // Any mode but WRAP clamps to the edge.
      return m == TextureAddressMode::WRAP ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    const VkSamplerCreateInfo info{.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO, .magFilter = filter,
                                   .minFilter = filter,
                                   .mipmapMode = filter == VK_FILTER_LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                            : VK_SAMPLER_MIPMAP_MODE_NEAREST,
                                   .addressModeU = mode(desc.address_u), .addressModeV = mode(desc.address_v),
                                   .addressModeW = mode(desc.address_w), .mipLodBias = desc.mip_lod_bias,
                                   .minLod = desc.min_lod, .maxLod = VK_LOD_CLAMP_NONE,
                                   .borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK};
    VkSampler sampler;
    if (VX_VULKAN_ON(*core, vkCreateSampler, core->device, &info, nullptr, &sampler) != VK_SUCCESS) return E_OUTOFMEMORY;
    // Stored before the next one is made, so that a later failure still frees it.
    made->samplers.push_back(sampler);
  }
  for (std::size_t i = 0; i < samplers.size(); ++i) {
    // Pushed with every table rather than immutable: lavapipe does not apply
    // immutable samplers of a push-descriptor set.
    bindings.push_back({kSamplerBindingBase + samplers[i].shader_register, VK_DESCRIPTOR_TYPE_SAMPLER, 1,
                        Stages(samplers[i].visibility), nullptr});
    // Kept in step with made->samplers, which was filled in the same order: index i means the same
    // sampler in both.
    made->samplerBindings.push_back(kSamplerBindingBase + samplers[i].shader_register);
  }
  const VkDescriptorSetLayoutCreateInfo setInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                                .flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR,
                                                .bindingCount = static_cast<std::uint32_t>(bindings.size()),
                                                .pBindings = bindings.data()};
  // A signature with constants only needs no set and works without push descriptors; one with any
  // binding is refused on a device that lacks them.
  if (!bindings.empty()) {
    if (!core->pushDescriptorSet) return E_INVALIDARG;
    if (VX_VULKAN_ON(*core, vkCreateDescriptorSetLayout, core->device, &setInfo, nullptr, &made->setLayout) != VK_SUCCESS) return E_FAIL;
  }
  const VkPipelineLayoutCreateInfo info{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                        .setLayoutCount = made->setLayout ? 1u : 0u, .pSetLayouts = &made->setLayout,
                                        .pushConstantRangeCount = static_cast<std::uint32_t>(ranges.size()),
                                        .pPushConstantRanges = ranges.data()};
  if (VX_VULKAN_ON(*core, vkCreatePipelineLayout, core->device, &info, nullptr, &made->layout) != VK_SUCCESS) return E_FAIL;
  *signature = std::move(made);
  return S_OK;
}

HRESULT VulkanDevice::CreateGraphicsPipelineState(const GraphicsPipelineStateDesc& desc,
                                                  std::shared_ptr<PipelineState>* pipeline) {
  // Checks the description, turns both shaders into modules, translates the fixed state and builds
  // the pipeline. The many small records refer to each other by pointer and all live until the
  // creation call at the end.
  auto* signature = static_cast<VulkanRootSignature*>(desc.root_signature);
  // Shader code is handed to Vulkan as 32-bit words, so a size that is not a multiple of 4 cannot
  // be valid. Exactly one render target is supported.
  if (!signature || !desc.vs.code || !desc.ps.code || desc.vs.size % 4 || desc.ps.size % 4 ||
      desc.render_target_count != 1) {
    return E_INVALIDARG;
  }
  VkShaderModule modules[2] = {};
  const ShaderBytecode* code[2] = {&desc.vs, &desc.ps};
  // Skips null entries, so it also serves when the second module fails after the first was made.
  auto destroyModules = [&] {
    for (VkShaderModule m : modules) {
      if (m) vkDestroyShaderModule(core->device, m, nullptr);
    }
  };
  for (int i = 0; i < 2; ++i) {
    const VkShaderModuleCreateInfo info{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, .codeSize = code[i]->size,
                                        .pCode = static_cast<const std::uint32_t*>(code[i]->code)};
    if (VX_VULKAN_ON(*core, vkCreateShaderModule, core->device, &info, nullptr, &modules[i]) != VK_SUCCESS) {
      destroyModules();
      return E_INVALIDARG;
    }
  }
  // Both shaders have to export their entry point under the name "main".
  const VkPipelineShaderStageCreateInfo stages[2] = {
      {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, .stage = VK_SHADER_STAGE_VERTEX_BIT,
       .module = modules[0], .pName = "main"},
      {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, .stage = VK_SHADER_STAGE_FRAGMENT_BIT,
       .module = modules[1], .pName = "main"}};
  // One per-vertex binding in slot 0; its stride is the end of the last element.
  std::vector<VkVertexInputAttributeDescription> attributes;
  std::uint32_t stride = 0;
  for (std::uint32_t i = 0; i < desc.input_element_count; ++i) {
    const InputElementDesc& e = desc.input_elements[i];
    // The shader location is the element's position in the list, so the order of the elements has
    // to match the vertex shader's inputs.
    attributes.push_back({i, e.input_slot, ToVk(e.format), e.aligned_byte_offset});
    // Two floats at offset 0 followed by four at offset 8 end at 8 and 24, so the stride is 24.
    // Padding after the last element is not seen, so vertices have to be packed up to there.
    stride = std::max(stride, e.aligned_byte_offset + FormatBytes(e.format));
  }
  const VkVertexInputBindingDescription binding{0, stride, VK_VERTEX_INPUT_RATE_VERTEX};
  const VkPipelineVertexInputStateCreateInfo vertexInput{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
      .vertexBindingDescriptionCount = attributes.empty() ? 0u : 1u, .pVertexBindingDescriptions = &binding,
      .vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size()),
      .pVertexAttributeDescriptions = attributes.data()};
  // The topology itself is set by the list. The value here fixes only its class, triangles, to
  // which both lists and strips belong.
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
  const VkPipelineViewportStateCreateInfo viewport{.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
                                                   .viewportCount = 1, .scissorCount = 1};
  // The depth flag is turned round: one side says whether to clip, the other whether to clamp, and
  // Vulkan clips when it does not clamp.
  const VkPipelineRasterizationStateCreateInfo raster{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO, .depthClampEnable = !desc.depth_clip,
      .polygonMode = desc.fill == FillMode::WIREFRAME ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL,
      .cullMode = desc.cull == CullMode::FRONT  ? VkCullModeFlags(VK_CULL_MODE_FRONT_BIT)
                  : desc.cull == CullMode::BACK ? VkCullModeFlags(VK_CULL_MODE_BACK_BIT)
                                                : VkCullModeFlags(VK_CULL_MODE_NONE),
      .frontFace = desc.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE,
      .lineWidth = 1.0f};
  const VkSampleMask sampleMask = desc.sample_mask;
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT, .pSampleMask = &sampleMask};
  const VkPipelineDepthStencilStateCreateInfo depth{.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Factors without a case of their own come out as ONE.
  auto factor = [](Blend b) {
    switch (b) {
      case Blend::ZERO: return VK_BLEND_FACTOR_ZERO;
      case Blend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
      case Blend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      default: return VK_BLEND_FACTOR_ONE;
    }
  };
  const RenderTargetBlendDesc& b = desc.blend;
  // The low four bits of the write mask stand for red, green, blue and alpha in the same order on
  // both sides, so they are passed on unchanged.
  const VkPipelineColorBlendAttachmentState attachment{
      .blendEnable = b.blend_enable, .srcColorBlendFactor = factor(b.src), .dstColorBlendFactor = factor(b.dest),
      .colorBlendOp = VK_BLEND_OP_ADD, .srcAlphaBlendFactor = factor(b.src_alpha),
      .dstAlphaBlendFactor = factor(b.dest_alpha), .alphaBlendOp = VK_BLEND_OP_ADD,
      .colorWriteMask = static_cast<VkColorComponentFlags>(b.write_mask & 0xF)};
  const VkPipelineColorBlendStateCreateInfo blend{.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
                                                  .attachmentCount = 1, .pAttachments = &attachment};
  // These three are not part of the pipeline, so a list has to set viewport, scissor and topology
  // before it draws.
  const VkDynamicState dynamics[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                      VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY};
  const VkPipelineDynamicStateCreateInfo dynamic{.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
                                                 .dynamicStateCount = 3, .pDynamicStates = dynamics};
  const VkFormat format = ToVk(desc.render_target_format);
  // Takes the place of a render pass under dynamic rendering. The format must be that of the
  // target drawn to.
  const VkPipelineRenderingCreateInfo rendering{.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
                                                .colorAttachmentCount = 1, .pColorAttachmentFormats = &format};
  const VkGraphicsPipelineCreateInfo info{.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                          .pNext = &rendering, .stageCount = 2, .pStages = stages,
                                          .pVertexInputState = &vertexInput, .pInputAssemblyState = &assembly,
                                          .pViewportState = &viewport, .pRasterizationState = &raster,
                                          .pMultisampleState = &multisample, .pDepthStencilState = &depth,
                                          .pColorBlendState = &blend, .pDynamicState = &dynamic,
                                          .layout = signature->layout};
  auto made = std::make_shared<VulkanPipeline>(core);
  const VkResult result =
      VX_VULKAN_ON(*core, vkCreateGraphicsPipelines, core->device, VK_NULL_HANDLE, 1, &info, nullptr, &made->pipeline);
  // The pipeline does not need the modules once it has been made, so they go whether or not it
  // succeeded.
  destroyModules();
  if (result != VK_SUCCESS) {
    made->pipeline = VK_NULL_HANDLE;
    return E_FAIL;
  }
  *pipeline = std::move(made);
  return S_OK;
}

HRESULT VulkanFactory::CheckFeatureSupport(DxgiFeature feature, void* data, std::uint32_t size) {
  // The answer is a 32-bit truth value, so any other size is refused.
  if (feature != DxgiFeature::PRESENT_ALLOW_TEARING || !data || size != 4) return E_INVALIDARG;
  // Tearing is there when a device that can present offers IMMEDIATE.
  std::int32_t allowed = 0;
  const VkInstance instance = instance_->handle;
  if (instance_->xlib) {
    // Asks over all the devices of the instance, so a yes does not promise tearing on the one a
    // swap chain will use; VulkanSwapChain::Mode asks its own surface again and falls back.
    for (VkPhysicalDevice physical : PhysicalDevices(instance)) {
      if (HasExtension(physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME) && xlib::OffersImmediate(instance, physical)) {
        allowed = 1;
        break;
      }
    }
  }
  std::memcpy(data, &allowed, 4);
  return S_OK;
}

HRESULT VulkanFactory::CreateSwapChainForHwnd(CommandQueue* queue, win32::HWND window, const SwapChainDesc1& desc,
                                              std::shared_ptr<SwapChain>* swap_chain) {
  // The swap chain presents on the queue given, so it has to be one of this backend. Everything
  // that follows uses that queue's device and not the factory's instance.
  auto* vq = dynamic_cast<VulkanQueue*>(queue);
  if (!vq || !swap_chain || desc.width == 0 || desc.height == 0 || desc.format != Format::B8G8R8A8_UNORM) {
    return DXGI_ERROR_INVALID_CALL;
  }
  const CorePtr& core = vq->core;
  if (!core->swapchains) return DXGI_ERROR_UNSUPPORTED;
  // Only windows of the X11 backend have something to present on.
  win32::x11::NativeWindow native;
  if (!win32::x11::ClientSurfaceHandles(window, &native)) return DXGI_ERROR_INVALID_CALL;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  const VkInstance instance = core->instance->handle;
  if (const VkResult made = xlib::CreateSurface(instance, native.display, native.window, &surface);
      made != VK_SUCCESS) {
    return ToHresult(made);
  }
  VkBool32 supported = VK_FALSE;
  // Whether a queue can present depends on both the family and the surface, so it can be asked
  // only now. The result is not looked at: if the call fails `supported` stays false.
  VX_VULKAN_ON(*core, vkGetPhysicalDeviceSurfaceSupportKHR, core->physical, core->families[vq->slot()], surface,
               &supported);
  if (!supported) {
    // Nobody owns the surface yet, so it has to be destroyed by hand. From the next step on the
    // swap chain's destructor does it, also when Build fails.
    vkDestroySurfaceKHR(instance, surface, nullptr);
    return DXGI_ERROR_UNSUPPORTED;
  }
  auto made = std::make_shared<VulkanSwapChain>(core, vq->slot(), surface, native, desc);
  const HRESULT built = made->Build();
  if (Failed(built)) return built;
  *swap_chain = std::move(made);
  return S_OK;
}

// The first family with `wanted` (and none of `unwanted` when one exists).
int FindFamily(const std::vector<VkQueueFamilyProperties>& families, VkQueueFlags wanted, VkQueueFlags unwanted) {
  // The first family without the unwanted flags wins at once; the first one that merely fits is
  // kept in reserve. With families of graphics and compute, compute only, and transfer only,
  // asking for compute without graphics gives 1. The answer is -1 when none has the wanted flags.
  int fallback = -1;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if ((families[i].queueFlags & wanted) != wanted) continue;
    if (!(families[i].queueFlags & unwanted)) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  return fallback;
}

// The debug layer is the validation layer.
class VulkanDebug final : public Debug {
 public:
  // Takes effect for factories made afterwards; those that exist keep their instance.
  void EnableDebugLayer() override { g_debugLayer = true; }
  void SetEnableGPUBasedValidation(bool enable) override { g_gpuValidation = enable; }
};

class VulkanBackend final : public Backend {
 public:
  HRESULT CreateFactory(std::shared_ptr<Factory>* factory) override {
    InstancePtr instance = FactoryInstance();
    if (!instance) return DXGI_ERROR_UNSUPPORTED;
    *factory = std::make_shared<VulkanFactory>(std::move(instance));
    return S_OK;
  }
  HRESULT GetDebugInterface(std::shared_ptr<Debug>* debug) override {
    if (!ValidationLayerInstalled()) return E_NOINTERFACE;
    *debug = std::make_shared<VulkanDebug>();
    return S_OK;
  }
  HRESULT CreateDevice(Adapter* adapter, std::uint32_t, std::shared_ptr<Device>* device) override {
    auto* vk = dynamic_cast<VulkanAdapter*>(adapter);
    if (!vk) return E_INVALIDARG;
    // The core is filled step by step, and an early return lets its destructor free what is there.
    // It holds the adapter's instance, so adapter and factory may go before the device. The
    // minimum level asked for is not looked at.
    auto core = std::make_shared<Core>();
    core->instance = vk->instance;
    core->physical = vk->physical;
    core->full = HasAllFeatures(vk->physical);
    std::uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(vk->physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(vk->physical, &count, families.data());
    const int graphics = FindFamily(families, VK_QUEUE_GRAPHICS_BIT, 0);
    if (graphics < 0) return DXGI_ERROR_UNSUPPORTED;
    int compute = FindFamily(families, VK_QUEUE_COMPUTE_BIT, VK_QUEUE_GRAPHICS_BIT);
    int transfer = FindFamily(families, VK_QUEUE_TRANSFER_BIT, VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT);
    // Vulkan lets a graphics family leave out the transfer flag although it can always copy, so
    // having found none is no obstacle: the graphics family serves instead.
    if (compute < 0) compute = graphics;
    if (transfer < 0) transfer = graphics;
    const int wanted[3] = {graphics, compute, transfer};
    std::vector<VkDeviceQueueCreateInfo> queues;
    const float priority = 1.0f;
    // A family may be named only once, so repeats are skipped: families 0, 2, 0 ask for one queue
    // in 0 and one in 2. Slots 0 and 2 then get the same VkQueue, which is the case Core::Owner is
    // for.
    for (int family : wanted) {
      if (std::any_of(queues.begin(), queues.end(),
                      [family](const auto& q) { return q.queueFamilyIndex == static_cast<std::uint32_t>(family); })) {
        continue;
      }
      queues.push_back({.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                        .queueFamilyIndex = static_cast<std::uint32_t>(family), .queueCount = 1,
                        .pQueuePriorities = &priority});
    }
    // Synchronization2 and timeline semaphores are asked for without a check, because every
    // submission here relies on them. A device without them refuses creation, and the caller gets
    // DXGI_ERROR_UNSUPPORTED. Dynamic rendering is asked for only on a full device.
    VkPhysicalDeviceVulkan13Features v13{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
                                         .synchronization2 = VK_TRUE, .dynamicRendering = core->full};
    VkPhysicalDeviceVulkan12Features v12{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                                         .pNext = &v13, .timelineSemaphore = VK_TRUE};
    std::vector<const char*> extensions;
    if (core->full) extensions.push_back(VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
    if (HasExtension(vk->physical, VK_EXT_MEMORY_BUDGET_EXTENSION_NAME)) {
      extensions.push_back(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);
    }
    // Needs both halves: surfaces from the instance and swap chains from the device.
    // CreateSwapChainForHwnd refuses when this is false.
    core->swapchains = core->instance->xlib && HasExtension(vk->physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (core->swapchains) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    VkDeviceCreateInfo info{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, .pNext = &v12,
                            .queueCreateInfoCount = static_cast<std::uint32_t>(queues.size()),
                            .pQueueCreateInfos = queues.data(),
                            .enabledExtensionCount = static_cast<std::uint32_t>(extensions.size()),
                            .ppEnabledExtensionNames = extensions.data()};
    if (VX_VULKAN_ON(*core, vkCreateDevice, vk->physical, &info, nullptr, &core->device) != VK_SUCCESS) {
      // Tells ~Core that there is no device and so nothing to wait for or free.
      core->device = VK_NULL_HANDLE;
      return DXGI_ERROR_UNSUPPORTED;
    }
    for (int slot = 0; slot < 3; ++slot) {
      core->families[slot] = static_cast<std::uint32_t>(wanted[slot]);
      vkGetDeviceQueue(core->device, core->families[slot], 0, &core->queues[slot]);
    }
    // The timelines need the queue handles, since Owner compares them, and have to exist before
    // the first submission.
    if (!core->MakeSerials()) return E_FAIL;
    if (core->full) {
      core->pushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
          vkGetDeviceProcAddr(core->device, "vkCmdPushDescriptorSetKHR"));
    }
    *device = std::make_shared<VulkanDevice>(core);
    return S_OK;
  }
};

}  // namespace

namespace testing {

void FailNextVulkanCall(std::string_view function, std::int32_t result) {
  CallSeam& seam = Seam();
  // Name and result change together under the lock, so a call on another thread cannot see one
  // without the other. A new request replaces one still pending, and an empty name disarms the
  // seam.
  std::lock_guard lock(seam.mutex);
  seam.function = std::string(function);
  seam.result = static_cast<VkResult>(result);
  seam.armed = !seam.function.empty();
}

std::string LastVulkanFailure() {
  CallSeam& seam = Seam();
  // Answers a copy, as another thread may note a new failure at any time. The text is empty until
  // the first failure and is not cleared by later successes.
  std::lock_guard lock(seam.mutex);
  return seam.lastFailure;
}

}  // namespace testing

std::shared_ptr<Backend> VulkanBackendInstance() {
  // Made on first use and shared by every caller. The backend has no state of its own, so nothing
  // in Vulkan is touched until a factory is asked for.
  static const std::shared_ptr<Backend> backend = std::make_shared<VulkanBackend>();
  return backend;
}

}  // namespace d3d12

