// Tests of the paste reader over a clipboard double: formats as bytes, a
// sequence counter, a held-open switch, a hook run between two reads, and an
// OLE data object with a file descriptor list and contents as global memory
// or streams.
#include "toolkit/foundation/platform_services/clipboard_paste.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "platform/win32/clipboard_formats.h"
#include "platform/win32/ole.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

namespace {

using vx::platform::ClipboardPaste;
using vx::platform::PasteLimits;
using Bytes = std::vector<std::uint8_t>;

// Registering the same name again yields the same id, so the tests and the code under test agree
// on a format without sharing a constant.
unsigned Named(const wchar_t* name) { return win32::RegisterClipboardFormatW(name); }

// The caller owns the block. Empty input skips the lock and copy, as a block of size zero has no
// memory to write to.
win32::HGLOBAL MakeBlock(const Bytes& bytes) {
  win32::HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE, bytes.size());
  if (block && !bytes.empty()) {
    std::memcpy(win32::GlobalLock(block), bytes.data(), bytes.size());
    win32::GlobalUnlock(block);
  }
  return block;
}

// Writes two bytes per unit, low byte first, whatever the width of wchar_t. Units above 0xFFFF
// would lose their upper bits, and no terminator is added, so a test that needs one must include
// it.
Bytes Utf16Bytes(std::wstring_view text) {
  Bytes bytes;
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

// A stream that deals out its bytes in steps and can misbehave in three ways: end with a chosen
// result code, fail after the first read, or claim more bytes than were asked for. It starts with
// one reference and deletes itself when the last is released, so it has to be made with new.
class FakeStream final : public win32::IStream {
 public:
  FakeStream(Bytes bytes, std::uint32_t step, win32::HRESULT atEnd, bool failMidway)
      : bytes_(std::move(bytes)), step_(step), atEnd_(atEnd), failMidway_(failMidway) {}
  win32::HRESULT QueryInterface(win32::REFIID, void**) override { return win32::E_NOINTERFACE; }
  win32::ULONG AddRef() override { return ++refs_; }
  win32::ULONG Release() override {
    const win32::ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  win32::HRESULT Read(void* buffer, win32::ULONG size, win32::ULONG* read) override {
    // The first read still succeeds, so the failure meets a reader that already holds some bytes.
    // A reader that rightly stops after a one-step file does not get here.
    if (failMidway_ && at_ > 0) return win32::E_FAIL;
    // The smallest of the step, the asked size and what is left, so the copy stays inside both
    // buffers even when the reported count below is false.
    const std::size_t n = std::min<std::size_t>({step_, size, bytes_.size() - at_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    // A step above the asked size plays a source that claims more than asked.
    *read = static_cast<win32::ULONG>(step_ > size ? size + 1 : n);
    // The end code comes together with the last bytes and not in a read of its own. When it is
    // S_OK the reader can't tell yet, asks again and gets zero bytes.
    return at_ == bytes_.size() ? atEnd_ : win32::S_OK;
  }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
  std::uint32_t step_;
  win32::HRESULT atEnd_;
  bool failMidway_;
  win32::ULONG refs_ = 1;
};

// One file as the source program offers it: the name and folder mark go into the descriptor list,
// the rest decides how its contents are delivered when they are asked for.
struct VirtualFile {
  std::wstring name;
  Bytes bytes;
  // Missing stands for a file that is listed but whose contents are refused.
  enum class Kind { Global, Stream, Missing } kind = Kind::Global;
  bool folder = false;
  bool attributesValid = true;          // the descriptor's flag that its attributes hold
  std::uint32_t step = 16;              // stream: bytes per read (the test chunk)
  win32::HRESULT atEnd = win32::S_FALSE;
  bool failMidway = false;
};

// Builds the list: a 4-byte count, then 592 bytes per file, so two files take 1188 bytes. The
// count is a separate argument so that a test can make it disagree with the entries.
Bytes DescriptorList(const std::vector<VirtualFile>& files, std::uint32_t count) {
  Bytes list(4 + 592 * files.size(), 0);
  std::memcpy(list.data(), &count, 4);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint8_t* entry = list.data() + 4 + 592 * i;
    // The folder mark counts only if the flag says that the attributes hold. Both are written
    // independently, which allows a folder attribute that must be ignored.
    const std::uint32_t flags = files[i].attributesValid ? 0x4 : 0, attributes = files[i].folder ? 0x10 : 0x20;
    std::memcpy(entry, &flags, 4);
    std::memcpy(entry + 36, &attributes, 4);
    const Bytes name = Utf16Bytes(files[i].name);
    // The name field starts at 72 and fills the entry's last 520 bytes, room for 260 units.
    // Shorter names are ended by the zero fill; one of 260 units leaves no terminator, and longer
    // ones are cut.
    if (!name.empty()) std::memcpy(entry + 72, name.data(), std::min<std::size_t>(name.size(), 520));
  }
  return list;
}

// An OLE data object that lives on the test's stack. Release therefore just counts and deletes
// nothing, and a test reads `refs` afterwards: 1 means that the paste gave back each reference it
// took.
class FakeDataObject final : public win32::IDataObject {
 public:
  std::vector<VirtualFile> files;
  std::optional<Bytes> list;    // empty: the list is not offered
  bool listAsStream = false;
  win32::ULONG refs = 1;

  win32::HRESULT QueryInterface(win32::REFIID, void**) override { return win32::E_NOINTERFACE; }
  win32::ULONG AddRef() override { return ++refs; }
  win32::ULONG Release() override { return --refs; }
  win32::HRESULT GetData(win32::FORMATETC* format, win32::STGMEDIUM* medium) override {
    // The list is asked for with index -1, the contents with the index of a file in the list.
    if (format->cfFormat == Named(L"FileGroupDescriptorW") && format->lindex == -1) {
      if (!list) return win32::DV_E_FORMATETC;
      // A stream is handed back whatever medium was asked for, so the reader has to look at the
      // medium it received before it treats the handle as memory.
      if (listAsStream) return Stream(*list, 1 << 20, win32::S_FALSE, false, medium);
      medium->tymed = win32::TYMED_HGLOBAL;
      // No handle is kept here, so freeing the block is up to whoever receives the medium.
      medium->hGlobal = MakeBlock(*list);
      return win32::S_OK;
    }
    if (format->cfFormat != Named(L"FileContents") || format->lindex < 0 ||
        static_cast<std::size_t>(format->lindex) >= files.size()) {
      return win32::DV_E_FORMATETC;
    }
    const VirtualFile& file = files[static_cast<std::size_t>(format->lindex)];
    // Counted before the kind is looked at, so a refused file counts too. An index outside the
    // list has already returned above and does not.
    ++contentRequests;
    switch (file.kind) {
      case VirtualFile::Kind::Missing:
        return win32::DV_E_FORMATETC;
      case VirtualFile::Kind::Stream:
        // The request is a set of bits, and a streamed file is refused unless the stream bit is
        // among them. A reader that asked for global memory alone would miss such files.
        if ((format->tymed & win32::TYMED_ISTREAM) == 0) return win32::DV_E_TYMED;
        return Stream(file.bytes, file.step, file.atEnd, file.failMidway, medium);
      case VirtualFile::Kind::Global:
        medium->tymed = win32::TYMED_HGLOBAL;
        medium->hGlobal = MakeBlock(file.bytes);
        return win32::S_OK;
    }
    return win32::E_FAIL;
  }
  win32::HRESULT GetDataHere(win32::FORMATETC*, win32::STGMEDIUM*) override { return win32::E_NOTIMPL; }
  win32::HRESULT QueryGetData(win32::FORMATETC*) override { return win32::E_NOTIMPL; }
  win32::HRESULT GetCanonicalFormatEtc(win32::FORMATETC*, win32::FORMATETC*) override { return win32::E_NOTIMPL; }
  win32::HRESULT SetData(win32::FORMATETC*, win32::STGMEDIUM*, win32::BOOL) override { return win32::E_NOTIMPL; }
  win32::HRESULT EnumFormatEtc(win32::DWORD, win32::IEnumFORMATETC**) override { return win32::E_NOTIMPL; }
  win32::HRESULT DAdvise(win32::FORMATETC*, win32::DWORD, win32::IAdviseSink*, win32::DWORD*) override {
    return win32::E_NOTIMPL;
  }
  win32::HRESULT DUnadvise(win32::DWORD) override { return win32::E_NOTIMPL; }
  win32::HRESULT EnumDAdvise(win32::IEnumSTATDATA**) override { return win32::E_NOTIMPL; }
  int contentRequests = 0;

 private:
  static win32::HRESULT Stream(const Bytes& bytes, std::uint32_t step, win32::HRESULT atEnd, bool fail,
                               win32::STGMEDIUM* medium) {
    medium->tymed = win32::TYMED_ISTREAM;
    // The stream's first reference passes to the medium, and the receiver's release deletes it.
    // The cast comes first because the field does not keep the type: what it stores must be the
    // address of the interface.
    medium->hGlobal = static_cast<win32::IStream*>(new FakeStream(bytes, step, atEnd, fail));
    return win32::S_OK;
  }
};

// A clipboard whose state is set through public fields before a paste. It counts closes and OLE
// calls so that tests can check their pairing, and the hook lets the state change in the middle of
// a paste, where a real owner could interfere.
class FakeClipboard final : public vx::platform::ClipboardSource {
 public:
  std::map<unsigned, Bytes> formats;
  std::uint32_t sequence = 7;
  bool heldElsewhere = false;
  int hookAfterReads = -1;        // runs the hook once this many reads are done
  std::function<void()> hook;
  FakeDataObject* dataObject = nullptr;
  std::int32_t oleResult = win32::S_OK;
  int oleInits = 0, oleUninits = 0;
  int closes = 0;
  bool timedOut = false;

  ~FakeClipboard() override {
    // Blocks handed out by GetData stay the clipboard's property, as on the real one. The reader
    // must copy from them and not free them, or they would be freed twice.
    for (auto& [format, block] : blocks_) win32::GlobalFree(block);
  }
  std::uint32_t SequenceNumber() override { return sequence; }
  bool Open() override { return !heldElsewhere; }
  void Close() override { ++closes; }
  bool TimedOut() override { return timedOut; }
  bool IsFormatAvailable(unsigned format) override { return formats.count(format) != 0; }
  void* GetData(unsigned format) override {
    // The count is compared before it goes up, so a setting of 0 runs the hook inside the first
    // read, before its data is returned. The default of -1 matches no count.
    if (reads_++ == hookAfterReads && hook) hook();
    auto it = formats.find(format);
    if (it == formats.end()) return nullptr;
    // The block is made once per format and kept, so a second read returns the same handle and the
    // destructor has one block to free for each.
    if (!blocks_.count(format)) blocks_[format] = MakeBlock(it->second);
    return blocks_[format];
  }
  std::int32_t OleInitialize() override {
    // The call is counted even if the result is a failure, so a test can see an attempt that must
    // not be followed by OleUninitialize.
    ++oleInits;
    return oleResult;
  }
  void OleUninitialize() override { ++oleUninits; }
  std::int32_t OleGetClipboard(win32::IDataObject** object) override {
    *object = dataObject;
    // The caller's pointer is set to null as well, so nothing stale is left to release.
    if (!dataObject) return win32::E_FAIL;
    // The reference goes to the caller, who has to release it; the tests see a leak as a count
    // above 1.
    dataObject->AddRef();
    return win32::S_OK;
  }

 private:
  std::map<unsigned, win32::HGLOBAL> blocks_;
  int reads_ = 0;
};

// A 2x2 bitmap of 24 bits: 40 header bytes and two rows of 8 make 56. The fields are copied in
// host order, so this needs a little-endian machine.
Bytes SmallDib() {
  Bytes dib(40 + 16, 0);
  const std::uint32_t header = 40, width = 2, height = 2;
  std::memcpy(&dib[0], &header, 4);
  std::memcpy(&dib[4], &width, 4);
  std::memcpy(&dib[8], &height, 4);
  dib[12] = 1;
  dib[14] = 24;
  return dib;
}

std::vector<std::filesystem::path> Paths(int count) {
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < count; ++i) paths.push_back("/media/f" + std::to_string(i));
  return paths;
}

// Covers both empty and oversized media. The wording is fixed: it speaks of 512 MB even where a
// test lowers the limit to 64 bytes.
const wchar_t kMediaLimit[] = L"Clipboard media is empty or exceeds the 512 MB paste limit.";

// The other tests shrink or replace limits to stay small, so the shipped values are held here: 512
// MiB of media and of virtual files, 1 MiB of descriptors, 16 MiB of text and chunks of 64 KiB.
TEST(ClipboardPaste, RealLimits) {
  const PasteLimits limits;
  EXPECT_EQ(limits.maxFiles, 32u);
  EXPECT_EQ(limits.maxMediaBytes, 536870912u);
  EXPECT_EQ(limits.maxVirtualBytes, 536870912u);
  EXPECT_EQ(limits.maxDescriptorBytes, 1048576u);
  EXPECT_EQ(limits.maxTextBytes, 16777216u);
  EXPECT_EQ(limits.streamChunk, 65536u);
}

TEST(ClipboardPaste, PreferenceOrderAndMessages) {
  // The order is file list, named media, bitmap, text. The first format present decides, even if
  // it turns out bad: empty JPEG data gives the media error although a good bitmap and text are
  // there, and a bad CF_DIBV5 is not replaced by the valid CF_DIB. Text is the exception among the
  // failures: too long or shorter than one unit, it yields neither text nor error.
  const Bytes png{0x89, 'P', 'N', 'G'};
  const Bytes svg{'<', 's', 'v', 'g'};
  const struct {
    const char* name;
    std::map<unsigned, Bytes> formats;
    std::size_t files;
    const wchar_t* mediaName;   // null: no media
    std::wstring text;
    std::wstring error;
  } cases[] = {
      {"32 files", {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(32))}}, 32, nullptr, L"", L""},
      {"33 files", {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(33))}}, 0, nullptr, L"",
       L"Paste up to 32 files at a time."},
      {"unterminated last name", {{win32::CF_HDROP, [] { Bytes block = vx::platform::FileDropBytes(Paths(2));
                                                         // Cuts the closing zero of the list and the
                                                         // terminator of the last name, two bytes each. The
                                                         // second name then has no end and is dropped, while
                                                         // the first is still returned.
                                                         block.resize(block.size() - 4);
                                                         return block; }()}}, 1, nullptr, L"", L""},
      {"files before media", {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(1))}, {Named(L"PNG"), png}},
       1, nullptr, L"", L""},
      {"PNG before image/png", {{Named(L"image/png"), png}, {Named(L"PNG"), png}}, 0, L"Clipboard.png", L"", L""},
      {"svg before png", {{Named(L"PNG"), png}, {Named(L"image/svg+xml"), svg}}, 0, L"Clipboard.svg", L"", L""},
      {"lottie as json", {{Named(L"application/x-lottie+json"), {'{', '}'}}}, 0, L"Clipboard.json", L"", L""},
      {"quicktime", {{Named(L"video/quicktime"), {1}}}, 0, L"Clipboard.mov", L"", L""},
      {"bitmap", {{win32::CF_DIB, SmallDib()}, {win32::CF_UNICODETEXT, Utf16Bytes(L"t")}}, 0, L"Clipboard.bmp",
       L"", L""},
      {"media before bitmap", {{win32::CF_DIB, SmallDib()}, {Named(L"image/gif"), {'G'}}}, 0, L"Clipboard.gif",
       L"", L""},
      {"bad bitmap", {{win32::CF_DIBV5, Bytes(40, 0)}, {win32::CF_DIB, SmallDib()}}, 0, nullptr, L"",
       L"The clipboard image is invalid or too large to paste."},
      {"empty media", {{Named(L"image/jpeg"), {}}, {win32::CF_DIB, SmallDib()}, {win32::CF_UNICODETEXT, Utf16Bytes(L"t")}},
       0, nullptr, L"", kMediaLimit},
      {"media over the limit", {{Named(L"video/mp4"), Bytes(65, 1)}}, 0, nullptr, L"", kMediaLimit},
      {"text cut at NUL", {{win32::CF_UNICODETEXT, Utf16Bytes(std::wstring(L"ab\0c", 4))}}, 0, nullptr, L"ab", L""},
      {"text of one byte", {{win32::CF_UNICODETEXT, {'a'}}}, 0, nullptr, L"", L""},
      {"text over the limit", {{win32::CF_UNICODETEXT, Bytes(66, 'a')}}, 0, nullptr, L"", L""},
      {"unregistered format", {{Named(L"image/webp"), png}}, 0, nullptr, L"", L""},
  };
  PasteLimits limits;
  // Small limits let 65 bytes of media and 66 of text go over. The 56-byte bitmap still passes
  // although its file comes to 70 bytes, so this limit is not applied to the finished BMP.
  limits.maxMediaBytes = 64;
  limits.maxTextBytes = 64;
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    clipboard.formats = c.formats;
    const ClipboardPaste paste = vx::platform::PasteClipboardFiles(clipboard, limits);
    EXPECT_EQ(paste.sequence, 7u) << c.name;
    EXPECT_EQ(paste.files.size(), c.files) << c.name;
    EXPECT_EQ(paste.text, c.text) << c.name;
    EXPECT_EQ(paste.error, c.error) << c.name;
    // Must stop the test on a mismatch, since the next check reads the first item.
    ASSERT_EQ(paste.media.size(), c.mediaName ? 1u : 0u) << c.name;
    if (c.mediaName) {
      EXPECT_EQ(paste.media[0].fileName, c.mediaName) << c.name;
    }
  }
}

