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
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/text_dialogs.h"

namespace vx::ui {
namespace {

// Drives the two text dialogs through a hosted element tree and checks what they report, show and
// paint. Each fixture turns the dialog's callbacks into strings in log_, so comparing one vector
// checks which callbacks ran and in what order; the log is cleared between steps. Input goes
// either through the host, which routes it by focus or position, or straight to the dialog's own
// handlers. Card, button and input rectangles are read after Open and then host_->Layout(), since
// they depend on the host's size and the look. Painting is judged from the recorder's primitives
// and the calls the chrome painter receives.
class PromptDialogTest : public testing::DialogTest {
 protected:
  // The opener is given focus last, so that a test can see the focus go back to it when the dialog
  // closes.
  void SetUp() override {
    DialogTest::SetUp();
    Host(600, 400);
    prompt_ = AddDialog<PromptDialog>();
    // The three answers a validator can give: a message refuses the text, nullopt accepts it, and
    // an empty message accepts it too, as the "fine" row of SubmitTable shows.
    prompt_->validator = [](const std::wstring& text) -> std::optional<std::wstring> {
      if (text == L"taken") return L"That name is taken.";
      if (text == L"fine") return std::wstring();
      return std::nullopt;
    };
    prompt_->onSubmit = [this](const std::wstring& text) { log_.push_back(L"submit " + text); };
    prompt_->onClose = [this] { log_.push_back(L"close"); };
    FocusOpener();
  }
  // Sends one character event per wchar_t, with no modifiers, to whatever element has the focus.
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
  // Anchor 0 and caret 5 mean that Open selected all of "taken", so typing at once would replace
  // it.
  EXPECT_EQ(prompt_->Input()->Anchor(), 0u);
  EXPECT_EQ(prompt_->Input()->Caret(), 5u);
  EXPECT_EQ(prompt_->Input()->AccessibleName(), L"Take name");
  // Cleared first, so that the paint flag found after Enter can only come from the refusal.
  prompt_->ClearDirtyFlags(kDirtyAll);
  Press(kKeyEnter);
  EXPECT_TRUE(prompt_->DirtyFlags() & kDirtyPaint);
  EXPECT_TRUE(prompt_->open);
  EXPECT_EQ(prompt_->error, L"That name is taken.");
  // Comparing the whole list also proves that the message was announced once, not repeated.
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"That name is taken."}));
  EXPECT_EQ(prompt_->Input()->CommittedText(), L"taken");
  PaintRecorded(*prompt_);
  bool shown = false;
  for (const auto& text : DrawnTexts()) shown = shown || text == L"That name is taken.";
  EXPECT_TRUE(shown);
  // The error sits 111 DIPs below the card's top, in the error colour.
  const render::PrimitiveRecord* error = DrawnText(L"That name is taken.");
  ASSERT_NE(error, nullptr);
  // Record geometry is x, y, width, height. In the default look the input starts at 72 and is 34
  // high, so it ends at 106 and the error follows 5 DIPs below it.
  EXPECT_FLOAT_EQ(error->geometry[1], prompt_->cardRect.y + 111);
  EXPECT_FLOAT_EQ(error->geometry[0], prompt_->cardRect.x + 20);
  EXPECT_FLOAT_EQ(error->geometry[2], prompt_->cardRect.width - 40);
  EXPECT_FLOAT_EQ(error->geometry[3], 22);
  EXPECT_EQ(error->color, Packed(480));
  // Drops the selection and puts the caret at the end; without this the "2" would replace "taken"
  // instead of making "taken2".
  prompt_->Input()->MoveCaret(5, TextBox::Extend::No);
  Type(L"2");
  EXPECT_TRUE(prompt_->error.empty());
  // Still empty here: the refused Enter ran neither callback, and the edit cleared the error
  // without submitting.
  EXPECT_TRUE(log_.empty());
  Press(kKeyEnter);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"submit taken2", L"close"}));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  // An accepted text clears a refusal that no edit cleared.
  log_.clear();
  prompt_->Open(L"Rename", L"Take name", L"taken");
  prompt_->Submit();
  EXPECT_FALSE(prompt_->error.empty());
  // With no validator any text that is not blank passes. No edit happens between the two Submit
  // calls, so the error can only have been cleared by Submit itself.
  prompt_->validator = nullptr;
  prompt_->Submit();
  EXPECT_TRUE(prompt_->error.empty());
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"submit taken", L"close"}));
}

