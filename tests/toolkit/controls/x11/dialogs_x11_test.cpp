// A confirmation dialog on a real window, driven through XTest: opened over
// a focused text box, Tab cycles its buttons, Enter confirms once, and the
// window's focus is the text box again; while it is open the window's menu
// bar takes neither a click on a title nor Alt with a mnemonic.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/win32/input.h"
#include "toolkit/chrome/menus/menu_bar.h"

#include "toolkit/controls/button.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/text_box.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

using DialogsX11 = testing::ControlsX11Test;
using DialogsX11Input = testing::ControlsX11InputTest;

TEST_F(DialogsX11, ConfirmationCyclesItsButtonsConfirmsOnceAndHandsFocusBack) {
  auto box = std::make_shared<TextBox>();
  auto dialog = std::make_shared<ConfirmationDialog>();
  int confirms = 0;
  int cancels = 0;
  dialog->onConfirm = [&] { ++confirms; };
  dialog->onCancel = [&] { ++cancels; };
  Place(box, {20, 20, 240, 32});
  Place(dialog, {0, 0, 400, 300});
  Show();
  window().SetFocusedElement(box.get());
  ASSERT_EQ(window().FocusedElement(), box.get());

  dialog->Open(L"Discard the take?", L"The recording is lost.", L"", L"");
  window().Relayout();
  ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == dialog.get(); }));
  Element* const order[] = {dialog->ConfirmButton().get(), dialog->CancelButton().get(),
                            dialog->ConfirmButton().get()};
  for (Element* expected : order) {
    Type(XK_Tab);
    ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == expected; }));
  }
  Type(XK_Return);
  ASSERT_TRUE(PumpUntil([&] { return confirms > 0; }));
  EXPECT_FALSE(dialog->open);
  EXPECT_EQ(window().FocusedElement(), box.get());
  // A further Enter goes to the text box, not to the closed dialog.
  Type(XK_Return);
  int rounds = 0;
  PumpUntil([&] { return ++rounds >= 25; });
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(cancels, 0);
}

// The scene of a confirmation opened over a window with a menu bar: a click
// on "File" opened its menu over the dialog, and Alt+H with Return opened
// the About dialog on top of it. Every menu that opens is counted and ended
// at once (its session loses the pointer capture), so a broken rule fails
// the case instead of hanging it.
TEST_F(DialogsX11Input, WhileAConfirmationIsOpenTheMenuBarTakesNoClicksOrKeys) {
  auto dialog = std::make_shared<ConfirmationDialog>();
  auto about = std::make_shared<ConfirmationDialog>();
  int confirms = 0;
  dialog->onConfirm = [&] { ++confirms; };
  Place(dialog, {0, 0, 400, 260});
  Place(about, {0, 0, 400, 260});
  Show();
  std::vector<int> commands;
  window().SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New"), MenuItem(2, L"Open")}},
                       MenuSpec{L"&Help", {MenuItem(9, L"&About"), MenuItem(10, L"Shortcuts")}}},
                      [&](int id) {
                        commands.push_back(id);
                        if (id == 9) about->Open(L"About", L"Version 1", L"", L"");
                      });
  window().Relayout();
  int menus = 0;
  window().SetFrameCallback([&](double) {
    for (Window* w : Window::ThreadWindows())
      if (w->IsOwnedPopup() && w->NativeHandle() && !w->IsHidden()) {
        ++menus;
        win32::ReleaseCapture();
        return;
      }
  });
  MenuBar* bar = window().PaintedMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !bar->Titles().empty() && bar->Titles()[0].bounds.width > 0; }));
  const Rect file = bar->Titles()[0].bounds;
  const int file_x = static_cast<int>(file.x + file.width / 2);
  const int file_y = static_cast<int>(file.y + file.height / 2);
  auto settle = [&] {
    int rounds = 0;
    PumpUntil([&] { return ++rounds >= 25; });
  };

  dialog->Open(L"Discard the take?", L"The recording is lost.", L"", L"");
  window().Relayout();
  ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == dialog.get(); }));
  MoveTo(file_x, file_y);
  Button(1, true);
  Button(1, false);
  settle();
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(window().MenuSessionCount(), 0u);
  Key(XK_Alt_L, true);
  Key(XK_h, true);
  Key(XK_h, false);
  Key(XK_Alt_L, false);
  settle();
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(window().FocusedElement(), dialog.get());
  // Return reaches the dialog, which confirms; nothing else opened.
  Key(XK_Return, true);
  Key(XK_Return, false);
  ASSERT_TRUE(PumpUntil([&] { return confirms > 0; }));
  settle();
  EXPECT_EQ(confirms, 1);
  EXPECT_FALSE(about->open);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(menus, 0);

  // With the dialog closed the same click opens "File" (once the first one
  // is too long ago to make it a double click).
  std::this_thread::sleep_for(std::chrono::milliseconds(win32::GetDoubleClickTime() + 50));
  MoveTo(file_x, file_y);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return menus > 0; }));
  EXPECT_EQ(window().MenuSessionCount(), 1u);
  window().SetFrameCallback(nullptr);
}

}  // namespace
}  // namespace vx::ui
