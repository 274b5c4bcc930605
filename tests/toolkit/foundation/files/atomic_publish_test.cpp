// Atomic publishing: sibling names, path keys, the publish statuses (busy
// claims, a lock held by another thread or process, a target changed under
// the writer), commits with backups, stale temporaries and restores.
#include "toolkit/foundation/files/atomic_publish.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/utf.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace vp = vx::platform;
using vx::test::Entries;
using vx::test::Exists;
using vx::test::ReadFile;
using vx::test::WriteFile;

// A writer that puts `content` into the temporary and counts its calls.
vp::PublishWriter ContentWriter(std::string content, int* calls = nullptr) {
  // The writer owns its text and can run several times; the counter is only pointed to and must
  // outlive the writer.
  return [content = std::move(content), calls](const fs::path& temporary) {
    // Counted before the write, so a call whose write fails counts as well.
    if (calls) ++*calls;
    return WriteFile(temporary, content);
  };
}

// Each test gets its own folder, and its own runtime folder for the locks.
class PublishTest : public ::testing::Test {
 protected:
  // The runtime folder lies inside the scratch folder, which is why "runtime" turns up in the
  // directory listings the tests expect. The target is only named here: a test that needs an
  // existing file writes it first.
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    runtime_ = folder_ / "runtime";
    // The mode matters: a runtime folder with access for others is passed over for the locks.
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    env_.Set("XDG_RUNTIME_DIR", runtime_.string());
    target_ = folder_ / "settings.json";
  }

  vx::test::ScratchFolder folder_;
  vx::test::EnvGuard env_;
  fs::path runtime_;
  fs::path target_;
};

TEST(ProcessToken, IsEightLowercaseHexDigitsFixedForTheProcess) {
  const std::wstring& token = vp::ProcessToken();
  ASSERT_EQ(token.size(), 8u);
  for (const wchar_t unit : token) EXPECT_TRUE((unit >= L'0' && unit <= L'9') || (unit >= L'a' && unit <= L'f'));
  // Compares addresses: each call returns the same string object, so a reference to it may be
  // kept.
  EXPECT_EQ(&vp::ProcessToken(), &token);
}

TEST(SiblingNames, Table) {
  // The token differs from process to process, so the expected names are put together at run time.
  const std::string t = vx::test::TokenText();
  const std::pair<fs::path, fs::path> temp_cases[] = {
      {"settings.json", "settings.tmp-" + t + ".json"},
      {"/d/archive.tar.gz", "/d/archive.tar.tmp-" + t + ".gz"},
      {"/d/notes", "/d/notes.tmp-" + t},
      {"/d/.profile", "/d/.profile.tmp-" + t},
      {"", ""},
  };
  // The token goes in front of the last extension only, and a leading dot does not begin an
  // extension: archive.tar.gz keeps .gz at its end, while .profile gets the token appended.
  for (const auto& [target, expected] : temp_cases) EXPECT_EQ(vp::TempSiblingPath(target), expected) << target;
  // A backup is named the other way round from a temporary: its suffix follows the whole file
  // name.
  EXPECT_EQ(vp::BackupPath("/d/settings.json"), fs::path("/d/settings.json.bak"));
  EXPECT_EQ(vp::AppendToFileName("/d/a.json", L".unreadable"), fs::path("/d/a.json.unreadable"));
  EXPECT_EQ(vp::InsertBeforeExtension("/d/a.b.c", L"-x"), fs::path("/d/a.b-x.c"));
}