TEST(ClipboardPaste, ItemsCarryTheirBytesAndTypes) {
  FakeClipboard clipboard;
  clipboard.formats = {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(3))}};
  ClipboardPaste paste = vx::platform::PasteClipboardFiles(clipboard, PasteLimits{});
  EXPECT_EQ(paste.files, Paths(3));
  // The clipboard has to be closed exactly once after a successful open; left open, it would block
  // other programs.
  EXPECT_EQ(clipboard.closes, 1);

  FakeClipboard bitmap;
  bitmap.formats = {{win32::CF_DIB, SmallDib()}};
  paste = vx::platform::PasteClipboardFiles(bitmap, PasteLimits{});
  ASSERT_EQ(paste.media.size(), 1u);
  EXPECT_EQ(paste.media[0].mimeType, "image/bmp");
  // The 56 bytes of the bitmap plus the 14-byte file header.
  ASSERT_EQ(paste.media[0].data.size(), 70u);
  EXPECT_EQ(paste.media[0].data[0], 'B');
  EXPECT_EQ(paste.media[0].data[1], 'M');

  FakeClipboard json;
  json.formats = {{Named(L"application/json"), {'[', ']'}}};
  paste = vx::platform::PasteClipboardFiles(json, PasteLimits{});
  ASSERT_EQ(paste.media.size(), 1u);
  EXPECT_EQ(paste.media[0].mimeType, "application/json");
  EXPECT_EQ(paste.media[0].data, (Bytes{'[', ']'}));
}

