// The colour picker on a real window: an XTest drag in the saturation/value
// field sets saturation and value from the pointer, and the field's pixels
// as the screen shows them change under the pointer where the marker moved;
// a click on a combo box opens its list in a popup window, and a click on an
// entry there selects it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/window/window.h"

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

// The popup windows of a menu session now on the screen.
std::vector<Window*> OpenMenuLevels() {
  std::vector<Window*> levels;
  for (Window* w : Window::ThreadWindows())
    if (w->IsOwnedPopup() && w->NativeHandle() && !w->IsHidden()) levels.push_back(w);
  return levels;
}

TEST_F(PickersX11, AClickOnAComboBoxOpensItsListAndAClickOnAnEntrySelectsIt) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  combo->SetSelectedIndex(0, false);
  std::vector<int> selections;
  combo->onSelectionChanged = [&selections](int index) { selections.push_back(index); };
  Place(combo, {20, 20, 160, 28});
  Show();

  // The list runs a modal session inside the click; the window's frame
  // callback still runs in it, and clicks the second entry once the popup
  // has been painted.
  bool clicked = false;
  int mapped_frames = 0;
  window().SetFrameCallback([&](double) {
    std::vector<Window*> levels = OpenMenuLevels();
    if (clicked || levels.size() != 1 || ++mapped_frames < 5) return;
    auto* menu = dynamic_cast<PopupMenu*>(levels[0]->Content());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Rows().size(), 3u);
    const Rect row = levels[0]->ClientToScreenRect(menu->Rows()[1]);
    XTestFakeMotionEvent(input_, -1, static_cast<int>(row.x + row.width / 2), static_cast<int>(row.y + row.height / 2),
                         0);
    XTestFakeButtonEvent(input_, 1, True, 0);
    XTestFakeButtonEvent(input_, 1, False, 0);
    XSync(input_, False);
    clicked = true;
  });
  ClickAt(20 + 80, 20 + 14);
  EXPECT_TRUE(PumpUntil([&] { return !selections.empty() && OpenMenuLevels().empty(); }));
  window().SetFrameCallback(nullptr);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(selections, std::vector<int>{1});
  EXPECT_EQ(combo->SelectedIndex(), 1);
  EXPECT_FALSE(combo->IsListOpen());
}

}  // namespace
}  // namespace vx::ui
