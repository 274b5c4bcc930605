// The drag chip's size and icon, and the marquee's fill and outline, read
// back from an offscreen frame cleared to transparent.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/toolkit/chrome/chrome_test_support.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/chrome/drag_chip.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// BGRA pixels of a 128 x 64 frame painted by `paint`.
struct Frame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  std::uint8_t Alpha(int x, int y) const { return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
  const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Frame Paint(const std::function<void(Renderer&)>& paint) {
  Frame f;
  Renderer r;
  if (!r.AttachOffscreen(128, 64, 96) || !r.BeginFrame()) return f;
  r.Clear({0, 0, 0, 0});
  paint(r);
  if (r.EndFrame(nullptr, nullptr)) r.ReadbackPixels(&f.pixels, &f.width, &f.height);
  return f;
}

using DragChipTest = MonoThemeTest;

TEST_F(DragChipTest, EmptyChipIs72Wide28HighBelowRightOfThePointer) {
  const Frame f = Paint([](Renderer& r) { MakeDragChip(L"", nullptr)(r, {0, 0}); });
  ASSERT_EQ(f.width, 128u);
  EXPECT_GT(f.Alpha(13, 24), 0);  // left edge at 12
  EXPECT_GT(f.Alpha(82, 24), 0);  // right edge at 84
  EXPECT_EQ(f.Alpha(10, 24), 0);  // the 1-DIP outline reaches half a pixel out
  EXPECT_EQ(f.Alpha(86, 24), 0);
  EXPECT_GT(f.Alpha(40, 11), 0);  // top at 10
  EXPECT_EQ(f.Alpha(40, 8), 0);
  EXPECT_GT(f.Alpha(40, 36), 0);  // bottom at 38
  EXPECT_EQ(f.Alpha(40, 40), 0);
}

TEST_F(DragChipTest, LongLabelWidensTheChip) {
  const Frame f = Paint([](Renderer& r) { MakeDragChip(L"Three tracks and a folder", nullptr)(r, {0, 0}); });
  ASSERT_EQ(f.width, 128u);
  EXPECT_GT(f.Alpha(100, 24), 0);
}

TEST_F(DragChipTest, ALabelWidensTheChipByItsWidthPaddingAndIconRoom) {
  static const char* const kDash =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"2\"><path d=\"M5 12h14\"/></svg>";
  for (const char* icon : {static_cast<const char*>(nullptr), kDash}) {
    float label = 0;
    const Frame f = Paint([&](Renderer& r) {
      label = r.MeasureText(L"Two tracks", CurrentTheme().FontSizeSmall, FontBold::No, 1000000.0f, 0, FontItalic::No,
                            Renderer::Literal::No)
                  .width;
      MakeDragChip(L"Two tracks", icon)(r, {0, 0});
    });
    ASSERT_EQ(f.width, 128u);
    ASSERT_GT(label, 52) << "wider than the minimum chip";
    // The chip starts 12 DIPs right of the pointer: padding 10 on each side.
    const int right = static_cast<int>(std::lround(12 + 20 + label + (icon ? 22 : 0)));
    ASSERT_LT(right + 2, 128);
    EXPECT_GT(f.Alpha(right - 2, 24), 0) << (icon ? "icon" : "label only");
    EXPECT_EQ(f.Alpha(right + 2, 24), 0) << (icon ? "icon" : "label only");
  }
}

TEST_F(DragChipTest, IconIsDrawnBeforeTheLabel) {
  static const char* const kPlus =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"2\"><path d=\"M5 12h14\"/><path d=\"M12 5v14\"/></svg>";
  auto differing = [](const Frame& f) {
    int count = 0;
    const std::uint8_t* fill = f.At(30, 12);
    for (int y = 16; y < 32; ++y)
      for (int x = 20; x < 36; ++x)
        for (int c = 0; c < 3; ++c)
          if (f.At(x, y)[c] != fill[c]) {
            ++count;
            break;
          }
    return count;
  };
  const Frame with = Paint([](Renderer& r) { MakeDragChip(L"", kPlus)(r, {0, 0}); });
  const Frame without = Paint([](Renderer& r) { MakeDragChip(L"", nullptr)(r, {0, 0}); });
  ASSERT_EQ(with.width, 128u);
  EXPECT_GT(differing(with), 20);
  EXPECT_EQ(differing(without), 0);
  // The icon makes room: the chip grows by 22 DIPs only past the minimum width.
  EXPECT_EQ(with.Alpha(86, 24), 0);
}

// One pixel of a frame as 0xAARRGGBB (premultiplied), within 2 per channel.
struct ChipProbe {
  int x, y;
  std::uint32_t argb;
};

void ExpectChipProbes(const Frame& f, std::initializer_list<ChipProbe> probes, const char* what) {
  for (const ChipProbe& p : probes) {
    const std::uint8_t* px = f.At(p.x, p.y);
    const int expected[4] = {int(p.argb & 0xFF), int((p.argb >> 8) & 0xFF), int((p.argb >> 16) & 0xFF),
                             int(p.argb >> 24)};
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(px[c], expected[c], 2) << what << " at (" << p.x << ", " << p.y << ") channel " << c;
  }
}

// The icon's look, pinned pixel by pixel: placed in the 18-DIP square 7 DIPs
// in from the chip's left, every plain stroke and fill tinted with the
// secondary text colour, and faded with the opacity around it.
TEST_F(DragChipTest, IconIsTintedPlacedAndFadedAsBefore) {
  static const char* const kCross =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"2\"><path d=\"M5 12h14\"/><path d=\"M12 5v14\"/></svg>";
  static const char* const kDot =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
      "<circle cx=\"12\" cy=\"12\" r=\"7\" fill=\"#123456\"/></svg>";
  const Frame cross = Paint([](Renderer& r) { MakeDragChip(L"", kCross)(r, {0, 0}); });
  const Frame dot = Paint([](Renderer& r) { MakeDragChip(L"", kDot)(r, {0, 0}); });
  const Frame faded = Paint([](Renderer& r) {
    r.PushOpacity(0.5f);
    MakeDragChip(L"", kCross)(r, {0, 0});
    r.PopOpacity();
  });
  ASSERT_EQ(cross.width, 128u);
  ASSERT_EQ(dot.width, 128u);
  ASSERT_EQ(faded.width, 128u);
  // The crossing, an arm, the arms' ends and the chip beside them.
  ExpectChipProbes(cross,
                   {{27, 23, 0xFF879AA5}, {27, 20, 0xFD70808A}, {27, 18, 0xF72C3138}, {22, 23, 0xF72C3138},
                    {25, 20, 0xF515181C}},
                   "cross");
  // The dot's middle in the full tint, its antialiased rim, the chip outside.
  ExpectChipProbes(dot,
                   {{28, 24, 0xFF8EA2AE}, {22, 22, 0xF61D2025}, {23, 21, 0xFC67757E}, {27, 18, 0xF72F353B},
                    {21, 24, 0xF515181C}},
                   "dot");
  ExpectChipProbes(faded, {{27, 23, 0xB9485259}, {27, 20, 0xAC3C444B}, {25, 20, 0x7A0A0C0E}}, "faded cross");
}

std::int64_t g_marquee_ms = 0;
std::int64_t MarqueeMs() { return g_marquee_ms; }

// What the chip asks the painter for at interface scale 2: a rounded card
// in the surface colour outlined in the accent, 2 DIPs wide, and the icon.
class DragChipRecordTest : public testing::RecordingChromeTest {
 protected:
  void TearDown() override {
    SetMarqueeClockForTesting(nullptr);
    testing::RecordingChromeTest::TearDown();
  }
};

TEST_F(DragChipRecordTest, TheChipIsARoundedCardOutlinedInTheAccent) {
  using K = testing::PrimitiveKind;
  static const char* const kDash =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"2\"><path d=\"M5 12h14\"/></svg>";
  SetUiScale(2.0f);
  const Theme& theme = CurrentTheme();
  MakeDragChip(L"", kDash)(renderer_, {0, 0});
  ASSERT_GE(Records().size(), 3u);
  EXPECT_EQ(Records()[0].kind, K::RoundedRect);
  EXPECT_EQ(Records()[1].kind, K::RoundedRect);
  EXPECT_EQ(Records()[2].kind, K::Icon);
  const Rect card = testing::GeometryRect(Records()[0]);
  EXPECT_FLOAT_EQ(card.x, 24);
  EXPECT_FLOAT_EQ(card.y, 20);
  EXPECT_FLOAT_EQ(card.width, 144) << "the minimum width";
  EXPECT_FLOAT_EQ(card.height, 56);
  EXPECT_FLOAT_EQ(Records()[0].param, theme.RadiusSmall) << "rounded with the small corner radius";
  EXPECT_EQ(Records()[1].color, testing::Packed(theme.Accent));
  EXPECT_EQ(Records()[1].aux, 2u * 256u) << "an outline of 2 DIPs, in 1/256 steps";
}

// The label beside the icon: small, regular, start-aligned, centred
// vertically, trimmed, in the text colour, between the paddings.
TEST_F(DragChipRecordTest, TheLabelSitsBesideTheIconBetweenThePaddings) {
  static const char* const kDash =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"2\"><path d=\"M5 12h14\"/></svg>";
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));  // text is recorded with a text factory
  SetUiScale(2.0f);
  const Theme& theme = CurrentTheme();
  ASSERT_NE(theme.FontSizeSmall, theme.FontSize);
  MakeDragChip(L"Two tracks", kDash)(renderer_, {0, 0});
  ASSERT_EQ(Records().size(), 4u);
  ASSERT_EQ(Records()[3].kind, testing::PrimitiveKind::Text);
  const Rect card = testing::GeometryRect(Records()[0]);
  const Rect label = testing::GeometryRect(Records()[3]);
  EXPECT_FLOAT_EQ(label.x, card.x + 20 + 44) << "after the padding and the icon room";
  EXPECT_FLOAT_EQ(label.y, card.y);
  EXPECT_FLOAT_EQ(label.width, card.width - 40 - 44);
  EXPECT_FLOAT_EQ(label.height, card.height);
  EXPECT_EQ(Records()[3].color, testing::Packed(theme.Text));
  const render::TextRunRecord& run = recorder_.TextRuns()[Records()[3].aux];
  EXPECT_EQ(recorder_.TextSpan(run), L"Two tracks");
  EXPECT_FLOAT_EQ(run.size, theme.FontSizeSmall);
  EXPECT_EQ(run.flags & (kTextRunBold | kTextRunItalic), 0) << "regular";
  EXPECT_NE(run.flags & kTextRunEllipsis, 0) << "trimmed";
  EXPECT_EQ((run.flags >> 3) & 3, 0) << "start-aligned";
  EXPECT_EQ((run.flags >> 5) & 3, 1) << "centred vertically";
}

