// The durable atomic write: what stands at the target, the backup and the
// temporary after a write that succeeds and after each kind of failure (the
// failing step and its errno), links at the temporary, the temporaries of
// two writers, and the order of the steps. The tests run as root, so things
// in the way stand in for refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with its contents at the end of the test.
class Folder {
 public:
  // mkdtemp writes the chosen name over the X's in the string's own buffer, so the pattern must be
  // mutable and is copied to root_ only after the call succeeds.
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vx-atomic-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  fs::path operator/(const std::string& name) const { return root_ / name; }

  void Write(const std::string& name, const std::string& text) const {
    // Creating the parents lets a test put a folder in the way: writing "taken/inside.txt" makes
    // "taken" a folder with contents.
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  // The file's text; nullopt when no regular file stands there (a folder or
  // a dangling link included).
  std::optional<std::string> Read(const std::string& name) const {
    std::error_code ignored;
    // This follows links, so a link to a regular file reads as that file's text. A missing path
    // yields false here, not an exception.
    if (!fs::is_regular_file(root_ / name, ignored)) return std::nullopt;
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    // The status is that of the entry itself, so a dangling link counts as existing although Read
    // gives nullopt for it.
    return fs::exists(fs::symlink_status(root_ / name, ignored));
  }

 private:
  fs::path root_;
};

// Places the temporary and the backup next to the target, as "save.txt.tmp" and "save.txt.bak".
// Other options keep their defaults, and a test that needs them changed sets them on the returned
// value.
vx::AtomicFileOptions OptionsFor(const Folder& folder, const std::string& target, vx::BackupRule rule) {
  vx::AtomicFileOptions options;
  options.temporary = folder / (target + ".tmp");
  options.backup = folder / (target + ".bak");
  options.backup_rule = rule;
  return options;
}

TEST(AtomicFile, WritesTheTargetAndKeepsThePreviousVersionWhenAsked) {
  // The first case shows that even a required backup is no obstacle when there is no previous
  // version: the write succeeds and no ".bak" appears.
  const struct {
    const char* name;
    std::optional<std::string> previous;  // nullopt: no target yet
    vx::BackupRule rule;
    std::optional<std::string> backup;  // what the ".bak" holds afterwards
  } cases[] = {
      {"first write, backup asked for", std::nullopt, vx::BackupRule::Required, std::nullopt},
      {"rewrite without backup", "old", vx::BackupRule::None, std::nullopt},
      {"rewrite with a backup if possible", "old", vx::BackupRule::IfPossible, "old"},
      {"rewrite with a required backup", "old", vx::BackupRule::Required, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    if (c.previous) folder.Write("save.txt", *c.previous);
    const vx::FileResult result =
        vx::WriteFileAtomically(folder / "save.txt", "new", OptionsFor(folder, "save.txt", c.rule));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(folder.Read("save.txt"), "new");
    EXPECT_EQ(folder.Read("save.txt.bak"), c.backup);
    EXPECT_FALSE(folder.Exists("save.txt.tmp"));
    // A backup has a temporary of its own, named from the backup's path, and it must be gone as
    // well.
    EXPECT_FALSE(fs::exists(vx::WriterTemporary(folder / "save.txt.bak")));
  }
}

TEST(AtomicFile, AFailureSaysWhyAndLeavesNoTemporary) {
  // Each case blocks a different step: opening the temporary, replacing the target, or replacing
  // the backup. The expected errno tells the obstacles apart.
  const struct {
    const char* name;
    std::string target;
    std::function<void(const Folder&)> arrange;
    std::string bystander;  // a file that must come through untouched
    vx::BackupRule rule;
    vx::FileFailure failure;
    int error;
  } cases[] = {
      {"the target's folder is a file", "blocker/save.txt",
       [](const Folder& folder) { folder.Write("blocker", "a file"); }, "blocker", vx::BackupRule::IfPossible,
       vx::FileFailure::CannotOpen, ENOTDIR},
      {"the target is a folder with contents", "taken",
       [](const Folder& folder) { folder.Write("taken/inside.txt", "kept"); }, "taken/inside.txt",
       vx::BackupRule::IfPossible,
       vx::FileFailure::CannotReplace, EISDIR},
      {"a required backup cannot replace the old one", "save.txt",
       [](const Folder& folder) {
         // A file cannot be renamed over a folder, so the old backup's place is blocked. Because
         // the backup is required, the write must stop there and leave "old" at the target.
         folder.Write("save.txt", "old");
         folder.Write("save.txt.bak/inside.txt", "kept");
       },
       "save.txt.bak/inside.txt", vx::BackupRule::Required, vx::FileFailure::CannotBackUp, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    c.arrange(folder);
    // This is nullopt in the first two cases, where no regular file stands at the target; the
    // comparison after the write then shows that none has appeared.
    const std::optional<std::string> before = folder.Read(c.target);
    const std::optional<std::string> bystander = folder.Read(c.bystander);
    // Without this check, a failed arrangement would leave nullopt on both sides of the later
    // comparison, and the test would pass without proving anything.
    ASSERT_TRUE(bystander.has_value());
    const vx::FileResult result =
        vx::WriteFileAtomically(folder / c.target, "new", OptionsFor(folder, c.target, c.rule));
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(folder.Exists(c.target + ".tmp"));
    EXPECT_FALSE(fs::exists(vx::WriterTemporary(folder / (c.target + ".bak"))));
    EXPECT_EQ(folder.Read(c.target), before);
    EXPECT_EQ(folder.Read(c.bystander), bystander);
  }
}

// Only a regular file is ever replaced: whatever else stands at the target
// stays as it was, with what a link leads to, and the failure names it.
TEST(AtomicFile, OnlyARegularFileAtTheTargetIsReplaced) {
  const struct {
    const char* name;
    std::function<void(const Folder&)> arrange;  // puts something at "target"
    vx::FileKind kind;
    int error;
    const char* cause;
  } cases[] = {
      {"a FIFO", [](const Folder& folder) { ASSERT_EQ(::mkfifo((folder / "target").c_str(), 0600), 0); },
       vx::FileKind::Fifo, EINVAL, "it is a FIFO, not a regular file"},
      {"a link to a file",
       [](const Folder& folder) { fs::create_symlink(folder / "elsewhere.txt", folder / "target"); },
       vx::FileKind::Link, ELOOP, "it is a symbolic link, not a regular file"},
      {"a dangling link", [](const Folder& folder) { fs::create_symlink(folder / "absent", folder / "target"); },
       vx::FileKind::Link, ELOOP, "it is a symbolic link, not a regular file"},
      {"an empty folder", [](const Folder& folder) { fs::create_directory(folder / "target"); },
       vx::FileKind::Folder, EISDIR, "it is a folder, not a regular file"},
  };
  for (const auto& c : cases) {
    // Both rules are tried because the refusal must also come before a backup is made: no
    // "target.bak" may appear under either.
    for (const vx::BackupRule rule : {vx::BackupRule::None, vx::BackupRule::IfPossible}) {
      SCOPED_TRACE(std::string(c.name) + (rule == vx::BackupRule::None ? "" : ", backup if possible"));
      Folder folder;
      // Written before the arrangement, since one case links to it; its text afterwards shows
      // whether a write went through the link.
      folder.Write("elsewhere.txt", "not yours");
      c.arrange(folder);
      struct stat before {};
      // lstat describes a link itself, not what it leads to. The assertion also catches a failed
      // arrangement, because an ASSERT inside a lambda leaves only the lambda.
      ASSERT_EQ(::lstat((folder / "target").c_str(), &before), 0);

      const vx::FileResult result = vx::WriteFileAtomically(folder / "target", "new", OptionsFor(folder, "target", rule));
      EXPECT_EQ(result.failure, vx::FileFailure::CannotReplace);
      EXPECT_EQ(result.error, c.error);
      EXPECT_EQ(result.in_the_way, c.kind);
      EXPECT_EQ(vx::FailureCause(result), c.cause);

      struct stat after {};
      ASSERT_EQ(::lstat((folder / "target").c_str(), &after), 0);
      // An unchanged inode shows that the same entry still stands there, which a comparison of
      // type and permissions alone could not.
      EXPECT_EQ(after.st_ino, before.st_ino) << "the thing at the target was replaced";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(folder.Read("elsewhere.txt"), "not yours");
      EXPECT_FALSE(folder.Exists("target.tmp"));
      EXPECT_FALSE(folder.Exists("target.bak"));
      // A regular file and an absent path both pass the check, so a first write is not refused.
      EXPECT_TRUE(vx::CheckReplaceable(folder / "elsewhere.txt").ok());
      EXPECT_TRUE(vx::CheckReplaceable(folder / "absent").ok());
    }
  }
}

TEST(AtomicFile, AWholeTemporaryIsKeptOnlyWhenAsked) {
  Folder folder;
  folder.Write("taken/inside.txt", "kept");
  vx::AtomicFileOptions options = OptionsFor(folder, "taken", vx::BackupRule::None);
  // The folder with contents blocks the final replacement, by which time the temporary is
  // complete. With Keep it survives holding "new", whereas under the default options the same
  // obstacle leaves no temporary behind.
  options.failed_temporary = vx::FailedTemporary::Keep;
  const vx::FileResult result = vx::WriteFileAtomically(folder / "taken", "new", options);
  EXPECT_EQ(result.failure, vx::FileFailure::CannotReplace);
  EXPECT_EQ(result.error, EISDIR);
  EXPECT_EQ(folder.Read("taken.tmp"), "new");
}

TEST(AtomicFile, ALinkAtTheTemporaryIsNotFollowed) {
  Folder folder;
  folder.Write("save.txt", "old");
  folder.Write("elsewhere.txt", "not yours");
  // Opening this name for writing in the usual way would follow the link and overwrite
  // elsewhere.txt; the expected ELOOP shows that the open refuses it instead.
  fs::create_symlink(folder / "elsewhere.txt", folder / "save.txt.tmp");
  const vx::FileResult result =
      vx::WriteFileAtomically(folder / "save.txt", "new", OptionsFor(folder, "save.txt", vx::BackupRule::IfPossible));
  EXPECT_EQ(result.failure, vx::FileFailure::CannotOpen);
  EXPECT_EQ(result.error, ELOOP);
  EXPECT_EQ(folder.Read("elsewhere.txt"), "not yours");
  EXPECT_EQ(folder.Read("save.txt"), "old");
  // The write did not create this link, so its failure must not remove it, unlike a temporary of
  // its own.
  EXPECT_TRUE(fs::is_symlink(folder / "save.txt.tmp"));

  // A temporary written by someone else is committed only when it is a file.
  const vx::AtomicFileOptions plain = OptionsFor(folder, "save.txt", vx::BackupRule::None);
  // CommitFile is handed the link as a finished temporary. It refuses, yet here the temporary is
  // removed: the link goes, while the file it leads to keeps its text.
  EXPECT_EQ(vx::CommitFile(folder / "save.txt.tmp", folder / "save.txt", plain).failure,
            vx::FileFailure::CannotReplace);
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_FALSE(folder.Exists("save.txt.tmp"));
  EXPECT_EQ(folder.Read("elsewhere.txt"), "not yours");
}

TEST(AtomicFile, ACopyNeverEmptiesItsSource) {
  Folder folder;
  folder.Write("source.txt", "content");
  // Opening the destination with truncation before reading would empty the source when both are
  // the same file, so the copy has to be refused first.
  const vx::FileResult onto_itself = vx::CopyFileSynced(folder / "source.txt", folder / "source.txt");
  EXPECT_EQ(onto_itself.failure, vx::FileFailure::SourceUnreadable);
  EXPECT_EQ(folder.Read("source.txt"), "content");

  const vx::FileResult missing = vx::CopyFileSynced(folder / "absent.txt", folder / "copy.txt");
  EXPECT_EQ(missing.failure, vx::FileFailure::SourceUnreadable);
  EXPECT_EQ(missing.error, ENOENT);
  // A missing source must be noticed before the destination is created, or an empty copy would be
  // left behind.
  EXPECT_FALSE(folder.Exists("copy.txt"));
}

// Two writers of one file (two processes, a forked child included) never
// share a temporary, and one process keeps its own.
TEST(AtomicFile, EachProcessWritesThroughATemporaryOfItsOwn) {
  // Only names are computed from this path; nothing is written there, so the folder need not
  // exist.
  const fs::path target = "/data/progress.json";
  const fs::path mine = vx::WriterTemporary(target);
  // The name stays the same within one process, so repeated calls can find the same temporary
  // again.
  EXPECT_EQ(vx::WriterTemporary(target), mine);
  EXPECT_THAT(mine.string(), ::testing::MatchesRegex("/data/progress\\.json\\.[0-9a-f]{8}\\.tmp"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, 0 when its name differs. _exit skips the exit
  // handlers and stream flushing inherited from the parent, which would otherwise run twice.
  if (child == 0) ::_exit(vx::WriterTemporary(target) == mine ? 1 : 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has meaning only after a normal exit, so a child ended by a signal counts as a
  // failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child wrote through the parent's temporary";
}

// Being global, it can be filled by an observer lambda without captures. It keeps its contents
// between writes, so it is cleared before each one.
std::vector<vx::AtomicFileStep> g_steps;

TEST(AtomicFile, StepsComeInOrderAndTheBackupStepsOnlyWithAPreviousVersion) {
  using Step = vx::AtomicFileStep;
  Folder folder;
  vx::AtomicFileOptions options = OptionsFor(folder, "save.txt", vx::BackupRule::IfPossible);
  options.observer = [](Step step) { g_steps.push_back(step); };

  g_steps.clear();
  ASSERT_TRUE(vx::WriteFileAtomically(folder / "save.txt", "first", options).ok());
  // With no previous version the backup steps are absent. The temporary is synced before it
  // replaces the target, so the name never leads to content still unwritten; the folder is synced
  // last to make the rename itself durable.
  EXPECT_EQ(g_steps, (std::vector<Step>{Step::TemporaryOpened, Step::TemporaryWritten, Step::TemporarySynced,
                                        Step::TemporaryClosed, Step::Replaced, Step::FolderSynced}));

  g_steps.clear();
  ASSERT_TRUE(vx::WriteFileAtomically(folder / "save.txt", "second", options).ok());
  // The backup is in place before the target is replaced, so a failure between those two steps
  // still leaves the old version under both names.
  EXPECT_EQ(g_steps, (std::vector<Step>{Step::TemporaryOpened, Step::TemporaryWritten, Step::TemporarySynced,
                                        Step::TemporaryClosed, Step::BackupWritten, Step::BackupReplaced,
                                        Step::Replaced, Step::FolderSynced}));
}

}  // namespace
