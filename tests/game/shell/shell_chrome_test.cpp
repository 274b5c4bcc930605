// The Shell's chrome over fake screens: which status record is drawn, the
// classic title bar and status line as cell dumps of the main grid (texts,
// hints, styles, the clock, the vi mode, the message area and the toast box),
// the hotspots recorded while painting and hit by the pointer, the modern
// layout's spread hints and badge, and the CRT scanlines and vignette as
// pixel probes of an offscreen frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/chrome.h"
#include "game/shell/shell.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/painter/renderer.h"

namespace Vesk::testing {
namespace {

using Journal = std::vector<std::string>;

// A screen that describes itself with the record a case sets and journals
// the keys it is sent.
class StatusScreen : public Screen {
 public:
  StatusScreen(Shell* shell, Journal* journal, std::string name, StatusInfo status = {})
      : Screen(shell), status(std::move(status)), journal_(journal), name_(std::move(name)) {}
  void Paint(Painter& painter) override {
    ++paints;
    if (!text.empty()) painter.PutText(2, 3, text, shell()->theme().screen);
  }
  bool OnKey(const vx::ui::KeyEvent& event) override {
    journal_->push_back(name_ + " key " + std::to_string(event.virtual_key) + "+" +
                        std::to_string(event.modifiers));
    return true;
  }
  void DescribeStatus(StatusInfo& out) override { out = status; }
  vx::Rect EditorRect() const override { return editorRect; }
  vx::Color BackgroundColor(const Theme& theme) const override {
    return background.a > 0 ? background : Screen::BackgroundColor(theme);
  }
  const char* Name() const override { return name_.c_str(); }

  StatusInfo status;
  vx::Rect editorRect{};
  vx::Color background{};  // none: the screen's default
  std::string text;  // written on row 3 when not empty
  int paints = 0;

 private:
  Journal* journal_;
  std::string name_;
};

KeyHint Hint(std::string key, std::string label, std::uint32_t vk, bool enabled = true, bool highlighted = false) {
  return KeyHint{.keyText = std::move(key),
                 .label = std::move(label),
                 .virtualKey = vk,
                 .modifiers = 0,
                 .enabled = enabled,
                 .highlighted = highlighted};
}

// A filled record with the title bar, one menu entry "~B~oard" and hints.
StatusInfo BenchRecord() {
  StatusInfo status;
  status.filled = true;
  status.titleBarMenu = true;
  status.title = "BENCH";
  status.menu = {StatusMenuItem{.label = "~B~oard", .virtualKey = 'B', .modifiers = KeyMod::Alt},
                 // Marked, yet without a key: drawn all in the bar's style.
                 StatusMenuItem{.label = "~S~hift 3", .virtualKey = 0, .modifiers = 0},
                 StatusMenuItem{.label = "~H~elp", .virtualKey = Vk::F1, .modifiers = 0}};
  status.hints = {Hint("F5", "Run", Vk::F1 + 4), Hint("Esc", "Back", Vk::Escape, true, true),
                  Hint("F9", "Step", Vk::F1 + 8, false)};
  return status;
}

StatusInfo FilledRecord(std::vector<KeyHint> hints, std::string title = {}) {
  StatusInfo status;
  status.filled = true;
  status.hints = std::move(hints);
  status.title = std::move(title);
  return status;
}

class ShellChrome : public UserFolderTest {
 protected:
  ShellChrome() : UserFolderTest("vesk-chrome-") {}

  // A Shell over a base status screen with `status`, arranged at the
  // origin; in the classic look 1440 x 900 gives the 160 x 50 main grid.
  void Start(RunKind kind, StatusInfo status, Look look = Look::Classic, vx::Size size = {1440, 900}) {
    ShellParts parts = RecordingParts(&journal);
    parts.makeSplash = [this, status](Shell& s) {
      auto made = std::make_unique<StatusScreen>(&s, &journal, "base", status);
      base = made.get();
      return made;
    };
    shell = std::make_shared<Shell>(nullptr, kind, std::move(parts));
    testing::Stage(*shell).settings().look = look;
    testing::Stage(*shell).settings().motion = false;  // a steady blink: highlights and carets always lit
    // Normal text in whole 9 x 18 cells: 1440 x 900 is 160 x 50.
    testing::Stage(*shell).settings().text_size = TextSize::Normal;
    testing::Stage(*shell).mainGrid().nineWideFontAvailable = true;
    testing::Stage(*shell).mainGrid().sizeFactor = 1.0f;
    shell->Arrange(vx::Rect{0, 0, size.width, size.height});
    shell->ApplyLook();
    journal.clear();
  }
  StatusScreen* Push(std::string name, StatusInfo status) {
    auto made = std::make_unique<StatusScreen>(shell.get(), &journal, std::move(name), std::move(status));
    StatusScreen* raw = made.get();
    shell->PushScreen(std::move(made));
    return raw;
  }
  // Draws the chrome as a paint would, into a cleared main grid, without a
  // renderer.
  void PaintChrome() {
    testing::Stage(*shell).mainGrid().Clear();
    Painter painter(nullptr, &testing::Stage(*shell).fonts(), &testing::Stage(*shell).theme(), &testing::Stage(*shell).painterImages(), &testing::Stage(*shell).mainGrid(),
                    shell->ContentArea(), shell->mainScale(), shell->clock(), shell->settings().motion, false);
    shell->DrawTitleBar(painter);
  }
  std::string Row(std::int32_t row) const {
    std::u32string text;
    for (std::int32_t c = 0; c < shell->mainGrid().columns; ++c) text += static_cast<char32_t>(Cell(c, row).codePoint);
    const std::size_t end = text.find_last_not_of(U' ');
    return Utf32ToUtf8(text.substr(0, end == std::u32string::npos ? 0 : end + 1));
  }
  const Vesk::Cell& Cell(std::int32_t column, std::int32_t row) const {
    const Vesk::Cell* cell = shell->mainGrid().CellAt(column, row);
    EXPECT_NE(cell, nullptr) << column << "," << row;
    return *cell;
  }
  bool Styled(std::int32_t column, std::int32_t row, const CellStyle& style) const {
    const Vesk::Cell& cell = Cell(column, row);
    return cell.foreground == PackColor(style.foreground) && cell.background == PackColor(style.background);
  }
  // Gives the main grid another size without fitting it.
  void Resize(std::int32_t columns, std::int32_t rows) {
    testing::Stage(*shell).mainGrid().columns = columns;
    testing::Stage(*shell).mainGrid().rows = rows;
    testing::Stage(*shell).mainGrid().cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Vesk::Cell{});
  }
  std::int32_t LastRow() const { return shell->mainGrid().rows - 1; }
  // Paints a whole frame of the Shell on a renderer of its own, of the size,
  // and reads it back.
  vx::ui::FrameCapture WholeFrame(std::uint32_t width, std::uint32_t height) {
    vx::ui::Renderer renderer;
    EXPECT_TRUE(renderer.AttachOffscreen(width, height, 96));
    EXPECT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 1});
    shell->OnPaint(renderer);
    shell->OnPaintOverlay(renderer);
    vx::ui::FrameCapture capture;
    EXPECT_TRUE(renderer.EndFrame(nullptr, &capture));
    EXPECT_TRUE(capture.valid);
    return capture;
  }
  std::int32_t Columns() const { return shell->mainGrid().columns; }
  vx::Point CellCentre(std::int32_t column, std::int32_t row) const {
    const CellGrid& g = shell->mainGrid();
    return {(g.originX + (column + 0.5f) * g.cellWidth) * shell->mainScale(),
            (g.originY + (row + 0.5f) * g.cellHeight) * shell->mainScale()};
  }
  void Click(std::int32_t column, std::int32_t row) {
    vx::ui::PointerEvent event;
    event.position = CellCentre(column, row);
    event.button = 1;
    event.click_count = 1;
    shell->OnPointerDown(event);
    shell->OnPointerUp(event);
  }
  // Opens the shared editor's vi state as a case describes it.
  vx::ui::CodeEditor& ViEditor() {
    vx::ui::CodeEditor& editor = *shell->editor();
    editor.SetViMode(true);
    return editor;
  }

  StatusScreen* base = nullptr;
};

