// Shared test harness: a window class whose procedure records every message
// it receives, and a pump that runs the queue dry.
#pragma once

#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32::testing {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

inline std::vector<Seen>& Log() {
  thread_local std::vector<Seen> log;
  return log;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Log().push_back(Seen{hwnd, msg, wparam, lparam});
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

inline void RegisterRecordingClass(const wchar_t* name, UINT style = CS_DBLCLKS) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// A shown, active popup window at the given screen rectangle.
inline HWND MakeWindow(int x, int y, int w, int h, const wchar_t* cls = L"Recorder") {
  RegisterRecordingClass(cls);
  HWND hwnd = CreateWindowExW(0, cls, L"test", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

inline void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The messages of one kind the log holds, in order.
inline std::vector<Seen> Only(UINT msg) {
  std::vector<Seen> out;
  for (const Seen& s : Log())
    if (s.msg == msg) out.push_back(s);
  return out;
}

}  // namespace win32::testing
