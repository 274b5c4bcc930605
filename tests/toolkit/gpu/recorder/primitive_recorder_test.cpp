// The GPU frame's display list: colour packing, opacity folding, fixed-point
// widths, clip and transform tables with their caps, batching and side tables.
#include "toolkit/gpu/recorder/primitive_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vx::Color;
using vx::Rect;
using vx::ui::Transform;
using vx::ui::render::BatchClass;
using vx::ui::render::PackColor;
using vx::ui::render::PrimitiveKind;
using vx::ui::render::PrimitiveRecorder;

// Checks that drawing calls become flat records with the expected fields, and that the tables
// those records point into stay consistent. Tests push state (clip, transform, opacity), draw,
// then read the record with RecordAt and follow its aux, clip_id or transform_index into a table.
// State is applied when a draw is recorded, so pushes must come first. BuildBatches groups the
// finished records into runs, and a later record makes those runs stale. The last tests put a
// CullingRecorder in front, which passes on state and visible draws and counts the draws it drops.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

TEST(PackColor, ClampsRoundsAndTreatsNaNAsZero) {
  // The packed word holds alpha in the top byte, then red, green and blue. A channel is clamped to
  // 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, or 0x80, while 2 becomes 0xFF and
  // -1 becomes 0.
  const std::pair<Color, std::uint32_t> cases[] = {
      {{1, 0.5f, 0, 1}, 0xFFFF8000u},
      {{2, -1, 0.5f, 0}, 0x00FF0080u},
      {{kNaN, kNaN, 1, kNaN}, 0x000000FFu},
      {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
  };
  for (const auto& [color, packed] : cases) {
    EXPECT_EQ(PackColor(color), packed) << std::hex << packed;
  }
  const Color back = vx::ui::render::UnpackColor(0xCC336699u);
  EXPECT_FLOAT_EQ(back.r, 0.2f);
  EXPECT_FLOAT_EQ(back.a, 0.8f);
}

TEST(PrimitiveRecorder, OpacityFoldsIntoAlphaAndIsClamped) {
  struct Case {
    float opacity;
    float stored;
    std::uint32_t recorded;
  };
  // Opacity is clamped to 0..1 when pushed, and NaN counts as 0. Folding scales only the alpha
  // byte: 0xFF at 0.5 is 127.5, rounded to 0x80, and 0x112233 stays as it was.
  const Case cases[] = {
      {1.0f, 1.0f, 0xFF112233u},  {0.5f, 0.5f, 0x80112233u}, {1.7f, 1.0f, 0xFF112233u},
      {-2.0f, 0.0f, 0x00112233u}, {kNaN, 0.0f, 0x00112233u},
  };
  for (const Case& c : cases) {
    PrimitiveRecorder recorder;
    recorder.PushOpacity(c.opacity);
    EXPECT_EQ(recorder.CurrentOpacity(), c.stored) << c.opacity;
    recorder.FillRect({0, 0, 1, 1}, 0xFF112233u);
    EXPECT_EQ(recorder.RecordAt(0).color, c.recorded) << c.opacity;
  }
}

TEST(PrimitiveRecorder, GradientSecondStopAndImageOpacityCarryTheOpacity) {
  PrimitiveRecorder recorder;
  recorder.PushOpacity(0.5f);
  recorder.FillRoundedRectGradient({0, 0, 4, 4}, 2, 0xFF000000u, 0xFFFFFFFFu,
                                   PrimitiveRecorder::GradientDirection::Horizontal);
  recorder.DrawImage({0, 0, 4, 4}, 7, 0.8f);
  // A gradient keeps its second colour in aux, so the opacity has to be folded into both words;
  // folding only color would leave the far end opaque.
  const auto& gradient = recorder.RecordAt(0);
  EXPECT_EQ(gradient.color, 0x80000000u);
  EXPECT_EQ(gradient.aux, 0x80FFFFFFu);
  EXPECT_EQ(gradient.flags, vx::ui::render::kRecordHorizontalGradient);
  // An image has no colour to fold into, so its opacity goes to param as 0.8 * 0.5 = 0.4, and aux
  // is the index of its ImageDraws entry.
  const auto& image = recorder.RecordAt(1);
  EXPECT_EQ(image.color, 0u);
  EXPECT_FLOAT_EQ(image.param, 0.4f);
  EXPECT_EQ(recorder.ImageDraws()[image.aux].texture, 7u);
}

TEST(PrimitiveRecorder, StrokeWidthsInFixedPoint) {
  // aux holds the width in 1/256 units, rounded: 2.5 * 256 is 640, and 0.3 * 256 = 76.8 gives 77.
  // 300 would give 76800 and is held at 65533; negative and NaN widths become 0.
  const std::pair<float, std::uint32_t> cases[] = {
      {1.0f, 256}, {300.0f, 65533}, {0.0f, 0}, {-3.0f, 0}, {kNaN, 0}, {2.5f, 640}, {0.3f, 77},
  };
  for (const auto& [width, aux] : cases) {
    PrimitiveRecorder recorder;
    recorder.StrokeRoundedRect({0, 0, 10, 10}, 3, 0xFFFFFFFFu, width);
    const auto& r = recorder.RecordAt(0);
    EXPECT_EQ(r.aux, aux) << width;
    EXPECT_EQ(r.flags, vx::ui::render::kRecordStroke);
    EXPECT_EQ(r.param, 3.0f);
  }
}

TEST(PrimitiveRecorder, KindsGetTheirBatchClassAndGeometry) {
  PrimitiveRecorder recorder;
  recorder.FillCircle({10, 20}, 5, 0xFF000000u);
  recorder.DrawLine({1, 2}, {3, 4}, 0xFF000000u, 2);
  recorder.FillPattern({0, 0, 1, 1}, 0xFF000000u, 9, 0);
  recorder.DrawShadow({0, 0, 1, 1}, 4, 0xFF000000u, 1);
  recorder.PushRecord({.kind = static_cast<PrimitiveKind>(12)});
  const auto& circle = recorder.RecordAt(0);
  EXPECT_EQ(circle.batch_class, BatchClass::Shapes);
  EXPECT_EQ(circle.geometry, (std::array<float, 4>{5, 15, 10, 10}));
  EXPECT_EQ(circle.param, 5.0f);
  const auto& line = recorder.RecordAt(1);
  // A line stores its two end points here, not a corner and a size, so code that reads geometry
  // must look at the kind first.
  EXPECT_EQ(line.geometry, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(line.flags, vx::ui::render::kRecordStroke);
  EXPECT_EQ(recorder.RecordAt(2).aux, 9u);
  EXPECT_EQ(recorder.RecordAt(2).param, 1.0f);
  EXPECT_EQ(recorder.RecordAt(3).batch_class, BatchClass::RoundedShapes);
  // The shadow's last argument uses the same 1/256 units as stroke widths, so 1 becomes 256.
  EXPECT_EQ(recorder.RecordAt(3).aux, 256u);
  EXPECT_EQ(recorder.RecordAt(4).batch_class, BatchClass::None);
}

TEST(PrimitiveRecorder, TrianglesDropDegenerateAndKeepEitherWinding) {
  PrimitiveRecorder recorder;
  // Points on one line enclose no area, and a NaN coordinate leaves the area undefined; in both
  // cases neither a record nor a Triangles entry may be left behind.
  recorder.FillTriangle({0, 0}, {1, 1}, {2, 2}, 0xFF000000u, 7);
  recorder.FillTriangle({0, 0}, {kNaN, 1}, {2, 2}, 0xFF000000u, 7);
  EXPECT_TRUE(recorder.Records().empty());
  EXPECT_TRUE(recorder.Triangles().empty());
  recorder.FillTriangle({0, 0}, {4, 0}, {1, 3}, 0xFF000000u, 7);
  recorder.FillTriangle({0, 0}, {1, 3}, {4, 0}, 0xFF000000u, 1);
  ASSERT_EQ(recorder.Triangles().size(), 2u);
  EXPECT_EQ(recorder.RecordAt(1).aux, 1u);
  EXPECT_EQ(recorder.RecordAt(1).geometry, (std::array<float, 4>{0, 0, 4, 3}));
  EXPECT_EQ(recorder.Triangles()[1].edge_mask, 1u);
  recorder.FillTriangle({2, 0}, {4, 1}, {0, 3}, 0xFF000000u, 7);  // the third point leftmost and lowest
  EXPECT_EQ(recorder.RecordAt(2).geometry, (std::array<float, 4>{0, 0, 4, 3}));
  recorder.FillTriangle({0, 0}, {1, 0}, {0, 0.0001f}, 0xFF000000u, 7);  // thin, but not degenerate
  // Twice the area is only 1 * 0.0001 here, so the degenerate test can't use a coarse tolerance.
  EXPECT_EQ(recorder.Triangles().size(), 4u);
  recorder.FillTriangle({0, 3}, {2, 2}, {4, 0}, 0xFF000000u, 7);  // the third point rightmost and highest
  EXPECT_EQ(recorder.RecordAt(4).geometry, (std::array<float, 4>{0, 0, 4, 3}));
}

TEST(PrimitiveRecorder, ClipsIntersectSnapToBoundsAndDeduplicate) {
  PrimitiveRecorder recorder;
  recorder.PushClip({10, 10, 100, 100});
  EXPECT_EQ(recorder.CurrentClipId(), 1);
  recorder.PushClip({10, 10, 100, 100});  // equal to the current clip
  EXPECT_EQ(recorder.CurrentClipId(), 1);
  EXPECT_EQ(recorder.ClipRects().size(), 2u);
  recorder.PushClip({0, 20, 50, 50});  // cut on the left
  // x runs from max(0, 10) = 10 to min(50, 110) = 50, so the width is 40; y runs 20..70 and is not
  // cut.
  ExpectRect(recorder.ClipRects().back(), 10, 20, 40, 50);
  recorder.PopClip();
  recorder.PushClip({10, 10, 50, 50});  // the same corner, smaller
  ExpectRect(recorder.ClipRects().back(), 10, 10, 50, 50);
  recorder.PopClip();
  recorder.PushClip({500, 500, 10, 10});  // disjoint
  // With no overlap the size is held at 0 instead of going negative; the corner is the larger left
  // and top, max(10, 500) = 500.
  ExpectRect(recorder.ClipRects().back(), 500, 500, 0, 0);
  for (int i = 0; i < 3; ++i) recorder.PopClip();
  EXPECT_EQ(recorder.CurrentClipId(), 0);

  // Under a 45-degree rotation about the origin, moved right by 60, a 10x10
  // square spans x 60-10s..60+10s and y 0..20s (s = sqrt(1/2)); the clip
  // pushed before it cuts y at 5.
  recorder.PushClip({0, 5, 100, 100});
  const float s = std::sqrt(0.5f);
  recorder.PushTransform({.m11 = s, .m12 = s, .m21 = -s, .m22 = s, .dx = 60, .dy = 0});
  recorder.PushClip({0, 0, 10, 10});
  // The entry is the upright box around the turned square, roughly x 52.93, y 5, width 14.14,
  // height 9.14, so it covers more than the square itself.
  ExpectRect(recorder.ClipRects().back(), 60 - 10 * s, 5, 20 * s, 20 * s - 5);
  recorder.FillRect({0, 0, 1, 1}, 0xFF000000u);
  EXPECT_EQ(recorder.RecordAt(0).clip_id, recorder.ClipRects().size() - 1);
  EXPECT_EQ(recorder.RecordAt(0).transform_index, 1);
  // A pushed transform replaces the current one and is not multiplied with it: y maps to 100 - y,
  // so 0..10 becomes 90..100, with no trace of the rotation.
  recorder.PushTransform({.m11 = 1, .m22 = -1, .dy = 100});  // a flip: the first corner is the lowest
  ExpectRect(recorder.TransformedBounds({0, 0, 10, 10}), 0, 90, 10, 10);
}

TEST(PrimitiveRecorder, PopsOnFreshStacksKeepTheBase) {
  PrimitiveRecorder recorder;
  recorder.PopClip();
  recorder.PopTransform();
  recorder.PopOpacity();
  // The bottom entry of each stack can't be popped, so an unmatched pop still leaves a current
  // clip, transform and opacity.
  EXPECT_EQ(recorder.ClipDepth(), 1u);
  EXPECT_EQ(recorder.TransformDepth(), 1u);
  EXPECT_EQ(recorder.OpacityDepth(), 1u);
  EXPECT_EQ(recorder.CurrentOpacity(), 1.0f);
  ExpectRect(recorder.ClipRects()[0], -10000000, -10000000, 20000000, 20000000);
  EXPECT_TRUE(recorder.TransformAt(0).IsIdentity());
}

TEST(PrimitiveRecorder, TablesStopAt65535Entries) {
  PrimitiveRecorder recorder;
  for (int i = 1; i <= 65534; ++i) {
    recorder.PushTransform({.dx = static_cast<float>(i)});
    // Each clip is one unit narrower than the last, so none equals the current clip and each one
    // takes an entry; the width ends at 34466 and never reaches 0.
    recorder.PushClip({0, 0, 100000.0f - static_cast<float>(i), 1});
  }
  EXPECT_EQ(recorder.Transforms().size(), 65535u);
  EXPECT_EQ(recorder.ClipRects().size(), 65535u);
  EXPECT_EQ(recorder.CurrentTransformIndex(), 65534);
  // With the tables full, a push adds no entry and the current index stays, but the transform
  // stack still grows (1 + 65534 + 1 = 65536), so pushes and pops stay paired.
  recorder.PushTransform({.dx = -1});
  recorder.PushClip({0, 0, 1, 1});
  EXPECT_EQ(recorder.Transforms().size(), 65535u);
  EXPECT_EQ(recorder.ClipRects().size(), 65535u);
  EXPECT_EQ(recorder.CurrentTransformIndex(), 65534);
  EXPECT_EQ(recorder.CurrentClipId(), 65534);
  EXPECT_EQ(recorder.TransformDepth(), 65536u);
}

TEST(PrimitiveRecorder, BuildBatchesFollowsPaintingOrder) {
  PrimitiveRecorder recorder;
  recorder.BuildBatches();
  EXPECT_TRUE(recorder.BatchesBuilt());
  EXPECT_TRUE(recorder.BatchRuns().empty());

  // Neighbours of one class share a run. Circle has the class of Rect and Line, but Text lies
  // between them, and joining them across it would change what paints over what.
  const PrimitiveKind kinds[] = {PrimitiveKind::Rect,        PrimitiveKind::Line,
                                 PrimitiveKind::Text,        PrimitiveKind::Circle,
                                 PrimitiveKind::RoundedRect, PrimitiveKind::Glow};
  for (PrimitiveKind kind : kinds) recorder.PushRecord({.kind = kind});
  EXPECT_FALSE(recorder.BatchesBuilt());
  recorder.BuildBatches();
  struct Run {
    BatchClass c;
    std::uint32_t first, count;
  };
  const Run expected[] = {{BatchClass::Shapes, 0, 2},
                          {BatchClass::Text, 2, 1},
                          {BatchClass::Shapes, 3, 1},
                          {BatchClass::RoundedShapes, 4, 2}};
  ASSERT_EQ(recorder.BatchRuns().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(recorder.BatchRuns()[i].batch_class, expected[i].c) << i;
    EXPECT_EQ(recorder.BatchRuns()[i].first, expected[i].first) << i;
    EXPECT_EQ(recorder.BatchRuns()[i].count, expected[i].count) << i;
  }
  recorder.FillRect({0, 0, 1, 1}, 0);
  EXPECT_FALSE(recorder.BatchesBuilt());
  // A second build starts afresh: the runs of the first are replaced.
  recorder.BuildBatches();
  ASSERT_EQ(recorder.BatchRuns().size(), std::size(expected) + 1);
  EXPECT_EQ(recorder.BatchRuns().back().batch_class, BatchClass::Shapes);
  EXPECT_EQ(recorder.BatchRuns().back().first, 6u);
}

TEST(PrimitiveRecorder, TextSpansAndIconDataAreBounded) {
  PrimitiveRecorder recorder;
  recorder.DrawGlyphRun({0, 0, 50, 10}, 0xFF000000u, L"Hello", 12, 1, vx::ui::kTextRunBold);
  const auto& run = recorder.TextRuns()[0];
  EXPECT_EQ(recorder.TextSpan(run), L"Hello");
  EXPECT_EQ(run.font, 1);
  EXPECT_EQ(recorder.RecordAt(0).kind, PrimitiveKind::Text);

  // A span of length 0 at the very end is valid and points there, while one that leaves the buffer
  // gives a null pointer. The address is taken after the draw, as adding text may move the buffer.
  const wchar_t* end = recorder.TextBuffer().data() + 5;
  const std::wstring_view at_end = recorder.TextSpan({.first = 5, .count = 0});
  EXPECT_EQ(at_end.data(), end);
  EXPECT_EQ(at_end.size(), 0u);
  const std::wstring_view past = recorder.TextSpan({.first = 5, .count = 1});
  EXPECT_EQ(past.data(), nullptr);
  // In 32 bits 2 + 0xFFFFFFFF wraps to 1, which would look in range, so the bounds check must not
  // rely on that sum.
  EXPECT_EQ(recorder.TextSpan({.first = 2, .count = 0xFFFFFFFFu}).data(), nullptr);
  EXPECT_EQ(recorder.TextSpan({.first = 9, .count = 0}).data(), nullptr);

  recorder.DrawIcon({0, 0, 16, 16}, 0xFF000000u, "<svg/>");
  recorder.DrawIcon({0, 0, 16, 16}, 0xFF000000u, "<svg/>");
  ASSERT_EQ(recorder.IconEntries().size(), 2u);
  EXPECT_EQ(recorder.IconEntries()[1].offset, 6u);
  EXPECT_EQ(recorder.RecordAt(2).aux, 1u);
  EXPECT_EQ(recorder.IconData(recorder.IconEntries()[1]), "<svg/>");
  // The two icons fill 12 bytes, as equal icons are not shared: 10 + 3 ends at 13, and 20 starts
  // past the end, so even a size of 0 is refused.
  EXPECT_EQ(recorder.IconData({.offset = 10, .size = 3}).data(), nullptr);
  EXPECT_EQ(recorder.IconData({.offset = 20, .size = 0}).data(), nullptr);
}

TEST(PrimitiveRecorder, ColorMatricesStartWithTheIdentity) {
  PrimitiveRecorder recorder;
  vx::ui::render::ColorMatrix grey;
  grey.m.fill(0.25f);
  recorder.DrawImageTransformed({0, 0, 8, 8}, {.texture = 3, .opacity = 1}, &grey,
                                PrimitiveRecorder::ExtendedRange::Yes);
  recorder.DrawImage({0, 0, 8, 8}, 3, 1);
  // The identity sits at entry 0 ahead of the first real matrix, so index 0 leaves colours
  // unchanged; grey gets 1, and DrawImage, which takes no matrix, uses 0.
  ASSERT_EQ(recorder.ColorMatrices().size(), 2u);
  EXPECT_EQ(recorder.ColorMatrices()[0].m, vx::ui::render::ColorMatrix{}.m);
  EXPECT_EQ(recorder.ColorMatrices()[1].m, grey.m);
  EXPECT_EQ(recorder.ImageDraws()[0].color_matrix, 1u);
  EXPECT_EQ(recorder.ImageDraws()[0].extended_range, 1);
  EXPECT_EQ(recorder.ImageDraws()[1].color_matrix, 0u);
  EXPECT_EQ(recorder.ImageDraws()[1].extended_range, 0);
}

TEST(PrimitiveRecorder, ClearForReuseEmptiesAndReseeds) {
  PrimitiveRecorder recorder;
  recorder.PushTransform({.dx = 5});
  recorder.PushClip({0, 0, 5, 5});
  recorder.PushOpacity(0.5f);
  recorder.DrawGlyphRun({0, 0, 1, 1}, 0, L"x", 10, 0, 0);
  recorder.DrawIcon({0, 0, 1, 1}, 0, "<svg/>");
  recorder.FillTriangle({0, 0}, {4, 0}, {0, 4}, 0, 7);
  const vx::ui::render::ColorMatrix matrix;
  recorder.DrawImageTransformed({0, 0, 8, 8}, {.texture = 3, .opacity = 1}, &matrix,
                                PrimitiveRecorder::ExtendedRange::No);
  recorder.unsupported_commands = 3;
  recorder.BuildBatches();
  recorder.ClearForReuse();
  EXPECT_TRUE(recorder.Records().empty());
  EXPECT_TRUE(recorder.BatchRuns().empty());
  EXPECT_TRUE(recorder.TextRuns().empty());
  EXPECT_TRUE(recorder.TextBuffer().empty());
  EXPECT_TRUE(recorder.IconEntries().empty());
  EXPECT_TRUE(recorder.IconBytes().empty());
  EXPECT_TRUE(recorder.Triangles().empty());
  EXPECT_TRUE(recorder.ImageDraws().empty());
  // This table goes back to empty, while the clip and transform tables below keep the one base
  // entry that index 0 refers to.
  EXPECT_TRUE(recorder.ColorMatrices().empty());
  EXPECT_EQ(recorder.unsupported_commands, 0u);
  EXPECT_FALSE(recorder.BatchesBuilt());
  EXPECT_EQ(recorder.ClipRects().size(), 1u);
  EXPECT_EQ(recorder.Transforms().size(), 1u);
  EXPECT_EQ(recorder.CurrentOpacity(), 1.0f);
  EXPECT_EQ(recorder.ClipDepth(), 1u);
  EXPECT_EQ(recorder.TransformDepth(), 1u);
  EXPECT_EQ(recorder.OpacityDepth(), 1u);
}

TEST(PrimitiveRecorder, HashBytesIsFnv1a) {
  EXPECT_EQ(PrimitiveRecorder::HashBytes(""), 0x811C9DC5u);
  EXPECT_EQ(PrimitiveRecorder::HashBytes("a"), 0xE40C292Cu);
  // A raw hash of 0 is returned as 1, so 0 never comes out as a result.
  EXPECT_EQ(PrimitiveRecorder::HashBytes("+!=yG"), 1u);  // hashes to 0
}

TEST(CullingRecorder, DropsWhatCannotBeSeen) {
  PrimitiveRecorder recorder;
  vx::ui::render::CullingRecorder culling(&recorder, 0);
  culling.PushClip({0, 0, 100, 100});
  culling.FillRect({0, 0, 0, 10}, {1, 1, 1, 1});          // empty
  culling.FillRect({50, 50, 0, 10}, {1, 1, 1, 1});        // no width, inside the clip
  culling.FillRect({50, 50, 10, 0}, {1, 1, 1, 1});        // no height, inside the clip
  // The clip covers 0..100, and touching it is not overlap: this rectangle starts exactly at 100
  // and the next one ends exactly at 0.
  culling.FillRect({100, 0, 10, 10}, {1, 1, 1, 1});       // right of the clip
  culling.FillRect({-10, 0, 10, 10}, {1, 1, 1, 1});       // left of the clip
  culling.DrawLine({50, 50}, {60, 50}, {1, 0, 0, 1}, 1);  // kept: height is the width
  culling.FillRect({99, 99, 5, 5}, {0, 0, 1, 1});         // kept
  EXPECT_EQ(culling.CulledCount(), 5u);
  ASSERT_EQ(recorder.Records().size(), 2u);
  EXPECT_EQ(recorder.RecordAt(0).color, 0xFFFF0000u);
  culling.PushOpacity(0.5f);
  culling.PushOpacity(0.5f);
  EXPECT_EQ(recorder.CurrentOpacity(), 0.25f);
  culling.PushOpacity(0);
  // The image lies inside the clip, so it is the opacity of 0 that drops it.
  culling.DrawImage({10, 10, 5, 5}, 1, 1);
  EXPECT_EQ(culling.CulledCount(), 6u);
  culling.ResetCulledCount();
  EXPECT_EQ(culling.CulledCount(), 0u);
}

TEST(CullingRecorder, EveryDrawIsTestedAgainstTheClip) {
  using Draw = void (*)(vx::ui::render::CullingRecorder&);
  // Static, so the lambdas below can use it without a capture; a lambda with a capture doesn't
  // convert to the plain function pointer in Draw.
  static constexpr vx::Color kRed{1, 0, 0, 1};
  struct Case {
    const char* name;
    Draw draw;
    bool kept;
  };
  // The line drawn leftwards spans x 50..150 and must be kept; taking its start point 150 as the
  // left edge would wrongly drop it. The vertical line is 0 wide and is kept through its line
  // width.
  const Case cases[] = {
      {"below", [](auto& c) { c.FillRect({0, 100, 10, 10}, kRed); }, false},
      {"above", [](auto& c) { c.FillRect({0, -10, 10, 10}, kRed); }, false},
      {"stroke", [](auto& c) { c.StrokeRect({200, 0, 10, 10}, kRed, 1); }, false},
      {"rounded", [](auto& c) { c.FillRoundedRect({200, 0, 10, 10}, 2, kRed); }, false},
      {"icon", [](auto& c) { c.DrawIconIndexed({200, 0, 10, 10}, kRed, 0); }, false},
      {"text", [](auto& c) { c.DrawGlyphRunIndexed({200, 0, 10, 10}, kRed, 0); }, false},
      {"image", [](auto& c) { c.DrawImage({200, 0, 10, 10}, 1, 1); }, false},
      {"line outside", [](auto& c) { c.DrawLine({200, 0}, {210, 0}, kRed, 1); }, false},
      {"line drawn leftwards", [](auto& c) { c.DrawLine({150, 50}, {50, 50}, kRed, 1); }, true},
      {"vertical line", [](auto& c) { c.DrawLine({50, 50}, {50, 60}, kRed, 1); }, true},
      {"after a popped clip",
       [](auto& c) {
         c.PushClip({0, 0, 10, 10});
         c.PopClip();
         // The rectangle at 50 lies outside the popped 10x10 clip, so it is kept only if the outer
         // clip is current again.
         c.FillRect({50, 50, 5, 5}, kRed);
       },
       true},
      {"after a popped opacity",
       [](auto& c) {
         c.PushOpacity(0);
         c.PopOpacity();
         c.FillRect({50, 50, 5, 5}, kRed);
       },
       true},
  };
  for (const Case& c : cases) {
    PrimitiveRecorder recorder;
    vx::ui::render::CullingRecorder culling(&recorder, 0);
    culling.PushClip({0, 0, 100, 100});
    c.draw(culling);
    EXPECT_EQ(recorder.Records().size(), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(culling.CulledCount(), c.kept ? 0u : 1u) << c.name;
  }
}

}  // namespace
