// Device creation on the Fake backend: the adapter list, adapter choice and
// its refusals, the feature probe, the minimum requirements and the debug
// layer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::Hardware;
using testing::Software;

// Scripts the adapters of an imaginary machine and checks what EnumerateAdapters, CreateRuntime
// and RequirementShortfalls make of them. A Machine installs the fake backend and removes it when
// it goes, so a test declares it before the runtime, which is then destroyed first. Scripts and
// failure flags have to be set before CreateRuntime, and the system's records are read after it.
// The switch that allows software adapters outlives a Machine, so each test that turns it on in
// this process turns it off again.
struct Machine {
  // Installed by the member initializer, so the constructor body already has a system to move the
  // scripts into.
  std::shared_ptr<d3d12::fake::System> system = d3d12::fake::Install();
  explicit Machine(std::vector<d3d12::fake::AdapterScript> adapters) { system->adapters = std::move(adapters); }
  // A copy's destructor would remove the backend while the first Machine still needs it.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine() { d3d12::InstallBackend(nullptr); }
};

TEST(EnumerateAdapters, KindsIndicesAndDuplicates) {
  d3d12::fake::AdapterScript broken = Hardware();
  // A failed description drops the whole adapter from the list, unlike the failed version query
  // below.
  broken.desc_result = d3d12::E_FAIL;
  // With 0 as its memory this adapter is expected to come out as Integrated.
  d3d12::fake::AdapterScript noVersion = Hardware(0, 0x20);
  noVersion.version_result = d3d12::E_FAIL;
  d3d12::fake::AdapterScript first = Hardware();
  first.desc.shared_system_memory = 1u << 29;
  Machine machine({first, broken, Hardware(), noVersion, Software()});
  const std::vector<AdapterInfo> list = EnumerateAdapters();
  // Five scripts give four entries: only the one without a description is missing.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].dedicatedVideoMemory, 1u << 30);
  EXPECT_EQ(list[0].sharedSystemMemory, 1u << 29);
  EXPECT_EQ(list[0].index, 0);
  EXPECT_EQ(list[0].name, "Fake GPU");
  EXPECT_EQ(list[0].kind, AdapterKind::Discrete);
  EXPECT_EQ(list[0].driverVersion, "31.1.2.3");
  // The two halves of the identifier share one 64-bit value: 1 in the upper 32 bits, 2 in the
  // lower.
  EXPECT_EQ(list[0].luid, 0x0000000100000002ull);
  // The other half of the pair is the plain Hardware() in third place; both ends of a pair are
  // flagged, not just the later one.
  EXPECT_TRUE(list[0].duplicateModel);
  EXPECT_EQ(list[1].index, 1);  // the broken adapter takes no index
  EXPECT_TRUE(list[1].duplicateModel);
  EXPECT_EQ(list[2].kind, AdapterKind::Integrated);
  // A refused version query costs the adapter only its version text; it keeps its place and its
  // index.
  EXPECT_EQ(list[2].driverVersion, "");
  EXPECT_FALSE(list[2].duplicateModel);
  EXPECT_EQ(list[3].kind, AdapterKind::Software);
  EXPECT_FALSE(list[3].duplicateModel);
}

// One row of the choice table. The kind and the message are compared in every row, chosen only
// where a runtime is made, so the -1 of the refusals is never read.
struct ChoiceCase {
  const char* name;
  std::vector<d3d12::fake::AdapterScript> adapters;
  RuntimeOptions options;
  ErrorKind kind;
  const char* message;
  std::int32_t chosen;
};

// Six adapters without a duplicate among them. The two software ones are alike but exempt; the
// hardware ones differ in the second argument, in memory (half of 1u << 30) or in the vendor.
TEST(EnumerateAdapters, DuplicatesShareVendorDeviceAndMemoryAndAreNeverSoftware) {
  d3d12::fake::AdapterScript otherVendor = Hardware();
  otherVendor.desc.vendor_id = 0x5678;
  Machine machine(
      {Software(), Software(), Hardware(1u << 30, 0x30), Hardware(1u << 29, 0x10), Hardware(), otherVendor});
  const std::vector<AdapterInfo> list = EnumerateAdapters();
  ASSERT_EQ(list.size(), 6u);
  for (const AdapterInfo& info : list) EXPECT_FALSE(info.duplicateModel) << info.index;
}

