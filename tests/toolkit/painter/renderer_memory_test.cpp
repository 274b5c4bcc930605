// Shadows and glows when the memory for their bitmaps runs out (as under a
// tight address-space limit): the effect is left out of the frame, standard
// error says so once per kind, and the next frame with memory draws it. The
// binary replaces the global allocation functions, so that a test can refuse
// every request from a size on; it holds these tests alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/toolkit/painter/shape_test_support.h"

namespace {

// Requests of at least this many bytes are refused while it is not 0.
std::atomic<std::size_t> g_refuse_from{0};

}  // namespace

// The replacements pair malloc with free, which the compiler's check of
// matching allocation functions cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  const std::size_t refuse = g_refuse_from.load(std::memory_order_relaxed);
  if (refuse != 0 && size >= refuse) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace vx::ui {
namespace {

using namespace vx::ui::testing;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;
// Both effects need bitmaps of well over a megabyte (626 x 626 pixels).
constexpr Rect kLarge{0, 0, 600, 600};

void DrawBoth(Renderer& renderer) {
  renderer.DrawShadow(kLarge, 4, kRed, 4, 0, 0);
  renderer.FillInnerGlow(kLarge, kBlue, 400);
}

TEST(PainterEffectsMemory, EffectsWithoutMemoryAreLeftOutWithALine) {
  for (int frame = 0; frame < 2; ++frame) {
    ShapeRun run;
    ::testing::internal::CaptureStderr();
    PaintShapes(
        run,
        [](Renderer& renderer) {
          g_refuse_from = kMegabyte;
          DrawBoth(renderer);
          g_refuse_from = 0;
          EXPECT_EQ(renderer.CachedShadowCount(), 0u);
        },
        UseRecorder::No, 64);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, frame == 0 ? "painter: not enough memory to draw a shadow; it is left out of the window\n"
                                 "painter: not enough memory to draw a glow; it is left out of the window\n"
                               : "")
        << "frame " << frame;
    EXPECT_EQ(run.Pixel(32, 32), kBlackPixel) << "frame " << frame;
  }
  ShapeRun run;
  PaintShapes(run, [](Renderer& renderer) {
    renderer.DrawShadow(kLarge, 4, kRed, 4, 0, 0);
    EXPECT_EQ(renderer.CachedShadowCount(), 1u);
  }, UseRecorder::No, 64);
  EXPECT_EQ(run.Pixel(32, 32), kRedPixel);
}

}  // namespace
}  // namespace vx::ui
