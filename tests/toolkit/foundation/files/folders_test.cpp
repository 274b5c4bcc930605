// Private folders, path normalisation, folder probes, scratch names and
// user folders.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/utf.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "toolkit/foundation/files/atomic_publish.h"
#include "toolkit/foundation/files/folder_probes.h"
#include "toolkit/foundation/files/long_path.h"
#include "toolkit/foundation/files/private_folder.h"
#include "toolkit/foundation/files/user_folders.h"

namespace {

namespace fs = std::filesystem;
namespace vp = vx::platform;
using vx::test::Entries;
using vx::test::Exists;
using vx::test::ReadFile;
using vx::test::WriteFile;

// The effective id is compared because the kernel's permission checks use it, not the real user
// id.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Members are destroyed in reverse order, so the environment is restored before the scratch folder
// is removed. The folder is also made before a test can change TMPDIR, so it lands in the run's
// ordinary temporary folder.
class FoldersTest : public ::testing::Test {
 protected:
  // If the folder could not be made, its path is empty and folder_ / "x" would be a relative path
  // in the current folder. The fatal check keeps the test body from running then.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  vx::test::ScratchFolder folder_;
  // Setting one variable several times in a test is fine: each earlier value is saved and they are
  // put back newest first, so the original comes last.
  vx::test::EnvGuard env_;
};

TEST_F(FoldersTest, EnsurePrivateFolderChecksWhatStandsThere) {
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "new"), vp::PrivateFolderStatus::Ready);
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "new").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "new"), vp::PrivateFolderStatus::Ready);  // again

  WriteFile(folder_ / "file", "x");
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "file"), vp::PrivateFolderStatus::NotAFolder);
  // The link leads to a folder that was just accepted as Ready, so this refusal can only come from
  // the link itself: it is not followed.
  fs::create_symlink(folder_ / "new", folder_ / "link");
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "link"), vp::PrivateFolderStatus::NotAFolder);
  ASSERT_EQ(::mkdir((folder_ / "open").c_str(), 0700), 0);
  // mkdir filters its mode through the umask, so chmod is what guarantees exactly 0755.
  ASSERT_EQ(::chmod((folder_ / "open").c_str(), 0755), 0);
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "open"), vp::PrivateFolderStatus::OpenToOthers);
  // Only the last folder of the path is made; a missing parent is a failure.
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "missing" / "deeper"), vp::PrivateFolderStatus::CannotCreate);
}

TEST_F(FoldersTest, EnsurePrivateFolderRefusesAnotherUsersFolder) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root can give a folder to another user";
  ASSERT_EQ(::mkdir((folder_ / "theirs").c_str(), 0700), 0);
  // The mode stays 0700, so the owner is the only thing wrong with this folder.
  ASSERT_EQ(::chown((folder_ / "theirs").c_str(), 65534, 65534), 0);
  EXPECT_EQ(vp::EnsurePrivateFolder(folder_ / "theirs"), vp::PrivateFolderStatus::WrongOwner);
}

TEST_F(FoldersTest, UserTempFolderIsPrivateUnderTmpdir) {
  // The steps build on each other: each candidate is opened to others once it has been used, which
  // forces the next call on to the following one. The order is TMPDIR, XDG_CACHE_HOME, then .cache
  // under HOME.
  env_.Set("TMPDIR", folder_.path().string());
  const fs::path expected = folder_ / ("vx-" + std::to_string(::geteuid()));
  EXPECT_EQ(vp::UserTempFolder(), expected);
  // XDG_RUNTIME_DIR still has whatever value the run started with, so only the presence of a
  // result can be checked, not its path.
  EXPECT_EQ(vp::UserRuntimeFolder().has_value(), true);
  // Someone else's folder (here: one open to others) under that name is
  // never used: the user's cache folder stands in.
  ASSERT_EQ(::chmod(expected.c_str(), 0777), 0);
  env_.Set("XDG_CACHE_HOME", (folder_ / "cache").string());
  // The cache folder was not made beforehand, so this call has to create it along with vx-tmp; the
  // chmod below would fail otherwise.
  EXPECT_EQ(vp::UserTempFolder(), folder_ / "cache" / "vx-tmp");
  ASSERT_EQ(::chmod((folder_ / "cache" / "vx-tmp").c_str(), 0777), 0);
  EXPECT_EQ(vp::UserTempFolder(), std::nullopt);
  env_.Set("XDG_CACHE_HOME", std::nullopt);
  env_.Set("HOME", (folder_ / "home").string());
  EXPECT_EQ(vp::UserTempFolder(), folder_ / "home" / ".cache" / "vx-tmp");
  ASSERT_EQ(::chmod((folder_ / "home" / ".cache" / "vx-tmp").c_str(), 0777), 0);
  // All temporary candidates are open to others by now, so without a usable XDG_RUNTIME_DIR there
  // is nothing left to fall back on.
  env_.Set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(vp::UserRuntimeFolder(), std::nullopt);
  env_.Set("XDG_RUNTIME_DIR", (folder_ / "missing").string());
  EXPECT_EQ(vp::UserRuntimeFolder(), std::nullopt);
  ASSERT_EQ(::mkdir((folder_ / "run").c_str(), 0700), 0);
  env_.Set("XDG_RUNTIME_DIR", (folder_ / "run").string());
  EXPECT_EQ(vp::UserRuntimeFolder(), folder_ / "run");
}

