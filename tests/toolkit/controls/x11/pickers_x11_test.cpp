// The colour picker on a real window: an XTest drag in the saturation/value
// field sets saturation and value from the pointer, and the field's pixels
// as the screen shows them change under the pointer where the marker moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "toolkit/controls/color_picker.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/platform/win32/x11/screen_pixels.h"

namespace vx::ui {
namespace {

// The controls fixture with a connection of the test's own for a button
// held across pointer moves and for reading the screen.
class PickersX11 : public testing::ControlsX11Test {
 protected:
  void SetUp() override {
    testing::ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    input_ = XOpenDisplay(nullptr);
    ASSERT_NE(input_, nullptr);
  }
  void TearDown() override {
    if (input_) XCloseDisplay(input_);
    testing::ControlsX11Test::TearDown();
  }
  void MovePointer(int x, int y) {
    testing::MovePointerTo(input_, window(), x, y);
    PumpUntil([] { return true; });
  }
  void PrimaryButton(bool down) {
    XTestFakeButtonEvent(input_, 1, down ? True : False, 0);
    XSync(input_, False);
    PumpUntil([] { return true; });
  }
  std::uint32_t PixelAt(int x, int y) { return win32::testing::ClientPixel(input_, window().NativeHandle(), x, y); }

  Display* input_ = nullptr;
};

int Red(std::uint32_t rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }

TEST_F(PickersX11, AFieldDragSetsSaturationAndValueAndRepaintsUnderThePointer) {
  auto picker = std::make_shared<ColorPicker>();
  picker->SetColor({1, 0, 0, 1}, false);
  int commits = 0;
  picker->onColorCommitted = [&commits](Color) { ++commits; };
  // At (20, 20) and 240 x 232 the field is 216 x 148.
  Place(picker, {20, 20, 240, 232});
  Show();
  ASSERT_TRUE(PumpUntil([&] { return picker->FieldRevision() > 0; }));
  // Saturation 0.75 and value 0.75; the probe lies on the marker's ring.
  const int target_x = 20 + 162, target_y = 20 + 37;
  const int probe_x = target_x + 4, probe_y = target_y;
  ASSERT_TRUE(PumpUntil([&] {
    const std::uint32_t before = PixelAt(probe_x, probe_y);
    return Red(before) > 150 && Green(before) < 90;  // the field's red there
  }));

  MovePointer(20 + 54, 20 + 111);
  PrimaryButton(true);
  MovePointer(120, 90);
  MovePointer(target_x, target_y);
  PrimaryButton(false);
  ASSERT_TRUE(PumpUntil([&] { return commits == 1; }));
  EXPECT_NEAR(picker->Saturation(), 0.75f, 0.01f);
  EXPECT_NEAR(picker->Value(), 0.75f, 0.01f);
  EXPECT_EQ(picker->DragPart(), ColorPickerPart::NoPart);
  // The marker's dark ring now covers the probe.
  EXPECT_TRUE(PumpUntil([&] { return Red(PixelAt(probe_x, probe_y)) < 90; }))
      << std::hex << PixelAt(probe_x, probe_y);
}

}  // namespace
}  // namespace vx::ui