TEST(ClipboardPaste, EveryMediaFormatsFileNameAndType) {
  const struct {
    const wchar_t* format;
    const wchar_t* fileName;
    const char* mimeType;
  } cases[] = {
      {L"image/svg+xml", L"Clipboard.svg", "image/svg+xml"},
      {L"image/svg", L"Clipboard.svg", "image/svg+xml"},
      {L"SVG", L"Clipboard.svg", "image/svg+xml"},
      {L"application/x-lottie+json", L"Clipboard.json", "application/json"},
      {L"application/json", L"Clipboard.json", "application/json"},
      {L"video/mp4", L"Clipboard.mp4", "video/mp4"},
      {L"video/quicktime", L"Clipboard.mov", "video/quicktime"},
      {L"video/webm", L"Clipboard.webm", "video/webm"},
      {L"video/x-msvideo", L"Clipboard.avi", "video/x-msvideo"},
      {L"PNG", L"Clipboard.png", "image/png"},
      {L"image/png", L"Clipboard.png", "image/png"},
      {L"image/jpeg", L"Clipboard.jpg", "image/jpeg"},
      {L"image/gif", L"Clipboard.gif", "image/gif"},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    // One byte is enough, because media is passed on without a look at its contents; name and type
    // come from the format alone.
    clipboard.formats = {{Named(c.format), {1}}};
    const ClipboardPaste paste = vx::platform::PasteClipboardFiles(clipboard, PasteLimits{});
    ASSERT_EQ(paste.media.size(), 1u);
    EXPECT_EQ(paste.media[0].fileName, c.fileName);
    EXPECT_EQ(paste.media[0].mimeType, c.mimeType);
  }
  FakeClipboard both;
  // Different bytes under the two PNG formats reveal which was taken. File name and type are the
  // same for both and could not tell.
  both.formats = {{Named(L"image/png"), {1}}, {Named(L"PNG"), {2}}};
  const ClipboardPaste paste = vx::platform::PasteClipboardFiles(both, PasteLimits{});
  ASSERT_EQ(paste.media.size(), 1u);
  EXPECT_EQ(paste.media[0].data, Bytes{2});
}

