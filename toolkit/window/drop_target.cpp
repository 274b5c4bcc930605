// File drag and drop of a window: the drop target that turns OLE drags into
// in-window drags of "files" payloads, reading a data object's file list,
// and the modal OLE drag of files out of the window with its data object and
// drop source.
#include "toolkit/window/drop_target.h"

#include <cstring>
#include <memory>

#include "platform/win32/handles.h"
#include "toolkit/element/element.h"

namespace vx::ui {

// Carries file drags in both directions across the window's edge. Inbound, DragEnter starts an
// in-window drag in drag_, DragOver moves it, and Drop or DragLeave finishes it. Elements are
// asked first; the window's own file handling is the fallback, used when no element answers and
// the drag is not marked as the window's own. Outbound, BeginFileDrag runs a modal OLE drag over a
// reference-counted data object and drop source. Effects are small codes inside the window and
// become DROPEFFECT values just before they go back to OLE.
win32::DWORD DropEffectFor(std::uint32_t effect) {
  switch (effect) {
    case 1:
      return win32::DROPEFFECT_COPY;
    case 2:
      return win32::DROPEFFECT_MOVE;
    // DROPEFFECT_LINK is the bit 4, so the codes cannot be passed through as they are: a plain 3
    // would mean copy and move together.
    case 3:
      return win32::DROPEFFECT_LINK;
    default:
      return win32::DROPEFFECT_NONE;
  }
}

std::uint32_t ModifiersFromKeyState(win32::DWORD key_state) {
  // Mouse button bits in key_state are dropped; Ctrl and Shift held with the left button give
  // kModCtrl | kModShift.
  std::uint32_t bits = 0;
  if (key_state & win32::MK_CONTROL) bits |= kModCtrl;
  if (key_state & win32::MK_SHIFT) bits |= kModShift;
  if (key_state & win32::MK_ALT) bits |= kModAlt;
  return bits;
}

// ---- The drop target ----

win32::HRESULT Window::DropTarget::QueryInterface(win32::REFIID iid, void** object) {
  return win32::QueryInterfaceFor(this, iid, win32::IID_IDropTarget, object);
}

win32::ULONG Window::DropTarget::AddRef() { return ++references_; }

win32::ULONG Window::DropTarget::Release() {
  // The count is kept in a local because the object may be gone by the return.
  win32::ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Also stores the paths in files_, because DragOver receives no data object and OverEffect still
// needs the list at each move.
DragPayload Window::DropTarget::ReadPayload(win32::IDataObject* data) {
  DragPayload payload;
  payload.kind = L"files";
  payload.files = ReadDroppedFiles(data);
  payload.in_window = window_->own_drag_;
  files_ = payload.files;
  return payload;
}

namespace {

Point ClientPoint(const Window& window, win32::POINTL screen) {
  return window.ScreenToClient({static_cast<float>(screen.x), static_cast<float>(screen.y)});
}

}  // namespace

win32::HRESULT Window::DropTarget::DragEnter(win32::IDataObject* data, win32::DWORD key_state, win32::POINTL point,
                                             win32::DWORD* effect) {
  if (!effect) return win32::E_INVALIDARG;
  *effect = win32::DROPEFFECT_NONE;
  // Without a window the call still succeeds, with no effect offered.
  if (!window_) return win32::S_OK;
  Window& w = *window_;
  DragPayload payload = ReadPayload(data);
  // Read before the payload is moved into Begin.
  const bool internal = payload.in_window;
  w.drag_.Begin(std::move(payload), nullptr, {0, 0});
  *effect = OverEffect(key_state, point, internal);
  return win32::S_OK;
}

win32::HRESULT Window::DropTarget::DragOver(win32::DWORD key_state, win32::POINTL point, win32::DWORD* effect) {
  if (!effect) return win32::E_INVALIDARG;
  *effect = win32::DROPEFFECT_NONE;
  if (!window_) return win32::S_OK;
  *effect = OverEffect(key_state, point, window_->own_drag_);
  return win32::S_OK;
}

// Callers must have checked window_ first, since it is dereferenced here without a test.
win32::DWORD Window::DropTarget::OverEffect(win32::DWORD key_state, win32::POINTL point, bool internal) {
  Window& w = *window_;
  const Point at = ClientPoint(w, point);
  // The local reference keeps the element tree alive through the call, even if a callback replaces
  // the window's root.
  std::shared_ptr<Element> root = w.root_;
  std::uint32_t answer = w.drag_.Over(root.get(), at, ModifiersFromKeyState(key_state));
  // For example, when no element answers and FileDropEffect gives 1, an outside drag shows copy,
  // while an internal one stays at 0 and shows none.
  if (answer == 0 && !internal) answer = w.FileDropEffect(files_, at);
  return DropEffectFor(answer);
}

// An empty list at the origin tells the hover handler that the drag is over. drag_ is left alone,
// so the caller must have cancelled or dropped it already.
void Window::DropTarget::EndDrag() {
  Window& w = *window_;
  if (w.file_drag_hover_handler_) w.file_drag_hover_handler_({}, {0, 0});
  files_.clear();
}

win32::HRESULT Window::DropTarget::DragLeave() {
  if (!window_) return win32::S_OK;
  Window& w = *window_;
  w.drag_.Cancel();
  EndDrag();
  return win32::S_OK;
}

win32::HRESULT Window::DropTarget::Drop(win32::IDataObject* data, win32::DWORD key_state, win32::POINTL point,
                                        win32::DWORD* effect) {
  if (!effect) return win32::E_INVALIDARG;
  *effect = win32::DROPEFFECT_NONE;
  if (!window_) return win32::S_OK;
  Window& w = *window_;
  // The list is read again, so files_ matches the dropped object even when no enter came before.
  DragPayload payload = ReadPayload(data);
  const bool internal = payload.in_window;
  // A drop without an enter starts the drag here.
  if (!w.drag_.Active) w.drag_.Begin(std::move(payload), nullptr, {0, 0});
  const Point at = ClientPoint(w, point);
  std::shared_ptr<Element> root = w.root_;
  std::uint32_t answer = 0;
  bool taken = w.drag_.Drop(root.get(), at, ModifiersFromKeyState(key_state));
  if (taken) {
    // A drop taken by an element is reported as copy, whatever effect the hovering showed.
    answer = 1;
  } else if (!internal) {
    // An internal drag that no element took is never given to the handlers.
    const std::uint32_t fallback = w.FileDropEffect(files_, at);
    // Without an effect, a handler and at least one path the drop stays untaken and reports none.
    // With a fallback of 2 and the other two present, the source is told move.
    if (fallback != 0 && w.file_drop_handler_ && !files_.empty()) {
      w.file_drop_handler_(files_, at);
      taken = true;
      answer = fallback;
    }
  }
  // This clears files_, so it must follow the handler that is given the list.
  EndDrag();
  *effect = taken ? DropEffectFor(answer) : win32::DROPEFFECT_NONE;
  return win32::S_OK;
}

// ---- Reading a data object's file list ----

std::vector<std::wstring> Window::ReadDroppedFiles(win32::IDataObject* data) {
  // A null object, a failed GetData and a medium without a global block all give an empty list.
  if (!data) return {};
  win32::FORMATETC format{win32::CF_HDROP, nullptr, win32::DVASPECT_CONTENT, -1, win32::TYMED_HGLOBAL};
  win32::STGMEDIUM medium{};
  if (win32::FAILED(data->GetData(&format, &medium))) return {};
  std::vector<std::wstring> paths;
  if (medium.tymed == win32::TYMED_HGLOBAL && medium.hGlobal) {
    auto drop = static_cast<win32::HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const win32::UINT count = win32::DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (win32::UINT i = 0; i < count; ++i) {
      const win32::UINT length = win32::DragQueryFileW(drop, i, nullptr, 0);
      // length units and the terminator, which std::wstring keeps room for.
      std::wstring path(length, L'\0');
      win32::DragQueryFileW(drop, i, path.data(), length + 1);
      paths.push_back(std::move(path));
    }
  }
  // This can free the block that drop points into, so the paths are copied out first. It runs for
  // an unexpected medium too, since GetData succeeded.
  win32::ReleaseStgMedium(&medium);
  return paths;
}

// ---- Dragging files out ----

namespace {

// Offers one file-drop block as CF_HDROP; each GetData hands out a copy.
class FileDragData final : public win32::IDataObject {
 public:
  // Takes ownership of the block, which the destructor frees. The count starts at one, held by the
  // creator.
  explicit FileDragData(win32::HGLOBAL block) : block_(block) {}

  win32::HRESULT QueryInterface(win32::REFIID iid, void** object) override {
    return win32::QueryInterfaceFor(this, iid, win32::IID_IDataObject, object);
  }
  win32::ULONG AddRef() override { return ++references_; }
  win32::ULONG Release() override {
    win32::ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  win32::HRESULT GetData(win32::FORMATETC* format, win32::STGMEDIUM* medium) override {
    if (!format || !medium || QueryGetData(format) != win32::S_OK) return win32::DV_E_FORMATETC;
    const std::size_t size = win32::GlobalSize(block_);
    win32::HGLOBAL copy = win32::GlobalAlloc(win32::GMEM_MOVEABLE, size);
    void* to = copy ? win32::GlobalLock(copy) : nullptr;
    // Each step depends on the one before, so the single test of from covers a failed allocation
    // and either failed lock, and the cleanup undoes just what succeeded.
    const void* from = to ? win32::GlobalLock(block_) : nullptr;
    if (!from) {
      if (to) win32::GlobalUnlock(copy);
      if (copy) win32::GlobalFree(copy);
      return win32::E_OUTOFMEMORY;
    }
    std::memcpy(to, from, size);
    win32::GlobalUnlock(block_);
    win32::GlobalUnlock(copy);
    medium->tymed = win32::TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // With no release object the receiver owns the copy and frees it through ReleaseStgMedium, so
    // block_ stays valid for the next GetData.
    medium->pUnkForRelease = nullptr;
    return win32::S_OK;
  }
  win32::HRESULT GetDataHere(win32::FORMATETC*, win32::STGMEDIUM*) override { return win32::DV_E_FORMATETC; }
  win32::HRESULT QueryGetData(win32::FORMATETC* format) override {
    // tymed is a set of bits, so a request that lists other media besides TYMED_HGLOBAL is still
    // accepted.
    return format && format->cfFormat == win32::CF_HDROP && (format->tymed & win32::TYMED_HGLOBAL)
               ? win32::S_OK
               : win32::DV_E_FORMATETC;
  }
  win32::HRESULT GetCanonicalFormatEtc(win32::FORMATETC*, win32::FORMATETC*) override { return win32::E_NOTIMPL; }
  win32::HRESULT SetData(win32::FORMATETC*, win32::STGMEDIUM*, win32::BOOL) override { return win32::E_NOTIMPL; }
  win32::HRESULT EnumFormatEtc(win32::DWORD, win32::IEnumFORMATETC**) override { return win32::E_NOTIMPL; }
  win32::HRESULT DAdvise(win32::FORMATETC*, win32::DWORD, win32::IAdviseSink*, win32::DWORD*) override {
    return win32::OLE_E_ADVISENOTSUPPORTED;
  }
  win32::HRESULT DUnadvise(win32::DWORD) override { return win32::OLE_E_ADVISENOTSUPPORTED; }
  win32::HRESULT EnumDAdvise(win32::IEnumSTATDATA**) override { return win32::OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Private, so the object cannot be put on the stack or deleted from outside; Release ends its
  // life.
  ~FileDragData() { win32::GlobalFree(block_); }
  std::atomic<win32::ULONG> references_{1};
  win32::HGLOBAL block_;
};

// Drops when the left button is released, cancels on Escape.
class FileDragSource final : public win32::IDropSource {
 public:
  win32::HRESULT QueryInterface(win32::REFIID iid, void** object) override {
    return win32::QueryInterfaceFor(this, iid, win32::IID_IDropSource, object);
  }
  win32::ULONG AddRef() override { return ++references_; }
  win32::ULONG Release() override {
    win32::ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  win32::HRESULT QueryContinueDrag(win32::BOOL escape_pressed, win32::DWORD key_state) override {
    // Escape is tested first, so it cancels even if the button is already up in the same call.
    if (escape_pressed) return win32::DRAGDROP_S_CANCEL;
    if (!(key_state & win32::MK_LBUTTON)) return win32::DRAGDROP_S_DROP;
    return win32::S_OK;
  }
  win32::HRESULT GiveFeedback(win32::DWORD) override { return win32::DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ~FileDragSource() = default;
  std::atomic<win32::ULONG> references_{1};
};

}  // namespace

bool Window::BeginFileDrag(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return false;
  // A zeroed 20-byte header and then each path in UTF-16 units with its
  // terminator, and one more terminator.
  win32::HGLOBAL block = win32::CreateFileDropBlock(paths);
  if (!block) return false;
  // From here the data object owns the block, so this function must not free it.
  auto* data = new FileDragData(block);
  auto* source = new FileDragSource();
  win32::DWORD effect = win32::DROPEFFECT_NONE;
  // Blocks until the drag is dropped or cancelled. Copy is the one effect offered, so a target is
  // not invited to move the files.
  const win32::HRESULT result = win32::DoDragDrop(data, source, win32::DROPEFFECT_COPY, &effect);
  // Gives up the creator's reference; a target still holding the data object keeps it and its
  // block alive.
  data->Release();
  source->Release();
  // A drop that the target answered with no effect counts as false, just like a cancelled drag.
  return result == win32::DRAGDROP_S_DROP && effect == win32::DROPEFFECT_COPY;
}

}  // namespace vx::ui
