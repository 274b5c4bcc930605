// Strings, variants, arrays, the interface ids, and the provider entry
// points: returned root providers, host providers and events.
#include "platform/uia/uia.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/uia/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace uia {

// The layer's own interface ids.
const IID IID_IRawElementProviderSimple = {0x7a5c0001, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x01}};
const IID IID_IRawElementProviderFragment = {0x7a5c0002, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x02}};
const IID IID_IRawElementProviderFragmentRoot = {0x7a5c0003, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x03}};
const IID IID_IInvokeProvider = {0x7a5c0004, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x04}};
const IID IID_IValueProvider = {0x7a5c0005, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x05}};
const IID IID_IRangeValueProvider = {0x7a5c0006, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x06}};
const IID IID_ISelectionProvider = {0x7a5c0007, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x07}};
const IID IID_ISelectionItemProvider = {0x7a5c0008, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x08}};
const IID IID_IToggleProvider = {0x7a5c0009, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x09}};
const IID IID_IExpandCollapseProvider = {0x7a5c000a, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x0a}};
const IID IID_IGridProvider = {0x7a5c000b, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x0b}};
const IID IID_IGridItemProvider = {0x7a5c000c, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x0c}};
const IID IID_IScrollItemProvider = {0x7a5c000d, 0x4e1d, 0x4b1a, {0x9c, 0x31, 0x55, 0x49, 0x41, 0x00, 0x00, 0x0d}};

// ---- Strings ----

BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
  // One block holds a 32-bit count, the units and a terminator. With two-byte units, a length of 3
  // takes 4 + (3 + 1) * 2 = 12 bytes. The cast to size_t comes before the + 1, so a length of
  // UINT's maximum does not wrap to 0.
  void* block = ::operator new(sizeof(std::uint32_t) + (static_cast<std::size_t>(length) + 1) * sizeof(wchar_t),
                               std::nothrow);
  if (!block) return nullptr;
  *static_cast<std::uint32_t*>(block) = length;
  // Callers get a pointer just past the count, so the result must be freed with SysFreeString and
  // not with a plain delete.
  auto* units = reinterpret_cast<wchar_t*>(static_cast<std::uint32_t*>(block) + 1);
  // Copies by length and does not stop at a zero unit, so embedded zeros survive. A null text with
  // a length gives that many zero units.
  if (text && length) std::memcpy(units, text, length * sizeof(wchar_t));
  else if (length) std::memset(units, 0, length * sizeof(wchar_t));
  units[length] = 0;
  return units;
}

BSTR SysAllocString(const wchar_t* text) {
  std::size_t length = 0;
  // A null text leaves the length at 0, so the result is an allocated empty string; null comes
  // back only when the allocation fails.
  if (text)
    while (text[length]) ++length;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  // Steps back over the count to the address operator new returned.
  if (text) ::operator delete(reinterpret_cast<std::uint32_t*>(text) - 1);
}

// Reads the stored count, so embedded zeros are counted and the cost does not grow with the text.
UINT SysStringLen(BSTR text) { return text ? reinterpret_cast<std::uint32_t*>(text)[-1] : 0; }

// ---- Variants ----

void VariantInit(VARIANT* value) {
  // Overwrites without freeing, so a variant that already holds a string must go through
  // VariantClear instead.
  if (!value) return;
  value->vt = VT_EMPTY;
  value->lVal = 0;
}

HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_INVALIDARG;
  // VT_BSTR is the one type freed here. The reset that follows makes a second clear harmless, as
  // the type is then VT_EMPTY.
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  VariantInit(value);
  return S_OK;
}

// ---- Arrays ----

