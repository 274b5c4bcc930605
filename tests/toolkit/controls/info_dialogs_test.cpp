// The about dialog (the link row and its overflow, the version line, links
// opening while the dialog stays, the splash form closing on any click) and
// the agent-instructions dialog (its parts, the whole text selected on
// opening, copying by button, click and Ctrl+C with the status line, a
// refused clipboard).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "tests/toolkit/element/layout_expect.h"
#include "tests/toolkit/controls/text_controls_support.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::At;
using testing::Key;

// ---- About ----

class AboutDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(800, 600);
    about_ = AddDialog<AboutDialog>();
    about_->onClose = [this] { ++closes_; };
    about_->linkOpener = [this](const std::wstring& target) { opened_.push_back(target); };
    FocusOpener();
  }
  static float LinkLabelWidth(const std::wstring& label) {
    return MeasureText(label, ThemeMetricNumber(1552), FontBold::No, 1000000, 0, TextTranslation::Translate,
                       FontItalic::No)
        .width;
  }

  std::shared_ptr<AboutDialog> about_;
  std::vector<std::wstring> opened_;
  int closes_ = 0;
};

TEST_F(AboutDialogTest, LinkRowRunsPastTheCardWhenLong) {
  std::vector<AboutDialog::Link> links;
  for (int i = 0; i < 8; ++i) links.push_back({L"Website " + std::to_wstring(i), L"https://example.org/" + std::to_wstring(i)});
  about_->SetInfo(L"Harbor", L"Mixing desk", L"A desk.", links, L"2026-12-01");
  about_->Open();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{120, 180, 560, 240});
  testing::ExpectRect(about_->closeRect, Rect{642, 192, 26, 26});
  testing::ExpectRect(about_->iconRect, Rect{146, 242, 116, 116});
  ASSERT_EQ(about_->linkRects.size(), 8u);
  float x = 286;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const float w = LinkLabelWidth(links[i].first) + 44;
    SCOPED_TRACE(i);
    testing::ExpectRect(about_->linkRects[i], Rect{x, 374, w, 32});
    x += w + 12;
  }
  EXPECT_GT(about_->linkRects.back().x, 680);
}

TEST_F(AboutDialogTest, VersionLine) {
  const struct {
    std::wstring version, build, line;
  } cases[] = {
      {L"1.2", L"2026-12-01", L"Version 1.2 | Built 2026-12-01"},
      {L"1.2", L"", L"Version 1.2"},
      {L"", L"2026-12-01", L"Build: 2026-12-01"},
      {L"", L"", L"Build: "},
  };
  for (const auto& c : cases) {
    about_->version = c.version;
    about_->build = c.build;
    EXPECT_EQ(about_->VersionLine(), c.line);
  }
}

TEST_F(AboutDialogTest, LinksOpenAndTheDialogStays) {
  about_->SetInfo(L"Harbor", L"", L"", {{L"Website", L"https://example.org"}, {L"Notes", L"/opt/harbor/NOTES"}}, L"");
  about_->Open();
  host_->Layout();
  const Rect second = about_->linkRects[1];
  const Point on_second{second.x + 4, second.y + 4};
  host_->PointerMove(on_second, 0);
  EXPECT_EQ(about_->hoveredLink, 1);
  EXPECT_EQ(about_->CursorAt(on_second, 0), 2u);
  EXPECT_EQ(about_->CursorAt({400, 200}, 0), 1u);
  host_->Click(on_second, 0);
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"/opt/harbor/NOTES"});
  EXPECT_TRUE(about_->open);
  host_->Click({400, 200}, 0);  // elsewhere on the card
  EXPECT_TRUE(about_->open);
  host_->Click({650, 200}, 0);  // the close box
  EXPECT_FALSE(about_->open);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

TEST_F(AboutDialogTest, SplashClosesOnAnyClickAndReturnsToTheFullForm) {
  about_->SetExtraTexts(L"Loading the library", L"Ready");
  about_->OpenAsSplash();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{120, 214, 560, 172});
  EXPECT_TRUE(about_->linkRects.empty());
  PaintRecorded(*about_);
  const std::vector<std::wstring> texts = DrawnTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"Ready"), texts.end());
  host_->Click({400, 300}, 0);  // on the card
  EXPECT_FALSE(about_->open);
  EXPECT_FALSE(about_->splash);

  // With a splash picture set, the picture's card is the whole area.
  about_->splashImage = 7;
  about_->OpenAsSplash();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{0, 0, 800, 600});
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(about_->splash);
  about_->Open();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{120, 180, 560, 240});
  EXPECT_EQ(closes_, 2);
}

// ---- Agent instructions ----

class AgentDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    testing::EmptyTestClipboard();
    Host(1000, 700);
    agent_ = AddDialog<AgentInstructionsDialog>();
    agent_->onClose = [this] { ++closes_; };
    FocusOpener();
  }
  void TearDown() override {
    testing::EmptyTestClipboard();
    DialogTest::TearDown();
  }
  void OpenAgent() {
    agent_->OpenWith(kAgentText);
    host_->Layout();
  }
  std::wstring Status() {
    PaintRecorded(*agent_);
    const std::vector<std::wstring> texts = DrawnTexts();
    for (const wchar_t* status : {L"Copied to the clipboard.", L"Click the text to select all and copy."})
      if (std::find(texts.begin(), texts.end(), status) != texts.end()) return status;
    return L"";
  }

  static constexpr const wchar_t* kAgentText = L"# Agent skill: Harbor (harbor)\n\nUse the bridge.\n";
  std::shared_ptr<AgentInstructionsDialog> agent_;
  int closes_ = 0;
};

TEST_F(AgentDialogTest, PartsInTabOrderAndTheWholeTextSelected) {
  std::vector<std::wstring> ids;
  for (const auto& child : agent_->Children()) ids.push_back(child->Name());
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"AgentInstructionsText", L"AgentInstructionsCopy",
                                            L"AgentInstructionsClose"}));
  EXPECT_EQ(agent_->TextView()->AccessibleName(), L"Agent instructions");
  EXPECT_TRUE(agent_->TextView()->WordWrap());
  // Monospace, and eighteen rows instead of a text area's six.
  EXPECT_EQ(agent_->TextView()->FontSize(), 12);
  EXPECT_EQ(agent_->TextView()->EffectiveFontId(), 1);
  EXPECT_FLOAT_EQ(agent_->TextView()->Measure({0, 1e9f, 0, 1e9f}).height,
                  agent_->TextView()->LineHeight() * 18 + 12 + 2);
  EXPECT_EQ(agent_->CopyButton()->Label, L"Copy");
  EXPECT_TRUE(agent_->CopyButton()->Primary);
  EXPECT_EQ(agent_->CloseButton()->Label, L"Close");
  EXPECT_FALSE(agent_->CloseButton()->Primary);
  OpenAgent();
  EXPECT_EQ(agent_->AccessibleName(), L"Configure MCP and Agents");
  EXPECT_EQ(host_->FocusedElement(), agent_->TextView().get());
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  EXPECT_TRUE(agent_->TextView()->IsReadOnly());
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
  EXPECT_TRUE(Press(9));
  EXPECT_EQ(host_->FocusedElement(), agent_->CopyButton().get());
  EXPECT_TRUE(Press(9));
  EXPECT_EQ(host_->FocusedElement(), agent_->CloseButton().get());
}

TEST_F(AgentDialogTest, CopyPutsTheTextOnTheClipboardAndSaysSo) {
  OpenAgent();
  agent_->CopyButton()->Activate();
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));
  EXPECT_TRUE(agent_->copied);
  EXPECT_EQ(Status(), L"Copied to the clipboard.");
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Copied to the clipboard"});
  // Reopened while its text has focus, the whole text is selected again.
  agent_->TextView()->Select(3, 3);
  OpenAgent();
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  // Reopening resets the status.
  agent_->Close();
  OpenAgent();
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
}

TEST_F(AgentDialogTest, ClickAndKeysCopyTheWholeText) {
  OpenAgent();
  const Rect text = agent_->TextView()->Bounds();
  const Point inside{text.x + 40, text.y + 10};
  agent_->TextView()->Select(3, 3);
  // A right press is not the text's (its context menu is the text area's).
  EXPECT_FALSE(agent_->TextView()->OnPointerDown(At(inside.x, inside.y, 2)));
  EXPECT_EQ(agent_->TextView()->Caret(), 3u);
  EXPECT_FALSE(agent_->copied);
  host_->Click(inside, 0);
  EXPECT_TRUE(agent_->copied);
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());

  // The text, focused and all selected, copies all of it itself.
  testing::EmptyTestClipboard();
  agent_->TextView()->Select(3, 3);
  host_->Focus(agent_->CloseButton().get());
  host_->Focus(agent_->TextView().get());
  EXPECT_TRUE(Press('C', 1));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));

  // Elsewhere in the dialog Ctrl+C is the dialog's copy; Ctrl+Shift+C is not.
  testing::EmptyTestClipboard();
  agent_->copied = false;
  host_->Focus(agent_->CloseButton().get());
  EXPECT_TRUE(Press('C', 3));
  EXPECT_FALSE(agent_->copied);
  EXPECT_EQ(platform::GetClipboardText(), std::nullopt);
  EXPECT_TRUE(Press('C', 1));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));
  EXPECT_TRUE(agent_->copied);
}

TEST_F(AgentDialogTest, ARefusedClipboardChangesNothing) {
  OpenAgent();
  {
    testing::ClipboardHeldElsewhere held;
    agent_->CopyToClipboard();
  }
  EXPECT_FALSE(agent_->copied);
  EXPECT_TRUE(host_->Announcements().empty());
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
}

TEST_F(AgentDialogTest, OpenBuildsTheTextAndEscapeHandsFocusBack) {
  agent_->Open();
  EXPECT_EQ(agent_->instructions.rfind(L"# Agent skill: ", 0), 0u);
  EXPECT_EQ(agent_->TextView()->CommittedText(), agent_->instructions);
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(agent_->open);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

}  // namespace
}  // namespace vx::ui
