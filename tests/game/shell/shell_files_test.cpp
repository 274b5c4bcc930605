// An interactive Shell in a temporary user folder, with the fake audio
// engine: settings written at start, progress saves and their failures, the
// kept copy of an unreadable progress file, play time, the vi-keys page,
// achievements and muting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "card/content/content_files.h"
#include "card/content/progress.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/shell/vi_keys_page.h"
#include "platform/win32/shell.h"
#include "platform/xaudio2/fake_engine.h"
#include "tests/card/content/file_size_limit.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/window/window.h"

namespace Vesk::testing {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ShellFiles : public UserFolderTest {
 protected:
  ShellFiles() : UserFolderTest("vesk-shell-") {}
  void Start() { shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, RecordingParts(&journal)); }
};

TEST_F(ShellFiles, AFirstRunWritesTheDefaultSettingsWithTheModernLook) {
  Start();
  EXPECT_EQ(shell->userFolder(), folder.string());
  Settings expected;
  expected.look = Look::Modern;
  EXPECT_EQ(ReadAll(folder / "settings.json"), SettingsFileText(expected));
  EXPECT_EQ(shell->settings().look, Look::Modern);
}

// The loaded settings take effect as the Shell starts: the levels reach the
// mix, the motion setting the toolkit, the vi keys the editor and the binder.
TEST_F(ShellFiles, TheLoadedSettingsTakeEffectAtStart) {
  std::ofstream(folder / "settings.json") << R"({"settings_version": 3, "effects_volume": 0.2, "music_on": false,
      "line_volume": 0.3, "motion": false, "vi_keys": true})";
  const vx::ui::Motion before = vx::ui::MotionMode();
  vx::ui::SetMotionMode(vx::ui::Motion::On);
  Start();
  const Soundtrack& sound = shell->soundtrack();
  EXPECT_EQ(sound.effectsVolume.load(), 0.2f);
  EXPECT_FALSE(sound.musicOn.load());
  EXPECT_EQ(sound.lineVolume.load(), 0.3f);
  EXPECT_EQ(vx::ui::MotionMode(), vx::ui::Motion::Off);
  EXPECT_NE(shell->editor()->viEnabled, 0);
  EXPECT_EQ(shell->campaign().pages.back().id, kViKeysPageId);
  vx::ui::SetMotionMode(before);
}

TEST_F(ShellFiles, PlayTimeIsAddedAndSavedOncePerMinute) {
  Start();
  for (int i = 0; i < 599; ++i) shell->Update(0.1);
  EXPECT_EQ(shell->progress().play_seconds, 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "progress.json"));
  for (int i = 0; i < 2; ++i) shell->Update(0.5);  // clamped to 0.1 each
  EXPECT_EQ(shell->progress().play_seconds, 60u);
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_EQ(saved.play_seconds, 60u);
}

TEST_F(ShellFiles, AnExactMinuteOfPlayIsCounted) {
  Start();
  for (int i = 0; i < 960; ++i) shell->Update(0.0625);  // 60 s exactly
  EXPECT_EQ(shell->progress().play_seconds, 60u);
}

// A player's run hands them over every frame; a self-test or capture run
// never does.
TEST_F(ShellFiles, EachFrameHandsTheUnlockedAchievementsToThePlatform) {
  for (const auto& [kind, handovers] : {std::pair{RunKind::Interactive, 1}, std::pair{RunKind::Automation, 0}}) {
    ShellParts parts = RecordingParts(&journal);
    std::set<std::string, std::less<>> synced;
    int calls = 0;
    parts.platformSyncAchievements = [&](const std::set<std::string, std::less<>>& ids) {
      synced = ids;
      ++calls;
    };
    shell = std::make_shared<Shell>(nullptr, kind, parts);
    shell->UnlockAchievement("FIRST_SHIP");
    shell->Update(0.016);
    EXPECT_EQ(calls, handovers) << (kind == RunKind::Interactive ? "a player's run" : "an automation run");
    if (handovers > 0) {
      EXPECT_EQ(synced, (std::set<std::string, std::less<>>{"FIRST_SHIP"}));
    }
    shell.reset();
  }
}

// Quitting (Alt+F4, a termination signal) saves the seconds played since the
// last whole minute as well.
TEST_F(ShellFiles, QuittingSavesThePlayTimeNotYetCounted) {
  Start();
  for (int i = 0; i < 725; ++i) shell->Update(0.1);
  shell->Quit();
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_EQ(saved.play_seconds, 72u);
}

