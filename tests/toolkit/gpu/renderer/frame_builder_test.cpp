// Tests of the frame builder over hand-built recorders, with the built-in
// monospace face (600 of 1000 units a character) for text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/gpu/text/gpu_text_fixture.h"
#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/gpu/text/text_shaping.h"

namespace vx::ui::render {
namespace {

// Colours hold alpha in the top byte, as the image case shows when opacity 0.5 turns this white
// into 0x80FFFFFF.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Plain labels: no texture table is behind these tests, so the builder only compares the numbers
// and copies them into the batch. They must differ from each other and from kNoTexture, or the
// grouping cases would prove nothing.
constexpr std::uint32_t kTextureA = 7;
constexpr std::uint32_t kTextureB = 9;
// An array and not a pointer, because the case of the reused recorder takes sizeof kIcon - 1 as
// the document's length without its closing zero. The view box is square, so a box of uneven sides
// leaves room on one axis for the centring checks.
constexpr char kIcon[] = R"(<svg viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";
// Given as x, y, width and height. The alignment checks count on the 100 and the 20, and on the
// origin at 0, which leaves a start-aligned text at its placement's offset alone.
constexpr Rect kBox{0, 0, 100, 20};

// The four batch fields a case compares, in a form that can be written in braces. The first and
// count name a range of frame.instances: {Shapes, 3, 1} is instance 3 alone.
struct Batch {
  BatchClass batch_class;
  std::uint32_t first, count, texture;
};

// The atlas side of an instance's texture rectangle, in pixels.
float AtlasPixels(const UiInstance& instance) { return std::round((instance.extra2 - instance.extra0) * 2048); }

// What a case leaves for its check. The recorder and the atlas are kept beside the finished frame
// so that a check can ask for the same placement again and derive the expected corners from it,
// instead of writing font metrics into the test.
struct Built {
  FrameBatches frame;
  PrimitiveRecorder recorder;
  // Not owned: it points at the loop's local atlas, which is declared before the Built and so
  // outlives it. It is null in the case without an atlas, so the placement helpers, which
  // dereference it, are only for the other cases.
  GlyphAtlas* atlas = nullptr;
  // The placement the builder got for text record `run` at scale s (a hit).
  AtlasPlacement PlacementOf(std::size_t run, float s) {
    AtlasPlacement p;
    // The index counts the recorder's text runs, not the frame's instances. The two agree only in
    // a frame whose records are all text and all kept.
    ShapeTextRun(*atlas, p, recorder, recorder.TextRuns()[run], s);
    return p;
  }
  // The same for text drawn texel for pixel with its layout origin at device
  // (x, y): rasterised at the phase of that position.
  AtlasPlacement PlacementAt(std::size_t run, float s, float x, float y) {
    // Taking off the floor leaves a fraction of at least 0, for negative positions too: 38.25
    // gives 0.25 and -0.25 gives 0.75. The checks add the whole pixel back themselves with
    // std::floor.
    const TextPhase at{x - std::floor(x), y - std::floor(y)};
    AtlasPlacement p;
    // The lambda captures nothing and gets its phase through the pointer passed last, so it
    // answers the same phase whatever position it is asked about. The pointer names a local, which
    // lives long enough for this call.
    ShapeTextRun(*atlas, p, recorder, recorder.TextRuns()[run], s,
                 [](const void* phase, float, float) { return *static_cast<const TextPhase*>(phase); }, &at);
    return p;
  }
};

// One row of the table: record fills the recorder, the loop builds the frame and compares the
// batches and the skipped count, and check looks at what only this row is about. Designated
// initialisers must follow the order of declaration, so moving a field here means reordering the
// rows. A field left out keeps the default given here.
struct BuildCase {
  const char* name;
  std::function<void(PrimitiveRecorder&)> record;
  float scale = 1;
  enum class Atlas { With, Without } atlas = Atlas::With;
  TextDirection locale = TextDirection::LeftToRight;
  std::vector<Batch> batches;
  // Records that gave no instance. They leave no gap: the next record that is kept takes the next
  // instance number, so the numbers used in a check count kept records only.
  std::uint32_t skipped = 0;
  // Takes the Built without const because the placement helpers are not const. A row that leaves
  // it null is judged by its batches and its skipped count.
  std::function<void(Built&)> check = nullptr;
};

// No renderer is set up for these tests: BuildFrameBatches is static and needs just a frame, a
// recorder, an atlas or null, and a scale.
class FrameBuilder : public GpuTextTest {};

// Instances keep the order of their records, and a batch is a stretch of neighbours of one class
// and, for images, one texture. A later record is not moved back into an earlier batch: shapes,
// text, shapes give three batches and not two, since merging the shapes would change what is
// painted over what.
TEST_F(FrameBuilder, TurnsRecordersIntoInstancesAndBatches) {
  using Atlas = BuildCase::Atlas;
  const BuildCase cases[] = {
      {.name = "an empty built recorder", .record = [](PrimitiveRecorder&) {}, .batches = {}},
      {.name = "runs of classes 1, 1, 3, 1",
       .record =
           [](PrimitiveRecorder& r) {
             r.FillRect({0, 0, 5, 5}, kWhite);
             r.StrokeRect({1, 2, 3, 4}, 0xFF102030u, 2);
             r.DrawGlyphRun(kBox, kWhite, L"Save", 10, 1, 0);
             r.FillRect({0, 0, 5, 5}, kWhite);
           },
       .batches = {{BatchClass::Shapes, 0, 2, kNoTexture},
                   {BatchClass::Text, 2, 1, kNoTexture},
                   {BatchClass::Shapes, 3, 1, kNoTexture}},
       .check =
           [](Built& b) {
             // A stroked rectangle has the same shader kind as a filled one. What tells them apart
             // is param1, the stroke width: 2 here and 0 for the fill in instance 0.
             const UiInstance& stroke = b.frame.instances[1];
             EXPECT_EQ(stroke.shader_kind, 0u);
             EXPECT_EQ(stroke.param1, 2);
             EXPECT_EQ(stroke.color, 0xFF102030u);
             EXPECT_EQ(b.frame.instances[0].param1, 0);
             const UiInstance& text = b.frame.instances[2];
             // Text and icons share shader kind 4, as both take their coverage from the atlas.
             // param0 separates them: 1 for text here, 0 in the icon cases.
             EXPECT_EQ(text.shader_kind, 4u);
             EXPECT_EQ(text.param0, 1.0f);
             EXPECT_GT(text.extra2, text.extra0);
           }},
      {.name = "images A, A, B, A",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawImage({0, 0, 4, 4}, kTextureA, 0.5f);
             r.DrawImageRegion({1, 1, 4, 4}, {.texture = kTextureA,
                                              .opacity = 2,
                                              .left = 0.25f,
                                              .top = 0.125f,
                                              .right = 0.875f,
                                              .bottom = 0.75f,
                                              .sample_flag = 1});
             r.DrawImage({0, 0, 4, 4}, kTextureB, -1);
             r.DrawImage({0, 0, 4, 4}, kTextureA, 1);
           },
       .batches = {{BatchClass::Images, 0, 2, kTextureA},
                   {BatchClass::Images, 2, 1, kTextureB},
                   {BatchClass::Images, 3, 1, kTextureA}},
       .check =
           [](Built& b) {
             // Opacity is held within 0 to 1 and becomes the alpha byte over white: 0.5 x 255 =
             // 127.5 rounds to 0x80, 2 counts as 1 and gives 0xFF, and -1 gives 0x00. The image
             // with alpha 0 still gets its instance and its batch.
             EXPECT_EQ(b.frame.instances[0].color, 0x80FFFFFFu);
             EXPECT_EQ(b.frame.instances[0].shader_kind, 5u);
             EXPECT_EQ(b.frame.instances[1].color, 0xFFFFFFFFu);
             EXPECT_EQ(b.frame.instances[1].extra0, 0.25f);
             EXPECT_EQ(b.frame.instances[1].extra1, 0.125f);
             EXPECT_EQ(b.frame.instances[1].extra2, 0.875f);
             EXPECT_EQ(b.frame.instances[1].extra3, 0.75f);
             EXPECT_EQ(b.frame.instances[1].param1, 2.0f);
             EXPECT_EQ(b.frame.instances[2].color, 0x00FFFFFFu);
           }},
      {.name = "an image without texture is skipped and keeps the group open",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawImage({0, 0, 4, 4}, kTextureA, 1);
             r.DrawImage({0, 0, 4, 4}, kNoTexture, 1);
             r.DrawImage({0, 0, 4, 4}, kTextureA, 1);
           },
       .batches = {{BatchClass::Images, 0, 2, kTextureA}},
       .skipped = 1},
      {.name = "text and icons without an atlas",
       .record =
           [](PrimitiveRecorder& r) {
             // Each record that needs the atlas is counted by itself, the two neighbouring texts
             // included, which makes three. The fill after them still becomes instance 0.
             r.DrawGlyphRun(kBox, kWhite, L"a", 10, 1, 0);
             r.DrawGlyphRun(kBox, kWhite, L"b", 10, 1, 0);
             r.DrawIcon({0, 0, 12, 12}, kWhite, kIcon);
             r.FillRect({0, 0, 5, 5}, kWhite);
           },
       .atlas = Atlas::Without,
       .batches = {{BatchClass::Shapes, 0, 1, kNoTexture}},
       .skipped = 3},
      {.name = "a run that resolves to nothing, and a kind of no class",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawIcon({0, 0, 20, 0}, kWhite, kIcon);
             // PushRecord stores the record as given, which lets a kind outside the batch classes
             // in. It is dropped like the icon before it, whose shorter side is 0, and the fill
             // that follows opens the first batch.
             r.PushRecord({.kind = static_cast<PrimitiveKind>(12), .geometry = {0, 0, 5, 5}, .color = kWhite});
             r.FillRect({0, 0, 5, 5}, kWhite);
           },
       .batches = {{BatchClass::Shapes, 0, 1, kNoTexture}},
       .skipped = 2},
      {.name = "records whose side entries do not resolve, in a reused recorder",
       .record =
           [](PrimitiveRecorder& r) {
             // The last frame's entries stay in memory past the tables' ends.
             for (int i = 0; i < 3; ++i) {
               r.DrawIcon({0, 0, 12, 12}, kWhite, kIcon);
               r.DrawGlyphRun(kBox, kWhite, L"Save", 10, 1, 0);
             }
             r.ClearForReuse();
             // The stale second entry would name the middle of this document.
             const std::string padding(sizeof kIcon - 1, ' ');
             // With L for the length of kIcon, the stale second entry covers characters L to 2L,
             // and the padding puts a good icon exactly there. A lookup that went past the table's
             // end would therefore draw something instead of failing by luck.
             r.DrawIcon({0, 0, 12, 12}, kWhite, padding + kIcon + padding);
             // Only icon 0 has been recorded since the clear, so index 1 is past the end although
             // its old entry is still in memory.
             r.DrawIconIndexed({0, 0, 12, 12}, kWhite, 1);
             // Twelve characters, as many as three runs of "Save" took. The stale third entry,
             // characters 8 to 11, would so find real letters, and only a check against the
             // table's length can refuse index 2 below.
             r.DrawGlyphRun(kBox, kWhite, L"abcdefghijkl", 10, 1, 0);
             r.DrawGlyphRun(kBox, kWhite, L"", 10, 1, 0);  // nothing to lay out
             r.DrawGlyphRunIndexed(kBox, kWhite, 2);
             // Pushed bare, the triangle and the image bring no side entry with them. Together
             // with icon index 1, the empty text and run index 2 they make the five skipped
             // records.
             r.PushRecord({.kind = PrimitiveKind::Triangle, .geometry = {0, 0, 5, 5}, .color = kWhite});
             r.PushRecord({.kind = PrimitiveKind::Image, .geometry = {0, 0, 5, 5}});
           },
       .batches = {{BatchClass::Icons, 0, 1, kNoTexture}, {BatchClass::Text, 1, 1, kNoTexture}},
       .skipped = 5},
      {.name = "an icon of no document is skipped before the atlas is asked",
       .record = [](PrimitiveRecorder& r) { r.DrawIcon({0, 0, 12, 12}, kWhite, ""); },
       .batches = {},
       .skipped = 1,
       .check = [](Built& b) { EXPECT_EQ(b.atlas->CacheMisses(), 0u); }},
      {.name = "a negative frame scale counts as 1",
       .record = [](PrimitiveRecorder& r) { r.DrawIcon({0.3f, 0, 12, 12}, kWhite, kIcon); },
       .scale = -2,
       .batches = {{BatchClass::Icons, 0, 1, kNoTexture}},
       .check =
           [](Built& b) {
             // The icon is 12 units a side, so 12 texels mean a scale of 1. Had only the sign of
             // -2 been dropped, there would be 24.
             EXPECT_EQ(AtlasPixels(b.frame.instances[0]), 12);
             EXPECT_EQ(b.frame.instances[0].x, 0);  // 0.3 on the whole-DIP grid
           }},
      {.name = "icons 20 x 0 and 20 x 12",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawIcon({0, 0, 20, 0}, kWhite, kIcon);
             r.DrawIcon({0, 0, 20, 12}, kWhite, kIcon);
             r.DrawIcon({0, 0, 12, 20}, kWhite, kIcon);
           },
       .batches = {{BatchClass::Icons, 0, 2, kNoTexture}},
       .skipped = 1,
       .check =
           [](Built& b) {
             // Instance 0 is the second icon, as the first has a shorter side of 0 and gave none.
             // An icon is a square of its box's shorter side.
             const UiInstance& icon = b.frame.instances[0];
             EXPECT_EQ(AtlasPixels(icon), 12);
             EXPECT_EQ(icon.width, 12);
             EXPECT_EQ(icon.x, 4);  // centred: (20 - 12) / 2
             EXPECT_EQ(icon.y, 0);
             EXPECT_EQ(icon.param0, 0.0f);
             EXPECT_EQ(icon.shader_kind, 4u);
             // The tall box of 12 x 20 leaves 8 units of height, half of them above the icon, and
             // none of the width.
             EXPECT_EQ(b.frame.instances[1].x, 0);
             EXPECT_EQ(b.frame.instances[1].y, 4);
           }},
      {.name = "raster scales 3, 8, 0.25 and a singular transform",
       .record =
           [](PrimitiveRecorder& r) {
             // The raster scale is the square root of the determinant's size, taken to the nearest
             // eighth and then held within 0.25 to 8. {1, 2, 2, 4} gives 1 x 4 - 2 x 2 = 0, from
             // which no scale can be read, so 1 is used. {-2, 0, 0, 2} gives -4, whose size has
             // the root 2.
             const Transform transforms[] = {{2, 0, 0, 2, 0, 0},      {10, 0, 0, 10, 0, 0}, {0.1f, 0, 0, 0.1f, 0, 0},
                                             {1, 2, 2, 4, 0, 0},      {-2, 0, 0, 2, 0, 0},  {1.2f, 0, 0, 1.2f, 0, 0}};
             for (const Transform& t : transforms) {
               r.PushTransform(t);
               r.DrawIcon({0, 0, 12, 12}, kWhite, kIcon);
               r.PopTransform();
             }
           },
       .scale = 1.5f,
       .batches = {{BatchClass::Icons, 0, 6, kNoTexture}},
       .check =
           [](Built& b) {
             EXPECT_EQ(AtlasPixels(b.frame.instances[0]), 36);  // 1.5 x 2
             EXPECT_EQ(AtlasPixels(b.frame.instances[1]), 144);  // 1.5 x 8 (10 clamped)
             EXPECT_EQ(AtlasPixels(b.frame.instances[2]), 5);  // 1.5 x 0.25 (0.125 clamped): 4.5 rounds up
             EXPECT_EQ(AtlasPixels(b.frame.instances[3]), 18);  // the frame scale alone
             EXPECT_EQ(AtlasPixels(b.frame.instances[4]), 36);  // a mirror keeps the size
             // 12 x 1.5 x 1.25 = 22.5 rounds up to 23. Without the step to eighths it would be 12
             // x 1.8 = 21.6 and so 22, which is how this line tells the two apart.
             EXPECT_EQ(AtlasPixels(b.frame.instances[5]), 23);  // 1.5 x 1.25 (1.2 in eighths)
             // Index 0 is there before any push, so the second pushed transform is number 2 and
             // six pushes make seven entries. The transform goes on as it was given: m11 stays 10
             // although the coverage was rasterised for 8.
             EXPECT_EQ(b.frame.instances[1].transform_index, 2u);
             ASSERT_EQ(b.frame.transforms.size(), 7u);
             EXPECT_EQ(b.frame.transforms[2].m11, 10);
           }},
      {.name = "snapping to half pixels at scale 2",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawIcon({6.3f, 10.2f, 20, 12}, kWhite, kIcon);
             r.DrawIcon({6.3f, 10.3f, 20, 12}, kWhite, kIcon);
           },
       .scale = 2,
       .batches = {{BatchClass::Icons, 0, 2, kNoTexture}},
       .check =
           [](Built& b) {
             // A position is scaled, rounded to a whole pixel and divided back: 10.3 x 2 = 20.6
             // becomes 21 and so 10.5, while 10.2 x 2 = 20.4 becomes 20 and so 10. The 4 is the
             // centring of a 12-unit icon in a width of 20.
             EXPECT_EQ(b.frame.instances[0].x, 10.5f);  // 6.3 + 4 = 10.3
             EXPECT_EQ(b.frame.instances[0].y, 10.0f);  // 10.2
             EXPECT_EQ(b.frame.instances[1].y, 10.5f);  // 10.3
           }},
      {.name = "centred, end-aligned and bottom-aligned text, left to right",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawGlyphRun(kBox, kWhite, L"abcd", 10, 1,
                            HorizontalAlignFlags(TextAlign::Centre) | VerticalAlignFlags(TextAlign::Centre));
             r.DrawGlyphRun(kBox, kWhite, L"abcd", 10, 1,
                            HorizontalAlignFlags(TextAlign::End) | VerticalAlignFlags(TextAlign::End));
             r.DrawGlyphRun(kBox, kWhite, L"abcd", 10, 1, 0);
           },
       .batches = {{BatchClass::Text, 0, 3, kNoTexture}},
       .check =
           [](Built& b) {
             // Each quad's corner: the whole pixel of its layout origin plus
             // the offset of coverage rasterised at the origin's phase.
             const AtlasPlacement p = b.PlacementOf(0, 1);
             // Four characters of 0.6 x 10 = 6 units each. The 38 used below is (100 - 24) / 2, so
             // a face of another width has to stop here, before it confuses the position checks.
             ASSERT_NEAR(p.advance, 24, 0.01f);
             const float centre = (20 - p.line_height) / 2, bottom = 20 - p.line_height;
             const AtlasPlacement centred = b.PlacementAt(0, 1, 38, centre);
             EXPECT_EQ(b.frame.instances[0].x, 38 + centred.offset_x);
             EXPECT_EQ(b.frame.instances[0].y, std::floor(centre) + centred.offset_y);
             // Computed from the advance and not written as 76: an advance a hair above 24 puts
             // the origin just under 76, which changes both the whole pixel and the phase.
             const AtlasPlacement ended = b.PlacementAt(1, 1, 100 - p.advance, bottom);
             EXPECT_EQ(b.frame.instances[1].x, std::floor(100 - p.advance) + ended.offset_x);
             EXPECT_EQ(b.frame.instances[1].y, std::floor(bottom) + ended.offset_y);
             EXPECT_EQ(b.frame.instances[2].x, b.PlacementAt(2, 1, 0, 0).offset_x);
             EXPECT_EQ(b.frame.instances[0].width, centred.width);
             EXPECT_EQ(b.frame.instances[0].height, centred.height);  // the coverage's, not the box's 20
             for (const UiInstance& text : b.frame.instances) EXPECT_EQ(text.param1, 1.0f);  // texel for pixel
           }},
      {.name = "text under a scale and a move lands on whole pixels at its exact size",
       .record =
           [](PrimitiveRecorder& r) {
             r.PushTransform({14.0f / 9.0f, 0, 0, 14.0f / 9.0f, 3.25f, 7.6f});
             r.DrawGlyphRun({9, 18, 90, 18}, kWhite, L"TEST", 16, 1, 0);
             r.PopTransform();
             r.PushTransform({1, 0.5f, 0, 1, 0, 0});  // a skew: sampled, in eighths
             r.DrawGlyphRun({9, 18, 90, 18}, kWhite, L"TEST", 16, 1, 0);
             r.PopTransform();
           },
       .scale = 1.25f,
       .batches = {{BatchClass::Text, 0, 2, kNoTexture}},
       .check =
           [](Built& b) {
             const UiInstance& upright = b.frame.instances[0];
             // About 1.944, used as it is. In eighths 14 / 9 would become 1.5 and the product
             // 1.875, a visibly different size.
             const float s = 1.25f * 14.0f / 9.0f;
             // The transform comes first and the frame scale after it: x is 1.25 x (14 + 3.25) =
             // 21.5625 and y is about 1.25 x (28 + 7.6) = 44.5. The whole pixels 21 and 44 place
             // the quad and the fractions choose the coverage.
             const AtlasPlacement exact = b.PlacementAt(0, s, 1.25f * (14.0f / 9.0f * 9 + 3.25f),
                                                        1.25f * (14.0f / 9.0f * 18 + 7.6f));
             ASSERT_TRUE(exact.valid);
             EXPECT_EQ(AtlasPixels(upright), std::round(exact.width * s));  // no eighths
             // An instance's corner is stored before its transform, so it is carried forward to
             // device pixels here. The tolerance below covers the rounding on the way there and
             // back.
             const float px = 1.25f * (14.0f / 9.0f * upright.x + 3.25f);
             const float py = 1.25f * (14.0f / 9.0f * upright.y + 7.6f);
             // The origin's whole device pixel plus the coverage's offset.
             EXPECT_NEAR(px, std::floor(1.25f * (14.0f / 9.0f * 9 + 3.25f)) + std::round(exact.offset_x * s), 1e-3f);
             EXPECT_NEAR(py, std::floor(1.25f * (14.0f / 9.0f * 18 + 7.6f)) + std::round(exact.offset_y * s), 1e-3f);
             EXPECT_EQ(upright.param1, 1.0f);
             // param1 is 1 for text placed texel for pixel and 0 for text that is sampled. The
             // skew has determinant 1 x 1 - 0.5 x 0 = 1, so its coverage is made at the frame
             // scale.
             EXPECT_EQ(b.frame.instances[1].param1, 0.0f);
             EXPECT_EQ(b.PlacementOf(1, 1.25f).width, b.frame.instances[1].width);  // the frame scale alone
           }},
      {.name = "text under an uneven, a too large or a too small scale, a skew across or an endless move is sampled",
       .record =
           [](PrimitiveRecorder& r) {
             // Texel for pixel needs one scale on both axes, within the raster limits, no skew and
             // a finite move. Here 2 by 3 is uneven, 10 is above 8, 0.24 lies just under 0.25, the
             // fourth leans, and the last two have no whole pixel to land on, once for each axis.
             const Transform transforms[] = {{2, 0, 0, 3, 0, 0},
                                             {10, 0, 0, 10, 0, 0},
                                             {0.24f, 0, 0, 0.24f, 0, 0},
                                             {1, 0, 0.5f, 1, 0, 0},
                                             {1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0},
                                             {1, 0, 0, 1, 0, std::numeric_limits<float>::infinity()}};
             for (const Transform& t : transforms) {
               r.PushTransform(t);
               // Only the 0.24 transform has m11 below 1. Size 40 comes out at 9.6 pixels under
               // it, where size 10 would shrink to 2.4.
               r.DrawGlyphRun(kBox, kWhite, L"abcd", t.m11 < 1 ? 40.0f : 10.0f, 1, 0);
               r.PopTransform();
             }
           },
       .batches = {{BatchClass::Text, 0, 6, kNoTexture}},
       .check =
           [](Built& b) {
             for (const UiInstance& text : b.frame.instances) EXPECT_EQ(text.param1, 0.0f);
             // Rasterised at sqrt(6) in eighths (2.5) and placed on that grid.
             const AtlasPlacement p = b.PlacementOf(0, 2.5f);
             const UiInstance& uneven = b.frame.instances[0];
             EXPECT_EQ(uneven.extra0, p.left);
             EXPECT_EQ(uneven.extra2, p.right);
             EXPECT_EQ(uneven.x, std::roundf(2.5f * p.offset_x) / 2.5f);
             EXPECT_EQ(uneven.y, std::roundf(2.5f * p.offset_y) / 2.5f);
           }},
      {.name = "start and end swap in a right-to-left locale",
       .record =
           [](PrimitiveRecorder& r) {
             r.DrawGlyphRun(kBox, kWhite, L"abcd", 10, 1, HorizontalAlignFlags(TextAlign::End));
             r.DrawGlyphRun(kBox, kWhite, L"abcd", 10, 1, 0);
           },
       .locale = TextDirection::RightToLeft,
       .batches = {{BatchClass::Text, 0, 2, kNoTexture}},
       .check =
           [](Built& b) {
             // Both runs have the same text, size and scale, so one placement serves both checks.
             // End is the left side here, so the first text starts at 0, and flags of 0 mean the
             // right side, 100 - 24 = 76.
             const AtlasPlacement p = b.PlacementOf(1, 1);
             EXPECT_EQ(b.frame.instances[0].x, std::roundf(p.offset_x));
             EXPECT_EQ(b.frame.instances[1].x, std::roundf(76 + p.offset_x));
           }},
      {.name = "rounded stroke width from the fixed-point aux, and a pattern",
       .record =
           [](PrimitiveRecorder& r) {
             // aux is fixed point with 256 to the unit: 384 / 256 = 1.5. It counts as a stroke
             // width only with kRecordStroke set, so the next record, equal but for the flag, must
             // get 0.
             r.PushRecord({.kind = PrimitiveKind::RoundedRect, .flags = kRecordStroke, .geometry = {1, 2, 30, 40},
                           .color = kWhite, .aux = 384, .param = 4});
             r.PushRecord({.kind = PrimitiveKind::RoundedRect, .geometry = {1, 2, 30, 40}, .color = kWhite, .aux = 384,
                           .param = 4});
             r.FillRoundedRectGradient({1, 2, 30, 40}, 6, kWhite, 0x80FF0000u,
                                       PrimitiveRecorder::GradientDirection::Vertical);
             r.FillPattern({0, 0, 8, 8}, kWhite, 3, 2.5f);
           },
       .batches = {{BatchClass::RoundedShapes, 0, 3, kNoTexture}, {BatchClass::Shapes, 3, 1, kNoTexture}},
       .check =
           [](Built& b) {
             EXPECT_EQ(b.frame.instances[0].shader_kind, 1u);
             EXPECT_EQ(b.frame.instances[0].param0, 4);
             EXPECT_EQ(b.frame.instances[0].param1, 1.5f);
             EXPECT_EQ(b.frame.instances[1].param1, 0.0f);
             const UiInstance& gradient = b.frame.instances[2];
             // Kind 8 sits in one batch with the two records of kind 1: batches follow the class,
             // not the shader kind. extra0 and extra3 below are the red and the alpha of the
             // gradient's second colour.
             EXPECT_EQ(gradient.shader_kind, 8u);
             EXPECT_EQ(gradient.param0, 6);
             EXPECT_EQ(gradient.param1, 0.0f);  // vertical
             EXPECT_EQ(gradient.extra0, 1.0f);
             EXPECT_EQ(gradient.extra3, 128.0f / 255.0f);
             EXPECT_EQ(b.frame.instances[3].shader_kind, 7u);
             // The arguments change places: the fourth, 2.5, goes to param0 and the third, 3, to
             // param1.
             EXPECT_EQ(b.frame.instances[3].param0, 2.5f);
             EXPECT_EQ(b.frame.instances[3].param1, 3.0f);
           }},
      {.name = "a triangle, and fills that carry a param",
       .record =
           [](PrimitiveRecorder& r) {
             r.PushTransform({1, 0, 0, 1, 5, 5});
             r.FillTriangle({1, 2}, {10, 3}, {4, 10}, kWhite, 5);
             r.PopTransform();
             r.PushRecord({.kind = PrimitiveKind::Rect, .geometry = {0, 0, 4, 4}, .color = kWhite, .param = 3});
             r.FillCircle({5, 5}, 3, kWhite);
             r.PushRecord({.kind = PrimitiveKind::Line, .geometry = {0, 0, 4, 4}, .color = kWhite, .param = 3});
           },
       .batches = {{BatchClass::Shapes, 0, 4, kNoTexture}},
       .check =
           [](Built& b) {
             const UiInstance& triangle = b.frame.instances[0];
             EXPECT_EQ(triangle.shader_kind, 6u);
             // For a triangle the geometry holds two corners, not a corner and a size: width and
             // height are the second corner, 10 and 3, and extra0 and extra1 the third. The
             // corners stay as given, and the move by 5 is left to transform 1.
             EXPECT_EQ(triangle.x, 1);
             EXPECT_EQ(triangle.y, 2);
             EXPECT_EQ(triangle.width, 10);
             EXPECT_EQ(triangle.height, 3);
             EXPECT_EQ(triangle.extra0, 4);
             EXPECT_EQ(triangle.extra1, 10);
             EXPECT_EQ(triangle.extra2, 5);
             EXPECT_EQ(triangle.transform_index, 1u);
             EXPECT_EQ(b.frame.instances[1].param1, 0);
             const UiInstance& circle = b.frame.instances[2];
             EXPECT_EQ(circle.shader_kind, 2u);
             EXPECT_EQ(circle.param0, 3);
             EXPECT_EQ(circle.param1, 0);
             const UiInstance& line = b.frame.instances[3];
             EXPECT_EQ(line.shader_kind, 3u);
             EXPECT_EQ(line.param1, 0);  // only a stroke has a width
           }},
      {.name = "text is clipped at its own box's sides",
       .record =
           [](PrimitiveRecorder& r) {
             r.PushClip({0, 5, 500, 500});
             r.DrawGlyphRun({100, 10, 200, 20}, kWhite, L"Save", 10, 1, 0);
             r.FillRect({100, 10, 200, 20}, kWhite);
             r.PushTransform({1, 0, 0.5f, 1, 0, 0});  // x' = x + y / 2
             r.DrawGlyphRun({100, 10, 200, 20}, kWhite, L"Save", 10, 1, 0);
             r.PopTransform();
             r.PushTransform({1, 0, -0.5f, 1, 0, 0});  // x' = x - y / 2
             r.DrawGlyphRun({100, 10, 200, 20}, kWhite, L"Save", 10, 1, 0);
             r.PopTransform();
             r.PopClip();
           },
       .batches = {{BatchClass::Text, 0, 1, kNoTexture},
                   {BatchClass::Shapes, 1, 1, kNoTexture},
                   {BatchClass::Text, 2, 2, kNoTexture}},
       .check =
           [](Built& b) {
             const UiInstance& text = b.frame.instances[0];
             // Left and right come from the box, 100 to 100 + 200. Top and bottom come from the
             // pushed clip, 5 to 5 + 500, so the box's own height cuts nothing. The plain
             // rectangle after it keeps the pushed clip on all four sides.
             EXPECT_EQ(text.clip_left, 100);
             EXPECT_EQ(text.clip_top, 5);
             EXPECT_EQ(text.clip_right, 300);
             EXPECT_EQ(text.clip_bottom, 505);
             const UiInstance& rect = b.frame.instances[1];
             EXPECT_EQ(rect.clip_left, 0);
             EXPECT_EQ(rect.clip_top, 5);
             EXPECT_EQ(rect.clip_right, 500);
             EXPECT_EQ(rect.clip_bottom, 505);
             const UiInstance& skewed = b.frame.instances[2];
             // The clip is the transformed box's reach in x. With y from 10 to 30 the lean adds 5
             // to 15, so the left side is 100 + 5 and the right 300 + 15. Leaning back takes 5 to
             // 15 away: 100 - 15 = 85 and 300 - 5 = 295.
             EXPECT_EQ(skewed.clip_left, 105);
             EXPECT_EQ(skewed.clip_right, 315);
             const UiInstance& back = b.frame.instances[3];  // the box's lower left corner lies leftmost
             EXPECT_EQ(back.clip_left, 85);
             EXPECT_EQ(back.clip_right, 295);
           }},
      {.name = "clip and transform indices that a reset left out of range",
       .record =
           [](PrimitiveRecorder& r) {
             r.PushClip({0, 0, 50, 50});
             r.PushTransform({2, 0, 0, 2, 0, 0});
             r.FillRect({1, 1, 5, 5}, kWhite);
             r.DrawGlyphRun(kBox, kWhite, L"Save", 10, 1, 0);
             // The reset ends the clip and transform tables, but both records stay and still hold
             // their old indices. The builder must answer with transform 0 and an empty clip
             // instead of reading past the end, and the text's own box must not widen that clip.
             r.Reset();
           },
       .batches = {{BatchClass::Shapes, 0, 1, kNoTexture}, {BatchClass::Text, 1, 1, kNoTexture}},
       .check =
           [](Built& b) {
             for (const UiInstance& instance : b.frame.instances) {
               EXPECT_EQ(instance.transform_index, 0u);
               EXPECT_EQ(instance.clip_left, 0);
               EXPECT_EQ(instance.clip_top, 0);
               EXPECT_EQ(instance.clip_right, 0);
               EXPECT_EQ(instance.clip_bottom, 0);
             }
           }},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each row, so that cache counts, stale entries and run numbers come from the row's
    // own calls.
    GlyphAtlas atlas;
    Built b;
    b.atlas = c.atlas == Atlas::With ? &atlas : nullptr;
    c.record(b.recorder);
    // Has to stand between recording and building: a recorder without its runs gives a frame that
    // is not built, as the next test shows.
    b.recorder.BuildBatches();
    // Set before the build and kept until after the check, so that the placement helpers shape
    // text under the locale the builder had.
    SetTextLocale(c.locale == TextDirection::RightToLeft ? L"he-IL" : L"", c.locale);
    GpuUiRenderer::BuildFrameBatches(b.frame, b.recorder, b.atlas, c.scale);
    EXPECT_TRUE(b.frame.built);
    std::vector<Batch> batches;
    for (const UiBatch& batch : b.frame.batches) {
      batches.push_back({batch.batch_class, batch.first_instance, batch.instance_count, batch.texture});
    }
    // Fatal, because the loop below reads both lists by the same index.
    ASSERT_EQ(batches.size(), c.batches.size());
    for (std::size_t i = 0; i < batches.size(); ++i) {
      EXPECT_EQ(batches[i].batch_class, c.batches[i].batch_class) << i;
      EXPECT_EQ(batches[i].first, c.batches[i].first) << i;
      EXPECT_EQ(batches[i].count, c.batches[i].count) << i;
      EXPECT_EQ(batches[i].texture, c.batches[i].texture) << i;
    }
    EXPECT_EQ(b.frame.skipped, c.skipped);
    // Checks read instances by number, so a frame with fewer instances than expected batches is
    // not handed to them.
    if (c.check && b.frame.instances.size() >= c.batches.size()) c.check(b);
    SetTextLocale(L"", TextDirection::LeftToRight);
  }
}

