// Clipboard pieces beyond text and file lists: registered format names, the
// bitmap format ids, and stream media (IStream) as a data object hands them
// over for file contents.
#pragma once

#include <string>

#include "platform/win32/ole.h"
#include "platform/win32/types.h"

namespace win32 {

constexpr CLIPFORMAT CF_DIB = 8;
constexpr CLIPFORMAT CF_DIBV5 = 17;

// The id of a named format (0xC000 and above), the same for names that
// differ only in ASCII letter case; 0 for a null or empty name.
UINT RegisterClipboardFormatW(LPCWSTR name);
// Copies the registered name of format (at most max - 1 units and a
// terminator) and answers the units copied; 0 for a format that is not a
// registered one or an empty buffer.
int GetClipboardFormatNameW(UINT format, LPWSTR name, int max);

// A sequential stream. Read copies up to size bytes and reports the count:
// S_OK, S_FALSE at the end (fewer bytes or none), or a failure.
class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;

 protected:
  ~IStream() = default;
};

// A medium of TYMED_ISTREAM carries its stream in hGlobal, the storage the
// two kinds share, with a reference owned by the medium.
constexpr DWORD TYMED_ISTREAM = 4;
inline IStream* StreamOf(const STGMEDIUM& medium) {
  return medium.tymed == TYMED_ISTREAM ? static_cast<IStream*>(medium.hGlobal) : nullptr;
}
// ReleaseStgMedium that also releases a stream medium's stream.
void ReleaseMedium(STGMEDIUM* medium);

}  // namespace win32
