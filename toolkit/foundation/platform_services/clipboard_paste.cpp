// The paste reader's order of preference and its limits: file list, virtual
// files, media formats, bitmap, text; then the sequence check.
#include "toolkit/foundation/platform_services/clipboard_paste.h"

#include <cstring>

#include "base/utf.h"
#include "platform/win32/clipboard_formats.h"
#include "platform/win32/ole.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/platform_services/clipboard_dib.h"

namespace vx::platform {
namespace {

// Reads the clipboard into one ClipboardPaste by trying sources in a fixed order and stopping at
// the first that delivers. PasteClipboardFiles notes the sequence number, opens the clipboard,
// copies what it needs and closes it again; only then does ReadVirtualClipboardFiles fetch virtual
// files through OLE. Blocks pass through CopyGlobalBytes, which enforces the size limit, and
// streams through ReadStream. Failures are kept as a message in paste.error, and a non-empty error
// also stops the later fallbacks. A timeout or a changed sequence number discards everything
// gathered.
constexpr std::uint32_t kAllFiles = 0xFFFFFFFFu;
// Layout of one file descriptor in the list, in bytes except for kNameUnits. The name ends the
// record: 72 + 260 * 2 = 592. The records follow a 4-byte count, so record 1 starts at 4 + 592 =
// 596.
constexpr std::size_t kDescriptorSize = 592;
constexpr std::size_t kFlagsAt = 0;
constexpr std::size_t kAttributesAt = 36;
constexpr std::size_t kNameAt = 72;
constexpr std::size_t kNameUnits = 260;
constexpr std::uint32_t kFlagAttributes = 0x4;       // the attributes field is valid
constexpr std::uint32_t kAttributeDirectory = 0x10;

const wchar_t kBusy[] = L"The clipboard is busy. Try Paste again.";
const wchar_t kTooManyFiles[] = L"Paste up to 32 files at a time.";
const wchar_t kMediaLimit[] = L"Clipboard media is empty or exceeds the 512 MB paste limit.";
const wchar_t kBadImage[] = L"The clipboard image is invalid or too large to paste.";
const wchar_t kNoOle[] = L"The clipboard file provider could not be opened.";
const wchar_t kNoProvider[] = L"The clipboard file provider is unavailable.";
const wchar_t kNoList[] = L"The source program could not provide its clipboard file list.";
const wchar_t kBadList[] = L"The clipboard file list is invalid or contains more than 32 items.";
const wchar_t kBadName[] = L"A clipboard file has an invalid name.";
const wchar_t kNoFile[] = L"The source program could not provide its clipboard file.";
const wchar_t kStreamLimit[] = L"The clipboard file could not be read or exceeds the 512 MB paste limit.";
const wchar_t kFileLimit[] = L"The clipboard file is empty or exceeds the 512 MB paste limit.";
const wchar_t kChanged[] = L"The clipboard changed during Paste. Try again.";

struct MediaFormat {
  const wchar_t* formatName;
  const char* mimeType;
  const wchar_t* fileName;
};
// The order is the preference: a clipboard that delivers both video/mp4 and PNG pastes as
// Clipboard.mp4. Several format names may lead to the same MIME type and file name.
constexpr MediaFormat kMediaFormats[] = {
    {L"image/svg+xml", "image/svg+xml", L"Clipboard.svg"},
    {L"image/svg", "image/svg+xml", L"Clipboard.svg"},
    {L"SVG", "image/svg+xml", L"Clipboard.svg"},
    {L"application/x-lottie+json", "application/json", L"Clipboard.json"},
    {L"application/json", "application/json", L"Clipboard.json"},
    {L"video/mp4", "video/mp4", L"Clipboard.mp4"},
    {L"video/quicktime", "video/quicktime", L"Clipboard.mov"},
    {L"video/webm", "video/webm", L"Clipboard.webm"},
    {L"video/x-msvideo", "video/x-msvideo", L"Clipboard.avi"},
    {L"PNG", "image/png", L"Clipboard.png"},
    {L"image/png", "image/png", L"Clipboard.png"},
    {L"image/jpeg", "image/jpeg", L"Clipboard.jpg"},
    {L"image/gif", "image/gif", L"Clipboard.gif"},
};

// Checks no bounds; the caller must make sure that at + 4 does not pass the end of the vector.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);  // little-endian host
  return value;
}

// Forwards to the win32 layer and keeps one piece of state, timedOut_. Open sets it afresh, while
// GetData can only raise it, so one timed-out read stays visible through later successful reads
// until the next Open.
class SystemClipboardSource final : public ClipboardSource {
 public:
  std::uint32_t SequenceNumber() override { return win32::GetClipboardSequenceNumber(); }
  bool Open() override {
    const bool opened = win32::OpenClipboard(nullptr) != 0;
    timedOut_ = !opened && win32::GetLastError() == win32::ERROR_TIMEOUT;
    return opened;
  }
  void Close() override { win32::CloseClipboard(); }
  bool IsFormatAvailable(unsigned format) override { return win32::IsClipboardFormatAvailable(format) != 0; }
  void* GetData(unsigned format) override {
    // Clears the last error first, so that a timeout left by an earlier call is not taken for one
    // of this read.
    win32::SetLastError(win32::ERROR_SUCCESS);
    void* data = win32::GetClipboardData(format);
    if (!data && win32::GetLastError() == win32::ERROR_TIMEOUT) timedOut_ = true;
    return data;
  }
  std::int32_t OleInitialize() override { return win32::OleInitialize(nullptr); }
  void OleUninitialize() override { win32::OleUninitialize(); }
  std::int32_t OleGetClipboard(win32::IDataObject** object) override {
    *object = nullptr;
    return win32::E_FAIL;
  }
  bool TimedOut() override { return timedOut_; }

