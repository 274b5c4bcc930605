// What the frame builder makes of a recorded frame for the UI primitive
// pipeline: fixed-size instances, draw batches over them, and the transform
// and colour-matrix tables the instances index. The layouts of UiTransform
// and UiInstance are what the pipeline's shaders read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui::render {

// A recorder transform as uploaded: m11, m12, m21, m22, dx, dy, then two zeros.
struct UiTransform {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  float pad0 = 0, pad1 = 0;
};
static_assert(sizeof(UiTransform) == 32);

// One instanced draw: a run of instances of one batch class, and for images
// the texture-table id (kNoTexture for every other class).
struct UiBatch {
  BatchClass batch_class = BatchClass::None;
  std::uint32_t first_instance = 0;
  std::uint32_t instance_count = 0;
  std::uint32_t texture = kNoTexture;
};

// The shader kind of an instance.
enum class ShaderKind : std::uint32_t {
  Rect = 0,
  RoundedRect = 1,
  Circle = 2,
  Line = 3,
  AtlasQuad = 4,  // text and icons
  Image = 5,
  Triangle = 6,
  Pattern = 7,
  RoundedGradient = 8,
  Shadow = 9,
  Glow = 10,
};

// One quad of the instance buffer, 80 bytes, little-endian.
struct UiInstance {
  float x = 0, y = 0, width = 0, height = 0;  // painter coordinates, before the transform
  float clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // frame coordinates
  float extra0 = 0, extra1 = 0, extra2 = 0, extra3 = 0;
  std::uint32_t color = 0;  // 0xAARRGGBB
  std::uint32_t shader_kind = 0;
  float param0 = 0, param1 = 0;
  std::uint32_t transform_index = 0;
  std::uint32_t color_matrix_index = 0;
  std::uint32_t reserved0 = 0, reserved1 = 0;
};
static_assert(sizeof(UiInstance) == 80);
static_assert(offsetof(UiInstance, x) == 0 && offsetof(UiInstance, y) == 4);
static_assert(offsetof(UiInstance, width) == 8 && offsetof(UiInstance, height) == 12);
static_assert(offsetof(UiInstance, clip_left) == 16 && offsetof(UiInstance, clip_top) == 20);
static_assert(offsetof(UiInstance, clip_right) == 24 && offsetof(UiInstance, clip_bottom) == 28);
static_assert(offsetof(UiInstance, extra0) == 32 && offsetof(UiInstance, extra1) == 36);
static_assert(offsetof(UiInstance, extra2) == 40 && offsetof(UiInstance, extra3) == 44);
static_assert(offsetof(UiInstance, color) == 48 && offsetof(UiInstance, shader_kind) == 52);
static_assert(offsetof(UiInstance, param0) == 56 && offsetof(UiInstance, param1) == 60);
static_assert(offsetof(UiInstance, transform_index) == 64 && offsetof(UiInstance, color_matrix_index) == 68);
static_assert(offsetof(UiInstance, reserved0) == 72 && offsetof(UiInstance, reserved1) == 76);

// The builder's output, rebuilt in place every frame without giving back
// capacity.
struct FrameBatches {
  std::vector<UiInstance> instances;
  std::vector<UiBatch> batches;
  std::vector<UiTransform> transforms;
  std::vector<ColorMatrix> color_matrices;
  // Icon documents handed to the atlas, terminated by a zero byte.
  std::string scratch_text;
  // Records of this frame that produced nothing.
  std::uint32_t skipped = 0;
  // The recorder's batch runs were built.
  bool built = false;
};

}  // namespace vx::ui::render
