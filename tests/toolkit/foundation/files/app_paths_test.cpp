// Application options and application folders: defaults, the data-root
// override, relative overrides and a file blocking a folder.
#include "toolkit/foundation/files/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "toolkit/foundation/files/application_options.h"

namespace {

namespace fs = std::filesystem;
namespace vp = vx::platform;
using vx::ui::ApplicationOptions;

// Lets an expectation be built with fs::path and compared with the wide strings that
// ResolveAppPaths returns.
std::wstring W(const fs::path& path) { return vx::PathToUtf16(path); }

// False for a missing path as well as for a plain file, so one check covers both.
bool IsFolder(const std::wstring& path) { return fs::is_directory(vx::PathFromUtf16(path)); }

// Points the data and temporary locations into a scratch folder, since ResolveAppPaths creates
// what it names and would otherwise write into the user's own folders. The application options are
// shared by the whole process, so each test gets them back as they were.
class AppPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // A copy: tests write through the reference that Current() returns, and TearDown assigns this
    // copy back through it.
    saved_options_ = ApplicationOptions::Current();
    env_.Set("XDG_DATA_HOME", (folder_ / "data").string());
    env_.Set("TMPDIR", (folder_ / "tmp").string());
    // The default application name makes this the override variable; a value inherited from the
    // shell would move the data root and break the expected paths.
    env_.Set("KORVANE_DATA_DIR", std::nullopt);
    // The data folder is left missing on purpose, so that the default-root test shows the root
    // being created together with its parent.
    fs::create_directories(folder_ / "tmp");
  }
  void TearDown() override { ApplicationOptions::Current() = saved_options_; }

  vx::test::ScratchFolder folder_;
  vx::test::EnvGuard env_;
  ApplicationOptions saved_options_;
};

// Uses no fixture, so it has to save and restore the process-wide options itself.
TEST(ApplicationOptions, DefaultsAndInstallation) {
  // Without the copy, a reference would follow the installation below and there would be nothing
  // to restore.
  const ApplicationOptions saved = ApplicationOptions::Current();
  const ApplicationOptions defaults;
  EXPECT_EQ(defaults.windowClassName, L"VX.Window");
  EXPECT_EQ(defaults.appName, L"Korvane");
  EXPECT_EQ(defaults.displayName, L"Korvane");
  EXPECT_TRUE(defaults.themeResources.empty());
  EXPECT_EQ(defaults.settingsFileName, L"settings.json");
  EXPECT_EQ(defaults.workspacesFileName, L"workspaces.json");
  EXPECT_EQ(defaults.libraryFileName, L"library.json");
  EXPECT_EQ(defaults.folderGrantsVariable, "VXFOLDERGRANTS");
  EXPECT_EQ(defaults.appIdentifier, "");
  EXPECT_EQ(defaults.identifierPrefix, "vx");
  EXPECT_EQ(defaults.toolkitVersion, "0.1.0");
  EXPECT_EQ(defaults.extraText, "");

  ApplicationOptions mine;
  mine.windowClassName = L"";
  mine.appName = L"";
  mine.displayName = L"Shown";
  mine.themeResources[501] = L"default";
  mine.settingsFileName = L"prefs.json";
  vx::ui::InstallApplicationOptions(std::move(mine));
  // Installing is not a plain copy: the window class and application names read back as the
  // defaults, while the display name, the settings file name and the theme resource keep what was
  // set.
  const ApplicationOptions& current = ApplicationOptions::Current();
  EXPECT_EQ(current.windowClassName, L"VX.Window");
  EXPECT_EQ(current.appName, L"Korvane");
  EXPECT_EQ(current.displayName, L"Shown");
  EXPECT_EQ(current.settingsFileName, L"prefs.json");
  // Checked with ASSERT because at() on the next line throws for a missing key.
  ASSERT_EQ(current.themeResources.count(501), 1u);
  EXPECT_EQ(current.themeResources.at(501), L"default");
  ApplicationOptions::Current() = saved;
}

// The suffix is appended to the upper-cased name and nothing else is replaced: a space stays a
// space, and U+00E9 becomes U+00C9, so the casing reaches beyond ASCII.
TEST(DataDirVariableName, UpperCasesEveryUnit) {
  EXPECT_EQ(vp::DataDirVariableName(L"Korvane"), L"KORVANE_DATA_DIR");
  EXPECT_EQ(vp::DataDirVariableName(L"Tavrin Vesk"), L"TAVRIN VESK_DATA_DIR");
  EXPECT_EQ(vp::DataDirVariableName(L"caf\u00E9"), L"CAF\u00C9_DATA_DIR");
}