TEST(ClipboardPaste, BusyAndChangedClipboards) {
  FakeClipboard busy;
  // Open fails, so the text that is present must not be returned along with the error.
  busy.heldElsewhere = true;
  busy.formats = {{win32::CF_UNICODETEXT, Utf16Bytes(L"t")}};
  EXPECT_EQ(vx::platform::PasteClipboardFiles(busy, PasteLimits{}).error,
            L"The clipboard is busy. Try Paste again.");

  FakeClipboard changing;
  changing.formats = {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(2))}};
  // The sequence number changes during the first read, after the paste has noted the old one. The
  // file list itself reads well, but it may belong to either state of the clipboard, so it is
  // dropped as a whole.
  changing.hookAfterReads = 0;
  changing.hook = [&] { ++changing.sequence; };
  const ClipboardPaste paste = vx::platform::PasteClipboardFiles(changing, PasteLimits{});
  EXPECT_TRUE(paste.files.empty());
  EXPECT_TRUE(paste.media.empty());
  EXPECT_EQ(paste.error, L"The clipboard changed during Paste. Try again.");

  // An owner that does not hand its clipboard over in time: at the open, or
  // during a read, which drops what was read.
  FakeClipboard late;
  late.heldElsewhere = true;
  // Open fails here just as for the busy clipboard; the timeout flag alone selects the other
  // message.
  late.timedOut = true;
  EXPECT_EQ(vx::platform::PasteClipboardFiles(late, PasteLimits{}).error, vx::platform::kClipboardTimedOutMessage);
  FakeClipboard slow;
  slow.formats = {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(2))}};
  // The read still returns valid data after the flag is set, so the paste has to ask about the
  // timeout once more after reading.
  slow.hookAfterReads = 0;
  slow.hook = [&] { slow.timedOut = true; };
  const ClipboardPaste dropped = vx::platform::PasteClipboardFiles(slow, PasteLimits{});
  EXPECT_TRUE(dropped.files.empty());
  EXPECT_EQ(dropped.error, vx::platform::kClipboardTimedOutMessage);

  // A file list refused for its length is not followed by virtual files.
  FakeClipboard many;
  // The descriptor format needs no bytes here: being available is enough to start the virtual file
  // path. That OLE is not even initialised shows that the path was not entered.
  many.formats = {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(33))}, {Named(L"FileGroupDescriptorW"), {}}};
  EXPECT_EQ(vx::platform::PasteClipboardFiles(many, PasteLimits{}).error, L"Paste up to 32 files at a time.");
  EXPECT_EQ(many.oleInits, 0);
  // Nor is a file list that is taken.
  FakeClipboard both;
  both.formats = {{win32::CF_HDROP, vx::platform::FileDropBytes(Paths(2))}, {Named(L"FileGroupDescriptorW"), {}}};
  const ClipboardPaste listed = vx::platform::PasteClipboardFiles(both, PasteLimits{});
  EXPECT_EQ(listed.files.size(), 2u);
  EXPECT_TRUE(listed.error.empty());
  EXPECT_EQ(both.oleInits, 0);
}