 private:
  bool timedOut_ = false;
};

// The virtual file's own name: the part after the last '\' or '/', or empty
// when that is no usable file name.
std::wstring VirtualFileName(const std::uint16_t* units, std::size_t length) {
  std::wstring name;
  for (std::size_t i = 0; i < length; ++i) {
    const wchar_t unit = static_cast<wchar_t>(units[i]);
    if (unit == L'\\' || unit == L'/') {
      // Drops the folder part gathered so far: "dir\a.txt" gives "a.txt", and "dir\" gives an
      // empty name.
      name.clear();
      continue;
    }
    // Applies to the folder part as well, so a control character anywhere before the end rejects
    // the whole name.
    if (unit < 0x20 || unit == 0x7F) return {};
    name.push_back(unit);
  }
  if (name == L"." || name == L"..") return {};
  return name;
}

// Reads a stream within the budget; false (with the message) on a failed
// read or a chunk over its bounds.
bool ReadStream(win32::IStream& stream, std::uint64_t budget, std::uint32_t chunk,
                std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    win32::ULONG read = 0;
    const win32::HRESULT hr = stream.Read(buffer.data(), chunk, &read);
    // The caller must pass `out` no longer than the budget, or the subtraction wraps. This test
    // then keeps it so, since a chunk is appended only if it fits in what is left. The comparison
    // with chunk keeps the insert below inside the buffer.
    if (hr < 0 || read > chunk || read > budget - out.size()) return false;
    out.insert(out.end(), buffer.begin(), buffer.begin() + read);
    // Tested after the insert because S_FALSE can come with a last, short chunk. An empty stream
    // also counts as success here; the caller turns it into an error.
    if (hr == win32::S_FALSE || read == 0) return true;
  }
}

}  // namespace

ClipboardSource& SystemClipboard() {
  // One object serves every caller, so its timeout flag is shared between pastes and relies on
  // Open to reset it.
  static SystemClipboardSource source;
  return source;
}

std::vector<std::uint8_t> CopyGlobalBytes(void* block, std::uint64_t maxBytes) {
  if (!block) return {};
  // GlobalSize may report more than was asked for at allocation, so the copy can carry extra bytes
  // after the real data.
  const std::size_t size = win32::GlobalSize(block);
  if (size == 0 || size > maxBytes) return {};
  const void* bytes = win32::GlobalLock(block);
  if (!bytes) return {};
  std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bytes),
                                 static_cast<const std::uint8_t*>(bytes) + size);
  win32::GlobalUnlock(block);
  return copy;
}

ClipboardPaste PasteClipboardFiles() { return PasteClipboardFiles(SystemClipboard(), PasteLimits{}); }