TEST_F(AppPathsTest, DefaultRootAndEveryFolderCreated) {
  const auto paths = vp::ResolveAppPaths();
  ASSERT_TRUE(paths.has_value());
  const fs::path root = folder_ / "data" / "Korvane";
  const fs::path cache = root / "Cache";
  EXPECT_EQ(paths->dataRoot, W(root));
  EXPECT_EQ(paths->cacheDir, W(cache));
  // The temporary folder has a level for the effective user between TMPDIR and the application:
  // user 1000 gets tmp/vx-1000/Korvane.
  EXPECT_EQ(paths->tempDir, W(folder_ / "tmp" / ("vx-" + std::to_string(::geteuid())) / "Korvane"));
  // The folder of the running executable, here the test binary, and not the current folder.
  EXPECT_EQ(paths->moduleDir, W(fs::read_symlink("/proc/self/exe").parent_path()));
  EXPECT_EQ(paths->libraryFile, W(root / "library.json"));
  EXPECT_EQ(paths->settingsFile, W(root / "settings.json"));
  EXPECT_EQ(paths->workspacesFile, W(root / "workspaces.json"));
  EXPECT_EQ(paths->workspacesFileCopy, paths->workspacesFile);
  EXPECT_EQ(paths->folderAccessFile, W(root / "folder-access.dat"));
  EXPECT_EQ(paths->startupLogFile, W(root / "startup.log"));
  EXPECT_EQ(paths->autosaveDir, W(root / "Autosave"));
  EXPECT_EQ(paths->peaksDir, W(cache / "peaks"));
  EXPECT_EQ(paths->filmstripsDir, W(cache / "filmstrips"));
  EXPECT_EQ(paths->proxiesDir, W(cache / "proxies"));
  EXPECT_EQ(paths->previewsDir, W(cache / "previews"));
  // The module folder is left out because it exists before the call.
  for (const std::wstring* folder : {&paths->dataRoot, &paths->cacheDir, &paths->tempDir, &paths->autosaveDir,
                                     &paths->peaksDir, &paths->filmstripsDir, &paths->proxiesDir,
                                     &paths->previewsDir}) {
    EXPECT_TRUE(IsFolder(*folder)) << vx::Utf16ToUtf8(*folder);
  }
  // File paths are only worked out; the settings file is left for its owner to create.
  EXPECT_FALSE(fs::exists(root / "settings.json"));
  struct stat info {};
  ASSERT_EQ(::stat(vx::PathFromUtf16(paths->tempDir).c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode, leaving the permissions: access for the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A second call finds everything in place.
  const auto again = vp::ResolveAppPaths();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->previewsDir, paths->previewsDir);
}

TEST_F(AppPathsTest, HomeIsTheFallbackForTheDataFolder) {
  env_.Set("XDG_DATA_HOME", std::nullopt);
  env_.Set("HOME", (folder_ / "home").string());
  auto paths = vp::ResolveAppPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(paths->dataRoot, W(folder_ / "home" / ".local" / "share" / "Korvane"));
  env_.Set("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  paths = vp::ResolveAppPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(paths->dataRoot, W(folder_ / "home" / ".local" / "share" / "Korvane"));
  // XDG_DATA_HOME still holds the relative value that was ignored above, so with HOME gone neither
  // source gives a base and the result is empty.
  env_.Set("HOME", std::nullopt);
  EXPECT_FALSE(vp::ResolveAppPaths().has_value());
}

TEST_F(AppPathsTest, OverrideMovesTheDataRootOnly) {
  // Set directly in the live options, without an installation. The name of the override variable,
  // the temporary folder and the default root all follow it.
  ApplicationOptions::Current().appName = L"Tavrin Vesk";
  ApplicationOptions::Current().libraryFileName = L"shelf.json";
  // Neither level exists yet, so the override root has to be created with its parent.
  const fs::path moved = folder_ / "moved" / "root";
  env_.Set("TAVRIN VESK_DATA_DIR", moved.string());
  const auto paths = vp::ResolveAppPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(paths->dataRoot, W(moved));
  EXPECT_EQ(paths->cacheDir, W(moved / "Cache"));
  EXPECT_EQ(paths->libraryFile, W(moved / "shelf.json"));
  EXPECT_EQ(paths->previewsDir, W(moved / "Cache" / "previews"));
  EXPECT_EQ(paths->tempDir, W(folder_ / "tmp" / ("vx-" + std::to_string(::geteuid())) / "Tavrin Vesk"));
  EXPECT_TRUE(IsFolder(paths->previewsDir));
  // The default root must not appear as a side effect when the override is in use.
  EXPECT_FALSE(fs::exists(folder_ / "data" / "Tavrin Vesk"));

  env_.Set("TAVRIN VESK_DATA_DIR", "");  // empty: the default root
  const auto defaulted = vp::ResolveAppPaths();
  ASSERT_TRUE(defaulted.has_value());
  EXPECT_EQ(defaulted->dataRoot, W(folder_ / "data" / "Tavrin Vesk"));
}

TEST_F(AppPathsTest, RelativeOverrideResolvesAgainstTheCurrentFolder) {
  const fs::path saved_cwd = fs::current_path();
  fs::current_path(folder_.path());
  env_.Set("KORVANE_DATA_DIR", "rel/root");
  const auto paths = vp::ResolveAppPaths();
  // The current folder belongs to the whole process. It goes back before the first ASSERT, which
  // would leave the function early and strand later tests in the scratch folder.
  fs::current_path(saved_cwd);
  ASSERT_TRUE(paths.has_value());
  // The text stays relative as given; only the creation of the folders went through the current
  // folder of that moment. A caller that changes folder later reaches another place with the same
  // strings.
  EXPECT_EQ(paths->dataRoot, L"rel/root");
  EXPECT_EQ(paths->autosaveDir, L"rel/root/Autosave");
  EXPECT_TRUE(fs::is_directory(folder_ / "rel" / "root" / "Cache" / "peaks"));
}

TEST_F(AppPathsTest, FileInTheWayOfAFolderGivesNothing) {
  const fs::path root = folder_ / "data" / "Korvane";
  // The root is made beforehand so that a file can take the place of one of its subfolders.
  fs::create_directories(root);
  vx::test::WriteFile(root / "Autosave", "not a folder");
  EXPECT_FALSE(vp::ResolveAppPaths().has_value());
  EXPECT_TRUE(fs::is_directory(root / "Cache"));        // made before the failure
  EXPECT_FALSE(fs::exists(root / "Cache" / "peaks"));  // not attempted after it

  // The cache comes before the temporary folder, which is then not made.
  const fs::path temp = folder_ / "tmp" / ("vx-" + std::to_string(::geteuid())) / "Korvane";
  // What the first call left is cleared, so that a missing temporary folder at the end can only be
  // the second call's doing.
  fs::remove(root / "Autosave");
  fs::remove_all(root / "Cache");
  fs::remove_all(temp);
  vx::test::WriteFile(root / "Cache", "not a folder");
  EXPECT_FALSE(vp::ResolveAppPaths().has_value());
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(AppPathsTest, TakenTemporaryFolderIsNeverUsed) {
  const fs::path user_temp = folder_ / "tmp" / ("vx-" + std::to_string(::geteuid()));
  // mkdir is subject to the umask, which under 022 would turn 0777 into 0755; the chmod after it
  // sets the open mode for certain.
  ASSERT_EQ(::mkdir(user_temp.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(user_temp.c_str(), 0777), 0);
  env_.Set("XDG_CACHE_HOME", (folder_ / "cache").string());
  const auto paths = vp::ResolveAppPaths();
  ASSERT_TRUE(paths.has_value());
  // The per-user folder is open to others, so the temporary folder moves below the cache home
  // instead, and the call still succeeds.
  EXPECT_EQ(paths->tempDir, W(folder_ / "cache" / "vx-tmp" / "Korvane"));
  EXPECT_FALSE(fs::exists(user_temp / "Korvane"));

  // With the fallback unsafe as well there is no folder set.
  ASSERT_EQ(::chmod((folder_ / "cache" / "vx-tmp").c_str(), 0777), 0);
  EXPECT_FALSE(vp::ResolveAppPaths().has_value());
}

}  // namespace
