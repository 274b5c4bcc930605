// The prompt and text-area dialogs: a validator's refusal shown, announced
// and cleared by the next edit without losing the text; blanks-only prompts;
// require-change and Ctrl+Enter; the callback order; the text-area id tree.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/text_dialogs.h"

namespace vx::ui {
namespace {

class PromptDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(600, 400);
    prompt_ = AddDialog<PromptDialog>();
    prompt_->validator = [](const std::wstring& text) -> std::optional<std::wstring> {
      if (text == L"taken") return L"That name is taken.";
      if (text == L"fine") return std::wstring();
      return std::nullopt;
    };
    prompt_->onSubmit = [this](const std::wstring& text) { log_.push_back(L"submit " + text); };
    prompt_->onClose = [this] { log_.push_back(L"close"); };
    FocusOpener();
  }
  void Type(const std::wstring& text) {
    for (wchar_t unit : text) host_->Char(unit, 0);
  }

  std::shared_ptr<PromptDialog> prompt_;
  std::vector<std::wstring> log_;
};

TEST_F(PromptDialogTest, RefusalIsShownAnnouncedAndClearedByTheNextEdit) {
  prompt_->Open(L"Rename", L"Take name", L"taken");
  host_->Layout();
  EXPECT_EQ(host_->FocusedElement(), prompt_->Input().get());
  EXPECT_EQ(prompt_->Input()->Anchor(), 0u);
  EXPECT_EQ(prompt_->Input()->Caret(), 5u);
  EXPECT_EQ(prompt_->Input()->AccessibleName(), L"Take name");
  Press(kKeyEnter);
  EXPECT_TRUE(prompt_->open);
  EXPECT_EQ(prompt_->error, L"That name is taken.");
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"That name is taken."}));
  EXPECT_EQ(prompt_->Input()->CommittedText(), L"taken");
  PaintRecorded(*prompt_);
  bool shown = false;
  for (const auto& text : DrawnTexts()) shown = shown || text == L"That name is taken.";
  EXPECT_TRUE(shown);
  // The error sits 111 DIPs below the card's top, in the error colour.
  const render::PrimitiveRecord* error = DrawnText(L"That name is taken.");
  ASSERT_NE(error, nullptr);
  EXPECT_FLOAT_EQ(error->geometry[1], prompt_->cardRect.y + 111);
  EXPECT_EQ(error->color, Packed(480));
  prompt_->Input()->MoveCaret(5, TextBox::Extend::No);
  Type(L"2");
  EXPECT_TRUE(prompt_->error.empty());
  EXPECT_TRUE(log_.empty());
  Press(kKeyEnter);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"submit taken2", L"close"}));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

TEST_F(PromptDialogTest, SubmitTable) {
  // Before its first opening the input is named "Name"; Open names it after the label.
  EXPECT_EQ(prompt_->Input()->AccessibleName(), L"Name");
  ASSERT_EQ(prompt_->Children().size(), 1u);
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> log;
    bool open;
  } cases[] = {
      {L"   ", {}, true},
      {L"  fine ", {L"submit fine", L"close"}, false},
      {L" other", {L"submit other", L"close"}, false},
  };
  for (const auto& c : cases) {
    log_.clear();
    prompt_->Open(L"Rename", L"Name", c.text);
    prompt_->Submit();
    EXPECT_EQ(log_, c.log) << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(prompt_->open, c.open);
    EXPECT_TRUE(prompt_->error.empty());
    prompt_->Close();
  }
}

TEST_F(PromptDialogTest, PointerAndKeys) {
  prompt_->Open(L"Rename", L"Name", L"x");
  host_->Layout();
  const Rect card = prompt_->cardRect;
  EXPECT_EQ(card.width, 440);
  EXPECT_EQ(card.height, 198);
  host_->Click({card.x + 30, card.y + 30}, 0);
  EXPECT_TRUE(prompt_->open);
  EXPECT_TRUE(Press(kKeyTab));
  EXPECT_EQ(host_->FocusedElement(), prompt_->Input().get());
  // The dialog itself takes Tab, with or without Shift.
  EXPECT_TRUE(prompt_->OnKeyDown(testing::Key(kKeyTab)));
  EXPECT_TRUE(prompt_->OnKeyDown(testing::Key(kKeyTab, kModShift)));
  host_->Click({prompt_->saveRect.x + 5, prompt_->saveRect.y + 5}, 0);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"submit x", L"close"}));
  log_.clear();
  prompt_->Open(L"Rename", L"Name", L"x");
  host_->Layout();
  host_->Click({2, 2}, 0);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
  EXPECT_FALSE(Press('A') && prompt_->open);
}

class TextAreaDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(700, 500);
    dialog_ = AddDialog<TextAreaDialog>();
    dialog_->onSave = [this](const std::wstring& text) { log_.push_back(L"save " + text); };
    dialog_->onClose = [this] { log_.push_back(L"close"); };
    FocusOpener();
  }
  std::shared_ptr<TextAreaDialog> dialog_;
  std::vector<std::wstring> log_;
};

TEST_F(TextAreaDialogTest, IdTree) {
  const struct {
    const wchar_t* name;
    const wchar_t* label;
  } children[] = {{L"TextAreaDialogInput", L""}, {L"TextAreaDialogSave", L"Save"}, {L"TextAreaDialogCancel", L"Cancel"}};
  EXPECT_EQ(dialog_->Name(), L"TextAreaDialog");
  for (const auto& child : children) {
    const std::shared_ptr<Element> e = dialog_->FindByName(child.name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Parent(), dialog_.get());
    if (auto* button = dynamic_cast<Button*>(e.get())) {
      EXPECT_EQ(button->Label, child.label);
    }
  }
  EXPECT_TRUE(dialog_->Input()->WordWrap());
  EXPECT_EQ(dialog_->Input()->AccessibleName(), L"Text");
  EXPECT_TRUE(static_cast<Button&>(*dialog_->FindByName(L"TextAreaDialogSave")).Primary);
  EXPECT_FALSE(static_cast<Button&>(*dialog_->FindByName(L"TextAreaDialogCancel")).Primary);
  // Eight rows, the padding of 6 above and below and a border of 1 each side.
  EXPECT_FLOAT_EQ(dialog_->Input()->Measure({0, 1e9f, 0, 1e9f}).height, dialog_->Input()->LineHeight() * 8 + 12 + 2);
}

TEST_F(TextAreaDialogTest, RequireChangeHoldsSaveUntilAnEdit) {
  dialog_->validator = [](const std::wstring& text) -> std::optional<std::wstring> {
    if (text.find(L"bad") != std::wstring::npos) return L"No bad words.";
    return std::nullopt;
  };
  dialog_->Open(L"Notes", L"Describe the take", L"  bad", L"", true);
  host_->Layout();
  EXPECT_EQ(dialog_->AccessibleName(), L"Notes. Describe the take");
  EXPECT_EQ(host_->FocusedElement(), dialog_->Input().get());
  EXPECT_FALSE(dialog_->SaveButton()->IsEnabled());
  Press(kKeyEnter, kModCtrl);
  dialog_->Save();
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(host_->Announcements().empty());
  host_->Char(L'!', 0);
  EXPECT_TRUE(dialog_->SaveButton()->IsEnabled());
  Press(kKeyEnter, kModCtrl);
  EXPECT_EQ(dialog_->error, L"No bad words.");
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"No bad words."}));
  EXPECT_EQ(dialog_->Input()->CommittedText(), L"  bad!");
  host_->KeyDown(8, 0, HeadlessHost::KeyRepeat::No);  // Backspace
  EXPECT_TRUE(dialog_->error.empty());
  dialog_->Input()->SelectAll();
  host_->Char(L' ', 0);
  Press(kKeyEnter, kModCtrl);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"save  ", L"close"}));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

TEST_F(TextAreaDialogTest, EmptyTextSavesWithoutRequireChange) {
  dialog_->Open(L"Notes", L"Text", L"", L"Type here", false);
  EXPECT_TRUE(dialog_->SaveButton()->IsEnabled());
  EXPECT_EQ(dialog_->Input()->AccessibleName(), L"Text");
  dialog_->Save();
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"save ", L"close"}));
}

TEST_F(TextAreaDialogTest, KeysAndLayout) {
  dialog_->Open(L"Notes", L"Text", L"abc", L"", false);
  host_->Layout();
  EXPECT_EQ(dialog_->cardRect.width, 640);
  EXPECT_EQ(dialog_->cardRect.height, 420);
  EXPECT_FALSE(dialog_->OnKeyDown(testing::Key(kKeyTab)));
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key(kKeyTab, kModCtrl)));
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->SaveButton().get());
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->CancelButton().get());
  Press(kKeyEnter);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
  EXPECT_FALSE(dialog_->OnKeyDown(testing::Key(kKeyEscape)));
}

}  // namespace
}  // namespace vx::ui
