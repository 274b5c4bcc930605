// A real window on the X server holding a tree of controls, each placed at
// a fixed client rectangle, driven by XTest: clicks at client points and
// typed keys. Every suite that drives controls on a real window uses it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "tests/toolkit/window/x11/x11_driver.h"
#include "toolkit/element/element.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::ui::testing {

// The window's content: places each child at its own rectangle.
class ControlStage : public Element {
 public:
  void Place(std::shared_ptr<Element> child, const Rect& slot) {
    slots_[child.get()] = slot;
    AddChild(std::move(child));
  }
  void ArrangeChildren(const Rect&) override {
    for (const auto& child : Children()) {
      const auto it = slots_.find(child.get());
      if (it == slots_.end()) continue;
      child->Measure({0, it->second.width, 0, it->second.height});
      child->Arrange(it->second);
    }
  }

 private:
  std::unordered_map<Element*, Rect> slots_;
};

class ControlsX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool installed = win32::x11::Install({.dpi_override = 96});
    if (!installed) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/test.sh)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(peer_, &event_base, &error_base, &major, &minor));
    stage_ = std::make_shared<ControlStage>();
  }
  void TearDown() override {
    if (peer_) XCloseDisplay(peer_);
  }

  // Places a control at a client rectangle; call before Show.
  void Place(std::shared_ptr<Element> control, const Rect& slot) { stage_->Place(std::move(control), slot); }

  // Opens the window on the stage and waits until it is in front.
  void Show() {
    ASSERT_TRUE(window_.CreateWithDefaults(L"Controls on X", 400, 300));
    window_.SetContent(stage_);
    window_.SetClientSize(400, 300);
    window_.ShowAndActivate();
    window_.Relayout();
    ASSERT_TRUE(PumpUntil([&] { return window_.IsForeground(); }));
  }

  template <typename Condition>
  bool PumpUntil(Condition done) {
    return testing::PumpUntil(peer_, done);
  }

  // A primary click at a client point.
  void ClickAt(int x, int y) {
    testing::MovePointerTo(peer_, window_, x, y);
    PumpUntil([] { return true; });
    XTestFakeButtonEvent(peer_, 1, True, 0);
    XTestFakeButtonEvent(peer_, 1, False, 0);
    XSync(peer_, False);
  }

  // Presses the primary button at one client point, moves in six steps to
  // another and releases there.
  void DragFromTo(int x0, int y0, int x1, int y1) {
    testing::MovePointerTo(peer_, window_, x0, y0);
    PumpUntil([] { return true; });
    XTestFakeButtonEvent(peer_, 1, True, 0);
    XSync(peer_, False);
    PumpUntil([] { return true; });
    for (int i = 1; i <= 6; ++i) {
      testing::MovePointerTo(peer_, window_, x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6);
      PumpUntil([] { return true; });
    }
    XTestFakeButtonEvent(peer_, 1, False, 0);
    XSync(peer_, False);
  }

  // Presses and releases a key.
  void Type(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(peer_, symbol);
    XTestFakeKeyEvent(peer_, code, True, 0);
    XTestFakeKeyEvent(peer_, code, False, 0);
    XSync(peer_, False);
  }

  Window& window() { return window_; }

 private:
  Display* peer_ = nullptr;
  std::shared_ptr<ControlStage> stage_;
  Window window_;
};

// The controls fixture with a second connection of the test's own, for
// buttons held across pointer moves, modifier keys and screen reads.
class ControlsX11InputTest : public ControlsX11Test {
 protected:
  void SetUp() override {
    ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    input_ = XOpenDisplay(nullptr);
    ASSERT_NE(input_, nullptr);
  }
  void TearDown() override {
    if (input_) XCloseDisplay(input_);
    ControlsX11Test::TearDown();
  }

  void MoveTo(int x, int y) {
    testing::MovePointerTo(input_, window(), x, y);
    PumpUntil([] { return true; });
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(input_, button, down ? True : False, 0);
    XSync(input_, False);
    PumpUntil([] { return true; });
  }
  void Key(KeySym symbol, bool down) {
    XTestFakeKeyEvent(input_, XKeysymToKeycode(input_, symbol), down ? True : False, 0);
    XSync(input_, False);
    PumpUntil([] { return true; });
  }

  Display* input_ = nullptr;
};

}  // namespace vx::ui::testing
