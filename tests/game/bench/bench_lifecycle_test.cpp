// The Bench's lifecycle in a Shell without a window: the slot a ticket opens
// with, slot switching, key clicks and autosave, automation runs that keep
// away from the user folder, saving on leave, unknown tickets and a firmware
// folder that cannot be written.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "card/content/file_versions.h"
#include "card/content/player_files.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

constexpr const char* kCoachedStart = "; Read a byte, send it back.\n";

// A diagnostic left on the shared editor by an earlier screen.
std::vector<vx::ui::DiagnosticRange> StaleDiagnostics() {
  vx::ui::DiagnosticRange range;
  range.length = 1;
  range.text = L"old";
  return {range};
}

struct SlotCase {
  bool hasEntry;
  std::int32_t savedSlot;
  std::int32_t hints;
  std::uint32_t expectedSlot;
};

TEST_F(BenchHost, TheProgressEntryGivesTheSlotAndHints) {
  for (const SlotCase& c : {SlotCase{false, 0, 0, 0}, SlotCase{true, 7, 2, 2}, SlotCase{true, -1, 1, 0},
                            SlotCase{true, 1, 0, 1}}) {
    SCOPED_TRACE(c.savedSlot);
    Start();
    if (c.hasEntry) testing::Stage(*shell).progress().tickets[kLoopback] = tb::TicketProgress{.hints = c.hints, .slot = c.savedSlot};
    ASSERT_TRUE(tb::SaveFirmware(shell->userFolder(), kLoopback, 1, "rx a\ntx a\n"));
    Bench& bench = Open(kLoopback);
    EXPECT_EQ(Stage(bench).slot(), c.expectedSlot);
    EXPECT_EQ(Stage(bench).hintsShown(), static_cast<std::uint32_t>(c.hints));
    EXPECT_EQ(Stage(bench).source(), c.expectedSlot == 1 ? "rx a\ntx a\n" : kCoachedStart);
    EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), Stage(bench).source());
    shell.reset();
  }
}

TEST_F(BenchHost, ASlotWithoutAFileOpensWithTheCoachLinesThenTheStarter) {
  constexpr const char* kSign = "1-06-sign-writer";  // a ticket with a starter firmware
  for (const bool solved : {false, true}) {
    SCOPED_TRACE(solved);
    Start();
    // Coaching applies to an unsolved ticket with a coach entry; its first
    // line of nothing but blanks, tabs and carriage returns is where the
    // ghost text goes.
    testing::Stage(*shell).coaching()[kSign].lines = {"; one", " \t\r"};
    if (solved) testing::Stage(*shell).progress().RecordSolve(kSign, 10, 3, 0);
    Bench& bench = Open(kSign);
    const std::string& starter = Stage(bench).mission()->starter;
    ASSERT_FALSE(starter.empty());
    EXPECT_EQ(Stage(bench).source(), solved ? starter : "; one\n \t\r\n" + starter);
    if (!solved) {
      EXPECT_EQ(Stage(bench).ghostLine(), 2);
    }
    shell.reset();
  }
}

TEST_F(BenchHost, EnteringHooksTheEditorAndNamesTheTicket) {
  Start();
  // What the shared editor kept from the screen before: diagnostics, and a vi
  // state in Insert mode with a key pending.
  vx::ui::CodeEditor& editor = *shell->editor();
  editor.SetDiagnostics(StaleDiagnostics());
  editor.SetViMode(true);
  editor.viState.mode = static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert);
  editor.viState.pendingKeys = {'d'};
  Bench& bench = Open(kLoopback);
  // Set up for the card's language: its tokens, eight-column tabs and the
  // Bench's own gutter in place of the editor's line numbers.
  EXPECT_TRUE(editor.tokenizer);
  EXPECT_EQ(editor.tabWidth, 8);
  EXPECT_EQ(editor.showLineNumbers, 0);
  EXPECT_TRUE(editor.diagnostics.empty());
  EXPECT_EQ(editor.viEnabled, 1);
  EXPECT_EQ(editor.viState.mode, static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Normal));
  EXPECT_TRUE(editor.viState.pendingKeys.empty());
  // The panels' focus waits on Run.
  EXPECT_EQ(Stage(bench).form().focusedId, 3u);
  EXPECT_EQ(Stage(bench).savedFocus(), 3u);
  EXPECT_EQ(Stage(bench).testStatus(), std::vector<TestStatus>(Stage(bench).mission()->tests.size(), TestStatus::NotRun));
  EXPECT_EQ(shell->presence(), "Shift 1: " + Stage(bench).mission()->title);
  EXPECT_EQ(Stage(bench).message(), "Assembled: 0 errors, 0 lines.");
  EXPECT_EQ(Stage(bench).ghostLine(), 2);  // the empty line after the coaching comment
  EXPECT_EQ(Stage(bench).ghostText(), "rx a");
  ASSERT_TRUE(shell->editor()->onTextChanged);
  shell->editor()->onTextChanged(L"rx a\ntx a\n");
  EXPECT_EQ(Stage(bench).source(), "rx a\ntx a\n");
  EXPECT_EQ(Stage(bench).message(), "Assembled: 0 errors, 2 lines.");
  shell->editor()->onGutterClick(2);
  EXPECT_EQ(Stage(bench).breakpoints(), std::set<std::int32_t>{2});
}

