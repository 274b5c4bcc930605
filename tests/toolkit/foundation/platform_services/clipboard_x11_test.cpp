// The toolkit's clipboard text, file lists and paste reader through the real
// X clipboard, against xclip and raw-Xlib owners in the test (one that never
// gets done handing its data over).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/win32/ole.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/foundation/platform_services/clipboard_paste.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

// The X headers come last: their macros would rename words in the ones above.
#include "tests/platform/win32/x11/x11_peer.h"

namespace vx::platform {
namespace {

using win32::testing::PeerOwner;
using win32::testing::StartXclip;
using win32::testing::Stop;
using win32::testing::WaitOwnerChange;
using win32::testing::WriteAll;
using win32::testing::XclipOut;
using win32::testing::Xclip;

class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed_) installed_ = win32::x11::Install();
  }
  void SetUp() override {
    if (!installed_) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    for (Xclip& child : children_) Stop(child);
    // The clipboard's blocks live until it is emptied.
    if (win32::OpenClipboard(nullptr)) {
      win32::EmptyClipboard();
      win32::CloseClipboard();
    }
    if (peer_) XCloseDisplay(peer_);
  }

  ::Window Owner() { return XGetSelectionOwner(peer_, XInternAtom(peer_, "CLIPBOARD", False)); }

  // xclip takes the clipboard with bytes as target; answers when it has.
  bool Offer(const char* target, const std::string& bytes) {
    ::Window before = Owner();
    Xclip child = StartXclip({"-i", "-quiet", "-t", target});
    WriteAll(child.to_child, bytes);
    close(child.to_child);
    child.to_child = -1;
    children_.push_back(child);
    return WaitOwnerChange(peer_, before);
  }

  static inline bool installed_ = false;
  Display* peer_ = nullptr;
  std::vector<Xclip> children_;
};

TEST_F(ClipboardX11, TextGoesBothWays) {
  ASSERT_TRUE(SetClipboardText(L"caf\u00e9 \u732b"));
  EXPECT_EQ(XclipOut("UTF8_STRING"), "caf\xc3\xa9 \xe7\x8c\xab");
  ASSERT_TRUE(Offer("UTF8_STRING", "from \xe2\x82\xac elsewhere"));
  EXPECT_EQ(GetClipboardText(), std::optional<std::wstring>(L"from \u20ac elsewhere"));
}

TEST_F(ClipboardX11, FileListsGoOutAsUriListsWithTheirText) {
  ASSERT_TRUE(SetClipboardFiles({"/tmp/one two.txt", "", "/tmp/\xc3\xa9.png"}, L"two files"));
  EXPECT_EQ(XclipOut("text/uri-list"), "file:///tmp/one%20two.txt\r\nfile:///tmp/%C3%A9.png\r\n");
  EXPECT_EQ(XclipOut("UTF8_STRING"), "two files");
}

