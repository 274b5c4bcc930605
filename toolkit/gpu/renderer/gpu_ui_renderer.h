// The GPU UI renderer of one window or offscreen target. What stands of it
// is the frame builder, which turns a submitted recorder into the instances
// and batches the UI primitive pipeline draws.
#pragma once

#include "toolkit/gpu/renderer/frame_batches.h"

namespace vx::ui::render {

class GlyphAtlas;
class PrimitiveRecorder;

class GpuUiRenderer {
 public:
  // Rebuilds `out` from the recorder: copies its colour matrices and
  // transforms, and turns each batch run into instances and batches; texts
  // are shaped and icons rasterised into the atlas (without one every text
  // and icon is dropped) at the frame scale (1 when not above 0) times the
  // quantised scale of their transform. Every record that resolves to
  // nothing is counted in out.skipped. Touches nothing but its arguments.
  static void BuildFrameBatches(FrameBatches& out, const PrimitiveRecorder& recorder, GlyphAtlas* atlas,
                                float scale);
};

}  // namespace vx::ui::render