TEST(CreateRuntime, AdapterChoice) {
  // The setter returns the previous value, so this both turns the switch off and checks that no
  // earlier test left it on.
  ASSERT_FALSE(SetSoftwareAdapterAllowed(false));
  // The index counts places in the whole list, not among the hardware: with software at 0 and
  // hardware at 1, the choice is 1. Naming an index goes around both the preference and the
  // switch, so software at index 1 opens with the switch off.
  const ChoiceCase cases[] = {
      {"empty list", {}, {}, ErrorKind::Unsupported,
       "No Vulkan device was found. Install the Vulkan driver of your graphics card (Mesa's are in "
       "mesa-vulkan-drivers, with its software renderer) and the Vulkan loader (libvulkan1).", -1},
      {"missing index", {Hardware()}, {.adapterIndex = 3}, ErrorKind::InvalidArgument,
       "The requested adapter no longer exists.", -1},
      {"integrated preferred over discrete plus software",
       {Hardware(), Software()}, {.adapterPreference = AdapterPreference::PreferIntegrated}, ErrorKind::Unsupported,
       "No hardware Vulkan device was found. The software renderer (mesa-vulkan-drivers) is used only when "
       "VX_GPU_ALLOW_WARP=1 or --gpu-warp allows it.", -1},
      {"a lone discrete adapter under preference 1", {Hardware()},
       {.adapterPreference = AdapterPreference::PreferIntegrated}, ErrorKind::Ok, "", 0},
      {"software not allowed", {Software()}, {.adapterPreference = AdapterPreference::Software},
       ErrorKind::Unsupported,
       "A software adapter was requested but is not enabled. Set VX_GPU_ALLOW_WARP=1 or pass --gpu-warp to run on "
       "the software Vulkan renderer (mesa-vulkan-drivers) deliberately.", -1},
      {"hardware passes over software", {Software(), Hardware()}, {}, ErrorKind::Ok, "", 1},
      {"only software, high performance", {Software()}, {}, ErrorKind::Unsupported,
       "No hardware Vulkan device was found. The software renderer (mesa-vulkan-drivers) is used only when "
       "VX_GPU_ALLOW_WARP=1 or --gpu-warp allows it.", -1},
      {"explicit software index skips both checks", {Hardware(), Software()}, {.adapterIndex = 1}, ErrorKind::Ok,
       "", 1},
  };
  for (const ChoiceCase& c : cases) {
    Machine machine(c.adapters);
    CreateRuntimeError error;
    // Starts from a kind that no row expects, so an Ok in the result shows that CreateRuntime
    // wrote it on success too.
    error.kind = ErrorKind::NotReady;
    const std::shared_ptr<GpuRuntime> runtime = CreateRuntime(c.options, &error);
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
    EXPECT_TRUE(error.details.empty()) << c.name;
    EXPECT_EQ(runtime != nullptr, c.kind == ErrorKind::Ok) << c.name;
    if (runtime) {
      EXPECT_EQ(runtime->DeviceInfo().adapter.index, c.chosen) << c.name;
      EXPECT_EQ(runtime->Identity().adapterIndex, static_cast<std::uint32_t>(c.chosen)) << c.name;
    } else {
      // These refusals come before an adapter is settled on, so the error names none. A failure
      // after the choice carries the index, as the tests of device creation and requirements
      // check.
      EXPECT_EQ(error.adapter.index, -1) << c.name;
      EXPECT_EQ(error.adapter.kind, AdapterKind::None) << c.name;
    }
  }
  // With the switch on, a software preference over hardware alone has its own refusal.
  Machine machine({Hardware()});
  SetSoftwareAdapterAllowed(true);
  CreateRuntimeError error;
  EXPECT_FALSE(CreateRuntime({.adapterPreference = AdapterPreference::Software}, &error));
  // Turned off before the message is checked; the next test expects to find it off.
  SetSoftwareAdapterAllowed(false);
  EXPECT_EQ(error.message, "No software adapter is available.");
}

