// The combo box (selection rules, the list menu with its ids, checked entry,
// translation flags and dismissal, keys, type-ahead, Ctrl+wheel, a box
// destroyed before or by its choice) and the path field (kinds, arrangement,
// forwarding to the owner), driven through the headless host.
#include "toolkit/controls/combo_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::At;
using testing::ExpectRect;
using testing::Key;

// A combo box of three items at the top of a 300 x 100 host, logging the
// indices its callback reports.
class ComboBoxTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(300, 100, 96, nullptr);
    root_ = std::make_shared<Element>();
    combo_ = std::make_shared<ComboBox>();
    combo_->SetItems({L"Alpha", L"Beta", L"Gamma", L"Delta"});
    combo_->onSelectionChanged = [this](int i) { reported_.push_back(i); };
    combo_->SetClock([this] { return now_; });
    root_->AddChild(combo_);
    host_->SetRoot(root_);
    host_->Layout();
  }
  std::vector<int> Take() { return std::exchange(reported_, {}); }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<Element> root_;
  std::shared_ptr<ComboBox> combo_;
  std::vector<int> reported_;
  std::uint64_t now_ = 10000;
};

TEST_F(ComboBoxTest, ConstructionSetsPaddingCornersAndBorder) {
  ComboBox combo;
  EXPECT_TRUE(combo.IsFocusable());
  EXPECT_EQ(combo.SelectedIndex(), -1);
  const Insets padding = combo.ResolvedPadding();
  EXPECT_EQ(padding.left, 8);
  EXPECT_EQ(padding.right, 8);
  EXPECT_EQ(padding.top, 4);
  EXPECT_EQ(padding.bottom, 4);
  EXPECT_EQ(combo.ResolvedCornerRadius(), 4);
  EXPECT_EQ(combo.ResolvedBorderThickness(), 1);
  // A line, the padding, the border and 2 reach the row height of 28, no more.
  EXPECT_FLOAT_EQ(combo.Measure({0, 1e9f, 0, 1e9f}).height,
                  std::max(TextLineHeight(13, FontBold::No, 0, FontItalic::No) + 8 + 2 + 2, 28.0f));
}

TEST_F(ComboBoxTest, SelectionRules) {
  combo_->SetSelectedIndex(-5, true);  // nothing selected before or after
  combo_->SetSelectedIndex(1, true);
  combo_->SetSelectedIndex(5, true);
  combo_->SetSelectedIndex(5, true);
  combo_->SetSelectedIndex(2, false);
  EXPECT_EQ(Take(), (std::vector<int>{1, -1}));
  EXPECT_EQ(combo_->SelectedItemText(), L"Gamma");
  combo_->SetItems({L"One", L"Two", L"Three"});  // index 2 still valid
  EXPECT_EQ(combo_->SelectedItemText(), L"Three");
  combo_->SetItems({L"One"});
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_EQ(combo_->SelectedItemText(), L"");
  combo_->SetSelectedIndex(0, false);
  combo_->SetItems({});  // an index equal to the new count is dropped too
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_TRUE(Take().empty());
  // The same items change nothing; new ones are measured again.
  combo_->SetItems({L"One"});
  combo_->ClearDirtyFlags(kDirtyAll);
  combo_->SetItems({L"One"});
  EXPECT_EQ(combo_->DirtyFlags(), 0u);
  combo_->SetItems({L"One", L"A much longer item"});
  EXPECT_EQ(combo_->DirtyFlags(), kDirtyAll);
  combo_->SetPlaceholder(L"Pick one");
  EXPECT_EQ(combo_->Placeholder(), L"Pick one");
}

TEST_F(ComboBoxTest, ListMenuCarriesIdsCheckAndTranslationFlag) {
  combo_->SetSelectedIndex(1, false);
  host_->Click({10, 10}, 0);
  const auto& menu = host_->PopupMenu();
  ASSERT_TRUE(menu.Open);
  ASSERT_EQ(menu.Items.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu.Items[i].id, i + 1);
    EXPECT_EQ(menu.Items[i].checked, i == 1);
    EXPECT_TRUE(menu.Items[i].translate);
  }
  EXPECT_EQ(menu.Items[2].text, L"Gamma");
  EXPECT_EQ(menu.Placement, 1);  // opened by a press
  const Rect& b = combo_->Bounds();
  EXPECT_EQ(menu.Position.x, b.x);
  EXPECT_EQ(menu.Position.y, b.y + b.height);
  ExpectRect(menu.Anchor, b);
  EXPECT_FALSE(combo_->IsListOpen());

  EXPECT_TRUE(host_->InvokeMenuCommand(0));  // dismissed
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  EXPECT_TRUE(host_->InvokeMenuCommand(2));  // the selected item again
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(host_->InvokeMenuCommand(3));
  EXPECT_EQ(Take(), (std::vector<int>{2}));
  // The items shrank while the list was open: a choice past them selects nothing.
  combo_->SetItems({L"Alpha", L"Beta"});
  EXPECT_TRUE(host_->InvokeMenuCommand(4));
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_TRUE(Take().empty());

  combo_->literal = true;
  host_->ClosePopupMenu();
  combo_->OnKeyDown(Key(kKeyEnter));
  ASSERT_TRUE(host_->PopupMenu().Open);
  EXPECT_FALSE(host_->PopupMenu().Items[0].translate);
  EXPECT_EQ(host_->PopupMenu().Placement, 0);  // from the keyboard

  // Screen readers hear the items as the list shows them.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  EXPECT_EQ(combo_->AccessibleItemName(0), L"Alpha");
  combo_->literal = false;
  EXPECT_EQ(combo_->AccessibleItemName(0), L"[Alpha]");
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// A host whose menu runs to its end inside the call, as a modal menu loop
// does, answering with a chosen id.
class ModalMenuHost : public HeadlessHost {
 public:
  void ShowPopupMenu(Point position, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t placement, const Rect& anchor) override {
    HeadlessHost::ShowPopupMenu(position, std::move(items), nullptr, placement, anchor);
    if (during) during();
    if (callback) callback(answer);
  }
  std::function<void()> during;
  int answer = 0;
};