// The files offered, and what must come back: the names of the returned items in order, or an
// error with no items.
struct VirtualCase {
  const char* name;
  std::vector<VirtualFile> files;
  std::vector<std::wstring> names;  // of the returned items
  std::wstring error;
};

// Sets up a paste of virtual files under small limits: 3 files, 100 bytes in total, chunks of 16.
// The descriptor format is entered without bytes because the list itself comes from the data
// object. The text is there to prove that a failed virtual paste does not fall back to it. Both
// arguments must outlive later pastes with the same clipboard, which keeps a pointer to the data
// object.
ClipboardPaste PasteVirtual(FakeClipboard& clipboard, FakeDataObject& data) {
  clipboard.formats[Named(L"FileGroupDescriptorW")] = {};
  clipboard.formats[win32::CF_UNICODETEXT] = Utf16Bytes(L"not read");
  clipboard.dataObject = &data;
  PasteLimits limits;
  limits.maxFiles = 3;
  limits.maxVirtualBytes = 100;
  limits.streamChunk = 16;
  return vx::platform::PasteClipboardFiles(clipboard, limits);
}

TEST(ClipboardPaste, VirtualFiles) {
  using Kind = VirtualFile::Kind;
  // Two such files fit the budget of 100 bytes and a third, at 120, does not.
  const Bytes forty(40, 'x');
  // A broken stream and one that passes the budget share this text, whereas global memory has its
  // own below. The wording thus tells which way the contents came.
  const wchar_t kStreamLimit[] = L"The clipboard file could not be read or exceeds the 512 MB paste limit.";
  const wchar_t kFileLimit[] = L"The clipboard file is empty or exceeds the 512 MB paste limit.";
  const wchar_t kBadName[] = L"A clipboard file has an invalid name.";
  // The budget is shared by the files of one paste, and a failure is total: items already read are
  // dropped. Names are reduced to the part behind the last slash or backslash, so
  // "..\\..\\evil.exe" can't lead out of a folder; what remains must not be empty, a dot-dot or
  // hold a control character. In the S_FALSE row both bytes arrive in the first read and a second
  // read would fail, so success proves that the reader stopped in time.
  const VirtualCase cases[] = {
      {"global and stream, folder skipped",
       {{.name = L"a.txt", .bytes = {1, 2}}, {.name = L"dir", .bytes = {}, .folder = true},
        {.name = L"b.bin", .bytes = Bytes(40, 3), .kind = Kind::Stream, .step = 16}},
       {L"a.txt", L"b.bin"}, L""},
      {"stream ended by S_FALSE", {{.name = L"f", .bytes = {5, 6}, .kind = Kind::Stream, .step = 16, .failMidway = true}},
       {L"f"}, L""},
      {"folder attribute not marked valid", {{.name = L"d", .bytes = {7}, .folder = true, .attributesValid = false}},
       {L"d"}, L""},
      {"stream ended by an empty read", {{.name = L"s", .bytes = {5}, .kind = Kind::Stream, .atEnd = win32::S_OK}},
       {L"s"}, L""},
      {"name keeps its last part", {{.name = L"..\\..\\evil.exe", .bytes = {1}}, {.name = L"x/y/z", .bytes = {1}}},
       {L"evil.exe", L"z"}, L""},
      {"budget passed by a stream",
       {{.name = L"1", .bytes = forty}, {.name = L"2", .bytes = forty},
        {.name = L"3", .bytes = forty, .kind = Kind::Stream, .step = 16}},
       {}, kStreamLimit},
      {"budget passed by global memory",
       {{.name = L"1", .bytes = forty}, {.name = L"2", .bytes = forty}, {.name = L"3", .bytes = forty}}, {},
       kFileLimit},
      {"chunk larger than asked", {{.name = L"s", .bytes = Bytes(40, 1), .kind = Kind::Stream, .step = 17}}, {},
       kStreamLimit},
      {"failed read", {{.name = L"s", .bytes = Bytes(40, 1), .kind = Kind::Stream, .step = 8, .failMidway = true}},
       {}, kStreamLimit},
      {"empty file", {{.name = L"a", .bytes = {1}}, {.name = L"e", .bytes = {}}}, {}, kFileLimit},
      {"content missing", {{.name = L"a", .bytes = {1}}, {.name = L"m", .bytes = {1}, .kind = Kind::Missing}}, {},
       L"The source program could not provide its clipboard file."},
      {"empty name", {{.name = L"", .bytes = {1}}}, {}, kBadName},
      {"dot dot", {{.name = L"a/..", .bytes = {1}}}, {}, kBadName},
      {"trailing separator", {{.name = L"a\\", .bytes = {1}}}, {}, kBadName},
      {"control character", {{.name = L"a\tb", .bytes = {1}}}, {}, kBadName},
      {"name without terminator", {{.name = std::wstring(260, L'n'), .bytes = {1}}}, {}, kBadName},
  };
  for (const VirtualCase& c : cases) {
    FakeClipboard clipboard;
    FakeDataObject data;
    data.files = c.files;
    data.list = DescriptorList(c.files, static_cast<std::uint32_t>(c.files.size()));
    const ClipboardPaste paste = PasteVirtual(clipboard, data);
    EXPECT_EQ(paste.error, c.error) << c.name;
    std::vector<std::wstring> names;
    for (const auto& item : paste.media) {
      names.push_back(item.fileName);
      // Virtual files carry no format name to take a type from, so it stays empty.
      EXPECT_TRUE(item.mimeType.empty()) << c.name;
    }
    EXPECT_EQ(names, c.names) << c.name;
    EXPECT_TRUE(paste.text.empty()) << c.name;
    EXPECT_EQ(clipboard.oleInits, 1) << c.name;
    // These hold for the failing rows as well: on each way out the data object is released and OLE
    // is shut down once.
    EXPECT_EQ(clipboard.oleUninits, 1) << c.name;
    EXPECT_EQ(data.refs, 1u) << c.name;
    if (c.error.empty() && names == c.names) {
      // Folders give no item, so j counts the returned items and moves on only for entries without
      // the folder mark.
      for (std::size_t i = 0, j = 0; i < c.files.size(); ++i) {
        if (!c.files[i].folder) {
          EXPECT_EQ(paste.media[j++].data, c.files[i].bytes) << c.name;
        }
      }
    }
  }
}