// Both calls of the setter also check the switch, since each returns the value before: false on
// the way in, true on the way out.
TEST(CreateRuntime, SoftwarePreferenceWithTheSwitch) {
  Machine machine({Hardware(), Software()});
  EXPECT_FALSE(SetSoftwareAdapterAllowed(true));
  const auto runtime = CreateRuntime({.adapterPreference = AdapterPreference::Software}, nullptr);
  // Restored ahead of the ASSERT, which would leave the test at once and keep the switch on for
  // later ones.
  EXPECT_TRUE(SetSoftwareAdapterAllowed(false));
  ASSERT_TRUE(runtime);
  // Shader model 6.2 would fail the requirements of a hardware adapter.
  EXPECT_EQ(runtime->DeviceInfo().adapter.kind, AdapterKind::Software);
  EXPECT_EQ(runtime->DeviceInfo().shaderModelMinor, 2u);
}

// VX_GPU_ALLOW_WARP allows the software adapter when it starts with 1 and
// fits a 16-character buffer with its terminator.
TEST(CreateRuntime, TheVariableAllowsSoftwareOnlyWhenItStartsWithOneAndFits) {
  // The threadsafe style starts the executable anew for the child. A plain fork would copy a value
  // that this process may already have read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The long values sit on either side of the limit: 15 characters and the terminator fill the 16
  // places, while 16 characters need 17 and are refused although they start with 1.
  const struct {
    const char* value;
    bool allowed;
  } cases[] = {{"1", true}, {"0", false}, {"123456789012345", true}, {"1234567890123456", false}};
  for (const auto& c : cases) {
    // The variable is read once per process: each value is read in a fresh one.
    EXPECT_EXIT(
        {
          setenv("VX_GPU_ALLOW_WARP", c.value, 1);
          std::exit(SoftwareAdapterAllowed() ? 0 : 1);
        },
        ::testing::ExitedWithCode(c.allowed ? 0 : 1), "")
        << c.value;
  }
}