TEST_F(ComboBoxTest, BoxIsOpenOnlyWhileItsMenuRuns) {
  ModalMenuHost modal;
  modal.Initialize(300, 100, 96, nullptr);
  auto root = std::make_shared<Element>();
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"A", L"B"});
  root->AddChild(combo);
  modal.SetRoot(root);
  modal.Layout();
  std::vector<bool> open;
  modal.during = [&] { open.push_back(combo->IsListOpen()); };
  combo->onSelectionChanged = [&](int) { open.push_back(combo->IsListOpen()); };
  modal.answer = 2;
  combo->OpenList(false);
  // Open while the menu runs, closed again by the time the choice is reported.
  EXPECT_EQ(open, (std::vector<bool>{true, false}));
  EXPECT_EQ(combo->SelectedIndex(), 1);
  EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboBoxTest, ListDoesNotOpenWithoutItemsHostOrEnabledState) {
  combo_->SetEnabled(false);
  combo_->OpenList(false);
  EXPECT_FALSE(host_->PopupMenu().Open);
  combo_->SetEnabled(true);
  combo_->SetItems({});
  combo_->OpenList(false);
  EXPECT_FALSE(host_->PopupMenu().Open);
  auto loose = std::make_shared<ComboBox>();
  loose->SetItems({L"A"});
  loose->ClearDirtyFlags(kDirtyAll);
  loose->OpenList(false);
  EXPECT_FALSE(loose->IsListOpen());
  EXPECT_EQ(loose->DirtyFlags(), 0u) << "nothing happens outside a window";
}

TEST_F(ComboBoxTest, ChoiceAfterTheBoxIsGoneOrThatDestroysItIsSafe) {
  combo_->OpenList(false);
  root_->RemoveChild(combo_.get());
  combo_.reset();
  EXPECT_TRUE(host_->InvokeMenuCommand(2));
  EXPECT_TRUE(Take().empty());

  combo_ = std::make_shared<ComboBox>();
  combo_->SetItems({L"A", L"B"});
  combo_->onSelectionChanged = [this](int i) {
    reported_.push_back(i);
    root_->RemoveChild(combo_.get());
    combo_.reset();
  };
  root_->AddChild(combo_);
  host_->Layout();
  combo_->OpenList(false);
  EXPECT_TRUE(host_->InvokeMenuCommand(2));
  EXPECT_EQ(Take(), (std::vector<int>{1}));
  EXPECT_EQ(combo_, nullptr);
}

TEST_F(ComboBoxTest, KeysStepTheSelection) {
  struct Case {
    std::uint32_t key;
    int from, to;
    bool handled;
  };
  const Case cases[] = {
      {kKeyUp, -1, -1, true},  {kKeyUp, 0, 0, true},   {kKeyUp, 2, 1, true},    {kKeyDown, -1, 0, true},
      {kKeyDown, 3, 3, true},  {kKeyHome, 2, 0, true}, {kKeyEnd, 0, 3, true},   {kKeyLeft, 2, 2, false},
  };
  for (const Case& c : cases) {
    combo_->SetSelectedIndex(c.from, false);
    EXPECT_EQ(combo_->OnKeyDown(Key(c.key)), c.handled) << c.key << " from " << c.from;
    EXPECT_EQ(combo_->SelectedIndex(), c.to) << c.key << " from " << c.from;
    EXPECT_EQ(Take(), c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to});
  }
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->OnKeyDown(Key(kKeyDown)));
}

