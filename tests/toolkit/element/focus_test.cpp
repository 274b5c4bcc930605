// Focus, hover and enabled state, focus requests through the window, and
// the Tab order with focus scopes and wrapping.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/element/element.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

// Drives focus state from three sides: the element setters, focus requests that pass through a
// Window, and the static Tab search over a tree. Notified turns the element callbacks into a
// string, so a test can check both which ones ran and in what order. The window holds plain
// references to focused, hovered, captured and remembered elements, and the middle tests check
// that these are dropped when an element leaves the tree or dies. The Tab tests call
// CollectFocusable and FindNextFocusable directly, without a window, and the last one runs the
// same search through HandleTab.
class Notified : public Element {
 public:
  void OnGotFocus() override { log += "got;"; }
  void OnLostFocus() override { log += "lost;"; }
  void OnHoverChanged() override { log += "hover;"; }
  void OnEnabledChanged() override { log += "enabled;"; }
  std::string log;
};

// Adds a focusable child that can serve as a Tab stop. The size matters: an element with zero
// width or height is left out of the Tab order, so a test passes width 0 to get one that is
// skipped.
std::shared_ptr<Element> Stop(Element& parent, float width = 10) {
  auto e = std::make_shared<Element>();
  e->SetFocusable(true);
  parent.AddChild(e);
  e->Arrange({0, 0, width, 10});
  return e;
}

TEST(FocusTest, SettersNotifyOnlyOnChange) {
  Notified e;
  // Clears whatever flags a new element starts with, so that the comparisons below see just the
  // bits set by the setters.
  e.ClearDirtyFlags(kDirtyAll);
  e.SetFocused(false);
  e.SetHovered(false);
  e.SetEnabled(true);
  EXPECT_EQ(e.log, "");
  EXPECT_EQ(e.DirtyFlags(), 0u);
  // Each change marks paint.
  e.SetFocused(true);
  EXPECT_EQ(e.DirtyFlags(), kDirtyPaint);
  e.ClearDirtyFlags(kDirtyAll);
  e.SetHovered(true);
  EXPECT_EQ(e.DirtyFlags(), kDirtyPaint);
  e.ClearDirtyFlags(kDirtyAll);
  e.SetEnabled(false, L"Busy");
  EXPECT_EQ(e.log, "got;hover;enabled;");
  EXPECT_EQ(e.DirtyFlags(), kDirtyPaint);
  EXPECT_EQ(e.DisabledReason(), L"Busy");
  // Enabling drops the reason, even one passed in the same call, so an enabled element reports an
  // empty one.
  e.SetEnabled(true, L"ignored");
  EXPECT_EQ(e.DisabledReason(), L"");
}

TEST(FocusTest, FocusRequestsGoThroughTheWindow) {
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  auto a = std::make_shared<Notified>();
  a->SetFocusable(true);
  root->AddChild(a);
  auto plain = std::make_shared<Element>();
  root->AddChild(plain);

  EXPECT_TRUE(a->Focus());
  EXPECT_TRUE(a->HasFocus());
  // Focus is visible when the element has focus and the window shows cues; turning the cues off
  // below hides it without moving focus.
  EXPECT_TRUE(a->IsFocusVisible());
  window.SetShowsFocusCues(false);
  EXPECT_FALSE(a->IsFocusVisible());
  // An element answers for its whole window here, so plain names a as the focused one.
  EXPECT_EQ(plain->FocusedElement(), a.get());
  EXPECT_FALSE(plain->Focus());  // unfocusable: the window is left with none
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(a->log, "got;lost;");

  a->Focus();
  // Releasing works just for the element that holds focus; plain does not, so a keeps it.
  EXPECT_FALSE(plain->ReleaseFocus());
  EXPECT_TRUE(a->ReleaseFocus());
  EXPECT_FALSE(a->HasFocus());

  // This element has no window, so there is nobody to grant the request, although it is focusable.
  auto loose = std::make_shared<Element>();
  loose->SetFocusable(true);
  EXPECT_FALSE(loose->Focus());
  EXPECT_FALSE(loose->HasFocus());
  EXPECT_EQ(loose->FocusedElement(), nullptr);
}

TEST(FocusTest, RemovingAnAncestorClearsTheWindowReferences) {
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  auto panel = std::make_shared<Element>();
  root->AddChild(panel);
  auto field = Stop(*panel);
  ASSERT_TRUE(field->Focus());
  window.SetHoveredElement(field.get());
  window.SetCapture(field.get(), 1);
  window.SetRememberedFocus(field.get());
  // All four references name field, yet its parent is what gets removed, so the window must forget
  // the whole subtree and not just its top element.
  root->RemoveChild(panel.get());
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(window.HoveredElement(), nullptr);
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(window.CaptureButton(), 0);
  EXPECT_EQ(window.RememberedFocus(), nullptr);
  EXPECT_TRUE(field->HasFocusFlag());  // the flag itself is left alone
  EXPECT_FALSE(field->HasFocus());     // but the window no longer names it
  root->AddChild(panel);
  // The flag on field is still set from before the removal. Focus must succeed regardless, so it
  // cannot take a set flag as proof that the window already names the element.
  ASSERT_TRUE(field->Focus());
  root->ClearChildren();
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(panel->Parent(), nullptr);
}

TEST(FocusTest, DestroyingAnElementClearsTheWindowReferencesAndItsChildrensLinks) {
  Window window;
  auto panel = std::make_shared<Element>();
  auto kept = std::make_shared<Element>();
  panel->AddChild(kept);
  panel->AttachToWindow(&window);
  window.SetCapture(panel.get(), 1);
  // The test holds the sole owning pointer to panel, so this destroys it, while kept survives
  // through its own pointer.
  panel.reset();
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(kept->Parent(), nullptr);  // the child outlives its parent
  EXPECT_EQ(kept->WindowOf(), nullptr);
}

