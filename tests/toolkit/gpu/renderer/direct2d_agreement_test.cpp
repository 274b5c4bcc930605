// What a user sees: strings and an icon drawn white on black by the Direct2D
// path of an offscreen painter, against the same draws recorded through the
// painter's recorder seam, shaped into the glyph atlas and placed by the
// frame builder, at DPI scales 1 and 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/toolkit/gpu/text/gpu_text_fixture.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::render {
namespace {

// Checks that the atlas route gives the same picture as the painter's captured pixels. Paint runs
// one draw that fills both halves of a Frame, the capture and the recorder. BuildBatches and then
// BuildFrameBatches turn the recorder into a quad and fill the atlas, and Compare reads both
// pictures back. White on black makes the green channel directly comparable with atlas coverage.
// Quads are in DIPs and the capture in device pixels, so scale links the two.
constexpr std::uint32_t kWidth = 160;  // DIPs
constexpr std::uint32_t kHeight = 40;
// The fill and stroke colours must give way to the white passed to DrawIcon: painted as written,
// they would put 0x66 and 0 in the green channel, far from full coverage.
constexpr char kArrowIcon[] =
    R"(<svg viewBox="0 0 16 16"><path d="M2 2 L14 8 L2 14 Z" fill="#3366cc"/>)"
    R"(<circle cx="12" cy="4" r="2.5" fill="none" stroke="#ff0000" stroke-width="1.5"/></svg>)";

// One frame of the painter: the captured pixels and what was recorded.
struct Frame {
  FrameCapture capture;
  PrimitiveRecorder recorder;
  // Outside the capture this gives 0, the black background, so a quad may reach past the edge. A
  // pixel takes 4 bytes with green second: (3, 2) at width 160 is (2 * 160 + 3) * 4 + 1 = 1293.
  std::uint8_t Green(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) return 0;
    return capture.pixels[(static_cast<std::size_t>(y) * capture.width + static_cast<std::size_t>(x)) * 4 + 1];
  }
};

template <typename Draw>
void Paint(Frame& frame, float scale, Draw draw) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(static_cast<std::uint32_t>(kWidth * scale),
                                       static_cast<std::uint32_t>(kHeight * scale), 96 * scale));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(Color{0, 0, 0, 1});
  // The recorder is attached after Clear and detached before EndFrame, so it sees only the draw
  // under test.
  renderer.SetCurrentRecorderForTesting(&frame.recorder);
  draw(renderer);
  renderer.SetCurrentRecorderForTesting(nullptr);
  ASSERT_TRUE(renderer.EndFrame(nullptr, &frame.capture));
  ASSERT_TRUE(frame.capture.valid);
}