TEST(LongPath, Normalisation) {
  const fs::path cwd = fs::current_path();
  // Paths compare element by element, and a trailing slash counts as an empty last element. So
  // "/a/b/" differs from "/a/b", and "." in a current folder /w must give "/w/".
  const std::pair<fs::path, fs::path> cases[] = {
      {"", ""},
      {"/a/./b/../c.txt", "/a/c.txt"},
      {"//a//b/", "/a/b/"},
      {"x/../y", cwd / "y"},
      {".", cwd / ""},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(vp::AbsoluteNormalPath(path), expected) << path;
    EXPECT_EQ(vp::NormalizeLongPath(path), vx::PathToUtf16(expected)) << path;
  }
}

// A process whose current folder was removed under it cannot resolve a
// relative path; the path comes back as passed, only normalised.
TEST_F(FoldersTest, ARelativePathStaysAsPassedOnceTheCurrentFolderIsGone) {
  const fs::path cwd = fs::current_path();
  const fs::path gone = folder_ / "gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  // The result is kept for later because a failing ASSERT returns at once, which would leave the
  // whole process, and the tests after this one, in a removed folder.
  const bool removed = ::rmdir(gone.c_str()) == 0;
  const fs::path resolved = vp::AbsoluteNormalPath("x/./y");
  const std::wstring text = vp::NormalizeLongPath("x/./y");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ASSERT_TRUE(removed);
  EXPECT_EQ(resolved, fs::path("x/y"));
  EXPECT_EQ(text, vx::PathToUtf16(fs::path("x/y")));
}

TEST_F(FoldersTest, LocalFoldersAreNotNetworkPaths) {
  EXPECT_FALSE(vp::IsNetworkPath(""));
  EXPECT_FALSE(vp::IsNetworkPath(folder_.path()));
  EXPECT_FALSE(vp::IsNetworkPath(folder_ / "not" / "there.txt"));
  EXPECT_FALSE(vp::IsNetworkPath("relative.txt"));
}

TEST_F(FoldersTest, APathNotMadeYetIsJudgedByItsNearestFolder) {
  // /proc is its own file system, so a missing name under it shows which
  // folder answered.
  constexpr std::uint32_t kProcFileSystem = 0x9FA0;
  EXPECT_EQ(vp::FileSystemTypeOf("/proc/self/not/there"), kProcFileSystem);
  // Neither "not" nor the file exists, so the answer has to come from the scratch folder itself.
  EXPECT_EQ(vp::FileSystemTypeOf(folder_ / "not" / "there.txt"), vp::FileSystemTypeOf(folder_.path()));
  EXPECT_EQ(vp::FileSystemTypeOf(""), std::nullopt);
}

