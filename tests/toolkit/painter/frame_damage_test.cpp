// Frame digests and their comparison: unchanged frames, the damaged
// rectangle of a changed record, and the changes only a whole repaint shows.
#include "toolkit/painter/frame_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui {
namespace {

using Draw = std::function<void(render::PrimitiveRecorder&)>;

std::vector<RecordDigest> Digests(const Draw& draw, float scale = 1.0f) {
  render::PrimitiveRecorder recorder;
  draw(recorder);
  std::vector<RecordDigest> out;
  EXPECT_TRUE(DigestFrame(recorder, scale, &out));
  return out;
}

void Base(render::PrimitiveRecorder& r) {
  r.FillRect({0, 0, 200, 100}, 0xFF000000u);
  r.FillRect({10, 10, 20, 20}, 0xFFFF0000u);
  r.DrawGlyphRun({50, 10, 40, 12}, 0xFFFFFFFFu, L"ready", 12, 1, 0);
}

TEST(FrameDamage, ComparesFrames) {
  struct Case {
    std::string name;
    Draw after;
    FrameChange change;
    PixelRect region;
  };
  // A record's pixels: its rectangle widened by its parameter plus one unit,
  // then two device pixels.
  const Case cases[] = {
      {"the same records", Base, FrameChange::None, {}},
      {"one colour changed",
       [](render::PrimitiveRecorder& r) {
         r.FillRect({0, 0, 200, 100}, 0xFF000000u);
         r.FillRect({10, 10, 20, 20}, 0xFF00FF00u);
         r.DrawGlyphRun({50, 10, 40, 12}, 0xFFFFFFFFu, L"ready", 12, 1, 0);
       },
       FrameChange::Region,
       {7, 7, 33, 33}},
      {"a text changed (widened by its size)",
       [](render::PrimitiveRecorder& r) {
         r.FillRect({0, 0, 200, 100}, 0xFF000000u);
         r.FillRect({10, 10, 20, 20}, 0xFFFF0000u);
         r.DrawGlyphRun({50, 10, 40, 12}, 0xFFFFFFFFu, L"steady", 12, 1, 0);
       },
       FrameChange::Region,
       {34, 0, 106, 38}},
      {"a record added on top",
       [](render::PrimitiveRecorder& r) {
         Base(r);
         r.FillRect({100, 50, 10, 10}, 0xFF0000FFu);
       },
       FrameChange::Region,
       {97, 47, 113, 63}},
      {"a change the clip hides",
       [](render::PrimitiveRecorder& r) {
         Base(r);
         r.PushClip({0, 0, 0, 0});
         r.FillRect({100, 50, 10, 10}, 0xFF0000FFu);
         r.PopClip();
       },
       FrameChange::None,
       {}},
      {"the same records in another order",
       [](render::PrimitiveRecorder& r) {
         r.FillRect({10, 10, 20, 20}, 0xFFFF0000u);
         r.FillRect({0, 0, 200, 100}, 0xFF000000u);
         r.DrawGlyphRun({50, 10, 40, 12}, 0xFFFFFFFFu, L"ready", 12, 1, 0);
       },
       FrameChange::Whole,
       {0, 0, 640, 480}},
      {"damage past the surface is cut to it",
       [](render::PrimitiveRecorder& r) {
         Base(r);
         r.FillRect({630, 470, 50, 50}, 0xFF0000FFu);
       },
       FrameChange::Region,
       {627, 467, 640, 480}},
  };
  const std::vector<RecordDigest> before = Digests(Base);
  for (const Case& c : cases) {
    const FrameDamage damage = CompareFrames(before, Digests(c.after), 640, 480);
    EXPECT_EQ(damage.change, c.change) << c.name;
    if (damage.change != FrameChange::None) {
      EXPECT_EQ(damage.region, c.region) << c.name;
    }
  }
}

// The transform and the DPI scale place the damage in device pixels.
TEST(FrameDamage, BoundsFollowTheTransformAndScale) {
  const std::vector<RecordDigest> digests = Digests(
      [](render::PrimitiveRecorder& r) {
        r.PushTransform({.m11 = 2, .m22 = 2, .dx = 5, .dy = 0});
        r.FillRect({10, 10, 20, 20}, 0xFFFF0000u);
      },
      1.5f);
  ASSERT_EQ(digests.size(), 1u);
  // Widened to 9..31 locally; x 23..67 and y 18..62 in DIPs; x 34.5..100.5 and
  // y 27..93 in pixels, then two more.
  EXPECT_EQ(digests[0].bounds, (PixelRect{32, 25, 103, 95}));
}

}  // namespace
}  // namespace vx::ui