TEST_F(ShellFiles, OpeningABenchSavesItsTicketAsTheCurrentOne) {
  Start();
  shell->OpenBench("1-02-loopback");
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_EQ(saved.current, "1-02-loopback");
}

TEST_F(ShellFiles, AFailedSaveToastsTheReasonAsAnAlert) {
  Start();
  // A user folder that is a file: nothing can be written below it.
  const auto blocker = folder / "blocked";
  std::ofstream(blocker) << "x";
  testing::Stage(*shell).userFolder() = blocker.string();
  shell->SaveProgress();
  const std::string prefix = "Progress could not be saved: ";
  ASSERT_EQ(shell->toastText().rfind(prefix, 0), 0u) << shell->toastText();
  EXPECT_GT(shell->toastText().size(), prefix.size()) << "the reason follows";
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
}

// A folder where "settings.json" should be: every write of the settings
// fails, at start and on each later save, and each failure is told. Once the
// way is clear the next save writes the record with the values it kept.
TEST_F(ShellFiles, AFailedSettingsSaveToastsTheReasonAsAnAlertAndTheNextSaveTriesAgain) {
  const auto target = folder / "settings.json";
  std::filesystem::create_directory(target);
  const std::string prefix = "Settings could not be saved: ";
  auto expect_failure_toast = [&](const char* when) {
    ASSERT_EQ(shell->toastText().rfind(prefix, 0), 0u) << when << ": " << shell->toastText();
    EXPECT_GT(shell->toastText().size(), prefix.size()) << when << ": the reason follows";
    EXPECT_EQ(shell->toastKind(), ToastKind::Alert) << when;
  };
  Start();
  expect_failure_toast("at start");
  shell->ClearToast();
  shell->ChangeSettings([](Settings& settings) { settings.run_speed = 4; });
  expect_failure_toast("on a change");
  shell->ClearToast();
  shell->SetFullscreen(false);
  expect_failure_toast("on the fullscreen switch");

  std::filesystem::remove(target);
  shell->ClearToast();
  shell->SaveSettings();
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_EQ(ReadAll(target), SettingsFileText(shell->settings()));
  EXPECT_EQ(shell->settings().run_speed, 4);
  EXPECT_FALSE(shell->settings().fullscreen);
}

TEST_F(ShellFiles, AnUnreadableProgressFileIsKeptBeforeAnySave) {
  const std::string damaged = "{\"tickets\": [broken";
  std::ofstream(folder / "progress.json", std::ios::binary) << damaged;
  std::ofstream(folder / "progress.json.bak", std::ios::binary) << "also broken";
  ::testing::internal::CaptureStderr();
  Start();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("progress: progress.json could not be read; kept as progress.json.unreadable\n"),
            std::string::npos);
  EXPECT_EQ(ReadAll(folder / "progress.json.unreadable"), damaged);
  shell->SaveProgress();
  EXPECT_EQ(ReadAll(folder / "progress.json.unreadable"), damaged);
  EXPECT_EQ(shell->progress().play_seconds, 0u);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

vx::ui::KeyEvent Escape() { return vx::ui::KeyEvent{.virtual_key = Vk::Escape}; }

// A data folder that cannot be made (a file stands where a folder should):
// the run goes on without saving, says so until the player dismisses it, and
// the status line keeps a marker. Nothing is written anywhere, least of all
// in the working directory.
TEST_F(ShellFiles, AnUnwritableDataFolderTurnsSavingOffAndWritesNothingElsewhere) {
  std::ofstream(folder / "blocker") << "x";
  const std::filesystem::path data = folder / "blocker" / "data";
  ::setenv("TAVRINVESK DEMO_DATA_DIR", data.c_str(), 1);
  const std::filesystem::path work = folder / "work";
  std::filesystem::create_directory(work);
  const std::filesystem::path started_in = std::filesystem::current_path();
  std::filesystem::current_path(work);

  Start();
  EXPECT_FALSE(shell->KeepsFiles());
  const std::string prefix = "Saving is off: cannot make " + data.string() + ": ";
  EXPECT_EQ(shell->toastText().rfind(prefix, 0), 0u) << shell->toastText();
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  shell->RecordSolve({.ticketId = "1-01-carrier-check", .ticks = 90, .lines = 6});
  shell->ChangeSettings([](Settings& settings) { settings.run_speed = 4; });
  EXPECT_FALSE(shell->SaveFirmware("1-01-carrier-check", 0, "tx $41\n"));
  std::string text;
  EXPECT_FALSE(shell->LoadFirmware("1-01-carrier-check", 0, text));
  for (int i = 0; i < 100; ++i) shell->Update(0.1);
  EXPECT_EQ(shell->toastText().rfind(prefix, 0), 0u) << "the notice stays: " << shell->toastText();
  EXPECT_TRUE(shell->HandleGlobalKey(Escape()));
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_EQ(testing::Stage(*shell).statusMessage(), kSavingOffMarker);
  shell->Quit();
  shell.reset();

  std::filesystem::current_path(started_in);
  EXPECT_EQ(Names(work), std::vector<std::string>{});
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"blocker", "work"}));
}

