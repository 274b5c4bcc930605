// Painting a window's WM_PAINT with GDI: solid brushes and pens, fonts,
// FillRect, Rectangle and single-line DrawTextW on the paint DC that
// BeginPaint hands out, and the opacity of layered windows.
//
// This layer records what a paint draws; EndPaint hands the record to the
// rasterizer that the drawing layers install (platform_win32_gdi), which
// draws it into the window's BGRA frame and presents it. Without a rasterizer
// the record is dropped and the window shows its last frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/types.h"

namespace win32 {

using HPEN = void*;
using HFONT = void*;

// SetBkMode.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// CreatePen styles: only solid pens draw.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
// GetStockObject: the hollow (null) brush.
constexpr int HOLLOW_BRUSH = 5;
constexpr int NULL_BRUSH = HOLLOW_BRUSH;
// CreateFontW values used here.
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD CLEARTYPE_QUALITY = 5;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;
// DrawTextW formats: one line, vertically centred, left aligned, an ellipsis
// at the end when it does not fit, no "&" prefixes (the only form drawn).
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// SetLayeredWindowAttributes.
constexpr DWORD LWA_COLORKEY = 0x1;
constexpr DWORD LWA_ALPHA = 0x2;

HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
// HOLLOW_BRUSH; null for other indexes. Stock objects are never deleted.
HGDIOBJ GetStockObject(int index);
// height < 0: a character height in pixels; > 0: a cell height (taken as the
// character height here). Width, escapement, orientation, underline, strike
// out, character set, precisions, quality and pitch are accepted and unused.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face);
// Fills with the brush; 0 for a DC that is not painting or a bad brush.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Outlines with the selected pen (inside the edges) and fills the inside with
// the selected brush; a hollow brush leaves it.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int SetBkMode(HDC hdc, int mode);            // the previous mode; 0 on failure
COLORREF SetTextColor(HDC hdc, COLORREF color);  // the previous colour
// count -1: up to the terminating 0. Only single-line text is drawn; the
// answer is the text height in pixels (0 on failure).
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);

// Only LWA_ALPHA is kept (a colour key is accepted and ignored); false for a
// window that is not layered or does not exist. The X11 backend sets the
// window's opacity hint; a compositor, when there is one, applies it.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
// The window's layered alpha, 255 when none was set.
BYTE LayeredAlpha(HWND hwnd);

// ---- The record handed to the rasterizer ----
struct GdiPaintOp {
  enum class Kind { Fill, Frame, Text };
  Kind kind = Kind::Fill;
  RECT rect{};
  COLORREF color = 0;    // fill, frame or text colour
  int width = 0;         // frame width in pixels
  std::wstring text;     // Text
  UINT format = 0;       // DT_* of Text
  int font_height = 0;   // character height in pixels (> 0)
  int font_weight = FW_NORMAL;
  bool italic = false;
  std::wstring font_face;
};
// Draws the record into the window's frame of width x height pixels.
using GdiRasterizer = void (*)(HWND hwnd, int width, int height, const std::vector<GdiPaintOp>& ops);
void SetGdiRasterizer(GdiRasterizer rasterizer);

// Used by the layer itself: BeginPaint opens the paint DC's record, EndPaint
// hands it over; SelectObject and DeleteObject take these objects first.
void OpenPaintRecord(HDC hdc);
void ClosePaintRecord(HWND hwnd, HDC hdc);
bool SelectPaintObject(HDC hdc, HGDIOBJ object, HGDIOBJ* previous);
bool DeletePaintObject(HGDIOBJ object);

}  // namespace win32