TEST_F(PromptDialogTest, SubmitTable) {
  // Before its first opening the input is named "Name"; Open names it after the label.
  EXPECT_EQ(prompt_->Input()->AccessibleName(), L"Name");
  // The input is the only child: Save and Cancel are rectangles the dialog paints and tests for
  // hits itself, so they never take the focus.
  ASSERT_EQ(prompt_->Children().size(), 1u);
  // Blanks around the text are cut before it is submitted, so "  fine " arrives as "fine". A text
  // of blanks only leaves the dialog open and sets no error: the refusal is silent.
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
    // Only the blanks row is still open here and logs a "close"; the log is cleared after it so
    // that the calls on the closed dialog are judged alone.
    prompt_->Close();
    log_.clear();
    prompt_->Submit();
    prompt_->Close();
    EXPECT_TRUE(log_.empty()) << "closed, nothing is submitted or closed again";
  }
}

TEST_F(PromptDialogTest, PointerAndKeys) {
  prompt_->Open(L"Rename", L"Name", L"x");
  host_->Layout();
  const Rect card = prompt_->cardRect;
  EXPECT_EQ(card.width, 440);
  EXPECT_EQ(card.height, 198);
  // The card lies at x 80, y 101, so this point is inside it but above the input, which starts 72
  // below the card's top. Such a click must not count as one outside.
  host_->Click({card.x + 30, card.y + 30}, 0);
  EXPECT_TRUE(prompt_->open);
  // With one focusable child Tab has nowhere to go, so it is taken and the focus stays in the
  // input.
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
  // Left of and above the card, which starts at 80, 101: a click there closes without submitting.
  host_->Click({2, 2}, 0);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
  // Passes when the key is not taken or the dialog stays closed, so the opener may take the key;
  // only a dialog that came back open would fail it.
  EXPECT_FALSE(Press('A') && prompt_->open);
  EXPECT_EQ(prompt_->HitTest({2, 2}), nullptr) << "closed";
  // Being open and being visible are separate states, and HitTest needs both. Forcing the closed
  // dialog visible tests the first alone; the open but hidden case comes further down.
  prompt_->SetVisible(true);
  EXPECT_EQ(prompt_->HitTest({2, 2}), nullptr) << "closed though shown";
  PaintRecorded(*prompt_);
  EXPECT_EQ(DrawnText(L"Rename"), nullptr) << "closed though shown: no card";
  // Hidden again, so the openings below also show that Open makes the dialog visible by itself.
  prompt_->SetVisible(false);
  // A release acts only with the primary button: Cancel and outside the card
  // close, inside the card elsewhere does nothing; the press itself is taken.
  const struct {
    const char* id;
    // An x of 0 stands for a point 5 DIPs inside Cancel and an x of 1 for one 2 DIPs inside the
    // card's corner, because those rectangles are known only after each round's layout. Other
    // points are used as they are.
    Point at;
    std::uint32_t button;
    std::vector<std::wstring> log;
  } releases[] = {
      {"Cancel", {0, 0}, 1, {L"close"}},
      {"Cancel with the right button", {0, 0}, 2, {}},
      {"outside with the right button", {2, 2}, 2, {}},
      {"the card's corner", {1, 1}, 1, {}},
  };
  for (const auto& c : releases) {
    log_.clear();
    prompt_->Open(L"Rename", L"Name", L"x");
    host_->Layout();
    const Rect& cancel = prompt_->cancelRect;
    const Point at = c.at.x == 0 ? Point{cancel.x + 5, cancel.y + 5}
                     : c.at.x == 1 ? Point{prompt_->cardRect.x + 2, prompt_->cardRect.y + 2}
                                   : c.at;
    EXPECT_TRUE(prompt_->OnPointerDown(testing::At(at.x, at.y, c.button))) << c.id;
    // A release is reported as taken even when it does nothing.
    EXPECT_TRUE(prompt_->OnPointerUp(testing::At(at.x, at.y, c.button))) << c.id;
    EXPECT_EQ(log_, c.log) << c.id;
    // Closes the rows whose release did nothing, so that each round starts from a closed dialog;
    // the extra "close" is wiped at the top of the loop.
    prompt_->Close();
  }
  // Open, the input is hit over its bounds and the dialog everywhere else in
  // its area; nothing outside it.
  prompt_->Open(L"Rename", L"Name", L"x");
  host_->Layout();
  const Rect input = prompt_->Input()->Bounds();
  EXPECT_EQ(prompt_->HitTest({input.x + 3, input.y + 3}), prompt_->Input().get());
  EXPECT_EQ(prompt_->HitTest({2, 2}), prompt_.get());
  // The host is 600 wide, so x 601 lies just past the dialog's right edge.
  EXPECT_EQ(prompt_->HitTest({601, 2}), nullptr);
  prompt_->SetVisible(false);
  EXPECT_EQ(prompt_->HitTest({2, 2}), nullptr) << "open though hidden";
  prompt_->SetVisible(true);
  // Escape in the input closes and is taken; Enter on the dialog submits.
  log_.clear();
  EXPECT_TRUE(Press(kKeyEscape));
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
  log_.clear();
  prompt_->Open(L"Rename", L"Name", L"y");
  EXPECT_TRUE(prompt_->OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"submit y", L"close"}));
  log_.clear();
  prompt_->Open(L"Rename", L"Name", L"y");
  EXPECT_TRUE(prompt_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
}