// ---- The status record ----

TEST_F(ShellChrome, TheStatusRecordIsTheTopmostFilledOneAndSaysWhetherItIsTheTopScreens) {
  struct Case {
    bool baseFilled;
    std::vector<bool> overlaysFilled;  // bottom first
    const char* source;                // "" for no status line
    bool fromTop;
  };
  const Case cases[] = {
      {true, {}, "base", true},
      {false, {}, "", false},
      {true, {false}, "base", false},
      {true, {true}, "overlay0", true},
      {true, {true, false}, "overlay0", false},
      {false, {true, true}, "overlay1", true},
      {false, {false, false}, "", false},
  };
  for (const Case& c : cases) {
    StatusInfo status = FilledRecord({Hint("F1", "Help", Vk::F1)}, "BASE");
    status.filled = c.baseFilled;
    Start(RunKind::Automation, status);
    for (std::size_t i = 0; i < c.overlaysFilled.size(); ++i) {
      StatusInfo overlay = FilledRecord({}, "O" + std::to_string(i));
      overlay.filled = c.overlaysFilled[i];
      Push("overlay" + std::to_string(i), overlay);
    }
    const std::string label = std::string("case ") + c.source + (c.baseFilled ? " base filled" : "");
    const StatusChoice choice = shell->ChooseStatusRecord();
    EXPECT_EQ(choice.present, *c.source != '\0') << label;
    EXPECT_EQ(choice.fromTop, c.fromTop) << label;
    EXPECT_EQ(shell->statusFromTop(), c.fromTop ? 1 : 0) << label;
    EXPECT_STREQ(choice.source != nullptr ? choice.source->Name() : "", c.source) << label;
    // The Shell's own description is always the base screen's record.
    EXPECT_EQ(shell->DescribeTopStatus().title, "BASE") << label;
  }
}

// ---- Classic title bar ----

TEST_F(ShellChrome, ClassicTitleBarShowsTheNameTheEntriesAndTheFixedClock) {
  Start(RunKind::Automation, BenchRecord());
  ASSERT_EQ(Columns(), 160);
  ASSERT_EQ(shell->mainGrid().rows, 50);
  PaintChrome();
  const std::string row = Row(0);
  EXPECT_EQ(row.substr(0, 37), " TAVRIN VESK   Board   Shift 3   Help");
  EXPECT_EQ(row.size(), 159u) << "the clock ends at column 158";
  EXPECT_EQ(row.substr(154), "03:47");
  // The clock changes by itself: its glyphs are drawn apart from the bar's
  // other text, which keeps its layout from minute to minute.
  for (std::int32_t column = 150; column < 160; ++column) {
    EXPECT_EQ((Cell(column, 0).flags & CellFlag::OwnGlyph) != 0, column >= 154 && column < 159) << column;
  }
  const Theme& t = shell->theme();
  EXPECT_TRUE(Styled(15, 0, t.menuBarHotkey)) << "the marked B";
  EXPECT_TRUE(Styled(16, 0, t.menuBar));
  EXPECT_TRUE(Styled(23, 0, t.menuBar)) << "an entry without a key has no hotkey colour";
  EXPECT_TRUE(Styled(159, 0, t.menuBar)) << "the bar fills the row";
  // Two hotspots for the two entries with keys, then the three hints.
  ASSERT_EQ(shell->chromeHotspots().size(), 5u);
  const ChromeHotspot& board = shell->chromeHotspots()[0];
  EXPECT_EQ((std::vector<std::int32_t>{board.x, board.y, board.width, board.height}),
            (std::vector<std::int32_t>{14, 0, 7, 1}));
  EXPECT_EQ(board.virtualKey, static_cast<std::uint32_t>('B'));
  EXPECT_EQ(board.modifiers, KeyMod::Alt);
  EXPECT_EQ(shell->chromeHotspots()[1].x, 32);
}

TEST_F(ShellChrome, TheRightHandTextReplacesTheClockAndAPressedEntryIsGreen) {
  StatusInfo status = BenchRecord();
  status.rightText = "Ticket 7";
  Start(RunKind::Automation, status);
  testing::Stage(*shell).pressedHotspot() = 0;
  PaintChrome();
  EXPECT_EQ(Row(0).substr(151), "Ticket 7");
  EXPECT_EQ(Cell(155, 0).flags & CellFlag::OwnGlyph, 0) << "a screen's own text is drawn as a run";
  const Theme& t = shell->theme();
  for (std::int32_t column : {14, 16, 20}) EXPECT_TRUE(Styled(column, 0, t.menuBarSelected)) << column;
  EXPECT_TRUE(Styled(15, 0, t.menuBarSelectedHotkey));
}

TEST_F(ShellChrome, WithoutTheTitleBarFlagRowZeroIsLeftToTheScreens) {
  Start(RunKind::Automation, FilledRecord({Hint("F1", "Help", Vk::F1)}));
  PaintChrome();
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(shell->ContentArea().y, 0);
}

