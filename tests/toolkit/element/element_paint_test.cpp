// The paint pass: background requests to the chrome painter, opacity for
// disabled subtrees as the recording shows it, clipping and skipped elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/element/element.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Paints small element trees with PaintSubtree and checks what comes out at one of three points.
// The fixture puts a PrimitiveRecorder behind the renderer, so some tests read alpha, clip index
// and record count from it. Others create a RecordingChromePainter and read the background
// requests it collected, and one logs the paint hooks themselves. Filled supplies the usual
// subject, an opaque red element already arranged to its bounds. Trees are built, arranged and
// given their state before the single paint call, since the checks look at that one pass.
std::shared_ptr<Element> Filled(Rect bounds) {
  auto e = std::make_shared<Element>();
  e->SetBackground({1, 0, 0, 1});
  e->Arrange(bounds);
  return e;
}

class ElementPaintTest : public ::testing::Test {
 protected:
  void SetUp() override { renderer_.SetCurrentRecorderForTesting(&recorder_); }
  // recorder_ is declared after renderer_ and so is destroyed first. Detaching it here keeps the
  // renderer from holding a pointer to a dead recorder.
  void TearDown() override { renderer_.SetCurrentRecorderForTesting(nullptr); }

  // Alpha is the top byte of the packed color, so 0x80FF0000 gives 0x80, or 128.
  std::uint32_t AlphaOf(std::size_t record) const { return recorder_.RecordAt(record).color >> 24; }

  Renderer renderer_;
  render::PrimitiveRecorder recorder_;
};

TEST_F(ElementPaintTest, DisabledSubtreeIsDimmedOnceInTheRecording) {
  auto root = Filled({0, 0, 100, 100});
  auto panel = Filled({0, 0, 50, 50});
  auto child = Filled({0, 0, 20, 20});
  panel->AddChild(child);
  root->AddChild(panel);
  panel->SetEnabled(false);
  // The child is disabled in its own right as well as through the panel. If each level applied the
  // factor, a disabled opacity of 0.5 would leave the child at 0.25 instead of 0.5.
  child->SetEnabled(false);
  root->PaintSubtree(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 3u);
  std::uint32_t dimmed = ColorChannelToByte(CurrentTheme().DisabledOpacity);
  EXPECT_EQ(AlphaOf(0), 255u);
  EXPECT_EQ(AlphaOf(1), dimmed);
  EXPECT_EQ(AlphaOf(2), dimmed);  // not dimmed a second time
  EXPECT_FLOAT_EQ(renderer_.CurrentOpacity(), 1.0f);
  EXPECT_EQ(root->DirtyFlags() & kDirtyPaint, 0u);
}

TEST_F(ElementPaintTest, BackgroundGoesToTheChromePainterAsASurface) {
  // The painter is not passed to anything: constructing it is enough for it to receive the
  // requests made below.
  testing::RecordingChromePainter painter;
  auto root = std::make_shared<Element>();
  root->SetBackground({0, 0, 1, 0.5f});
  root->SetBorder({0, 1, 0, 1}, 2);
  root->SetCornerRadius(6);
  root->SetElevation(2);
  root->SetOpacity(0.5f);
  root->Arrange({1, 2, 30, 40});
  auto child = std::make_shared<Element>();
  child->SetBorder({0, 1, 0, 1}, 1);
  root->AddChild(child);
  child->Arrange({1, 2, 10, 10});
  root->SetEnabled(false);
  root->PaintSubtree(renderer_);
  ASSERT_EQ(painter.calls.size(), 2u);
  const auto& call = painter.calls[0];
  EXPECT_EQ(call.kind, ChromeElement::Panel);
  EXPECT_FLOAT_EQ(call.args.Bounds.width, 30);
  EXPECT_EQ(call.args.State, kChromeDisabled);
  // The fill keeps the background's own alpha. Element opacity and disabled dimming are not
  // multiplied into it but arrive together in call.opacity.
  EXPECT_FLOAT_EQ(call.args.Fill.a, 0.5f);
  EXPECT_FLOAT_EQ(call.args.StrokeWidth, 2);
  EXPECT_FLOAT_EQ(call.args.Radius, 6);
  EXPECT_EQ(call.args.Elevation, 2);
  EXPECT_FLOAT_EQ(call.opacity, 0.5f * CurrentTheme().DisabledOpacity);
  EXPECT_EQ(painter.calls[1].args.State, kChromeDisabled);  // inside a disabled ancestor
}

TEST_F(ElementPaintTest, InvisibleHiddenEmptyAndTransparentElementsDrawNothing) {
  testing::RecordingChromePainter painter;
  auto root = std::make_shared<Element>();  // transparent, no border
  root->Arrange({0, 0, 100, 100});
  auto invisible = Filled({0, 0, 10, 10});
  auto hidden = Filled({0, 0, 10, 10});
  auto empty = Filled({0, 0, 0, 10});
  auto thin_border = std::make_shared<Element>();
  // An opaque border of width 0 must draw nothing, just as clear_border below, with width 2 but
  // alpha 0, must not.
  thin_border->SetBorder({0, 0, 0, 1}, 0);
  thin_border->Arrange({0, 0, 10, 10});
  root->AddChild(invisible);
  root->AddChild(hidden);
  root->AddChild(empty);
  root->AddChild(thin_border);
  auto clear_border = std::make_shared<Element>();
  clear_border->SetBorder({0, 0, 0, 0}, 2);
  clear_border->Arrange({0, 0, 10, 10});
  root->AddChild(clear_border);
  invisible->SetVisible(false);
  hidden->SetHiddenFromPainting(true);
  root->PaintSubtree(renderer_);
  EXPECT_TRUE(painter.calls.empty());
}

TEST_F(ElementPaintTest, ChildrenPaintInOrderBetweenTheElementAndItsOverlay) {
  struct Logged : Element {
    Logged(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
      Arrange({0, 0, 10, 10});
    }
    void OnPaint(Renderer&) override { log.push_back(name); }
    void OnPaintOverlay(Renderer&) override { log.push_back(name + " overlay"); }
    std::vector<std::string>& log;
    std::string name;
  };
  // Each Logged keeps a reference to this vector, so it is declared before the elements and
  // outlives them.
  std::vector<std::string> log;
  auto root = std::make_shared<Logged>(log, "root");
  root->AddChild(std::make_shared<Logged>(log, "a"));
  root->AddChild(std::make_shared<Logged>(log, "b"));
  root->PaintSubtree(renderer_);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "a overlay", "b", "b overlay", "root overlay"}));
}

TEST_F(ElementPaintTest, ClippingElementsClipTheirChildren) {
  auto root = Filled({5, 5, 40, 40});
  auto child = Filled({0, 0, 100, 100});
  root->AddChild(child);
  child->Arrange({0, 0, 100, 100});
  root->SetClipsChildren(true);
  root->PaintSubtree(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 2u);
  // The clipping element itself is drawn under the outer clip, entry 0; the clip it sets applies
  // to its children.
  EXPECT_EQ(recorder_.RecordAt(0).clip_id, 0u);
  EXPECT_NE(recorder_.RecordAt(1).clip_id, 0u);
  const Rect& clip = recorder_.ClipRects()[recorder_.RecordAt(1).clip_id];
  EXPECT_FLOAT_EQ(clip.x, 5);
  EXPECT_FLOAT_EQ(clip.width, 40);
  EXPECT_EQ(recorder_.ClipDepth(), 1u);
}

}  // namespace
}  // namespace vx::ui