// Compares the atlas coverage under an instance's quad with the captured
// green channel there: the largest difference, and the distance between the
// coverage-weighted centres of the two pictures, in device pixels.
struct Agreement {
  int largest_difference = 0;
  double centre_distance = 0;
};
Agreement Compare(const Frame& frame, const GlyphAtlas& atlas, const UiInstance& quad, float scale) {
  // extra0 to extra3 are the quad's left, top, right and bottom as fractions of the 2048-texel
  // atlas; rounding removes float error when they are scaled back to whole texels.
  const auto left = static_cast<std::int64_t>(std::lround(quad.extra0 * 2048));
  const auto top = static_cast<std::int64_t>(std::lround(quad.extra1 * 2048));
  const auto width = static_cast<std::int64_t>(std::lround((quad.extra2 - quad.extra0) * 2048));
  const auto height = static_cast<std::int64_t>(std::lround((quad.extra3 - quad.extra1) * 2048));
  const auto x0 = static_cast<std::int64_t>(std::lround(quad.x * scale));
  const auto y0 = static_cast<std::int64_t>(std::lround(quad.y * scale));
  Agreement result;
  double atlas_sum = 0, atlas_x = 0, atlas_y = 0;
  for (std::int64_t row = 0; row < height; ++row) {
    for (std::int64_t column = 0; column < width; ++column) {
      const int coverage = atlas.Pixels()[(top + row) * 2048 + left + column];
      const int drawn = frame.Green(x0 + column, y0 + row);
      result.largest_difference = std::max(result.largest_difference, std::abs(coverage - drawn));
      atlas_sum += coverage;
      atlas_x += coverage * (x0 + column + 0.5);
      atlas_y += coverage * (y0 + row + 0.5);
    }
  }
  double drawn_sum = 0, drawn_x = 0, drawn_y = 0;
  // The whole capture is summed, not just the quad, so ink drawn outside the quad can pull the
  // centre away and show up.
  for (std::int64_t y = 0; y < frame.capture.height; ++y) {
    for (std::int64_t x = 0; x < frame.capture.width; ++x) {
      const int drawn = frame.Green(x, y);
      drawn_sum += drawn;
      drawn_x += drawn * (x + 0.5);
      drawn_y += drawn * (y + 0.5);
    }
  }
  if (atlas_sum > 0 && drawn_sum > 0) {
    result.centre_distance = std::hypot(atlas_x / atlas_sum - drawn_x / drawn_sum, atlas_y / atlas_sum - drawn_y / drawn_sum);
  } else {
    // A blank picture has no centre. Two blank ones would have a largest difference of 0, so this
    // value, far above the limit of 0.5, is what fails the test.
    result.centre_distance = 1e9;
  }
  return result;
}

class Direct2DAgreement : public GpuTextTest {};

TEST_F(Direct2DAgreement, TextCoverageAndPlaceMatchTheDirect2DPath) {
  const std::wstring texts[] = {L"Save", L"12:05", L"\u05E9\u05DC\u05D5\u05DD"};  // the last a Hebrew word
  const Renderer::TextStyle style{.size = 12, .font = 1, .literal = Renderer::Literal::Yes};
  for (const float scale : {1.0f, 2.0f}) {
    for (const std::wstring& text : texts) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", text " << text.size() << " units");
      Frame frame;
      Paint(frame, scale, [&](Renderer& r) { r.DrawText(text, {10, 8, 140, 24}, Color{1, 1, 1, 1}, style); });
      // No pool submits this recorder, so its batches are built by hand before the frame builder
      // reads them.
      frame.recorder.BuildBatches();
      GlyphAtlas atlas;
      atlas.SetFontFamilySource(&FontFamilyName);
      FrameBatches batches;
      GpuUiRenderer::BuildFrameBatches(batches, frame.recorder, &atlas, scale);
      // The whole string must be a single quad, as Compare looks at instances[0] alone.
      ASSERT_EQ(batches.instances.size(), 1u);
      const Agreement agreement = Compare(frame, atlas, batches.instances[0], scale);
      EXPECT_LE(agreement.largest_difference, 2);
      EXPECT_LE(agreement.centre_distance, 0.5);
    }
  }
}

TEST_F(Direct2DAgreement, IconCoverageMatchesTheDirect2DIcon) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    Frame frame;
    Paint(frame, scale, [&](Renderer& r) { r.DrawIcon(kArrowIcon, {20, 6, 30, 24}, Color{1, 1, 1, 1}); });
    frame.recorder.BuildBatches();
    GlyphAtlas atlas;
    FrameBatches batches;
    GpuUiRenderer::BuildFrameBatches(batches, frame.recorder, &atlas, scale);
    ASSERT_EQ(batches.instances.size(), 1u);
    // The square view box is fitted into 30x24 by the shorter side, so the icon is 24 wide, in
    // DIPs at both scales.
    EXPECT_EQ(batches.instances[0].width, 24);
    const Agreement agreement = Compare(frame, atlas, batches.instances[0], scale);
    EXPECT_LE(agreement.largest_difference, 2);
    EXPECT_LE(agreement.centre_distance, 0.5);
  }
}

}  // namespace
}  // namespace vx::ui::render
