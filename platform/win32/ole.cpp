// Drag-and-drop registration and the drag loop, global memory blocks,
// file-drop lists, the clipboard, and the taskbar progress object.
#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/win32/drag_tracker.h"
#include "platform/win32/internal.h"
#include "platform/win32/ole.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
const CLSID CLSID_TaskbarList = {0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};

bool IsEqualGUID(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// Storing self serves both ids because the classes here inherit in a single chain, so the IUnknown
// pointer and the pointer to own have the same address. A class with several interface bases could
// not use this helper as it is.
HRESULT QueryInterfaceFor(IUnknown* self, REFIID asked, REFIID own, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualGUID(asked, IID_IUnknown) || IsEqualGUID(asked, own)) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

namespace {

// An HGLOBAL is a pointer to one of these, not to its bytes. The vector keeps its size after
// GlobalAlloc, so a pointer from GlobalLock stays good until GlobalFree.
struct Block {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

// Guards g_blocks, g_clipboard and g_taskbar together. It is not recursive and the Global*
// functions take it themselves, so code holding it must not call them; that is why blocks are made
// before locking and freed after unlocking.
std::mutex g_blocks_mu;
std::set<Block*> g_blocks;

// The handle is looked up by its pointer value before anything is read through it, so a null or
// unknown handle gives null. The caller holds g_blocks_mu, and keeps it while using the result.
Block* AsBlock(HGLOBAL h) {
  auto* b = static_cast<Block*>(h);
  return g_blocks.count(b) ? b : nullptr;
}

// The 16-bit unit at byte `at` of a block.
std::uint16_t UnitAt(const Block& b, std::size_t at) {
  // The low byte comes first: bytes 0x41 0x00 give 0x0041. The caller makes sure that at + 1 is
  // inside the block.
  return static_cast<std::uint16_t>(b.bytes[at] | (b.bytes[at + 1] << 8));
}

// All fields are read and written under g_blocks_mu. The clipboard owns the blocks in data and
// frees them when they are replaced or emptied.
struct Clipboard {
  // Means something only while open is true; CloseClipboard leaves the old value behind.
  DWORD owner_thread = 0;
  bool open = false;
  std::map<UINT, HGLOBAL> data;
  // The contents came from another program: formats beyond text and file
  // lists are fetched from it on demand (those it lacks are remembered).
  bool foreign = false;
  std::set<UINT> foreign_absent;
  DWORD writes = 0;  // this program's changes, for the sequence number
} g_clipboard;

// Set once the program closes (AbandonClipboardReads): reads of another
// program's clipboard give up at once.
std::atomic<bool> g_clipboard_reads_abandoned{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The latest progress of each window, guarded by g_blocks_mu. The entry is created by the first
// progress call for the window.
std::map<HWND, TaskbarProgress> g_taskbar;

// The block of a file-drop list of wide names and the byte where its names
// start (pFiles); null when the handle holds no such list.
Block* DropNames(HDROP drop, std::size_t* start) {
  Block* b = AsBlock(drop);
  if (!b || b->bytes.size() < sizeof(DROPFILES)) return nullptr;
  DROPFILES header;
  // The header is copied out because the block is plain bytes, with no DROPFILES object in it to
  // refer to.
  std::memcpy(&header, b->bytes.data(), sizeof header);
  // The names must start after the header and inside the block, so with pFiles 20 a block of
  // exactly 20 bytes is refused. Lists of narrow names are refused too.
  if (!header.fWide || header.pFiles < sizeof(DROPFILES) || header.pFiles >= b->bytes.size()) return nullptr;
  *start = header.pFiles;
  return b;
}

// Reads the 16-bit units of a file-drop block: the list starts at pFiles.
bool FileList(HDROP drop, std::vector<std::wstring>* out) {
  std::size_t start = 0;
  Block* b = DropNames(drop, &start);
  if (!b) return false;
  std::wstring current;
  // Both bytes of a unit must be inside the block, so an odd last byte is never read.
  for (std::size_t at = start; at + 1 < b->bytes.size(); at += 2) {
    std::uint16_t unit = UnitAt(*b, at);
    if (unit == 0) {
      // A terminator with no name before it ends the list: the units a, 0, b, 0, 0 give "a" and
      // "b" and stop at the fifth.
      if (current.empty()) return true;
      out->push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<wchar_t>(unit));
    }
  }
  return true;  // an unterminated last name is dropped
}

// The units of the names FileList reads from a file-drop block, together,
// counted up to most; false where it reads none.
bool FileListUnits(HDROP drop, std::size_t most, std::size_t* units) {
  *units = 0;
  std::size_t start = 0;
  Block* b = DropNames(drop, &start);
  if (!b) return false;
  std::size_t current = 0;
  // A name is added only at its terminator, so an unterminated last name is left out just as in
  // FileList, and terminators are not counted. With most 5 and names of 3 and 4 units the total
  // goes to 3, then to min(5, 7) = 5, and the scan stops.
  for (std::size_t at = start; at + 1 < b->bytes.size() && *units < most; at += 2) {
    if (UnitAt(*b, at) != 0) {
      ++current;
    } else if (current == 0) {
      break;
    } else {
      *units = std::min(most, *units + current);
      current = 0;
    }
  }
  return true;
}

// The object starts with one reference for its creator, and the private destructor leaves Release
// as the way to destroy it. The count is not atomic, so AddRef and Release must not run on several
// threads at once.
class TaskbarList final : public ITaskbarList3 {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryInterfaceFor(this, iid, IID_ITaskbarList3, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT HrInit() override { return S_OK; }
  HRESULT SetProgressValue(HWND hwnd, ULONGLONG completed, ULONGLONG total) override {
    if (!IsWindow(hwnd)) return E_INVALIDARG;
    TaskbarProgress now;
    {
      // The entry is changed and copied under the mutex, and the backend is told after it is
      // released, so the backend may use functions that take the same mutex.
      std::lock_guard lock(g_blocks_mu);
      TaskbarProgress& p = g_taskbar[hwnd];
      // Progress cannot pass the total: 12 of 10 is stored as 10 of 10.
      p.completed = std::min(completed, total);
      p.total = total;
      ++p.calls;
      // A value makes the bar visible as normal progress, but an error or paused state set earlier
      // is kept.
      if (p.state == TBPF_NOPROGRESS || p.state == TBPF_INDETERMINATE) p.state = TBPF_NORMAL;
      now = p;
    }
    CurrentBackend().TaskbarProgressChanged(hwnd, now.state, now.completed, now.total);
    return S_OK;
  }
  HRESULT SetProgressState(HWND hwnd, TBPFLAG flags) override {
    if (!IsWindow(hwnd)) return E_INVALIDARG;
    TaskbarProgress now;
    {
      std::lock_guard lock(g_blocks_mu);
      TaskbarProgress& p = g_taskbar[hwnd];
      // Only the state changes; the amounts from the last SetProgressValue stay and are sent along
      // with it.
      p.state = flags;
      ++p.calls;
      now = p;
    }
    CurrentBackend().TaskbarProgressChanged(hwnd, now.state, now.completed, now.total);
    return S_OK;
  }

 private:
  ~TaskbarList() = default;
  ULONG refs_ = 1;
};

// A text block's length in UTF-16 units up to the first terminator or the
// block's end, counted up to most.
std::size_t TextUnits(const Block& b, std::size_t most) {
  std::size_t units = 0;
  for (std::size_t at = 0; at + 1 < b.bytes.size() && units < most && UnitAt(b, at) != 0; at += 2) ++units;
  return units;
}

// A text block: UTF-16 units up to the first terminator or the block's end.
std::wstring TextOf(const Block& b) {
  std::wstring text;
  // The text is scanned once to size the string and once to fill it. Half the byte count is the
  // most units a block can hold, so this limit never cuts the text short.
  text.reserve(TextUnits(b, b.bytes.size() / 2));
  for (std::size_t at = 0; at + 1 < b.bytes.size(); at += 2) {
    wchar_t unit = static_cast<wchar_t>(UnitAt(b, at));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// The size includes a terminator, so "ab" takes 6 bytes. Only the low 16 bits of each element are
// stored, low byte first as UnitAt reads them, so the text must already be UTF-16 units.
HGLOBAL TextBlock(const std::wstring& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  if (!block) return nullptr;
  auto* out = static_cast<std::uint8_t*>(GlobalLock(block));
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>((text[i] >> 8) & 0xFF);
  }
  out[2 * text.size()] = out[2 * text.size() + 1] = 0;
  GlobalUnlock(block);
  return block;
}

// When another program owns the clipboard, its contents replace ours. False
// (the last error ERROR_TIMEOUT, the clipboard left empty) when that program
// did not hand them over in time.
bool ImportForeignClipboard() {
  ClipboardContents foreign;
  // Cleared first, so that an ERROR_TIMEOUT seen after the backend call comes from that call and
  // not from an earlier failure.
  SetLastError(ERROR_SUCCESS);
  if (!CurrentBackend().ForeignClipboard(&foreign)) return true;
  const bool gave_up = GetLastError() == ERROR_TIMEOUT;
  // These blocks are made before the mutex is taken, since GlobalAlloc locks it too.
  HGLOBAL text = foreign.has_text ? TextBlock(foreign.text) : nullptr;
  HGLOBAL files = foreign.has_files ? CreateFileDropBlock(foreign.files) : nullptr;
  std::vector<HGLOBAL> old;
  {
    std::lock_guard lock(g_blocks_mu);
    for (auto& [format, block] : g_clipboard.data) old.push_back(block);
    g_clipboard.data.clear();
    if (text) g_clipboard.data[CF_UNICODETEXT] = text;
    if (files) g_clipboard.data[CF_HDROP] = files;
    // Set even when neither text nor files came, so GetClipboardData still asks the other program
    // for its remaining formats. The absent set is cleared because the contents may be new.
    g_clipboard.foreign = true;
    g_clipboard.foreign_absent.clear();
  }
  for (HGLOBAL b : old) GlobalFree(b);
  // Set again at the end, so that the steps in between cannot hide the reason from the caller.
  if (gave_up) SetLastError(ERROR_TIMEOUT);
  return !gave_up;
}

// Whether the calling thread has the clipboard open.
bool OpenHere() {
  // The answer still holds after the mutex is released: other threads can neither close the
  // clipboard this thread has open nor open it in this thread's name.
  std::lock_guard lock(g_blocks_mu);
  return g_clipboard.open && g_clipboard.owner_thread == CurrentThread();
}

// A block of bytes in global memory; null when it cannot be made.
HGLOBAL BytesBlock(const std::vector<std::uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  // Empty input still gives a valid block of size 0, which differs from the null of a failure.
  // GlobalLock is skipped then, and GlobalUnlock just returns FALSE for the zero lock count.
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

}  // namespace

// Text and files are copied under one hold of the mutex, so both belong to the same clipboard
// state. Nothing is imported from another program here, and the clipboard need not be open.
ClipboardContents ClipboardSnapshot(bool with_text, bool with_files) {
  ClipboardContents out;
  std::lock_guard lock(g_blocks_mu);
  if (auto it = g_clipboard.data.find(CF_UNICODETEXT); with_text && it != g_clipboard.data.end()) {
    // A holder of the handle can free the block through GlobalFree while it is still listed; the
    // format then counts as absent.
    if (Block* b = AsBlock(it->second)) {
      out.has_text = true;
      out.text = TextOf(*b);
    }
  }
  if (auto it = g_clipboard.data.find(CF_HDROP); with_files && it != g_clipboard.data.end())
    out.has_files = FileList(it->second, &out.files);
  return out;
}

// Measures what ClipboardSnapshot would copy, without copying it. Each count stops at most_units,
// so a result equal to the limit means that many or more: a text of 10 units with limit 4 gives 4.
ClipboardOutline OutlineClipboard(std::size_t most_units) {
  ClipboardOutline out;
  std::lock_guard lock(g_blocks_mu);
  if (auto it = g_clipboard.data.find(CF_UNICODETEXT); it != g_clipboard.data.end()) {
    if (Block* b = AsBlock(it->second)) {
      out.has_text = true;
      out.text_units = TextUnits(*b, most_units);
    }
  }
  if (auto it = g_clipboard.data.find(CF_HDROP); it != g_clipboard.data.end())
    out.has_files = FileListUnits(it->second, most_units, &out.path_units);
  return out;
}

namespace detail {

namespace {

// Offers one format, a file list whose paths are fetched only when GetData first needs them. Later
// calls build a new block from the stored paths.
class FileListData final : public IDataObject {
 public:
  explicit FileListData(std::function<std::vector<std::wstring>()> fetch) : fetch_(std::move(fetch)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryInterfaceFor(this, iid, IID_IDataObject, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    if (fetch_) {
      paths_ = fetch_();
      // Dropping the callback makes it run once and frees what it captured. An empty result is
      // therefore final, and later calls fail without asking again.
      fetch_ = nullptr;
    }
    if (paths_.empty()) return DV_E_FORMATETC;
    HGLOBAL block = CreateFileDropBlock(paths_);
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object the block belongs to the caller, and ReleaseStgMedium frees it with
    // GlobalFree.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC* format) override {
    // tymed is a set of bits, so a request that accepts other media as well still matches. The
    // paths are not fetched here, so GetData can still fail after an S_OK if the list turns out
    // empty.
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~FileListData() = default;
  std::function<std::vector<std::wstring>()> fetch_;
  std::vector<std::wstring> paths_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

IDataObject* NewFileListData(std::function<std::vector<std::wstring>()> fetch) {
  return new FileListData(std::move(fetch));
}

void ForgetDropTarget(Window& w) {
  if (w.drop_target) {
    IDropTarget* target = w.drop_target;
    // The field is cleared before Release, so code that runs during the release finds no target
    // and cannot release it twice.
    w.drop_target = nullptr;
    target->Release();
  }
}

IDropTarget* DropTargetAt(POINT pt, HWND* hwnd) {
  Lock lock(Sys().mu);
  HWND h = RootOf(WindowAt(pt));
  Window* w = Find(h);
  if (!w || !w->drop_target) return nullptr;
  if (hwnd) *hwnd = h;
  // The reference is added under the lock, so the target outlives a revoke that comes right after.
  // The caller must release it.
  w->drop_target->AddRef();
  return w->drop_target;
}

DragTracker::~DragTracker() {
  if (target_) target_->Release();
}

// Each move looks up the target under the pointer. A new target gets DragEnter for this position
// and the same one gets DragOver, never both. Drop relies on the target and effect left here, so a
// move to the drop point has to come first.
DWORD DragTracker::Move(POINT pt, DWORD keys) {
  HWND hwnd = nullptr;
  IDropTarget* at = DropTargetAt(pt, &hwnd);
  DWORD effect = allowed_;
  if (at != target_) {
    Leave();
    // The reference added by DropTargetAt passes to target_, so no further AddRef is needed.
    target_ = at;
    if (target_) {
      target_->DragEnter(data_, keys, POINTL{pt.x, pt.y}, &effect);
      took_part_ = true;
    }
  } else {
    if (at) at->Release();  // DropTargetAt added a reference we already hold
    if (target_) target_->DragOver(keys, POINTL{pt.x, pt.y}, &effect);
  }
  // The target's answer is cut to the allowed effects: with only copy (1) allowed, an answer of
  // move (2) becomes 0, which is DROPEFFECT_NONE.
  last_ = target_ ? (effect & allowed_) : DROPEFFECT_NONE;
  return last_;
}

void DragTracker::Leave() {
  if (!target_) return;
  target_->DragLeave();
  target_->Release();
  target_ = nullptr;
}

bool DragTracker::Drop(POINT pt, DWORD keys, DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  // A target that refused at the last move is told that the drag left, and gets no Drop call.
  if (!target_ || last_ == DROPEFFECT_NONE) {
    Leave();
    return false;
  }
  DWORD e = allowed_;
  target_->Drop(data_, keys, POINTL{pt.x, pt.y}, &e);
  // Drop ends the visit in place of DragLeave, so the reference is released directly and not
  // through Leave.
  target_->Release();
  target_ = nullptr;
  *effect = e & allowed_;
  return true;
}

}  // namespace detail

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (OleInitCountForTesting() == 0) return CO_E_NOTINITIALIZED;
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) return DRAGDROP_E_INVALIDHWND;
  if (w->drop_target) return DRAGDROP_E_ALREADYREGISTERED;
  // This reference belongs to the window and is given back by ForgetDropTarget.
  target->AddRef();
  w->drop_target = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) return DRAGDROP_E_INVALIDHWND;
  if (!w->drop_target) return DRAGDROP_E_NOTREGISTERED;
  ForgetDropTarget(*w);
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed_effects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  return CurrentBackend().RunDragLoop(data, source, allowed_effects, effect);
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // A release object owns the storage, so the block is left to it; otherwise the block is freed
  // here. The fields are reset afterwards, which makes a second call do nothing.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

// The flags are ignored. Sizes up to and including 2 GiB are accepted, and a size of 0 gives a
// valid, empty block.
HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  if (bytes > (std::size_t{1} << 31)) return nullptr;
  auto* b = new Block();
  b->bytes.assign(bytes, 0);  // every block starts zeroed
  std::lock_guard lock(g_blocks_mu);
  g_blocks.insert(b);
  return b;
}

void* GlobalLock(HGLOBAL block) {
  std::lock_guard lock(g_blocks_mu);
  Block* b = AsBlock(block);
  if (!b) return nullptr;
  ++b->locks;
  // An empty vector may have a null data pointer. This shared byte stands in for it, so null from
  // GlobalLock means only a bad handle.
  static std::uint8_t empty_block = 0;
  return b->bytes.empty() ? &empty_block : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard lock(g_blocks_mu);
  Block* b = AsBlock(block);
  if (!b || b->locks == 0) return FALSE;
  // TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE.
  // FALSE is also the answer for a bad handle or a block that was not locked.
  return --b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block) {
  std::lock_guard lock(g_blocks_mu);
  Block* b = AsBlock(block);
  return b ? b->bytes.size() : 0;
}

// The lock count is not looked at, so pointers from GlobalLock become invalid here even while the
// block is locked.
HGLOBAL GlobalFree(HGLOBAL block) {
  std::lock_guard lock(g_blocks_mu);
  Block* b = AsBlock(block);
  if (!b) return block;
  g_blocks.erase(b);
  delete b;
  return nullptr;
}

HGLOBAL CreateFileDropBlock(const std::vector<std::wstring>& paths) {
  // Starts at 1 for the zero that ends the list. "ab" and "c" need 1 + 3 + 2 = 6 units, so the
  // block has 20 + 12 = 32 bytes. A path must not be empty, since FileList would take it for the
  // end.
  std::size_t units = 1;
  for (const auto& p : paths) units += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + units * 2);
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  // Also covers a failed GlobalAlloc: GlobalLock gives null for a null handle, and GlobalFree does
  // nothing with it.
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  DROPFILES header;
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(bytes, &header, sizeof header);
  std::size_t at = sizeof(DROPFILES);
  for (const auto& p : paths) {
    for (wchar_t c : p) {
      bytes[at++] = static_cast<std::uint8_t>(c & 0xFF);
      bytes[at++] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
    }
    at += 2;  // the terminator (the block is zeroed)
  }
  GlobalUnlock(block);
  return block;
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT count) {
  std::vector<std::wstring> files;
  {
    std::lock_guard lock(g_blocks_mu);
    if (!FileList(drop, &files)) return 0;
  }
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const std::wstring& name = files[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (count == 0) return 0;
  UINT n = std::min<UINT>(static_cast<UINT>(name.size()), count - 1);
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

void DragFinish(HDROP drop) { GlobalFree(drop); }

// ---- Clipboard ----

BOOL OpenClipboard(HWND) {
  // Another program that does not hand its clipboard over in time keeps it
  // closed (ERROR_TIMEOUT).
  if (!ImportForeignClipboard()) return FALSE;
  // The import is done before this lock because it takes the mutex itself. The thread that has the
  // clipboard open may open it again, but opens are not counted, so one CloseClipboard closes it.
  std::lock_guard lock(g_blocks_mu);
  if (g_clipboard.open && g_clipboard.owner_thread != CurrentThread()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_clipboard.open = true;
  g_clipboard.owner_thread = CurrentThread();
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard lock(g_blocks_mu);
  if (!g_clipboard.open || g_clipboard.owner_thread != CurrentThread()) return FALSE;
  g_clipboard.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::vector<HGLOBAL> old;
  {
    std::lock_guard lock(g_blocks_mu);
    if (!g_clipboard.open || g_clipboard.owner_thread != CurrentThread()) return FALSE;
    for (auto& [format, block] : g_clipboard.data) old.push_back(block);
    g_clipboard.data.clear();
    // The contents are now this program's own, so GetClipboardData stops asking the other program
    // for formats.
    g_clipboard.foreign = false;
    ++g_clipboard.writes;
  }
  for (HGLOBAL b : old) GlobalFree(b);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  HGLOBAL old = nullptr;
  {
    std::lock_guard lock(g_blocks_mu);
    // Whenever null is returned the block has not been taken over and still belongs to the caller.
    if (!g_clipboard.open || g_clipboard.owner_thread != CurrentThread() || !AsBlock(data)) return nullptr;
    if (format != CF_UNICODETEXT && format != CF_HDROP) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    auto it = g_clipboard.data.find(format);
    if (it != g_clipboard.data.end()) old = it->second;
    g_clipboard.data[format] = data;
    g_clipboard.foreign = false;
    ++g_clipboard.writes;
  }
  // Placing the block that is already there must not free it, as the clipboard still holds it.
  if (old && old != data) GlobalFree(old);
  {
    Lock lock(Sys().mu);
    if (Sys().backend) Sys().backend->ClipboardChanged();
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  {
    std::lock_guard lock(g_blocks_mu);
    if (!g_clipboard.open || g_clipboard.owner_thread != CurrentThread()) return nullptr;
    auto it = g_clipboard.data.find(format);
    if (it != g_clipboard.data.end()) return it->second;
    // For this program's own contents the map is complete, so a format not in it does not exist.
    if (!g_clipboard.foreign || g_clipboard.foreign_absent.count(format)) return nullptr;
  }
  // Another program's format, fetched once while the clipboard is open; one
  // that did not come in time leaves the last error ERROR_TIMEOUT.
  std::vector<std::uint8_t> bytes;
  SetLastError(ERROR_SUCCESS);
  // Called without the mutex, because the other program may take time to answer. The state is
  // therefore checked again below before the block is stored.
  HGLOBAL block = CurrentBackend().ForeignClipboardFormat(format, &bytes) ? BytesBlock(bytes) : nullptr;
  HANDLE result = nullptr;
  HGLOBAL unused = nullptr;
  {
    std::lock_guard lock(g_blocks_mu);
    auto it = g_clipboard.data.find(format);
    if (it != g_clipboard.data.end() || !g_clipboard.foreign) {
      // The clipboard changed meanwhile: what it holds now stands.
      unused = block;
      if (it != g_clipboard.data.end()) result = it->second;
    } else if (!block) {
      // A fetch that failed or timed out is remembered too, so the format is not asked for again
      // until the next import clears the set.
      g_clipboard.foreign_absent.insert(format);
    } else {
      g_clipboard.data[format] = block;
      result = block;
    }
  }
  if (unused) GlobalFree(unused);
  return result;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  // While the calling thread has it open, the clipboard holds what was
  // imported when it was opened.
  if (!OpenHere() && !ImportForeignClipboard()) return FALSE;
  {
    std::lock_guard lock(g_blocks_mu);
    if (g_clipboard.data.count(format)) return TRUE;
    if (!g_clipboard.foreign) return FALSE;
  }
  // The null output asks only whether the format exists, without fetching its bytes.
  return CurrentBackend().ForeignClipboardFormat(format, nullptr) ? TRUE : FALSE;
}

void AbandonClipboardReads() { g_clipboard_reads_abandoned.store(true); }

bool ClipboardReadsAbandoned() { return g_clipboard_reads_abandoned.load(); }

DWORD GetClipboardSequenceNumber() {
  DWORD foreign = CurrentBackend().ForeignClipboardChanges();
  std::lock_guard lock(g_blocks_mu);
  // The sum moves when either part does; EmptyClipboard followed by a successful SetClipboardData
  // adds 2.
  return g_clipboard.writes + foreign;
}

// ---- Taskbar ----

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (ComInitCountForTesting() == 0 && OleInitCountForTesting() == 0) return CO_E_NOTINITIALIZED;
  if (outer || !IsEqualGUID(clsid, CLSID_TaskbarList)) return REGDB_E_CLASSNOTREG;
  auto* taskbar = new TaskbarList();
  HRESULT hr = taskbar->QueryInterface(iid, object);
  // Gives up the creator's reference. After a successful QueryInterface the count goes from 2 to 1
  // and the caller holds the object; for an unknown interface it goes from 1 to 0 and the object
  // is deleted.
  taskbar->Release();
  return hr;
}

bool TaskbarProgressForTesting(HWND hwnd, TaskbarProgress* out) {
  std::lock_guard lock(g_blocks_mu);
  auto it = g_taskbar.find(hwnd);
  // False until a progress call has been recorded for the window.
  if (it == g_taskbar.end() || !out) return false;
  *out = it->second;
  return true;
}

}  // namespace win32
