// Whether a panel lets the decorative chrome style show through, and its
// effect on a sunken element background.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::dock {
namespace {

class PanelChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = BaseTheme();
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(true);
  }
  void TearDown() override {
    SetChromeStyleEnabled(false);
    SetChromeStyleOverride(false);
    SetTheme(saved_);
  }
  void Style(std::string_view name, float amount) {
    Theme t = BaseTheme();
    t.ChromeStyleName = name;
    t.ChromeStyleAllowed = true;
    t.ChromeStyleAmount = amount;
    SetTheme(t);
  }
  Theme saved_;
};

TEST_F(PanelChromeTest, ShowsThroughOnlyInsideAPanelWithAStyleInForce) {
  auto panel = std::make_shared<DockablePanel>();
  auto inner = std::make_shared<Element>();
  panel->AddChild(inner);
  Element outside;
  struct Case {
    std::string_view name;
    float amount;
    bool enabled;
    bool expected;
  };
  const Case cases[] = {
      {"default", 0.18f, true, true},
      {"default", 0.0005f, true, false},
      {"", 0.18f, true, false},
      {"default", 0.18f, false, false},
  };
  for (const Case& c : cases) {
    Style(c.name, c.amount);
    SetChromeStyleEnabled(c.enabled);
    EXPECT_EQ(PanelChromeShowsThrough(*inner), c.expected) << c.name << " " << c.amount;
    EXPECT_EQ(PanelChromeShowsThrough(*panel), c.expected);
    EXPECT_FALSE(PanelChromeShowsThrough(outside));
  }
}

TEST_F(PanelChromeTest, SunkenBackgroundInsideAPanelBecomesTransparent) {
  Style("default", 0.18f);
  auto panel = std::make_shared<DockablePanel>();
  auto sunken = std::make_shared<Element>();
  auto raised = std::make_shared<Element>();
  sunken->SetBackgroundSelector(&Theme::SurfaceSunken);
  raised->SetBackgroundSelector(&Theme::Surface);
  panel->AddChild(sunken);
  panel->AddChild(raised);
  panel->Arrange({0, 0, 100, 100});
  sunken->Arrange({0, 0, 10, 10});
  raised->Arrange({0, 0, 10, 10});
  Renderer renderer;
  render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  panel->PaintSubtree(renderer);
  ASSERT_EQ(recorder.Records().size(), 1u);  // only the raised surface
  renderer.SetCurrentRecorderForTesting(nullptr);
}

}  // namespace
}  // namespace vx::ui::dock
