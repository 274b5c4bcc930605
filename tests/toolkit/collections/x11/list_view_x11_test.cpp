// The list view on a real window, end to end through XTest: a click and a
// Shift+click select a range, a drag on a header border widens a column,
// and typing jumps to the first row that starts with the typed letters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/collections/list_view.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

// A 100-row list filling the window, and a second connection of the test's
// own for the presses the shared fixture does not make (held keys, drags).
class ListViewX11 : public testing::ControlsX11Test {
 protected:
  void SetUp() override {
    ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    driver_ = XOpenDisplay(nullptr);
    ASSERT_NE(driver_, nullptr);
    list_ = std::make_shared<ListView>();
    list_->rowHeight = 28;
    list_->SetRowCount(100);
    list_->cellText = [](std::size_t row, const std::wstring& key) -> std::wstring {
      static const wchar_t* const kNames[] = {L"intro.wav", L"bravo.wav", L"bob.wav", L"bongo.wav"};
      if (key != L"name") return L"";
      return row < 4 ? kNames[row] : L"track-" + std::to_wstring(row) + L".wav";
    };
    list_->onSelectionChanged = [this](int row) { told_.push_back(row); };
    Place(list_, {0, 0, 400, 300});
    Show();
  }
  void TearDown() override {
    if (driver_) XCloseDisplay(driver_);
    ControlsX11Test::TearDown();
  }

  static int RowCentre(int row) { return 26 + 28 * row + 14; }

  void ShiftClickAt(int x, int y) {
    XTestFakeKeyEvent(driver_, XKeysymToKeycode(driver_, XK_Shift_L), True, 0);
    XSync(driver_, False);
    ClickAt(x, y);
    XTestFakeKeyEvent(driver_, XKeysymToKeycode(driver_, XK_Shift_L), False, 0);
    XSync(driver_, False);
  }

  Display* driver_ = nullptr;
  std::shared_ptr<ListView> list_;
  std::vector<int> told_;
};

TEST_F(ListViewX11, ClickThenShiftClickSelectsTheRange) {
  ClickAt(100, RowCentre(2));
  ASSERT_TRUE(PumpUntil([&] { return list_->focusRow == 2; }));
  ShiftClickAt(100, RowCentre(5));
  ASSERT_TRUE(PumpUntil([&] { return list_->focusRow == 5; }));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  ASSERT_FALSE(told_.empty());
  EXPECT_EQ(told_.back(), 5);
}

TEST_F(ListViewX11, DraggingAHeaderBorderWidensTheColumn) {
  const std::vector<float> widths = list_->ColumnWidths();
  const int border = static_cast<int>(8 + widths[0] + widths[1]);
  int changed = 0;
  list_->onColumnsChanged = [&] { ++changed; };
  DragFromTo(border, 12, border + 30, 12);
  ASSERT_TRUE(PumpUntil([&] { return changed > 0; }));
  EXPECT_GT(list_->columns[1].width, 64 + 20);
  EXPECT_GT(list_->ColumnWidths()[1], widths[1] + 20);
}

TEST_F(ListViewX11, TypingJumpsToTheFirstRowStartingWithIt) {
  window().SetFocusedElement(list_.get());
  Type(XK_b);
  ASSERT_TRUE(PumpUntil([&] { return list_->focusRow == 1; }));
  Type(XK_o);
  ASSERT_TRUE(PumpUntil([&] { return list_->focusRow == 2; }));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{2}));
}

}  // namespace
}  // namespace vx::ui