TEST_F(ShellChrome, TheContentAreaLeavesOutTheTitleBarAndTheStatusLine) {
  struct Case {
    const char* what;
    StatusInfo base;
    bool overlayFilled;
    Look look;
    std::int32_t y;
    std::int32_t rowsTaken;
    bool overlayUnfilled = false;
  };
  StatusInfo title_only = BenchRecord();
  title_only.filled = false;
  const Case cases[] = {
      {"title bar and status line", BenchRecord(), false, Look::Classic, 1, 2},
      {"title bar alone", title_only, false, Look::Classic, 1, 1},
      {"status line alone", FilledRecord({Hint("F1", "Help", Vk::F1)}), false, Look::Classic, 0, 1},
      {"an overlay's status line", StatusInfo{}, true, Look::Classic, 0, 1},
      {"neither", StatusInfo{}, false, Look::Classic, 0, 0},
      {"an overlay without a status line", StatusInfo{}, false, Look::Classic, 0, 0, true},
      {"modern bars at the bottom", BenchRecord(), false, Look::Modern, 0, 2},
  };
  for (const Case& c : cases) {
    Start(RunKind::Automation, c.base, c.look);
    if (c.overlayFilled) Push("overlay", FilledRecord({Hint("Esc", "Back", Vk::Escape)}));
    if (c.overlayUnfilled) Push("overlay", StatusInfo{});
    const CellRect area = shell->ContentArea();
    EXPECT_EQ(area.x, 0) << c.what;
    EXPECT_EQ(area.y, c.y) << c.what;
    EXPECT_EQ(area.width, shell->mainGrid().columns) << c.what;
    EXPECT_EQ(area.height, shell->mainGrid().rows - c.rowsTaken) << c.what;
  }
  // A grid of one row leaves nothing, not a negative height.
  Start(RunKind::Automation, BenchRecord(), Look::Classic, {1440, 2});
  ASSERT_EQ(shell->mainGrid().rows, 1);
  EXPECT_EQ(shell->ContentArea().height, 0);
}

// ---- Classic status line ----

TEST_F(ShellChrome, HintsSitKeyThenLabelWithTheirStyles) {
  Start(RunKind::Automation, BenchRecord());
  PaintChrome();
  const std::int32_t last = LastRow();
  EXPECT_EQ(Row(last), " F5 Run  Esc Back  F9 Step");
  const Theme& t = shell->theme();
  EXPECT_TRUE(Styled(1, last, t.statusBarKey));
  EXPECT_TRUE(Styled(4, last, t.statusBar));
  // The highlighted hint pulses; with motion off it stays lit: swapped.
  EXPECT_TRUE(Styled(9, last, CellStyle{t.statusBarKey.background, t.statusBarKey.foreground}));
  EXPECT_TRUE(Styled(13, last, CellStyle{t.statusBar.background, t.statusBar.foreground}));
  EXPECT_TRUE(Styled(19, last, t.statusBarDisabled));
  EXPECT_TRUE(Styled(22, last, t.statusBarDisabled));
  EXPECT_TRUE(Styled(159, last, t.statusBar));
  struct Spot {
    std::int32_t x, width;
    std::uint8_t enabled;
  };
  const Spot want[] = {{0, 8, 1}, {8, 10, 1}, {18, 9, 0}};
  ASSERT_EQ(shell->chromeHotspots().size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ChromeHotspot& got = shell->chromeHotspots()[2 + i];
    EXPECT_EQ(got.x, want[i].x) << i;
    EXPECT_EQ(got.y, last) << i;
    EXPECT_EQ(got.width, want[i].width) << i;
    EXPECT_EQ(got.enabled, want[i].enabled) << i;
  }
}

TEST_F(ShellChrome, AHighlightedHintIsPlainDuringTheBlinksDarkHalf) {
  Start(RunKind::Automation, BenchRecord());
  testing::Stage(*shell).settings().motion = true;
  testing::Stage(*shell).clock() = 0.4;  // 0.267 .. 0.534 is the dark half
  PaintChrome();
  EXPECT_TRUE(Styled(9, LastRow(), shell->theme().statusBarKey));
  testing::Stage(*shell).clock() = 0.1;
  PaintChrome();
  EXPECT_FALSE(Styled(9, LastRow(), shell->theme().statusBarKey));
}

TEST_F(ShellChrome, APressedHintIsFilledGreenWithItsKeyInRed) {
  Start(RunKind::Automation, BenchRecord());
  testing::Stage(*shell).pressedHotspot() = 2;  // F5 Run
  PaintChrome();
  const Theme& t = shell->theme();
  EXPECT_TRUE(Styled(0, LastRow(), t.statusBarSelected));
  EXPECT_TRUE(Styled(1, LastRow(), t.statusBarSelectedKey));
  EXPECT_TRUE(Styled(4, LastRow(), t.statusBarSelected));
  EXPECT_TRUE(Styled(7, LastRow(), t.statusBarSelected));
  EXPECT_TRUE(Styled(9, LastRow(), CellStyle{t.statusBarKey.background, t.statusBarKey.foreground}))
      << "the next hint keeps its own look";
}

TEST_F(ShellChrome, AnOverlaysRecordReplacesTheBaseHintsAndAnUnfilledOneLeavesThemDisabled) {
  Start(RunKind::Automation, BenchRecord());
  Push("confirm", FilledRecord({Hint("Enter", "Yes", Vk::Enter), Hint("Esc", "No", Vk::Escape)}, "CONFIRM"));
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), " Enter Yes  Esc No");
  EXPECT_EQ(shell->statusFromTop(), 1);
  EXPECT_TRUE(Styled(1, LastRow(), shell->theme().statusBarKey));
  EXPECT_EQ(Row(0).substr(0, 20), " TAVRIN VESK   Board") << "the title bar stays the base screen's";

  Start(RunKind::Automation, BenchRecord());
  Push("pause", StatusInfo{});
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), " F5 Run  Esc Back  F9 Step");
  EXPECT_EQ(shell->statusFromTop(), 0);
  for (std::int32_t column : {1, 4, 9, 13}) {
    EXPECT_TRUE(Styled(column, LastRow(), shell->theme().statusBarDisabled)) << column;
  }
  for (const ChromeHotspot& spot : shell->chromeHotspots()) EXPECT_EQ(spot.enabled, 0) << spot.x << "," << spot.y;
}

TEST_F(ShellChrome, AnAlertToastShowsInTheMessageAreaOnARedBand) {
  Start(RunKind::Automation, BenchRecord());
  shell->Toast("Progress could not be saved: disk full", ToastKind::Alert);
  PaintChrome();
  const std::string row = Row(LastRow());
  ASSERT_EQ(row.size(), 159u) << row;
  EXPECT_EQ(row.substr(159 - 38), "Progress could not be saved: disk full");
  const std::int32_t first = 159 - 38;
  const CellStyle& alert = shell->theme().statusBarNotice;
  for (std::int32_t column : {first - 1, first, 158, 159}) EXPECT_TRUE(Styled(column, LastRow(), alert)) << column;
  EXPECT_TRUE(Styled(first - 2, LastRow(), shell->theme().statusBar));
  EXPECT_EQ(Row(shell->mainGrid().rows - 6), "") << "no box while a status line exists";
}

