// The chrome painter's base answers and the plain-box painter in force
// before any other is installed.
#include <gtest/gtest.h>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

class Fixed : public ChromePainter {
 public:
  Rect Paint(Renderer&, ChromeElement, const ChromeElementArgs& args) override { return args.Bounds; }
};

TEST(ChromePainterTest, BaseAnswers) {
  Fixed p;
  EXPECT_FALSE(p.UsesFixedScrollThumb(100));
  EXPECT_FALSE(p.HidesIdleScrollBars());
  EXPECT_FALSE(p.InvertsPressedControls());
  EXPECT_FALSE(p.IsClassic());
  EXPECT_TRUE(p.UsesStateColours());
  CaptionStyle style = p.CaptionStyleOf();
  EXPECT_TRUE(style.HasWindowMenu && style.HasMinimize && style.HasMaximize && style.CloseAtRight);
  EXPECT_FALSE(style.CloseAtLeft || style.CenterTitle || style.TitleBackdrop);
  EXPECT_EQ(style.TitlePadding, 0.0f);
}

TEST(ChromePainterTest, PlainBoxFillsAndOutlinesVisibleColours) {
  struct Case {
    ChromeElementArgs args;
    std::vector<render::PrimitiveKind> kinds;
  };
  const Color red{1, 0, 0, 1};
  const Color faint{1, 0, 0, 0.001f};
  const Case cases[] = {
      {{.Bounds = {0, 0, 10, 10}, .Fill = red, .Stroke = red, .StrokeWidth = 1},
       {render::PrimitiveKind::Rect, render::PrimitiveKind::Rect}},
      {{.Bounds = {0, 0, 10, 10}, .Fill = red, .Stroke = red, .StrokeWidth = 0, .Radius = 4},
       {render::PrimitiveKind::RoundedRect}},
      {{.Bounds = {0, 0, 10, 10}, .Fill = faint, .Stroke = faint, .StrokeWidth = 2}, {}},
  };
  Fixed other;
  SetCurrentChromePainter(&other);
  EXPECT_EQ(&CurrentChromePainter(), &other);
  SetCurrentChromePainter(nullptr);
  for (const Case& c : cases) {
    Renderer renderer;
    render::PrimitiveRecorder recorder;
    renderer.SetCurrentRecorderForTesting(&recorder);
    Rect content = CurrentChromePainter().Paint(renderer, ChromeElement::Panel, c.args);
    EXPECT_FLOAT_EQ(content.width, c.args.Bounds.width);
    std::vector<render::PrimitiveKind> kinds;
    for (const auto& r : recorder.Records()) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds) << c.args.Radius;
    renderer.SetCurrentRecorderForTesting(nullptr);
  }
}

}  // namespace
}  // namespace vx::ui
