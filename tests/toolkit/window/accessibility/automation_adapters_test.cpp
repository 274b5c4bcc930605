// The control automation adapters: names and help texts, ranges, setters,
// the colour conversions and the small-target audit.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/headless.h"
#include "tests/toolkit/window/accessibility/accessibility_fixture.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/modal_dialog.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "tools/dock_demo/dock_demo.h"

namespace vx::ui {
namespace {

// Marks every translated text, so that a test sees which texts went through
// translation.
std::wstring MarkTranslated(std::wstring_view core) { return std::wstring(core) + L"*"; }

// Runs each test with a translation hook that appends a star. In expected texts "Run*" therefore
// means the text was translated, and "COM1" that it was taken as it stands.
class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage(L"de");
    SetTranslateHook(&MarkTranslated);
  }
  void TearDown() override {
    // The hook and the language are set through free functions and not held by the fixture, so
    // they are put back here. The plain TEST cases further down expect no stars.
    SetTranslateHook(nullptr);
    SetLanguage(L"en");
  }
};

TEST_F(AdapterTest, NamesComeFromLabelsHelpTextsAndTheDisplayName) {
  auto labelled = std::make_shared<Button>(L"Run");
  // The second argument is the index of an item inside the element, with -1 for the element
  // itself. The third says whether the element is the root of the window.
  EXPECT_EQ(AutomationName(labelled.get(), -1, false), L"Run*");

  auto icon_only = std::make_shared<Button>(L"");
  icon_only->SetHelpText(L"Step");
  // The id is set as well, to show that a button with no label takes its help text before its id.
  icon_only->SetName(L"step-button");
  EXPECT_EQ(AutomationName(icon_only.get(), -1, false), L"Step*");
  // The help text is the name, so it is not repeated as help.
  EXPECT_EQ(AutomationHelpText(icon_only.get()), L"");

  // A button with nothing but an id stays nameless, whereas the plain element in the next test
  // falls back to its id.
  auto bare = std::make_shared<Button>(L"");
  bare->SetName(L"bare-button");
  EXPECT_EQ(AutomationName(bare.get(), -1, false), L"");

  auto panel = std::make_shared<Element>();
  panel->SetHelpText(L"Tools");
  // With false as second argument the name still goes through translation; with true it is
  // literal, as "COM1" below.
  panel->SetAccessibleName(L"Toolbox", false);
  EXPECT_EQ(AutomationName(panel.get(), -1, false), L"Toolbox*");
  EXPECT_EQ(AutomationHelpText(panel.get()), L"Tools*");
  // The reason given on disabling takes the place of "Tools" as the help, and is translated like
  // it.
  panel->SetEnabled(false, L"Load a slot first");
  EXPECT_EQ(AutomationHelpText(panel.get()), L"Load a slot first*");

  auto root = std::make_shared<Element>();
  // The root has no name of its own here, so the display name stands in, and it is expected
  // without a star.
  EXPECT_EQ(AutomationName(root.get(), -1, true), ApplicationOptions::Current().displayName);
  EXPECT_EQ(AutomationControlType(root.get(), -1, true), kRoleWindow);
  // The same element is a window or a group depending on the root flag alone.
  EXPECT_EQ(AutomationControlType(root.get(), -1, false), kRoleGroup);
}

// Where an element's name comes from, first source first, and which texts
// pass through translation.
TEST_F(AdapterTest, NamesByKindOfElement) {
  auto literal_label = std::make_shared<Label>(L"Speed");
  literal_label->Literal = true;
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta"});
  combo->SetSelectedIndex(1, false);
  auto empty_combo = std::make_shared<ComboBox>();
  // With nothing selected there is no item text to use, so the help text becomes the name.
  empty_combo->SetHelpText(L"Pick one");
  auto helped = std::make_shared<Element>();
  helped->SetHelpText(L"Tools");
  auto by_id = std::make_shared<Element>();
  by_id->SetName(L"panel-id");
  auto literal_name = std::make_shared<Element>();
  literal_name->SetAccessibleName(L"COM1", true);
  auto marked_translated = std::make_shared<Element>();
  marked_translated->SetAccessibleName(L"Mixer", false);
  // This later call overrides the literal flag given with the name: "Mixer" was set as
  // translatable but now comes out without a star. The next element shows the opposite, a literal
  // name that gains one.
  marked_translated->SetAccessibleNameTranslated(true);
  auto mark_cleared = std::make_shared<Element>();
  mark_cleared->SetAccessibleName(L"Mixer", true);
  mark_cleared->SetAccessibleNameTranslated(false);
  // One row for each source of a name, with the star showing whether that source is translated.
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    const wchar_t* name;
  };
  const Case cases[] = {
      {"label", std::make_shared<Label>(L"Speed"), L"Speed*"},
      {"untranslated label", literal_label, L"Speed"},
      {"check box", std::make_shared<CheckBox>(L"Loop"), L"Loop*"},
      {"combo box with a selection", combo, L"Beta*"},
      {"combo box without one", empty_combo, L"Pick one*"},
      {"element with a help text", helped, L"Tools*"},
      {"element with an automation id only", by_id, L"panel-id"},
      {"untranslated accessible name", literal_name, L"COM1"},
      {"accessible name marked as translated", marked_translated, L"Mixer"},
      {"accessible name with the mark cleared", mark_cleared, L"Mixer*"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share one expectation.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AutomationName(c.element.get(), -1, false), c.name);
  }
}