TEST(FocusTest, TabOrderSkipsWhatCannotTakeFocusAndWraps) {
  auto root = std::make_shared<Element>();
  auto a = Stop(*root);
  auto zero_width = Stop(*root, 0);
  auto zero_height = Stop(*root);
  zero_height->Arrange({0, 0, 10, 0});
  auto disabled_panel = std::make_shared<Element>();
  root->AddChild(disabled_panel);
  // This stop is enabled itself and drops out because of its disabled parent.
  auto inside_disabled = Stop(*disabled_panel);
  disabled_panel->SetEnabled(false);
  auto no_tab = Stop(*root);
  no_tab->SetTabStop(false);
  auto b = Stop(*root);
  auto off = Stop(*root);
  off->SetEnabled(false);
  auto hidden = Stop(*root);
  hidden->SetVisible(false);
  auto c = Stop(*root);

  std::vector<Element*> order;
  Element::CollectFocusable(root.get(), order);
  EXPECT_EQ(order, (std::vector<Element*>{a.get(), b.get(), c.get()}));
  // Collected from under a disabled element, nothing is a stop.
  order.clear();
  Element::CollectFocusable(disabled_panel.get(), order);
  EXPECT_TRUE(order.empty());

  struct Case {
    Element* current;
    bool backward;
    Element* expected;
  };
  // With the order a, b, c, a null current gives the first stop going forward and the last going
  // backward, and both ends wrap. zero_width is not in the order, so the search starts over at a,
  // although b is the next stop after it in the tree.
  const Case cases[] = {
      {nullptr, false, a.get()}, {nullptr, true, c.get()}, {a.get(), false, b.get()},
      {c.get(), false, a.get()}, {a.get(), true, c.get()}, {b.get(), true, a.get()},
      {zero_width.get(), false, a.get()},
  };
  for (const Case& t : cases)
    EXPECT_EQ(Element::FindNextFocusable(root.get(), t.current, t.backward), t.expected) << t.backward;
  EXPECT_EQ(Element::FindNextFocusable(nullptr, a.get(), false), nullptr);
}

TEST(FocusTest, TabStaysInsideTheLastFocusScope) {
  auto root = std::make_shared<Element>();
  auto outside = Stop(*root);
  auto dialog = std::make_shared<Element>();
  root->AddChild(dialog);
  dialog->Arrange({0, 0, 50, 50});
  dialog->SetFocusScope(true);
  auto first = Stop(*dialog);
  auto nested = std::make_shared<Element>();
  dialog->AddChild(nested);
  nested->Arrange({0, 0, 50, 50});
  auto second = Stop(*dialog);

  // Nothing focused yet: the dialog, shown last, already holds Tab.
  EXPECT_EQ(Element::FindNextFocusable(root.get(), nullptr, false), first.get());
  EXPECT_EQ(Element::FindNextFocusable(root.get(), second.get(), false), first.get());
  EXPECT_EQ(Element::FindNextFocusable(root.get(), first.get(), true), second.get());
  EXPECT_EQ(Element::FindFocusScope(root.get()), dialog.get());

  // A nested scope's inside is not part of the outer order.
  nested->SetFocusScope(true);
  // Collecting from dialog must stop at nested, now a scope, and so leave this one out.
  auto deep = Stop(*nested);
  std::vector<Element*> order;
  Element::CollectFocusable(dialog.get(), order);
  EXPECT_EQ(order, (std::vector<Element*>{first.get(), second.get()}));
  // The innermost scope around deep is nested, which has a single stop, so Tab wraps back to the
  // same element.
  EXPECT_EQ(Element::FindNextFocusable(root.get(), deep.get(), false), deep.get());

  // Of two scopes open at once, the one opened last holds Tab.
  auto later = std::make_shared<Element>();
  root->AddChild(later);
  later->Arrange({0, 0, 50, 50});
  later->SetFocusScope(true);
  auto later_stop = Stop(*later);
  EXPECT_EQ(Element::FindNextFocusable(root.get(), nullptr, false), later_stop.get());
  EXPECT_EQ(Element::FindFocusScope(root.get()), later.get());
  // Focus inside the earlier dialog keeps Tab in that dialog.
  EXPECT_EQ(Element::FindNextFocusable(root.get(), first.get(), false), second.get());
  later->SetVisible(false);  // a hidden scope is not found
  // With later hidden, the last visible scope in tree order is nested, which lies inside dialog
  // and so comes after it.
  EXPECT_EQ(Element::FindFocusScope(root.get()), nested.get());
  // A hidden tree offers nothing, not even its visible scopes.
  root->SetVisible(false);
  EXPECT_EQ(Element::FindNextFocusable(root.get(), nullptr, false), nullptr);
}

TEST(FocusTest, WindowTabTurnsCuesOnAndFocusesTheNextStop) {
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  auto a = Stop(*root);
  auto b = Stop(*root);
  // Cues are switched off first so that the check after HandleTab shows that Tab itself turned
  // them on.
  window.SetShowsFocusCues(false);
  EXPECT_EQ(window.HandleTab(false), a.get());
  EXPECT_TRUE(window.ShowsFocusCues());
  EXPECT_EQ(window.HandleTab(false), b.get());
  EXPECT_EQ(window.HandleTab(false), a.get());
  EXPECT_EQ(window.HandleTab(true), b.get());
  EXPECT_TRUE(b->HasFocus());
}

}  // namespace
}  // namespace vx::ui