// The text drawn as `text`: its record and its run, or nulls.
struct DrawnRun {
  // Both pointers lead into the recorder's own storage, so they hold only until it is cleared or
  // records again.
  const render::PrimitiveRecord* record = nullptr;
  const render::TextRunRecord* run = nullptr;
};

TEST_F(PromptDialogTest, PaintsItsCardTextsAndButtonsInEveryLook) {
  for (const bool retro : {false, true}) {
    SCOPED_TRACE(retro ? "retro" : "default");
    // The painter is never handed to the dialog: while it exists it receives the chrome calls. It
    // is created before Open and Layout, since the look decides the layout too, and it goes away
    // at the end of the round.
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    // Leftovers planted before Open, which has to clear both the error and the placeholder.
    prompt_->error = L"stale";
    prompt_->Input()->SetPlaceholder(L"Type a name");
    prompt_->Open(L"Rename", L"New name", L"x");
    EXPECT_TRUE(prompt_->error.empty());
    EXPECT_TRUE(prompt_->Input()->Placeholder().empty());
    host_->Layout();
    // Under the retro frame the caption (32) and the frame (4) push the
    // content in; the default look has neither.
    const float c = retro ? ThemeMetricNumber(theme_number::kCaptionHeight) : 0;
    const float m = retro ? 4 : 0;
    const Rect card = prompt_->cardRect;
    EXPECT_EQ(card.width, 440);
    // The caption adds to the card's height instead of taking room from its content: 198 by
    // default, 32 + 198 = 230 with the retro caption. The centred card's top therefore moves from
    // 101 to 85.
    EXPECT_EQ(card.height, c + 198);
    EXPECT_EQ(card.x, (600 - 440) / 2.0f);
    EXPECT_EQ(card.y, (400 - card.height) / 2);
    const Rect input = prompt_->Input()->Bounds();
    EXPECT_EQ(input.x, card.x + 20 + m);
    // By default the label starts at 48, is 20 high and leaves a gap of 4, which gives 72. In the
    // retro look the label starts at 4 + 32 + 4 = 40 and the input follows it directly at 60.
    EXPECT_EQ(input.y, retro ? card.y + m + c + 4 + 20 : card.y + 72);
    EXPECT_EQ(input.width, 440 - 40 - 2 * m);
    EXPECT_EQ(input.height, 34);
    const Rect cancel = prompt_->cancelRect, save = prompt_->saveRect;
    // 112 is the button's width of 92 plus the card's padding of 20. Below, 46 is its height of 30
    // plus 16 under it, and Save's 104 is another 92 plus a gap of 12.
    EXPECT_EQ(cancel.x, card.x + 440 - 112 - m);
    EXPECT_EQ(cancel.y, card.y + card.height - 46 - m);
    EXPECT_EQ(cancel.width, 92);
    EXPECT_EQ(cancel.height, 30);
    EXPECT_EQ(save.x, cancel.x - 104);
    EXPECT_EQ(save.y, cancel.y);
    EXPECT_EQ(save.width, 92);
    EXPECT_EQ(save.height, 30);

    painter->calls.clear();
    PaintRecorded(*prompt_);
    auto drawn = [this](std::wstring_view text) {
      DrawnRun out;
      out.record = DrawnText(text);
      // A text record's aux is the index of its run, which holds the size and the flags.
      if (out.record) out.run = &recorder_.TextRuns()[out.record->aux];
      return out;
    };
    const auto centre_v = VerticalAlignFlags(TextAlign::Centre);
    const auto centre_h = HorizontalAlignFlags(TextAlign::Centre);
    const DrawnAs texts[] = {
        {L"New name", {card.x + 20 + m, card.y + (retro ? m + c + 4 : 48), 440 - 40 - 2 * m, 20}, 320, 11,
         kTextRunEllipsis | centre_v},
        {L"Save", save, 288, 13, kTextRunBold | kTextRunEllipsis | centre_v | centre_h},
        {L"Cancel", cancel, 272, 13, kTextRunEllipsis | centre_v | centre_h},
    };
    for (const DrawnAs& t : texts) ExpectDrawnAs(t);
    // The title line is the card's own only in the default look; the retro
    // caption shows it instead.
    const DrawnRun title = drawn(L"Rename");
    // Required in both looks: in the retro one the title must still be drawn, only not by the
    // card.
    ASSERT_NE(title.record, nullptr);
    if (!retro) {
      EXPECT_FLOAT_EQ(title.record->geometry[0], card.x + 20);
      EXPECT_FLOAT_EQ(title.record->geometry[1], card.y + 14);
      EXPECT_FLOAT_EQ(title.record->geometry[2], 400);
      EXPECT_FLOAT_EQ(title.record->geometry[3], 28);
      EXPECT_EQ(title.record->color, Packed(272));
      EXPECT_EQ(title.run->size, 15);
      EXPECT_EQ(title.run->flags, kTextRunBold | kTextRunEllipsis | centre_v);
    }
    int titles = 0;
    for (const std::wstring& text : DrawnTexts()) titles += text == L"Rename" ? 1 : 0;
    // Exactly one: a card drawing its own title line below the retro caption would make it two.
    EXPECT_EQ(titles, 1);
    // The buttons: Save an accent button face marked selected, Cancel a
    // bordered card; both with the control radius.
    const struct {
      Rect bounds;
      ChromeElement kind;
      std::uint16_t state;
      int fill;
      // A colour rather than a theme number like the fill, so that a face without a border can be
      // given as an empty colour with width 0.
      Color stroke;
      float stroke_width;
    } faces[] = {
        {save, ChromeElement::Button, 16, 208, {}, 0},
        {cancel, ChromeElement::Card, 0, 48, ThemeColorNumber(144), 1},
    };
    for (const auto& f : faces) {
      const testing::RecordingChromePainter::Call* call = nullptr;
      // Faces are found by their top left corner. If several calls share it the last one is used,
      // the one painted on top.
      for (const auto& k : painter->calls)
        if (k.args.Bounds.x == f.bounds.x && k.args.Bounds.y == f.bounds.y) call = &k;
      ASSERT_NE(call, nullptr) << static_cast<int>(f.kind);
      EXPECT_EQ(call->kind, f.kind);
      EXPECT_EQ(call->args.Bounds.width, f.bounds.width);
      EXPECT_EQ(call->args.Bounds.height, f.bounds.height);
      EXPECT_EQ(call->args.State, f.state);
      EXPECT_EQ(Packed(call->args.Fill), Packed(f.fill));
      EXPECT_EQ(Packed(call->args.Stroke), Packed(f.stroke));
      EXPECT_EQ(call->args.StrokeWidth, f.stroke_width);
      EXPECT_EQ(call->args.Radius, ThemeMetricNumber(theme_number::kRadiusMedium));
    }
    // Open, the scrim covers the whole dialog first; closed, nothing is drawn.
    ASSERT_FALSE(recorder_.Records().empty());
    const render::PrimitiveRecord& scrim = recorder_.Records().front();
    EXPECT_EQ(scrim.color, Packed(1024));
    EXPECT_EQ(scrim.geometry[2], 600);
    EXPECT_EQ(scrim.geometry[3], 400);
    prompt_->Close();
    // Expects no records although the round's earlier paint left many, so PaintRecorded has to
    // start from an emptied recorder.
    PaintRecorded(*prompt_);
    EXPECT_TRUE(recorder_.Records().empty());
  }
}

