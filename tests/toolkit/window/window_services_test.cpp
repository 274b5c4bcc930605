// The window's element services: which elements may hold focus, content
// changes, and the layout and paint passes over the tree.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"
#include "platform/win32/types.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using WindowServicesTest = testing::WindowFixture;

// Adds a new focusable element under parent. The returned pointer shares ownership, so a test can
// still inspect the element once the tree has let go of it.
std::shared_ptr<Element> Focusable(Element& parent) {
  auto e = std::make_shared<Element>();
  e->SetFocusable(true);
  parent.AddChild(e);
  return e;
}

TEST_F(WindowServicesTest, OnlyEnabledFocusableElementsOfTheTreeTakeFocus) {
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  auto good = Focusable(*root);
  auto disabled_parent = std::make_shared<Element>();
  root->AddChild(disabled_parent);
  auto under_disabled = Focusable(*disabled_parent);
  disabled_parent->SetEnabled(false);
  auto unfocusable = std::make_shared<Element>();
  root->AddChild(unfocusable);
  auto foreign_root = std::make_shared<Element>();
  auto foreign = Focusable(*foreign_root);

  struct Case {
    Element* element;
    Element* expected;
  };
  // Apart from good itself, each row breaks one condition: a disabled ancestor, no focusable flag,
  // a tree this window does not hold, or no element at all.
  const Case cases[] = {
      {good.get(), good.get()},      {under_disabled.get(), nullptr}, {unfocusable.get(), nullptr},
      {foreign.get(), nullptr},      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Focus goes back to good before each case, so a null result shows that the refused request
    // cleared the focus, not that nothing was focused before.
    window.SetFocusedElement(good.get());
    window.SetFocusedElement(c.element);
    EXPECT_EQ(window.FocusedElement(), c.expected);
    EXPECT_EQ(good->HasFocusFlag(), c.expected == good.get());
  }
}

// Accepts every drop.
class DropZone : public Element {
 public:
  bool CanAcceptDrop(const DragEvent&) override { return true; }
};

TEST_F(WindowServicesTest, RemovingTheDropTargetsAncestorForgetsTheTarget) {
  Window window;
  ASSERT_TRUE(window.Create(L"drop", 100, 100, {.toolPopup = true}));
  auto root = std::make_shared<Element>();
  auto panel = std::make_shared<Element>();
  auto zone = std::make_shared<DropZone>();
  panel->AddChild(zone);
  root->AddChild(panel);
  window.SetContent(root);
  panel->Arrange({0, 0, 100, 100});
  zone->Arrange({0, 0, 50, 50});
  DragPayload payload;
  payload.files = {L"/tmp/a"};
  ASSERT_TRUE(zone->BeginDrag(payload, nullptr));
  // Over starts from the root and finds the target by position: (10, 10) lies inside both the
  // panel's 100 x 100 and the zone's 50 x 50.
  window.Drag().Over(root.get(), {10, 10}, 0);
  ASSERT_EQ(window.Drag().Target, zone.get());
  // The panel is removed, not the zone itself, so the window must notice that the target went with
  // its ancestor. The zone is still alive here, held by the test.
  root->RemoveChild(panel.get());
  EXPECT_EQ(window.Drag().Target, nullptr);
  // Only the target is dropped; the drag itself goes on.
  EXPECT_TRUE(window.Drag().Active);
}

TEST_F(WindowServicesTest, ReplacingTheContentUnlinksTheOldTree) {
  Window window;
  auto first = std::make_shared<Element>();
  auto child = Focusable(*first);
  window.SetContent(first);
  // The child takes the focus before the swap, so the null focus below must come from replacing
  // the content.
  ASSERT_TRUE(child->Focus());
  auto second = std::make_shared<Element>();
  window.SetContent(second);
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(child->WindowOf(), nullptr);
  EXPECT_EQ(second->WindowOf(), &window);
}

TEST_F(WindowServicesTest, LayoutFillsTheClientAreaAndThePaintMessageEndsThePendingRedraw) {
  Window window;
  ASSERT_TRUE(window.Create(L"layout", 640, 480, {.toolPopup = true}));
  auto root = std::make_shared<Element>();
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(0, 30);
  root->AddChild(child);
  window.SetContent(root);
  // No paint has run yet, so these bounds come from the layout that SetContent does itself.
  EXPECT_FLOAT_EQ(root->Bounds().width, 640);
  EXPECT_FLOAT_EQ(root->Bounds().height, 480);
  EXPECT_FLOAT_EQ(child->Bounds().height, 30);
  EXPECT_TRUE(window.IsRedrawPending());
  window.HandleMessage(win32::WM_PAINT, 0, 0);
  EXPECT_FALSE(window.IsRedrawPending());
  EXPECT_EQ(root->DirtyFlags(), 0u);
}

// An element whose animated width lays the tree out again while it moves.
class Growing : public Element, public MotionTarget {
 public:
  // Motion is forced on while AnimateTo starts, so the system's reduced motion setting cannot make
  // the width jump, and is then handed back to the system.
  Growing() {
    width.SetDuration(100);
    SetMotionMode(Motion::On);
    width.AnimateTo(50);
    SetMotionMode(Motion::System);
    Register();
  }
  // The new width goes into the explicit size on each tick, which makes the tree need layout.
  // Returning false ends the ticking, seen later as IsRegistered being false.
  bool Tick(double seconds) override {
    bool more = width.Step(seconds);
    SetExplicitSize(width.current, 10);
    return more;
  }
  AnimatedFloat width;
};

TEST_F(WindowServicesTest, FramesTickAnimationsAndPaintsLayOutWhatTheyChange) {
  Window window;
  ASSERT_TRUE(window.Create(L"frames", 200, 100, {.toolPopup = true}));
  auto root = std::make_shared<Element>();
  auto grow = std::make_shared<Growing>();
  root->AddChild(grow);
  window.SetContent(root);
  // 0.05 s is half of the 100 ms duration. The test asks only for a width between 0 and 50, so it
  // does not depend on the easing curve.
  Window::TickAllWindows(0.05);
  ASSERT_TRUE(window.Paint(nullptr, nullptr));
  float halfway = grow->DesiredSize().width;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 50);
  // The two ticks add up to 100 ms, so the width must land on 50 exactly.
  Window::TickAllWindows(0.05);
  ASSERT_TRUE(window.Paint(nullptr, nullptr));
  EXPECT_FLOAT_EQ(grow->DesiredSize().width, 50);
  EXPECT_FALSE(grow->IsRegistered());
  EXPECT_EQ(root->DirtyFlags(), 0u);
}

}  // namespace
}  // namespace vx::ui