// A failed save stands until the next save of its kind succeeds (a good save
// of another kind leaves it up): a shorter toast gives way to it again, and
// Esc takes it down.
TEST_F(ShellFiles, AFailedSaveStandsUntilTheNextSaveSucceeds) {
  Start();
  const std::filesystem::path firmware = folder / "firmware" / "1-01-carrier-check.lc1";
  std::filesystem::create_directories(firmware);  // a folder where the file should be
  const auto blocked_progress = folder / "progress.json";
  std::filesystem::create_directories(blocked_progress);

  const struct {
    const char* name;
    std::function<bool()> save;
    std::filesystem::path blocker;
    std::string prefix;
  } saves[] = {
      {"firmware", [&] { return shell->SaveFirmware("1-01-carrier-check", 0, "tx $41\n"); }, firmware,
       "Firmware could not be saved: 1-01-carrier-check.lc1 is a folder, not a file."},
      {"progress",
       [&] {
         shell->SaveProgress();
         return std::filesystem::is_regular_file(blocked_progress);
       },
       blocked_progress, "Progress could not be saved: progress.json is a folder, not a file."},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    EXPECT_FALSE(save.save());
    EXPECT_EQ(shell->toastText().rfind(save.prefix, 0), 0u) << shell->toastText();
    for (int i = 0; i < 50; ++i) shell->Update(0.1);
    EXPECT_EQ(shell->toastText().rfind(save.prefix, 0), 0u) << "still shown: " << shell->toastText();
    shell->Toast("Achievement: First Ship", ToastKind::Notice);
    for (int i = 0; i < 50; ++i) shell->Update(0.1);
    EXPECT_EQ(shell->toastText().rfind(save.prefix, 0), 0u) << "back after a toast: " << shell->toastText();
    EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
    shell->SaveSettings();
    EXPECT_EQ(shell->toastText().rfind(save.prefix, 0), 0u) << "a good save of another kind: " << shell->toastText();

    std::filesystem::remove(save.blocker);
    EXPECT_TRUE(save.save());
    EXPECT_EQ(shell->toastText(), "");
  }

  // Dismissed, a notice stays down while the same failure repeats.
  std::filesystem::remove(firmware);
  std::filesystem::create_directories(firmware);
  EXPECT_FALSE(shell->SaveFirmware("1-01-carrier-check", 0, "tx $42\n"));
  EXPECT_TRUE(shell->HandleGlobalKey(Escape()));
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_FALSE(shell->SaveFirmware("1-01-carrier-check", 0, "tx $42\n"));
  EXPECT_EQ(shell->toastText(), "");
}

