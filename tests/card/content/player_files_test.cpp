#include "card/content/player_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "tests/card/content/file_size_limit.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;

// The temporary through which this process writes `name`.
std::string Temporary(const std::string& name) { return vx::WriterTemporary(name).string(); }

TEST(WriteFileAtomically, KeepsThePreviousVersionAsBak) {
  TempFolder folder;
  const std::string target = folder.Path("deep/er/save.txt");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "first\r\n", &error)) << error;  // creates the folders
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "first\r\n");
  EXPECT_FALSE(folder.Exists("deep/er/save.txt.bak"));  // nothing stood there before
  EXPECT_FALSE(folder.Exists(Temporary("deep/er/save.txt")));

  ASSERT_TRUE(WriteFileAtomically(target, "second", &error)) << error;
  ASSERT_TRUE(WriteFileAtomically(target, "third", &error)) << error;
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "third");
  EXPECT_EQ(folder.Read("deep/er/save.txt.bak"), "second");
  EXPECT_FALSE(folder.Exists(Temporary("deep/er/save.txt")));
  EXPECT_FALSE(folder.Exists(Temporary("deep/er/save.txt.bak")));

  // An empty text makes an empty file; a read then falls back to the copy.
  ASSERT_TRUE(WriteFileAtomically(target, ""));
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "");
  std::string text;
  EXPECT_TRUE(ReadFileWithBackup(target, text));
  EXPECT_EQ(text, "third");
}

TEST(WriteFileAtomically, FailuresKeepTheLastGoodVersion) {
  TempFolder folder;
  // The temporary's name is taken by a folder.
  folder.Write("save.txt", "old");
  std::filesystem::create_directory(folder.Path(Temporary("save.txt")));
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder.Path("save.txt"), "new", &error));
  EXPECT_EQ(error, Temporary("save.txt") + " is a folder, not a file");
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_FALSE(folder.Exists("save.txt.bak"));

  // The parent folder cannot be made: a file stands in its place.
  folder.Write("blocker", "a file");
  EXPECT_FALSE(WriteFileAtomically(folder.Path("blocker/save.txt"), "new", &error));
  EXPECT_EQ(error, "blocker is a file, not a folder");

  // The target is a folder with contents: it cannot be replaced, and with no
  // ".bak" copy of it it must not be deleted either.
  folder.Write("taken/inside.txt", "kept");
  EXPECT_FALSE(WriteFileAtomically(folder.Path("taken"), "new", &error));
  EXPECT_EQ(error, "taken is a folder, not a file");
  EXPECT_EQ(folder.Read(Temporary("taken")), "new");
  EXPECT_EQ(folder.Read("taken/inside.txt"), "kept");

  // The next write reuses the kept temporary, emptied first: a shorter text
  // leaves nothing of the longer one behind it.
  std::filesystem::remove_all(folder.Path("taken"));
  ASSERT_TRUE(WriteFileAtomically(folder.Path("taken"), "ok", &error)) << error;
  EXPECT_EQ(folder.Read("taken"), "ok");
  EXPECT_FALSE(folder.Exists(Temporary("taken")));
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheTargetAlone) {
  TempFolder folder;
  folder.Write("save.txt", "old");
  std::string error;
  bool written = true;
  {
    const FileSizeLimit limit(100);
    written = WriteFileAtomically(folder.Path("save.txt"), std::string(4096, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "the file is larger than the system allows");
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_FALSE(folder.Exists(Temporary("save.txt")));  // the unfinished copy gives its room back
  EXPECT_FALSE(folder.Exists("save.txt.bak"));
}

// In a child process whose every fsync the system refuses with EPERM (as a
// network or sealed file system may), writes `text` to `target`: the error
// text the write gave.
std::string ErrorOfAWriteWhoseSyncIsRefused(const std::string& target) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    sock_filter refuse_fsync[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(refuse_fsync)), refuse_fsync};
    std::string error = "the filter was refused";
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
        WriteFileAtomically(target, "new", &error)) {
      error = "written";
    }
    const ssize_t ignored = ::write(pipe_ends[1], error.data(), error.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string error;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return error;
}