// A disabled element, or one under a disabled ancestor, is described by
// its disabled-state text; once enabled, by its help text again.
TEST_F(AdapterTest, TheDisabledStateTextDescribesAnElementUnderADisabledAncestor) {
  auto panel = std::make_shared<Element>();
  auto button = std::make_shared<Button>(L"Run");
  panel->AddChild(button);
  button->SetHelpText(L"Runs the card");
  // Both texts are present from here on, so each check below shows which of them wins in that
  // state.
  button->SetEnabled(false, L"Load a card first");
  EXPECT_EQ(AutomationHelpText(button.get()), L"Load a card first*");
  // Enabling does not discard the reason. It is hidden for now and returns when the panel is
  // disabled.
  button->SetEnabled(true);
  EXPECT_EQ(AutomationHelpText(button.get()), L"Runs the card*");
  // The panel gives no reason and the button itself stays enabled, yet the button answers with its
  // own earlier reason, because the disabled state is taken from the ancestors too.
  panel->SetEnabled(false);
  EXPECT_EQ(AutomationHelpText(button.get()), L"Load a card first*");
  // Disabled with no reason given, an element keeps its help text.
  auto stop = std::make_shared<Button>(L"Stop");
  stop->SetHelpText(L"Stops the card");
  stop->SetEnabled(false);
  EXPECT_EQ(AutomationHelpText(stop.get()), L"Stops the card*");
}

TEST_F(AdapterTest, StockDialogsAreWindowsWhereverTheySit) {
  std::shared_ptr<Element> dialogs[] = {std::make_shared<ModalDialog>(),     std::make_shared<ConfirmationDialog>(),
                                        std::make_shared<TagDialog>(),       std::make_shared<ShortcutsDialog>(),
                                        std::make_shared<AboutDialog>()};
  // The root flag is false, so the window role comes from the kind of element and not from its
  // place at the root.
  for (const auto& dialog : dialogs) EXPECT_EQ(AutomationControlType(dialog.get(), -1, false), kRoleWindow);
}

TEST_F(AdapterTest, ListRowsKeepTheirTextWhileTabsAreTranslated) {
  auto list = std::make_shared<ListView>();
  ListView::Column column;
  column.key = L"name";
  list->SetColumns({column});
  // Row texts are made on demand from the row index, so "row 2" below also proves that the index
  // arrives unchanged.
  list->cellText = [](std::size_t row, const std::wstring&) { return L"row " + std::to_wstring(row); };
  // Marks each cell as literal, which is why the row names carry no star even with the hook in
  // place.
  list->cellTextIsLiteral = [](std::size_t, const std::wstring&) { return true; };
  list->SetRowCount(3);
  EXPECT_EQ(AutomationItemCount(list.get()), 3u);
  EXPECT_EQ(AutomationName(list.get(), 2, false), L"row 2");
  // An index past the rows names nothing, however large.
  EXPECT_EQ(AutomationItemName(list.get(), (std::size_t{1} << 32) + 2), L"");
  // Invoking a row activates it, as Return does.
  std::vector<int> activated;
  // Collects the rows in a vector rather than keeping the last one, so a second activation would
  // show.
  list->onRowActivated = [&activated](int row) { activated.push_back(row); };
  AutomationInvokeItem(list.get(), 1);
  EXPECT_EQ(activated, std::vector<int>{1});
  EXPECT_EQ(AutomationControlType(list.get(), 2, false), kRoleListItem);

  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"Files", L"Notes"});
  // Tab titles are interface text and are translated, unlike the list's data.
  EXPECT_EQ(AutomationName(tabs.get(), 1, false), L"Notes*");
  EXPECT_EQ(AutomationControlType(tabs.get(), 1, false), kRoleTabItem);
}