// Coming back to the same ticket leaves the editor's text as it was, so only
// the Bench's own reset ends a vi state left in Insert mode with a key pending.
TEST_F(BenchHost, EnteringTheSameTicketAgainResetsTheViState) {
  Start();
  testing::Stage(*shell).settings().vi_keys = true;
  shell->SetViKeys();
  Open(kLoopback);
  vx::ui::CodeEditor& editor = *shell->editor();
  const std::wstring text = editor.text;
  editor.viState.mode = static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert);
  editor.viState.pendingKeys = {'d'};
  Open(kLoopback);
  ASSERT_EQ(editor.text, text);
  EXPECT_EQ(editor.viState.mode, static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Normal));
  EXPECT_TRUE(editor.viState.pendingKeys.empty());
}

TEST_F(BenchHost, AnAssemblyErrorIsShownOnItsLine) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText("rx a\nfly a\n");
  EXPECT_TRUE(Stage(bench).messageIsFailure());
  EXPECT_EQ(Stage(bench).message().rfind("Line 2: ", 0), 0u) << Stage(bench).message();
  ASSERT_FALSE(shell->editor()->lineAnnotations.empty());
  EXPECT_EQ(shell->editor()->lineAnnotations[0].line, 2);
  EXPECT_EQ(shell->editor()->lineAnnotations[0].severity, vx::ui::kAnnotationError);
  // A full ROM names no columns of its own; its mark still covers one.
  bench.SetEditorText("nop\nnop\nnop\nnop\nnop\n");
  ASSERT_TRUE(Stage(bench).messageIsFailure());
  ASSERT_EQ(shell->editor()->lineAnnotations.size(), 1u);
  EXPECT_EQ(shell->editor()->lineAnnotations[0].line, 5);
  EXPECT_EQ(shell->editor()->lineAnnotations[0].length, 1);
}

TEST_F(BenchHost, SwitchingToTheSameOrAMissingSlotDoesNothing) {
  Start();
  Bench& bench = Open(kLoopback);
  Heard();
  Stage(bench).message() = "kept";
  bench.SwitchFirmwareSlot(0);
  bench.SwitchFirmwareSlot(3);
  EXPECT_EQ(Stage(bench).slot(), 0u);
  EXPECT_EQ(Stage(bench).message(), "kept");
  EXPECT_TRUE(Heard().empty());
}

TEST_F(BenchHost, SwitchingSavesTheSlotLeftAndOpensTheOther) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText("rx a\n");
  bench.ToggleBreakpoint(1);
  bench.StartRun();
  ASSERT_NE(Stage(bench).session(), nullptr);
  shell->editor()->SetDiagnostics(StaleDiagnostics());
  Heard();
  bench.SwitchFirmwareSlot(1);
  EXPECT_TRUE(shell->editor()->diagnostics.empty());
  EXPECT_EQ(Stage(bench).session(), nullptr);
  EXPECT_FALSE(Stage(bench).running());
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a\n");
  EXPECT_EQ(Stage(bench).slot(), 1u);
  EXPECT_EQ(Stage(bench).source(), kCoachedStart);
  EXPECT_FALSE(Stage(bench).dirty());
  EXPECT_TRUE(Stage(bench).breakpoints().empty());
  EXPECT_EQ(testing::Stage(*shell).progress().tickets[kLoopback].slot, 1);
  EXPECT_EQ(Stage(bench).message(), "Firmware slot 2.");
  EXPECT_FALSE(Stage(bench).messageIsFailure());
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Change, 1.0f}}));
}

