// The drop target every main window registers for OLE drags: a drag of
// files from another program (or from this one) becomes an in-window drag
// of a "files" payload that the window's elements see, with the window's
// file handlers as the fall-back for drops no element takes. It keeps a link
// to its window that the window clears when it goes.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/win32/ole.h"
#include "toolkit/window/window.h"

namespace vx::ui {

class Window::DropTarget final : public win32::IDropTarget {
 public:
  // Made with one reference, owned by the window.
  explicit DropTarget(Window* window) : window_(window) { ++live_; }
  // Drop targets made and not yet freed, in the whole process (for tests).
  static int LiveCountForTesting() { return live_.load(); }

  // The window is gone: later calls find no window and refuse.
  void Forget() { window_ = nullptr; }
  Window* LinkedWindow() const { return window_; }
  // The file list of the OLE drag in progress.
  const std::vector<std::wstring>& Files() const { return files_; }

  win32::HRESULT QueryInterface(win32::REFIID iid, void** object) override;
  win32::ULONG AddRef() override;
  win32::ULONG Release() override;
  win32::HRESULT DragEnter(win32::IDataObject* data, win32::DWORD key_state, win32::POINTL point,
                           win32::DWORD* effect) override;
  win32::HRESULT DragOver(win32::DWORD key_state, win32::POINTL point, win32::DWORD* effect) override;
  win32::HRESULT DragLeave() override;
  win32::HRESULT Drop(win32::IDataObject* data, win32::DWORD key_state, win32::POINTL point,
                      win32::DWORD* effect) override;

 private:
  ~DropTarget() { --live_; }
  // A "files" payload of the data object's list, internal while this
  // window's own file drag runs; the list is kept as the drag's list.
  DragPayload ReadPayload(win32::IDataObject* data);
  // The effect of a move: the element under the point, else (for a drag
  // that is not internal) the window's file handlers.
  win32::DWORD OverEffect(win32::DWORD key_state, win32::POINTL point, bool internal);
  // Every leave and drop ends with an empty call of the hover handler.
  void EndDrag();

  inline static std::atomic<int> live_{0};
  std::atomic<win32::ULONG> references_{1};
  Window* window_;
  std::vector<std::wstring> files_;
};

// An element's drop effect (0 none, 1 copy, 2 move, 3 link) as the OLE drop
// effect; anything else is none.
win32::DWORD DropEffectFor(std::uint32_t effect);
// The OLE key state's modifier keys as modifier bits (1 Ctrl, 2 Shift, 4 Alt).
std::uint32_t ModifiersFromKeyState(win32::DWORD key_state);

}  // namespace vx::ui