TEST_F(ComboBoxTest, TypeAheadSelectsByPrefix) {
  const auto type = [this](wchar_t ch) {
    KeyEvent e;
    e.character = ch;
    return combo_->OnChar(e);
  };
  EXPECT_FALSE(type(L' '));  // a space only extends a prefix
  EXPECT_TRUE(type(L'g'));
  EXPECT_EQ(combo_->SelectedIndex(), 2);
  now_ += 100;
  EXPECT_TRUE(type(L'x'));  // no match: the selection stays
  EXPECT_EQ(combo_->SelectedIndex(), 2);
  now_ += 1000;
  EXPECT_TRUE(type(L'D'));
  EXPECT_EQ(combo_->SelectedIndex(), 3);
  EXPECT_FALSE(type(L'\t'));
  combo_->OnLostFocus();
  EXPECT_TRUE(combo_->TypeAhead().prefix.empty());
  EXPECT_EQ(Take(), (std::vector<int>{2, 3}));
}

TEST_F(ComboBoxTest, CtrlWheelStepsInsideTheBox) {
  combo_->SetSelectedIndex(3, false);
  EXPECT_TRUE(host_->Wheel({10, 10}, 1, kModCtrl));
  EXPECT_EQ(combo_->SelectedIndex(), 2);
  EXPECT_TRUE(host_->Wheel({10, 10}, -5, kModCtrl));
  EXPECT_EQ(combo_->SelectedIndex(), 3);
  EXPECT_FALSE(combo_->OnPointerWheel([] {
    PointerEvent e;
    e.position = {10, 10};
    e.wheel_notches = 1;
    return e;
  }()));
  EXPECT_EQ(combo_->SelectedIndex(), 3);
  EXPECT_EQ(Take(), (std::vector<int>{2, 3}));
}

// ---- Path field ----

class PathFieldHostTest : public testing::ControlsTest {};

TEST_F(PathFieldHostTest, KindsLabelTheButtonAndChooseTheElision) {
  struct Case {
    PathFieldKind kind;
    const wchar_t* name;
    const wchar_t* help;
    TextElideMode mode;
  };
  const Case cases[] = {
      {PathFieldKind::File, L"Browse for File", L"Choose a file...", TextElideMode::Middle},
      {PathFieldKind::Folder, L"Browse for Folder", L"Choose a folder...", TextElideMode::Middle},
      {PathFieldKind::OutputFile, L"Choose Output File", L"Choose an output file...", TextElideMode::ShowEnd},
      {static_cast<PathFieldKind>(7), L"Browse for File", L"Choose a file...", TextElideMode::Middle},
  };
  for (const Case& c : cases) {
    const auto field = std::make_shared<PathField>(c.kind);
    EXPECT_EQ(field->BrowseButton()->AccessibleName(), c.name);
    EXPECT_EQ(field->BrowseButton()->Element::HelpText({}), c.help);
    EXPECT_EQ(field->Box()->OverflowMode(), c.mode);
    // The browse icon: three small circles in a row.
    const std::string icon = field->BrowseButton()->Icon ? field->BrowseButton()->Icon : "";
    for (const char* circle : {"cx=\"5\" cy=\"12\" r=\"1\"", "cx=\"12\" cy=\"12\" r=\"1\"", "cx=\"19\" cy=\"12\" r=\"1\""})
      EXPECT_NE(icon.find(circle), std::string::npos) << circle;
  }
}

TEST_F(PathFieldHostTest, ArrangesAndForwardsToTheOwner) {
  struct Case {
    float width;
    float box, button_x, button;
  };
  const Case cases[] = {{20, 0, 0, 20}, {30, 0, 0, 30}, {200, 168, 170, 30}};
  for (const Case& c : cases) {
    auto field = std::make_shared<PathField>(PathFieldKind::File);
    field->Arrange({0, 0, c.width, 28});
    EXPECT_EQ(field->Box()->Bounds().width, c.box) << c.width;
    EXPECT_EQ(field->BrowseButton()->Bounds().x, c.button_x) << c.width;
    EXPECT_EQ(field->BrowseButton()->Bounds().width, c.button) << c.width;
  }

  auto field = std::make_shared<PathField>(PathFieldKind::Folder);
  std::vector<std::wstring> log;
  field->onPathChanged = [&log](const std::wstring& path) { log.push_back(L"path " + path); };
  field->onSubmit = [&log] { log.push_back(L"submit"); };
  field->onBrowse = [&log] { log.push_back(L"browse"); };
  field->SetPath(L"/tmp/a");
  field->SetPath(L"/tmp/a");
  field->Arrange({0, 0, 200, 28});
  EXPECT_EQ(field->Box()->ClearButtonRect().width, 0.0f) << "a path is cleared by editing, not by a button";
  field->BrowseButton()->Activate();
  field->Box()->onSubmit();
  EXPECT_EQ(log, (std::vector<std::wstring>{L"path /tmp/a", L"browse", L"submit"}));
  EXPECT_EQ(field->Path(), std::filesystem::path("/tmp/a"));
  field->SetReadOnly(true);
  EXPECT_TRUE(field->IsReadOnly());
  field->SetPlaceholder(L"No folder");
  EXPECT_EQ(field->Box()->Placeholder(), L"No folder");

  // A child kept after the field is gone calls nothing.
  std::shared_ptr<Button> button = field->BrowseButton();
  field.reset();
  button->Activate();
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace vx::ui
