// The paste reader: everything a Paste command of a media view can use from
// the clipboard in one record: a file list, virtual files offered by another
// program, one media item by its MIME-type format, a bitmap as a BMP file, or
// text. Nothing is written to disk; failures become one message for the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace win32 {
class IDataObject;
}

namespace vx::platform {

struct ClipboardMedia {
  std::wstring fileName;            // "Clipboard." plus extension, or the virtual file's name
  std::string mimeType;             // empty for virtual files
  std::vector<std::uint8_t> data;
};

struct ClipboardPaste {
  std::uint32_t sequence = 0;       // clipboard sequence number before the read
  std::vector<std::filesystem::path> files;
  std::vector<ClipboardMedia> media;
  std::wstring text;                // only when nothing else was found
  std::wstring error;               // empty on success
};

// The bounds of one paste; tests scale them down.
struct PasteLimits {
  std::size_t maxFiles = 32;
  std::uint64_t maxMediaBytes = 536870912;       // one media item or bitmap block
  std::uint64_t maxVirtualBytes = 536870912;     // all virtual files together
  std::uint64_t maxDescriptorBytes = 1048576;
  std::uint64_t maxTextBytes = 16777216;
  std::uint32_t streamChunk = 65536;
};

// The clipboard as the reader sees it: the window-system layer's clipboard
// calls, its sequence number and the OLE clipboard. Blocks handed out by
// GetData belong to the clipboard.
class ClipboardSource {
 public:
  virtual ~ClipboardSource() = default;
  virtual std::uint32_t SequenceNumber() = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsFormatAvailable(unsigned format) = 0;
  virtual void* GetData(unsigned format) = 0;
  virtual std::int32_t OleInitialize() = 0;
  virtual void OleUninitialize() = 0;
  // A data object with a reference for the caller, or a failure.
  virtual std::int32_t OleGetClipboard(win32::IDataObject** object) = 0;
  // Whether a read since the last Open (that Open included) gave up on the
  // program holding the clipboard, which did not hand its data over in time.
  virtual bool TimedOut() { return false; }
};

// The process's clipboard. The window-system layer has no OLE clipboard, so
// virtual files come only from sources that offer them.
ClipboardSource& SystemClipboard();

ClipboardPaste PasteClipboardFiles();
ClipboardPaste PasteClipboardFiles(ClipboardSource& source, const PasteLimits& limits);

// Fills paste.media with the virtual files of the OLE clipboard, or sets
// paste.error and leaves no virtual file at all (all or nothing).
void ReadVirtualClipboardFiles(ClipboardPaste& paste, ClipboardSource& source, const PasteLimits& limits);

// The bytes of a global memory block; empty for a null handle, an empty
// block, one larger than maxBytes or one that cannot be locked.
std::vector<std::uint8_t> CopyGlobalBytes(void* block, std::uint64_t maxBytes);

}  // namespace vx::platform
