// The registry of named clipboard formats and the release of stream media.
#include "platform/win32/clipboard_formats.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

// An id is this base plus the name's index in the registry, so the third name registered gets
// 0xC002.
constexpr UINT kFirstRegisteredFormat = 0xC000;

wchar_t AsciiLower(wchar_t unit) { return unit >= L'A' && unit <= L'Z' ? unit - L'A' + L'a' : unit; }

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The registered names, in the order of their ids.
struct Registry {
  std::mutex mutex;
  // Entries are only appended; removing or reordering one would change the meaning of ids already
  // handed out.
  std::vector<std::wstring> names;
};
Registry& Names() {
  static Registry registry;
  return registry;
}

}  // namespace

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) return 0;
  const std::wstring wanted(name);
  Registry& registry = Names();
  // One lock covers both search and append, so two threads registering the same new name get one
  // id.
  std::lock_guard lock(registry.mutex);
  std::vector<std::wstring>& names = registry.names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], wanted)) return kFirstRegisteredFormat + static_cast<UINT>(i);
  }
  names.push_back(wanted);
  return kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int max) {
  if (!name || max <= 0 || format < kFirstRegisteredFormat) return 0;
  Registry& registry = Names();
  std::lock_guard lock(registry.mutex);
  // The range check above keeps this unsigned subtraction from wrapping.
  const std::size_t index = format - kFirstRegisteredFormat;
  if (index >= registry.names.size()) return 0;
  const std::wstring& found = registry.names[index];
  // Leaves room for the terminator: with max 4, "Hello" becomes "Hel" and 3 is returned.
  const std::size_t n = std::min<std::size_t>(found.size(), static_cast<std::size_t>(max) - 1);
  std::copy_n(found.data(), n, name);
  name[n] = 0;
  return static_cast<int>(n);
}

void ReleaseMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // A stream medium with pUnkForRelease set is left to ReleaseStgMedium.
  if (medium->tymed == TYMED_ISTREAM && !medium->pUnkForRelease) {
    if (IStream* stream = StreamOf(*medium)) stream->Release();
    // Once cleared, the medium no longer counts as a stream, so a second call cannot release it
    // twice.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    return;
  }
  ReleaseStgMedium(medium);
}

}  // namespace win32