struct SAFEARRAY {
  // The type is fixed at creation and picks the one vector that is filled; the other stays empty.
  // Each non-null entry in objects owns a reference.
  VARTYPE type = VT_EMPTY;
  std::vector<LONG> numbers;
  std::vector<IUnknown*> objects;
  ULONG Count() const { return static_cast<ULONG>(type == VT_I4 ? numbers.size() : objects.size()); }
};

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
  if ((type != VT_I4 && type != VT_UNKNOWN) || lower_bound != 0) return nullptr;
  auto* array = new (std::nothrow) SAFEARRAY;
  if (!array) return nullptr;
  array->type = type;
  try {
    // Slots start as 0 or null, so the put, get and destroy functions can meet an object slot that
    // was never filled.
    if (type == VT_I4) array->numbers.assign(count, 0);
    else array->objects.assign(count, nullptr);
  } catch (const std::bad_alloc&) {
    delete array;
    return nullptr;
  }
  return array;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, void* value) {
  // The sign is tested before the cast to ULONG, so a negative index is refused by its own check
  // and never compared as a huge unsigned number.
  if (!array || !index || *index < 0 || static_cast<ULONG>(*index) >= array->Count()) return E_INVALIDARG;
  if (array->type == VT_I4) {
    // A null value is an error only for numbers, where it would be dereferenced; in an object
    // array it empties the slot.
    if (!value) return E_INVALIDARG;
    array->numbers[*index] = *static_cast<const LONG*>(value);
    return S_OK;
  }
  auto* object = static_cast<IUnknown*>(value);
  // The new reference is taken before the old one is released. If the same object is stored again
  // and the slot held its last reference, the other order would destroy it.
  if (object) object->AddRef();
  if (IUnknown* old = array->objects[*index]) old->Release();
  array->objects[*index] = object;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value) {
  if (!array || !index || !value || *index < 0 || static_cast<ULONG>(*index) >= array->Count()) return E_INVALIDARG;
  if (array->type == VT_I4) {
    *static_cast<LONG*>(value) = array->numbers[*index];
    return S_OK;
  }
  IUnknown* object = array->objects[*index];
  // The caller owns this added reference and must release it; an empty slot yields null with S_OK.
  if (object) object->AddRef();
  *static_cast<IUnknown**>(value) = object;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (!array || !type) return E_INVALIDARG;
  *type = array->type;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  // Dimensions count from 1, so 1 is the one valid value for these arrays.
  if (!array || !bound || dimension != 1) return E_INVALIDARG;
  *bound = 0;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  // The bound is inclusive: 3 elements give 2, and an empty array gives -1, so a loop from the
  // lower to the upper bound runs zero times.
  if (!array || !bound || dimension != 1) return E_INVALIDARG;
  *bound = static_cast<LONG>(array->Count()) - 1;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // An array of numbers has no entries in objects, so this loop does nothing for it.
  for (IUnknown* object : array->objects)
    if (object) object->Release();
  delete array;
  return S_OK;
}

// ---- Registry ----