// The value text each stock control answers, and whether automation may
// set it (read-only texts, a disabled ancestor and display-only controls
// may not).
TEST_F(AdapterTest, ValueTextsAndWritabilityOfTheStockControls) {
  auto text_box = std::make_shared<TextBox>();
  text_box->SetText(L"typed");
  auto locked_box = std::make_shared<TextBox>();
  locked_box->SetReadOnly(true);
  auto area = std::make_shared<TextArea>();
  area->SetText(L"two\nlines", false);
  auto locked_area = std::make_shared<TextArea>();
  locked_area->SetReadOnly(true);
  auto editor = std::make_shared<CodeEditor>();
  editor->SetText(L"mov a", TextNotify::kSilent);
  auto locked_editor = std::make_shared<CodeEditor>();
  locked_editor->SetReadOnly(true);
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta"});
  // The value is expected as plain "Beta", although the same selection gives the translated name
  // "Beta*" in NamesByKindOfElement. A value must match an item's text when a client writes it
  // back.
  combo->SetSelectedIndex(1, false);
  auto picker = std::make_shared<ColorPicker>();
  picker->SetColor({1, 0, 0, 1}, false);
  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 100);
  field->SetValue(42, false);
  auto timecode = std::make_shared<TimecodeField>();
  auto meter = std::make_shared<AudioMeter>();
  auto disabled_panel = std::make_shared<Element>();
  auto slider_in_disabled = std::make_shared<Slider>();
  // The slider itself stays enabled; its row differs from the plain slider's through the disabled
  // parent alone.
  disabled_panel->AddChild(slider_in_disabled);
  disabled_panel->SetEnabled(false);
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    // No value means the element offers no value text, which differs from an empty one: a
    // read-only text box answers L"", a label answers nothing.
    std::optional<std::wstring> value;
    // Independent of the value text: sliders and scroll bars have none but can be set, while the
    // audio meter has one and cannot.
    bool can_set;
  };
  const Case cases[] = {
      {"text box", text_box, L"typed", true},
      {"read-only text box", locked_box, L"", false},
      {"text area", area, L"two\nlines", true},
      {"read-only text area", locked_area, L"", false},
      {"code editor", editor, L"mov a", true},
      {"read-only code editor", locked_editor, L"", false},
      {"combo box", combo, L"Beta", true},
      {"colour picker", picker, L"#FF0000", true},
      {"numeric field", field, field->AccessibleValueText(), true},
      {"timecode field", timecode, timecode->AccessibleValueText(), true},
      {"audio meter", meter, meter->AccessibleLevelText(), false},
      {"slider", std::make_shared<Slider>(), std::nullopt, true},
      {"scroll bar", std::make_shared<ScrollBar>(kScrollVertical), std::nullopt, true},
      {"slider in a disabled panel", slider_in_disabled, std::nullopt, false},
      {"progress bar", std::make_shared<ProgressBar>(), std::nullopt, false},
      {"label", std::make_shared<Label>(L"Speed"), std::nullopt, false},
      {"no element", nullptr, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The "no element" row passes a null pointer to both functions, which must answer nothing and
    // false.
    EXPECT_EQ(AutomationValueText(c.element.get()), c.value);
    EXPECT_EQ(AutomationCanSetValue(c.element.get()), c.can_set);
  }
  // The table compares the field with its own AccessibleValueText, so that row would pass with a
  // wrong number. This checks that the text really starts with 42; rfind with position 0 matches
  // at the start alone.
  EXPECT_EQ(field->AccessibleValueText().rfind(L"42", 0), 0u);
}

