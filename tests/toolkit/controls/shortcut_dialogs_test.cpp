// The shortcut capture dialog (which keys make a chord, the host's refusal,
// unbind and restore, the button row) and the shortcuts dialog (the column
// split, section heights, the card and list layout, scrolling and closing).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "tests/toolkit/controls/dialog_support.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/shortcut_capture_dialog.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::Key;

// ---- Shortcut capture ----

class ShortcutCaptureTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(700, 520);
    capture_ = AddDialog<ShortcutCaptureDialog>();
    capture_->onApply = [this](std::optional<KeyChord> chord) -> std::optional<std::wstring> {
      offered_.push_back(chord);
      if (chord && chord->key == taken_.key && chord->modifiers == taken_.modifiers) return L"Taken by Open";
      binding_ = chord;
      return std::nullopt;
    };
    capture_->onClose = [this] { ++closes_; };
    FocusOpener();
    host_->Layout();
  }

  std::shared_ptr<ShortcutCaptureDialog> capture_;
  std::vector<std::optional<KeyChord>> offered_;
  std::optional<KeyChord> binding_ = KeyChord{'S', 1};
  KeyChord taken_{'O', 1};
  int closes_ = 0;
};

TEST_F(ShortcutCaptureTest, KeysTable) {
  const struct {
    const char* id;
    std::uint32_t key, modifiers;
    bool handled;
    std::optional<KeyChord> committed;
    std::wstring capture_text;
  } cases[] = {
      {"Ctrl alone is ignored", 17, 1, true, std::nullopt, L"Press a key combination"},
      {"Shift alone", 16, 2, true, std::nullopt, L"Press a key combination"},
      {"Alt alone", 18, 4, true, std::nullopt, L"Press a key combination"},
      {"left Shift", 160, 2, true, std::nullopt, L"Press a key combination"},
      {"right Ctrl", 163, 1, true, std::nullopt, L"Press a key combination"},
      // The left and right Alt keys arrive as keys of their own on this
      // platform; alone they are no chord either.
      {"left Alt", 164, 4, true, std::nullopt, L"Press a key combination"},
      {"right Alt", 165, 4, true, std::nullopt, L"Press a key combination"},
      {"left Windows key", 91, 0, true, std::nullopt, L"Press a key combination"},
      {"right Windows key", 92, 0, true, std::nullopt, L"Press a key combination"},
      {"no key code", 0, 1, true, std::nullopt, L"Press a key combination"},
      {"Tab is left to focus", 9, 0, false, std::nullopt, L"Press a key combination"},
      {"Shift+Tab too", 9, 2, false, std::nullopt, L"Press a key combination"},
      {"Ctrl+K", 75, 1, true, KeyChord{75, 1}, L"Ctrl+K"},
      {"Ctrl+Tab is a chord", 9, 1, true, KeyChord{9, 1}, L"Ctrl+Tab"},
      {"Ctrl+Shift+Tab too", 9, 3, true, KeyChord{9, 3}, L"Ctrl+Shift+Tab"},
      {"Shift+K", 75, 2, true, KeyChord{75, 2}, L"Shift+K"},
      {"a plain key", 113, 0, true, KeyChord{113, 0}, L"F2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    offered_.clear();
    capture_->Open(L"Save", L"Ctrl+S");
    EXPECT_EQ(capture_->OnKeyDown(Key(c.key, c.modifiers)), c.handled);
    ASSERT_EQ(offered_.size(), c.committed ? 1u : 0u);
    if (c.committed) {
      EXPECT_EQ(offered_[0]->key, c.committed->key);
      EXPECT_EQ(offered_[0]->modifiers, c.committed->modifiers);
    }
    EXPECT_EQ(capture_->captureText, c.capture_text);
    EXPECT_EQ(capture_->open, !c.committed);
    capture_->Close();
  }
}

TEST_F(ShortcutCaptureTest, OpeningShowsTheBindingAndNamesTheDialog) {
  capture_->Open(L"Export", L"");
  host_->Layout();
  EXPECT_EQ(capture_->currentBinding, L"Unbound");
  EXPECT_EQ(capture_->AccessibleName(), L"Shortcut for Export. Current shortcut Unbound");
  EXPECT_EQ(host_->FocusedElement(), capture_.get());
  PaintRecorded(*capture_);
  const std::vector<std::wstring> texts = DrawnTexts();
  for (const wchar_t* expected : {L"Shortcut for Export", L"Press the new key combination. Esc cancels.",
                                  L"Current: Unbound", L"Press a key combination"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << Utf16ToUtf8(expected);
}

TEST_F(ShortcutCaptureTest, RefusedChordKeepsTheOldBindingUntilAnotherIsAccepted) {
  capture_->Open(L"Save", L"Ctrl+S");
  host_->Layout();
  EXPECT_TRUE(Press('O', 1));
  EXPECT_TRUE(capture_->open);
  EXPECT_EQ(binding_->key, static_cast<std::uint32_t>('S'));
  EXPECT_EQ(capture_->captureText, L"Ctrl+O");
  EXPECT_EQ(capture_->message, L"Taken by Open");
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Taken by Open"});
  PaintRecorded(*capture_);
  const std::vector<std::uint32_t> colours = TextColours();
  EXPECT_NE(std::find(colours.begin(), colours.end(), Packed(480)), colours.end());
  // The refusal under the key box, the chord inside it.
  const render::PrimitiveRecord* refusal = DrawnText(L"Taken by Open");
  ASSERT_NE(refusal, nullptr);
  EXPECT_FLOAT_EQ(refusal->geometry[0], capture_->cardRect.x + 20);
  EXPECT_FLOAT_EQ(refusal->geometry[1], capture_->cardRect.y + 153);
  const render::PrimitiveRecord* chord = DrawnText(L"Ctrl+O");
  ASSERT_NE(chord, nullptr);
  EXPECT_FLOAT_EQ(chord->geometry[1], capture_->cardRect.y + 104);
  EXPECT_EQ(closes_, 0);

  EXPECT_TRUE(Press('K', 3));
  EXPECT_FALSE(capture_->open);
  EXPECT_EQ(binding_->key, static_cast<std::uint32_t>('K'));
  EXPECT_EQ(binding_->modifiers, 3u);
  EXPECT_EQ(capture_->message, L"");
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  // The binding taken is said, since the dialog that showed it is gone.
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"Taken by Open", L"Shortcut for Save: Ctrl+Shift+K"}));
}

