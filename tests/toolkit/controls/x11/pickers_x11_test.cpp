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

// The controls fixture with a connection of the test's own, which also
// reads the screen back.
class PickersX11 : public testing::ControlsX11InputTest {
 protected:
  std::uint32_t PixelAt(int x, int y) { return win32::testing::ClientPixel(input_, window().NativeHandle(), x, y); }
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

  MoveTo(20 + 54, 20 + 111);
  Button(1, true);
  MoveTo(120, 90);
  MoveTo(target_x, target_y);
  Button(1, false);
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
