// COM-shaped objects of drag and drop, global memory blocks, file-drop lists,
// the clipboard and the taskbar progress object.
//
// Interfaces keep the operation names, argument meanings and result codes the
// window code branches on. Drag and drop runs on the thread that registered
// the target: a drag from outside is played by the backend, and DoDragDrop runs
// the backend's drag loop (the headless backend plays a script, or drops at the
// pointer when the left button is up).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
bool IsEqualGUID(const GUID& a, const GUID& b);

extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;
extern const IID IID_ITaskbarList3;
extern const CLSID CLSID_TaskbarList;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The QueryInterface answer of an object with one interface besides IUnknown:
// the object with a reference added and S_OK for IID_IUnknown or own,
// otherwise null and E_NOINTERFACE (E_POINTER for a null out-pointer).
HRESULT QueryInterfaceFor(IUnknown* self, REFIID asked, REFIID own, void** object);

struct DVTARGETDEVICE;
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = 0;
  LONG lindex = -1;
  DWORD tymed = 0;
};
struct STGMEDIUM {
  DWORD tymed = 0;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;

class IEnumFORMATETC;
class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;

 protected:
  ~IDataObject() = default;
};

class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

class IDropSource : public IUnknown {
 public:
  virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000u;
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);

// Registration needs OleInitialize on the calling thread; the layer holds a
// reference to the target until RevokeDragDrop or the window's destruction.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the modal drag loop; DRAGDROP_S_DROP with the target's effect, or
// DRAGDROP_S_CANCEL.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed_effects, DWORD* effect);
void ReleaseStgMedium(STGMEDIUM* medium);

// ---- Global memory blocks ----
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Null on success, the block itself on failure (as the caller expects).
HGLOBAL GlobalFree(HGLOBAL block);

// ---- File-drop lists ----
// The block: a 20-byte header {pFiles, pt.x, pt.y, fNC, fWide} and then each
// path as 16-bit UTF-16 units with a terminating 0, and one more 0.
struct DROPFILES {
  DWORD pFiles = 0;
  POINT pt;
  BOOL fNC = FALSE;
  BOOL fWide = FALSE;
};
static_assert(sizeof(DROPFILES) == 20, "the file-drop header is 20 bytes");
// A movable block holding the list (fWide set); null when it cannot be made.
HGLOBAL CreateFileDropBlock(const std::vector<std::wstring>& paths);
// index 0xFFFFFFFF: the number of files. With a null buffer: the length of
// file index in units. Otherwise copies at most count - 1 units and a
// terminator and answers the number copied; 0 for a bad index or block.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT count);
void DragFinish(HDROP drop);

// ---- Clipboard (text and file lists) ----
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Takes ownership of the block (GMEM_MOVEABLE) on success.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block owned by the clipboard, valid until the clipboard changes.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Reading another program's clipboard (on a display shared with others)
// waits for that program: a read that does not end in time (3 s on X11)
// gives nothing and makes OpenClipboard, IsClipboardFormatAvailable or
// GetClipboardData fail with ERROR_TIMEOUT.
//
// Makes every such read, the one running and those to come, give up at once:
// for a program that is closing (its save must not wait for another
// program). Safe to call from a signal handler.
void AbandonClipboardReads();
// Changes whenever the clipboard's contents change: each write of this
// program (emptying or placing data) and each time another program takes it.
DWORD GetClipboardSequenceNumber();

// ---- Taskbar progress ----
enum TBPFLAG : DWORD {
  TBPF_NOPROGRESS = 0,
  TBPF_INDETERMINATE = 0x1,
  TBPF_NORMAL = 0x2,
  TBPF_ERROR = 0x4,
  TBPF_PAUSED = 0x8,
};
class ITaskbarList3 : public IUnknown {
 public:
  virtual HRESULT HrInit() = 0;
  virtual HRESULT SetProgressValue(HWND hwnd, ULONGLONG completed, ULONGLONG total) = 0;
  virtual HRESULT SetProgressState(HWND hwnd, TBPFLAG flags) = 0;

 protected:
  ~ITaskbarList3() = default;
};
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;
// Makes the taskbar object (CLSID_TaskbarList, IID_ITaskbarList3); needs
// CoInitializeEx or OleInitialize on the calling thread.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// The progress the taskbar object recorded for a window.
struct TaskbarProgress {
  TBPFLAG state = TBPF_NOPROGRESS;
  ULONGLONG completed = 0;
  ULONGLONG total = 0;
  int calls = 0;  // SetProgressState and SetProgressValue calls for the window
};
bool TaskbarProgressForTesting(HWND hwnd, TaskbarProgress* out);

}  // namespace win32