// Here the variable alone has to open the way, without the setter. It is set inside the child, so
// this process keeps its own environment. The child exits with 0 only if the runtime took index 1,
// the software adapter behind the hardware one.
TEST(CreateRuntime, SoftwarePreferenceWithTheVariable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variable is read once per process: the check runs in a fresh one.
  EXPECT_EXIT(
      {
        setenv("VX_GPU_ALLOW_WARP", "1", 1);
        Machine machine({Hardware(), Software()});
        const auto runtime = CreateRuntime({.adapterPreference = AdapterPreference::Software}, nullptr);
        std::exit(runtime && runtime->DeviceInfo().adapter.index == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A chosen adapter whose device cannot be made gives Failed, not Unsupported. The same script ends
// in a runtime in the DebugLayer test, where the layer is asked for and a second attempt is made.
TEST(CreateRuntime, DeviceCreationFailure) {
  d3d12::fake::AdapterScript script = Hardware();
  script.create_device = d3d12::E_FAIL;
  Machine machine({script});
  // Counted after the Machine is set up, so that its own objects belong to the baseline and only
  // what CreateRuntime leaves behind would show.
  const std::int64_t live = d3d12::fake::LiveObjects();
  CreateRuntimeError error;
  EXPECT_FALSE(CreateRuntime({}, &error));
  EXPECT_EQ(error.kind, ErrorKind::Failed);
  EXPECT_EQ(error.message,
            "The Vulkan device could not be created. The renderer needs Vulkan 1.3 with timeline semaphores, dynamic "
            "rendering and push descriptors: update the Vulkan driver of your graphics card (mesa-vulkan-drivers for "
            "Mesa's drivers) and the Vulkan loader (libvulkan1).");
  EXPECT_TRUE(error.details.empty());
  EXPECT_EQ(error.adapter.index, 0);
  EXPECT_EQ(d3d12::fake::LiveObjects(), live);  // the device and the factory are gone
}

// An adapter that falls short in four ways has to hear of all four at once, rather than of the
// first one only.
TEST(CreateRuntime, RequirementsRefuseWithEveryShortfall) {
  // Root signature 1.0, and a query the driver refuses (0).
  for (std::uint32_t rootSignature : {std::uint32_t{d3d12::D3D_ROOT_SIGNATURE_VERSION_1_0}, std::uint32_t{0}}) {
    SCOPED_TRACE(rootSignature);
    d3d12::fake::AdapterScript script = Hardware();
    script.feature_level = d3d12::D3D_FEATURE_LEVEL_11_1;
    // The high hex digit is the major version and the low one the minor: 0x65 is reported as 6.5.
    script.shader_model = 0x65;
    script.options.resource_binding_tier = 1;
    script.root_signature = rootSignature;
    Machine machine({script});
    const std::int64_t live = d3d12::fake::LiveObjects();
    CreateRuntimeError error;
    EXPECT_FALSE(CreateRuntime({}, &error));
    EXPECT_EQ(error.kind, ErrorKind::Unsupported);
    EXPECT_EQ(error.message, "This graphics adapter does not meet the minimum requirements.");
    // Compared as a whole, so the order counts. The closing line on Vulkan is added for the error
    // only; the lists that RequirementShortfalls returns in the next test do not have it.
    const std::vector<std::string> details = {
        "Direct3D feature level 12_0 is required; this adapter reports 11_1.",
        "Shader Model 6.6 is required; this adapter reports 6.5.",
        "Resource Binding Tier 2 is required; this adapter reports tier 1.",
        "Root Signature 1.1 is required and is not supported.",
        "The renderer runs on Vulkan, where these levels stand for Vulkan 1.3 with dynamic rendering, synchronization2, "
        "timeline semaphores and push descriptors: update the Vulkan driver of your graphics card (mesa-vulkan-drivers "
        "for Mesa's drivers) and the Vulkan loader (libvulkan1).",
    };
    EXPECT_EQ(error.details, details);
    EXPECT_EQ(error.adapter.index, 0);
    EXPECT_EQ(d3d12::fake::LiveObjects(), live);  // the device and the factory are gone
  }
}

// Checks the rules on a hand-filled DeviceInfo, with no backend or runtime involved.
TEST(CreateRuntime, RequirementsAcrossTheMinimum) {
  struct Case {
    std::uint32_t featureLevel;
    std::uint32_t shaderMajor;
    std::uint32_t shaderMinor;
    std::uint32_t bindingTier;
    bool rootSignature11;
    std::vector<std::string> shortfalls;
  };
  // The refused rows each lower one value of a passing set (12, 6.6, tier 2, root signature 1.1).
  // The shader model has to be compared major first: 7.0 passes although its minor is below 6, and
  // 5.7 fails although its minor is above it.
  const Case cases[] = {
      {12, 7, 0, 2, true, {}},
      {12, 6, 5, 2, true, {"Shader Model 6.6 is required; this adapter reports 6.5."}},
      {12, 5, 7, 2, true, {"Shader Model 6.6 is required; this adapter reports 5.7."}},
      {12, 6, 6, 2, false, {"Root Signature 1.1 is required and is not supported."}},
      {11, 6, 6, 2, true, {"Direct3D feature level 12_0 is required; this adapter reports 11_0."}},
      {12, 6, 6, 1, true, {"Resource Binding Tier 2 is required; this adapter reports tier 1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.featureLevel << " " << c.shaderMajor << "." << c.shaderMinor << " tier "
                                      << c.bindingTier);
    // The minor feature level keeps its default, which is why the row with 11 reads 11_0 in its
    // message.
    DeviceInfo info;
    info.featureLevelMajor = c.featureLevel;
    info.shaderModelMajor = c.shaderMajor;
    info.shaderModelMinor = c.shaderMinor;
    info.resourceBindingTier = c.bindingTier;
    info.rootSignature11 = c.rootSignature11;
    EXPECT_EQ(RequirementShortfalls(info), c.shortfalls);
    // The yes-or-no answer and the list of reasons must agree in every row.
    EXPECT_EQ(info.MeetsRequirements(), c.shortfalls.empty());
  }
}

// A level above the minimum passes and is reported as it is, 12_1, not cut down to the required
// 12_0.
TEST(CreateRuntime, ProbeAcceptsFeatureLevel12_1) {
  d3d12::fake::AdapterScript script = Hardware();
  script.feature_level = d3d12::D3D_FEATURE_LEVEL_12_1;
  Machine machine({script});
  CreateRuntimeError error;
  const auto runtime = CreateRuntime({}, &error);
  ASSERT_TRUE(runtime) << error.message;
  const DeviceInfo& info = runtime->DeviceInfo();
  EXPECT_EQ(info.featureLevelMajor, 12u);
  EXPECT_EQ(info.featureLevelMinor, 1u);
  EXPECT_EQ(info.shaderModelMinor, 6u);
  EXPECT_TRUE(info.MeetsRequirements());
  EXPECT_TRUE(RequirementShortfalls(info).empty());
  EXPECT_EQ(info.sdkVersion, 619u);
  EXPECT_EQ(info.runtimeSdkVersion, 0u);
  EXPECT_FALSE(info.packagedRuntime);
  EXPECT_FALSE(info.videoDevice);
  EXPECT_FALSE(info.dynamicResources);  // binding tier 2
  // The probe asks from 6.8 downwards and stops at the first model that is answered: 6.8 and 6.7
  // are turned down, 6.6 is taken and nothing lower is asked.
  EXPECT_EQ(machine.system->shader_model_queries, (std::vector<std::uint32_t>{0x68, 0x67, 0x66}));
}

TEST(CreateRuntime, ProbeReadsWaveSixteenBitBarrierAndMemoryFeatures) {
  d3d12::fake::AdapterScript script = Hardware();
  script.architecture = {.uma = true, .cache_coherent_uma = true};
  // The test before this one gets no dynamic resources at tier 2 with the same shader model, so
  // the tier makes the difference.
  script.options.resource_binding_tier = 3;
  // The two lane counts differ so that mixing up minimum and maximum would show.
  script.options1 = {.wave_ops = true, .wave_lane_count_min = 4, .wave_lane_count_max = 8};
  script.options4.native_16bit_shader_ops = true;
  script.options12.enhanced_barriers_supported = true;
  Machine machine({script});
  const auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  const DeviceInfo& info = runtime->DeviceInfo();
  EXPECT_TRUE(info.waveOps);
  EXPECT_EQ(info.waveLaneCountMin, 4u);
  EXPECT_EQ(info.waveLaneCountMax, 8u);
  EXPECT_TRUE(info.native16BitShaderOps);
  EXPECT_TRUE(info.enhancedBarriers);
  EXPECT_TRUE(info.uma);
  EXPECT_TRUE(info.cacheCoherentUma);
  EXPECT_TRUE(info.dynamicResources);  // binding tier 3 and shader model 6.6
}

// The debug layer is switched on only when asked for and installed, and
// counts as active only for a device made at the first attempt that answers
// for the layer's messages.
TEST(CreateRuntime, DebugLayer) {
  // The first row of flags is what the case sets up, the second what it expects.
  struct Case {
    const char* name;
    bool requested, gpuValidation, installed, firstCreationFails, withoutMessages;
    bool enabled, gpuValidationEnabled, active;
  };
  // Enabled and active part ways in the last two rows: the layer was switched on in the system,
  // yet the device came from the second attempt or has no messages to offer, so it does not count
  // as active. Without an installed layer the GPU checks stay off as well, even when asked for.
  const Case cases[] = {
      {"not asked for", false, false, true, false, false, false, false, false},
      {"asked for", true, false, true, false, false, true, false, true},
      {"asked for with GPU checks", true, true, true, false, false, true, true, true},
      {"not installed", true, true, false, false, false, false, false, false},
      {"device made at the second attempt", true, false, true, true, false, true, false, false},
      {"the device answers for no messages", true, false, true, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d3d12::fake::AdapterScript script = Hardware();
    if (c.firstCreationFails) script.create_device = d3d12::E_FAIL;
    Machine machine({script});
    machine.system->debug_layer = c.installed;
    machine.system->fail.info_queue = c.withoutMessages;
    const auto runtime = CreateRuntime({.enableDebugLayer = c.requested, .enableGpuValidation = c.gpuValidation}, nullptr);
    ASSERT_TRUE(runtime);
    EXPECT_EQ(machine.system->debug_layer_enabled, c.enabled);
    EXPECT_EQ(machine.system->gpu_validation_enabled, c.gpuValidationEnabled);
    EXPECT_EQ(runtime->DeviceInfo().debugLayerRequested, c.requested);
    EXPECT_EQ(runtime->DeviceInfo().debugLayerActive, c.active);
    // Only a failed creation leads to a second one. A device that lacks the message queue is kept,
    // so that row still counts 1.
    EXPECT_EQ(machine.system->device_creations, c.firstCreationFails ? 2 : 1) << "a made device is not made again";
  }
  // A layer an earlier runtime switched on is not one this runtime asked for.
  Machine machine({Hardware()});
  machine.system->debug_layer = true;
  // This runtime is a temporary and is gone at the end of the statement, but the system it
  // switched the layer on in stays for the next one.
  ASSERT_TRUE(CreateRuntime({.enableDebugLayer = true}, nullptr));
  const auto later = CreateRuntime({}, nullptr);
  ASSERT_TRUE(later);
  // Active has to follow this runtime's own options, not the state it finds the system in.
  EXPECT_FALSE(later->DeviceInfo().debugLayerActive);
}

// A driver that answers no shader model query leaves the probe at 6.0 after nine questions, 0x68
// down to 0x60. It takes a software adapter to see this, as hardware below 6.6 is refused; naming
// its index avoids the need for the switch.
TEST(CreateRuntime, ShaderModelStepsDownToSixZero) {
  d3d12::fake::AdapterScript script = Software();
  script.shader_model = 0;
  Machine machine({script});
  const auto runtime = CreateRuntime({.adapterIndex = 0}, nullptr);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(machine.system->shader_model_queries,
            (std::vector<std::uint32_t>{0x68, 0x67, 0x66, 0x65, 0x64, 0x63, 0x62, 0x61, 0x60}));
  EXPECT_EQ(runtime->DeviceInfo().shaderModelMajor, 6u);
  EXPECT_EQ(runtime->DeviceInfo().shaderModelMinor, 0u);
}

TEST(CreateRuntime, DebugNames) {
  for (const bool names : {true, false}) {
    Machine machine({Hardware()});
    const auto runtime = CreateRuntime({.debugNames = names}, nullptr);
    ASSERT_TRUE(runtime);
    const std::vector<std::string> given = machine.system->Names();
    if (!names) {
      // With names off not one object may be named. The loop moves on here because back() must not
      // be called on an empty list.
      EXPECT_TRUE(given.empty());
      continue;
    }
    EXPECT_NE(std::find(given.begin(), given.end(), "vx::gpu Copy"), given.end());
    EXPECT_NE(std::find(given.begin(), given.end(), "vx::gpu Copy timeline"), given.end());
    // The runtime's own name has to be the last in the list, after those of the Copy objects.
    EXPECT_EQ(given.back(), "vx::gpu::GpuRuntime");
  }
}

}  // namespace
}  // namespace vx::gpu
