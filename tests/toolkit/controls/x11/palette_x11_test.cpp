// The quick-access overlay on a real window, driven through XTest: Ctrl+P
// over a focused text box opens Quick Open, typing filters, Enter runs the
// chosen item once and the text box has the focus again; Ctrl+Shift+P opens
// Quick Commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/controls/palette/quick_access.h"
#include "toolkit/controls/text_box.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

using PaletteX11 = testing::ControlsX11InputTest;

CommandPaletteDialog::Command PaletteX11Command(std::wstring title, std::function<void()> action, bool enabled) {
  CommandPaletteDialog::Command c;
  c.title = std::move(title);
  c.action = std::move(action);
  c.enabled = enabled;
  return c;
}

TEST_F(PaletteX11, CtrlPOpensOverAFocusedTextBoxAndEnterRunsTheMatchOnce) {
  auto box = std::make_shared<TextBox>();
  auto overlay = std::make_shared<QuickAccessOverlay>();
  int opens = 0;
  int saves = 0;
  overlay->itemsFallbackProvider = [&] {
    return CommandPaletteDialog::Commands{PaletteX11Command(L"Save File", [&] { ++saves; }, true),
                                          PaletteX11Command(L"Open File", [&] { ++opens; }, true),
                                          PaletteX11Command(L"Close File", [] {}, false)};
  };
  overlay->commandProvider = [] {
    return CommandPaletteDialog::Commands{PaletteX11Command(L"Mute", [] {}, true)};
  };
  Place(box, {20, 20, 240, 32});
  Place(overlay, {0, 0, 400, 300});
  // The host offers the keys nothing else took to the overlay's shortcuts.
  window().SetUnhandledKeyHandler(
      [weak = std::weak_ptr<QuickAccessOverlay>(overlay)](const KeyEvent& event, bool press) {
        const auto target = weak.lock();
        return press && target && target->HandleShortcut(event);
      });
  Show();
  window().SetFocusedElement(box.get());
  ASSERT_EQ(window().FocusedElement(), box.get());

  Key(XK_Control_L, true);
  Key(XK_p, true);
  Key(XK_p, false);
  Key(XK_Control_L, false);
  ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == overlay->input.get(); }));
  EXPECT_EQ(overlay->mode, QuickAccessMode::QuickOpen);
  for (KeySym symbol : {XK_o, XK_p, XK_e, XK_n}) {
    Key(symbol, true);
    Key(symbol, false);
  }
  ASSERT_TRUE(PumpUntil([&] { return overlay->input->CommittedText() == L"open"; }));
  Key(XK_Return, true);
  Key(XK_Return, false);
  ASSERT_TRUE(PumpUntil([&] { return opens > 0; }));
  EXPECT_FALSE(overlay->open);
  EXPECT_EQ(window().FocusedElement(), box.get());
  EXPECT_EQ(box->CommittedText(), L"");

  Key(XK_Control_L, true);
  Key(XK_Shift_L, true);
  Key(XK_p, true);
  Key(XK_p, false);
  Key(XK_Shift_L, false);
  Key(XK_Control_L, false);
  ASSERT_TRUE(PumpUntil([&] { return overlay->mode == QuickAccessMode::QuickCommands; }));
  EXPECT_EQ(window().FocusedElement(), overlay->input.get());
  EXPECT_EQ(overlay->title, L"Quick Commands");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace vx::ui