TEST_F(DragChipRecordTest, TheMarqueeIsOutlinedDarkThenDashedLight) {
  const Theme& theme = CurrentTheme();
  PaintMarquee(renderer_, {20, 10, 60, 40});
  ASSERT_GE(Records().size(), 3u);
  EXPECT_EQ(Records()[0].color, testing::Packed(WithAlpha(theme.Accent, 0.12f))) << "the accent tint";
  EXPECT_EQ(Records()[1].color, testing::Packed(theme.OverlayInverse)) << "the dark outline";
  EXPECT_FLOAT_EQ(Records()[1].param, 1) << "the dark outline's width";
  EXPECT_EQ(Records().back().color, testing::Packed(theme.OverlayStrong)) << "the light dashes";
  EXPECT_FLOAT_EQ(Records().back().param, 1) << "the dashes' width";
}

// Dashes of 4 with gaps of 4 crawl with the clock: the offset is its
// milliseconds modulo 16. The first two dashes along the top edge, as x spans.
TEST_F(DragChipRecordTest, TheMarqueeDashesCrawlWithTheClock) {
  struct Row {
    std::int64_t ms;
    float first[2], second[2];
  };
  const Row rows[] = {
      {0, {20, 24}, {28, 32}},
      {1003, {20, 21}, {25, 29}},  // offset 11: a dash cut short at the corner
      {37, {23, 27}, {31, 35}},    // offset 5: the corner falls in a gap
  };
  SetMarqueeClockForTesting(&MarqueeMs);
  for (const Row& row : rows) {
    g_marquee_ms = row.ms;
    Clear();
    PaintMarquee(renderer_, {20, 10, 60, 40});
    std::vector<std::array<float, 2>> top;  // start and end x of each dash
    for (const auto& r : Records())
      if (r.kind == testing::PrimitiveKind::Line && r.geometry[1] == 10 && r.geometry[3] == 10 &&
          r.color == testing::Packed(CurrentTheme().OverlayStrong))
        top.push_back({r.geometry[0], r.geometry[2]});
    ASSERT_GE(top.size(), 2u) << row.ms;
    EXPECT_FLOAT_EQ(top[0][0], row.first[0]) << row.ms;
    EXPECT_FLOAT_EQ(top[0][1], row.first[1]) << row.ms;
    EXPECT_FLOAT_EQ(top[1][0], row.second[0]) << row.ms;
    EXPECT_FLOAT_EQ(top[1][1], row.second[1]) << row.ms;
  }
}

TEST(MarqueeTest, TintedFillWithOutlinesAndNothingWhenEmpty) {
  const Frame f = Paint([](Renderer& r) { PaintMarquee(r, {20, 10, 60, 40}); });
  ASSERT_EQ(f.width, 128u);
  const int centre = f.Alpha(50, 30);
  EXPECT_GE(centre, 25);  // accent at alpha 0.12
  EXPECT_LE(centre, 37);
  EXPECT_GT(f.Alpha(20, 30), 100);  // the outlines straddle the left edge
  EXPECT_GT(f.Alpha(20, 30), centre);
  EXPECT_EQ(f.Alpha(10, 30), 0);

  for (Rect empty : {Rect{20, 10, 0, 40}, Rect{20, 10, 60, -1}}) {
    const Frame none = Paint([empty](Renderer& r) { PaintMarquee(r, empty); });
    int painted = 0;
    for (std::size_t i = 3; i < none.pixels.size(); i += 4) painted += none.pixels[i] != 0;
    EXPECT_EQ(painted, 0);
  }
}

}  // namespace
}  // namespace vx::ui