TEST_F(FoldersTest, NetworkFileSystemsAreToldApartByTheirMagicNumber) {
  const struct {
    // Unsigned, since values such as 0xFF534D42 do not fit a signed 32-bit integer.
    std::uint32_t type;
    bool network;
  } cases[] = {
      {0x6969, true},        // NFS
      {0xFE534D42, true},    // SMB2
      {0xFF534D42, true},    // CIFS
      {0x01021997, true},    // 9P
      {0xEF53, false},       // ext4
      {0x01021994, false},   // tmpfs
      {0x794C7630, false},   // overlay
  };
  for (const auto& c : cases) EXPECT_EQ(vp::IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
}

TEST_F(FoldersTest, ProbeFolderWritable) {
  WriteFile(folder_ / "file", "x");
  EXPECT_FALSE(vp::ProbeFolderWritable(""));
  EXPECT_FALSE(vp::ProbeFolderWritable(folder_ / "file"));
  EXPECT_FALSE(vp::ProbeFolderWritable(folder_ / "missing"));
  // Refused probes leave nothing behind.
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"file"});
  // The probe files, as the folder sees them made: ".vx-write-probe-" with
  // the clock, "-" and the counter, consecutive from one probe to the next.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch must stand before the probes run, as inotify reports only what happens afterwards.
  // The events queue up, so one read after both probes collects them.
  ASSERT_GE(::inotify_add_watch(watch, folder_.path().c_str(), IN_CREATE), 0);
  EXPECT_TRUE(vp::ProbeFolderWritable(folder_.path()));
  EXPECT_TRUE(vp::ProbeFolderWritable(folder_.path()));
  // The buffer is read as inotify_event records, so it needs their alignment.
  alignas(inotify_event) char events[4096];
  // With no event waiting, the non-blocking read returns -1 instead of hanging; the loop is then
  // skipped and the count check fails.
  const ssize_t got = ::read(watch, events, sizeof events);
  ::close(watch);
  std::vector<unsigned long long> counters;
  // The second hyphen is optional to allow a negative clock value. For example,
  // ".vx-write-probe-123-7" yields counter 7.
  const std::regex probe_name(R"(\.vx-write-probe--?[0-9]+-([0-9]+))");
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    std::smatch match;
    const std::string name = event->len ? event->name : "";
    if (std::regex_match(name, match, probe_name)) counters.push_back(std::stoull(match[1].str()));
    // Records vary in length: len counts the name with its padding and comes on top of the fixed
    // header.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters[1], counters[0] + 1);
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"file"});
  // A folder that takes no new files, even from root.
  if (fs::is_directory("/proc")) {
    EXPECT_FALSE(vp::ProbeFolderWritable("/proc"));
  }
}

TEST_F(FoldersTest, ProbeOfAReadOnlyFolderFails) {
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_EQ(::mkdir((folder_ / "locked").c_str(), 0500), 0);
  EXPECT_FALSE(vp::ProbeFolderWritable(folder_ / "locked"));
}

TEST_F(FoldersTest, CanWriteFile) {
  WriteFile(folder_ / "file", "content");
  EXPECT_FALSE(vp::CanWriteFile(""));
  EXPECT_TRUE(vp::CanWriteFile(folder_ / "missing"));
  // The answer for a missing file must not leave that file behind.
  EXPECT_FALSE(Exists(folder_ / "missing"));
  EXPECT_FALSE(vp::CanWriteFile(folder_.path()));
  EXPECT_TRUE(vp::CanWriteFile(folder_ / "file"));
  // The check must not truncate or alter an existing file.
  EXPECT_EQ(ReadFile(folder_ / "file"), "content");
}

TEST_F(FoldersTest, CanWriteFileOfAReadOnlyFile) {
  // Root writes into read-only files, except where the file system refuses
  // every writer, as it does for a read-only attribute of the kernel.
  const fs::path kernel_attribute = "/sys/devices/system/cpu/online";
  if (RunningAsRoot() && Exists(kernel_attribute)) {
    EXPECT_FALSE(vp::CanWriteFile(kernel_attribute));
  }
  // Skipping returns from the test, so the check for root has to come first.
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only files";
  WriteFile(folder_ / "file", "content");
  ASSERT_EQ(::chmod((folder_ / "file").c_str(), 0444), 0);
  EXPECT_FALSE(vp::CanWriteFile(folder_ / "file"));
}

// The file name of a unique sibling without its counter: "<name>-T-" and the
// extension, with the counter in between returned separately.
struct SplitName {
  std::string head;
  unsigned long counter = 0;
  std::string extension;
};

// The last marker is used, so a name that contains the marker itself still splits correctly. With
// token T, "clip-T-12.mp4" gives "clip", 12 and ".mp4". Without a marker the counter is 0, which
// no expected counter matches.
SplitName Split(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::string marker = "-" + vx::test::TokenText() + "-";
  const std::size_t at = name.rfind(marker);
  if (at == std::string::npos) return {name, 0, ""};
  const std::size_t digits_start = at + marker.size();
  std::size_t digits_end = digits_start;
  while (digits_end < name.size() && name[digits_end] >= '0' && name[digits_end] <= '9') ++digits_end;
  return {name.substr(0, at), std::stoul(name.substr(digits_start, digits_end - digits_start)),
          name.substr(digits_end)};
}