// A match needs the same folder once dots are resolved, the same stem, ".tmp-", at least one
// lowercase hex digit, and exactly the target's extension. The number of digits is free: 0f3a
// passes although this process's token has eight, so temporaries with other tokens are recognised
// too.
TEST(IsTempSiblingOf, Table) {
  const struct {
    fs::path candidate;
    fs::path target;
    bool expected;
  } cases[] = {
      {"/d/settings.tmp-0f3a.json", "/d/settings.json", true},
      {"/d/./x/../settings.tmp-0f3a.json", "/d/settings.json", true},
      {"/d/settings.tmp-.json", "/d/settings.json", false},
      {"/d/settings.tmp-0F3A.json", "/d/settings.json", false},
      {"/e/settings.tmp-0f3a.json", "/d/settings.json", false},
      {"/d/settings.tmp-0f3g.json", "/d/settings.json", false},
      {"/d/settings.tmp-0f3a.jsonx", "/d/settings.json", false},
      {"/d/settings.tmp-0f3a0f3a0", "/d/settings.json", false},
      {"/d/settingz.tmp-0f3a.json", "/d/settings.json", false},
      {"/d/notes.tmp-12345678", "/d/notes", true},
      {"/d/notes.tmp-", "/d/notes", false},
      {"", "/d/notes", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vp::IsTempSiblingOf(c.candidate, c.target), c.expected) << c.candidate;
}

TEST_F(PublishTest, PathKeyFollowsTheFileNotItsSpelling) {
  WriteFile(target_, "x");
  fs::create_directory(folder_ / "sub");
  fs::create_symlink(target_, folder_ / "link.json");
  // The spellings below must give this key, because the key names the lock file: two spellings
  // with two keys would let two writers publish one file at once.
  const std::uint64_t key = vp::PublishPathKey(target_);
  EXPECT_EQ(vp::PublishPathKey(folder_ / "sub" / ".." / "." / "settings.json"), key);
  EXPECT_EQ(vp::PublishPathKey(folder_ / "link.json"), key);
  // Linux names are case-sensitive: another case is another file.
  EXPECT_NE(vp::PublishPathKey(folder_ / "Settings.json"), key);
  EXPECT_NE(vp::PublishPathKey(folder_ / "missing.json"), key);
  // A file that does not exist yet has a key too, with its folder part still resolved, so a first
  // publish can be locked like any other.
  EXPECT_EQ(vp::PublishPathKey(folder_ / "sub" / ".." / "missing.json"), vp::PublishPathKey(folder_ / "missing.json"));
  // The hash of the canonical text, unit by unit.
  EXPECT_EQ(vp::PublishPathKey("/"), 0x44bd54d473cd3d44u);
  // Pinned as a literal because the key is shared between processes through the lock file's name.
  // A changed hash or canonical form would make programs built before and after the change lock
  // different files for one target.
  EXPECT_EQ(vp::PublishPathKey("/vx-key-probe/./A.txt"), 0x0a1dd3d3ea42126du);
}

TEST_F(PublishTest, InvalidArgumentsNeverCallTheWriter) {
  int calls = 0;
  EXPECT_EQ(vp::PublishFileAtomically("", ContentWriter("x", &calls)), vp::PublishStatus::InvalidArguments);
  EXPECT_EQ(vp::PublishFileAtomically(target_, vp::PublishWriter()), vp::PublishStatus::InvalidArguments);
  // Both bad calls are turned down before any work, so neither the counter nor the disk changes.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(Exists(target_));
}

TEST_F(PublishTest, CreatesThenReplaces) {
  int calls = 0;
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("first", &calls)), vp::PublishStatus::Published);
  EXPECT_EQ(ReadFile(target_), "first");
  // Taken after the first publish, so that anything opened once and kept for good is in both
  // counts. The listing's own descriptor is in both as well.
  const std::size_t open_files = Entries("/proc/self/fd").size();
  EXPECT_TRUE(vp::PublishFile(target_, ContentWriter("second", &calls)));
  EXPECT_EQ(ReadFile(target_), "second");
  EXPECT_EQ(calls, 2);
  // The exact listing proves two things: the temporary is gone, and a plain publish makes no .bak
  // file, unlike CommitTempFile.
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json"}));
  EXPECT_EQ(Entries("/proc/self/fd").size(), open_files);  // the lock's file is closed again
}

TEST_F(PublishTest, FolderTargetIsUnreadable) {
  fs::create_directory(target_);
  int calls = 0;
  // A folder counts as a target whose state cannot be read, so the refusal comes before the
  // writer.
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("x", &calls)), vp::PublishStatus::TargetUnreadable);
  EXPECT_EQ(calls, 0);
}