TEST_F(AdapterTest, RangesOfTheStockControls) {
  auto slider = std::make_shared<Slider>();
  slider->Minimum = 0;
  slider->Maximum = 100;
  slider->SetValue(30, false);
  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 10);
  // The small change is the step itself and the large one is ten steps: 0.5 and 5.
  field->SetStep(0.5);
  field->SetValue(2, false);
  auto short_bar = std::make_shared<ScrollBar>(1);
  // The arguments are the content's length and the view's. The largest scroll position is their
  // difference but never below zero: 300 - 500 gives 0 here, and 900 - 500 gives 400 for the long
  // bar. The large change is the view's length, 500 for both.
  short_bar->SetRange(300, 500);
  short_bar->SetLineStep(16);
  auto long_bar = std::make_shared<ScrollBar>(1);
  long_bar->SetRange(900, 500);
  auto picker = std::make_shared<ColorPicker>();
  // The brightness is the largest of the three channels, so this colour answers 0.5.
  picker->SetColor({0.5f, 0.25f, 0, 1}, false);
  // A timecode field counts in frames.
  auto timecode = std::make_shared<TimecodeField>();
  ASSERT_TRUE(timecode->SetFrameRate(24, 1));
  // 254016000000 time units make one second, which is 24 frames at this rate. The range of two
  // seconds therefore reads as 48 frames and the value of one second as 24.
  timecode->SetRange(0, 2 * 254016000000LL);
  timecode->SetValue(254016000000LL, false);
  auto progress = std::make_shared<ProgressBar>();
  progress->Value = 0.25f;
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    AutomationRange range;
  };
  const Case cases[] = {
      {"slider", slider, {.value = 30, .minimum = 0, .maximum = 100, .small_change = 5, .large_change = 20}},
      {"numeric field", field, {.value = 2, .minimum = 0, .maximum = 10, .small_change = 0.5, .large_change = 5}},
      {"scroll bar shorter than its view", short_bar,
       {.value = 0, .minimum = 0, .maximum = 0, .small_change = 16, .large_change = 500}},
      {"scroll bar", long_bar,
       {.value = 0, .minimum = 0, .maximum = 400, .small_change = long_bar->LineStep(), .large_change = 500}},
      {"colour picker (its brightness)", picker,
       {.value = 0.5, .minimum = 0, .maximum = 1, .small_change = 0.01, .large_change = 0.1}},
      {"timecode field (frames)", timecode,
       {.value = 24, .minimum = 0, .maximum = 48, .small_change = 1, .large_change = 10}},
      {"progress bar", progress,
       {.value = 0.25, .minimum = 0, .maximum = 1, .small_change = 0, .large_change = 0, .read_only = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<AutomationRange> range = AutomationRangeInfo(c.element.get());
    // Asserted and not merely expected, because the lines below read through the optional.
    ASSERT_TRUE(range);
    // Compared with a tolerance because some controls hold their value as a float, while the
    // limits and steps are expected to match as doubles.
    EXPECT_NEAR(range->value, c.range.value, 1e-6);
    EXPECT_DOUBLE_EQ(range->minimum, c.range.minimum);
    EXPECT_DOUBLE_EQ(range->maximum, c.range.maximum);
    EXPECT_DOUBLE_EQ(range->small_change, c.range.small_change);
    EXPECT_DOUBLE_EQ(range->large_change, c.range.large_change);
    EXPECT_EQ(range->read_only, c.range.read_only);
  }
  // A range marked read-only refuses even a number that lies inside it.
  EXPECT_FALSE(AutomationSetRangeValue(progress.get(), 0.5));
  // A plain element has no range at all, which is told apart from a range of zero length such as
  // the short scroll bar's.
  EXPECT_FALSE(AutomationRangeInfo(std::make_shared<Element>().get()));
}

TEST_F(AdapterTest, SettersTakeWholeFiniteNumbersOnly) {
  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 100);
  int commits = 0;
  // Counts commits so that a refused text can be shown to leave no trace, neither in the value nor
  // in a callback.
  field->ValueCommittedCallback = [&commits](double) { ++commits; };
  // A blank before the number is accepted, and the accepted text commits once.
  EXPECT_TRUE(AutomationSetValue(field.get(), L" 12"));
  EXPECT_DOUBLE_EQ(field->Value(), 12);
  EXPECT_EQ(commits, 1);
  // Trailing letters, no digits and texts that read as non-finite are all refused. 1e999 is well
  // formed but too large for a double, so it would become infinity.
  for (const wchar_t* text : {L"12abc", L"", L"abc", L"nan", L"inf", L"1e999"}) {
    EXPECT_FALSE(AutomationSetValue(field.get(), text)) << "text " << std::string(text, text + std::wcslen(text));
  }
  EXPECT_DOUBLE_EQ(field->Value(), 12);
  EXPECT_EQ(commits, 1);
  // Every blank may come before the number.
  for (const wchar_t* text : {L"\t13", L"\n14", L"\r15", L"\f16", L"\v17"}) {
    EXPECT_TRUE(AutomationSetValue(field.get(), text)) << static_cast<int>(text[0]);
    // The expected number is read from just after the blank, so the two texts are parsed
    // separately: "\t13" must give the same as "13".
    EXPECT_DOUBLE_EQ(field->Value(), std::wcstod(text + 1, nullptr)) << static_cast<int>(text[0]);
  }
  // The loop leaves 17 behind. Going back to 12 gives the refusals below a known value to
  // preserve.
  field->SetValue(12, /*notify=*/false);
  // Blanks alone are no number, and are read no further than their end.
  const std::vector<wchar_t> blanks(3, L' ');
  EXPECT_FALSE(ParseAutomationNumber(std::wstring_view(blanks.data(), blanks.size())));

  // These can reach the range setter directly as doubles, without passing through the text parser,
  // so it needs its own check.
  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  auto slider = std::make_shared<Slider>();
  auto bar = std::make_shared<ScrollBar>(1);
  auto picker = std::make_shared<ColorPicker>();
  for (double bad : kBad) {
    EXPECT_FALSE(AutomationSetRangeValue(field.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(slider.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(bar.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(picker.get(), bad));
  }
  EXPECT_DOUBLE_EQ(field->Value(), 12);

  // The text "3" is valid and in range, so the refusal comes from the disabled state alone.
  field->SetEnabled(false);
  EXPECT_FALSE(AutomationSetValue(field.get(), L"3"));
  EXPECT_DOUBLE_EQ(field->Value(), 12);
}

// The setters act through each control's own notifying operations and
// commit as a finished user edit does.
TEST_F(AdapterTest, SettersNotifyAndCommitThroughTheStockControls) {
  auto slider = std::make_shared<Slider>();
  slider->Maximum = 10;
  std::vector<float> slider_changes, slider_commits;
  // Changes and commits are kept in separate lists, to show that one set raises each of them
  // exactly once.
  slider->ValueChangedCallback = [&](float v) { slider_changes.push_back(v); };
  slider->ValueCommittedCallback = [&](float v) { slider_commits.push_back(v); };
  EXPECT_TRUE(AutomationSetRangeValue(slider.get(), 4));
  EXPECT_EQ(slider_changes, std::vector<float>{4});
  EXPECT_EQ(slider_commits, std::vector<float>{4});

  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 10);
  std::vector<double> field_commits;
  field->ValueCommittedCallback = [&](double v) { field_commits.push_back(v); };
  EXPECT_TRUE(AutomationSetRangeValue(field.get(), 3));
  EXPECT_EQ(field_commits, std::vector<double>{3});

  // A frame number is rounded to the nearest frame.
  auto timecode = std::make_shared<TimecodeField>();
  ASSERT_TRUE(timecode->SetFrameRate(24, 1));
  // Ten seconds, or 240 frames, so frames 13 and 48 used below both lie well inside.
  timecode->SetRange(0, 10 * 254016000000LL);
  std::vector<std::int64_t> timecode_commits;
  timecode->ValueCommittedCallback = [&](std::int64_t t) { timecode_commits.push_back(t); };
  // 12.6 becomes frame 13; cutting off the fraction would give 12. The value must then be the
  // exact time of that frame and not of 12.6 frames.
  EXPECT_TRUE(AutomationSetRangeValue(timecode.get(), 12.6));
  EXPECT_EQ(timecode->Value(), timecode->FrameToTime(13));
  EXPECT_EQ(timecode_commits, std::vector<std::int64_t>{timecode->FrameToTime(13)});
  EXPECT_FALSE(AutomationSetValue(timecode.get(), L"junk"));
  EXPECT_EQ(timecode->Value(), timecode->FrameToTime(13));
  // Two seconds at 24 frames each is frame 48.
  EXPECT_TRUE(AutomationSetValue(timecode.get(), L"00:00:02:00"));
  EXPECT_EQ(timecode->Value(), timecode->FrameToTime(48));

  auto bar = std::make_shared<ScrollBar>(kScrollVertical);
  // Leaves room to scroll up to 1000 - 100 = 900, so 250 is reached without clamping.
  bar->SetRange(1000, 100);
  EXPECT_TRUE(AutomationSetRangeValue(bar.get(), 250));
  EXPECT_FLOAT_EQ(bar->Value(), 250);

  // A colour picker's brightness is clamped; hex text sets an opaque colour.
  auto picker = std::make_shared<ColorPicker>();
  picker->SetColor({1, 0, 0, 1}, false);
  std::vector<std::wstring> picker_commits;
  picker->onColorCommitted = [&](Color c) { picker_commits.push_back(FormatHexColor(c)); };
  // 1.7 is clamped to 1, which is the brightness red already has. The colour does not change, yet
  // the set still succeeds and commits, giving the first entry in the list.
  EXPECT_TRUE(AutomationSetRangeValue(picker.get(), 1.7));
  EXPECT_TRUE(AutomationSetValue(picker.get(), L"#00FF00"));
  // A colour name is not hex text. The refusal commits nothing, so the list below holds two
  // entries from three calls.
  EXPECT_FALSE(AutomationSetValue(picker.get(), L"green"));
  EXPECT_EQ(picker_commits, (std::vector<std::wstring>{L"#FF0000", L"#00FF00"}));

  auto box = std::make_shared<TextBox>();
  EXPECT_TRUE(AutomationSetValue(box.get(), L"typed"));
  // Reads the committed text and not just the displayed one, to show that the set counts as a
  // finished edit.
  EXPECT_EQ(box->CommittedText(), L"typed");
  box->SetReadOnly(true);
  EXPECT_FALSE(AutomationSetValue(box.get(), L"other"));
  EXPECT_EQ(box->CommittedText(), L"typed");
  auto area = std::make_shared<TextArea>();
  std::vector<std::wstring> area_changes;
  area->onTextChanged = [&](const std::wstring& text) { area_changes.push_back(text); };
  EXPECT_TRUE(AutomationSetValue(area.get(), L"two\nlines"));
  EXPECT_EQ(area_changes, std::vector<std::wstring>{L"two\nlines"});
  auto editor = std::make_shared<CodeEditor>();
  EXPECT_TRUE(AutomationSetValue(editor.get(), L"nop"));
  EXPECT_EQ(editor->Text(), L"nop");

  // A combo box takes the text of one of its items, exactly.
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta"});
  // A prefix is not enough: "Bet" is refused and the combo box stays without a selection.
  EXPECT_FALSE(AutomationSetValue(combo.get(), L"Bet"));
  EXPECT_EQ(combo->SelectedIndex(), -1);
  EXPECT_TRUE(AutomationSetValue(combo.get(), L"Beta"));
  EXPECT_EQ(combo->SelectedIndex(), 1);
}

TEST_F(AdapterTest, ATimecodeFieldSetPastItsEndStopsAtTheLastFrame) {
  auto field = std::make_shared<TimecodeField>();
  ASSERT_TRUE(field->SetFrameRate(24, 1));
  constexpr std::int64_t kSecond = 254016000000;
  field->SetRange(0, 10 * kSecond);
  // Also a frame far past any whole number of 64 bits.
  for (double frame : {1e12, 1e300}) {
    // Back to the start, so that the second pass cannot succeed on what the first one left.
    field->SetValue(0, false);
    EXPECT_TRUE(AutomationSetRangeValue(field.get(), frame));
    auto range = AutomationRangeInfo(field.get());
    ASSERT_TRUE(range);
    // 10 seconds times 24 frames. The end itself can be reached, so the value stops at 240 and not
    // at 239.
    EXPECT_DOUBLE_EQ(range->maximum, 240);
    EXPECT_DOUBLE_EQ(range->value, 240);
    EXPECT_EQ(field->Value(), 10 * kSecond);
  }
}

// Items an element draws itself, a button and a tab, noting which of them
// were invoked.
class InvokableItems : public Element {
 public:
  std::uint32_t AccessibleItemCount() override { return 2; }
  // Kind 1 is answered to clients as a button and kind 2 as a tab, as the role checks in
  // ItemsAreActivatedAndInvokedThroughTheirElements show.
  std::uint8_t AccessibleItemKind(std::uint32_t index) override { return index == 0 ? 1 : 2; }
  // Notes the index in order of arrival, so the test sees both which item was reached and by which
  // call first.
  void InvokeAccessibleItem(std::uint32_t index) override { invoked.push_back(index); }
  std::vector<std::uint32_t> invoked;
};

// Items an element draws itself with text of their own: a selectable item
// and one whose name is already final keep their text, any other is
// translated.
class NamedItems : public Element {
 public:
  std::uint32_t AccessibleItemCount() override { return 3; }
  // The same form for each index, so a star on the result depends on the two flags below and not
  // on the text.
  std::wstring AccessibleItemName(std::uint32_t index) override { return L"item " + std::to_wstring(index); }
  // Selectable items count as data, like list rows, and keep their text without being marked
  // literal.
  bool IsAccessibleItemSelectable(std::uint32_t index) override { return index == 1; }
  bool IsAccessibleItemNameLiteral(std::uint32_t index) override { return index == 2; }
};

TEST_F(AdapterTest, OwnItemsAreTranslatedUnlessSelectableOrFinal) {
  auto own = std::make_shared<NamedItems>();
  // Item 0 has neither flag set and is the one that gets translated.
  EXPECT_EQ(AutomationName(own.get(), 0, false), L"item 0*");
  EXPECT_EQ(AutomationName(own.get(), 1, false), L"item 1");
  EXPECT_EQ(AutomationName(own.get(), 2, false), L"item 2");
}

// Activating an item selects it alone or opens it; invoking one opens a
// menu title or reaches the element's own slot.
TEST(AutomationItemActionTest, ItemsAreActivatedAndInvokedThroughTheirElements) {
  // This test has no fixture, so it clears the headless window state itself before building any
  // control.
  win32::headless::Reset();
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(3);
  // Item 0 is selected beforehand, so the result {2} shows that activation replaces the selection
  // and does not add to it.
  grid->SetSelectedIndex(0, false);
  AutomationActivateItem(grid.get(), 2);
  EXPECT_EQ(grid->SelectedIndices(), std::vector<std::uint32_t>{2});

  auto tree = testing::TwoLeafTree();
  AutomationActivateItem(tree.get(), 1);
  EXPECT_EQ(tree->SelectedRowIndex(), 1);

  // Without a window a menu title is only marked open.
  auto bar = std::make_shared<MenuBar>();
  bar->SetMenus({MenuSpec{L"&File", {MenuItem(1, L"Open")}}, MenuSpec{L"&Edit", {MenuItem(2, L"Copy")}}}, nullptr);
  AutomationActivateItem(bar.get(), 1);
  EXPECT_EQ(bar->OpenIndex(), 1);
  // Closes the menu again, so that the open index 0 below comes from the invocation alone.
  bar->SetOpenIndex(-1);
  AutomationInvokeItem(bar.get(), 0);
  EXPECT_EQ(bar->OpenIndex(), 0);

  auto own = std::make_shared<InvokableItems>();
  AutomationActivateItem(own.get(), 1);
  AutomationInvokeItem(own.get(), 0);
  // Both calls end in InvokeAccessibleItem: activation put 1 in the list and invocation 0. The
  // inner parentheses keep the macro from splitting the braces at the comma.
  EXPECT_EQ(own->invoked, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(AutomationControlType(own.get(), 0, false), kRoleButton);
  EXPECT_EQ(AutomationControlType(own.get(), 1, false), kRoleTabItem);

  vesk::dock_demo::DockDemo demo;
  ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 1000, 700));
  // Starts as the item count, which is no valid index and so means "not found". The assertion
  // after the loop stops the test if no item has that name.
  std::size_t registers = AutomationItemCount(demo.host.get());
  for (std::size_t i = 0; i < AutomationItemCount(demo.host.get()); ++i)
    if (AutomationItemName(demo.host.get(), i) == vesk::dock_demo::kRegisters) registers = i;
  ASSERT_LT(registers, AutomationItemCount(demo.host.get()));
  // Must be false first, or the check after the activation would prove nothing.
  EXPECT_FALSE(AutomationIsItemSelected(demo.host.get(), registers));
  AutomationActivateItem(demo.host.get(), registers);
  EXPECT_TRUE(AutomationIsItemSelected(demo.host.get(), registers));
}

TEST(AutomationColourTest, HsvConversions) {
  Hsva red = RgbToHsv({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  EXPECT_FLOAT_EQ(red.v, 1);
  EXPECT_FLOAT_EQ(red.a, 1);
  // Hues are in degrees, with pure blue at 240. The alpha passes through unchanged.
  Hsva blue = RgbToHsv({0, 0, 1, 0.5f});
  EXPECT_FLOAT_EQ(blue.h, 240);
  EXPECT_FLOAT_EQ(blue.a, 0.5f);
  // A negative hue is brought round by a full turn: -120 + 360 = 240, which is blue again.
  Color back = HsvToRgb({-120, 1, 1, 1});
  EXPECT_NEAR(back.r, 0, 1e-6);
  EXPECT_NEAR(back.g, 0, 1e-6);
  EXPECT_NEAR(back.b, 1, 1e-6);
  // Sectors, the grey offset, a saturation past one and the alpha.
  struct ToRgb {
    Hsva hsva;
    Color rgb;
  };
  const ToRgb to_rgb[] = {
      {{150, 1, 1, 1}, {0, 1, 0.5f, 1}},
      {{310, 1, 1, 1}, {1, 0, 5.0f / 6, 1}},
      {{240, 0.5f, 1, 0.25f}, {0.5f, 0.5f, 1, 0.25f}},
      {{0, 2, 1, 1}, {1, 0, 0, 1}},
  };
  for (const ToRgb& c : to_rgb) {
    SCOPED_TRACE(c.hsva.h);
    Color rgb = HsvToRgb(c.hsva);
    EXPECT_NEAR(rgb.r, c.rgb.r, 1e-5);
    EXPECT_NEAR(rgb.g, c.rgb.g, 1e-5);
    EXPECT_NEAR(rgb.b, c.rgb.b, 1e-5);
    EXPECT_FLOAT_EQ(rgb.a, c.rgb.a);
  }
  // Hues from each maximum, below zero brought round; saturation as a ratio.
  struct ToHsv {
    Color rgb;
    Hsva hsva;
  };
  const ToHsv to_hsv[] = {
      {{0.5f, 0.25f, 0, 1}, {30, 1, 0.5f, 1}},
      {{1, 0, 0.5f, 1}, {330, 1, 1, 1}},
      {{0, 1, 0.5f, 1}, {150, 1, 1, 1}},
  };
  for (const ToHsv& c : to_hsv) {
    SCOPED_TRACE(c.hsva.h);
    Hsva hsva = RgbToHsv(c.rgb);
    // The tolerance is wider here because a hue runs to 360 while the other parts stay within one.
    EXPECT_NEAR(hsva.h, c.hsva.h, 1e-3);
    EXPECT_NEAR(hsva.s, c.hsva.s, 1e-5);
    EXPECT_NEAR(hsva.v, c.hsva.v, 1e-5);
  }
}

TEST(AutomationTreeTest, ScrollBarsWithoutAreaOrHiddenAreNotListed) {
  struct Case {
    const char* what;
    bool scroll_bar;
    Rect arranged;
    bool visible;
    // Size and visibility matter for scroll bars alone: a panel is listed with no area and also
    // when hidden.
    bool listed;
  };
  const Case cases[] = {
      {"bar with room", true, {0, 0, 12, 80}, true, true},
      {"bar of no width", true, {0, 0, 0, 80}, true, false},
      {"bar arranged at the zero rectangle", true, {0, 0, 0, 0}, true, false},
      {"hidden bar that kept its rectangle", true, {0, 0, 12, 80}, false, false},
      {"panel of no area", false, {0, 0, 0, 0}, true, true},
      {"hidden panel", false, {0, 0, 40, 40}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<Element> element =
        c.scroll_bar ? std::make_shared<ScrollBar>(kScrollVertical) : std::make_shared<Element>();
    // Arranged before the visibility is set, so the hidden bar still holds its 12 by 80 rectangle
    // and must be left out for being hidden.
    element->Arrange(c.arranged);
    element->SetVisible(c.visible);
    EXPECT_EQ(IsListedInAutomationTree(element.get()), c.listed);
  }
  EXPECT_FALSE(IsListedInAutomationTree(nullptr));
}

// Which elements a client counts among the controls: visible ones that are
// items, take the keyboard, carry a name, or are labels or progress bars.
TEST(AutomationTreeTest, ControlElementsAreVisibleItemsFocusableNamedOrReadouts) {
  auto focusable = std::make_shared<Element>();
  focusable->SetFocusable(true);
  auto named = std::make_shared<Element>();
  named->SetAccessibleName(L"Tools", true);
  auto hidden = std::make_shared<Element>();
  hidden->SetAccessibleName(L"Hidden", true);
  // The name alone would make it a control, so this shows that visibility is required first.
  hidden->SetVisible(false);
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    // -1 asks about the element itself. Index 0 asks about an item, which counts even though its
    // plain panel does not.
    std::int32_t item;
    bool control;
  };
  const Case cases[] = {
      {"plain panel", std::make_shared<Element>(), -1, false},
      {"item of a plain panel", std::make_shared<Element>(), 0, true},
      {"focusable panel", focusable, -1, true},
      {"named panel", named, -1, true},
      {"hidden named panel", hidden, -1, false},
      {"label", std::make_shared<Label>(L""), -1, true},
      {"progress bar", std::make_shared<ProgressBar>(), -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsAutomationControlElement(c.element.get(), c.item), c.control);
  }
  EXPECT_FALSE(IsAutomationControlElement(nullptr, -1));
}

// Small tabs an element draws itself; the second is clipped out of view,
// the third has no width and the fourth no height.
class SmallTabs : public Element {
 public:
  std::uint32_t AccessibleItemCount() override { return 4; }
  std::wstring AccessibleItemName(std::uint32_t index) override { return L"Tab " + std::to_wstring(index); }
  Rect AccessibleItemBounds(std::uint32_t index) override {
    // Tabs sit side by side, each 10 by 10 except for the two without an extent. Only tab 0 is
    // both in view and of some size, so it is the one the audit should report.
    return {10.0f * index, 0, index == 2 ? 0.0f : 10.0f, index == 3 ? 0.0f : 10.0f};
  }
  std::uint8_t AccessibleItemKind(std::uint32_t) override { return 2; }
  bool IsAccessibleItemOffscreen(std::uint32_t index) override { return index == 1; }
};

// Builds one child for each reason to report or skip a target, then compares the reported names in
// child order with a limit of 24.
TEST(AutomationAuditTest, SmallTargetsAreFoundInVisibleSubtreesOnly) {
  auto root = std::make_shared<Element>();
  auto small = std::make_shared<Button>(L"Small");
  auto nearly = std::make_shared<Button>(L"Nearly");
  auto hidden_panel = std::make_shared<Element>();
  auto hidden_button = std::make_shared<Button>(L"Hidden");
  // Short only, labelled by its accessible name before its id.
  auto short_button = std::make_shared<Button>(L"Short");
  short_button->SetAccessibleName(L"Shorter", true);
  short_button->SetName(L"short-button");
  auto unnamed = std::make_shared<Button>(L"");
  auto inert = std::make_shared<Button>(L"Inert");
  // A button that takes no clicks is no target, however small it is.
  inert->SetHitTestable(false);
  auto combo = std::make_shared<ComboBox>();
  combo->SetName(L"combo");
  auto tabs = std::make_shared<SmallTabs>();
  // Buttons without a width or a height are no targets.
  auto flat = std::make_shared<Button>(L"Flat");
  auto thin = std::make_shared<Button>(L"Thin");
  auto check = std::make_shared<CheckBox>(L"Check");
  check->SetName(L"check");
  for (const auto& child : std::vector<std::shared_ptr<Element>>{small, nearly, hidden_panel, short_button, unnamed,
                                                                 inert, combo, tabs, flat, thin, check})
    root->AddChild(child);
  // The button inside stays visible itself; it is skipped because the whole subtree under a hidden
  // panel is.
  hidden_panel->AddChild(hidden_button);
  hidden_panel->SetVisible(false);
  // The report prefers this id to the button's label "Small". An accessible name comes before the
  // id, as for "Shorter", and an element with neither is reported as "(unnamed)".
  small->SetName(L"small-button");
  small->Arrange({0, 0, 20, 30});
  // 23.6 is below the limit of 24 but close enough to be let through, unlike the 20 of the first
  // button.
  nearly->Arrange({30, 0, 23.6f, 30});
  hidden_button->Arrange({60, 0, 10, 10});
  // Wide enough at 30 but only 20 high: falling short in one direction is sufficient to be
  // reported.
  short_button->Arrange({0, 40, 30, 20});
  unnamed->Arrange({0, 70, 10, 10});
  inert->Arrange({20, 70, 10, 10});
  combo->Arrange({40, 70, 10, 10});
  // The tab element is not reported for its own height of 10; its items are judged one by one by
  // their own bounds.
  tabs->Arrange({0, 90, 40, 10});
  flat->Arrange({60, 70, 0, 10});
  thin->Arrange({70, 70, 10, 0});
  check->Arrange({80, 70, 10, 10});

  // Starts at a number the audit would not produce here, so a call that left it unwritten would
  // fail.
  std::size_t count = 99;
  std::vector<SmallTarget> found = FindSmallTargets(root.get(), 24, &count);
  std::vector<std::wstring> names;
  for (const SmallTarget& target : found) names.push_back(target.name);
  EXPECT_EQ(names,
            (std::vector<std::wstring>{L"small-button", L"Shorter", L"(unnamed)", L"combo", L"Tab 0", L"check"}));
  // Stops the test before found[0] is read from an empty list.
  ASSERT_FALSE(found.empty());
  EXPECT_FLOAT_EQ(found[0].width, 20);
  // Counts the targets examined and not just the small ones: the six reported above plus the
  // nearly wide enough button. Hidden, inert, empty and clipped ones are not included.
  EXPECT_EQ(count, 7u);
}

}  // namespace
}  // namespace vx::ui
