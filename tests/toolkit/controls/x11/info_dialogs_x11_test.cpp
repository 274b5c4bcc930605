// The shortcut capture and agent-instructions dialogs on a real window,
// driven through XTest: Ctrl pressed alone is ignored and Ctrl+K is the one
// chord committed; a click on Copy puts the instructions on CLIPBOARD, where
// another X client (xclip) reads them back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/shortcut_capture_dialog.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/platform/win32/x11/x11_peer.h"

namespace vx::ui {
namespace {

using InfoDialogsX11 = testing::ControlsX11InputTest;

TEST_F(InfoDialogsX11, CaptureIgnoresCtrlAloneAndCommitsCtrlK) {
  auto capture = std::make_shared<ShortcutCaptureDialog>();
  std::vector<std::optional<KeyChord>> offered;
  capture->onApply = [&](std::optional<KeyChord> chord) -> std::optional<std::wstring> {
    offered.push_back(chord);
    return std::nullopt;
  };
  Place(capture, {0, 0, 400, 300});
  Show();
  capture->Open(L"Save", L"Ctrl+S");
  window().Relayout();
  ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == capture.get(); }));

  Key(XK_Control_L, true);
  Key(XK_Control_L, false);
  Key(XK_Control_L, true);
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(capture->open);
  Key(XK_k, true);
  Key(XK_k, false);
  Key(XK_Control_L, false);
  ASSERT_TRUE(PumpUntil([&] { return !capture->open; }));
  ASSERT_EQ(offered.size(), 1u);
  ASSERT_TRUE(offered[0].has_value());
  EXPECT_EQ(offered[0]->key, 75u);
  EXPECT_EQ(offered[0]->modifiers, 1u);
  EXPECT_EQ(capture->captureText, L"Ctrl+K");
}

TEST_F(InfoDialogsX11, CopyPutsTheInstructionsOnTheClipboardForAnotherClient) {
  const std::wstring text = L"# Agent skill: Caf\u00e9 (cafe)\n\nclaude mcp add cafe -- '/opt/My Caf\u00e9/cafe-cli' mcp\n";
  auto agent = std::make_shared<AgentInstructionsDialog>();
  Place(agent, {0, 0, 700, 560});
  Show();
  window().SetClientSize(700, 560);
  agent->OpenWith(text);
  window().Relayout();
  ASSERT_TRUE(PumpUntil([&] { return window().FocusedElement() == agent->TextView().get(); }));
  const Rect copy = agent->CopyButton()->Bounds();
  ASSERT_GT(copy.width, 0);
  ClickAt(static_cast<int>(copy.x + copy.width / 2), static_cast<int>(copy.y + copy.height / 2));
  ASSERT_TRUE(PumpUntil([&] { return agent->copied; }));

  // xclip asks this process, which answers while its window pumps.
  const std::optional<std::string> seen = win32::testing::XclipOutWhilePumping(
      "UTF8_STRING", [&](auto done) { return PumpUntil(done); });
  EXPECT_EQ(seen, std::optional<std::string>(Utf16ToUtf8(text)));
}

}  // namespace
}  // namespace vx::ui