// Only a regular file is replaced: anything else at the target is refused
// before the writer runs, stays as it was, and the result says what it is.
TEST_F(PublishTest, SomethingOtherThanAFileAtTheTargetIsRefused) {
  WriteFile(folder_ / "elsewhere.json", "not yours");
  const struct {
    const char* name;
    // An ASSERT in here leaves only the lambda, not the test.
    std::function<void()> arrange;
    vx::FileKind kind;
  } cases[] = {
      {"a FIFO", [this] { ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0); }, vx::FileKind::Fifo},
      {"a link", [this] { fs::create_symlink(folder_ / "elsewhere.json", target_); }, vx::FileKind::Link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    int calls = 0;
    vx::FileResult why;
    // The status is the same for each kind of obstacle; the optional result tells them apart
    // through in_the_way.
    EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new", &calls), &why),
              vp::PublishStatus::TargetUnreadable);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(why.in_the_way, c.kind);
    // symlink_status looks at the entry itself. A following query would report the regular file
    // behind the link and miss a replaced link.
    EXPECT_EQ(fs::symlink_status(target_).type(), c.kind == vx::FileKind::Fifo ? fs::file_type::fifo
                                                                                 : fs::file_type::symlink);
    EXPECT_EQ(ReadFile(folder_ / "elsewhere.json"), "not yours");
    // Removes the link and not the file it points to, and frees the name for the next case.
    fs::remove(target_);
  }
  vx::FileResult why;
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new"), &why), vp::PublishStatus::Published);
  EXPECT_TRUE(why.ok());
}

// One writer reports failure and the other throws, each after writing part of its text. Neither
// partial text may reach the target, and the exception must not leave the publish call: it becomes
// WriterFailed.
TEST_F(PublishTest, FailingWritersLeaveNothingBehind) {
  const vp::PublishWriter writers[] = {
      [](const fs::path& temporary) {
        WriteFile(temporary, "partial");
        return false;
      },
      [](const fs::path& temporary) -> bool {
        WriteFile(temporary, "partial");
        throw std::runtime_error("writer broke");
      },
  };
  WriteFile(target_, "old");
  for (const auto& writer : writers) {
    EXPECT_FALSE(vp::PublishFile(target_, writer));
    // This is the writer's second run on the same target. A claim left over from the call above
    // would make it Busy instead of WriterFailed.
    EXPECT_EQ(vp::PublishFileAtomically(target_, writer), vp::PublishStatus::WriterFailed);
    EXPECT_EQ(ReadFile(target_), "old");
    EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json"}));
  }
  // The claim was released: the next publish goes through.
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new")), vp::PublishStatus::Published);
}

TEST_F(PublishTest, StaleTemporaryIsClearedBeforeTheWriter) {
  WriteFile(target_, "old");
  // The token is fixed for the process, so this is the very name the publish will use. A folder is
  // the harder leftover: a writer cannot simply open it and overwrite it, so it has to be removed
  // first.
  fs::create_directory(vp::TempSiblingPath(target_));
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new")), vp::PublishStatus::Published);
  EXPECT_EQ(ReadFile(target_), "new");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json"}));
}

TEST_F(PublishTest, MissingParentFolderFailsInTheWriter) {
  // A publish does not create parent folders. The missing target is no obstacle by itself, as for
  // any new file, so the failure only shows when the writer cannot create its temporary.
  EXPECT_EQ(vp::PublishFileAtomically(folder_ / "missing" / "a.json", ContentWriter("x")),
            vp::PublishStatus::WriterFailed);
  EXPECT_FALSE(Exists(folder_ / "missing"));
}

TEST_F(PublishTest, ReplaceFailsWhenTheTemporaryIsNoFile) {
  WriteFile(target_, "old");
  // This writer reports success but leaves a folder, so the error appears at the replace step and
  // not as WriterFailed. The folder is removed all the same.
  const vp::PublishWriter makes_folder = [](const fs::path& temporary) { return fs::create_directory(temporary); };
  EXPECT_EQ(vp::PublishFileAtomically(target_, makes_folder), vp::PublishStatus::ReplaceFailed);
  EXPECT_EQ(ReadFile(target_), "old");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json"}));
}