// What to do and the current binding are the dialog's description, as the
// card shows them; a refusal is announced and leaves the description alone.
TEST_F(ShortcutCaptureTest, TheDescriptionIsThePromptAndTheCurrentBinding) {
  capture_->Open(L"Play", L"Space");
  EXPECT_EQ(capture_->DialogMessage(), L"Press the new key combination. Esc cancels. Current: Space");
  capture_->Commit(taken_);
  EXPECT_EQ(capture_->DialogMessage(), L"Press the new key combination. Esc cancels. Current: Space");
  capture_->Open(L"Play", L"");
  EXPECT_EQ(capture_->DialogMessage(), L"Press the new key combination. Esc cancels. Current: Unbound");
}

TEST_F(ShortcutCaptureTest, EscapeCancelsEvenAfterARefusal) {
  capture_->Open(L"Save", L"Ctrl+S");
  capture_->Commit(taken_);
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(capture_->open);
  EXPECT_EQ(offered_.size(), 1u);
  EXPECT_EQ(closes_, 1);
  // Opened again, the old refusal is gone.
  capture_->Open(L"Save", L"Ctrl+S");
  EXPECT_EQ(capture_->message, L"");
}

TEST_F(ShortcutCaptureTest, UnbindAndRestoreDefault) {
  capture_->Open(L"Save", L"Ctrl+S");
  capture_->UnbindButton()->Activate();
  EXPECT_FALSE(capture_->open);
  EXPECT_EQ(capture_->captureText, L"Unbound");
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Shortcut for Save: Unbound"});
  ASSERT_EQ(offered_.size(), 1u);
  EXPECT_FALSE(offered_[0].has_value());
  EXPECT_EQ(closes_, 1);

  // A refused unbind stays open.
  capture_->onApply = [](std::optional<KeyChord>) -> std::optional<std::wstring> { return L"Save needs a key"; };
  capture_->Open(L"Save", L"Ctrl+S");
  EXPECT_FALSE(capture_->Commit(std::nullopt));
  EXPECT_TRUE(capture_->open);
  EXPECT_EQ(capture_->captureText, L"Unbound");
  EXPECT_EQ(capture_->message, L"Save needs a key");

  // An empty refusal text accepts.
  capture_->onRestoreDefault = []() -> std::optional<std::wstring> { return L"No default"; };
  EXPECT_FALSE(capture_->RestoreDefault());
  EXPECT_EQ(capture_->captureText, L"Default");
  EXPECT_EQ(capture_->message, L"No default");
  capture_->onRestoreDefault = []() -> std::optional<std::wstring> { return L""; };
  EXPECT_TRUE(capture_->RestoreDefault());
  EXPECT_FALSE(capture_->open);
  EXPECT_EQ(host_->Announcements().back(), L"Shortcut for Save: Default");
  EXPECT_EQ(closes_, 2);

  // Without a callback Restore Default simply closes; on a closed dialog
  // nothing is called.
  capture_->onRestoreDefault = nullptr;
  capture_->Open(L"Save", L"Ctrl+S");
  capture_->RestoreDefaultButton()->Activate();
  EXPECT_FALSE(capture_->open);
  offered_.clear();
  EXPECT_FALSE(capture_->Commit(KeyChord{'K', 1}));
  EXPECT_EQ(capture_->captureText, L"Default");  // untouched
  EXPECT_EQ(capture_->message, L"");
  EXPECT_FALSE(capture_->RestoreDefault());
  capture_->Close();
  EXPECT_EQ(closes_, 3);
  // Without an apply callback a chord is taken and the dialog simply closes.
  capture_->onApply = nullptr;
  capture_->Open(L"Save", L"Ctrl+S");
  EXPECT_TRUE(capture_->Commit(KeyChord{'K', 1}));
  EXPECT_FALSE(capture_->open);
  EXPECT_EQ(closes_, 4);
}