// Like the prompt's fixture, but without a validator: the tests that need a refusal install their
// own. In the 700 by 500 host the 640 by 420 card is centred at x 30, y 40.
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
    // Compared only for buttons: the cast below gives null for the input, whose empty label is
    // just a filler.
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
  // The arguments are title, prompt, text, placeholder and whether a change is required. The
  // starting text is one the validator refuses, which shows below that Save is held before the
  // validator is asked.
  dialog_->Open(L"Notes", L"Describe the take", L"  bad", L"", true);
  host_->Layout();
  EXPECT_EQ(dialog_->AccessibleName(), L"Notes. Describe the take");
  EXPECT_EQ(host_->FocusedElement(), dialog_->Input().get());
  EXPECT_FALSE(dialog_->SaveButton()->IsEnabled());
  Press(kKeyEnter, kModCtrl);
  // Called directly as well, since Save has to check for a change itself and not rely on the
  // button being disabled.
  dialog_->Save();
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(host_->Announcements().empty());
  host_->Char(L'!', 0);
  EXPECT_TRUE(dialog_->SaveButton()->IsEnabled());
  Press(kKeyEnter, kModCtrl);
  EXPECT_EQ(dialog_->error, L"No bad words.");
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"No bad words."}));
  // The "!" landed at the end because this dialog opens with the caret there, and the leading
  // blanks survive.
  EXPECT_EQ(dialog_->Input()->CommittedText(), L"  bad!");
  host_->KeyDown(8, 0, HeadlessHost::KeyRepeat::No);  // Backspace
  EXPECT_TRUE(dialog_->error.empty());
  dialog_->Input()->SelectAll();
  host_->Char(L' ', 0);
  Press(kKeyEnter, kModCtrl);
  // The logged text is "save " followed by the single blank that was typed. Unlike the prompt,
  // this dialog neither trims the text nor refuses one of blanks only.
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

