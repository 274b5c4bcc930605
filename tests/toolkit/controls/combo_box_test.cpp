// The combo box (selection rules, the list menu with its ids, checked entry,
// translation flags and dismissal, keys, type-ahead, Ctrl+wheel, a box
// destroyed before or by its choice) and the path field (kinds, arrangement,
// forwarding to the owner), driven through the headless host.
#include "toolkit/controls/combo_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "toolkit/foundation/theme/theme.h"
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
  // Builds the tree bottom up, then lays it out once. The layout gives the box the bounds that the
  // clicks and wheel events at {10, 10} need in order to land on it.
  void SetUp() override {
    ControlsTest::SetUp();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(300, 100, 96, nullptr);
    root_ = std::make_shared<Element>();
    combo_ = std::make_shared<ComboBox>();
    // Four items, so valid indices run from 0 to 3 and the ids in the list menu from 1 to 4. Many
    // expected values below rest on this count.
    combo_->SetItems({L"Alpha", L"Beta", L"Gamma", L"Delta"});
    combo_->onSelectionChanged = [this](int i) { reported_.push_back(i); };
    // The box reads its time from now_, so a test moves time on by changing the field instead of
    // waiting.
    combo_->SetClock([this] { return now_; });
    root_->AddChild(combo_);
    host_->SetRoot(root_);
    host_->Layout();
  }
  // Hands over the reported indices and leaves the log empty, so each check covers just the
  // reports made since the previous call.
  std::vector<int> Take() { return std::exchange(reported_, {}); }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<Element> root_;
  // Held here and by root_, so a test that wants the box destroyed has to remove it from the root
  // and reset this pointer as well.
  std::shared_ptr<ComboBox> combo_;
  std::vector<int> reported_;
  // Starts above zero so that the last key time, which returns to 0 when focus is lost, differs
  // from a time the clock really gave.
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

// An index outside the items becomes -1, and a report is made only for a real change with the
// second argument true. Here -5 leaves -1 as it was, 1 is reported, 5 turns 1 into -1 and is
// reported, the second 5 changes nothing, and 2 is set silently.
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
  // Index 2 no longer fits one item, so the selection falls back to -1 and its text to an empty
  // string.
  combo_->SetItems({L"One"});
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_EQ(combo_->SelectedItemText(), L"");
  combo_->SetSelectedIndex(0, false);
  combo_->SetItems({});  // an index equal to the new count is dropped too
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  // Selections lost through SetItems are not reported, nor are those set with false, so the log
  // has stayed empty since the last Take.
  EXPECT_TRUE(Take().empty());
  // The same items change nothing; new ones are measured again.
  combo_->SetItems({L"One"});
  // Clears what the earlier calls marked, so that any flag found next can come only from setting
  // the items again.
  combo_->ClearDirtyFlags(kDirtyAll);
  combo_->SetItems({L"One"});
  EXPECT_EQ(combo_->DirtyFlags(), 0u);
  combo_->SetItems({L"One", L"A much longer item"});
  EXPECT_EQ(combo_->DirtyFlags(), kDirtyAll);
  combo_->SetPlaceholder(L"Pick one");
  EXPECT_EQ(combo_->Placeholder(), L"Pick one");
}

// One opened menu answers several commands in a row here, because the headless host keeps the
// callback after the first one. An id is the item's index plus 1, which leaves 0 free to mean that
// the menu was dismissed.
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
  // The headless host returns from showing the menu at once, and the box counts its list as open
  // only while that call runs. So this is false although the recorded menu is still open.
  EXPECT_FALSE(combo_->IsListOpen());

  EXPECT_TRUE(host_->InvokeMenuCommand(0));  // dismissed
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  // Id 2 is index 1, which is selected already, so the choice is accepted without a report.
  EXPECT_TRUE(host_->InvokeMenuCommand(2));  // the selected item again
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(host_->InvokeMenuCommand(3));
  EXPECT_EQ(Take(), (std::vector<int>{2}));
  // The items shrank while the list was open: a choice past them selects nothing.
  combo_->SetItems({L"Alpha", L"Beta"});
  // Setting two items has already dropped index 2 silently. Id 4 now means index 3, which is past
  // the end and gives -1 again, so nothing changes and nothing is reported.
  EXPECT_TRUE(host_->InvokeMenuCommand(4));
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_TRUE(Take().empty());

  combo_->literal = true;
  // The menu from the click is closed first, so that the open menu checked below must come from
  // the Enter key.
  host_->ClosePopupMenu();
  combo_->OnKeyDown(Key(kKeyEnter));
  ASSERT_TRUE(host_->PopupMenu().Open);
  EXPECT_FALSE(host_->PopupMenu().Items[0].translate);
  EXPECT_EQ(host_->PopupMenu().Placement, 0);  // from the keyboard

  // Screen readers hear the items as the list shows them.
  SetLanguage(L"de");
  // The hook puts brackets round what it translates, so a translated text can be told from an
  // untranslated one: "[Alpha]" against "Alpha".
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  EXPECT_EQ(combo_->AccessibleItemName(0), L"Alpha");
  combo_->literal = false;
  EXPECT_EQ(combo_->AccessibleItemName(0), L"[Alpha]");
  // The hook and the language are set outside the box and would outlive it, so they are put back
  // before the test ends.
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// A host whose menu runs to its end inside the call, as a modal menu loop
// does, answering with a chosen id.
class ModalMenuHost : public HeadlessHost {
 public:
  // The base class records the menu with a null callback, since this override runs the real one
  // itself. It first calls during, while the caller is still inside its request to show the menu,
  // and then passes on the answer, all before returning.
  void ShowPopupMenu(Point position, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t placement, const Rect& anchor) override {
    HeadlessHost::ShowPopupMenu(position, std::move(items), nullptr, placement, anchor);
    if (during) during();
    if (callback) callback(answer);
  }
  // Runs while the menu counts as showing, which is the moment to look at the state of an open
  // box. It may be left empty.
  std::function<void()> during;
  // The menu id to answer with, not an item index: 2 picks the second item, and the default 0
  // dismisses the menu.
  int answer = 0;
};

