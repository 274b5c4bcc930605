// The player's files under crashes, full disks and a second writer: a writer
// killed after any step of a save, or at a random moment, leaves the previous
// or the new version readable, never a mix or nothing; another process that
// saves the same file in the middle of a save loses neither save; a save that
// runs out of room keeps the previous version, says so, and leaves no
// half-written file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "card/content/player_files.h"
#include "card/content/progress.h"
#include "tests/card/content/file_size_limit.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;

constexpr AtomicWriteStep kSteps[] = {
    AtomicWriteStep::TemporaryOpened, AtomicWriteStep::TemporaryWritten, AtomicWriteStep::TemporarySynced,
    AtomicWriteStep::TemporaryClosed, AtomicWriteStep::BackupWritten,    AtomicWriteStep::BackupReplaced,
    AtomicWriteStep::Replaced,        AtomicWriteStep::FolderSynced,
};

// One kind of player file: how a version of it is saved in a user folder and
// how it is read back (nothing when no version can be read).
struct PlayerFile {
  const char* name;
  std::function<bool(const std::string& folder, const std::string& version)> save;
  std::function<std::optional<std::string>(const std::string& folder)> load;
};

// A progress record that names `version`, as the file's text.
Progress RecordNamed(const std::string& version) {
  Progress progress;
  progress.current = version;
  progress.RecordSolve(version, 120, 4, 1700000000);
  progress.play_seconds = version.size();
  return progress;
}

const PlayerFile kFiles[] = {
    {"firmware",
     [](const std::string& folder, const std::string& version) {
       return SaveFirmware(folder, "2-04-checksum", 1, version);
     },
     [](const std::string& folder) -> std::optional<std::string> {
       std::string text;
       if (!LoadFirmware(folder, "2-04-checksum", 1, text)) return std::nullopt;
       return text;
     }},
    {"progress",
     [](const std::string& folder, const std::string& version) {
       return SaveProgress(folder + "/progress.json", RecordNamed(version));
     },
     [](const std::string& folder) -> std::optional<std::string> {
       Progress progress;
       if (!LoadProgress(folder + "/progress.json", progress)) return std::nullopt;
       return progress.current;
     }},
};

AtomicWriteStep g_kill_step = AtomicWriteStep::TemporaryOpened;

void KillAtStep(AtomicWriteStep step) {
  if (step == g_kill_step) ::raise(SIGKILL);
}

// Runs `save` in a child process that dies by SIGKILL right after `step`;
// returns the child's wait status.
int SaveKilledAt(AtomicWriteStep step, const std::function<bool()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    g_kill_step = step;
    SetAtomicWriteHook(&KillAtStep);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  EXPECT_GT(child, 0);
  if (child > 0) {
    EXPECT_EQ(::waitpid(child, &status, 0), child);
  }
  return status;
}

bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

TEST(PlayerFileDurability, AWriterKilledAfterAnyStepLeavesTheOldOrTheNewVersion) {
  for (const PlayerFile& file : kFiles) {
    for (const bool had_previous : {false, true}) {
      for (const AtomicWriteStep step : kSteps) {
        SCOPED_TRACE(std::string(file.name) + (had_previous ? ", over a saved version" : ", first save") +
                     ", killed after step " + std::to_string(static_cast<int>(step)));
        TempFolder folder;
        if (had_previous) {
          ASSERT_TRUE(file.save(folder.root(), "older version"));
          ASSERT_TRUE(file.save(folder.root(), "previous version"));
        }
        const int status = SaveKilledAt(step, [&] { return file.save(folder.root(), "new version"); });
        const bool backup_step = step == AtomicWriteStep::BackupWritten || step == AtomicWriteStep::BackupReplaced;
        if (!had_previous && backup_step) {
          // With nothing to keep, the save takes no backup steps and finishes.
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
          EXPECT_TRUE(KilledBySigkill(status)) << status;
        }

        const bool replaced = step >= AtomicWriteStep::Replaced || (!had_previous && backup_step);
        const std::optional<std::string> read = file.load(folder.root());
        if (replaced) {
          EXPECT_EQ(read, "new version");
        } else if (had_previous) {
          EXPECT_EQ(read, "previous version");
        } else {
          EXPECT_EQ(read, std::nullopt);
        }

        // What the crash left behind does not stand in the way of the next save.
        ASSERT_TRUE(file.save(folder.root(), "next version"));
        EXPECT_EQ(file.load(folder.root()), "next version");
      }
    }
  }
}

// The other writer: a child process that saves `g_other_file` in full once
// the save under way has reached `g_other_step`.
const PlayerFile* g_other_file = nullptr;
std::string g_other_folder;
AtomicWriteStep g_other_step = AtomicWriteStep::TemporaryOpened;
int g_other_status = -1;  // the child's wait status; -1 before it ran

void SaveFromAnotherProcessAtStep(AtomicWriteStep step) {
  if (step != g_other_step || g_other_status != -1) return;
  const pid_t child = ::fork();
  if (child == 0) {
    SetAtomicWriteHook(nullptr);
    ::_exit(g_other_file->save(g_other_folder, "other version") ? 0 : 1);
  }
  if (child < 0 || ::waitpid(child, &g_other_status, 0) != child) g_other_status = -2;
}

