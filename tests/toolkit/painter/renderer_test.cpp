// The painter's defaults, DPI and size rules, and its clip, transform and
// opacity stacks as they reach a recorder installed through the test seam.
#include "toolkit/painter/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/chrome_registry_starter.h"

namespace {

using vx::ui::Renderer;
using vx::ui::Transform;
using vx::ui::render::PrimitiveRecorder;

TEST(Renderer, Defaults) {
  Renderer renderer;
  EXPECT_EQ(renderer.Dpi(), 96);
  EXPECT_EQ(renderer.DpiScale(), 1);
  EXPECT_EQ(renderer.PixelWidth(), 1u);
  EXPECT_EQ(renderer.PixelHeight(), 1u);
  EXPECT_EQ(renderer.SyncInterval(), 1);
  // This value holds while the process-wide default is untouched, so a test that changes
  // DefaultDeviceLockTimeout has to put it back.
  EXPECT_EQ(renderer.LockTimeout(), 2000);
  EXPECT_FALSE(renderer.IsDrawCounting());
  EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
  EXPECT_TRUE(renderer.CurrentTransform().IsIdentity());
  EXPECT_EQ(renderer.CurrentOpacity(), 1.0f);
}

namespace starter {
int g_runs = 0;
void Count() { ++g_runs; }
}  // namespace starter

TEST(Renderer, ConstructionStartsTheChromeRegistry) {
  vx::ui::SetChromeRegistryStarter(&starter::Count);
  { Renderer renderer; }
  // Clearing the starter shows that a painter can be built without one, and keeps painters in
  // later tests from running Count. The tally therefore stays at the one run of the first block.
  vx::ui::SetChromeRegistryStarter(nullptr);
  { Renderer renderer; }
  EXPECT_EQ(starter::g_runs, 1);
}

TEST(Renderer, CopiesTheDefaultLockTimeout) {
  std::int32_t& timeout = vx::ui::DefaultDeviceLockTimeout();
  const std::int32_t saved = timeout;
  timeout = 750;
  Renderer renderer;
  // Restored before the check, so 750 can come only from a copy taken at construction; a painter
  // that read the shared value late would report the saved one.
  timeout = saved;
  EXPECT_EQ(renderer.LockTimeout(), 750);
}

// NaN compares false with everything, so a floor that merely tests for less than 96 would let it
// through; it has to end at 96 like zero and negative values. 144 passes unchanged and gives a
// scale of 144 / 96 = 1.5.
TEST(Renderer, DpiIsAtLeast96) {
  const std::pair<float, float> cases[] = {
      {72, 96}, {96, 96}, {144, 144},
      {0, 96},  {-5, 96}, {std::numeric_limits<float>::quiet_NaN(), 96},
  };
  for (const auto& [dpi, expected] : cases) {
    Renderer renderer;
    renderer.SetDpi(dpi);
    EXPECT_EQ(renderer.Dpi(), expected) << dpi;
    EXPECT_EQ(renderer.DpiScale(), expected / 96) << dpi;
  }
}

TEST(Renderer, SizeInDipsAndResize) {
  Renderer renderer;
  // Each side is raised to 1 on its own: the zero width becomes 1 while the height stays 500.
  renderer.Resize(0, 500);
  EXPECT_EQ(renderer.PixelWidth(), 1u);
  EXPECT_EQ(renderer.PixelHeight(), 500u);
  renderer.Resize(300, 150);
  // Changing the DPI leaves the pixel size alone, so the size in DIPs shrinks: 300 / 1.5 = 200 and
  // 150 / 1.5 = 100.
  renderer.SetDpi(144);
  const vx::Size size = renderer.SizeInDips();
  EXPECT_FLOAT_EQ(size.width, 200);
  EXPECT_FLOAT_EQ(size.height, 100);
}

TEST(Renderer, SyncIntervalNegativeStoresOne) {
  // Zero is a valid interval and is kept as it is.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {2, 2}, {-1, 1}, {-100, 1}};
  for (const auto& [given, stored] : cases) {
    Renderer renderer;
    renderer.SetSyncInterval(given);
    EXPECT_EQ(renderer.SyncInterval(), stored) << given;
  }
}

TEST(Renderer, TransformsComposeAndReachTheRecorder) {
  Renderer renderer;
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  renderer.PushTranslation(10, 20);
  renderer.PushTransform({.m11 = 2, .m22 = 2});
  const Transform t = renderer.CurrentTransform();
  EXPECT_EQ(t.m11, 2);
  EXPECT_EQ(t.m22, 2);
  // The offset is not scaled, since the newest transform applies to a point first and the older
  // translation after it: (1, 1) goes to (2, 2) and then to (12, 22). Composed the other way
  // round, dx and dy would be 20 and 40.
  EXPECT_EQ(t.dx, 10);
  EXPECT_EQ(t.dy, 20);
  const vx::Point p = vx::ui::render::TransformPoint(
      recorder.TransformAt(recorder.CurrentTransformIndex()), {1, 1});
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 22);

