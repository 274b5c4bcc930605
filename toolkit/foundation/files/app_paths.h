// The fixed set of folders and files a toolkit application keeps on the
// local machine, resolved (and its folders created) in one call.
#pragma once

#include <optional>
#include <string>

namespace vx::platform {

// Fifteen path texts (UTF-16 units), absolute unless the data-root override
// is relative. A default record has fifteen empty texts.
struct AppPaths {
  std::wstring dataRoot;            // $XDG_DATA_HOME (else ~/.local/share) / app name, or the override
  std::wstring cacheDir;            // dataRoot / "Cache"
  std::wstring tempDir;             // the user's private temporary folder / app name
  std::wstring moduleDir;           // folder of the running executable
  std::wstring libraryFile;         // dataRoot / library file name of the options
  std::wstring settingsFile;        // dataRoot / settings file name of the options
  std::wstring workspacesFile;      // dataRoot / workspaces file name of the options
  std::wstring workspacesFileCopy;  // the same text as workspacesFile
  std::wstring folderAccessFile;    // dataRoot / "folder-access.dat"
  std::wstring startupLogFile;      // dataRoot / "startup.log"
  std::wstring autosaveDir;         // dataRoot / "Autosave"
  std::wstring peaksDir;            // cacheDir / "peaks"
  std::wstring filmstripsDir;       // cacheDir / "filmstrips"
  std::wstring proxiesDir;          // cacheDir / "proxies"
  std::wstring previewsDir;         // cacheDir / "previews"
};

// Reads the platform folders, the application options and the environment
// afresh and creates every folder of the set (dataRoot, cacheDir, tempDir,
// autosaveDir and the four caches, in that order; tempDir private to the
// user). The variable named by the upper-cased application name followed by
// "_DATA_DIR", when set and not empty, replaces the data root unchanged.
// Empty when a platform folder cannot be read or a folder cannot be created
// (folders created before the failing one stay).
std::optional<AppPaths> ResolveAppPaths();

// The data root alone, named as ResolveAppPaths names it, without reading
// the other folders or creating anything: for a caller that must say which
// folder it could not make. Empty when no platform folder names one.
std::optional<std::wstring> ResolveDataRoot();

// The name of the data-root override variable for an application name:
// every unit upper-cased, then "_DATA_DIR".
std::wstring DataDirVariableName(const std::wstring& app_name);

}  // namespace vx::platform
