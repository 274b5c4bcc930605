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
#include "toolkit/controls/button.h"
#include "toolkit/controls/shortcut_capture_dialog.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/element/scroll_bar.h"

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
  EXPECT_FALSE(capture_->RestoreDefault());
  EXPECT_EQ(closes_, 3);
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

  OpenWith({40, 2});
  EXPECT_EQ(Bar().Extent(), 24 + 40 * 23 + 10);
  EXPECT_TRUE(Bar().IsVisible());
  testing::ExpectRect(Bar().Bounds(), Rect{list_->listRect.x + list_->listRect.width + 8, 129, thickness, 579});
}

TEST_F(ShortcutsDialogTest, NarrowAndTinyWindowsClampTheCard) {
  host_->Resize(600, 400);
  OpenWith({1});
  EXPECT_EQ(list_->cardRect.width, 552);
  EXPECT_EQ(list_->cardRect.height, 368);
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
  const float max_value = Bar().Extent() - Bar().Viewport();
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

  // Reopening shows the top again.
  EXPECT_TRUE(Press(112));
  EXPECT_FALSE(list_->open);
  list_->Open();
  EXPECT_EQ(Bar().Value(), 0);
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
  EXPECT_EQ(closes_, 3);
  EXPECT_FALSE(list_->OnKeyDown(Key(27)));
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