// A refused sync of the temporary names the temporary, not the file it was to replace.
TEST(WriteFileAtomically, ARefusedSyncNamesTheTemporary) {
  TempFolder folder;
  folder.Write("save.txt", "old");
  const std::string error = ErrorOfAWriteWhoseSyncIsRefused(folder.Path("save.txt"));
  if (error == "the filter was refused") GTEST_SKIP() << "this system does not let a process filter its own calls";
  EXPECT_THAT(error,
              ::testing::MatchesRegex("no permission to write save\\.txt\\.[0-9a-f]{8}\\.tmp"));
  EXPECT_EQ(folder.Read("save.txt"), "old");
}

std::string g_write_folder;

// Removes the temporaries of the write under way from `g_write_folder` once
// the ".bak" copy is made, just before the rename.
void RemoveTheTemporaryBeforeTheRename(AtomicWriteStep step) {
  if (step != AtomicWriteStep::BackupReplaced) return;
  for (const auto& entry : std::filesystem::directory_iterator(g_write_folder)) {
    if (entry.path().filename().string().ends_with(".tmp")) std::filesystem::remove(entry.path());
  }
}

// A rename that fails (here: another program took the temporary away) leaves
// the file it was to replace as it stood, and says what happened, not that
// the folder that stands is missing.
TEST(WriteFileAtomically, AFailedRenameNeverDeletesTheTargetAndNamesTheCause) {
  TempFolder folder;
  folder.Write("save.txt", "old");
  folder.Write("save.txt.bak", "older");
  g_write_folder = folder.root();
  SetAtomicWriteHook(&RemoveTheTemporaryBeforeTheRename);
  std::string error;
  const bool written = WriteFileAtomically(folder.Path("save.txt"), "new", &error);
  SetAtomicWriteHook(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_EQ(folder.Read("save.txt.bak"), "old");
  EXPECT_THAT(error, ::testing::MatchesRegex("save\\.txt\\.[0-9a-f]{8}\\.tmp was removed during the save"));
}

// What a failed write says, from the errno or the kind of thing in the way.
TEST(WriteFailureInWords, NamesTheCauseAndTheFileByItsName) {
  TempFolder folder;
  folder.Write("user/firmware", "a file where the firmware folder belongs");
  const std::string target = folder.Path("user/progress.json");
  const std::string under_a_file = folder.Path("user/firmware/t-1.lc1.tmp");
  const struct {
    int error;
    vx::FileKind in_the_way;
    std::string path;
    std::string words;
  } cases[] = {
      {ENOSPC, vx::FileKind::Missing, target, "no space left on the device"},
      {EDQUOT, vx::FileKind::Missing, target, "the disk quota is used up"},
      {EROFS, vx::FileKind::Missing, target, "the folder is read-only"},
      {EFBIG, vx::FileKind::Missing, target, "the file is larger than the system allows"},
      {EIO, vx::FileKind::Missing, target, "the disk reported an error"},
      {ENAMETOOLONG, vx::FileKind::Missing, target, "the path is too long"},
      {EISDIR, vx::FileKind::Missing, target, "progress.json is a folder, not a file"},
      {ELOOP, vx::FileKind::Missing, target, "progress.json is a symbolic link, not a file"},
      {EBUSY, vx::FileKind::Missing, target, "progress.json is in use"},
      {EMFILE, vx::FileKind::Missing, target, "too many files are open"},
      {ENOMEM, vx::FileKind::Missing, target, "out of memory"},
      {ENOTDIR, vx::FileKind::Missing, under_a_file, "firmware is a file, not a folder"},
      {ENOENT, vx::FileKind::Missing, folder.Path("gone/progress.json"), "the folder is missing"},
      {ENOENT, vx::FileKind::Missing, target + ".5f3a09c2.tmp", "progress.json.5f3a09c2.tmp was removed during the save"},
      {EINVAL, vx::FileKind::Folder, target + ".tmp", "progress.json.tmp is a folder, not a file"},
      {EINVAL, vx::FileKind::Fifo, target, "progress.json is a FIFO, not a file"},
      {ELOOP, vx::FileKind::Link, target, "progress.json is a symbolic link, not a file"},
      {EINVAL, vx::FileKind::Device, target, "progress.json is a device, not a file"},
      {EXDEV, vx::FileKind::Missing, target, "invalid cross-device link"},  // the rarer causes: the system's words
      {0, vx::FileKind::Missing, target, "unknown cause"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const vx::FileResult result{
        .failure = vx::FileFailure::CannotReplace, .error = c.error, .in_the_way = c.in_the_way};
    EXPECT_EQ(WriteFailureInWords(result, c.path), c.words);
  }
}

// A write refused by what stands at the file or at its temporary says what and
// where, leaves it as it was, and never waits on a FIFO.
TEST(WriteFileAtomically, SaysWhatStandsInTheWay) {
  const struct {
    const char* name;
    std::string blocked;  // the name something stands at
    std::function<void(const std::string& path)> put;
    std::string words;
  } cases[] = {
      {"a folder", "save.txt", [](const std::string& path) { std::filesystem::create_directory(path); },
       "save.txt is a folder, not a file"},
      {"a FIFO", "save.txt", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "save.txt is a FIFO, not a file"},
      {"a FIFO at the temporary", Temporary("save.txt"),
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       Temporary("save.txt") + " is a FIFO, not a file"},
      {"a dangling link", "save.txt",
       [](const std::string& path) { std::filesystem::create_symlink(path + ".nowhere", path); },
       "save.txt is a symbolic link, not a file"},
      {"a dangling link at the temporary", Temporary("save.txt"),
       [](const std::string& path) { std::filesystem::create_symlink(path + ".nowhere", path); },
       Temporary("save.txt") + " is a symbolic link, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string blocked = folder.Path(c.blocked);
    c.put(blocked);
    struct stat before {};
    ASSERT_EQ(::lstat(blocked.c_str(), &before), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder.Path("save.txt"), "new", &error));
    EXPECT_EQ(error, c.words);
    struct stat after {};
    ASSERT_EQ(::lstat(blocked.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

// Permissions do not bind root: a case about them runs its check in a child
// process (EXPECT_EXIT) as the user "nobody", given the folder's `owned`
// paths first. Without root the case runs as the user it is.
constexpr uid_t kNobody = 65534;

void GiveToAnUnprivilegedUser(const TempFolder& folder, std::initializer_list<const char*> owned) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chmod(folder.root().c_str(), 0755), 0);
  for (const char* path : owned) ASSERT_EQ(::chown(folder.Path(path).c_str(), kNobody, kNobody), 0);
}

// In the child: exits 2 when it cannot leave root.
void BecomeUnprivileged() {
  if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
}

// A folder the writer may not write to. Root writes through permissions, so
// the write runs in a child process as a user the permissions bind.
TEST(WriteFileAtomically, SaysAFolderIsReadOnly) {
  TempFolder folder;
  folder.Write("user/settings.json", "old");
  GiveToAnUnprivilegedUser(folder, {"user"});
  ASSERT_EQ(::chmod(folder.Path("user").c_str(), 0555), 0);
  EXPECT_EXIT(
      {
        BecomeUnprivileged();
        std::string error;
        const bool written = WriteFileAtomically(folder.Path("user/settings.json"), "new", &error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(written ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^the folder is read-only\n$");
  ::chmod(folder.Path("user").c_str(), 0755);
  EXPECT_EQ(folder.Read("user/settings.json"), "old");
}

TEST(ReadFileWithBackup, FallsBackWhenTheFileIsMissingOrEmpty) {
  struct Case {
    const char* main;  // null: absent
    const char* bak;   // null: absent
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"main", "bak", true, "main"}, {nullptr, "bak", true, "bak"},          {"", "bak", true, "bak"},
      {"", nullptr, false, ""},      {nullptr, nullptr, false, "untouched"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.main != nullptr) folder.Write("f.lc1", c.main);
    if (c.bak != nullptr) folder.Write("f.lc1.bak", c.bak);
    std::string text = "untouched";
    EXPECT_EQ(ReadFileWithBackup(folder.Path("f.lc1"), text), c.ok);
    EXPECT_EQ(text, c.text);
  }
}

TEST(Firmware, PathsPerSlot) {
  const struct {
    std::int32_t slot;
    const char* name;
  } cases[] = {
      {0, "1-01-carrier-check.lc1"},   {1, "1-01-carrier-check.2.lc1"}, {2, "1-01-carrier-check.3.lc1"},
      {3, "1-01-carrier-check.3.lc1"}, {-1, "1-01-carrier-check.lc1"},  // clamped into 0..2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirmwarePath("/home/p/data", "1-01-carrier-check", c.slot),
              std::string("/home/p/data/firmware/") + c.name);
  }
}

TEST(Firmware, IdsThatAreNotPlainFileNamesAreRefused) {
  TempFolder folder;
  for (const char* id :
       {"", ".", "..", ".hidden", "../escape", "a/b", "/abs", "a\\b", "a b", "line\n", "caf\xc3\xa9"}) {
    EXPECT_EQ(FirmwarePath(folder.root(), id, 0), "") << id;
    EXPECT_FALSE(SaveFirmware(folder.root(), id, 0, "halt\n")) << id;
    std::string text = "untouched";
    EXPECT_FALSE(LoadFirmware(folder.root(), id, 0, text)) << id;
    EXPECT_EQ(text, "untouched");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
  EXPECT_NE(FirmwarePath(folder.root(), "a.b_C-9", 0), "");
}

TEST(Firmware, SaveAndLoadKeepSlotsApart) {
  TempFolder folder;
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "nop\r\nhalt\n"));
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 1, "slot two"));
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "halt\n"));
  EXPECT_EQ(folder.Read("firmware/t-1.lc1.bak"), "nop\r\nhalt\n");
  EXPECT_FALSE(folder.Exists("firmware/t-1.2.lc1.bak"));
  std::string text;
  ASSERT_TRUE(LoadFirmware(folder.root(), "t-1", 0, text));
  EXPECT_EQ(text, "halt\n");
  ASSERT_TRUE(LoadFirmware(folder.root(), "t-1", 1, text));
  EXPECT_EQ(text, "slot two");
  EXPECT_FALSE(LoadFirmware(folder.root(), "t-1", 2, text));
  EXPECT_EQ(text, "slot two");  // nothing stands there: the text is untouched
  // An empty file without a ".bak" copy fails the load with an empty text.
  folder.Write("firmware/t-1.3.lc1", "");
  EXPECT_FALSE(LoadFirmware(folder.root(), "t-1", 2, text));
  EXPECT_EQ(text, "");
}

// A firmware file that stands but cannot be read is moved aside by the load,
// and two saves later it is still there, whole; the ".bak" copy is read in
// its place. An empty file is no such file: it reads as its ".bak" and stays.
TEST(Firmware, AFileThatCannotBeReadIsKeptAsideBeforeAnySave) {
  const std::string name = "t-1.lc1";
  const struct {
    const char* name;
    std::function<void(const TempFolder& folder)> put;  // at firmware/t-1.lc1
    const char* why;
  } cases[] = {
      {"over the read cap",
       [&](const TempFolder& folder) {
         folder.Write("firmware/" + name, "halt\n");
         const off_t size = static_cast<off_t>(kMaxTextFileBytes + 1);
         ASSERT_EQ(::truncate(folder.Path("firmware/" + name).c_str(), size), 0);
       },
       "is over 16 MB"},
      {"a folder with a file in it",
       [&](const TempFolder& folder) { folder.Write("firmware/" + name + "/notes.txt", "mine"); }, "is a folder"},
      {"a FIFO",
       [&](const TempFolder& folder) {
         std::filesystem::create_directories(folder.Path("firmware"));
         ASSERT_EQ(::mkfifo(folder.Path("firmware/" + name).c_str(), 0600), 0);
       },
       "is a FIFO"},
      {"a link to nothing",
       [&](const TempFolder& folder) {
         std::filesystem::create_directories(folder.Path("firmware"));
         std::filesystem::create_symlink(folder.Path("nowhere"), folder.Path("firmware/" + name));
       },
       "is a symbolic link to no file that can be read"},
  };
  for (const auto& c : cases) {
    for (const bool with_backup : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (with_backup ? ", with a backup" : ", alone"));
      TempFolder folder;
      c.put(folder);
      if (with_backup) folder.Write("firmware/" + name + ".bak", "rx a\n");
      struct stat before {};
      ASSERT_EQ(::lstat(folder.Path("firmware/" + name).c_str(), &before), 0);

      std::string text = "untouched";
      UnreadableFirmware unreadable;
      EXPECT_EQ(LoadFirmware(folder.root(), "t-1", 0, text, &unreadable), with_backup);
      EXPECT_EQ(text, with_backup ? "rx a\n" : "untouched");
      EXPECT_EQ(unreadable.why, c.why);
      EXPECT_EQ(unreadable.kept_as, folder.Path("firmware/" + name + ".unreadable"));
      EXPECT_EQ(unreadable.error, "");

      ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "tx a\n"));
      ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "tx b\n"));
      EXPECT_EQ(folder.Read("firmware/" + name), "tx b\n");
      EXPECT_EQ(folder.Read("firmware/" + name + ".bak"), "tx a\n");
      struct stat kept {};
      ASSERT_EQ(::lstat(folder.Path("firmware/" + name + ".unreadable").c_str(), &kept), 0);
      EXPECT_EQ(kept.st_ino, before.st_ino);
      EXPECT_EQ(kept.st_size, before.st_size);
    }
  }

  TempFolder folder;
  folder.Write("firmware/" + name, "");
  folder.Write("firmware/" + name + ".bak", "rx a\n");
  std::string text;
  UnreadableFirmware unreadable;
  EXPECT_TRUE(LoadFirmware(folder.root(), "t-1", 0, text, &unreadable));
  EXPECT_EQ(text, "rx a\n");
  EXPECT_EQ(unreadable.why, "");
  EXPECT_TRUE(folder.Exists("firmware/" + name));
  EXPECT_FALSE(folder.Exists("firmware/" + name + ".unreadable"));
}