ClipboardPaste PasteClipboardFiles(ClipboardSource& source, const PasteLimits& limits) {
  ClipboardPaste paste;
  // Taken before Open, so that a change between this line and the final comparison is noticed.
  paste.sequence = source.SequenceNumber();
  // A failed Open returns at once, without Close and without the final checks, so the timeout has
  // to be told from a plain busy clipboard here.
  if (!source.Open()) {
    paste.error = source.TimedOut() ? kClipboardTimedOutMessage : kBusy;
    return paste;
  }
  const bool virtualFiles = source.IsFormatAvailable(win32::RegisterClipboardFormatW(L"FileGroupDescriptorW"));
  if (void* drop = source.GetData(win32::CF_HDROP)) {
    const auto hdrop = static_cast<win32::HDROP>(drop);
    // With the index kAllFiles, DragQueryFileW returns the number of files instead of a name.
    const win32::UINT count = win32::DragQueryFileW(hdrop, kAllFiles, nullptr, 0);
    if (count > limits.maxFiles) {
      paste.error = kTooManyFiles;
    } else {
      for (win32::UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator, hence the + 1; the second
        // returns the units copied, again without it. For "C:\a.txt" the buffer holds 9 units and
        // is then cut to 8.
        std::wstring name(win32::DragQueryFileW(hdrop, i, nullptr, 0) + 1, L'\0');
        name.resize(win32::DragQueryFileW(hdrop, i, name.data(), static_cast<win32::UINT>(name.size())));
        paste.files.push_back(vx::PathFromUtf16(name));
      }
    }
  } else if (!virtualFiles) {
    // Reached only without a drop list and without an offer of virtual files; such an offer rules
    // out media formats, bitmap and text.
    for (const MediaFormat& format : kMediaFormats) {
      void* block = source.GetData(win32::RegisterClipboardFormatW(format.formatName));
      if (!block) continue;
      std::vector<std::uint8_t> bytes = CopyGlobalBytes(block, limits.maxMediaBytes);
      if (bytes.empty()) {
        paste.error = kMediaLimit;
      } else {
        paste.media.push_back({format.fileName, format.mimeType, std::move(bytes)});
      }
      // The first format that yields a block decides, even if that block was empty or too large.
      // The error set then keeps the bitmap and text from being tried.
      break;
    }
    if (paste.media.empty() && paste.error.empty()) {
      void* block = source.GetData(win32::CF_DIBV5);
      if (!block) block = source.GetData(win32::CF_DIB);
      if (block) {
        // A block that could not be copied arrives as an empty vector, which the decoder rejects,
        // so it ends in the same message as a malformed bitmap.
        std::vector<std::uint8_t> file = DecodeClipboardDib(CopyGlobalBytes(block, limits.maxMediaBytes));
        if (file.empty()) {
          paste.error = kBadImage;
        } else {
          paste.media.push_back({L"Clipboard.bmp", "image/bmp", std::move(file)});
        }
      }
    }
    if (paste.media.empty() && paste.error.empty()) {
      const std::vector<std::uint8_t> bytes =
          CopyGlobalBytes(source.GetData(win32::CF_UNICODETEXT), limits.maxTextBytes);
      // Joins two bytes per unit, low byte first, and ignores an odd last byte. The text ends at
      // the first zero unit, as the block may be longer than its text.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        paste.text.push_back(unit);
      }
    }
  }
  // Blocks from GetData belong to the clipboard, so all names and bytes must have been copied
  // before this call.
  source.Close();
  if (virtualFiles && paste.files.empty() && paste.error.empty()) {
    ReadVirtualClipboardFiles(paste, source, limits);
  }
  // A read that gave up on the clipboard's owner abandons the whole paste.
  if (source.TimedOut()) {
    // Replaces any earlier message too, because an error such as kMediaLimit may only be a result
    // of the timeout.
    paste.files.clear();
    paste.media.clear();
    paste.text.clear();
    paste.error = kClipboardTimedOutMessage;
  }
  // Comes last so that it also covers the virtual files, which are read with the clipboard closed.
  // It overrides the timeout message.
  if (source.SequenceNumber() != paste.sequence) {
    paste.files.clear();
    paste.media.clear();
    paste.text.clear();
    paste.error = kChanged;
  }
  return paste;
}