// The Bench's hints at 80 columns leave about 20 free: an alert (a failed
// save) is not cut there, the hints give way to it from the right end; a
// notice is shortened as any message.
TEST_F(ShellChrome, AnAlertTooLongForTheFreeWidthTakesTheRoomOfTheLastHints) {
  std::vector<KeyHint> hints = {Hint("F1", "Help", Vk::F1),    Hint("F5", "Run", Vk::F1 + 4),
                                Hint("F6", "Step", Vk::F1 + 5), Hint("F8", "Verify", Vk::F1 + 7),
                                Hint("F10", "Menu", Vk::F1 + 9), Hint("Alt+Up", "Zoom", Vk::F1 + 10)};
  Start(RunKind::Automation, FilledRecord(hints));
  Resize(80, 25);
  const std::string alert = "Firmware could not be saved: no space left on the device.";
  shell->Toast(alert, ToastKind::Alert);
  PaintChrome();
  // The 57 columns of the alert end at column 78: two hints stay before it.
  ASSERT_EQ(alert.size(), 57u);
  EXPECT_EQ(Row(LastRow()), " F1 Help  F5 Run" + std::string(79 - 57 - 16, ' ') + alert);
  EXPECT_EQ(shell->chromeHotspots().size(), 2u) << "the hints given way to take no clicks";

  shell->Toast(alert, ToastKind::Notice);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(0, 59), " F1 Help  F5 Run  F6 Step  F8 Verify  F10 Menu  Alt+Up Zoom");
  EXPECT_EQ(shell->chromeHotspots().size(), 6u);

  // Wider than the row: no hint is left and the alert is shortened to it.
  shell->Toast(std::string(40, 'x') + " " + std::string(40, 'y'), ToastKind::Alert);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), std::string(79 - 41, ' ') + std::string(40, 'x') + "\u2026");
  EXPECT_TRUE(shell->chromeHotspots().empty());
}

TEST_F(ShellChrome, TheMessageIsTheToastElseTheEditorMessageElseTheHintAndFitsTheFreeWidth) {
  Start(RunKind::Automation, FilledRecord({Hint("F1", "Help", Vk::F1)}));
  // 100 characters; the free width between the hint and the end is 160 - 10 - 1 - 1.
  const std::string long_text =
      "The card answered. The second test still fails on the checksum byte, so look at the loop once more.";
  ASSERT_EQ(long_text.size(), 99u);
  testing::Stage(*shell).mainGrid().Clear();
  {
    Painter painter(nullptr, &testing::Stage(*shell).fonts(), &testing::Stage(*shell).theme(), &testing::Stage(*shell).painterImages(), &testing::Stage(*shell).mainGrid(),
                    shell->ContentArea(), 1.0f, 0, false, false);
    painter.SetStatusHint(long_text);
    shell->DrawTitleBar(painter);
  }
  EXPECT_EQ(Row(LastRow()), " F1 Help" + std::string(159 - 8 - 99, ' ') + long_text);

  vx::ui::CodeEditor& editor = ViEditor();
  editor.viState.message = L"E492: Not an editor command";
  PaintChrome();
  // The mode ends at column 158, the free space three columns before it.
  EXPECT_EQ(Row(LastRow()).substr(123), "E492: Not an editor command   NORMAL");

  shell->Toast("Achievement: First light", ToastKind::Notice);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(126), "Achievement: First light   NORMAL");
  EXPECT_TRUE(Styled(149, LastRow(), shell->theme().statusBar)) << "a notice is plain";

  shell->ClearToast();
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(123), "E492: Not an editor command   NORMAL") << "a toast taken down leaves no gap";
}

TEST_F(ShellChrome, ALongMessageIsShortenedToTheFreeWidth) {
  Start(RunKind::Automation, FilledRecord({}));
  // The free width is 160 - 1 - 1 - 1 = 157; a sentence end inside it wins.
  std::string text = "Short one. " + std::string(160, 'x');
  shell->Toast(text, ToastKind::Notice);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), std::string(159 - 10, ' ') + "Short one.");
  shell->Toast(std::string(157, 'x'), ToastKind::Notice);  // just fits
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), "  " + std::string(157, 'x'));

  // After a hint ending at column 8 the message starts no sooner than
  // column 10: sixteen columns leave four free, and the message is cut to
  // them; fifteen leave three, and no message is drawn.
  Start(RunKind::Automation, FilledRecord({Hint("F1", "Help", Vk::F1)}));
  Resize(16, shell->mainGrid().rows);
  shell->Toast("Saved now", ToastKind::Notice);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), " F1 Help   Sav\u2026");
  Resize(15, shell->mainGrid().rows);
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), " F1 Help");
}

TEST_F(ShellChrome, TheViModeAndPendingKeysEndTheStatusLine) {
  Start(RunKind::Automation, BenchRecord());
  vx::ui::CodeEditor& editor = ViEditor();
  editor.viState.pendingKeys = {'d'};
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(150), "d  NORMAL");
  editor.viState.pendingKeys.clear();
  editor.viState.mode = 1;
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(153), "INSERT");
}

TEST_F(ShellChrome, AnOpenCommandLineReplacesTheHintsAndKeepsItsEnd) {
  Start(RunKind::Automation, BenchRecord());
  vx::ui::CodeEditor& editor = ViEditor();
  editor.viState.commandLineActive = 1;
  editor.viState.colonCommand = 1;
  editor.viState.commandText = L"wq";
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), ":wq_");
  testing::Stage(*shell).settings().motion = true;
  testing::Stage(*shell).clock() = 0.4;  // 0.267 .. 0.534 is the caret's dark half
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), ":wq") << "the caret blinks";
  testing::Stage(*shell).settings().motion = false;
  PaintChrome();
  EXPECT_TRUE(Styled(0, LastRow(), shell->theme().console));
  EXPECT_TRUE(Styled(159, LastRow(), shell->theme().console));
  EXPECT_EQ(shell->chromeHotspots().size(), 2u) << "only the title bar's entries";

  // A grid narrower than the command: its end stays in view, cut to C - 3.
  Start(RunKind::Automation, BenchRecord());
  const std::int32_t columns = 30;
  Resize(columns, shell->mainGrid().rows);
  vx::ui::CodeEditor& narrow = ViEditor();
  narrow.viState.commandLineActive = 1;
  narrow.viState.colonCommand = 1;
  narrow.viState.commandText = L"s/first/second/g and then 0123456789";
  PaintChrome();
  // The editor gives ":" + "..." + the command's last 32 characters.
  const std::string line = ":...rst/second/g and then 0123456789";
  EXPECT_EQ(Row(LastRow()), line.substr(line.size() - static_cast<std::size_t>(columns - 3)) + "_");
}

// ---- The toast box ----

