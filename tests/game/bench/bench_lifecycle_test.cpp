// The Bench's lifecycle in a Shell without a window: the slot a ticket opens
// with, slot switching, key clicks and autosave, automation runs that keep
// away from the user folder, saving on leave, unknown tickets and a firmware
// folder that cannot be written.
#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf.h"
#include "card/content/player_files.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

constexpr const char* kCoachedStart = "; Read a byte, send it back.\n";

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

TEST_F(BenchHost, EnteringHooksTheEditorAndNamesTheTicket) {
  Start();
  Bench& bench = Open(kLoopback);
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

TEST_F(BenchHost, AnAssemblyErrorIsShownOnItsLine) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText("rx a\nfly a\n");
  EXPECT_TRUE(Stage(bench).messageIsFailure());
  EXPECT_EQ(Stage(bench).message().rfind("Line 2: ", 0), 0u) << Stage(bench).message();
  ASSERT_FALSE(shell->editor()->lineAnnotations.empty());
  EXPECT_EQ(shell->editor()->lineAnnotations[0].line, 2);
  EXPECT_EQ(shell->editor()->lineAnnotations[0].severity, vx::ui::kAnnotationError);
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
  Heard();
  bench.SwitchFirmwareSlot(1);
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
  Run(2.0);
  // A second write would have kept the first file as a backup.
  EXPECT_FALSE(std::filesystem::exists(Firmware("1-02-loopback.lc1.bak")));
  // An unchanged text is no edit: no click, nothing dirty.
  Stage(bench).OnEditorTextChanged("rx");
  EXPECT_FALSE(Stage(bench).dirty());
  EXPECT_TRUE(Heard().empty());
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(BenchHost, AHugeFirmwareFileLoadsItsFirstPartAndStaysUntilSaved) {
  const std::string line = "; a comment line that no ROM needs\n";
  std::string head = "rx a\ntx a\n";
  while (head.size() + line.size() <= kMaxFirmwareLoadBytes) head += line;
  struct Case {
    std::string text;
    std::string loaded;
  };
  const Case cases[] = {
      {head, head},  // within the bound: all of it
      {head + line + line, head},
      {"rx a ; " + std::string(kMaxFirmwareLoadBytes, 'x'), "rx a ; " + std::string(kMaxFirmwareLoadBytes - 7, 'x')},
      // Without a line feed the cut keeps whole UTF-8 sequences.
      {"rx a ; " + Repeat("\xC3\xA9", kMaxFirmwareLoadBytes / 2), "rx a ; " + Repeat("\xC3\xA9", (kMaxFirmwareLoadBytes - 8) / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    Start();
    ASSERT_TRUE(tb::SaveFirmware(shell->userFolder(), kLoopback, 0, c.text));
    Bench& bench = Open(kLoopback);
    EXPECT_EQ(Stage(bench).source(), c.loaded);
    EXPECT_EQ(shell->toastText(), c.loaded.size() < c.text.size() ? kFirmwareCutToast : "");
    Run(2.0);
    EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), c.text);
    Stage(bench).OnEditorTextChanged(c.loaded + "halt\n");
    Run(1.0);
    EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), c.loaded + "halt\n");
    shell.reset();
  }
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

TEST_F(BenchHost, AnAutomationRunReadsAndWritesNothing) {
  ASSERT_TRUE(tb::SaveFirmware(folder.string(), kLoopback, 0, "halt\n"));
  Start(RunKind::Automation);
  Bench& bench = Open(kLoopback);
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
  bench.SetEditorText("rx a\ntx a\n");
  auto next = std::make_unique<FileReadingScreen>(shell.get(), &journal, Firmware("1-02-loopback.lc1"));
  FileReadingScreen* seen = next.get();
  shell->SetScreen(std::move(next));
  shell->Update(0);
  EXPECT_EQ(seen->seen, "rx a\ntx a\n");
  EXPECT_FALSE(shell->editor()->onTextChanged);
  EXPECT_FALSE(shell->editor()->onGutterClick);
}

TEST_F(BenchHost, AnUnknownTicketDoesNothing) {
  Start();
  shell->SetPresence("before");
  Bench& bench = Open("9-99-nowhere");
  EXPECT_EQ(Stage(bench).mission(), nullptr);
  Stage(bench).OnEditorTextChanged("rx a");
  bench.SwitchFirmwareSlot(1);
  Run(1.0);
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

TEST_F(BenchHost, TheMusicCueFollowsCelebrationRunsAndVerifies) {
  Start();
  Bench& bench = Open(kLoopback);
  EXPECT_EQ(bench.MusicCue(), Cue::BenchIdle);
  Stage(bench).verifying() = true;
  EXPECT_EQ(bench.MusicCue(), Cue::BenchRunning);
  Stage(bench).celebrateUntil() = shell->clock() + 8.0;
  EXPECT_EQ(bench.MusicCue(), Cue::Celebration);
  Stage(bench).verifying() = false;
}

}  // namespace
}  // namespace Vesk::testing