void ReadVirtualClipboardFiles(ClipboardPaste& paste, ClipboardSource& source, const PasteLimits& limits) {
  // Only a successful initialization is paired with OleUninitialize, so this is the one early
  // return; later failures run on to the clean-up at the end.
  if (source.OleInitialize() < 0) {
    paste.error = kNoOle;
    return;
  }
  // Marks where this call's items begin, so that a failure removes those and keeps media the
  // caller already had.
  const std::size_t firstItem = paste.media.size();
  win32::IDataObject* data = nullptr;
  if (source.OleGetClipboard(&data) < 0 || !data) {
    paste.error = kNoProvider;
  } else {
    win32::FORMATETC listFormat{
        .cfFormat = static_cast<win32::CLIPFORMAT>(win32::RegisterClipboardFormatW(L"FileGroupDescriptorW")),
        .ptd = nullptr, .dwAspect = win32::DVASPECT_CONTENT, .lindex = -1, .tymed = win32::TYMED_HGLOBAL};
    win32::STGMEDIUM listMedium;
    if (data->GetData(&listFormat, &listMedium) < 0 || listMedium.tymed != win32::TYMED_HGLOBAL) {
      win32::ReleaseMedium(&listMedium);
      paste.error = kNoList;
    } else {
      const std::vector<std::uint8_t> list = CopyGlobalBytes(listMedium.hGlobal, limits.maxDescriptorBytes);
      const std::uint32_t count = list.size() < 4 ? 0 : ReadU32(list, 0);
      // A list under 4 bytes has count 0 and stops at the first test, before list.size() - 4 could
      // wrap. Two records need 4 + 2 * 592 = 1188 bytes; with 1187 the quotient is 1 and a count
      // of 2 is refused.
      if (count == 0 || count > limits.maxFiles || count > (list.size() - 4) / kDescriptorSize) {
        paste.error = kBadList;
      }
      std::uint64_t budget = limits.maxVirtualBytes;
      const auto contents = static_cast<win32::CLIPFORMAT>(win32::RegisterClipboardFormatW(L"FileContents"));
      // A rejected list skips the loop through this condition and still reaches the release of
      // listMedium.
      for (std::uint32_t i = 0; paste.error.empty() && i < count; ++i) {
        const std::size_t at = 4 + i * kDescriptorSize;
        if ((ReadU32(list, at + kFlagsAt) & kFlagAttributes) &&
            (ReadU32(list, at + kAttributesAt) & kAttributeDirectory)) {
          // Folders are passed over, but `i` still counts them, since lindex below must be the
          // position in the full list.
          continue;
        }
        std::uint16_t units[kNameUnits];
        std::memcpy(units, list.data() + at + kNameAt, sizeof units);
        std::size_t length = 0;
        while (length < kNameUnits && units[length] != 0) ++length;
        // A name field without a terminator in its 260 units is treated like an unusable name.
        const std::wstring name = length < kNameUnits ? VirtualFileName(units, length) : std::wstring();
        if (name.empty()) {
          paste.error = kBadName;
          break;
        }
        win32::FORMATETC fileFormat{.cfFormat = contents, .ptd = nullptr, .dwAspect = win32::DVASPECT_CONTENT,
                                    .lindex = static_cast<win32::LONG>(i),
                                    .tymed = win32::TYMED_HGLOBAL | win32::TYMED_ISTREAM};
        win32::STGMEDIUM fileMedium;
        if (data->GetData(&fileFormat, &fileMedium) < 0) {
          paste.error = kNoFile;
          break;
        }
        std::vector<std::uint8_t> bytes;
        if (fileMedium.tymed == win32::TYMED_HGLOBAL) {
          // The limit is what earlier files left over. With a budget of 0 any further file comes
          // back empty and fails the paste.
          bytes = CopyGlobalBytes(fileMedium.hGlobal, budget);
        } else if (win32::IStream* stream = win32::StreamOf(fileMedium)) {
          if (!ReadStream(*stream, budget, limits.streamChunk, bytes)) paste.error = kStreamLimit;
        }
        // Keeps a message already set by ReadStream; otherwise no bytes means an empty file, an
        // oversized block or a medium that gave no stream.
        if (bytes.empty() && paste.error.empty()) paste.error = kFileLimit;
        // Released before the error test, so that a failed read frees its medium too. The bytes
        // are a separate copy by now.
        win32::ReleaseMedium(&fileMedium);
        if (!paste.error.empty()) break;
        budget -= bytes.size();
        paste.media.push_back({name, std::string(), std::move(bytes)});
      }
      win32::ReleaseMedium(&listMedium);
    }
  }
  if (!paste.error.empty()) paste.media.resize(firstItem);
  // The data object has to go before OLE is shut down on the next line.
  if (data) data->Release();
  source.OleUninitialize();
}

}  // namespace vx::platform