// A new opening starts over: no error, no change, no undo history, the
// caret at the end, the new placeholder and prompt; closed, nothing acts.
TEST_F(TextAreaDialogTest, EachOpeningStartsOverAndAClosedDialogDoesNothing) {
  dialog_->validator = [](const std::wstring& text) -> std::optional<std::wstring> {
    if (text == L"no") return L"Not that.";
    return std::nullopt;
  };
  dialog_->Open(L"Notes", L"First", L"no", L"Old hint", true);
  host_->Char(L'!', 0);
  // The text equals the opening text again, yet Save below reaches the validator and gets refused.
  // A change, once made, counts even if the text returns to what it was.
  dialog_->Input()->SetText(L"no", false);
  dialog_->Save();
  EXPECT_EQ(dialog_->error, L"Not that.");
  dialog_->Close();
  dialog_->Open(L"Notes", L"Second", L"abc", L"New hint", true);
  EXPECT_TRUE(dialog_->error.empty());
  EXPECT_FALSE(dialog_->changed);
  EXPECT_FALSE(dialog_->SaveButton()->IsEnabled());
  EXPECT_FALSE(dialog_->Input()->CanUndo());
  // Caret and anchor are both at the end of "abc", so nothing is selected; the prompt selects its
  // whole text instead.
  EXPECT_EQ(dialog_->Input()->Caret(), 3u);
  EXPECT_EQ(dialog_->Input()->Anchor(), 3u);
  EXPECT_EQ(dialog_->Input()->AccessibleName(), L"Second");
  // Reopened on the very text the area still holds, the last opening's
  // edits cannot be undone either.
  host_->Char(L'd', 0);
  ASSERT_EQ(dialog_->Input()->CommittedText(), L"abcd");
  ASSERT_TRUE(dialog_->Input()->CanUndo());
  dialog_->Close();
  dialog_->Open(L"Notes", L"Second", L"abcd", L"New hint", true);
  EXPECT_FALSE(dialog_->Input()->CanUndo());
  // A vertical move leaves a preferred column; the next opening drops it.
  dialog_->Input()->SetText(L"abc\nd", false);
  host_->Layout();
  dialog_->Input()->SetCaretIndex(0, false);
  EXPECT_TRUE(Press(kKeyDown));
  EXPECT_GE(dialog_->Input()->PreferredX(), 0);
  // Opened again without a Close in between: an opening resets the state of a dialog that is still
  // open too.
  dialog_->Open(L"Notes", L"Third", L"", L"New hint", false);
  // -1 stands for no preferred column, while a remembered one is 0 or more.
  EXPECT_EQ(dialog_->Input()->PreferredX(), -1);
  host_->Layout();
  PaintRecorded(*dialog_);
  EXPECT_NE(DrawnText(L"New hint"), nullptr);
  dialog_->Close();
  log_.clear();
  dialog_->Save();
  dialog_->Close();
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextAreaDialogTest, PointerAndKeysReachingTheDialog) {
  // The card's corner is at 30, 40, so the last row's point is 10 DIPs inside it in both
  // directions and clear of the children.
  const struct {
    const char* id;
    Point at;
    std::uint32_t button;
    std::vector<std::wstring> log;
  } releases[] = {
      {"outside", {5, 5}, 1, {L"close"}},
      {"outside with the right button", {5, 5}, 2, {}},
      {"inside the card", {40, 50}, 1, {}},
  };
  for (const auto& c : releases) {
    log_.clear();
    dialog_->Open(L"Notes", L"Text", L"abc", L"", false);
    host_->Layout();
    EXPECT_TRUE(dialog_->OnPointerDown(testing::At(c.at.x, c.at.y, c.button))) << c.id;
    EXPECT_TRUE(dialog_->OnPointerUp(testing::At(c.at.x, c.at.y, c.button))) << c.id;
    EXPECT_EQ(log_, c.log) << c.id;
    dialog_->Close();
  }
  // Its children are hit: a click on Save saves.
  log_.clear();
  dialog_->Open(L"Notes", L"Text", L"abc", L"", false);
  host_->Layout();
  const Rect save = dialog_->SaveButton()->Bounds();
  // Save is a child element here, so the click reaches it through the host's hit test and not
  // through the dialog's own release handling.
  host_->Click({save.x + 5, save.y + 5}, 0);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"save abc", L"close"}));
  // Keys reaching the dialog: a plain Enter and other keys are taken and do
  // nothing; Escape closes.
  log_.clear();
  dialog_->Open(L"Notes", L"Text", L"abc", L"", false);
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key('Q')));
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
}