TEST_F(BenchHost, KeystrokesClickOnceAndSaveOnce) {
  Start();
  Bench& bench = Open(kLoopback);
  Run(0.1);
  Heard();
  Stage(bench).OnEditorTextChanged("r");
  Run(0.02);
  Stage(bench).OnEditorTextChanged("rx");
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Key, 0.8f}}));
  Run(0.7);
  EXPECT_FALSE(std::filesystem::exists(Firmware("1-02-loopback.lc1")));
  Run(0.11);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx");
  EXPECT_FALSE(Stage(bench).dirty());
  const tb::FileVersion saved = tb::VersionAt(Firmware("1-02-loopback.lc1").string());
  Run(2.0);
  // No second write: the same file stands, untouched.
  EXPECT_EQ(tb::VersionAt(Firmware("1-02-loopback.lc1").string()), saved);
  // An unchanged text is no edit: no click, nothing dirty.
  Stage(bench).OnEditorTextChanged("rx");
  EXPECT_FALSE(Stage(bench).dirty());
  EXPECT_TRUE(Heard().empty());
  // With key clicks off an edit is silent; it clears the editor's diagnostics.
  testing::Stage(*shell).settings().key_clicks = false;
  shell->editor()->SetDiagnostics(StaleDiagnostics());
  Stage(bench).OnEditorTextChanged("rx a");
  EXPECT_TRUE(Stage(bench).dirty());
  EXPECT_TRUE(Heard().empty());
  EXPECT_TRUE(shell->editor()->diagnostics.empty());
  // The save comes on the frame that reaches the delay, and records the
  // slot in the ticket's progress entry.
  testing::Stage(*shell).progress().tickets.erase(kLoopback);
  bench.Update(kAutosaveDelay);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a");
  ASSERT_EQ(testing::Stage(*shell).progress().tickets.count(kLoopback), 1u);
  EXPECT_EQ(testing::Stage(*shell).progress().tickets[kLoopback].slot, 0);
}

TEST_F(BenchHost, ALongFirmwareFileLoadsWholeAndAnEditKeepsItsTail) {
  // Far longer than any ROM holds: every line of it reaches the editor, and
  // the autosave after an edit writes it all back.
  const std::string line = "; a comment line that no ROM needs\n";
  std::string text = "rx a\ntx a\n";
  while (text.size() <= 100000) text += line;
  text += "; the last line\n";
  Start();
  ASSERT_TRUE(tb::SaveFirmware(shell->userFolder(), kLoopback, 0, text));
  Bench& bench = Open(kLoopback);
  EXPECT_EQ(Stage(bench).source(), text);
  EXPECT_EQ(shell->toastText(), "");
  Stage(bench).OnEditorTextChanged(text + "halt\n");
  Run(1.0);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), text + "halt\n");
}

// A firmware file over the read cap (20 MB) once opened as an empty editor and
// was gone two autosaves later: now it is kept aside, said so, and the backup
// copy is edited in its place.
TEST_F(BenchHost, AFirmwareFileOverTheReadCapIsKeptAsideAndTheBackupLoaded) {
  Start();
  const std::filesystem::path big = Firmware("1-02-loopback.lc1");
  std::filesystem::create_directories(big.parent_path());
  { std::ofstream(big) << "rx a\n"; }
  std::filesystem::resize_file(big, 20u << 20);
  { std::ofstream(Firmware("1-02-loopback.lc1.bak")) << kEcho; }
  ::testing::internal::CaptureStderr();
  Bench& bench = Open(kLoopback);
  const std::string notice =
      "1-02-loopback.lc1 is over 16 MB: kept as 1-02-loopback.lc1.unreadable. Its backup copy is loaded.";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "firmware: " + notice + "\n");
  EXPECT_EQ(shell->toastText(), notice);
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_EQ(Stage(bench).source(), kEcho);
  for (const char* text : {"rx a\ntx a\nhalt\n", "rx b\ntx b\n"}) {
    Stage(bench).OnEditorTextChanged(text);
    Run(1.0);
  }
  EXPECT_EQ(ReadFile(big), "rx b\ntx b\n");
  EXPECT_EQ(std::filesystem::file_size(Firmware("1-02-loopback.lc1.unreadable")), 20u << 20);
}

// Writes a firmware file as another program would: a new file renamed over
// it.
void WriteOutside(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path fresh = path.string() + ".editor-new";
  std::ofstream(fresh, std::ios::binary) << text;
  std::filesystem::rename(fresh, path);
}