// A combo box of two items, laid out alone in a host whose menus run modally.
struct ModalCombo {
  ModalCombo() {
    modal.Initialize(300, 100, 96, nullptr);
    auto root = std::make_shared<Element>();
    combo = std::make_shared<ComboBox>();
    combo->SetItems({L"A", L"B"});
    root->AddChild(combo);
    modal.SetRoot(root);
    modal.Layout();
  }

  // Declared before combo so that it is destroyed after it: members go in reverse order, and the
  // reference below is released while the host still exists.
  ModalMenuHost modal;
  std::shared_ptr<ComboBox> combo;
};

// Two samples are taken in one call of OpenList: one from inside the menu and one from the
// selection callback. Answer 2 selects index 1, a change from -1, so the callback does run.
TEST_F(ComboBoxTest, BoxIsOpenOnlyWhileItsMenuRuns) {
  ModalCombo box;
  ModalMenuHost& modal = box.modal;
  const std::shared_ptr<ComboBox>& combo = box.combo;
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

// Three separate reasons for refusing are tried in turn: a disabled box, an enabled box without
// items, and a box with an item that belongs to no host.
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
  // Building the box and setting its items may mark it dirty, so the flags are cleared to show
  // that the refused opening adds none.
  loose->ClearDirtyFlags(kDirtyAll);
  loose->OpenList(false);
  EXPECT_FALSE(loose->IsListOpen());
  EXPECT_EQ(loose->DirtyFlags(), 0u) << "nothing happens outside a window";
}

// Covers two lifetimes. In the first the box goes away between opening and choosing, so the
// callback held by the host must cope without it. In the second the box's own selection callback
// destroys it, so nothing of the box may be touched once that callback returns.
TEST_F(ComboBoxTest, ChoiceAfterTheBoxIsGoneOrThatDestroysItIsSafe) {
  combo_->OpenList(false);
  root_->RemoveChild(combo_.get());
  combo_.reset();
  // The host still has a callback to run and says so, but no selection is reported because the box
  // is gone.
  EXPECT_TRUE(host_->InvokeMenuCommand(2));
  EXPECT_TRUE(Take().empty());

  combo_ = std::make_shared<ComboBox>();
  combo_->SetItems({L"A", L"B"});
  // The order matters: the index is logged first and the test's own reference is dropped last,
  // because the box holds this lambda and may take it along when it is destroyed.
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

// Up and Down move by one and stop at the ends, and Home and End jump to them. A key that cannot
// move the selection is still taken, as Up at index 0 is, while Left is not a key of the box and
// is refused.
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
    // Set silently, so the log holds at most the one report made by the key.
    combo_->SetSelectedIndex(c.from, false);
    EXPECT_EQ(combo_->OnKeyDown(Key(c.key)), c.handled) << c.key << " from " << c.from;
    EXPECT_EQ(combo_->SelectedIndex(), c.to) << c.key << " from " << c.from;
    EXPECT_EQ(Take(), c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to});
  }
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->OnKeyDown(Key(kKeyDown)));
}

// Each character is sent with a time set by hand. 'g' finds Gamma at index 2, 'x' matches nothing
// either alone or after 'g' and yet is taken, and 'D', 1000 later, is matched by itself and finds
// Delta at index 3.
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
  // A tab is a control character and is refused, which leaves it free for other uses.
  EXPECT_FALSE(type(L'\t'));
  combo_->OnLostFocus();
  EXPECT_TRUE(combo_->TypeAhead().prefix.empty());
  EXPECT_EQ(Take(), (std::vector<int>{2, 3}));
}

