// The diagnostics report and the adapter summary for scripted devices, text
// for text.
#include <gtest/gtest.h>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;

// Checks the text a runtime reports about itself by building it on a scripted Fake backend and
// comparing strings. A test scripts the adapter or the failure, creates the runtime, changes its
// state where needed and then calls DiagnosticsReport. Settings that shape creation, such as a
// queue that cannot be made, must be in place before CreateRuntime runs. Expected texts are joined
// from the constants below in the report's order: summary, epoch, availability, memory,
// allocators, UI submits, queues, debug layer, notes. The adapter summary is also tested on its
// own, from plain DeviceInfo values with no runtime.
constexpr const char* kReportSummary = "Fake GPU (Discrete), driver 31.1.2.3, FL 12_0, SM 6.6, binding tier 2, system Vulkan runtime";
// The queue line of a runtime that has submitted nothing. The second figure rises with a
// submission and the first stays behind until the work finishes: one clear left pending turns
// Direct(0/0) into Direct(0/1).
constexpr const char* kAllQueues =
    "\n  queues: Direct(0/0) Compute(0/0) Copy(0/0) VideoDecode(0/0) VideoProcess(0/0) VideoEncode(0/0)";
constexpr const char* kSystemRuntimeNote =
    "\n  note: running on the system's Vulkan loader and driver (the program packages no GPU runtime)";

// Takes megabytes and stores bytes, so a budget of 7680 becomes 7680 << 20 = 8053063680. Without
// has_budget the report leaves out its memory line.
d3d12::fake::AdapterScript WithBudget(std::uint64_t budgetMb, std::uint64_t usageMb) {
  d3d12::fake::AdapterScript script = testing::Hardware();
  script.has_budget = true;
  script.local.budget = budgetMb << 20;
  script.local.current_usage = usageMb << 20;
  return script;
}

TEST(DiagnosticsReport, HealthyRuntimeWithABudget) {
  FakeRuntime fake(WithBudget(7680, 412));
  EXPECT_EQ(fake.runtime->DiagnosticsReport(),
            std::string(kReportSummary) + "\n  epoch: 1\n  available: yes" +
                "\n  memory: 412 of 7680 MB budget (none)" + "\n  command allocators: 0 pooled, 0 created" +
                "\n  ui submits: 0 accepted, 0 refused" + kAllQueues + kSystemRuntimeNote);
}

TEST(DiagnosticsReport, NoMemoryLineWithoutABudgetAndQueuesAsTheyStand) {
  FakeRuntime fake;
  const float color[4] = {0, 0, 0, 1};
  // Completion is held back so that the clear is still unfinished when the report is read;
  // otherwise the two Direct figures would not differ.
  fake.system->auto_complete = false;
  ASSERT_TRUE(fake.runtime->ClearTexture(fake.Texture(), color).IsValid());
  // Marking the loss changes the availability but not the epoch, and the allocator and queue
  // figures still show the clear.
  fake.runtime->MarkDeviceLost();
  EXPECT_EQ(fake.runtime->DiagnosticsReport(),
            std::string(kReportSummary) + "\n  epoch: 1\n  available: no" +
                "\n  command allocators: 1 pooled, 1 created" + "\n  ui submits: 0 accepted, 0 refused" +
                "\n  queues: Direct(0/1) Compute(0/0) Copy(0/0) VideoDecode(0/0) VideoProcess(0/0) VideoEncode(0/0)" +
                kSystemRuntimeNote);
}

TEST(DiagnosticsReport, ADeviceThatReportsRemovalIsUnavailable) {
  FakeRuntime fake;
  // MarkDeviceLost is not called here. The removal is scripted after creation, so the report has
  // to ask the device and cannot rely on a loss the runtime was told about.
  fake.system->fail.removed = true;
  EXPECT_NE(fake.runtime->DiagnosticsReport().find("\n  epoch: 1\n  available: no\n"), std::string::npos);
}

TEST(DiagnosticsReport, MemoryPressureNames) {
  // Of a 7680 MB budget, 5376 is exactly 70 percent, 6144 is 80 and 6528 is 85. One megabyte less
  // than 5376 still reads none, so the bound itself belongs to soft.
  const std::pair<std::uint64_t, const char*> cases[] = {{5375, "none"}, {5376, "soft"}, {6144, "trimming"},
                                                         {6528, "critical"}};
  for (const auto& [usage, name] : cases) {
    FakeRuntime fake(WithBudget(7680, usage));
    EXPECT_NE(fake.runtime->DiagnosticsReport().find("\n  memory: " + std::to_string(usage) + " of 7680 MB budget (" +
                                                     name + ")\n"),
              std::string::npos)
        << usage;
  }
}