// A failed save says why in words, with the file's name alone, on the status
// line and once on standard error, however often the save is tried again.
TEST_F(ShellFiles, AFailedSaveSaysWhyOnScreenAndOnceOnStandardError) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const fs::path& user)> block;
    std::function<void(Shell& shell)> save;
    std::string line;
  } cases[] = {
      {"a folder in the way of the settings",
       [](const fs::path& user) {
         fs::remove(user / "settings.json");
         fs::create_directory(user / "settings.json");
       },
       [](Shell& shell) { shell.SaveSettings(); },
       "Settings could not be saved: settings.json is a folder, not a file."},
      {"a FIFO in the way of the progress",
       [](const fs::path& user) { ASSERT_EQ(::mkfifo((user / "progress.json").c_str(), 0600), 0); },
       [](Shell& shell) { shell.SaveProgress(); }, "Progress could not be saved: progress.json is a FIFO, not a file."},
      {"a FIFO at the progress file's temporary",
       [](const fs::path& user) {
         ASSERT_EQ(::mkfifo(vx::WriterTemporary(user / "progress.json").c_str(), 0600), 0);
       },
       [](Shell& shell) { shell.SaveProgress(); },
       "Progress could not be saved: " + vx::WriterTemporary("progress.json").string() +
           " is a FIFO, not a file."},
      {"a dangling link in the way of the firmware",
       [](const fs::path& user) {
         fs::create_directory(user / "firmware");
         fs::create_symlink(user / "nowhere", user / "firmware" / "1-01-carrier-check.lc1");
       },
       [](Shell& shell) { shell.SaveFirmware("1-01-carrier-check", 0, "tx $41\n"); },
       "Firmware could not be saved: 1-01-carrier-check.lc1 is a symbolic link, not a file."},
      {"a file where the firmware folder belongs",
       [](const fs::path& user) { std::ofstream(user / "firmware") << "x"; },
       [](Shell& shell) { shell.SaveFirmware("1-01-carrier-check", 0, "tx $41\n"); },
       "Firmware could not be saved: firmware is a file, not a folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    Start();
    shell->ClearToast();
    c.block(folder);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) c.save(*shell);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line + "\n");
    EXPECT_EQ(shell->toastText(), c.line);
    EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
    shell.reset();
  }
}

// Every settings write that runs out of room (here the file-size limit, as
// a full disk would), the one at start and an Options change alike, shows
// the failure until a write succeeds.
TEST_F(ShellFiles, SettingsWritesThatRunOutOfRoomSayWhyUntilOneSucceeds) {
  const std::string prefix = "Settings could not be saved: the file is larger than the system allows.";
  {
    const tb::testing::FileSizeLimit full(16);
    Start();
    EXPECT_EQ(shell->toastText(), prefix) << "at start";
    for (int i = 0; i < 50; ++i) shell->Update(0.1);
    EXPECT_EQ(shell->toastText(), prefix) << "after five seconds";
    shell->ClearToast();
    shell->ChangeSettings([](Settings& settings) { settings.music_on = false; });
    EXPECT_EQ(shell->toastText(), prefix) << "on a change";
  }
  shell->ChangeSettings([](Settings& settings) { settings.music_volume = 0.2f; });
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_EQ(ReadAll(folder / "settings.json"), SettingsFileText(shell->settings()));
}

// A progress file with no member of the record is damaged: it is moved
// aside, the backup is read and stays whole, and the player is told once.
TEST_F(ShellFiles, AProgressFileWithoutTheRecordIsKeptAsideAndTheBackupRead) {
  tb::Progress good;
  good.play_seconds = 4242;
  const std::string good_text = tb::ProgressText(good);
  const std::string damaged = R"({"settings_version": 3, "look": "modern"})";
  std::ofstream(folder / "progress.json", std::ios::binary) << damaged;
  std::ofstream(folder / "progress.json.bak", std::ios::binary) << good_text;
  ::testing::internal::CaptureStderr();
  Start();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shell->progress().play_seconds, 4242u);
  EXPECT_EQ(ReadAll(folder / "progress.json.unreadable"), damaged);
  const std::string notice =
      "Progress could not be read: kept as progress.json.unreadable; the backup copy was read.";
  EXPECT_EQ(shell->toastText(), notice);
  shell->SaveProgress();
  EXPECT_EQ(ReadAll(folder / "progress.json.bak"), good_text);
  EXPECT_EQ(shell->toastText(), notice) << "a save does not answer a damaged file";
  EXPECT_TRUE(shell->HandleGlobalKey(Escape()));
  shell->Toast("Progress reset.", ToastKind::Notice);
  for (int i = 0; i < 50; ++i) shell->Update(0.1);
  EXPECT_EQ(shell->toastText(), "") << "told once";
}