TEST(PlayerFileDurability, AnotherProcessSavingDuringAnyStepLosesNeitherSave) {
  // Two copies of the game on one folder: each writes through a temporary of
  // its own, so both saves succeed and the file holds the version renamed
  // last; nothing is deleted and no temporary is left.
  for (const PlayerFile& file : kFiles) {
    for (const AtomicWriteStep step : kSteps) {
      SCOPED_TRACE(std::string(file.name) + ", the other save after step " + std::to_string(static_cast<int>(step)));
      TempFolder folder;
      ASSERT_TRUE(file.save(folder.root(), "previous version"));
      g_other_file = &file;
      g_other_folder = folder.root();
      g_other_step = step;
      g_other_status = -1;
      SetAtomicWriteHook(&SaveFromAnotherProcessAtStep);
      const bool saved = file.save(folder.root(), "new version");
      SetAtomicWriteHook(nullptr);
      EXPECT_TRUE(saved);
      EXPECT_TRUE(WIFEXITED(g_other_status) && WEXITSTATUS(g_other_status) == 0) << g_other_status;
      EXPECT_EQ(file.load(folder.root()), step >= AtomicWriteStep::Replaced ? "other version" : "new version");
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
      }
    }
  }
}

TEST(PlayerFileDurability, TheBackupCopyIsAlwaysAWholeVersion) {
  // Killed while the copy of the previous version is being made, the ".bak"
  // still holds the older version whole; once the copy is renamed into
  // place it holds the previous one.
  for (const AtomicWriteStep step : kSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    TempFolder folder;
    const std::string target = folder.Path("save.lc1");
    ASSERT_TRUE(WriteFileAtomically(target, "older"));
    ASSERT_TRUE(WriteFileAtomically(target, "previous"));
    ASSERT_EQ(folder.Read("save.lc1.bak"), "older");
    EXPECT_TRUE(KilledBySigkill(SaveKilledAt(step, [&] { return WriteFileAtomically(target, "new"); })));
    const bool copied = step >= AtomicWriteStep::BackupReplaced;
    EXPECT_EQ(folder.Read("save.lc1.bak"), copied ? "previous" : "older");
    EXPECT_EQ(folder.Read("save.lc1"), step >= AtomicWriteStep::Replaced ? "new" : "previous");
  }
}

TEST(PlayerFileDurability, AWriterKilledAtRandomMomentsLeavesAWholeVersion) {
  // Two large versions saved in turn by a child that is killed after a
  // random pause: every kill lands somewhere in a save.
  const std::string first(256 * 1024, 'a');
  const std::string second(192 * 1024, 'b');
  std::mt19937 random(47);
  std::uniform_int_distribution<int> pause_us(0, 4000);
  TempFolder folder;
  const std::string target = folder.Path("firmware/save.lc1");
  ASSERT_TRUE(WriteFileAtomically(target, first));
  for (int run = 0; run < 40; ++run) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::uint64_t n = 0;; ++n) WriteFileAtomically(target, n % 2 == 0 ? second : first);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(KilledBySigkill(status));
    std::string text;
    ASSERT_TRUE(ReadFileWithBackup(target, text)) << "run " << run;
    EXPECT_TRUE(text == first || text == second) << "run " << run << ": " << text.size() << " bytes";
  }
}

TEST(PlayerFileDurability, ASaveOnAFullDiskKeepsThePreviousVersionAndSaysSo) {
  for (const PlayerFile& file : kFiles) {
    SCOPED_TRACE(file.name);
    TempFolder folder;
    ASSERT_TRUE(file.save(folder.root(), "previous version"));
    bool saved = true;
    {
      const FileSizeLimit limit(64);
      saved = file.save(folder.root(), "new version " + std::string(4096, 'x'));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(file.load(folder.root()), "previous version");
  }

  // The error says why in words; the file that could not be finished is gone again.
  TempFolder folder;
  const std::string target = folder.Path("progress.json");
  ASSERT_TRUE(SaveProgress(target, RecordNamed("previous")));
  std::string error;
  bool saved = true;
  {
    const FileSizeLimit limit(64);
    saved = SaveProgress(target, RecordNamed(std::string(4096, 'x')), &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "the file is larger than the system allows");
  EXPECT_FALSE(folder.Exists(vx::WriterTemporary("progress.json")));
}

TEST(PlayerFileDurability, ABackupCopyThatRunsOutOfRoomLeavesTheOlderCopyWhole) {
  // A small new version fits, but the copy of a large previous one does not:
  // the save succeeds, and the ".bak" keeps the older version rather than a
  // cut copy of the previous one.
  TempFolder folder;
  const std::string target = folder.Path("save.lc1");
  ASSERT_TRUE(WriteFileAtomically(target, "older"));
  ASSERT_TRUE(WriteFileAtomically(target, std::string(4096, 'p')));
  std::string error;
  bool saved = false;
  {
    const FileSizeLimit limit(100);
    saved = WriteFileAtomically(target, "new", &error);
  }
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(folder.Read("save.lc1"), "new");
  EXPECT_EQ(folder.Read("save.lc1.bak"), "older");
  EXPECT_FALSE(folder.Exists(vx::WriterTemporary("save.lc1.bak")));
}

}  // namespace
}  // namespace tb
