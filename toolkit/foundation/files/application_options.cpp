// The process-wide application options and their installation.
#include "toolkit/foundation/files/application_options.h"

#include <utility>

namespace vx::ui {

// Keeps one options record for the whole process, built from the defaults below when Current is
// first called. InstallApplicationOptions assigns into that record field by field, so references
// obtained earlier stay valid and see the new values. Only the creation is synchronised, so
// installation must finish before other threads read.
ApplicationOptions::ApplicationOptions()
    : windowClassName(L"VX.Window"),
      appName(L"Korvane"),
      displayName(L"Korvane"),
      settingsFileName(L"settings.json"),
      workspacesFileName(L"workspaces.json"),
      libraryFileName(L"library.json"),
      folderGrantsVariable("VXFOLDERGRANTS"),
      identifierPrefix("vx"),
      toolkitVersion("0.1.0") {
  themeResources.max_load_factor(1.0f);
  themeResources.rehash(8);
}

ApplicationOptions& ApplicationOptions::Current() {
  static ApplicationOptions current;
  return current;
}

void InstallApplicationOptions(ApplicationOptions&& options) {
  // A fresh default record, not Current, supplies the fallbacks, so an earlier installation cannot
  // leak into them. Only these three names fall back; an empty file name is installed empty.
  const ApplicationOptions defaults;
  if (options.windowClassName.empty()) options.windowClassName = defaults.windowClassName;
  if (options.appName.empty()) options.appName = defaults.appName;
  if (options.displayName.empty()) options.displayName = defaults.displayName;

  ApplicationOptions& current = ApplicationOptions::Current();
  current.windowClassName = std::move(options.windowClassName);
  current.appName = std::move(options.appName);
  current.displayName = std::move(options.displayName);
  // After the swap the caller's object holds the table that was installed before.
  current.themeResources.swap(options.themeResources);
  current.settingsFileName = std::move(options.settingsFileName);
  current.workspacesFileName = std::move(options.workspacesFileName);
  current.libraryFileName = std::move(options.libraryFileName);
  current.folderGrantsVariable = std::move(options.folderGrantsVariable);
  current.appIdentifier = std::move(options.appIdentifier);
  current.identifierPrefix = std::move(options.identifierPrefix);
  current.toolkitVersion = std::move(options.toolkitVersion);
  current.extraText = std::move(options.extraText);
}

}  // namespace vx::ui