TEST_F(ShellChrome, WithoutAStatusRecordAToastIsACentredBoxSixRowsUpUntilItExpires) {
  Start(RunKind::Automation, StatusInfo{});
  shell->Toast("Saved.", ToastKind::Notice);
  PaintChrome();
  const std::int32_t top = shell->mainGrid().rows - 6;
  // Width 6 + 6 = 12, from column (160 - 12) / 2 = 74.
  EXPECT_EQ(Row(top), std::string(74, ' ') + "┌──────────┐");
  EXPECT_EQ(Row(top + 1), std::string(74, ' ') + "│  Saved.  │");
  EXPECT_EQ(Row(top + 2), std::string(74, ' ') + "└──────────┘");
  EXPECT_TRUE(Styled(78, top + 1, shell->theme().dialog.body));
  EXPECT_EQ(Row(LastRow()), "");

  shell->Toast("Browser failed to open.", ToastKind::Alert);
  PaintChrome();
  EXPECT_TRUE(Styled(80, top + 1, shell->theme().dialog.hotkey)) << Row(top + 1);

  // Steps of 1/16 s add up exactly: 51 reach 3.1875 s, the 52nd 3.25 s.
  for (int i = 0; i < 51; ++i) shell->Update(0.0625);
  PaintChrome();
  EXPECT_NE(Row(top), "") << "still there before 3.2 s";
  const double before = shell->clock();
  testing::Stage(*shell).clock() = shell->toastEnd();
  PaintChrome();
  EXPECT_EQ(Row(top), "") << "not drawn at its end time, before the update takes it down";
  testing::Stage(*shell).clock() = before;
  shell->Update(0.0625);
  PaintChrome();
  EXPECT_EQ(Row(top), "") << "gone once the clock passed its end";
  EXPECT_TRUE(shell->toastText().empty());
}

TEST_F(ShellChrome, AToastTooWideForTheGridIsShortenedInsideTheBox) {
  Start(RunKind::Automation, StatusInfo{});
  shell->Toast(std::string(200, 'w') + " end", ToastKind::Notice);
  PaintChrome();
  const std::int32_t top = shell->mainGrid().rows - 6;
  // Width C - 4 = 156 from column 2; the text is cut to the inner 154 with an ellipsis.
  const std::u32string row = Utf8ToUtf32(Row(top + 1));
  EXPECT_EQ(row.substr(0, 3), U"  \u2502");
  EXPECT_EQ(row.size(), 158u);
  EXPECT_EQ(row.substr(3, 154), std::u32string(153, U'w') + U"\u2026");
}

TEST_F(ShellChrome, OnAGridOfSixRowsOrFewerTheToastBoxSitsAtRowZero) {
  Start(RunKind::Automation, StatusInfo{});
  Resize(160, 5);
  shell->Toast("Saved.", ToastKind::Notice);
  PaintChrome();
  EXPECT_EQ(Row(0).find("┌"), 74u) << Row(0);
}

// ---- Hotspots from painting, hit by the pointer ----

TEST_F(ShellChrome, PaintedHintsAndEntriesTurnClicksIntoTheirKeys) {
  Start(RunKind::Interactive, BenchRecord());
  const std::string before = ClockText(ClockKind::LocalTime, std::time(nullptr));
  PaintChrome();
  const std::string after = ClockText(ClockKind::LocalTime, std::time(nullptr));
  const std::string clock = Row(0).substr(154);
  EXPECT_TRUE(clock == before || clock == after) << "a run that keeps files shows the local time: " << clock;
  Click(4, LastRow());   // F5 Run
  Click(16, 0);          // Board, Alt+B
  Click(20, LastRow());  // the disabled F9 Step
  Click(100, LastRow()); // the empty part of the line
  Click(23, 0);          // "Shift 3" has no key
  EXPECT_EQ(journal, (Journal{"base key 116+0", "base key 66+4"}));
}

TEST_F(ShellChrome, AnOverlaysHintsActAndTheTitleBarEntriesUnderItDoNot) {
  Start(RunKind::Interactive, BenchRecord());
  Push("confirm", FilledRecord({Hint("Enter", "Yes", Vk::Enter)}));
  PaintChrome();
  Click(3, LastRow());
  Click(16, 0);
  EXPECT_EQ(journal, (Journal{"confirm key 13+0"}));
}

// ---- Modern look ----

TEST_F(ShellChrome, ModernMenuEntriesTurnClicksIntoTheirKeys) {
  Start(RunKind::Interactive, BenchRecord(), Look::Modern);
  PaintChrome();
  const std::int32_t bar = shell->mainGrid().rows - 2;  // the menu bar over the status line
  const std::size_t column = Row(bar).find("Board");
  ASSERT_NE(column, std::string::npos) << Row(bar);
  Click(static_cast<std::int32_t>(column) + 1, bar);
  const std::size_t step = Row(LastRow()).find("Step");  // the disabled F9 Step
  ASSERT_NE(step, std::string::npos) << Row(LastRow());
  Click(static_cast<std::int32_t>(step) + 1, LastRow());
  EXPECT_EQ(journal, (Journal{"base key 66+4"}));
}

TEST_F(ShellChrome, AModernStatusLineWithoutHintsOrMenuBarShowsTheMessage) {
  Start(RunKind::Automation, FilledRecord({}), Look::Modern);
  shell->Toast("Saved now", ToastKind::Notice);
  PaintChrome();
  EXPECT_NE(Row(LastRow()).find("Saved now"), std::string::npos) << Row(LastRow());
}

