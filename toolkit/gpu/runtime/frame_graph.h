// The frame graph that the runtime's ExecuteFrameGraph runs: texture
// resources (transient ones made for the graph, or supplied by the caller),
// passes that declare how they access them, the order they run in, and the
// records through which a callback clears and copies within a pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/gpu/runtime/gpu_runtime.h"

namespace vx::gpu {

struct FrameGraphResource {
  std::string name;  // the label of the texture made for it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Unknown;
  bool transient = false;  // made by the executor; otherwise supplied
  std::uint32_t usage = 0;
};

// How a pass uses a resource, and the state the resource is put in for it.
enum class ResourceAccess : std::uint8_t {
  CopySource = 0,      // COPY_SOURCE
  ShaderRead = 1,      // PIXEL_SHADER_RESOURCE
  RenderTarget = 2,    // RENDER_TARGET
  UnorderedAccess = 3, // UNORDERED_ACCESS
  ColorWrite = 4,      // RENDER_TARGET
  CopyDestination = 5, // COPY_DEST
};

struct FrameGraphAccess {
  std::uint32_t resource = 0;  // index into FrameGraph::resources
  std::uint8_t access = 0;     // a ResourceAccess; other values change no state
};

struct FrameGraphPass {
  std::vector<FrameGraphAccess> accesses;
};

struct FrameGraph {
  std::vector<FrameGraphResource> resources;
  std::vector<FrameGraphPass> passes;
};

// The order the passes run in, and the problems found while preparing it: a
// plan with issues does not run.
struct FrameGraphPlan {
  std::vector<std::uint32_t> order;
  std::vector<std::string> issues;
};

// What the callback gets for one pass: the pass's textures, one per access
// in access order (an empty reference for an access whose resource index is
// out of range).
struct FramePassContext {
  std::uint32_t passIndex = 0;
  const TextureRef* resources = nullptr;
  std::uint64_t resourceCount = 0;
};

// What the callback answers: indices into the pass's accesses, or -1.
struct FramePassResult {
  std::int32_t clearAccess = -1;
  float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::int32_t copySourceAccess = -1;
  std::int32_t copyDestinationAccess = -1;
};

}  // namespace vx::gpu
