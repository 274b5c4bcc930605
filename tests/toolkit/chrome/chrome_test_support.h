// Test support for the chrome suites: a renderer recording into an
// inspectable recorder, with the theme, UI scale, effects level and pointer
// light restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/chrome/effects.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::testing {

using render::PrimitiveKind;
using render::PrimitiveRecord;

// Lets a test paint and then read back what was drawn as a list of primitives, instead of looking
// at pixels. The theme, scale, effects level and pointer light are set through free functions and
// so outlive one test, which is why both SetUp and TearDown set them. Derived tests paint through
// renderer_, inspect the records, and clear them between cases.
class RecordingChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyThemePreset("default");
    SetTheme(Theme());
    SetUiScale(1.0f);
    SetEffectsLevel(EffectsLevel::Full);
    SetPointerLight({0, 0}, false);
    SuppressPointerLight(false);
    renderer_.SetCurrentRecorderForTesting(&recorder_);
  }
  void TearDown() override {
    // Detached while both members are still alive: recorder_ is declared after renderer_ and so is
    // destroyed first.
    renderer_.SetCurrentRecorderForTesting(nullptr);
    SetEffectsLevel(EffectsLevel::Subtle);
    SetPointerLight({0, 0}, false);
    SetUiScale(1.0f);
    ApplyThemePreset("default");
    SetTheme(Theme());
  }

  const std::vector<PrimitiveRecord>& Records() const { return recorder_.Records(); }
  std::vector<PrimitiveKind> Kinds() const {
    std::vector<PrimitiveKind> kinds;
    for (const PrimitiveRecord& r : Records()) kinds.push_back(r.kind);
    return kinds;
  }
  void Clear() { recorder_.ClearForReuse(); }

  Renderer renderer_;
  render::PrimitiveRecorder recorder_;
};

// Channels of a packed 0xAARRGGBB record colour.
inline int AlphaByte(std::uint32_t c) { return static_cast<int>(c >> 24); }
inline int RedByte(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
// Puts alpha in the top byte, so opaque white gives 0xFFFFFFFF and a theme colour can be compared
// with a record's colour by plain equality.
inline std::uint32_t Packed(const Color& c) {
  return (std::uint32_t{ColorChannelToByte(c.a)} << 24) | (std::uint32_t{ColorChannelToByte(c.r)} << 16) |
         (std::uint32_t{ColorChannelToByte(c.g)} << 8) | std::uint32_t{ColorChannelToByte(c.b)};
}
inline Rect GeometryRect(const PrimitiveRecord& r) {
  return {r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]};
}

}  // namespace vx::ui::testing
