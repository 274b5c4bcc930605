// Stock controls on a real window driven by an automation client on a second
// thread: a value set into a text box, a numeric field's range value and a
// timecode field's value text, a combo box item chosen by name, a grid item
// selected, and an audio meter's name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uia/client.h"
#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "tests/toolkit/controls/x11/automation_client_x11.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

// Each test builds its control and shows the window, hands the client's calls to Drive, then
// checks the control itself. Place and Show come before Drive because the client connects to the
// window's native handle as soon as it starts.
class ControlsAutomationX11 : public testing::ControlsX11Test {
 protected:
  // Runs the client against the shown window.
  void Drive(const std::function<void(uia::Client&, const uia::Node&)>& body) {
    // The predicate is true at once, so a pump does not wait for any condition and control comes
    // back to the loop that checks whether the client has ended.
    testing::RunAutomationClient(window(), [this] { PumpUntil([] { return true; }); }, body);
  }
};

TEST_F(ControlsAutomationX11, AValueSetIntoATextBoxIsItsText) {
  auto box = std::make_shared<TextBox>();
  // The same string is the automation id the client searches for below, so the two must stay
  // equal.
  box->SetName(L"name-box");
  std::vector<std::wstring> changes;
  box->onTextChanged = [&changes](const std::wstring& text) { changes.push_back(text); };
  Place(box, {20, 20, 200, 28});
  Show();
  // This body runs on the client's thread. Drive returns only after joining it, so the locals it
  // fills and the control's state can be read afterwards without a lock.
  Drive([](uia::Client& client, const uia::Node& root) {
    uia::Node node = testing::FindAutomationNode(client, root, L"name-box");
    EXPECT_EQ(client.SetValue(node, L"Line noise"), uia::S_OK);
    std::wstring value;
    EXPECT_EQ(client.Value(node, &value), uia::S_OK);
    EXPECT_EQ(value, L"Line noise");
  });
  EXPECT_EQ(box->Text(), L"Line noise");
  // Comparing the whole vector also checks the count: the callback must run once with the full
  // text, not once per character.
  EXPECT_EQ(changes, std::vector<std::wstring>{L"Line noise"});
}

TEST_F(ControlsAutomationX11, ANumericFieldTakesARangeValueAndATimecodeFieldReadsAsText) {
  auto field = std::make_shared<NumericField>();
  field->SetName(L"gain");
  std::vector<double> committed;
  field->ValueCommittedCallback = [&committed](double v) { committed.push_back(v); };
  auto timecode = std::make_shared<TimecodeField>();
  timecode->SetName(L"position");
  // The rate is set before FrameToTime, since the time of frame 30 depends on it; a refused rate
  // ends the test here.
  ASSERT_TRUE(timecode->SetFrameRate(25, 1));
  timecode->SetValue(timecode->FrameToTime(30), false);
  Place(field, {20, 20, 160, 32});
  Place(timecode, {20, 70, 160, 32});
  Show();
  std::wstring timecode_text;
  Drive([&timecode_text](uia::Client& client, const uia::Node& root) {
    EXPECT_EQ(client.SetRangeValue(testing::FindAutomationNode(client, root, L"gain"), 42), uia::S_OK);
    EXPECT_EQ(client.Value(testing::FindAutomationNode(client, root, L"position"), &timecode_text), uia::S_OK);
  });
  EXPECT_EQ(field->Value(), 42);
  // A range value set by the client must reach the commit callback, exactly once, as well as
  // change the field.
  EXPECT_EQ(committed, std::vector<double>{42});
  // Frame 30 at 25 frames a second: one second and five frames.
  EXPECT_EQ(timecode_text, L"00:00:01:05");
}

TEST_F(ControlsAutomationX11, AComboItemSelectedByNameBecomesTheSelection) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetName(L"baud");
  combo->SetItems({L"1200", L"2400", L"9600"});
  std::vector<int> chosen;
  combo->onSelectionChanged = [&chosen](int index) { chosen.push_back(index); };
  Place(combo, {20, 20, 160, 28});
  Show();
  Drive([](uia::Client& client, const uia::Node& root) {
    std::vector<uia::Node> items;
    // A failed ASSERT leaves only this lambda, so the client still ends normally and the checks
    // after Drive still run.
    ASSERT_EQ(client.Children(testing::FindAutomationNode(client, root, L"baud"), &items), uia::S_OK);
    for (const uia::Node& item : items) {
      std::wstring name;
      client.Name(item, &name);
      // If no child has this name nothing is selected, and the index check after Drive reports it.
      if (name == L"2400") {
        EXPECT_EQ(client.Select(item), uia::S_OK);
      }
    }
  });
  EXPECT_EQ(combo->SelectedIndex(), 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(ControlsAutomationX11, ASelectedGridItemIsNamedByItsCell) {
  auto grid = std::make_shared<GridView>();
  grid->SetName(L"grid");
  grid->SetItemCount(10);
  Place(grid, {20, 20, 290, 220});
  Show();
  // The cell name expected at the end holds only for four columns, so another layout stops the
  // test before the client starts.
  ASSERT_EQ(grid->ColumnCount(), 4);
  std::wstring name;
  Drive([&name](uia::Client& client, const uia::Node& root) {
    std::vector<uia::Node> items;
    ASSERT_EQ(client.Children(testing::FindAutomationNode(client, root, L"grid"), &items), uia::S_OK);
    // Guards the items[7] reads below, which need at least eight children.
    ASSERT_GT(items.size(), 7u);
    EXPECT_EQ(client.Select(items[7]), uia::S_OK);
    EXPECT_EQ(client.Name(items[7], &name), uia::S_OK);
  });
  EXPECT_EQ(grid->SelectedIndices(), std::vector<std::uint32_t>{7});
  // Index 7 in four columns is 7 / 4 = 1 and 7 % 4 = 3, counted from zero, which the name gives
  // from one as row 2, column 4.
  EXPECT_EQ(name, L"Row 2, column 4");
}

TEST_F(ControlsAutomationX11, AnAudioMeterIsNamedByItsLabelAndLevels) {
  auto meter = std::make_shared<AudioMeter>();
  meter->SetName(L"meter");
  meter->SetAccessibleLabel(L"Line out", true);
  // A linear level of 1.0 is 20 * log10(1) = 0 dB, and the expected name also reports it as
  // clipped on both channels.
  const float levels[] = {1.0f, 1.0f};
  meter->SetLevels(levels, 2);
  Place(meter, {20, 20, 40, 160});
  Show();
  std::wstring name;
  Drive([&name](uia::Client& client, const uia::Node& root) {
    EXPECT_EQ(client.Name(testing::FindAutomationNode(client, root, L"meter"), &name), uia::S_OK);
  });
  EXPECT_EQ(name, L"Line out: Left 0 dB clipped, Right 0 dB clipped");
}

}  // namespace
}  // namespace vx::ui
