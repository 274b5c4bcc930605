// Icons, cursors and bitmaps from pixels, resources by type and id, and
// layered-window updates.
//
// Bitmaps hold 32-bit BGRA pixels (or 1-bit masks); icons and cursors are made
// from them with CreateIconIndirect. Resources are registered by the program
// (there are no executable resource sections here) and looked up by type and id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

// A top-down (negative height) or bottom-up 32-bit DIB section; *bits points
// at width x height x 4 bytes that live as long as the bitmap.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// 1-bit (mask) or 32-bit bitmap, optionally filled from bits.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
BOOL DeleteObject(HGDIOBJ object);
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

// The pixels of an icon or cursor made from pixels (premultiplied BGRA, rows
// top to bottom); false for standard cursors and unknown handles.
struct IconPixels {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  bool is_icon = false;
  int standard_id = 0;  // IDC_* for standard cursors, else 0
};
bool DescribeIcon(HICON icon, IconPixels* out);
// The premultiplied BGRA pixels of an icon made from pixels or loaded from
// an icon resource (width x height x 4 bytes, rows top to bottom), with its
// description; false for standard icons and cursors, which have none here.
bool CopyIconPixels(HICON icon, IconPixels* info, std::vector<std::uint8_t>* bgra);

// Resources: raw bytes by type and id, and icons by id (pixels). Registration
// copies the data.
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
// type: a numeric type such as RT_RCDATA.
bool RegisterResource(LPCWSTR type, int id, const void* data, std::size_t size);
bool RegisterIconResource(int id, int width, int height, const void* bgra_premultiplied);
using HRSRC = void*;
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Icons registered with RegisterIconResource (IMAGE_ICON); null otherwise.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// Screen device contexts and layered windows: the DC selects a bitmap; the
// layered update presents the bitmap's pixels as the window's frame and moves
// and sizes the window.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// LOGPIXELSX and LOGPIXELSY answer the system DPI; other indexes 0.
int GetDeviceCaps(HDC hdc, int index);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, const POINT* position, const SIZE* size, HDC src,
                         const POINT* src_point, COLORREF key, const BLENDFUNCTION* blend, DWORD flags);

}  // namespace win32