TEST_F(ShortcutCaptureTest, ButtonsInTabOrderOnTheCardsBottomRow) {
  const std::vector<std::wstring> ids{L"ShortcutUnbind", L"ShortcutRestoreDefault", L"ShortcutCancel"};
  EXPECT_EQ(capture_->UnbindButton()->Label, L"Unbind");
  EXPECT_EQ(capture_->RestoreDefaultButton()->Label, L"Restore Default");
  EXPECT_EQ(capture_->CancelButton()->Label, L"Cancel");
  capture_->Open(L"Save", L"Ctrl+S");
  host_->Layout();
  for (const std::wstring& id : ids) {
    EXPECT_TRUE(Press(9));
    ASSERT_NE(host_->FocusedElement(), nullptr);
    EXPECT_EQ(host_->FocusedElement()->Name(), id);
  }
  testing::ExpectRect(capture_->cardRect, Rect{70, 131, 560, 258});
  testing::ExpectRect(capture_->UnbindButton()->Bounds(), Rect{90, 341, 92, 30});
  testing::ExpectRect(capture_->RestoreDefaultButton()->Bounds(), Rect{382, 341, 124, 30});
  testing::ExpectRect(capture_->CancelButton()->Bounds(), Rect{518, 341, 92, 30});
  EXPECT_TRUE(Press(32));  // Space on Cancel
  EXPECT_FALSE(capture_->open);

  capture_->Open(L"Save", L"Ctrl+S");
  host_->Click({100, 200}, 0);  // on the card: stays open
  EXPECT_TRUE(capture_->open);
  host_->Click({10, 10}, 0);
  EXPECT_FALSE(capture_->open);
  EXPECT_TRUE(offered_.empty());
}

// The card: the title line, the prompt, the current binding, the key box
// with the capture text and, after a refusal, the host's message as given.
TEST_F(ShortcutCaptureTest, PaintsThePromptTheKeyBoxAndTheMessage) {
  auto painter = std::make_unique<testing::RecordingChromePainter>();
  const float body = ThemeMetricNumber(theme_number::kFontSize);
  const float small = ThemeMetricNumber(theme_number::kFontSizeSmall);
  const auto centre_v = VerticalAlignFlags(TextAlign::Centre);
  const auto line = static_cast<std::uint16_t>(kTextRunEllipsis | centre_v);
  capture_->Open(L"Save", L"Ctrl+S");
  host_->Layout();
  PaintRecorded(*capture_);
  ASSERT_FALSE(recorder_.Records().empty());
  EXPECT_EQ(recorder_.Records().front().color, Packed(1024));
  // The card is (70, 131, 560, 258).
  for (const DrawnAs& t : std::vector<DrawnAs>{
           {L"Shortcut for Save", {90, 145, 520, 28}, 272, ThemeMetricNumber(theme_number::kFontSizeTitle),
            static_cast<std::uint16_t>(kTextRunBold | line)},
           {L"Press the new key combination. Esc cancels.", {90, 181, 520, 22}, 320, body, line},
           {L"Current: Ctrl+S", {90, 209, 520, 20}, 320, small, line},
           {L"Press a key combination", {90, 235, 520, 42}, 272, body,
            static_cast<std::uint16_t>(kTextRunBold | line | HorizontalAlignFlags(TextAlign::Centre))},
       })
    ExpectDrawnAs(t);
  int boxes = 0;
  for (const auto& call : painter->calls) {
    if (call.kind != ChromeElement::Field) continue;
    ++boxes;
    testing::ExpectRect(call.args.Bounds, Rect{90, 235, 520, 42});
    EXPECT_EQ(call.args.State, kChromeFocused);
    EXPECT_EQ(Packed(call.args.Fill), Packed(96));
    EXPECT_EQ(Packed(call.args.Stroke), Packed(208));
    EXPECT_EQ(call.args.StrokeWidth, ThemeMetricNumber(theme_number::kBorderWidth));
    EXPECT_EQ(call.args.Radius, ThemeMetricNumber(theme_number::kRadiusMedium));
    EXPECT_EQ(call.args.Elevation, 1);
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(DrawnText(L"Taken by Open"), nullptr);

  // The refusal in the error colour, shown as the host wrote it.
  capture_->Commit(taken_);
  SetPseudoLocaleMode(kPseudoLocaleAccents);
  PaintRecorded(*capture_);
  SetPseudoLocaleMode(kPseudoLocaleOff);
  EXPECT_EQ(DrawnText(L"Press the new key combination. Esc cancels."), nullptr);
  ExpectDrawnAs({L"Taken by Open", {90, 284, 520, 24}, 480, small, line});

  // Under a retro caption only the frame shows the title.
  painter.reset();
  testing::RetroChromePainter retro;
  PaintRecorded(*capture_);
  int titles = 0;
  for (const std::wstring& text : DrawnTexts()) titles += text == L"Shortcut for Save";
  EXPECT_EQ(titles, 1);

  // Closed, it paints nothing of its own, even when shown.
  capture_->Close();
  capture_->SetVisible(true);
  PaintRecorded(*capture_);
  for (const std::wstring& text : DrawnTexts()) EXPECT_EQ(text.find(L"Press"), std::wstring::npos);
  ASSERT_FALSE(recorder_.Records().empty());
  EXPECT_NE(recorder_.Records().front().color, Packed(1024));
}

TEST_F(ShortcutCaptureTest, AnOpenDialogTakesEveryPressAndOnlyThePrimaryReleaseCloses) {
  capture_->Open(L"Save", L"Ctrl+S");
  host_->Layout();
  const Rect unbind = capture_->UnbindButton()->Bounds();
  EXPECT_EQ(capture_->HitTest({unbind.x + 2, unbind.y + 2}), capture_->UnbindButton().get());
  EXPECT_EQ(capture_->HitTest({100, 200}), capture_.get());  // on the card
  EXPECT_EQ(capture_->HitTest({10, 10}), capture_.get());    // on the scrim
  EXPECT_TRUE(capture_->OnPointerDown(testing::At(10, 10)));
  EXPECT_TRUE(capture_->OnPointerUp(testing::At(10, 10, 2)));
  EXPECT_TRUE(capture_->open);
  EXPECT_TRUE(capture_->OnPointerUp(testing::At(10, 10)));
  EXPECT_FALSE(capture_->open);
}

TEST_F(ShortcutCaptureTest, ACardInATinyAreaHasNoWidth) {
  host_->Resize(40, 300);
  capture_->Open(L"Save", L"Ctrl+S");
  host_->Layout();
  EXPECT_EQ(capture_->cardRect.width, 0);
  EXPECT_EQ(capture_->cardRect.x, 20);
}

// ---- Shortcuts list ----

ShortcutsDialog::Section ShortcutSection(std::wstring title, std::size_t entries) {
  ShortcutsDialog::Section section{std::move(title), {}};
  for (std::size_t i = 0; i < entries; ++i) section.entries.push_back({L"Ctrl+" + std::to_wstring(i), L"Do it", false});
  return section;
}

std::vector<ShortcutsDialog::Section> ShortcutSections(std::initializer_list<std::size_t> counts) {
  std::vector<ShortcutsDialog::Section> list;
  for (std::size_t count : counts) list.push_back(ShortcutSection(L"Section", count));
  return list;
}

TEST(ShortcutsDialogLayout, ColumnSplitAndHeights) {
  const struct {
    std::initializer_list<std::size_t> entries;
    std::size_t split;
  } splits[] = {{{}, 0}, {{3, 3, 10}, 3}, {{10, 1, 1}, 1}, {{5}, 1}, {{1, 1}, 1}, {{2, 2, 2, 2}, 2}};
  for (const auto& c : splits) EXPECT_EQ(ShortcutsDialog::ColumnSplitIndex(ShortcutSections(c.entries)), c.split);

  const auto list = ShortcutSections({4, 0, 2});
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 0, 1), 126);
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 1, 2), 34);
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 0, 9), 126 + 34 + 80);  // stops at the end
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 2, 2), 0);
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 2, 1), 0);
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_EQ(ShortcutsDialog::SectionsHeight(list, 0, 1), 252);
  SetUiScale(saved_scale);
}

class ShortcutsDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(1000, 800);
    list_ = AddDialog<ShortcutsDialog>();
    list_->onClose = [this] { ++closes_; };
    FocusOpener();
  }
  void OpenWith(std::initializer_list<std::size_t> counts) {
    list_->SetSections(ShortcutSections(counts));
    list_->Open();
    host_->Layout();
  }
  ScrollBar& Bar() { return *list_->VerticalBar(); }

  std::shared_ptr<ShortcutsDialog> list_;
  int closes_ = 0;
};

TEST_F(ShortcutsDialogTest, ConstructionNamesTheDialogAndItsOnlyChildTheScrollBar) {
  EXPECT_EQ(list_->Name(), L"ShortcutsDialog");
  EXPECT_FALSE(list_->IsVisible());
  EXPECT_TRUE(list_->IsFocusScope());
  ASSERT_EQ(list_->Children().size(), 1u);
  EXPECT_EQ(list_->Children()[0].get(), &Bar());
  EXPECT_EQ(Bar().Name(), L"ShortcutsScrollBar");
  EXPECT_EQ(Bar().LineStep(), 23);
  EXPECT_EQ(Bar().AlongAxis({3, 7}), 7);  // vertical
}

TEST_F(ShortcutsDialogTest, AnOpenDialogTakesEveryPressOverItsWholeArea) {
  host_->Layout();
  // Closed, even when shown by someone else, it is never hit.
  list_->SetVisible(true);
  list_->Arrange({0, 0, 1000, 800});
  EXPECT_EQ(list_->HitTest({500, 400}), nullptr);
  OpenWith({60});
  ASSERT_TRUE(Bar().IsVisible());
  const Rect bar = Bar().Bounds();
  EXPECT_EQ(list_->HitTest({bar.x + 1, bar.y + 1}), &Bar());
  EXPECT_EQ(list_->HitTest({0, 0}), list_.get());
  EXPECT_EQ(list_->HitTest({999.5f, 799.5f}), list_.get());
  EXPECT_EQ(list_->HitTest({1000, 5}), nullptr);
  EXPECT_EQ(list_->HitTest({5, 800}), nullptr);
  // Open but hidden by someone else, it is not hit either.
  list_->SetVisible(false);
  EXPECT_EQ(list_->HitTest({0, 0}), nullptr);
  list_->SetVisible(true);
  EXPECT_TRUE(list_->OnPointerDown(testing::At(20, 20)));
  // Only the primary button closes from outside the card.
  EXPECT_TRUE(list_->OnPointerUp(testing::At(20, 20, 2)));
  EXPECT_TRUE(list_->open);
  // A closed dialog does not scroll on the wheel.
  list_->Close();
  PointerEvent wheel = testing::At(500, 400);
  wheel.wheel_notches = -1;
  EXPECT_TRUE(list_->OnPointerWheel(wheel));
  EXPECT_EQ(Bar().Value(), 0);
}