  // A clip pushed in the translated, scaled coordinates lands in frame
  // coordinates in the recorder.
  renderer.PushClip({0, 0, 5, 5});
  const vx::Rect clip = recorder.ClipRects()[recorder.CurrentClipId()];
  EXPECT_EQ(clip.x, 10);
  EXPECT_EQ(clip.y, 20);
  EXPECT_EQ(clip.width, 10);
  EXPECT_EQ(clip.height, 10);

  renderer.PopClip();
  renderer.PopTransform();
  renderer.PopTransform();
  renderer.PopTransform();  // the base entry stays
  EXPECT_TRUE(renderer.CurrentTransform().IsIdentity());
  EXPECT_EQ(recorder.CurrentTransformIndex(), 0);
  EXPECT_EQ(recorder.CurrentClipId(), 0);
}

TEST(Renderer, OpacityMultipliesAndOnlyTheRecorderClamps) {
  Renderer renderer;
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  renderer.PushOpacity(0.5f);
  renderer.PushOpacity(0.5f);
  EXPECT_EQ(renderer.CurrentOpacity(), 0.25f);
  EXPECT_EQ(recorder.CurrentOpacity(), 0.25f);
  renderer.PopOpacity();
  renderer.PopOpacity();
  renderer.PushOpacity(2.0f);
  EXPECT_EQ(renderer.CurrentOpacity(), 2.0f);
  EXPECT_EQ(recorder.CurrentOpacity(), 1.0f);
  renderer.PopOpacity();
  // One pop more than the pushes: the base opacity of 1 stays in both the painter and the
  // recorder.
  renderer.PopOpacity();
  EXPECT_EQ(renderer.CurrentOpacity(), 1.0f);
  EXPECT_EQ(recorder.OpacityDepth(), 1u);
}

TEST(Renderer, SeamResetsStacksAndDrawCountingCountsClipsAndTransforms) {
  Renderer renderer;
  renderer.PushTranslation(3, 4);
  renderer.PushOpacity(0.5f);
  renderer.PushClip({0, 0, 1, 1});  // counting off: not counted
  PrimitiveRecorder recorder;
  // Installing a recorder drops the translation and opacity pushed above, so the painter and the
  // recorder start level.
  renderer.SetCurrentRecorderForTesting(&recorder);
  EXPECT_TRUE(renderer.CurrentTransform().IsIdentity());
  EXPECT_EQ(renderer.CurrentOpacity(), 1.0f);

  renderer.SetDrawCounting(vx::ui::DrawCounting::On);
  renderer.PushClip({0, 0, 1, 1});
  renderer.PushClip({0, 0, 2, 2});
  renderer.PushTranslation(1, 1);
  EXPECT_EQ(renderer.DrawCounters().clips, 2u);
  EXPECT_EQ(renderer.DrawCounters().transforms, 1u);
  // The base entry plus two pushes; the clip pushed before the recorder was installed is not
  // replayed into it.
  EXPECT_EQ(recorder.ClipDepth(), 3u);

  // Detaching stops later pushes from reaching the recorder but keeps the counters and the
  // counting, so clips goes from 2 to 3.
  renderer.SetCurrentRecorderForTesting(nullptr);
  renderer.PushClip({0, 0, 1, 1});
  EXPECT_EQ(recorder.ClipDepth(), 3u);
  EXPECT_EQ(renderer.DrawCounters().clips, 3u);
}

TEST(RectsOverlap, StrictOnEveryEdge) {
  struct Case {
    vx::Rect a, b;
    bool overlap;
  };
  // Rects that merely share an edge, such as one ending at x = 10 and one starting there, do not
  // overlap; reaching 0.01 past it, as -5 + 5.01 does, is enough.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true},    {{0, 0, 10, 10}, {10, 0, 5, 5}, false},
      {{0, 0, 10, 10}, {0, 10, 5, 5}, false},    {{0, 0, 10, 10}, {-5, -5, 5.01f, 5.01f}, true},
      {{0, 0, 10, 10}, {10.5f, 2, 1, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vx::ui::RectsOverlap(c.a, c.b), c.overlap);
    EXPECT_EQ(vx::ui::RectsOverlap(c.b, c.a), c.overlap);
  }
}

}  // namespace
