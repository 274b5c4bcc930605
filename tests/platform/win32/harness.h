// Shared test harness: a window class whose procedure records every message
// it receives, a pump that runs the queue dry, cursors made from pixels, a drop target that records
// what it is offered, and a base for data objects.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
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

// A cursor made from premultiplied BGRA pixels (width x height x 4 bytes, rows
// top to bottom) with its hot spot; null when it cannot be made.
inline HCURSOR CursorFromPixels(int width, int height, const void* bgra, DWORD hot_x, DWORD hot_y) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color || !bits) return nullptr;
  std::memcpy(bits, bgra, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  ICONINFO info{FALSE, hot_x, hot_y, mask, color};
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  return cursor;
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

// A drop target that reads the files it is offered.
class FileTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    calls.push_back("enter");
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    if (data->GetData(&format, &medium) == S_OK) {
      auto drop = static_cast<HDROP>(medium.hGlobal);
      UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        files.push_back(name);
      }
      wchar_t small[4];
      short_copy = DragQueryFileW(drop, 0, small, 4);
      ReleaseStgMedium(&medium);
    }
    last_point = point;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL point, DWORD* effect) override {
    calls.push_back("over");
    last_point = point;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL point, DWORD* effect) override {
    calls.push_back("drop");
    last_point = point;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<std::string> calls;
  std::vector<std::wstring> files;
  UINT short_copy = 0;
  POINTL last_point;
};

// A data object on the test's stack (no reference counting) that supports
// nothing beyond the data it hands out; tests supply GetData and QueryGetData.
class StackDataObject : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// A drag source of a file list that drops when the left button is released
// and cancels on Escape; it records the feedback it is given.
class FileSource final : public StackDataObject, public IDropSource {
 public:
  explicit FileSource(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override { return StackDataObject::QueryInterface(iid, object); }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = CreateFileDropBlock(paths_);
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
  }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;

 private:
  std::vector<std::wstring> paths_;
};

}  // namespace win32::testing
