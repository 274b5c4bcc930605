// The user's own folders: home (profile), desktop, documents and videos.
//
// Desktop, documents and videos come from the user's "user-dirs.dirs"
// ($XDG_CONFIG_HOME, else ~/.config); a folder it does not name is the home
// folder joined with "Desktop", "Documents" or "Videos". All texts are UTF-16
// units; nothing is created.
#pragma once

#include <string>

namespace vx::platform {

// $HOME; empty when unset or empty.
std::wstring UserProfileFolder();
// Empty when there is no home folder to start from.
std::wstring DesktopFolder();
std::wstring DocumentsFolder();
std::wstring VideosFolder();

}  // namespace vx::platform
