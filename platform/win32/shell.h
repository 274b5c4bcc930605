// Starting other programs: the one process spawner (argument vectors, no
// shell), opening a document or address with the desktop's opener, showing
// a file in the file manager, and the running executable's own path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/types.h"

namespace win32 {

// Starts argv[0] (looked up on PATH when it has no '/') with the arguments
// argv, never through a shell: a new session, standard input from /dev/null,
// every descriptor above 2 closed, the child reaped when it ends. False when
// argv is empty, an argument holds a NUL or the program cannot be started.
bool SpawnDetached(const std::vector<std::string>& argv);

// Replaces the spawner for tests (null restores it): the hook receives the
// argument vector instead and its answer stands for the start.
using SpawnHook = bool (*)(const std::vector<std::string>& argv);
void SetSpawnHook(SpawnHook hook);

// verb "open" (or null) with no parameters runs "xdg-open file" and answers
// 33 when it started; a missing opener answers 2 (file not found), other
// verbs and non-empty parameters 31 (no association): the opener takes one
// target only.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int show);

// Asks the session's file manager over D-Bus to show the file selected
// (org.freedesktop.FileManager1.ShowItems with the file's URI). path must be
// absolute. S_OK when the request was sent, E_FAIL otherwise.
HRESULT SHOpenFolderAndSelectItems(LPCWSTR path);

// The name of the desktop's default file manager: the Name of the desktop
// file that `xdg-mime query default inode/directory` names (given at most
// 2 s, then killed), found in the "applications" folder of $XDG_DATA_HOME
// (else ~/.local/share) or of $XDG_DATA_DIRS (else /usr/local/share and
// /usr/share). Empty when it cannot be told.
std::wstring DefaultFileManagerName();
// The untranslated Name of a desktop file's text (the Name key of its
// [Desktop Entry] group, its escapes undone); empty when it has none.
std::string DesktopEntryName(std::string_view text);

// The file URI of an absolute path: every byte outside the unreserved set
// and '/' percent-encoded (commas too).
std::string FileUriFromPath(const std::wstring& path);

// Copies the running executable's path (/proc/self/exe) into buffer with a
// terminating NUL and returns its length; a path that does not fit is
// truncated to size - 1 units and size is returned. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

}  // namespace win32