// The layout and painting in the default and the retro look: prompt line,
// text area, error line above the buttons, hint beside them.
TEST_F(TextAreaDialogTest, LaysOutAndPaintsInEveryLook) {
  for (const bool retro : {false, true}) {
    SCOPED_TRACE(retro ? "retro" : "default");
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    // Refuses every text, so that the Save before the layout leaves an error to be placed and
    // painted.
    dialog_->validator = [](const std::wstring&) -> std::optional<std::wstring> { return L"Refused."; };
    dialog_->Open(L"Notes", L"Describe it", L"abc", L"", false);
    dialog_->Save();
    host_->Layout();
    const float c = retro ? ThemeMetricNumber(theme_number::kCaptionHeight) : 0;
    const float m = retro ? 4 : 0;
    const Rect card = dialog_->cardRect;
    EXPECT_EQ(card.width, 640);
    EXPECT_EQ(card.height, 420);
    const float left = card.x + 20 + m, right = card.x + 640 - 20 - m;
    const float top = retro ? card.y + c + m + 4 : card.y + 50;
    const float row = card.y + 420 - 46 - m;
    // In the default look the card is at 30, 40, so left is 50, right 650, top 90 and row 414.
    // That puts Cancel at x 558 and Save at 434, and makes the hint 434 - 8 - 50 = 376 wide. The
    // error starts at 388, and the input fills what is left between 112 and 384, a height of 272.
    const Rect expected[] = {
        {left, top, right - left, 20},                                      // prompt
        {right - 92, row, 92, 30},                                          // cancel
        {right - 92 - 12 - 112, row, 112, 30},                              // save
        {left, row, right - 92 - 12 - 112 - 8 - left, 30},                  // hint
        {left, row - 26, right - left, 20},                                 // error
        {left, top + 22, right - left, row - 26 - 4 - (top + 22)},          // input
    };
    // In the same order as the expected rectangles; the index printed on a failure names the one
    // that is off.
    const Rect got[] = {dialog_->promptRect,        dialog_->CancelButton()->Bounds(), dialog_->SaveButton()->Bounds(),
                        dialog_->hintRect,          dialog_->errorRect,                dialog_->Input()->Bounds()};
    for (std::size_t i = 0; i < std::size(got); ++i) {
      EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << i;
      EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << i;
      EXPECT_FLOAT_EQ(got[i].width, expected[i].width) << i;
      EXPECT_FLOAT_EQ(got[i].height, expected[i].height) << i;
    }
    PaintRecorded(*dialog_);
    // Put through the same function as the dialog's own hint, because the shortcut's spelling
    // depends on the platform. The check below makes sure that the three blanks between its parts
    // are kept.
    const std::wstring hint = FormatShortcutForPlatform(L"Ctrl+Enter saves   Esc cancels");
    EXPECT_NE(hint.find(L"   "), std::wstring::npos);
    const struct {
      std::wstring text;
      Rect at;
      int colour;
    } texts[] = {{L"Describe it", expected[0], 320}, {L"Refused.", expected[4], 480}, {hint, expected[3], 352}};
    for (const auto& t : texts) {
      const render::PrimitiveRecord* r = DrawnText(t.text);
      ASSERT_NE(r, nullptr) << ::testing::PrintToString(t.text);
      EXPECT_FLOAT_EQ(r->geometry[0], t.at.x);
      EXPECT_FLOAT_EQ(r->geometry[1], t.at.y);
      EXPECT_FLOAT_EQ(r->geometry[2], t.at.width);
      EXPECT_EQ(r->color, Packed(t.colour));
      EXPECT_EQ(recorder_.TextRuns()[r->aux].size, 11);
    }
    int titles = 0;
    for (const std::wstring& text : DrawnTexts()) titles += text == L"Notes" ? 1 : 0;
    EXPECT_EQ(titles, 1);
    ASSERT_FALSE(recorder_.Records().empty());
    EXPECT_EQ(recorder_.Records().front().color, Packed(1024));
    dialog_->Close();
    // Closed, it draws nothing, even when a panel holding it paints it directly.
    recorder_.ClearForReuse();
    dialog_->OnPaint(renderer_);
    EXPECT_TRUE(recorder_.Records().empty());
  }
  // A window too low for the card: it stays 260 high and overflows, the
  // text area keeping 260 - 148.
  Host(700, 200);
  dialog_ = AddDialog<TextAreaDialog>();
  dialog_->Open(L"Notes", L"Text", L"", L"", false);
  host_->Layout();
  EXPECT_EQ(dialog_->cardRect.height, 260);
  // Centring still applies when the card is higher than the window: (200 - 260) / 2 = -30, so it
  // sticks out equally above and below.
  EXPECT_EQ(dialog_->cardRect.y, -30);
  // The 148 is 50 above the prompt, 22 for the prompt line, 30 for the error line and its gap, and
  // 46 for the button row.
  EXPECT_EQ(dialog_->Input()->Bounds().height, 112);
  // A window too narrow for the hint beside the buttons: no room, not less.
  Host(300, 400);
  dialog_ = AddDialog<TextAreaDialog>();
  dialog_->Open(L"Notes", L"Text", L"", L"", false);
  host_->Layout();
  // The buttons and their gaps take 92 + 12 + 112 + 8 = 224 DIPs. When the content is narrower
  // than that, the subtraction would go below zero, so the width is held at 0.
  EXPECT_EQ(dialog_->hintRect.width, 0);
}