// Files that are JSON objects with one member of the right kind, or another
// program's file: once read as an empty record, the first save copied them
// over the good backup and the second wrote the empty record over that.
TEST_F(ShellFiles, AProgressFileThatIsNotTheRecordLosesNoClosedTicketOverTwoSaves) {
  tb::Progress good;
  good.RecordSolve("1-01-carrier-check", 90, 6, 1700000000);
  good.RecordSolve("1-02-loopback", 40, 2, 1700000100);
  const std::string good_text = tb::ProgressText(good);
  for (const char* foreign : {R"({"version": 1, "tickets": [], "current": 5})",
                              R"({"version": 2, "name": "editor", "windows": []})"}) {
    SCOPED_TRACE(foreign);
    for (const char* name : {"progress.json", "progress.json.bak", "progress.json.unreadable"}) {
      std::filesystem::remove(folder / name);
    }
    std::ofstream(folder / "progress.json", std::ios::binary) << foreign;
    std::ofstream(folder / "progress.json.bak", std::ios::binary) << good_text;
    ::testing::internal::CaptureStderr();
    Start();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shell->toastText(),
              "Progress could not be read: kept as progress.json.unreadable; the backup copy was read.");
    shell->SaveProgress();
    shell->SaveProgress();
    tb::Progress saved;
    for (const char* name : {"progress.json", "progress.json.bak"}) {
      ASSERT_TRUE(tb::ParseProgress(ReadAll(folder / name), saved)) << name;
      EXPECT_TRUE(saved.IsSolved("1-01-carrier-check")) << name;
      EXPECT_TRUE(saved.IsSolved("1-02-loopback")) << name;
    }
    EXPECT_EQ(ReadAll(folder / "progress.json.unreadable"), foreign);
    shell.reset();
  }
}

TEST_F(ShellFiles, AReadableProgressIsLoadedAndNotCopied) {
  tb::Progress progress;
  progress.play_seconds = 99;
  ASSERT_TRUE(tb::SaveProgress((folder / "progress.json").string(), progress));
  Start();
  EXPECT_EQ(shell->progress().play_seconds, 99u);
  EXPECT_FALSE(std::filesystem::exists(folder / "progress.json.unreadable"));
}

TEST_F(ShellFiles, ViKeysAddTheAppendixOnceAndRemoveIt) {
  Start();
  auto count = [&] {
    return std::count_if(shell->campaign().pages.begin(), shell->campaign().pages.end(),
                         [](const tb::BinderPage& page) { return page.id == kViKeysPageId; });
  };
  EXPECT_EQ(count(), 0);
  testing::Stage(*shell).settings().vi_keys = true;
  shell->SetViKeys();
  shell->SetViKeys();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(shell->campaign().pages.back().id, kViKeysPageId);
  testing::Stage(*shell).settings().vi_keys = false;
  shell->SetViKeys();
  EXPECT_EQ(count(), 0);
}

TEST_F(ShellFiles, ClosingTheLoopbackInTwoLinesEarnsTwoAchievements) {
  Start();
  testing::Stage(*shell).progress().RecordSolve("1-02-loopback", 40, 2, 1000);
  shell->EvaluateAchievements();
  EXPECT_TRUE(shell->progress().achievements.contains("FIRST_SHIP"));
  EXPECT_TRUE(shell->progress().achievements.contains("TWO_LINES"));
  EXPECT_EQ(shell->toastText(), "Achievement: Two Lines");
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_TRUE(saved.achievements.contains("TWO_LINES"));
}

// Each achievement is told once, as information, with the achievement
// sound at 0.8 in the middle; one already held brings no toast, no sound and
// no save.
TEST_F(ShellFiles, AnAchievementIsToldOnceWithItsSoundAndSavedOnce) {
  Start();
  shell->soundtrack().Close();
  shell->soundtrack().OpenOffline();
  Soundtrack& sound = shell->soundtrack();
  auto heard = [&] {
    std::vector<std::pair<InterfaceSound, float>> sounds;
    for (std::uint32_t r = sound.eventRead.load(); r != sound.eventWrite.load(); r = (r + 1) % Soundtrack::kRingSize) {
      const Soundtrack::Event& event = sound.events[r];
      EXPECT_EQ(event.pan, 0.0f);
      sounds.emplace_back(static_cast<InterfaceSound>(event.code), event.gain);
    }
    sound.eventRead.store(sound.eventWrite.load());
    return sounds;
  };
  heard();
  shell->UnlockAchievement("FIRST_SHIP");
  EXPECT_EQ(shell->toastText(), "Achievement: First Ticket");
  EXPECT_EQ(shell->toastKind(), ToastKind::Notice);
  EXPECT_EQ(heard(), (std::vector<std::pair<InterfaceSound, float>>{{InterfaceSound::Achievement, 0.8f}}));
  ASSERT_TRUE(std::filesystem::remove(folder / "progress.json"));

  shell->ClearToast();
  shell->UnlockAchievement("FIRST_SHIP");
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_TRUE(heard().empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "progress.json"));
}