// The ui-submits line for counters as the drawing slots leave them.
TEST(DiagnosticsReport, UiSubmitsLine) {
  // The rows below fill these fields by position, so the two orders must match. Accepted is the
  // frames minus the refusals, and the upload ring figure joins two counters: in the second row 1
  // + 2 + 0 + 1 + (1 + 1) + 1 = 7 refusals leave 11 - 7 = 4 accepted.
  struct Case {
    std::uint64_t frames, target, empty, pipeline, commandList, upload, transformUpload, view;
    const char* line;
  };
  const Case cases[] = {
      {5, 0, 0, 0, 0, 0, 0, 0, "ui submits: 5 accepted, 0 refused\n"},
      {11, 1, 2, 0, 1, 1, 1, 1,
       "ui submits: 4 accepted, 7 refused (1 target, 2 empty, 0 pipeline, 1 command list, 2 upload ring, 1 view "
       "slot)\n"},
      // Refusals of other drawing slots can outnumber the UI frames: the
      // accepted figure stops at 0.
      {2, 0, 0, 0, 3, 0, 0, 0,
       "ui submits: 0 accepted, 3 refused (0 target, 0 empty, 0 pipeline, 3 command list, 0 upload ring, 0 view "
       "slot)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeRuntime fake;
    // A reference to the runtime's own counters, so values written here are what the report reads.
    SubmissionCounters& counters = fake.d3d().Counters();
    counters.uiFrames = c.frames;
    counters.uiRefusedTarget = c.target;
    counters.uiRefusedEmpty = c.empty;
    counters.uiRefusedPipeline = c.pipeline;
    counters.commandListFailures = c.commandList;
    counters.uiUploadFailures = c.upload;
    counters.uiTransformUploadFailures = c.transformUpload;
    counters.uiRefusedView = c.view;
    // The indent in front and the newline that ends c.line pin the whole line, so a first row
    // without refusals cannot match a line that goes on with a breakdown.
    EXPECT_NE(fake.runtime->DiagnosticsReport().find(std::string("\n  ") + c.line), std::string::npos);
  }
}

TEST(DiagnosticsReport, AMissingQueueKindIsLeftOut) {
  auto system = d3d12::fake::Install();
  system->adapters.push_back(testing::Hardware());
  // Set before CreateRuntime, which is why FakeRuntime is not used: its constructor creates the
  // runtime at once. The runtime still comes up, without its compute queue.
  system->fail.queue[static_cast<int>(d3d12::CommandListType::COMPUTE)] = true;
  auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  EXPECT_NE(runtime->DiagnosticsReport().find(
                "\n  queues: Direct(0/0) Copy(0/0) VideoDecode(0/0) VideoProcess(0/0) VideoEncode(0/0)\n"),
            std::string::npos);
  // The runtime goes before the backend it was made on, as in FakeRuntime's destructor.
  runtime.reset();
  d3d12::InstallBackend(nullptr);
}

TEST(DiagnosticsReport, Notes) {
  // Two identical cards, and a debug layer that was asked for.
  d3d12::fake::AdapterScript twin = testing::Hardware();
  FakeRuntime fake(twin, {.enableDebugLayer = true});
  // The second card is added after fake has built its own runtime. The runtime created next finds
  // both cards and is the one under test.
  fake.system->adapters.push_back(twin);
  auto runtime = CreateRuntime({.enableDebugLayer = true}, nullptr);
  ASSERT_TRUE(runtime);
  const std::string report = runtime->DiagnosticsReport();
  // The notes have a fixed order: twin adapters, system runtime, inactive debug layer. The last
  // one appears because the option is set while the system's debug_layer was not switched on.
  const std::string notes =
      "\n  note: another enumerated adapter reports the same vendor, device, and memory size. That is either one GPU "
      "exposed twice or two identical cards, and the two cannot be told apart here, so neither was removed" +
      std::string(kSystemRuntimeNote) +
      "\n  note: the debug layer was requested but is not active; install the Vulkan validation layer "
      "(vulkan-validationlayers) to enable it";
  // Guards the subtraction below: with a shorter report the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(report.size(), notes.size());
  EXPECT_EQ(report.substr(report.size() - notes.size()), notes);
  runtime.reset();
}

// The debug layer's messages follow the queues, one line each, the last 16
// of them when there are more.
TEST(DiagnosticsReport, DebugLayerMessages) {
  const auto message = [](d3d12::MessageSeverity severity, std::string text) {
    return d3d12::DebugMessage{severity, std::move(text)};
  };
  struct Case {
    std::vector<d3d12::DebugMessage> messages;
    std::string lines;
    std::uint64_t discarded = 0;  // dropped past the queue's limit: counted, not listed
  };
  std::vector<d3d12::DebugMessage> many;
  // Of the messages w0 to w19 the last 16 are listed, so the first one shown is w4, since 20 - 16
  // = 4.
  std::string lastSixteen = "\n  debug layer: 20 messages, the last 16 of them:";
  for (int i = 0; i < 20; ++i) {
    many.push_back(message(d3d12::MessageSeverity::WARNING, "w" + std::to_string(i)));
    if (i >= 4) lastSixteen += "\n  debug: warning: w" + std::to_string(i);
  }
  // A line break inside a message becomes a space, which keeps the message on one line. The total
  // adds the discarded messages to the listed ones, so 1 listed and 3 discarded give 4, and a
  // total of 1 takes the singular.
  const Case cases[] = {
      {{}, "\n  debug layer: 0 messages"},
      {{message(d3d12::MessageSeverity::ERROR, "Validation Error: [ VUID-x ] one\ntwo"),
        message(d3d12::MessageSeverity::CORRUPTION, "lost")},
       "\n  debug layer: 2 messages\n  debug: error: Validation Error: [ VUID-x ] one two\n  debug: corruption: lost"},
      {many, lastSixteen},
      {{message(d3d12::MessageSeverity::INFO, "i")}, "\n  debug layer: 1 message\n  debug: info: i"},
      {{message(d3d12::MessageSeverity::INFO, "i")}, "\n  debug layer: 4 messages\n  debug: info: i", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    auto system = d3d12::fake::Install();
    system->adapters.push_back(testing::Hardware());
    system->debug_layer = true;
    auto runtime = CreateRuntime({.enableDebugLayer = true}, nullptr);
    ASSERT_TRUE(runtime);
    // Scripted after the runtime exists, so the report has to fetch the messages when it is
    // called.
    system->debug_messages = c.messages;
    system->debug_messages_discarded = c.discarded;
    const std::string report = runtime->DiagnosticsReport();
    // Comparing the tail from the queues to the last note shows that nothing else stands between
    // them and that no note about an inactive debug layer follows.
    const std::string tail = kAllQueues + c.lines + kSystemRuntimeNote;
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    runtime.reset();
    d3d12::InstallBackend(nullptr);
  }
}

TEST(AdapterSummaryText, Variants) {
  DeviceInfo example;
  example.adapter.name = "Example GPU";
  example.adapter.kind = AdapterKind::Discrete;
  example.adapter.driverVersion = "31.0.101.5333";
  example.featureLevelMajor = 12;
  example.featureLevelMinor = 2;
  example.shaderModelMajor = 6;
  example.shaderModelMinor = 8;
  example.resourceBindingTier = 3;
  EXPECT_EQ(AdapterSummary(example), "Example GPU (Discrete), driver 31.0.101.5333, FL 12_2, SM 6.8, binding tier 3, "
                                     "system Vulkan runtime");

  // An empty driver version reads as unknown, and uma adds an entry after the binding tier.
  DeviceInfo software = example;
  software.adapter.name = "llvmpipe";
  software.adapter.kind = AdapterKind::Software;
  software.adapter.driverVersion.clear();
  software.uma = true;
  EXPECT_EQ(AdapterSummary(software),
            "llvmpipe (Software), driver unknown, FL 12_2, SM 6.8, binding tier 3, UMA, system Vulkan runtime");

  // Copied from example and not from software, so UMA is gone again. A packaged runtime drops the
  // closing system runtime entry, and the kind None is printed as Unknown.
  DeviceInfo packaged = example;
  packaged.packagedRuntime = true;
  packaged.adapter.kind = AdapterKind::None;
  EXPECT_EQ(AdapterSummary(packaged), "Example GPU (Unknown), driver 31.0.101.5333, FL 12_2, SM 6.8, binding tier 3");
}

}  // namespace
}  // namespace vx::gpu