TEST(ClipboardPaste, VirtualFileListsAndProviders) {
  // One text for a list that is too short, too large, empty, or whose count does not match. It
  // says 32 items although the limit here is 3.
  const wchar_t kBadList[] = L"The clipboard file list is invalid or contains more than 32 items.";
  const std::vector<VirtualFile> one{{.name = L"a", .bytes = {1}}};
  // One more than the limit of 3 that PasteVirtual sets.
  const std::vector<VirtualFile> four(4, VirtualFile{.name = L"a", .bytes = {1}});
  const struct {
    const char* name;
    std::optional<Bytes> list;
    bool asStream;
    std::wstring error;
  } cases[] = {
      {"no list", std::nullopt, false, L"The source program could not provide its clipboard file list."},
      {"list as stream", DescriptorList(one, 1), true,
       L"The source program could not provide its clipboard file list."},
      {"short list", Bytes{1, 0}, false, kBadList},
      {"count zero", DescriptorList(one, 0), false, kBadList},
      {"count past the entries", DescriptorList(one, 2), false, kBadList},
      {"more than the limit", DescriptorList(four, 4), false, kBadList},
      {"list over its byte limit", [] { Bytes list = DescriptorList({{.name = L"a", .bytes = {1}}}, 1);
                                        // One byte over the default descriptor limit of 1 MiB,
                                        // which PasteVirtual leaves as it is. The count and first
                                        // entry stay valid, so the size alone is what gets the
                                        // list refused.
                                        list.resize(1048577);
                                        return list; }(), false, kBadList},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    FakeDataObject data;
    // The contents are on offer whatever the list says, so a request count of zero means that the
    // reader checked the list before asking for a file.
    data.files = four;
    data.list = c.list;
    data.listAsStream = c.asStream;
    const ClipboardPaste paste = PasteVirtual(clipboard, data);
    EXPECT_EQ(paste.error, c.error) << c.name;
    EXPECT_TRUE(paste.media.empty()) << c.name;
    EXPECT_EQ(data.contentRequests, 0) << c.name;
    EXPECT_EQ(data.refs, 1u) << c.name;
  }

  FakeClipboard noObject;
  FakeDataObject unused;
  // This first paste fails for want of a list, but it puts the descriptor format on the clipboard.
  // The object is then taken away for the second paste.
  ClipboardPaste paste = PasteVirtual(noObject, unused);
  noObject.dataObject = nullptr;
  paste = vx::platform::PasteClipboardFiles(noObject, PasteLimits{});
  EXPECT_EQ(paste.error, L"The clipboard file provider is unavailable.");
  // One for each of the two pastes: OLE was started both times, so it must be shut down even when
  // no data object is to be had.
  EXPECT_EQ(noObject.oleUninits, 2);

  FakeClipboard noOle;
  noOle.oleResult = win32::E_FAIL;
  paste = PasteVirtual(noOle, unused);
  EXPECT_EQ(paste.error, L"The clipboard file provider could not be opened.");
  // A failed initialisation must not be paired with an uninitialise, which would undo one made by
  // someone else on the same thread.
  EXPECT_EQ(noOle.oleUninits, 0);
}

TEST(ClipboardPaste, CopyGlobalBytesBounds) {
  win32::HGLOBAL block = MakeBlock({1, 2, 3});
  EXPECT_EQ(vx::platform::CopyGlobalBytes(block, 3), (Bytes{1, 2, 3}));
  // The limit is inclusive, and a block above it yields nothing at all instead of its first two
  // bytes, so a caller can't mistake a cut copy for a whole one.
  EXPECT_TRUE(vx::platform::CopyGlobalBytes(block, 2).empty());
  EXPECT_TRUE(vx::platform::CopyGlobalBytes(nullptr, 10).empty());
  // Copying leaves the block with its owner, so the test frees it.
  win32::GlobalFree(block);
}

}  // namespace