// A solve keeps the better figures, the slot it ran from and the most hints
// ever shown, and reaches the file at once.
TEST_F(ShellFiles, RecordSolveKeepsTheBestFiguresTheSlotAndTheMostHintsAndSaves) {
  Start();
  shell->RecordSolve({.ticketId = "1-01-carrier-check", .ticks = 90, .lines = 6, .slot = 1, .hints = 2});
  shell->RecordSolve({.ticketId = "1-01-carrier-check", .ticks = 120, .lines = 4, .slot = 2, .hints = 0});
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  const tb::TicketProgress& entry = saved.tickets.at("1-01-carrier-check");
  EXPECT_TRUE(entry.solved);
  EXPECT_EQ(entry.ticks, 90u);
  EXPECT_EQ(entry.lines, 4);
  EXPECT_EQ(entry.slot, 2);
  EXPECT_EQ(entry.hints, 2);
}

TEST_F(ShellFiles, OpenAllRecordsNoAchievements) {
  Start();
  testing::Stage(*shell).settings().open_all = true;
  testing::Stage(*shell).progress().RecordSolve("1-02-loopback", 40, 2, 1000);
  shell->EvaluateAchievements();
  shell->UnlockAchievement("BOTH_PAR");  // as the Bench does for a closing run
  EXPECT_TRUE(shell->progress().achievements.empty());
  EXPECT_EQ(shell->toastText(), "");
}

TEST_F(ShellFiles, ResetProgressEmptiesAndSaves) {
  Start();
  testing::Stage(*shell).progress().RecordSolve("1-01-carrier-check", 10, 5, 1);
  EXPECT_TRUE(shell->ResetProgress());
  EXPECT_TRUE(shell->progress().tickets.empty());
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_TRUE(saved.tickets.empty());
}

// A saved change of the motion setting reaches the toolkit at once, both ways.
TEST_F(ShellFiles, TheMotionSettingSetsTheToolkitsMotionModeOnSave) {
  Start();
  const vx::ui::Motion before = vx::ui::MotionMode();
  shell->ChangeSettings([](Settings& settings) { settings.motion = false; });
  EXPECT_EQ(vx::ui::MotionMode(), vx::ui::Motion::Off);
  shell->ChangeSettings([](Settings& settings) { settings.motion = true; });
  EXPECT_EQ(vx::ui::MotionMode(), vx::ui::Motion::On);
  vx::ui::SetMotionMode(before);
}

// A saved change takes effect at once: the mix gets every switch and level,
// the grids refit for the text size, and the editor and the binder follow the
// vi keys.
TEST_F(ShellFiles, ASavedChangeReachesTheMixTheGridsAndTheViKeys) {
  Start();
  testing::Stage(*shell).settings().text_size = TextSize::Normal;
  shell->Arrange(vx::Rect{0, 0, 1440, 900});
  ASSERT_TRUE(testing::Stage(*shell).mainGrid().largeTextPossible);
  ASSERT_FALSE(testing::Stage(*shell).mainGrid().largeText);
  shell->ChangeSettings([](Settings& settings) {
    settings.effects_on = true;
    settings.effects_volume = 0.25f;
    settings.music_on = false;
    settings.music_volume = 0.5f;
    settings.line_on = false;
    settings.line_volume = 0.75f;
    settings.text_size = TextSize::Large;
    settings.vi_keys = true;
  });
  const Soundtrack& sound = shell->soundtrack();
  EXPECT_TRUE(sound.effectsOn.load());
  EXPECT_EQ(sound.effectsVolume.load(), 0.25f);
  EXPECT_FALSE(sound.musicOn.load());
  EXPECT_EQ(sound.musicVolume.load(), 0.5f);
  EXPECT_FALSE(sound.lineOn.load());
  EXPECT_EQ(sound.lineVolume.load(), 0.75f);
  EXPECT_TRUE(testing::Stage(*shell).mainGrid().largeText);
  EXPECT_NE(shell->editor()->viEnabled, 0);
  EXPECT_EQ(shell->campaign().pages.back().id, kViKeysPageId);
}

