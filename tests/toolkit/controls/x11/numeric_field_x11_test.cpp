// The numeric field on a real window through XTest: a drag of 10 DIPs adds
// 10, and a click opens the in-place editor where typed "42" and Enter
// commit 42 once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolkit/controls/numeric_field.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

// The controls fixture with a connection of the test's own for a button
// held across moves.
class NumericFieldX11 : public testing::ControlsX11Test {
 protected:
  void SetUp() override {
    testing::ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pointer_ = XOpenDisplay(nullptr);
    ASSERT_NE(pointer_, nullptr);
    field_ = std::make_shared<NumericField>();
    field_->ValueCommittedCallback = [this](double v) { committed_.push_back(v); };
    Place(field_, {20, 20, 160, 32});
    Show();
  }
  void TearDown() override {
    if (pointer_) XCloseDisplay(pointer_);
    testing::ControlsX11Test::TearDown();
  }
  void MoveTo(int x, int y) {
    testing::MovePointerTo(pointer_, window(), x, y);
    PumpUntil([] { return true; });
  }
  void Button(bool down) {
    XTestFakeButtonEvent(pointer_, 1, down ? True : False, 0);
    XSync(pointer_, False);
    PumpUntil([] { return true; });
  }

  Display* pointer_ = nullptr;
  std::shared_ptr<NumericField> field_;
  std::vector<double> committed_;
};

TEST_F(NumericFieldX11, ADragOfTenDipsAddsTen) {
  MoveTo(60, 36);
  Button(true);
  MoveTo(65, 36);
  MoveTo(70, 36);
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return !committed_.empty(); }));
  EXPECT_EQ(field_->Value(), 10);
  EXPECT_EQ(committed_, std::vector<double>{10});
  EXPECT_FALSE(field_->IsEditing());
}

TEST_F(NumericFieldX11, AClickOpensTheEditorAndEnterCommitsTheTypedNumber) {
  ClickAt(60, 36);
  ASSERT_TRUE(PumpUntil([&] { return field_->IsEditing(); }));
  Type(XK_4);
  Type(XK_2);
  Type(XK_Return);
  ASSERT_TRUE(PumpUntil([&] { return !field_->IsEditing(); }));
  EXPECT_EQ(field_->Value(), 42);
  EXPECT_EQ(committed_, std::vector<double>{42});
}

}  // namespace
}  // namespace vx::ui
