// Input-method contexts: the composition (preedit) an input method is
// building for a window, read while the window handles WM_IME_COMPOSITION.
//
// One composition runs at a time (the input method serves the focus window):
// its window, the text being composed and the caret in it; the display
// backend fills it (input::Composition). The committed text is not kept
// here: it arrives as WM_CHAR messages.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

struct HIMC__;
using HIMC = HIMC__*;

constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// The context of an existing window (null for an unknown one); release it
// with ImmReleaseContext.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// GCS_COMPSTR: the composition's UTF-16 text; answers its size in bytes, and
// copies at most `bytes` bytes of it when buffer is not null and bytes > 0.
// GCS_CURSORPOS: the caret in UTF-16 units. GCS_RESULTSTR: 0 (results come as
// characters). IMM_ERROR_GENERAL for a null context or another index.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bytes);

}  // namespace win32