TEST(UniqueSiblingPath, CleansTheNameAndCountsUp) {
  const struct {
    // Each wchar_t holds one UTF-16 unit, so an emoji takes two elements. In the surrogate row,
    // 159 letters plus the first half make 160 units; dropping that half leaves 159.
    std::wstring name;
    std::wstring extension;
    std::string head;
    std::string ext;
  } cases[] = {
      {L"Pasted clip?.", L"mp4", "Pasted clip_", ".mp4"},
      {L"", L".png", "media", ".png"},
      {L". . ..", L"png", "media", ".png"},
      {L"a<b>c:d\"e/f\\g|h*i\tj", L"", "a_b_c_d_e_f_g_h_i_j", ""},
      {std::wstring(200, L'n'), L"txt", std::string(160, 'n'), ".txt"},
      // The cut would split a surrogate pair: its first half goes too.
      {std::wstring(159, L'n') + L"\xD83D\xDE00tail", L"txt", std::string(159, 'n'), ".txt"},
      {L"x", L"a/b", "x", ".a_b"},
  };
  // The seven rows must get counters 1 to 7, whatever their names: the count is shared, not kept
  // per name.
  unsigned long previous = 0;
  for (const auto& c : cases) {
    const fs::path path = vp::UniqueSiblingPath("/d/anchor.txt", c.name, c.extension);
    EXPECT_EQ(path.parent_path(), fs::path("/d"));
    const SplitName split = Split(path);
    EXPECT_EQ(split.head, c.head);
    EXPECT_EQ(split.extension, c.ext);
    // No other test of this program forms a sibling name, so the first row
    // is the process's first name.
    EXPECT_EQ(split.counter, previous + 1);
    previous = split.counter;
  }
}

TEST_F(FoldersTest, ProcessTempFolderNames) {
  // Reached through a link: the result names the folder itself.
  fs::create_directory_symlink(folder_.path(), folder_ / "alias");
  env_.Set("TMPDIR", (folder_ / "alias").string());
  // The scratch path may itself run through a link, so the expected path is resolved as well.
  const fs::path base = fs::canonical(folder_.path()) / ("vx-" + std::to_string(::geteuid()));
  EXPECT_EQ(vp::ProcessTempFolder(L""), base / ("vx-" + vx::test::TokenText()));
  EXPECT_EQ(vp::ProcessTempFolder(L"a/b:c"), base / ("a-b-c-" + vx::test::TokenText()));
  // The backslash and the newline each become a hyphen, and the hyphen before the token follows:
  // "x-y-" plus "-T".
  EXPECT_EQ(vp::ProcessTempFolder(L"x\\y\n"), base / ("x-y--" + vx::test::TokenText()));
  // The name is only formed; the folder is not created.
  EXPECT_FALSE(Exists(base / ("vx-" + vx::test::TokenText())));
}

TEST_F(FoldersTest, UserFoldersFromUserDirs) {
  const std::string home = (folder_ / "home").string();
  env_.Set("HOME", home);
  env_.Set("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(folder_ / "home" / ".config");
  // The last valid line for a key wins, so "/early" gives way to Schreibtisch. The unclosed quote
  // is ignored and leaves the earlier videos value in place. Both documents lines lack an absolute
  // path, so the default under the home folder is used.
  WriteFile(folder_ / "home" / ".config" / "user-dirs.dirs",
            "# written by a test\n"
            "XDG_DESKTOP_DIR=\"/early\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "  XDG_VIDEOS_DIR=\"/media/Vid\\\"eos\"\n"
            "XDG_VIDEOS_DIR=\"/unclosed\n"
            "XDG_DOCUMENTS_DIR=relative\n"
            "XDG_DOCUMENTS_DIR=\"relative/docs\"\n");
  EXPECT_EQ(vp::UserProfileFolder(), vx::Utf8ToUtf16(home));
  EXPECT_EQ(vp::DesktopFolder(), vx::Utf8ToUtf16(home + "/Schreibtisch"));
  EXPECT_EQ(vp::VideosFolder(), L"/media/Vid\"eos");
  EXPECT_EQ(vp::DocumentsFolder(), vx::Utf8ToUtf16(home + "/Documents"));

  env_.Set("XDG_CONFIG_HOME", "relative-config");  // not absolute: ignored
  EXPECT_EQ(vp::DesktopFolder(), vx::Utf8ToUtf16(home + "/Schreibtisch"));

  // No user-dirs.dirs exists there, so the default names return. The changed answer also shows
  // that the settings are looked up on each call, not remembered.
  env_.Set("XDG_CONFIG_HOME", (folder_ / "elsewhere").string());
  EXPECT_EQ(vp::DesktopFolder(), vx::Utf8ToUtf16(home + "/Desktop"));
  EXPECT_EQ(vp::VideosFolder(), vx::Utf8ToUtf16(home + "/Videos"));

  // HOME is set but empty here, which must give empty results and not paths such as "/Desktop".
  env_.Set("HOME", "");
  for (const std::wstring& folder :
       {vp::UserProfileFolder(), vp::DesktopFolder(), vp::DocumentsFolder(), vp::VideosFolder()}) {
    EXPECT_EQ(folder, L"");
  }
}

}  // namespace