TEST_F(ShortcutsDialogTest, AccessibleRowsFollowBothColumnsAndTheScroll) {
  // The dialog scrolls from its own keys: the bar is no Tab stop.
  EXPECT_FALSE(Bar().IsTabStop());
  // Weights 32, 3 and 3: the first section alone in the left column.
  OpenWith({30, 1, 1});
  const Rect list = list_->listRect;
  const float column = (list.width - 24) * 0.5f;
  ASSERT_EQ(list_->AccessibleItemCount(), 35u);
  const Rect heading = list_->AccessibleItemBounds(0);
  EXPECT_EQ(heading.x, list.x);
  EXPECT_EQ(heading.y, list.y);
  EXPECT_EQ(heading.width, column);
  EXPECT_EQ(heading.height, 18);
  const Rect right = list_->AccessibleItemBounds(31);
  EXPECT_EQ(right.x, list.x + column + 24);
  EXPECT_EQ(right.y, list.y);
  EXPECT_FALSE(list_->IsAccessibleItemOffscreen(0));
  EXPECT_TRUE(list_->IsAccessibleItemOffscreen(30));
  // Scrolled to the end, the rows move up with the list.
  EXPECT_TRUE(Press(kKeyEnd));
  ASSERT_GT(Bar().Value(), 0);
  EXPECT_EQ(list_->AccessibleItemBounds(0).y, list.y - Bar().Value());
  EXPECT_TRUE(list_->IsAccessibleItemOffscreen(0));
  EXPECT_FALSE(list_->IsAccessibleItemOffscreen(30));
  // New sections start at the top; a closed dialog has no rows.
  list_->SetSections(ShortcutSections({30, 1, 1}));
  EXPECT_EQ(Bar().Value(), 0);
  list_->Close();
  EXPECT_EQ(list_->AccessibleItemCount(), 0u);
}

TEST_F(ShortcutsDialogTest, CardListAndScrollRange) {
  list_->SetIntroLines({L"Keys can be changed in Settings."});
  OpenWith({10, 1, 1});
  const float thickness = Bar().Thickness();
  testing::ExpectRect(list_->cardRect, Rect{60, 50, 880, 700});
  testing::ExpectRect(list_->closeRect, Rect{900, 62, 28, 28});
  testing::ExpectRect(list_->listRect, Rect{84, 129, 880 - 56 - thickness, 750 - 42 - 129});
  // The content is the left column's 10 entries: 24 + 230 + 10.
  EXPECT_EQ(Bar().Extent(), 264);
  EXPECT_EQ(Bar().Viewport(), 750 - 42 - 129);
  EXPECT_FALSE(Bar().IsVisible());
  EXPECT_EQ(list_->keyColumnWidth, 132);

  // Three empty sections on the left, a taller one on the right.
  OpenWith({0, 0, 0, 3});
  EXPECT_EQ(Bar().Extent(), 24 + 3 * 23 + 10);

  OpenWith({40, 2});
  EXPECT_EQ(Bar().Extent(), 24 + 40 * 23 + 10);
  EXPECT_TRUE(Bar().IsVisible());
  testing::ExpectRect(Bar().Bounds(), Rect{list_->listRect.x + list_->listRect.width + 8, 129, thickness, 579});
}

// The card grows past 880 for long texts: twice the widest row or title,
// plus the margins and the scroll bar.
TEST_F(ShortcutsDialogTest, LongTextsWidenTheCardAndTheKeyColumn) {
  host_->Resize(2400, 800);
  const float thickness = Bar().Thickness();
  const auto width = [](std::wstring_view text, FontBold bold, TextTranslation translation) {
    return MeasureText(text, ThemeMetricNumber(theme_number::kFontSizeSmall), bold, 1000000, 0, translation,
                       FontItalic::No)
        .width;
  };
  const auto card_for = [&](float content) { return std::max(2 * content + 80 + thickness, 880.0f); };
  const std::wstring long_text(120, L'W');

  // A long section title, measured bold.
  list_->SetSections({{long_text, {{L"K", L"Do it", false}}}});
  list_->Open();
  host_->Layout();
  const float title = width(long_text, FontBold::Yes, TextTranslation::Translate);
  ASSERT_GT(title, 10 + 132 + width(L"Do it", FontBold::No, TextTranslation::Translate));
  EXPECT_FLOAT_EQ(list_->cardRect.width, card_for(title));
  EXPECT_EQ(list_->keyColumnWidth, 132);

  // A long key text widens the key column by 14 beyond its text, and each
  // row is that column, 10 and its description wide.
  const std::wstring keys(40, L'K');
  list_->SetSections({{L"Edit", {{keys, long_text, false}}}});
  host_->Layout();
  const float key_wanted = 14 + width(keys, FontBold::No, TextTranslation::Translate);
  ASSERT_GT(key_wanted, 132);
  EXPECT_FLOAT_EQ(list_->cardRect.width,
                  card_for(10 + key_wanted + width(long_text, FontBold::No, TextTranslation::Translate)));
  const float list_width = list_->cardRect.width - 56 - thickness;
  EXPECT_FLOAT_EQ(list_->keyColumnWidth, std::min(key_wanted, (list_width - 24) * 0.5f - 60));

  // A literal description is measured as it is, untranslated; any other as
  // translated, longer under the padded locale.
  SetPseudoLocaleMode(kPseudoLocalePadded);
  const std::wstring text(80, L'W');
  for (const bool literal : {true, false}) {
    list_->SetSections({{L"Edit", {{L"K", text, literal}}}});
    host_->Layout();
    const TextTranslation as = literal ? TextTranslation::Literal : TextTranslation::Translate;
    EXPECT_FLOAT_EQ(list_->cardRect.width, card_for(10 + 132 + width(text, FontBold::No, as))) << literal;
  }
  ASSERT_GT(width(text, FontBold::No, TextTranslation::Translate), width(text, FontBold::No, TextTranslation::Literal));
  SetPseudoLocaleMode(kPseudoLocaleOff);
}

