// An interactive Shell over a real user folder while other programs and a
// second copy of the game touch it: the folder's lock removed or replaced
// under the run, another program's "settings.json" or "progress.json" in
// place of the game's, and the ".bak" copy over several saves of one run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "card/content/progress.h"
#include "game/shell/folder_claim.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"

namespace Vesk::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kNoWait{0};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a file the way sync tools and most editors do: a new file renamed
// over the old one.
void WriteByRename(const fs::path& path, const std::string& text) {
  const fs::path fresh = path.string() + ".sync-new";
  std::ofstream(fresh, std::ios::binary) << text;
  fs::rename(fresh, path);
}

std::set<std::string> SolvedIn(const std::string& text) {
  tb::Progress progress;
  std::set<std::string> solved;
  if (!tb::ParseProgress(text, progress)) return solved;
  for (const auto& [id, entry] : progress.tickets) {
    if (entry.solved) solved.insert(id);
  }
  return solved;
}

class ShellGuard : public UserFolderTest {
 protected:
  ShellGuard() : UserFolderTest("vesk-guard-") {}
  void Start() { shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, RecordingParts(&journal)); }
  void Solve(std::string_view id) { shell->RecordSolve(SolveRecord{.ticketId = id, .ticks = 120, .lines = 4}); }
  // Frames until the Shell has looked at its lock again.
  void WaitForTheCheck() {
    for (double t = 0; t <= kFolderCheckSeconds + 0.1; t += 0.05) shell->Update(0.05);
  }
  fs::path Lock() const { return folder / kUserFolderLockName; }
};

// The lock file removed while the game runs: the game takes it again within
// its check, and a second copy started after that is refused.
TEST_F(ShellGuard, ARemovedLockFileIsTakenAgainAndTheSecondCopyRefused) {
  FolderClaim claim = ClaimUserFolder(folder, kNoWait);
  ASSERT_TRUE(claim.lock.held());
  Start();
  shell->GuardFolder(&claim);
  Solve("1-01-carrier-check");
  fs::remove(Lock());
  ::testing::internal::CaptureStderr();
  WaitForTheCheck();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ClaimUserFolder(folder, kNoWait).lock.state(), vx::LockState::HeldElsewhere);
  Solve("1-02-loopback");
  EXPECT_FALSE(shell->FolderLost());
  EXPECT_EQ(SolvedIn(ReadAll(folder / "progress.json")),
            (std::set<std::string>{"1-01-carrier-check", "1-02-loopback"}));
}

// A second copy that took the folder before the first looked: the first
// writes nothing more into it (the second's record stands), keeps each save
// in one ".unsaved" copy beside its file, and says so, naming them all.
TEST_F(ShellGuard, ARunWhoseFolderASecondCopyTookKeepsItsSavesBesideTheFiles) {
  FolderClaim claim = ClaimUserFolder(folder, kNoWait);
  Start();
  shell->GuardFolder(&claim);
  Solve("1-01-carrier-check");
  WriteByRename(Lock(), "");
  FolderClaim second = ClaimUserFolder(folder, kNoWait);
  ASSERT_TRUE(second.lock.held());
  tb::Progress theirs;
  theirs.RecordSolve("2-01-framing", 300, 9, 1);
  ASSERT_TRUE(tb::SaveProgress((folder / "progress.json").string(), theirs));
  const std::string second_record = ReadAll(folder / "progress.json");
  const std::string second_settings = ReadAll(folder / "settings.json");

  ::testing::internal::CaptureStderr();
  Solve("1-02-loopback");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string lost =
      "The game is already running in another copy, which owns the folder now: this copy saves files as \".unsaved\" "
      "copies.";
  const std::string how = " Its lock file running.lock was removed or replaced while this copy ran.";
  EXPECT_EQ(shell->toastText(), lost + " Kept so far: progress.json.unsaved." + how);
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_NE(errors.find("files: " + lost + how + "\n"), std::string::npos) << errors;
  EXPECT_TRUE(shell->FolderLost());

  shell->SetFullscreen(false);
  ASSERT_TRUE(shell->SaveFirmware("1-02-loopback", 0, "rx a\ntx a\n"));
  shell->EndPlay();
  EXPECT_EQ(shell->toastText(), lost +
                                    " Kept so far: firmware/1-02-loopback.lc1.unsaved, progress.json.unsaved and "
                                    "settings.json.unsaved." +
                                    how);
  EXPECT_EQ(ReadAll(folder / "progress.json"), second_record);
  EXPECT_EQ(ReadAll(folder / "settings.json"), second_settings);
  EXPECT_FALSE(fs::exists(folder / "firmware" / "1-02-loopback.lc1"));
  EXPECT_FALSE(fs::exists(folder / "progress.json.unsaved.2"));
  EXPECT_EQ(SolvedIn(ReadAll(folder / "progress.json.unsaved")),
            (std::set<std::string>{"1-01-carrier-check", "1-02-loopback"}));
  Settings kept;
  ASSERT_TRUE(ParseSettings(kept, (folder / "settings.json.unsaved").string()));
  EXPECT_FALSE(kept.fullscreen);
  EXPECT_EQ(ReadAll(folder / "firmware" / "1-02-loopback.lc1.unsaved"), "rx a\ntx a\n");
}