// A file the player may not read is kept aside too. Root reads through
// permissions, so the load runs in a child process as a user they bind.
TEST(Firmware, AFileThatMayNotBeReadIsKeptAside) {
  TempFolder folder;
  folder.Write("firmware/t-1.lc1", "halt\n");
  GiveToAnUnprivilegedUser(folder, {"firmware", "firmware/t-1.lc1"});
  ASSERT_EQ(::chmod(folder.Path("firmware/t-1.lc1").c_str(), 0), 0);
  EXPECT_EXIT(
      {
        BecomeUnprivileged();
        std::string text;
        UnreadableFirmware unreadable;
        const bool loaded = LoadFirmware(folder.root(), "t-1", 0, text, &unreadable);
        std::fprintf(stderr, "%s|%s\n", unreadable.why.c_str(), unreadable.kept_as.c_str());
        std::_Exit(loaded ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^cannot be read: permission denied\\|.*/firmware/t-1\\.lc1\\.unreadable\n$");
  ::chmod(folder.Path("firmware/t-1.lc1.unreadable").c_str(), 0600);
  EXPECT_EQ(folder.Read("firmware/t-1.lc1.unreadable"), "halt\n");
}

// Sets the modification time of root/relative to `seconds` after the epoch.
void SetTime(const TempFolder& folder, const std::string& relative, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
}

// The temporaries crashed writers left: those no newer than their target,
// and those of ".bak" copies, go; one newer than its target, or without
// one, is kept aside whole; other names, other kinds of entries, this
// writer's own temporary and the sub-folders stay.
TEST(TidyWriterTemporaries, RemovesWhatNoSaveNeedsAndKeepsWhatMayBeTheOnlyCopy) {
  TempFolder folder;
  constexpr time_t kOld = 1000000000, kNew = 1100000000;
  folder.Write("progress.json", "the record");
  SetTime(folder, "progress.json", kNew);
  folder.Write("settings.json", "the settings");
  SetTime(folder, "settings.json", kNew);
  const std::string older = "progress.json.0f3a09c2.tmp", same = "progress.json.deadbeef.tmp",
                    backup = "progress.json.bak.00000001.tmp", newer = "settings.json.5f3a09c2.tmp",
                    alone = "t-1.lc1.abcdef01.tmp";
  for (const std::string& name : {older, same, backup}) {
    folder.Write(name, "an older save");
    SetTime(folder, name, name == same ? kNew : kOld);
  }
  folder.Write(newer, "the newest settings");
  SetTime(folder, newer, kNew + 1);
  folder.Write(alone, "the only copy");
  folder.Write("settings.json.recovered", "kept at an earlier start");
  const std::string others[] = {"notes.tmp", "progress.json.0F3A09C2.tmp", "progress.json.0f3a09c.tmp",
                                "progress.json.0f3a09c2.tmp.bak", ".0f3a09c2.tmp", "firmware/t-2.lc1.0f3a09c2.tmp"};
  for (const std::string& name : others) folder.Write(name, "not ours to remove");
  std::filesystem::create_directory(folder.Path("link.json.0f3a09c3.tmp"));
  std::filesystem::create_symlink(folder.Path("nowhere"), folder.Path("nothing.0f3a09c4.tmp"));
  folder.Write(std::filesystem::path(Temporary(folder.Path("own.json"))).filename().string(), "being written");

  const std::vector<KeptTemporary> kept = TidyWriterTemporaries(folder.root());

  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].temporary, folder.Path(newer));
  EXPECT_EQ(kept[0].kept_as, folder.Path("settings.json.recovered.2"));
  EXPECT_EQ(kept[1].temporary, folder.Path(alone));
  EXPECT_EQ(kept[1].kept_as, folder.Path("t-1.lc1.recovered"));
  EXPECT_EQ(folder.Read("settings.json.recovered.2"), "the newest settings");
  EXPECT_EQ(folder.Read("t-1.lc1.recovered"), "the only copy");
  EXPECT_EQ(folder.Read("settings.json.recovered"), "kept at an earlier start");
  for (const std::string& name : {older, same, backup, newer, alone}) EXPECT_FALSE(folder.Exists(name)) << name;
  for (const std::string& name : others) EXPECT_EQ(folder.Read(name), "not ours to remove") << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("link.json.0f3a09c3.tmp")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("nothing.0f3a09c4.tmp")));
  EXPECT_EQ(folder.Read(std::filesystem::path(Temporary(folder.Path("own.json"))).filename().string()),
            "being written");
  EXPECT_EQ(folder.Read("progress.json"), "the record");
}

TEST(Firmware, AFailedSaveGivesItsReason) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(SaveFirmware(folder.root(), "../escape", 0, "halt\n", &error));
  EXPECT_EQ(error, "not a plain ticket id: ../escape");
  // Without a user folder no firmware lands in the working folder.
  ASSERT_EQ(FirmwarePath("", "t-1", 0), "");
  EXPECT_FALSE(SaveFirmware("", "t-1", 0, "halt\n", &error));
  EXPECT_EQ(error, "no user folder");
  // A file where the firmware folder should be: the write cannot start.
  ASSERT_TRUE(WriteFileAtomically(folder.root() + "/firmware", "in the way"));
  error.clear();
  EXPECT_FALSE(SaveFirmware(folder.root(), "t-1", 0, "halt\n", &error));
  EXPECT_EQ(error, "firmware is a file, not a folder");
}

}  // namespace
}  // namespace tb