TEST_F(PublishTest, SecondCallOfThisProcessIsBusyAtOnce) {
  // Starts with a status the test does not expect, so an assignment that never happened would fail
  // the check.
  std::atomic<vp::PublishStatus> inner{vp::PublishStatus::Published};
  const vp::PublishWriter writer = [&](const fs::path& temporary) {
    // Another thread publishes the same target, spelled differently, while
    // this writer runs.
    std::thread other([&] { inner = vp::PublishFileAtomically(folder_ / "." / "settings.json", ContentWriter("b")); });
    // Joined inside the writer, so the outer call holds its claim throughout the inner one. If the
    // inner call waited for the claim instead of returning Busy, both would hang here.
    other.join();
    WriteFile(temporary, "a");
    return true;
  };
  EXPECT_EQ(vp::PublishFileAtomically(target_, writer), vp::PublishStatus::Published);
  EXPECT_EQ(inner.load(), vp::PublishStatus::Busy);
  EXPECT_EQ(ReadFile(target_), "a");
}

TEST_F(PublishTest, LockHeldElsewhereInThisProcessGivesBusyAfterTheWriter) {
  WriteFile(target_, "old");
  // Takes the lock alone, without the claim a running publish makes. The publish below therefore
  // gets past the early check, runs its writer, and only then finds the lock taken; with a claim
  // the writer would not have run.
  const vp::PublishLock held = vp::AcquirePublishLock(target_);
  ASSERT_TRUE(held.acquired);
  int calls = 0;
  vp::PublishStatus status = vp::PublishStatus::Published;
  std::thread other([&] { status = vp::PublishFileAtomically(target_, ContentWriter("new", &calls)); });
  // The status and the counter are plain variables written by the other thread; the join makes
  // them readable here.
  other.join();
  EXPECT_EQ(status, vp::PublishStatus::Busy);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadFile(target_), "old");
  // The finished temporary is thrown away when the lock cannot be had.
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json"}));
}

