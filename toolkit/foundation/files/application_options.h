// The process-wide identity of a toolkit application: window class, the
// application name that names its folders, its file names and version texts.
//
// The record is built with the toolkit defaults on first use and overwritten
// once by the application at start-up, before any window is created or any
// folder resolved; after that it is only read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vx::ui {

struct ApplicationOptions {
  // The toolkit defaults.
  ApplicationOptions();

  // The process-wide record (thread-safe creation on first use).
  static ApplicationOptions& Current();

  std::wstring windowClassName;
  // The application id: it names the data and temporary folders and, upper
  // case followed by "_DATA_DIR", the variable that moves the data root.
  std::wstring appName;
  std::wstring displayName;
  // Theme resources by resource id.
  std::unordered_map<std::uint32_t, std::wstring> themeResources;
  std::wstring settingsFileName;
  std::wstring workspacesFileName;
  std::wstring libraryFileName;
  std::string folderGrantsVariable;
  // A reverse-domain identifier of the application; empty by default.
  std::string appIdentifier;
  std::string identifierPrefix;
  std::string toolkitVersion;
  std::string extraText;
};

// Installs the application's options: an empty window class name,
// application name or display name takes the toolkit default; every field is
// then copied into the process-wide record (the theme-resource table is
// exchanged rather than copied). Call once at start-up.
void InstallApplicationOptions(ApplicationOptions&& options);

}  // namespace vx::ui