TEST_F(ShellChrome, ModernHintsSpreadOverTheRowWhenTheyFit) {
  Start(RunKind::Automation, FilledRecord({Hint("F5", "Run", Vk::F1 + 4), Hint("Esc", "Back", Vk::Escape),
                                           Hint("F9", "Step", Vk::F1 + 8)}),
        Look::Modern);
  PaintChrome();
  const std::int32_t columns = Columns();
  const std::int32_t spare = columns - (8 + 10 + 10);
  // Hint i gets floor((i+1) spare / 3) - floor(i spare / 3) extra columns.
  std::vector<std::int32_t> widths;
  for (std::int32_t i = 0; i < 3; ++i) widths.push_back((i + 1) * spare / 3 - i * spare / 3);
  ASSERT_EQ(shell->chromeHotspots().size(), 3u);
  std::int32_t left = 0;
  const std::int32_t base_width[] = {8, 10, 10};
  const std::int32_t text_width[] = {6, 8, 7};
  const char* key[] = {"F5", "Esc", "F9"};
  for (std::size_t i = 0; i < 3; ++i) {
    const ChromeHotspot& spot = shell->chromeHotspots()[i];
    const std::int32_t width = base_width[i] + widths[i];
    EXPECT_EQ(spot.x, left) << i;
    EXPECT_EQ(spot.width, width) << i;
    const std::int32_t at = left + std::max((width - text_width[i]) / 2, 1);
    EXPECT_EQ(Row(LastRow()).substr(static_cast<std::size_t>(at), 2), std::string(key[i]).substr(0, 2)) << i;
    left += width;
  }
  EXPECT_EQ(left, columns);

  // The pressed hint sits on a rounded panel over its whole cell.
  EXPECT_TRUE(shell->mainGrid().shapes.empty());
  testing::Stage(*shell).pressedHotspot() = 1;
  PaintChrome();
  ASSERT_EQ(shell->mainGrid().shapes.size(), 1u);
  const PanelShape& panel = shell->mainGrid().shapes[0];
  const ChromeHotspot& pressed = shell->chromeHotspots()[1];
  const vx::Rect cell = shell->mainGrid().CellRectToPixels({pressed.x, pressed.y, pressed.width, 1});
  EXPECT_EQ(panel.kind, PanelShapeKind::Panel);
  EXPECT_FLOAT_EQ(panel.x, cell.x);
  EXPECT_FLOAT_EQ(panel.width, cell.width);
  EXPECT_FLOAT_EQ(panel.radius, 3.0f);
  EXPECT_EQ(PackColor(panel.fill), PackColor(shell->theme().statusBarSelected.background));

  // A highlighted hint pulses on a panel 28 % of the way from the bar to the
  // key colour, and shows none in the blink's dark half.
  base->status.hints[2].highlighted = true;
  testing::Stage(*shell).pressedHotspot() = -1;
  PaintChrome();
  ASSERT_EQ(shell->mainGrid().shapes.size(), 1u);
  const Theme& t = shell->theme();
  EXPECT_EQ(PackColor(shell->mainGrid().shapes[0].fill),
            PackColor(MixColor(t.statusBar.background, t.statusBarKey.foreground, 0.28f)));
  testing::Stage(*shell).settings().motion = true;
  testing::Stage(*shell).clock() = 0.4;
  PaintChrome();
  EXPECT_TRUE(shell->mainGrid().shapes.empty());
}

TEST_F(ShellChrome, TheModernCommandLineHasItsPromptAsABarCellAndAThinCaret) {
  Start(RunKind::Automation, BenchRecord(), Look::Modern);
  vx::ui::CodeEditor& editor = ViEditor();
  editor.viState.commandLineActive = 1;
  editor.viState.colonCommand = 1;
  editor.viState.commandText = L"wq";
  PaintChrome();
  const std::int32_t last = LastRow();
  EXPECT_EQ(Row(last), " :wq");
  EXPECT_NE(Cell(1, last).flags & CellFlag::BarText, 0);
  // The caret: two font pixels wide after the text, three in from the top
  // and the bottom of the row.
  const CellGrid& grid = shell->mainGrid();
  const float font_pixel = grid.cellHeight / 18.0f;
  const vx::Rect after = grid.CellRectToPixels({4, last, 1, 1});
  const auto caret = std::find_if(grid.shapes.begin(), grid.shapes.end(),
                                  [&](const PanelShape& shape) { return shape.x == after.x; });
  ASSERT_NE(caret, grid.shapes.end());
  EXPECT_FLOAT_EQ(caret->width, 2 * font_pixel);
  EXPECT_FLOAT_EQ(caret->y, after.y + 3 * font_pixel);
  EXPECT_FLOAT_EQ(caret->height, after.height - 6 * font_pixel);
  // It blinks with the caret.
  testing::Stage(*shell).settings().motion = true;
  testing::Stage(*shell).clock() = 0.4;
  PaintChrome();
  EXPECT_TRUE(std::none_of(shell->mainGrid().shapes.begin(), shell->mainGrid().shapes.end(),
                           [&](const PanelShape& shape) { return shape.x == after.x; }));
  // On a narrow grid the command keeps its last C - 4 characters.
  Resize(10, shell->mainGrid().rows);
  editor.viState.commandText = L"0123456789";
  PaintChrome();
  EXPECT_EQ(Row(LastRow()), " :456789");
}

TEST_F(ShellChrome, AModernNoticeShowsOnTheMenuBarInTheAccentColourOnly) {
  StatusInfo status = BenchRecord();
  status.hints.clear();
  Start(RunKind::Automation, status, Look::Modern);
  shell->Toast("Saved.", ToastKind::Notice);
  PaintChrome();
  const std::int32_t bar = shell->mainGrid().rows - 2;
  // Before the clock (C - 6) and two free columns: "Saved." ends at C - 9.
  EXPECT_EQ(Row(bar).substr(static_cast<std::size_t>(Columns()) - 14, 6), "Saved.");
  EXPECT_EQ(Cell(Columns() - 9, bar).foreground, PackColor(shell->theme().Palette(PaletteEntry::Accent)));
  EXPECT_EQ(Row(LastRow()), "") << "with a menu bar the status line shows no message";
}

TEST_F(ShellChrome, ModernHintsTooWideForTheRowAreLaidOutAsInTheClassicLook) {
  std::vector<KeyHint> hints;
  for (int i = 0; i < 40; ++i) hints.push_back(Hint("F" + std::to_string(i % 10), "Action", Vk::F1));
  Start(RunKind::Automation, FilledRecord(hints), Look::Modern);
  ASSERT_GT(40 * 11, Columns()) << "the hints must not fit";
  PaintChrome();
  EXPECT_EQ(Row(LastRow()).substr(0, 21), " F0 Action  F1 Action");
  EXPECT_EQ(shell->chromeHotspots()[1].x, 11);
}

TEST_F(ShellChrome, TheModernBadgeNamesTheOverlayTheEditorModeOrTheScreen) {
  struct Case {
    const char* overlayTitle;  // null: no overlay
    bool editorShown;
    bool vi;
    std::uint32_t mode;
    bool colon;
    const char* baseTitle;
    const char* badge;
    PaletteEntry fill;
  };
  const Case cases[] = {
      {"PAUSED", true, true, 0, false, "BENCH", "PAUSED", PaletteEntry::Yellow},
      {nullptr, true, true, 0, true, "BENCH", "COMMAND", PaletteEntry::Yellow},
      {nullptr, true, false, 0, false, "BENCH", "EDIT", PaletteEntry::Accent},
      {nullptr, true, true, 1, false, "BENCH", "INSERT", PaletteEntry::Accent},
      {nullptr, true, true, 2, false, "BENCH", "VISUAL", PaletteEntry::Violet},
      {nullptr, true, true, 3, false, "BENCH", "VISUAL LINE", PaletteEntry::Violet},
      {nullptr, true, true, 0, false, "BENCH", "NORMAL", PaletteEntry::Cyan},
      {nullptr, false, true, 1, false, "BOARD", "BOARD", PaletteEntry::Cyan},
      {nullptr, false, false, 0, false, "", "TAVRIN", PaletteEntry::Cyan},
  };
  for (const Case& c : cases) {
    StatusInfo status = BenchRecord();
    status.title = c.baseTitle;
    status.menu.clear();
    Start(RunKind::Automation, status, Look::Modern);
    base->editorRect = c.editorShown ? vx::Rect{10, 10, 400, 300} : vx::Rect{};
    shell->PlaceEditor();
    if (c.vi) {
      vx::ui::CodeEditor& editor = ViEditor();
      editor.viState.mode = c.mode;
      editor.viState.commandLineActive = c.colon ? 1 : 0;
      editor.viState.colonCommand = c.colon ? 1 : 0;
    }
    if (c.overlayTitle != nullptr) Push("overlay", FilledRecord({}, c.overlayTitle));
    PaintChrome();
    const std::int32_t row = shell->mainGrid().rows - 2;
    const std::string want = std::string(" ") + c.badge;
    EXPECT_EQ(Row(row).substr(0, want.size()), want) << c.badge;
    EXPECT_EQ(Row(row).substr(want.size() + 2, 11), "Tavrin Vesk") << c.badge;
    const Vesk::Cell& first = Cell(0, row);
    EXPECT_EQ(first.background, PackColor(shell->theme().Palette(c.fill))) << c.badge;
    const auto after = static_cast<std::int32_t>(want.size());
    EXPECT_EQ(Cell(after, row).background, PackColor(shell->theme().Palette(c.fill))) << "the blank after " << c.badge;
    EXPECT_NE(Cell(1, row).flags & CellFlag::BarText, 0) << c.badge;
  }
  // Of two overlays with titles, the top one names the badge.
  Start(RunKind::Automation, BenchRecord(), Look::Modern);
  Push("pause", FilledRecord({}, "PAUSED"));
  Push("confirm", FilledRecord({}, "RESET?"));
  PaintChrome();
  EXPECT_EQ(Row(shell->mainGrid().rows - 2).substr(0, 8), " RESET? ");
}