namespace {

// Guards the tokens, the servers and the sink list. Changes to g_sinks hold g_dispatch_mutex as
// well, so holding either mutex is enough to read the list. Where both are needed,
// g_dispatch_mutex is taken first; the reverse order could deadlock.
std::mutex g_mutex;
std::map<LRESULT, IRawElementProviderSimple*> g_tokens;
// Starts at 1 because UiaReturnRawElementProvider returns 0 for failure.
LRESULT g_next_token = 1;
std::map<win32::DWORD, HWND> g_servers;
std::vector<internal::EventSink*> g_sinks;

// Runs a client's call on the thread that owns the server window.
LRESULT CALLBACK_ServeCall(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

HWND EnsureCallServer() {
  // Each thread keeps its own server, since a window's messages are handled on the thread that
  // created it. A server that has been destroyed is replaced on the next call.
  thread_local HWND server = nullptr;
  if (server && win32::IsWindow(server)) return server;
  // The class is registered once for the process, on first use by whichever thread arrives first.
  // A failure is remembered too, so later calls return null without trying again.
  static const bool registered = [] {
    win32::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CALLBACK_ServeCall;
    wc.lpszClassName = L"uia.CallServer";
    return win32::RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  server = win32::CreateWindowExW(0, L"uia.CallServer", L"", win32::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  if (server) {
    // The lock covers just the map entry; the window is created before it, so window messages sent
    // during creation do not run under g_mutex.
    std::lock_guard lock(g_mutex);
    g_servers[win32::GetCurrentThreadId()] = server;
  }
  return server;
}

// Held while events are handed out, so that a sink leaves only between events.
std::mutex g_dispatch_mutex;

std::wstring FromBstr(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Stands for a bare window: it offers the window text as its name and has no patterns. It is
// reference counted, and the private destructor leaves Release as the way to destroy it.
class HostProvider final : public IRawElementProviderSimple {
 public:
  explicit HostProvider(HWND hwnd) : hwnd_(hwnd) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return win32::QueryInterfaceFor(this, iid, IID_IRawElementProviderSimple, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists once the object is deleted.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT get_ProviderOptions(ProviderOptions* out) override {
    if (!out) return E_INVALIDARG;
    *out = ProviderOptions_ClientSideProvider;
    return S_OK;
  }
  HRESULT GetPatternProvider(PATTERNID, IUnknown** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    // Another property, or a window that has since gone, is not an error: the caller gets S_OK
    // with an empty variant.
    if (property != UIA_NamePropertyId || !win32::IsWindow(hwnd_)) return S_OK;
    int length = win32::GetWindowTextLengthW(hwnd_);
    // One extra unit makes room for the terminator: the title "Save" has length 4, needs a buffer
    // of 5, and 4 units are copied. The string is built from the copied count, so a title that got
    // shorter between the two calls leaves no stray units.
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    int copied = win32::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()));
    BSTR name = SysAllocStringLen(text.data(), static_cast<UINT>(std::max(copied, 0)));
    if (!name) return E_OUTOFMEMORY;
    // The type is set only after the allocation succeeds, so on failure the variant is still empty
    // and can be cleared.
    out->vt = VT_BSTR;
    out->bstrVal = name;
    return S_OK;
  }
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return S_OK;
  }

 private:
  ~HostProvider() = default;
  HWND hwnd_;
  // Starts at 1: that reference belongs to whoever receives the new object.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

namespace internal {

IRawElementProviderSimple* RedeemToken(LRESULT token) {
  std::lock_guard lock(g_mutex);
  auto it = g_tokens.find(token);
  if (it == g_tokens.end()) return nullptr;
  IRawElementProviderSimple* provider = it->second;
  // Lookup and removal happen under one lock, so two callers with the same token cannot both get
  // the provider. The reference taken in UiaReturnRawElementProvider moves to the caller without
  // another AddRef.
  g_tokens.erase(it);
  return provider;
}

HWND CallServerOf(win32::DWORD thread) {
  std::lock_guard lock(g_mutex);
  auto it = g_servers.find(thread);
  return it == g_servers.end() ? nullptr : it->second;
}

void Subscribe(EventSink* sink) {
  // Waits for a dispatch in progress, so the list never changes under a loop over it. The mutex is
  // not recursive: a sink must not subscribe, unsubscribe or raise events from inside its own
  // callback.
  std::lock_guard dispatch(g_dispatch_mutex);
  std::lock_guard lock(g_mutex);
  g_sinks.push_back(sink);
}

void Unsubscribe(EventSink* sink) {
  // Once this returns, no callback to the sink is running or will start, so the sink may then be
  // destroyed.
  std::lock_guard dispatch(g_dispatch_mutex);
  std::lock_guard lock(g_mutex);
  std::erase(g_sinks, sink);
}

}  // namespace internal

namespace {

LRESULT CALLBACK_ServeCall(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != internal::kServeCallMessage || !wparam) return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
  auto* served = reinterpret_cast<internal::ServedCall*>(wparam);
  // Runs on the thread that owns the server window. The ServedCall and the function it points at
  // belong to the sender and must stay alive until the message is handled.
  served->result = (*served->call)();
  served->ran = true;
  return 0;
}

}  // namespace

LRESULT UiaReturnRawElementProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* provider) {
  // The server must exist before a token is given out, because a client on another thread reaches
  // the provider through it. The result is also 0 when the server cannot be created.
  if (!provider || !EnsureCallServer()) return 0;
  provider->AddRef();
  std::lock_guard lock(g_mutex);
  LRESULT token = g_next_token++;
  g_tokens[token] = provider;
  return token;
}

HRESULT UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!win32::IsWindow(hwnd)) return E_INVALIDARG;
  auto* host = new (std::nothrow) HostProvider(hwnd);
  if (!host) return E_OUTOFMEMORY;
  *out = host;
  // No AddRef is needed, as the object starts with the caller's reference.
  return S_OK;
}

HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) {
  if (!provider) return E_INVALIDARG;
  // Sinks run with g_dispatch_mutex held but not g_mutex, so a callback can still redeem tokens or
  // look up call servers.
  std::lock_guard dispatch(g_dispatch_mutex);
  for (internal::EventSink* sink : g_sinks) sink->OnAutomationEvent(provider, event);
  return S_OK;
}

HRESULT UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind kind,
                                  NotificationProcessing processing, BSTR text, BSTR activity_id) {
  if (!provider) return E_INVALIDARG;
  // The texts are copied once, before the lock, and shared by the sinks; a null string becomes an
  // empty one. The copies end with this call, so a sink that needs them later must make its own.
  std::wstring words = FromBstr(text);
  std::wstring activity = FromBstr(activity_id);
  std::lock_guard dispatch(g_dispatch_mutex);
  for (internal::EventSink* sink : g_sinks) sink->OnNotification(provider, kind, processing, words, activity);
  return S_OK;
}

BOOL UiaClientsAreListening() {
  // Takes only g_mutex, so it does not wait for a running dispatch. The answer may be out of date
  // as soon as it returns.
  std::lock_guard lock(g_mutex);
  return g_sinks.empty() ? 0 : 1;
}

void UiaFrameDone() {
  {
    std::lock_guard lock(g_mutex);
    // The early return avoids waiting for g_dispatch_mutex when nobody listens. The inner scope
    // releases g_mutex first, which keeps the lock order; if the last sink leaves in between, the
    // loop below simply runs zero times.
    if (g_sinks.empty()) return;
  }
  std::lock_guard dispatch(g_dispatch_mutex);
  for (internal::EventSink* sink : g_sinks) sink->OnFrame();
}

}  // namespace uia

namespace uia {

namespace {
std::atomic<TextCaretReader> g_caret_reader{nullptr};
std::atomic<TextBoundsReader> g_bounds_reader{nullptr};
std::atomic<ElementDetailsReader> g_details_reader{nullptr};
std::atomic<TextWordReader> g_word_reader{nullptr};
}  // namespace

void UiaSetProviderReaders(const ProviderReaders& readers) {
  // Each pointer is replaced atomically, but the four are not replaced as a set: a call on another
  // thread may briefly see a mix of old and new readers.
  g_caret_reader.store(readers.caret);
  g_bounds_reader.store(readers.text_bounds);
  g_details_reader.store(readers.details);
  g_word_reader.store(readers.words);
}

HRESULT UiaReadTextCaret(IRawElementProviderSimple* provider, ULONG* caret, ULONG* anchor) {
  if (!provider || !caret || !anchor) return E_INVALIDARG;
  // Loaded once into a local, so the pointer tested is the pointer called even if the readers are
  // replaced meanwhile.
  TextCaretReader reader = g_caret_reader.load();
  return reader ? reader(provider, caret, anchor) : E_NOINTERFACE;
}

HRESULT UiaReadTextBounds(IRawElementProviderSimple* provider, ULONG start, ULONG end, UiaRect* out) {
  if (!provider || !out) return E_INVALIDARG;
  TextBoundsReader reader = g_bounds_reader.load();
  // The range is passed on unchecked; clamping it to the text is left to the reader.
  return reader ? reader(provider, start, end, out) : E_NOINTERFACE;
}

HRESULT UiaReadElementDetails(IRawElementProviderSimple* provider, ElementDetails* out) {
  if (!provider || !out) return E_INVALIDARG;
  ElementDetailsReader reader = g_details_reader.load();
  return reader ? reader(provider, out) : E_NOINTERFACE;
}

HRESULT UiaReadTextWord(const wchar_t* text, ULONG length, ULONG offset, ULONG* start, ULONG* end) {
  // A null text is accepted only with length 0. An offset equal to the length is valid and means
  // the end of the text: for 5 units, 5 passes and 6 is refused.
  if ((!text && length > 0) || !start || !end || offset > length) return E_INVALIDARG;
  TextWordReader reader = g_word_reader.load();
  if (!reader) return E_NOINTERFACE;
  reader(text, length, offset, start, end);
  return S_OK;
}

}  // namespace uia
