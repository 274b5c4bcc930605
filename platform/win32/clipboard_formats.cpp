// The registry of named clipboard formats and the release of stream media.
#include "platform/win32/clipboard_formats.h"

#include <mutex>
#include <vector>

namespace win32 {
namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;

wchar_t AsciiLower(wchar_t unit) { return unit >= L'A' && unit <= L'Z' ? unit - L'A' + L'a' : unit; }

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) return 0;
  static std::mutex mutex;
  static std::vector<std::wstring> names;
  const std::wstring wanted(name);
  std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], wanted)) return kFirstRegisteredFormat + static_cast<UINT>(i);
  }
  names.push_back(wanted);
  return kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

void ReleaseMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->tymed == TYMED_ISTREAM && !medium->pUnkForRelease) {
    if (IStream* stream = StreamOf(*medium)) stream->Release();
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    return;
  }
  ReleaseStgMedium(medium);
}

}  // namespace win32