TEST_F(PublishTest, LockHeldByAnotherProcessGivesBusy) {
  WriteFile(target_, "old");
  // Two one-way channels: "ready" carries the child's answer to the parent, "release" tells the
  // child to let go.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only the ends this side uses stay open, so that the child also ends
    // when the parent goes away early.
    ::close(ready[0]);
    ::close(release[1]);
    // Taken after the fork, so the child alone holds it.
    const vp::PublishLock lock = vp::AcquirePublishLock(target_);
    const char answer = lock.acquired ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    // The child keeps the lock while it blocks on this read, which ends with a byte or with the
    // closing of the parent's end. It then leaves through _exit, so no fixture destructor or test
    // report runs a second time in the child.
    char go = 0;
    (void)!::read(release[0], &go, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char answer = 0;
  // Waits until the child has tried for the lock; without this the parent could publish first. If
  // the child dies, its end of the pipe closes and the read returns 0, so the test fails instead
  // of hanging.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new")), vp::PublishStatus::Busy);
  EXPECT_EQ(ReadFile(target_), "old");
  EXPECT_FALSE(vp::AcquirePublishLock(target_).acquired);
  // A lock on another target is free all the same.
  EXPECT_TRUE(vp::AcquirePublishLock(folder_ / "other.json").acquired);

  (void)!::write(release[1], "g", 1);
  int status = 0;
  // The child must have ended before the last publish, since only then is its lock certain to be
  // free.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {ready[0], release[1]}) ::close(fd);
  EXPECT_EQ(vp::PublishFileAtomically(target_, ContentWriter("new")), vp::PublishStatus::Published);
  EXPECT_EQ(ReadFile(target_), "new");
}

// Each case changes the target after the publish has noted its state and before it replaces
// anything. The publish compares the two states and gives way: in "modified" the size goes from 3
// to 14 bytes, in "deleted" the file is no longer there.
TEST_F(PublishTest, TargetChangedUnderTheWriterKeepsTheOtherContent) {
  const struct {
    const char* name;
    std::optional<std::string> before;  // nullopt: absent
    std::optional<std::string> during;  // nullopt: deleted
    bool backdated = false;             // the other program sets its own modification time
  } cases[] = {
      {"created", std::nullopt, "theirs"},
      {"modified", "old", "theirs, longer"},
      {"deleted", "old", std::nullopt},
      // Same size, same inode: only the times tell this rewrite apart, and
      // they are set explicitly, since two writes within one clock tick of
      // the file system carry the same times.
      {"rewritten to the same size", "old", "new", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves the other program's content behind, and each case needs its own
    // starting state. Removing a missing file is no error.
    fs::remove(target_);
    if (c.before) WriteFile(target_, *c.before);
    const vp::PublishWriter writer = [&](const fs::path& temporary) {
      if (c.during) {
        WriteFile(target_, *c.during);
        // Moves the time an hour back from what the write just set, so it differs from the noted
        // one however fast the two writes followed each other.
        if (c.backdated) fs::last_write_time(target_, fs::last_write_time(target_) - std::chrono::hours(1));
      } else {
        fs::remove(target_);
      }
      WriteFile(temporary, "mine");
      return true;
    };
    EXPECT_EQ(vp::PublishFileAtomically(target_, writer), vp::PublishStatus::TargetChanged);
    // Both sides are optional: for the deleted case, a file that cannot be read equals nullopt,
    // which shows that the publish did not bring it back.
    EXPECT_EQ(ReadFile(target_), c.during);
    EXPECT_FALSE(Exists(vp::TempSiblingPath(target_)));
  }
}

TEST_F(PublishTest, FileStates) {
  // Absence is a valid state and not an error: ok is true and exists is false. This is what lets a
  // publish create a new file and notice one that appears meanwhile.
  const vp::FileState absent = vp::CaptureFileState(target_);
  EXPECT_TRUE(absent.ok);
  EXPECT_FALSE(absent.exists);
  // The path is not part of a state, so two absent files match although their names differ.
  EXPECT_TRUE(vp::SameFileState(absent, vp::CaptureFileState(folder_ / "other")));

  WriteFile(target_, "abc");
  const vp::FileState first = vp::CaptureFileState(target_);
  EXPECT_TRUE(first.ok && first.exists && first.identityOk);
  EXPECT_EQ(first.size, 3u);
  // The file's identity is kept as text of fixed length, compared along with the sizes and times.
  EXPECT_EQ(first.fileId.size(), 32u);
  EXPECT_TRUE(vp::SameFileState(first, vp::CaptureFileState(target_)));
  EXPECT_FALSE(vp::SameFileState(first, absent));

  WriteFile(target_, "abcd");
  EXPECT_FALSE(vp::SameFileState(first, vp::CaptureFileState(target_)));

  // A folder is found but is no usable target: exists is true and ok is false. Such a state does
  // not even match itself, so a comparison with it counts as a change.
  const vp::FileState folder = vp::CaptureFileState(folder_.path());
  EXPECT_TRUE(folder.exists);
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(vp::SameFileState(folder, folder));

  // A status query that fails for another cause than a missing file.
  fs::create_symlink(folder_ / "loop", folder_ / "loop");
  // The link points to itself, so resolving it fails with an error other than "not found". It must
  // not pass for an absent file, or a publish would take the name as free.
  const vp::FileState loop = vp::CaptureFileState(folder_ / "loop");
  EXPECT_FALSE(loop.ok);
  EXPECT_FALSE(loop.exists);
  // A state that could not be read matches nothing, not even an absent file.
  EXPECT_FALSE(vp::SameFileState(loop, absent));
  EXPECT_FALSE(vp::SameFileState(absent, loop));

  // Any one field of the identity that differs makes another state.
  const std::function<void(vp::FileState&)> changes[] = {
      [](vp::FileState& s) { ++s.volumeSerial; }, [](vp::FileState& s) { ++s.size; },
      [](vp::FileState& s) { s.fileId[0] = s.fileId[0] == L'0' ? L'1' : L'0'; },
      [](vp::FileState& s) { ++s.lastWriteTime; }, [](vp::FileState& s) { ++s.changeTime; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    // A fresh copy for each round, so exactly one field differs from the first state.
    vp::FileState other = first;
    changes[i](other);
    EXPECT_FALSE(vp::SameFileState(first, other)) << i;
  }
}

// The temporary is used up in each case, whether the commit moves it into place, finds nothing to
// change or fails. A caller has to write it anew before another attempt.
TEST_F(PublishTest, CommitTempFileKeepsTheReplacedContentAsBackup) {
  const fs::path temporary = vp::TempSiblingPath(target_);
  const fs::path backup = vp::BackupPath(target_);

  WriteFile(temporary, "one");
  EXPECT_TRUE(vp::CommitTempFile(temporary, target_, backup));  // no target yet: no backup
  EXPECT_EQ(ReadFile(target_), "one");
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));

  WriteFile(temporary, "one");
  // Skipping equal content also protects an earlier backup, which would otherwise be replaced by a
  // copy of the current text.
  EXPECT_TRUE(vp::CommitTempFile(temporary, target_, backup));  // the same bytes: nothing changes
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));

  WriteFile(temporary, "two");
  EXPECT_TRUE(vp::CommitTempFile(temporary, target_, backup));
  EXPECT_EQ(ReadFile(target_), "two");
  // The backup holds what the target had just before this commit: "one", replaced by "two".
  EXPECT_EQ(ReadFile(backup), "one");

  // A backup that cannot be written fails the commit before the target moves.
  fs::create_directories(folder_ / "kept.bak" / "inner");
  WriteFile(temporary, "three");
  // The folder at the backup's name is not empty, so it cannot give way to a file. The order is
  // the point: backup first, then target, so the old text is not lost without a copy.
  EXPECT_FALSE(vp::CommitTempFile(temporary, target_, folder_ / "kept.bak"));
  EXPECT_EQ(ReadFile(target_), "two");
  EXPECT_FALSE(Exists(temporary));

  fs::create_directory(folder_ / "blocked.json");
  WriteFile(temporary, "three");
  EXPECT_FALSE(vp::CommitTempFile(temporary, folder_ / "blocked.json", folder_ / "blocked.json.bak"));
  EXPECT_FALSE(Exists(temporary));
}

