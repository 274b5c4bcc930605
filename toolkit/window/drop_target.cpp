// The window's drop target: reference counting and the answers that refuse
// every drop.
#include "toolkit/window/drop_target.h"

namespace vx::ui {

win32::HRESULT Window::DropTarget::QueryInterface(win32::REFIID iid, void** object) {
  return win32::QueryInterfaceFor(this, iid, win32::IID_IDropTarget, object);
}

win32::ULONG Window::DropTarget::AddRef() { return ++references_; }

win32::ULONG Window::DropTarget::Release() {
  win32::ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

namespace {

win32::HRESULT Refuse(win32::DWORD* effect) {
  if (!effect) return win32::E_INVALIDARG;
  *effect = win32::DROPEFFECT_NONE;
  return win32::S_OK;
}

}  // namespace

win32::HRESULT Window::DropTarget::DragEnter(win32::IDataObject*, win32::DWORD, win32::POINTL, win32::DWORD* effect) {
  return Refuse(effect);
}

win32::HRESULT Window::DropTarget::DragOver(win32::DWORD, win32::POINTL, win32::DWORD* effect) { return Refuse(effect); }

win32::HRESULT Window::DropTarget::DragLeave() { return win32::S_OK; }

win32::HRESULT Window::DropTarget::Drop(win32::IDataObject*, win32::DWORD, win32::POINTL, win32::DWORD* effect) {
  return Refuse(effect);
}

}  // namespace vx::ui