TEST_F(ShellFiles, AnInteractiveRunInTheBackgroundIsMuted) {
  Start();
  testing::Stage(*shell).settings().mute_unfocused = true;
  shell->Update(0.016);
  EXPECT_FALSE(shell->soundtrack().audible.load());
  testing::Stage(*shell).settings().mute_unfocused = false;
  shell->Update(0.016);
  EXPECT_TRUE(shell->soundtrack().audible.load());
}

// A window in front is heard whatever mute_unfocused says.
TEST_F(ShellFiles, AnInteractiveRunInFrontIsAudible) {
  vx::ui::Window window;
  ASSERT_TRUE(window.Create(L"front", 320, 240, {}));
  window.ShowAndActivate();
  ASSERT_TRUE(window.IsForeground());
  shell = std::make_shared<Shell>(&window, RunKind::Interactive, RecordingParts(&journal));
  testing::Stage(*shell).settings().mute_unfocused = true;
  shell->Update(0.016);
  EXPECT_TRUE(shell->soundtrack().audible.load());
  shell.reset();
}

std::vector<std::string> g_opened;  // the addresses handed to the opener

TEST_F(ShellFiles, OnlyWebAddressesReachTheBrowser) {
  Start();
  g_opened.clear();
  win32::SetSpawnHook([](const std::vector<std::string>& argv) {
    g_opened.push_back(argv.back());
    return true;
  });
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-x https://a", "httpx://a"}) {
    shell->ClearToast();
    shell->OpenUrl(address);
    EXPECT_EQ(shell->toastText(), "Browser failed to open.") << address;
    EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  }
  EXPECT_TRUE(g_opened.empty());
  // Either scheme, in any case, is opened without a word.
  shell->ClearToast();
  for (const char* address : {"https://example.org/a", "HTTP://example.org/b"}) shell->OpenUrl(address);
  win32::SetSpawnHook(nullptr);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/a", "HTTP://example.org/b"}));
  EXPECT_EQ(shell->toastText(), "");
}

