// Process services: the command line, debug output, the standard output
// handle, the local application-data folder, COM apartment counters, shell
// folders, and the desktop-window attributes and taskbar progress the window
// code sets (recorded so that tests can read them).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

// ---- Command line ----
// The program's arguments joined by single blanks (UTF-16): those given to
// SetProcessArguments, else the process's own from /proc/self/cmdline. The
// pointer stays valid until the command line is set again.
LPCWSTR GetCommandLineW();
void SetProcessArguments(int argc, char** argv);
void SetCommandLineForTesting(std::wstring command_line);
// Forgets any set command line, so the process's own is read again.
void ResetCommandLineForTesting();

// ---- Debug output: written to stderr as UTF-8 and kept for tests ----
void OutputDebugStringW(LPCWSTR text);
// Everything written so far, and clearing it.
std::wstring DebugOutputForTesting();
void ClearDebugOutputForTesting();

// ---- Standard handles ----
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
HANDLE GetStdHandle(DWORD which);
// While set, GetStdHandle answers INVALID_HANDLE_VALUE.
void SetStdHandleInvalidForTesting(bool invalid);
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
BOOL FlushFileBuffers(HANDLE file);

// ---- Folders ----
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int MAX_PATH = 260;
// The local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
// path holds MAX_PATH units; a longer folder fails with E_FAIL.
HRESULT SHGetFolderPathW(HWND hwnd, int folder, HANDLE token, DWORD flags, LPWSTR path);

// ---- Libraries looked up at run time ----
// Only the layer's own exports are found: "Shcore.dll" with
// "GetDpiForMonitor". Anything else fails as a missing library or procedure
// does (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND).
using FARPROC = void (*)();
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// ---- COM apartments: counters per thread ----
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
// The calling thread's COM and OLE initialisation counts.
int ComInitCountForTesting();
int OleInitCountForTesting();

// ---- Desktop-window attributes ----
constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
constexpr DWORD DWMWA_WINDOW_CORNER_PREFERENCE = 33;
constexpr DWORD DWMWA_BORDER_COLOR = 34;
constexpr DWORD DWMWA_CAPTION_COLOR = 35;
HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* data, DWORD size);
HRESULT DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins);
// The last value set for an attribute (false when never set or not 4 bytes).
bool DwmAttributeForTesting(HWND hwnd, DWORD attribute, DWORD* value);
bool DwmFrameExtensionForTesting(HWND hwnd, MARGINS* margins);

// ---- Standard handles as file descriptors ----
// The descriptor behind a standard handle (0, 1 or 2) for code that writes
// with POSIX calls; -1 for any other handle, INVALID_HANDLE_VALUE included.
int FileDescriptorOfHandle(HANDLE handle);

}  // namespace win32