TEST_F(ShellChrome, TheModernMenuBarSitsAboveTheStatusLineOrAtTheBottomWithoutOne) {
  StatusInfo status = BenchRecord();
  Start(RunKind::Automation, status, Look::Modern);
  PaintChrome();
  const std::int32_t rows = shell->mainGrid().rows;
  EXPECT_EQ(Row(rows - 2).substr(0, 22), " BENCH  Board  Shift 3");
  EXPECT_EQ(Row(rows - 2).substr(static_cast<std::size_t>(Columns()) - 6), "03:47");
  EXPECT_EQ(shell->chromeHotspots()[0].x, 7);
  EXPECT_EQ(shell->chromeHotspots()[0].y, rows - 2);
  EXPECT_EQ(shell->ContentArea().y, 0);

  // A pressed entry sits on a rounded panel over its hotspot.
  const std::size_t unpressed = shell->mainGrid().shapes.size();
  testing::Stage(*shell).pressedHotspot() = 0;
  PaintChrome();
  ASSERT_EQ(shell->mainGrid().shapes.size(), unpressed + 1);
  const vx::Rect entry = shell->mainGrid().CellRectToPixels({7, rows - 2, 7, 1});
  EXPECT_FLOAT_EQ(shell->mainGrid().shapes[0].x, entry.x);
  EXPECT_FLOAT_EQ(shell->mainGrid().shapes[0].width, entry.width);
  EXPECT_FLOAT_EQ(shell->mainGrid().shapes[0].radius, 3.0f);
  testing::Stage(*shell).pressedHotspot() = -1;

  // Pending vi keys stand two columns before the clock.
  ViEditor().viState.pendingKeys = {'d'};
  PaintChrome();
  EXPECT_EQ(Row(rows - 2).substr(static_cast<std::size_t>(Columns()) - 9), "d  03:47");

  // Under an overlay without a record of its own, the entries and the
  // hints are drawn but take no click.
  Push("overlay", StatusInfo{});
  PaintChrome();
  ASSERT_EQ(shell->chromeHotspots().size(), 5u);
  EXPECT_EQ(shell->chromeHotspots()[0].enabled, 0);
  EXPECT_EQ(shell->chromeHotspots()[2].enabled, 0) << "F5 Run";

  status.filled = false;
  Start(RunKind::Automation, status, Look::Modern);
  PaintChrome();
  EXPECT_EQ(Row(rows - 1).substr(0, 6), " BENCH");
}

// An alert that the modern menu bar cannot show whole goes to the status
// line, whose hints stop spreading and give way to it; a short one stays in
// the bar.
TEST_F(ShellChrome, AModernAlertTooLongForTheMenuBarTakesTheStatusLine) {
  Start(RunKind::Automation, BenchRecord(), Look::Modern);
  Resize(80, 25);
  const std::string alert = "Progress could not be saved: progress.json is a folder, not a file.";
  shell->Toast(alert, ToastKind::Alert);
  PaintChrome();
  const std::int32_t rows = shell->mainGrid().rows;
  EXPECT_EQ(Row(rows - 1), " F5 Run" + std::string(79 - 7 - alert.size(), ' ') + alert);
  EXPECT_EQ(Row(rows - 2).find("could not"), std::string::npos) << "shown once";

  shell->Toast("Browser failed to open.", ToastKind::Alert);
  PaintChrome();
  EXPECT_NE(Row(rows - 2).find("Browser failed to open."), std::string::npos);
  EXPECT_EQ(Row(rows - 1).find("Browser"), std::string::npos);
}

// ---- Whole frames ----

TEST_F(ShellChrome, EachFramePaintsClearedCellsOverlaysBottomUpAndTheChromeAtTheGridsScale) {
  // 640 x 400 gives cells of four device pixels: a scale of 4/9.
  Start(RunKind::Automation, BenchRecord(), Look::Classic, {640, 400});
  ASSERT_NE(shell->mainScale(), 1.0f);
  base->background = vx::Color{0.0f, 0.0f, 0.0f, 1.0f};
  StatusScreen* lower = Push("lower", StatusInfo{});
  lower->text = "lower";
  StatusScreen* upper = Push("upper", StatusInfo{});
  upper->text = "upper";
  const vx::ui::FrameCapture frame = WholeFrame(640, 400);
  auto screen_rows = [&] {
    std::string rows;
    for (std::int32_t row = 0; row < shell->mainGrid().rows; ++row) rows += Row(row) + "\n";
    return rows;
  };
  EXPECT_NE(screen_rows().find("upper"), std::string::npos);
  EXPECT_EQ(screen_rows().find("lower"), std::string::npos) << "the top overlay paints last";
  // The status line's blank middle lies where the grid's scale puts it.
  const vx::Point at = CellCentre(100, LastRow());
  const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(at.y) * frame.width + static_cast<std::size_t>(at.x)) * 4];
  const int grey = static_cast<int>(std::lround(shell->theme().statusBar.background.g * 255.0f));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], grey, 2) << c;
  // Each frame starts from empty cells: what a screen no longer writes is gone.
  lower->text.clear();
  upper->text.clear();
  WholeFrame(640, 400);
  EXPECT_EQ(screen_rows().find("upper"), std::string::npos);
}

// ---- Frames drawn after a damage probe ----

