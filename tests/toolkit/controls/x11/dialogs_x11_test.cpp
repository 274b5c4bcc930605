// A confirmation dialog on a real window, driven through XTest: opened over
// a focused text box, Tab cycles its buttons, Enter confirms once, and the
// window's focus is the text box again.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/controls/button.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/text_box.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

using DialogsX11 = testing::ControlsX11Test;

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

}  // namespace
}  // namespace vx::ui
