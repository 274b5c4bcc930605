// The records of the runtime's two graphics pipelines: the vertex of the
// primitive pipeline (slot DrawPrimitives) and the frame record of the UI
// pipeline (slot DrawUiFrame) with its draw entries.
#pragma once

#include <cstdint>

#include "toolkit/gpu/runtime/gpu_runtime.h"

namespace vx::ui::render {
struct UiInstance;
struct UiTransform;
struct ColorMatrix;
}  // namespace vx::ui::render

namespace vx::gpu {

// One vertex of the primitive pipeline's triangle list: a position in target
// pixels and a straight-alpha colour.
struct PrimitiveVertex {
  float x = 0, y = 0;
  float r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(PrimitiveVertex) == 24);

// A run of instances drawn with one texture-table entry (kNoDrawTexture for
// none).
inline constexpr std::uint32_t kNoDrawTexture = 0xFFFFFFFFu;
struct UiDraw {
  std::uint32_t firstInstance = 0;
  std::uint32_t instanceCount = 0;
  std::uint32_t textureIndex = kNoDrawTexture;
};

// A whole UI frame. Every pointer borrows the caller's storage, untouched
// until DrawUiFrame returns. Sizes: UiInstance 80 bytes, ColorMatrix 80,
// UiTransform 32.
struct UiFrameDesc {
  const vx::ui::render::UiInstance* instances = nullptr;
  std::uint64_t instanceCount = 0;
  TextureRef glyphAtlas;
  std::uint8_t reserved = 0;
  // One entry per texture-table slot, in slot order; empty for free slots.
  const TextureRef* textures = nullptr;
  std::uint64_t textureCount = 0;
  const vx::ui::render::ColorMatrix* colorMatrices = nullptr;
  std::uint64_t colorMatrixCount = 0;
  const vx::ui::render::UiTransform* transforms = nullptr;
  std::uint64_t transformCount = 0;
  const UiDraw* draws = nullptr;
  std::uint64_t drawCount = 0;
  // DIPs to pixels; 1 is used when it is not above 0.
  float scale = 1.0f;
};

inline constexpr std::uint64_t kUiInstanceBytes = 80;
inline constexpr std::uint64_t kColorMatrixBytes = 80;
inline constexpr std::uint64_t kUiTransformBytes = 32;

}  // namespace vx::gpu