TEST_F(FrameBuilder, ARecorderWithoutRunsGivesAnEmptyFrame) {
  PrimitiveRecorder recorder;
  recorder.FillRect({0, 0, 4, 4}, kWhite);
  FrameBatches frame;
  // The frame is filled with leftovers first: a refused build must empty a reused frame, not leave
  // the last content to be drawn again.
  frame.skipped = 5;
  frame.built = true;
  frame.instances.resize(3);
  frame.color_matrices.resize(2);
  GpuUiRenderer::BuildFrameBatches(frame, recorder, nullptr, 1);
  EXPECT_FALSE(frame.built);
  EXPECT_TRUE(frame.instances.empty());
  EXPECT_TRUE(frame.color_matrices.empty());
  EXPECT_EQ(frame.skipped, 0u);
}

TEST_F(FrameBuilder, BuildingAgainKeepsTheCapacities) {
  PrimitiveRecorder recorder;
  ColorMatrix matrix;
  matrix.m[0] = 0.5f;
  for (int i = 0; i < 50; ++i) {
    // The three kinds take turns, so no two neighbours share a class and each of the 150 instances
    // needs a batch of its own, which makes the batch list grow as well.
    recorder.FillRect({float(i), 0, 4, 4}, kWhite);
    recorder.DrawGlyphRun({float(i), 0, 40, 20}, kWhite, L"row", 10, 1, 0);
    recorder.DrawImageTransformed({0, 0, 4, 4}, {.texture = kTextureA}, &matrix, PrimitiveRecorder::ExtendedRange::No);
  }
  recorder.BuildBatches();
  GlyphAtlas atlas;
  FrameBatches frame;
  GpuUiRenderer::BuildFrameBatches(frame, recorder, &atlas, 1);
  ASSERT_EQ(frame.instances.size(), 150u);
  EXPECT_EQ(frame.color_matrices.size(), recorder.ColorMatrices().size());
  EXPECT_EQ(frame.instances.back().color_matrix_index, recorder.ImageDraws().back().color_matrix);
  const std::size_t capacities[] = {frame.instances.capacity(), frame.batches.capacity(),
                                    frame.transforms.capacity(), frame.color_matrices.capacity()};
  const std::uint64_t version = atlas.Version();
  GpuUiRenderer::BuildFrameBatches(frame, recorder, &atlas, 1);
  const std::size_t again[] = {frame.instances.capacity(), frame.batches.capacity(), frame.transforms.capacity(),
                               frame.color_matrices.capacity()};
  // Equal capacities show that the second build refilled the vectors in place, without allocating
  // for a frame of the same size.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], capacities[i]) << i;
  EXPECT_EQ(frame.instances.size(), 150u);
  EXPECT_EQ(atlas.Version(), version);  // every text hit the atlas
}

}  // namespace
}  // namespace vx::ui::render
