#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/audio_engine/runtime/builtin_fixture.h"

namespace tvtest {
namespace {


const float kRamp[4] = {10.0f, 20.0f, 30.0f, 40.0f};
const float kSquares[4] = {0.0f, 1.0f, 4.0f, 9.0f};
const float kStereo[6] = {1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -3.0f};

enum : std::int32_t { kDefault = -1, kClamp = 0, kRepeat = 1, kMirror = 2, kZero = 3 };
enum : std::int32_t { kNearest = 0, kLinear = 1, kCubic = 2 };

// Slot 0 "ramp" (declared wrap mode: repeat) holds kRamp, slot 1 "squares"
// (clamp) kSquares, slot 2 "stereo" (clamp) kStereo at 22050 Hz; slot 3
// "empty" has nothing attached; parameter 4 is no clip.
ProgramBuilder ClipProgram() {
  ProgramBuilder b(8192);
  b.Param("ramp", 1600, false, true, kRepeat);
  b.Param("squares", 1604, false, true, kClamp);
  b.Param("stereo", 1608, false, true, kClamp);
  b.Param("empty", 1612, false, true, kClamp);
  b.Param("gain", 1616, false);
  return b;
}

class BuiltinClips : public ::testing::Test {
 protected:
  BuiltinClips() : m(nullptr, ClipProgram()) {
    tv_instance_set_clip(m.inst(), "ramp", kRamp, 4, 1, 0);
    tv_instance_set_clip(m.inst(), "squares", kSquares, 4, 1, 0);
    tv_instance_set_clip(m.inst(), "stereo", kStereo, 3, 2, 22050);
  }
  BuiltinMachine m;
};

TEST_F(BuiltinClips, WrapAndFilterModes) {
  struct Case {
    std::int32_t slot;
    float position;
    std::int32_t wrap, filter;
    float want;
  };
  const Case cases[] = {
      {0, -0.5f, kClamp, kLinear, 10.0f},   // clamp: the first sample
      {0, 1.5f, kClamp, kLinear, 25.0f},
      {0, 1.75f, kClamp, kNearest, 20.0f},  // nearest takes floor(x)
      {0, 10.0f, kClamp, kLinear, 40.0f},
      {0, 3.5f, kClamp, kLinear, 40.0f},    // the neighbour past the end is the last sample
      {0, 3.5f, kClamp, kCubic, 40.0f},     //   clamped to the last frame, not between it and the end
      {0, -0.5f, kZero, kLinear, 0.0f},     // zero: silence outside the clip
      {0, 4.0f, kZero, kLinear, 0.0f},
      {0, 3.5f, kZero, kLinear, 40.0f},
      {0, 5.0f, kRepeat, kLinear, 20.0f},   // repeat: modulo the frame count
      {0, -1.0f, kRepeat, kLinear, 40.0f},
      {0, 3.5f, kRepeat, kLinear, 25.0f},   //   the neighbour wraps to the first sample
      {0, 4.0f, kMirror, kNearest, 30.0f},  // mirror on 4 frames: period 6, position 4 reads frame 2
      {0, 5.0f, kMirror, kNearest, 20.0f},
      {0, 6.0f, kMirror, kNearest, 10.0f},
      {0, -1.0f, kMirror, kNearest, 20.0f},
      {1, 1.5f, kClamp, kCubic, 2.25f},     // Catmull-Rom is exact on squares
      {1, 1.5f, kClamp, kLinear, 2.5f},
      {0, 5.0f, kDefault, kDefault, 20.0f}, // the slot's defaults: repeat, linear
      {0, 1.5f, 4, 3, 25.0f},               // out-of-range modes take the defaults too
      {0, 5.0f, 4, 3, 20.0f},
      {1, 5.0f, kDefault, kDefault, 9.0f},  // declared clamp
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(m.F(50, {c.slot, c.wrap, c.filter}, {c.position}), c.want, 1e-5f)
        << "slot " << c.slot << " at " << c.position << " wrap " << c.wrap << " filter " << c.filter;
    EXPECT_NEAR(tv_sampler_read(&m.inst()->clips[c.slot], c.position, 0, c.wrap, c.filter), c.want, 1e-5f);
  }
  EXPECT_FALSE(m.Failed());
}

TEST_F(BuiltinClips, NormalizedPositionsAndChannels) {
  EXPECT_FLOAT_EQ(m.F(51, {0, kClamp, kLinear}, {0.5f}), 30.0f);
  EXPECT_FLOAT_EQ(m.F(51, {0, kClamp, kLinear}, {0.375f}), 25.0f);
  struct Case {
    std::int32_t channel;
    float want;
  };
  const Case cases[] = {{0, 2.5f}, {1, -2.5f}, {5, -2.5f}, {6, -2.5f}, {-2, 2.5f}};  // the channel is clamped
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(m.F(52, {2, c.channel, kClamp, kLinear}, {1.5f}), c.want) << c.channel;
  }
  // samp and samp01 read the first channel.
  EXPECT_FLOAT_EQ(m.F(50, {2, kClamp, kLinear}, {1.5f}), 2.5f);
  EXPECT_FLOAT_EQ(m.F(51, {2, kClamp, kLinear}, {0.5f}), 2.5f);
}

TEST_F(BuiltinClips, InvalidHandlesAndEmptySlotsReadSilence) {
  for (float& in : m.inst()->input) in = 0.5f;  // sound on every input channel changes nothing
  for (const std::int32_t handle : {-1, -2, 3, 4, 5, 64, 1 << 30}) {
    EXPECT_EQ(m.F(50, {handle, kClamp, kLinear}, {1.0f}), 0.0f) << handle;
    EXPECT_EQ(m.F(51, {handle, kClamp, kLinear}, {0.5f}), 0.0f) << handle;
    EXPECT_EQ(m.F(52, {handle, 0, kClamp, kLinear}, {1.0f}), 0.0f) << handle;
    EXPECT_EQ(m.I(54, {handle}, {}), 0) << handle;
  }
  EXPECT_EQ(tv_sampler_read(nullptr, 1.0f, 0, 0, 1), 0.0f);
  EXPECT_FALSE(m.Failed());
}

TEST_F(BuiltinClips, LengthAndMeta) {
  struct Case {
    std::int32_t slot, selector;
    bool is_float;
    float want;
  };
  const Case cases[] = {
      {2, 1, false, 2.0f},     {2, 2, false, 22050.0f}, {2, 3, true, 3.0f / 22050.0f},
      {2, 0, false, 3.0f},     {2, 9, false, 3.0f},     {0, 2, false, 48000.0f},
      {3, 1, false, 0.0f},     {3, 3, true, 0.0f},      {3, 0, false, 0.0f},  // no samples: all 0
      {-1, 1, false, 0.0f},    {70, 3, true, 0.0f},
  };
  for (const Case& c : cases) {
    const tv_context& ctx = m.Call(55, {c.slot, c.selector}, {7.0f});
    if (c.is_float) {
      EXPECT_FLOAT_EQ(ctx.f[0], c.want) << c.slot << " / " << c.selector;
      EXPECT_EQ(ctx.i[0], c.slot);
    } else {
      EXPECT_EQ(ctx.i[0], static_cast<std::int32_t>(c.want)) << c.slot << " / " << c.selector;
      EXPECT_EQ(ctx.f[0], 7.0f);
    }
  }
  EXPECT_EQ(m.I(54, {0}, {}), 4);
  EXPECT_EQ(m.I(54, {2}, {}), 3);
  // A slot with frames but a rate below 1 has no duration.
  m.inst()->clips[2].rate = 0;
  EXPECT_EQ(m.F(55, {2, 3}, {7.0f}), 0.0f);
  // A slot that names frames but holds no samples answers 0 to every selector.
  tv_instance_set_clip(m.inst(), "empty", nullptr, 5, 1, 0);
  for (const std::int32_t selector : {0, 1, 2, 9}) EXPECT_EQ(m.I(55, {3, selector}, {}), 0) << selector;
}

TEST_F(BuiltinClips, NonFiniteAndHugePositionsStayInside) {
  // A non-finite position reads as 0 in every mode.
  for (const std::int32_t wrap : {kClamp, kRepeat, kMirror, kZero}) {
    for (const float position : {kNaN, kInf, -kInf}) {
      for (const std::int32_t filter : {kNearest, kLinear, kCubic}) {
        EXPECT_EQ(m.F(50, {0, wrap, filter}, {position}), 10.0f) << wrap << " " << position << " " << filter;
      }
      EXPECT_EQ(m.F(51, {0, wrap, kLinear}, {position}), 10.0f);
    }
  }
  // Huge finite positions land inside the clip (or in silence for the zero mode).
  for (const std::int32_t wrap : {kClamp, kRepeat, kMirror, kZero}) {
    for (const float position : {1e30f, -1e30f, 3e9f, -2147483648.0f, 4294967296.0f}) {
      for (const std::int32_t filter : {kNearest, kLinear, kCubic}) {
        const float y = m.F(52, {2, 1, wrap, filter}, {position});
        EXPECT_TRUE(y == 0.0f || (y >= -3.0f && y <= -1.0f)) << wrap << " " << position << " gave " << y;
      }
    }
  }
  EXPECT_FALSE(m.Failed());
}

TEST(BuiltinClipSlots, ModesOutsideTheirRangeInTheSlotFallBack) {
  // A slot whose own defaults are out of range reads with clamp and linear.
  tv_clip_slot slot{kRamp, 4, 1, 48000, 17, 9, 0};
  EXPECT_FLOAT_EQ(tv_sampler_read(&slot, 10.0f, 0, -1, -1), 40.0f);
  EXPECT_FLOAT_EQ(tv_sampler_read(&slot, 0.5f, 0, -1, -1), 15.0f);
  // One frame, mirror and repeat: always that frame.
  tv_clip_slot one{kRamp, 1, 1, 48000, 0, 1, 0};
  for (const float position : {-3.5f, 0.0f, 0.5f, 7.25f}) {
    EXPECT_FLOAT_EQ(tv_sampler_read(&one, position, 0, kMirror, kCubic), 10.0f) << position;
    EXPECT_FLOAT_EQ(tv_sampler_read(&one, position, 0, kRepeat, kLinear), 10.0f) << position;
  }
  tv_clip_slot none{nullptr, 4, 1, 48000, 0, 1, 0};
  EXPECT_EQ(tv_sampler_read(&none, 1.0f, 0, 0, 1), 0.0f);
  tv_clip_slot no_frames{kRamp, 0, 1, 48000, 0, 1, 0};
  EXPECT_EQ(tv_sampler_read(&no_frames, 1.0f, 0, 0, 1), 0.0f);
}

}  // namespace
}  // namespace tvtest
