// The drop target a main window registers for drags from other programs. It
// keeps a link to its window that the window clears when it goes; until file
// drops are routed to elements it takes no drop (its effect is always none).
#pragma once

#include <atomic>

#include "platform/win32/ole.h"
#include "toolkit/window/window.h"

namespace vx::ui {

class Window::DropTarget final : public win32::IDropTarget {
 public:
  // Made with one reference, owned by the window.
  explicit DropTarget(Window* window) : window_(window) {}

  // The window is gone: later calls find no window.
  void Forget() { window_ = nullptr; }
  Window* LinkedWindow() const { return window_; }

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
  ~DropTarget() = default;

  std::atomic<win32::ULONG> references_{1};
  Window* window_;
};

}  // namespace vx::ui