// One of the record files as a case: how the game saves it, and a text of it
// as another program would leave it.
struct RecordFile {
  const char* name;
  std::function<void(Shell&)> save;
  const char* others;
  const char* notice_tail;
  // A save of other bytes than `save` wrote, then one of those same bytes again.
  std::function<void(Shell&)> save_other;
  std::function<void(Shell&)> save_same_again;
};

const RecordFile kRecordFiles[] = {
    {"settings.json", [](Shell& shell) { shell.ChangeSettings([](Settings& s) { s.run_speed = 4; }); },
     "{\"settings_version\": 3, \"music_volume\": 0.35}\n", "The game's settings are saved in settings.json.",
     [](Shell& shell) { shell.ChangeSettings([](Settings& s) { s.run_speed = 5; }); },
     [](Shell& shell) { shell.ChangeSettings([](Settings& s) { s.run_speed = 5; }); }},
    {"progress.json", [](Shell& shell) { shell.ChangeProgress([](tb::Progress& p) { p.play_seconds += 60; }); },
     "{\"version\": 1, \"tickets\": {\"1-01-carrier-check\": {\"solved\": true}}}\n",
     "The game's record is saved in progress.json.",
     [](Shell& shell) { shell.ChangeProgress([](tb::Progress& p) { p.play_seconds += 60; }); },
     [](Shell& shell) { shell.Quit(); }},
};

// A file another program wrote since the game read or wrote it (a sync tool,
// a restore, a hand edit) is kept aside before the game's save, numbered as
// damaged files are, and a notice names both files.
TEST_F(ShellGuard, AnotherProgramsVersionIsKeptAsideBeforeTheSave) {
  for (const RecordFile& file : kRecordFiles) {
    SCOPED_TRACE(file.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    Start();
    const fs::path path = folder / file.name;
    file.save(*shell);
    for (const char* kept : {".kept", ".kept.2"}) {
      WriteByRename(path, file.others);
      ::testing::internal::CaptureStderr();
      file.save(*shell);
      const std::string notice = std::string(file.name) + " was changed by another program: that version is kept as " +
                                 file.name + kept + ". " + file.notice_tail;
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "files: " + notice + "\n");
      EXPECT_EQ(shell->toastText(), notice);
      EXPECT_EQ(ReadAll(path.string() + kept), file.others);
      EXPECT_NE(ReadAll(path), file.others);
    }
    // The game's own version is no other program's, nor are its bytes
    // brought back under another inode (a restore, a sync tool's copy).
    shell->ClearFileNotice(FileNotice::SettingsChanged);
    shell->ClearFileNotice(FileNotice::ProgressChanged);
    file.save(*shell);
    WriteByRename(path, ReadAll(path));
    file.save(*shell);
    EXPECT_FALSE(fs::exists(path.string() + ".kept.3"));
    EXPECT_EQ(shell->toastText(), "");
    shell.reset();
  }
}

// Each save of other bytes keeps the version it replaces as the ".bak"; a
// save of the very bytes the game wrote last (a close writes "progress.json"
// twice) leaves the ".bak" as it is instead of copying those bytes into it.
TEST_F(ShellGuard, ASecondSaveOfTheSameBytesKeepsTheBackup) {
  for (const RecordFile& file : kRecordFiles) {
    SCOPED_TRACE(file.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / file.name;
    std::ofstream(path, std::ios::binary) << file.others;
    Start();
    const std::string before = ReadAll(path);
    file.save(*shell);
    EXPECT_EQ(ReadAll(path.string() + ".bak"), before);
    const std::string first = ReadAll(path);
    file.save_other(*shell);
    ASSERT_NE(ReadAll(path), first);
    EXPECT_EQ(ReadAll(path.string() + ".bak"), first);
    const std::string second = ReadAll(path);
    file.save_same_again(*shell);
    EXPECT_EQ(ReadAll(path), second);
    EXPECT_EQ(ReadAll(path.string() + ".bak"), first);
    shell.reset();
  }
}

}  // namespace
}  // namespace Vesk::testing
