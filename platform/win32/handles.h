// Opaque handle types of the window-system layer.
//
// Each handle is a pointer-sized value that names an object kept by the layer;
// it is never dereferenced by callers. Window handles are never reused within
// a process, so a stale handle simply names no window. This header includes
// nothing, so that other layers can name these types cheaply.
#pragma once

namespace win32 {

struct HWND__;
struct HMONITOR__;
struct HMENU__;
struct HICON__;
struct HBITMAP__;
struct HDC__;
struct HINSTANCE__;
struct HGESTUREINFO__;
struct HHOOK__;

using HWND = HWND__*;
using HMONITOR = HMONITOR__*;
using HMENU = HMENU__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;  // cursors and icons are one kind of object
using HBITMAP = HBITMAP__*;
using HDC = HDC__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HGESTUREINFO = HGESTUREINFO__*;
using HHOOK = HHOOK__*;
using HANDLE = void*;
using HGLOBAL = void*;
using HDROP = void*;
using HGDIOBJ = void*;
using HBRUSH = void*;

}  // namespace win32