TEST_F(ShellFiles, AnAutomationRunKeepsNoFiles) {
  shell = std::make_shared<Shell>(nullptr, RunKind::Automation, RecordingParts(&journal));
  shell->SaveProgress();
  shell->UnlockAchievement("FIRST_SHIP");
  EXPECT_FALSE(shell->ResetProgress());
  EXPECT_TRUE(shell->progress().achievements.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // Its folder is the temporary folder's "tavrin-automation-" and a time
  // stamp, so that runs side by side keep apart.
  const std::filesystem::path automation(shell->userFolder());
  const std::string name = automation.filename().string();
  EXPECT_EQ(std::filesystem::temp_directory_path() / name, automation);
  const std::string prefix = "tavrin-automation-";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  const std::string stamp = name.substr(prefix.size());
  EXPECT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << name;
}

// The music starts with the first frame, seeded by the calendar time in
// whole seconds reduced to 16 bits.
TEST_F(ShellFiles, TheMusicIsSeededByTheTimeReducedToSixteenBits) {
  Start();
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  shell->Update(0.016);
  const auto after = static_cast<std::uint64_t>(std::time(nullptr));
  ASSERT_NE(shell->soundtrack().player, nullptr);
  const std::uint32_t seed = shell->soundtrack().player->startSeed;
  EXPECT_TRUE(seed == (before & 0xFFFFu) || seed == (after & 0xFFFFu)) << seed;
}

TEST_F(ShellFiles, APlatformUserHasAFolderOfItsOwn) {
  ShellParts parts = RecordingParts(&journal);
  EXPECT_EQ(InteractiveUserFolder(parts), folder);
  parts.platformUserId = [] { return 7; };
  EXPECT_EQ(InteractiveUserFolder(parts), folder / "users/7");
}

// Each Shell loads the content that is there when it starts: the same files
// give the same campaign, and a content folder set in between replaces it.
TEST_F(ShellFiles, EachShellLoadsTheContentThereWhenItStarts) {
  Start();
  ASSERT_FALSE(shell->campaign().shifts.empty());
  ASSERT_TRUE(shell->campaign().problems.empty());
  const std::string title = shell->campaign().shifts[0].title;
  const std::size_t tickets = shell->campaign().tickets.size();

  // The built-in files again, with the first shift renamed.
  const std::filesystem::path content = folder / "content";
  for (const auto& [path, text] : tb::EmbeddedContentFiles()) {
    std::string written = text;
    if (path == "missions/campaign.json") {
      const std::string quoted = "\"" + title + "\"";
      const std::size_t at = written.find(quoted);
      ASSERT_NE(at, std::string::npos);
      written.replace(at, quoted.size(), "\"Renamed shift\"");
    }
    std::filesystem::create_directories((content / path).parent_path());
    std::ofstream(content / path, std::ios::binary) << written;
  }
  ::setenv(tb::kContentFolderVariable, content.c_str(), 1);
  shell.reset();
  Start();
  ::unsetenv(tb::kContentFolderVariable);
  EXPECT_EQ(shell->campaign().shifts[0].title, "Renamed shift");
  EXPECT_EQ(shell->campaign().tickets.size(), tickets);

  shell.reset();
  Start();
  EXPECT_EQ(shell->campaign().shifts[0].title, title);
}

// A content folder without its campaign holds nothing to play: it is
// refused as any other bad folder, the built-in content is played, and the
// player is told why, not only standard error.
TEST_F(ShellFiles, AContentFolderWithoutItsCampaignIsRefusedAndSaidSo) {
  const std::filesystem::path content = folder / "content";
  for (const auto& [path, text] : tb::EmbeddedContentFiles()) {
    if (path == tb::kCampaignFile) continue;
    std::filesystem::create_directories((content / path).parent_path());
    std::ofstream(content / path, std::ios::binary) << text;
  }
  ::setenv(tb::kContentFolderVariable, content.c_str(), 1);
  ::testing::internal::CaptureStderr();
  Start();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ::unsetenv(tb::kContentFolderVariable);
  const std::string why = "TAVRINVESK_CONTENT folder " + content.string() +
                          " is ignored: no missions/campaign.json under " + content.string();
  EXPECT_EQ(errors, "content: " + why + "\n");
  EXPECT_EQ(shell->toastText(), why + ". The built-in content is played.");
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_EQ(shell->campaign().tickets.size(), 42u);
  EXPECT_TRUE(shell->campaign().problems.empty());
}

// A content folder replaces the built-in content whole: without its
// coaching file the game has no coaching, and each problem the loader found
// is one "content: " line on standard error. An empty variable names no
// folder.
TEST_F(ShellFiles, AContentFolderReplacesTheBuiltInFilesWholeAndItsProblemsArePrinted) {
  ::setenv(tb::kContentFolderVariable, "", 1);
  ::testing::internal::CaptureStderr();
  Start();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shell->toastText(), "");
  EXPECT_NE(shell->FindCoachConst("1-02-loopback"), nullptr);

  const std::filesystem::path content = folder / "content";
  for (const auto& [path, text] : tb::EmbeddedContentFiles()) {
    if (path == "missions/coach.json") continue;
    std::string written = text;
    if (path == "missions/1-01-carrier-check.json") written = "{\"id\": ";  // no longer JSON
    std::filesystem::create_directories((content / path).parent_path());
    std::ofstream(content / path, std::ios::binary) << written;
  }
  ::setenv(tb::kContentFolderVariable, content.c_str(), 1);
  shell.reset();
  ::testing::internal::CaptureStderr();
  Start();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ::unsetenv(tb::kContentFolderVariable);
  EXPECT_EQ(shell->FindCoachConst("1-02-loopback"), nullptr);
  EXPECT_FALSE(shell->IsCoaching("1-02-loopback"));
  ASSERT_FALSE(shell->campaign().problems.empty());
  std::string expected;
  for (const std::string& problem : shell->campaign().problems) expected += "content: " + problem + "\n";
  EXPECT_EQ(errors, expected);
}

// The presence text reaches the platform once per change.
TEST_F(ShellFiles, ThePresenceTextReachesThePlatformOncePerChange) {
  std::vector<std::string> told;
  ShellParts parts = RecordingParts(&journal);
  parts.platformSetPresence = [&told](std::string_view text) { told.emplace_back(text); };
  shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, std::move(parts));
  shell->SetPresence("At the main menu");
  shell->SetPresence("At the main menu");
  shell->SetPresence("Choosing a ticket");
  EXPECT_EQ(told, (std::vector<std::string>{"At the main menu", "Choosing a ticket"}));
  EXPECT_EQ(shell->presence(), "Choosing a ticket");
}

}  // namespace
}  // namespace Vesk::testing
