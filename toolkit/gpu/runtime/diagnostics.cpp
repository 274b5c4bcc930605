// The diagnostics text of the Direct3D 12 runtime: the adapter summary, then
// one line each for the epoch, availability, memory, the allocator pool, the
// UI frame submissions and the queues' timelines, the debug layer's messages
// when it runs, and notes on conditions a user can act on.
#include <algorithm>
#include <string>

#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

// Builds a single line without a line break, such as "Name (kind), driver unknown, FL 12_1, SM
// 6.6, binding tier 3". The UMA and system runtime parts appear only when they apply.
std::string AdapterSummary(const DeviceInfo& info) {
  std::string text = info.adapter.name + " (" + AdapterKindName(info.adapter.kind) + "), driver ";
  text += info.adapter.driverVersion.empty() ? std::string("unknown") : info.adapter.driverVersion;
  text += ", FL " + std::to_string(info.featureLevelMajor) + "_" + std::to_string(info.featureLevelMinor);
  text += ", SM " + std::to_string(info.shaderModelMajor) + "." + std::to_string(info.shaderModelMinor);
  text += ", binding tier " + std::to_string(info.resourceBindingTier);
  if (info.uma) text += ", UMA";
  if (!info.packagedRuntime) text += ", system Vulkan runtime";
  return text;
}

// Returns an empty string when the device has no message queue, so the report can append the
// result unconditionally. Otherwise the text begins with its own line break.
std::string RuntimeD3D12::DebugLayerLines() const {
  std::shared_ptr<d3d12::InfoQueue> queue;
  if (d3d12::Failed(device_->QueryInfoQueue(&queue)) || !queue) return {};
  const std::uint64_t stored = queue->GetNumStoredMessages();
  // Messages dropped at the queue's limit count towards the total, though only the stored ones can
  // still be read.
  const std::uint64_t total = stored + queue->GetNumMessagesDiscardedByMessageCountLimit();
  std::string text = "\n  debug layer: " + std::to_string(total) + (total == 1 ? " message" : " messages");
  if (stored > kReportedDebugMessages) {
    text += ", the last " + std::to_string(kReportedDebugMessages) + " of them:";
  }
  static constexpr const char* kSeverity[] = {"corruption", "error", "warning", "info", "message"};
  // Starts late enough to show just the newest messages: with 25 stored and a limit of 10, it
  // would run from 15 to 24. A message that cannot be read is skipped.
  for (std::uint64_t i = stored > kReportedDebugMessages ? stored - kReportedDebugMessages : 0; i < stored; ++i) {
    d3d12::DebugMessage message;
    if (!queue->GetMessage(i, &message)) continue;
    const auto severity = static_cast<std::uint32_t>(message.severity);
    // One line each: the layer's own line breaks become blanks.
    std::replace(message.description.begin(), message.description.end(), '\n', ' ');
    // The severity comes from the platform, so it is checked against the table's five names before
    // indexing; a larger value prints as "message".
    text += std::string("\n  debug: ") + (severity < 5 ? kSeverity[severity] : "message") + ": " +
            message.description;
  }
  return text;
}

// Each part adds its own leading line break, so the text ends without one and an omitted part
// leaves no blank line.
std::string RuntimeD3D12::DiagnosticsReport() const {
  std::string text = AdapterSummary(info_);
  text += "\n  epoch: " + std::to_string(epoch_);
  text += std::string("\n  available: ") + (IsDeviceAlive() ? "yes" : "no");
  // A local budget of 0 is taken as no figure to show, and the line is left out. The shift by 20
  // turns bytes into whole megabytes, rounding down: 3221225472 prints as 3072.
  if (const MemoryBudget budget = QueryMemoryBudget(); budget.localBudget != 0) {
    text += "\n  memory: " + std::to_string(budget.localUsage >> 20) + " of " +
            std::to_string(budget.localBudget >> 20) + " MB budget (" + MemoryPressureName(MemoryPressure()) + ")";
  }
  {
    // The pool's size is read under its mutex, and the enclosing block releases the lock before
    // the rest of the report is built.
    std::lock_guard lock(poolMutex_);
    text += "\n  command allocators: " + std::to_string(pool_.size()) + " pooled, " +
            std::to_string(allocatorsCreated_.load()) + " created";
  }
  // Each counter is loaded once into a local, so the refusals listed in brackets add up to the
  // printed total even while other threads keep counting. The loads are separate, so the figures
  // are not one exact snapshot.
  const std::uint64_t target = counters_.uiRefusedTarget.load();
  const std::uint64_t empty = counters_.uiRefusedEmpty.load();
  const std::uint64_t pipeline = counters_.uiRefusedPipeline.load();
  const std::uint64_t commandList = counters_.commandListFailures.load();
  const std::uint64_t upload = counters_.uiUploadFailures.load() + counters_.uiTransformUploadFailures.load();
  const std::uint64_t view = counters_.uiRefusedView.load();
  const std::uint64_t refused = target + empty + pipeline + commandList + upload + view;
  const std::uint64_t frames = counters_.uiFrames.load();
  // Failures of other drawing slots count among the refusals too, so the
  // difference stops at 0.
  const std::uint64_t accepted = frames > refused ? frames - refused : 0;
  text += "\n  ui submits: " + std::to_string(accepted) + " accepted, " + std::to_string(refused) + " refused";
  if (refused != 0) {
    text += " (" + std::to_string(target) + " target, " + std::to_string(empty) + " empty, " +
            std::to_string(pipeline) + " pipeline, " + std::to_string(commandList) + " command list, " +
            std::to_string(upload) + " upload ring, " + std::to_string(view) + " view slot)";
  }
  text += "\n  queues:";
  for (int k = 0; k < kQueueKindCount; ++k) {
    const Queue& queue = queues_[k];
    // A kind without a command queue is left out of the line.
    if (!queue.commandQueue) continue;
    // Prints the completed value before the last signalled one: 118/120 means the GPU has yet to
    // reach the last two values. A queue without a fence shows 0 as completed.
    const std::uint64_t completed = queue.fence ? queue.fence->GetCompletedValue() : 0;
    text += std::string(" ") + QueueKindName(static_cast<QueueKind>(k)) + "(" + std::to_string(completed) + "/" +
            std::to_string(queue.lastSignalled.load()) + ")";
  }
  // Whenever the device runs under the debug layer: also when another
  // runtime of the process switched it on.
  text += DebugLayerLines();
  if (info_.adapter.duplicateModel) {
    text += "\n  note: another enumerated adapter reports the same vendor, device, and memory size. That is either one "
            "GPU exposed twice or two identical cards, and the two cannot be told apart here, so neither was removed";
  }
  if (!info_.packagedRuntime) {
    text += "\n  note: running on the system's Vulkan loader and driver (the program packages no GPU runtime)";
  }
  // Covers a layer that could not be switched on, one whose message queue the device does not
  // offer, and a device that was created only on the second try.
  if (info_.debugLayerRequested && !info_.debugLayerActive) {
    text += "\n  note: the debug layer was requested but is not active; install the Vulkan validation layer "
            "(vulkan-validationlayers) to enable it";
  }
  return text;
}

}  // namespace vx::gpu