TEST_F(ShortcutsDialogTest, NarrowAndTinyWindowsClampTheCard) {
  host_->Resize(600, 400);
  OpenWith({1});
  EXPECT_EQ(list_->cardRect.width, 552);
  EXPECT_EQ(list_->cardRect.height, 368);
  // At twice the scale the scaled margin of 32 is the larger.
  const float saved_scale = UiScale();
  SetUiScale(2);
  host_->Layout();
  EXPECT_EQ(list_->cardRect.width, 536);
  EXPECT_EQ(Bar().LineStep(), 46);  // a row, at the new scale
  SetUiScale(saved_scale);
  // Too narrow a list still leaves a key column of 36.
  host_->Resize(330, 400);
  host_->Layout();
  EXPECT_EQ(list_->keyColumnWidth, 36);
  host_->Resize(30, 20);
  host_->Layout();
  EXPECT_EQ(list_->cardRect.width, 0);
  EXPECT_EQ(list_->cardRect.height, 0);
  EXPECT_EQ(list_->listRect.width, 0);
  EXPECT_EQ(list_->listRect.height, 0);
}

TEST_F(ShortcutsDialogTest, KeysAndWheelScrollOnlyWhenTheListOverflows) {
  OpenWith({2});
  for (std::uint32_t key : {33u, 34u, 35u, 36u, 65u}) EXPECT_TRUE(Press(key));
  EXPECT_EQ(Bar().Value(), 0);
  EXPECT_TRUE(list_->open);

  OpenWith({60});
  // Every scroll from a key or the wheel goes through the bar's callback.
  int changes = 0;
  Bar().OnValueChanged = [&changes, inner = Bar().OnValueChanged](float value) {
    ++changes;
    inner(value);
  };
  const float max_value = Bar().Extent() - Bar().Viewport();
  EXPECT_TRUE(Press(65));  // consumed, scrolls nothing
  EXPECT_EQ(Bar().Value(), 0);
  EXPECT_TRUE(Press(34));
  EXPECT_EQ(Bar().Value(), Bar().Viewport());
  EXPECT_TRUE(Press(35));
  EXPECT_EQ(Bar().Value(), max_value);
  EXPECT_TRUE(Press(33));
  EXPECT_EQ(Bar().Value(), max_value - Bar().Viewport());
  EXPECT_TRUE(Press(36));
  EXPECT_EQ(Bar().Value(), 0);
  host_->Wheel({500, 400}, -1, 0);
  EXPECT_EQ(Bar().Value(), 69);
  host_->PixelScroll({500, 400}, 0, -10, 0);
  EXPECT_EQ(Bar().Value(), 79);
  EXPECT_EQ(changes, 6);

  // Reopening shows the top again.
  EXPECT_TRUE(Press(112));
  EXPECT_FALSE(list_->open);
  list_->Open();
  EXPECT_EQ(Bar().Value(), 0);

  // A list that overflows by no more than half a unit counts as fitting: the
  // wheel scrolls nothing.
  OpenWith({2});
  const Rect area = list_->Bounds();
  const float spare = Bar().Viewport() - Bar().Extent();
  list_->Arrange({area.x, area.y, area.width, list_->cardRect.height + 32 - spare - 0.25f});
  ASSERT_FLOAT_EQ(Bar().Extent() - Bar().Viewport(), 0.25f);
  PointerEvent wheel = testing::At(500, 300);
  wheel.wheel_notches = -1;
  EXPECT_TRUE(list_->OnPointerWheel(wheel));
  EXPECT_EQ(Bar().Value(), 0);
}

// Up and Down move a row cursor through the titles and entries in reading
// order, stopping at the ends and scrolling its row into view; it is the one
// selected item, and opening again or new sections take it away.
TEST_F(ShortcutsDialogTest, UpAndDownMoveARowCursorThatStaysInView) {
  OpenWith({2});
  EXPECT_EQ(list_->CurrentRow(), -1);
  EXPECT_FALSE(list_->IsAccessibleItemSelected(0));
  EXPECT_TRUE(Press(kKeyUp));  // the first row, from nowhere
  EXPECT_EQ(list_->CurrentRow(), 0);
  for (int presses = 0; presses < 4; ++presses) EXPECT_TRUE(Press(kKeyDown));
  EXPECT_EQ(list_->CurrentRow(), 2);  // the title and two entries: no further
  EXPECT_TRUE(list_->IsAccessibleItemSelected(2));
  EXPECT_FALSE(list_->IsAccessibleItemSelected(0));
  EXPECT_EQ(Bar().Value(), 0);
  EXPECT_TRUE(list_->open);

  // Weights 62 and 3: the long section alone on the left, scrolled as the
  // cursor goes down past the list's bottom and back up past its top.
  OpenWith({60, 1});
  EXPECT_EQ(list_->CurrentRow(), -1);
  const auto in_view = [&](int row) {
    const Rect bounds = list_->AccessibleItemBounds(static_cast<std::uint32_t>(row));
    return bounds.y >= list_->listRect.y - 0.5f &&
           bounds.y + bounds.height <= list_->listRect.y + list_->listRect.height + 0.5f;
  };
  for (int presses = 0; presses < 60; ++presses) EXPECT_TRUE(Press(kKeyDown));
  EXPECT_EQ(list_->CurrentRow(), 59);
  EXPECT_TRUE(in_view(59));
  EXPECT_FALSE(list_->IsAccessibleItemOffscreen(59));
  const float scrolled = Bar().Value();
  EXPECT_GT(scrolled, 0);
  EXPECT_TRUE(Press(kKeyDown));
  EXPECT_TRUE(in_view(60));
  EXPECT_EQ(Bar().Value(), scrolled + 23);  // one row further
  // Into the right column: its title is at the top.
  EXPECT_TRUE(Press(kKeyDown));
  EXPECT_EQ(list_->AccessibleItemName(61), L"Section");
  EXPECT_TRUE(in_view(61));
  EXPECT_EQ(Bar().Value(), 0);
  // The page keys keep scrolling the list alone.
  EXPECT_TRUE(Press(kKeyEnd));
  EXPECT_GT(Bar().Value(), 0);
  EXPECT_EQ(list_->CurrentRow(), 61);
  list_->SetSections(ShortcutSections({60, 1}));
  EXPECT_EQ(list_->CurrentRow(), -1);
}

