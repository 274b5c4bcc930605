// The frame-graph executor of the Direct3D 12 runtime: makes the graph's
// transient textures, runs its passes in the plan's order on the direct
// queue with a transition barrier wherever a pass needs a resource in another
// state, clears and copies as the pass callback asks, brings every resource
// back to the common state and submits everything as one command list.
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

using State = d3d12::ResourceState;

// The state an access puts its resource in; false for values that change none.
bool AccessState(std::uint8_t access, State* state) {
  static constexpr State kStates[] = {State::COPY_SOURCE,   State::PIXEL_SHADER_RESOURCE, State::RENDER_TARGET,
                                      State::UNORDERED_ACCESS, State::RENDER_TARGET,       State::COPY_DEST};
  if (access >= std::size(kStates)) return false;
  *state = kStates[access];
  return true;
}

}  // namespace

TimelinePoint RuntimeD3D12::ExecuteFrameGraph(const FrameGraphPlan& plan, const FrameGraph& graph,
                                              const std::vector<TextureRef>& imported,
                                              const std::function<FramePassResult(const FramePassContext&)>* callback) {
  if (!IsDeviceAlive() || !plan.issues.empty()) return {};
  // An order entry that names no pass refuses the whole graph.
  for (const std::uint32_t pass : plan.order) {
    if (pass >= graph.passes.size()) return {};
  }

  const std::size_t count = graph.resources.size();
  std::vector<TextureRef> table(count);
  for (std::size_t i = 0; i < count; ++i) {
    const FrameGraphResource& resource = graph.resources[i];
    if (resource.transient) {
      table[i] = CreateTexture({.width = resource.width, .height = resource.height, .dimension = 0,
                                .format = resource.format, .usage = resource.usage, .mipLevels = 1, .arraySize = 1,
                                .sampleCount = 1, .lifetime = Lifetime::Transient, .owner = "frame graph",
                                .label = resource.name.c_str()});
      if (!table[i].handle.IsValid() || !table[i].lease || !table[i].lease->IsValid()) return {};
    } else if (i < imported.size()) {
      table[i] = imported[i];
    }
  }

  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) return {};
  std::vector<State> states(count, State::COMMON);
  // The platform resource of resource `index`, or null when it does not exist
  // or is not this runtime's to use.
  auto native = [&](std::uint32_t index) -> d3d12::Resource* {
    if (index >= count) return nullptr;
    const NativeLease* lease = LeaseOf(table[index]);
    return lease ? lease->Resource() : nullptr;
  };
  auto transition = [&](std::uint32_t index, State to) {
    d3d12::Resource* resource = native(index);
    if (!resource || states[index] == to) return;
    open.list->ResourceBarrier(resource, states[index], to);
    states[index] = to;
  };

  std::vector<RenderTargetView> views;
  std::vector<TextureRef> passTextures;
  for (const std::uint32_t passIndex : plan.order) {
    const FrameGraphPass& pass = graph.passes[passIndex];
    passTextures.clear();
    for (const FrameGraphAccess& access : pass.accesses) {
      passTextures.push_back(access.resource < count ? table[access.resource] : TextureRef{});
    }
    FramePassResult result;
    if (callback && *callback) {
      result = (*callback)({.passIndex = passIndex, .resources = passTextures.data(),
                            .resourceCount = passTextures.size()});
    }
    for (const FrameGraphAccess& access : pass.accesses) {
      if (State state; AccessState(access.access, &state)) transition(access.resource, state);
    }
    const auto named = [&pass](std::int32_t at) { return at >= 0 && static_cast<std::size_t>(at) < pass.accesses.size(); };
    if (named(result.clearAccess)) {
      // The clear relies on an access of the pass for the render-target state.
      if (d3d12::Resource* target = native(pass.accesses[result.clearAccess].resource)) {
        RenderTargetView view;
        if (AcquireRenderTargetView(view)) {
          device_->CreateRenderTargetView(target, view.handle);
          open.list->ClearRenderTargetView(view.handle, result.clearColor);
          views.push_back(view);
        }
      }
    }
    if (named(result.copySourceAccess) && named(result.copyDestinationAccess)) {
      const std::uint32_t from = pass.accesses[result.copySourceAccess].resource;
      const std::uint32_t to = pass.accesses[result.copyDestinationAccess].resource;
      transition(from, State::COPY_SOURCE);
      transition(to, State::COPY_DEST);
      d3d12::Resource* source = native(from);
      d3d12::Resource* destination = native(to);
      if (source && destination && states[from] == State::COPY_SOURCE && states[to] == State::COPY_DEST) {
        open.list->CopyResource(destination, source);
      }
    }
  }
  for (std::uint32_t i = 0; i < count; ++i) transition(i, State::COMMON);

  // The GPU keeps every texture of the graph until it has passed the point;
  // the transient ones are released then.
  std::vector<std::shared_ptr<void>> used;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const NativeLease* lease = LeaseOf(table[i])) used.push_back(lease->SharedResource());
  }
  const TimelinePoint point = SubmitCommandList(open, std::move(used));
  for (const RenderTargetView& view : views) ReleaseRenderTargetView(view, point);
  return point;
}

}  // namespace vx::gpu