TEST_F(PublishTest, SameFileContentsTable) {
  WriteFile(folder_ / "a", std::string(20000, 'x'));
  WriteFile(folder_ / "b", std::string(20000, 'x'));
  std::string late_difference(20000, 'x');
  // The difference lies at offset 19000 of 20000, with equal sizes, so a comparison that stopped
  // after the first few thousand bytes would miss it.
  late_difference[19000] = 'y';
  WriteFile(folder_ / "c", late_difference);
  WriteFile(folder_ / "d", std::string(19999, 'x'));
  WriteFile(folder_ / "e", "");
  WriteFile(folder_ / "f", "");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a", "b", true}, {"a", "c", false}, {"a", "d", false}, {"e", "f", true}, {"a", "missing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vp::SameFileContents(folder_ / c.a, folder_ / c.b), c.same) << c.a << c.b;
  // A file whose size says 0 but which reads bytes (as one that grew after
  // the sizes were compared) differs from an empty one, in either order.
  const fs::path reads_more = "/proc/self/status";
  // Confirms the premise of the two checks below: the size is reported as 0 although reading gives
  // text.
  ASSERT_EQ(fs::file_size(reads_more), 0u);
  EXPECT_FALSE(vp::SameFileContents(folder_ / "e", reads_more));
  EXPECT_FALSE(vp::SameFileContents(reads_more, folder_ / "e"));
}

TEST_F(PublishTest, RemoveStaleTempSiblingsOfEveryToken) {
  WriteFile(target_, "keep");
  for (const char* name : {"settings.tmp-0f3a.json", "settings.tmp-12345678.json", "settings.tmp-.json",
                           "settings.tmp-0F3A.json", "other.tmp-0f.json"}) {
    WriteFile(folder_ / name, "x");
  }
  fs::create_directory(folder_ / "settings.tmp-00.json");  // a folder is left alone
  // Two of the files match: tokens 0f3a and 12345678. The one without digits, the one with
  // capitals and the one with another stem stay. Names alone decide and age plays no part, since
  // these files were written a moment ago.
  EXPECT_EQ(vp::RemoveStaleTempSiblings(target_), 2u);
  EXPECT_EQ(Entries(folder_.path()),
            (std::vector<std::string>{"other.tmp-0f.json", "runtime", "settings.json", "settings.tmp-.json",
                                      "settings.tmp-00.json", "settings.tmp-0F3A.json"}));
  EXPECT_EQ(vp::RemoveStaleTempSiblings(""), 0u);
}