TEST_F(ShortcutsDialogTest, ClosesOnEscapeTheCloseBoxAndOutsideTheCard) {
  OpenWith({3});
  EXPECT_TRUE(Press(27));
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  OpenWith({3});
  host_->Click({500, 400}, 0);
  EXPECT_TRUE(list_->open);
  host_->Click({910, 70}, 0);
  EXPECT_FALSE(list_->open);
  OpenWith({3});
  host_->Click({20, 20}, 0);
  EXPECT_FALSE(list_->open);
  list_->Close();
  EXPECT_EQ(closes_, 3);
  EXPECT_FALSE(list_->OnKeyDown(Key(27)));
}

// The card: title, close cross with its focus frame, notes, and the two
// columns of headings, key caps and descriptions clipped to the list.
TEST_F(ShortcutsDialogTest, PaintsTheTitleNotesAndBothColumns) {
  auto painter = std::make_unique<testing::RecordingChromePainter>();
  const float small = ThemeMetricNumber(theme_number::kFontSizeSmall);
  const auto centre_v = VerticalAlignFlags(TextAlign::Centre);
  const auto line = static_cast<std::uint16_t>(kTextRunEllipsis | centre_v);
  const auto heading = static_cast<std::uint16_t>(kTextRunBold | kTextRunEllipsis | centre_v);
  // A key text far wider than the key column may grow.
  const std::wstring long_keys(90, L'K');
  list_->SetIntroLines({L"Keys can be changed.", L"Second note"});
  list_->SetSections({{L"Edit", {{L"F1", L"Undo", false}, {long_keys, L"Redo", false}}},
                      {L"View", {{L"Ctrl+F11", L"Zoom", true}}}});
  list_->Open();
  // Before the first arrangement the key column is taken as 132 wide.
  ASSERT_EQ(list_->keyColumnWidth, 0);
  list_->OnPaint(renderer_);
  std::vector<float> cap_widths;
  for (const auto& call : painter->calls)
    if (call.kind == ChromeElement::Field) cap_widths.push_back(call.args.Bounds.width);
  EXPECT_EQ(cap_widths, (std::vector<float>{36, 132, 14 + MeasureText(L"Ctrl+F11", small, FontBold::No, 1000000, 0,
                                                                     TextTranslation::Translate, FontItalic::No)
                                                              .width}));
  painter->calls.clear();
  host_->Layout();
  PaintRecorded(*list_);
  const Rect c = list_->cardRect;
  const Rect l = list_->listRect;
  const float column = (l.width - 24) * 0.5f;
  const float keys = list_->keyColumnWidth;
  // The key column gives way to the descriptions: 60 of each column's half.
  EXPECT_FLOAT_EQ(keys, column - 60);
  ASSERT_LT(keys, MeasureText(long_keys, small, FontBold::No, 1000000, 0, TextTranslation::Translate, FontItalic::No)
                      .width);
  ASSERT_FALSE(recorder_.Records().empty());
  EXPECT_EQ(recorder_.Records().front().color, Packed(1024));
  for (const DrawnAs& t : std::vector<DrawnAs>{
           {L"Keyboard Shortcuts", {c.x + 24, c.y + 16, c.width - 80, 26}, 272,
            ThemeMetricNumber(theme_number::kFontSizeTitle) + 2, heading},
           {L"Keys can be changed.", {c.x + 24, c.y + 50, c.width - 48, 17}, 320, small, line},
           {L"Second note", {c.x + 24, c.y + 67, c.width - 48, 17}, 320, small, line},
           {L"Edit", {l.x, l.y, column, 18}, 208, small, heading},
           {L"Undo", {l.x + keys + 10, l.y + 24, column - keys - 10, 21}, 320, small, line},
           {L"Redo", {l.x + keys + 10, l.y + 47, column - keys - 10, 21}, 320, small, line},
           {L"View", {l.x + column + 24, l.y, column, 18}, 208, small, heading},
           {L"Zoom", {l.x + column + 24 + keys + 10, l.y + 24, column - keys - 10, 21}, 320, small, line},
           // The key text centred in its cap, never trimmed.
           {L"F1", {l.x, l.y + 25, 36, 19}, 272, small,
            static_cast<std::uint16_t>(HorizontalAlignFlags(TextAlign::Centre) | centre_v)},
           {L"Esc or click outside to close.", {c.x + 24, c.y + c.height - 30, c.width - 48, 20}, 352, small, line},
       })
    ExpectDrawnAs(t);
  // The columns are clipped to the list, the help line is not.
  testing::ExpectRect(recorder_.ClipRects()[DrawnText(L"Redo")->clip_id], l);
  EXPECT_GT(recorder_.ClipRects()[DrawnText(L"Esc or click outside to close.")->clip_id].height, l.height + 1000);

  // The caps: the field face, no wider than the key column, 14 wider than
  // a text that fits and at least 36.
  std::vector<ChromeElementArgs> caps;
  int crosses = 0;
  for (const auto& call : painter->calls) {
    if (call.kind == ChromeElement::Field) caps.push_back(call.args);
    if (call.kind != ChromeElement::CloseGlyph) continue;
    ++crosses;
    const float d = ThemeMetricNumber(theme_number::kSpacing2);
    const Rect close = list_->closeRect;
    testing::ExpectRect(call.args.Bounds, Rect{close.x + d, close.y + d, close.width - 2 * d, close.height - 2 * d});
    EXPECT_EQ(call.args.State, kChromeFocused);  // the dialog has the focus
  }
  EXPECT_EQ(crosses, 1);
  ASSERT_EQ(caps.size(), 3u);
  testing::ExpectRect(caps[0].Bounds, Rect{l.x, l.y + 25, 36, 19});
  testing::ExpectRect(caps[1].Bounds, Rect{l.x, l.y + 48, keys, 19});
  const float ctrl_f11 = MeasureText(L"Ctrl+F11", small, FontBold::No, 1000000, 0, TextTranslation::Translate,
                                     FontItalic::No)
                             .width;
  testing::ExpectRect(caps[2].Bounds, Rect{l.x + column + 24, l.y + 25, 14 + ctrl_f11, 19});
  for (const ChromeElementArgs& cap : caps) {
    EXPECT_EQ(cap.State, 0);
    EXPECT_EQ(cap.Elevation, 0);
    EXPECT_EQ(Packed(cap.Fill), Packed(96));
    EXPECT_EQ(Packed(cap.Stroke), Packed(144));
    EXPECT_EQ(cap.StrokeWidth, ThemeMetricNumber(theme_number::kBorderWidth));
    EXPECT_EQ(cap.Radius, ThemeMetricNumber(theme_number::kRadiusSmall));
  }

  // Translated texts, except a literal description.
  SetPseudoLocaleMode(kPseudoLocaleAccents);
  PaintRecorded(*list_);
  SetPseudoLocaleMode(kPseudoLocaleOff);
  EXPECT_EQ(DrawnText(L"Undo"), nullptr);
  EXPECT_NE(DrawnText(L"Zoom"), nullptr);

  // Scrolled, both columns move up with the list.
  OpenWith({60, 1});
  EXPECT_TRUE(Press(kKeyEnd));
  ASSERT_GT(Bar().Value(), 0);
  PaintRecorded(*list_);
  const auto texts = recorder_.Records();
  float heading_top = 0;
  for (const auto& r : texts)
    if (r.kind == render::PrimitiveKind::Text && recorder_.TextSpan(recorder_.TextRuns()[r.aux]) == L"Section") {
      heading_top = r.geometry[1];
      break;
    }
  EXPECT_EQ(heading_top, list_->listRect.y - Bar().Value());

  // Under a retro caption the frame shows the title; the notes start 8
  // below the caption and the frame's margin.
  painter.reset();
  testing::RetroChromePainter retro;
  list_->sections.clear();
  host_->Layout();
  PaintRecorded(*list_);
  int titles = 0;
  for (const std::wstring& text : DrawnTexts()) titles += text == L"Keyboard Shortcuts";
  EXPECT_EQ(titles, 1);
  const render::PrimitiveRecord* note = DrawnText(L"Keys can be changed.");
  ASSERT_NE(note, nullptr);
  EXPECT_FLOAT_EQ(note->geometry[1],
                  list_->cardRect.y + 16 + ChromeDialogCaptionHeight() + ChromeDialogMargin() + 8);
  // The empty text 12 below the notes.
  const render::PrimitiveRecord* empty = DrawnText(L"This application has not published its keyboard shortcuts.");
  ASSERT_NE(empty, nullptr);
  EXPECT_FLOAT_EQ(empty->geometry[1], note->geometry[1] + 2 * 17 + 12);

  // Closed, it paints nothing, even when shown.
  list_->Close();
  list_->SetVisible(true);
  PaintRecorded(*list_);
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(ShortcutsDialogTest, PaintsTheEmptyTextOrTheRowsWithTheirHelpLine) {
  OpenWith({});
  PaintRecorded(*list_);
  std::vector<std::wstring> texts = DrawnTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"This application has not published its keyboard shortcuts."),
            texts.end());
  EXPECT_EQ(texts.back(), L"Esc or click outside to close.");

  OpenWith({60});
  PaintRecorded(*list_);
  texts = DrawnTexts();
  EXPECT_EQ(texts.front(), L"Keyboard Shortcuts");
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"Ctrl+0"), texts.end());
  EXPECT_EQ(texts.back(), L"Mouse wheel or PgUp/PgDn scrolls. Esc or click outside closes.");
}

}  // namespace
}  // namespace vx::ui
