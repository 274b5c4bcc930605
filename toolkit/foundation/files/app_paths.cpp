// Resolution and creation of the application folders.
#include "toolkit/foundation/files/app_paths.h"

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "base/utf.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/files/private_folder.h"

namespace vx::platform {
namespace {

namespace fs = std::filesystem;

// The user's local application data folder: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share.
std::optional<fs::path> LocalDataFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return fs::path(data_home);
  const char* home = std::getenv("HOME");
  // An empty HOME would otherwise produce a path relative to the working directory.
  if (!home || home[0] == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "share";
}

bool CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Success is judged by the error code because create_directories returns false for a folder that
  // already exists.
  return !ec;
}

}  // namespace

// "Korvane" gives KORVANE_DATA_DIR. The upper-casing follows the C locale in force, as towupper
// does.
std::wstring DataDirVariableName(const std::wstring& app_name) {
  std::wstring name;
  name.reserve(app_name.size() + 9);
  for (const wchar_t unit : app_name) name.push_back(static_cast<wchar_t>(std::towupper(static_cast<wint_t>(unit))));
  return name + L"_DATA_DIR";
}

std::optional<std::wstring> ResolveDataRoot() {
  const std::optional<fs::path> local_data = LocalDataFolder();
  // The platform folder has to resolve even when the override is set, because this check comes
  // before the variable is read.
  if (!local_data) return std::nullopt;
  const std::wstring& app_name = ui::ApplicationOptions::Current().appName;
  const char* override_root = std::getenv(Utf16ToUtf8(DataDirVariableName(app_name)).c_str());
  // The override is the complete root and no application name is added: KORVANE_DATA_DIR=/srv/data
  // gives /srv/data, not /srv/data/Korvane.
  if (override_root && override_root[0] != '\0') return PathToUtf16(fs::path(override_root));
  return PathToUtf16(*local_data / PathFromUtf16(app_name));
}

// Works in two phases: it first reads every input and composes all the paths, then creates the
// folders. A missing home, temporary folder or executable path thus returns empty before the first
// CreateFolder call. The files in the record are only named here, never created.
std::optional<AppPaths> ResolveAppPaths() {
  const std::optional<std::wstring> root = ResolveDataRoot();
  if (!root) return std::nullopt;
  const std::optional<fs::path> user_temp = UserTempFolder();
  if (!user_temp) return std::nullopt;
  std::error_code ec;
  // The kernel's link to the running binary, so moduleDir depends neither on the working directory
  // nor on how the program was started.
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec || executable.empty()) return std::nullopt;

  const ui::ApplicationOptions& options = ui::ApplicationOptions::Current();
  const std::wstring app_name = options.appName;
  const fs::path data_root = PathFromUtf16(*root);

  const fs::path cache = data_root / "Cache";
  const fs::path temp = *user_temp / PathFromUtf16(app_name);
  AppPaths paths;
  paths.dataRoot = PathToUtf16(data_root);
  paths.cacheDir = PathToUtf16(cache);
  paths.tempDir = PathToUtf16(temp);
  paths.moduleDir = PathToUtf16(executable.parent_path());
  paths.libraryFile = PathToUtf16(data_root / PathFromUtf16(options.libraryFileName));
  paths.settingsFile = PathToUtf16(data_root / PathFromUtf16(options.settingsFileName));
  paths.workspacesFile = PathToUtf16(data_root / PathFromUtf16(options.workspacesFileName));
  paths.workspacesFileCopy = paths.workspacesFile;
  paths.folderAccessFile = PathToUtf16(data_root / "folder-access.dat");
  paths.startupLogFile = PathToUtf16(data_root / "startup.log");
  paths.autosaveDir = PathToUtf16(data_root / "Autosave");
  paths.peaksDir = PathToUtf16(cache / "peaks");
  paths.filmstripsDir = PathToUtf16(cache / "filmstrips");
  paths.proxiesDir = PathToUtf16(cache / "proxies");
  paths.previewsDir = PathToUtf16(cache / "previews");

  // The root and cache come first because the folders made further down lie inside them.
  if (!CreateFolder(data_root) || !CreateFolder(cache)) return std::nullopt;
  // The temporary folder lies inside the user's private one and is private
  // itself.
  if (!CreateFolder(temp.parent_path()) || EnsurePrivateFolder(temp) != PrivateFolderStatus::Ready) {
    // Only the last folder of the path goes through EnsurePrivateFolder; its parent is created as
    // an ordinary folder.
    return std::nullopt;
  }
  for (const std::wstring* folder : {&paths.autosaveDir, &paths.peaksDir, &paths.filmstripsDir, &paths.proxiesDir,
                                     &paths.previewsDir}) {
    if (!CreateFolder(PathFromUtf16(*folder))) return std::nullopt;
  }
  return paths;
}

}  // namespace vx::platform