// A positive notch moves towards the first item, from 3 to 2, and a negative one towards the last,
// from 2 to 3. The third event has no Ctrl, so it is refused and the selection stays.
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

// The minimum width is the widest of the items and the placeholder plus the fixed parts, unless
// the stored minimum is greater. Items follow the literal flag, but the placeholder is measured
// translated even in a literal box.
TEST_F(ComboBoxTest, MinimumWidthHoldsTheWidestTextTheArrowPaddingAndBorder) {
  // Translated texts gain brackets, so a text measured the wrong way is told apart.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  // The limit of 1e6 is far wider than these texts, so they are measured on one line.
  const auto width = [](const wchar_t* text, TextTranslation translation) {
    return MeasureText(text, 13, FontBold::No, 1e6f, 0, translation, FontItalic::No).width;
  };
  struct Case {
    const char* name;
    std::vector<std::wstring> items;
    const wchar_t* placeholder;
    bool literal;
    float stored;
    float text;  // the widest text; 0: nothing to measure
  };
  const Case cases[] = {
      {"widest item in the middle, translated", {L"Ab", L"Wider item", L"C"}, L"", false, 0,
       width(L"Wider item", TextTranslation::Translate)},
      {"literal items as they are", {L"Ab", L"Wider item", L"C"}, L"", true, 0,
       width(L"Wider item", TextTranslation::Literal)},
      {"a wider placeholder, translated in a literal box", {L"Ab"}, L"Pick something", true, 0,
       width(L"Pick something", TextTranslation::Translate)},
      {"a narrower placeholder", {L"Wider item"}, L"P", true, 0, width(L"Wider item", TextTranslation::Literal)},
      {"nothing to measure", {}, L"", false, 0, 0},
      {"a wider stored minimum", {L"Ab"}, L"", true, 500, 0},
  };
  for (const Case& c : cases) {
    ComboBox combo;
    combo.literal = c.literal;
    combo.SetItems(c.items);
    combo.SetPlaceholder(c.placeholder);
    combo.SetMinimumSize(c.stored, 0);
    combo.SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
    // The left and right paddings differ on purpose. Together they add 14, while counting either
    // side twice would add 6 or 22 and fail the check.
    combo.SetPadding({3, 4, 11, 4});
    // The arrow's 16, the padding's 3 and 11 and the 1-DIP border on each side.
    const float want = c.text > 0 ? std::max(c.stored, c.text + 16 + 3 + 11 + 2) : c.stored;
    // A row whose text is 0 expects the stored minimum alone: 0 for the box with nothing to
    // measure, and 500 for the row where that outweighs the item.
    EXPECT_NEAR(combo.MinimumSize().width, want, 1e-3) << c.name;
  }
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// Width and height are checked apart. The width rows come first, each with a fresh box, and the
// height follows for two scales and for a very small font.
TEST_F(ComboBoxTest, MeasuresWidthAndHeightWithinTheOffer) {
  const float long_text = MeasureText(L"A rather long item for the box", 13, FontBold::No, 1e6f, 0,
                                      TextTranslation::Translate, FontItalic::No)
                              .width;
  struct Case {
    const char* name;
    float scale;
    float explicit_width;
    const wchar_t* item;
    SizeConstraints offer;
    float width;
  };
  // The width starts from 160 times the scale or the minimum width, whichever is greater. An
  // explicit width replaces that even when it is below the minimum, as 50 is here, and the offered
  // maximum caps the result. The long item adds 16 for the arrow, 16 for the two paddings of 8 and
  // 2 for the borders.
  const Case cases[] = {
      {"160 for short items", 1, 0, L"A", {0, 1e9f, 0, 1e9f}, 160},
      {"160 scaled", 2, 0, L"A", {0, 1e9f, 0, 1e9f}, 320},
      {"the minimum width above 160", 1, 0, L"A rather long item for the box", {0, 1e9f, 0, 1e9f},
       long_text + 16 + 16 + 2},
      {"an explicit width", 1, 50, L"A rather long item for the box", {0, 1e9f, 0, 1e9f}, 50},
      {"reduced to the offered maximum", 1, 0, L"A", {0, 100, 0, 1e9f}, 100},
  };
  const float saved = UiScale();
  for (const Case& c : cases) {
    // Set before the box is built, so that nothing in it can come from the scale of the previous
    // row.
    SetUiScale(c.scale);
    ComboBox combo;
    combo.SetItems({c.item});
    combo.SetExplicitSize(c.explicit_width, 0);
    EXPECT_NEAR(combo.OnMeasure(c.offer).width, c.width, 1e-3) << c.name;
  }
  SetUiScale(saved);

  // Height: the line, the padding on both sides, the border twice and 2 x the
  // rounded scale; at least the row height; reduced to the offer.
  const auto line = [] { return TextLineHeight(ThemeMetricNumber(1552), FontBold::No, 0, FontItalic::No); };
  // The line height is a lambda and not a stored value, because it has to be worked out anew under
  // each scale and theme. At scale 1.5 the rounded scale is 2, so the last term of the height is 4
  // and not 3.
  for (const float scale : {1.0f, 1.5f}) {
    SetUiScale(scale);
    Theme theme = CurrentTheme();
    // A border of 3 instead of 1 makes it plain whether both the top and the bottom border are
    // counted.
    theme.BorderWidth = 3;
    SetTheme(theme);
    ComboBox combo;
    combo.SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
    combo.SetPadding({8, 10, 8, 20});
    // Explicit padding and border are in DIPs at scale 1.
    const Insets padding = combo.ResolvedPadding();
    const float border = combo.ResolvedBorderThickness();
    // Unequal top and bottom paddings show that both are scaled: their difference of 10 becomes 15
    // at scale 1.5.
    EXPECT_NEAR(padding.bottom - padding.top, 10 * scale, 1e-3);
    EXPECT_NEAR(combo.OnMeasure({0, 1e9f, 0, 1e9f}).height,
                line() + padding.top + padding.bottom + 2 * border + 2 * std::round(scale), 1e-3)
        << scale;
    // The offered maximum wins over the row height, so the box may be made lower than its own
    // content needs.
    EXPECT_EQ(combo.OnMeasure({0, 1e9f, 0, 12}).height, 12) << scale;
    // Without vertical padding the sum may fall below the row height, in which case the row height
    // decides.
    combo.SetPadding({8, 0, 8, 0});
    EXPECT_NEAR(combo.OnMeasure({0, 1e9f, 0, 1e9f}).height,
                std::max(line() + 2 * border + 2 * std::round(scale), ThemeMetricNumber(1660)), 1e-3)
        << scale;
  }
  SetUiScale(saved);
  // A text size so small that its line is under 1 DIP still counts a line of 1.
  Theme tiny = CurrentTheme();
  // The rest of the theme is copied, including the border of 3 left by the loop, so the expected
  // height reads the border from the box.
  tiny.FontSize = 0.25f;
  SetTheme(tiny);
  // Guards the premise: with a line of 1 or more, the check below could not show that the line is
  // raised to 1.
  ASSERT_LT(line(), 1.0f);
  ComboBox combo;
  combo.SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
  combo.SetPadding({8, 40, 8, 40});  // well above the row height
  const Insets padding = combo.ResolvedPadding();
  EXPECT_NEAR(combo.OnMeasure({0, 1e9f, 0, 1e9f}).height,
              1 + padding.top + padding.bottom + 2 * combo.ResolvedBorderThickness() + 2 * std::round(UiScale()), 1e-3);
}

// Each case paints one box twice over, background and then content, and compares the chrome
// requests and the text runs with those worked out from the state. Disabled takes precedence over
// hover, focus and placeholder when colours are chosen.
TEST_F(ComboBoxTest, PaintsTheFieldTheTextAndTheArrowByState) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  struct Case {
    const char* name;
    Rect bounds;
    bool enabled, hovered, focused, literal;
    int selected;
  };
  const Case cases[] = {
      {"placeholder", {10, 20, 200, 28}, true, false, false, false, -1},
      {"item, hovered", {10, 20, 200, 28}, true, true, false, false, 1},
      {"focus shown", {10, 20, 200, 28}, true, false, true, false, 0},
      {"literal item", {10, 20, 200, 28}, true, false, false, true, 1},
      {"literal box's placeholder", {10, 20, 200, 28}, true, false, false, true, -1},
      {"disabled", {10, 20, 200, 28}, false, true, false, false, 1},
      {"disabled, narrower than the arrow", {10, 20, 30, 28}, false, false, false, false, 1},
      {"disabled, no content height", {10, 20, 200, 10}, false, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // It is not handed to the box, so it takes effect by being constructed and must exist before
    // anything is painted. A new one for each case starts with no calls.
    testing::RecordingChromePainter painter;
    ComboBox combo;
    combo.literal = c.literal;
    combo.SetItems({L"One", L"Two"});
    combo.SetPlaceholder(L"Pick one");
    combo.SetSelectedIndex(c.selected, false);
    combo.SetEnabled(c.enabled);
    combo.SetHovered(c.hovered);
    combo.SetFocused(c.focused);
    combo.Arrange(c.bounds);
    // Drops whatever setting up and arranging recorded, so that the text runs come from painting
    // alone.
    recorder_.ClearForReuse();
    combo.OnPaintBackground(renderer_);
    combo.OnPaint(renderer_);
    const auto drawn = TextRuns();
    // A literal item is drawn with translation switched off, and the box must switch it on again
    // for whatever is painted next.
    EXPECT_TRUE(renderer_.TranslatesText());

    // The bits add up: 1 for hovered, 4 for focused and 8 for disabled. The disabled box under the
    // pointer therefore has 9, although its fill ignores the hover.
    const std::uint16_t bits = static_cast<std::uint16_t>((c.enabled ? 0 : 8) | (c.hovered ? 1 : 0) |
                                                          (c.focused ? 4 : 0));
    const int fill = !c.enabled ? 112 : c.hovered ? 64 : 96;
    const int border = !c.enabled ? 176 : c.focused ? 160 : 144;
    const Rect content = combo.ContentBounds();
    const float a = 16;
    // The arrow takes the right 16 of the content. In the box 30 wide, paddings of 8 and borders
    // of 1 leave 12, and 12 - 16 is raised to 0 so that the width cannot be negative.
    const Rect text_rect{content.x, content.y, std::max(content.width - a, 0.0f), content.height};
    std::vector<testing::ChromeRequest> want = {{ChromeElement::Field, c.bounds, bits, ThemeColorNumber(fill),
                                                 ThemeColorNumber(border), 1, 4, std::uint8_t{c.enabled ? 1 : 0}}};
    // The overlay covers the text area alone, and none is requested when that area is empty. In
    // the box 10 high, 10 - 8 - 2 leaves no height.
    if (!c.enabled && text_rect.width > 0 && text_rect.height > 0)
      want.push_back({ChromeElement::DisabledOverlay, text_rect, 8, ThemeColorNumber(112), {}, 0, 0});
    // The arrow is a square at the right end, centred in height. For the box at {10, 20, 200, 28}
    // the content is {19, 25, 182, 18}, which puts the arrow at x 185 and y 26. It carries the
    // disabled bit but not those for hover or focus.
    want.push_back({ChromeElement::ArrowDown,
                    {content.x + content.width - a, content.y + content.height / 2 - a / 2, a, a},
                    std::uint16_t{c.enabled ? 0 : 8}, {}, ThemeColorNumber(c.enabled ? 320 : 368), 1.5f, 0});
    ASSERT_EQ(painter.calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(testing::IsRequest(painter.calls[i], want[i])) << i;

    const bool placeholder = c.selected < 0;
    const int colour = !c.enabled ? 368 : placeholder ? 352 : 272;
    // The expected text is drawn with the same renderer, so translation is set as the box should
    // have had it: off for a literal item, on for a placeholder even in a literal box.
    renderer_.SetTranslateText(!(c.literal && !placeholder));
    const auto stated = StatedText(placeholder ? L"Pick one" : (c.selected == 0 ? L"One" : L"Two"), text_rect,
                                   ThemeColorNumber(colour),
                                   {.size = 13, .halign = kTextAlignStart, .valign = kTextAlignCentre, .ellipsis = true});
    renderer_.SetTranslateText(true);
    EXPECT_EQ(drawn, stated);
  }

  // Hovering changes the fill that the box writes into itself, and leaving
  // takes it back; the stroke follows the theme's border width.
  Theme wide = CurrentTheme();
  wide.BorderWidth = 2.5f;
  SetTheme(wide);
  testing::RecordingChromePainter painter;
  ComboBox combo;
  combo.Arrange({0, 0, 200, 28});
  // Painting once hovered and once not shows that the hover fill does not stick: the second
  // request must have fill 96 and no state bits.
  combo.SetHovered(true);
  combo.OnPaintBackground(renderer_);
  combo.SetHovered(false);
  combo.OnPaintBackground(renderer_);
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_TRUE(testing::IsRequest(painter.calls[1], {ChromeElement::Field, {0, 0, 200, 28}, 0, ThemeColorNumber(96),
                                                    ThemeColorNumber(144), 2.5f, 4, 1}));
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// The background is painted from inside the running menu. The box then looks focused without
// having been given focus: bits 4 and 2, border colour 160, and 0 as the last value where an
// enabled closed box has 1.
TEST_F(ComboBoxTest, AnOpenListPaintsPressedFocusedAndFlat) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  ModalCombo box;
  ModalMenuHost& modal = box.modal;
  const std::shared_ptr<ComboBox>& combo = box.combo;
  testing::RecordingChromePainter painter;
  modal.during = [&] { combo->OnPaintBackground(renderer_); };
  combo->OpenList(false);
  ASSERT_EQ(painter.calls.size(), 1u);
  EXPECT_TRUE(testing::IsRequest(painter.calls[0], {ChromeElement::Field, combo->Bounds(), 4 | 2,
                                                    ThemeColorNumber(96), ThemeColorNumber(160), 1, 4, 0}));
}

TEST_F(ComboBoxTest, KeysOpenTheListAndDoNothingWhenDisabled) {
  // Both constants are converted to one type, because the loop deduces its list from the braces
  // and needs equal element types.
  for (const std::uint32_t key : {std::uint32_t{kKeyEnter}, std::uint32_t{kKeySpace}}) {
    // Closed before each key, so that the menu found open belongs to this key and not to the one
    // before.
    host_->ClosePopupMenu();
    EXPECT_TRUE(combo_->OnKeyDown(Key(key))) << key;
    EXPECT_TRUE(host_->PopupMenu().Open) << key;
    EXPECT_EQ(host_->PopupMenu().Placement, 0) << key;
  }
  struct Case {
    std::uint32_t key;
    int from, to;
  };
  for (const Case& c : {Case{kKeyUp, 1, 0}, Case{kKeyDown, 2, 3}}) {
    combo_->SetSelectedIndex(c.from, false);
    EXPECT_TRUE(combo_->OnKeyDown(Key(c.key)));
    EXPECT_EQ(combo_->SelectedIndex(), c.to) << c.key << " from " << c.from;
  }
  // Discards the reports of the steps above, so that the final check speaks for the empty and the
  // disabled box alone.
  Take();
  combo_->SetItems({});
  for (const std::uint32_t key : {std::uint32_t{kKeyHome}, std::uint32_t{kKeyEnd}, std::uint32_t{kKeyUp},
                                  std::uint32_t{kKeyDown}})
    EXPECT_TRUE(combo_->OnKeyDown(Key(key))) << "taken without items: " << key;
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  combo_->SetItems({L"A"});
  combo_->SetEnabled(false);
  host_->ClosePopupMenu();
  for (const std::uint32_t key : {std::uint32_t{kKeyEnter}, std::uint32_t{kKeyHome}})
    EXPECT_FALSE(combo_->OnKeyDown(Key(key))) << key;
  EXPECT_FALSE(host_->PopupMenu().Open);
  EXPECT_EQ(combo_->SelectedIndex(), -1);
  EXPECT_TRUE(Take().empty());
}

// Matching uses the items as written. If it used the shown texts, they would begin with a bracket
// and the letter 'a' would find none of them.
TEST_F(ComboBoxTest, CharactersSelectByUntranslatedPrefix) {
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  combo_->SetItems({L"Apple", L"Avocado", L"A b"});
  const auto type = [this](wchar_t ch) {
    KeyEvent e;
    e.character = ch;
    return combo_->OnChar(e);
  };
  for (const wchar_t ch : {wchar_t{31}, wchar_t{127}, wchar_t{1}}) EXPECT_FALSE(type(ch)) << int{ch};
  EXPECT_TRUE(combo_->TypeAhead().prefix.empty());
  EXPECT_TRUE(type(L'a'));  // the first item, its text as written
  EXPECT_EQ(combo_->SelectedIndex(), 0);
  // No item starts with "aa", so a repeated letter is taken as a wish for the next item with that
  // letter: from Apple at 0 to Avocado at 1.
  EXPECT_TRUE(type(L'a'));  // a repeated letter goes on from the selection
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  EXPECT_EQ(Take(), (std::vector<int>{0, 1}));
  combo_->OnLostFocus();
  EXPECT_TRUE(combo_->TypeAhead().prefix.empty());
  EXPECT_EQ(combo_->TypeAhead().last_key_time, 0u);
  // With the prefix gone the search begins at the first item again and not after the selection.
  // That is why 0 is reported before the space makes the prefix "a " and leads to "A b" at 2.
  EXPECT_TRUE(type(L'a'));
  EXPECT_TRUE(type(L' '));  // a space extends the prefix
  EXPECT_EQ(combo_->SelectedIndex(), 2);
  EXPECT_EQ(Take(), (std::vector<int>{0, 2}));

  combo_->SetEnabled(false);
  EXPECT_FALSE(type(L'b'));
  combo_->SetEnabled(true);
  combo_->SetItems({});
  // With no items there is nothing to match, so the character is refused, unlike the arrow keys,
  // which are taken even then.
  EXPECT_FALSE(type(L'b'));
  EXPECT_TRUE(Take().empty());
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// Another element gets the focus first, so that the test can show that refused presses neither
// move the focus nor open the list. The accepted press does both.
TEST_F(ComboBoxTest, PressOpensTheListOnlyForTheLeftButtonOfAnEnabledBox) {
  auto other = std::make_shared<Element>();
  other->SetFocusable(true);
  root_->AddChild(other);
  host_->Layout();
  host_->Focus(other.get());
  const Rect& b = combo_->Bounds();
  // The third argument names a button other than the left one, so the press is refused although
  // the box is enabled.
  EXPECT_FALSE(combo_->OnPointerDown(At(b.x + 5, b.y + 5, 3)));
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->OnPointerDown(At(b.x + 5, b.y + 5)));
  EXPECT_FALSE(host_->PopupMenu().Open);
  EXPECT_EQ(host_->FocusedElement(), other.get());
  combo_->SetEnabled(true);
  EXPECT_TRUE(combo_->OnPointerDown(At(b.x + 5, b.y + 5)));
  EXPECT_EQ(host_->FocusedElement(), combo_.get());
  EXPECT_TRUE(host_->PopupMenu().Open);
  EXPECT_EQ(host_->PopupMenu().Placement, 1);

  EXPECT_EQ(combo_->CursorAt({b.x + 5, b.y + 5}, 0), kCursorHand);
  combo_->SetEnabled(false);
  EXPECT_EQ(combo_->CursorAt({b.x + 5, b.y + 5}, 0), kCursorArrow);
}

TEST_F(ComboBoxTest, WheelStepsOnlyWhenEveryConditionHolds) {
  const Rect b = combo_->Bounds();
  // Calls the box directly and not through the host, so that positions outside it reach its own
  // test of the bounds.
  const auto wheel = [&](float x, float y, float notches, std::uint32_t modifiers, bool precise = false,
                         float fine = 0) {
    PointerEvent e;
    e.position = {x, y};
    e.wheel_notches = notches;
    e.modifiers = modifiers;
    e.precise = precise;
    e.precise_delta = fine;
    return combo_->OnPointerWheel(e);
  };
  struct Case {
    const char* name;
    int from;
    float notches;
    bool taken;
    int to;
  };
  // Notches: up selects the item before, down the item after, one a notch event.
  const Case steps[] = {
      {"down from none", -1, -1, true, 1}, {"up at the first", 0, 1, true, 0}, {"down at the last", 3, -1, true, 3},
      {"no notches", 2, 0, false, 2},
  };
  // From no selection, one notch down gives 1 and not 0, because the wheel steps as if the first
  // item were selected. The Down key, in contrast, goes from none to 0.
  for (const Case& c : steps) {
    combo_->SetSelectedIndex(c.from, false);
    EXPECT_EQ(wheel(b.x + 5, b.y + 5, c.notches, kModCtrl), c.taken) << c.name;
    EXPECT_EQ(combo_->SelectedIndex(), c.to) << c.name;
  }
  // The top-left corner is inside; one DIP left of it is not.
  combo_->SetSelectedIndex(2, false);
  EXPECT_TRUE(wheel(b.x, b.y, 1, kModCtrl));
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  // Being refused here depends on position alone, since the same notch with Ctrl was taken at the
  // corner.
  EXPECT_FALSE(wheel(b.x - 1, b.y + 5, 1, kModCtrl));
  EXPECT_EQ(combo_->SelectedIndex(), 1);

  // Fine deltas gather to 120 a step; a wheel not taken drops what was gathered.
  EXPECT_TRUE(wheel(b.x + 5, b.y + 5, 0, kModCtrl, true, 60));
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  // Without Ctrl the event is refused, and the 60 gathered before is lost with it.
  EXPECT_FALSE(wheel(b.x + 5, b.y + 5, 0, 0, true, 60));
  // Gathers 60 from zero again. Had the first 60 been kept, the sum would be 120 and the selection
  // would have moved here.
  EXPECT_TRUE(wheel(b.x + 5, b.y + 5, 0, kModCtrl, true, 60));
  EXPECT_EQ(combo_->SelectedIndex(), 1);
  EXPECT_TRUE(wheel(b.x + 5, b.y + 5, 0, kModCtrl, true, 60));
  // The second 60 completes 120, one step up from 1 to 0.
  EXPECT_EQ(combo_->SelectedIndex(), 0);
  // For a precise event only the fine delta counts, so a notch of 1 beside a delta of 0 is
  // refused.
  EXPECT_FALSE(wheel(b.x + 5, b.y + 5, 1, kModCtrl, true, 0));

  combo_->SetEnabled(false);
  EXPECT_FALSE(wheel(b.x + 5, b.y + 5, -1, kModCtrl));
  combo_->SetEnabled(true);
  combo_->SetItems({});
  EXPECT_FALSE(wheel(b.x + 5, b.y + 5, -1, kModCtrl));
  // The reports are 1 from the step down from none, 1 from the corner and 0 from the gathered
  // deltas. Steps held at either end and silent settings add nothing.
  EXPECT_EQ(Take(), (std::vector<int>{1, 1, 0}));
}

// Index 4 equals the count and is the first one refused, while 3 is the last one accepted. A
// selection made this way is reported as a user's choice is.
TEST_F(ComboBoxTest, AccessibleItemsStopAtTheCount) {
  EXPECT_FALSE(combo_->SelectAccessibleItem(4));
  EXPECT_FALSE(combo_->IsAccessibleItemSelectable(4));
  EXPECT_TRUE(combo_->IsAccessibleItemSelectable(3));
  EXPECT_TRUE(combo_->SelectAccessibleItem(3));
  EXPECT_EQ(Take(), (std::vector<int>{3}));
  EXPECT_TRUE(combo_->IsAccessibleItemSelected(3));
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
  // The last row uses a value that is none of the three kinds, and expects the labels and elision
  // of a file field.
  const Case cases[] = {
      {PathFieldKind::File, L"Browse for File", L"Choose a file...", TextElideMode::Middle},
      {PathFieldKind::Folder, L"Browse for Folder", L"Choose a folder...", TextElideMode::Middle},
      {PathFieldKind::OutputFile, L"Choose Output File", L"Choose an output file...", TextElideMode::ShowEnd},
      {static_cast<PathFieldKind>(7), L"Browse for File", L"Choose a file...", TextElideMode::Middle},
  };
  for (const Case& c : cases) {
    const auto field = std::make_shared<PathField>(c.kind);
    EXPECT_EQ(field->BrowseButton()->AccessibleName(), c.name);
    // The qualified call goes to the base class version directly, past any override in Button, so
    // it reads the help text as the element itself gives it.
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
  // The button takes 30 at the right, and the box what is left after a gap of 2: 200 - 30 - 2 is
  // 168. When the field is 30 or narrower, the button has the whole width and the box has none.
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
  // The same path a second time is no change, so the log holds a single entry for it.
  field->SetPath(L"/tmp/a");
  field->Arrange({0, 0, 200, 28});
  EXPECT_EQ(field->Box()->ClearButtonRect().width, 0.0f) << "a path is cleared by editing, not by a button";
  field->BrowseButton()->Activate();
  // Calls the handler that the field has put on its box, which stands in for submitting the text
  // and must reach the owner's onSubmit.
  field->Box()->onSubmit();
  EXPECT_EQ(log, (std::vector<std::wstring>{L"path /tmp/a", L"browse", L"submit"}));
  EXPECT_EQ(field->Path(), std::filesystem::path("/tmp/a"));
  field->SetReadOnly(true);
  EXPECT_TRUE(field->IsReadOnly());
  field->SetPlaceholder(L"No folder");
  EXPECT_EQ(field->Box()->Placeholder(), L"No folder");

  // A child kept after the field is gone calls nothing.
  std::shared_ptr<Button> button = field->BrowseButton();
  // Drops the test's reference to the field while the button lives on. The handlers on the button
  // must notice this, or activating it would reach into a destroyed field.
  field.reset();
  button->Activate();
  EXPECT_EQ(log.size(), 3u);
}

// The default is 240 times the scale by the row height. Explicit sizes replace the defaults, and
// the offer then raises or reduces the result.
TEST_F(PathFieldHostTest, MeasuresItsDefaultsWithinTheOffer) {
  struct Case {
    const char* name;
    float scale;
    Size explicit_size;
    SizeConstraints offer;
    Size want;
  };
  const Case cases[] = {
      {"defaults", 1, {0, 0}, {0, 1e9f, 0, 1e9f}, {240, 28}},
      {"240 scaled", 2, {0, 0}, {0, 1e9f, 0, 1e9f}, {480, 0}},
      {"explicit", 1, {100, 40}, {0, 1e9f, 0, 1e9f}, {100, 40}},
      {"raised to the minimum", 1, {0, 0}, {300, 1e9f, 50, 1e9f}, {300, 50}},
      {"reduced to the maximum", 1, {0, 0}, {0, 100, 0, 20}, {100, 20}},
  };
  const float saved = UiScale();
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    PathField field(PathFieldKind::File);
    field.SetExplicitSize(c.explicit_size.width, c.explicit_size.height);
    const Size size = field.OnMeasure(c.offer);
    EXPECT_EQ(size.width, c.want.width) << c.name;
    // A wanted height of 0 stands for the theme's row height, which is read here while the scale
    // of the row is still set.
    EXPECT_EQ(size.height, c.want.height > 0 ? c.want.height : ThemeMetricNumber(1660)) << c.name;
  }
  SetUiScale(saved);

  PathField field(PathFieldKind::File);
  // Taken before the field has a minimum of its own, as the reference for the heights below.
  const Size box = field.Box()->MinimumSize();
  field.SetMinimumSize(3, 1);
  // The field is at least as high as its box needs, so the smaller 1 is overruled, while a stored
  // height above the box's minimum is kept as it is.
  EXPECT_EQ(field.MinimumSize().height, box.height);
  EXPECT_EQ(field.MinimumSize().width, 3);
  field.SetMinimumSize(3, box.height + 40);
  EXPECT_EQ(field.MinimumSize().height, box.height + 40);
  // The box takes only the height to the field: a minimum width of its own,
  // wider than the field's, leaves the field's.
  field.Box()->SetMinimumSize(300, 0);
  EXPECT_EQ(field.MinimumSize().width, 3);
}

}  // namespace
}  // namespace vx::ui