TEST_F(ClipboardX11, PasteTakesAnotherProgramsFilesMediaOrText) {
  struct Case {
    const char* name;
    PeerOwner::Offers offers;
    std::vector<std::filesystem::path> files;
    std::wstring media_name;
    std::string media_bytes;
    std::wstring text;
  };
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "image";
  std::string dib(40, '\0');
  dib[0] = 40;
  dib[4] = 1;    // width 1
  dib[8] = 1;    // height 1
  dib[12] = 1;   // one plane
  dib[14] = 24;  // bits per pixel
  dib += std::string(4, '\x7f');
  std::string bmp = "BM" + std::string(12, '\0') + dib;
  const Case cases[] = {
      {"files", {{"text/uri-list", "file:///tmp/a\r\nfile:///tmp/b%20c\r\n"}, {"UTF8_STRING", "a"}},
       {"/tmp/a", "/tmp/b c"}, L"", "", L""},
      {"png and text", {{"image/png", png}, {"UTF8_STRING", "words"}}, {}, L"Clipboard.png", png, L""},
      {"bitmap", {{"image/bmp", bmp}}, {}, L"Clipboard.bmp", "", L""},
      {"text only", {{"UTF8_STRING", "just words"}}, {}, L"", "", L"just words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerOwner owner(c.offers);
    ASSERT_TRUE(owner.ok());
    ClipboardPaste paste = PasteClipboardFiles();
    EXPECT_EQ(paste.error, L"");
    EXPECT_EQ(paste.files, c.files);
    EXPECT_EQ(paste.text, c.text);
    if (c.media_name.empty()) {
      EXPECT_TRUE(paste.media.empty());
      continue;
    }
    ASSERT_EQ(paste.media.size(), 1u);
    EXPECT_EQ(paste.media[0].fileName, c.media_name);
    if (!c.media_bytes.empty()) {
      EXPECT_EQ(std::string(paste.media[0].data.begin(), paste.media[0].data.end()), c.media_bytes);
    }
    if (c.media_name == L"Clipboard.bmp") {
      // A file again: the header rebuilt in front of the bitmap.
      ASSERT_EQ(paste.media[0].data.size(), 14 + dib.size());
      EXPECT_EQ(paste.media[0].data[0], 'B');
      EXPECT_EQ(paste.media[0].data[1], 'M');
    }
  }
}

// The system clipboard, with another program taking it while the reader
// has it open.
class TakenDuringPaste final : public ClipboardSource {
 public:
  std::uint32_t SequenceNumber() override { return SystemClipboard().SequenceNumber(); }
  bool Open() override { return SystemClipboard().Open(); }
  void Close() override {
    SystemClipboard().Close();
    thief = std::make_unique<PeerOwner>(PeerOwner::Offers{{"UTF8_STRING", "new"}});
  }
  bool IsFormatAvailable(unsigned format) override { return SystemClipboard().IsFormatAvailable(format); }
  void* GetData(unsigned format) override { return SystemClipboard().GetData(format); }
  std::int32_t OleInitialize() override { return SystemClipboard().OleInitialize(); }
  void OleUninitialize() override { SystemClipboard().OleUninitialize(); }
  std::int32_t OleGetClipboard(win32::IDataObject** object) override {
    return SystemClipboard().OleGetClipboard(object);
  }
  std::unique_ptr<PeerOwner> thief;
};

TEST_F(ClipboardX11, AnotherProgramTakingTheClipboardDuringPasteVoidsIt) {
  PeerOwner owner(PeerOwner::Offers{{"UTF8_STRING", "old"}});
  ASSERT_TRUE(owner.ok());
  TakenDuringPaste source;
  ClipboardPaste paste = PasteClipboardFiles(source, PasteLimits{});
  EXPECT_EQ(paste.text, L"");
  EXPECT_EQ(paste.error, L"The clipboard changed during Paste. Try again.");
}

// An owner that hands its data over a byte every 0.4 s would hold a paste
// for 16 s: the paste gives up after 3 s in all, says so, and keeps nothing
// it read before (here the owner's quick text beside a trickled image).
TEST_F(ClipboardX11, APasteGivesUpOnAnOwnerThatNeverGetsDone) {
  struct Case {
    const char* trickled;
    const char* quickText;
    std::optional<std::wstring> text;  // GetClipboardText
    bool textTimedOut;
  } cases[] = {
      {"UTF8_STRING", "", std::nullopt, true},
      {"image/png", "quick", L"quick", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trickled);
    win32::testing::TricklingOwner owner(400, 40, c.trickled, c.quickText);
    ASSERT_TRUE(owner.ok());
    bool timedOut = !c.textTimedOut;
    EXPECT_EQ(GetClipboardText(&timedOut), c.text);
    EXPECT_EQ(timedOut, c.textTimedOut);
    const ClipboardPaste paste = PasteClipboardFiles();
    EXPECT_EQ(paste.error, kClipboardTimedOutMessage);
    EXPECT_EQ(paste.text, L"");
    EXPECT_TRUE(paste.media.empty());
  }
}

}  // namespace
}  // namespace vx::platform