class ShellFrames : public ShellChrome {
 protected:
  void SetUp() override {
    // Whole-pixel cells, as a window's grid has them.
    Start(RunKind::Automation, BenchRecord(), Look::Classic, {1440, 900});
    ASSERT_TRUE(probed.AttachOffscreen(1440, 900, 96));
  }
  // A frame as a damage-tracked window paints it: the probe, then the
  // drawing when something changed.
  vx::ui::FrameCapture ProbedFrame() {
    EXPECT_TRUE(probed.BeginFrame());
    probed.BeginDamageProbe({0, 0, 0, 1});
    shell->OnPaint(probed);
    shell->OnPaintOverlay(probed);
    change = probed.EndDamageProbe().change;
    if (change != vx::ui::FrameChange::None) {
      probed.Clear({0, 0, 0, 1});
      shell->OnPaint(probed);
      shell->OnPaintOverlay(probed);
    }
    vx::ui::FrameCapture capture;
    EXPECT_TRUE(probed.EndFrame(nullptr, &capture));
    return capture;
  }
  // The same Shell painted whole on a renderer of its own, without a probe.
  vx::ui::FrameCapture PlainFrame() { return WholeFrame(1440, 900); }

  vx::ui::Renderer probed;
  vx::ui::FrameChange change = vx::ui::FrameChange::None;
};

TEST_F(ShellFrames, AProbedFrameDrawsTheCellsItsProbeWroteWithoutPaintingTheScreensAgain) {
  base->text = "Ready";
  const vx::ui::FrameCapture first = ProbedFrame();
  EXPECT_EQ(change, vx::ui::FrameChange::Whole);
  EXPECT_EQ(base->paints, 1) << "the probe wrote the cells; the drawing used them";
  EXPECT_TRUE(first.pixels == PlainFrame().pixels);
  // One changed word: drawn in its region, the frame matches a whole paint.
  base->text = "Ready!";
  base->paints = 0;
  const vx::ui::FrameCapture second = ProbedFrame();
  EXPECT_EQ(change, vx::ui::FrameChange::Region);
  EXPECT_EQ(base->paints, 1);
  EXPECT_TRUE(second.pixels == PlainFrame().pixels);
  EXPECT_FALSE(second.pixels == first.pixels);
}

// ---- CRT scanlines and vignette ----

class ShellCrt : public ShellChrome {
 protected:
  // Paints a whole frame of a 320 x 200 (or `height`) Shell and reads it back.
  vx::ui::FrameCapture Frame() { return WholeFrame(320, height_); }
  void Setup(Monitor monitor, bool crt, std::uint32_t height = 200) {
    height_ = height;
    Start(RunKind::Automation, StatusInfo{}, Look::Classic, {320, static_cast<float>(height)});
    testing::Stage(*shell).settings().theme = monitor;
    testing::Stage(*shell).settings().crt = crt;
    shell->ApplyLook();
    base->background = vx::Color{0.8f, 0.8f, 0.8f, 1.0f};
  }
  static std::int32_t Brightness(const vx::ui::FrameCapture& frame, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
    return p[0] + p[1] + p[2];
  }
  // The rows whose middle pixel is darker than the row below or above it.
  static std::vector<std::uint32_t> DarkRows(const vx::ui::FrameCapture& frame) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      const std::int32_t here = Brightness(frame, frame.width / 2, y);
      const std::int32_t next = Brightness(frame, frame.width / 2, y + 1 < frame.height ? y + 1 : y - 1);
      if (here < next) rows.push_back(y);
    }
    return rows;
  }

 private:
  std::uint32_t height_ = 200;
};

TEST_F(ShellCrt, ScanlinesCrossAnAmberScreenOnlyWhenTheSettingAsks) {
  Setup(Monitor::Amber, true);
  const ScanlineSpacing spacing = CrtScanlineSpacing(shell->mainGrid());
  const vx::ui::FrameCapture on = Frame();
  const std::vector<std::uint32_t> rows = DarkRows(on);
  ASSERT_GE(rows.size(), 10u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i] - rows[i - 1], static_cast<std::uint32_t>(spacing.period)) << i;
  }
  // A line is black at the theme's scanline opacity over the row it crosses.
  const std::uint32_t line = rows[rows.size() / 2];
  const double kept = static_cast<double>(Brightness(on, on.width / 2, line)) / Brightness(on, on.width / 2, line + 1);
  EXPECT_NEAR(kept, 1.0 - shell->theme().scanlineAlpha, 0.04);
  // Lines are aligned to the grid's origin, not to the Shell's top: two
  // spare device rows put the grid one pixel down.
  Setup(Monitor::Amber, true, 202);
  const auto origin = static_cast<std::uint32_t>(std::lround(shell->mainGrid().originY * shell->mainScale()));
  ASSERT_EQ(origin % 2, 1u);
  const std::vector<std::uint32_t> shifted = DarkRows(Frame());
  ASSERT_FALSE(shifted.empty());
  EXPECT_EQ(shifted[0] % static_cast<std::uint32_t>(spacing.period), origin % static_cast<std::uint32_t>(spacing.period));
  Setup(Monitor::Amber, false);
  EXPECT_TRUE(DarkRows(Frame()).empty());
  Setup(Monitor::Vga, true);
  EXPECT_TRUE(DarkRows(Frame()).empty()) << "the VGA monitor has no tube";
}

TEST_F(ShellCrt, TheVignetteDarkensTheCornersMoreThanTheMiddle) {
  Setup(Monitor::Green, false);
  const vx::ui::FrameCapture plain = Frame();
  Setup(Monitor::Green, true);
  const vx::ui::FrameCapture tube = Frame();
  // Probe on rows between scanlines so that only the vignette differs.
  const std::vector<std::uint32_t> dark = DarkRows(tube);
  auto lit_row = [&](std::uint32_t near) {
    std::uint32_t y = near;
    while (std::find(dark.begin(), dark.end(), y) != dark.end()) ++y;
    return y;
  };
  const std::uint32_t top = lit_row(2);
  const std::uint32_t middle = lit_row(100);
  const double corner_loss = Brightness(plain, 2, top) - Brightness(tube, 2, top);
  const double middle_loss = Brightness(plain, 160, middle) - Brightness(tube, 160, middle);
  EXPECT_GT(corner_loss, middle_loss + 10);
  // The vignette image is drawn over the Shell's area at 0.7 of its opacity.
  const std::vector<std::uint8_t> vignette = BuildVignette();
  const std::size_t ix = 2 * 256 / 320;
  const std::size_t iy = top * 256 / 200;
  const double corner_alpha = vignette[(iy * 256 + ix) * 4 + 3] / 255.0;
  EXPECT_NEAR(corner_loss / Brightness(plain, 2, top), 0.7 * corner_alpha, 0.05);
}

}  // namespace
}  // namespace Vesk::testing