TEST_F(PublishTest, RestoreAndCopies) {
  WriteFile(folder_ / "source", "saved");
  WriteFile(target_, "damaged");
  EXPECT_TRUE(vp::RestoreFileFrom(folder_ / "source", target_));
  EXPECT_EQ(ReadFile(target_), "saved");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json", "source"}));
  // A missing source is noticed before the target is touched, so a failed restore leaves the
  // current content.
  EXPECT_FALSE(vp::RestoreFileFrom(folder_ / "missing", target_));
  EXPECT_EQ(ReadFile(target_), "saved");
  // A leftover at the recovery temporary's name is cleared first.
  WriteFile(target_, "damaged");
  // The recovery name is appended to the whole file name, as in settings.json.recovery-T.tmp for a
  // token T. It does not fit the pattern of IsTempSiblingOf, so the removal of stale siblings does
  // not collect it.
  fs::create_directory(target_.string() + ".recovery-" + vx::test::TokenText() + ".tmp");
  EXPECT_TRUE(vp::RestoreFileFrom(folder_ / "source", target_));
  EXPECT_EQ(ReadFile(target_), "saved");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"runtime", "settings.json", "source"}));
  // A folder at the target cannot be replaced.
  fs::create_directory(folder_ / "folder.json");
  EXPECT_FALSE(vp::RestoreFileFrom(folder_ / "source", folder_ / "folder.json"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.json"));
  fs::remove(folder_ / "folder.json");

  // This copy creates the missing parent folders, which a publish does not.
  EXPECT_TRUE(vp::CopyFileDurably(folder_ / "source", folder_ / "new" / "deep" / "copy"));
  EXPECT_EQ(ReadFile(folder_ / "new" / "deep" / "copy"), "saved");
  EXPECT_TRUE(vp::CopyFileAtomically(folder_ / "source", folder_ / "atomic.json"));
  EXPECT_EQ(ReadFile(folder_ / "atomic.json"), "saved");
  // A failed copy keeps what the destination already had.
  EXPECT_FALSE(vp::CopyFileAtomically(folder_ / "missing", folder_ / "atomic.json"));
  EXPECT_EQ(ReadFile(folder_ / "atomic.json"), "saved");
}

TEST_F(PublishTest, RemoveIfPresent) {
  WriteFile(target_, "x");
  EXPECT_TRUE(vp::RemoveIfPresent(target_));
  EXPECT_FALSE(Exists(target_));
  // True means that nothing is there afterwards, not that something was removed, so a second call
  // succeeds as well.
  EXPECT_TRUE(vp::RemoveIfPresent(target_));
  fs::create_directories(folder_ / "full" / "inner");
  // A folder with content is not emptied; the call reports that the path is still taken.
  EXPECT_FALSE(vp::RemoveIfPresent(folder_ / "full"));
}

TEST_F(PublishTest, LockFolderIsPrivate) {
  // The lock is released at the end of this statement, but its folder and file stay on disk, which
  // is what the checks below look at.
  ASSERT_TRUE(vp::AcquirePublishLock(target_).acquired);
  struct stat info {};
  // lstat does not follow links, so a link in the folder's place would fail the next check.
  ASSERT_EQ(::lstat((runtime_ / "Korvane.AtomicPublish").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The lock file is named by the target's key in 16 lowercase digits.
  char key[17];
  // The buffer holds 16 digits and the terminator. The width pads with zeros: the key
  // 0x0a1dd3d3ea42126d keeps its leading 0 and the name its length.
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(vp::PublishPathKey(target_)));
  EXPECT_EQ(Entries(runtime_ / "Korvane.AtomicPublish"), std::vector<std::string>{key});
  // A runtime folder open to others is not used; the private temporary one
  // takes its place.
  ASSERT_EQ(::chmod(runtime_.c_str(), 0755), 0);
  // Sends the fallback into the scratch folder as well. Mode 0755 lets others read the runtime
  // folder, which is enough to pass it over, and the lock is still acquired in the per-user
  // temporary folder.
  env_.Set("TMPDIR", folder_.path().string());
  ASSERT_TRUE(vp::AcquirePublishLock(target_).acquired);
  EXPECT_TRUE(Exists(folder_ / ("vx-" + std::to_string(::geteuid())) / "Korvane.AtomicPublish"));
}

}  // namespace