// A theme's caption may be tall enough to leave the text area of a low card
// less than 72 high: the text area keeps 72 and the card overflows instead.
TEST_F(TextAreaDialogTest, ATallCaptionLeavesTheTextArea72High) {
  // Has to exist before the layout, because the caption takes up room only in the retro look.
  testing::RetroChromePainter retro;
  Theme theme = CurrentTheme();
  theme.CaptionHeight = 120;
  SetTheme(theme);
  Host(700, 200);
  dialog_ = AddDialog<TextAreaDialog>();
  dialog_->Open(L"Notes", L"Text", L"", L"", false);
  host_->Layout();
  EXPECT_EQ(dialog_->cardRect.height, 260);
  // Without the lower limit only 30 would be left: the input starts at 120 + 4 + 4 + 22 = 150, and
  // the error line's gap begins at 260 - 46 - 4 - 30 = 180.
  EXPECT_EQ(dialog_->Input()->Bounds().height, 72);
}

TEST_F(TextAreaDialogTest, KeysAndLayout) {
  dialog_->Open(L"Notes", L"Text", L"abc", L"", false);
  host_->Layout();
  EXPECT_EQ(dialog_->cardRect.width, 640);
  EXPECT_EQ(dialog_->cardRect.height, 420);
  // Left alone so that the host can move the focus among the children, unlike the prompt, which
  // takes Tab itself. With Ctrl the dialog takes it.
  EXPECT_FALSE(dialog_->OnKeyDown(testing::Key(kKeyTab)));
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key(kKeyTab, kModCtrl)));
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->SaveButton().get());
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->CancelButton().get());
  // Goes to the focused Cancel button, which acts on it; the log shows a close and no save.
  Press(kKeyEnter);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"close"}));
  // Once closed, the dialog no longer takes even Escape, so the key stays free for others.
  EXPECT_FALSE(dialog_->OnKeyDown(testing::Key(kKeyEscape)));
}

}  // namespace
}  // namespace vx::ui