// The player edits the open slot's file in another editor and has not typed
// on the Bench since: within the Bench's look at the file its text becomes
// the editor's, with a notice, and is not saved over; undo brings back the
// text the Bench showed.
TEST_F(BenchHost, AFirmwareFileChangedOutsideIsLoadedWhenThePlayerHasNotTyped) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText("rx a\n");
  Run(1.0);
  const std::filesystem::path file = Firmware("1-02-loopback.lc1");
  ASSERT_EQ(ReadFile(file), "rx a\n");
  WriteOutside(file, kEcho);
  ::testing::internal::CaptureStderr();
  Run(kFolderCheckSeconds + 0.1);
  const std::string notice =
      "1-02-loopback.lc1 was changed by another program: the Bench shows that version now. Undo brings back the text "
      "it showed.";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "files: " + notice + "\n");
  EXPECT_EQ(shell->toastText(), notice);
  EXPECT_EQ(Stage(bench).source(), kEcho);
  EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), kEcho);
  EXPECT_FALSE(Stage(bench).dirty());
  // The coach builds its next text on that version too.
  Stage(bench).ghostLine() = 1;
  EXPECT_EQ(Stage(bench).ComposeWithGhostLine("; here\n"), "; here\ntx a\n");
  Run(2.0);
  EXPECT_EQ(ReadFile(file), kEcho);
  EXPECT_FALSE(std::filesystem::exists(Firmware("1-02-loopback.lc1.kept")));
  shell->editor()->Undo();
  EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), "rx a\n");
}

// Saves of one run keep the version from before the run as the ".bak" copy.
// A file changed while the player was typing: the autosave keeps the other
// version aside and says so, then saves the Bench's text.
TEST_F(BenchHost, AFirmwareFileChangedWhileThePlayerTypesIsKeptAsideAtTheAutosave) {
  const std::filesystem::path file = Firmware("1-02-loopback.lc1");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "; before this run\n";
  Start();
  Bench& bench = Open(kLoopback);
  for (const char* text : {"rx a\n", "rx a\ntx a\n"}) {
    bench.SetEditorText(text);
    Run(1.0);
  }
  EXPECT_EQ(ReadFile(file), "rx a\ntx a\n");
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1.bak")), "rx a\n");

  const std::string theirs = "; from my own editor\nrx a\ntx a\n";
  bench.SetEditorText("rx b\ntx b\n");
  Run(0.3);
  WriteOutside(file, theirs);
  ::testing::internal::CaptureStderr();
  Run(0.6);
  const std::string notice =
      "1-02-loopback.lc1 was changed by another program: that version is kept as 1-02-loopback.lc1.kept. The Bench's "
      "text is saved in 1-02-loopback.lc1.";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "files: " + notice + "\n");
  EXPECT_EQ(shell->toastText(), notice);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1.kept")), theirs);
  EXPECT_EQ(ReadFile(file), "rx b\ntx b\n");
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1.bak")), "rx a\n");
}

TEST_F(BenchHost, AnAutomationRunReadsAndWritesNothing) {
  ASSERT_TRUE(tb::SaveFirmware(folder.string(), kLoopback, 0, "halt\n"));
  Start(RunKind::Automation);
  // Not even a file in the run's own scratch folder is read.
  const std::filesystem::path scratch = shell->userFolder();
  ASSERT_TRUE(tb::SaveFirmware(scratch.string(), kLoopback, 0, "halt\n"));
  Bench& bench = Open(kLoopback);
  std::filesystem::remove_all(scratch);
  EXPECT_EQ(Stage(bench).source(), kCoachedStart);
  bench.SetEditorText("rx a\n");
  Run(1.0);
  bench.SwitchFirmwareSlot(2);
  EXPECT_EQ(Stage(bench).source(), kCoachedStart);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "halt\n");
  EXPECT_FALSE(std::filesystem::exists(Firmware("1-02-loopback.3.lc1")));
}

// A screen that reads the firmware file when it enters.
class FileReadingScreen : public RecordingScreen {
 public:
  FileReadingScreen(Shell* shell, std::vector<std::string>* journal, std::filesystem::path path)
      : RecordingScreen(shell, journal, "next"), path_(std::move(path)) {}
  void Enter() override { seen = ReadFile(path_); }
  std::string seen;

 private:
  std::filesystem::path path_;
};

TEST_F(BenchHost, LeavingWritesUnsavedEditsBeforeTheNextScreenEnters) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText("rx a\nfly a\n");  // an error annotated on line 2
  // A run's marks and an editor's diagnostics, as the Bench leaves them.
  vx::ui::CodeEditor& editor = *shell->editor();
  ASSERT_FALSE(editor.lineAnnotations.empty());
  editor.SetCurrentLine(2);
  editor.SetMarkedLines({2});
  editor.SetDiagnostics(StaleDiagnostics());
  auto next = std::make_unique<FileReadingScreen>(shell.get(), &journal, Firmware("1-02-loopback.lc1"));
  FileReadingScreen* seen = next.get();
  shell->SetScreen(std::move(next));
  shell->Update(0);
  EXPECT_EQ(seen->seen, "rx a\nfly a\n");
  EXPECT_FALSE(editor.onTextChanged);
  EXPECT_FALSE(editor.onKeyFilter);
  EXPECT_FALSE(editor.onGutterClick);
  EXPECT_EQ(editor.currentLine, 0);
  EXPECT_TRUE(editor.markedLines.empty());
  EXPECT_TRUE(editor.lineAnnotations.empty());
  EXPECT_TRUE(editor.diagnostics.empty());
}

TEST_F(BenchHost, AnUnknownTicketDoesNothing) {
  Start();
  shell->SetPresence("before");
  Bench& bench = Open("9-99-nowhere");
  EXPECT_EQ(Stage(bench).mission(), nullptr);
  Stage(bench).OnEditorTextChanged("rx a");
  bench.SwitchFirmwareSlot(1);
  Run(1.0);
  EXPECT_EQ(Stage(bench).clock(), 0.0);
  shell->SetScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "next"));
  shell->Update(0);
  EXPECT_EQ(shell->presence(), "before");
  EXPECT_FALSE(std::filesystem::exists(folder / "firmware"));
}

TEST_F(BenchHost, AFailedAutosaveKeepsTheSourceAndTriesAgainLater) {
  Start();
  Bench& bench = Open(kLoopback);
  // A file where the firmware folder belongs: every write fails.
  ASSERT_TRUE(tb::WriteFileAtomically((folder / "firmware").string(), "in the way"));
  bench.SetEditorText("rx a\n");
  Run(0.81);
  EXPECT_TRUE(Stage(bench).dirty());
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_EQ(shell->toastText(), "Firmware could not be saved: firmware is a file, not a folder.");
  shell->ClearToast();
  Run(4.9);
  EXPECT_EQ(shell->toastText(), "");
  Run(0.2);
  EXPECT_NE(shell->toastText(), "");
  // A slot switch would lose the unsaved text: the Bench stays on its slot.
  bench.SwitchFirmwareSlot(1);
  EXPECT_EQ(Stage(bench).slot(), 0u);
  EXPECT_EQ(Stage(bench).source(), "rx a\n");
  std::filesystem::remove(folder / "firmware");
  std::filesystem::remove(folder / "firmware.bak");
  Run(5.1);
  EXPECT_FALSE(Stage(bench).dirty());
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a\n");
}

TEST_F(BenchHost, TheEditorTakesTheTextAreaOnceItHasACell) {
  Start();
  Bench& bench = Open(kLoopback);
  for (const CellRect text : {CellRect{4, 3, 0, 5}, CellRect{4, 3, 5, 0}, CellRect{4, 3, 1, 1}, CellRect{4, 3, 30, 8}}) {
    SCOPED_TRACE(text.width * 100 + text.height);
    Stage(bench).textRect() = text;
    const vx::Rect rect = bench.EditorRect();
    if (text.width < 1 || text.height < 1) {
      EXPECT_EQ(rect.width, 0.0f);
      EXPECT_EQ(rect.height, 0.0f);
    } else {
      const vx::Rect cells = shell->mainGrid().CellRectToPixels(text);
      EXPECT_EQ(rect.x, cells.x);
      EXPECT_EQ(rect.y, cells.y);
      EXPECT_EQ(rect.width, cells.width);
      EXPECT_EQ(rect.height, cells.height);
    }
  }
}

TEST_F(BenchHost, TheMusicCueFollowsCelebrationRunsAndVerifies) {
  Start();
  Bench& bench = Open(kLoopback);
  EXPECT_EQ(bench.MusicCue(), Cue::BenchIdle);
  bench.SetEditorText("rx a\ntx a\n");
  bench.StartRun();
  ASSERT_TRUE(Stage(bench).running());
  EXPECT_EQ(bench.MusicCue(), Cue::BenchRunning);
  bench.StopRun();
  EXPECT_EQ(bench.MusicCue(), Cue::BenchIdle);
  Stage(bench).verifying() = true;
  EXPECT_EQ(bench.MusicCue(), Cue::BenchRunning);
  Stage(bench).celebrateUntil() = shell->clock() + 8.0;
  EXPECT_EQ(bench.MusicCue(), Cue::Celebration);
  Stage(bench).verifying() = false;
  // The other tickets leave the music alone; the last one asks for its own.
  std::atomic<std::int32_t>& requested = shell->soundtrack().player->requested;
  EXPECT_EQ(requested.load(), -1);
  Open("7-06-last-call");
  ASSERT_GE(requested.load(), 0);
  EXPECT_EQ(Soundtrack::TrackName(requested.load()), "finale");
}

}  // namespace
}  // namespace Vesk::testing
